/*
 * Builds the scripts that read, change and await a page's profile preferences, and runs them with
 * a time limit. The read and apply builders fill one shared resource text, while the wait builder
 * returns a bare function body that expects the page global to be installed already.
 * evaluateProfileScript() turns the engine's callback into a coroutine by polling.
 * evaluateAsyncProfileScript() calls it once to start the work and then repeatedly to collect the
 * result. A lost page, an expired limit and a failed asynchronous body all surface as the same
 * ProfileSettingsException.
 */
#include "app/profile/profile_preference_scripts.h"

#include "app/profile/profile_settings_exception.h"
#include "toolkit/foundation/poll_wait.h"
#include "toolkit/foundation/script_literal.h"

#include <QFile>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 20ms;
const QString kOriginPlaceholder = QStringLiteral("__ORIGIN__");
// Being a JavaScript comment, this marker leaves the resource valid as a script even before a
// statement takes its place.
const QString kFinalPlaceholder = QStringLiteral("/*__FINAL__*/");

const QString &scriptSource()
{
    // Read on the first call and kept for the life of the process, so the result of that one
    // attempt serves every later call.
    static const QString source = [] {
        QFile file(QStringLiteral(":/profile/scripts/profile_preferences.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

QString installationWith(const QString &origin, const QString &finalStatement)
{
    QString source = scriptSource();
    const qsizetype at = source.indexOf(kOriginPlaceholder);
    if (at >= 0)
        source.replace(at, kOriginPlaceholder.size(), scriptLiteral(origin));
    // Searched from the end, so the statement lands at the last marker, after the code that sets
    // up `preferences`.
    const qsizetype final = source.lastIndexOf(kFinalPlaceholder);
    if (final >= 0)
        source.replace(final, kFinalPlaceholder.size(), finalStatement);
    return source;
}

[[noreturn]] void noAnswer()
{
    throw ProfileSettingsException(QStringLiteral("The page did not answer."));
}

} // namespace

QString readProfilePreferencesScriptForOrigin(const QString &origin)
{
    return installationWith(origin,
                            QStringLiteral("return preferences ? preferences.read() : null;"));
}

QString applyProfilePreferenceScriptForOrigin(const QString &origin, const QString &kind,
                                              const QString &stamp, const QString &value)
{
    // The three values go through one arg() call, which substitutes in a single pass: a "%1"
    // inside a value stays plain text. The page takes stamp before kind, unlike this function's
    // parameters.
    return installationWith(
        origin,
        QStringLiteral("return preferences ? preferences.apply(%1, %2, %3) : false;")
            .arg(scriptLiteral(stamp), scriptLiteral(kind), scriptLiteral(value)));
}

QString waitProfilePreferenceScriptForOrigin(const QString &origin, const QString &documentId)
{
    // The top-level return and await are only legal inside an async function, so this text must go
    // through evaluateAsyncProfileScript(). The document check keeps a newly loaded page from
    // answering for the one that started the change.
    return QStringLiteral("if (window.top !== window || window.location.origin !== %1)\n"
                          "    return false;\n"
                          "var preferences = window.__corvessenProfilePreferences;\n"
                          "if (!preferences || preferences.documentId !== %2)\n"
                          "    return false;\n"
                          "return await preferences.settled();\n")
        .arg(scriptLiteral(origin), scriptLiteral(documentId));
}

QCoro::Task<QVariant> evaluateProfileScript(QPointer<QWebEnginePage> page, QString script,
                                            std::chrono::milliseconds limit)
{
    if (!page)
        noAnswer();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Shared with the callback, which may still run after this coroutine has thrown and its frame
    // is gone. The optional tells "no answer yet" from an answer that is itself null.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, QWebEngineScript::MainWorld,
                        [answer](const QVariant &value) { *answer = value; });
    while (!answer->has_value()) {
        co_await waitUnlessGone(kPoll, page);
        // Checked before the page and the deadline, so an answer that arrived during the wait
        // still counts even if the page has just gone or time has run out.
        if (answer->has_value())
            break;
        if (!page || std::chrono::steady_clock::now() >= deadline)
            noAnswer();
    }
    const QVariant value = **answer;
    co_return value;
}

QCoro::Task<QVariant> evaluateAsyncProfileScript(QPointer<QWebEnginePage> page, QString body,
                                                 std::chrono::milliseconds limit)
{
    // A fresh key for each call keeps overlapping calls on one page from taking each other's
    // results.
    const QString slot = scriptLiteral(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The body sits on lines of its own, so a trailing line comment in it cannot swallow the
    // closing brackets. The slot is created before the body runs, and both a returned value and a
    // rejection mark it done, so polling can end either way.
    const QString start
        = QStringLiteral("(function () {\n"
                         "  var slots = window.__corvessenProfileCalls =\n"
                         "      window.__corvessenProfileCalls || {};\n"
                         "  slots[%1] = { done: false };\n"
                         "  (async function () {\n%2\n  })().then(function (value) {\n"
                         "    slots[%1] = { done: true, value: value };\n"
                         "  }, function () {\n"
                         "    slots[%1] = { done: true, failed: true };\n"
                         "  });\n"
                         "  return true;\n"
                         "})();")
              .arg(slot, body);
    // Gives three kinds of answer: false while the call is running, the slot's object once it is
    // done, and a failed object when the slot is missing, as after a navigation replaced the
    // window. Taking a finished slot also deletes it.
    const QString take = QStringLiteral("(function () {\n"
                                        "  var slots = window.__corvessenProfileCalls;\n"
                                        "  var call = slots && slots[%1];\n"
                                        "  if (!call) return { failed: true };\n"
                                        "  if (!call.done) return false;\n"
                                        "  delete slots[%1];\n"
                                        "  return call;\n"
                                        "})();")
                             .arg(slot);
    // One deadline covers the start and all polls. With a limit of 20 s and 3 s already spent, the
    // next poll gets at most 17 s.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const QVariant started = co_await evaluateProfileScript(page, start, limit);
    if (started != QVariant(true))
        noAnswer();
    while (true) {
        co_await waitUnlessGone(kPoll * 5, page);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            noAnswer();
        const QVariant outcome = co_await evaluateProfileScript(page, take, left);
        // The running state arrives as a boolean, so only a map means that the call has ended.
        if (outcome.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap call = outcome.toMap();
        if (call.value(QStringLiteral("failed")).toBool())
            noAnswer();
        const QVariant value = call.value(QStringLiteral("value"));
        co_return value;
    }
}
