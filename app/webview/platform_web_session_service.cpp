#include "app/webview/platform_web_session_service.h"

#include "app/auth/auth_gate.h"
#include "app/platform_request/platform_reply_cap.h"
#include "app/webview/web_session_exception.h"
#include "app/webview/web_session_ticket.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

#include <array>
#include <cmath>

namespace {

const QString kUnsupported = QStringLiteral("This build does not support isolated user sessions.");
const QString kClosed = QStringLiteral("This workspace has closed.");

// HSL with full opacity, as the colour wheel beyond the fixed colours.
QColor hslColour(double hue, double saturation, double lightness)
{
    return QColor::fromHslF(float(hue / 360.0), float(saturation), float(lightness));
}

QString trimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

const QString PlatformWebSessionService::kChannel = QStringLiteral("corvessen/web_sessions");

std::optional<qint64> isolatedSwitchUserId(const CorvessenConfig &config, const QUrl &url)
{
    if (!config.isPlatformUrl(url) || url.path() != QLatin1String("/super_user_switch_login/"))
        return std::nullopt;
    const QStringList values
        = QUrlQuery(url).allQueryItemValues(QStringLiteral("website_user_id"), QUrl::FullyDecoded);
    if (values.size() != 1)
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]*$"));
    if (!digits.match(values.first()).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = values.first().toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

PlatformWebSessionService::PlatformWebSessionService(CorvessenConfig config,
                                                     CredentialsReader credentials, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_credentials(std::move(credentials))
    , m_channel(kChannel)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    if (!m_credentials) {
        m_credentials = [config = m_config] { return AuthGate(config).readWebviewCredentials(); };
    }
}

PlatformWebSessionService::~PlatformWebSessionService() = default;

void PlatformWebSessionService::dispose()
{
    m_disposed = true;
    m_network.reset();
}

QColor PlatformWebSessionService::_accentFor(qint64 userId)
{
    if (const auto found = m_accents.constFind(userId); found != m_accents.constEnd())
        return *found;
    static constexpr std::array<QRgb, 6> fixed {0xFFE67E22, 0xFF9B59B6, 0xFF00897B,
                                                0xFFD64D79, 0xFF6C8E23, 0xFF795548};
    const qsizetype n = m_accents.size();
    const QColor colour = n < qsizetype(fixed.size())
        ? QColor::fromRgba(fixed[size_t(n)])
        : hslColour(std::fmod(double(n) * 137.508, 360.0), 0.62, 0.48);
    m_accents.insert(userId, colour);
    return colour;
}

QCoro::Task<WebSessionLaunch> PlatformWebSessionService::createSession(qint64 userId)
{
    QPointer<PlatformWebSessionService> self(this);
    if (m_disposed || userId < 1)
        throw WebSessionException(QStringLiteral("This user session cannot be opened."));
    QVariant capabilities;
    const QString method = QStringLiteral("getCapabilities");
    try {
        capabilities = co_await m_channel.invokeMethod(method);
    } catch (const MissingPluginException &) {
        throw WebSessionException(kUnsupported);
    } catch (const PlatformException &) {
        throw WebSessionException(
            QStringLiteral("Isolated user sessions are currently unavailable."));
    }
    if (!self || self->m_disposed)
        throw WebSessionException(kClosed);
    if (capabilities.toMap().value(QStringLiteral("profileIsolation")) != QVariant(true))
        throw WebSessionException(kUnsupported);
    const std::optional<WebviewCredentials> credentials = co_await self->m_credentials();
    if (!self || self->m_disposed)
        throw WebSessionException(kClosed);
    if (!credentials) {
        throw WebSessionException(
            QStringLiteral("Your own account needs to be signed in before opening another user."));
    }
    QString contentType;
    int status = 0;
    const QByteArray body
        = co_await self->requestTicket(userId, *credentials, &contentType, &status);
    if (!self || self->m_disposed)
        throw WebSessionException(kClosed);
    if (status == 401 || status == 403) {
        throw WebSessionException(
            QStringLiteral("Your account is not currently allowed to open this user session."));
    }
    if (status == 404 || status == 405) {
        throw WebSessionException(
            QStringLiteral("This platform has not enabled isolated user "
                           "sessions yet. Your existing login has been kept."));
    }
    if (status != 200 && status != 201)
        throw WebSessionException(QStringLiteral("Could not open this user session."));
    const WebSessionTicket ticket = WebSessionTicket::fromReply(body, contentType, userId);
    QString label = trimmedOr(ticket.name);
    const QString email = trimmedOr(ticket.email);
    if (label.isEmpty())
        label = email;
    if (label.isEmpty())
        label = QStringLiteral("User ") + QString::number(userId);
    WebSessionLaunch launch;
    launch.profile = {
        .id = QStringLiteral("isolated-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
        .isPrimary = false,
        .websiteUserId = userId,
        .label = label,
        .email = email.isEmpty() ? std::nullopt : std::optional(email),
        .accentColor = self->_accentFor(userId),
    };
    const QUrl origin(self->m_config.platformOrigin());
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("ticket"), ticket.ticket);
    launch.exchange.setUrl(origin.resolved(QUrl(ticket.exchangePath)));
    launch.exchange.setMethod(QWebEngineHttpRequest::Post);
    launch.exchange.setHeader("Content-Type", "application/x-www-form-urlencoded");
    launch.exchange.setHeader("Origin", self->m_config.platformOrigin().toUtf8());
    launch.exchange.setHeader("Referer", origin.resolved(QUrl(QStringLiteral("/"))).toEncoded());
    launch.exchange.setPostData(form.toString(QUrl::FullyEncoded).toUtf8());
    co_return launch;
}

QCoro::Task<QByteArray> PlatformWebSessionService::requestTicket(qint64 userId,
                                                                 WebviewCredentials credentials,
                                                                 QString *contentType, int *status)
{
    const QUrl origin(m_config.platformOrigin());
    QNetworkRequest request(origin.resolved(QUrl(QStringLiteral("/app-isolated-session/ticket/"))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Cookie",
                         "sessionid=" + credentials.sessionId.toUtf8()
                             + "; csrftoken=" + credentials.csrfToken.toUtf8());
    request.setRawHeader("X-CSRFToken", credentials.csrfToken.toUtf8());
    request.setRawHeader("Origin", m_config.platformOrigin().toUtf8());
    request.setRawHeader("Referer", origin.resolved(QUrl(QStringLiteral("/users-2/"))).toEncoded());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("website_user_id"), QString::number(userId));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_network->post(request, form.toString(QUrl::FullyEncoded).toUtf8()),
        [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    const CappedReplyEnd end = co_await waitForCappedReply(raw, kTicketLimit, kTicketReplyLimit);
    if (end == CappedReplyEnd::timedOut)
        throw WebSessionException(
            QStringLiteral("The user session request timed out. Please try again."));
    if (end == CappedReplyEnd::tooLarge)
        throw WebSessionException(
            QStringLiteral("The platform's answer to the user session request was too large."));
    *status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (*status == 0)
        throw WebSessionException(
            QStringLiteral("Could not reach the platform to open this user."));
    *contentType = raw->header(QNetworkRequest::ContentTypeHeader).toString();
    co_return raw->readAll();
}

QCoro::Task<> PlatformWebSessionService::release(WebSessionProfile profile)
{
    if (profile.isPrimary)
        co_return;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("sessionId"), profile.id);
    const QString method = QStringLiteral("releaseSession");
    try {
        co_await m_channel.invokeMethod(method, arguments);
    } catch (const MissingPluginException &) {
    } catch (const PlatformException &) { }
}
