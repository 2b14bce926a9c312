/*
 * Checks the preset arrangements, first as a plain function and then through the controller. The
 * function takes an arrangement, an area and the current layouts and returns a full set of six
 * entries, keeping some of what the current ones hold. The controller stores that set, ends the
 * map focus and notifies at most once per call. An area without positive size is refused before
 * anything changes.
 */
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/platform_data/live_map_exception.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Kind = MapFloatingPanelKind;
using Arrangement = MapPanelArrangement;

MapFloatingPanelLayout entry(const MapFloatingPanelLayouts &layouts, Kind kind)
{
    // A missing entry reads as a default layout, so the comparison with the expected one is what
    // reveals it.
    return layouts.value(mapFloatingPanelKindName(kind));
}

} // namespace

TEST(MapPanelArrangementTest, PresetsSizeTheFleetAndDetailsFromTheArea)
{
    struct Case
    {
        Arrangement arrangement;
        QSizeF area;
        double height;
        double fleetWidth;
        bool fleetCollapsed;
        double detailsWidth;
        bool detailsCollapsed;
    };
    // The fleet desk gives the fleet 0.44 of the width, 1600 × 0.44 = 704, and never less than
    // 360: 600 × 0.44 = 264 is raised to it. The height is 0.92 of the area's, 900 × 0.92 = 828,
    // with a floor of 240. That floor may exceed the area, as for 200 here, since fitting is left
    // to resolving the layout.
    const Case cases[] = {
        {Arrangement::fleetDesk, {1600, 900}, 828, 704, false, 420, false},
        {Arrangement::assetInspection, {1600, 900}, 828, 320, true, 560, false},
        {Arrangement::mapFirst, {1600, 900}, 828, 320, true, 420, true},
        {Arrangement::fleetDesk, {600, 200}, 240, 360, false, 320, false},
        {Arrangement::assetInspection, {800, 600}, 552, 320, true, 360, false},
    };
    for (const Case &c : cases) {
        const QString name = mapPanelArrangementName(c.arrangement);
        const MapFloatingPanelLayouts layouts
            = mapPanelArrangementLayouts(c.arrangement, QRectF(QPointF(), c.area), {});
        const MapFloatingPanelLayout fleet = entry(layouts, Kind::fleet);
        const MapFloatingPanelLayout details = entry(layouts, Kind::details);
        EXPECT_EQ(fleet, MapFloatingPanelLayout(0, 0, c.fleetWidth, c.height, c.fleetCollapsed))
            << name.toStdString() << c.area.width();
        // A horizontal of 1 puts the details against the right edge, whatever their width.
        EXPECT_EQ(
            details,
            MapFloatingPanelLayout(1, 0, c.detailsWidth, c.height, c.detailsCollapsed, false, 1))
            << name.toStdString() << c.area.width();
        EXPECT_EQ(entry(layouts, Kind::legend),
                  MapFloatingPanelLayout(0, 1, 280, 320, true, false, 3));
        EXPECT_EQ(entry(layouts, Kind::controls),
                  MapFloatingPanelLayout(0.5, 1, 560, 36, false, false, 5));
        EXPECT_EQ(mapPanelArrangementFromName(name), c.arrangement);
    }
    // An unknown spelling gives an empty result, not an exception.
    EXPECT_FALSE(mapPanelArrangementFromName(QStringLiteral("fleet-desk")));
}

TEST(MapPanelArrangementTest, PresetsKeepLocksOrdersSizesAndOtherEntries)
{
    // The values differ from every preset and from the defaults, so whatever survives must come
    // from here.
    MapFloatingPanelLayouts current;
    current.insert(QStringLiteral("fleet"),
                   MapFloatingPanelLayout(0.3, 0.3, 300, 300, true, true, 9));
    current.insert(QStringLiteral("layers"),
                   MapFloatingPanelLayout(0.2, 0.2, 300, 400, false, false, 2));
    current.insert(QStringLiteral("controls"),
                   MapFloatingPanelLayout(0.1, 0.1, 500, 48, true, true, 7));
    const MapFloatingPanelLayouts layouts
        = mapPanelArrangementLayouts(Arrangement::fleetDesk, QRectF(0, 0, 1600, 900), current);
    // The place, size and collapsed state come from the preset, while the lock and the order of 9
    // stay. The layers and the controls below also keep their own sizes.
    EXPECT_EQ(entry(layouts, Kind::fleet), MapFloatingPanelLayout(0, 0, 704, 828, false, true, 9));
    EXPECT_EQ(entry(layouts, Kind::layers), MapFloatingPanelLayout(1, 1, 300, 400, true, false, 2));
    EXPECT_EQ(entry(layouts, Kind::controls),
              MapFloatingPanelLayout(0.5, 1, 500, 48, false, true, 7));
    // Three entries went in; the other three kinds are filled in with preset values.
    EXPECT_EQ(layouts.size(), 6);
    try {
        mapPanelArrangementLayouts(Arrangement::mapFirst, QRectF(0, 0, 100, 0), current);
        ADD_FAILURE() << "an empty area";
    } catch (const LiveMapArgumentException &error) {
        EXPECT_EQ(error.name(), QStringLiteral("bounds"));
        EXPECT_EQ(error.message(), QStringLiteral("Use finite positive bounds."));
    }
}

TEST(MapPanelArrangementTest, ApplyingPlacesEveryPanelInsideTheAreaAndEndsFocus)
{
    MapFloatingPanelsController controller;
    const QRectF area(12, 60, 1176, 692);
    const QSizeF minimum(280, 200);
    controller.rectFor(Kind::fleet, area, QRectF(12, 60, 360, 692), minimum);
    controller.rectFor(Kind::details, area, QRectF(828, 60, 360, 692), minimum);
    controller.rectFor(Kind::layers, area, QRectF(900, 120, 280, 320), minimum);
    controller.setLocked(Kind::details, true);
    controller.setMapFocused(true);
    // Created after the setup, so locking and focusing are not counted.
    QSignalSpy spy(&controller, &MapFloatingPanelsController::changed);

    controller.applyArrangement(Arrangement::fleetDesk, area);
    EXPECT_FALSE(controller.mapFocused());
    EXPECT_EQ(controller.layouts().size(), 6);
    EXPECT_TRUE(controller.isLocked(Kind::details));
    // Only the registered kinds have a rectangle to dereference, although the preset stored
    // entries for all six.
    for (Kind kind : {Kind::fleet, Kind::details, Kind::layers}) {
        const QRectF rect = *controller.currentRect(kind);
        EXPECT_TRUE(area.contains(rect)) << mapFloatingPanelKindName(kind).toStdString();
    }
    EXPECT_EQ(controller.currentRect(Kind::fleet)->topLeft(), area.topLeft());
    EXPECT_EQ(controller.currentRect(Kind::details)->topRight(), area.topRight());
    EXPECT_EQ(controller.currentRect(Kind::layers)->bottomRight(), area.bottomRight());
    EXPECT_EQ(controller.currentRect(Kind::fleet)->width(), 1176 * 0.44);

    // Once more changes nothing; after focusing the map it shows the
    // panels again.
    controller.applyArrangement(Arrangement::fleetDesk, area);
    EXPECT_EQ(spy.count(), 1);
    controller.setMapFocused(true);
    controller.applyArrangement(Arrangement::fleetDesk, area);
    EXPECT_FALSE(controller.mapFocused());
    // The second apply was silent. Focusing the map and the apply that ended the focus add one
    // signal each, the latter although the layouts stayed equal.
    EXPECT_EQ(spy.count(), 3);

    const MapFloatingPanelLayouts before = controller.layouts();
    // The area is checked before the layouts are replaced, so a refused call leaves the present
    // arrangement as it was.
    EXPECT_THROW(controller.applyArrangement(Arrangement::mapFirst, QRectF()),
                 LiveMapArgumentException);
    EXPECT_EQ(controller.layouts(), before);
}
