/*
 * Exercises the store of saved map views, favourites and the remembered view with real files in a
 * folder per device, and with a demo platform behind the account sync. Tests without a sync look
 * at the file itself, while those with one follow a change from the store into the sync's queue,
 * to the platform and on to a second device. The tests about a closing sync take a file's turn in
 * SerialFileChain, start a store task that has to wait for it, close the sync and then give the
 * turn back. That order is what makes the race repeatable, so those steps cannot be swapped.
 */
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/storage/serial_file_chain.h"
#include "tests/app/map_preferences/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

namespace {

// The account written to the file as website_user_id. One test swaps that number for 5 to make the
// file unreadable for this scope.
constexpr qint64 kUser = DemoPlatformFixture::kDemoManagerId;

// Awaits the task and returns the message of the AppException it ends with. A task that succeeds
// gives a text no store message equals, so a missing failure shows up in the comparison. Other
// exception types pass through and fail the test.
template<typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// A sync closed while a change or load waits refuses it, or the store
// finds it gone first.
::testing::AssertionResult oneOfTheSyncsRefusals(const QString &failure)
{
    if (failure == u"Map sync account is closed."
        || failure == u"Your map sync account could not be verified.")
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failure.toStdString();
}

// Keeps the document's order, so comparing the result also checks the order of the views.
QStringList viewNames(const MapViewDocument &document)
{
    QStringList names;
    for (const MapSavedView &view : document.views())
        names.append(view.name);
    return names;
}

// Sorted, so that tests compare sets and not the order of storing. Digits sort before letters,
// which puts "11:1002" ahead of "account:1001" in the expected lists.
QStringList keysOf(const QList<MapFavouriteRef> &references)
{
    QStringList keys;
    for (const MapFavouriteRef &reference : references)
        keys.append(reference.key());
    keys.sort();
    return keys;
}

// One device's store, with or without its account sync.
struct StoreDevice
{
    // Must stay declared before the store: the store's initialiser uses the device's address and
    // folder, and members are destroyed in reverse, so the store goes first.
    SyncDevice device;
    MapViewPreferencesStore store;
    bool withSync;

    StoreDevice(DemoPlatformFixture &demo, bool sync)
        : device(demo)
        , store(demo.origin(), resolverOf(&device, sync), directoryAt(device.folder.path()))
        , withSync(sync)
    { }

    // The sync is looked up afresh on each call, so after a reset or reopen the store gets the
    // device's current one. The QPointer turns null when the sync object is destroyed, which lets
    // a waiting task notice. The lambda keeps the raw device pointer, so the device has to outlive
    // the store.
    static MapViewPreferencesStore::SyncResolver resolverOf(SyncDevice *device, bool sync)
    {
        return [device, sync](const MapViewScope &) {
            return sync ? QPointer<NativePreferencesSync>(device->sync.get()) : nullptr;
        };
    }

    MapViewScope scope() { return store.scope(DemoPlatformFixture::instance().origin(), kUser); }
    // Rebuilds the path the store writes to, since tests read and rewrite that file behind its
    // back. A change to the store's folder or file naming has to be repeated here.
    QString filePath()
    {
        return device.folder.filePath(QStringLiteral("map_views/") + scope().fileStem()
                                      + QStringLiteral(".json"));
    }
};

} // namespace

class MapViewPreferencesStoreTest : public DemoPlatformTest
{
};

TEST_F(MapViewPreferencesStoreTest, KeepsViewsFavouritesAndTheRememberedViewPerAccount)
{
    StoreDevice laptop(demo(), false);
    MapViewPreferencesStore &store = laptop.store;
    const MapViewScope scope = laptop.scope();
    // Loading an account with nothing stored gives an empty document and must not create a file.
    EXPECT_TRUE(awaitTask(store.load(scope)).views().isEmpty());
    EXPECT_FALSE(QFile::exists(laptop.filePath()));

    // The name is trimmed before it is saved, so "  Depot  " and "Depot" end up equal. Both views
    // are kept, because views are told apart by id and not by name. A name of spaces alone is
    // refused.
    MapViewDocument document = awaitTask(
        store.create(scope, QStringLiteral("  Depot  "), MapViewPreferences(QStringLiteral("7"))));
    document = awaitTask(store.create(scope, QStringLiteral("Depot"), MapViewPreferences()));
    EXPECT_EQ(viewNames(document), (QStringList {"Depot", "Depot"}));
    EXPECT_EQ(failureOf(store.create(scope, QStringLiteral("   "), MapViewPreferences())),
              QStringLiteral("Invalid saved map view."));
    const QString first = document.views().first().id;
    document = awaitTask(store.rename(scope, first, QStringLiteral("Yard")));
    document = awaitTask(store.remove(scope, first));
    // Renaming a removed view fails, but removing it a second time does not: it returns the
    // document with the one view that is left.
    EXPECT_EQ(failureOf(store.rename(scope, first, QStringLiteral("Again"))),
              QStringLiteral("This saved map view no longer exists."));
    EXPECT_EQ(awaitTask(store.remove(scope, first)).views().size(), 1);

    awaitTask(store.setFavourite(scope, QStringLiteral("1001"), std::nullopt, true));
    awaitTask(store.setFavourite(scope, QStringLiteral("1002"), QStringLiteral("11"), true));
    // The client id is 129 characters long and is refused. The final file check would also notice
    // a scope left over for client 11.
    EXPECT_EQ(
        failureOf(store.setFavourite(scope, QStringLiteral("1003"), QString(129, u'1'), true)),
        QStringLiteral("Invalid favourites client."));
    EXPECT_EQ(keysOf(awaitTask(store.loadAllFavourites(scope))),
              (QStringList {"11:1002", "account:1001"}));
    awaitTask(store.setFavourite(scope, QStringLiteral("1002"), QStringLiteral("11"), false));
    EXPECT_EQ(awaitTask(store.loadFavourites(scope, QStringLiteral("11"))), QStringList());
    awaitTask(store.saveRemembered(scope, MapViewPreferences(QStringLiteral("9"))));
    EXPECT_EQ(awaitTask(store.loadCached(scope)).remembered()->clientId(), QStringLiteral("9"));

    QFile file(laptop.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Compares raw bytes because the order of members matters here: a QJsonObject would give them
    // back sorted by key.
    EXPECT_TRUE(text.startsWith(R"({"version":1,"origin":")")) << text.constData();
    EXPECT_FALSE(text.contains("client:11")) << "an emptied scope stays in the file";
}

TEST_F(MapViewPreferencesStoreTest, FavouriteIdsAreTextsAndBadStoredItemsAreSkipped)
{
    StoreDevice laptop(demo(), false);
    const MapViewScope scope = laptop.scope();
    awaitTask(laptop.store.setFavourite(scope, QStringLiteral("1001"), std::nullopt, true));
    QFile file(laptop.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    // The same QFile is opened again for writing below, and an open QFile cannot be opened a
    // second time.
    file.close();
    // Ids past 32 bits are kept; empty ones, and a client scope without
    // its id, are not.
    text.replace(R"("account":["1001"])", R"("account":["1001","2147483648",""],"client:":["5"])");
    // Both injected views carry valid default preferences, so the second one can be skipped for
    // its empty id alone.
    const QByteArray preferences = MapViewPreferences().toJsonText();
    text.replace(R"("views":[])",
                 R"("views":[{"id":"depot-1","name":"Depot","preferences":)" + preferences
                     + R"(},{"id":"","name":"x","preferences":)" + preferences + "}]");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    const MapViewDocument document = awaitTask(laptop.store.load(scope));
    EXPECT_EQ(document.favouritesOf(QStringLiteral("account")),
              (QStringList {"1001", "2147483648"}));
    EXPECT_EQ(viewNames(document), QStringList {QStringLiteral("Depot")});
    EXPECT_EQ(keysOf(awaitTask(laptop.store.loadAllFavourites(scope))),
              (QStringList {"account:1001", "account:2147483648"}));
    // The asset id has 20 digits and exceeds 64 bits, and the client id is 2^32, one past the
    // unsigned 32-bit range. Both come back unchanged only if they are handled as text throughout.
    awaitTask(laptop.store.setFavourite(scope, QStringLiteral("98765432109876543210"),
                                        QStringLiteral("4294967296"), true));
    EXPECT_EQ(failureOf(laptop.store.setFavourite(scope, QString(129, u'1'), std::nullopt, true)),
              QStringLiteral("Invalid favourites asset."));
    EXPECT_EQ(awaitTask(laptop.store.loadFavourites(scope, QStringLiteral("4294967296"))),
              QStringList {QStringLiteral("98765432109876543210")});

    // The file is read again because setFavourite has rewritten it since the text was last taken.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    text = file.readAll();
    file.close();
    // The JSON stays well formed, but the file now names another account than the scope does, so
    // the store must refuse it as a whole.
    text.replace(QByteArray(R"("website_user_id":)") + QByteArray::number(kUser),
                 R"("website_user_id":5)");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    const QString unreadable = QStringLiteral(
        "Your saved map views could not be read. The existing data has been kept.");
    EXPECT_EQ(failureOf(laptop.store.load(scope)), unreadable);
    // A change has to fail too. Starting from an empty document instead would overwrite the data
    // the message promises to keep, which the byte comparison at the end would show.
    EXPECT_EQ(failureOf(laptop.store.create(scope, QStringLiteral("New"), MapViewPreferences())),
              unreadable);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

TEST_F(MapViewPreferencesStoreTest, TwoDevicesConvergeThroughTheirStores)
{
    StoreDevice laptop(demo(), true);
    StoreDevice desk(demo(), true);
    const MapViewScope scope = laptop.scope();
    awaitTask(laptop.store.create(scope, QStringLiteral("Depot"),
                                  MapViewPreferences(QStringLiteral("7"))));
    awaitTask(laptop.store.setFavourite(scope, QStringLiteral("1001"), std::nullopt, true));
    awaitTask(desk.store.setFavourite(scope, QStringLiteral("1002"), QStringLiteral("11"), true));
    // Pushes the laptop's view and favourite to the platform, where the desk can pull them.
    awaitTask(laptop.device.sync->refresh());
    // The desk's own round may have run before the laptop's push: it pulls
    // again, as it would on its next round.
    awaitTask(desk.device.sync->refresh());

    const MapViewDocument onDesk = awaitTask(desk.store.load(scope));
    ASSERT_EQ(viewNames(onDesk), QStringList {QStringLiteral("Depot")});
    EXPECT_EQ(onDesk.views().first().preferences.clientId(), QStringLiteral("7"));
    // The desk received the view under the laptop's id, so the rename edits that same view and
    // does not create a second one.
    const QString viewId = onDesk.views().first().id;
    awaitTask(desk.store.rename(scope, viewId, QStringLiteral("Yard")));
    awaitTask(desk.store.setFavourite(scope, QStringLiteral("1001"), std::nullopt, false));
    // The desk has to push before the laptop pulls. The other way round, the laptop could still
    // show "Depot" and the favourite that the desk removed.
    awaitTask(desk.device.sync->refresh());
    awaitTask(laptop.device.sync->refresh());

    const MapViewDocument onLaptop = awaitTask(laptop.store.load(scope));
    EXPECT_EQ(viewNames(onLaptop), QStringList {QStringLiteral("Yard")});
    // The cached read suffices here, because the laptop's refresh has already brought the desk's
    // changes in. Of the two favourites, account:1001 was removed on the desk and 11:1002 remains.
    EXPECT_EQ(keysOf(awaitTask(laptop.store.loadCachedAllFavourites(scope))),
              QStringList {"11:1002"});
    EXPECT_EQ(keysOf(awaitTask(desk.store.loadAllFavourites(scope))), QStringList {"11:1002"});
    EXPECT_EQ(laptop.device.sync->status().state, NativePreferencesSyncState::Synced);
}

TEST_F(MapViewPreferencesStoreTest, AFailedSaveNeitherUploadsNorComesBack)
{
    StoreDevice laptop(demo(), true);
    const MapViewScope scope = laptop.scope();
    awaitTask(laptop.store.setFavourite(scope, QStringLiteral("1001"), std::nullopt, true));
    // A valid view (1000 groups of 251 three-byte characters) that only the
    // file's cap refuses.
    MapViewPreferences::Fields fields;
    // The number in front keeps the 1000 names distinct. The repeated character alone takes 1000 x
    // 250 x 3 = 750,000 bytes in UTF-8.
    for (int group = 0; group < 1000; ++group)
        fields.collapsedAssetGroups.append(QString::number(group) + QString(250, QChar(0x4e00)));
    const MapViewPreferences huge(fields);
    EXPECT_EQ(failureOf(laptop.store.create(scope, QStringLiteral("Huge"), huge)),
              QStringLiteral("Your saved map views are too large."));
    // The view must be gone from the sync as well as from the file. An entry left in the queue
    // would be uploaded and would return with a later load.
    EXPECT_TRUE(awaitTask(laptop.device.sync->entries(QStringLiteral("view"))).isEmpty());
    EXPECT_TRUE(awaitTask(laptop.store.load(scope)).views().isEmpty());
    // The favourite saved earlier is still queued, so the failed save took back its own change and
    // nothing else.
    const QList<NativePreferenceEntry> queued
        = awaitTask(laptop.device.sync->entries(QStringLiteral("favourite")));
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first().key, QStringLiteral("account:1001"));
    EXPECT_EQ(keysOf(awaitTask(laptop.store.loadAllFavourites(scope))),
              QStringList {"account:1001"});

    // Once its sync is closed, a change of a synced account is refused and not quietly saved for
    // this device alone.
    laptop.device.sync->dispose();
    EXPECT_EQ(
        failureOf(laptop.store.setFavourite(scope, QStringLiteral("1003"), std::nullopt, true)),
        QStringLiteral("Your map sync account could not be verified."));
}

TEST_F(MapViewPreferencesStoreTest, ADeleteWhoseSyncStepFailsLeavesTheFileAsItWas)
{
    StoreDevice laptop(demo(), true);
    const MapViewScope scope = laptop.scope();
    const MapViewDocument saved
        = awaitTask(laptop.store.create(scope, QStringLiteral("Depot"), MapViewPreferences()));
    awaitTask(laptop.device.sync->refresh());
    QFile file(laptop.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept as raw bytes, so that even a rewrite with equal content but another layout would be
    // noticed.
    const QByteArray before = file.readAll();
    file.close();

    // The sync is busy with its file when the deletion reaches it, and the
    // account signs out meanwhile.
    std::unique_ptr<SerialFileChain::Turn> busy
        = awaitTask(SerialFileChain::turn(laptop.device.filePath()));
    QCoro::Task<MapViewDocument> removing = laptop.store.remove(scope, saved.views().first().id);
    // One path is the sync's file, held by this test, and the other is the store's own. Waiting
    // for both makes sure the removal is under way before the sync closes; closed earlier, it
    // would be refused before it touched anything.
    ASSERT_TRUE(awaitCondition([] { return SerialFileChain::activePaths() == 2; }));
    laptop.device.sync->dispose();
    // Hands the sync's file over, so that the waiting removal can go on and find the sync closed.
    busy.reset();
    // Whether the store's own check or the sync sees it first depends on
    // where the file's read on its thread lets the sync's close land.
    EXPECT_TRUE(oneOfTheSyncsRefusals(failureOf(std::move(removing))));

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The removal must not have reached the file, or this device would lose a view that the
    // platform still has.
    EXPECT_EQ(file.readAll(), before);
    file.close();
    // After the restart the view is still there, on this device and upstream.
    laptop.device.reopen(demo());
    EXPECT_EQ(viewNames(awaitTask(laptop.store.load(scope))), QStringList {"Depot"});
}

// A map tab saves its last view as the app quits, and the account's sync
// closes while the file waits: the sync carries nothing of the view, so the
// view is kept.
TEST_F(MapViewPreferencesStoreTest, TheRememberedViewIsKeptWhenTheSyncClosesWhileItIsSaved)
{
    StoreDevice laptop(demo(), true);
    const MapViewScope scope = laptop.scope();
    // Leaves client 7 in the file, so finding client 9 at the end proves that the second save was
    // written.
    awaitTask(laptop.store.saveRemembered(scope, MapViewPreferences(QStringLiteral("7"))));
    std::unique_ptr<SerialFileChain::Turn> busy
        = awaitTask(SerialFileChain::turn(laptop.filePath()));
    // With its folder known from the first save, the save checks the sync
    // and then waits for the file's turn.
    QCoro::Task<> saving
        = laptop.store.saveRemembered(scope, MapViewPreferences(QStringLiteral("9")));
    // A QCoro task runs at once up to its first suspension, so the save has passed its check of
    // the sync by now and waits for the file. Closing the sync before the call would test
    // something else.
    laptop.device.sync->dispose();
    busy.reset();
    awaitTask(std::move(saving));

    laptop.device.reopen(demo());
    const std::optional<MapViewPreferences> remembered
        = awaitTask(laptop.store.loadCached(scope)).remembered();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->clientId(), QStringLiteral("9"));
}

// The account signs out while the load reads the synced views, and its
// sync goes: the load fails, and touches no sync that is gone.
TEST_F(MapViewPreferencesStoreTest, ASyncThatGoesWhileTheViewsAreReadFailsTheLoad)
{
    StoreDevice laptop(demo(), true);
    const MapViewScope scope = laptop.scope();
    awaitTask(laptop.store.create(scope, QStringLiteral("Depot"), MapViewPreferences()));
    std::unique_ptr<SerialFileChain::Turn> busy
        = awaitTask(SerialFileChain::turn(laptop.device.filePath()));
    // The load reads its own file on a file thread first; once that turn
    // ends, its import waits for the sync's file, and the views' read waits
    // behind the turn asked for next.
    QCoro::Task<MapViewDocument> loading = laptop.store.loadCached(scope);
    // The two paths are the sync's file, held by this test, and the store's own file, which the
    // load has begun to read.
    ASSERT_EQ(SerialFileChain::activePaths(), 2);
    // Back to one path means the load has finished with its own file and its import now stands in
    // line for the sync's file.
    ASSERT_TRUE(awaitCondition([] { return SerialFileChain::activePaths() == 1; }));
    // Asked for after the import but before the read of the views, so this turn falls between the
    // two.
    QCoro::Task<std::unique_ptr<SerialFileChain::Turn>> next
        = SerialFileChain::turn(laptop.device.filePath());
    busy.reset();
    // Getting this turn means the import has finished with the sync's file, so the load is now
    // held at its next step.
    std::unique_ptr<SerialFileChain::Turn> held = awaitTask(std::move(next));
    // Destroys the sync object itself, where other tests only dispose of it. The load has to find
    // that out through its QPointer when it resumes.
    laptop.device.sync.reset();
    held.reset();
    EXPECT_TRUE(oneOfTheSyncsRefusals(failureOf(std::move(loading))));
}

TEST_F(MapViewPreferencesStoreTest, MoreSyncedViewsThanAFileHoldsFailTheLoad)
{
    // The bound is inclusive, so the platform gets one view more than a document may hold. Each
    // has a fresh id, so none replaces another.
    for (int i = 0; i <= MapViewDocument::kMaxViews; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Written straight into the demo platform's state, so that no device's store or sync has
        // seen the views before the load.
        demo().state().feature<DemoNativePreferences>().put(
            kUser, QStringLiteral("view"), id, *view(id, QStringLiteral("View %1").arg(i)).value);
    }
    StoreDevice laptop(demo(), true);
    EXPECT_EQ(failureOf(laptop.store.load(laptop.scope())),
              QStringLiteral("Invalid saved map view collection."));
    // The failed load must not leave a file with part of the views behind.
    EXPECT_FALSE(QFile::exists(laptop.filePath()));
}

TEST_F(MapViewPreferencesStoreTest, ASavedViewsDeviceLayoutStaysOnItsDevice)
{
    StoreDevice laptop(demo(), true);
    StoreDevice desk(demo(), true);
    const MapViewScope scope = laptop.scope();
    // Client, sites and trail are meant to travel with the view, while the sidebar width, the
    // table switch and its columns describe this device and must stay here.
    MapViewPreferences::Fields fields;
    fields.clientId = QStringLiteral("7");
    fields.showSites = true;
    fields.trailMinutes = 15;
    fields.sidebarWidth = 420;
    fields.fleetTable = true;
    fields.fleetColumns = {QStringLiteral("name"), QStringLiteral("speed")};
    awaitTask(laptop.store.create(scope, QStringLiteral("Depot"), MapViewPreferences(fields)));

    const QList<NativePreferenceEntry> synced
        = awaitTask(laptop.device.sync->entries(QStringLiteral("view")));
    ASSERT_EQ(synced.size(), 1);
    const QJsonObject wire = synced.first().value->value(u"preferences").toObject();
    // Pins the full set of synced members, so a preference added to the synced format or taken
    // from it has to change this number.
    EXPECT_EQ(wire.size(), 24);
    EXPECT_FALSE(wire.contains(u"sidebar_width") || wire.contains(u"fleet_columns"));
    EXPECT_EQ(wire.value(u"trail_minutes"), QJsonValue(15));
    awaitTask(laptop.device.sync->refresh());

    const MapViewPreferences::Fields onDesk
        = awaitTask(desk.store.load(scope)).views().first().preferences.fields();
    EXPECT_EQ(onDesk.clientId, QStringLiteral("7"));
    EXPECT_TRUE(onDesk.showSites);
    EXPECT_EQ(onDesk.trailMinutes, 15);
    // The desk falls back to its own defaults for the layout: no width and no table.
    EXPECT_FALSE(onDesk.sidebarWidth.has_value());
    EXPECT_FALSE(onDesk.fleetTable);

    // This load comes after a round with the platform, whose copy has no layout. The store must
    // keep the local layout and not replace the whole view with the synced one.
    const MapViewPreferences::Fields onLaptop
        = awaitTask(laptop.store.load(scope)).views().first().preferences.fields();
    EXPECT_EQ(onLaptop.sidebarWidth, 420);
    EXPECT_TRUE(onLaptop.fleetTable);
    EXPECT_EQ(onLaptop.fleetColumns, fields.fleetColumns);
}

// A pan of the map saves the remembered view: the file's read and write,
// fsync and all, wait on the store's file threads, and the window goes on
// answering meanwhile.
TEST_F(MapViewPreferencesStoreTest, TheRememberedViewIsReadAndWrittenOnTheFileThreads)
{
    SyncDevice device(demo());
    // Both semaphores are declared before the pool, because the pool's destructor waits for the
    // running function and that function still uses them.
    QSemaphore busy;
    QSemaphore held;
    QThreadPool files;
    // With a single thread, the function started below blocks all the file work of the store.
    files.setMaxThreadCount(1);
    MapViewPreferencesStore store(demo().origin(), StoreDevice::resolverOf(&device, false),
                                  directoryAt(device.folder.path()), &files);
    const MapViewScope scope = store.scope(demo().origin(), kUser);
    // The one file thread is busy until the test lets it go.
    files.start([&] {
        held.release();
        busy.acquire();
    });
    // Returns once the function is really running. Without this wait, the save could get to the
    // thread first.
    held.acquire();
    // Let go however the test ends, so that the pool can finish.
    const auto letGo = qScopeGuard([&] { busy.release(); });

    bool saved = false;
    // A coroutine lambda keeps its captures in the lambda object but copies its parameters into
    // its own frame. It therefore captures nothing and takes all it needs as arguments.
    const auto save
        = [](MapViewPreferencesStore *store, MapViewScope scope, bool *saved) -> QCoro::Task<> {
        MapViewPreferences::Fields fields;
        fields.satellite = true;
        co_await store->saveRemembered(scope, MapViewPreferences(fields));
        *saved = true;
    };
    QCoro::Task<> saving = save(&store, scope, &saved);
    bool answered = false;
    // A timer of zero fires only once the event loop runs again, so the flag shows that this
    // thread was free while the save was waiting.
    QTimer::singleShot(0, [&] { answered = true; });
    ASSERT_TRUE(awaitCondition([&] { return answered; }));
    EXPECT_FALSE(saved) << "the save waits for a file thread";

    busy.release();
    awaitTask(std::move(saving));
    EXPECT_TRUE(saved);
    const std::optional<MapViewPreferences> remembered = awaitTask(store.load(scope)).remembered();
    ASSERT_TRUE(remembered);
    EXPECT_TRUE(remembered->fields().satellite);
}
