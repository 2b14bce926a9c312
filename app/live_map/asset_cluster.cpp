/*
 * Groups assets whose projected points lie close together. clusterAssets() takes the assets in
 * input order and adds each usable one to a cluster whose anchor is within the radius, or starts a
 * new cluster there. Anchors stay put as clusters grow, so ClusterGrid can index clusters by
 * anchor cell. A cluster has the same index in the result list, in singleClusters and in the
 * grid's chains, so all three must grow together.
 */
#include "app/live_map/asset_cluster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kCellSize = kAssetClusterRadius;
constexpr double kRadiusSquared = kAssetClusterRadius * kAssetClusterRadius;
constexpr int kNoCluster = -1;

struct Cell
{
    std::int64_t column;
    std::int64_t row;

    bool operator==(const Cell &) const = default;
};

// Far beyond any view, yet well inside the cell type.
constexpr double kCellLimit = 1e15;

// Floor keeps cells equally wide across zero: a quotient of -0.5 gives -1 and 0.5 gives 0, where
// truncation would give 0 for both. Clamping comes before the cast because converting an
// out-of-range double to an integer is undefined.
Cell cellOf(QPointF point)
{
    const auto index = [](double coordinate) {
        return std::int64_t(
            std::clamp(std::floor(coordinate / kCellSize), -kCellLimit, kCellLimit));
    };
    return {index(point.x()), index(point.y())};
}

// Each cell's clusters as a chain through `next`, newest first. Open
// addressing over one flat table: a fleet-sized pass makes one allocation
// instead of one per cell.
class ClusterGrid
{
public:
    // Twice the expected count, rounded up to a power of two so that m_mask can replace a modulo:
    // 100 gives 256 slots, 3 gives 16.
    explicit ClusterGrid(qsizetype expected)
        : m_slots(std::bit_ceil(std::size_t(std::max<qsizetype>(expected, 8)) * 2))
        , m_mask(m_slots.size() - 1)
    {
        m_next.reserve(std::size_t(expected));
    }

    int newest(Cell cell) const
    {
        // The probe ends because growIfFull() keeps at least half of the slots empty. An empty
        // slot is told by newest, not by its cell, since 0, 0 is also a real cell.
        for (std::size_t at = hash(cell) & m_mask;; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.newest == kNoCluster)
                return kNoCluster;
            if (slot.cell == cell)
                return slot.newest;
        }
    }

    int next(int cluster) const { return m_next[std::size_t(cluster)]; }

    // `cluster` is the index of the newest cluster of all.
    void add(Cell cell, int cluster)
    {
        growIfFull();
        std::size_t at = hash(cell) & m_mask;
        while (m_slots[at].newest != kNoCluster && !(m_slots[at].cell == cell))
            at = (at + 1) & m_mask;
        Slot &slot = m_slots[at];
        if (slot.newest == kNoCluster)
            ++m_used;
        // One entry is appended per cluster, so m_next[cluster] is the previous head of its cell's
        // chain. Leaving a cluster out would shift the links of all later ones.
        m_next.push_back(slot.newest);
        slot.cell = cell;
        slot.newest = cluster;
    }

private:
    struct Slot
    {
        Cell cell {0, 0};
        int newest = kNoCluster;
    };

    static std::size_t hash(Cell cell)
    {
        // Unsigned arithmetic lets negative cells wrap in a defined way. The shift below folds
        // high bits down, since the mask keeps only low ones.
        const auto mixed = std::uint64_t(cell.column) * 0x9E3779B97F4A7C15ull
            ^ std::uint64_t(cell.row) * 0xC2B2AE3D27D4EB4Full;
        return std::size_t(mixed ^ (mixed >> 29));
    }

    void growIfFull()
    {
        if (m_used * 2 < m_slots.size())
            return;
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        // Slots are placed anew because the mask changed. Their cells are already distinct, so a
        // free slot is enough, and m_next holds cluster indices, which stay valid.
        for (const Slot &slot : old) {
            if (slot.newest == kNoCluster)
                continue;
            std::size_t at = hash(slot.cell) & m_mask;
            while (m_slots[at].newest != kNoCluster)
                at = (at + 1) & m_mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask;
    std::size_t m_used = 0;
    std::vector<int> m_next;
};

bool inside(const QRectF &viewport, QPointF point)
{
    return point.x() >= viewport.left() && point.x() < viewport.right()
        && point.y() >= viewport.top() && point.y() < viewport.bottom();
}

bool isSingle(const LiveMapAsset &asset, const AssetClusterOptions &options)
{
    const QString &id = asset.id();
    return id == options.selectedAssetId || id == options.followedAssetId
        || (!options.singleAssetIds.isEmpty() && options.singleAssetIds.contains(id));
}

double squaredDistance(QPointF a, QPointF b)
{
    const QPointF delta = a - b;
    return delta.x() * delta.x() + delta.y() * delta.y();
}

} // namespace

AssetCluster::AssetCluster(LiveMapAsset first, QPointF anchor)
    : m_assets {std::move(first)}
    , m_anchor(anchor)
{ }

QPointF AssetCluster::centre() const
{
    // m_sum leaves out the anchor, which is added here: anchor (0, 0) joined by (10, 0) gives (5,
    // 0).
    return (m_anchor + m_sum) / double(m_assets.size());
}

void AssetCluster::add(LiveMapAsset asset, QPointF point)
{
    m_assets.append(std::move(asset));
    m_sum += point;
}

QList<AssetCluster> clusterAssets(const QList<LiveMapAsset> &assets, const AssetProjection &project,
                                  const AssetClusterOptions &options)
{
    QList<AssetCluster> clusters;
    // Whether each cluster was started by an asset that stays single.
    std::vector<bool> singleClusters;
    ClusterGrid grid(assets.size());
    for (const LiveMapAsset &asset : assets) {
        if (!asset.hasPosition())
            continue;
        const QPointF point = project(asset);
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            continue;
        const bool single = isSingle(asset, options);
        // Single assets are kept even outside the viewport. Others are dropped before grouping, so
        // they add nothing to a cluster's size or centre.
        if (options.viewport && !single && !inside(*options.viewport, point))
            continue;
        const Cell cell = cellOf(point);
        int joined = kNoCluster;
        if (options.clustering && !single) {
            // Cells are as wide as the radius, so an anchor within reach lies in this cell or one
            // of its eight neighbours. The scan stops after the first cell with a match, so the
            // oldest match in that cell wins, not necessarily the oldest overall.
            for (std::int64_t column = cell.column - 1;
                 column <= cell.column + 1 && joined == kNoCluster; ++column) {
                for (std::int64_t row = cell.row - 1; row <= cell.row + 1 && joined == kNoCluster;
                     ++row) {
                    // Newest first: the last match found is the oldest.
                    for (int at = grid.newest({column, row}); at != kNoCluster;
                         at = grid.next(at)) {
                        if (!singleClusters[std::size_t(at)]
                            && squaredDistance(clusters[at].anchor(), point) <= kRadiusSquared)
                            joined = at;
                    }
                }
            }
        }
        if (joined != kNoCluster) {
            clusters[joined].add(asset, point);
            continue;
        }
        // Takes the index the cluster is about to get, so it has to precede the append. Single
        // clusters are added too, to keep the indices aligned; the search above passes over them.
        grid.add(cell, int(clusters.size()));
        clusters.append(AssetCluster(asset, point));
        singleClusters.push_back(single);
    }
    return clusters;
}
