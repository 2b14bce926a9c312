/*
 * Sends HTTP requests in two ways. get and postForm both end in send, which goes through
 * QNetworkAccessManager and copies the finished reply into a plain HttpReply, so nothing of Qt's
 * reply object outlives the call. sendRaw instead writes given bytes on its own TLS socket and
 * polls, handing the whole buffer to parseRawResponse after each read until that finds a complete
 * response, the socket closes or the limit passes.
 */
#include "tests/demo_platform/demo_client.h"
#include "toolkit/foundation/timed_wait.h"

#include <qcoro/qcorotimer.h>

#include <QDeadlineTimer>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QSslSocket>

QByteArray HttpReply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Without the header the list holds one empty entry, because splitting an empty QByteArray gives
// one empty part.
QList<QByteArray> HttpReply::setCookies() const
{
    // QNetworkReply joins repeated Set-Cookie headers with newlines.
    return header("set-cookie").split('\n');
}

QByteArray HttpReply::setCookie(QByteArrayView name) const
{
    // The '=' belongs to the match, so asking for "session" does not find a "sessionid=..." line.
    for (const QByteArray &line : setCookies()) {
        if (line.startsWith(name.toByteArray() + '='))
            return line;
    }
    return {};
}

DemoClient::DemoClient(QUrl origin, std::optional<QSslConfiguration> tls)
    : m_origin(std::move(origin))
    , m_tls(std::move(tls))
{
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<HttpReply> DemoClient::get(QString pathAndQuery, HeaderList headers)
{
    return send("GET", std::move(pathAndQuery), {}, std::move(headers));
}

QCoro::Task<HttpReply> DemoClient::postForm(QString path, QUrlQuery form)
{
    return send("POST", std::move(path), form.toString(QUrl::FullyEncoded).toLatin1(),
                {{"Content-Type", "application/x-www-form-urlencoded"}});
}

QCoro::Task<HttpReply> DemoClient::send(QByteArray method, QString pathAndQuery, QByteArray body,
                                        HeaderList headers)
{
    QNetworkRequest request(m_origin.resolved(QUrl(pathAndQuery)));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (m_tls)
        request.setSslConfiguration(*m_tls);
    // The reply is copied field by field before deleteLater. A response without an HTTP status
    // leaves status at 0, and error then tells why.
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    co_await waitForReply(reply, std::chrono::seconds(10));
    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    co_return result;
}

std::optional<RawReply> parseRawResponse(const QByteArray &data)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    RawReply reply;
    reply.head = data.left(end);
    // "HTTP/1.1 200 OK" gives 200. Splitting at '\n' leaves a '\r' on the lines, which trimmed()
    // takes off the length. No Content-Length counts as an empty body.
    const QList<QByteArray> lines = reply.head.split('\n');
    reply.status = lines.first().split(' ').value(1).toInt();
    qsizetype length = 0;
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // With the blank line at 40 and a length of 5, 49 bytes are needed. The body starts at 44 and
    // rest at 49.
    if (data.size() < end + 4 + length)
        return std::nullopt;
    reply.body = data.mid(end + 4, length);
    reply.rest = data.mid(end + 4 + length);
    return reply;
}

QCoro::Task<RawReply> sendRaw(quint16 port, QByteArray bytes, bool waitForClose,
                              std::chrono::milliseconds limit)
{
    QSslSocket socket;
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    // QSslSocket holds these bytes back until the handshake is done.
    socket.write(bytes);
    const QDeadlineTimer deadline(limit);
    QByteArray received;
    std::optional<RawReply> reply;
    while (!deadline.hasExpired()) {
        received += socket.readAll();
        reply = parseRawResponse(received);
        const bool closed = socket.state() == QAbstractSocket::UnconnectedState;
        if (closed || (reply && !waitForClose))
            break;
        // Short slices, because a close by the server raises no readyRead.
        // Not a wait for readyRead with a timeout: QCoro queues the signal's
        // call, which still reaches the freed wait when the timeout ended it
        // in the same turn.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    // Bytes may have come in during the last sleep. If the response is still incomplete, the
    // result keeps status 0 and empty fields.
    received += socket.readAll();
    reply = parseRawResponse(received);
    RawReply result = reply.value_or(RawReply {});
    result.closedByServer = socket.state() == QAbstractSocket::UnconnectedState;
    co_return result;
}
