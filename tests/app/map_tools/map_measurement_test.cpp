/*
 * Checks the measuring and circle-picking controllers without a map on screen: points go in as
 * latitude and longitude, and distance, area, radius and state are read back. A measurement runs
 * from start through added points to finish, and clear or close empties it; the circle takes a
 * centre first and then a rim point. The expected figures come from the sphere in kRadius, so they
 * hold only while the controllers measure on the same sphere. Signal spies count notifications,
 * since a call that changes nothing must stay silent.
 */
#include "app/map_tools/map_circle_selection_controller.h"
#include "app/map_tools/map_measurement_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Mode = MapMeasurementMode;

// In metres. The expected lengths follow from it: 0.001° of arc is 0.001 × π / 180 × 6371008.8,
// about 111.195 m.
constexpr double kRadius = 6371008.8;
// NaN compares false with everything, so a range check that only asks whether a value is too small
// or too large would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A measurement in `mode` through `points`, in order.
void measure(MapMeasurementController &controller, Mode mode, const QList<LatLng> &points)
{
    controller.start(mode);
    for (const LatLng &point : points)
        controller.add(point);
}

// The area of the cap north of `latitude` on the mean Earth sphere.
double northCap(double latitude)
{
    // A cap's area is 2πR²(1 − sin φ). For 10° the last factor is about 0.826, giving roughly
    // 2.107e14 m²; against that, the tolerance of 1e6 used below is a few parts in a billion.
    return 2 * std::numbers::pi * kRadius * kRadius
        * (1 - std::sin(latitude * std::numbers::pi / 180));
}

} // namespace

TEST(MapMeasurementTest, MeasuresPathsAndPolygonsOnTheSphere)
{
    struct Case
    {
        const char *name;
        Mode mode;
        QList<LatLng> points;
        // Metres; for an area, the closed perimeter. A negative value means the distance is not
        // checked.
        double distance;
        double area;
        double tolerance;
    };
    // A square of 0.01° straddling 180°, and the same square at 10°E.
    const QList<LatLng> across {{0, 179.995}, {0, -179.995}, {0.01, -179.995}, {0.01, 179.995}};
    const QList<LatLng> elsewhere {{0, 9.995}, {0, 10.005}, {0.01, 10.005}, {0.01, 9.995}};
    const double side = 1111.95;
    const double square = 1111.95 * 1111.95;
    const QList<Case> cases {
        {"one point", Mode::distance, {{-33.86, 151.2}}, 0, 0, 1e-9},
        {"0.001° of latitude", Mode::distance, {{0, 0}, {0.001, 0}}, 111.195, 0, 0.001},
        {"a line across 180°", Mode::distance, {{0, 179.9}, {0, -179.9}}, 22239, 0, 1},
        {"two points there and back", Mode::area, {{0, 0}, {0.001, 0}}, 2 * 111.195, 0, 0.001},
        {"a square across 180°", Mode::area, across, 4 * side, square, square * 1e-3},
        {"the same square at 10°E", Mode::area, elsewhere, 4 * side, square, square * 1e-3},
        // Rings along a parallel split the sphere into two caps; the
        // larger one south of 10°N is reported as the cap north of it.
        {"over half the sphere",
         Mode::area,
         {{10, 0}, {10, 120}, {10, -120}},
         -1,
         northCap(10),
         1e6},
        {"under half the sphere",
         Mode::area,
         {{-10, 0}, {-10, 120}, {-10, -120}},
         -1,
         northCap(10),
         1e6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapMeasurementController controller;
        measure(controller, c.mode, c.points);
        if (c.distance >= 0) {
            // For an area the tolerance is in square metres and says nothing about a length, so
            // the perimeter gets a flat 1 m.
            EXPECT_NEAR(controller.distance(), c.distance, c.mode == Mode::area ? 1 : c.tolerance);
        }
        EXPECT_NEAR(controller.area(), c.area, c.tolerance);
    }
    MapMeasurementController across180;
    MapMeasurementController at10;
    measure(across180, Mode::area, across);
    measure(at10, Mode::area, elsewhere);
    // Comparing the two squares with each other allows a far tighter bound than the rounded
    // 1111.95 does. A longitude step taken as -359.99° instead of 0.01° would show here.
    EXPECT_NEAR(across180.area(), at10.area(), at10.area() * 1e-9);
}

TEST(MapMeasurementTest, WritesDistancesAndAreasInTheirUnits)
{
    const QList<std::pair<double, const char16_t *>> distances {
        {0, u"0.00 m"},     {5, u"5.00 m"},       {12.34, u"12.3 m"},    {999.94, u"999.9 m"},
        {1000, u"1.00 km"}, {2345.6, u"2.35 km"}, {111.195, u"111.2 m"},
    };
    for (const auto &[metres, text] : distances)
        EXPECT_EQ(mapDistanceText(metres), QString::fromUtf16(text)) << metres;
    // A hectare is 10,000 m², so 25000 reads 2.50 ha, while 9999.9, just short of one hectare,
    // stays in square metres.
    const QList<std::pair<double, const char16_t *>> areas {
        {500, u"500.0 m²"},
        {9999.9, u"9999.9 m²"},
        {25000, u"2.50 ha"},
        {2500000, u"2.50 km²"},
    };
    for (const auto &[squareMetres, text] : areas)
        EXPECT_EQ(mapAreaText(squareMetres), QString::fromUtf16(text)) << squareMetres;
}

TEST(MapMeasurementTest, FinishesWithEnoughDifferentPoints)
{
    const LatLng a {-33.86, 151.20};
    const LatLng b {-33.86, 151.21};
    const LatLng c {-33.87, 151.21};
    struct Case
    {
        Mode mode;
        QList<LatLng> points;
        bool canFinish;
    };
    // An area needs three different places, not three entries: a, b, a is refused, while a, b, a,
    // c passes because c is the third place.
    const QList<Case> cases {
        {Mode::distance, {}, false},      {Mode::distance, {a}, false},
        {Mode::distance, {a, b}, true},   {Mode::area, {a, b}, false},
        {Mode::area, {a, b, a}, false},   {Mode::area, {a, b, c}, true},
        {Mode::area, {a, b, a, c}, true},
    };
    for (const Case &test : cases) {
        MapMeasurementController controller;
        measure(controller, test.mode, test.points);
        EXPECT_EQ(controller.canFinish(), test.canFinish) << test.points.size();
        controller.finish();
        EXPECT_EQ(controller.finished(), test.canFinish);
        EXPECT_EQ(controller.measuring(), !test.canFinish);
        // A finished measurement cannot be finished again.
        EXPECT_FALSE(test.canFinish && controller.canFinish());
    }
}

TEST(MapMeasurementTest, IgnoresRepeatedAndInvalidPoints)
{
    MapMeasurementController controller;
    controller.add({1, 1});
    EXPECT_TRUE(controller.points().isEmpty()) << "not measuring yet";
    controller.start();
    // Only the first point is kept: the second repeats it, and the others have a latitude or
    // longitude that is out of range or not a number.
    for (const LatLng &point : QList<LatLng> {{0, 0}, {0, 0}, {91, 0}, {0, 180.5}, {kNaN, 0}})
        controller.add(point);
    EXPECT_EQ(controller.points(), QList<LatLng>({{0, 0}}));
    controller.add({90, 180});
    EXPECT_EQ(controller.points().size(), 2);
    // With two points in the list, -1 and 2 lie just outside it; the last two entries pair a valid
    // index with an invalid place. None of them may change the list.
    for (const auto &[index, point] : QList<std::pair<qsizetype, LatLng>> {
             {-1, {1, 1}}, {2, {1, 1}}, {0, {0, 181}}, {0, {kNaN, 1}}})
        controller.move(index, point);
    EXPECT_EQ(controller.points(), QList<LatLng>({{0, 0}, {90, 180}}));
}

TEST(MapMeasurementTest, AFinishedMeasurementMovesClearsAndClosesButDoesNotUndo)
{
    MapMeasurementController controller;
    QSignalSpy changed(&controller, &MapMeasurementController::changed);
    controller.close();
    EXPECT_EQ(changed.count(), 0) << "closing an idle controller tells nobody";

    measure(controller, Mode::area, {{0, 0}, {0, 0.01}, {0.01, 0.01}});
    controller.finish();
    const double area = controller.area();
    controller.undo();
    EXPECT_EQ(controller.points().size(), 3);
    // The base stays 0.01° along the equator and the height grows from 0.01° to 0.02°, so the
    // triangle's area doubles.
    controller.move(2, {0.02, 0.01});
    EXPECT_TRUE(controller.finished());
    EXPECT_NEAR(controller.area(), 2 * area, area * 1e-3);
    changed.clear();
    controller.move(2, {0.02, 0.01});
    EXPECT_EQ(changed.count(), 0) << "the same place is no move";

    controller.clear();
    EXPECT_TRUE(controller.measuring());
    EXPECT_FALSE(controller.finished());
    EXPECT_EQ(controller.mode(), Mode::area);
    EXPECT_TRUE(controller.points().isEmpty());
    EXPECT_EQ(controller.area(), 0);

    controller.add({5, 5});
    controller.close();
    EXPECT_FALSE(controller.visible());
    EXPECT_TRUE(controller.points().isEmpty());
    EXPECT_EQ(controller.distance(), 0);
}

TEST(MapCircleSelectionTest, CompletesAwayFromTheCentreAndContainsItsRim)
{
    MapCircleSelectionController circle;
    QSignalSpy changed(&circle, &MapCircleSelectionController::changed);
    circle.close();
    circle.preview({1, 1});
    EXPECT_EQ(changed.count(), 0);

    circle.start();
    circle.preview({0, 0.01});
    EXPECT_EQ(circle.radius(), 0) << "no centre yet";
    // add() answers whether the circle is now complete, so it returns false for an invalid place,
    // for the first point, which becomes the centre, and for a repeat of that centre.
    EXPECT_FALSE(circle.add({91, 0}));
    EXPECT_FALSE(circle.centre());
    EXPECT_FALSE(circle.add({0, 0}));
    EXPECT_FALSE(circle.add({0, 0})) << "the centre again";
    EXPECT_TRUE(circle.picking());
    EXPECT_FALSE(circle.contains({0, 0})) << "nothing is inside while picking";

    changed.clear();
    circle.preview({0.02, 0});
    circle.preview({0.02, 0});
    EXPECT_EQ(changed.count(), 1) << "an unchanged radius tells nobody";
    EXPECT_GT(circle.radius(), 2000);

    EXPECT_TRUE(circle.add({0.01, 0}));
    EXPECT_TRUE(circle.complete());
    const double radius = circle.radius();
    circle.preview({0.03, 0});
    EXPECT_EQ(circle.radius(), radius) << "a complete circle keeps its radius";

    // Along a meridian the distance is the radius times the angle.
    const double degreesPerMetre = 180 / (std::numbers::pi * kRadius);
    // The rim belongs to the circle, also at the point opposite the one that set the radius, while
    // a point 1 cm farther out does not.
    EXPECT_TRUE(circle.contains({0.01, 0}));
    EXPECT_TRUE(circle.contains({-0.01, 0}));
    EXPECT_FALSE(circle.contains({(radius + 0.01) * degreesPerMetre, 0}));
    EXPECT_FALSE(circle.contains({kNaN, 0}));
    EXPECT_FALSE(circle.contains({0, 200}));

    circle.close();
    EXPECT_FALSE(circle.visible());
    EXPECT_FALSE(circle.centre());
}
