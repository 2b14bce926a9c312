/*
 * Checks the toolbar's logic as plain functions first and then on a real screen. Tables of inputs
 * go through the shortcut lookup, the back labels, the connection text, the row and the options
 * menu, with no window involved. The screen fixture signs in to the demo platform, builds the api
 * before the screen that uses it, and waits for assets before a test may click or send keys.
 * Effects that arrive through the event loop are polled for. The overlay loader is tested at the
 * end against a fake that records the order and overlap of loads.
 */
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_keyboard_shortcuts_dialog.h"
#include "app/live_map/toolbar/map_local_back.h"
#include "app/live_map/toolbar/map_options.h"
#include "app/live_map/toolbar/map_options_menu.h"
#include "app/live_map/toolbar/map_overlay_layers_loader.h"
#include "app/live_map/toolbar/map_shortcuts.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/toolbar/map_toolbar_model.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_preferences/map_view_preferences.h"
#include "app/platform_data/live_map_api.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// --- The shortcut map ---

struct ShortcutCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Empty when the key and modifiers together must match no shortcut.
    std::optional<MapShortcutAction> action;
    // Has a default so that rows expecting no action can leave it out.
    bool ignoredWhileTyping = false;
};

// Walks a table that pairs many matches with a near miss, such as F with no modifier, which fits,
// and Shift+F, which does nothing.
TEST(MapShortcuts, eachKeyRunsItsActionOnlyWithExactlyItsModifiers)
{
    using A = MapShortcutAction;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Plus is accepted with Shift and with the keypad modifier, because the main keyboard and the
    // keypad report the same key with different modifiers. Equal with Control must not slip
    // through as a zoom.
    const ShortcutCase cases[] = {
        {"command F searches", Qt::Key_F, Qt::ControlModifier, A::openSearch, false},
        {"command shift F is nothing", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"command R refreshes", Qt::Key_R, Qt::ControlModifier, A::refresh, false},
        {"R alone is nothing", Qt::Key_R, none, {}},
        {"escape goes back", Qt::Key_Escape, none, A::localBack, false},
        {"escape with alt is nothing", Qt::Key_Escape, Qt::AltModifier, {}},
        {"F fits", Qt::Key_F, none, A::fitAll, true},
        {"shift F is nothing", Qt::Key_F, Qt::ShiftModifier, {}},
        {"L toggles layers", Qt::Key_L, none, A::toggleLayers, true},
        {"M measures", Qt::Key_M, none, A::measurement, true},
        {"= zooms in", Qt::Key_Equal, none, A::zoomIn, true},
        {"shift = zooms in", Qt::Key_Plus, Qt::ShiftModifier, A::zoomIn, true},
        {"keypad + zooms in", Qt::Key_Plus, Qt::KeypadModifier, A::zoomIn, true},
        {"control = is nothing", Qt::Key_Equal, Qt::ControlModifier, {}},
        {"- zooms out", Qt::Key_Minus, none, A::zoomOut, true},
        {"keypad - zooms out", Qt::Key_Minus, Qt::KeypadModifier, A::zoomOut, true},
        {"[ steps back", Qt::Key_BracketLeft, none, A::previousAsset, true},
        {"] steps on", Qt::Key_BracketRight, none, A::nextAsset, true},
        {"shift / shows the shortcuts", Qt::Key_Question, Qt::ShiftModifier, A::showShortcuts,
         true},
        {"/ alone is nothing", Qt::Key_Slash, none, {}},
        {"G is nothing", Qt::Key_G, none, {}},
    };
    for (const ShortcutCase &c : cases) {
        const std::optional<MapShortcut> found = mapShortcutFor(c.key, c.modifiers);
        // Compares presence in both directions, so an unexpected shortcut fails as well as a
        // missing one. It is fatal because the lines below dereference both values.
        ASSERT_EQ(found.has_value(), c.action.has_value()) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->action, *c.action) << c.name;
        // Plain letters and signs give way to a text field. Ctrl+F, Ctrl+R and Escape do not, so
        // search, refresh and back also work while someone types.
        EXPECT_EQ(found->ignoredWhileTyping, c.ignoredWhileTyping) << c.name;
    }
    // The table above reaches eleven different actions but the help has nine rows, so rows and
    // actions do not match one to one. A new shortcut may need this number changed.
    EXPECT_EQ(mapShortcutRows().size(), 9);
    EXPECT_EQ(mapShortcutRows().first().keyCap, QStringLiteral("Ctrl+F"));
    EXPECT_EQ(mapShortcutRows().last().description, QStringLiteral("Show keyboard shortcuts"));
}

// --- The back chain ---

TEST(MapLocalBack, theFirstStateThatHoldsNamesTheNextStep)
{
    struct Case
    {
        const char *name;
        MapLocalBackInputs in;
        // Empty means that back has nothing to close on the map.
        std::optional<QString> label;
    };
    // Fields left out keep their defaults. Rows with several states set show which one wins:
    // measuring together with the layers panel gives kCloseMeasurement. An expanded search counts
    // only where its field can be seen, with the fleet list open or the sidebar visible; alone it
    // gives no label. An open asset leads back to the list only with fleetOrigin set, otherwise to
    // the map.
    const Case cases[] = {
        {"nothing open, sidebar hidden", {}, std::nullopt},
        {"keyboard over the search",
         {.searchFocused = true,
          .keyboardInset = true,
          .searchExpanded = true,
          .fleetListOpen = true},
         MapLocalBack::kHideKeyboard},
        {"a focused search without a keyboard",
         {.searchFocused = true, .searchExpanded = true, .fleetListOpen = true},
         MapLocalBack::kCloseSearch},
        {"search expanded but no fleet shown", {.searchExpanded = true}, std::nullopt},
        {"search in the sidebar",
         {.searchExpanded = true, .sidebarVisible = true},
         MapLocalBack::kCloseSearch},
        {"placing a geofence over measuring",
         {.drawingGeofence = true, .measurementActive = true},
         MapLocalBack::kCancelPlacement},
        {"circle selection over measuring",
         {.circleSelectionActive = true, .measurementActive = true},
         MapLocalBack::kCloseCircleSelection},
        {"measuring over layers",
         {.measurementActive = true, .layersPanelOpen = true},
         MapLocalBack::kCloseMeasurement},
        {"layers over details",
         {.layersPanelOpen = true, .assetSelected = true},
         MapLocalBack::kCloseMapLayers},
        {"the fleet list over details",
         {.fleetListOpen = true, .assetSelected = true, .fleetOrigin = true},
         MapLocalBack::kBackToMap},
        {"details from the list",
         {.assetSelected = true, .fleetOrigin = true},
         MapLocalBack::kBackToAssets},
        {"details from the map", {.assetSelected = true}, MapLocalBack::kBackToMap},
        {"the wide sidebar is part of the map", {.sidebarVisible = true}, std::nullopt},
        {"the menu over details",
         {.assetSelected = true, .mapMenuOpen = true},
         MapLocalBack::kCloseMapOptions},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapLocalBack::label(c.in), c.label) << c.name;

    // The menu's label is transient: the state below it stays the same.
    const MapLocalBackInputs menu {.assetSelected = true, .fleetOrigin = true, .mapMenuOpen = true};
    // The menu flag is left out of account here: the selected asset with fleetOrigin decides,
    // which gives kBackToAssets.
    EXPECT_EQ(MapLocalBack::persistentLabel(menu), MapLocalBack::kBackToAssets);

    // Search, measurement and layers close in that order.
    MapLocalBackInputs open {.searchExpanded = true,
                             .fleetListOpen = true,
                             .measurementActive = true,
                             .layersPanelOpen = true};
    // One struct loses a flag at a time, as if the user pressed back repeatedly. The fleet list
    // stays open throughout: it makes the search count at the start and supplies the last label,
    // kBackToMap.
    EXPECT_EQ(MapLocalBack::label(open), MapLocalBack::kCloseSearch);
    open.searchExpanded = false;
    EXPECT_EQ(MapLocalBack::label(open), MapLocalBack::kCloseMeasurement);
    open.measurementActive = false;
    EXPECT_EQ(MapLocalBack::label(open), MapLocalBack::kCloseMapLayers);
    open.layersPanelOpen = false;
    EXPECT_EQ(MapLocalBack::label(open), MapLocalBack::kBackToMap);
}

// --- The toolbar's row and its connection text ---

TEST(MapToolbarModel, theConnectionTextFollowsTheFirstRuleThatApplies)
{
    struct Case
    {
        // Designated initialisers must follow the order in which the struct declares its fields,
        // so a new case has to list them that way.
        MapToolbarInputs in;
        const char *text;
    };
    // The order of the rules shows in the mixed rows. Loading favourites beats plain loading, and
    // a client switch beats "Connecting". A shown asset selection has its own text only while live
    // and otherwise falls to "Reconnecting", whereas the filtered fleet's text needs no live flag
    // but gives way to loading. With nothing set, the result is "Reconnecting".
    const Case cases[] = {
        {{.loading = true, .allClientFavourites = true, .favouritesLoading = true},
         "Refreshing favourites"},
        {{.live = true, .allClientFavourites = true}, "Favourites · refreshes every 15 seconds"},
        {{.live = true, .assetSelectionShown = true},
         "Asset Control view · refreshes every 15 seconds"},
        {{.assetSelectionShown = true}, "Reconnecting"},
        {{.live = true, .focusedAssetShown = true}, "Asset location · refreshes every 15 seconds"},
        {{.searchClientShown = true}, "Filtered fleet · refreshes every 15 seconds"},
        {{.loading = true, .searchClientShown = true}, "Connecting"},
        {{.live = true}, "Live"},
        {{.needsClientSelection = true}, "Search fleet"},
        {{.loading = true, .switchingClient = true}, "Loading client"},
        {{.loading = true}, "Connecting"},
        {{}, "Reconnecting"},
    };
    // The expected text is read as UTF-8 because some of the strings contain a middle dot.
    for (const Case &c : cases)
        EXPECT_EQ(MapToolbar::connectionStatus(c.in), QString::fromUtf8(c.text)) << c.text;
}

// Keeps the row's order, so one comparison of lists checks both which controls are present and
// where they stand.
QStringList keysOf(const QList<MapToolbarControl> &controls)
{
    QStringList keys;
    for (const MapToolbarControl &control : controls)
        keys.append(control.key);
    return keys;
}

// The key must be in the list, because the result of the search is dereferenced directly. The
// reference points into the list, so it lasts only until that list is changed or replaced.
const MapToolbarControl &controlOf(const QList<MapToolbarControl> &controls, const QString &key)
{
    return *std::find_if(controls.cbegin(), controls.cend(),
                         [&](const MapToolbarControl &c) { return c.key == key; });
}

TEST(MapToolbarModel, theRowFollowsTheFleetAndTheScreen)
{
    // A loaded bootstrap with nothing else going on gives the full row; the three active status
    // filters appear as the badge.
    MapToolbarInputs in {.bootstrapLoaded = true, .statusFilterCount = 3};
    QList<MapToolbarControl> row = MapToolbar::controls(in);
    EXPECT_EQ(keysOf(row),
              (QStringList {"map-status-filter", "map-type-toggle", "map-search-toggle",
                            "map-saved-views", "map-sync-status", "map-refresh-assets",
                            "map-preferences-sync"}));
    EXPECT_EQ(controlOf(row, "map-status-filter").badge, 3);
    EXPECT_TRUE(controlOf(row, "map-saved-views").enabled);

    // A client change disables status, options and search.
    in.switchingClient = true;
    in.loading = true;
    // The row is computed from the inputs and does not follow later changes to them, so it is
    // built again after each one.
    row = MapToolbar::controls(in);
    // The two status indicators are left out of this list, since they are not among the controls
    // checked for being disabled.
    for (const char *key : {"map-status-filter", "map-type-toggle", "map-search-toggle",
                            "map-saved-views", "map-refresh-assets"})
        EXPECT_FALSE(controlOf(row, key).enabled) << key;
    // The dot's tooltip carries the connection text: loading together with a client switch reads
    // "Loading client".
    EXPECT_EQ(controlOf(row, "map-sync-status").tooltip, QStringLiteral("Loading client"));

    // The fleet panel on screen disables the status button, which keeps its
    // place; the sync indicator shown above leaves the row ending with
    // refresh.
    MapToolbarInputs shown {.bootstrapLoaded = true,
                            .fleetPanelShown = true,
                            .preferencesError = true,
                            .syncIndicatorWanted = false};
    row = MapToolbar::controls(shown);
    EXPECT_EQ(row.first().key, QStringLiteral("map-status-filter"));
    EXPECT_FALSE(row.first().enabled);
    // With syncIndicatorWanted false, "map-preferences-sync" drops out, which leaves refresh as
    // the last control.
    EXPECT_EQ(row.last().key, QStringLiteral("map-refresh-assets"));
    // A preferences error changes only the icon here. The button stays usable, so the saved views
    // can still be opened.
    EXPECT_EQ(controlOf(row, "map-saved-views").icon, QStringLiteral("bookmark_remove"));
    EXPECT_TRUE(controlOf(row, "map-saved-views").enabled) << "loading has finished";
    EXPECT_EQ(controlOf(row, "map-type-toggle").icon, QStringLiteral("map"));
}

// --- The options menu's entries and the basemap choice ---

MapOptionsInputs everything()
{
    // The most generous inputs, from which tests take things away. The layout, the client choice,
    // the location request and the basemap keep their defaults.
    MapOptionsInputs in;
    in.hasGoogleKey = true;
    in.savedViewsEnabled = true;
    in.supportsClientLayers = true;
    in.canManageGeofences = true;
    in.deliveriesCapable = true;
    in.customerSitesCapable = true;
    // Relies on the enumerators from provider to attribution being consecutive. An action added
    // between them is included by itself; one added after attribution would be left out.
    for (int action = int(MapOptionAction::provider); action <= int(MapOptionAction::attribution);
         ++action)
        in.available.insert(MapOptionAction(action));
    return in;
}

TEST(MapOptions, theMenuListsItsEntriesInOrderUnderTheirConditions)
{
    // entries() includes the group headings, while items() below gives only what can be chosen.
    // The headings are therefore collected from the first and the texts from the second.
    const QList<MapOptionEntry> entries = MapOptions::entries(everything());
    QStringList headings;
    for (const MapOptionEntry &entry : entries) {
        if (entry.kind == MapOptionKind::heading)
            headings.append(entry.text);
    }
    EXPECT_EQ(headings, (QStringList {"Map provider", "Map view", "Map tools", "Workspace"}));
    const QList<MapOptionEntry> items = MapOptions::items(everything());
    QStringList texts;
    for (const MapOptionEntry &entry : items) {
        texts.append(entry.text);
        EXPECT_TRUE(entry.enabled) << entry.text.toStdString();
    }
    // Compared as a whole list, so an entry that is added, dropped, renamed or moved fails here.
    // The indexes used below depend on this order.
    EXPECT_EQ(texts,
              (QStringList {"Apple Maps",
                            "Mapbox",
                            "Google Maps",
                            "Map",
                            "Satellite",
                            "Road · light",
                            "Road · dark",
                            "Topographic",
                            "Select assets in a circle",
                            "Map layers",
                            "Measure distance or area",
                            "Saved map views",
                            "Find my location",
                            "Go to address or coordinates",
                            "Rules-based watchlist",
                            "Compact controls",
                            "Comfortable controls",
                            "Map first",
                            "Fleet desk",
                            "Asset inspection",
                            "Snap panels to map edges",
                            "Focus map",
                            "Reset panel layout",
                            "Street View",
                            "Toggle full screen",
                            "Keep display awake",
                            "Geofences",
                            "Draw geofence",
                            "Geofence notifications",
                            "Delivery routes",
                            "Customers & sites",
                            "Keyboard shortcuts",
                            "Map attribution"}));
    // `checked` is optional, since not every entry is a choice. Comparing with true also fails if
    // the entry has no check state at all.
    EXPECT_EQ(items.at(1).checked, true) << "Mapbox at start";
    EXPECT_EQ(items.at(3).checked, true) << "the road map at start";

    // Narrow, all clients, no Google key, no tools, a location request
    // running: no workspace group, no client layers, Google disabled.
    MapOptionsInputs narrow = everything();
    // This flag alone takes away the density and panel layout entries checked below.
    narrow.sidebarLayout = false;
    narrow.hasGoogleKey = false;
    narrow.allClients = true;
    narrow.canManageGeofences = false;
    narrow.deliveriesCapable = false;
    narrow.findingMe = true;
    // Removing an action from the available ones differs from removing a capability: Street View
    // stays in the menu but is disabled, while the delivery routes entry disappears.
    narrow.available.remove(MapOptionAction::streetView);
    QStringList keys;
    for (const MapOptionEntry &entry : MapOptions::items(narrow))
        keys.append(entry.key);
    EXPECT_FALSE(keys.contains("map-reset-panels"));
    EXPECT_FALSE(keys.contains("map-density-compact"));
    EXPECT_FALSE(keys.contains("map-zones")) << "all clients";
    EXPECT_FALSE(keys.contains("map-deliveries"));
    // Its own capability is still set, so this entry stays although deliveries and geofences are
    // gone.
    EXPECT_TRUE(keys.contains("map-customer-sites"));
    // These entries are expected to be greyed out, not missing: Google for lack of a key, Street
    // View for lack of its action.
    for (const MapOptionEntry &entry : MapOptions::items(narrow)) {
        if (entry.key == u"map-provider-google" || entry.key == u"map-street-view") {
            EXPECT_FALSE(entry.enabled) << entry.key.toStdString();
        }
        if (entry.key == u"map-find-me") {
            // A running request changes the entry's text and disables it, so a second request
            // cannot be started from the menu.
            EXPECT_EQ(entry.text, QStringLiteral("Finding your location…"));
            EXPECT_FALSE(entry.enabled);
        }
    }
}

TEST(MapOptions, theBasemapChoiceChangesAsTheMenuSays)
{
    MapBasemapState basemap;
    // Choosing the provider already in use reports no change and leaves previousProvider alone.
    EXPECT_FALSE(basemap.selectProvider(MapProvider::mapbox));
    EXPECT_EQ(basemap.previousProvider, MapProvider::mapbox);
    // A real change returns true, starts the Google loading state and keeps Mapbox as the provider
    // to go back to.
    ASSERT_TRUE(basemap.selectProvider(MapProvider::google));
    EXPECT_TRUE(basemap.googleLoading);
    EXPECT_EQ(basemap.previousProvider, MapProvider::mapbox);

    // The style belongs to Mapbox, so choosing it also switches the provider back and ends the
    // Google loading state.
    basemap.selectStyle(QStringLiteral("outdoors-v12"));
    EXPECT_EQ(basemap.provider, MapProvider::mapbox);
    EXPECT_FALSE(basemap.googleLoading);
    MapOptionsInputs in = everything();
    // choice() is taken as a snapshot, so it must be assigned again after each change to the
    // basemap, as happens twice below.
    in.basemap = basemap.choice();
    // Captures the inputs by reference, so each call sees the latest choice. Only view and style
    // keys are collected, because provider entries can be checked as well.
    const auto checkedKeys = [&] {
        QStringList keys;
        for (const MapOptionEntry &entry : MapOptions::items(in)) {
            const bool view
                = entry.key.startsWith(u"map-view") || entry.key.startsWith(u"map-style");
            if (view && entry.checked.value_or(false))
                keys.append(entry.key);
        }
        return keys;
    };
    // Exactly one key is expected: a chosen style must uncheck the plain road and satellite views.
    EXPECT_EQ(checkedKeys(), QStringList {"map-style-outdoors-v12"});

    // Satellite clears the style; the road map is then the theme's own.
    basemap.selectSatellite(true);
    in.basemap = basemap.choice();
    EXPECT_EQ(checkedKeys(), QStringList {"map-view-satellite"});
    basemap.selectSatellite(false);
    in.basemap = basemap.choice();
    EXPECT_EQ(checkedKeys(), QStringList {"map-view-road"});
    // No style is chosen any more, so the second argument decides: true gives the dark style.
    EXPECT_EQ(mapboxTileStyle(basemap.choice(), true), QStringLiteral("dark-v11"));
}

// --- The real screen on the demo platform ---

TileUrlTemplate toolbarDemoBasemap(const QString &, const LiveMapBootstrap &)
{
    // Tiles come from the demo platform whatever style is asked for, so the basemap tests need no
    // outside map service.
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png"));
}

// Delivers a key press straight to the widget, whichever one has the focus. sendEvent handles it
// before returning and does not take ownership, so the event may live on the stack. A text field
// inserts the event's text and not its key code, so typing needs `text` to be given.
void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
}

// A signed-in screen shown as a window of its own, with no navigator and no engine. Features that
// need a host, such as the Apple map, are therefore absent here, and tests can rely on that.
class MapToolbarScreenTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        demo().state().feature<DemoFleet>().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid());
        *session = demo().signIn().key;
        // Shares the session holder with the fixture, so the key is looked up when the api asks
        // for it.
        api = new LiveMapApi(demo().origin(), [session = session] { return readSession(session); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        LiveMapScreenOptions options;
        options.basemap = &toolbarDemoBasemap;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), options);
        screen->resize(1280, 800);
        screen->show();
        // The fleet must have arrived and the map must be showing before a test acts; keys and
        // clicks sent earlier would meet a screen that is still loading.
        ASSERT_TRUE(awaitCondition(
            [&] {
                return screen->state().active() && !screen->state().data().assets().isEmpty()
                    && screen->map()->isVisible();
            },
            15s));
        // Belongs to the screen and must not be used after TearDown.
        controller = screen->toolbar();
        ASSERT_NE(controller, nullptr);
    }

    // The screen goes before the api, since it was built with a pointer to it.
    void TearDown() override
    {
        delete screen.data();
        delete api.data();
    }

    // The search field sits in the fleet panel's header and not in the toolbar, so opening the
    // search from the toolbar also has to show the panel.
    QLineEdit *searchEdit() const
    {
        return qobject_cast<FleetPanel *>(screen->fleetPanel())->header()->searchField()->edit();
    }

    QTemporaryDir cacheDir;
    std::shared_ptr<std::optional<QString>> session = std::make_shared<std::optional<QString>>();
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    MapToolbarController *controller = nullptr;
};

} // namespace

TEST_F(MapToolbarScreenTest, commandFOpensTheSearchWhereLettersTypeAndEscapeClosesIt)
{
    MapToolbarRow *toolbar = controller->toolbar();
    ASSERT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(screen->slot(LiveMapSlot::headerToolbar)->isAncestorOf(toolbar));
    // The control is looked up on each poll and may be null at first. Waiting for "Live" also
    // keeps the checks and screenshots below from catching a connecting state.
    ASSERT_TRUE(awaitCondition([&] {
        const QWidget *dot = toolbar->control(QStringLiteral("map-sync-status"));
        return dot && dot->toolTip() == QStringLiteral("Live");
    }));
    EXPECT_EQ(toolbar->control(QStringLiteral("map-sync-status"))->accessibleName(),
              QStringLiteral("Live Map connection: Live"));
    QWidget *status = toolbar->control(QStringLiteral("map-status-filter"));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isEnabled()) << "the fleet sidebar shows";
    // Taken in screen coordinates while the sidebar shows, and compared further down once it is
    // hidden.
    const QPoint searchAt
        = toolbar->control(QStringLiteral("map-search-toggle"))->mapTo(screen, QPoint(0, 0));
    saveScreenshot(screen->slot(LiveMapSlot::headerToolbar), QStringLiteral("map-toolbar"));
    saveScreenshot(screen, QStringLiteral("map-toolbar-on-screen"));

    QLineEdit *edit = searchEdit();
    // Sent to the map and not to the field, so the shortcut itself has to move the focus.
    press(screen->map(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(awaitCondition([&] { return edit->hasFocus(); }));
    EXPECT_TRUE(controller->searchExpanded());
    // The back label agrees with the pure rule: an expanded search with a visible sidebar gives
    // kCloseSearch.
    EXPECT_EQ(screen->state()._localBackLabel(), MapLocalBack::kCloseSearch);

    // A letter shortcut types in the field; the camera stays.
    const MapCamera before = screen->map()->camera();
    // On the map F would fit the whole fleet. Here it must reach the field as text, and the
    // unchanged zoom shows that the shortcut did not run as well.
    press(edit, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
    EXPECT_EQ(edit->text(), QStringLiteral("f"));
    EXPECT_EQ(screen->map()->camera().zoom, before.zoom);
    // Empties the field so that the letter does not go on as a search during the rest of the test.
    edit->clear();

    // Escape is not ignored while typing, so it works from inside the field it closes.
    press(edit, Qt::Key_Escape);
    // Losing the focus and folding the search are separate effects, so both are awaited.
    ASSERT_TRUE(awaitCondition([&] { return !edit->hasFocus() && !controller->searchExpanded(); }));
    // With nothing else open back leaves the map: the sidebar is part of it.
    EXPECT_EQ(screen->state()._localBackLabel(), std::nullopt);
    EXPECT_TRUE(screen->fleetPanel()->isVisible());
    // Its own hide control takes it away.
    controller->_hideFleetSidebar();
    ASSERT_TRUE(awaitCondition([&] { return !screen->fleetPanel()->isVisible(); }));
    // The screen's state must record the collapse and not just hide the widget.
    EXPECT_TRUE(screen->state().sidebarCollapsed());
    EXPECT_EQ(screen->state()._localBackLabel(), std::nullopt);
    ASSERT_TRUE(awaitCondition([&] {
        QWidget *button = toolbar->control(QStringLiteral("map-status-filter"));
        return button && button->isEnabled();
    })) << "the hidden fleet comes back through its status button";
    // Lets pending layout work finish, so the position is measured after the toolbar has settled.
    QCoreApplication::processEvents();
    EXPECT_EQ(toolbar->control(QStringLiteral("map-search-toggle"))->mapTo(screen, QPoint(0, 0)),
              searchAt)
        << "the toolbar moved when the fleet panel closed";

    // The search button brings the sidebar back with the search.
    qobject_cast<QAbstractButton *>(toolbar->control(QStringLiteral("map-search-toggle")))->click();
    // The same edit widget is expected back: hiding the sidebar does not replace the field.
    ASSERT_TRUE(
        awaitCondition([&] { return edit->hasFocus() && screen->fleetPanel()->isVisible(); }));
}

TEST_F(MapToolbarScreenTest, theOptionsMenuOffersItsEntriesAndChangesTheBasemap)
{
    MapToolbarRow *toolbar = controller->toolbar();
    MapToolbarButton *options = toolbar->mapOptionsButton();
    // The button starts out disabled, and clicking a disabled button does nothing, so the test
    // waits for it.
    ASSERT_TRUE(awaitCondition([&] { return options->isEnabled(); }));
    options->click();
    MapOptionsMenu *menu = controller->menu();
    ASSERT_TRUE(awaitCondition([&] { return menu->isVisible(); }));
    EXPECT_TRUE(controller->mapMenuOpen());
    EXPECT_EQ(screen->state()._localBackLabel(), MapLocalBack::kCloseMapOptions);
    EXPECT_LE(menu->width(), 280);
    // The window is 800 high, so the menu may be at most 688 high; a longer list of entries must
    // not make it outgrow the screen.
    EXPECT_LE(menu->height(), 800 - 80 - 32);
    // This host (no engine, so no display map) offers no Apple map.
    EXPECT_EQ(menu->entry(QStringLiteral("map-provider-apple")), nullptr);
    // A missing entry ends the test here, before the null pointer would be used.
    for (const char *key : {"map-provider-mapbox", "map-view-satellite", "map-style-dark-v11",
                            "map-density-comfortable", "map-keyboard-shortcuts", "map-attribution",
                            "map-keep-awake"}) {
        QAbstractButton *entry = menu->entry(QString::fromLatin1(key));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_TRUE(entry->isEnabled()) << key;
    }
    // The floating panels' entries act on the screen's panels.
    for (const char *key :
         {"map-layout-mapFirst", "map-layout-fleetDesk", "map-layout-assetInspection",
          "map-edge-snapping", "map-focus-menu", "map-reset-panels"})
        EXPECT_TRUE(menu->entry(QString::fromLatin1(key))->isEnabled()) << key;
    saveScreenshot(menu, QStringLiteral("map-options-menu"));

    menu->entry(QStringLiteral("map-view-satellite"))->click();
    // Choosing an entry closes the menu, and the widget and the controller's flag must agree on
    // that.
    ASSERT_TRUE(awaitCondition([&] { return !menu->isVisible() && !controller->mapMenuOpen(); }));
    EXPECT_TRUE(controller->basemap().satellite);
    // The button's icon follows the basemap, so the choice can be seen with the menu closed.
    EXPECT_EQ(options->iconName(), QStringLiteral("satellite"));
    EXPECT_NE(screen->state()._localBackLabel(), MapLocalBack::kCloseMapOptions);

    // The density entry reaches the panels' density scope, and the fleet
    // header's and the details' buttons take its size: 36, then 44.
    const auto buttonSide = [&](const char *key) {
        const auto *button = screen->findChild<QWidget *>(QString::fromLatin1(key));
        return button ? button->height() : -1;
    };
    // The starting density is the compact one, so the change to 44 further down is visible in both
    // panels.
    EXPECT_EQ(buttonSide("map-fleet-list-view"), 36);
    EXPECT_EQ(buttonSide("asset-follow-toggle"), 36);
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return menu->isVisible(); }));
    menu->entry(QStringLiteral("map-density-comfortable"))->click();
    EXPECT_EQ(controller->density(), NativeMapDensity::comfortable);
    // Read through the map widget, which shows that the density reached the scope and not only the
    // controller's own field.
    EXPECT_EQ(NativeMapDensityScope::of(screen->map()), NativeMapDensity::comfortable);
    EXPECT_EQ(buttonSide("map-fleet-list-view"), 44);
    EXPECT_EQ(buttonSide("asset-follow-toggle"), 44);
    EXPECT_EQ(screen->detailsPanel()->buttonSize(), 44);

    // A tool lent by another part becomes usable.
    int measured = 0;
    // Replaces the hook while the screen is running. The menu is opened again after this, so the
    // entry is pressed with the new hook in place.
    controller->hooks().startMeasurement = [&] { ++measured; };
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return menu->isVisible(); }));
    menu->entry(QStringLiteral("map-measure-menu"))->click();
    EXPECT_EQ(measured, 1);
    // The key and the menu entry must end in the same hook, so the count goes from 1 to 2.
    press(screen->map(), Qt::Key_M);
    EXPECT_EQ(measured, 2);
}

// A host without a tile address for its display map offers no Apple
// provider, in the layers panel's picker either: a view saved where it had
// one opens on Mapbox.
TEST_F(MapToolbarScreenTest, aSavedAppleViewOpensOnMapboxWhereTheHostOffersNoAppleMap)
{
    const std::optional<MapViewPreferences> view = screen->state().hooks().captureView();
    ASSERT_TRUE(view.has_value());
    // A copy of the current view's fields, so the provider is the only thing the applied view
    // changes.
    MapViewPreferences::Fields fields = view->fields();
    fields.provider = QStringLiteral("apple");
    screen->state()._applyView(MapViewPreferences(fields));
    EXPECT_EQ(controller->basemap().provider, MapProvider::mapbox);

    screen->tools()._toggleLayersPanel();
    // More than one button may carry the same object name, so one visible button is enough. With
    // no match at all the answer is false.
    const auto shown = [&](const char *key) {
        const QList<QAbstractButton *> buttons
            = screen->findChildren<QAbstractButton *>(QString::fromLatin1(key));
        return std::any_of(buttons.cbegin(), buttons.cend(),
                           [](const QAbstractButton *button) { return button->isVisible(); });
    };
    // Waits for the Mapbox choice first. Until the picker is up, the check for a missing Apple
    // choice below would pass without meaning anything.
    ASSERT_TRUE(awaitCondition([&] { return shown("map-layers-provider-mapbox"); }));
    EXPECT_FALSE(shown("map-layers-provider-apple"));
}

TEST_F(MapToolbarScreenTest, theShortcutsDialogOpensFromItsKeyOnlyWhileTheScreenIsActive)
{
    // A window's first field takes the focus when it shows; a click on the
    // map gives the map's keys the focus.
    screen->_claimMapKeys(true);
    // The question mark is ignored while a text field has the focus, so the key press below needs
    // this to hold.
    ASSERT_FALSE(MapToolbarController::_isTextInputFocused());
    press(screen->map(), Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?"));
    MapKeyboardShortcutsDialog *dialog = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        // Looked up again on each poll, because the dialog is created only once the key has been
        // handled.
        dialog = screen->findChild<MapKeyboardShortcutsDialog *>(
            QStringLiteral("map-shortcuts-dialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Keyboard shortcuts"));
    saveScreenshot(dialog, QStringLiteral("map-shortcuts-dialog"));
    // Closing may destroy the dialog, which would leave the raw pointer dangling. The QPointer
    // becomes null in that case.
    const QPointer<MapKeyboardShortcutsDialog> shown(dialog);
    dialog->findChild<QAbstractButton *>(QStringLiteral("map-shortcuts-close"))->click();
    // Accepts both ways of closing, destroyed or just hidden.
    ASSERT_TRUE(awaitCondition([&] { return !shown || !shown->isVisible(); }));
    // Removes a dialog that was only hidden; the last check of this test looks for any dialog of
    // this type and would otherwise find it. Deleting null does nothing.
    delete shown.data();

    // Zoom keys stop at the map's limits.
    const double zoom = screen->map()->camera().zoom;
    press(screen->map(), Qt::Key_Equal);
    // One press adds one level up to 19: from 12 the camera goes to 13, from 18.5 only to 19.
    EXPECT_DOUBLE_EQ(screen->map()->camera().zoom, std::min(zoom + 1, 19.0));

    screen->hide();
    ASSERT_TRUE(awaitCondition([&] { return !screen->state().active(); }));
    // Calls the key handler directly, so the refusal has to come from the handler's own check and
    // not from a hidden window getting no keys.
    controller->_onMapKey(Qt::Key_Question, Qt::ShiftModifier);
    // Gives a dialog that was queued the chance to appear before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->findChild<MapKeyboardShortcutsDialog *>(), nullptr);
}

namespace {

// Map tools that answer each load after a turn of the event loop, with the
// result set for its layer, and count how many loads run at once.
struct FakeOverlayTools
{
    // A key that is not set yields an empty optional, which stands for success. An optional that
    // holds a string stands for a failure.
    QHash<QString, std::optional<QString>> results;
    QSet<QString> capabilities {QStringLiteral("customer_sites"), QStringLiteral("deliveries")};
    // Keeps the order of loads and includes repeats, so tests can count retries.
    QStringList started;
    int running = 0;
    int mostAtOnce = 0;
    QList<std::tuple<bool, bool, bool>> visibility;
    // Starts with all conditions for loading met. The loader asks for it through a lambda, so a
    // test can change it in place.
    MapOverlayScope scope {.clientLayersSupported = true,
                           .toolsScopeAvailable = true,
                           .active = true,
                           .bootstrapLoaded = true,
                           .expectedToolsScope = QStringLiteral("1")};

    // Static with its arguments by value, so the coroutine's frame holds all it needs and does not
    // depend on the lambda that called it. The fake itself must outlive each load in progress.
    static QCoro::Task<std::optional<QString>> answer(FakeOverlayTools *tools, QString key)
    {
        tools->started.append(key);
        // Counts itself before taking the maximum, so a single load gives 1 and two that overlap
        // give 2.
        tools->mostAtOnce = std::max(tools->mostAtOnce, ++tools->running);
        // Suspends while still counted as running. Without this pause each load would finish at
        // once and an overlap could never show.
        co_await QCoro::sleepFor(5ms);
        --tools->running;
        // Looked up after the pause, so a result set while the load runs still counts.
        std::optional<QString> result = tools->results.value(key);
        co_return result;
    }

    MapOverlayTools tools()
    {
        // The functions keep a pointer to this fake, so it has to live longer than the loader that
        // receives them.
        MapOverlayTools tools;
        tools.capable = [this](const QString &c) { return capabilities.contains(c); };
        tools.load = [this](QString key) { return answer(this, std::move(key)); };
        // The flags arrive in the order geofences, sites, deliveries.
        tools.setVisibility = [this](bool g, bool s, bool d) { visibility.append({g, s, d}); };
        return tools;
    }
};

} // namespace

TEST(MapOverlayLayersLoader, layersLoadOneAtATimeForTheScopeInForce)
{
    // Declared before the loader and so destroyed after it, since the loader calls into it.
    FakeOverlayTools fake;
    MapOverlayLayersLoader loader(fake.tools(), [&] { return fake.scope; });
    // Loading needs the requested scope to equal the expected one; both are "1" here.
    loader.setRequestedToolsScope(QStringLiteral("1"));

    // Geofences first, then sites, never both at once; deliveries are off.
    loader._setLayers({.geofences = true, .sites = true});
    ASSERT_TRUE(awaitCondition([&] { return loader.loadedLayers().size() == 2; }));
    EXPECT_EQ(fake.started, (QStringList {"geofences", "sites"}));
    EXPECT_EQ(fake.mostAtOnce, 1);
    // The last call shows what the map was finally told: the two loaded layers on, deliveries off.
    EXPECT_EQ(fake.visibility.last(), std::make_tuple(true, true, false));

    // Without the capability, deliveries are turned off at the check and
    // nothing loads.
    fake.capabilities.remove(QStringLiteral("deliveries"));
    loader._setLayers({.geofences = true, .sites = true, .deliveries = true});
    // Checked without waiting, because _setLayers itself drops a layer the account is not capable
    // of.
    EXPECT_FALSE(loader.layers().deliveries);
    EXPECT_FALSE(loader.loadingLayer());

    // A failed layer waits until it is turned off and on again.
    fake.capabilities.insert(QStringLiteral("deliveries"));
    // The optional holds a value here, so the load counts as failed.
    fake.results.insert(QStringLiteral("deliveries"), QString());
    loader._setLayers({.geofences = true, .sites = true, .deliveries = true});
    ASSERT_TRUE(awaitCondition([&] { return loader.layerErrors().contains("deliveries"); }));
    EXPECT_EQ(loader.layerErrors().value("deliveries"), MapOverlayLayersLoader::kLoadFailed);
    // An ordinary ensure must pass over a layer with an error, or a failing service would be asked
    // again each time.
    loader._ensureLayers();
    EXPECT_FALSE(loader.loadingLayer()) << "not retried on the next ensure";
    // Replaces the failure with an empty optional, so the next attempt succeeds.
    fake.results.insert(QStringLiteral("deliveries"), std::nullopt);
    // Turning the layer off clears its error, which lets the next line start a new load.
    loader._setLayers({.geofences = true, .sites = true, .deliveries = false});
    loader._setLayers({.geofences = true, .sites = true, .deliveries = true});
    ASSERT_TRUE(awaitCondition([&] { return loader.loadedLayers().contains("deliveries"); }));
    // One failed load and one retry; the ensure in between must not have added a third.
    EXPECT_EQ(fake.started.count(QStringLiteral("deliveries")), 2);

    // A client change while sites load: the late answer is dropped and
    // sites load again once the new client's tools scope is asked for.
    loader._resetLayerScope(true);
    // The scope is requested again after a reset, because loading depends on a request made since
    // then.
    loader.setRequestedToolsScope(QStringLiteral("1"));
    loader._setLayers({.sites = true});
    // The load has already begun when _setLayers returns, so the reset below really does hit it
    // midway.
    ASSERT_EQ(loader.loadingLayer(), QStringLiteral("sites"));
    loader._resetLayerScope(true);
    // The screen now expects client "2" while the tools have not been asked for it, so the ensure
    // below must not start anything.
    fake.scope.expectedToolsScope = QStringLiteral("2");
    loader._ensureLayers();
    EXPECT_FALSE(loader.loadingLayer()) << "the tools are not on the new client yet";
    // Waits for the old load to finish; only then does an empty set show that its answer was
    // refused and not just late.
    ASSERT_TRUE(awaitCondition([&] { return fake.running == 0; }));
    EXPECT_TRUE(loader.loadedLayers().isEmpty()) << "the first client's answer was dropped";
    // Requested and expected scope match again. The sites flag survived the reset, so an ensure is
    // enough to load them for the new client.
    loader.setRequestedToolsScope(QStringLiteral("2"));
    loader._ensureLayers();
    ASSERT_TRUE(awaitCondition([&] { return loader.loadedLayers().contains("sites"); }));

    // A scope change that does not keep visibility turns the overlays off.
    loader._resetLayerScope(false);
    EXPECT_FALSE(loader.layers().sites);
    // Labels are not one of the loaded overlays and stay on after the reset.
    EXPECT_TRUE(loader.layers().labels);
}
