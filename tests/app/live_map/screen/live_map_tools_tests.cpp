// The live map's tools as a user reaches them: launchers open their panels
// and sheets over the real screen, against the demo platform.

#include "app/bluetooth_tags/bluetooth_map_layers.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_stats.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_bluetooth.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/map_tool_panels.h"
#include "app/map_tools/live_map_watchlist.h"
#include "app/map_tools/map_layers_panel.h"
#include "app/map_tools/map_measurement_panel.h"
#include "app/map_tools/map_watchlist_controls.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_keep_awake.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/live_map/screen/live_map_tools_fixture.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_tools_routes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>

using namespace std::chrono_literals;

// Runs the map tools on a real screen served by the demo platform: a launcher is opened through
// tools().open, its panel, sheet or banner is looked up, and the outcome is read back from the
// screen's state. Tests begin with ready(), since the tools need the fleet and their scope's
// context, and several also wait for the state to become active. Loaded data arrives
// asynchronously, so it is polled with awaitCondition, while direct effects of a call are checked
// at once. Failures are staged in the demo's tables before the request that is to meet them.
TEST_F(LiveMapToolsTest, theLayersPanelOpensFromItsLauncherAndMeasuringClosesIt)
{
    ASSERT_TRUE(ready());
    MapToolPanels *panels = tools().panels();
    EXPECT_FALSE(panels->layersPanel()->isVisible());
    tools().open(MapTool::layersPanel);
    ASSERT_TRUE(awaitCondition([&] { return panels->layersPanel()->isVisible(); }, 5s));
    QWidget *sites = panels->layersPanel()->findChild<QWidget *>(QStringLiteral("map-layer-sites"));
    EXPECT_TRUE(sites->isVisible() && sites->isEnabled());
    // Its frame fits the rows once they are laid out.
    EXPECT_TRUE(awaitCondition([&] { return panels->layersPanel()->height() > 80; }, 5s));
    saveScreenshot(navigator, QStringLiteral("live-map-tools-layers-panel"));

    // Measuring closes the panel, not the asset's details beside the
    // sidebar; two taps measure a distance.
    const QList<LiveMapAsset> &assets = screen->state().data().assets();
    ASSERT_FALSE(assets.isEmpty());
    screen->state()._select(assets.first());
    ASSERT_TRUE(screen->state().selectedId());
    tools().open(MapTool::measure);
    EXPECT_FALSE(panels->layersPanel()->isVisible());
    EXPECT_EQ(screen->state().selectedId(), assets.first().id()) << "the inspector stays open";
    ASSERT_TRUE(panels->measurementPanel()->isVisible());
    // The points go straight into the canvas callback rather than through mouse events, so no
    // rounding to pixels disturbs the coordinates behind the exact distance below.
    const auto &measure = screen->canvas().callbacks().measurePoint;
    ASSERT_TRUE(measure);
    measure({-33.86, 151.20});
    measure({-33.86, 151.21});
    const QString total = panels->measurementPanel()
                              ->findChild<QLabel *>(QStringLiteral("map-measurement-value"))
                              ->text();
    // The two points differ by 0.01 degrees of longitude. On a sphere of radius 6371 km that is
    // about 1111.9 m at the equator, and times cos(33.86°), about 0.8304, it gives 923.4 m.
    EXPECT_EQ(total, u"923.4 m") << total.toStdString();
    // The layers launcher ends the measurement again.
    tools().open(MapTool::layersPanel);
    EXPECT_FALSE(tools().measurement().visible());
    EXPECT_TRUE(awaitCondition([&] { return panels->layersPanel()->isVisible(); }, 5s));
    tools().open(MapTool::layersPanel);
    // The launcher is a toggle: opened while its panel is already showing, it hides the panel, and
    // does so within the call.
    EXPECT_FALSE(panels->layersPanel()->isVisible());
}

TEST_F(LiveMapToolsTest, theLayersPanelShowsLoadingFailuresWithRetryAndUnavailableLayers)
{
    ASSERT_TRUE(ready());
    // The scope's context is read again without the deliveries capability.
    demo().state().feature<DemoMapTools>().capabilities.remove(QStringLiteral("deliveries"));
    NativeMapTools &data = tools().mapTools();
    // Held by value, so the id is still there to hand back to setScope once clearScope has run.
    const std::optional<QString> scope = data.scope();
    ASSERT_TRUE(scope);
    data.clearScope();
    data.setScope(*scope);
    // The context has to be back before the missing capability means anything; while nothing is
    // loaded, a false answer would not show that the new context lacks deliveries.
    ASSERT_TRUE(awaitCondition(
        [&] { return data.context() && !data.capable(QStringLiteral("deliveries")); }, kLimit));

    tools().open(MapTool::layersPanel);
    MapLayersPanel *panel = tools().panels()->layersPanel();
    ASSERT_TRUE(awaitCondition([&] { return panel->isVisible(); }, kLimit));
    const auto part = [&](const QString &name) { return panel->findChild<QWidget *>(name); };
    // Accepts a part that does not exist yet as not shown, so the waits below can poll for rows
    // that may only appear with a later state of the layer.
    const auto shown = [&](const QString &name) {
        QWidget *widget = part(name);
        return widget && widget->isVisible();
    };
    EXPECT_FALSE(part(QStringLiteral("map-layer-deliveries"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("map-layer-deliveries-unavailable")));
    EXPECT_EQ(
        panel->findChild<QLabel *>(QStringLiteral("map-layer-deliveries-unavailable"))->text(),
        QStringLiteral("Not available for this account"));

    // The geofences load slowly and fail: loading, then the error and its
    // retry, which loads them.
    DemoMapEndpoints &endpoints = demo().state().feature<DemoMapEndpoints>();
    // The delay holds the answer back for 1.5 seconds, long enough for the polling below to catch
    // the loading row; the 500 then turns the same request into the error with its retry. Both
    // entries must be in place before the checkbox is clicked, because the click starts the load.
    endpoints.delays.insert(DemoMapTools::kGeofences, 1500ms);
    endpoints.failures.insert(DemoMapTools::kGeofences, 500);
    qobject_cast<QCheckBox *>(part(QStringLiteral("map-layer-geofences")))->click();
    ASSERT_TRUE(awaitCondition([&] { return shown(QStringLiteral("map-layer-geofences-loading")); },
                               kLimit));
    ASSERT_TRUE(
        awaitCondition([&] { return shown(QStringLiteral("map-layer-geofences-retry")); }, kLimit));
    EXPECT_TRUE(shown(QStringLiteral("map-layer-geofences-error")));
    EXPECT_FALSE(shown(QStringLiteral("map-layer-geofences-loading")));

    // Seen in both themes.
    QWidget window;
    CVThemeScope *theme = CVThemeScope::attach(&window, CVThemeScopeData {});
    // Moving a widget to another parent hides it, so the navigator is given its geometry again and
    // shown again after the window is up.
    navigator->setParent(&window);
    window.resize(1280, 800);
    navigator->setGeometry(0, 0, 1280, 800);
    window.show();
    navigator->show();
    awaitTask(QCoro::sleepFor(800ms));
    saveScreenshot(&window, QStringLiteral("map-layers-panel-light"));
    theme->setData({.theme = CVTheme::dark});
    // The screen takes up the theme of the window it now sits in; the dark picture has to wait
    // until that change has reached it.
    ASSERT_TRUE(awaitCondition([&] { return screen->dark(); }));
    awaitTask(QCoro::sleepFor(800ms));
    saveScreenshot(&window, QStringLiteral("map-layers-panel-dark"));

    // Emptied before the retry is clicked, so that the new request meets neither the delay nor the
    // 500.
    endpoints.delays.clear();
    endpoints.failures.clear();
    qobject_cast<QPushButton *>(part(QStringLiteral("map-layer-geofences-retry")))->click();
    ASSERT_TRUE(awaitCondition([&] { return shown(QStringLiteral("map-layer-geofences-message")); },
                               kLimit));
    const QString loaded
        = panel->findChild<QLabel *>(QStringLiteral("map-layer-geofences-message"))->text();
    // At least one geofence must have loaded: "1 geofence" and "12 geofences" match, "0 geofences"
    // does not, as the first digit may not be zero.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[1-9][0-9]* geofences?$")).match(loaded).hasMatch())
        << loaded.toStdString();
    EXPECT_FALSE(shown(QStringLiteral("map-layer-geofences-error")));
    // Taken out before the local window is destroyed, because a parent deletes its children and
    // the navigator is for TearDown to delete.
    navigator->setParent(nullptr);
}

TEST_F(LiveMapToolsTest, theSitesLauncherLoadsTheSitesAndATapFitsOne)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(tools().available(MapTool::sites));
    tools().open(MapTool::sites);
    ASSERT_TRUE(awaitCondition(
        [&] {
            // There is no top dialog until a second route is on the navigator, and the sheet can
            // be up before its rows are, so both are polled together.
            QWidget *sheet = topDialog();
            return sheet
                && !sheet->findChildren<QPushButton *>(QStringLiteral("map-site-row")).isEmpty();
        },
        kLimit));
    // Opening the sheet also switches the sites layer on, so that the map shows what the sheet
    // lists.
    EXPECT_TRUE(tools().mapTools().showSites);
    saveScreenshot(navigator, QStringLiteral("live-map-tools-sites-sheet"));
    const QList<QPushButton *> rows
        = topDialog()->findChildren<QPushButton *>(QStringLiteral("map-site-row"));
    EXPECT_TRUE(rows.first()->text().contains(u"on hire"));
    rows.first()->click();
    // A tap on a row takes the sheet's route off the navigator, which leaves the screen as the
    // only page and topDialog() null.
    EXPECT_TRUE(awaitCondition([&] { return !topDialog(); }, 5s));
}

TEST_F(LiveMapToolsTest, theFiltersLauncherShowsThePlatformStatistics)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    tools().open(MapTool::filters);
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    // The mode changes within the call to open; only the figures have to be waited for.
    ASSERT_TRUE(panel->statisticsMode());
    ASSERT_TRUE(awaitCondition(
        [&] {
            if (!panel->stats())
                return false;
            const MapFleetStatsInputs &inputs = panel->stats()->inputs();
            // The count is checked along with the buckets because all_of is true for an empty
            // list, which would let a panel with no tiles pass. A tile counts as filled only when
            // its buckets are set.
            return inputs.tiles.size() == 7 && !inputs.loading
                && std::all_of(inputs.tiles.cbegin(), inputs.tiles.cend(),
                               [](const MapFleetStatsTile &tile) { return tile.buckets; });
        },
        kLimit));
    EXPECT_TRUE(panel->stats()->inputs().insights);
}

TEST_F(LiveMapToolsTest, findMyLocationTakesOneAnswerAtATimeAndSaysWhyItFailed)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    // The fixture's channel handler hands this map back for getLocation. The latitude comes as
    // text and must still be read as -33.8, while a negative accuracy is no accuracy: the position
    // is kept and the accuracy left unset.
    location = QVariantMap {{QStringLiteral("latitude"), QStringLiteral("-33.8")},
                            {QStringLiteral("longitude"), 151.2},
                            {QStringLiteral("accuracy"), -1}};
    tools().open(MapTool::findMe);
    // The request is under way as soon as open returns and its answer comes later, so the launcher
    // is unavailable in between and a second request cannot overlap the first.
    EXPECT_TRUE(tools().locating());
    EXPECT_FALSE(tools().available(MapTool::findMe));
    ASSERT_TRUE(awaitCondition([&] { return !tools().locating(); }, 5s));
    EXPECT_EQ(tools().myLocation(), (LatLng {-33.8, 151.2}));
    EXPECT_FALSE(tools().myLocationAccuracy());

    // Latitude ends at 90 degrees, so 91 makes the whole position invalid even though the channel
    // answered and the longitude is in range.
    location = QVariantMap {{QStringLiteral("latitude"), 91}, {QStringLiteral("longitude"), 10}};
    tools().open(MapTool::findMe);
    ASSERT_TRUE(awaitCondition([&] { return !tools().locating(); }, 5s));
    // The failure is kept in the tools as locationError and also shown to the user as a message,
    // so both places are checked.
    EXPECT_EQ(tools().locationError(), LiveMapTools::kLocationFailed);
    EXPECT_TRUE(awaitCondition(
        [&] { return screen->shownMessage().contains(LiveMapTools::kLocationFailed); }, 5s));
}

TEST_F(LiveMapToolsTest, theWatchlistEditorAppliesAPresetAndTheFleetFollowsItsReadings)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    tools()._editWatchlist();
    QWidget *editor = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            editor
                = topDialog() ? topDialog()->findChild<QWidget *>(u"watchlist-editor"_qs) : nullptr;
            return editor != nullptr;
        },
        5s));
    // Presets share one object name and are told apart by their text. If none had this text
    // nothing would be clicked, and the wait for two rows below would fail.
    for (QPushButton *preset : editor->findChildren<QPushButton *>(u"watchlist-preset"_qs)) {
        if (preset->text() == u"Moving, ignition off")
            preset->click();
    }
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The preset consists of two on/off rules, so two rows must appear. The size is
            // compared first, which keeps the two index accesses within the list.
            const QList<QWidget *> rows = editor->findChildren<QWidget *>(u"watchlist-on-off"_qs);
            return rows.size() == 2 && rows[0]->isVisible() && rows[1]->isVisible();
        },
        5s));
    saveScreenshot(navigator, QStringLiteral("live-map-tools-watchlist-editor"));
    editor->findChild<QPushButton *>(u"watchlist-apply"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return !topDialog(); }, 5s));

    LiveMapWatchlist &watchlist = tools().watchlist();
    ASSERT_TRUE(awaitCondition([&] { return watchlist.rules().size() == 2; }, 5s));
    // Rules alone filter nothing reliable until the readings they are compared with have arrived,
    // so the facts must be present and no load still running.
    ASSERT_TRUE(awaitCondition([&] { return watchlist.facts() && !watchlist.loading(); }, kLimit));
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    // Only assets whose readings match stay in the fleet.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const QList<LiveMapAsset> &visible = panel->visibleAssets();
            return std::all_of(visible.cbegin(), visible.cend(),
                               [&](const LiveMapAsset &asset) {
                                   // The match has three outcomes: true, false, or empty when it
                                   // cannot be decided. Comparing with an optional holding true
                                   // lets only the first through, so an undecided asset in the
                                   // visible list fails the check.
                                   return mapWatchlistMatches(
                                              watchlist.rules(),
                                              watchlist.facts()->factsFor(asset.id()),
                                              watchlist._watchlistNow())
                                       == std::optional<bool>(true);
                               })
                && visible.size() < screen->state().data().assets().size();
        },
        5s));

    // A platform without the endpoint says so; the controls show it.
    MapWatchlistControls *controls = tools().makeWatchlistControls();
    demo().state().feature<DemoFleetPanel>().failures.insert(DemoFleetPanel::kWatchlistFacts, 404);
    watchlist._loadWatchlistFacts(true);
    // The 404 was put in place before the reload, so this is the request that meets it. It is
    // reported as a server needing an update.
    ASSERT_TRUE(awaitCondition([&] { return watchlist.error().has_value(); }, kLimit));
    EXPECT_EQ(watchlist.error(), LiveMapWatchlist::kNeedsServerUpdate);
    // Failing to load readings does not drop the rules: the button still counts two of them.
    EXPECT_EQ(controls->findChild<QPushButton *>(u"map-watchlist-editor"_qs)->accessibleName(),
              u"Watchlist · 2 rules");
    EXPECT_EQ(controls->findChild<QLabel *>(u"map-watchlist-state"_qs)->text(),
              LiveMapWatchlist::kNeedsServerUpdate);
    // Clearing removes the rules and the readings together and at once, so neither needs a wait.
    tools().clearWatchlist();
    EXPECT_TRUE(watchlist.rules().isEmpty());
    EXPECT_FALSE(watchlist.facts());
    delete controls;
}

// Where a layer's item is hit on the map: a view point near `at`.
std::optional<QPoint> hitPointOf(TileMapWidget *map, const MapOverlay *layer, const LatLng &at)
{
    // The search runs in view pixels around where the coordinate is drawn: from 60 above to 20
    // below and 40 to either side in steps of 4, which is 21 by 21 points. Rows are taken from the
    // top, so the first hit found is the uppermost.
    const QPointF anchor = map->transform().toView(at);
    for (int dy = -60; dy <= 20; dy += 4) {
        for (int dx = -40; dx <= 40; dx += 4) {
            const QPointF point = anchor + QPointF(dx, dy);
            // Overlays are compared by address, so a spot where the map answers with some other
            // layer is passed over, even if this layer also draws there.
            if (map->hitAt(point).overlay == layer)
                return point.toPoint();
        }
    }
    return std::nullopt;
}

// Clicks on markers while a circle is drawn set its centre and its edge:
// no asset opens and the map stays where it is, for the fleet's markers
// and the Bluetooth-located ones alike.
TEST_F(LiveMapToolsTest, clicksOnMarkersDrawTheCircleInsteadOfOpeningAssets)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    const BluetoothAssetMarkerLayer &beacons = screen->bluetooth()->markers();
    ASSERT_TRUE(awaitCondition([&] { return !beacons.assetMarkers().isEmpty(); }, kLimit));
    const MapPosition reader = beacons.assetMarkers().first().point;
    TileMapWidget *map = screen->map();
    // Centring on the reader at a close zoom brings its marker well inside the view, where it can
    // be found and clicked.
    screen->canvas().moveCamera({{reader.latitude, reader.longitude}, 16});
    ASSERT_TRUE(awaitCondition([&] {
        return hitPointOf(map, &beacons, {reader.latitude, reader.longitude}).has_value();
    }));
    // The wait only reported that a point exists, so it is looked up again here; the dereference
    // relies on that wait having just succeeded.
    const QPoint onBeacon = *hitPointOf(map, &beacons, {reader.latitude, reader.longitude});

    tools().open(MapTool::circleSelection);
    ASSERT_TRUE(tools().circleSelection().picking());
    const MapCamera camera = map->camera();
    // Another beacon's marker may lie over the first one, so the marker is taken from the hit
    // itself rather than assumed to be the one the camera was moved to.
    const BluetoothAssetMarker *clicked = beacons.markerFor(map->hitAt(onBeacon).itemId);
    ASSERT_TRUE(clicked);
    // Copied before the click, so the comparison does not read through the layer's pointer after
    // events have been handled.
    const MapPosition clickedPoint = clicked->point;
    QTest::mouseClick(map, Qt::LeftButton, {}, onBeacon);
    ASSERT_TRUE(tools().circleSelection().centre().has_value());
    // The reader's point of the marker clicked (others may stand near it).
    EXPECT_NEAR(tools().circleSelection().centre()->latitude, clickedPoint.latitude, 1e-9);
    // The centre must be the marker's own point, not the coordinate under the pointer. On
    // 256-pixel tiles one pixel at zoom 16 is about 2e-5 degrees of longitude, so a click even
    // slightly beside the point would miss this tolerance.
    EXPECT_NEAR(tools().circleSelection().centre()->longitude, clickedPoint.longitude, 1e-9);
    EXPECT_FALSE(screen->state().selectedId()) << "the click opened an asset";
    const auto still = [&] {
        return map->camera().center.latitude == camera.center.latitude
            && map->camera().center.longitude == camera.center.longitude;
    };
    EXPECT_TRUE(still()) << "the click moved the map";

    // The edge on one of the fleet's own markers, away from the reader.
    std::optional<QPoint> onMarker;
    for (const FleetMarker &marker : screen->canvas().markers()) {
        const QPointF view = map->transform().toView(marker.position);
        // Markers outside the widget cannot be clicked, and near ones would put the edge almost on
        // the centre. The distance is the sum of both offsets: 50 across and 20 down is 70 and
        // skipped, 60 and 30 is 90 and used.
        if (!map->rect().contains(view.toPoint())
            || (view - QPointF(onBeacon)).manhattanLength() < 80)
            continue;
        onMarker = hitPointOf(map, &screen->canvas().markerLayer(), marker.position);
        if (onMarker)
            break;
    }
    // With no fleet marker to hit, a point 120 pixels to the right still completes the circle, so
    // the checks below hold either way.
    if (!onMarker)
        onMarker = onBeacon + QPoint(120, 0);
    QTest::mouseClick(map, Qt::LeftButton, {}, *onMarker);
    EXPECT_TRUE(tools().circleSelection().complete());
    EXPECT_GT(tools().circleSelection().radius(), 0);
    EXPECT_FALSE(screen->state().selectedId());
    EXPECT_TRUE(still());
}

TEST_F(LiveMapToolsTest, aCircleSelectsTheAssetsInsideAndStreetViewOpensOnlyHttps)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    std::optional<LiveMapAsset> inside;
    for (const LiveMapAsset &asset : panel->visibleAssets()) {
        // An asset without a map position cannot serve as a centre. The one chosen is copied, so
        // it stays usable however the panel's list changes afterwards.
        if (asset.mapPosition()) {
            inside = asset;
            break;
        }
    }
    ASSERT_TRUE(inside);
    const LatLng centre {inside->mapPosition()->latitude, inside->mapPosition()->longitude};
    tools().open(MapTool::circleSelection);
    EXPECT_TRUE(tools().circleSelection().picking());
    QWidget *banner = tools().panels()->banner();
    const auto bannerText
        = [&] { return banner->findChild<QLabel *>(u"map-tool-banner-text"_qs)->text(); };
    const auto bannerEnd
        = [&] { return banner->findChild<QPushButton *>(u"map-tool-banner-done"_qs)->text(); };
    EXPECT_EQ(banner->objectName(), u"map-circle-selection-banner");
    EXPECT_EQ(bannerText(), u"Click or tap the map to set the selection centre.");
    EXPECT_EQ(bannerEnd(), u"Cancel");
    const auto &circle = screen->canvas().callbacks().circlePoint;
    circle(centre);
    EXPECT_EQ(bannerText(), u"Click or tap the circle edge to select assets inside.");
    EXPECT_EQ(bannerEnd(), u"Cancel");
    // The pointer over the map previews the radius under a cross-hair.
    TileMapWidget *map = screen->map();
    EXPECT_EQ(map->cursor().shape(), Qt::CrossCursor);
    const QPointF hover = map->transform().toView(centre) + QPointF(60, 0);
    // A move with no button pressed is a hover, not a drag. sendEvent delivers it before
    // returning, so the radius can be read on the following lines without a wait.
    QMouseEvent move(QEvent::MouseMove, hover, map->mapToGlobal(hover), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(map, &move);
    EXPECT_GT(tools().circleSelection().radius(), 0);
    EXPECT_TRUE(
        map->findChild<QWidget *>(QStringLiteral("map-circle-selection-layer"))->isVisible());
    saveScreenshot(navigator, QStringLiteral("live-map-circle-selection-preview"));
    // 0.0001 degrees of latitude is about 11 metres. The chosen asset stands exactly on the
    // centre, so it is inside however small the circle is, and neighbours within those metres may
    // join it.
    circle({centre.latitude + 0.0001, centre.longitude});
    EXPECT_TRUE(tools().circleSelection().complete());
    EXPECT_NE(map->cursor().shape(), Qt::CrossCursor);
    EXPECT_GE(tools().circleAddedCount(), 1);
    EXPECT_TRUE(panel->list()->selection().contains(inside->id()));
    EXPECT_TRUE(banner->isVisible());
    // The expected text is built from the counts rather than fixed, since neighbours may be
    // included. One added and one selected reads "1 asset added · 1 selected"; two of each reads
    // "2 assets added · 2 selected".
    const int added = tools().circleAddedCount();
    const auto selected = panel->multiSelection().selectedAssetIds().size();
    EXPECT_EQ(bannerText(),
              QString::number(added) + (added == 1 ? u" asset added · "_qs : u" assets added · "_qs)
                  + QString::number(selected) + u" selected"_qs);
    EXPECT_EQ(bannerEnd(), u"Done");

    QList<QUrl> opened;
    // Records the address instead of starting a browser and reports success. It refers to the
    // local list, which has to outlive the calls that use it.
    tools().openUrl = [&](const QUrl &url) {
        opened.append(url);
        return true;
    };
    screen->state()._select(*inside);
    tools().open(MapTool::streetView);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), u"https");
    EXPECT_EQ(opened[0].path(), u"/maps/@");
    // A host setting that is not a host opens nothing and says so.
    tools().streetViewHost = u"evil.example/path?x="_qs;
    tools().open(MapTool::streetView);
    // The count staying at one shows that a setting with a path and a query in it is refused, not
    // pasted into an address.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(screen->shownMessage().contains(LiveMapTools::kStreetViewFailed));
}
