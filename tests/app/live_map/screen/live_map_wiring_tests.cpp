// The live map's parts reaching each other on the real screen: the options
// menu's tool entries, the toolbar's saved views and the fleet header's
// watchlist controls and "All assets", against the demo platform.

#include "app/fleet_panel/fleet_advanced_filters.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/map_saved_views_sheet.h"
#include "app/fleet_panel/map_watchlist_editor.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_options_menu.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/map_tools/live_map_watchlist.h"
#include "app/map_tools/map_watchlist_controls.h"
#include "app/platform_data/live_map_api.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Upper limit for waits that may depend on the demo platform's answers. Waits on changes inside
// the window mostly leave it out and use the helper's default.
constexpr auto kWiringLimit = 20s;

// Stands in for the place search. It ignores the query and finishes without suspending, so "Go to
// address" has a result at once and sends no request.
QCoro::Task<std::optional<MapPlace>> foundPlace(QString)
{
    co_return MapPlace {QStringLiteral("Depot"), {-27.47, 153.02}};
}

// Ignores its style and bootstrap arguments, so each basemap choice draws the same demo tiles. The
// {z}/{x}/{y} placeholders stay in the text for the map to fill in.
TileUrlTemplate wiringTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png"));
}

// A signed-in screen with a map view store, first page of a navigator so
// that its sheets have somewhere to go; the host answers "getLocation".
class LiveMapWiringTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        demo().state().feature<DemoFleet>().setPushInterval(0ms);
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which copes with pointers that were never set.
        ASSERT_TRUE(cacheDir.isValid() && support.isValid());
        *slot = demo().signIn().key;
        scope = AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                   demo().origin());
        // Installed before the screen exists, so a location request from the "map-find-me" entry
        // finds a handler.
        host.setMethodCallHandler([](MethodCall call) { return answer(std::move(call)); });
        // The lambda holds its own reference to the shared slot, so the key is read on each
        // request and not fixed when the api is built.
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        // The screen gets only the address. The store is a fixture member and is still alive when
        // TearDown deletes the screen.
        inputs.viewStore = &store;
        // Checked here because the next line dereferences the scope to copy it into the lambda.
        ASSERT_TRUE(scope);
        inputs.verifyAccount = [scope = *scope] { return verifiedAs(scope); };
        LiveMapScreenOptions options;
        options.basemap = &wiringTiles;
        options.tileCacheParent = cacheDir.path();
        // The Street View case recognises its link by this host.
        options.directionsHost = QStringLiteral("maps.example.com");
        // Records the address and reports success, so no browser starts and the test can look at
        // what would have opened.
        options.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        screen = new LiveMapScreen(std::move(inputs), options);
        navigator = new Navigator;
        root = navigator->push(new Route(QStringLiteral("/"), screen));
        navigator->resize(1280, 800);
        navigator->show();
        // The tests rely on all of this: assets to pick from, an account scope for saved views,
        // finished preferences and a visible map. Starting earlier would race the bootstrap.
        ASSERT_TRUE(awaitCondition(
            [&] {
                return screen->state().active() && !screen->state().data().assets().isEmpty()
                    && screen->state().accountScope() && !screen->state().preferencesLoading()
                    && screen->map()->isVisible();
            },
            kWiringLimit));
        // Both pointers belong to the screen and stay valid only until TearDown deletes the
        // navigator.
        controller = screen->toolbar();
        panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    }

    // Static and by value, so the coroutine's frame owns the call and needs no fixture. Any method
    // other than "getLocation" gets an invalid QVariant.
    static QCoro::Task<QVariant> answer(MethodCall call)
    {
        if (call.method == u"getLocation")
            co_return QVariantMap {{QStringLiteral("latitude"), -27.5},
                                   {QStringLiteral("longitude"), 153.0}};
        co_return QVariant();
    }

    // The navigator goes first and takes the screen with it, since the screen still holds the api.
    // A QPointer whose object is already gone yields null, and deleting null does nothing.
    void TearDown() override
    {
        delete navigator.data();
        delete api.data();
    }

    // The screen is the first route, so only a second one counts as a sheet. With one route the
    // result is null, with two it is the upper one.
    QWidget *topSheet() const
    {
        return navigator->routes().size() > 1 ? navigator->currentRoute() : nullptr;
    }

    // Opens the options menu and presses its entry `key`.
    void choose(const QString &key)
    {
        // A failed ASSERT here leaves only this helper; the calling test carries on with its own
        // expectations.
        MapToolbarButton *options = controller->toolbar()->mapOptionsButton();
        ASSERT_TRUE(awaitCondition([&] { return options->isEnabled(); }, kWiringLimit));
        // A menu the caller already opened is used as it stands; the first pass of the tool
        // entries' test arrives that way.
        if (!controller->mapMenuOpen())
            options->click();
        ASSERT_TRUE(awaitCondition([&] { return controller->menu()->isVisible(); }));
        // The entry is null when the menu does not offer the key, so it is checked before use.
        QAbstractButton *entry = controller->menu()->entry(key);
        ASSERT_NE(entry, nullptr) << key.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << key.toStdString();
        entry->click();
    }

    QTemporaryDir cacheDir;
    QTemporaryDir support;
    // Declared after `support` because members are built in order and the path is read here. The
    // demo platform is also used here, before SetUp runs. The sync lookup gives a null pointer for
    // each scope, so the store works without native sync.
    MapViewPreferencesStore store {
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = support.path()] { return readPath(path); }};
    std::optional<MapViewScope> scope;
    // Shared with the api's session reader, which may outlast a single call.
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    UiEngine engine;
    // Declared after the engine it points to, so it is built later and destroyed earlier.
    MethodChannel host {QStringLiteral("corvessen/map_files"), MethodChannel::Side::Host, &engine};
    QList<QUrl> opened;
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    QPointer<Navigator> navigator;
    QCoro::Task<QVariant> root;
    MapToolbarController *controller = nullptr;
    FleetPanel *panel = nullptr;
};

} // namespace

TEST_F(LiveMapWiringTest, eachToolEntryOfTheOptionsMenuIsEnabledAndOpensItsTool)
{
    LiveMapTools &tools = screen->tools();
    // Set before any entry is pressed, so "map-go-to-place" fills lastPlace() from foundPlace().
    tools.placeSearch = &foundPlace;
    MapToolbarButton *options = controller->toolbar()->mapOptionsButton();
    ASSERT_TRUE(awaitCondition([&] { return options->isEnabled(); }, kWiringLimit));
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return controller->menu()->isVisible(); }));
    saveScreenshot(controller->menu(), QStringLiteral("map-options-menu-wired"));

    struct Case
    {
        const char *key;
        std::function<bool()> opened;
    };
    // Each condition captures by reference and is polled until it holds. Inside these lambdas
    // `opened` is the fixture's list of addresses, not the Case field of the same name.
    const Case cases[] = {
        {"map-circle-select", [&] { return tools.circleSelection().picking(); }},
        {"map-layers-menu", [&] { return tools.layersPanelOpen(); }},
        {"map-measure-menu", [&] { return tools.measurement().measuring(); }},
        {"map-find-me", [&] { return tools.myLocation().has_value(); }},
        {"map-go-to-place", [&] { return tools.lastPlace().has_value(); }},
        {"map-street-view",
         [&] { return !opened.isEmpty() && opened.last().host() == u"maps.example.com"; }},
        {"map-menu-saved-views",
         [&] { return topSheet() && topSheet()->findChild<MapSavedViewsSheet *>(); }},
        {"map-watchlist-menu",
         [&] { return topSheet() && topSheet()->findChild<MapWatchlistEditor *>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        choose(QString::fromLatin1(c.key));
        EXPECT_TRUE(awaitCondition(c.opened, kWiringLimit));
        EXPECT_FALSE(controller->mapMenuOpen()) << "the menu closes as its tool opens";
        // Back to a plain map for the next entry.
        if (topSheet())
            navigator->pop();
        ASSERT_TRUE(awaitCondition([&] { return !topSheet(); }));
        // Closed after each entry, whichever tool it opened, so one tool's state cannot leak into
        // the next case.
        tools.measurement().close();
        tools.circleSelection().close();
        // Opening the layers tool acts as a toggle, so it is called only while the panel is open;
        // otherwise it would show the panel.
        if (tools.layersPanelOpen())
            tools.open(MapTool::layersPanel);
    }
    // So do the floating panels' entries.
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return controller->menu()->isVisible(); }));
    EXPECT_TRUE(controller->menu()->entry(QStringLiteral("map-reset-panels"))->isEnabled());
}

TEST_F(LiveMapWiringTest, aViewOpenedFromTheToolbarsSavedViewsIsApplied)
{
    // The saved view starts from the one on screen, so satellite is the only field that differs.
    const std::optional<MapViewPreferences> current = screen->state().hooks().captureView();
    ASSERT_TRUE(current);
    // Must start as false, or the check at the end would prove nothing.
    ASSERT_FALSE(controller->basemap().satellite);
    MapViewPreferences::Fields fields = current->fields();
    fields.satellite = true;
    awaitTask(store.create(*scope, QStringLiteral("Satellite"), MapViewPreferences(fields)));

    QWidget *button = controller->toolbar()->control(QStringLiteral("map-saved-views"));
    ASSERT_NE(button, nullptr);
    qobject_cast<QAbstractButton *>(button)->click();
    MapSavedViewsSheet *sheet = nullptr;
    // The sheet appears before its document has loaded, so both are awaited, along with the end of
    // any running work.
    ASSERT_TRUE(awaitCondition(
        [&] {
            sheet = topSheet() ? topSheet()->findChild<MapSavedViewsSheet *>() : nullptr;
            return sheet && sheet->document() && !sheet->busy();
        },
        kWiringLimit));
    // The store's directory is new for each test, so the view created above is the only one.
    ASSERT_EQ(sheet->document()->views().size(), 1);
    sheet->open(sheet->document()->views().first());
    ASSERT_TRUE(awaitCondition([&] { return !topSheet(); }, kWiringLimit)) << "the sheet closes";
    EXPECT_TRUE(controller->basemap().satellite);
}

TEST_F(LiveMapWiringTest, theHeaderShowsTheWatchlistControlsAndAllAssetsClearsTheFilters)
{
    // The controls sit under the Status view's "More filters".
    controller->_filters();
    // isVisibleTo asks whether the controls would show if the filters did, so the panels further
    // up do not matter.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const FleetAdvancedFilters *filters = panel->advancedFilters();
            const auto *controls = filters ? filters->findChild<MapWatchlistControls *>() : nullptr;
            return controls && controls->isVisibleTo(filters);
        },
        kWiringLimit));

    // A cluster tap narrows the list; "All assets" brings the whole fleet.
    panel->setStatisticsMode(false);
    const QString one = screen->state().data().assets().first().id();
    // A set with one id must leave exactly one visible asset.
    panel->setClusterFilter(QSet<QString> {one});
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() == 1; }));
    // Emits the header's signal directly, which tests the connection behind it and not the button.
    Q_EMIT panel->allAssetsRequested();
    ASSERT_TRUE(awaitCondition([&] { return !panel->hasActiveFleetFilters(); }, kWiringLimit));
    EXPECT_GT(panel->visibleAssets().size(), 1);
}

// A view brings its watchlist: the readings of the view before it go, even
// for the same rules, and load again for the new one.
TEST_F(LiveMapWiringTest, applyingAViewDropsTheWatchlistReadingsItFinds)
{
    LiveMapWatchlist &watchlist = screen->tools().watchlist();
    const std::optional<MapViewPreferences> current = screen->state().hooks().captureView();
    ASSERT_TRUE(current);
    MapViewPreferences::Fields fields = current->fields();
    // Speed of at least 0 is just a simple valid rule; the test needs a rule to load readings for,
    // not a particular match.
    fields.watchlistRules
        = {MapWatchlistRule(MapWatchlistField::speed, MapWatchlistOperator::gte, QJsonValue(0))};
    const MapViewPreferences view(fields);
    EXPECT_EQ(awaitTask(screen->state()._applyView(view)), std::nullopt);
    ASSERT_EQ(watchlist.rules(), fields.watchlistRules);
    ASSERT_TRUE(
        awaitCondition([&] { return watchlist.facts() && !watchlist.loading(); }, kWiringLimit));

    // The same view again, so comparing rules alone would find no difference and keep the old
    // readings.
    EXPECT_EQ(awaitTask(screen->state()._applyView(view)), std::nullopt);
    EXPECT_EQ(watchlist.facts(), nullptr) << "the readings went with the view they were read for";
    ASSERT_TRUE(
        awaitCondition([&] { return watchlist.facts() && !watchlist.loading(); }, kWiringLimit));
}
