/*
 * Covers PinVaultContents, which turns the stored JSON into entries, snapshot and attempts, and
 * PinVault, which wraps each change in a read, a change and a write of that text. The first tests
 * parse text directly. The next group runs a vault over a storage that counts writes, so that
 * needless ones show. The last group uses the real keychain to check that vaults on separate
 * connections take turns and that the state outlives the objects. Operators and attempts share one
 * stored text, so the tests keep checking that a change to one leaves the other as intended.
 */
#include "app/kiosk/pin/pin_vault.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// Has to be the key PinVault itself uses, or the clean-up around the keychain tests would remove
// nothing.
const QString kVaultKey = QStringLiteral("corvessen.pin_vault");
const QDateTime kNow(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);

// Leaves pinLength and lockedUntil at their defaults, as the vault stores them without judging
// them.
PinEntry entry(qint64 id, QString hash, QList<qint64> assets = {7})
{
    PinEntry made;
    made.websiteUserId = id;
    made.fullName = QStringLiteral("Operator name %1").arg(id);
    made.pinHash = std::move(hash);
    made.assetIds = std::move(assets);
    return made;
}

// For replacements that are to go through: the vault asks this callback whether the new operators
// are still current before it writes.
std::function<bool()> always()
{
    return [] { return true; };
}

// Counts the writes that reach the store.
class CountingStorage : public MemorySecureStorage
{
public:
    QCoro::Task<> write(QString key, QString value) override
    {
        // Counted before the call is passed on, so a write that then fails is included.
        ++writes;
        return MemorySecureStorage::write(std::move(key), std::move(value));
    }
    int writes = 0;
};

struct ReadCase
{
    const char *name;
    const char *text;
    std::optional<QString> snapshot;
    std::vector<qint64> entryIds;
    qint64 soft;
};

class PinVaultReadingTest : public ::testing::TestWithParam<ReadCase>
{
};

} // namespace

// Damage shows in the snapshot as well as in the entries: a text that is rejected as a whole gives
// no snapshot, no entries and no attempts.
TEST_P(PinVaultReadingTest, storedTextReadsTolerantly)
{
    const ReadCase &read = GetParam();
    const PinVaultContents contents = PinVaultContents::fromText(QString::fromUtf8(read.text));
    EXPECT_EQ(contents.snapshot, read.snapshot);
    std::vector<qint64> ids;
    for (const PinEntry &stored : contents.entries)
        ids.push_back(stored.websiteUserId);
    EXPECT_EQ(ids, read.entryIds);
    EXPECT_EQ(contents.attempts.soft, read.soft);
}

// Both macros join neighbouring string literals, so their arguments have to be literals. ENTRY
// adds its argument after the hash, which is why extra fields begin with a comma.
#define ENTRY(extra) R"({"website_user_id": 5, "pin_hash": "h5")" extra "}"
#define VAULT(entries, attempts)                                                                   \
    R"({"v": 1, "snapshot": "s1", "entries": [)" entries R"(], "attempts": )" attempts "}"

// Two kinds of damage are told apart. A wrong type in the snapshot, the entries list, the attempts
// or an entry's name or PIN length empties the whole vault, even with a good entry beside it. An
// entry that is no object, or lacks a whole-number id or a non-empty hash, is skipped alone: of
// the six in the last case, only 5 remains. Attempts that are null or lack fields count as zero.
INSTANTIATE_TEST_SUITE_P(
    Reading, PinVaultReadingTest,
    ::testing::Values(
        ReadCase {"empty", "", std::nullopt, {}, 0},
        ReadCase {"notJson", "{\"snapshot\": ", std::nullopt, {}, 0},
        ReadCase {"topLevelArray", "[]", std::nullopt, {}, 0},
        ReadCase {"whole", VAULT(ENTRY(""), R"({"soft": 2})"), QStringLiteral("s1"), {5}, 2},
        ReadCase {"snapshotNumber",
                  R"({"snapshot": 4, "entries": [)" ENTRY("") "]}",
                  std::nullopt,
                  {},
                  0},
        ReadCase {"entriesObject", R"({"snapshot": "s1", "entries": {}})", std::nullopt, {}, 0},
        ReadCase {"attemptsArray", VAULT(ENTRY(""), "[]"), std::nullopt, {}, 0},
        ReadCase {"attemptsNull", VAULT(ENTRY(""), "null"), QStringLiteral("s1"), {5}, 0},
        ReadCase {"attemptCountText", VAULT(ENTRY(""), R"({"soft": "2"})"), std::nullopt, {}, 0},
        ReadCase {"attemptDateNumber",
                  VAULT(ENTRY(""), R"({"soft": 1, "soft_since": 3})"),
                  std::nullopt,
                  {},
                  0},
        ReadCase {"attemptWipedText", VAULT(ENTRY(""), R"({"wiped": "yes"})"), std::nullopt, {}, 0},
        ReadCase {"attemptsMissingFields", VAULT(ENTRY(""), "{}"), QStringLiteral("s1"), {5}, 0},
        ReadCase {"fullNameNumber", VAULT(ENTRY(R"(, "full_name": 3)"), "{}"), std::nullopt, {}, 0},
        ReadCase {
            "pinLengthText", VAULT(ENTRY(R"(, "pin_length": "6")"), "{}"), std::nullopt, {}, 0},
        ReadCase {"entriesSkipped",
                  VAULT(R"(3, {"pin_hash": "h"}, {"website_user_id": 6}, {"website_user_id": 7,
                  "pin_hash": ""}, {"website_user_id": "8", "pin_hash": "h"},
                  {"website_user_id": 9.5, "pin_hash": "h"}, )" ENTRY(""),
                        "{}"),
                  QStringLiteral("s1"),
                  {5},
                  0}),
    [](const auto &info) { return std::string(info.param.name); });

// A null snapshot means none and keeps the entries, where a number would empty the vault. The same
// holds for dates: text that is not a date reads as no date. Of the asset ids, the text "8" and
// the fraction 9.5 are dropped, and a plain 4 in place of the list gives an empty list.
TEST(PinVaultContentsTest, entryFieldsReadWithTheirDefaultsAndRoundTrip)
{
    const PinVaultContents contents = PinVaultContents::fromText(QStringLiteral(
        R"({"snapshot": null, "entries": [{"website_user_id": 5, "pin_hash": "h5",
        "locked_until": "soon", "asset_ids": [7, "8", 9.5, 10]}, {"website_user_id": 6,
        "pin_hash": "h6", "full_name": "  Bea  ", "pin_length": 12,
        "locked_until": "2026-03-02T09:00:00.123456+01:00", "asset_ids": 4}],
        "attempts": {"soft": 1, "soft_since": "2026-03-02T08:00:00Z", "cool_until": "later",
        "unreported": 3}})"));
    ASSERT_EQ(contents.entries.size(), 2);
    const PinEntry &first = contents.entries[0];
    EXPECT_EQ(first.fullName, QString());
    EXPECT_EQ(first.displayName(), QStringLiteral("Operator 5"));
    EXPECT_EQ(first.pinLength, 6);
    EXPECT_EQ(first.lockedUntil, std::nullopt);
    EXPECT_EQ(first.assetIds, (QList<qint64> {7, 10}));
    const PinEntry &second = contents.entries[1];
    EXPECT_EQ(second.displayName(), QStringLiteral("Bea"));
    EXPECT_EQ(second.pinLength, 12);
    // 09:00 at an offset of +01:00 is 08:00 UTC, and the microseconds .123456 are cut to .123.
    EXPECT_EQ(second.lockedUntil, QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0, 123), Qt::UTC));
    EXPECT_TRUE(second.assetIds.isEmpty());
    EXPECT_EQ(contents.attempts.softSince, kNow);
    EXPECT_EQ(contents.attempts.coolUntil, std::nullopt);
    EXPECT_EQ(contents.attempts.unreported, 3);
    EXPECT_FALSE(contents.attempts.wiped);

    // Writes the UTC form with milliseconds, so a second reading gives equal dates and the round
    // trip loses nothing further.
    const QString text = contents.toText();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("locked_until":"2026-03-02T08:00:00.123Z")")))
        << text.toStdString();
    const PinVaultContents again = PinVaultContents::fromText(text);
    EXPECT_EQ(again.entries, contents.entries);
    EXPECT_EQ(again.attempts, contents.attempts);
    EXPECT_EQ(again.snapshot, std::nullopt);
    // The text form shows the id alone, so an entry that is printed gives away neither name nor
    // hash.
    EXPECT_EQ(first.toString(), QStringLiteral("PinEntry(5)"));
}

// storage comes before vault because the vault is built on its address.
class PinVaultTest : public ::testing::Test
{
protected:
    CountingStorage storage;
    PinVault vault {&storage};

    // The assertion ends just this helper when it fails; the calling test goes on.
    void fillWith(QList<PinEntry> entries, QString snapshot = QStringLiteral("s1"))
    {
        ASSERT_TRUE(awaitTask(vault.replaceEntries(entries, always(), snapshot)));
    }
};

// When the callback says no, the result is false and nothing is written. When it says yes, entries
// and snapshot are replaced together, while the wrong PIN recorded earlier stays in the counts.
TEST_F(PinVaultTest, replaceEntriesKeepsAttemptsAndAsksStillCurrentFirst)
{
    fillWith({entry(1, QStringLiteral("h1"))});
    awaitTask(vault.recordFailure(kNow, 0ms));
    const int writes = storage.writes;

    EXPECT_FALSE(awaitTask(vault.replaceEntries(
        {entry(2, QStringLiteral("h2"))}, [] { return false; }, QStringLiteral("s2"))));
    EXPECT_EQ(storage.writes, writes);

    fillWith({entry(2, QStringLiteral("h2"))}, QStringLiteral("s2"));
    const PinVaultContents contents = awaitTask(vault.read());
    EXPECT_EQ(contents.snapshot, QStringLiteral("s2"));
    ASSERT_EQ(contents.entries.size(), 1);
    EXPECT_EQ(contents.entries[0].websiteUserId, 2);
    EXPECT_EQ(contents.attempts.soft, 1);
    EXPECT_EQ(contents.attempts.unreported, 1);
}

TEST_F(PinVaultTest, filledFromNeedsAServerTimeEqualToTheSnapshot)
{
    // The vault has no snapshot yet and the server time is missing too; two missing values must
    // not count as equal.
    EXPECT_FALSE(awaitTask(vault.filledFrom(std::nullopt)));
    fillWith({entry(1, QStringLiteral("h1"))});
    EXPECT_TRUE(awaitTask(vault.filledFrom(QStringLiteral("s1"))));
    EXPECT_FALSE(awaitTask(vault.filledFrom(QStringLiteral("s0"))));
    EXPECT_FALSE(awaitTask(vault.filledFrom(std::nullopt)));
}

TEST_F(PinVaultTest, twentiethWrongPinDropsOperatorsAndSnapshotOnce)
{
    fillWith({entry(1, QStringLiteral("h1"))});
    // Steps of 100 seconds keep the short window at three wrong PINs, so the hourly limit alone
    // causes the stop. The twentieth comes at 1900.
    PinAttempts attempts;
    for (int i = 0; i < 20; ++i)
        attempts = awaitTask(vault.recordFailure(kNow.addSecs(i * 100), 0ms));
    EXPECT_TRUE(attempts.wiped);
    PinVaultContents contents = awaitTask(vault.read());
    EXPECT_TRUE(contents.entries.isEmpty());
    EXPECT_EQ(contents.snapshot, std::nullopt);
    EXPECT_FALSE(awaitTask(vault.filledFrom(QStringLiteral("s1"))));

    // A sync within the hour brings the operators back; the screen stays
    // stopped until the hour has passed.
    fillWith({entry(1, QStringLiteral("h1"))}, QStringLiteral("s2"));
    // replaceEntries() has cleared the wiped mark, so the stop now rests on the hourly count
    // alone. That hour began with the first wrong PIN at kNow, hence open at exactly 3600.
    contents = awaitTask(vault.read());
    EXPECT_EQ(contents.attempts.lockout(kNow.addSecs(2000)), PinLockout(PinStopped {}));
    EXPECT_EQ(contents.attempts.lockout(kNow.addSecs(3600)), PinLockout(PinOpen {}));
}

TEST_F(PinVaultTest, markReportedNeverGoesBelowZero)
{
    for (int i = 0; i < 3; ++i)
        awaitTask(vault.recordFailure(kNow, 0ms));
    // Two of three leaves one; reporting five more stops at zero, where a plain subtraction would
    // give minus four.
    awaitTask(vault.markReported(2));
    EXPECT_EQ(awaitTask(vault.read()).attempts.unreported, 1);
    awaitTask(vault.markReported(5));
    EXPECT_EQ(awaitTask(vault.read()).attempts.unreported, 0);
}

TEST_F(PinVaultTest, settleWritesOnlyWhenADateMoves)
{
    awaitTask(vault.recordFailure(kNow, 0ms));
    // The failure itself was a write, so the count is taken after it.
    const int writes = storage.writes;
    // Ten seconds pass without a clock jump: no date changes, and a mere check of the lockout
    // costs no keychain write.
    awaitTask(vault.settle(kNow.addSecs(10), 0ms));
    EXPECT_EQ(storage.writes, writes);

    // A shift of 5 moves the window start to 5, below the cap at now, which is 10. The returned
    // contents and the stored ones have to agree.
    const PinVaultContents settled = awaitTask(vault.settle(kNow.addSecs(10), 5s));
    EXPECT_EQ(storage.writes, writes + 1);
    EXPECT_EQ(settled.attempts.softSince, kNow.addSecs(5));
    EXPECT_EQ(awaitTask(vault.read()).attempts.softSince, kNow.addSecs(5));
}

TEST_F(PinVaultTest, successEndsTheShortWindowAndKeepsOperators)
{
    fillWith({entry(1, QStringLiteral("h1"))});
    // Four, one short of a cool-down, so that the short window still has a count to clear.
    for (int i = 0; i < 4; ++i)
        awaitTask(vault.recordFailure(kNow, 0ms));
    awaitTask(vault.recordSuccess());
    const PinVaultContents contents = awaitTask(vault.read());
    EXPECT_EQ(contents.attempts.soft, 0);
    EXPECT_EQ(contents.attempts.hard, 4);
    EXPECT_EQ(contents.attempts.unreported, 4);
    EXPECT_EQ(contents.entries.size(), 1);
    EXPECT_EQ(contents.snapshot, QStringLiteral("s1"));
}

// Clearing must not be a way out of a cool-down, so the attempts stay. The fifth wrong PIN at kNow
// still locks until 60 seconds later.
TEST_F(PinVaultTest, clearDropsOperatorsButKeepsTheAttempts)
{
    fillWith({entry(1, QStringLiteral("h1"))});
    for (int i = 0; i < 5; ++i)
        awaitTask(vault.recordFailure(kNow, 0ms));
    awaitTask(vault.clear());
    const PinVaultContents contents = awaitTask(vault.read());
    EXPECT_TRUE(contents.entries.isEmpty());
    EXPECT_EQ(contents.snapshot, std::nullopt);
    EXPECT_EQ(contents.attempts.lockout(kNow), PinLockout(PinCoolingDown {kNow.addSecs(60)}));
    EXPECT_EQ(contents.attempts.unreported, 5);
}

// A keychain that cannot answer is never an empty vault, and a failed
// operation hands the turn on.
TEST_F(PinVaultTest, unavailableKeychainFailsAndReleasesTheTurn)
{
    awaitTask(vault.recordFailure(kNow, 0ms));
    storage.setUnavailable(true);
    // The failed attempt must leave nothing behind: soft is 1 below, from the first wrong PIN
    // alone. If it kept its turn, the reads that follow would wait for it.
    EXPECT_THROW(awaitTask(vault.recordFailure(kNow, 0ms)), SecureStorageException);
    EXPECT_THROW(awaitTask(vault.read()), SecureStorageException);
    storage.setUnavailable(false);
    EXPECT_EQ(awaitTask(vault.read()).attempts.soft, 1);
    // A missing storage is accepted by the constructor and reported by the first operation, with
    // the same exception as an unavailable one.
    PinVault without(nullptr);
    EXPECT_THROW(awaitTask(without.read()), SecureStorageException);
}

// The keychain outlives the test process, so the item is removed before each test as well as
// after; an earlier run that broke off would otherwise leave its attempts in the counts.
class PinVaultKeychainTest : public ::testing::Test
{
protected:
    void SetUp() override { awaitTask(KeychainSecureStorage().remove(kVaultKey), 60s); }
    void TearDown() override { awaitTask(KeychainSecureStorage().remove(kVaultKey), 60s); }
};

// Holds a bare pointer across suspensions, so the vault has to outlive the task. Steps of 400
// exceed the short window, and six of them reach from 0 to 2000, inside one hour.
QCoro::Task<> failTimes(PinVault *vault, int times, int from)
{
    for (int i = 0; i < times; ++i)
        co_await vault->recordFailure(kNow.addSecs(from + i * 400), 0ms);
}

// Waits for each replacement before the next, so whatever other writers do in between, the last
// snapshot of this writer is the one with the highest number.
QCoro::Task<> syncTimes(PinVault *vault, int times)
{
    for (int i = 0; i < times; ++i) {
        const QList<PinEntry> entries {entry(i, QStringLiteral("h%1").arg(i))};
        co_await vault->replaceEntries(entries, always(), QStringLiteral("s%1").arg(i));
    }
}

// The tasks are already running when they arrive here, as QCoro tasks start on creation; awaiting
// them in order collects them without making them run one after another. The vector is taken by
// value so that it lives in the coroutine.
QCoro::Task<> allOf(std::vector<QCoro::Task<>> tasks)
{
    for (QCoro::Task<> &task : tasks)
        co_await task;
}

// Two vaults over two keychain connections, as sign-in and sync hold them:
// their read-change-write cycles run in turn, so no wrong PIN is lost.
TEST_F(PinVaultKeychainTest, interleavedWritersLoseNothing)
{
    KeychainSecureStorage signInStorage;
    KeychainSecureStorage syncStorage;
    PinVault signIn(&signInStorage);
    PinVault sync(&syncStorage);

    // Two writers share the sign-in vault and one uses the other connection. Twelve wrong PINs
    // stay below twenty, so no stop wipes the operators that the sync writes.
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(failTimes(&signIn, 6, 0));
    tasks.push_back(syncTimes(&sync, 4));
    tasks.push_back(failTimes(&signIn, 6, 10));
    awaitTask(allOf(std::move(tasks)), 120s);

    // Read through a third vault, so the result comes from the keychain. A lost update would show
    // as fewer than 12 wrong PINs or an older snapshot than s3.
    const PinVaultContents contents = awaitTask(PinVault(&syncStorage).read(), 60s);
    EXPECT_EQ(contents.attempts.unreported, 12);
    EXPECT_EQ(contents.attempts.hard, 12);
    EXPECT_EQ(contents.snapshot, QStringLiteral("s3"));
    ASSERT_EQ(contents.entries.size(), 1);
    EXPECT_EQ(contents.entries[0].websiteUserId, 3);
}

// A restart and the start-up's clean-up leave the cool-down in force.
TEST_F(PinVaultKeychainTest, coolDownSurvivesARestart)
{
    {
        // The inner block destroys the vault and its storage, which leaves the keychain as the one
        // place the cool-down can come from.
        KeychainSecureStorage storage;
        PinVault vault(&storage);
        awaitTask(
            vault.replaceEntries({entry(1, QStringLiteral("h1"))}, always(), QStringLiteral("s1")),
            60s);
        // Wrong PINs at 0 to 4 seconds; the fifth, at 4, sets the end of the cool-down to 64.
        for (int i = 0; i < 5; ++i)
            awaitTask(vault.recordFailure(kNow.addSecs(i), 0ms), 60s);
    }
    KeychainSecureStorage storage;
    PinVault vault(&storage);
    awaitTask(vault.clear(), 60s);
    const PinVaultContents contents = awaitTask(vault.read(), 60s);
    EXPECT_TRUE(contents.entries.isEmpty());
    EXPECT_EQ(contents.attempts.lockout(kNow.addSecs(30)),
              PinLockout(PinCoolingDown {kNow.addSecs(64)}));
    EXPECT_EQ(contents.attempts.unreported, 5);
}
