/*
 * Checks the search for the part of a map that its panels leave free. The largest free rectangle
 * that meets a minimum size wins, then the one nearer the centre, then the first found; if none
 * fits, one is grown over the panels. The first test uses the default minimum, the second also
 * passes its own.
 */
#include "app/live_map/unobscured_map_rect.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Takes the right and bottom edges as coordinates, where QRectF's four-number constructor takes a
// width and a height.
QRectF edges(double left, double top, double right, double bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

TEST(UnobscuredMapRectTest, LargestFreeAreaBesideThePanels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QRectF map = edges(0, 0, 800, 600);
    struct Case
    {
        const char *name;
        QRectF map;
        QList<QRectF> panels;
        QRectF expected;
    };
    // Two results need working out. The gap from 300 to 350 has its centre at 325, and 60 to each
    // side gives 265 to 385. The gap from 770 to 800 would grow to 725 to 845, so it is moved left
    // by 45 to end at the map's edge, giving 680 to 800.
    const Case cases[] = {
        {"no panels", map, {}, map},
        {"map of zero width", edges(10, 0, 10, 600), {edges(0, 0, 5, 5)}, QRectF()},
        {"map of NaN height", QRectF(0, 0, 800, nan), {}, QRectF()},
        {"panels off the map or unusable",
         map,
         {edges(900, 0, 1000, 600), edges(0, 0, 0, 600), QRectF(0, 0, nan, 10)},
         map},
        {"a sidebar on the left", map, {edges(0, 0, 300, 600)}, edges(300, 0, 800, 600)},
        {"a panel reaching past the map is cut to it",
         map,
         {edges(-100, -50, 300, 700)},
         edges(300, 0, 800, 600)},
        {"a toolbar on top and a sheet at the bottom",
         map,
         {edges(0, 0, 800, 60), edges(0, 500, 800, 600)},
         edges(0, 60, 800, 500)},
        {"a tall narrow strip loses to a wider area below a panel",
         map,
         {edges(0, 0, 700, 400)},
         edges(0, 400, 800, 600)},
        {"equal areas: the one nearer the centre wins",
         edges(0, 0, 1000, 300),
         {edges(200, 0, 300, 300), edges(500, 0, 1000, 300)},
         edges(300, 0, 500, 300)},
        {"equal areas equally near: the first found stays",
         edges(0, 0, 900, 300),
         {edges(300, 0, 600, 300)},
         edges(0, 0, 300, 300)},
        {"a 50 px gap grows to 120 about its centre, over the panels",
         edges(0, 0, 900, 300),
         {edges(0, 0, 300, 300), edges(350, 0, 900, 300)},
         edges(265, 0, 385, 300)},
        {"every gap narrower than the minimum: grown and clamped inside the map",
         map,
         {edges(0, 0, 770, 600)},
         edges(680, 0, 800, 600)},
        {"the whole map covered", map, {edges(-10, -10, 900, 700)}, map},
    };
    for (const Case &c : cases)
        EXPECT_EQ(largestUnobscuredMapRect(c.map, c.panels), c.expected) << c.name;
}

TEST(UnobscuredMapRectTest, AFittingAreaBeatsALargerOneThatIsTooLow)
{
    // Free: a 120 x 600 column on the right (72,000) and an 800 x 100 band
    // at the bottom (80,000), too low for the default minimum.
    const QRectF map(0, 0, 800, 600);
    // The two free areas overlap in the bottom right corner, as each reaches as far as the panel
    // and the map allow.
    const QList<QRectF> panels {edges(0, 0, 680, 500)};
    EXPECT_EQ(largestUnobscuredMapRect(map, panels), edges(680, 0, 800, 600));
    // The band is exactly 100 high, so a minimum equal to the size still fits and the larger area
    // wins.
    EXPECT_EQ(largestUnobscuredMapRect(map, panels, QSizeF(100, 100)), edges(0, 500, 800, 600));
    // A minimum of nothing is 1 pixel; one beyond the map is capped to it,
    // so that nothing fits and the band grows to the whole map.
    EXPECT_EQ(largestUnobscuredMapRect(map, panels, QSizeF(-1, 0)), edges(0, 500, 800, 600));
    EXPECT_EQ(largestUnobscuredMapRect(map, panels, QSizeF(5000, 5000)), map);
}
