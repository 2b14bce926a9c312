#include "tools/demo_platform/http_server.h"

#include <QDateTime>
#include <QPointer>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <variant>

#include <sys/socket.h>

namespace {

const QString kConnectionName = QStringLiteral("demo-http-connection");
const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");
constexpr int kMaxHeaderLines = 100;
// After a refused body the rest of it is read and dropped, up to this much,
// so that closing does not reset the connection before the client has read
// the answer.
constexpr qint64 kMaxDrainBytes = 16LL * 1024 * 1024;
constexpr std::chrono::milliseconds kDrainTimeout = std::chrono::seconds(2);

struct ParsedHead
{
    DemoRequest request;
    qint64 contentLength = 0;
    bool keepAlive = true;
    bool upgrade = false;
    bool expectContinue = false;
};

using HeadResult = std::variant<ParsedHead, int>;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isFieldValue(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

bool isTarget(QByteArrayView text)
{
    if (!text.startsWith('/'))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && c != '#';
    });
}

bool hasToken(QByteArrayView list, QByteArrayView token)
{
    for (const QByteArray &item : list.toByteArray().split(',')) {
        if (token.compare(item.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QString> decodePath(QByteArrayView raw)
{
    const auto bytes = detail::percentDecode(raw, false);
    if (!bytes || bytes->contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return path;
}

// Content-Length: digits only; repeated headers must agree.
std::optional<qint64> contentLength(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    std::optional<QByteArray> seen;
    for (const auto &[name, value] : headers) {
        if (name != "content-length")
            continue;
        if (value.isEmpty() || value.size() > 18
            || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })
            || (seen && *seen != value))
            return std::nullopt;
        seen = value;
    }
    return seen ? seen->toLongLong() : 0;
}

HeadResult parseHead(QByteArrayView head)
{
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    if (lines.size() > kMaxHeaderLines + 1)
        return 431;
    QList<QByteArray> clean;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Every line but the last lost its "\n" to split(); each must have
        // ended in "\r\n", and no bare "\r" may remain inside.
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return 400;
            line.chop(1);
        }
        if (line.contains('\r'))
            return 400;
        clean.append(line);
    }

    const QList<QByteArray> parts = clean.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !isTarget(parts[1]))
        return 400;
    const QByteArray &version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return 400;

    ParsedHead parsed;
    DemoRequest &request = parsed.request;
    request.method = parts[0];
    request.target = parts[1];
    for (qsizetype i = 1; i < clean.size(); ++i) {
        const QByteArray &line = clean[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return 400;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isFieldValue(value))
            return 400;
        request.headers.append({line.left(colon).toLower(), value});
    }

    if (request.hasHeader("transfer-encoding")) {
        const QByteArray coding = request.header("transfer-encoding");
        return hasToken(coding, "chunked") ? 411 : 501;
    }
    const auto length = contentLength(request.headers);
    if (!length)
        return 400;
    parsed.contentLength = *length;

    const QByteArray &target = request.target;
    const qsizetype question = target.indexOf('?');
    const auto path
        = decodePath(QByteArrayView(target).first(question < 0 ? target.size() : question));
    if (!path)
        return 400;
    request.path = *path;
    if (question >= 0) {
        const auto query = detail::parseUrlEncoded(QByteArrayView(target).sliced(question + 1));
        if (!query)
            return 400;
        request.query = *query;
    }

    QByteArrayList cookieHeaders;
    for (const auto &[name, value] : request.headers) {
        if (name == "cookie")
            cookieHeaders.append(value);
    }
    request.cookies = detail::parseCookieHeader(cookieHeaders.join("; "));

    const QByteArray connection = request.header("connection");
    parsed.keepAlive = version == "HTTP/1.1" ? !hasToken(connection, "close")
                                             : hasToken(connection, "keep-alive");
    parsed.upgrade = request.method == "GET" && hasToken(connection, "upgrade")
        && hasToken(request.header("upgrade"), "websocket");
    parsed.expectContinue
        = request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    return parsed;
}

// Header values come from routes, some of them echoing client input (a
// redirect's "next"); line breaks would let that input add headers.
QByteArray headerSafe(QByteArray value)
{
    value.replace('\r', ' ');
    value.replace('\n', ' ');
    return value;
}

bool hasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

QByteArray serialize(const DemoResponse &response, bool keepAlive, bool headRequest)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + DemoResponse::reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "content-length" || lower == "connection" || lower == "transfer-encoding"
            || lower == "set-cookie" || !isToken(name))
            continue;
        out += name + ": " + headerSafe(value) + "\r\n";
    }
    for (const QByteArray &cookie : response.cookies)
        out += "Set-Cookie: " + headerSafe(cookie) + "\r\n";
    out += "Date: " + DemoResponse::httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
    if (response.stream && response.stream->declaredLength)
        out += "Content-Length: " + QByteArray::number(*response.stream->declaredLength) + "\r\n";
    else if (!response.stream && !hasNoBody(response.status))
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (!headRequest && !hasNoBody(response.status))
        out += response.body;
    return out;
}

// One TLS connection while it speaks HTTP. It reads the head with peek()
// and consumes it only once it knows the request is not a WebSocket upgrade,
// because Qt WebSockets reads the handshake from the socket itself.
class HttpConnection : public QObject
{
public:
    HttpConnection(QSslSocket *socket, const Router &router, const HttpServer::Limits &limits,
                   DemoDelays &delays, QObject *webSocketOwner, QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_router(router)
        , m_limits(limits)
        , m_delays(delays)
        , m_webSocketOwner(webSocketOwner)
    {
        setObjectName(kConnectionName);
        socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
        connect(socket, &QSslSocket::readyRead, this, &HttpConnection::process);
        connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QSslSocket::errorOccurred, this, [this] {
            if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
                deleteLater();
        });
        m_timer.start(m_limits.idleTimeout);
        if (socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
        else
            process();
    }

private:
    enum class State { Head, Body, Busy, Draining, Closing };

    void process()
    {
        while (m_socket && m_socket->bytesAvailable() > 0) {
            switch (m_state) {
            case State::Head:
                if (!readHead())
                    return;
                break;
            case State::Body:
                if (!readBody())
                    return;
                break;
            case State::Draining:
                drain();
                return;
            case State::Busy:
            case State::Closing:
                return;
            }
        }
    }

    // False when more bytes are needed or the connection moved on.
    bool readHead()
    {
        m_timer.start(m_limits.idleTimeout);
        while (m_socket->bytesAvailable() >= 2 && m_socket->peek(2) == "\r\n")
            m_socket->skip(2);
        const QByteArray buffer = m_socket->peek(m_limits.maxHeadBytes + kHeadEnd.size());
        const qsizetype end = buffer.indexOf(kHeadEnd);
        if (end < 0) {
            if (buffer.size() > m_limits.maxHeadBytes)
                refuse(431);
            return false;
        }
        HeadResult result = parseHead(QByteArrayView(buffer).first(end));
        if (const int *status = std::get_if<int>(&result)) {
            refuse(*status);
            return false;
        }
        ParsedHead head = std::move(std::get<ParsedHead>(result));
        head.request.peerAddress = m_socket->peerAddress();
        if (head.upgrade) {
            if (auto match = m_router.matchWebSocket(head.request)) {
                upgrade(std::move(head.request), std::move(*match), end + kHeadEnd.size());
                return false;
            }
        }
        m_socket->skip(end + kHeadEnd.size());
        if (head.contentLength
            > m_limits.largeBodyPaths.value(head.request.path, m_limits.maxBodyBytes)) {
            refuseBody(head.contentLength);
            return false;
        }
        m_request = std::move(head.request);
        m_keepAlive = head.keepAlive;
        m_remaining = head.contentLength;
        // Within the limit checked above.
        m_request.body.reserve(head.contentLength);
        if (head.expectContinue && m_remaining > 0)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_state = State::Body;
        if (m_remaining == 0)
            return finishBody();
        return true;
    }

    bool readBody()
    {
        m_timer.start(m_limits.idleTimeout);
        // QIODevice::read(n) allocates n bytes before it reads: asking for the
        // whole rest of a large upload at every piece made each one cost as
        // much as the upload.
        const QByteArray chunk = m_socket->read(std::min(m_remaining, m_socket->bytesAvailable()));
        m_request.body += chunk;
        m_remaining -= chunk.size();
        if (m_remaining > 0)
            return false;
        return finishBody();
    }

    bool finishBody()
    {
        if (m_request.contentType() == "application/x-www-form-urlencoded") {
            const auto form = detail::parseUrlEncoded(m_request.body);
            if (!form) {
                refuse(400);
                return false;
            }
            m_request.form = *form;
        }
        m_state = State::Busy;
        m_timer.stop();
        respond(std::move(m_request), m_keepAlive);
        m_request = {};
        return m_state == State::Head;
    }

    QCoro::Task<void> respond(DemoRequest request, bool keepAlive)
    {
        QPointer<HttpConnection> self(this);
        const bool headRequest = request.method == "HEAD";
        const DemoResponse response = co_await m_router.dispatch(std::move(request));
        if (!self || !m_socket)
            co_return;
        if (response.stream) {
            co_await sendStream(response, headRequest);
            co_return;
        }
        keepAlive = keepAlive && !response.closeConnection;
        m_socket->write(serialize(response, keepAlive, headRequest));
        if (!keepAlive) {
            closeGracefully();
            co_return;
        }
        m_state = State::Head;
        m_timer.start(m_limits.idleTimeout);
        // Pipelined requests waited in the socket while this one was served.
        if (m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &HttpConnection::process);
    }

    // The head, then each piece after its pause; the connection ends with the
    // last piece, since the body's end is not announced (or announced wrongly).
    QCoro::Task<void> sendStream(DemoResponse response, bool headRequest)
    {
        QPointer<HttpConnection> self(this);
        // The server's, which outlives this connection: false once it went.
        DemoDelays &delays = m_delays;
        m_socket->write(serialize(response, false, true));
        if (!headRequest) {
            for (const QByteArray &piece : std::as_const(response.stream->pieces)) {
                const bool waited = co_await delays.wait(response.stream->pause);
                if (!waited)
                    co_return;
                if (!self || !m_socket)
                    co_return;
                m_socket->write(piece);
            }
        }
        if (response.stream->reset) {
            co_await resetOnceSent();
            co_return;
        }
        closeGracefully();
    }

    // Sends what is written, then ends the connection with a reset (a
    // zero linger time makes close(2) send RST rather than FIN).
    QCoro::Task<void> resetOnceSent()
    {
        QPointer<HttpConnection> self(this);
        DemoDelays &delays = m_delays;
        while (self && m_socket
               && (m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0)) {
            m_socket->flush();
            const bool waited = co_await delays.wait(std::chrono::milliseconds(5));
            if (!waited)
                co_return;
        }
        if (!self || !m_socket)
            co_return;
        const linger immediately {1, 0};
        ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
                     sizeof immediately);
        m_socket->abort();
        deleteLater();
    }

    // Closing a socket with unread input makes the kernel send a reset, which
    // can overtake the refusal and lose it. So the refusal is sent, the
    // sending side shut once it is out (the client reads the end of the
    // answer), and what the client still sends is read and dropped until it
    // closes or the drain ends.
    void refuse(int status)
    {
        m_socket->write(serialize(DemoResponse::error(status), false, false));
        connect(m_socket, &QSslSocket::encryptedBytesWritten, this,
                &HttpConnection::shutWritesOnceSent);
        m_socket->flush();
        shutWritesOnceSent();
        startDraining(kMaxDrainBytes);
    }

    // The declared body is read and dropped before the close: a client
    // still sending it would not read the answer before its upload ends.
    void refuseBody(qint64 declared)
    {
        m_socket->write(serialize(DemoResponse::error(413), false, false));
        startDraining(std::min(declared, kMaxDrainBytes));
    }

    void startDraining(qint64 budget)
    {
        m_state = State::Draining;
        m_remaining = budget;
        m_timer.start(kDrainTimeout);
        drain();
    }

    void shutWritesOnceSent()
    {
        if (!m_socket || m_writesShut || m_socket->bytesToWrite() > 0
            || m_socket->encryptedBytesToWrite() > 0)
            return;
        m_writesShut = ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR) == 0;
    }

    void drain()
    {
        if (!m_socket)
            return;
        m_remaining -= m_socket->skip(m_remaining);
        if (m_remaining <= 0)
            closeGracefully();
    }

    // A client that never reads the answer must not keep the connection
    // forever, so the timer still runs while the answer drains.
    void closeGracefully()
    {
        m_state = State::Closing;
        m_timer.start(m_limits.idleTimeout);
        if (m_socket)
            m_socket->disconnectFromHost();
    }

    void onTimeout()
    {
        if (m_state == State::Busy)
            return;
        if (m_socket)
            m_socket->abort();
        deleteLater();
    }

    void upgrade(DemoRequest request, Router::WebSocketMatch match, qsizetype headSize)
    {
        if (match.gate) {
            if (auto refusal = match.gate(request)) {
                m_socket->skip(headSize);
                m_socket->write(serialize(*refusal, false, false));
                closeGracefully();
                return;
            }
        }
        m_timer.stop();
        m_state = State::Closing;
        QSslSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);

        // One WebSocket server per upgrade ties the handshake to this
        // request, so the handler gets the request that asked for it. It
        // owns the socket until the handshake hands it to its WebSocket, so
        // that a handshake the platform's end cuts short frees it too.
        auto *server = new QWebSocketServer(QStringLiteral("Corvessen Demo"),
                                            QWebSocketServer::NonSecureMode, m_webSocketOwner);
        socket->setParent(server);
        QPointer<QObject> owner = m_webSocketOwner;
        connect(socket, &QObject::destroyed, server, &QObject::deleteLater);
        connect(server, &QWebSocketServer::newConnection, server,
                [server, socket, owner, handler = std::move(match.handler),
                 request = std::move(request)] {
                    QWebSocket *webSocket = server->nextPendingConnection();
                    if (!webSocket || !owner)
                        return;
                    QObject::disconnect(socket, &QObject::destroyed, server, nullptr);
                    webSocket->setParent(owner);
                    socket->setParent(webSocket);
                    QObject::connect(webSocket, &QWebSocket::disconnected, webSocket,
                                     &QObject::deleteLater);
                    server->deleteLater();
                    handler(webSocket, request);
                });
        server->handleConnection(socket);
        deleteLater();
    }

    QPointer<QSslSocket> m_socket;
    const Router &m_router;
    HttpServer::Limits m_limits;
    DemoDelays &m_delays;
    QPointer<QObject> m_webSocketOwner;
    QTimer m_timer;
    State m_state = State::Head;
    DemoRequest m_request;
    qint64 m_remaining = 0;
    bool m_keepAlive = true;
    bool m_writesShut = false;
};

} // namespace

HttpServer::HttpServer(const Router &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
    // A child as well as a member, so that every socket the platform holds
    // is found below it (the member goes first, leaving the children).
    , m_server(this)
{
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &HttpServer::acceptPending);
    // Until its handshake is done, a client's socket is the listening
    // server's, which keeps it until the platform goes: one whose client
    // fails the handshake or drops it is freed at once.
    connect(&m_server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket *socket) {
        connect(socket, &QSslSocket::disconnected, this, [socket] { socket->deleteLater(); });
    });
    connect(&m_server, &QSslServer::errorOccurred, this,
            [](QSslSocket *socket, QAbstractSocket::SocketError) { socket->deleteLater(); });
}

HttpServer::~HttpServer()
{
    m_server.close();
}

void HttpServer::setTlsConfiguration(const QSslConfiguration &configuration)
{
    m_server.setSslConfiguration(configuration);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    m_server.setHandshakeTimeout(int(m_limits.handshakeTimeout.count()));
    return m_server.listen(address, port);
}

void HttpServer::close()
{
    m_server.close();
}

int HttpServer::connectionCount() const
{
    return int(findChildren<QObject *>(kConnectionName, Qt::FindDirectChildrenOnly).size());
}

void HttpServer::acceptPending()
{
    while (m_server.hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        // From here its connection decides when it goes.
        socket->disconnect(this);
        new HttpConnection(socket, m_router, m_limits, m_delays, this, this);
    }
}
