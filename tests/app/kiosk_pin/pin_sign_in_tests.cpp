/*
 * Drives PinSignIn with a fake clock, a vault over in-memory storage and a hash check that counts
 * its calls. identify() finds the operator from the PIN alone among those of an asset, while
 * verify() checks a PIN against one given operator. Both read the vault, refuse early when the
 * screen is locked, and record wrong PINs there, so the tests look at the outcome, the number of
 * hashes started and the stored attempts. The fixture shares the clock, vault and log with the
 * sign-in, which lets a test hold back hashing, change the operators meanwhile or move time.
 */
#include "app/kiosk/pin/pin_hash_pool.h"
#include "app/kiosk/pin/pin_sign_in.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/app/kiosk_pin/fake_kiosk_clock.h"
#include "tests/app/kiosk_pin/pin_hashes.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "toolkit/foundation/latch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr qint64 kAsset = 7;
// Separate from kAsset, so that the shared PIN makes no other case ambiguous.
constexpr qint64 kSharedPinAsset = 9;

PinEntry entry(qint64 id, QString name, QString hash, int length, QList<qint64> assets = {kAsset})
{
    PinEntry made;
    made.websiteUserId = id;
    made.fullName = std::move(name);
    made.pinHash = std::move(hash);
    made.pinLength = length;
    made.assetIds = std::move(assets);
    return made;
}

// Ada (4 digits), Ben (6), Cy (12) and Dee (6, locked by the platform) on
// the asset; Eve and Fay share a PIN on another.
QList<PinEntry> operators(const QDateTime &now)
{
    PinEntry dee = entry(44, QStringLiteral("Dee"), pin_hashes::kDee246810, 6);
    dee.lockedUntil = now.addSecs(600);
    return {entry(41, QStringLiteral("Ada"), pin_hashes::kAda4821, 4),
            entry(42, QStringLiteral("ben"), pin_hashes::kBen730514, 6),
            entry(43, QStringLiteral("Cy"), pin_hashes::kCy908172635401, 12),
            dee,
            entry(45, QStringLiteral("Eve"), pin_hashes::kEve555123, 6, {kSharedPinAsset}),
            entry(46, QStringLiteral("Fay"), pin_hashes::kFay555123, 6, {kSharedPinAsset})};
}

// What a check saw, and a gate that holds every check until it opens.
struct CheckLog
{
    int started = 0;
    int finished = 0;
    std::shared_ptr<Latch<void>> gate = Latch<void>::released();
    std::function<void()> onFirstCheck;
};

// The arguments are taken by value because the coroutine is suspended at the gate and must own
// them after the caller has returned.
QCoro::Task<bool> loggedCheck(std::shared_ptr<CheckLog> log, QString hash, QString pin)
{
    // The hook runs before the first check waits or hashes, at a point where identify() has
    // already chosen its candidates.
    if (log->started++ == 0 && log->onFirstCheck)
        log->onFirstCheck();
    co_await Latch<void>::wait(log->gate);
    const bool matches = co_await checkPinInBackground(hash, pin);
    ++log->finished;
    co_return matches;
}

class PinSignInTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against an
    // unfilled vault.
    void SetUp() override
    {
        ASSERT_TRUE(awaitTask(vault->replaceEntries(
            operators(clock->now()), [] { return true; }, QStringLiteral("s1"))));
    }

    // Reads the stored state through the vault, so it shows what was written and not what the
    // sign-in may hold in memory.
    PinAttempts attempts() { return awaitTask(vault->read()).attempts; }

    // The order of the members matters: the vault is built on the address of storage, and signIn
    // on the vault, the log and the clock.
    std::shared_ptr<FakeKioskClock> clock = std::make_shared<FakeKioskClock>();
    MemorySecureStorage storage;
    std::shared_ptr<PinVault> vault = std::make_shared<PinVault>(&storage);
    std::shared_ptr<CheckLog> log = std::make_shared<CheckLog>();
    PinSignIn signIn {vault,
                      [log = log](QString hash, QString pin) {
                          return loggedCheck(log, std::move(hash), std::move(pin));
                      },
                      clock};
};

// hashed is the number of checks expected to start, recorded the number of unreported wrong PINs
// afterwards.
struct IdentifyCase
{
    const char *name;
    qint64 assetId;
    const char *pin;
    PinOutcome outcome;
    int hashed;
    qint64 recorded;
};

class PinIdentifyTest : public PinSignInTest, public ::testing::WithParamInterface<IdentifyCase>
{
};

// Compares the kind of outcome first, which makes the std::get calls on b valid. An accepted
// operator is compared by id alone, as the expected values carry no name; outcomes without data
// are equal by kind.
bool sameOutcome(const PinOutcome &a, const PinOutcome &b)
{
    if (a.index() != b.index())
        return false;
    if (const auto *accepted = std::get_if<PinAccepted>(&a))
        return accepted->kioskOperator.websiteUserId
            == std::get<PinAccepted>(b).kioskOperator.websiteUserId;
    if (const auto *unavailable = std::get_if<PinCheckUnavailable>(&a))
        return unavailable->message == std::get<PinCheckUnavailable>(b).message;
    if (const auto *cooling = std::get_if<PinTooManyRecently>(&a))
        return cooling->until == std::get<PinTooManyRecently>(b).until;
    return true;
}

} // namespace

// Every candidate of the PIN's length is hashed, a match or not.
TEST_P(PinIdentifyTest, findsTheOneOperatorOfThePin)
{
    const IdentifyCase &identify = GetParam();
    const PinOutcome outcome
        = awaitTask(signIn.identify(identify.assetId, QString::fromLatin1(identify.pin)));
    EXPECT_TRUE(sameOutcome(outcome, identify.outcome)) << "outcome " << outcome.index();
    EXPECT_EQ(log->started, identify.hashed);
    EXPECT_EQ(attempts().unreported, identify.recorded);
}

// Ben and Dee both have six digits, so a six-digit PIN costs two hashes on this asset, right or
// wrong. Five digits match no one's length: nothing is hashed, yet it counts as a wrong PIN. An
// asset without operators, a right PIN of a locked operator and a PIN that two operators share are
// not counted. Dee's lock shows up only after hashing, because identify() has to find out whose
// PIN it is first.
INSTANTIATE_TEST_SUITE_P(
    Identify, PinIdentifyTest,
    ::testing::Values(
        IdentifyCase {"fourDigits", kAsset, "4821", PinAccepted {{41, {}}}, 1, 0},
        IdentifyCase {"sixDigitsTestsBothOfThatLength", kAsset, "730514", PinAccepted {{42, {}}}, 2,
                      0},
        IdentifyCase {"twelveDigits", kAsset, "908172635401", PinAccepted {{43, {}}}, 1, 0},
        IdentifyCase {"wrongPin", kAsset, "730515", PinNotRecognised {}, 2, 1},
        IdentifyCase {"noCandidateOfThatLength", kAsset, "12345", PinNotRecognised {}, 0, 1},
        IdentifyCase {"nobodyForTheAsset", 99, "4821", PinEntryGone {}, 0, 0},
        IdentifyCase {"lockedOperator", kAsset, "246810", PinLocked {}, 2, 0},
        IdentifyCase {"twoOperatorsShareThePin", kSharedPinAsset, "555123",
                      PinCheckUnavailable {QString::fromUtf8(PinSignIn::kAmbiguousPin)}, 2, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PinSignInTest, acceptedOperatorCarriesTheDisplayName)
{
    const PinOutcome outcome = awaitTask(signIn.identify(kAsset, QStringLiteral("730514")));
    ASSERT_TRUE(std::holds_alternative<PinAccepted>(outcome));
    EXPECT_EQ(std::get<PinAccepted>(outcome).kioskOperator.displayName, QStringLiteral("ben"));
}

// All hashes of one identify are handed to the pool at once.
TEST_F(PinSignInTest, identifyStartsEveryCandidateBeforeAnyEnds)
{
    // Has to be in place before identify() is called, since a check takes the gate that is current
    // when it starts.
    log->gate = Latch<void>::create();
    auto running = signIn.identify(kAsset, QStringLiteral("730514"));
    // Two candidates have six digits. If the second check waited for the first to end, started
    // would stay at 1 behind the closed gate and this wait would fail.
    ASSERT_TRUE(awaitCondition([&] { return log->started == 2; }));
    EXPECT_EQ(log->finished, 0);
    log->gate->complete();
    EXPECT_TRUE(std::holds_alternative<PinAccepted>(awaitTask(std::move(running))));
}

TEST_F(PinSignInTest, operatorsChangedWhileHashingLeaveNoOneSignedIn)
{
    for (const bool sameSnapshot : {false, true}) {
        // Back to zero so that the hook, which runs on the first check, fires again in the second
        // round.
        log->started = 0;
        log->onFirstCheck = [this, sameSnapshot] {
            QList<PinEntry> changed = operators(clock->now());
            changed[1].pinHash = pin_hashes::kAda4821;
            // The replacement starts when the call is made, as QCoro tasks do, and goes on without
            // being awaited. Waiting for it here is not possible, since the hook is an ordinary
            // function called from inside a check.
            auto replace = vault->replaceEntries(
                sameSnapshot ? operators(clock->now()).mid(2) : changed, [] { return true; },
                sameSnapshot ? QStringLiteral("s1") : QStringLiteral("s2"));
            Q_UNUSED(replace);
        };
        const PinOutcome outcome = awaitTask(signIn.identify(kAsset, QStringLiteral("730514")));
        // A match against operators that have since changed signs no one in, and it does not count
        // as a wrong PIN either.
        EXPECT_TRUE(std::holds_alternative<PinEntryGone>(outcome)) << sameSnapshot;
        EXPECT_EQ(attempts().unreported, 0) << sameSnapshot;
    }
}

TEST_F(PinSignInTest, fifthWrongPinCoolsDownAndTwentiethStops)
{
    const PinEntry ada = operators(clock->now())[0];
    for (int wrong = 1; wrong <= 20; ++wrong) {
        // Taken before the attempt, because the cool-down is expected to end 60 seconds after it.
        const QDateTime at = clock->now();
        const PinOutcome outcome = awaitTask(signIn.verify(ada, QStringLiteral("0000")));
        // Tested first because 20 is also a multiple of 5, and the stop takes precedence over a
        // cool-down.
        if (wrong == 20) {
            EXPECT_TRUE(std::holds_alternative<PinScreenStopped>(outcome));
        } else if (wrong % 5 == 0) {
            ASSERT_TRUE(sameOutcome(outcome, PinTooManyRecently {at.addSecs(60)})) << wrong;
            // Refused unheard while cooling down.
            const int hashed = log->started;
            // This is Ada's right PIN, and it is refused as well. The unchanged count shows that
            // no hash was spent on it.
            EXPECT_TRUE(std::holds_alternative<PinTooManyRecently>(
                awaitTask(signIn.identify(kAsset, QStringLiteral("4821")))));
            EXPECT_EQ(log->started, hashed);
            // One second past the cool-down. Three such steps make 183 seconds, so the twenty
            // wrong PINs stay within one hour.
            clock->advance(61s);
        } else {
            ASSERT_TRUE(std::holds_alternative<PinNotRecognised>(outcome)) << wrong;
        }
    }
    EXPECT_EQ(awaitTask(signIn.lockout()), PinLockout(PinStopped {}));
    EXPECT_TRUE(std::holds_alternative<PinScreenStopped>(
        awaitTask(signIn.identify(kAsset, QStringLiteral("4821")))));
    // The stop also empties the list of operators, so the screen has no one to offer.
    EXPECT_TRUE(awaitTask(signIn.operatorsFor(kAsset)).isEmpty());
}

// An operator's own PIN between guesses ends only the short window: four
// wrong, one right, over and over, still stops the screen at the twentieth.
TEST_F(PinSignInTest, correctPinsBetweenGuessesDoNotLiftTheHourlyStop)
{
    for (int wrong = 1; wrong <= 20; ++wrong) {
        // Twenty steps make 600 seconds, well within the hour. Four wrong PINs span 90 seconds, so
        // it is the right PIN that keeps the short window from reaching five.
        clock->advance(30s);
        const PinOutcome outcome = awaitTask(signIn.identify(kAsset, QStringLiteral("0000")));
        if (wrong == 20) {
            EXPECT_TRUE(std::holds_alternative<PinScreenStopped>(outcome));
            break;
        }
        ASSERT_TRUE(std::holds_alternative<PinNotRecognised>(outcome)) << wrong;
        if (wrong % 4 == 0) {
            ASSERT_TRUE(std::holds_alternative<PinAccepted>(
                awaitTask(signIn.identify(kAsset, QStringLiteral("4821")))))
                << wrong;
        }
    }
    EXPECT_EQ(awaitTask(signIn.lockout()), PinLockout(PinStopped {}));
    EXPECT_TRUE(std::holds_alternative<PinScreenStopped>(
        awaitTask(signIn.identify(kAsset, QStringLiteral("4821")))));
}

// A wall clock set forward an hour between wrong PINs ends no window; one
// set back an hour does not stretch a cool-down past its minute.
TEST_F(PinSignInTest, wallClockJumpsMoveTheStoredDates)
{
    const PinEntry ada = operators(clock->now())[0];
    for (int wrong = 1; wrong <= 4; ++wrong) {
        awaitTask(signIn.verify(ada, QStringLiteral("0000")));
        // The wall clock jumps while no real time passes. Unless the stored dates move along, the
        // next wrong PIN would open new windows and the fifth would not cool down.
        clock->setWallBy(3600s);
    }
    EXPECT_TRUE(std::holds_alternative<PinTooManyRecently>(
        awaitTask(signIn.verify(ada, QStringLiteral("0000")))));

    // The cool-down ends 60 seconds after the fifth wrong PIN. With the clock an hour back and 61
    // seconds on, the moved date has just passed; an unmoved one would still be almost an hour
    // away.
    clock->setWallBy(-3600s);
    clock->advance(61s);
    EXPECT_EQ(awaitTask(signIn.lockout()), PinLockout(PinOpen {}));
}

TEST_F(PinSignInTest, verifyChecksTheStoredOperator)
{
    const QList<PinEntry> known = operators(clock->now());
    EXPECT_TRUE(std::holds_alternative<PinLocked>(
        awaitTask(signIn.verify(known[3], QStringLiteral("246810")))));
    // The operator is known here, so the lock is checked before hashing, unlike in identify().
    EXPECT_EQ(log->started, 0);

    // The caller's copy no longer has the hash that the vault holds, so it counts as outdated and
    // the PIN is not judged.
    PinEntry changedHash = known[0];
    changedHash.pinHash = pin_hashes::kBen730514;
    EXPECT_TRUE(std::holds_alternative<PinEntryGone>(
        awaitTask(signIn.verify(changedHash, QStringLiteral("4821")))));

    EXPECT_TRUE(std::holds_alternative<PinNotRecognised>(
        awaitTask(signIn.verify(known[0], QStringLiteral("4820")))));
    const PinOutcome accepted = awaitTask(signIn.verify(known[0], QStringLiteral("4821")));
    ASSERT_TRUE(std::holds_alternative<PinAccepted>(accepted));
    EXPECT_EQ(std::get<PinAccepted>(accepted).kioskOperator, (KioskOperator {41, {}}));
    EXPECT_EQ(attempts().soft, 0);
    // One of the four attempts counts as wrong: the locked and the outdated operator add nothing,
    // and the right PIN clears soft but not this total.
    EXPECT_EQ(attempts().unreported, 1);
}

// The vault throws when its storage fails; the sign-in turns that into a stopped screen and an
// empty list, so a keychain failure cannot be taken for an open screen.
TEST_F(PinSignInTest, vaultThatCannotBeUsedStopsTheScreen)
{
    storage.setUnavailable(true);
    EXPECT_TRUE(std::holds_alternative<PinScreenStopped>(
        awaitTask(signIn.identify(kAsset, QStringLiteral("4821")))));
    EXPECT_TRUE(std::holds_alternative<PinScreenStopped>(
        awaitTask(signIn.verify(operators(clock->now())[0], QStringLiteral("4821")))));
    EXPECT_EQ(awaitTask(signIn.lockout()), PinLockout(PinStopped {}));
    EXPECT_TRUE(awaitTask(signIn.operatorsFor(kAsset)).isEmpty());
}

TEST_F(PinSignInTest, operatorsForTheAssetByNameWhateverItsCase)
{
    PinEntry adam = entry(40, QStringLiteral("adam"), pin_hashes::kAda4821, 4);
    PinEntry unnamed = entry(39, QStringLiteral("  "), pin_hashes::kAda4821, 4);
    QList<PinEntry> stored = operators(clock->now());
    stored << adam << unnamed;
    awaitTask(vault->replaceEntries(
        stored, [] { return true; }, QStringLiteral("s2")));

    QStringList names;
    for (const PinEntry &found : awaitTask(signIn.operatorsFor(kAsset)))
        names << found.displayName();
    // A case-sensitive sort would put Cy and Dee ahead of adam and ben. The blank name is sorted
    // by its substitute, "Operator 39", and Eve and Fay are absent because they belong to the
    // other asset.
    EXPECT_EQ(
        names,
        (QStringList {QStringLiteral("Ada"), QStringLiteral("adam"), QStringLiteral("ben"),
                      QStringLiteral("Cy"), QStringLiteral("Dee"), QStringLiteral("Operator 39")}));
}
