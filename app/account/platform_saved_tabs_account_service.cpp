#include "app/account/platform_saved_tabs_account_service.h"

#include "app/account/saved_tabs_account_exception.h"
#include "app/account/saved_tabs_account_reply.h"

#include <QPointer>

namespace {

const QString kSignIn = QStringLiteral("Sign in to your own account to use saved tabs.");
const QString kAccountChanged = QStringLiteral("Your account changed. Open saved tabs again.");
const QString kOffline = QStringLiteral("Connect to the platform to open your saved tabs.");
const QString kTimedOut
    = QStringLiteral("Checking your saved tabs account timed out. Please try again.");

} // namespace

PlatformSavedTabsAccountService::PlatformSavedTabsAccountService(QUrl platformOrigin,
                                                                 SessionReader sessionReader,
                                                                 std::chrono::milliseconds timeout,
                                                                 QObject *parent)
    : QObject(parent)
    , m_client(std::move(platformOrigin), std::move(sessionReader))
    , m_timeout(timeout)
{ }

PlatformSavedTabsAccountService::~PlatformSavedTabsAccountService()
{
    dispose();
}

void PlatformSavedTabsAccountService::dispose()
{
    m_client.dispose();
}

QCoro::Task<SavedTabsAccount> PlatformSavedTabsAccountService::resolve()
{
    if (m_client.isClosed())
        throw SavedTabsAccountException(QStringLiteral("Saved tabs have closed."));
    if (!m_client.originIsUsable())
        throw SavedTabsAccountException(
            QStringLiteral("The saved tabs platform address is invalid."));
    QPointer<PlatformSavedTabsAccountService> self = this;
    const QUrl origin = m_client.origin();
    const std::optional<QString> first = co_await m_client.readSession();
    if (!self || self->isClosed() || !first)
        throw SavedTabsAccountException(kSignIn);
    const PlatformReply reply = co_await self->fetch(*first);
    if (!self)
        throw SavedTabsAccountException(kAccountChanged);
    const std::optional<QString> second = co_await self->m_client.readSession();
    if (!self || self->isClosed() || second != first)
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

QCoro::Task<PlatformReply> PlatformSavedTabsAccountService::fetch(QString session)
{
    PlatformGet get;
    get.url = m_client.resolve(QStringLiteral("/app-session/"));
    get.accept = "application/json";
    get.timeout = m_timeout;
    try {
        const PlatformReply reply = co_await m_client.get(std::move(get), std::move(session));
        co_return reply;
    } catch (const PlatformRequestException &error) {
        if (error.kind() == PlatformRequestException::Kind::TimedOut)
            throw SavedTabsAccountException(kTimedOut);
        throw SavedTabsAccountException(kOffline);
    }
}
