/*
 * Sends a bare GET to one endpoint and turns the way it ends into a verdict, which is then held
 * for reuse, failures included. The probe and the held verdict live behind shared pointers passed
 * to a static coroutine, so a check in flight does not depend on the Reachability object.
 */
#include "app/prestart_data/sync/reachability.h"

#include "toolkit/foundation/timed_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr std::chrono::seconds kProbeLimit(5);
constexpr qint64 kReuseSeconds = 30;

QCoro::Task<ReachabilityResult> probe(std::shared_ptr<QNetworkAccessManager> network, QUrl url)
{
    QNetworkRequest request(url);
    // A redirect has to stay visible as its own status: a 302 to a login page is judged as 302 and
    // gives `captivePortal`, whatever the target page would answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // With cookies neither sent nor stored, a session in the cookie jar cannot authenticate the
    // probe and spoil the expected 401 or 403.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", "application/json");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network->get(request), [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    const bool finished = co_await waitForReply(raw, kProbeLimit);
    ReachabilityResult result;
    if (!finished) {
        raw->abort();
        result.message = QStringLiteral("The platform did not answer within 5 seconds.");
        co_return result;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP response arrived, as with a failed name lookup or a refused
    // connection, so `reachable` keeps its default `no`.
    if (!status.isValid()) {
        result.message = raw->errorString();
        co_return result;
    }
    if (status.toInt() == 401 || status.toInt() == 403) {
        result.reachable = Reachable::yes;
        co_return result;
    }
    result.reachable = Reachable::captivePortal;
    result.message = QStringLiteral("Unexpected %1 from the probe endpoint.").arg(status.toInt());
    co_return result;
}

} // namespace

Reachability::Reachability(const QString &platformOrigin)
    : m_probe(QUrl(platformOrigin + QStringLiteral("/api/v1/prestart/sync/")))
    , m_network(new QNetworkAccessManager(),
                [](QNetworkAccessManager *network) { network->deleteLater(); })
    , m_held(std::make_shared<std::optional<Held>>())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void Reachability::invalidate()
{
    m_held->reset();
}

QCoro::Task<ReachabilityResult> Reachability::check(bool force, QDateTime now)
{
    return checkWith(m_network, m_probe, m_held, force, std::move(now));
}

QCoro::Task<ReachabilityResult>
Reachability::checkWith(std::shared_ptr<QNetworkAccessManager> network, QUrl probeUrl,
                        std::shared_ptr<std::optional<Held>> held, bool force, QDateTime now)
{
    // A verdict 29 seconds old is reused, one 30 seconds old is not. A held `no` is reused too, so
    // a restored connection may go unnoticed until then without `force` or invalidate().
    if (!force && *held && (*held)->at.secsTo(now) < kReuseSeconds) {
        const ReachabilityResult kept = (*held)->result;
        co_return kept;
    }
    const ReachabilityResult result = co_await probe(network, probeUrl);
    *held = Held {result, now};
    co_return result;
}
