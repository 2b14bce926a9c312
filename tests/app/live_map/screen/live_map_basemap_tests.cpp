/*
 * Checks how a basemap choice turns into a drawn map, first through plain functions and state
 * objects and then on a real screen against the demo platform. The tests without a screen feed
 * choices to the plan, the Google waiting state and the layers picker, and compare what comes out.
 * The screen tests pick entries in the map options menu or the layers panel, then follow the
 * choice from the toolbar controller's state to the Apple or Google layer and to the tile widget's
 * own address template. Each of them has to call open() before the other helpers, because it makes
 * the screen and sets the controller pointers they use. Demo switches that a screen reads while
 * loading are set before that call.
 */
#include "app/live_map/basemaps/live_map_basemap_controller.h"
#include "app/live_map/basemaps/live_map_basemap_picker_section.h"
#include "app/live_map/basemaps/live_map_basemap_plan.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/canvas/map_attribution.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_options.h"
#include "app/live_map/toolbar/map_options_menu.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_engines/apple_map_layer.h"
#include "app/map_engines/google_map_layer.h"
#include "app/platform_data/live_map_api.h"
#include "host/apple_map/apple_map_container_view.h"
#include "host/apple_map/apple_map_view_factory.h"
#include "host/apple_map/basemap_settings.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/platform_view.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/google_maps_routes.h"
#include "tools/demo_platform/routes/map_routes.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The host's tile address with its marks still open. Resolving the settings takes the demo's
// origin, and tilesFor() later picks the folder: standard, dark or satellite. The z, x and y marks
// are left for the single tile.
const QString kHostTiles = QStringLiteral("{demo_origin}/tiles/{style}/{z}/{x}/{y}.png");

// --- Which engine draws what ---

TEST(LiveMapBasemapPlan, eachProviderAndViewGoesToItsEngineAndTileStyle)
{
    using E = LiveMapBasemapEngine;
    // Only the text of the resulting patterns is compared here, so the origin is a mere stand-by
    // address and no demo platform is needed.
    const BasemapSettings host
        = BasemapSettings::resolve(kHostTiles, QString(), QStringLiteral("https://127.0.0.1:9"));
    struct Case
    {
        // Added to each check's message, since all cases share the same lines and a failure would
        // otherwise not say which one it was.
        const char *name;
        MapProvider provider;
        bool satellite;
        std::optional<QString> style;
        bool dark;
        E engine;
        // Mapbox: its style; Apple: the host's tile folder; Google: the
        // page's map type.
        QString source;
    };
    // The cases fix an order of precedence. For Mapbox, satellite beats a chosen style: dark-v11
    // with satellite gives satellite-streets-v12. A chosen style beats the theme: outdoors-v12
    // stays in the dark. The theme decides only when neither is set, giving dark-v11 or
    // streets-v12. Apple ignores a Mapbox style left in the choice, and its satellite folder is
    // the same in the dark.
    const Case cases[] = {
        {"mapbox light", MapProvider::mapbox, false, {}, false, E::mapbox, "streets-v12"},
        {"mapbox dark theme", MapProvider::mapbox, false, {}, true, E::mapbox, "dark-v11"},
        {"mapbox topographic", MapProvider::mapbox, false, "outdoors-v12", true, E::mapbox,
         "outdoors-v12"},
        {"mapbox satellite over a style", MapProvider::mapbox, true, "dark-v11", false, E::mapbox,
         "satellite-streets-v12"},
        {"apple road", MapProvider::apple, false, {}, false, E::apple, "/tiles/standard/"},
        {"apple road in the dark", MapProvider::apple, false, {}, true, E::apple, "/tiles/dark/"},
        {"apple keeps no mapbox style", MapProvider::apple, false, "dark-v11", false, E::apple,
         "/tiles/standard/"},
        {"apple satellite", MapProvider::apple, true, {}, true, E::apple, "/tiles/satellite/"},
        {"google road", MapProvider::google, false, {}, false, E::google, "roadmap"},
        {"google satellite", MapProvider::google, true, {}, true, E::google, "hybrid"},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so nothing carries over from the one before. The Google key is
        // set for all of them, including those that end on another engine.
        LiveMapBasemapInputs in;
        in.choice = {c.provider, c.satellite, c.style};
        in.darkMap = c.dark;
        in.googleKey = QStringLiteral("key");
        const LiveMapBasemapPlan plan = liveMapBasemapPlan(in);
        // Fatal, because the switch below reads only the fields that belong to the planned engine,
        // and after a wrong engine those comparisons would mean nothing.
        ASSERT_EQ(plan.engine, c.engine) << c.name;
        switch (plan.engine) {
        case E::mapbox:
            EXPECT_EQ(plan.mapboxStyle, c.source) << c.name;
            break;
        case E::apple:
            EXPECT_EQ(plan.apple.satellite, c.satellite) << c.name;
            EXPECT_EQ(plan.apple.darkMap, c.dark) << c.name;
            // The Apple plan carries two flags and no address. They are passed on to the host's
            // settings, so the case covers the whole way from choice to tile folder: satellite and
            // dark both true must end in /tiles/satellite/.
            EXPECT_TRUE(host.tilesFor(plan.apple.satellite, plan.apple.darkMap)
                            .pattern()
                            .contains(c.source))
                << c.name;
            break;
        case E::google:
            EXPECT_EQ(plan.googleKey, QStringLiteral("key")) << c.name;
            // The plan holds a flag where the table holds the page's name for the map type, so the
            // flag is translated before comparing.
            EXPECT_EQ(plan.satellite ? "hybrid" : "roadmap", c.source) << c.name;
            EXPECT_EQ(plan.darkMap, c.dark) << c.name;
            break;
        }
    }
}

TEST(LiveMapBasemapPlan, theEnginesKeepTheirLegalTextAndEdgeClearOfThePanels)
{
    LiveMapBasemapInputs in;
    in.choice.provider = MapProvider::apple;
    // One inputs object is changed step by step through this test, so each block builds on the
    // settings left by the one above. Here a sidebar 384 wide pushes the legal text to a left
    // inset of 384.
    in.sidebarInset = 384;
    LiveMapBasemapPlan plan = liveMapBasemapPlan(in);
    EXPECT_EQ(plan.apple.attributionBottomInset, 8);
    EXPECT_EQ(plan.apple.attributionHorizontalInset, 32);
    EXPECT_EQ(plan.apple.attributionLeftInset, 384);
    EXPECT_EQ(plan.apple.bottomInset, 0) << "the host's map fills the map area";

    // The narrow layout's details sheet lifts the legal text above it.
    in.sidebarInset = 0;
    in.sheetHeight = 300;
    plan = liveMapBasemapPlan(in);
    // The sheet's height plus the usual 8 below the text: 300 + 8 = 308. With the sidebar gone,
    // the horizontal inset falls from 32 to 0, and it becomes 72 once the controls stand on the
    // left.
    EXPECT_EQ(plan.apple.attributionBottomInset, 308);
    EXPECT_EQ(plan.apple.attributionHorizontalInset, 0);
    in.controlsOnLeft = true;
    EXPECT_EQ(liveMapBasemapPlan(in).apple.attributionHorizontalInset, 72);

    in.choice.provider = MapProvider::google;
    // Google gets the bare sheet height as its bottom inset, without the 8 added for Apple's legal
    // text. The sheet height is still the 300 set above.
    EXPECT_EQ(liveMapBasemapPlan(in).bottomInset, 300);
}

TEST(MapBasemapState, googleReportsOnlyChangeAShownGoogleMap)
{
    MapBasemapState basemap;
    // The two report calls return whether they changed anything. On a fresh state, which shows
    // Mapbox, both have to answer false and leave the provider alone.
    EXPECT_FALSE(basemap.googleReady());
    EXPECT_FALSE(basemap.googleFailed()) << "Mapbox stays";
    EXPECT_EQ(basemap.provider, MapProvider::mapbox);

    // Apple is chosen first so that the provider before Google differs from the default. A
    // fallback that simply went to Mapbox would then be noticed.
    basemap.selectProvider(MapProvider::apple);
    basemap.selectProvider(MapProvider::google);
    ASSERT_TRUE(basemap.googleLoading);
    EXPECT_TRUE(basemap.googleReady());
    EXPECT_FALSE(basemap.googleLoading);
    EXPECT_FALSE(basemap.googleReady()) << "one ready per wait";

    // A failure after the ready still returns to the provider before.
    EXPECT_TRUE(basemap.googleFailed());
    EXPECT_EQ(basemap.provider, MapProvider::apple);
    // Google is no longer shown after the first failure, so a second report is ignored and cannot
    // push the provider back another step.
    EXPECT_FALSE(basemap.googleFailed());
    EXPECT_EQ(basemap.provider, MapProvider::apple);
}

TEST(LiveMapBasemapPickerSection, eachChipIsMadeThroughTheMenusOwnEntry)
{
    using A = MapOptionAction;
    const MapBasemapChoice appleSatellite {MapProvider::apple, true, std::nullopt};
    const MapBasemapChoice mapboxDark {MapProvider::mapbox, false, QStringLiteral("dark-v11")};
    struct Case
    {
        const char *name;
        MapBasemapChoice current;
        QString chip;
        A action;
        QString value;
    };
    // A chip is handled in two steps: mapBasemapChosen() works out the choice it would lead to,
    // and entryFor() turns the difference from the current choice into one menu entry. From Apple
    // satellite, the Google chip differs in the provider alone and gives that action with
    // "google". A chip that changes nothing gives the action none.
    const Case cases[] = {
        {"a provider keeps the view", appleSatellite, "map-layers-provider-google", A::provider,
         "google"},
        {"a Mapbox style leaves Apple", appleSatellite, "map-layers-style-outdoors-v12", A::style,
         "outdoors-v12"},
        {"default clears satellite", appleSatellite, "map-layers-style-default", A::road, ""},
        {"satellite over a style", mapboxDark, "map-layers-style-satellite", A::satellite, ""},
        {"default clears a style", mapboxDark, "map-layers-style-default", A::road, ""},
        {"the chosen style again is nothing", mapboxDark, "map-layers-style-dark-v11", A::none, ""},
        {"the chosen provider again is nothing", mapboxDark, "map-layers-provider-mapbox", A::none,
         ""},
    };
    for (const Case &c : cases) {
        const MapOptionEntry entry
            = LiveMapBasemapPickerSection::entryFor(c.current, mapBasemapChosen(c.current, c.chip));
        EXPECT_EQ(entry.action, c.action) << c.name;
        EXPECT_EQ(entry.value, c.value) << c.name;
    }
}

// --- The screen against the demo platform ---

class LiveMapBasemapScreenTest : public DemoPlatformTest
{
protected:
    // Signs in but opens no screen, so that a test can first set the demo's switches, as the
    // failing loader test does. The key goes into the shared holder that the api's session reader
    // looks at.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        demo().state().feature<DemoFleet>().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid());
        *session = demo().signIn().key;
    }

    // The screen goes before the api it was given a pointer to. Both pointers are null in a test
    // that never reached open(), and deleting null does nothing.
    void TearDown() override
    {
        delete screen.data();
        delete api.data();
    }

    // The platform's map page names a Google key in its map script; the
    // demo's own page names none.
    void open(bool googleKey = true)
    {
        // Set before the new screen is made, because whether Google can be chosen depends on what
        // the map page says while that screen loads.
        demo().state().feature<DemoMapPage>().keysInMapScript = googleKey;
        // A screen closes its platform client when it goes.
        delete screen.data();
        delete api.data();
        // The lambda copies the shared pointer and not the key, so the holder lives as long as the
        // reader does, and the reader sees whatever key it holds at the time of the call.
        api = new LiveMapApi(demo().origin(), [session = session] { return readSession(session); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        LiveMapScreenOptions options;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), options);
        screen->resize(1280, 800);
        screen->show();
        // Ready means three things at once: the screen is active, the fleet has loaded and the map
        // is visible. The tests compare cameras and markers right after this, so a screen that is
        // only half loaded would not do.
        ASSERT_TRUE(awaitCondition(
            [&] {
                return screen->state().active() && !screen->state().data().assets().isEmpty()
                    && screen->map()->isVisible();
            },
            15s));
        // Bare pointers borrowed from the screen. They hold until the screen is deleted, so a
        // second open() has to set them again, as it does here.
        controller = screen->toolbar();
        basemaps = screen->basemaps();
        ASSERT_NE(basemaps, nullptr);
    }

    // Opens the menu if needed and returns the entry under `key`. The button is clicked only while
    // the menu is closed, so two calls in a row leave it open, which the test without a Google key
    // relies on.
    QAbstractButton *menuEntry(const QString &key)
    {
        MapToolbarButton *options = controller->toolbar()->mapOptionsButton();
        EXPECT_TRUE(awaitCondition([&] { return options->isEnabled(); }));
        if (!controller->mapMenuOpen())
            options->click();
        EXPECT_TRUE(awaitCondition([&] { return controller->menu()->isVisible(); }));
        return controller->menu()->entry(key);
    }

    // Waits for the menu to close after the click, so the next choose() starts from a closed menu.
    // The entry must be enabled, because click() does nothing on a disabled button and the wait
    // would only time out.
    void choose(const QString &key)
    {
        QAbstractButton *entry = menuEntry(key);
        ASSERT_NE(entry, nullptr) << key.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << key.toStdString();
        entry->click();
        ASSERT_TRUE(awaitCondition([&] { return !controller->mapMenuOpen(); }));
    }

    // Null while there is no Apple layer or its platform view has not been made, which lets the
    // tests poll it after choosing Apple. The cast also gives null for a hosted widget of another
    // type.
    AppleMapContainerView *appleHostMap() const
    {
        const AppleMapLayer *layer = basemaps->appleLayer();
        if (!layer || !layer->platformView())
            return nullptr;
        return qobject_cast<AppleMapContainerView *>(layer->platformView()->hostedWidget());
    }

    // The page answers through a callback, so the result is held in shared memory: an answer that
    // comes after the wait has given up still writes to something that exists. The optional tells
    // no answer yet from an answer that is an invalid QVariant. The script runs in the main world,
    // since other worlds cannot see the page's own google object.
    QVariant evaluate(const QString &script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        basemaps->googleLayer()->webView()->page()->runJavaScript(
            script, QWebEngineScript::MainWorld,
            [result](const QVariant &value) { *result = value; });
        EXPECT_TRUE(awaitCondition([result] { return result->has_value(); }, 30s));
        return result->value_or(QVariant());
    }

    // The stand-in map's type, or empty before the page made its map.
    QString googleMapType()
    {
        // Each step of the path is checked in the script, so a page that has not loaded its map
        // yet gives an empty text and no script error. That makes it fit for polling.
        return evaluate(QStringLiteral("(function () { var s = window.google && google.maps"
                                       " && google.maps.__standIn; return s && s.maps.length"
                                       " ? s.maps[0].mapTypeId : ''; })()"))
            .toString();
    }

    // Whether `widget` shows something other than `background` at each of
    // `points`: its map tiles have arrived.
    static bool painted(QWidget *widget, const QColor &background, const QList<QPoint> &points)
    {
        // Reads a fresh picture of the widget each time. One point that still has the background
        // colour is enough for false, so a map drawn only in part does not count.
        const QImage image = widget->grab().toImage();
        return std::all_of(points.cbegin(), points.cend(), [&](const QPoint &point) {
            return image.pixelColor(point) != background;
        });
    }

    // Waits for the tiles of `map` (best effort: the pictures are for a
    // person to look at) and saves a picture of the screen.
    void screenshotWhenDrawn(QWidget *map, const QColor &background, const QString &name)
    {
        if (!screenshotsWanted())
            return;
        // The middle, the top right corner and a spot above the bottom edge, to catch a map that
        // has filled only its centre. On a map of 1280 by 800 these are (640, 400), (1276, 4) and
        // (640, 760).
        const QList<QPoint> points {{map->width() / 2, map->height() / 2},
                                    {map->width() - 4, 4},
                                    {map->width() / 2, map->height() - 40}};
        awaitCondition([&] { return painted(map, background, points); }, 15s);
        saveScreenshot(screen, name);
    }

    bool showsMessage(const QString &text) const
    {
        // The screen's message may hold several lines, so the text has to equal one whole line. A
        // part of a line does not match.
        return screen->shownMessage().split(u'\n').contains(text);
    }

    QTemporaryDir cacheDir;
    UiEngine engine;
    // Declared after the engine it is built with, and so destroyed before it. The tile settings
    // are resolved with the demo's origin, which sends the host's map to the demo for its tiles.
    AppleMapViewFactory appleHost {
        engine,
        BasemapSettings::resolve(kHostTiles, QStringLiteral("Demo map tiles"),
                                 DemoPlatformFixture::instance().origin().toString())};
    // Starts out holding no session. SetUp fills it in, and the api's reader shares it.
    std::shared_ptr<std::optional<QString>> session = std::make_shared<std::optional<QString>>();
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    MapToolbarController *controller = nullptr;
    LiveMapBasemapController *basemaps = nullptr;
};

} // namespace

TEST_F(LiveMapBasemapScreenTest, choosingAppleDrawsTheHostsMapUnderTheMarkersAndNoMapboxTiles)
{
    open();
    ASSERT_TRUE(screen->map()->basemap().urlTemplate().isValid());
    EXPECT_TRUE(screen->attributionRow()->isVisible());
    screenshotWhenDrawn(screen->map(), screen->map()->backgroundColor(),
                        QStringLiteral("live-map-basemap-mapbox"));

    choose(QStringLiteral("map-provider-apple"));
    EXPECT_EQ(controller->basemap().provider, MapProvider::apple);
    EXPECT_FALSE(screen->map()->basemap().urlTemplate().isValid())
        << "no Mapbox tile is asked for beneath the Apple map";
    ASSERT_TRUE(awaitCondition([&] { return appleHostMap() != nullptr; }));
    AppleMapContainerView *host = appleHostMap();
    // The test does not set a theme, so the expected folder is taken from the screen itself and
    // the check holds in light and dark alike.
    const QString road
        = screen->dark() ? QStringLiteral("/tiles/dark/") : QStringLiteral("/tiles/standard/");
    EXPECT_TRUE(host->map()->basemap().urlTemplate().pattern().contains(road))
        << "the road map in the screen's theme";
    // The host's map is laid out and given its camera after it is made, so both are awaited. The
    // zoom levels are compared exactly because the value should be passed on unchanged.
    ASSERT_TRUE(awaitCondition([&] {
        return host->viewport() && host->map()->camera().zoom == screen->map()->camera().zoom;
    }));
    // The fleet's markers stay above the host's map.
    EXPECT_FALSE(screen->canvas().markers().isEmpty());
    EXPECT_FALSE(screen->attributionRow()->isVisible()) << "the Mapbox mark goes with Mapbox";
    screenshotWhenDrawn(host->map(), host->map()->backgroundColor(),
                        QStringLiteral("live-map-basemap-apple"));

    // Panning and zooming the map moves the host's map with it.
    const MapCamera moved {
        {screen->map()->camera().center.latitude + 0.01, screen->map()->camera().center.longitude},
        screen->map()->camera().zoom + 0.5};
    // The new camera differs in both parts, 0.01 degrees of latitude and half a zoom level, so a
    // host map that followed only one of them would fail. The zoom is awaited, and the centre is
    // then compared with a small tolerance.
    screen->canvas().moveCamera(moved);
    ASSERT_TRUE(awaitCondition([&] { return host->map()->camera().zoom == moved.zoom; }));
    EXPECT_NEAR(host->map()->camera().center.latitude, moved.center.latitude, 1e-6);

    choose(QStringLiteral("map-view-satellite"));
    ASSERT_TRUE(awaitCondition([&] {
        return host->map()->basemap().urlTemplate().pattern().contains(u"/tiles/satellite/");
    }));
    // The same pointer as before proves that the map was given new tiles in place. A rebuilt map
    // would have to be laid out and positioned again.
    EXPECT_EQ(appleHostMap(), host) << "a new view style keeps the same map";
    screenshotWhenDrawn(host->map(), host->map()->backgroundColor(),
                        QStringLiteral("live-map-basemap-apple-satellite"));

    // Back on Mapbox the tiles return and the host's map goes.
    choose(QStringLiteral("map-provider-mapbox"));
    // A valid template means that the tile widget draws its own tiles again. It was invalid for as
    // long as Apple was the provider.
    EXPECT_TRUE(screen->map()->basemap().urlTemplate().isValid());
    EXPECT_EQ(basemaps->appleLayer(), nullptr);
    EXPECT_TRUE(screen->attributionRow()->isVisible());
}

TEST_F(LiveMapBasemapScreenTest, googleLoadsTheDemoStandInPageWaitsForItAndFollowsTheView)
{
    open();
    choose(QStringLiteral("map-provider-google"));
    EXPECT_EQ(controller->basemap().provider, MapProvider::google);
    EXPECT_FALSE(screen->map()->basemap().urlTemplate().isValid());
    GoogleMapLayer *layer = basemaps->googleLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->options().apiKey, DemoMapPage::kGoogleMapsKey);
    EXPECT_EQ(layer->options().platformOrigin, api->origin());

    // Two waits, since the layer's own ready flag and the controller's waiting state are separate,
    // and the second changes in answer to the first. The longer limit allows for a web page that
    // has to load and run its script.
    ASSERT_TRUE(awaitCondition([&] { return layer->isReady(); }, 30s));
    ASSERT_TRUE(awaitCondition([&] { return !controller->basemap().googleLoading; }));
    EXPECT_FALSE(screen->findChild<QLabel *>(QStringLiteral("map-google-loading"))->isVisible());
    EXPECT_GE(demo().state().feature<DemoGoogleMaps>().loaderRequests, 1);
    EXPECT_EQ(googleMapType(), QStringLiteral("roadmap"));
    EXPECT_FALSE(screen->canvas().markers().isEmpty());
    EXPECT_FALSE(screen->attributionRow()->isVisible());
    screenshotWhenDrawn(layer->webView(), QColor(0xe8, 0xed, 0xf0),
                        QStringLiteral("live-map-basemap-google"));

    // A new view is told to the same page.
    choose(QStringLiteral("map-view-satellite"));
    // Each round of this wait runs a script in the page and waits for its answer, so the map type
    // is read from the page itself and not from the plan. The unchanged layer checked below shows
    // that no new page was made for it.
    ASSERT_TRUE(awaitCondition([&] { return googleMapType() == u"hybrid"; }, 30s));
    EXPECT_EQ(basemaps->googleLayer(), layer);
    EXPECT_EQ(controller->basemap().provider, MapProvider::google);
}

TEST_F(LiveMapBasemapScreenTest, whileGoogleIsAwaitedAWaitShowsAndAFailedScriptFallsBack)
{
    // Set before the screen opens, so the very first request for the script already fails.
    demo().state().feature<DemoGoogleMaps>().failLoader = true;
    open();
    choose(QStringLiteral("map-provider-apple"));
    choose(QStringLiteral("map-provider-google"));
    // Read directly after the choice, while the script is still awaited. Once the failure has been
    // reported, both the flag and the label are gone.
    EXPECT_TRUE(controller->basemap().googleLoading);
    EXPECT_TRUE(screen->findChild<QLabel *>(QStringLiteral("map-google-loading"))->isVisible());
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("map-google-loading"))->text(),
              QStringLiteral("Loading Google Maps…"));

    ASSERT_TRUE(
        awaitCondition([&] { return controller->basemap().provider != MapProvider::google; }, 30s));
    EXPECT_EQ(controller->basemap().provider, MapProvider::apple) << "the provider before Google";
    EXPECT_FALSE(controller->basemap().googleLoading);
    EXPECT_FALSE(screen->findChild<QLabel *>(QStringLiteral("map-google-loading"))->isVisible());
    EXPECT_TRUE(showsMessage(LiveMapBasemapController::kGoogleFailed))
        << screen->shownMessage().toStdString();
    saveScreenshot(screen, QStringLiteral("live-map-basemap-google-failed"));
    // The state falls back first and the layer may be taken down a little later, so its removal is
    // awaited. By then the Apple layer has to be in place again.
    ASSERT_TRUE(awaitCondition([&] { return basemaps->googleLayer() == nullptr; }));
    EXPECT_NE(basemaps->appleLayer(), nullptr);
    EXPECT_GE(demo().state().feature<DemoGoogleMaps>().loaderRequests, 1);
}

TEST_F(LiveMapBasemapScreenTest, withoutAGoogleKeyGoogleCannotBeChosen)
{
    open(false);
    // The entry is still listed without a key and is only disabled, so it is looked up like the
    // others and its state is checked. The count at the end shows that opening the menu does not
    // load the Google script either.
    QAbstractButton *google = menuEntry(QStringLiteral("map-provider-google"));
    ASSERT_NE(google, nullptr);
    EXPECT_FALSE(google->isEnabled());
    EXPECT_TRUE(menuEntry(QStringLiteral("map-provider-apple"))->isEnabled());
    EXPECT_EQ(demo().state().feature<DemoGoogleMaps>().loaderRequests, 0);
}

TEST_F(LiveMapBasemapScreenTest, theProviderSurvivesASavedViewAndComesBackDrawn)
{
    open();
    choose(QStringLiteral("map-provider-apple"));
    choose(QStringLiteral("map-view-satellite"));
    // Captured while the Apple satellite map is shown. The view is a copy of its own, so the
    // choices made below do not alter it.
    const std::optional<MapViewPreferences> view = screen->state().hooks().captureView();
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->fields().provider, QStringLiteral("apple"));
    EXPECT_TRUE(view->fields().satellite);
    choose(QStringLiteral("map-provider-mapbox"));
    choose(QStringLiteral("map-view-road"));
    // Provider and view have both been changed away from the saved ones, and the Apple layer is
    // gone. Whatever Apple map appears next can only come from the saved view.
    ASSERT_EQ(basemaps->appleLayer(), nullptr);

    // The saved view brings the host's satellite map back.
    screen->state()._applyView(*view);
    // The provider, the host's map and its satellite tiles are awaited in turn, since applying a
    // view does not promise that all three are there when the call returns.
    ASSERT_TRUE(
        awaitCondition([&] { return controller->basemap().provider == MapProvider::apple; }));
    EXPECT_TRUE(controller->basemap().satellite);
    ASSERT_TRUE(awaitCondition([&] { return appleHostMap() != nullptr; }));
    ASSERT_TRUE(awaitCondition([&] {
        return appleHostMap()->map()->basemap().urlTemplate().pattern().contains(
            u"/tiles/satellite/");
    }));
    EXPECT_FALSE(screen->map()->basemap().urlTemplate().isValid());
}

TEST_F(LiveMapBasemapScreenTest, theLayersPanelsPickerShowsAndChangesTheBasemap)
{
    open();
    screen->tools()._toggleLayersPanel();
    // Looks through all widgets with that name on each call and returns the visible one, or null
    // when none is shown. A pointer kept from an earlier call could belong to a row that has since
    // been replaced.
    const auto chip = [&](const char *key) {
        // The panel's rows are made again as the tools change: the shown one.
        for (QAbstractButton *button :
             screen->findChildren<QAbstractButton *>(QString::fromLatin1(key))) {
            if (button->isVisible())
                return button;
        }
        // The cast gives this return the same type as the one in the loop. The lambda's return
        // type is deduced, and a bare nullptr would not agree with it.
        return static_cast<QAbstractButton *>(nullptr);
    };
    ASSERT_TRUE(awaitCondition([&] { return chip("map-layers-provider-mapbox") != nullptr; }));
    EXPECT_TRUE(chip("map-layers-provider-mapbox")->isChecked());
    EXPECT_TRUE(chip("map-layers-style-default")->isChecked());
    ASSERT_NE(chip("map-layers-provider-google"), nullptr) << "the demo offers a Google key";

    chip("map-layers-provider-apple")->click();
    ASSERT_TRUE(
        awaitCondition([&] { return controller->basemap().provider == MapProvider::apple; }));
    ASSERT_TRUE(awaitCondition([&] { return appleHostMap() != nullptr; }));
    // The chip is checked for null first, because the click makes the rows anew and there may be a
    // moment without a visible one.
    ASSERT_TRUE(awaitCondition([&] {
        return chip("map-layers-provider-apple") && chip("map-layers-provider-apple")->isChecked();
    }));
    saveScreenshot(screen, QStringLiteral("live-map-basemap-apple-layers-panel"));

    // One click changes two things: the style is set and the provider moves from Apple back to
    // Mapbox, since the style belongs to Mapbox alone. The tile template then has to name the
    // style in its path.
    chip("map-layers-style-outdoors-v12")->click();
    ASSERT_TRUE(
        awaitCondition([&] { return controller->basemap().provider == MapProvider::mapbox; }));
    EXPECT_EQ(controller->basemap().mapboxStyle, QStringLiteral("outdoors-v12"));
    EXPECT_TRUE(screen->map()->basemap().urlTemplate().pattern().contains(u"/outdoors-v12/"));
}
