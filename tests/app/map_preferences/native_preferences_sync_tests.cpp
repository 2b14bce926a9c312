/*
 * Runs whole sync rounds between devices and the demo platform, and checks that both sides end up
 * with the same data and that nothing queued is lost. Changes are first written to a device's own
 * file by applyChanges; refresh then exchanges them with the platform and sets the status. Tests
 * steer the outcome through the order of refreshes, through switches on the platform's state, or
 * by altering the stored file. They then compare three views of the result: the device's entries
 * and status, the raw file, and what the platform received.
 */
#include "app/map_preferences/native_preferences_exception.h"
#include "tests/app/map_preferences/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

namespace {

// Devices that save a view under this same id edit one shared item, which is what lets their
// changes replace each other or collide.
const QString kViewId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
constexpr qint64 kSignedInUser = DemoPlatformFixture::kDemoManagerId;

// Sorted, so the comparisons don't depend on the order in which the sync returns its entries.
QStringList favouriteKeys(NativePreferencesSync &sync)
{
    QStringList keys;
    for (const NativePreferenceEntry &entry : awaitTask(sync.entries(QStringLiteral("favourite"))))
        keys.append(entry.key);
    keys.sort();
    return keys;
}

// Reads the first view, which is enough because the tests use a single view id. Without a view the
// result is a null string.
QString viewName(NativePreferencesSync &sync)
{
    const QList<NativePreferenceEntry> views = awaitTask(sync.entries(QStringLiteral("view")));
    return views.isEmpty() ? QString() : views.first().value->value(u"name").toString();
}

QJsonObject storedFile(const SyncDevice &device)
{
    QFile file(device.filePath());
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Pulls go through to the real transport. A push throws before reaching it, so the platform
// receives nothing while the device has already prepared its file for sending.
QCoro::Task<QJsonObject> refusePush(NativePreferencesSync::Fetcher real, QString cursor,
                                    std::optional<QJsonArray> operations)
{
    if (operations)
        throw std::runtime_error("the process ended before the push left");
    QJsonObject reply = co_await real(cursor, operations);
    co_return reply;
}

} // namespace

class NativePreferencesSyncTest : public DemoPlatformTest
{
protected:
    // The demo platform lives in the test process, so a test can set its switches and read its
    // accounts directly instead of through requests.
    static DemoNativePreferences &platform()
    {
        return demo().state().feature<DemoNativePreferences>();
    }
};

TEST_F(NativePreferencesSyncTest, TwoDevicesConvergeAfterEditsOnBoth)
{
    SyncDevice laptop(demo());
    SyncDevice desk(demo());
    awaitTask(laptop.sync->applyChanges(
        {favourite(QStringLiteral("1001")), view(kViewId, QStringLiteral("Depot"))}));
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Pending);
    EXPECT_EQ(laptop.sync->status().pending, 2);
    awaitTask(desk.sync->applyChanges({favourite(QStringLiteral("1002"))}));
    // The laptop goes first, so the desk's refresh already brings in favourite 1001 and the view.
    // The desk's next edits then build on the current versions, which is why no conflict is
    // expected at the end.
    awaitTask(laptop.sync->refresh());
    awaitTask(desk.sync->refresh());
    EXPECT_EQ(desk.sync->status().state, NativePreferencesSyncState::Synced);
    // Unmarks a favourite and renames a view that came from the other device, covering a deletion
    // and an overwrite in one round.
    awaitTask(desk.sync->applyChanges(
        {favourite(QStringLiteral("1001"), false), view(kViewId, QStringLiteral("Yard"))}));
    awaitTask(desk.sync->refresh());
    // The laptop has nothing left to send and just picks up the desk's edits.
    awaitTask(laptop.sync->refresh());

    // 1001 was removed by the desk, which leaves 1002 on both devices.
    const QStringList expected {QStringLiteral("account:1002")};
    EXPECT_EQ(favouriteKeys(*laptop.sync), expected);
    EXPECT_EQ(favouriteKeys(*desk.sync), expected);
    EXPECT_EQ(viewName(*laptop.sync), QStringLiteral("Yard"));
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Synced);
    EXPECT_EQ(laptop.sync->status().conflicts, 0);
    // The deletion stays as a tombstone at its revision.
    EXPECT_TRUE(platform()
                    .account(kSignedInUser)
                    .items.value(QStringLiteral("favourite|account:1001"))
                    .deleted);
}

TEST_F(NativePreferencesSyncTest, AConflictKeepsThePlatformsValueAndIsToldInEveryLaterRound)
{
    SyncDevice laptop(demo());
    SyncDevice desk(demo());
    awaitTask(laptop.sync->applyChanges({view(kViewId, QStringLiteral("Depot"))}));
    awaitTask(laptop.sync->refresh());
    awaitTask(desk.sync->refresh());
    // Both devices have now seen "Depot" and rename it without seeing each other's edit, so the
    // second upload is based on an outdated version.
    awaitTask(laptop.sync->applyChanges({view(kViewId, QStringLiteral("Laptop's name"))}));
    awaitTask(desk.sync->applyChanges({view(kViewId, QStringLiteral("Desk's name"))}));
    // The order decides the winner: the laptop uploads first and its name is accepted, and the
    // desk's push then meets a newer version.
    awaitTask(laptop.sync->refresh());
    awaitTask(desk.sync->refresh());

    // The desk gives up its own name for the platform's. That is a finished outcome, so the state
    // is synced with one conflict counted.
    EXPECT_EQ(viewName(*desk.sync), QStringLiteral("Laptop's name"));
    EXPECT_EQ(desk.sync->status().state, NativePreferencesSyncState::Synced);
    EXPECT_EQ(desk.sync->status().conflicts, 1);
    EXPECT_EQ(desk.sync->status().message,
              QStringLiteral("Another device changed a saved item. Its latest version was kept."));
    // A later round without conflicts of its own still tells of it.
    awaitTask(desk.sync->refresh());
    EXPECT_EQ(desk.sync->status().state, NativePreferencesSyncState::Synced);
    EXPECT_EQ(desk.sync->status().conflicts, 1);
    EXPECT_EQ(desk.sync->status().message,
              QStringLiteral("Another device changed a saved item. Its latest version was kept."));
    // The laptop, whose edit was accepted, keeps its name.
    EXPECT_EQ(viewName(*laptop.sync), QStringLiteral("Laptop's name"));
}

TEST_F(NativePreferencesSyncTest,
       AProcessEndedBetweenTheWriteAndThePushLosesNothingAndSendsNothingTwice)
{
    SyncDevice laptop(demo());
    const NativePreferencesSync::Fetcher real = LiveMapAccountSyncs::transport(laptop.api.get());
    // Reopened with a transport that blocks pushes, which stands for a process ending after the
    // file was written.
    laptop.reopen(demo(), kSignedInUser,
                  [real](QString cursor, std::optional<QJsonArray> operations) {
                      return refusePush(real, std::move(cursor), std::move(operations));
                  });
    awaitTask(laptop.sync->applyChanges({favourite(QStringLiteral("1001"))}));
    awaitTask(laptop.sync->refresh());
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Unavailable);
    const QJsonObject pending = storedFile(laptop).value(u"outbox").toArray().first().toObject();
    // The file already says sent although nothing left. After a restart the device can't tell the
    // two cases apart, so it has to send again under the same op_id.
    EXPECT_TRUE(pending.value(u"sent").toBool());
    const QString opId = pending.value(u"operation").toObject().value(u"op_id").toString();

    // After the restart the platform takes the change, but its answer is lost.
    laptop.reopen(demo());
    // Makes the platform drop one answer after accepting the change. To the device this looks like
    // a failure, so the change remains queued.
    platform().loseReplies = 1;
    awaitTask(laptop.sync->refresh());
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Unavailable);
    EXPECT_EQ(laptop.sync->status().pending, 1);
    awaitTask(laptop.sync->refresh());

    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Synced);
    // The platform got the operation twice under one op_id, while its revision rose just once. The
    // repeated op_id is what lets it recognise the second push.
    EXPECT_EQ(platform().receivedOpIds, (QStringList {opId, opId}));
    EXPECT_EQ(platform().account(kSignedInUser).revision, 1);
    EXPECT_EQ(favouriteKeys(*laptop.sync), QStringList {QStringLiteral("account:1001")});
}

TEST_F(NativePreferencesSyncTest, AnUnreadableFileIsKeptAndEveryActionFailsUntilItIsRepaired)
{
    // Puts the favourite on the platform first, so that the laptop's later deletion concerns an
    // item that exists there.
    platform().put(kSignedInUser, QStringLiteral("favourite"), QStringLiteral("account:1005"),
                   favouriteValue(QStringLiteral("1005")));
    SyncDevice laptop(demo());
    awaitTask(laptop.sync->refresh());
    // Unmarked offline: the deletion exists only in this file.
    awaitTask(laptop.sync->applyChanges({favourite(QStringLiteral("1005"), false)}));
    QFile file(laptop.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The intact bytes are kept for the repair at the end.
    const QByteArray whole = file.readAll();
    file.close();
    // Half of a JSON object lacks its closing brace, so it can't be parsed.
    const QByteArray broken = whole.left(whole.size() / 2);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(broken);
    file.close();

    // A refresh reports the unreadable file through the status, while entries and applyChanges
    // below throw to their caller.
    awaitTask(laptop.sync->refresh());
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Unavailable);
    const QString reason = QStringLiteral("Invalid saved map sync data.");
    try {
        awaitTask(laptop.sync->entries(QStringLiteral("favourite")));
        ADD_FAILURE() << "read an unreadable file";
    } catch (const NativePreferencesFormatException &error) {
        EXPECT_EQ(error.message(), reason);
    }
    try {
        awaitTask(laptop.sync->applyChanges({favourite(QStringLiteral("1006"))}));
        ADD_FAILURE() << "queued over an unreadable file";
    } catch (const NativePreferencesFormatException &error) {
        EXPECT_EQ(error.message(), reason);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed actions must leave the broken bytes exactly as they were; an overwrite would
    // destroy the queued deletion.
    EXPECT_EQ(file.readAll(), broken);
    file.close();
    // The file isn't set aside under another name either, so it can be repaired in place.
    EXPECT_FALSE(QFile::exists(laptop.filePath() + QStringLiteral(".corrupt")));
    // The item still stands on the platform, as the deletion couldn't be read and therefore wasn't
    // sent.
    EXPECT_FALSE(platform()
                     .account(kSignedInUser)
                     .items.value(QStringLiteral("favourite|account:1005"))
                     .deleted);

    // Repaired, the queued deletion goes up.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole);
    file.close();
    // The same sync object recovers by reading the file again; it needs no reopening.
    awaitTask(laptop.sync->refresh());
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Synced);
    EXPECT_TRUE(platform()
                    .account(kSignedInUser)
                    .items.value(QStringLiteral("favourite|account:1005"))
                    .deleted);
}

TEST_F(NativePreferencesSyncTest, PagesRejectionsAndFailuresShowInTheStatus)
{
    for (int i = 0; i < 3; ++i)
        platform().put(kSignedInUser, QStringLiteral("favourite"),
                       QStringLiteral("account:%1").arg(1001 + i),
                       favouriteValue(QString::number(1001 + i)));
    // Three stored items at two per page take two pages, so the round must follow the cursor to
    // get 1003.
    platform().pageSize = 2;
    // The platform will refuse 1010 but accept 1011, which gives one push with mixed results.
    platform().unavailable.insert(QStringLiteral("favourite|account:1010"));
    SyncDevice laptop(demo());
    awaitTask(laptop.sync->applyChanges(
        {favourite(QStringLiteral("1010")), favourite(QStringLiteral("1011"))}));
    awaitTask(laptop.sync->refresh());
    // The three pulled items and the accepted 1011 remain. The refused 1010 is gone from the
    // device, and the round still counts as synced.
    EXPECT_EQ(favouriteKeys(*laptop.sync),
              (QStringList {"account:1001", "account:1002", "account:1003", "account:1011"}));
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Synced);
    // A refused item is never imported again.
    awaitTask(laptop.sync->importLegacyBatch({favourite(QStringLiteral("1010"))}));
    EXPECT_EQ(laptop.sync->status().pending, 0);

    // A server error keeps the new change queued: pending stays at 1 and the message promises a
    // retry.
    platform().failureStatus = 500;
    awaitTask(laptop.sync->applyChanges({favourite(QStringLiteral("1012"))}));
    awaitTask(laptop.sync->refresh());
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Unavailable);
    EXPECT_EQ(laptop.sync->status().pending, 1);
    EXPECT_EQ(laptop.sync->status().message,
              QStringLiteral("Account sync is unavailable. Saved local changes will retry."));

    laptop.sync->dispose();
    // After closing, reading gives an empty list, while a change throws, since dropping it
    // silently would lose the user's edit.
    EXPECT_TRUE(awaitTask(laptop.sync->entries(QStringLiteral("favourite"))).isEmpty());
    try {
        awaitTask(laptop.sync->applyChanges({favourite(QStringLiteral("1013"))}));
        ADD_FAILURE() << "a closed sync took a change";
    } catch (const NativePreferencesStateException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Map sync account is closed."));
    }
}

TEST_F(NativePreferencesSyncTest, ASessionThePlatformEndedSendsNothingAndKeepsTheChange)
{
    SyncDevice laptop(demo());
    awaitTask(laptop.sync->refresh());
    ASSERT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Synced);
    awaitTask(laptop.sync->applyChanges({favourite(QStringLiteral("1001"))}));
    // Ended on the platform's side alone; the device learns of it when its next request is
    // refused.
    demo().state().endSession(laptop.session);
    awaitTask(laptop.sync->refresh());
    EXPECT_EQ(laptop.sync->status().state, NativePreferencesSyncState::Unavailable);
    EXPECT_EQ(laptop.sync->status().pending, 1);
    // No operation reached the platform, so the change waits in the outbox instead of being lost
    // or half applied.
    EXPECT_TRUE(platform().receivedOpIds.isEmpty());
}

TEST_F(NativePreferencesSyncTest, LegacyItemsGetTheSameOpIdOnEveryDevice)
{
    const QString ns = QStringLiteral("https://fleet.example|7");
    const QJsonObject value = favouriteValue(QStringLiteral("42"));
    // The id is derived from namespace, kind, key and value rather than drawn at random, so two
    // devices importing the same old item produce the same operation.
    const QString id = NativePreferencesSync::legacyOperationId(
        ns, QStringLiteral("favourite"), QStringLiteral("account:42"), value);
    EXPECT_EQ(id,
              NativePreferencesSync::legacyOperationId(ns, QStringLiteral("favourite"),
                                                       QStringLiteral("account:42"), value));
    // Index 14 of a written UUID follows 8 digits, a hyphen, 4 digits and another hyphen, and
    // holds the version. Version 5 is the kind computed from a name by hashing.
    EXPECT_EQ(id.mid(14, 1), QStringLiteral("5"));
    // An origin with plain http is refused in the constructor, before a sync object exists.
    EXPECT_THROW(NativePreferencesSync(QUrl(QStringLiteral("http://fleet.example")), 7,
                                       QUrl(QStringLiteral("http://fleet.example")), {}, {}),
                 NativePreferencesFormatException);
}
