/*
 * Runs the catalogue page script in a web page and brings its result back as checked JSON or as a
 * NavigationCatalog. A read has two halves: one script starts the asynchronous work and parks its
 * outcome in a page global under a fresh slot, then a second script polls that slot until the work
 * is done. The text taken from the slot is validated before anything is built from it. Every check
 * that fails here ends in unavailable(), so callers see one message whatever went wrong.
 */
#include "app/navigation/navigation_catalog_script.h"

#include "app/navigation/navigation_catalog_format_exception.h"
#include "toolkit/foundation/poll_wait.h"
#include "toolkit/foundation/script_literal.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>
#include <QWebEnginePage>

namespace {

// Paces both waits of a read: the gap between two polls and the wait for a poll's own callback.
constexpr auto kPoll = std::chrono::milliseconds(50);
const QString kPlaceholder = QStringLiteral("__PLATFORM_ORIGIN__");

const QString &scriptSource()
{
    // Read from the resource once, on first use, and shared afterwards. If the resource does not
    // open, the empty text is what stays cached.
    static const QString source = [] {
        QFile file(QStringLiteral(":/navigation/scripts/navigation_catalog.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

[[noreturn]] void unavailable()
{
    throw NavigationCatalogFormatException(QStringLiteral("Navigation catalogue unavailable."));
}

// Starts a read whose outcome lands in a page global under `slot`: a
// script's value cannot be a promise that the page resolves later.
QString startScript(const QString &origin, const NavigationCatalogPageRead &read,
                    const QString &slot)
{
    // Outside a probe this is empty, so the read relies on the user script having installed the
    // catalogue when the document was created.
    const QString probe = read.isProbe ? navigationCatalogScriptForOrigin(origin) : QString();
    // All five values go in through one arg() call, which substitutes in a single pass. Chained
    // calls would also rewrite any "%1" that happens to stand in the probe's own source. The slot
    // is marked not done before the async part starts, so an early poll finds it pending and not
    // gone, and both a thrown error and a rejected read() end up in the slot as text.
    return QStringLiteral(
               "(function () {\n"
               "  var slots = window.__corvessenNavigationCatalogReads =\n"
               "      window.__corvessenNavigationCatalogReads || {};\n"
               "  var slot = %1;\n"
               "  slots[slot] = { done: false };\n"
               "  (async function (expectedDocument, expectedUrl, isProbe) {\n"
               "%2\n"
               "    var catalog = window.__corvessenNavigationCatalog;\n"
               "    var chrome = window.__corvessenDesktopChrome;\n"
               "    if (!catalog || (isProbe && window.location.href !== expectedUrl) ||\n"
               "        (!isProbe && (chrome ? chrome.documentId : undefined) !== "
               "expectedDocument))\n"
               "      throw new Error('Navigation is unavailable for this document');\n"
               "    return JSON.stringify(await catalog.read());\n"
               "  })(%3, %4, %5).then(function (value) {\n"
               "    slots[slot] = { done: true, value: value };\n"
               "  }, function (error) {\n"
               "    slots[slot] = { done: true, error: String(error && error.message || error) };\n"
               "  });\n"
               "  return true;\n"
               "})();")
        .arg(scriptLiteral(slot), probe, scriptLiteral(read.expectedDocument),
             scriptLiteral(read.expectedUrl.toString(QUrl::FullyEncoded)),
             read.isProbe ? QStringLiteral("true") : QStringLiteral("false"));
}

// The outcome once the read ended: { value } or { error }; false before.
QString takeScript(const QString &slot)
{
    // The slot is deleted as it is taken, so an outcome can be collected once. If the page has
    // loaded another document meanwhile, its globals are new and the answer is 'gone', which ends
    // the read without waiting for the deadline.
    return QStringLiteral("(function () {\n"
                          "  var slots = window.__corvessenNavigationCatalogReads;\n"
                          "  var slot = slots && slots[%1];\n"
                          "  if (!slot) return { error: 'gone' };\n"
                          "  if (!slot.done) return false;\n"
                          "  delete slots[%1];\n"
                          "  return slot.error !== undefined ? { error: slot.error } : "
                          "{ value: slot.value };\n"
                          "})();")
        .arg(scriptLiteral(slot));
}

} // namespace

QString navigationCatalogScriptForOrigin(const QString &origin)
{
    QString source = scriptSource();
    // Only the first occurrence is replaced; any later one would stay in the text as it is.
    const qsizetype at = source.indexOf(kPlaceholder);
    if (at >= 0)
        source.replace(at, kPlaceholder.size(), scriptLiteral(origin));
    return source;
}

QWebEngineScript navigationCatalogUserScript(const QString &origin)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("corvessen-navigation-catalog"));
    // The origin is fixed in the source here, so a page of a different origin needs a user script
    // built anew.
    script.setSourceCode(navigationCatalogScriptForOrigin(origin));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

QJsonObject navigationCatalogDocumentFromScript(const QVariant &result)
{
    // A script that gives undefined, null or an object arrives as another type and is refused
    // without conversion.
    if (result.typeId() != QMetaType::QString)
        unavailable();
    const QString text = result.toString();
    // Counted in UTF-16 units and tested before the UTF-8 copy and the parse, so an oversized
    // result costs neither.
    if (text.size() > kMaxNavigationCatalogScriptResult)
        unavailable();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        unavailable();
    const QJsonObject document = json.object();
    // A missing version and the string "1" both differ from the number 1 and are refused.
    if (document.value(u"version") != QJsonValue(1))
        unavailable();
    return document;
}

// The parameters are taken by value because the coroutine outlives the caller's expression:
// references could dangle after the first co_await. The QPointer turns null when the page is
// deleted, which is why it is tested after each wait.
QCoro::Task<QJsonObject> readNavigationCatalogDocument(QPointer<QWebEnginePage> page,
                                                       QString origin,
                                                       NavigationCatalogPageRead read,
                                                       std::chrono::milliseconds limit)
{
    if (!page)
        unavailable();
    // A slot of its own for each call keeps two reads of one page from taking each other's
    // outcome.
    const QString slot = QUuid::createUuid().toString(QUuid::WithoutBraces);
    page->runJavaScript(startScript(origin, read, slot), QWebEngineScript::MainWorld);
    // One deadline covers the whole read, both loops included; it does not restart with each poll.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Shared with the callback below, which may still run after this coroutine has thrown on its
    // deadline. Plain locals would be gone by then.
    auto outcome = std::make_shared<QVariant>();
    while (true) {
        co_await waitUnlessGone(kPoll, page);
        if (!page || std::chrono::steady_clock::now() >= deadline)
            unavailable();
        // Fresh for each poll, so the inner loop waits for this poll's callback and not an earlier
        // one's.
        auto answered = std::make_shared<bool>(false);
        page->runJavaScript(takeScript(slot), QWebEngineScript::MainWorld,
                            [outcome, answered](const QVariant &value) {
                                *outcome = value;
                                *answered = true;
                            });
        while (!*answered) {
            co_await waitUnlessGone(kPoll, page);
            if (!page || std::chrono::steady_clock::now() >= deadline)
                unavailable();
        }
        // Both { value } and { error } arrive as a map. The false of an unfinished read does not,
        // and leads to another poll.
        if (outcome->typeId() == QMetaType::QVariantMap)
            break;
    }
    const QVariantMap ended = outcome->toMap();
    // An { error } outcome ends here; its text is dropped in favour of the common message.
    if (!ended.contains(QStringLiteral("value")))
        unavailable();
    const QJsonObject document
        = navigationCatalogDocumentFromScript(ended.value(QStringLiteral("value")));
    co_return document;
}

QCoro::Task<NavigationCatalog> readNavigationCatalog(QPointer<QWebEnginePage> page, QUrl origin,
                                                     NavigationCatalogPageRead read,
                                                     std::chrono::milliseconds limit)
{
    const QString originText = origin.toString(QUrl::FullyEncoded);
    const QJsonObject document
        = co_await readNavigationCatalogDocument(page, originText, std::move(read), limit);
    // So far only the outer shape has been checked: a JSON object of version 1. Its contents are
    // left to fromJson().
    co_return NavigationCatalog::fromJson(document, origin);
}
