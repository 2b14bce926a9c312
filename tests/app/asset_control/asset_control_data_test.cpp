/*
 * Exercises the data side of asset control: view preferences saved to disk, the records that check
 * history dates and filters, paged history, hierarchy counts and starred favourites. The
 * preference tests use a temporary folder and look at the written file itself. The request tests
 * run against the demo platform from AssetControlPlatformTest, where control() both bends replies
 * and counts requests. Tasks are started eagerly and finished with awaitTask, which lets a test
 * overlap two of them on purpose. Many refusals are compared by exact message, so a change of
 * wording fails here too.
 */
#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/data/asset_control_hierarchy_load.h"
#include "app/asset_control/data/asset_control_preferences_store.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/storage/serial_file_chain.h"
#include "tests/app/asset_control/asset_control_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// A named coroutine with a by-value parameter keeps the path in its own frame. A capturing lambda
// that was itself the coroutine would read its captures through the lambda object, which may be
// gone when it resumes.
QCoro::Task<QString> pathOf(QString path)
{
    co_return path;
}

// The result of make is dereferenced without a check, so pass only an origin and id that it
// accepts.
AccountScope accountAt(const QUrl &origin, qint64 id)
{
    return *AccountScope::make(origin, id, origin);
}

class AssetControlStoreTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, and the initialiser of store reads
    // folder.path(), so the folder has to stay above it. The same holds for origin and account.
    QTemporaryDir folder;
    AssetControlPreferencesStore store {[path = folder.path()] { return pathOf(path); }};
    const QUrl origin {u"https://app.corvessen.example"_qs};
    const AccountScope account = accountAt(origin, 7);

    // Spells out the path independently of the store, so a test can plant a file for load to find
    // and notice if the store starts writing somewhere else.
    QString file() const
    {
        return folder.filePath(u"asset_control_views/"_qs + account.fileStem() + u".json"_qs);
    }
    void writeFile(const QByteArray &text) const
    {
        // QFile does not create missing parent folders, and a test may plant its file before the
        // store has saved anything.
        QDir().mkpath(QFileInfo(file()).path());
        QFile out(file());
        // A failed ASSERT leaves only this helper, and the calling test runs on. WriteOnly
        // truncates, so a second call replaces the earlier text, and the file is closed when out
        // goes out of scope, before the store reads it.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    // Gives the message of a failed load, or an empty string when the load succeeds. Another
    // exception type is not caught and fails the test.
    QString loadFailure()
    {
        try {
            awaitTask(store.load(account));
        } catch (const AssetControlPreferencesException &error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(AssetControlStoreTest, SavesInOrderAndReadsBackWithoutTemporaryFiles)
{
    // An account with no file yet loads as an empty result and not as an error.
    EXPECT_FALSE(awaitTask(store.load(account)));
    AssetControlViewPreferences first;
    first.sort = u"-name"_qs;
    AssetControlViewPreferences second = first;
    second.scopeType = u"site"_qs;
    second.scopeId = u"112"_qs;
    second.favouritesOnly = true;
    second.hierarchyVisibility = AssetControlHierarchyVisibility({u"0"_qs}, false, true);
    second.tableColumns = {AssetControlFleetColumn::serial};
    second.listSplit = 0.8;
    // Both saves are started before either is awaited, so they compete for the same file. The load
    // below must find the second, which shows that saves take effect in the order of the calls.
    auto one = store.save(account, first);
    auto two = store.save(account, second);
    awaitTask(std::move(one));
    awaitTask(std::move(two));
    EXPECT_EQ(awaitTask(store.load(account)), second);
    // Comparing the whole listing, and not just looking for the one file, is what catches a
    // leftover temporary.
    EXPECT_EQ(QDir(QFileInfo(file()).path()).entryList(QDir::Files),
              QStringList {QFileInfo(file()).fileName()});
    // The count is static and so shared by the whole process; it has to fall back to zero once
    // both saves are done, or finished paths would pile up.
    EXPECT_EQ(SerialFileChain::activePaths(), 0);

    // The full visibility and favourites off leave their keys out.
    awaitTask(store.save(account, first));
    QFile written(file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_FALSE(text.contains("client_statuses"));
    EXPECT_FALSE(text.contains("favourites_only"));
    // Compares raw text because parsing would hide the key order: version, origin and user id come
    // before the preferences, and sort before category.
    EXPECT_TRUE(text.startsWith(
        R"({"version":1,"origin":"https://app.corvessen.example","website_user_id":7,"preferences":{"sort":"-name","category":"all")"));
}

TEST_F(AssetControlStoreTest, AForeignOrOversizedFileIsReportedThenSetAsideOnce)
{
    const QString kept
        = u"Saved Asset Control view settings could not be read. The existing data has been kept."_qs;
    AssetControlViewPreferences view;
    // This text is properly encoded but belongs to account 8, while writeFile puts it at the path
    // of account 7. What is wrong with it is the owner, not the JSON.
    const QByteArray foreign = AccountJsonFile::encode(
        accountAt(origin, 8), {{u"preferences"_qs, compactJson(view.toJson())}});
    for (const QByteArray &text : {foreign, QByteArray(32769, ' ')}) {
        writeFile(text);
        EXPECT_EQ(loadFailure(), kept);
        // A refused file does not block the account: the save goes through and the new view loads
        // back.
        awaitTask(store.save(account, view));
        EXPECT_EQ(awaitTask(store.load(account)), view);
        // In the second round the .corrupt file of the first round already exists. Expecting the
        // new text here means the later file takes its place.
        QFile aside(file() + u".corrupt"_qs);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), text);
    }
}

TEST(AssetControlViewRecord, ReadsTheSavedForms)
{
    // Holds everything but the status. The extras below therefore begin with a comma and bring a
    // status along with the one thing they vary.
    const QByteArray base = R"("sort":"-name","category":"all","scope_type":"all","scope_id":null,
        "table_view":true,"show_inspector":true,"hierarchy_visible":true,"compact_cards":false,
        "compact_table":false,"table_columns":["serial"])";
    const auto read = [&base](const QByteArray &extra) {
        return AssetControlViewPreferences::fromJson(
            QJsonDocument::fromJson("{" + base + extra + "}").object());
    };
    // The same stored "all" reads as active without lifecycle_filter_version and as all with
    // version 1, so the marker decides whether the status is taken literally.
    EXPECT_EQ(read(R"(,"status":"all")").status, u"active");
    EXPECT_EQ(read(R"(,"status":"all","lifecycle_filter_version":1)").status, u"all");
    // The width keys are accepted at 220 and 640, next to the values 219.5 and 641 that are
    // refused below. With a list_split present, its 0.8 is what counts.
    EXPECT_EQ(
        read(R"(,"status":"all","hierarchy_width":220,"page_list_width":640,"list_split":0.8)")
            .listSplit,
        0.8);
    // These differ from a readable form in one point: an unknown version, an unknown key, a width
    // just below 220, a width just above 640, and a null, which is not treated like a missing key.
    for (const QByteArray &bad : {
             QByteArray(R"(,"status":"all","lifecycle_filter_version":2)"),
             QByteArray(R"(,"status":"all","extra":1)"),
             QByteArray(R"(,"status":"all","hierarchy_width":219.5)"),
             QByteArray(R"(,"status":"all","page_list_width":641)"),
             QByteArray(R"(,"status":"all","hierarchy_width":null)"),
         }) {
        EXPECT_THROW(read(bad), AssetControlFormatException) << bad.toStdString();
    }
    // Unlike base, this object pairs a null scope id with the scope type client and has an empty
    // column list.
    EXPECT_THROW(
        AssetControlViewPreferences::fromJson(
            QJsonDocument::fromJson(
                R"({"sort":"reference","category":"all","status":"active","scope_type":"client",
                     "scope_id":null,"table_view":true,"show_inspector":true,"hierarchy_visible":true,
                     "compact_cards":false,"compact_table":false,"table_columns":[]})")
                .object()),
        AssetControlFormatException);
    // The column list can be assigned freely; a duplicate is caught only when validate runs.
    AssetControlViewPreferences twice;
    twice.tableColumns = {AssetControlFleetColumn::serial, AssetControlFleetColumn::serial};
    EXPECT_THROW(twice.validate(), AssetControlFormatException);
}

TEST(AssetControlHistoryRecords, DatesFiltersAndValues)
{
    // Parts are padded with zeros, so the year 999 becomes 0999. The constructor below insists on
    // the same shape and refuses 2024-2-1.
    EXPECT_EQ(AssetControlHistoryDates::day(QDate(2024, 3, 5)), u"2024-03-05");
    EXPECT_EQ(AssetControlHistoryDates::day(QDate(999, 1, 2)), u"0999-01-02");
    // The end may equal the start, which makes a range of one day.
    EXPECT_NO_THROW(AssetControlHistoryDates(u"2024-01-31"_qs, u"2024-01-31"_qs));
    // Returns the message of an argument exception, or an empty string if nothing was thrown.
    // Other exception types escape and fail the test.
    const auto argument = [](const std::function<void()> &make) {
        try {
            make();
        } catch (const AssetControlArgumentException &error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(argument([] { AssetControlHistoryDates(u"2024-02-01"_qs, u"2024-01-31"_qs); }),
              u"The history end must follow its start.");
    EXPECT_EQ(argument([] { AssetControlHistoryDates(u"2024-2-1"_qs, std::nullopt); }),
              u"Invalid history date.");
    // The shape is right but 2023 has no 29 February, so the date is checked against the calendar
    // as well.
    EXPECT_EQ(argument([] { AssetControlHistoryDates(u"2023-02-29"_qs, std::nullopt); }),
              u"Invalid history date.");
    // The limit counts both end days: 1 to 31 January is 31 days and passes, while ending on 1
    // February makes 32 and is refused. The constructor accepts both ranges; only
    // validateDeviceRange applies the limit.
    EXPECT_EQ(
        argument([] {
            AssetControlHistoryDates(u"2024-01-01"_qs, u"2024-01-31"_qs).validateDeviceRange();
        }),
        QString());
    EXPECT_EQ(
        argument([] {
            AssetControlHistoryDates(u"2024-01-01"_qs, u"2024-02-01"_qs).validateDeviceRange();
        }),
        u"Choose up to 31 calendar days.");
    EXPECT_EQ(argument([] { AssetControlChangesFilter(u"a\tb"_qs); }),
              u"Use a printable history author filter.");
    EXPECT_EQ(argument([] { AssetControlChangesFilter({}, u"robots"_qs); }),
              u"Unknown change author filter.");
    // A name that is too long is reported with the format exception, so this is checked by type
    // and not through argument.
    EXPECT_THROW(AssetControlChangesFilter(QString(121, u'a')), AssetControlFormatException);
    EXPECT_EQ(AssetControlChangesFilter(u"  Dana  "_qs).who(), u"Dana");
    // List entries are turned into words one by one and joined with a comma: true gives Yes, an
    // empty string gives Not recorded and 3 stays 3.
    EXPECT_EQ(assetControlHistoryValue(QJsonArray {true, "", 3}), u"Yes, Not recorded, 3");
}

// Adds nothing to the platform fixture; it gives these tests a suite name of their own.
class AssetControlHistoryApiTest : public AssetControlPlatformTest
{
};

TEST_F(AssetControlHistoryApiTest, PagesChangesAndDeviceRecordsAndRefusesAnotherAnswer)
{
    auto api = client();
    NativeAssetControlHistoryApi history(*api);
    const AssetControlChangesPage first = awaitTask(history.changes(managerAsset(), std::nullopt));
    EXPECT_EQ(first.items.size(), 25);
    EXPECT_EQ(first.nextPage, 2);
    const AssetControlChangesPage people = awaitTask(
        history.changes(managerAsset(), AssetControlChangesFilter({}, u"people"_qs), 1));
    EXPECT_TRUE(std::none_of(
        people.items.begin(), people.items.end(),
        [](const AssetControlChange &change) { return change.actorKindLabel == u"System"; }));

    const AssetControlDeviceLogPage records = awaitTask(history.deviceLog(managerAsset(), {}));
    EXPECT_EQ(records.items.size(), 50);
    ASSERT_TRUE(records.nextCursor);
    const AssetControlDeviceLogPage more
        = awaitTask(history.deviceLog(managerAsset(), {}, records.nextCursor));
    // Records run from newest to oldest across the page boundary. Equal times are allowed, since
    // two records may share one.
    EXPECT_LE(*more.items.first().recordedAt, *records.items.last().recordedAt);

    // A start without an end is a valid dates object, but the device log wants both days or, as in
    // the calls above, neither.
    EXPECT_EQ(failureOf(history.deviceLog(managerAsset(),
                                          AssetControlHistoryDates(u"2024-01-01"_qs, std::nullopt)))
                  .message(),
              u"Choose both device log dates.");
    // A cursor that comes back unchanged would keep the paging going for ever, so such a reply
    // counts as invalid.
    control().repeatCursor = true;
    EXPECT_EQ(failureOf(history.deviceLog(managerAsset(), {}, records.nextCursor)).message(),
              u"The server returned invalid device records. Refresh and try again.");
    // The odd value is next_page: the first reply above went from page 1 to 2, and this one claims
    // 3. The reply is refused outright, since following it would skip a page.
    control().cannedReplies.insert(
        DemoAssetControl::kChanges,
        QJsonDocument(demoAssetControlEnvelope(DemoPlatformFixture::kDemoManagerId,
                                               {{"asset_id", managerAsset()},
                                                {"timezone", "UTC"},
                                                {"items", QJsonArray {}},
                                                {"page", 1},
                                                {"next_page", 3},
                                                {"has_more", true},
                                                {"started_at", QJsonValue()},
                                                {"field_choices", QJsonArray {}},
                                                {"record_groups", QJsonArray {}},
                                                {"request", QJsonObject {{"page", 1}}}}))
            .toJson());
    EXPECT_EQ(failureOf(history.changes(managerAsset(), std::nullopt)).message(),
              u"The server returned invalid change history. Refresh and try again.");
}

class AssetControlCountsTest : public AssetControlPlatformTest
{
};

TEST_F(AssetControlCountsTest, CountsFromTheBootstrapOrOverEveryPageOnce)
{
    auto api = client(DemoPlatformFixture::kDemoAdminId);
    const AssetControlBootstrap given = awaitTask(api->bootstrap());
    // The bootstrap already carries the counts here, so not a single asset page may be requested.
    const AssetControlHierarchyCounts fast
        = awaitTask(loadAssetControlHierarchyCounts(*api, given, [] { return true; }, {}));
    EXPECT_EQ(control().requestCounts.value(DemoAssetControl::kAssets), 0);

    // These switches act on replies from now on, so a second bootstrap is needed to get one
    // without counts. That forces the paged way, and the overlapping pages would inflate the
    // totals unless assets are counted once.
    control().withoutScopeCounts = true;
    control().overlapPages = true;
    const AssetControlBootstrap bare = awaitTask(api->bootstrap());
    const AssetControlHierarchyCounts paged
        = awaitTask(loadAssetControlHierarchyCounts(*api, bare, [] { return true; }, {}));
    EXPECT_EQ(paged, fast) << "each asset once, though pages overlap";
    EXPECT_EQ(paged.countFor(AssetControlScope::all(), AssetControlStatus::all), 300);
    // The request count was zero before this run, so all four requests belong to it.
    EXPECT_EQ(control().requestCounts.value(DemoAssetControl::kAssets), 4);

    // bare still has no counts, so the pages are read again, this time with a cursor that comes
    // round. The load must end with an error instead of looping.
    control().overlapPages = false;
    control().cycleCursor = true;
    EXPECT_EQ(
        failureOf(loadAssetControlHierarchyCounts(*api, bare, [] { return true; }, {})).message(),
        u"Repeated hierarchy asset page.");
    control().cycleCursor = false;
    // The callback answers true for 1, 2 and 3 and false for 4, so the load gets under way and is
    // then told that its result is no longer wanted.
    int asked = 0;
    EXPECT_EQ(
        failureOf(loadAssetControlHierarchyCounts(*api, bare, [&asked] { return ++asked < 4; }, {}))
            .message(),
        u"The asset hierarchy changed. Refresh to update counts.");
}

// The account check as the workspace gives it, a turn of the event loop
// later, so that a star change is still running when the test looks.
QCoro::Task<void> checkLater(NativeAssetControlApi *client)
{
    // The raw pointer is used again after this suspension, so the API object has to live longer
    // than a running check.
    co_await QCoro::sleepFor(5ms);
    co_await client->verifyAccount();
}

class AssetControlFavouritesTest : public AssetControlPlatformTest
{
protected:
    // store needs demo() already while the fixture is being built; api and scope are filled in
    // only here, after the base has been set up.
    void SetUp() override
    {
        AssetControlPlatformTest::SetUp();
        api = client();
        scope = accountAt(demo().origin(), DemoPlatformFixture::kDemoManagerId);
    }

    // The result is given the addresses of syncs and store and a callback that captures this, so
    // it must not outlive the fixture. Tests hold it in a local for that reason.
    std::unique_ptr<AssetControlFavourites> favourites()
    {
        NativeAssetControlApi *client = api.get();
        return std::make_unique<AssetControlFavourites>(
            &syncs,
            [this](const AssetControlException &error) { failures.append(error.message()); },
            *scope, &store, [client] { return checkLater(client); });
    }

    // Built afresh from the demo state on each call, so asking twice for index 3 gives two objects
    // with the same id.
    AssetControlAsset asset(int index)
    {
        const QJsonObject row = demoAssetControlRow(demo().state(), managerAsset(index));
        return AssetControlAsset::fromJson(row);
    }

    QTemporaryDir folder;
    // Both this lookup and the notifier below yield a null QPointer, so the favourites run without
    // a preferences sync. The folder is declared above because the initialiser reads its path.
    MapViewPreferencesStore store {
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = folder.path()] { return pathOf(path); }};
    ValueNotifier<QPointer<NativePreferencesSync>> syncs;
    std::unique_ptr<NativeAssetControlApi> api;
    std::optional<AccountScope> scope;
    QStringList failures;
};

TEST_F(AssetControlFavouritesTest, StarsOneAssetAtATimeAndQueriesTheStarred)
{
    auto stars = favourites();
    awaitTask(stars->start());
    EXPECT_TRUE(stars->loaded());
    const AssetControlAsset first = asset(0);
    // The task runs up to its first suspension before toggle returns, so the asset is already
    // pending on the next line. The pause in checkLater keeps it so.
    auto toggling = stars->toggle(first);
    EXPECT_TRUE(stars->isPending(first.id));
    // The second toggle is refused and not queued. Had it been queued, it would undo the star and
    // isFavourite below would be false.
    EXPECT_FALSE(awaitTask(stars->toggle(first))) << "the same asset while its change runs";
    EXPECT_TRUE(awaitTask(std::move(toggling)));
    EXPECT_TRUE(stars->isFavourite(first));
    EXPECT_EQ(stars->refs().values().first().clientId(), DemoFleet::kManagerClientId);
    EXPECT_TRUE(awaitTask(stars->toggle(asset(3))));

    const AssetControlFavouriteQuery query
        = awaitTask(loadAssetControlFavouriteQuery(true, true, stars->refs(), [] { return true; },
                                                   {}, *api, managerClient(), u"reference"_qs, {}));
    QStringList ids;
    for (const AssetControlAsset &found : query.page.items)
        ids.append(found.id);
    // Compared as sets, so this check does not depend on the order of the page.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), (QSet<QString> {first.id, asset(3).id}));
    EXPECT_EQ(query.page.counts.of(AssetControlStatus::all), 2);

    // Unstarring removes it; no favourites make no request.
    EXPECT_TRUE(awaitTask(stars->toggle(first)));
    EXPECT_TRUE(awaitTask(stars->toggle(asset(3))));
    // Read after both stars are gone, because the query above has already made requests of its
    // own.
    const int before = control().requestCounts.value(DemoAssetControl::kAssets);
    const AssetControlFavouriteQuery none
        = awaitTask(loadAssetControlFavouriteQuery(true, true, stars->refs(), [] { return true; },
                                                   {}, *api, managerClient(), u"reference"_qs, {}));
    EXPECT_TRUE(none.page.items.isEmpty());
    EXPECT_EQ(control().requestCounts.value(DemoAssetControl::kAssets), before);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(AssetControlFavouritesTest, AnAccountChangeClearsThemAndPauses)
{
    auto stars = favourites();
    awaitTask(stars->start());
    EXPECT_TRUE(awaitTask(stars->toggle(asset(0))));
    *session() = demo().signIn().key;
    // The session key has been replaced, so the account check inside toggle fails. The star is
    // refused, the failure is reported once, and the star set earlier is dropped from memory
    // because it belongs to the previous account.
    EXPECT_FALSE(awaitTask(stars->toggle(asset(1))));
    EXPECT_EQ(failures, QStringList {u"Your account changed. Reopen Asset Control."_qs});
    EXPECT_TRUE(stars->refs().isEmpty());
    EXPECT_FALSE(stars->loaded());
}

TEST(AssetControlFavouriteQueryRecord, FiltersLocallyAndSortsCategoriesByName)
{
    // The id doubles as the reference, which gives the sort by reference something to order.
    const auto favourite = [](const char *id, const char *status, QJsonArray categories) {
        return AssetControlAsset::fromJson(
            {{"id", id},
             {"subscription_status", QJsonObject {{"code", status}, {"label", ""}}},
             {"snapshot", QJsonObject {}},
             {"reference", id},
             {"name", ""},
             {"categories", categories}});
    };
    const QJsonObject b {{"id", "2"}, {"name", "b"}};
    const QJsonObject a {{"id", "1"}, {"name", "A"}};
    const AssetControlFavouriteQuery query = AssetControlFavouriteQuery::build(
        {favourite("10", "active", {b}), favourite("11", "deactivated", {a}),
         favourite("12", "active", {})},
        u"all"_qs, {}, AssetControlScope::all(), u"reference"_qs, AssetControlStatus::all);
    // Stops the test here if the size is wrong, since items[0] is read next. The input names b
    // before A, so finding A first comes from the sort.
    ASSERT_EQ(query.categories.items.size(), 2);
    EXPECT_EQ(query.categories.items[0].name, u"A");
    EXPECT_EQ(query.categories.uncategorisedCount, 1);
    // Each count ignores its own filter and keeps the other. Only asset 12 is active and
    // uncategorised. The status counts stay within the category, so all is 1; the category counts
    // stay within the status, so all is 2, assets 10 and 12, and not 3.
    const AssetControlFavouriteQuery active
        = query.filter(u"uncategorised"_qs, AssetControlStatus::active);
    EXPECT_EQ(active.page.items.size(), 1);
    EXPECT_EQ(active.page.counts.of(AssetControlStatus::all), 1);
    EXPECT_EQ(active.categories.allCount, 2);
}

} // namespace
