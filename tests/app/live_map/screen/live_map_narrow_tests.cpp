// The narrow layout of the live map (a window too narrow for the sidebar)
// against the demo platform: its fleet header, scope bar and view options,
// and "All assets" dropping what a newer fleet request overtook.

#include "app/fleet_panel/fleet_freshness_strip.h"
#include "app/fleet_panel/fleet_narrow_controls.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_quick_status_chips.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/fleet_panel/map_fleet_view_options.h"
#include "app/fleet_panel/map_mobile_fleet_header.h"
#include "app/live_map/screen/live_map_narrow_fleet.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/live_map_show_all.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/workspace/native_tab_scopes.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Passed to waits that hang on a fleet request or a page opening; waits without it take the
// helper's default limit.
constexpr auto kNarrowLimit = 20s;
// The key under which tests put delays and failures into the demo fleet. It has to match the path
// the fleet request uses, or the injected delay or 500 would touch nothing.
const QString kFleetRoute = u"/map-view/last-location/"_s;

// Ignores both arguments and points at the demo platform's own origin, so the map draws without an
// outside tile server.
TileUrlTemplate narrowTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + u"/tiles/standard/{z}/{x}/{y}.png"_s);
}

// A signed-in screen 600 px wide, the first page of a navigator so that its
// sheets have somewhere to go.
class LiveMapNarrowTest : public DemoPlatformTest
{
protected:
    // A failed ASSERT here skips the test body, but googletest still runs TearDown, so TearDown
    // has to cope with objects that were never made.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid() && support.isValid());
        *slot = demo().signIn().key;
        const std::optional<MapViewScope> scope = AccountScope::make(
            demo().origin(), DemoPlatformFixture::kDemoManagerId, demo().origin());
        ASSERT_TRUE(scope);
        // The lambda holds its own share of the slot and reads it on each call, so the API sees
        // the key the slot holds then rather than one fixed at construction.
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        // The screen gets the address of a fixture member. That holds because TearDown deletes the
        // navigator, and the screen with it, before the members are destroyed.
        inputs.viewStore = &store;
        inputs.verifyAccount = [scope = *scope] { return verifiedAs(scope); };
        LiveMapScreenOptions options;
        options.basemap = &narrowTiles;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), options);
        navigator = new Navigator;
        root = navigator->push(new Route(u"/"_s, screen));
        // Sized before it is shown, so the first visible layout is already the narrow one.
        navigator->resize(600, 800);
        navigator->show();
        // Tests count assets and set filters straight away, so the fixture waits until the fleet
        // is loaded, the account is known and the preferences are no longer loading.
        ASSERT_TRUE(awaitCondition(
            [&] {
                return screen->state().active() && !screen->state().data().assets().isEmpty()
                    && screen->state().accountScope() && !screen->state().preferencesLoading()
                    && screen->map()->isVisible();
            },
            kNarrowLimit));
        // The cast gives null if the panel is of another type, and the two searches give null if
        // nothing matches; the ASSERT below catches all three before a test uses them.
        panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
        narrow = screen->findChild<LiveMapNarrowFleet *>();
        showAll = screen->findChild<LiveMapShowAll *>();
        ASSERT_TRUE(panel && narrow && showAll);
    }

    // Delays and failures live in the demo platform's state, not in this fixture, so they are
    // cleared by hand. The navigator goes before the API because the screen inside it was given
    // that API.
    void TearDown() override
    {
        fleet().failures.clear();
        fleet().delays.clear();
        delete navigator.data();
        delete api.data();
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    // Searches the whole subtree by object name and returns null on a miss. The default type suits
    // buttons; callers name another type for plain widgets and combo boxes.
    template<typename T = QAbstractButton> T *find(QWidget *in, const QString &key) const
    {
        return in->findChild<T *>(key);
    }

    // Looks the sheet up afresh on each call. With one route there is just the screen itself, so
    // the answer is null; that makes "!sheet()" the test for a closed sheet, and no pointer to a
    // deleted one is kept.
    MapFleetViewOptions *sheet() const
    {
        Route *top = navigator->routes().size() > 1 ? navigator->currentRoute() : nullptr;
        return top ? top->findChild<MapFleetViewOptions *>() : nullptr;
    }

    // Opens the fleet list over the map as the "Assets" button does.
    void openFleet()
    {
        // The button is awaited before the click, and the compact header becoming visible is the
        // sign that the list has opened. An ASSERT here ends this helper, not the calling test.
        auto *toggle = find(screen, u"map-list-toggle"_s);
        ASSERT_TRUE(awaitCondition([&] { return toggle->isVisible(); }, kNarrowLimit));
        toggle->click();
        ASSERT_TRUE(awaitCondition([&] { return narrow->header()->isVisible(); }, kNarrowLimit));
    }

    QTemporaryDir cacheDir;
    QTemporaryDir support;
    // Must stay below "support", whose path its initialiser reads: members are initialised in
    // order of declaration. The null sync pointer leaves the store without native syncing, and the
    // temporary folder keeps it off the user's real files.
    MapViewPreferencesStore store {
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); }};
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    // QPointers become null when their object dies, and deleting null does nothing, so TearDown
    // works after a SetUp that stopped early.
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    QPointer<Navigator> navigator;
    QCoro::Task<QVariant> root;
    // Borrowed from the screen's object tree: these three die with the navigator and are never
    // deleted here.
    FleetPanel *panel = nullptr;
    LiveMapNarrowFleet *narrow = nullptr;
    LiveMapShowAll *showAll = nullptr;
};

} // namespace

// Walks one session from the open list through filter, statistics, search and close to the wide
// layout. Each part starts from the state the part before it left.
TEST_F(LiveMapNarrowTest, theNarrowHeaderShowsAndItsQuickStatusChipFiltersTheList)
{
    EXPECT_TRUE(narrow->narrow());
    openFleet();
    // The wide header gives way to the compact one and its controls.
    EXPECT_FALSE(panel->header()->isVisibleTo(panel));
    EXPECT_FALSE(find(screen, u"map-list-toggle"_s)->isVisible());
    EXPECT_TRUE(find<QWidget>(panel, u"map-mobile-fleet-scope"_s)->isVisible());
    // The compact layout moves the wide header's own chips, strip and search field into its
    // controls instead of making copies. So the header's accessors still find them, and
    // isAncestorOf tells where they sit now.
    FleetQuickStatusChips *quick = panel->header()->quickChips();
    ASSERT_TRUE(awaitCondition([&] { return quick->isVisible() && !quick->chips().isEmpty(); }));
    EXPECT_TRUE(narrow->controls()->isAncestorOf(quick));
    // The freshness strip sits under the scope bar of a tall screen.
    EXPECT_TRUE(narrow->controls()->isAncestorOf(panel->freshnessStrip()));
    EXPECT_TRUE(panel->freshnessStrip()->isVisible());
    // The search filter in force shows there too, with the search shut.
    EXPECT_TRUE(narrow->controls()->isAncestorOf(panel->header()->searchField()->filterRow()));
    // The panel spans the screen, whatever its refreshes.
    EXPECT_EQ(panel->width(), screen->width());

    const int total = int(panel->visibleAssets().size());
    // Copied by value, because the click below makes the chips anew and a reference into the old
    // list could dangle.
    const MapQuickStatusChip chip = quick->chips().first();
    // A chip that counted the whole fleet would let a filter that does nothing pass the count
    // check below.
    ASSERT_LT(chip.count, total) << "the demo fleet mixes statuses";
    find(quick, chip.key())->click();
    ASSERT_TRUE(awaitCondition([&] { return panel->statusFilters() == chip.group.statuses; }));
    EXPECT_EQ(int(panel->visibleAssets().size()), chip.count);
    LiveMapStatusSet wanted;
    for (LiveMapStatus status : chip.group.statuses)
        wanted.insert(status);
    // The right count could still come from the wrong assets, so each one listed is matched
    // against the chip's statuses.
    for (const LiveMapAsset &asset : panel->visibleAssets())
        EXPECT_TRUE(mapAssetMatchesStatuses(asset, wanted)) << asset.id().toStdString();
    // The active filters show under the controls.
    auto *bar = find<QWidget>(narrow->controls(), u"map-active-filters-bar"_s);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The chips made anew show once the event loop has run.
    ASSERT_TRUE(awaitCondition([&] {
        // Looked up again on each pass: a button found before the click may be one that has since
        // been replaced.
        auto *selected = find(quick, chip.key());
        return selected && selected->isVisible() && selected->isChecked();
    }));
    saveScreenshot(navigator, u"live-map-narrow-fleet"_s);

    // The Status tab and the search button of the compact header.
    find(narrow->header(), u"map-fleet-stats-tab"_s)->click();
    EXPECT_TRUE(panel->statisticsMode());
    EXPECT_FALSE(find<QWidget>(panel, u"map-mobile-fleet-scope"_s)->isVisible());
    find(narrow->header(), u"map-fleet-assets-tab"_s)->click();
    EXPECT_FALSE(panel->statisticsMode());
    find(narrow->header(), u"map-fleet-search-button"_s)->click();
    QLineEdit *edit = panel->header()->searchField()->edit();
    // Focus arrives through the event loop, so it is awaited, unlike the tab switches above, which
    // take effect within the click.
    ASSERT_TRUE(awaitCondition([&] { return edit->isVisible() && edit->hasFocus(); }));
    EXPECT_TRUE(narrow->header()->isAncestorOf(edit));

    // The close button leads back to the map.
    find(narrow->header(), u"map-fleet-close"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return !screen->state().fleetListOpen(); }));
    EXPECT_FALSE(panel->isVisible());

    // Wide again: the wide header has its parts back.
    navigator->resize(1280, 800);
    // The way back is checked with the same "quick" and "edit" pointers as before, which shows
    // that the widgets were moved twice and not rebuilt.
    ASSERT_TRUE(awaitCondition([&] { return !narrow->narrow(); }));
    EXPECT_TRUE(panel->header()->isAncestorOf(quick));
    EXPECT_TRUE(panel->header()->isAncestorOf(edit));
    EXPECT_FALSE(narrow->header()->isVisibleTo(panel));
    EXPECT_FALSE(narrow->controls()->isAncestorOf(panel->freshnessStrip()));
}

TEST_F(LiveMapNarrowTest, theScopeBarAndTheViewOptionsOpenFromTheirPlacesAndApply)
{
    openFleet();
    // The scope bar's Favourites and All assets.
    auto *favourites = find(narrow->controls(), u"map-mobile-favourites-filter"_s);
    favourites->click();
    ASSERT_TRUE(awaitCondition([&] { return screen->state().favouritesOnly(); }, kNarrowLimit));
    EXPECT_TRUE(favourites->isChecked());
    find(narrow->controls(), u"map-all-assets-filter"_s)->click();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Both the state and the button are awaited, as the checked mark could follow the
            // state later.
            return !screen->state().favouritesOnly()
                && find(narrow->controls(), u"map-all-assets-filter"_s)->isChecked();
        },
        kNarrowLimit));

    // The view options open from the header's button.
    find(narrow->header(), u"map-fleet-view-options"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return sheet() && sheet()->isVisible(); }, kNarrowLimit));
    EXPECT_TRUE(sheet()->allAssetsSelected());
    // The starting point for the badge check further down: nothing differs from the defaults yet.
    EXPECT_FALSE(find<QWidget>(narrow->header(), u"map-fleet-view-options-badge"_s)->isVisible());
    saveScreenshot(navigator, u"live-map-narrow-view-options"_s);

    // Tree, grouping and sort apply with the sheet open.
    find(sheet(), u"map-fleet-tree-view"_s)->click();
    EXPECT_TRUE(panel->state().treeView);
    find(sheet(), u"map-fleet-list-view"_s)->click();
    EXPECT_FALSE(panel->state().treeView);
    auto *sort = find<QComboBox>(sheet(), u"map-asset-sort"_s);
    // findText ignores case with this flag and returns -1 when there is no such entry, which the
    // next line stops on.
    const int byName = sort->findText(u"Name"_s, Qt::MatchFixedString);
    ASSERT_GE(byName, 0);
    sort->setCurrentIndex(byName);
    // setCurrentIndex does not emit activated(), which Qt keeps for a choice made by the user, so
    // the test emits it to stand for that choice.
    Q_EMIT sort->activated(byName);
    EXPECT_EQ(panel->assetSort(), MapAssetSort::name);
    ASSERT_TRUE(sheet());
    // The view now differs from its defaults: the header says so.
    EXPECT_TRUE(find<QWidget>(narrow->header(), u"map-fleet-view-options-badge"_s)->isVisible());

    // "Select assets" closes the sheet and turns selection mode on.
    find(sheet(), u"map-select-assets"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return !sheet(); }));
    EXPECT_TRUE(panel->state().selectionMode);
    EXPECT_FALSE(find<QWidget>(panel, u"map-mobile-fleet-scope"_s)->isVisible());
    // Without the sidebar's "Select" button, the selection bar ends it.
    EXPECT_FALSE(find<QWidget>(screen, u"map-selection-done"_s)->isHidden());

    // "Back to map" closes the sheet and the fleet list.
    find(narrow->header(), u"map-fleet-view-options"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return sheet() && sheet()->isVisible(); }, kNarrowLimit));
    find(sheet(), u"map-fleet-back-to-map"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return !sheet() && !screen->state().fleetListOpen(); }));
}

TEST_F(LiveMapNarrowTest, allAssetsDropsItsResultWhenTheFleetScopeChangedMeanwhile)
{
    openFleet();
    // The undisturbed run comes first: it shows that the "dropped" further down is due to the
    // change of scope and not to the setup.
    EXPECT_EQ(awaitTask(showAll->run(), kNarrowLimit), LiveMapShowAllOutcome::shown);

    // The fleet reloads slowly; the user turns to the favourites meanwhile.
    LiveMapController &data = screen->state().data();
    data.pause();
    // Set before the run starts, so that its answer is still on the way when the favourites button
    // is clicked.
    fleet().delays.insert(kFleetRoute, 800ms);
    QCoro::Task<LiveMapShowAllOutcome> run = showAll->run();
    // A QCoro task starts at once, so this is read after the run has begun. A higher number after
    // the click therefore comes from the favourites request, which is what overtakes the run.
    const quint64 generation = screen->state().fleetRequestGeneration();
    find(narrow->controls(), u"map-mobile-favourites-filter"_s)->click();
    EXPECT_GT(screen->state().fleetRequestGeneration(), generation);
    EXPECT_EQ(awaitTask(std::move(run), kNarrowLimit), LiveMapShowAllOutcome::dropped);
    // What the user chose stands.
    EXPECT_TRUE(screen->state().favouritesOnly());
}

TEST_F(LiveMapNarrowTest, aFailedAllAssetsAfterTheSheetClosedShowsInTheScreensStatusLine)
{
    openFleet();
    find(narrow->header(), u"map-fleet-view-options"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return sheet() && sheet()->isVisible(); }, kNarrowLimit));

    screen->state().data().pause();
    // Inserted once the sheet is open, so opening the list and the sheet still met a working fleet
    // route.
    fleet().failures.insert(kFleetRoute, 500);
    find(sheet(), u"map-view-options-all-assets"_s)->click();
    // The sheet has to be gone before the message is looked for: with no sheet left to show the
    // failure, it belongs in the screen's status line.
    ASSERT_TRUE(awaitCondition([&] { return !sheet(); }));
    ASSERT_TRUE(awaitCondition(
        [&] { return screen->shownMessage().contains(MapFleetViewOptions::kAllAssetsFailed); },
        kNarrowLimit))
        << screen->shownMessage().toStdString();
}

TEST_F(LiveMapNarrowTest, mapOptionsFromTheViewOptionsLeaveACloseMapOptionsBackActionAndOpenTheMenu)
{
    QStringList registered;
    NativeWorkspaceTabScopeData tab;
    tab.onRegisterBackAction
        = nativeScopeAction<void(const std::optional<NativeWorkspaceBackAction> &)>(
            [&](const std::optional<NativeWorkspaceBackAction> &action) {
                // A withdrawn action is recorded as "none", so the last entry also tells whether
                // an action is still in force.
                registered.append(action ? action->label : u"none"_s);
            });
    new NativeWorkspaceTabScope(tab, navigator);
    openFleet();
    find(narrow->header(), u"map-fleet-view-options"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return sheet() && sheet()->isVisible(); }, kNarrowLimit));
    // Forgets what opening the list and the sheet registered, so that what follows comes from the
    // click on the map options.
    registered.clear();
    find(sheet(), u"map-fleet-map-options"_s)->click();
    // Before the menu has opened, back already closes it.
    ASSERT_FALSE(registered.isEmpty());
    // Read without waiting, since the action has to be in place when the click returns. Several
    // may be registered on the way; the last one is in force.
    EXPECT_EQ(registered.last(), u"Close map options"_s);
    ASSERT_TRUE(awaitCondition([&] { return screen->toolbar()->mapMenuOpen(); }, kNarrowLimit));
    EXPECT_FALSE(screen->state().fleetListOpen());
}
