/*
 * Checks the favourites of the live map in two ways: LiveMapFavouritesStatus::of as a plain table
 * of inputs and expected results, and whole screens running against the demo platform. The screen
 * tests sign in first, which fills a shared session slot and gives the account's scope, and then
 * open a screen on that scope. The preferences store belongs to the fixture and not to a screen,
 * so stars written by one screen, or straight into the store, can be read by a screen opened
 * later. Loads and saves finish asynchronously, so the tests wait for a condition before they act
 * on its result.
 */
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_favourites_and_search.h"
#include "app/live_map/screen/live_map_favourites_status.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_favourites_controller.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Given to the waits that depend on a load from the demo platform; the other waits keep
// awaitCondition's default.
constexpr auto kFavouritesLimit = 15s;

// Neither argument matters here: the tiles come from the demo platform, whose origin is read when
// the function is called.
TileUrlTemplate demoBasemap(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + u"/tiles/standard/{z}/{x}/{y}.png"_s);
}

// Sorted, so that a comparison does not depend on the order of the list. The sort is by text, "10"
// before "9", so an expected list of several ids has to be sorted the same way.
QStringList idsOf(const QList<LiveMapAsset> &assets)
{
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    ids.sort();
    return ids;
}

struct StatusCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and a valid
    // GoogleTest name, without spaces.
    const char *name;
    // The cases name just the fields they set; the others keep their defaults.
    LiveMapFavouritesStatus::Input input;
    // Empty when there is nothing to say, which is different from a status without messages.
    std::optional<LiveMapFavouritesStatus> expected;
};

class FavouritesStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(FavouritesStatusTest, saysWhatTheFavouritesOfEveryClientNeedSaid)
{
    EXPECT_EQ(LiveMapFavouritesStatus::of(GetParam().input), GetParam().expected);
}

using Status = LiveMapFavouritesStatus;
// The cases also fix which message wins. "refreshing" carries the source error "Down" and still
// expects the refreshing line alone. Without allClientList, "notTheList" stays silent about two
// unavailable stars, but "loadError" is still reported. "errorWithAClientToGoBackTo" expects the
// error first and the count of 3 after it.
INSTANTIATE_TEST_SUITE_P(
    Favourites, FavouritesStatusTest,
    ::testing::Values(
        StatusCase {"quiet", {.allClientList = true}, std::nullopt},
        StatusCase {"notTheList", {.refreshing = true, .unavailable = 2}, std::nullopt},
        StatusCase {"refreshing",
                    {.allClientList = true, .refreshing = true, .sourceError = u"Down"_s},
                    Status {{Status::kRefreshing}, true, Status::kAllAssets}},
        StatusCase {"oneUnavailable",
                    {.allClientList = true, .unavailable = 1},
                    Status {{u"1 saved favourite is unavailable. Your stars are kept."_s},
                            false,
                            std::nullopt}},
        StatusCase {
            "errorWithAClientToGoBackTo",
            {.allClientList = true,
             .sourceError = u"Down"_s,
             .unavailable = 3,
             .clientFleetToReturnTo = true},
            Status {{u"Down"_s, u"3 saved favourites are unavailable. Your stars are kept."_s},
                    true,
                    Status::kReturnToClientFleet}},
        StatusCase {"loadError",
                    {.favouritesError = u"Could not load your favourites."_s},
                    Status {{u"Could not load your favourites."_s}, true, std::nullopt}}),
    [](const auto &info) { return std::string(info.param.name); });

// Live map screens on the demo platform that share one map view store.
class LiveMapFavouritesTest : public DemoPlatformTest
{
protected:
    // The base class goes first because fleet() reaches into the demo platform. A failed ASSERT
    // here keeps the test body from running without its directories.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid() && support.isValid());
    }
    // The host goes first: the screen shown in it was given the API's pointer. The API has no
    // owner but the test, since a QPointer deletes nothing, and a test that opened no screen
    // deletes null, which does nothing.
    void TearDown() override
    {
        host.reset();
        delete api.data();
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    // Puts the new session key into the shared slot, where the API made by open() reads it. Call
    // it before open().
    MapViewScope signIn(qint64 user)
    {
        *slot = demo().signIn(user).key;
        return *AccountScope::make(demo().origin(), user, demo().origin());
    }

    // Replaces the current screen and its API with new ones, as if the user came back to the map
    // later. Only the store, the session slot and the directories carry over. Pointers taken from
    // the earlier screen or its panel are dead after this call.
    LiveMapScreen *open(const MapViewScope &scope)
    {
        host.reset();
        delete api.data();
        // The lambda holds its own reference to the slot, and so reads the key that is in it at
        // the time of the call.
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.viewStore = &store;
        // Confirms the same scope the test uses with the store, so that the screen and the test
        // read and write the same favourites.
        inputs.verifyAccount = [scope] { return verifiedAs(scope); };
        LiveMapScreenOptions options;
        options.basemap = &demoBasemap;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), std::move(options));
        host = std::make_unique<CVThemeHost>(screen);
        host->resize(1280, 800);
        host->show();
        // Taken again for the new screen, because the old panel went with the old host.
        panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
        return screen;
    }

    QTemporaryDir cacheDir;
    QTemporaryDir support;
    // The second argument gives a null sync, so favourites stay in the local store. The third
    // reads support.path(), so support has to be declared above this member; that order also
    // destroys the store before its directory.
    MapViewPreferencesStore store {
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); }};
    // Shared with the lambda of the API, so a session can be changed without making the API again.
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    std::unique_ptr<CVThemeHost> host;
    // A plain pointer, valid from open() until the host is reset.
    FleetPanel *panel = nullptr;
};

TEST_F(LiveMapFavouritesTest, aStarSavedFromTheListComesBackOnTheNextMapAndItsFavouritesShowIt)
{
    const MapViewScope scope = signIn(DemoPlatformFixture::kDemoManagerId);
    open(scope);
    // The third asset of the manager's client, so the demo fleet must hold at least three for it.
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).at(2);
    FleetSidebarList *list = panel->list();
    // The click needs all three: the asset has loaded, its star may be edited, and the list has a
    // row for it. A missing row would give a negative index.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const std::optional<LiveMapAsset> asset = screen->state().data().assetById(id);
            return asset && screen->state().canEditFavourite(*asset)
                && list->rowOfKey(u"list-asset-"_s + id) >= 0;
        },
        kFavouritesLimit));
    // The row is looked up again at the click, since rows can move while the list fills.
    list->click(list->rowOfKey(u"list-asset-"_s + id), FleetSidebarList::Zone::favourite);
    // The star alone is not enough, because the store is read next: the asset must also be
    // editable again.
    ASSERT_TRUE(awaitCondition([&] {
        return screen->state().isFavourite(*screen->state().data().assetById(id))
            && screen->state().canEditFavourite(*screen->state().data().assetById(id));
    }));
    // A user of one client keeps the stars of the account's own scope.
    EXPECT_EQ(awaitTask(store.loadAllFavourites(scope)),
              (QList<MapFavouriteRef> {MapFavouriteRef(id)}));

    // The next map reads the star back from the account's store.
    open(scope);
    ASSERT_TRUE(awaitCondition(
        [&] {
            const std::optional<LiveMapAsset> asset = screen->state().data().assetById(id);
            return asset && screen->state().isFavourite(*asset);
        },
        kFavouritesLimit));
    // This is the panel of the second screen, set by open().
    panel->header()->findChild<QPushButton *>(QStringLiteral("map-favourites-filter"))->click();
    // Compares the whole list, so the wait ends only when the other assets have left it as well.
    // The message prints what was listed if that does not happen.
    ASSERT_TRUE(awaitCondition([&] { return idsOf(panel->visibleAssets()) == QStringList {id}; },
                               kFavouritesLimit))
        << idsOf(panel->visibleAssets()).join(u',').toStdString() << " all clients "
        << screen->state().allClientFavourites() << " error "
        << screen->state().allFavourites().error().value_or(QString()).toStdString();
    EXPECT_TRUE(screen->state().favouritesOnly());
    // The map shows the star alone too.
    ASSERT_TRUE(awaitCondition([&] {
        // Counts assets and not markers, because one marker can stand for several assets.
        int shown = 0;
        for (const FleetMarker &marker : screen->canvas().markers())
            shown += int(marker.members.size());
        return shown == 1;
    }));
    // Time for the picture to settle; no check depends on it.
    awaitTask(QCoro::sleepFor(800ms));
    saveScreenshot(host.get(), u"live-map-favourites-only"_s);
}

TEST_F(LiveMapFavouritesTest, theFavouritesOfEveryClientSayHowManyStarsThePlatformCannotShow)
{
    const MapViewScope scope = signIn(DemoPlatformFixture::kDemoAdminId);
    const QString mine = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    // Both stars are stored before the screen exists, so its first read already finds them.
    awaitTask(store.setFavourite(scope, mine, DemoFleet::kManagerClientId, true));
    // No demo asset has this id, so one of the two stars cannot be shown and the expected count is
    // 1, not 2.
    awaitTask(store.setFavourite(scope, u"999999"_s, DemoFleet::kManagerClientId, true));
    open(scope);
    LiveMapFavouritesAndSearch &favourites = *screen->findChild<LiveMapFavouritesAndSearch *>();
    ASSERT_TRUE(awaitCondition(
        [&] { return screen->state().allClientFavourites() && favourites.status().has_value(); },
        kFavouritesLimit));
    QWidget *block = panel->findChild<QWidget *>(u"map-favourites-status"_s);
    ASSERT_TRUE(block);
    // The block can exist before it is shown or has its text, so the wait covers both.
    ASSERT_TRUE(awaitCondition([&] {
        return block->isVisible()
            && block->findChild<QLabel *>()->text()
            == u"1 saved favourite is unavailable. Your stars are kept."_s;
    })) << block->findChild<QLabel *>()->text().toStdString();
    // A star that cannot be shown is not a failed load, so there is nothing to retry.
    EXPECT_FALSE(block->findChild<QPushButton *>(u"map-favourites-retry"_s)->isVisible());
    // The missing asset is counted in the message but gets no row.
    EXPECT_TRUE(
        awaitCondition([&] { return idsOf(panel->visibleAssets()) == QStringList {mine}; }));
    awaitTask(QCoro::sleepFor(800ms));
    saveScreenshot(host.get(), u"live-map-favourites-unavailable"_s);
}

} // namespace

namespace {

TEST_F(LiveMapFavouritesTest, starsThatArriveThroughTheAccountSyncShowWithoutLosingALocalOne)
{
    const MapViewScope scope = signIn(DemoPlatformFixture::kDemoManagerId);
    open(scope);
    LiveMapScreenState &state = screen->state();
    const QStringList ids = fleet().assetsOf({DemoFleet::kManagerClientId});
    // Looks the asset up anew at every use, so that a check sees the current data and not a copy
    // from before a reload.
    const auto asset = [&](int index) { return state.data().assetById(ids.at(index)); };
    ASSERT_TRUE(awaitCondition([&] { return asset(0) && state.canEditFavourite(*asset(0)); },
                               kFavouritesLimit));

    // Another device's star reached the store through the sync.
    awaitTask(store.setFavourite(scope, ids.at(0), std::nullopt, true));
    // Writing to the store does not change an open screen. The star shows only after
    // _favouritesSynced() makes the state read the store again, which this check and the next wait
    // prove together.
    EXPECT_FALSE(state.isFavourite(*asset(0)));
    state._favouritesSynced();
    ASSERT_TRUE(awaitCondition([&] { return state.isFavourite(*asset(0)); }));

    // While a local star is being saved, the next synced read waits for it.
    state._toggleFavourite(*asset(1));
    // Written while the save of the second star may still be under way, so the synced read that
    // follows meets a local change.
    awaitTask(store.setFavourite(scope, ids.at(2), std::nullopt, true));
    state._favouritesSynced();
    // Both stars must be there at the end: the third from the store, and the second, which a read
    // that replaced the local state too early would have dropped.
    ASSERT_TRUE(awaitCondition([&] {
        return state.isFavourite(*asset(1)) && state.isFavourite(*asset(2))
            && state.canEditFavourite(*asset(1));
    }));
    // The star of the first round must survive the second read too.
    EXPECT_TRUE(state.isFavourite(*asset(0)));
    EXPECT_FALSE(state.favouritesError().has_value());
}

} // namespace
