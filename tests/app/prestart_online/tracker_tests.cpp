// The current pre-start session tracker: discovery against the demo
// platform, the live status on a fake socket, time by hand.
#include "app/prestart/online/current_prestart_session.h"
#include "tests/app/prestart_online/fake_live_status.h"
#include "tests/app/prestart_online/online_prestart_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace online_test;
using namespace std::chrono_literals;

namespace {

// Moves a session tracker along with a hand-driven clock, a fake socket connector and the demo
// platform, so that polls and live messages happen when a test asks for them. SetUp builds a fresh
// tracker for the test, which then calls configure before refresh. From there a test either pushes
// messages through sendSession or advances the clock, and reads the outcome from the tracker's
// state and from the number of discovery requests the platform received.
class TrackerTest : public OnlineApiTest
{
protected:
    void SetUp() override
    {
        OnlineApiTest::SetUp();
        m_assetId = onlineOnlyAssets().value(0);
        // The constant 0.5 keeps whatever the tracker derives from this function the same in every
        // run, so the clock steps below can be exact.
        m_tracker = std::make_unique<CurrentPrestartSession>(
            m_clock, [] { return 0.5; }, m_sockets.connector());
    }

    // The manager signs in to the asset on the platform.
    OnlinePrestartSubmission startSession()
    {
        // The prepared answer goes into the submission body, so the two requests have to run in
        // this order.
        const OnlinePrestartPreparation prepared
            = awaitTask(m_api->prepare(m_assetId, userIdentity(), false, std::nullopt), 10s);
        return awaitTask(m_api->submit(body(QStringLiteral("uuid-current"), prepared)), 10s);
    }

    int discoveries() const { return online().requests.value(QStringLiteral("current")); }

    // The receipt's two ids are inserted after the caller's members and win over them, so a
    // message sent here names the session that startSession opened.
    void sendSession(const OnlinePrestartSubmission &receipt, const QDateTime &observed,
                     QJsonObject members = {})
    {
        members.insert(QStringLiteral("history_id"), receipt.id);
        members.insert(QStringLiteral("client_uuid"), receipt.clientUuid);
        m_sockets.last()->send(stateMessage(m_assetId, observed, members));
    }

    DemoOnlinePrestart &online() const { return demo().state().feature<DemoOnlinePrestart>(); }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    FakeConnector m_sockets;
    std::unique_ptr<CurrentPrestartSession> m_tracker;
    qint64 m_assetId = 0;
};

} // namespace

TEST_F(TrackerTest, followsTheSessionWithinFortyFiveSecondsEitherWay)
{
    const OnlinePrestartSubmission receipt = startSession();
    m_tracker->configure(m_api, QVariant(1), userIdentity());
    awaitTask(m_tracker->refresh(), 10s);
    ASSERT_TRUE(m_tracker->current());
    EXPECT_EQ(m_tracker->current()->historyId, receipt.id);
    ASSERT_TRUE(m_tracker->connected());
    EXPECT_FALSE(m_tracker->isLive());
    // Observation times come from the real clock, while the manual clock drives the polls. Of the
    // three messages, +50 s and -50 s fall outside the 45-second tolerance and leave the tracker
    // not live; +30 s falls inside and is taken.
    const QDateTime server = QDateTime::currentDateTimeUtc();
    sendSession(receipt, server.addSecs(50), {{"status", "FUTURE"}});
    EXPECT_FALSE(m_tracker->isLive());
    sendSession(receipt, server.addSecs(-50), {{"status", "PAST"}});
    EXPECT_FALSE(m_tracker->isLive());
    sendSession(
        receipt, server.addSecs(30),
        {{"status", "READY_TO_USE"}, {"can_sign_out", true}, {"supports_guarded_signout", true}});
    EXPECT_TRUE(m_tracker->isLive());
    EXPECT_EQ(m_tracker->state()->status, QStringLiteral("READY_TO_USE"));
    EXPECT_TRUE(m_tracker->canSignOut());

    // The sign-out goes through; the live state then ends the session, and
    // a lagging reply that still names it is not followed again.
    online().autoIgnition.reset();
    awaitTask(m_tracker->signOut(), 10s);
    // The reply to the sign-out request does not end the session by itself: it stays pending until
    // a live message reports the end.
    EXPECT_TRUE(m_tracker->signOutPending());
    // One second later than the message accepted at +30 s, so it is the newer state and still
    // within tolerance.
    sendSession(receipt, server.addSecs(31),
                {{"status", "IMMOBILISED_PRE_START_DONE"},
                 {"signed_out", true},
                 {"pre_start_status", "3"}});
    EXPECT_FALSE(m_tracker->current());
    online().assets[m_assetId].active = true;
    // Counted before the clock moves, so the wait below proves one further request within these
    // four seconds rather than an earlier one.
    const int before = discoveries();
    m_clock->advance(4s);
    EXPECT_TRUE(awaitCondition([&] { return discoveries() == before + 1; }, 10s));
    EXPECT_FALSE(m_tracker->current());
}

TEST_F(TrackerTest, pollsEveryThirtySecondsWithoutALiveConnection)
{
    m_tracker->configure(m_api, QVariant(1), userIdentity());
    awaitTask(m_tracker->refresh(), 10s);
    EXPECT_FALSE(m_tracker->current());
    // Configuring and refreshing together cost one request.
    EXPECT_EQ(discoveries(), 1);
    // 29 s brings no request and one more second does, which pins the interval at 30 s from both
    // sides.
    m_clock->advance(29s);
    EXPECT_EQ(discoveries(), 1);
    m_clock->advance(1s);
    EXPECT_TRUE(awaitCondition([&] { return discoveries() == 2; }, 10s));
    // The same configuration changes nothing; another scope rediscovers.
    m_tracker->configure(m_api, QVariant(1), userIdentity());
    m_tracker->configure(m_api, QVariant(2), userIdentity());
    EXPECT_TRUE(awaitCondition([&] { return discoveries() == 3; }, 10s));
}

TEST_F(TrackerTest, aPlatformWithoutTheFeatureIsLeftAloneUntilAskedAgain)
{
    online().currentSessionStatus = 404;
    m_tracker->configure(m_api, QVariant(1), userIdentity());
    awaitTask(m_tracker->refresh(), 10s);
    EXPECT_FALSE(m_tracker->statusMessage());
    // Twenty polling intervals pass at once; running the event loop gives a request that was
    // wrongly scheduled the chance to show in the count.
    m_clock->advance(600s);
    QCoreApplication::processEvents();
    EXPECT_EQ(discoveries(), 1);
    // A 401 leaves a message for the user, where the 404 above left none.
    online().currentSessionStatus = 401;
    awaitTask(m_tracker->refresh(), 10s);
    EXPECT_EQ(discoveries(), 2);
    EXPECT_EQ(m_tracker->statusMessage(),
              QStringLiteral("Sign in again to check your current pre-start."));
}
