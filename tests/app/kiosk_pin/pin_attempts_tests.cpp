/*
 * Checks the counting rules of PinAttempts as plain values, with dates passed in and no storage or
 * clock. failed() returns a new value with the wrong PIN counted in a short window, an hourly
 * window and an unreported total; lockout() turns such a value and a date into open, cooling down
 * or stopped. succeeded() and settledAt() also return changed copies, so results have to be
 * assigned to take effect.
 */
#include "app/kiosk/pin/pin_vault_contents.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// The zero point for the offsets in this file; UTC keeps daylight saving out of the sums.
const QDateTime kStart(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);

QDateTime at(std::chrono::seconds offset)
{
    return kStart.addSecs(offset.count());
}

// One run of wrong PINs and what it leaves behind: the lockout at checkedAt, then the counts in
// the short window (soft) and the hour (hard).
struct SequenceCase
{
    const char *name;
    std::vector<int> failuresAt; // seconds after the start
    int checkedAt;
    PinLockout lockout;
    qint64 soft;
    qint64 hard;
};

// Gives count offsets that start at from: every(4, 60) is 0, 60, 120, 180.
std::vector<int> every(int count, int step, int from = 0)
{
    std::vector<int> times;
    for (int i = 0; i < count; ++i)
        times.push_back(from + i * step);
    return times;
}

class PinAttemptSequenceTest : public ::testing::TestWithParam<SequenceCase>
{
};

} // namespace

TEST_P(PinAttemptSequenceTest, wrongPinsGiveTheLockout)
{
    const SequenceCase &sequence = GetParam();
    PinAttempts attempts;
    for (const int second : sequence.failuresAt)
        attempts = attempts.failed(at(std::chrono::seconds(second)));

    EXPECT_EQ(attempts.lockout(at(std::chrono::seconds(sequence.checkedAt))), sequence.lockout);
    EXPECT_EQ(attempts.soft, sequence.soft);
    EXPECT_EQ(attempts.hard, sequence.hard);
    // Neither a new window nor a cool-down takes anything off this total, so it equals the number
    // of wrong PINs.
    EXPECT_EQ(attempts.unreported, qint64(sequence.failuresAt.size()));
}

// A window runs from its first wrong PIN and excludes its end: a fifth at 299 cools down until
// 359, a fifth at 300 opens a new window with soft 1. At 359 the screen is open again. With steps
// of 180 each short window holds two, so soft ends at 2 while hard reaches 20. With steps of 190
// the twentieth falls at 3610, past the hour, and hard restarts at 1. In the last case the fifth
// at 40 resets soft, and the tenth at 90 cools down until 150.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PinAttemptSequenceTest,
    ::testing::Values(
        SequenceCase {"fourWithin300sStayOpen", every(4, 60), 240, PinOpen {}, 4, 4},
        SequenceCase {"fifthWithin299sCoolsDownFor60s",
                      {0, 1, 2, 3, 299},
                      300,
                      PinCoolingDown {at(359s)},
                      0,
                      5},
        SequenceCase {"coolDownEndsAfter60s", {0, 1, 2, 3, 299}, 359, PinOpen {}, 0, 5},
        SequenceCase {"fifthAt300sStartsANewShortWindow", {0, 1, 2, 3, 300}, 300, PinOpen {}, 1, 5},
        SequenceCase {"twentyWithinAnHourStop", every(20, 180), 3420, PinStopped {}, 2, 20},
        SequenceCase {"stopHoldsPastTheHourUntilASync", every(20, 180), 7200, PinStopped {}, 2, 20},
        SequenceCase {"twentiethAfterTheHourStartsAgain", every(20, 190), 3610, PinOpen {}, 2, 1},
        SequenceCase {"tenthCoolsDownAgain", every(10, 10), 95, PinCoolingDown {at(150s)}, 0, 10}),
    [](const auto &info) { return std::string(info.param.name); });

// The twentieth wrong PIN stops the screen though none was due to cool down;
// a sync (which clears wiped) opens it only once the hour has passed.
TEST(PinAttemptsTest, stopAfterTwentyLastsUntilSyncAndTheHour)
{
    // Steps of 100 put three wrong PINs in a short window (0, 100, 200, then a new one at 300).
    // Five never meet, so no cool-down is set, and the twentieth is the second of its window.
    PinAttempts attempts;
    for (const int second : every(20, 100))
        attempts = attempts.failed(at(std::chrono::seconds(second)));
    EXPECT_TRUE(attempts.wiped);
    EXPECT_EQ(attempts.soft, 2);
    EXPECT_EQ(attempts.coolUntil, std::nullopt);

    PinAttempts synced = attempts;
    synced.wiped = false;
    // The hour counts from the first wrong PIN at 0, not from the twentieth at 1900.
    EXPECT_EQ(synced.lockout(at(3599s)), PinLockout(PinStopped {}));
    EXPECT_EQ(synced.lockout(at(3600s)), PinLockout(PinOpen {}));
}

// A correct PIN ends the short window and nothing else: the hour's count,
// a cool-down and a stop stay.
TEST(PinAttemptsTest, successEndsOnlyTheShortWindow)
{
    // Wrong PINs at 0 to 6 seconds: the fifth, at 4, sets the cool-down to 64 and empties the
    // short window, and the last two start a new one.
    PinAttempts attempts;
    for (const int second : every(7, 1))
        attempts = attempts.failed(at(std::chrono::seconds(second)));
    const PinAttempts after = attempts.succeeded();
    EXPECT_EQ(after.soft, 0);
    EXPECT_EQ(after.softSince, std::nullopt);
    // Comparing with a copy that has just the two short-window fields reset catches a change to
    // any other field that takes part in the comparison.
    PinAttempts kept = attempts;
    kept.soft = 0;
    kept.softSince.reset();
    EXPECT_EQ(after, kept);
    EXPECT_EQ(after.hard, 7);
    EXPECT_EQ(after.coolUntil, at(64s));
    EXPECT_EQ(after.unreported, 7);

    attempts.wiped = true;
    EXPECT_TRUE(attempts.succeeded().wiped);
}

// softSince is also the expected hardSince, because both windows start at the same moment in the
// test.
struct ShiftCase
{
    const char *name;
    std::chrono::seconds shift;
    std::optional<QDateTime> coolUntil;
    std::optional<QDateTime> softSince;
};

class PinAttemptShiftTest : public ::testing::TestWithParam<ShiftCase>
{
};

// The dates were stored at 08:00:00 with a cool-down to 08:01:00; the check
// runs at 08:00:30 after a detected jump.
TEST_P(PinAttemptShiftTest, shiftedDatesStayInRange)
{
    PinAttempts attempts;
    attempts.soft = 2;
    attempts.softSince = at(0s);
    attempts.hard = 7;
    attempts.hardSince = at(0s);
    attempts.coolUntil = at(60s);
    // Dates move by the shift but are capped: a window start at now, a cool-down end at now plus
    // 60 seconds. With now at 30, a shift of 3600 gives 30 and 90, while a shift of 20 stays under
    // both caps and gives 20 and 80. A backward shift moves them in full. The counts do not
    // change.
    const PinAttempts settled = attempts.settledAt(at(30s), GetParam().shift);

    EXPECT_EQ(settled.coolUntil, GetParam().coolUntil);
    EXPECT_EQ(settled.softSince, GetParam().softSince);
    EXPECT_EQ(settled.hardSince, GetParam().softSince);
    EXPECT_EQ(settled.soft, 2);
    EXPECT_EQ(settled.hard, 7);
}

INSTANTIATE_TEST_SUITE_P(Shifts, PinAttemptShiftTest,
                         ::testing::Values(ShiftCase {"none", 0s, at(60s), at(0s)},
                                           ShiftCase {"pastNowIsCapped", 3600s, at(90s), at(30s)},
                                           ShiftCase {"anHourBack", -3600s, at(-3540s), at(-3600s)},
                                           ShiftCase {"smallShiftWithinTheCaps", 20s, at(80s),
                                                      at(20s)}),
                         [](const auto &info) { return std::string(info.param.name); });

// Setting the clock forward an hour between two wrong PINs ends neither window.
TEST(PinAttemptsTest, clockSetForwardBetweenWrongPinsKeepsTheWindows)
{
    PinAttempts attempts = PinAttempts().failed(at(0s));
    const QDateTime later = at(3610s);
    // The dates have to be settled before the failure is counted. The shift moves the window
    // starts from 0 to 3600, so the second wrong PIN comes 10 seconds into them; unshifted, 3610
    // would lie beyond both windows.
    attempts = attempts.settledAt(later, 3600s).failed(later);
    EXPECT_EQ(attempts.soft, 2);
    EXPECT_EQ(attempts.hard, 2);
}
