/*
 * Asks the platform for a kiosk's provisioning and its state, using the enrolment token as the
 * credential. Both calls check the token, build a request, await send() and turn the reply into a
 * typed result, or nothing on failure. Provisioning posts with the token in the path and logs its
 * failures; the state is fetched with the token in a cookie and fails without a log line.
 */
#include "app/kiosk/kiosk_api.h"

#include "app/kiosk/kiosk_log.h"
#include "app/platform_request/platform_reply_cap.h"
#include "app/platform_request/platform_reply_text.h"
#include "toolkit/foundation/isolated_request.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Handed to the capped wait for each request separately.
constexpr auto kLimit = 20s;

// Either failure is set and the rest keeps its defaults, or the platform answered with some
// status, which may itself be an error. Callers look at failure first.
struct Exchange
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    // Empty when the platform answered.
    QString failure;
};

// Only what an enrolment address can carry: anything else could change the
// path or the cookie the token travels in.
bool wellFormed(const QString &token)
{
    // Built once, on first use. The plus sign turns an empty token away.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return allowed.match(token).hasMatch();
}

// Log lines carry the token's length in place of the token itself.
QString lengthOf(const QString &token)
{
    return QStringLiteral(" (token: %1 chars)").arg(token.size());
}

QNetworkRequest jsonRequest(const QUrl &url)
{
    QNetworkRequest request = isolatedNetworkRequest(url);
    request.setRawHeader("Accept", "application/json");
    return request;
}

// The reply's error text names the address, and so the token: only the
// error's number is kept.
QCoro::Task<Exchange> send(std::shared_ptr<QNetworkAccessManager> network, QNetworkRequest request,
                           bool post)
{
    QNetworkReply *reply = post ? network->post(request, QByteArray()) : network->get(request);
    // Releases the reply on every way out. The deletion is left to the event loop, as the
    // coroutine may be resuming from within one of the reply's own signals. The network parameter
    // keeps the manager alive meanwhile.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> held(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    Exchange exchange;
    const CappedReplyEnd end = co_await waitForCappedReply(reply, kLimit, KioskApi::kReplyLimit);
    if (end == CappedReplyEnd::timedOut) {
        exchange.failure = QStringLiteral("timeout");
        co_return exchange;
    }
    if (end == CappedReplyEnd::tooLarge) {
        // Fixed text, to be kept in step with KioskApi::kReplyLimit.
        exchange.failure = QStringLiteral("reply over 1 MiB");
        co_return exchange;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer came, as when the host is not found. A 404 also sets
    // reply->error() but has a status, so it goes on to the caller as an answer.
    if (!status.isValid()) {
        exchange.failure = QStringLiteral("network error %1").arg(int(reply->error()));
        co_return exchange;
    }
    exchange.status = status.toInt();
    exchange.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    exchange.body = reply->readAll();
    co_return exchange;
}

// The bytes are decoded by their content type and encoded again as UTF-8, which fromJson()
// expects. Valid JSON that is not an object, such as an array, also gives nothing.
std::optional<QJsonObject> jsonObjectOf(const Exchange &exchange)
{
    const std::optional<QString> text = platformReplyText(exchange.body, exchange.contentType);
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

void logFailure(const QString &code, const QString &token)
{
    debugPrint(lcKiosk(), QStringLiteral("[CV-KIOSK] provision failed: ") + code + lengthOf(token));
}

// The parameters are taken by value because a coroutine outlives the call that started it;
// references could dangle after the first suspension.
QCoro::Task<std::optional<KioskProvisioning>>
provisionOf(std::shared_ptr<QNetworkAccessManager> network, QUrl origin, QString token)
{
    if (!wellFormed(token)) {
        logFailure(QStringLiteral("malformed token"), token);
        co_return std::nullopt;
    }
    QUrl url = origin;
    url.setPath(QStringLiteral("/kiosk/") + token + QStringLiteral("/provision/"));
    const Exchange exchange = co_await send(network, jsonRequest(url), true);
    if (!exchange.failure.isEmpty()) {
        logFailure(exchange.failure, token);
        co_return std::nullopt;
    }
    // Success is exactly 200; even a 204 counts as refused.
    if (exchange.status != 200) {
        debugPrint(lcKiosk(),
                   QStringLiteral("[CV-KIOSK] provision refused %1").arg(exchange.status)
                       + lengthOf(token));
        co_return std::nullopt;
    }
    const std::optional<QJsonObject> json = jsonObjectOf(exchange);
    if (!json) {
        logFailure(QStringLiteral("not a JSON object"), token);
        co_return std::nullopt;
    }
    std::optional<KioskProvisioning> provisioning = KioskProvisioning::fromJson(*json);
    if (!provisioning)
        logFailure(QStringLiteral("not a provisioning"), token);
    co_return provisioning;
}

QCoro::Task<std::optional<KioskStatus>> statusOf(std::shared_ptr<QNetworkAccessManager> network,
                                                 QUrl origin, QString token)
{
    if (!wellFormed(token))
        co_return std::nullopt;
    QUrl url = origin;
    url.setPath(QStringLiteral("/kiosk/state/"));
    QNetworkRequest request = jsonRequest(url);
    // The check above leaves only ASCII, so the conversion to Latin-1 loses nothing.
    request.setRawHeader("Cookie", "cv_kiosk=" + token.toLatin1());
    const Exchange exchange = co_await send(network, request, false);
    if (!exchange.failure.isEmpty())
        co_return std::nullopt;
    // 410 is an answer in its own right and is tested before the general refusal, so the caller
    // can tell it from a failed request, which returns nothing. Its body is not read.
    if (exchange.status == 410)
        co_return KioskStatus {true, std::nullopt};
    if (exchange.status != 200)
        co_return std::nullopt;
    const std::optional<QJsonObject> json = jsonObjectOf(exchange);
    co_return json ? KioskStatus::fromJson(*json) : std::nullopt;
}

} // namespace

// The manager is shared with running requests, and the last holder may let go inside one of its
// signals, hence deleteLater() here too.
KioskApi::KioskApi(QUrl platformOrigin)
    : m_origin(std::move(platformOrigin))
    , m_network(new QNetworkAccessManager(),
                [](QNetworkAccessManager *network) { network->deleteLater(); })
{ }

// Not a coroutine itself: it hands over copies of the manager's pointer and the origin, so the
// request does not depend on this object staying alive.
QCoro::Task<std::optional<KioskProvisioning>> KioskApi::provision(QString token) const
{
    return provisionOf(m_network, m_origin, std::move(token));
}

QCoro::Task<std::optional<KioskStatus>> KioskApi::status(QString token) const
{
    return statusOf(m_network, m_origin, std::move(token));
}
