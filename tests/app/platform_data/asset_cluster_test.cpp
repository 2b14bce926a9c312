/*
 * Checks how assets are gathered into map clusters by their distance in view pixels. Small tables
 * fix the rules for membership, selection, viewport and mean point; a random fleet then compares
 * clusterAssets with a plain search written out in the test, and clusterPointIndices with
 * clusterAssets. Fleet supplies the assets and the projection, so the tests choose view points
 * directly. Clusters and their members are compared in order, so a change of order fails as a
 * change of membership does.
 */
#include "app/platform_data/asset_cluster.h"
#include "tests/app/platform_data/shape_test_support.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRandomGenerator>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using shape_test::assetAt;
using shape_test::idsOf;

namespace {

// An asset's id and its place in the view, in pixels. Ids must be unique within a fleet, because
// the points are looked up by id.
struct Placed
{
    QString id;
    QPointF point;
    bool hasPosition = true;
};

// Assets whose view points the test chooses directly.
class Fleet
{
public:
    explicit Fleet(const QList<Placed> &placed)
    {
        for (const Placed &each : placed) {
            // The coordinates 1, 1 merely give the asset a position; where it appears in the view
            // comes from m_points. Without coordinates the asset is left out of the clusters, even
            // though a point is stored for it.
            m_assets.append(each.hasPosition ? assetAt(each.id, 1, 1)
                                             : assetAt(each.id, std::nullopt, std::nullopt));
            m_points.insert(each.id, each.point);
        }
    }

    QList<AssetCluster> cluster(const AssetClusterOptions &options = {}) const
    {
        return clusterAssets(
            m_assets, [this](const LiveMapAsset &asset) { return m_points.value(asset.id()); },
            options);
    }

    const QList<LiveMapAsset> &assets() const { return m_assets; }
    QPointF point(const QString &id) const { return m_points.value(id); }

private:
    QList<LiveMapAsset> m_assets;
    QHash<QString, QPointF> m_points;
};

QList<QStringList> membersOf(const QList<AssetCluster> &clusters)
{
    QList<QStringList> members;
    for (const AssetCluster &cluster : clusters)
        members.append(idsOf(cluster.assets()));
    return members;
}

AssetClusterOptions selecting(const QString &id)
{
    AssetClusterOptions options;
    options.selectedAssetId = id;
    return options;
}

} // namespace

TEST(AssetClusterTest, MembershipIsMeasuredFromTheFirstAsset)
{
    AssetClusterOptions off;
    off.clustering = false;
    AssetClusterOptions following;
    following.followedAssetId = u"b"_s;
    AssetClusterOptions singles;
    singles.singleAssetIds = {u"a"_s};
    struct Case
    {
        const char *name;
        QList<Placed> assets;
        AssetClusterOptions options;
        QList<QStringList> clusters;
    };
    // The distance is measured to a cluster's first asset and 50 is included: (30, 40) away is
    // exactly 50. In the row, "c" is 40 from "b" but 80 from "a", so it starts its own cluster. In
    // the scan order case "c" is 48 from "a" and 42 from "b", yet joins "a", whose cell column 0
    // comes before column 2. A selected, followed or single asset neither joins a cluster nor
    // takes others in.
    const Case cases[] = {
        {"49 px apart", {{u"a"_s, {100, 100}}, {u"b"_s, {149, 100}}}, {}, {{u"a"_s, u"b"_s}}},
        {"exactly 50 px", {{u"a"_s, {100, 100}}, {u"b"_s, {130, 140}}}, {}, {{u"a"_s, u"b"_s}}},
        {"just past 50 px",
         {{u"a"_s, {100, 100}}, {u"b"_s, {150.01, 100}}},
         {},
         {{u"a"_s}, {u"b"_s}}},
        {"a row 40 px apart",
         {{u"a"_s, {10, 10}}, {u"b"_s, {50, 10}}, {u"c"_s, {90, 10}}},
         {},
         {{u"a"_s, u"b"_s}, {u"c"_s}}},
        {"across the origin's cells",
         {{u"a"_s, {-1, -1}}, {u"b"_s, {10, 10}}},
         {},
         {{u"a"_s, u"b"_s}}},
        {"the first cluster in scan order wins over a nearer one",
         {{u"a"_s, {10, 10}}, {u"b"_s, {100, 10}}, {u"c"_s, {58, 10}}},
         {},
         {{u"a"_s, u"c"_s}, {u"b"_s}}},
        {"without a position", {{u"a"_s, {10, 10}}, {u"b"_s, {10, 10}, false}}, {}, {{u"a"_s}}},
        {"clustering off", {{u"a"_s, {10, 10}}, {u"b"_s, {10, 10}}}, off, {{u"a"_s}, {u"b"_s}}},
        {"selected after another on its pixel",
         {{u"a"_s, {10, 10}}, {u"b"_s, {10, 10}}, {u"c"_s, {12, 10}}},
         selecting(u"b"_s),
         {{u"a"_s, u"c"_s}, {u"b"_s}}},
        {"selected first: no one joins it",
         {{u"b"_s, {10, 10}}, {u"a"_s, {10, 10}}, {u"c"_s, {12, 10}}},
         selecting(u"b"_s),
         {{u"b"_s}, {u"a"_s, u"c"_s}}},
        {"followed", {{u"b"_s, {10, 10}}, {u"a"_s, {10, 10}}}, following, {{u"b"_s}, {u"a"_s}}},
        {"multi-selection",
         {{u"a"_s, {10, 10}}, {u"b"_s, {10, 10}}},
         singles,
         {{u"a"_s}, {u"b"_s}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(membersOf(Fleet(c.assets).cluster(c.options)), c.clusters) << c.name;
}

TEST(AssetClusterTest, TheViewportKeepsOnlyWhatMustStaySingle)
{
    // The viewport holds its left and top edges but not its right and bottom ones: (0, 0) is kept,
    // while x = 800 and y = 600 are dropped. The selected, followed and single assets lie outside
    // and are kept all the same.
    const Fleet fleet({{u"inside"_s, {0, 0}},
                       {u"right-edge"_s, {800, 10}},
                       {u"bottom-edge"_s, {10, 600}},
                       {u"selected"_s, {-100, 10}},
                       {u"followed"_s, {900, 10}},
                       {u"single"_s, {10, 700}},
                       {u"outside"_s, {-0.5, 10}}});
    AssetClusterOptions options;
    options.viewport = QRectF(0, 0, 800, 600);
    options.selectedAssetId = u"selected"_s;
    options.followedAssetId = u"followed"_s;
    options.singleAssetIds = {u"single"_s};
    EXPECT_EQ(
        membersOf(fleet.cluster(options)),
        (QList<QStringList> {{u"inside"_s}, {u"selected"_s}, {u"followed"_s}, {u"single"_s}}));
}

TEST(AssetClusterTest, CentreIsTheMeanWhileTheAnchorStays)
{
    const Fleet fleet({{u"a"_s, {10, 10}}, {u"b"_s, {40, 10}}, {u"c"_s, {10, 40}}});
    const QList<AssetCluster> clusters = fleet.cluster();
    ASSERT_EQ(clusters.size(), 1);
    // The anchor is the first asset's point, while the centre averages all three: (10 + 40 + 10) /
    // 3 = 20 on both axes.
    EXPECT_EQ(clusters[0].anchor(), QPointF(10, 10));
    EXPECT_EQ(clusters[0].centre(), QPointF(20, 20));
}

// The grid, hashed or kept to a viewport, must find what a scan of every
// cluster in the same order finds: the first cluster in column, then row,
// then creation order, within 50 px.
TEST(AssetClusterTest, TheGridAgreesWithAFullScanOnARandomFleet)
{
    // A fixed seed gives the same fleet on each run, so a failure can be repeated.
    QRandomGenerator random(15);
    QList<Placed> placed;
    // The points straddle zero, so cells with negative indices are covered. The area has 60 by 36
    // cells of 50 px, 2160 in all, so 3000 points crowd it enough for clusters to compete.
    for (int at = 0; at < 3000; ++at)
        placed.append(
            {QString::number(at), {random.bounded(3000.0) - 1500, random.bounded(1800.0) - 900}});
    const Fleet fleet(placed);
    AssetClusterOptions options;
    options.selectedAssetId = u"7"_s;
    options.singleAssetIds = {u"8"_s, u"9"_s};

    const QRectF viewport(-600, -400, 1200, 800);
    // Without a viewport the pass files clusters in a hash of cells, with
    // one in a table of the viewport's cells: both find what the scan finds.
    for (const bool inViewport : {false, true}) {
        SCOPED_TRACE(inViewport ? "in a viewport" : "without a viewport");
        options.viewport = inViewport ? std::optional(viewport) : std::nullopt;
        QList<AssetCluster> expected;
        // Runs parallel to expected: true at an index means that the cluster there takes no
        // further assets.
        QList<bool> single;
        for (const LiveMapAsset &asset : fleet.assets()) {
            const QPointF point = fleet.point(asset.id());
            const bool special
                = asset.id() == u"7"_s || options.singleAssetIds.contains(asset.id());
            if (inViewport && !special && !assetClusterViewportHolds(viewport, point))
                continue;
            qsizetype best = -1;
            std::tuple<double, double, qsizetype> bestKey;
            // A special asset skips the search, so best stays -1 and it starts a cluster of its
            // own below.
            for (qsizetype at = 0; at < expected.size() && !special; ++at) {
                const QPointF anchor = expected[at].anchor();
                const QPointF delta = anchor - point;
                // Compares squares, 2500 being 50 squared, so a distance of exactly 50 still
                // counts as within reach.
                if (single[at] || delta.x() * delta.x() + delta.y() * delta.y() > 2500)
                    continue;
                // floor rounds down for negative coordinates too: an anchor at -10 lies in cell
                // -1, where cutting off the fraction would put it in cell 0 with its neighbours
                // across the origin. The tuple compares column first, then row, then the order of
                // creation.
                const std::tuple<double, double, qsizetype> key {std::floor(anchor.x() / 50),
                                                                 std::floor(anchor.y() / 50), at};
                if (best < 0 || key < bestKey) {
                    best = at;
                    bestKey = key;
                }
            }
            if (best >= 0) {
                expected[best].add(asset, point);
                continue;
            }
            expected.append(AssetCluster(asset, point));
            single.append(special);
        }
        const QList<AssetCluster> clusters = fleet.cluster(options);
        EXPECT_EQ(membersOf(clusters), membersOf(expected));
        // Fewer clusters than assets shows that the comparison is not merely between assets
        // standing alone.
        EXPECT_LT(clusters.size(), placed.size());
        ASSERT_EQ(clusters.size(), expected.size());
        for (qsizetype at = 0; at < clusters.size(); ++at)
            EXPECT_EQ(clusters[at].centre(), expected[at].centre());
    }

    // The pass over points laid out beside the records, with a viewport,
    // makes the clusters the pass over the records makes, each asset in the
    // same one.
    options.viewport = viewport;
    std::vector<QPointF> points;
    // Parallel to points: a nonzero entry marks an asset that stays single and is kept outside the
    // viewport, as the options say by id for the records.
    std::vector<std::uint8_t> stays;
    for (const LiveMapAsset &asset : fleet.assets()) {
        points.push_back(fleet.point(asset.id()));
        stays.push_back(asset.id() == u"7"_s || options.singleAssetIds.contains(asset.id()));
    }
    const QList<AssetCluster> byRecords = fleet.cluster(options);
    const AssetClusterMembership byPoints
        = clusterPointIndices(points, stays, true, options.viewport);
    // Both sizes are asserted first because the loops below index one result by the other's
    // positions.
    ASSERT_EQ(qsizetype(byPoints.clusters.size()), byRecords.size());
    ASSERT_EQ(byPoints.clusterOf.size(), std::size_t(fleet.assets().size()));
    QList<QStringList> byPointsMembers(byRecords.size());
    for (qsizetype at = 0; at < fleet.assets().size(); ++at) {
        // A negative entry means that the asset belongs to no cluster, here because it lies
        // outside the viewport. Going through the assets in order lists the members as the pass
        // over the records does.
        if (const int cluster = byPoints.clusterOf[std::size_t(at)]; cluster >= 0)
            byPointsMembers[cluster].append(fleet.assets()[at].id());
    }
    EXPECT_EQ(byPointsMembers, membersOf(byRecords));
    for (qsizetype at = 0; at < byRecords.size(); ++at) {
        EXPECT_EQ(byPoints.clusters[std::size_t(at)].anchor, byRecords[at].anchor());
        EXPECT_EQ(byPoints.clusters[std::size_t(at)].centre, byRecords[at].centre());
    }
}
