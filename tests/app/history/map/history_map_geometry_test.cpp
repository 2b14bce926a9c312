/*
 * Checks which record or speeding stretch a tap on the map picks. The tests pass asPixels as the
 * projection, so coordinates serve directly as pixels and distances can be worked out by hand.
 * Routes are index segments into a list of positions, while stretches carry their own points; both
 * lookups give nullopt when nothing is near enough.
 */
#include "app/history/map/history_map_geometry.h"

#include <gtest/gtest.h>

namespace {

// Positions read as pixels: x the longitude, y the latitude.
QPointF asPixels(const LatLng &point)
{
    return {point.longitude, point.latitude};
}

// Takes x first, while a position holds its latitude first, hence the swap.
HistoryMapPosition at(double x, double y)
{
    return {y, x};
}

struct RouteTap
{
    const char *name;
    QPointF tap;
    std::optional<int> record;
};

class NearestRouteRecord : public testing::TestWithParam<RouteTap>
{
};

// Records 0 (10,10) - 1 (50,10) - 2 (50,40); 3 is unpositioned; 4 lies apart.
const QList<HistoryMapPosition> kPositions {at(10, 10), at(50, 10), at(50, 40), {}, at(120, 80)};
const QList<HistoryRouteSegment> kSegments {{0, 1, 2, 3}, {4}};

// exactly14Below is 14 under the first piece, 10 along from record 0 and 30 from record 1, so 0
// wins. The limit is inclusive.
TEST_P(NearestRouteRecord, picksTheNearerEndOfTheNearestPieceWithin14Pixels)
{
    const RouteTap &tap = GetParam();
    EXPECT_EQ(nearestHistoryRouteRecord(tap.tap, kPositions, kSegments, asPixels), tap.record);
}

INSTANTIATE_TEST_SUITE_P(Taps, NearestRouteRecord,
                         testing::Values(RouteTap {"exactly14Below", {20, 24}, 0},
                                         RouteTap {"14point1Below", {20, 24.1}, {}},
                                         RouteTap {"nearerToSecondEnd", {45, 12}, 1},
                                         RouteTap {"onTheCorner", {50, 10}, 1},
                                         RouteTap {"alongSecondPiece", {52, 38}, 2},
                                         RouteTap {"loneRecordPairsWithItself", {120, 94}, 4},
                                         RouteTap {"loneRecord14point1Away", {134.1, 80}, {}},
                                         RouteTap {"farFromEverything", {90, 60}, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NearestRouteRecord, skipsPiecesWithAnEndAtZeroZeroOrOffTheGlobe)
{
    const QList<HistoryMapPosition> positions {at(10, 10), {0.0, 0.0}, at(200, 10), at(12, 10)};
    // Only the lone last record is left to tap: the pieces touching 1 and 2 do not count.
    EXPECT_EQ(nearestHistoryRouteRecord({5, 10}, positions, {{0, 1}, {2, 3}}, asPixels), 3);
}

TEST(NearestRouteRecord, anEqualDistanceGoesToThePieceWithTheCloserEnd)
{
    // Two parallel pieces 5 px above and below the tap; the lower one ends nearer.
    const QList<HistoryMapPosition> positions {at(0, 5), at(40, 5), at(18, 15), at(60, 15)};
    // Record 2 is about 5.4 from the tap, records 0 and 1 about 20.6.
    EXPECT_EQ(nearestHistoryRouteRecord({20, 10}, positions, {{0, 1}, {2, 3}}, asPixels), 2);
}

TEST(NearestSpeedingStretch, takesTheLaterStretchWithin12PixelsOnATie)
{
    // Latitude comes first, so these are horizontal lines at y 10, 30 and 10 again. A tap at y 0
    // is 10 from both outer stretches, and the later index wins; y 42 is exactly 12 from stretch 1
    // and still counts.
    const QList<QList<QList<LatLng>>> stretches {
        {{{10, 0}, {10, 100}}},
        {{{30, 0}, {30, 100}}, {{90, 0}}},
        {{{10, 0}, {10, 100}}},
    };
    EXPECT_EQ(nearestHistorySpeedingStretch({50, 0}, stretches, asPixels), 2);
    EXPECT_EQ(nearestHistorySpeedingStretch({50, 27}, stretches, asPixels), 1);
    EXPECT_EQ(nearestHistorySpeedingStretch({50, 42}, stretches, asPixels), 1);
    EXPECT_EQ(nearestHistorySpeedingStretch({50, 42.1}, stretches, asPixels), std::nullopt);
}

} // namespace
