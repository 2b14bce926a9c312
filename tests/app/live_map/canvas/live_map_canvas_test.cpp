/*
 * Drives a live map canvas with synthetic clicks and direct calls, then checks what it reports
 * through callbacks and which markers it holds. Each test builds its own fixture, moves the
 * camera, supplies assets or overlays and registers lambdas that write to local variables, which
 * the expectations read afterwards. The camera has to be placed before a view point is computed,
 * because the conversion from coordinates to pixels uses the current transform. One test also
 * renders a large fleet in both themes and saves screenshots.
 */
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/canvas/map_controls.h"
#include "app/live_map/canvas/map_legend.h"
#include "app/map_engines/glass/map_glass_surface.h"
#include "app/map_engines/glass/map_glass_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/live_map/canvas/canvas_test_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using canvas_test::asset;

namespace {

const LatLng kCentre {-27.47, 153.02};

// A canvas on screen (offscreen platform) inside a theme host.
class CanvasFixture
{
public:
    explicit CanvasFixture(CVTheme theme = CVTheme::light, QSize size = QSize(800, 600))
        : canvas(new LiveMapCanvas)
        , host(canvas, false)
    {
        host.scope()->setData({theme, false, true, false});
        host.resize(size);
        host.show();
        // Delivers the pending show and resize events, so the map has its real size before a test
        // converts coordinates to pixels.
        QApplication::processEvents();
        canvas->map()->setBackgroundColor(theme == CVTheme::light ? QColor(0xe8, 0xe6, 0xe1)
                                                                  : QColor(0x24, 0x29, 0x30));
    }

    // The view point of `position` for the current camera.
    QPoint at(const LatLng &position) const
    {
        // Rounded to whole pixels for the mouse helpers. The result goes stale as soon as the
        // camera moves, so compute it after the last moveCamera.
        return canvas->map()->transform().toView(position).toPoint();
    }

    // Declared before the host because members are initialised in declaration order and the host's
    // constructor takes this pointer.
    LiveMapCanvas *canvas;
    CVThemeHost host;
};

} // namespace

TEST(LiveMapCanvasTest, ClickingAnAssetSelectsIt)
{
    CanvasFixture fixture;
    LiveMapCanvas &canvas = *fixture.canvas;
    canvas.moveCamera({kCentre, 15});
    const LiveMapAsset tipper = asset(u"12"_s, {-27.47, 153.02});
    // Far enough from the first asset at zoom 15 for the two to stay separate markers, so a click
    // here can hit this one alone.
    const LiveMapAsset loader = asset(u"13"_s, {-27.475, 153.03});
    canvas.setAssets({tipper, loader}, std::nullopt, canvas_test::now());
    QStringList selected;
    bool listed = false;
    canvas.setCallbacks({.select = [&](const LiveMapAsset &asset) { selected.append(asset.id()); },
                         .showClusterAssets = [&](const QStringList &) { listed = true; }});

    QTest::mouseClick(canvas.map(), Qt::LeftButton, {}, fixture.at({-27.475, 153.03}));
    EXPECT_EQ(selected, QStringList {u"13"_s});
    // A click on the bare map selects nothing.
    QTest::mouseClick(canvas.map(), Qt::LeftButton, {}, QPoint(10, 10));
    // The list accumulates over both clicks, so a size of 1 means the second click added nothing
    // to the earlier "13".
    EXPECT_EQ(selected.size(), 1);
    EXPECT_FALSE(listed);
}

TEST(LiveMapCanvasTest, ClickingAClusterZoomsToItsAssetsOrListsThem)
{
    CanvasFixture fixture;
    LiveMapCanvas &canvas = *fixture.canvas;
    canvas.moveCamera({kCentre, 10});
    QList<LiveMapAsset> assets;
    // Lays the assets on a diagonal: the last, c11, sits 0.022 degrees north and 0.033 east of c0.
    // That is close enough to merge into one marker at zoom 10.
    for (int i = 0; i < 12; ++i)
        assets.append(asset(u"c%1"_s.arg(i), {-27.47 + i * 0.002, 153.02 + i * 0.003}));
    canvas.setAssets(assets, std::nullopt, canvas_test::now());
    ASSERT_EQ(canvas.markers().size(), 1);
    // Taken by value, since the click below moves the camera and the markers can be regrouped
    // while the test still needs this one.
    const FleetMarker cluster = canvas.markers().first();
    // The key carries the id of an asset in the group, here c0, the first one supplied.
    EXPECT_EQ(cluster.key(), u"cluster-c0"_s);
    EXPECT_EQ(canvas.tooltipFor(cluster.key()), u"12 grouped assets\n12 Normal"_s);

    QStringList listed;
    // Callbacks are registered after the initial moveCamera, so that move is not counted and the
    // click alone accounts for the expected total of 1.
    int moves = 0;
    canvas.setCallbacks({.showClusterAssets = [&](const QStringList &ids) { listed = ids; },
                         .cameraMoved =
                             [&](bool byGesture) {
                                 ++moves;
                                 // A zoom caused by clicking a cluster is reported as a move by
                                 // the program, not as a user gesture.
                                 EXPECT_FALSE(byGesture);
                             },
                         .cameraPadding = [] { return QMarginsF(20, 20, 20, 20); }});
    QTest::mouseClick(canvas.map(), Qt::LeftButton, {}, cluster.viewPoint.toPoint());
    const double zoom = canvas.map()->camera().zoom;
    EXPECT_GT(zoom, 10);
    // The zoom has to rise from 10 but stop at 15, however tightly the assets are packed.
    EXPECT_LE(zoom, 15);
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(listed.isEmpty());

    // At zoom 14 and beyond the cluster lists its assets instead.
    canvas.moveCamera({kCentre, 14});
    // No second setAssets call is made: moving the camera is enough to regroup the assets already
    // held.
    ASSERT_FALSE(canvas.markers().isEmpty());
    const FleetMarker *grouped = nullptr;
    for (const FleetMarker &marker : canvas.markers()) {
        // There is no break, so with several clusters the last one is used; any of them would
        // serve the check.
        if (marker.isCluster())
            grouped = &marker;
    }
    ASSERT_NE(grouped, nullptr);
    // Position and count are copied out before the click, so nothing reads through the marker
    // pointer once the canvas has handled it.
    const QPointF point = grouped->viewPoint;
    const qsizetype size = grouped->count();
    QTest::mouseClick(canvas.map(), Qt::LeftButton, {}, point.toPoint());
    EXPECT_EQ(listed.size(), size);
    // The unchanged zoom shows that listing replaces zooming here, rather than happening as well.
    EXPECT_EQ(canvas.map()->camera().zoom, 14);
}

TEST(LiveMapCanvasTest, ModesTakeMapClicksAndOverlaysLetCirclePicksThrough)
{
    CanvasFixture fixture;
    LiveMapCanvas &canvas = *fixture.canvas;
    canvas.moveCamera({kCentre, 13});
    QList<LatLng> circle;
    QList<LatLng> measured;
    bool placeTapped = false;
    canvas.setCallbacks({.circlePoint = [&](const LatLng &point) { circle.append(point); },
                         .measurePoint = [&](const LatLng &point) { measured.append(point); },
                         .placeTapped = [&] { placeTapped = true; }});
    MapOverlayInputs overlays;
    overlays.place = MapPlacePin {u"Depot"_s, kCentre};
    canvas.setOverlays(overlays);
    // View y grows downwards, so subtracting 20 aims above the anchored coordinate, at the body of
    // the pin.
    const QPoint pin = fixture.at(kCentre) - QPoint(0, 20);

    QTest::mouseClick(canvas.map(), Qt::LeftButton, {}, pin);
    EXPECT_TRUE(placeTapped);
    // The same pixel that tapped the place now has to yield a circle point, so the mode takes
    // precedence over the pin.
    canvas.setMode({.circlePicking = true});
    QTest::mouseClick(canvas.map(), Qt::LeftButton, {}, pin);
    EXPECT_EQ(circle.size(), 1);
    canvas.setMode({.measuring = true});
    QTest::mouseClick(canvas.map(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(measured.size(), 1);
    // Overlays share the tooltip lookup with fleet markers; the place pin answers to the fixed key
    // "place".
    EXPECT_EQ(canvas.tooltipFor(u"place"_s), u"Depot"_s);
}

TEST(LiveMapCanvasTest, FleetWithClustersAndASelectedAsset)
{
    const QStringList statuses {u"normal"_s,           u"normal"_s,      u"active"_s,
                                u"transporting"_s,     u"immobilised"_s, u"no_comms_24_hours"_s,
                                u"pre_start_failed"_s, u"service_due"_s};
    // A fixed seed gives the same fleet on each run, which keeps the clustering checks and
    // screenshots repeatable. Adding or reordering draws in the loop shifts the positions that
    // follow.
    QRandomGenerator random(7);
    QList<LiveMapAsset> assets;
    for (int i = 0; i < 300; ++i) {
        // Two in three assets, 200 of the 300, fall in the dense area, within 0.015 degrees of
        // latitude of the centre. The other 100 spread up to 0.08 degrees, which gives a mix of
        // clusters and single markers.
        const bool town = i % 3 != 0;
        const double spread = town ? 0.03 : 0.16;
        const LatLng at {kCentre.latitude + (random.generateDouble() - 0.5) * spread,
                         kCentre.longitude + (random.generateDouble() - 0.5) * spread * 1.4};
        // Ids run from 1000 to 1299 and statuses repeat every eight assets, so index 3 becomes id
        // 1003 with status "transporting".
        assets.append(asset(QString::number(1000 + i), at, statuses[i % statuses.size()],
                            {{u"heading"_s, double(random.bounded(360))},
                             {u"reference"_s, u"TRK-%1"_s.arg(1000 + i)}}));
    }
    for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        CanvasFixture fixture(theme, QSize(1200, 800));
        LiveMapCanvas &canvas = *fixture.canvas;
        canvas.moveCamera({kCentre, 12.2});
        canvas.setLayers({.labels = true, .arrows = true, .clustering = true});
        // The selection is given by id before the assets arrive, and still has to apply once they
        // do.
        canvas.setSelection(u"1003"_s, std::nullopt, {});
        canvas.setAssets(assets, std::nullopt, canvas_test::now());
        MapOverlayInputs overlays;
        overlays.recentWindowMinutes = 30;
        // Index 3 is the selected asset 1003, so the trail built below ends exactly at its marker.
        const LatLng selected {assets[3].mapPosition()->latitude,
                               assets[3].mapPosition()->longitude};
        overlays.trail = {{{selected.latitude - 0.02, selected.longitude - 0.03},
                           {selected.latitude - 0.01, selected.longitude - 0.01},
                           selected}};
        overlays.geofencesOn = true;
        overlays.geofences
            = {{u"1"_s, u"Depot"_s, {kCentre.latitude + 0.03, kCentre.longitude}, 900}};
        canvas.setOverlays(overlays);

        // Finds an asset drawn on its own and returns null if it is missing or grouped. The cast
        // on the last return gives both returns the same type, which lambda return deduction
        // requires.
        const auto single = [&](const QString &id) {
            for (const FleetMarker &marker : canvas.markers()) {
                if (!marker.isCluster() && marker.first().id() == id)
                    return &marker;
            }
            return static_cast<const FleetMarker *>(nullptr);
        };
        ASSERT_NE(single(u"1003"_s), nullptr) << "the selected asset never joins a cluster";
        EXPECT_TRUE(single(u"1003"_s)->highlighted);
        EXPECT_TRUE(single(u"1003"_s)->showLabel);
        // Proves that clustering is active in this view, so the selected asset standing alone is
        // an exception and not the result of everything being ungrouped.
        EXPECT_TRUE(std::any_of(canvas.markers().cbegin(), canvas.markers().cend(),
                                [](const FleetMarker &marker) { return marker.isCluster(); }));
        EXPECT_TRUE(canvas.anyBlinking());
        // The controls and the colour legend on glass, as the screen floats them.
        auto *controls = new MapControls;
        controls->setState({.temporaryPlace = true, .layersPanelOpen = true});
        auto *controlsGlass
            = new MapGlassSurface(new MapGlassTheme(controls), {.radius = 16}, &fixture.host);
        // Leaves a 12 pixel margin at the top right: the left edge is 1200 - 12 - 608 = 580.
        controlsGlass->setGeometry(1200 - 12 - 608, 12, 608, 48);
        auto *legend = new MapLegendView;
        legend->setRows(mapLegendRows(assets, canvas_test::now(),
                                      {.arrows = true, .clustering = true, .geofences = true},
                                      false));
        auto *legendGlass
            = new MapGlassSurface(new MapGlassTheme(legend), {.radius = 16}, &fixture.host);
        // Bottom left with the same margin: the top edge is 800 - 12 - 330 = 458.
        legendGlass->setGeometry(12, 800 - 12 - 330, 300, 330);
        // Child widgets added to a parent that is already visible stay hidden until shown, so both
        // surfaces need this before the screenshot.
        controlsGlass->show();
        legendGlass->show();
        saveScreenshot(&fixture.host,
                       theme == CVTheme::light ? u"live-map-canvas-light"_s
                                               : u"live-map-canvas-dark"_s);
    }
}

TEST(LiveMapCanvasTest, SecondaryClicksOpenTheAssetMenuOrTheMapMenu)
{
    CanvasFixture fixture;
    LiveMapCanvas &canvas = *fixture.canvas;
    canvas.moveCamera({kCentre, 15});
    canvas.setAssets({asset(u"12"_s, kCentre)}, std::nullopt, canvas_test::now());
    QStringList assetMenus;
    QStringList choices;
    bool current = true;
    canvas.setCallbacks(
        {.assetContextMenu
         = [&](const LiveMapAsset &asset, const QPoint &) { assetMenus.append(asset.id()); },
         .mapContextMenuChoice
         = [&](const QString &value,
               const LatLng &point) { choices.append(value + u' ' + mapCoordinatesText(point)); },
         .mapContextMenuGuard = [&] { return std::function<bool()>([&] { return current; }); }});
    canvas.secondaryTapAt(fixture.at(kCentre), QPoint(100, 100));
    EXPECT_EQ(assetMenus, QStringList {u"12"_s});
    // For an asset the canvas just calls back and creates no menu of its own.
    EXPECT_EQ(canvas.findChild<QMenu *>(), nullptr);

    // Set before the tap because the menu's entries depend on it; it accounts for the geofence
    // entry expected below.
    canvas.setCanManageGeofences(true);
    canvas.secondaryTapAt(QPointF(100, 500), QPoint(100, 100));
    auto *menu = canvas.findChild<QMenu *>(u"map-context-menu"_s);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->text());
    // Skips the first entry, which is a disabled line and not a choice, as checked next.
    EXPECT_EQ(texts.mid(1),
              (QStringList {u"Copy coordinates"_s, u"Directions here"_s, u"Street View here"_s,
                            u"Create geofence here"_s}));
    EXPECT_FALSE(menu->actions().first()->isEnabled());
    menu->actions()[1]->trigger();
    ASSERT_EQ(choices.size(), 1);
    // The recorded text is the choice value, a space, then the coordinates. The tap is south of
    // the centre at -27.47, and the short prefix leaves room for that offset without depending on
    // exact projection.
    EXPECT_TRUE(choices.first().startsWith(u"copy -27.4"_s)) << choices.first().toStdString();
    menu->close();

    // A choice made after the world the menu opened in changed does nothing.
    canvas.secondaryTapAt(QPointF(100, 500), QPoint(100, 100));
    // Asks the canvas for its current menu, as a search by name could return the closed first one
    // if it still exists.
    menu = canvas.contextMenu();
    ASSERT_NE(menu, nullptr);
    current = false;
    menu->actions()[2]->trigger();
    // Still 1 from the earlier copy, so the "Directions here" choice was dropped by the guard.
    EXPECT_EQ(choices.size(), 1);
    // Disabling the menu closes one that is open.
    canvas.setContextMenuEnabled(false);
    EXPECT_FALSE(menu->isVisible());

    canvas.setContextMenuEnabled(false);
    QApplication::processEvents();
    // Compares counts instead of expecting none, since menus closed earlier may still be children
    // of the canvas.
    const qsizetype menus = canvas.findChildren<QMenu *>().size();
    canvas.secondaryTapAt(QPointF(100, 500), QPoint(100, 100));
    EXPECT_EQ(canvas.findChildren<QMenu *>().size(), menus);
}
