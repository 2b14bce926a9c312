/*
 * Drives the live map's floating panels in a wide window and checks where their frames lie, what
 * they cover and what is saved of them. Clicks and drags go through the real widgets to the panels
 * controller, and the results are read back as frame geometry, as the screen's covered rectangles
 * and as the view captured from the screen's state. Frames follow a change in later turns of the
 * event loop, so a test has to await the change before it reads positions. Several tests also
 * shrink the window to 600 px, where the frames hand their contents back, and some widen it again.
 */
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/canvas/map_attribution.h"
#include "app/live_map/canvas/map_controls.h"
#include "app/live_map/canvas/map_legend.h"
#include "app/live_map/panels/live_map_floating_controls.h"
#include "app/live_map/panels/live_map_floating_panels.h"
#include "app/live_map/panels/map_floating_panel.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/panels/map_floating_toolbar.h"
#include "app/live_map/screen/live_map_map_chrome.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/toolbar/map_options_menu.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/map_tool_panels.h"
#include "app/map_tools/map_layers_panel.h"
#include "app/map_tools/map_measurement_layer.h"
#include "app/map_tools/map_measurement_panel.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/mouse.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

using Kind = MapFloatingPanelKind;

// Takes its tiles from the demo platform whatever the arguments say, so the map draws without an
// outside server.
TileUrlTemplate panelsBasemap(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png"));
}

// The live map at 1280 x 800 on the demo platform, with one asset's
// details open beside the fleet list.
class LiveMapPanelsTest : public DemoPlatformTest
{
protected:
    // If an ASSERT fails here, the test body is skipped but TearDown still runs; the QPointers it
    // deletes are null until their objects are made.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        demo().state().feature<DemoFleet>().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid());
        *session = demo().signIn().key;
        // The lambda shares ownership of the session slot and reads it on each request, so it
        // stays valid for as long as the API keeps it.
        api = new LiveMapApi(demo().origin(), [session = session] { return readSession(session); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        LiveMapScreenOptions options;
        options.basemap = &panelsBasemap;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), options);
        screen->resize(1280, 800);
        screen->show();
        // Waits for the fleet frame as well as the data, because the tests take its default
        // geometry as their reference.
        ASSERT_TRUE(awaitCondition(
            [&] {
                return screen->state().active() && !screen->state().data().assets().isEmpty()
                    && screen->map()->isVisible() && fleet()->isVisible();
            },
            15s));
        const LiveMapAsset asset = screen->state().data().assets().first();
        // Emits the list's own signal, as opening a row would, so the details open along the
        // normal path. The asset was copied first, so a refresh of the list cannot pull it away.
        Q_EMIT screen->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(asset);
        ASSERT_TRUE(awaitCondition([&] { return details()->isVisible(); }));
    }

    // The screen goes first, as it was given the API. If a test has already destroyed the screen,
    // its QPointer is null and the delete does nothing.
    void TearDown() override
    {
        delete screen.data();
        delete api.data();
    }

    MapFloatingPanel *fleet() const { return screen->floatingPanels()->panel(Kind::fleet); }
    MapFloatingPanel *details() const { return screen->floatingPanels()->panel(Kind::details); }
    MapFloatingPanelsController &controller() const
    {
        return screen->floatingPanels()->controller();
    }
    // The area panels may fill, read anew on each call because it follows the window's size. Tests
    // that compare against it take their copy before they change anything.
    QRectF bounds() const { return screen->geometry().panelBounds(); }
    MapFloatingPanel *frame(Kind kind) const { return screen->floatingPanels()->panel(kind); }
    MapToolPanels *toolPanels() const { return screen->tools().panels(); }
    MapFloatingToolbar *controlsBar() const
    {
        return screen->findChild<LiveMapFloatingControls *>()->toolbar();
    }
    // Changes a copy of the current settings and hands the whole set back, so the other layers
    // keep their values.
    void setLegend(bool on)
    {
        MapLayerSettings layers = screen->toolbar()->layers().layers();
        layers.legend = on;
        screen->toolbar()->layers()._setLayers(layers);
    }

    // Builds the handle's name from the panel's kind, as "map-panel-drag-fleet" for the fleet, and
    // sends press, move and release to it. The frame follows later, so callers await its new
    // position.
    void dragBy(MapFloatingPanel *panel, QPoint offset)
    {
        const QString name
            = QStringLiteral("map-panel-drag-") + mapFloatingPanelKindName(panel->kind());
        QWidget *drag = panel->findChild<QWidget *>(name);
        ASSERT_TRUE(drag && drag->isVisible());
        const QPoint start(60, 10);
        sendLeftMouse(drag, QEvent::MouseButtonPress, start);
        sendLeftMouse(drag, QEvent::MouseMove, start + offset);
        sendLeftMouse(drag, QEvent::MouseButtonRelease, start + offset);
    }

    // Names the panels whose layout the captured view holds. A panel still in its default place
    // has none, so the list is empty until something is moved, and also when no view can be
    // captured.
    QStringList savedPanels() const
    {
        QStringList names;
        const std::optional<MapViewPreferences> view = screen->state().hooks().captureView();
        if (view) {
            for (const auto &entry : view->fields().panelLayouts)
                names.append(entry.first);
        }
        return names;
    }

    // Checks the tooltip before the click, then waits for the frame to hide. Callers go on to
    // check what closing meant for the tool behind it.
    void closeFrame(Kind kind, const QString &tooltip)
    {
        auto *close = frame(kind)->findChild<QAbstractButton *>(QStringLiteral("map-panel-close-")
                                                                + mapFloatingPanelKindName(kind));
        ASSERT_TRUE(close && close->isVisible());
        EXPECT_EQ(close->toolTip(), tooltip);
        close->click();
        ASSERT_TRUE(awaitCondition([&] { return !frame(kind)->isVisible(); }));
    }

    // Picks an entry as a user would. It waits for the menu to open, and again for it to close, so
    // that the next call starts from a shut menu. The enabled check matters because click() on a
    // disabled button does nothing.
    void choose(const QString &key)
    {
        MapToolbarController *toolbar = screen->toolbar();
        toolbar->toolbar()->mapOptionsButton()->click();
        MapOptionsMenu *menu = toolbar->menu();
        ASSERT_TRUE(awaitCondition([&] { return menu->isVisible(); }));
        QAbstractButton *entry = menu->entry(key);
        ASSERT_TRUE(entry && entry->isEnabled()) << key.toStdString();
        entry->click();
        ASSERT_TRUE(awaitCondition([&] { return !menu->isVisible(); }));
    }

    void shot(const QString &name)
    {
        // An ordinary run leaves here and skips the pause, which only gives the picture time to
        // settle.
        if (!screenshotsWanted())
            return;
        awaitTask(QCoro::sleepFor(800ms));
        saveScreenshot(screen, name);
    }

    QTemporaryDir cacheDir;
    // Shared with the API's lambda, so whichever of the two goes last frees it.
    std::shared_ptr<std::optional<QString>> session = std::make_shared<std::optional<QString>>();
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
};

} // namespace

// Pins the default places first, then sends both panels through the narrow layout and the fleet
// back into its frame.
TEST_F(LiveMapPanelsTest, theFleetAndDetailsFloatWhereTheSidebarsWere)
{
    const QRectF area = bounds();
    const QRect fleetFrame = fleet()->geometry();
    EXPECT_EQ(fleetFrame.topLeft(), area.topLeft().toPoint());
    EXPECT_EQ(fleetFrame.width(), int(screen->geometry().sidebarWidth()));
    // QRect::bottom() and right() name the last pixel inside, while QRectF gives the edge itself,
    // hence the + 1. A frame at y 100 and 700 high has bottom() 799 and ends at 800.
    EXPECT_EQ(fleetFrame.bottom() + 1, int(area.bottom()));
    EXPECT_EQ(details()->geometry().right() + 1, int(area.right()));
    EXPECT_TRUE(fleet()->isAncestorOf(screen->fleetPanel()));
    EXPECT_TRUE(details()->isAncestorOf(screen->detailsPanel()));
    // The covered rectangles are the frames'.
    const QList<QRectF> covered = screen->geometry().visiblePanelRects();
    EXPECT_TRUE(covered.contains(QRectF(fleetFrame)));
    EXPECT_TRUE(covered.contains(QRectF(details()->geometry())));
    // Default places are worked out and not stored, so an untouched screen has no layouts.
    EXPECT_TRUE(controller().layouts().isEmpty()) << "nothing moved yet";
    shot(QStringLiteral("map-panels-default"));

    // The narrow layout lays the list out itself, without its frame.
    screen->resize(600, 800);
    ASSERT_TRUE(awaitCondition([&] { return !details()->isVisible() && !fleet()->isVisible(); }));
    // Outside its frame the panel is a direct child of the screen again. The same widget moves
    // back and forth, so it keeps its state.
    EXPECT_EQ(screen->fleetPanel()->parentWidget(), screen.data());
    EXPECT_EQ(screen->detailsPanel()->parentWidget(), screen.data());
    screen->resize(1280, 800);
    ASSERT_TRUE(awaitCondition([&] { return fleet()->isVisible(); }));
    EXPECT_TRUE(fleet()->isAncestorOf(screen->fleetPanel()));
}

// Takes the fleet desk's rectangle as the reference, saves the view there, rearranges and resets
// everything, then restores the view and expects that same rectangle.
TEST_F(LiveMapPanelsTest, arrangementsMoveThePanelsAndTheLayoutSurvivesAViewRestore)
{
    const QRectF area = bounds();
    const QRect before = fleet()->geometry();
    choose(QStringLiteral("map-layout-fleetDesk"));
    ASSERT_TRUE(awaitCondition([&] { return fleet()->geometry() != before; }));
    const QRect desk = fleet()->geometry();
    EXPECT_EQ(desk.topLeft(), area.topLeft().toPoint());
    // The width is 44% of the area, held between 360 and 720. An area 1256 wide gives 552.64,
    // rounded to 553; one 700 wide would give 308 and be raised to 360.
    EXPECT_EQ(desk.width(), qRound(std::clamp(area.width() * 0.44, 360.0, 720.0)));
    EXPECT_EQ(details()->geometry().right() + 1, int(area.right()));
    EXPECT_FALSE(controller().isCollapsed(Kind::fleet));
    // An arrangement stores a layout for kinds that are not open too: two frames are showing here,
    // yet six layouts are written.
    EXPECT_EQ(controller().layouts().size(), 6);
    shot(QStringLiteral("map-panels-fleet-desk"));

    // The view carries the layouts and the edge snapping.
    choose(QStringLiteral("map-edge-snapping"));
    EXPECT_TRUE(controller().panelEdgeSnapping());
    const std::optional<MapViewPreferences> saved = screen->state().hooks().captureView();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fields().panelLayouts.size(), 6);
    EXPECT_TRUE(saved->fields().panelEdgeSnapping);
    // Sent through JSON and back, so the restore at the end also proves that the layouts and the
    // snapping survive being written out.
    const MapViewPreferences reread = MapViewPreferences::fromJson(saved->toJson());

    choose(QStringLiteral("map-layout-mapFirst"));
    ASSERT_TRUE(awaitCondition([&] { return controller().isCollapsed(Kind::fleet); }));
    // A collapsed frame keeps its header and gives up the rest of its height, which hides the
    // panel inside while the frame itself stays visible.
    EXPECT_EQ(fleet()->height(), fleet()->headerHeight());
    EXPECT_FALSE(screen->fleetPanel()->isVisible()) << "only the header shows";
    shot(QStringLiteral("map-panels-map-first"));
    choose(QStringLiteral("map-layout-assetInspection"));
    ASSERT_TRUE(awaitCondition([&] {
        // 42% of the area, between 360 and 560: an area 1256 wide gives 527.52, rounded to 528.
        return details()->width() == qRound(std::clamp(area.width() * 0.42, 360.0, 560.0));
    }));
    shot(QStringLiteral("map-panels-asset-inspection"));

    choose(QStringLiteral("map-reset-panels"));
    ASSERT_TRUE(awaitCondition([&] { return fleet()->geometry() == before; }));
    EXPECT_TRUE(controller().layouts().isEmpty());
    // The entry is a toggle, and resetting the panels has left snapping on, so this click turns it
    // off. The restore below then has something to turn back on.
    choose(QStringLiteral("map-edge-snapping"));
    EXPECT_FALSE(controller().panelEdgeSnapping());

    screen->state()._applyView(reread);
    // Visibility is awaited along with the rectangle, since a hidden frame could also report the
    // right geometry.
    ASSERT_TRUE(
        awaitCondition([&] { return fleet()->isVisible() && fleet()->geometry() == desk; }));
    EXPECT_TRUE(controller().panelEdgeSnapping());
}

// Focus has to free the covered rectangles and the sidebar's inset as well as hide the frames, or
// the map would go on avoiding space that nothing fills.
TEST_F(LiveMapPanelsTest, focusingTheMapHidesThePanelsAndFreesTheMap)
{
    ASSERT_FALSE(screen->geometry().visiblePanelRects().isEmpty());
    choose(QStringLiteral("map-focus-menu"));
    ASSERT_TRUE(awaitCondition([&] { return !fleet()->isVisible() && !details()->isVisible(); }));
    EXPECT_TRUE(controller().mapFocused());
    EXPECT_TRUE(screen->geometry().visiblePanelRects().isEmpty());
    EXPECT_EQ(screen->geometry().sidebarInset(), 0);
    shot(QStringLiteral("map-panels-focused"));

    screen->toolbar()->toolbar()->mapOptionsButton()->click();
    MapOptionsMenu *menu = screen->toolbar()->menu();
    ASSERT_TRUE(awaitCondition([&] { return menu->isVisible(); }));
    // The same entry serves both ways and its text tells which one is next. The text is trimmed
    // because spacing around it is of no interest here.
    EXPECT_EQ(menu->entry(QStringLiteral("map-focus-menu"))->text().trimmed(),
              QStringLiteral("Restore panels"));
    menu->entry(QStringLiteral("map-focus-menu"))->click();
    ASSERT_TRUE(awaitCondition([&] { return fleet()->isVisible() && details()->isVisible(); }));
    // The fleet and the details. The map controls are not in this list, which leaves them out
    // unless asked for.
    EXPECT_EQ(screen->geometry().visiblePanelRects().size(), 2);
}

TEST_F(LiveMapPanelsTest, aDragEndingNearTheMapEdgeSnapsToItWhenSnappingIsOn)
{
    const QRectF area = bounds();
    QWidget *drag = fleet()->findChild<QWidget *>(QStringLiteral("map-panel-drag-fleet"));
    ASSERT_TRUE(drag && drag->isVisible());
    // Hides the fixture's helper of the same name: here the handle is looked up once and used for
    // all three drags.
    const auto dragBy = [&](QPoint offset) {
        const QPoint start(60, 10);
        sendLeftMouse(drag, QEvent::MouseButtonPress, start);
        sendLeftMouse(drag, QEvent::MouseMove, start + offset);
        sendLeftMouse(drag, QEvent::MouseButtonRelease, start + offset);
    };
    dragBy(QPoint(200, 60));
    ASSERT_TRUE(awaitCondition([&] { return fleet()->x() == int(area.left()) + 200; }));
    // From 200 px back by 190 leaves the panel 10 px from the edge, close enough to snap if the
    // setting were on.
    dragBy(QPoint(-190, 0));
    ASSERT_TRUE(awaitCondition([&] { return fleet()->x() == int(area.left()) + 10; }));
    EXPECT_EQ(fleet()->x(), int(area.left()) + 10) << "no snapping without the setting";

    choose(QStringLiteral("map-edge-snapping"));
    // Moves away from the edge, from 10 px to 14, so landing flush at 0 can come only from
    // snapping and not from the drag itself.
    dragBy(QPoint(4, 0));
    ASSERT_TRUE(awaitCondition([&] { return fleet()->x() == int(area.left()); }))
        << "14 px from the edge: flush with it";
    EXPECT_EQ(fleet()->y(), int(area.top())) << "as tall as the area, it never moved down";
    // The move is saved with the view.
    ASSERT_TRUE(awaitCondition([&] {
        const std::optional<MapViewPreferences> view = screen->state().hooks().captureView();
        // One layout, the fleet's: dragging stores the panel that moved, unlike an arrangement,
        // which writes six.
        return view && view->fields().panelLayouts.size() == 1;
    }));
}

// The two close buttons mean different things: the fleet's collapses the sidebar, which can be
// brought back, while the details' ends the selection.
TEST_F(LiveMapPanelsTest, theFleetPanelsCloseButtonHidesTheSidebarAndTheDetailsCloseClosesThem)
{
    auto *closeFleet
        = fleet()->findChild<QAbstractButton *>(QStringLiteral("map-panel-close-fleet"));
    ASSERT_TRUE(closeFleet);
    EXPECT_EQ(closeFleet->toolTip(), QStringLiteral("Hide asset sidebar"));
    closeFleet->click();
    ASSERT_TRUE(awaitCondition([&] { return !fleet()->isVisible(); }));
    EXPECT_TRUE(screen->state().sidebarCollapsed());
    // What covers the map now: the way back to the sidebar and the details.
    ASSERT_TRUE(
        awaitCondition([&] { return screen->mapChrome()->showSidebarButton()->isVisible(); }));
    // Compares the whole list, order included, so a rectangle left behind by the hidden fleet
    // frame would fail it. The details are open, so their current rectangle can be dereferenced.
    EXPECT_EQ(screen->geometry().visiblePanelRects(),
              (QList<QRectF> {QRectF(screen->mapChrome()->showSidebarButton()->geometry()),
                              *controller().currentRect(Kind::details)}));

    auto *closeDetails
        = details()->findChild<QAbstractButton *>(QStringLiteral("map-panel-close-details"));
    ASSERT_TRUE(closeDetails);
    EXPECT_EQ(closeDetails->toolTip(), QStringLiteral("Close asset details"));
    closeDetails->click();
    ASSERT_TRUE(awaitCondition([&] { return !details()->isVisible(); }));
    // With no asset selected the details have nothing to show, so the check is on the selection
    // and not just on the frame.
    EXPECT_FALSE(screen->state().selectedId());
}

TEST_F(LiveMapPanelsTest, theMapLayersFloatInAMovablePanelSavedWithTheViewAndItsCloseClosesThem)
{
    MapFloatingPanel *layers = frame(Kind::layers);
    ASSERT_TRUE(layers);
    EXPECT_FALSE(layers->isVisible());
    choose(QStringLiteral("map-layers-menu"));
    ASSERT_TRUE(awaitCondition([&] { return layers->isVisible(); }));
    EXPECT_TRUE(layers->isAncestorOf(toolPanels()->layersPanel()));
    // Beside the fleet list, under the header and the map controls, as high
    // as its rows.
    ASSERT_TRUE(awaitCondition([&] {
        const QWidget *body = toolPanels()->layersPanel();
        return layers->height() == layers->headerHeight() + body->sizeHint().height();
    }));
    // Taken after the height has settled, because the covered rectangles compared below include
    // this frame.
    const MapPanelGeometry geometry = screen->geometry();
    EXPECT_EQ(layers->width(), 340);
    EXPECT_EQ(layers->x(), qRound(geometry.sidebarInset() + 16));
    EXPECT_EQ(layers->y(), qRound(geometry.inputs().headerBottom + 72));
    // Bounds the height that was only compared with the size hint above: a hint that had grown too
    // large would pass there and fail here.
    EXPECT_LT(layers->height(), 550);
    EXPECT_TRUE(geometry.visiblePanelRects().contains(QRectF(layers->geometry())));
    // The map controls keep clear of it and of the fleet list's header.
    const QRect controls = controlsBar()->geometry();
    EXPECT_FALSE(controls.intersects(layers->geometry()));
    // Hides the fixture's fleet() for the rest of the test. The controls are checked against the
    // frame's header alone, the strip that holds its title and buttons.
    const MapFloatingPanel *fleet = frame(Kind::fleet);
    EXPECT_FALSE(
        controls.intersects(QRect(fleet->pos(), QSize(fleet->width(), fleet->headerHeight()))));
    // The frame carries the title and the close button, not the panel.
    auto *innerClose
        = toolPanels()->layersPanel()->findChild<QWidget *>(QStringLiteral("map-layers-close"));
    ASSERT_TRUE(innerClose);
    EXPECT_FALSE(innerClose->isVisible());
    // The rows are built afresh on each change; the last ones show.
    const QList<QWidget *> geofences = toolPanels()->layersPanel()->findChildren<QWidget *>(
        QStringLiteral("map-layer-geofences"));
    // The search can also return rows from an earlier build that are no longer shown, so one
    // visible row is enough.
    EXPECT_TRUE(std::any_of(geofences.cbegin(), geofences.cend(),
                            [](const QWidget *row) { return row->isVisible(); }));
    shot(QStringLiteral("map-panels-layers"));

    const QPoint before = layers->pos();
    dragBy(layers, QPoint(-200, 40));
    ASSERT_TRUE(awaitCondition([&] { return layers->pos() == before + QPoint(-200, 40); }));
    // Exactly one name: opening the layers stored nothing for the other panels, and the drag
    // stored this one.
    ASSERT_TRUE(
        awaitCondition([&] { return savedPanels() == QStringList {QStringLiteral("layers")}; }));

    closeFrame(Kind::layers, QStringLiteral("Close map layers"));
    EXPECT_FALSE(screen->tools().layersPanelOpen());
    EXPECT_FALSE(toolPanels()->layersPanel()->isVisible());

    // Reopened, it comes back where the user left it.
    choose(QStringLiteral("map-layers-menu"));
    ASSERT_TRUE(awaitCondition([&] { return layers->isVisible(); }));
    // Closing hides the frame but keeps its layout, so the offset of the drag is still there.
    EXPECT_EQ(layers->pos(), before + QPoint(-200, 40));

    // The narrow layout gives the panel back to the tools, with its own header.
    screen->resize(600, 800);
    ASSERT_TRUE(awaitCondition([&] { return !layers->isVisible(); }));
    // With the frame gone the tools own the panel again, and its inner close button has to return,
    // since no frame is there to offer one.
    EXPECT_EQ(toolPanels()->layersPanel()->parentWidget(), toolPanels());
    EXPECT_TRUE(toolPanels()->layersPanel()->isVisible());
    EXPECT_TRUE(innerClose->isVisible());
    screen->resize(1280, 800);
    ASSERT_TRUE(awaitCondition([&] { return layers->isVisible(); }));
    EXPECT_TRUE(layers->isAncestorOf(toolPanels()->layersPanel()));
}

// Measures a line, then an area, drags one of its points, finishes it, looks at it in both themes
// and closes it. Points go in through the canvas callback that stands for a tap on the map.
TEST_F(LiveMapPanelsTest, aMeasurementShowsInAFloatingPanelWhoseCloseEndsIt)
{
    MapFloatingPanel *measurement = frame(Kind::measurement);
    ASSERT_TRUE(measurement);
    EXPECT_FALSE(measurement->isVisible());
    choose(QStringLiteral("map-measure-menu"));
    ASSERT_TRUE(awaitCondition([&] { return measurement->isVisible(); }));
    EXPECT_TRUE(screen->tools().measurement().measuring());
    EXPECT_TRUE(measurement->isAncestorOf(toolPanels()->measurementPanel()));
    EXPECT_EQ(measurement->width(), 320);
    // The place beside the sidebar is awaited, as the frame can be visible one layout before it
    // gets there.
    ASSERT_TRUE(awaitCondition(
        [&] { return measurement->x() == qRound(screen->geometry().sidebarInset() + 16); }));
    EXPECT_TRUE(screen->geometry().visiblePanelRects().contains(QRectF(measurement->geometry())));

    const auto &measure = screen->canvas().callbacks().measurePoint;
    ASSERT_TRUE(measure);
    measure({-33.86, 151.20});
    // The two points lie 0.01 degrees of longitude apart. At latitude 33.86 that is about 1111.95
    // m x 0.8304, which gives the 923.4 m expected below.
    measure({-33.86, 151.21});
    auto *value = measurement->findChild<QLabel *>(QStringLiteral("map-measurement-value"));
    ASSERT_TRUE(value && value->isVisible());
    EXPECT_EQ(value->text(), QStringLiteral("923.4 m"));

    // An area: its points are handles on the map that drag them, and the
    // map's taps stop reaching the measurement once it is done.
    measurement->findChild<QAbstractButton *>(QStringLiteral("map-measurement-area"))->click();
    for (const LatLng &point : QList<LatLng> {{-33.86, 151.20}, {-33.86, 151.21}, {-33.87, 151.21}})
        measure(point);
    MapMeasurementController &controller = screen->tools().measurement();
    // Three and not five: switching to an area started afresh and dropped the two points of the
    // line.
    ASSERT_EQ(controller.points().size(), 3);
    const QString area = value->text();
    // The points form a right triangle of about 923 m by 1112 m, so its area is near 51 ha and is
    // shown in hectares.
    EXPECT_TRUE(area.endsWith(QStringLiteral(" ha"))) << area.toStdString();
    auto *perimeter = measurement->findChild<QLabel *>(QStringLiteral("map-measurement-perimeter"));
    ASSERT_TRUE(perimeter && perimeter->isVisible());
    const QList<MapMeasurementHandle *> handles
        = screen->map()->findChildren<MapMeasurementHandle *>();
    ASSERT_EQ(handles.size(), 3);
    // Brings the points into view first, as a handle off the screen could not be awaited or
    // dragged.
    screen->_fitPoints(controller.points(), 14);
    MapMeasurementHandle *third = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        // Handles are numbered from zero, so "point-2" is the third. It is looked up on each pass
        // because fitting the map may lay the handles out again.
        third = screen->map()->findChild<MapMeasurementHandle *>(
            QStringLiteral("map-measurement-point-2"));
        return third && third->isVisible();
    }));
    const QPoint before = third->pos();
    sendLeftMouse(third, QEvent::MouseButtonPress, QPoint(22, 22));
    sendLeftMouse(third, QEvent::MouseMove, QPoint(22, 22 + 40));
    sendLeftMouse(third, QEvent::MouseButtonRelease, QPoint(22, 22 + 40));
    // Southern latitudes are negative, so dragging down the screen makes the value smaller than
    // the -33.87 it started from.
    EXPECT_LT(controller.points().at(2).latitude, -33.87) << "dragged south";
    EXPECT_EQ(third->x(), before.x());
    // The handle's place goes from pixels to a coordinate and back, so one pixel of rounding is
    // allowed.
    EXPECT_NEAR(third->y(), before.y() + 40, 1);
    EXPECT_NE(value->text(), area);
    measurement->findChild<QAbstractButton *>(QStringLiteral("map-measurement-done"))->click();
    ASSERT_TRUE(controller.finished());
    // The callback can still be called after Done; the point has to be ignored, which the
    // unchanged count shows.
    measure({-33.9, 151.3});
    EXPECT_EQ(controller.points().size(), 3);

    // Seen in both themes: the panel and the handles are glass on any map.
    QWidget window;
    CVThemeScope *theme = CVThemeScope::attach(&window, CVThemeScopeData {});
    // The window now owns the screen and deletes it at the end of the test; the fixture's QPointer
    // turns null, so TearDown does not delete it twice. setParent also hides a widget, hence the
    // second show().
    screen->setParent(&window);
    window.resize(1280, 800);
    screen->setGeometry(0, 0, 1280, 800);
    window.show();
    screen->show();
    // Shown again, the screen reads its fleet again: as long as any fleet read.
    ASSERT_TRUE(awaitCondition(
        [&] { return screen->state().active() && !screen->state().data().loading(); },
        live_map_screen_fixture::kFleetLimit));
    shot(QStringLiteral("map-measurement-area-light"));
    // Set on the window's scope and not on the screen, so the wait below shows that the theme
    // reaches the screen through its parent.
    theme->setData({.theme = CVTheme::dark});
    ASSERT_TRUE(awaitCondition([&] { return screen->dark(); }));
    shot(QStringLiteral("map-measurement-area-dark"));

    closeFrame(Kind::measurement, QStringLiteral("Close measurement"));
    EXPECT_FALSE(screen->tools().measurement().visible());
    // A hidden widget keeps its last geometry, so this asks whether that rectangle has left the
    // covered list.
    EXPECT_FALSE(screen->geometry().visiblePanelRects().contains(QRectF(measurement->geometry())));
}

// Goes through each condition that hides the legend and undoes it again, so that a legend which
// stays hidden is blamed on the right one.
TEST_F(LiveMapPanelsTest, theColourLegendFloatsUnderItsShowRule)
{
    MapFloatingPanel *legend = frame(Kind::legend);
    ASSERT_TRUE(legend);
    EXPECT_FALSE(legend->isVisible()) << "the legend layer starts off";
    setLegend(true);
    ASSERT_TRUE(awaitCondition([&] { return legend->isVisible(); }));
    auto *view = legend->findChild<MapLegendView *>(QStringLiteral("map-colour-legend"));
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_FALSE(view->rows().isEmpty());
    // The frame's header names it: no title of its own.
    MapLegendView titled;
    // A legend view outside a frame, given the same rows, serves as the measure: the framed one
    // has to be shorter by the title it leaves out.
    titled.setRows(view->rows());
    EXPECT_LT(view->sizeHint().height(), titled.sizeHint().height());
    EXPECT_EQ(legend->inputs().title, QStringLiteral("Legend"));
    // 300 x 230 on the bottom of the default bounds, beside the sidebar.
    const MapPanelGeometry geometry = screen->geometry();
    EXPECT_EQ(legend->size(), QSize(300, 230));
    // Measured against the default bounds and not the full panel bounds, as that is where panels
    // get their first place.
    EXPECT_EQ(legend->geometry().bottom() + 1, qRound(geometry.panelDefaultBounds().bottom()));
    EXPECT_EQ(legend->x(), qRound(geometry.sidebarInset() + 16));
    EXPECT_TRUE(geometry.visiblePanelRects().contains(QRectF(legend->geometry())));
    shot(QStringLiteral("map-panels-legend"));

    // Moved, it is saved with the view like the other panels.
    dragBy(legend, QPoint(200, -100));
    ASSERT_TRUE(
        awaitCondition([&] { return savedPanels() == QStringList {QStringLiteral("legend")}; }));

    // Hidden while the layers panel is open, while measuring and while the
    // map is focused.
    choose(QStringLiteral("map-layers-menu"));
    ASSERT_TRUE(awaitCondition([&] { return !legend->isVisible(); }));
    // The entry is a toggle: the first choice opened the layers panel and this one closes it,
    // which lets the legend return.
    choose(QStringLiteral("map-layers-menu"));
    ASSERT_TRUE(awaitCondition([&] { return legend->isVisible(); }));
    choose(QStringLiteral("map-measure-menu"));
    ASSERT_TRUE(awaitCondition([&] { return !legend->isVisible(); }));
    // Closed through the controller, without the frame's button, so the legend has to follow the
    // measurement's state and not a click.
    screen->tools().measurement().close();
    ASSERT_TRUE(awaitCondition([&] { return legend->isVisible(); }));
    controller().setMapFocused(true);
    ASSERT_TRUE(awaitCondition([&] { return !legend->isVisible(); }));
    EXPECT_TRUE(controlsBar()->isVisible()) << "focus keeps the controls";
    controller().setMapFocused(false);
    ASSERT_TRUE(awaitCondition([&] { return legend->isVisible(); }));

    // Its close turns the layer off; the narrow layout shows no frame.
    closeFrame(Kind::legend, QStringLiteral("Close Legend panel"));
    // The close button changes the layer setting itself. If it only hid the frame, the next layout
    // would bring the legend back.
    EXPECT_FALSE(screen->toolbar()->layers().layers().legend);
    setLegend(true);
    ASSERT_TRUE(awaitCondition([&] { return legend->isVisible(); }));
    // The layer is still on here, so what hides the legend frame is the narrow layout and not the
    // setting.
    screen->resize(600, 800);
    ASSERT_TRUE(
        awaitCondition([&] { return !legend->isVisible() && !controlsBar()->isVisible(); }));
}

TEST_F(LiveMapPanelsTest, theMapControlsKeepTheirPlaceAtTheTopRightAsPanelsOpen)
{
    MapFloatingToolbar *bar = controlsBar();
    ASSERT_TRUE(awaitCondition([&] { return bar->isVisible(); }));
    for (const QString &key : {QStringLiteral("map-focus-toggle"), QStringLiteral("map-zoom-in"),
                               QStringLiteral("map-fit-all"), QStringLiteral("map-layers-toggle")})
        EXPECT_TRUE(bar->findChild<QWidget *>(key)) << key.toStdString();
    // Its default place: the top right of the map, under the header; the
    // details open under it.
    const MapPanelGeometry geometry = screen->geometry();
    // Asks the class for its default place instead of repeating numbers, so the test follows the
    // rule if its measures change.
    const QRectF initial = LiveMapFloatingControls::defaultRect(geometry);
    EXPECT_EQ(bar->geometry().right() + 1, qRound(initial.right()));
    EXPECT_EQ(bar->y(), qRound(initial.top()));
    EXPECT_FALSE(bar->geometry().intersects(details()->geometry()));
    EXPECT_FALSE(bar->geometry().intersects(fleet()->geometry()));
    // The argument adds the bar to the covered rectangles; without it the list holds the panels
    // alone.
    EXPECT_TRUE(geometry.visiblePanelRects(true).contains(QRectF(bar->geometry())));

    // It keeps that place, and every button in it, as panels open and close
    // and a place search drops its pin.
    const QRect home = bar->geometry();
    // Button positions are taken relative to the screen, so a button that shifts inside an unmoved
    // bar is noticed too.
    const auto buttonsAt = [&] {
        QList<QPoint> at;
        for (const QString &key : {u"map-go-to-place"_s, u"map-layers-toggle"_s,
                                   u"map-measure-toggle"_s, u"map-zoom-out"_s})
            at.append(bar->findChild<QWidget *>(key)->mapTo(screen, QPoint()));
        return at;
    };
    const QList<QPoint> buttons = buttonsAt();
    // Names the step that came before, so a failure tells which change moved the bar.
    const auto stays = [&](const char *after) {
        // The bar measures and places itself in the turns after the layout
        // pass: the posted layouts and places run out first.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(bar->geometry(), home) << after;
        EXPECT_EQ(buttonsAt(), buttons) << after;
    };
    screen->tools()._startMeasurement();
    ASSERT_TRUE(awaitCondition([&] { return frame(Kind::measurement)->isVisible(); }));
    stays("measuring");
    screen->tools().measurement().close();
    screen->tools().showPlace({u"1 George Street"_s, {-33.86, 151.21}}, 14);
    // The button that removes the pin becoming enabled shows that the bar has taken in the new
    // place, so its position is checked after that update and not before.
    ASSERT_TRUE(awaitCondition(
        [&] { return bar->findChild<QWidget *>(u"map-remove-place"_s)->isEnabled(); }));
    stays("a temporary pin");
    screen->state()._closeDetails();
    ASSERT_TRUE(awaitCondition([&] { return !details()->isVisible(); }));
    stays("the details closed");
    Q_EMIT screen->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(
        screen->state().data().assets().first());
    ASSERT_TRUE(awaitCondition([&] { return details()->isVisible(); }));
    stays("the details open again");
    EXPECT_FALSE(bar->geometry().intersects(details()->geometry()));
    // Raised by a press (which keeps its place), then a taller window: the
    // details still start under the strip.
    sendLeftMouse(details(), QEvent::MouseButtonPress, QPoint(40, 10));
    sendLeftMouse(details(), QEvent::MouseButtonRelease, QPoint(40, 10));
    // The gap is compared with itself after the resize, so the last-pixel reading of bottom()
    // cancels out and needs no + 1.
    const int gap = details()->y() - bar->geometry().bottom();
    screen->resize(1280, 1000);
    ASSERT_TRUE(awaitCondition([&] { return screen->height() == 1000; }));
    // Lets the posted layouts run out as above. The "stays" helper is not used, since the gap to
    // the details is what counts after a resize.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(details()->y() - bar->geometry().bottom(), gap);

    // Its buttons act: the layers toggle opens the layers panel.
    auto *layersToggle = bar->findChild<QAbstractButton *>(QStringLiteral("map-layers-toggle"));
    ASSERT_TRUE(layersToggle);
    layersToggle->click();
    ASSERT_TRUE(awaitCondition([&] { return frame(Kind::layers)->isVisible(); }));
    ASSERT_TRUE(awaitCondition([&] {
        // Found again on each pass, because the checked mark may be set on a later update of the
        // bar.
        auto *toggle = bar->findChild<QAbstractButton *>(QStringLiteral("map-layers-toggle"));
        return toggle && toggle->isChecked();
    }));
    // The focus toggle hides the panels, not the bar.
    bar->findChild<QAbstractButton *>(QStringLiteral("map-focus-toggle"))->click();
    ASSERT_TRUE(awaitCondition([&] { return controller().mapFocused() && !fleet()->isVisible(); }));
    EXPECT_TRUE(bar->isVisible());
    shot(QStringLiteral("map-panels-controls-focused"));
}

TEST_F(LiveMapPanelsTest, theAttributionStaysClearOfAMovedOrWidenedFleetPanel)
{
    MapAttributionRow *attribution = screen->attributionRow();
    ASSERT_TRUE(awaitCondition([&] { return attribution->isVisible(); }));
    EXPECT_FALSE(attribution->geometry().intersects(fleet()->geometry()));
    // right() + 1 is the first pixel beside the frame and the row starts 56 px further on: a frame
    // ending at 360 puts it at 416.
    EXPECT_EQ(attribution->x(), fleet()->geometry().right() + 1 + 56) << "as beside the sidebar";

    // Widens the frame by 120 px at its right edge through the controller. The row has to follow
    // the real frame and not a fixed sidebar width.
    controller().resize(Kind::fleet, QPointF(120, 0), MapFloatingPanelResizeEdge::right);
    ASSERT_TRUE(
        awaitCondition([&] { return attribution->x() == fleet()->geometry().right() + 1 + 56; }));
    EXPECT_FALSE(attribution->geometry().intersects(fleet()->geometry()));

    dragBy(fleet(), QPoint(400, 0));
    // With the frame 400 px away the row no longer has to start beside it, and it drops back to
    // its own margin in the corner.
    ASSERT_TRUE(awaitCondition([&] { return attribution->x() == 44; }))
        << "the corner the panel left is free";
    EXPECT_FALSE(attribution->geometry().intersects(fleet()->geometry()));
    shot(QStringLiteral("map-panels-attribution-moved"));
}

// The panel counts a stream's change on its own refresh, after the screen
// laid out for that change: the frame's header follows the panel.
TEST_F(LiveMapPanelsTest, theFleetFrameCountsWhatThePanelCountsAsTheStreamChangesIt)
{
    FleetPanel *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    ASSERT_TRUE(panel);
    const QString asset = screen->state().data().assets().first().id();
    // No asset matches this text yet, so the list empties. The rename sent below then brings in
    // exactly one asset, a change of count that only the stream can cause.
    panel->header()->searchField()->edit()->setText(u"Renamed on the road"_s);
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().isEmpty(); }));
    // The stream has to be connected before the push, or no one would be there to receive it.
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, 15s));

    demo().state().feature<DemoFleet>().pushToStreams(
        {{asset, QJsonObject {{"reference", u"Renamed on the road"_s}}}});
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() == 1; }, 15s));
    // Awaited apart from the list itself, as the frame's header takes the count over after the
    // panel has refreshed. Both texts are printed if they never meet.
    EXPECT_TRUE(awaitCondition([&] {
        return fleet()->inputs().titleDetail == panel->header()->countText();
    })) << fleet()->inputs().titleDetail.value_or(QString()).toStdString()
        << " / " << panel->header()->countText().toStdString();
}

TEST_F(LiveMapPanelsTest, eachFloatingPanelShowsOneTitle)
{
    FleetPanel *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    ASSERT_TRUE(panel);
    auto *scope = panel->header()->findChild<QLabel *>(QStringLiteral("map-fleet-scope"));
    auto *count = panel->header()->findChild<QLabel *>(QStringLiteral("map-fleet-count"));
    ASSERT_TRUE(scope && count);
    EXPECT_FALSE(scope->isVisible());
    EXPECT_FALSE(count->isVisible());
    // The frame carries the panel's count.
    const QString title = fleet()->inputs().title;
    // The frame may show a general title or the name of the scope in force; both count as the one
    // title.
    EXPECT_TRUE(title == QStringLiteral("Fleet") || title == scope->text()) << title.toStdString();
    EXPECT_EQ(fleet()->inputs().titleDetail, panel->header()->countText());

    MapAssetDetailsPanel *detailsPanel = screen->detailsPanel();
    auto *assetTitle = detailsPanel->findChild<QLabel *>(QStringLiteral("asset-details-title"));
    auto *close = detailsPanel->findChild<QWidget *>(QStringLiteral("asset-details-close"));
    ASSERT_TRUE(assetTitle && close);
    EXPECT_FALSE(assetTitle->isVisible());
    EXPECT_FALSE(close->isVisible()) << "the frame's close button closes the details";
    // The step through the fleet moves into the frame's header, centred
    // between the title and the buttons.
    auto *accessory
        = details()->findChild<QWidget *>(QStringLiteral("map-panel-header-accessory-details"));
    ASSERT_TRUE(accessory && accessory->isVisible());
    EXPECT_TRUE(accessory->isAncestorOf(detailsPanel->navigation()));
    // The slot is exactly as wide as the step control asks for; a narrower one would cut its
    // buttons.
    EXPECT_EQ(accessory->width(), qRound(detailsPanel->navigationWidth()));
    EXPECT_TRUE(detailsPanel->navigation()
                    ->findChild<QWidget *>(QStringLiteral("map-next-asset"))
                    ->isVisible());
    shot(QStringLiteral("map-panels-one-title"));

    // Outside the frames the panels show their own titles again.
    screen->resize(600, 800);
    ASSERT_TRUE(awaitCondition([&] { return !fleet()->isVisible(); }));
    // isHidden reads the label's own flag. The narrow layout starts with the list closed, so
    // isVisible would be false whatever the label's setting.
    EXPECT_FALSE(scope->isHidden());
    EXPECT_FALSE(count->isHidden());
    EXPECT_EQ(assetTitle->text(), QStringLiteral("Asset"));
    EXPECT_TRUE(detailsPanel->isAncestorOf(detailsPanel->navigation()));
}

TEST_F(LiveMapPanelsTest, markerChangesAreLeftUnpaintedOnlyWhereOpaquePanelsCoverTheMap)
{
    // A wrong cover leaves stale markers on the open map: in the details'
    // frame it must lie below its header and clear of the details' rounded
    // corners; in the fleet's frame it is the fleet panel, which paints its
    // surface over all of its box. It follows the frames and goes with them.
    const auto inMap = [&](const QWidget *widget) {
        return QRect(screen->map()->mapFromGlobal(widget->mapToGlobal(QPoint())), widget->size());
    };
    const auto detailsCover
        = [&] { return screen->floatingPanels()->markerCover() & QRegion(inMap(details())); };
    const QRegion cover = detailsCover();
    ASSERT_FALSE(cover.isEmpty());
    const QRect frame = inMap(details());
    const int header = details()->headerHeight();
    // Subtracting the body of the frame leaves whatever lies in the header; nothing may be left.
    EXPECT_TRUE((cover - QRegion(frame.adjusted(0, header, 0, 0))).isEmpty());
    const QRect box = cover.boundingRect();
    EXPECT_EQ(box.left(), frame.left());
    EXPECT_EQ(box.right(), frame.right());
    // The corners of the bounding box must be missing from the region, because the rounded corners
    // let the map show through.
    EXPECT_FALSE(cover.contains(box.topLeft()));
    EXPECT_FALSE(cover.contains(box.bottomRight()));
    EXPECT_TRUE(cover.contains(box.center()));
    const QRegion fleetPanel(inMap(screen->fleetPanel()));
    // Equality and not mere overlap: in the fleet's frame the cover is the panel's full box, with
    // no header strip and no corners cut out.
    EXPECT_EQ(screen->floatingPanels()->markerCover() & QRegion(inMap(fleet())), fleetPanel);

    dragBy(details(), QPoint(-200, 40));
    ASSERT_TRUE(awaitCondition([&] { return inMap(details()) != frame; }));
    // Same shape, shifted by exactly as much as the frame moved. A cover left at the old place
    // would keep markers there from being repainted.
    EXPECT_EQ(detailsCover(), cover.translated(inMap(details()).topLeft() - frame.topLeft()));

    controller().setCollapsed(Kind::details, true);
    ASSERT_TRUE(awaitCondition([&] { return detailsCover().isEmpty(); }));
    // A collapsed frame shows its header alone, which never counts as cover, so just the fleet's
    // part remains.
    EXPECT_EQ(screen->floatingPanels()->markerCover(), fleetPanel);
    controller().setCollapsed(Kind::details, false);
    ASSERT_TRUE(awaitCondition([&] { return !detailsCover().isEmpty(); }));
    screen->resize(600, 800);
    // Without frames nothing may be left unpainted, even though the panels themselves still exist.
    ASSERT_TRUE(awaitCondition([&] { return screen->floatingPanels()->markerCover().isEmpty(); }));
}
