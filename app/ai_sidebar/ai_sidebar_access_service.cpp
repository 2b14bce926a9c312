#include "app/ai_sidebar/ai_sidebar_access_service.h"

#include "app/platform_request/platform_reply_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

AiSidebarAccess aiSidebarSessionsReplyAccess(const QByteArray &body, const QByteArray &contentType)
{
    const std::optional<QString> text = platformReplyText(body, contentType);
    if (!text)
        return AiSidebarAccess::no;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return AiSidebarAccess::no;
    return document.object().value(u"sessions").isArray() ? AiSidebarAccess::yes
                                                          : AiSidebarAccess::no;
}

AiSidebarAccessService::AiSidebarAccessService(QUrl platformOrigin, SessionReader sessionReader,
                                               std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent)
    , m_client(std::move(platformOrigin), std::move(sessionReader))
    , m_timeout(timeout)
{ }

AiSidebarAccessService::~AiSidebarAccessService()
{
    dispose();
}

void AiSidebarAccessService::dispose()
{
    m_client.dispose();
}

QCoro::Task<AiSidebarAccess> AiSidebarAccessService::checkAvailable(QString expectedSession)
{
    if (m_client.isClosed())
        co_return AiSidebarAccess::none;
    if (!m_client.originIsUsable())
        co_return AiSidebarAccess::no;
    QPointer<AiSidebarAccessService> self = this;
    const std::optional<QString> session = co_await m_client.readSession();
    if (!self || self->isClosed())
        co_return AiSidebarAccess::none;
    if (!session || *session != expectedSession)
        co_return AiSidebarAccess::no;

    PlatformGet get;
    QUrl url = m_client.resolve(QStringLiteral("/aichat/sessions/"));
    url.setQuery(QStringLiteral("agent=fleet"));
    get.url = url;
    get.accept = "application/json";
    get.timeout = m_timeout;
    PlatformReply reply;
    try {
        reply = co_await m_client.get(std::move(get), *session);
    } catch (const PlatformRequestException &) {
        co_return AiSidebarAccess::none;
    }
    if (!self || self->isClosed())
        co_return AiSidebarAccess::none;
    const std::optional<QString> after = co_await self->m_client.readSession();
    if (!self || self->isClosed() || after != session)
        co_return AiSidebarAccess::none;

    if (reply.status == 200)
        co_return aiSidebarSessionsReplyAccess(reply.body, reply.contentType);
    const bool refused = (reply.status >= 300 && reply.status <= 399) || reply.status == 401
        || reply.status == 403 || reply.status == 404 || reply.status == 405;
    co_return refused ? AiSidebarAccess::no : AiSidebarAccess::none;
}

QCoro::Task<std::optional<bool>> AiSidebarAccessService::checkSignedIn()
{
    if (m_client.isClosed() || !m_client.originIsUsable())
        co_return std::nullopt;
    QPointer<AiSidebarAccessService> self = this;
    const std::optional<QString> session = co_await m_client.readSession();
    if (!self || self->isClosed())
        co_return std::nullopt;
    if (!session)
        co_return false;
    PlatformGet get;
    get.url = self->m_client.resolve(QStringLiteral("/app-session/"));
    get.accept = "application/json";
    get.timeout = self->m_timeout;
    PlatformReply reply;
    try {
        reply = co_await self->m_client.get(std::move(get), *session);
    } catch (const PlatformRequestException &) {
        co_return std::nullopt;
    }
    if ((reply.status >= 300 && reply.status <= 399) || reply.status == 401 || reply.status == 403)
        co_return false;
    if (reply.status == 200)
        co_return true;
    co_return std::nullopt;
}
