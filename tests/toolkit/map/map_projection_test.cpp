/*
 * Checks the arithmetic that takes a position to world pixels, to view pixels and to the tiles
 * that cover a view, without a widget or a network. WebMercator projects onto a square world that
 * doubles with each zoom level, MapTransform places a view of it around a camera, and TileGrid
 * picks tiles for that view. TileUrlTemplate then turns a tile into its address. Where possible
 * the expected values are simple fractions of 256 pixel tiles; elsewhere the tests convert there
 * and back.
 */
#include "toolkit/map/map_transform.h"
#include "toolkit/map/tile_grid.h"
#include "toolkit/map/tile_url_template.h"
#include "toolkit/map/web_mercator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPixel = 1e-6;
constexpr double kDegree = 1e-9;

// The type of the first argument picks between this overload and the one for positions, which lets
// callers write the expected value as bare braces.
void expectNear(const QPointF &actual, const QPointF &expected, double tolerance = kPixel)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

void expectNear(const LatLng &actual, const LatLng &expected, double tolerance = kDegree)
{
    EXPECT_NEAR(actual.latitude, expected.latitude, tolerance);
    EXPECT_NEAR(actual.longitude, expected.longitude, tolerance);
}

} // namespace

// At zoom 0 the world is 256 pixels wide, so (0, 0) projects to its middle at 128; at zoom 2 it is
// 1024. In the last check x 320 is 64 pixels past the eastern edge, which is longitude 270 and
// wraps to -90, while y -50 stops at the northern limit.
TEST(WebMercatorTest, projectsTheWorldOntoASquareOfTilesAtEveryZoom)
{
    expectNear(WebMercator::project({0, 0}, 0), {128, 128});
    expectNear(WebMercator::project({WebMercator::kMaxLatitude, -180}, 0), {0, 0}, 1e-4);
    expectNear(WebMercator::project({-WebMercator::kMaxLatitude, 180}, 2), {1024, 1024}, 1e-3);
    // Beyond the limit, a position is projected at the limit.
    expectNear(WebMercator::project({90, 0}, 1),
               WebMercator::project({WebMercator::kMaxLatitude, 0}, 1));

    // The points cover both hemispheres and a spot close to the corner of the world, and the zooms
    // include a fractional one.
    for (const LatLng point :
         {LatLng {-27.4698, 153.0251}, LatLng {51.5, -0.12}, LatLng {-85, -179.9}}) {
        for (const double zoom : {0.0, 7.3, 18.0, 24.0})
            expectNear(WebMercator::unproject(WebMercator::project(point, zoom), zoom), point,
                       1e-7);
    }
    // Off the world: x wraps around it, y stops at its edge.
    expectNear(WebMercator::unproject({256 + 64, -50}, 0), {WebMercator::kMaxLatitude, -90});
}

// Both ends of the range are kept: 180 stays 180 and -180 stays -180. 540 is one turn past 180 and
// gives 180, and -541 needs two turns added to give 179.
TEST(WebMercatorTest, wrapsLongitudesByTheRemainderRuleAndClampsLatitudes)
{
    const struct
    {
        double in;
        double out;
    } longitudes[] = {{181, -179}, {540, 180}, {-190, 170}, {-180, -180},
                      {180, 180},  {720, 0},   {-541, 179}, {12.5, 12.5}};
    for (const auto &[in, out] : longitudes)
        EXPECT_DOUBLE_EQ(WebMercator::wrapLongitude(in), out) << in;

    // The limit is the latitude at which the projected world becomes a square.
    EXPECT_DOUBLE_EQ(WebMercator::clampLatitude(90), 85.05112878);
    EXPECT_DOUBLE_EQ(WebMercator::clampLatitude(-90), -85.05112878);
    EXPECT_DOUBLE_EQ(WebMercator::clampLatitude(-33.9), -33.9);
}

TEST(MapTransformTest, putsTheCameraInTheMiddleAndConvertsBothWays)
{
    const MapTransform transform({{-27.47, 153.02}, 10.5}, QSizeF(800, 600));
    expectNear(transform.toView({-27.47, 153.02}), {400, 300});
    for (const QPointF point : {QPointF(0, 0), QPointF(799, 12), QPointF(333.5, 598)})
        expectNear(transform.toView(transform.toLatLng(point)), point, 1e-6);
}

TEST(MapTransformTest, showsPositionsAcrossTheAntimeridianBesideTheirNeighbours)
{
    // At zoom 8 a degree is about 182 pixels, so the point 0.2 degrees further east belongs some
    // 36 pixels right of the middle at 200. Read at face value, its longitude would put it almost
    // a whole world to the left.
    const MapTransform transform({{0, 179.9}, 8}, QSizeF(400, 400));
    const QPointF east = transform.toView({0, -179.9});
    EXPECT_GT(east.x(), 200);
    EXPECT_LT(east.x(), 400);
    EXPECT_NEAR(transform.toLatLng(east).longitude, -179.9, 1e-9);
}

// panned() and zoomedAround() return a camera, not a transform, so each result is paired with the
// view size again before converting. The drag adds to the pixel: (100, 50) plus (30, -20) is (130,
// 30).
TEST(MapTransformTest, panningAndZoomingKeepThePositionUnderThePointer)
{
    const MapTransform transform({{48.85, 2.35}, 12}, QSizeF(640, 480));
    const LatLng grabbed = transform.toLatLng({100, 50});

    const MapTransform panned(transform.panned({30, -20}), transform.viewSize());
    expectNear(panned.toView(grabbed), {130, 30}, 1e-6);

    const MapCamera zoomed = transform.zoomedAround({100, 50}, 13.25);
    EXPECT_DOUBLE_EQ(zoomed.zoom, 13.25);
    expectNear(MapTransform(zoomed, transform.viewSize()).toView(grabbed), {100, 50}, 1e-6);

    // Works the other way round: given a position and the pixel it should appear at, it finds the
    // camera. The view's middle is (150, 100), so the camera lies 100 pixels right of the position
    // and 40 below it.
    const MapCamera placed = MapTransform::placing({-33.86, 151.21}, {50, 60}, 9, QSizeF(300, 200));
    expectNear(MapTransform(placed, QSizeF(300, 200)).toView({-33.86, 151.21}), {50, 60}, 1e-6);
}

TEST(TileGridTest, coversTheViewWithTheNearestLevelsTilesMiddleFirst)
{
    // The view is exactly as large as the world, so neighbouring copies touch its edges without
    // overlapping and must not be listed.
    const auto whole = TileGrid::covering(MapTransform({{0, 0}, 0}, QSizeF(256, 256)), 0, 19);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole[0].tile, (TileId {0, 0, 0}));
    EXPECT_EQ(whole[0].viewRect, QRectF(0, 0, 256, 256));

    // Zoom 1.4 uses level 1 scaled up; the view near the world's middle needs
    // all four tiles, each 256 * 2^0.4 pixels wide.
    const auto scaled = TileGrid::covering(MapTransform({{10, 10}, 1.4}, QSizeF(300, 300)), 0, 19);
    ASSERT_EQ(scaled.size(), 4);
    EXPECT_NEAR(scaled[0].viewRect.width(), 256 * std::exp2(0.4), 1e-9);
    // The first tile holds the view's middle, so requests made in list order fetch what the eye
    // rests on first.
    EXPECT_TRUE(scaled[0].viewRect.contains(QPointF(150, 150)));
    for (const TilePlacement &placement : scaled) {
        EXPECT_EQ(placement.tile.zoom, 1);
        EXPECT_TRUE(placement.viewRect.intersects(QRectF(0, 0, 300, 300)));
    }

    // Beyond the source's deepest level its tiles are stretched.
    const auto deep
        = TileGrid::covering(MapTransform({{-27.47, 153.02}, 21}, QSizeF(512, 512)), 0, 19);
    ASSERT_FALSE(deep.isEmpty());
    EXPECT_EQ(deep[0].tile.zoom, 19);
    // Two levels below zoom 21, a tile is stretched by 2^2, from 256 to 1024 pixels.
    EXPECT_DOUBLE_EQ(deep[0].viewRect.width(), 1024);
    EXPECT_TRUE(deep[0].viewRect.contains(QPointF(256, 256)));

    EXPECT_TRUE(TileGrid::covering(MapTransform({{0, 0}, 3}, QSizeF(0, 100)), 0, 19).isEmpty());
}

TEST(TileGridTest, wrapsColumnsAroundTheWorldAndLeavesOutRowsBeyondThePoles)
{
    // The world is 1024 pixels wide here and the view runs from x 524 to 1524, over columns 2 to
    // 5, of which 4 and 5 wrap to 0 and 1. Latitude 85 lies under 2 pixels below the northern
    // edge, so the view takes in row 0 and a sliver of row 1, and the row above is dropped.
    const auto tiles = TileGrid::covering(MapTransform({{85, 180}, 2}, QSizeF(1000, 512)), 0, 19);
    ASSERT_FALSE(tiles.isEmpty());
    QSet<int> columns;
    for (const TilePlacement &placement : tiles) {
        EXPECT_GE(placement.tile.y, 0);
        EXPECT_GE(placement.tile.x, 0);
        EXPECT_LT(placement.tile.x, 4);
        columns.insert(placement.tile.x);
    }
    EXPECT_EQ(columns, (QSet<int> {2, 3, 0, 1}));
    // Two rows: nothing lies above the northern edge.
    EXPECT_EQ(tiles.size(), 8);
}

TEST(TileGridTest, findsTheCoarserTileAndTheAreaItCovers)
{
    // Each level up halves column and row, rounding down: 13 and 6 become 6 and 3, then 3 and 1.
    // The area is in pixels of the 256 pixel ancestor. Two levels up a tile is 64 wide, one column
    // and two rows in, hence (64, 128).
    const TileId tile {5, 13, 6};
    EXPECT_EQ(tile.ancestor(1), (TileId {4, 6, 3}));
    EXPECT_EQ(tile.ancestor(2), (TileId {3, 3, 1}));
    EXPECT_EQ(tile.areaInAncestor(1), QRectF(128, 0, 128, 128));
    EXPECT_EQ(tile.areaInAncestor(2), QRectF(64, 128, 64, 64));

    // The level is the nearest one, with halves going up, and is then held within the source's
    // range: 22 falls to 19 and 0.2 rises to 2.
    EXPECT_EQ(TileGrid::tileZoomFor(3.49, 0, 19), 3);
    EXPECT_EQ(TileGrid::tileZoomFor(3.5, 0, 19), 4);
    EXPECT_EQ(TileGrid::tileZoomFor(22, 0, 19), 19);
    EXPECT_EQ(TileGrid::tileZoomFor(0.2, 2, 19), 2);
}

TEST(TileUrlTemplateTest, fillsInTheTileAndRefusesPatternsItCannotServe)
{
    const TileUrlTemplate tiles(QStringLiteral("https://tiles.example/base/{z}/{x}/{y}.png?k=1"));
    ASSERT_TRUE(tiles.isValid());
    EXPECT_EQ(tiles.urlFor({12, 3765, 2340}),
              QUrl(QStringLiteral("https://tiles.example/base/12/3765/2340.png?k=1")));

    // The rejected patterns lack a placeholder, use a scheme other than the web's or have no host.
    // Each must give an empty address instead of a half-filled one.
    for (const char *pattern :
         {"", "https://tiles.example/{z}/{x}.png", "ftp://tiles.example/{z}/{x}/{y}",
          "/tiles/{z}/{x}/{y}.png", "file:///tmp/{z}/{x}/{y}.png"}) {
        const TileUrlTemplate invalid {QString::fromLatin1(pattern)};
        EXPECT_FALSE(invalid.isValid()) << pattern;
        EXPECT_TRUE(invalid.urlFor({0, 0, 0}).isEmpty()) << pattern;
    }
}
