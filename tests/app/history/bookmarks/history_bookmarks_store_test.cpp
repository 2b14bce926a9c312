// The bookmarks store on temp folders: the value's rules, the file's groups,
// order, caps and checks (a bad file is kept), the serial chain after a
// failure, and the account's sync carrying a bookmark to another device.
#include "app/history/bookmarks/history_bookmarks_store.h"
#include "app/history/records/gauge_time.h"
#include "tests/app/map_preferences/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Tests bookmarks at three levels: the single value with its text and time rules, the store's JSON
// file in a temporary folder, and two stores that exchange a bookmark through the demo platform.
// Store calls are coroutine tasks, which awaitTask runs to their end and failureOf turns into an
// error message to compare. BookmarksStoreTest works out the file's path by itself, so a test can
// plant a file before the store reads it and inspect what the store wrote. Its store has no sync;
// the last test builds its own stores on two devices of one account.
const QString kNamespace = u"https://demo.corvessen.test|7"_s;
const QString kUnreadable
    = u"Local history bookmarks could not be read. The existing file has been kept."_s;
const QString kTooMany
    = u"This account has too many local bookmarks. Remove an old bookmark first."_s;

// The text has to be one that gaugeTime can read, since the result is dereferenced unchecked.
HistoryInstant at(const QString &iso)
{
    return *gaugeTime(iso);
}

// The note stays empty and the label fixed, as the tests tell bookmarks apart by id, asset, time
// and title. The constructor checks its values, so a time the rules refuse throws from here.
HistoryBookmark bookmarkOf(const QString &id, const QString &assetId, const QString &time,
                           const QString &title = u"Stop"_s)
{
    return HistoryBookmark(id, assetId, u"Truck 7"_s, title, QString(), at(time));
}

// Qt writes the digits in lower case, and without braces this is the form that sync keeps as it
// is. The sync test relies on that when it expects the same id on the other device.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Keeps the order of the list, so comparing titles checks the sorting too.
QStringList titlesOf(const QList<HistoryBookmark> &bookmarks)
{
    QStringList titles;
    for (const HistoryBookmark &bookmark : bookmarks)
        titles.append(bookmark.title());
    return titles;
}

// Gives the message of the AppException the task ends with, or an empty string when it succeeds,
// which matches none of the expected messages. Exceptions of other types pass through and fail the
// test. The task is taken by value, so a named one has to be moved in.
template<typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

class BookmarksStoreTest : public ::testing::Test
{
protected:
    // Builds the name independently of the store: the SHA-256 of the namespace as 64 hex digits,
    // then .json. If the store named its files differently, the tests that plant a file would no
    // longer reach it.
    QString filePath() const
    {
        const QString stem = QString::fromLatin1(
            QCryptographicHash::hash(kNamespace.toUtf8(), QCryptographicHash::Sha256).toHex());
        return folder.filePath(u"history_bookmarks/"_s + stem + u".json"_s);
    }
    // A missing file reads as empty bytes, the same as an empty one.
    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The folder is made here because a test may plant its file before the store has written
    // anything. The file is closed when the function returns, so the store then finds the whole
    // content. A failed ASSERT leaves just this function; the test itself goes on.
    void writeFile(const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(filePath()).path());
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Missing or malformed content gives an empty object, so a lookup in it fails the expectation
    // instead of crashing.
    QJsonObject document() const { return QJsonDocument::fromJson(fileBytes()).object(); }
    // The file name without .json, which the file also has to carry in its account field.
    QString hash() const { return QFileInfo(filePath()).completeBaseName(); }

    // Declared before the store, whose initialiser needs the path.
    QTemporaryDir folder;
    HistoryBookmarksStore store {[](const QString &) { return QPointer<NativePreferencesSync>(); },
                                 directoryAt(folder.path())};
};

} // namespace

TEST(HistoryBookmarkTest, textsTimesAndLimitsFollowTheFileRules)
{
    const QString time = u"2024-05-03T10:00:00.000Z"_s;
    struct Case
    {
        QString title;
        QString note;
        bool valid;
    };
    // Pairs on both sides of each limit: 120 characters of title pass and 121 fail, 2000 of note
    // pass and 2001 fail. Line feed, tab and carriage return are allowed in a note, a form feed is
    // not. In the last title the hex escape ends before the o, which is no hex digit, so the text
    // is St, the delete character, op.
    const QList<Case> cases {
        {QString(120, u'a'), QString(), true},
        {QString(121, u'a'), QString(), false},
        {u"   "_s, QString(), false},
        {u"Stop"_s, QString(2000, u'n'), true},
        {u"Stop"_s, QString(2001, u'n'), false},
        {u"Stop"_s, u"line\nnext\tcol\r"_s, true},
        {u"Stop"_s, u"form\ffeed"_s, false},
        {u"St\x7fop"_s, QString(), false},
    };
    for (const Case &c : cases) {
        // Apart from title and note the fields are valid and the same for each case, so a refusal
        // can come from those two alone.
        const QJsonObject json {{u"id"_s, u"a"_s},          {u"asset_id"_s, u"1"_s},
                                {u"asset_label"_s, u"T"_s}, {u"time"_s, time},
                                {u"title"_s, c.title},      {u"note"_s, c.note}};
        bool read = true;
        // Just the format exception counts as a refusal; another type would escape and fail the
        // test.
        try {
            HistoryBookmark::fromJson(json);
        } catch (const AccountFormatException &) {
            read = false;
        }
        EXPECT_EQ(read, c.valid) << c.title.left(10).toStdString() << c.note.left(10).toStdString();
    }
    // Returns nothing for a refused time, after checking that it was refused for its time and not
    // for another field.
    const auto timeOf = [](const QString &text) -> std::optional<HistoryBookmark> {
        try {
            return HistoryBookmark::fromJson(QJsonObject {{u"id"_s, u"a"_s},
                                                          {u"asset_id"_s, u"1"_s},
                                                          {u"asset_label"_s, u"T"_s},
                                                          {u"time"_s, text},
                                                          {u"title"_s, u"t"_s},
                                                          {u"note"_s, QString()}});
        } catch (const AccountFormatException &error) {
            EXPECT_EQ(error.message(), u"Invalid history bookmark time."_s);
            return std::nullopt;
        }
    };
    // Without a zone the moment is ambiguous and the text is refused. With +10:00 it is read as
    // 10:00 minus ten hours, which is midnight UTC.
    EXPECT_FALSE(timeOf(u"2024-05-03T10:00:00"_s));
    ASSERT_TRUE(timeOf(u"2024-05-03T10:00:00+10:00"_s));
    EXPECT_EQ(timeOf(u"2024-05-03T10:00:00+10:00"_s)->time(), at(u"2024-05-03T00:00:00Z"_s));
    // Microseconds survive the way into JSON: the 123 at the end is not rounded off to
    // milliseconds.
    EXPECT_EQ(bookmarkOf(u"a"_s, u"1"_s, u"2024-05-03T10:00:00.000123Z"_s).toJson().value(u"time"),
              u"2024-05-03T10:00:00.000123Z"_s);
    // One second before the Unix epoch is already refused.
    EXPECT_THROW(bookmarkOf(u"a"_s, u"1"_s, u"1969-12-31T23:59:59Z"_s), AccountFormatException);
}

TEST(HistoryBookmarkTest, syncIdsKeepLowerCaseUuidsAndMapOthersTheSameWayEverywhere)
{
    // Already a lower case UUID, so it comes back unchanged.
    const QString own = u"6f1c2a4e-0b7d-4c55-9a3e-1d2f3a4b5c6d"_s;
    EXPECT_EQ(HistoryBookmarksStore::_bookmarkId(kNamespace, std::nullopt, u"12"_s, own), own);
    // Not a UUID, so one is derived from the namespace, client, asset and id. Equal input has to
    // give the equal UUID, or two devices would turn one old bookmark into two.
    const QString legacy
        = HistoryBookmarksStore::_bookmarkId(kNamespace, std::nullopt, u"12"_s, u"local-1"_s);
    EXPECT_EQ(legacy,
              HistoryBookmarksStore::_bookmarkId(kNamespace, std::nullopt, u"12"_s, u"local-1"_s));
    // The client is part of the input: the same local id under client 3 becomes another bookmark.
    EXPECT_NE(legacy,
              HistoryBookmarksStore::_bookmarkId(kNamespace, u"3"_s, u"12"_s, u"local-1"_s));
    EXPECT_NE(legacy,
              HistoryBookmarksStore::_bookmarkId(kNamespace, std::nullopt, u"12"_s, own.toUpper()));
    // Version 5, the name-based kind made with SHA-1, which is what makes the result repeatable.
    EXPECT_EQ(QUuid(legacy).version(), QUuid::Sha1);
    // The key spells the client out, while the group name below carries the SHA-256 of the client
    // id.
    EXPECT_EQ(HistoryBookmarksStore::_key(std::nullopt, u"12"_s, own), u"account:12:"_s + own);
    EXPECT_EQ(HistoryBookmarksStore::_key(u"3"_s, u"12"_s, own), u"client:3:12:"_s + own);
    EXPECT_EQ(HistoryBookmarksStore::_group(std::nullopt), u"own"_s);
    EXPECT_EQ(HistoryBookmarksStore::_group(u"3"_s),
              u"client:"_s
                  + QString::fromLatin1(
                      QCryptographicHash::hash("3", QCryptographicHash::Sha256).toHex()));
}

TEST_F(BookmarksStoreTest, bookmarksComeBackInTimeOrderPerAssetAndGroupAndAReplacementMovesLast)
{
    // No file exists yet, and that counts as an empty list, not as an error.
    EXPECT_TRUE(awaitTask(store.load(kNamespace, u"12"_s, std::nullopt)).isEmpty());
    // Noon goes in before Early, so the expected order below can come from sorting by time and not
    // from the order of saving.
    awaitTask(store.put(kNamespace,
                        bookmarkOf(u"b"_s, u"12"_s, u"2024-05-03T12:00:00Z"_s, u"Noon"_s),
                        std::nullopt));
    awaitTask(store.put(kNamespace,
                        bookmarkOf(u"a"_s, u"12"_s, u"2024-05-03T08:00:00Z"_s, u"Early"_s),
                        std::nullopt));
    // Another asset in the same group: it is left out of asset 12's list but counts among the
    // three entries of the file.
    awaitTask(store.put(kNamespace,
                        bookmarkOf(u"c"_s, u"13"_s, u"2024-05-03T09:00:00Z"_s, u"Other"_s),
                        std::nullopt));
    awaitTask(store.put(
        kNamespace, bookmarkOf(u"d"_s, u"12"_s, u"2024-05-03T09:00:00Z"_s, u"Client's"_s), u"3"_s));
    EXPECT_EQ(titlesOf(awaitTask(store.load(kNamespace, u"12"_s, std::nullopt))),
              (QStringList {u"Early"_s, u"Noon"_s}));
    EXPECT_EQ(titlesOf(awaitTask(store.load(kNamespace, u"12"_s, u"3"_s))),
              (QStringList {u"Client's"_s}));

    // The same id again replaces the entry: the file still holds three, now in the order a, c, b.
    // Loading sorts by time, so the moved one at 07:00 comes before Early at 08:00.
    awaitTask(store.put(kNamespace,
                        bookmarkOf(u"b"_s, u"12"_s, u"2024-05-03T07:00:00Z"_s, u"Moved"_s),
                        std::nullopt));
    const QJsonArray own = document().value(u"groups").toObject().value(u"own").toArray();
    ASSERT_EQ(own.size(), 3);
    EXPECT_EQ(own.last().toObject().value(u"title"), u"Moved"_s);
    EXPECT_EQ(document().value(u"account"), hash());
    EXPECT_EQ(titlesOf(awaitTask(store.load(kNamespace, u"12"_s, std::nullopt))),
              (QStringList {u"Moved"_s, u"Early"_s}));

    awaitTask(store.remove(kNamespace, u"a"_s, u"12"_s, std::nullopt));
    // Removing an id that is not there is no failure; awaitTask would throw if it were.
    awaitTask(store.remove(kNamespace, u"missing"_s, u"12"_s, std::nullopt));
    EXPECT_EQ(titlesOf(awaitTask(store.load(kNamespace, u"12"_s, std::nullopt))),
              (QStringList {u"Moved"_s}));
    // Owner, group and others: read and write for the user alone.
    EXPECT_EQ(QFileInfo(filePath()).permissions() & 0x0FFF,
              QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Nothing else may lie beside the file, such as a temporary one left over from writing.
    EXPECT_EQ(QDir(QFileInfo(filePath()).path()).entryList(QDir::Files),
              QStringList {QFileInfo(filePath()).fileName()});
}

TEST_F(BookmarksStoreTest, aFileThatBreaksTheRulesIsReportedAndKept)
{
    const auto item = [](const QString &id) {
        return QJsonObject {{u"id"_s, id},
                            {u"asset_id"_s, u"12"_s},
                            {u"asset_label"_s, u"T"_s},
                            {u"time"_s, u"2024-05-03T10:00:00.000Z"_s},
                            {u"title"_s, u"t"_s},
                            {u"note"_s, QString()}};
    };
    QJsonArray full;
    // Runs up to and including the cap, which makes one item too many. The ids all differ, so the
    // count is the one rule this list breaks.
    for (int i = 0; i <= HistoryBookmarksStore::kGroupCap; ++i)
        full.append(item(QString::number(i)));
    const auto file = [&](QJsonValue version, QString account, QJsonArray own) {
        return QJsonDocument(QJsonObject {{u"version"_s, version},
                                          {u"account"_s, account},
                                          {u"groups"_s, QJsonObject {{u"own"_s, own}}}})
            .toJson();
    };
    // One broken rule each, in this order: an id used twice, another version, the account of a
    // different hash, a group over the cap, and text that is not JSON.
    const QList<QByteArray> bad {
        file(1, hash(), QJsonArray {item(u"a"_s), item(u"a"_s)}),
        file(2, hash(), QJsonArray {item(u"a"_s)}),
        file(1, QString(64, u'0'), QJsonArray {item(u"a"_s)}),
        file(1, hash(), full),
        "{not json",
    };
    for (const QByteArray &bytes : bad) {
        writeFile(bytes);
        EXPECT_EQ(failureOf(store.load(kNamespace, u"12"_s, std::nullopt)), kUnreadable);
        // Saving has to fail as well: a put that took the bad file for an empty one would
        // overwrite what the user still has there.
        EXPECT_EQ(
            failureOf(store.put(kNamespace, bookmarkOf(u"n"_s, u"12"_s, u"2024-05-03T10:00:00Z"_s),
                                std::nullopt)),
            kUnreadable);
        EXPECT_EQ(fileBytes(), bytes);
    }
    // A blank namespace gets a message of its own, different from that of an unreadable file.
    EXPECT_EQ(failureOf(store.load(u" "_s, u"12"_s, std::nullopt)),
              u"Your account could not be verified for bookmarks."_s);
}

TEST_F(BookmarksStoreTest, aFullGroupRefusesANewBookmarkButTakesAReplacementAndTheChainGoesOn)
{
    QList<QByteArray> items;
    // Stops one short of the test above: ids 0 to kGroupCap - 1 fill the group exactly, which is
    // still a valid file.
    for (int i = 0; i < HistoryBookmarksStore::kGroupCap; ++i)
        items.append(
            bookmarkOf(QString::number(i), u"12"_s, u"2024-05-03T10:00:00Z"_s).toJsonText());
    writeFile("{\"version\":1,\"account\":\"" + hash().toLatin1()
              + "\",\"groups\":{\"own\":" + jsonArrayOf(items) + "}}");
    // Asked back to back: the second waits for the first, which fails.
    QCoro::Task<void> refused = store.put(
        kNamespace, bookmarkOf(u"new"_s, u"12"_s, u"2024-05-03T11:00:00Z"_s), std::nullopt);
    // Id 7 is in the full group already, so this replaces an entry and the count stays at the cap.
    QCoro::Task<void> replaced
        = store.put(kNamespace, bookmarkOf(u"7"_s, u"12"_s, u"2024-05-03T11:00:00Z"_s, u"Kept"_s),
                    std::nullopt);
    // The first failure comes out here, where its task is awaited, and must not spread to the
    // second one.
    EXPECT_EQ(failureOf(std::move(refused)), kTooMany);
    awaitTask(std::move(replaced));
    EXPECT_FALSE(fileBytes().contains("\"id\":\"new\""));
    const QJsonArray own = document().value(u"groups").toObject().value(u"own").toArray();
    EXPECT_EQ(own.size(), HistoryBookmarksStore::kGroupCap);
    EXPECT_EQ(own.last().toObject().value(u"title"), u"Kept"_s);
}

TEST(HistoryBookmarksSyncTest, aBookmarkPutOnOneDeviceLoadsOnAnotherOfTheAccountUnderItsSyncId)
{
    DemoPlatformFixture &demo = DemoPlatformFixture::instance();
    // Two devices of one account, each with its own folder and sync. They are declared before the
    // stores, which use them through plain pointers, and so outlive them.
    SyncDevice first(demo);
    SyncDevice second(demo);
    const QString account = first.sync->accountNamespace();
    // The function given to the store hands out this device's sync whatever account it is asked
    // for, which the last check of this test makes use of.
    const auto storeOn = [](SyncDevice &device) {
        NativePreferencesSync *sync = device.sync.get();
        return HistoryBookmarksStore([sync](const QString &) { return QPointer(sync); },
                                     directoryAt(device.folder.path()));
    };
    HistoryBookmarksStore one = storeOn(first);
    HistoryBookmarksStore two = storeOn(second);
    // The demo platform is shared, so the asset id is taken from the clock to keep clear of
    // bookmarks from other tests. A remainder of 12345 gives asset 412345.
    const QString assetId = u"4"_s + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    const QString id = uuid();
    awaitTask(one.put(account, bookmarkOf(id, assetId, u"2024-05-03T10:00:00Z"_s, u"Gate"_s),
                      std::nullopt));
    // The second device can load just what has reached the platform, so the first has to finish
    // its sync before.
    ASSERT_TRUE(awaitCondition(
        [&] { return first.sync->status().state == NativePreferencesSyncState::Synced; }, 10s));
    const QList<HistoryBookmark> there = awaitTask(two.load(account, assetId, std::nullopt));
    ASSERT_EQ(titlesOf(there), QStringList {u"Gate"_s});
    // The id made by uuid() went through sync unchanged.
    EXPECT_EQ(there.first().id(), id);
    // The synced set is now the second device's file too.
    const QList<HistoryBookmark> local = awaitTask(
        HistoryBookmarksStore([](const QString &) { return QPointer<NativePreferencesSync>(); },
                              directoryAt(second.folder.path()))
            .load(account, assetId, std::nullopt));
    EXPECT_EQ(titlesOf(local), QStringList {u"Gate"_s});

    // The removal takes the opposite way, from the second device to the first, and has to be
    // synced before the first looks again.
    awaitTask(two.remove(account, id, assetId, std::nullopt));
    ASSERT_TRUE(awaitCondition(
        [&] { return second.sync->status().state == NativePreferencesSyncState::Synced; }, 10s));
    EXPECT_TRUE(awaitTask(one.load(account, assetId, std::nullopt)).isEmpty());

    // The sync handed out belongs to another account than the one asked for, and the store has to
    // notice that instead of loading the wrong set.
    EXPECT_EQ(failureOf(one.load(u"https://elsewhere.test|9"_s, assetId, std::nullopt)),
              u"Your bookmark sync account could not be verified."_s);
}
