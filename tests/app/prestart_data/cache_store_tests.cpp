// The cache database as a real file: creation, upgrades from older files,
// files set aside, the snapshot's writes and the reads over them.
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/cache_schema.h"
#include "app/prestart_data/store/queue_database.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sys/stat.h>

namespace {

// Columns and tables a cache file of `version` did not have yet.
bool hadColumn(const QString &table, const QString &column, int version)
{
    // Keyed by "table.column", with the file version that introduced it. A column added to the
    // schema later needs an entry here; otherwise the imitated old files would already contain it
    // and the upgrade would not be tested.
    static const QHash<QString, int> addedIn {
        {QStringLiteral("cached_assets.offline_eligible"), 2},
        {QStringLiteral("sync_meta.website_user_id"), 3},
        {QStringLiteral("cached_assets.site_id"), 4},
        {QStringLiteral("cached_assets.customer_id"), 4},
        {QStringLiteral("cached_assets.client_id"), 4},
        {QStringLiteral("cached_sub_qualifications.direct"), 4},
        {QStringLiteral("sync_meta.kiosk_asset_named"), 6},
        {QStringLiteral("sync_meta.kiosk_asset_id"), 6},
        {QStringLiteral("cached_assets.pre_start_status"), 7},
        {QStringLiteral("cached_assets.image_url"), 8}};
    // Unlisted columns count as present since version 1. For example, cached_assets.site_id came
    // with 4, so a version 3 file lacks it and a version 5 file has it.
    return version >= addedIn.value(table + u'.' + column, 1);
}

QStringList columnsOf(SQLite::Database &db, const QString &table)
{
    QStringList columns;
    SQLite::Statement info(db, ("PRAGMA table_info(" + table + ")").toStdString());
    while (info.executeStep())
        columns.append(QString::fromStdString(info.getColumn("name").getString()));
    return columns;
}

int versionOf(const QString &path)
{
    // Read-only, so looking at a file neither creates nor upgrades it; a missing file throws
    // instead.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version").getInt();
}

// A cache file as the build of `version` left it, with one asset and a
// synced state row. `skip` names a table the file lacks, to make its
// upgrade fail.
void makeCacheFile(const QString &path, int version, const QString &skip = {})
{
    // SQLite creates the file but not its folder, which must exist beforehand.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const StoreTable *table : cache_schema::tables()) {
        if (table->name == skip)
            continue;
        // The induction tables as a whole arrived with version 4, so they are left out here and
        // not through the column map.
        if (version < 4 && table->name.startsWith(QStringLiteral("cached_induction")))
            continue;
        // Works on a copy, because the schema tables are shared with the code under test.
        StoreTable old = *table;
        old.columns.erase(std::remove_if(old.columns.begin(), old.columns.end(),
                                         [&](const StoreColumn &c) {
                                             return !hadColumn(table->name, c.name, version);
                                         }),
                          old.columns.end());
        db.exec(old.createStatement().toStdString());
    }
    // Files before version 5 still had this table, and the upgrade is expected to drop it.
    if (version < 5)
        db.exec(R"(CREATE TABLE "cached_operators" ("id" INTEGER NOT NULL, PRIMARY KEY ("id")))");
    // Names only columns that exist in each version, leaving newer ones to their defaults. The
    // guard avoids inserting into a table that was skipped.
    if (skip != u"cached_assets")
        db.exec(
            R"(INSERT INTO "cached_assets" ("id", "reference", "name") VALUES (5, 'R5', 'Old'))");
    // The quotes are part of the entity tag. The state table holds its single row under id 0.
    if (skip != u"sync_meta")
        db.exec(R"(INSERT INTO "sync_meta" ("id", "etag", "last_sync_at", "server_time")
                   VALUES (0, '"old"', '2026-01-02T03:04:05.000Z', 's'))");
    // The version number is what tells the cache which upgrade steps a file still needs.
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

// Members are built in the order they are declared, so the path needs the folder, and the cache
// the database. They are destroyed in reverse, which closes the database before the temporary
// folder is removed.
class CacheStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The "cache" folder does not exist yet, so a test that skips prepareFolder() also checks that
    // the database creates it.
    QString path = dir.filePath(QStringLiteral("cache/corvessen_cache.db"));

    // Several tests write a file to this path after the fixture is built, so the database has to
    // put off opening it until the first read.
    std::shared_ptr<CacheDatabase> database = std::make_shared<CacheDatabase>(path);
    AssetCache cache {database};

    void prepareFolder() { QDir().mkpath(QFileInfo(path).absolutePath()); }
};

} // namespace

TEST_F(CacheStoreTest, aNewFileHasEveryTableAtTheCurrentVersion)
{
    // This first read is what creates the file; the read-only connection below depends on it.
    EXPECT_FALSE(cache.meta());
    // With no state row there is no last sync, and that counts as stale.
    EXPECT_TRUE(cache.isSyncStale(QDateTime::currentDateTime()));
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    QStringList tables;
    // Ordering by rowid gives the order of creation, so the comparison covers order as well as
    // names, and an extra table would fail it.
    SQLite::Statement master(db,
                             "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    while (master.executeStep())
        tables.append(QString::fromStdString(master.getColumn(0).getString()));
    QStringList expected;
    for (const StoreTable *table : cache_schema::tables())
        expected.append(table->name);
    EXPECT_EQ(tables, expected);
    // Has to move together with the schema version, as do the other eights in these tests.
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 8);
    // Write-ahead logging is recorded in the file itself, so a second connection can see it.
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
}

TEST_F(CacheStoreTest, olderFilesAreUpgradedInPlace)
{
    // Version 1 runs through the whole chain of steps, while version 5 starts midway, with the
    // induction tables present and the operators table already gone.
    for (const int version : {1, 5}) {
        QTemporaryDir here;
        const QString file = here.filePath(QStringLiteral("cache.db"));
        makeCacheFile(file, version);
        AssetCache upgraded(std::make_shared<CacheDatabase>(file));
        const std::optional<CachedAsset> asset = upgraded.assetById(5);
        ASSERT_TRUE(asset) << version;
        EXPECT_TRUE(asset->offlineEligible) << "rows from before the column are eligible";
        EXPECT_FALSE(asset->imageUrl);
        const std::optional<SyncMetaRow> meta = upgraded.meta();
        ASSERT_TRUE(meta);
        // Rows from before an upgrade have nothing in the added columns. Sending the old tag could
        // bring a 304 and leave them that way.
        EXPECT_FALSE(meta->etag) << version << ": the next sync asks for everything";
        EXPECT_EQ(meta->lastSyncAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
        EXPECT_FALSE(meta->kioskAssetNamed);
        EXPECT_EQ(versionOf(file), 8);
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_FALSE(db.tableExists("cached_operators"));
        EXPECT_TRUE(db.tableExists("cached_induction_requirements"));
        EXPECT_TRUE(columnsOf(db, QStringLiteral("cached_sub_qualifications")).contains(u"direct"));
    }
}

// The counterpart to the upgrade test: no step runs, so the tag survives and the next sync can
// still be answered with a 304.
TEST_F(CacheStoreTest, aCurrentFileKeepsItsEntityTag)
{
    prepareFolder();
    makeCacheFile(path, 8);
    EXPECT_EQ(cache.meta()->etag, QStringLiteral("\"old\""));
}

// Two files that cannot be used: one a version ahead of the current 8, the other not a database at
// all. Both are kept under a new name while an empty cache takes their place.
TEST_F(CacheStoreTest, aNewerOrUnreadableFileIsSetAsideOnce)
{
    prepareFolder();
    makeCacheFile(path, 9);
    // Reading triggers the opening and so the move; the two version checks after it depend on
    // this.
    EXPECT_FALSE(cache.meta()) << "the newer file's rows are not read";
    EXPECT_EQ(versionOf(path), 8);
    EXPECT_EQ(versionOf(path + QStringLiteral(".corrupt")), 9) << "set aside as it was";

    QTemporaryDir here;
    const QString garbage = here.filePath(QStringLiteral("cache.db"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A block of x has no SQLite header. Its size is compared below to show that the file was
    // moved rather than rewritten.
    file.write(QByteArray(8192, 'x'));
    file.close();
    AssetCache rebuilt(std::make_shared<CacheDatabase>(garbage));
    EXPECT_TRUE(rebuilt.searchAssets(QString()).isEmpty());
    EXPECT_EQ(QFileInfo(garbage + QStringLiteral(".corrupt")).size(), 8192);
}

TEST_F(CacheStoreTest, aFailedUpgradeLeavesTheFileAsItWas)
{
    prepareFolder();
    // Step 5 widens sync_meta; step 6 fails on the missing asset table.
    makeCacheFile(path, 5, QStringLiteral("cached_assets"));
    // Opening tries the upgrade, fails and falls back to an empty cache, which is why no state row
    // is found.
    EXPECT_FALSE(cache.meta());
    const QString aside = path + QStringLiteral(".corrupt");
    EXPECT_EQ(versionOf(aside), 5);
    SQLite::Database db(aside.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_FALSE(columnsOf(db, QStringLiteral("sync_meta")).contains(u"kiosk_asset_named"))
        << "the steps before the failure were rolled back";
    // The upgrade also clears the tag, so finding the old one shows that this was undone together
    // with the columns.
    EXPECT_EQ(db.execAndGet(R"(SELECT "etag" FROM "sync_meta")").getString(), "\"old\"");
}

namespace {

// Built around awkward input: guide 10 is listed twice for one asset, qualification 8 and observer
// 2 are repeated, one qualification is held three times with different expiries, two questions
// share an order, and serials carry stray blanks and mixed case. The kiosk asset is present but
// null, which must be told apart from a missing member. The counts and ids below follow from these
// records.
const QByteArray kSnapshot = R"({
  "server_time": "2026-12-01T00:00:00Z", "stale_sync_warning_days": 3,
  "assets": [
    {"id": 1, "asset_reference": "B-2", "asset_name": "Loader Big", "serials": [" cps 123 ", "B2", "A1"],
     "tracker_serials": ["TRK 9"], "guide_ids": [10, 10], "qualification_ids": [7], "client_id": 3,
     "site_id": 31, "include_linked_qualifications": true},
    {"id": 2, "asset_reference": "A-1", "asset_name": "Ab 12 truck", "serials": ["456"], "guide_ids": [10]},
    {"id": 3, "asset_reference": "C-3", "asset_name": "Crane", "serials": ["ab12"], "tracker_serials": ["TRK 9"]}
  ],
  "guides": [{"id": 10, "title": "Daily", "questions": [
      {"id": 30, "order": 2}, {"id": 20, "order": 1}, {"id": 21, "order": 1}],
      "documents": [{"id": 40, "document_url": "/d.pdf"}]}],
  "qualifications": {"available": [
      {"id": 7, "sub_qualification_ids": [70, 71], "direct_sub_qualification_ids": [70]},
      {"id": 8, "sub_qualification_ids": [80]},
      {"id": 8, "name": "again"}],
    "held": [{"website_user_id": 5, "qualification_id": 7},
             {"website_user_id": 5, "qualification_id": 7, "expiry": "2027-01-01T00:00:00Z"},
             {"website_user_id": 5, "qualification_id": 7, "expiry": "2026-06-01T00:00:00Z"}]},
  "observers": [{"id": 1, "full_name": "Zed"}, {"id": 2, "full_name": "Amy"}, {"id": 2, "full_name": "Amy B"}],
  "inductions": {"available": [{"id": 9, "name": "Site"}],
    "required": [{"website_user_id": 5, "induction_id": 9, "site_ids": [31], "client_ids": [3, 4]}]},
  "user": {"website_user_id": 5},
  "handset": {"kiosk_asset_id": null}
})";

qint64 count(const QString &path, const char *table)
{
    // Uses its own connection, so it counts only what has been committed.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(std::string("SELECT COUNT(*) FROM \"") + table + "\"").getInt64();
}

} // namespace

TEST_F(CacheStoreTest, aSnapshotReplacesTheCacheAndAnswersItsReads)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The callback says whether this snapshot is still wanted; returning true lets it be written.
    ASSERT_TRUE(cache.applySnapshot(
        *SyncSnapshot::fromJson(kSnapshot), QStringLiteral("\"e1\""), [] { return true; }, now));
    // Stickers with and without the prefix, in any case and spacing.
    EXPECT_EQ(cache.assetBySerial(QStringLiteral("CPS123"))->id, 1);
    EXPECT_EQ(cache.assetBySerial(QStringLiteral("123"))->id, 1);
    // The prefix is ignored on the searched side as well: "cps 456" finds the serial stored as
    // plain 456.
    EXPECT_EQ(cache.assetBySerial(QStringLiteral("cps 456"))->id, 2);
    EXPECT_FALSE(cache.assetBySerial(QStringLiteral("TRK9"))) << "tracker serials are not stickers";
    const auto ids = [](const QList<CachedAsset> &assets) {
        QList<qint64> list;
        for (const CachedAsset &asset : assets)
            list.append(asset.id);
        return list;
    };
    // An empty search lists everything by reference: A-1, B-2, C-3 gives 2, 1, 3. Sorting by name
    // would give 2, 3, 1.
    EXPECT_EQ(ids(cache.searchAssets(QString())), (QList<qint64> {2, 1, 3}));
    // Tracker serials do count in a search. Outer and inner blanks and case are ignored, so " trk9
    // " matches "TRK 9" on both assets.
    EXPECT_EQ(ids(cache.searchAssets(QStringLiteral(" trk9 "))), (QList<qint64> {1, 3}));
    EXPECT_EQ(ids(cache.searchAssets(QStringLiteral("AB 12"))), (QList<qint64> {2, 3}))
        << "the name keeps the blank, the serial drops it";
    EXPECT_TRUE(cache.searchAssets(QStringLiteral("nothing")).isEmpty());
    // Asset 1 is asked for twice and 99 does not exist; the result has one entry for the first and
    // none for the second.
    const QHash<qint64, QString> serials = cache.serialsFor({1, 2, 1, 99});
    // Serials come back cleaned and sorted: " cps 123 ", "B2", "A1" turn into this text.
    EXPECT_EQ(serials.value(1), QStringLiteral("A1, B2, CPS123"));
    EXPECT_FALSE(serials.contains(99));
    EXPECT_EQ(cache.guideIdsFor(1), QList<qint64> {10});
    const std::optional<GuideBundle> guide = cache.guide(10);
    ASSERT_TRUE(guide);
    QList<qint64> order;
    for (const CachedQuestion &question : guide->questions)
        order.append(question.id);
    // Questions follow their order value and not their place in the JSON: 20 and 21 share order 1,
    // and 30 has order 2.
    EXPECT_EQ(order, (QList<qint64> {20, 21, 30}));
    EXPECT_EQ(guide->documents.first().url, QStringLiteral("/d.pdf"));
    // The JSON says nothing about meters, so this is the default.
    EXPECT_EQ(guide->guide.meterTypeToUpdateKms, QStringLiteral("none"));
    EXPECT_TRUE(cache.requiresQualifications(1));
    EXPECT_FALSE(cache.requiresQualifications(2));

    const QualificationContext context = cache.qualificationContext(1, 5);
    EXPECT_TRUE(context.includeLinked);
    EXPECT_EQ(context.direct.value(7), QList<qint64> {70});
    EXPECT_FALSE(context.direct.contains(8)) << "undecided without a direct list";
    // The linked list holds all of the qualification's sub-qualifications, 70 and 71, while the
    // direct one holds only 70.
    EXPECT_EQ(context.linked.value(7), (QList<qint64> {70, 71}));
    // Three records for the same person and qualification shrink to one. The 2027 expiry wins over
    // the earlier date and over the record without a date, although it is neither first nor last.
    ASSERT_TRUE(context.held && context.held->size() == 1);
    EXPECT_EQ(context.held->first().expiry,
              QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc()));
    // Without an operator the holdings are unknown, which is kept apart from an empty list.
    EXPECT_FALSE(cache.qualificationContext(1, std::nullopt).held);


    // Repeated observer and qualification ids replace, as other records do.
    QStringList names;
    for (const CachedObserver &observer : cache.observers())
        names.append(observer.name);
    EXPECT_EQ(names, (QStringList {"Amy B", "Zed"}));
    EXPECT_EQ(count(path, "cached_qualifications"), 2);
    // One row per place: site 31 and clients 3 and 4.
    EXPECT_EQ(count(path, "cached_induction_requirements"), 3);
    {
        // Adds a fourth row with a level the reader does not know. The enclosing block closes this
        // writing connection before the next read.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec(R"(INSERT INTO "cached_induction_requirements" VALUES (5, 9, 'region', 31, NULL))");
    }
    const std::optional<InductionContext> inductions = cache.inductionContext(1, std::nullopt);
    ASSERT_TRUE(inductions) << "the last sync's user stands in for a missing operator";
    EXPECT_EQ(inductions->names.value(9), u"Site");
    EXPECT_EQ(inductions->requirements.size(), 3) << "a level naming no place is left out";
    // The place comes from the asset's own record, not from the requirements.
    EXPECT_EQ(inductions->place.siteId, 31);
    EXPECT_EQ(inductions->place.clientId, 3);
    EXPECT_FALSE(cache.inductionContext(1, 6)) << "an operator without requirements";
    EXPECT_FALSE(cache.inductionContext(99, 5)) << "an asset not cached";
    // One link each for assets 1 and 2: the repeated guide id adds none, and asset 3 has no guide.
    EXPECT_EQ(count(path, "cached_asset_guides"), 2);

    const SyncMetaRow meta = *cache.meta();
    EXPECT_EQ(meta.etag, QStringLiteral("\"e1\""));
    EXPECT_EQ(meta.websiteUserId, 5);
    // The snapshot named the kiosk asset as null: "named" is true while the id is empty. Upgraded
    // files report "named" as false.
    EXPECT_TRUE(meta.kioskAssetNamed);
    EXPECT_FALSE(meta.kioskAssetId);
    // The warning limit is three days: two days and 23 hours are still fresh, and the limit itself
    // already counts as stale.
    EXPECT_FALSE(cache.isSyncStale(now.addSecs(2 * 86400 + 23 * 3600)));
    EXPECT_TRUE(cache.isSyncStale(now.addDays(3)));
}

TEST_F(CacheStoreTest, aSupersededSnapshotAndTheOtherWrites)
{
    const QDateTime now = QDateTime::currentDateTime();
    cache.recordUnchangedSync(now);
    EXPECT_FALSE(cache.meta()) << "a 304 on an empty cache writes nothing";
    ASSERT_TRUE(cache.applySnapshot(
        *SyncSnapshot::fromJson(kSnapshot), std::nullopt, [] { return true; }, now));
    const QByteArray empty = R"({"server_time": "later"})";
    // The callback answers false, so neither the new tag nor the empty asset list may reach the
    // file.
    EXPECT_FALSE(cache.applySnapshot(
        *SyncSnapshot::fromJson(empty), QStringLiteral("\"e2\""), [] { return false; }, now));
    EXPECT_EQ(cache.searchAssets(QString()).size(), 3) << "a superseded snapshot writes nothing";
    EXPECT_EQ(cache.meta()->serverTime, QStringLiteral("2026-12-01T00:00:00Z"));

    // An unchanged answer moves only the time of the last sync; the stored time is expected to
    // keep the same instant in UTC.
    cache.recordUnchangedSync(now.addSecs(60));
    EXPECT_EQ(cache.meta()->lastSyncAt, now.addSecs(60).toTimeZone(QTimeZone::utc()));

    const auto eligibility = EligibilityResult::fromJson(
        R"({"id": 2, "asset": {"id": 2, "asset_reference": "A-1", "serials": ["999"], "guide_ids": [10]},
            "guides": [{"id": 10, "questions": [{"id": 50}]}]})");
    // Replaces the asset's serials and the guide's questions instead of merging them: 456 gives
    // way to 999, and three questions become one.
    cache.upsertAsset(*eligibility->asset, eligibility->guides);
    EXPECT_EQ(cache.assetBySerial(QStringLiteral("999"))->id, 2);
    EXPECT_FALSE(cache.assetBySerial(QStringLiteral("456")));
    EXPECT_EQ(cache.guide(10)->questions.size(), 1);
    EXPECT_EQ(cache.guideIdsFor(1), QList<qint64> {10}) << "other assets keep their guide";

    cache.clear();
    // The tables must be empty but still there, since counting a missing one would throw.
    for (const StoreTable *table : cache_schema::tables())
        EXPECT_EQ(count(path, table->name.toUtf8().constData()), 0) << table->name.toStdString();
}

TEST(StoreFileModeTest, privateWhateverTheUmask)
{
    // By default SQLite would leave files at 0666 under mask 0 and at 0644 under 022, so 0600 in
    // both rounds has to be set on purpose.
    for (const mode_t mask : {mode_t(0), mode_t(022)}) {
        QTemporaryDir dir;
        // The mask belongs to the whole process, so it is put back as soon as the files exist.
        const mode_t previous = ::umask(mask);
        const QString folder = dir.filePath(QStringLiteral("support/data"));
        AssetCache cache(std::make_shared<CacheDatabase>(folder + QStringLiteral("/cache.db")));
        // A write, so that the -wal and -shm files come into being along with the database.
        cache.clear();
        auto queue = std::make_shared<QueueDatabase>(folder + QStringLiteral("/queue.db"));
        queue->connection();
        ::umask(previous);
        const auto modeOf = [](const QString &path) {
            struct stat info
            {
            };
            ::stat(QFile::encodeName(path).constData(), &info);
            // Drops the file type bits and keeps only the permissions.
            return info.st_mode & 0777;
        };
        // A folder needs the execute bit for its owner to enter it, hence 0700 and not 0600.
        EXPECT_EQ(modeOf(folder), 0700u) << mask;
        for (const char *name : {"cache.db", "cache.db-wal", "cache.db-shm", "queue.db",
                                 "queue.db-wal", "queue.db-shm"}) {
            // SQLite normally removes the -wal and -shm files when the last connection closes, so
            // the cache and the queue have to stay alive until these checks are done.
            const QString file = folder + u'/' + QLatin1StringView(name);
            ASSERT_TRUE(QFileInfo::exists(file)) << name;
            EXPECT_EQ(modeOf(file), 0600u) << name << " under umask " << mask;
        }
    }
}
