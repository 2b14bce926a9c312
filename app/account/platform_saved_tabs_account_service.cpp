#include "app/account/platform_saved_tabs_account_service.h"

#include "app/account/saved_tabs_account_exception.h"
#include "app/account/saved_tabs_account_reply.h"
#include "app/config.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

const QString kSignIn = QStringLiteral("Sign in to your own account to use saved tabs.");
const QString kAccountChanged = QStringLiteral("Your account changed. Open saved tabs again.");
const QString kOffline = QStringLiteral("Connect to the platform to open your saved tabs.");
const QString kTimedOut
    = QStringLiteral("Checking your saved tabs account timed out. Please try again.");

bool isUsableOrigin(const QUrl &origin)
{
    return origin.isValid() && CorvessenConfig::isAllowedPlatformOrigin(origin)
        && !origin.host().isEmpty() && origin.userInfo().isEmpty();
}

// The transfer's own state, shared with the timer and dispose().
struct Transfer
{
    bool timedOut = false;
};

} // namespace

PlatformSavedTabsAccountService::PlatformSavedTabsAccountService(QUrl platformOrigin,
                                                                 SessionReader sessionReader,
                                                                 std::chrono::milliseconds timeout,
                                                                 QObject *parent)
    : QObject(parent)
    , m_origin(std::move(platformOrigin))
    , m_sessionReader(std::move(sessionReader))
    , m_timeout(timeout)
    , m_network(new QNetworkAccessManager(),
                [](QNetworkAccessManager *network) { network->deleteLater(); })
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

PlatformSavedTabsAccountService::~PlatformSavedTabsAccountService()
{
    dispose();
}

void PlatformSavedTabsAccountService::dispose()
{
    if (m_closed)
        return;
    m_closed = true;
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_inFlight)) {
        // Through the event loop: the waiting resolve must not resume inside
        // dispose(), which may run in a destructor.
        if (reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    m_inFlight.clear();
}

QCoro::Task<SavedTabsAccount> PlatformSavedTabsAccountService::resolve()
{
    if (m_closed)
        throw SavedTabsAccountException(QStringLiteral("Saved tabs have closed."));
    if (!isUsableOrigin(m_origin))
        throw SavedTabsAccountException(
            QStringLiteral("The saved tabs platform address is invalid."));
    QPointer<PlatformSavedTabsAccountService> self = this;
    // The reader lives in this frame while it runs, whatever happens to us.
    const SessionReader reader = m_sessionReader;
    const QUrl origin = m_origin;
    const std::optional<QString> first = co_await reader();
    if (!self || self->m_closed || !first || first->isEmpty())
        throw SavedTabsAccountException(kSignIn);
    const Reply reply = co_await self->fetch(*first);
    const std::optional<QString> second = co_await reader();
    if (!self || self->m_closed || second != first)
        throw SavedTabsAccountException(kAccountChanged);
    if (reply.status == 200)
        co_return readSavedTabsAccountReply(reply.body, reply.contentType, origin);
    if ((reply.status >= 300 && reply.status <= 399) || reply.status == 401 || reply.status == 403)
        throw SavedTabsAccountException(kSignIn);
    if (reply.status == 404 || reply.status == 405)
        throw SavedTabsAccountException(
            QStringLiteral("This platform has not enabled saved tabs yet."), reply.status);
    throw SavedTabsAccountException(
        QStringLiteral("Could not check your saved tabs account. Please try again."));
}

QCoro::Task<PlatformSavedTabsAccountService::Reply>
PlatformSavedTabsAccountService::fetch(QString session)
{
    QUrl url = m_origin.resolved(QUrl(QStringLiteral("/app-session/")));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The session travels only in the Cookie header written here.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Cookie", "sessionid=" + session.toUtf8());
    request.setRawHeader("Cache-Control", "no-store");

    // Held here: the transfer may outlive the service.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    QNetworkReply *reply = network->get(request);
    m_inFlight.removeAll(nullptr);
    m_inFlight.append(reply);
    auto transfer = std::make_shared<Transfer>();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [transfer, reply] {
        transfer->timedOut = true;
        reply->abort();
    });
    deadline.start(m_timeout);
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline.stop();
    reply->deleteLater();

    if (transfer->timedOut)
        throw SavedTabsAccountException(kTimedOut);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are the client's own (no connection, reset, cut by
    // dispose); the higher ones only name an HTTP status.
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && error < 200))
        throw SavedTabsAccountException(kOffline);
    co_return Reply {status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()};
}
