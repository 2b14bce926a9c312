/*
 * Sends GET and POST requests to the platform and hands back the complete reply, or throws with
 * the kind of failure. get() and post() build the request with the helpers below and pass Qt's
 * reply to finish(), which registers a Transfer and starts transfer(). The reply's handlers and
 * dispose() record in that shared Transfer how the exchange ended and wake its clock; the waiting
 * coroutine then turns the outcome into a PlatformReply or an exception. Once dispose() has run,
 * new requests are refused.
 */
#include "app/platform_request/platform_http_client.h"

#include "app/config/config.h"
#include "app/platform_request/platform_reply_cap.h"
#include "toolkit/foundation/isolated_request.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotimer.h>

namespace {

// Names and values are joined as they stand, without escaping, so they must already be fit for a
// Cookie header. Session "s1" with the cookie a=b gives "sessionid=s1; a=b".
QByteArray cookieHeader(const PlatformGet &get, const QString &session)
{
    QByteArray header = "sessionid=" + session.toUtf8();
    for (const auto &[name, value] : get.cookies)
        header += "; " + name + '=' + value;
    return header;
}

QNetworkRequest networkRequest(const PlatformGet &get, const QString &session)
{
    // Cookies travel only in the Cookie header written here.
    QNetworkRequest request = isolatedNetworkRequest(get.url);
    request.setRawHeader("Accept", get.accept);
    if (get.sendsCookies)
        request.setRawHeader("Cookie", cookieHeader(get, session));
    request.setRawHeader("Cache-Control", "no-store");
    // Set last, because setRawHeader() replaces an earlier value of the same name: a request that
    // lists its own "Cache-Control" overrides the one above.
    for (const auto &[name, value] : get.headers)
        request.setRawHeader(name, value);
    return request;
}

QByteArray urlEncoded(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Both sides are encoded before joining, so an '&' or '=' inside a value cannot split the
        // pair: the field "a b" with "1&2" becomes "a%20b=1%262".
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// A name inside a quoted Content-Disposition parameter, as browsers write it.
QByteArray quotedPartName(const QString &name)
{
    QByteArray quoted = name.toUtf8();
    // A bare quote would end the parameter early, and a line break would end the header line. The
    // name a"b comes out as "a%22b", quotes included.
    quoted.replace('"', "%22");
    quoted.replace('\r', "%0D");
    quoted.replace('\n', "%0A");
    return '"' + quoted + '"';
}

// The body is returned without a parent, so the caller must give it an owner that outlives the
// upload; post() hands it to the reply.
QHttpMultiPart *multipartBody(const PlatformPost &post)
{
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : post.fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + quotedPartName(name));
        part.setBody(value.toUtf8());
        body->append(part);
    }
    for (const PlatformFormFile &file : post.files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=" + quotedPartName(QString::fromUtf8(file.field))
                              + "; filename=" + quotedPartName(file.fileName));
        part.setRawHeader("Content-Type", file.contentType);
        part.setBody(file.bytes);
        body->append(part);
    }
    return body;
}

// Qt joins a repeated header into one value, "set-cookie" by line feeds and
// the others by ", "; every caller reads ", ".
QList<QPair<QByteArray, QByteArray>> replyHeaders(const QNetworkReply &reply)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        QByteArray joined = value;
        joined.replace('\n', ", ");
        // Lower case here is what lets PlatformReply::header() compare names exactly.
        headers.append({name.toLower(), joined});
    }
    return headers;
}

} // namespace

// The transfer's state, shared with the reply's handlers and with dispose().
// Its clock bounds the exchange (or its current step) and also wakes the
// caller once the reply ended or was cut, so every way out passes one place
// and the caller never resumes inside a handler or inside dispose().
struct PlatformHttpClient::Transfer
{
    // Running while nothing has ended the exchange. If the clock fires in that state, time ran
    // out.
    enum class End { Running, Finished, TooLarge, Cut };

    QByteArray body;
    QTimer clock;
    End end = End::Running;
    bool headSeen = false;

    Transfer() { clock.setSingleShot(true); }

    void stop(End how)
    {
        // The first ending wins: a reply that finished just before dispose() is still delivered,
        // and one found too large stays so when its finished signal follows.
        if (end != End::Running)
            return;
        end = how;
        // Replaces whatever time was left, so the waiting coroutine wakes on a later pass of the
        // event loop and not inside this call.
        clock.start(0);
    }
};

PlatformHttpClient::PlatformHttpClient(QUrl platformOrigin, SessionReader sessionReader,
                                       QObject *parent)
    : QObject(parent)
    , m_origin(std::move(platformOrigin))
    , m_sessionReader(std::move(sessionReader))
    , m_network(new QNetworkAccessManager(),
                [](QNetworkAccessManager *network) { network->deleteLater(); })
{
    // Qt then returns a 3xx answer as an ordinary reply, which redirectTarget() can read.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

PlatformHttpClient::~PlatformHttpClient()
{
    dispose();
}

bool PlatformHttpClient::originIsUsable() const
{
    // Neither get() nor post() asks this, so the check is up to the caller.
    return m_origin.isValid() && CorvessenConfig::isAllowedPlatformOrigin(m_origin)
        && !m_origin.host().isEmpty() && m_origin.userInfo().isEmpty();
}

QUrl PlatformHttpClient::resolve(const QString &path) const
{
    return m_origin.resolved(QUrl(path));
}

// None also when no reader was given. Nothing after the co_await touches a member.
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
    for (const std::weak_ptr<Transfer> &flight : std::as_const(m_inFlight)) {
        // Transfers that are already over have expired and are skipped. Those cut here end with
        // Offline; Closed is for calls made after this.
        if (const std::shared_ptr<Transfer> transfer = flight.lock())
            transfer->stop(Transfer::End::Cut);
    }
    m_inFlight.clear();
}

// Request and session are taken by value, so the coroutine's frame keeps them while it is
// suspended.
QCoro::Task<PlatformReply> PlatformHttpClient::get(PlatformGet get, QString session)
{
    if (m_closed)
        throw PlatformRequestException(PlatformRequestException::Kind::Closed,
                                       QStringLiteral("The request was closed."));
    QNetworkReply *reply = m_network->get(networkRequest(get, session));
    co_return co_await finish(reply, get);
}

QCoro::Task<PlatformReply> PlatformHttpClient::post(PlatformPost post, QString session)
{
    if (m_closed)
        throw PlatformRequestException(PlatformRequestException::Kind::Closed,
                                       QStringLiteral("The request was closed."));
    QNetworkRequest request = networkRequest(post, session);
    QNetworkReply *reply = nullptr;
    if (post.files.isEmpty()) {
        // Set after networkRequest(), so it replaces a "Content-Type" among the request's own
        // headers.
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_network->post(request, urlEncoded(post.fields));
    } else {
        QHttpMultiPart *body = multipartBody(post);
        reply = m_network->post(request, body);
        // Qt reads the body while sending, so it must live as long as the reply; as its child it
        // is freed with it on every way out.
        body->setParent(reply);
    }
    co_return co_await finish(reply, post);
}

// Not a coroutine itself: it copies the limits out of `get`, so the transfer holds no reference to
// the request.
QCoro::Task<PlatformReply> PlatformHttpClient::finish(QNetworkReply *reply, const PlatformGet &get)
{
    m_inFlight.removeIf([](const std::weak_ptr<Transfer> &flight) { return flight.expired(); });
    auto state = std::make_shared<Transfer>();
    m_inFlight.append(state);
    // Held by the transfer: it may outlive the client, and past this point it
    // touches no member.
    return transfer(m_network, reply, std::move(state), get.maxBytes, get.timeout,
                    get.timeoutPerStep, get.bodyTimeout);
}

QCoro::Task<PlatformReply>
PlatformHttpClient::transfer([[maybe_unused]] std::shared_ptr<QNetworkAccessManager> network,
                             QNetworkReply *reply, std::shared_ptr<Transfer> state, qint64 maxBytes,
                             std::chrono::milliseconds timeout, bool timeoutPerStep,
                             std::optional<std::chrono::milliseconds> bodyTimeout)
{
    using Kind = PlatformRequestException::Kind;
    using End = Transfer::End;
    // A body limit switches step timing off. With a timeout of 15 s and a body limit of 60 s, the
    // head has 15 s and the whole body 60 s from the head's arrival.
    const bool perStep = timeoutPerStep && !bodyTimeout;
    const std::chrono::milliseconds bodyLimit = bodyTimeout.value_or(timeout);
    const bool bodyTimed = bodyTimeout.has_value();
    // Counts collected and still unread bytes together, so the sum stays the same when the
    // readyRead handler moves bytes from one to the other.
    const PlatformReplyCap cap(
        reply, maxBytes, [state, reply] { return state->body.size() + reply->bytesAvailable(); },
        [state] { state->stop(End::TooLarge); });
    const QMetaObject::Connection head = QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply, [state, perStep, bodyTimed, bodyLimit] {
            // Restarting the clock after an ending would put off the wake-up that stop() has
            // scheduled.
            if (state->end != End::Running)
                return;
            if (perStep)
                state->clock.start();
            // The signal can come more than once; headSeen keeps a repeat from granting the body a
            // fresh limit.
            if (bodyTimed && !state->headSeen)
                state->clock.start(bodyLimit);
            state->headSeen = true;
        });
    const QMetaObject::Connection piece
        = QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, reply, perStep] {
              if (state->end != End::Running)
                  return;
              // start() without an argument reuses the interval set below, which is the full
              // `timeout`.
              if (perStep)
                  state->clock.start();
              state->body.append(reply->readAll());
          });
    const QMetaObject::Connection done = QObject::connect(reply, &QNetworkReply::finished, reply,
                                                          [state] { state->stop(End::Finished); });
    state->clock.start(timeout);
    // A reply that ended before the handlers were connected sends no further finished signal;
    // without this check the caller would wait for the whole timeout.
    if (reply->isFinished())
        state->stop(End::Finished);
    co_await state->clock;
    QObject::disconnect(head);
    QObject::disconnect(piece);
    QObject::disconnect(done);

    // A reply we end is deleted, never aborted: Qt may already have failed it
    // in an event still queued for it, and a second error for one reply is
    // an internal fault to Qt. Deleting it drops that event.
    switch (state->end) {
    case End::Running:
        delete reply;
        throw PlatformRequestException(Kind::TimedOut,
                                       QStringLiteral("The platform took too long."));
    case End::TooLarge:
        delete reply;
        throw PlatformRequestException(Kind::TooLarge, QStringLiteral("The reply is too large."));
    case End::Cut:
        delete reply;
        throw PlatformRequestException(Kind::Offline, QStringLiteral("The request was cut."));
    case End::Finished:
        break;
    }
    // Deferred, so the reply can still be read below, and the throws that follow need no clean-up
    // of their own.
    reply->deleteLater();
    // Picks up bytes that no readyRead handler collected; a closed reply cannot be read.
    if (reply->isOpen())
        state->body.append(reply->readAll());
    // Checks the complete body, including the bytes just added. Exactly maxBytes is still
    // accepted.
    if (state->body.size() > maxBytes)
        throw PlatformRequestException(Kind::TooLarge, QStringLiteral("The reply is too large."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are the client's own (no connection, reset); the
    // higher ones only name an HTTP status.
    const QNetworkReply::NetworkError error = reply->error();
    // A 404 carries Qt error 203 and comes back as a reply. A connection closed by the host midway
    // is error 2 and throws, even if a status of 200 had arrived, so a truncated body is not
    // returned as whole.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < 200))
        throw PlatformRequestException(Kind::Offline,
                                       QStringLiteral("The platform could not be reached."));
    co_return PlatformReply {status.toInt(), reply->rawHeader("Content-Type"), state->body,
                             replyHeaders(*reply)};
}

QByteArray PlatformReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

std::optional<QUrl> PlatformReply::redirectTarget(const QUrl &requestUrl) const
{
    if (!isRedirect())
        return std::nullopt;
    const QByteArray location = header("location");
    if (location.isEmpty())
        return std::nullopt;
    // A relative target is resolved against the request: "c?x=1" for a request to /a/b gives
    // /a/c?x=1. An absolute one keeps its own host, so the caller must check the origin before
    // following it.
    const QUrl target = QUrl::fromEncoded(location.trimmed(), QUrl::StrictMode);
    if (!target.isValid())
        return std::nullopt;
    return requestUrl.resolved(target);
}
