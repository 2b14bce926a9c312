/*
 * Drives the map tools' widgets much as a user does, by clicking buttons and sending mouse events,
 * and reads back texts, visibility and controller state. The layers panel gets its whole state
 * through setInputs() and reports a click through a callback, without changing its own settings.
 * The measurement panel and the two map layers work on a controller instead, so a test can act on
 * one side and look at the other. Widgets are found by object name, which makes those names part
 * of what is tested.
 */
#include "app/map_tools/map_circle_selection_controller.h"
#include "app/map_tools/map_circle_selection_layer.h"
#include "app/map_tools/map_layers_panel.h"
#include "app/map_tools/map_measurement_controller.h"
#include "app/map_tools/map_measurement_layer.h"
#include "app/map_tools/map_measurement_panel.h"
#include "tests/support/mouse.h"
#include "toolkit/map/tile_map_widget.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Mode = MapMeasurementMode;

// A layers panel shown on its own, as the narrow layout shows it.
struct LayersHost
{
    // Declared before `panel`, whose initialiser reads it: members are built in the order of their
    // declaration.
    QWidget *legend = new QLabel(u"legend"_s);
    MapLayersPanel panel {new QLabel(u"basemaps"_s), legend};
    // What the panel asked for, in order. Nothing here passes it back to the panel, so a click
    // alone leaves the panel's settings as they were.
    QList<MapLayerSettings> changes;
    int retries = 0;

    LayersHost()
    {
        panel.resize(340, 700);
        panel.show();
    }

    void show(const MapLayerSettings &settings, const MapLayerStatus &geofences)
    {
        MapLayersPanelInputs inputs;
        inputs.settings = settings;
        inputs.onChanged = [this](const MapLayerSettings &changed) { changes.append(changed); };
        inputs.geofences = geofences;
        panel.setInputs(std::move(inputs));
    }

    template<typename T = QWidget> T *part(const QString &name) const
    {
        return panel.findChild<T *>(name);
    }
    // isVisibleTo() asks whether the widget would show if the panel did, so the answer does not
    // depend on the panel's own window being on screen. A missing widget counts as hidden.
    bool shown(const QString &name) const
    {
        const QWidget *widget = part(name);
        return widget && widget->isVisibleTo(&panel);
    }
    // The geofences row's detail block: which of its parts show.
    QString details() const
    {
        // The order is that of the list below, not of the layout, so an error with its button
        // reads "error,retry".
        QStringList parts;
        for (const char *part : {"loading", "error", "retry", "message", "unavailable"}) {
            if (shown(u"map-layer-geofences-"_s + QLatin1String(part)))
                parts.append(QLatin1String(part));
        }
        return parts.join(u',');
    }
};

QString text(const QWidget *owner, const QString &name)
{
    // The placeholder makes a missing label fail as a text mismatch instead of a null pointer.
    const auto *label = owner->findChild<QLabel *>(name);
    return label ? label->text() : u"(none)"_s;
}

// A map of the world's middle, where the measurement and the circle lie.
struct MapHost
{
    TileMapWidget map;

    MapHost()
    {
        map.resize(600, 400);
        map.setCamera({{0, 0}, 12});
        map.show();
    }
    // Rounded to whole pixels, so a place sent through a mouse event can come back up to about a
    // pixel off; the tolerances below allow for that.
    QPoint at(const LatLng &point) const { return map.transform().toView(point).toPoint(); }
};

} // namespace

TEST(MapLayersPanelTest, ShowsEachLayerStateUnderItsSwitch)
{
    struct Case
    {
        const char *name;
        bool on;
        MapLayerStatus status;
        bool enabled;
        const char *details;
    };
    const std::function<void()> retry = [] {};
    // The cases fix an order of precedence: unavailable hides all else, loading hides error and
    // message, and an error shows even with the switch off. A plain message shows only with the
    // switch on. An unavailable layer keeps its check mark but cannot be switched.
    const QList<Case> cases {
        {"unavailable while loading",
         true,
         {.available = false, .loading = true},
         false,
         "unavailable"},
        {"off with a message", false, {.message = u"3 geofences"_s}, true, ""},
        {"on with a message", true, {.message = u"3 geofences"_s}, true, "message"},
        {"loading over its error and message",
         false,
         {.loading = true, .message = u"3 geofences"_s, .error = u"Failed."_s},
         true,
         "loading"},
        {"an error with its retry",
         false,
         {.error = u"Failed."_s, .onRetry = retry},
         true,
         "error,retry"},
        {"an error without a retry", true, {.error = u"Failed."_s}, true, "error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayersHost host;
        host.show({.geofences = c.on}, c.status);
        auto *toggle = host.part<QCheckBox>(u"map-layer-geofences"_s);
        EXPECT_EQ(toggle->isChecked(), c.on);
        EXPECT_EQ(toggle->isEnabled(), c.enabled);
        EXPECT_EQ(host.details(), QLatin1String(c.details));
    }

    // One panel takes all the following statuses in turn, so each must replace the text of the one
    // before.
    LayersHost host;
    host.show({}, {.available = false});
    EXPECT_EQ(text(&host.panel, u"map-layer-geofences-unavailable"_s),
              u"Not available for this account"_s);
    host.show({}, {.available = false, .unavailableMessage = u"Open a client’s fleet."_s});
    EXPECT_EQ(text(&host.panel, u"map-layer-geofences-unavailable"_s), u"Open a client’s fleet."_s);
    host.show({}, {.loading = true});
    EXPECT_EQ(host.part(u"map-layer-geofences-loading"_s)->findChild<QLabel *>()->text(),
              u"Loading geofences…"_s);
    host.show({}, {.error = u"Could not load geofences."_s, .onRetry = retry});
    EXPECT_EQ(host.part<QPushButton>(u"map-layer-geofences-retry"_s)->text(), u"Retry geofences"_s);
    EXPECT_EQ(text(&host.panel, u"map-layer-geofences-error"_s), u"Could not load geofences."_s);
}

TEST(MapLayersPanelTest, EachSwitchHandsOnTheSettingsWithItsOwnFieldChanged)
{
    LayersHost host;
    const MapLayerSettings before {.labels = true, .clustering = true, .sites = true};
    host.show(before, {});
    host.part<QCheckBox>(u"map-layer-arrows"_s)->click();
    MapLayerSettings expected = before;
    expected.arrows = true;
    // Comparing the whole list proves two things: one click gives one change, and labels,
    // clustering and sites come through untouched.
    ASSERT_EQ(host.changes, QList<MapLayerSettings> {expected});
    // Until the screen answers, the switch shows the settings it was given.
    EXPECT_FALSE(host.part<QCheckBox>(u"map-layer-arrows"_s)->isChecked());

    // The retry of the status in force runs, not of an earlier one.
    host.show(before, {.error = u"Failed."_s, .onRetry = [&] { ++host.retries; }});
    host.part<QPushButton>(u"map-layer-geofences-retry"_s)->click();
    EXPECT_EQ(host.retries, 1);

    EXPECT_FALSE(host.legend->isVisibleTo(&host.panel));
    host.show({.legend = true}, {});
    EXPECT_TRUE(host.legend->isVisibleTo(&host.panel));
    // The label was created without a name, so this one comes from the panel.
    EXPECT_EQ(host.legend->objectName(), u"map-layers-colour-legend"_s);

    // Inside a floating panel the title and its close button go.
    EXPECT_TRUE(host.shown(u"map-layers-close"_s));
    host.panel.setFrameless(true);
    EXPECT_FALSE(host.shown(u"map-layers-close"_s));
    EXPECT_TRUE(host.shown(u"map-layer-labels"_s));
}

TEST(MapMeasurementPanelTest, ReadsOutEachStepOfAMeasurement)
{
    MapMeasurementController controller;
    MapMeasurementPanel panel(controller);
    panel.resize(320, 400);
    panel.show();

    const auto button = [&](const char *name) {
        return panel.findChild<QAbstractButton *>(u"map-measurement-"_s + QLatin1String(name));
    };
    const auto shown = [&](const char *name) {
        QWidget *part = panel.findChild<QWidget *>(u"map-measurement-"_s + QLatin1String(name));
        return part && part->isVisibleTo(&panel);
    };
    controller.start();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(text(&panel, u"map-measurement-hint"_s),
              u"Click or tap the map to add the first point."_s);
    EXPECT_FALSE(button("undo")->isEnabled());
    EXPECT_FALSE(button("done")->isEnabled());
    EXPECT_TRUE(button("distance")->isChecked());

    controller.add({0, 0});
    EXPECT_EQ(text(&panel, u"map-measurement-point-count"_s), u"1 point"_s);
    EXPECT_EQ(text(&panel, u"map-measurement-hint"_s), u"Add another point to measure distance."_s);
    controller.add({0.001, 0});
    EXPECT_EQ(text(&panel, u"map-measurement-value"_s), u"111.2 m"_s);
    EXPECT_EQ(text(&panel, u"map-measurement-point-count"_s), u"2 points"_s);
    EXPECT_FALSE(shown("perimeter"));
    // The chip of the measurement under way keeps its points.
    button("distance")->click();
    EXPECT_EQ(controller.points().size(), 2);

    // Unlike the chip already in force, the other one starts a new measurement and drops both
    // points.
    button("area")->click();
    EXPECT_EQ(controller.mode(), Mode::area);
    EXPECT_TRUE(controller.points().isEmpty());
    for (const LatLng &point : QList<LatLng> {{0, 0}, {0.001, 0}})
        controller.add(point);
    EXPECT_EQ(text(&panel, u"map-measurement-hint"_s),
              u"Add at least three different points to measure an area."_s);
    // Two points already have a perimeter, there and back: 2 × 111.195 = 222.39 m.
    EXPECT_EQ(text(&panel, u"map-measurement-perimeter"_s), u"Perimeter 222.4 m"_s);
    controller.add({0.001, 0.001});
    EXPECT_EQ(text(&panel, u"map-measurement-hint"_s),
              u"Add or drag points, or choose Done to keep this measurement."_s);
    button("done")->click();
    EXPECT_TRUE(controller.finished());
    EXPECT_FALSE(shown("done"));
    EXPECT_FALSE(button("undo")->isEnabled());
    EXPECT_TRUE(button("clear")->isEnabled());
    // The finished measurement is an area, yet its chip is unchecked, since a click on it now
    // begins a new one.
    EXPECT_FALSE(button("area")->isChecked());
    EXPECT_TRUE(text(&panel, u"map-measurement-hint"_s).startsWith(u"Measurement complete."_s));

    // A chip after Done starts another measurement.
    button("area")->click();
    EXPECT_TRUE(controller.measuring());
    EXPECT_TRUE(controller.points().isEmpty());
    panel.findChild<QAbstractButton *>(u"map-measurement-close"_s)->click();
    EXPECT_FALSE(controller.visible());
    EXPECT_FALSE(panel.isVisible());
}

TEST(MapMeasurementLayerTest, HandlesDragTheirPointsAlsoWhenFinished)
{
    MapHost host;
    MapMeasurementController controller;
    auto *layer = new MapMeasurementLayer(controller, host.map);
    controller.start(Mode::area);
    EXPECT_FALSE(layer->isVisible()) << "nothing to draw without points";
    for (const LatLng &point : QList<LatLng> {{0, 0}, {0, 0.02}, {0.02, 0.02}})
        controller.add(point);
    controller.finish();
    ASSERT_TRUE(layer->isVisible());
    ASSERT_EQ(layer->handles().size(), 3);
    MapMeasurementHandle *third = layer->handles().at(2);
    // Object names count from 0, the accessible names from 1.
    EXPECT_EQ(third->objectName(), u"map-measurement-point-2"_s);
    EXPECT_EQ(third->accessibleName(), u"Measurement point 3"_s);
    EXPECT_EQ(third->accessibleDescription(), u"Drag to move this point."_s);
    // QRect::center() works in whole pixels and gives 21 for a side of 44, so the floating-point
    // rectangle is used to get 22.
    const auto centre
        = [](const QWidget *handle) { return QRectF(handle->geometry()).center().toPoint(); };
    EXPECT_EQ(centre(third), host.at({0.02, 0.02}));

    // Grabbed off its centre, the point keeps the same offset from the
    // pointer and the map does not pan.
    const double area = controller.area();
    const LatLng target {0.04, 0.02};
    const QPoint grab(30, 26);
    // (22, 22) is the handle's centre, so the pointer holds it 8 pixels to the right of the point
    // and 4 below it.
    const QPoint offset = grab - QPoint(22, 22);
    sendLeftMouse(third, QEvent::MouseButtonPress, grab);
    // The event needs the handle's own coordinates, so the aim is worked out on the map and then
    // converted. Adding the offset puts the point itself, not the pointer, on the target.
    sendLeftMouse(third, QEvent::MouseMove, third->mapFrom(&host.map, host.at(target) + offset));
    // Released at the handle's corner, away from the pointer's last place. Were that taken as one
    // more move, the point would miss the target checked below.
    sendLeftMouse(third, QEvent::MouseButtonRelease, QPoint());
    EXPECT_EQ(host.map.camera().center, LatLng());
    EXPECT_TRUE(controller.finished());
    // Within a pixel at this zoom.
    EXPECT_NEAR(controller.points().at(2).latitude, target.latitude, 5e-4);
    // The base stays 0.02° and the height goes from 0.02° to 0.04°, so the area doubles; the 3 %
    // covers the pixel rounding.
    EXPECT_NEAR(controller.area(), 2 * area, area * 0.03);
    EXPECT_EQ(centre(third), host.at(controller.points().at(2)));

    controller.clear();
    EXPECT_TRUE(layer->handles().isEmpty());
    EXPECT_FALSE(layer->isVisible());
}

TEST(MapCircleSelectionLayerTest, TheCircleFollowsThePointerUntilItIsComplete)
{
    MapHost host;
    MapCircleSelectionController circle;
    auto *layer = new MapCircleSelectionLayer(circle, host.map);
    EXPECT_EQ(layer->objectName(), u"map-circle-selection-layer"_s);
    // A move with no button held, sent straight to the map and handled before sendEvent() returns,
    // so each check can follow at once.
    const auto hover = [&](const LatLng &point) {
        QMouseEvent move(QEvent::MouseMove, QPointF(host.at(point)),
                         host.map.mapToGlobal(QPointF(host.at(point))), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&host.map, &move);
    };
    circle.start();
    EXPECT_EQ(host.map.cursor().shape(), Qt::CrossCursor);
    hover({0.01, 0});
    EXPECT_EQ(circle.radius(), 0) << "no centre yet";
    EXPECT_FALSE(layer->isVisible());
    circle.add({0, 0});
    EXPECT_TRUE(layer->isVisible());
    hover({0.01, 0});
    EXPECT_NEAR(circle.radius(), 1112, 40) << "within a pixel at this zoom";
    // The rim point is given here as a place, not through pixels, hence the 2224 m within 2 m
    // below instead of the 40 m allowed above.
    EXPECT_TRUE(circle.add({0.02, 0}));
    EXPECT_NE(host.map.cursor().shape(), Qt::CrossCursor);
    hover({0.01, 0});
    EXPECT_NEAR(circle.radius(), 2224, 2) << "a complete circle keeps its radius";
    circle.close();
    EXPECT_FALSE(layer->isVisible());
}
