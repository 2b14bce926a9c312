/*
 * Drives MapKeepAwake against a channel handler that records each requested state and answers with
 * success, a refusal or a missing method. Owners' claims are merged into one union, and tests
 * compare the sequence of calls that this union produced with the host state held afterwards.
 * Calls are queued and answered asynchronously, so the moment at which a task is awaited decides
 * which claims are seen together. The fixture can swap its answer between calls or, through
 * `beforeAnswer`, in the middle of one.
 */
#include "app/platform_data/map_keep_awake.h"
#include "tests/support/async.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <QList>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The host's side of "setKeepAwake": records every call and answers as told.
class KeepAwakeTest : public testing::Test
{
protected:
    void SetUp() override { answerWith({}); }

    // A code to fail with, "missing" for a host without the method, or none
    // to accept.
    void answerWith(std::optional<QString> failure)
    {
        // Replaces the previous handler. Only later calls get the new answer, as one under way
        // holds its own copy of `failure`.
        host.setMethodCallHandler([this, failure](MethodCall call) -> QCoro::Task<QVariant> {
            return respond(this, failure, std::move(call));
        });
    }

    // Static, with everything passed by value or pointer, so the coroutine does not lean on the
    // handler lambda, which answerWith may replace while an answer is suspended.
    static QCoro::Task<QVariant> respond(KeepAwakeTest *test, std::optional<QString> failure,
                                         MethodCall call)
    {
        if (call.method != MapKeepAwake::kMethod)
            throw MissingPluginException(MapKeepAwake::kChannelName, call.method);
        test->calls.append(call.arguments.toBool());
        if (test->beforeAnswer) {
            // Emptied before it runs, so the step happens once even if it leads to another host
            // call.
            auto step = std::exchange(test->beforeAnswer, {});
            step();
        }
        // Keeps the call open for a moment, so the answer never arrives within the call itself.
        co_await QCoro::sleepFor(1ms);
        // Tested before the general failure, which would otherwise turn "missing" into a
        // PlatformException. An empty optional matches neither.
        if (failure == u"missing")
            throw MissingPluginException(MapKeepAwake::kChannelName, call.method);
        if (failure)
            throw PlatformException(*failure, QStringLiteral("No screen saver service."));
        co_return QVariant();
    }

    // Runs the event loop until every queued step has run.
    static void settle() { awaitTask(QCoro::sleepFor(20ms)); }

    UiEngine engine;
    MethodChannel host {MapKeepAwake::kChannelName, MethodChannel::Side::Host, &engine};
    MapKeepAwake keepAwake;
    QList<bool> calls;
    // Runs once, inside the next host call.
    std::function<void()> beforeAnswer;
    // Declared after `keepAwake`, so the screens are destroyed first, while the object holding
    // their claims still exists.
    QObject firstScreen;
    QObject secondScreen;
};

TEST_F(KeepAwakeTest, tellsTheHostOnlyWhenTheUnionChanges)
{
    // Both claims are made before either is awaited, so they share a single call with `true`.
    auto first = keepAwake.setClaim(&firstScreen, true);
    auto second = keepAwake.setClaim(&secondScreen, true);
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(calls, QList<bool> {true});

    // The second screen still claims, so the union stays true and the host hears nothing.
    awaitTask(keepAwake.release(&firstScreen));
    EXPECT_EQ(calls, QList<bool> {true});
    awaitTask(keepAwake.setClaim(&secondScreen, false));
    EXPECT_EQ(calls, (QList<bool> {true, false}));
    EXPECT_EQ(keepAwake.hostState(), MapKeepAwake::HostState::NotAwake);
}

TEST_F(KeepAwakeTest, aClaimAndItsReleaseInOneStepReachNobody)
{
    // The union is back to false before the queued step runs, which leaves nothing to tell the
    // host.
    auto claim = keepAwake.setClaim(&firstScreen, true);
    auto release = keepAwake.release(&firstScreen);
    awaitTask(std::move(claim));
    awaitTask(std::move(release));
    settle();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(keepAwake.isClaimed(&firstScreen));
}

TEST_F(KeepAwakeTest, aDestroyedOwnerReleasesItsClaim)
{
    auto screen = std::make_unique<QObject>();
    awaitTask(keepAwake.setClaim(screen.get(), true));
    screen.reset();
    // A destroyed owner leaves no task to await, so the test polls: first for the second call,
    // then for the state, which settles only after the answer.
    ASSERT_TRUE(awaitCondition([this] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (QList<bool> {true, false}));
    ASSERT_TRUE(awaitCondition(
        [this] { return keepAwake.hostState() == MapKeepAwake::HostState::NotAwake; }));
}

TEST_F(KeepAwakeTest, aChangeQueuedWhenTheKeepAwakeGoesEndsInsteadOfWaiting)
{
    auto going = std::make_unique<MapKeepAwake>();
    auto claim = going->setClaim(&firstScreen, true);
    going.reset();
    // The queued change must finish with an exception. If it kept waiting for an object that is
    // gone, its awaiter would hang.
    EXPECT_THROW(awaitTask(std::move(claim)), MissingPluginException);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(KeepAwakeTest, aHostWithoutTheMethodRollsTheClaimBackAndIsAskedAgain)
{
    answerWith(QStringLiteral("missing"));
    // The call is recorded before the handler throws, which is why two `true` entries are expected
    // after the second attempt.
    EXPECT_THROW(awaitTask(keepAwake.setClaim(&firstScreen, true)), MissingPluginException);
    EXPECT_FALSE(keepAwake.isClaimed(&firstScreen));
    EXPECT_EQ(keepAwake.hostState(), MapKeepAwake::HostState::NotAwake);

    answerWith(std::nullopt);
    awaitTask(keepAwake.setClaim(&firstScreen, true));
    EXPECT_EQ(calls, (QList<bool> {true, true}));
    EXPECT_EQ(keepAwake.hostState(), MapKeepAwake::HostState::Awake);
}

TEST_F(KeepAwakeTest, aRefusalLeavesTheHostStateUnknownSoTheNextChangeCallsAgain)
{
    awaitTask(keepAwake.setClaim(&firstScreen, true));
    answerWith(QStringLiteral("inhibit_failed"));
    EXPECT_THROW(awaitTask(keepAwake.setClaim(&firstScreen, false)), PlatformException);
    EXPECT_EQ(keepAwake.hostState(), MapKeepAwake::HostState::Unknown);
    // The withdrawal failed, so the claim that is in force stays.
    EXPECT_TRUE(keepAwake.isClaimed(&firstScreen));

    answerWith(std::nullopt);
    // This repeats the claim already in force. With a known state it would need no call, but after
    // the refusal the host is told `true` again.
    awaitTask(keepAwake.setClaim(&firstScreen, true));
    EXPECT_EQ(calls, (QList<bool> {true, false, true}));
    EXPECT_EQ(keepAwake.hostState(), MapKeepAwake::HostState::Awake);
}

TEST_F(KeepAwakeTest, aFailedCallSendsTheNewUnionWhenItChangedMeanwhile)
{
    answerWith(QStringLiteral("inhibit_failed"));
    // While the host refuses "true", the only claim is withdrawn again.
    beforeAnswer = [this] {
        // The running call still fails with its own code, while the one that follows for the
        // changed union is accepted. The claim's task therefore ends without an error.
        answerWith(std::nullopt);
        keepAwake.release(&firstScreen);
    };
    auto claim = keepAwake.setClaim(&firstScreen, true);
    EXPECT_NO_THROW(awaitTask(std::move(claim)));
    EXPECT_EQ(calls, (QList<bool> {true, false}));
    EXPECT_EQ(keepAwake.hostState(), MapKeepAwake::HostState::NotAwake);
}

} // namespace
