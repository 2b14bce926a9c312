#include "app/webview/notifications_account_probe.h"

#include <qcoro/qcorotimer.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QWebEngineScript>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto kProbeLimit = 5s;
constexpr auto kScriptPoll = 25ms;

// The answer of a script run in the page's own script world; none when the
// page went away or gave no answer within `limit`.
QCoro::Task<std::optional<QVariant>> evaluate(QPointer<QWebEnginePage> page, QString script,
                                              std::chrono::milliseconds limit)
{
    if (!page)
        co_return std::nullopt;
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [answer](const QVariant &value) { *answer = value; });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!*answer) {
        if (!page || std::chrono::steady_clock::now() >= deadline)
            co_return std::nullopt;
        co_await QCoro::sleepFor(kScriptPoll);
    }
    const std::optional<QVariant> result = *answer;
    co_return result;
}

// The account probe of a notifications link: asks the platform, with the
// page's own cookies, whose session the page shows. The answer is kept in a
// page global under `id` (a promise cannot be handed back directly).
QString accountProbeScript(const QString &id)
{
    return QStringLiteral(
               "// corvessen-native-notifications-account: use this profile's live cookies.\n"
               "(function () {\n"
               "  const slots = window.__corvessenAccountProbe = "
               "window.__corvessenAccountProbe || {};\n"
               "  const id = %1;\n"
               "  slots[id] = { done: false };\n"
               "  (async function () {\n"
               "    try {\n"
               "      const response = await fetch('/app-session/', { credentials: "
               "'same-origin', cache: 'no-store', redirect: 'error', headers: { 'Accept': "
               "'application/json' } });\n"
               "      if (!response.ok || response.redirected) return null;\n"
               "      if (new URL(response.url).origin !== window.location.origin) return null;\n"
               "      const body = await response.json();\n"
               "      return { url: window.location.href, website_user_id: body.website_user_id, "
               "is_isolated: body.is_isolated };\n"
               "    } catch (error) {\n"
               "      return null;\n"
               "    }\n"
               "  })().then(function (value) { slots[id] = { done: true, value: value }; });\n"
               "  return true;\n"
               "})();")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray {id}).toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1));
}

QString accountProbeReadScript(const QString &id)
{
    return QStringLiteral("(function () {\n"
                          "  const slot = (window.__corvessenAccountProbe || {})[%1];\n"
                          "  return slot && slot.done ? { value: slot.value } : false;\n"
                          "})();")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray {id}).toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1));
}

bool isAnswer(const std::optional<QVariant> &answer)
{
    return answer && answer->typeId() == QMetaType::QVariantMap;
}

} // namespace

QCoro::Task<std::optional<QVariant>> probeNotificationsAccount(QPointer<QWebEnginePage> page,
                                                               std::function<bool()> current)
{
    const QString probeId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto start = std::chrono::steady_clock::now();
    std::optional<QVariant> answer;
    if (page)
        answer = co_await evaluate(page, accountProbeScript(probeId), kProbeLimit);
    // The first call only starts the probe; its slot is read until it is done.
    while (answer && !isAnswer(answer) && std::chrono::steady_clock::now() - start < kProbeLimit
           && current()) {
        co_await QCoro::sleepFor(50ms);
        if (!page)
            break;
        answer = co_await evaluate(page, accountProbeReadScript(probeId), kProbeLimit);
    }
    if (!isAnswer(answer) || !current())
        co_return std::nullopt;
    const QVariant value = answer->toMap().value(QStringLiteral("value"));
    co_return value;
}
