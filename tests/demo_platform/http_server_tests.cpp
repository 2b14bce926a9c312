// The demo platform's HTTP layer: refusals of bad input, keep-alive, route
// patterns and decoding, held replies, idle connections and WebSocket
// upgrades, all over real TLS on loopback.
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/foundation/timed_wait.h"
#include "tools/demo_platform/http_server.h"
#include "tools/demo_platform/router.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QWebSocket>

#include <stdexcept>

namespace {

// A server with routes of the test's own, using the shared demo CA.
struct LocalServer
{
    // Routes may be added after construction: the tests fill `router` once the server is already
    // listening, so the server has to consult this same object for each request. TLS and limits
    // are set before `listen`, so they are in place before a client can connect.
    explicit LocalServer(HttpServer::Limits limits = {})
        : server(router)
    {
        server.setTlsConfiguration(
            DemoPlatformFixture::instance().certificateAuthority().serverConfiguration());
        server.setLimits(limits);
        // A failed listen is recorded with the server's error text but does not end the test,
        // because a fatal assertion cannot be used in a constructor.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost)) << server.errorString().toStdString();
    }

    // Reads the port from the running server, so it is only meaningful once the constructor has
    // called `listen`.
    QUrl origin() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.port())); }

    // Must stay declared above `server`: members are built in declaration order and destroyed in
    // reverse, so the router exists before the server is given it and outlives it.
    Router router;
    HttpServer server;
};

QJsonObject echo(const DemoRequest &request)
{
    QJsonObject parameters;
    for (auto it = request.pathParameters.cbegin(); it != request.pathParameters.cend(); ++it)
        parameters.insert(it.key(), it.value());
    return {
        {"path", request.path},
        {"parameters", parameters},
        {"q", request.queryValue(QStringLiteral("q")).value_or(QStringLiteral("<none>"))},
        {"f", request.formValue(QStringLiteral("f")).value_or(QStringLiteral("<none>"))},
        {"c", request.cookie(QStringLiteral("c")).value_or(QStringLiteral("<none>"))},
        {"h", QString::fromLatin1(request.header("X-Test"))},
    };
}

// Both pointers are used inside a coroutine, so the caller must keep the timer and the flag alive
// until the reply is finished. The flag is raised before the await, which lets a test see that the
// request reached its handler without waiting for the reply.
QCoro::Task<DemoResponse> heldReply(QTimer *release, bool *arrived)
{
    *arrived = true;
    co_await qCoro(release).waitForTimeout();
    co_return DemoResponse::text(QStringLiteral("held"));
}

QCoro::Task<bool> waitForDisconnect(QSslSocket *socket, std::chrono::milliseconds limit)
{
    // A socket that is already unconnected will not emit `disconnected` again, so waiting for the
    // signal would use up the whole limit and wrongly report false.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        co_return true;
    const auto disconnected = co_await waitForSignal(socket, &QSslSocket::disconnected, limit);
    co_return disconnected.has_value();
}

// Opens a WebSocket, says "hello" and returns the first text that comes back. The result is empty
// when the connection is not made within four seconds or no message follows within another four,
// so a refused upgrade and a silent server look the same here. Arguments are taken by value
// because the coroutine still needs them after it has suspended.
QCoro::Task<std::optional<QString>> firstMessage(QUrl url, QByteArray cookie)
{
    QWebSocket socket;
    QNetworkRequest request(url);
    request.setRawHeader("Cookie", cookie);
    socket.open(request);
    const auto connected
        = co_await waitForSignal(&socket, &QWebSocket::connected, std::chrono::seconds(4));
    if (!connected)
        co_return std::nullopt;
    socket.sendTextMessage(QStringLiteral("hello"));
    auto message = co_await waitForSignal(&socket, &QWebSocket::textMessageReceived,
                                          std::chrono::seconds(4));
    socket.close();
    co_return message;
}

// The upgrade request as plain bytes for `sendRaw`, for tests that need the status of the answer,
// which `firstMessage` does not report. The target is inserted as it stands, so it must already be
// escaped.
QByteArray handshake(const QByteArray &target)
{
    return "GET " + target
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// Runs against the shared demo platform and its own routes, unlike the tests that build a
// `LocalServer`. The client is a member, so each test starts with a new one.
class HttpServerTest : public DemoPlatformTest
{
protected:
    quint16 port() { return demo().platform().port(); }
    DemoClient client {demo().origin()};
};

TEST_F(HttpServerTest, badRequestsAreRefusedAndTheServerKeepsServing)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int status;
    };
    // Stops after a complete header line, without the blank line that ends the head, so each case
    // can add its own length or transfer header and then its body.
    const QByteArray form = "POST /app-logout/ HTTP/1.1\r\nHost: a\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
    // Some cases depend on exact sizes. The bad form escape declares 22 bytes and sends exactly
    // 22, so the escape is at fault and not the length. The body over the limit declares 1048577
    // bytes, one more than 1024 * 1024, and sends none of them: the 413 has to come from the
    // declared length alone. The long head carries a 17408-byte header value.
    const QList<Case> cases = {
        {"garbage request line", "GARBAGE\r\n\r\n", 400},
        {"absolute target", "GET https://127.0.0.1/ HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"unknown version", "GET /login/ HTTP/2.0\r\nHost: a\r\n\r\n", 400},
        {"header without colon", "GET /login/ HTTP/1.1\r\nHost a\r\n\r\n", 400},
        {"folded header", "GET /login/ HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", 400},
        {"bare line feed", "GET /login/ HTTP/1.1\nHost: a\r\n\r\n", 400},
        {"control character in a header", "GET /login/ HTTP/1.1\r\nX: a\x01z\r\n\r\n", 400},
        {"bad escape in the path", "GET /lo%zzgin/ HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"path that is not UTF-8", "GET /%ff/ HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"bad escape in the query", "GET /app-exchange/?token=%G1 HTTP/1.1\r\nHost: a\r\n\r\n",
         400},
        {"cut escape in the query", "GET /app-exchange/?token=ab% HTTP/1.1\r\nHost: a\r\n\r\n",
         400},
        {"bad escape in a form", form + "Content-Length: 22\r\n\r\nusername=%zz&password=", 400},
        {"chunked body", form + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411},
        {"other transfer coding", form + "Transfer-Encoding: gzip\r\n\r\n", 501},
        {"length that is no number", form + "Content-Length: ten\r\n\r\n", 400},
        {"lengths that disagree", form + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"body over the limit", form + "Content-Length: 1048577\r\n\r\n", 413},
        {"head over the limit",
         "GET /login/ HTTP/1.1\r\nX-Fill: " + QByteArray(17 * 1024, 'a') + "\r\n\r\n", 431},
    };
    for (const Case &badCase : cases) {
        SCOPED_TRACE(badCase.name);
        const RawReply reply = awaitTask(sendRaw(port(), badCase.bytes));
        EXPECT_EQ(reply.status, badCase.status);
        // Every refusal must announce the close, since the client cannot reuse a connection whose
        // request framing was not understood.
        EXPECT_TRUE(reply.head.contains("Connection: close"));
    }
    // An ordinary request after the whole table shows that none of the refusals stopped the
    // server.
    const HttpReply after = awaitTask(client.get(QStringLiteral("/login/")));
    EXPECT_EQ(after.status, 200);
}

TEST_F(HttpServerTest, refusedRequestsCloseTheirConnection)
{
    // The second request travels in the same bytes as the garbage. A server that skipped the bad
    // line and read on would answer it, and that answer would show up in `rest`.
    const RawReply reply
        = awaitTask(sendRaw(port(), "GARBAGE\r\n\r\nGET /login/ HTTP/1.1\r\n\r\n", true));
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_TRUE(reply.rest.isEmpty()) << "nothing after a refusal is answered";
}

TEST_F(HttpServerTest, anOversizedUploadGets413AndTheNextRequestIsServed)
{
    // The client has a real 2 MiB body to send, whereas the 413 case in the table above only
    // declares its length. The status must therefore reach a client that may still be uploading,
    // and the same client must then be able to make its next request.
    const HttpReply refused = awaitTask(client.send("POST", QStringLiteral("/app-logout/"),
                                                    QByteArray(2 * 1024 * 1024, 'x'),
                                                    {{"Content-Type", "text/plain"}}));
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(awaitTask(client.get(QStringLiteral("/login/"))).status, 200);
}

TEST_F(HttpServerTest, unknownPathsAre404AndOtherMethodsAre405)
{
    struct Case
    {
        QByteArray method;
        QString path;
        int status;
        QByteArray allow;
    };
    // A path without its trailing slash is simply unknown: it gets 404, not a redirect. A known
    // path with the wrong method gets 405 and an Allow header listing the methods it does take;
    // for the 404 cases the expected Allow is empty.
    const QList<Case> cases = {
        {"GET", QStringLiteral("/no-such-page/"), 404, {}},
        {"GET", QStringLiteral("/app-session"), 404, {}},
        {"POST", QStringLiteral("/app-session/"), 405, "GET"},
        {"DELETE", QStringLiteral("/app-logout/"), 405, "GET, POST"},
    };
    for (const Case &routeCase : cases) {
        SCOPED_TRACE((routeCase.method + ' ' + routeCase.path.toLatin1()).toStdString());
        const HttpReply reply = awaitTask(client.send(routeCase.method, routeCase.path, {}, {}));
        EXPECT_EQ(reply.status, routeCase.status);
        EXPECT_EQ(reply.header("allow"), routeCase.allow);
    }
}

TEST_F(HttpServerTest, oneConnectionServesPipelinedRequestsInOrder)
{
    // Both requests are sent together, and their different statuses prove the order: 200 for the
    // login page, then 302 for the session page. Only the second asks for a close, so the first
    // answer must keep the connection open.
    const RawReply first = awaitTask(sendRaw(port(),
                                             "GET /login/ HTTP/1.1\r\nHost: a\r\n\r\n"
                                             "GET /app-session/ HTTP/1.1\r\nHost: a\r\n"
                                             "Connection: close\r\n\r\n",
                                             true));
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(first.head.contains("Connection: keep-alive"));
    // `rest` holds what followed the first response, so parsing it again yields the second one.
    const auto second = parseRawResponse(first.rest);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status, 302);
    EXPECT_TRUE(first.closedByServer);
}

TEST(HttpServerRoutes, patternsAndDecodingReachTheHandler)
{
    LocalServer local;
    local.router.add("GET", QStringLiteral("/items/<id>/"),
                     [](const DemoRequest &request) { return DemoResponse::json(echo(request)); });
    // Added after the `<id>` pattern, which also matches this path, so the exact route has to win
    // by being exact and not by being registered first.
    local.router.add("GET", QStringLiteral("/items/special/"), [](const DemoRequest &) {
        return DemoResponse::json(QJsonObject {{"path", "exact"}});
    });
    local.router.add("GET", QStringLiteral("/files/*"),
                     [](const DemoRequest &request) { return DemoResponse::json(echo(request)); });
    local.router.add("POST", QStringLiteral("/items/<id>/"),
                     [](const DemoRequest &request) { return DemoResponse::json(echo(request)); });
    DemoClient client(local.origin());

    struct Case
    {
        const char *name;
        QByteArray method;
        QString target;
        QByteArray body;
        int status;
        QJsonObject expected;
    };
    const QList<Case> cases = {
        {"parameter and query",
         "GET",
         QStringLiteral("/items/42/?q=a+b%2Bc%26d%3De"),
         {},
         200,
         {{"path", "/items/42/"}, {"parameters", QJsonObject {{"id", "42"}}}, {"q", "a b+c&d=e"}}},
        {"encoded UTF-8 segment",
         "GET",
         QStringLiteral("/items/%C3%A9t%C3%A9/"),
         {},
         200,
         {{"path", QStringLiteral("/items/\u00e9t\u00e9/")},
          {"parameters", QJsonObject {{"id", QStringLiteral("\u00e9t\u00e9")}}}}},
        {"exact path over a parameter",
         "GET",
         QStringLiteral("/items/special/"),
         {},
         200,
         {{"path", "exact"}}},
        {"prefix",
         "GET",
         QStringLiteral("/files/a/b/c.txt"),
         {},
         200,
         {{"path", "/files/a/b/c.txt"}}},
        {"form field",
         "POST",
         QStringLiteral("/items/7/"),
         "f=%E2%9C%93+ok&q=ignored",
         200,
         {{"f", QStringLiteral("\u2713 ok")}, {"q", "<none>"}}},
        {"empty parameter", "GET", QStringLiteral("/items//"), {}, 404, {}},
        {"missing trailing slash", "GET", QStringLiteral("/items/42"), {}, 404, {}},
    };
    for (const Case &routeCase : cases) {
        SCOPED_TRACE(routeCase.name);
        const HttpReply reply = awaitTask(client.send(
            routeCase.method, routeCase.target, routeCase.body,
            {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Test", "seen"}}));
        // Fatal, so a wrong status ends the test before a body of another kind is compared field
        // by field.
        ASSERT_EQ(reply.status, routeCase.status);
        const QJsonObject actual = QJsonDocument::fromJson(reply.body).object();
        // Compares only the fields a case lists, which lets each case name just what it is about.
        // A listed field missing from the reply still fails, because it reads as undefined. The
        // 404 cases list none.
        for (auto it = routeCase.expected.begin(); it != routeCase.expected.end(); ++it)
            EXPECT_EQ(actual[it.key()], it.value()) << it.key().toStdString();
    }

    // The cookie `c` is sent twice, first in quotes: the first one must win and lose its quotes.
    const HttpReply withCookie
        = awaitTask(client.get(QStringLiteral("/items/1/"),
                               {{"Cookie", "a=1; c=\"quoted\"; c=second"}, {"X-Test", "seen"}}));
    EXPECT_EQ(QJsonDocument::fromJson(withCookie.body)["c"].toString(), "quoted");
    EXPECT_EQ(QJsonDocument::fromJson(withCookie.body)["h"].toString(), "seen");
}

TEST(HttpServerRoutes, aFailingHandlerAnswers500AndTheServerGoesOn)
{
    LocalServer local;
    // The return type is spelled out because a body that only throws would otherwise be deduced to
    // return void.
    local.router.add("GET", QStringLiteral("/broken/"), [](const DemoRequest &) -> DemoResponse {
        throw std::runtime_error("fixture missing");
    });
    local.router.add("GET", QStringLiteral("/fine/"),
                     [](const DemoRequest &) { return DemoResponse::text(QStringLiteral("ok")); });
    DemoClient client(local.origin());
    EXPECT_EQ(awaitTask(client.get(QStringLiteral("/broken/"))).status, 500);
    EXPECT_EQ(awaitTask(client.get(QStringLiteral("/fine/"))).body, "ok");
}

TEST(HttpServerRoutes, aHeldReplyDoesNotHoldUpOtherClients)
{
    LocalServer local;
    QTimer release;
    release.setSingleShot(true);
    bool arrived = false;
    local.router.addAsync("GET", QStringLiteral("/held/"), [&release, &arrived](DemoRequest) {
        return heldReply(&release, &arrived);
    });
    local.router.add("GET", QStringLiteral("/quick/"), [](const DemoRequest &) {
        return DemoResponse::text(QStringLiteral("quick"));
    });
    // Two clients, so the quick request does not depend on the connection used by the held one.
    DemoClient heldClient(local.origin());
    DemoClient quickClient(local.origin());

    // The task starts running as soon as it is created, so the request is under way before
    // anything awaits it. The handle is kept to collect the reply at the end.
    auto held = heldClient.get(QStringLiteral("/held/"));
    ASSERT_TRUE(awaitCondition([&arrived] { return arrived; }));
    // The quick reply is awaited before `release` is even started.
    EXPECT_EQ(awaitTask(quickClient.get(QStringLiteral("/quick/"))).body, "quick");
    release.start(0);
    const HttpReply reply = awaitTask(std::move(held));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "held");
}

TEST(HttpServerRoutes, idleConnectionsAreClosed)
{
    HttpServer::Limits limits;
    // The 100 ms limit is far below the four seconds the test waits, which leaves room for the TLS
    // handshake and a slow machine. The client sends no request at all.
    limits.idleTimeout = std::chrono::milliseconds(100);
    LocalServer local(limits);
    QSslSocket socket;
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), local.server.port());
    EXPECT_TRUE(awaitTask(waitForDisconnect(&socket, std::chrono::seconds(4))));
    EXPECT_EQ(local.server.connectionCount(), 0);
}

class WebSocketUpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The route takes two callbacks. The later one looks at the request first and may answer
        // it with an ordinary response; returning nothing lets the upgrade go ahead, and the
        // earlier one then receives the open socket.
        local.router.addWebSocketRoute(
            QStringLiteral("/ws/rooms/<room>/"),
            [](QWebSocket *socket, const DemoRequest &request) {
                // Built now and captured by value, because `request` is only a reference and
                // messages arrive after this callback has returned. Passing both values to one
                // `arg` call keeps a percent sign in the room name from being taken for a
                // placeholder.
                const QString reply
                    = QStringLiteral("room %1 for %2: ")
                          .arg(request.pathParameter(QStringLiteral("room")),
                               request.cookie(QStringLiteral("c")).value_or(QString()));
                // The socket is also the context object, so the connection goes away with it and
                // the captured pointer is not used afterwards.
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [socket, reply](const QString &message) {
                                     socket->sendTextMessage(reply + message);
                                 });
            },
            [](const DemoRequest &request) -> std::optional<DemoResponse> {
                // Only the presence of `deny` counts; its value is not looked at.
                if (request.queryValue(QStringLiteral("deny")))
                    return DemoResponse::error(403);
                return std::nullopt;
            });
    }

    QUrl url(const QString &path) const
    {
        // The path goes in last, so percent escapes within it are not mistaken for placeholders.
        return QUrl(QStringLiteral("wss://127.0.0.1:%1%2").arg(local.server.port()).arg(path));
    }

    LocalServer local;
};

TEST_F(WebSocketUpgradeTest, anUpgradeReachesTheRouteWithItsRequest)
{
    // The room comes from the path, the crumb from the cookie and "hello" from `firstMessage`, so
    // the one string shows that all three reached the route.
    const auto message = awaitTask(firstMessage(url(QStringLiteral("/ws/rooms/7/")), "c=crumb"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, QStringLiteral("room 7 for crumb: hello"));
    EXPECT_EQ(local.server.connectionCount(), 0) << "upgraded sockets leave the HTTP layer";
}

TEST_F(WebSocketUpgradeTest, theRouteCanRefuseTheUpgradeWithAStatus)
{
    // The two raw handshakes differ only in the query, so the 403 against the 101 is down to the
    // route's own check. The last line repeats the refusal with a real WebSocket client, which
    // must never get as far as a message.
    const RawReply refused
        = awaitTask(sendRaw(local.server.port(), handshake("/ws/rooms/7/?deny=1")));
    EXPECT_EQ(refused.status, 403);
    const RawReply accepted = awaitTask(sendRaw(local.server.port(), handshake("/ws/rooms/7/")));
    EXPECT_EQ(accepted.status, 101);
    EXPECT_FALSE(awaitTask(firstMessage(url(QStringLiteral("/ws/rooms/7/?deny=1")), {})));
}

TEST_F(WebSocketUpgradeTest, aPlainRequestForAWebSocketPathIsTold426)
{
    DemoClient client(local.origin());
    // An ordinary GET without upgrade headers. The path is known, so the answer is not 404, and
    // the Upgrade header names the protocol the client has to switch to.
    const HttpReply reply = awaitTask(client.get(QStringLiteral("/ws/rooms/7/")));
    EXPECT_EQ(reply.status, 426);
    EXPECT_EQ(reply.header("upgrade"), "websocket");
}

} // namespace
