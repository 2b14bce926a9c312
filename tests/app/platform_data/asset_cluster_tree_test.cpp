#include "app/platform_data/asset_cluster_p.h"
#include "app/platform_data/asset_cluster_tree.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kTileSize = 256;
constexpr int kKinds = 5;

// A fleet at zoom 0: towns of every density, open country, assets sharing
// one spot, and a few by the date line.
struct Fleet
{
    std::vector<QPointF> points;
    std::vector<std::uint8_t> kinds;
};

Fleet randomFleet(QRandomGenerator &random, int size)
{
    Fleet fleet;
    const int towns = 1 + int(random.bounded(6));
    std::vector<QPointF> centres;
    std::vector<double> spreads;
    for (int town = 0; town < towns; ++town) {
        centres.emplace_back(200 + random.bounded(20.0), 140 + random.bounded(20.0));
        spreads.push_back(std::exp2(-2.0 - random.bounded(14.0)));
    }
    for (int at = 0; at < size; ++at) {
        QPointF point;
        const double draw = random.generateDouble();
        if (draw < 0.5) {
            const std::size_t town = std::size_t(random.bounded(towns));
            // A sum of uniforms: near enough to a bell for the shape.
            const auto offset = [&] {
                return (random.generateDouble() + random.generateDouble() - 1) * spreads[town];
            };
            point = centres[town] + QPointF(offset(), offset());
        } else if (draw < 0.9)
            point = {195 + random.bounded(30.0), 135 + random.bounded(30.0)};
        else if (draw < 0.97)
            point = fleet.points.empty() ? QPointF(210, 150)
                                         : fleet.points[std::size_t(random.bounded(at))];
        else
            point = {random.bounded(2) ? random.bounded(0.01) : kTileSize - random.bounded(0.01),
                     150 + random.bounded(1.0)};
        fleet.points.push_back(point);
        fleet.kinds.push_back(std::uint8_t(random.bounded(kKinds)));
    }
    return fleet;
}

struct Camera
{
    AssetClusterProjection projection;
    std::optional<QRectF> viewport;
};

// A view of 1200 x 800 somewhere over the fleet, at any zoom down to the
// whole world (which shows copies of it side by side).
Camera randomCamera(QRandomGenerator &random, const Fleet &fleet)
{
    const double zoom = random.bounded(2) ? random.bounded(16.0) : double(random.bounded(17));
    const double scale = std::exp2(zoom);
    const QSizeF view(1200, 800);
    const QPointF centre = random.bounded(4) == 0
        ? QPointF(random.bounded(kTileSize), random.bounded(kTileSize))
        : fleet.points[std::size_t(random.bounded(int(fleet.points.size())))];
    const QPointF origin = centre * scale - QPointF(view.width() / 2, view.height() / 2);
    std::optional<QRectF> viewport;
    if (random.bounded(5) != 0)
        viewport = QRectF(QPointF(), view).adjusted(-96, -96, 96, 96);
    return {AssetClusterProjection(origin, scale, kTileSize * scale, view.width() / 2), viewport};
}

// Expects the tree's pass to tell, cluster by cluster, what the one pass
// over the projected points tells.
void expectSamePass(AssetClusterTree &tree, const Fleet &fleet, const Camera &camera,
                    bool clustering, const std::vector<qsizetype> &single)
{
    std::vector<QPointF> view;
    for (const QPointF &point : fleet.points)
        view.push_back(camera.projection(point));
    std::vector<std::uint8_t> stays(fleet.points.size(), 0);
    for (qsizetype place : single)
        stays[std::size_t(place)] = 1;
    const AssetClusterMembership expected
        = clusterPointIndices(view, stays, clustering, camera.viewport);
    std::vector<std::vector<qsizetype>> members(expected.clusters.size());
    for (std::size_t place = 0; place < expected.clusterOf.size(); ++place) {
        if (expected.clusterOf[place] >= 0)
            members[std::size_t(expected.clusterOf[place])].push_back(qsizetype(place));
    }

    const AssetClusterTreePass pass
        = tree.cluster(camera.projection, clustering, camera.viewport, single);
    ASSERT_EQ(pass.clusters.size(), expected.clusters.size());
    for (std::size_t index = 0; index < pass.clusters.size(); ++index) {
        SCOPED_TRACE(index);
        const AssetClusterTreeCluster &made = pass.clusters[index];
        const AssetClusterMembership::Cluster &one = expected.clusters[index];
        const std::vector<qsizetype> &places = members[index];
        ASSERT_EQ(made.places(*pass.pieces), places);
        EXPECT_EQ(made.first, places.front());
        EXPECT_EQ(made.size, one.size);
        EXPECT_EQ(made.anchor, one.anchor);
        const double slack
            = 1e-9 * std::max(1.0, std::abs(one.centre.x()) + std::abs(one.centre.y()));
        EXPECT_NEAR(made.centre.x(), one.centre.x(), slack);
        EXPECT_NEAR(made.centre.y(), one.centre.y(), slack);
        std::array<int, kAssetClusterKinds> counts {};
        std::array<qsizetype, kAssetClusterKinds> firsts;
        firsts.fill(std::numeric_limits<qsizetype>::max());
        for (qsizetype place : places) {
            const std::uint8_t kind = fleet.kinds[std::size_t(place)];
            ++counts[kind];
            firsts[kind] = std::min(firsts[kind], place);
        }
        EXPECT_EQ(made.kindCounts, counts);
        EXPECT_EQ(made.kindFirsts, firsts);
    }
}

} // namespace

// Hundreds of random fleets and cameras, clustering on and off, with and
// without a viewport and assets that stay single: the tree's pass gives
// the clusters of the one pass over the points, in the same order, each
// with the same places, first point, kinds and mean point; and so it does
// after points moved within the tree, kinds changed and it was built again.
TEST(AssetClusterTreeTest, TellsWhatThePassOverEveryPointTells)
{
    QRandomGenerator random(90);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        Fleet fleet = randomFleet(random, 200 + int(random.bounded(3000)));
        AssetClusterTree tree;
        tree.build(fleet.points, fleet.kinds);
        for (int look = 0; look < 6; ++look) {
            SCOPED_TRACE(look);
            if (look == 3) {
                // Live updates: moves near and far, kinds that change.
                for (int move = 0; move < 40; ++move) {
                    const std::size_t place = std::size_t(random.bounded(int(fleet.points.size())));
                    fleet.points[place]
                        += QPointF(random.bounded(0.02) - 0.01, random.bounded(0.02) - 0.01);
                    if (move % 8 == 0)
                        fleet.points[place]
                            = fleet.points[std::size_t(random.bounded(int(fleet.points.size())))];
                    fleet.kinds[place] = std::uint8_t(random.bounded(kKinds));
                    tree.update(qsizetype(place), fleet.points[place], fleet.kinds[place]);
                }
            }
            if (look == 5 || tree.wantsBuilding())
                tree.build(fleet.points, fleet.kinds);
            std::vector<qsizetype> single;
            for (int at = int(random.bounded(4)); at > 0; --at)
                single.push_back(qsizetype(random.bounded(int(fleet.points.size()))));
            std::sort(single.begin(), single.end());
            const Camera camera = randomCamera(random, fleet);
            const bool clustering = look != 4;
            expectSamePass(tree, fleet, camera, clustering, single);
            if (HasFatalFailure())
                return;
        }
    }
}

// A drag over a dense town moves every cell border across its points: at
// each step the boxes handed whole must still go where each point would.
TEST(AssetClusterTreeTest, ADraggedViewRegroupsAsThePassOverEveryPointDoes)
{
    QRandomGenerator random(12);
    Fleet fleet;
    for (int at = 0; at < 20000; ++at) {
        const double radius = std::sqrt(-2 * std::log(1 - random.generateDouble())) * 0.01;
        const double angle = random.bounded(6.283185307179586);
        fleet.points.emplace_back(236 + radius * std::cos(angle), 146 + radius * std::sin(angle));
        fleet.kinds.push_back(std::uint8_t(at % 3 == 0 ? 1 : 0));
    }
    AssetClusterTree tree;
    tree.build(fleet.points, fleet.kinds);
    for (const double zoom : {6.0, 10.0, 12.0, 13.5}) {
        const double scale = std::exp2(zoom);
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE(zoom * 100 + step);
            const QPointF origin
                = QPointF(236, 146) * scale - QPointF(800, 500) + QPointF(7.0 * step, 3.0 * step);
            const Camera camera {AssetClusterProjection(origin, scale, kTileSize * scale, 800),
                                 QRectF(-96, -96, 1792, 1192)};
            expectSamePass(tree, fleet, camera, true, {17});
            if (HasFatalFailure())
                return;
        }
    }
}

// A cell's first coordinate stands in for its division: every coordinate
// from it on lies in that cell or a later one, the one before it in an
// earlier one, near zero, far out and past the cells' limit.
TEST(AssetClusterTreeTest, ACellStartsAtItsFirstCoordinate)
{
    using namespace asset_cluster_detail;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kMax = std::numeric_limits<double>::max();
    const auto indexOf = [](double coordinate) { return cellOf({coordinate, 0}).column; };
    for (const std::int64_t index :
         {std::int64_t(-1e15) - 1, std::int64_t(-1e15), std::int64_t(-3), std::int64_t(-1),
          std::int64_t(0), std::int64_t(1), std::int64_t(7), std::int64_t(1e9), std::int64_t(1e15),
          std::int64_t(1e15) + 1}) {
        SCOPED_TRACE(index);
        const double first = firstOfCell(index);
        if (first == kInfinity) {
            EXPECT_LT(indexOf(kMax), index);
            continue;
        }
        if (first == -kInfinity) {
            EXPECT_GE(indexOf(-kMax), index);
            continue;
        }
        EXPECT_GE(indexOf(first), index);
        EXPECT_LT(indexOf(std::nextafter(first, -kInfinity)), index);
    }
}

// Points on cell borders, a hair to either side and a radius apart: each
// goes where the one pass puts it, though the tree tells cells apart by
// their first coordinates.
TEST(AssetClusterTreeTest, PointsOnCellBordersGoWhereThePassOverEveryPointPutsThem)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    std::vector<double> coordinates;
    for (int cell = -3; cell <= 3; ++cell) {
        const double border = cell * kAssetClusterRadius;
        coordinates.insert(
            coordinates.end(),
            {std::nextafter(border, -kInfinity), border, std::nextafter(border, kInfinity)});
    }
    Fleet fleet;
    for (const double x : coordinates) {
        for (const double y : coordinates) {
            fleet.points.emplace_back(x, y);
            fleet.kinds.push_back(std::uint8_t(fleet.points.size() % kKinds));
        }
    }
    QRandomGenerator random(50);
    std::shuffle(fleet.points.begin(), fleet.points.end(), random);
    AssetClusterTree tree;
    tree.build(fleet.points, fleet.kinds);
    // Drawn one to one, in a world too wide to show another copy.
    for (const QPointF origin : {QPointF(0, 0), QPointF(-50, 25), QPointF(100, -150)}) {
        SCOPED_TRACE(origin.x() * 1000 + origin.y());
        const Camera camera {AssetClusterProjection(origin, 1, 1e9, 0), std::nullopt};
        expectSamePass(tree, fleet, camera, true, {});
        if (HasFatalFailure())
            return;
    }
}
