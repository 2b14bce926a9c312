#include "app/platform_request/platform_http_client.h"

#include "app/config/config.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

// The transfer's own state, shared with the reply's handlers and the timer.
struct Transfer
{
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
};

QNetworkRequest networkRequest(const PlatformGet &get, const QString &session)
{
    QNetworkRequest request(get.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The session travels only in the Cookie header written here.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", get.accept);
    request.setRawHeader("Cookie", "sessionid=" + session.toUtf8());
    request.setRawHeader("Cache-Control", "no-store");
    for (const auto &[name, value] : get.headers)
        request.setRawHeader(name, value);
    return request;
}

} // namespace

PlatformHttpClient::PlatformHttpClient(QUrl platformOrigin, SessionReader sessionReader,
                                       QObject *parent)
    : QObject(parent)
    , m_origin(std::move(platformOrigin))
    , m_sessionReader(std::move(sessionReader))
    , m_network(new QNetworkAccessManager(),
                [](QNetworkAccessManager *network) { network->deleteLater(); })
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

PlatformHttpClient::~PlatformHttpClient()
{
    dispose();
}

bool PlatformHttpClient::originIsUsable() const
{
    return m_origin.isValid() && CorvessenConfig::isAllowedPlatformOrigin(m_origin)
        && !m_origin.host().isEmpty() && m_origin.userInfo().isEmpty();
}

QUrl PlatformHttpClient::resolve(const QString &path) const
{
    return m_origin.resolved(QUrl(path));
}

QCoro::Task<std::optional<QString>> PlatformHttpClient::readSession() const
{
    // The reader lives in this frame while it runs, whatever happens to us.
    const SessionReader reader = m_sessionReader;
    if (!reader)
        co_return std::nullopt;
    std::optional<QString> session = co_await reader();
    if (session && session->isEmpty())
        session.reset();
    co_return session;
}

void PlatformHttpClient::dispose()
{
    if (m_closed)
        return;
    m_closed = true;
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_inFlight)) {
        if (reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    m_inFlight.clear();
}

QCoro::Task<PlatformReply> PlatformHttpClient::get(PlatformGet get, QString session)
{
    using Kind = PlatformRequestException::Kind;
    if (m_closed)
        throw PlatformRequestException(Kind::Closed, QStringLiteral("The request was closed."));
    // Held here: the transfer may outlive the client. Past this point the
    // coroutine touches no member.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    QNetworkReply *reply = network->get(networkRequest(get, session));
    m_inFlight.removeAll(nullptr);
    m_inFlight.append(reply);

    auto transfer = std::make_shared<Transfer>();
    const std::optional<qint64> maxBytes = get.maxBytes;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [transfer, reply] {
        transfer->timedOut = true;
        reply->abort();
    });
    QTimer *step = get.timeoutPerStep ? &deadline : nullptr;
    // These two reach the deadline of this frame: cut them before it goes.
    const QMetaObject::Connection head = QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply, [transfer, reply, maxBytes, step] {
            if (step)
                step->start();
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (maxBytes && declared.isValid() && declared.toLongLong() > *maxBytes) {
                transfer->tooLarge = true;
                reply->abort();
            }
        });
    const QMetaObject::Connection piece = QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [transfer, reply, maxBytes, step] {
            if (step)
                step->start();
            if (maxBytes && transfer->body.size() + reply->bytesAvailable() > *maxBytes) {
                transfer->tooLarge = true;
                reply->abort();
                return;
            }
            transfer->body.append(reply->readAll());
        });
    deadline.start(get.timeout);
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline.stop();
    QObject::disconnect(head);
    QObject::disconnect(piece);
    reply->deleteLater();

    if (transfer->timedOut)
        throw PlatformRequestException(Kind::TimedOut,
                                       QStringLiteral("The platform took too long."));
    if (!transfer->tooLarge && reply->isOpen()) {
        transfer->body.append(reply->readAll());
        transfer->tooLarge = maxBytes && transfer->body.size() > *maxBytes;
    }
    if (transfer->tooLarge)
        throw PlatformRequestException(Kind::TooLarge, QStringLiteral("The reply is too large."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are the client's own (no connection, reset, cut by
    // dispose); the higher ones only name an HTTP status.
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && error < 200))
        throw PlatformRequestException(Kind::Offline,
                                       QStringLiteral("The platform could not be reached."));
    co_return PlatformReply {status.toInt(), reply->rawHeader("Content-Type"), transfer->body};
}
