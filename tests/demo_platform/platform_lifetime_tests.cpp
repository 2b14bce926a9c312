// A demo platform that goes while its replies are held back or its streams
// are open: nothing of it wakes later, and what it accepted is freed (the
// sanitized run checks both).
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/foundation/timed_wait.h"
#include "tools/demo_platform/demo_platform.h"

#include <gtest/gtest.h>

#include <QSslSocket>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

struct HeldRoute
{
    bool arrived = false;
    std::optional<bool> woke;
};

// Touches the state after its wait, as the platform's own delayed routes do.
QCoro::Task<DemoResponse> holdThenAnswer(DemoState *state, std::shared_ptr<HeldRoute> held)
{
    held->arrived = true;
    const bool completed = co_await state->delays().wait(1h);
    held->woke = completed;
    if (!completed)
        co_return DemoResponse::error(503);
    co_return DemoResponse::text(state->accounts().first().name);
}

class PlatformLifetimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform = std::make_unique<DemoPlatform>(
            DemoPlatformFixture::instance().certificateAuthority());
        ASSERT_TRUE(platform->listen()) << platform->errorString().toStdString();
    }

    std::unique_ptr<DemoPlatform> platform;
};

TEST_F(PlatformLifetimeTest, aHeldReplyEndsWithThePlatformInsteadOfWakingIntoIt)
{
    auto held = std::make_shared<HeldRoute>();
    DemoState *state = &platform->state();
    platform->router().addAsync("GET", QStringLiteral("/held/"),
                                [state, held](DemoRequest) { return holdThenAnswer(state, held); });
    DemoClient client(platform->origin());
    auto reply = client.get(QStringLiteral("/held/"));
    ASSERT_TRUE(awaitCondition([&] { return held->arrived; }));
    EXPECT_EQ(state->delays().pendingCount(), 1);

    platform.reset();
    EXPECT_EQ(held->woke, false) << "the wait ended with the platform";
    // The client learns that the connection went; no answer was written.
    const HttpReply ended = awaitTask(std::move(reply));
    EXPECT_EQ(ended.status, 0);
    EXPECT_NE(ended.error, QNetworkReply::NoError);
}

TEST_F(PlatformLifetimeTest, aPlatformGoesWithAnOpenWebSocketAndAClosedConnection)
{
    const DemoState::Session session
        = platform->state().createSession(DemoPlatformFixture::kDemoManagerId);
    // A plain request whose connection the client closes, then a stream
    // left open: both are freed with the platform.
    {
        DemoClient client(platform->origin());
        EXPECT_EQ(awaitTask(client.get(QStringLiteral("/no-such-page/"))).status, 404);
    }
    ASSERT_TRUE(awaitCondition([&] { return platform->server().connectionCount() == 0; }));

    QWebSocket socket;
    QNetworkRequest request(
        QUrl(QStringLiteral("wss://127.0.0.1:%1/ws/map/asset/data-stream/").arg(platform->port())));
    request.setRawHeader("Cookie", "sessionid=" + session.key.toLatin1());
    request.setRawHeader("Origin", platform->origin().toString().toLatin1());
    socket.open(request);
    ASSERT_TRUE(awaitTask(waitForSignal(&socket, &QWebSocket::connected, 5s)).has_value());

    platform.reset();
    ASSERT_TRUE(
        awaitCondition([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(PlatformLifetimeTest, aClientThatFailsItsHandshakeLeavesNoSocketBehind)
{
    const auto sockets = [this] { return platform->server().findChildren<QSslSocket *>().size(); };
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, platform->port());
    ASSERT_TRUE(awaitCondition([&] { return sockets() == 1; }));
    plain.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(awaitCondition([&] { return sockets() == 0; }))
        << "a plain-text client is refused and its socket freed";
}

// A held reply whose route waits again and again, as a route holding until
// the test lets it go does.
QCoro::Task<DemoResponse> waitThreeTimes(DemoState *state, std::shared_ptr<int> rounds)
{
    while (*rounds < 3) {
        const bool waited = co_await state->delays().wait(1ms);
        if (!waited)
            co_return DemoResponse::error(503);
        ++*rounds;
    }
    co_return DemoResponse::text(QStringLiteral("done"));
}

TEST_F(PlatformLifetimeTest, aRouteWaitsAsOftenAsItNeeds)
{
    auto rounds = std::make_shared<int>(0);
    DemoState *state = &platform->state();
    platform->router().addAsync(
        "GET", QStringLiteral("/three-waits/"),
        [state, rounds](DemoRequest) { return waitThreeTimes(state, rounds); });
    DemoClient client(platform->origin());
    EXPECT_EQ(awaitTask(client.get(QStringLiteral("/three-waits/"))).body, "done");
    EXPECT_EQ(*rounds, 3);
}

} // namespace
