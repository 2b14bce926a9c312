/*
 * Checks when a kiosk session ends, by driving it with a hand-run clock instead of waiting. An
 * operator signs in, the clock is moved, and the tests look at who is signed in, whether the PIN
 * pass is still given, how often listeners were told, and the generation, which in these tests
 * goes up by one at a sign-in and at a sign-out. The idle limit is 300 s on the stopwatch or the
 * wall clock, whichever shows more. Locking and moving to another asset end the session regardless
 * of idle time.
 */
#include "app/kiosk/pin/kiosk_session.h"
#include "tests/app/kiosk_pin/fake_kiosk_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const KioskOperator kAda {41, QStringLiteral("Ada")};
const KioskOperator kBen {42, QStringLiteral("Ben")};

class KioskSessionTest : public ::testing::Test
{
protected:
    KioskSessionTest()
    {
        // Tests that count calls after a sign-in set `notified` back to 0 first, so that only what
        // follows is counted.
        session.addListener(&session, [this] { ++notified; });
    }

    std::shared_ptr<FakeKioskClock> clock = std::make_shared<FakeKioskClock>();
    KioskSession session {clock};
    int notified = 0;
};

struct IdleCase
{
    const char *name;
    std::chrono::milliseconds stopwatch;
    std::chrono::milliseconds wall;
    bool stillSignedIn;
};

class KioskSessionIdleTest : public KioskSessionTest, public ::testing::WithParamInterface<IdleCase>
{
};

} // namespace

// The larger of the two idle times counts, and reading never signs out.
TEST_P(KioskSessionIdleTest, operatorAnswersOnlyBelowTheLimitOnBothClocks)
{
    const IdleCase &idle = GetParam();
    session.signIn(kAda);
    clock->advanceWithoutTimers(idle.stopwatch);
    // The wall clock has already moved with the stopwatch, so only the difference is added: for
    // 300 s and -3600 s that is -3900 s, which leaves it an hour behind the sign-in.
    clock->setWallBy(idle.wall - idle.stopwatch);

    EXPECT_EQ(session.signedInOperator().has_value(), idle.stillSignedIn);
    // Still 1 even past the limit: reading hides the operator but does not sign out.
    EXPECT_EQ(session.generation(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, KioskSessionIdleTest,
    ::testing::Values(IdleCase {"at299s", 299s, 299s, true}, IdleCase {"at300s", 300s, 300s, false},
                      IdleCase {"machineSleptTenMinutes", 0s, 600s, false},
                      IdleCase {"clockSetBackAnHourAt300s", 300s, -3600s, false},
                      IdleCase {"clockSetBackAnHourAt299s", 299s, -3600s, true},
                      IdleCase {"clockSetForwardPastTheLimit", 10s, 310s, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KioskSessionTest, idleTimerSignsOutAtTheLimitAndDropsThePass)
{
    session.signIn(kAda);
    session.keepPinPass(kAda, QStringLiteral("pass-1"));
    notified = 0;

    clock->advance(299s);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(session.pinPassFor(kAda), QStringLiteral("pass-1"));

    clock->advance(1s);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(session.signedInOperator(), std::nullopt);
    EXPECT_EQ(session.pinPassFor(kAda), std::nullopt);
    EXPECT_EQ(session.generation(), 2);
    EXPECT_EQ(clock->pendingTimers(), 0);
}

TEST_F(KioskSessionTest, touchKeepsTheRunningTimerWhichThenWaitsForTheRest)
{
    session.signIn(kAda);
    clock->advance(200s);
    session.touch();
    EXPECT_EQ(clock->pendingTimers(), 1);
    // The deadline is still the one set at sign-in, 300 s, and not 500 s: touch() starts no new
    // timer.
    EXPECT_EQ(clock->nextDeadline(), 300s);

    // At the old deadline 100 s have passed: the timer waits for the other 200.
    clock->advance(100s);
    EXPECT_EQ(session.signedInOperator(), kAda);
    // Last touched at 200 s, so the limit now falls at 200 + 300 = 500 s.
    EXPECT_EQ(clock->nextDeadline(), 500s);

    clock->advance(199s);
    EXPECT_EQ(session.signedInOperator(), kAda);
    clock->advance(1s);
    EXPECT_EQ(session.signedInOperator(), std::nullopt);
    EXPECT_EQ(session.generation(), 2);
}

// A sleeping machine fires no timer: the first touch or check after the wake
// signs out, and a timer that fires later finds nobody.
TEST_F(KioskSessionTest, touchOrCheckAfterSleepSignsOut)
{
    for (const bool byTouch : {true, false}) {
        session.signIn(kAda);
        clock->sleep(600s);
        notified = 0;
        if (byTouch)
            session.touch();
        else
            session.checkIdle();
        EXPECT_EQ(session.signedInOperator(), std::nullopt) << byTouch;
        EXPECT_EQ(notified, 1) << byTouch;
        EXPECT_EQ(clock->pendingTimers(), 0) << byTouch;
    }
}

TEST_F(KioskSessionTest, touchAndCheckWithoutOperatorOrBelowTheLimitChangeNothing)
{
    session.touch();
    session.checkIdle();
    EXPECT_EQ(notified, 0);
    session.signIn(kAda);
    notified = 0;
    clock->advance(10s);
    session.checkIdle();
    session.touch();
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(session.generation(), 1);
}

TEST_F(KioskSessionTest, pinPassSurvivesOnlyASignInOfItsOwner)
{
    // A pass may be kept before its owner signs in, and that sign-in does not drop it.
    session.keepPinPass(kAda, QStringLiteral("pass-ada"));
    session.signIn(kAda);
    EXPECT_EQ(session.pinPassFor(kAda), QStringLiteral("pass-ada"));
    EXPECT_EQ(session.pinPassFor(kBen), std::nullopt);

    session.signIn(kBen);
    EXPECT_EQ(session.pinPassFor(kBen), std::nullopt);
    // Ben's sign-in dropped Ada's pass for good; her return does not bring it back.
    session.signIn(kAda);
    EXPECT_EQ(session.pinPassFor(kAda), std::nullopt);
    EXPECT_EQ(session.generation(), 3);
}

TEST_F(KioskSessionTest, pinPassIsNoneOnceIdleEvenBeforeTheSignOut)
{
    session.signIn(kAda);
    session.keepPinPass(kAda, QStringLiteral("pass-ada"));
    // The timer has not fired, so nothing has signed her out yet: the pass is held back by the
    // idle time itself.
    clock->advanceWithoutTimers(300s);
    EXPECT_EQ(session.pinPassFor(kAda), std::nullopt);
}

TEST_F(KioskSessionTest, lockSignsOutWhateverTheIdleTimeAndAloneDropsOnlyThePass)
{
    session.keepPinPass(kAda, QStringLiteral("pass-ada"));
    // With nobody signed in there is no sign-out to tell of, yet the pass goes.
    session.lock();
    EXPECT_EQ(notified, 0);
    session.signIn(kAda);
    EXPECT_EQ(session.pinPassFor(kAda), std::nullopt);

    session.keepPinPass(kAda, QStringLiteral("pass-ada"));
    clock->advanceWithoutTimers(400s);
    notified = 0;
    session.lock();
    EXPECT_EQ(notified, 1);
    // One sign-in and one lock; the lock with nobody signed in counted nothing.
    EXPECT_EQ(session.generation(), 2);
    EXPECT_EQ(clock->pendingTimers(), 0);
    session.signIn(kAda);
    EXPECT_EQ(session.pinPassFor(kAda), std::nullopt);
}

TEST_F(KioskSessionTest, moveToBindsOnceThenSignsOutOnAMove)
{
    // The result is whether an earlier binding was left, so the first binding gives false, though
    // listeners are told.
    EXPECT_FALSE(session.moveTo(7));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(session.isBound());
    EXPECT_EQ(session.boundAsset(), 7);

    session.signIn(kAda);
    session.keepPinPass(kAda, QStringLiteral("pass-ada"));
    notified = 0;
    EXPECT_FALSE(session.moveTo(7));
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(session.pinPassFor(kAda), QStringLiteral("pass-ada"));

    EXPECT_TRUE(session.moveTo(8));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(session.signedInOperator(), std::nullopt);
    EXPECT_EQ(session.generation(), 2);
    EXPECT_EQ(clock->pendingTimers(), 0);
    session.signIn(kAda);
    EXPECT_EQ(session.pinPassFor(kAda), std::nullopt);

    // None is an asset binding of its own: a move to it, then a stay.
    EXPECT_TRUE(session.moveTo(std::nullopt));
    EXPECT_FALSE(session.moveTo(std::nullopt));
    EXPECT_EQ(session.boundAsset(), std::nullopt);
}

TEST_F(KioskSessionTest, firstBindingToNoAssetStillBinds)
{
    EXPECT_FALSE(session.moveTo(std::nullopt));
    // Bound to none counts as bound, so the second move to none is a stay and tells nobody.
    EXPECT_TRUE(session.isBound());
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(session.moveTo(std::nullopt));
    EXPECT_EQ(notified, 1);
}
