/*
 * Checks how messages on the platform's change socket turn into refreshes, reconnects and error
 * messages. One plain test settles which JSON objects count as a structure change. The fixture
 * then builds the live updates around callbacks that write into its lists, so a test acts on the
 * demo socket, waits until a list shows the effect, and may sleep a little longer to prove that
 * nothing more followed. SetUp only builds the live updates, so a test has to start them itself
 * before it pushes a change or drops a socket.
 */
#include "app/asset_control/data/asset_control_live_updates.h"
#include "tests/app/asset_control/asset_control_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QJsonObject change(int id)
{
    return {{"entity", "asset"},
            {"action", "update"},
            {"id", id},
            {"ancestors", QJsonObject {{"client", 11}}}};
}

TEST(AssetControlStructureChange, ReadsOnlyWellFormedChanges)
{
    EXPECT_TRUE(isAssetControlStructureChange(change(12)));
    // An empty ancestors object still counts as well formed, while one that is absent altogether
    // is refused in the list below.
    QJsonObject empty = change(12);
    empty.insert("ancestors", QJsonObject {});
    EXPECT_TRUE(isAssetControlStructureChange(empty));
    // Each object departs from a good change in one respect: an id of 0, an id sent as text, an
    // ancestor of the kind "asset", no ancestors at all, and another entity. A failure therefore
    // points at a single rule.
    for (const QJsonObject &bad : {
             QJsonObject {{"entity", "asset"},
                          {"action", "update"},
                          {"id", 0},
                          {"ancestors", QJsonObject {}}},
             QJsonObject {{"entity", "asset"},
                          {"action", "update"},
                          {"id", "12"},
                          {"ancestors", QJsonObject {}}},
             QJsonObject {{"entity", "asset"},
                          {"action", "update"},
                          {"id", 12},
                          {"ancestors", QJsonObject {{"asset", 5}}}},
             QJsonObject {{"entity", "asset"}, {"action", "update"}, {"id", 12}},
             QJsonObject {{"entity", "fleet"},
                          {"action", "update"},
                          {"id", 12},
                          {"ancestors", QJsonObject {}}},
         })
        EXPECT_FALSE(isAssetControlStructureChange(bad));
}

// The live updates over the demo platform's change socket, on a fast
// clock: the feed, the coalescing and the reconnects run in milliseconds,
// and the back-off steps the schedule asked for are recorded.
class AssetControlLiveUpdatesTest : public AssetControlPlatformTest
{
protected:
    void SetUp() override
    {
        AssetControlPlatformTest::SetUp();
        api = client();
        AssetControlLiveUpdates::Timing timing {
            .feed = 10s,
            .coalesce = 40ms,
            .reconnectDelay =
                [this](int failures) {
                    // The number passed in is the step of the back-off, starting at 0. It is
                    // logged while the real wait stays at 20 ms, so the tests can check the steps
                    // without sitting through longer delays.
                    delays.append(failures);
                    return 20ms;
                },
        };
        NativeAssetControlApi *client = api.get();
        live = std::make_unique<AssetControlLiveUpdates>(
            &client->platform(), [client] { return client->verifyAccount(); },
            [this](AssetControlLiveRefreshReason reason) { return refresh(reason); },
            [this](const AssetControlException &error) { failures.append(error.message()); },
            timing);
    }

    // Logs the reason before it sleeps, so a test that sees the list grow knows that this refresh
    // has begun and, with refreshTime set, is still under way.
    QCoro::Task<void> refresh(AssetControlLiveRefreshReason reason)
    {
        reasons.append(reason);
        if (refreshTime.count() > 0)
            co_await QCoro::sleepFor(refreshTime);
    }

    // ASSERT_TRUE leaves only this helper when the five seconds run out. The test is marked as
    // failed but carries on with its next line.
    void waitFor(const std::function<bool()> &condition)
    {
        ASSERT_TRUE(awaitCondition(condition, 5s));
    }

    std::unique_ptr<NativeAssetControlApi> api;
    std::unique_ptr<AssetControlLiveUpdates> live;
    QList<AssetControlLiveRefreshReason> reasons;
    QList<qint64> delays;
    QStringList failures;
    // Zero makes a refresh end at once; a test raises it to hold one open while more changes
    // arrive.
    std::chrono::milliseconds refreshTime {0};
};

TEST_F(AssetControlLiveUpdatesTest, ABurstMakesOneRefreshAndAChangeDuringItOneMore)
{
    awaitTask(live->start());
    EXPECT_TRUE(live->connected());
    for (int id = 1; id <= 3; ++id)
        control().push(change(id));
    waitFor([this] { return !reasons.isEmpty(); });
    // Three times the 40 ms coalescing delay, enough for a second refresh to show up if the burst
    // had been split.
    awaitTask(QCoro::sleepFor(120ms));
    EXPECT_EQ(reasons, QList {AssetControlLiveRefreshReason::structureChanged});

    refreshTime = 200ms;
    control().push(change(4));
    waitFor([this] { return reasons.size() == 2; });
    // The second refresh has just been logged and sleeps for 200 ms, so changes 5 and 6 land while
    // it runs. Both are answered by one further refresh, the third.
    control().push(change(5));
    control().push(change(6));
    waitFor([this] { return reasons.size() == 3; });
    awaitTask(QCoro::sleepFor(400ms));
    EXPECT_EQ(reasons.size(), 3);

    // A start while running asks for nothing.
    awaitTask(live->start(true));
    awaitTask(QCoro::sleepFor(100ms));
    EXPECT_EQ(reasons.size(), 3);
}

// A connection that carried a message has worked, so the failure after it
// waits as little as the first; one that carried none has not, so a stream
// that keeps failing backs off further each time.
TEST_F(AssetControlLiveUpdatesTest, ReconnectsWithBackOffAndResumesAfterAGap)
{
    awaitTask(live->start());
    control().sendGarbageFrame();
    waitFor([this] { return delays.size() == 1; });
    waitFor([this] { return live->connected(); });
    EXPECT_EQ(delays, QList<qint64> {0});
    waitFor([this] { return reasons.contains(AssetControlLiveRefreshReason::resumed); });

    control().dropSockets();
    waitFor([this] { return delays.size() == 2; });
    waitFor([this] { return live->connected(); });
    EXPECT_EQ(delays, (QList<qint64> {0, 1})) << "the connection carried nothing";

    // This message marks the connection as one that worked, so the next drop is logged as step 0
    // and not as step 2.
    control().push(change(7));
    waitFor([this] { return reasons.contains(AssetControlLiveRefreshReason::structureChanged); });
    // The 503 has to be in place before the sockets drop, or the first reconnect would succeed and
    // the steps would not climb.
    control().failures.insert(DemoAssetControl::kChangeSocket, 503);
    control().dropSockets();
    waitFor([this] { return delays.size() >= 6; });
    // Skips the two steps checked above. The drop gives 0, and the refused attempts after it give
    // 1, 2 and 3.
    EXPECT_EQ(delays.mid(2, 4), (QList<qint64> {0, 1, 2, 3}));
    EXPECT_TRUE(failures.isEmpty()) << "plain connection failures are not shown";
}

// The screen disposes of it from its own destructor: the stream's end
// reaches no listener, which may be half gone by then.
TEST_F(AssetControlLiveUpdatesTest, DisposingTellsNoListener)
{
    awaitTask(live->start());
    ASSERT_TRUE(live->connected());
    int told = 0;
    QObject listener;
    live->addListener(&listener, [&] { ++told; });
    live->dispose();
    EXPECT_FALSE(live->connected());
    EXPECT_EQ(told, 0);
}

TEST_F(AssetControlLiveUpdatesTest, AnAccountChangeStopsItOnceWithoutAReconnect)
{
    awaitTask(live->start());
    *session() = demo().signIn().key;
    // The session now holds the key of another sign-in, and losing the socket is what brings the
    // change to light.
    control().dropSockets();
    waitFor([this] { return !failures.isEmpty(); });
    EXPECT_EQ(failures, QStringList {u"Your account changed. Reopen Asset Control."_qs});
    EXPECT_FALSE(live->running());
    // Ten times the 20 ms reconnect delay, so a retry or a second message would have appeared by
    // now.
    awaitTask(QCoro::sleepFor(200ms));
    EXPECT_TRUE(delays.isEmpty());
    EXPECT_EQ(failures.size(), 1);
}

} // namespace
