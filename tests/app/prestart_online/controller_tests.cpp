// The controller of one asset's online pre-start: its REST calls go to the
// demo platform, its live status is a fake socket and its time is by hand.
#include "app/prestart/online/online_prestart_controller.h"
#include "tests/app/prestart_online/fake_live_status.h"
#include "tests/app/prestart_online/online_prestart_test_support.h"

#include "tests/support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

using namespace online_test;
using namespace std::chrono_literals;

namespace {

// Sets up controllers whose socket and time are in the test's hands while their REST calls stay
// real. Effects of a socket message or of the clock can be checked on the next line, but whatever
// depends on a REST call has to be awaited.
class ControllerTest : public OnlineApiTest
{
protected:
    void SetUp() override
    {
        OnlineApiTest::SetUp();
        m_assetId = onlineOnlyAssets().value(0);
    }

    // Not prepared and not connected yet, so a test can choose how the first preparation goes. The
    // random number is fixed for the controller's lifetime and decides the jitter of its
    // reconnection delays.
    std::unique_ptr<OnlinePrestartController> controller(double random = 0.5)
    {
        OnlinePrestartController::Options options;
        options.clock = m_clock;
        options.random = [random] { return random; };
        options.connect = m_sockets.connector();
        return std::make_unique<OnlinePrestartController>(m_api, m_assetId, userIdentity(),
                                                          options);
    }

    // Prepared, connected and live on a state of the asset observed now.
    std::unique_ptr<OnlinePrestartController> liveController()
    {
        auto c = controller();
        awaitTask(c->prepare(false, std::nullopt), 10s);
        // Connecting is not enough to be live. The preparation's own observation time is reused,
        // so the state is not older than what the controller holds.
        m_sockets.last()->send(stateMessage(m_assetId, *c->state()->observedAt));
        return c;
    }

    // Carries no capture token on purpose: the controller adds the one from its preparation, which
    // aSubmissionSettlesOnTheLiveState checks.
    QByteArray checklist(const QString &uuid)
    {
        return QJsonDocument(QJsonObject {{QStringLiteral("client_uuid"), uuid},
                                          {QStringLiteral("outcome"), QStringLiteral("success")},
                                          {QStringLiteral("answers"), QJsonArray {}}})
            .toJson(QJsonDocument::Compact);
    }

    // A live state of the session the receipt started.
    // A live state of the session the receipt started, observed after the
    // newest the controller holds.
    void sendSessionState(const OnlinePrestartController &c,
                          const OnlinePrestartSubmission &receipt, QJsonObject members = {})
    {
        // The history id and the UUID say which session a state belongs to. They are inserted
        // last, so they win over members of the same name from the caller.
        members.insert(QStringLiteral("history_id"), receipt.id);
        members.insert(QStringLiteral("client_uuid"), receipt.clientUuid);
        const QDateTime after = c.state()->observedAt->addMSecs(1);
        // Takes the later of the two times. One millisecond past the newest state keeps it from
        // being ignored as older, and the clock's time keeps it from being too old after a test
        // has advanced by many seconds.
        m_sockets.last()->send(stateMessage(m_assetId, std::max(after, m_clock->now()), members));
    }

    // The session ready to use, offering a guarded sign-out.
    void sendReady(const OnlinePrestartController &c, const OnlinePrestartSubmission &receipt)
    {
        sendSessionState(c, receipt,
                         {{"status", "READY_TO_USE"},
                          {"can_sign_out", true},
                          {"supports_guarded_signout", true}});
    }

    // Shared by all controllers of a test, so advancing it also fires the timers of one created
    // earlier.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    FakeConnector m_sockets;
    qint64 m_assetId = 0;
};

// Takes a callable instead of a task, so that creating the task and awaiting it both happen inside
// the try. A run without a failure is recorded and gives an empty exception, and the test goes on.
OnlinePrestartException failure(std::function<void()> run)
{
    try {
        run();
    } catch (const OnlinePrestartException &error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return OnlinePrestartException(QString());
}

} // namespace

TEST_F(ControllerTest, liveOnlyWithinFortyFiveSeconds)
{
    auto c = controller();
    const OnlinePrestartPreparation prepared = awaitTask(c->prepare(false, std::nullopt), 10s);
    EXPECT_TRUE(c->connected());
    // Connected and stale at once: the state that came with the preparation does not count as live
    // status.
    EXPECT_TRUE(c->stale());
    EXPECT_FALSE(c->canSubmit());
    // The times below are offsets from this server time, because the age of a state is judged by
    // the server's clock as the controller reckons it.
    const QDateTime server = prepared.serverTime;
    m_sockets.last()->send(stateMessage(m_assetId, server.addSecs(1)));
    EXPECT_FALSE(c->stale());
    EXPECT_TRUE(c->canSubmit());
    // A state observed before the newest is ignored.
    m_sockets.last()->send(stateMessage(m_assetId, server, {{"status", "COMMAND_FAILED"}}));
    EXPECT_EQ(c->state()->status, QStringLiteral("ENABLED_IGNITION_OFF"));
    // 80 s on, a state observed 46 s before the server's time now is too
    // old; one observed 45 s before is taken.
    m_clock->advance(40s);
    // Also restarts the 45 s deadline; without it the two advances would add up to 80 s of silence
    // and a reconnection.
    m_sockets.last()->send(stateMessage(m_assetId, server.addSecs(2)));
    m_clock->advance(40s);
    m_sockets.last()->send(stateMessage(m_assetId, server.addSecs(34), {{"status", "OLD"}}));
    EXPECT_EQ(c->state()->status, QStringLiteral("ENABLED_IGNITION_OFF"));
    m_sockets.last()->send(stateMessage(m_assetId, server.addSecs(35), {{"status", "NEW"}}));
    EXPECT_EQ(c->state()->status, QStringLiteral("NEW"));
    // Taking the state at the very edge is enough to be live again.
    EXPECT_FALSE(c->stale());
    // Another type changes nothing; an unreadable state keeps the socket.
    m_sockets.last()->send({{"type", "hello"}});
    EXPECT_FALSE(c->stale());
    m_sockets.last()->send({{"type", "prestart_state"}, {"state", QJsonArray {}}});
    EXPECT_TRUE(c->stale());
    EXPECT_EQ(c->statusMessage(),
              QStringLiteral("The platform sent an unreadable live pre-start status."));
    EXPECT_TRUE(c->connected());
    // Silence: after 45 s the deadline makes it stale and reconnects.
    m_sockets.last()->send(stateMessage(m_assetId, server.addSecs(36)));
    const int connections = m_sockets.connections();
    // The deadline counts from the arrival of a state, not from its observation. The last one was
    // observed at 36 s and arrived at 80 s, so at 124 s it is 88 s old and still not stale.
    m_clock->advance(44s);
    EXPECT_FALSE(c->stale());
    m_clock->advance(1s);
    // The reconnection happens within advance(), so the count can be read without waiting.
    EXPECT_EQ(m_sockets.connections(), connections + 1);
    EXPECT_TRUE(c->stale());
}

TEST_F(ControllerTest, reconnectionBacksOffWithinJitter)
{
    for (const double random : {0.0, 0.5, 0.999}) {
        ManualClock *clock = m_clock.get();
        auto c = controller(random);
        awaitTask(c->prepare(false, std::nullopt), 10s);
        // Set only after the first connection has succeeded, so that each later attempt fails and
        // starts the next, longer timer.
        m_sockets.failing = true;
        const qsizetype before = clock->started().size();
        m_sockets.last()->end();
        QList<double> delays;
        for (int i = 0; i < 8; ++i) {
            // The newest timer is the reconnection's. Advancing by exactly its length fires it,
            // and the failed attempt starts the one read in the next round.
            const auto delay = clock->started().last();
            delays.append(double(delay.count()) / 1000.0);
            clock->advance(delay);
        }
        ASSERT_GT(clock->started().size(), before);
        // The delay in seconds doubles from 3 and stops growing at 120, where the seventh doubling
        // would have given 192.
        const double expected[] = {3, 6, 12, 24, 48, 96, 120, 120};
        for (int i = 0; i < 8; ++i) {
            // The small allowance covers delays cut to whole milliseconds.
            EXPECT_GE(delays[i], expected[i] * 0.8 - 0.001) << random << " " << i;
            EXPECT_LT(delays[i], expected[i] * 1.2) << random << " " << i;
        }
        EXPECT_EQ(c->statusMessage(),
                  QStringLiteral("Could not connect to live pre-start status."));
        m_sockets.failing = false;
        // Ends this controller's timers, since the next round uses the same clock and reads its
        // newest timer.
        c->dispose();
    }
}

// A 403 would be the same next time, so it is kept as the refusal and nothing more is tried. A 429
// may pass, so it leaves no refusal and starts a retry timer.
TEST_F(ControllerTest, aRefusedPreparationStopsReconnectingButBusyOnesRetry)
{
    auto refused = controller();
    online().failNext[QStringLiteral("prepare")] = {403};
    awaitTask(refused->reconnect(), 10s);
    ASSERT_TRUE(refused->refusal());
    EXPECT_EQ(refused->refusal()->statusCode, 403);
    const qsizetype timers = m_clock->started().size();
    // Longer than the longest reconnection delay, 120 s plus 20 % or 144 s, so a pending retry
    // would have fired by now.
    m_clock->advance(300s);
    EXPECT_EQ(m_sockets.connections(), 0);

    auto busy = controller();
    online().failNext[QStringLiteral("prepare")] = {429};
    awaitTask(busy->reconnect(), 10s);
    EXPECT_FALSE(busy->refusal());
    // The count was taken after the refused controller had finished, so the extra timer belongs to
    // the busy one.
    ASSERT_GT(m_clock->started().size(), timers);
    // The retry prepares again and connects.
    m_clock->advance(m_clock->started().last());
    // The retry prepares over REST before it connects, so the connection has to be awaited here.
    EXPECT_TRUE(awaitCondition([&] { return m_sockets.connections() == 1; }, 10s));
    EXPECT_TRUE(busy->preparation());
}

// The receipt shows that the platform has the checklist, not that the asset is ready. The command
// stays pending until a live state of the receipt's session arrives.
TEST_F(ControllerTest, aSubmissionSettlesOnTheLiveState)
{
    auto c = liveController();
    const OnlinePrestartSubmission receipt = awaitTask(c->submit(checklist("uuid-live")), 10s);
    EXPECT_EQ(c->pendingCommand(), OnlinePrestartController::PendingCommand::submit);
    EXPECT_FALSE(c->readyToUse());
    EXPECT_EQ(online().submittedBodies.last().value("capture_token").toString(),
              *c->preparation()->captureToken);
    // Long enough to be called slow, yet under 45 s, so the live status is not stale as well.
    m_clock->advance(20s);
    EXPECT_TRUE(c->commandSlow());
    sendReady(*c, receipt);
    EXPECT_FALSE(c->pendingCommand());
    EXPECT_TRUE(c->readyToUse());
    EXPECT_TRUE(c->wasReadyToUse());
    EXPECT_TRUE(c->canSignOut());
    // A state of another session: not live any more.
    m_sockets.last()->send(stateMessage(
        m_assetId, c->state()->observedAt->addSecs(1),
        {{"status", "READY_TO_USE"}, {"history_id", receipt.id + 1}, {"client_uuid", "another"}}));
    EXPECT_TRUE(c->sessionChanged());
    EXPECT_FALSE(c->readyToUse());
    EXPECT_FALSE(c->canSignOut());
}

TEST_F(ControllerTest, aLostSubmissionIsReconciledNeverResent)
{
    // Lost after the platform stored it: the look-up finds the receipt.
    auto stored = liveController();
    online().dropReply.insert(QStringLiteral("submit"));
    const auto lost = failure([&] { awaitTask(stored->submit(checklist("uuid-kept")), 10s); });
    EXPECT_TRUE(lost.mutation);
    EXPECT_EQ(stored->unconfirmedUuid(), QStringLiteral("uuid-kept"));
    // The command stays pending although the call failed, because the outcome is not known.
    EXPECT_EQ(stored->pendingCommand(), OnlinePrestartController::PendingCommand::submit);
    EXPECT_FALSE(stored->canSubmit());
    EXPECT_FALSE(stored->canPrepareAgain());
    // Refused before it reaches the platform, even for a different UUID: a second checklist could
    // otherwise double the first. The count of one submit below confirms it.
    EXPECT_EQ(failure([&] { awaitTask(stored->submit(checklist("uuid-other"))); }).message(),
              QStringLiteral("Check the original pre-start before starting another attempt."));
    const OnlinePrestartSubmission found = awaitTask(stored->reconcile("uuid-kept"), 10s);
    EXPECT_EQ(found.clientUuid, QStringLiteral("uuid-kept"));
    EXPECT_FALSE(stored->unconfirmedUuid());
    EXPECT_TRUE(stored->receipt());
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 1);
    // The second half uses the same clock and sockets, so the first controller must not react to
    // them any more.
    stored->dispose();

    // Refused with 503 before it was stored: the look-up's 404 clears it.
    online().dropReply.clear();
    online().assets.clear();
    auto never = liveController();
    online().failNext[QStringLiteral("submit")] = {503};
    failure([&] { awaitTask(never->submit(checklist("uuid-never")), 10s); });
    EXPECT_EQ(never->unconfirmedUuid(), QStringLiteral("uuid-never"));
    // The 404 still reaches the caller as an exception, but it is a definite answer: the platform
    // never had the checklist, so the uncertainty is cleared and a new preparation is allowed.
    EXPECT_EQ(failure([&] { awaitTask(never->reconcile("uuid-never"), 10s); }).statusCode, 404);
    EXPECT_FALSE(never->unconfirmedUuid());
    EXPECT_FALSE(never->pendingCommand());
    EXPECT_TRUE(never->canPrepareAgain());
}

TEST_F(ControllerTest, aRepeatAlreadyReceivedIsUncertain)
{
    auto c = liveController();
    online().failNext[QStringLiteral("submit")] = {400};
    const auto refused = failure([&] { awaitTask(c->submit(checklist("uuid-twice")), 10s); });
    EXPECT_FALSE(refused.mutation);
    // A 400 is a definite refusal, so nothing is left to check and the same UUID may be submitted
    // again.
    EXPECT_FALSE(c->unconfirmedUuid());
    // Meanwhile the same UUID reached the platform another way.
    const QByteArray sent = body(QStringLiteral("uuid-twice"), *c->preparation());
    // Goes straight through the client, so the controller does not know that the platform now
    // holds this UUID.
    awaitTask(m_api->submit(sent), 10s);
    const auto repeat = failure([&] { awaitTask(c->submit(checklist("uuid-twice")), 10s); });
    EXPECT_EQ(repeat.statusCode, 409);
    // The client reports this 409 without the mutation flag; the controller sets it, because the
    // stored pre-start still has to be looked up.
    EXPECT_TRUE(repeat.mutation);
    EXPECT_EQ(c->unconfirmedUuid(), QStringLiteral("uuid-twice"));
}

// Suspending ends the controller's activity but not a submission on its way, since dropping its
// answer would lose the receipt.
TEST_F(ControllerTest, aSuspensionMidSubmitStillKeepsTheReceipt)
{
    auto c = liveController();
    online().stalled.insert(QStringLiteral("submit"));
    online().stallFor = 300ms;
    // Started but not awaited. The coroutine runs up to its first wait straight away, so busy() is
    // already true on the next line.
    auto running = c->submit(checklist("uuid-suspended"));
    EXPECT_TRUE(c->busy());
    c->suspend();
    // Not busy any more, although the platform is still holding the reply.
    EXPECT_FALSE(c->busy());
    EXPECT_FALSE(c->connected());
    const OnlinePrestartSubmission receipt = awaitTask(std::move(running), 10s);
    EXPECT_EQ(c->receipt()->clientUuid, receipt.clientUuid);
    EXPECT_FALSE(c->busy());
    // The receipt was kept, but the suspended controller takes no new command.
    EXPECT_EQ(failure([&] { awaitTask(c->submit(checklist("uuid-suspended"))); }).message(),
              QStringLiteral("This pre-start is no longer active."));
}

// The state alone decides how a sign-out ended. With the reply lost, a state that still offers one
// may just be behind, so it is believed only after 30 s.
TEST_F(ControllerTest, aSignOutWaitsForTheLiveState)
{
    auto c = liveController();
    const OnlinePrestartSubmission receipt = awaitTask(c->submit(checklist("uuid-out")), 10s);
    sendReady(*c, receipt);
    ASSERT_TRUE(c->canSignOut());
    online().dropReply.insert(QStringLiteral("signout"));
    // The platform has acted on the request; only its answer is missing, so the sign-out is
    // neither confirmed nor offered again.
    const auto lost = failure([&] { awaitTask(c->signOut(), 10s); });
    EXPECT_TRUE(lost.mutation);
    EXPECT_TRUE(c->signOutUnconfirmed());
    EXPECT_FALSE(c->canSignOut());
    // Still offering a sign-out 10 s later: not over yet; 30 s later it is.
    m_clock->advance(10s);
    sendReady(*c, receipt);
    EXPECT_TRUE(c->signOutUnconfirmed());
    m_clock->advance(20s);
    sendReady(*c, receipt);
    // After 10 s and 20 s more, a session that is still ready means the sign-out did not take
    // effect, so the user may try again.
    EXPECT_FALSE(c->signOutUnconfirmed());
    EXPECT_TRUE(c->canSignOut());
    // Signed out on the platform (the dropped reply acted): the live state ends it.
    m_clock->advance(1s);
    sendSessionState(*c, receipt,
                     {{"status", "IMMOBILISED_PRE_START_DONE"},
                      {"signed_out", true},
                      {"pre_start_status", "3"}});
    EXPECT_FALSE(c->pendingCommand());
    EXPECT_FALSE(c->readyToUse());
}

TEST_F(ControllerTest, theLiveStateBeforeASignOutReplyReadLaterStillConfirmsIt)
{
    auto c = liveController();
    const OnlinePrestartSubmission receipt = awaitTask(c->submit(checklist("uuid-crossed")), 10s);
    sendReady(*c, receipt);
    ASSERT_TRUE(c->canSignOut());
    // Room between that live state and the reply's, for one in between.
    QTest::qWait(20);
    const OnlinePrestartState reply = awaitTask(c->signOut(), 10s);
    ASSERT_TRUE(reply.signedOut && reply.observedAt);
    // The reply by itself leaves the controller without live status; the sign-out is confirmed by
    // the socket.
    EXPECT_TRUE(c->stale());
    // The platform pushed the end just before it replied; the push is read last.
    m_sockets.last()->send(stateMessage(m_assetId, reply.observedAt->addMSecs(-1),
                                        {{"history_id", receipt.id},
                                         {"client_uuid", receipt.clientUuid},
                                         {"status", "IMMOBILISED_PRE_START_DONE"},
                                         {"signed_out", true},
                                         {"pre_start_status", "3"}}));
    EXPECT_FALSE(c->stale());
    EXPECT_FALSE(c->pendingCommand());
    EXPECT_EQ(c->state()->status, u"IMMOBILISED_PRE_START_DONE");
}

// After this close code the controller does not simply open the socket again: it first repeats the
// preparation over REST.
TEST_F(ControllerTest, aClose4403PreparesAgainBeforeConnecting)
{
    auto c = liveController();
    const int prepares = online().requests.value(QStringLiteral("prepare"));
    m_sockets.last()->end(4403);
    EXPECT_EQ(c->statusMessage(), QStringLiteral("Live status disconnected. Reconnecting\u2026"));
    // Fires the reconnection timer, whatever length the back-off gave it.
    m_clock->advance(m_clock->started().last());
    EXPECT_TRUE(awaitCondition(
        [&] { return online().requests.value(QStringLiteral("prepare")) == prepares + 1; }, 10s));
    // The first connection and the new one, which follows only after the preparation has been
    // answered.
    EXPECT_TRUE(awaitCondition([&] { return m_sockets.connections() == 2; }, 10s));
}
