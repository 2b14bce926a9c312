/*
 * Checks the bounding box around map points and the camera that shows such a box. Longitudes wrap,
 * so a box whose west is greater than its east crosses the antimeridian, and the box has to be the
 * narrower of the ways round. Bounds are compared with fixed cases and with a simple sorted
 * reference. The camera is checked by projecting the box back into the view, and then through the
 * widget's own zoom range.
 */
#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/map/web_mercator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

TEST(LatLngBoundsTest, spansTheNarrowerWayRoundTheWorld)
{
    // Bounds are listed as south, west, north, east. In the wrapped case 190 becomes -170, and the
    // box from 160 east to -170 spans 30 degrees instead of the 330 the other way.
    const struct
    {
        const char *name;
        QList<LatLng> points;
        LatLngBounds expected;
    } cases[] = {
        {"one point", {{-27.5, 153}}, {-27.5, 153, -27.5, 153}},
        {"a city", {{-27.4, 153.1}, {-27.6, 152.9}, {-27.5, 153}}, {-27.6, 152.9, -27.4, 153.1}},
        {"across the antimeridian", {{-17, 178}, {-18, -179}, {-16, 179.5}}, {-18, 178, -16, -179}},
        {"wrapped longitude", {{0, 190}, {0, 160}}, {0, 160, 0, -170}},
        {"across the prime meridian", {{51, -1}, {52, 2}}, {51, -1, 52, 2}},
    };
    for (const auto &[name, points, expected] : cases) {
        const auto bounds = LatLngBounds::around(points);
        ASSERT_TRUE(bounds) << name;
        EXPECT_NEAR(bounds->south, expected.south, 1e-9) << name;
        EXPECT_NEAR(bounds->west, expected.west, 1e-9) << name;
        EXPECT_NEAR(bounds->north, expected.north, 1e-9) << name;
        EXPECT_NEAR(bounds->east, expected.east, 1e-9) << name;
        for (const LatLng &point : points)
            EXPECT_TRUE(bounds->contains(point)) << name;
    }
    EXPECT_FALSE(LatLngBounds::around({}));
    // West 178 and east -179 cover only 3 degrees, and 170 lies outside them. A plain west-to-east
    // comparison cannot decide this when west is the larger number.
    EXPECT_FALSE((LatLngBounds {-18, 178, -16, -179}).contains({-17, 170}));
}

// The widest gap found without sorting is the one a sorted walk finds, the
// westmost of gaps alike included, for fleets of points clustered, spread,
// repeated and crossing the antimeridian.
TEST(LatLngBoundsTest, leavesOutTheWidestGapASortedWalkFinds)
{
    // The narrowest box is the circle without its widest gap, so it starts at the point east of
    // that gap and ends at the point west of it. For -179, 178 and 179.5 the gap across the
    // antimeridian is 1.5 and the one from -179 to 178 is 357, so west is 178 and east is -179.
    const auto sortedWalk = [](const QList<LatLng> &points) {
        std::vector<double> longitudes;
        for (const LatLng &point : points)
            longitudes.push_back(WebMercator::wrapLongitude(point.longitude));
        std::sort(longitudes.begin(), longitudes.end());
        std::pair<double, double> edges {longitudes.front(), longitudes.back()};
        // The gap from the last point round to the first is the starting candidate, matching the
        // edges set above.
        double widest = longitudes.front() + 360 - longitudes.back();
        for (std::size_t i = 1; i < longitudes.size(); ++i) {
            // The strict comparison keeps the earlier of equal gaps, and the gap across the
            // antimeridian wins a tie with any other. The bounds under test must settle ties the
            // same way.
            if (longitudes[i] - longitudes[i - 1] > widest) {
                widest = longitudes[i] - longitudes[i - 1];
                edges = {longitudes[i], longitudes[i - 1]};
            }
        }
        return edges;
    };
    // The fixed seed gives the same points on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    for (int round = 0; round < 300; ++round) {
        QList<LatLng> points;
        // Gives 2 to 41 points, with 3000 more in each seventh round; round 0 has 3002.
        const int count = 2 + round % 40 + (round % 7 == 0 ? 3000 : 0);
        // Centres beyond 180 either way make some of the longitudes need wrapping.
        const double centre = uniform(-200, 200);
        // The exponent is what is drawn evenly, so spreads run from a millionth of a degree to
        // about 316 degrees and tiny clusters are as likely as wide ones.
        const double spread = std::pow(10.0, uniform(-6, 2.5));
        for (int i = 0; i < count; ++i) {
            // Whole steps make ties; a copy of the point before, repeats.
            const double longitude = round % 3 == 0 ? centre + std::round(uniform(-4, 4)) * spread
                                                    : centre + uniform(-1, 1) * spread;
            // The first copy is made at index 4, so there is already a point to copy from.
            points.append({uniform(-60, 60), i % 5 == 4 ? points.last().longitude : longitude});
        }
        const std::optional<LatLngBounds> bounds = LatLngBounds::around(points);
        ASSERT_TRUE(bounds);
        const auto [west, east] = sortedWalk(points);
        // Compared exactly, because both edges must be the wrapped longitudes of actual points and
        // not values computed from them.
        EXPECT_EQ(bounds->west, west) << round;
        EXPECT_EQ(bounds->east, east) << round;
    }
}

TEST(MapCameraFitTest, showsTheWholeBoxAsLargeAsItFitsInThePaddedArea)
{
    const QSizeF view(800, 600);
    const struct
    {
        const char *name;
        LatLngBounds bounds;
        QMarginsF padding;
    } cases[] = {
        {"wide box", {-28, 150, -27, 155}, {}},
        {"tall box", {-40, 150, -10, 152}, {}},
        {"panels on the left and bottom", {-28, 150, -27, 155}, {320, 20, 20, 120}},
        {"across the antimeridian", {-20, 175, -15, -175}, {40, 40, 40, 40}},
    };
    for (const auto &[name, bounds, padding] : cases) {
        const MapCamera camera = MapTransform::fitting(bounds, view, padding, 0, 20);
        const MapTransform transform(camera, view);
        // Margins are left, top, right, bottom. For the panels case the area runs from 320 to 780
        // across and from 20 to 480 down, which is 460 by 460.
        const QRectF area = QRectF(QPointF(), view).marginsRemoved(padding);
        // For the box across the antimeridian, 175 and -175 must land on either side of the centre
        // and not a world's width apart, or the checks below fail.
        const QRectF box = QRectF(transform.toView(LatLng {bounds.north, bounds.west}),
                                  transform.toView(LatLng {bounds.south, bounds.east}))
                               .normalized();
        // The box lies inside the padded area, centred, and touches two of
        // its opposite sides.
        EXPECT_GE(box.left(), area.left() - 1e-6) << name;
        EXPECT_LE(box.right(), area.right() + 1e-6) << name;
        EXPECT_GE(box.top(), area.top() - 1e-6) << name;
        EXPECT_LE(box.bottom(), area.bottom() + 1e-6) << name;
        EXPECT_NEAR(box.center().x(), area.center().x(), 1e-6) << name;
        EXPECT_NEAR(box.center().y(), area.center().y(), 1e-6) << name;
        // The tighter dimension sets the zoom, so the other one may have room to spare. Touching
        // neither pair of sides would mean the box could have been shown larger.
        EXPECT_TRUE(std::abs(box.width() - area.width()) < 1e-6
                    || std::abs(box.height() - area.height()) < 1e-6)
            << name;
    }
}

TEST(MapCameraFitTest, keepsTheZoomInRangeAndAPaddingLargerThanTheViewLeavesAPixel)
{
    const QSizeF view(400, 300);
    const LatLngBounds point {-27.5, 153, -27.5, 153};
    // A single point has no size and fits at any zoom, so the upper limit decides.
    const MapCamera closest = MapTransform::fitting(point, view, {}, 2, 16);
    EXPECT_DOUBLE_EQ(closest.zoom, 16);
    EXPECT_NEAR(closest.center.latitude, -27.5, 1e-9);
    EXPECT_NEAR(closest.center.longitude, 153, 1e-9);

    const LatLngBounds world {-80, -179, 80, 179};
    // This box does not fit even at the lowest zoom, and the limit still holds.
    EXPECT_DOUBLE_EQ(MapTransform::fitting(world, view, {}, 2, 16).zoom, 2);
    // The side margins add up to 600 in a view 400 wide. The zoom must stay finite though no width
    // is left, and showing five degrees in next to nothing brings it below 1.
    const MapCamera squeezed
        = MapTransform::fitting({-28, 150, -27, 155}, view, {300, 0, 300, 0}, 0, 20);
    EXPECT_TRUE(std::isfinite(squeezed.zoom));
    EXPECT_LT(squeezed.zoom, 1);

    TileMapWidget map;
    map.resize(400, 300);
    map.setZoomRange(3, 18);
    // The last argument caps the zoom along with the map's own range, and the smaller cap wins: 14
    // is kept, while 30 is cut to 18.
    map.fitBounds(point, {}, 14);
    EXPECT_DOUBLE_EQ(map.camera().zoom, 14);
    map.fitBounds(point, {}, 30);
    EXPECT_DOUBLE_EQ(map.camera().zoom, 18);
}
