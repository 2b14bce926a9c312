#include "app/platform_data/asset_cluster.h"
#include "app/platform_data/asset_cluster_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace {

using namespace asset_cluster_detail;

// A cluster during the pass: its assets are added at the end.
struct FormingCluster
{
    QPointF anchor;
    // Of every asset but the first.
    QPointF sum;
    qsizetype size;
    // False when started by an asset that stays single.
    bool joinable;
};

// A cluster that assets may join, with the point they are measured from.
struct Joinable
{
    QPointF anchor;
    int cluster;
};

// The clusters a point in a cell may join, in scan order (column, then
// row, then creation), remembered per cell until a cluster starts in one of
// the nine cells around it: zoomed out, thousands of assets fall into a few
// cells, and each would otherwise walk the same nine cells again. A cluster
// started far away leaves the lists of other cells as they were, so that
// the stray assets of open country do not make every cell look again.
class NeighbourCache
{
public:
    NeighbourCache()
        : m_entries(kEntries)
    { }

    // Valid until the next call.
    std::span<const Joinable> candidates(Cell cell, const ClusterGrid &grid,
                                         const std::vector<FormingCluster> &forming)
    {
        Entry &entry = m_entries[cellHash(cell) & (kEntries - 1)];
        if (entry.generation == m_generation && entry.cell == cell)
            return {m_arena.data() + entry.offset, entry.count};
        // Lists left behind by cells that looked again are dropped all at
        // once, past a size.
        if (m_arena.size() > kArenaLimit)
            startOver();
        entry = {cell, m_generation, m_arena.size(), 0};
        for (std::int64_t column = cell.column - 1; column <= cell.column + 1; ++column) {
            for (std::int64_t row = cell.row - 1; row <= cell.row + 1; ++row) {
                const std::size_t first = m_arena.size();
                for (int at = grid.newest({column, row}); at != kNoCluster; at = grid.next(at)) {
                    const FormingCluster &cluster = forming[std::size_t(at)];
                    if (cluster.joinable)
                        m_arena.push_back({cluster.anchor, at});
                }
                // The chain is newest first.
                std::reverse(m_arena.begin() + std::ptrdiff_t(first), m_arena.end());
            }
        }
        entry.count = m_arena.size() - entry.offset;
        return {m_arena.data() + entry.offset, entry.count};
    }

    // A cluster started in `cell`: the cells around it look again.
    void clusterStarted(Cell cell)
    {
        for (std::int64_t column = cell.column - 1; column <= cell.column + 1; ++column) {
            for (std::int64_t row = cell.row - 1; row <= cell.row + 1; ++row) {
                const Cell around {column, row};
                Entry &entry = m_entries[cellHash(around) & (kEntries - 1)];
                if (entry.cell == around)
                    entry.generation = 0;
            }
        }
    }

    void clear() { startOver(); }

private:
    static constexpr std::size_t kEntries = 1024;
    static constexpr std::size_t kArenaLimit = 1 << 16;

    struct Entry
    {
        Cell cell {0, 0};
        // 0 for none.
        std::uint32_t generation = 0;
        std::size_t offset = 0;
        std::size_t count = 0;
    };

    void startOver()
    {
        // A wrapped generation could take stale entries for current ones.
        if (m_generation == std::numeric_limits<std::uint32_t>::max()) {
            std::fill(m_entries.begin(), m_entries.end(), Entry {});
            m_generation = 0;
        }
        ++m_generation;
        m_arena.clear();
    }

    std::vector<Entry> m_entries;
    std::uint32_t m_generation = 1;
    std::vector<Joinable> m_arena;
};

// The cells of a viewport with one more on each side, in one flat table by
// column, then row: a pass kept to the viewport finds a cell's joinable
// clusters and the lists of its nine cells without hashing. Each cell
// keeps the clusters started in it, newest first, and the list a point in
// it scans, until a cluster starts in one of the nine cells around it.
// Only joinable clusters are filed: no point ever joins the others.
class ViewGrid
{
public:
    // False when the viewport covers too many cells for a table.
    bool cover(const QRectF &viewport)
    {
        const Cell first = cellOf(viewport.topLeft());
        const Cell last = cellOf(viewport.bottomRight());
        const std::int64_t columns = last.column - first.column + 3;
        const std::int64_t rows = last.row - first.row + 3;
        if (columns <= 0 || rows <= 0 || columns > kMaxSide || rows > kMaxSide
            || columns * rows > kMaxCells)
            return false;
        m_first = {first.column - 1, first.row - 1};
        m_rows = rows;
        m_newest.assign(std::size_t(columns * rows), kNoCluster);
        m_lists.assign(std::size_t(columns * rows), List {});
        m_next.clear();
        m_arena.clear();
        m_generation = 1;
        return true;
    }

    // The cell of a point inside the viewport.
    std::int64_t at(Cell cell) const
    {
        return (cell.column - m_first.column) * m_rows + (cell.row - m_first.row);
    }

    // Valid until the next call.
    std::span<const Joinable> candidates(std::int64_t cell,
                                         const std::vector<FormingCluster> &forming)
    {
        List &list = m_lists[std::size_t(cell)];
        if (list.generation == m_generation)
            return {m_arena.data() + list.offset, list.count};
        if (m_arena.size() > kArenaLimit) {
            ++m_generation;
            m_arena.clear();
        }
        list.generation = m_generation;
        list.offset = std::uint32_t(m_arena.size());
        for (std::int64_t column = -1; column <= 1; ++column) {
            for (std::int64_t row = -1; row <= 1; ++row) {
                const std::size_t first = m_arena.size();
                for (int at = m_newest[std::size_t(cell + column * m_rows + row)]; at != kNoCluster;
                     at = m_next[std::size_t(at)])
                    m_arena.push_back({forming[std::size_t(at)].anchor, at});
                std::reverse(m_arena.begin() + std::ptrdiff_t(first), m_arena.end());
            }
        }
        list.count = std::uint32_t(m_arena.size() - list.offset);
        return {m_arena.data() + list.offset, list.count};
    }

    // A joinable cluster started in `cell`: the cells around it look again.
    void add(std::int64_t cell, int cluster)
    {
        if (m_next.size() <= std::size_t(cluster))
            m_next.resize(std::size_t(cluster) + 1, kNoCluster);
        m_next[std::size_t(cluster)] = m_newest[std::size_t(cell)];
        m_newest[std::size_t(cell)] = cluster;
        for (std::int64_t column = -1; column <= 1; ++column) {
            for (std::int64_t row = -1; row <= 1; ++row)
                m_lists[std::size_t(cell + column * m_rows + row)].generation = 0;
        }
    }

private:
    static constexpr std::int64_t kMaxSide = 1 << 12;
    static constexpr std::int64_t kMaxCells = 1 << 16;
    static constexpr std::size_t kArenaLimit = 1 << 16;

    struct List
    {
        // 0 for none.
        std::uint32_t generation = 0;
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
    };

    Cell m_first {0, 0};
    std::int64_t m_rows = 0;
    std::vector<int> m_newest;
    std::vector<List> m_lists;
    std::vector<int> m_next;
    std::vector<Joinable> m_arena;
    std::uint32_t m_generation = 1;
};

bool isSingle(const LiveMapAsset &asset, const AssetClusterOptions &options)
{
    const QString &id = asset.id();
    return id == options.selectedAssetId || id == options.followedAssetId
        || (!options.singleAssetIds.isEmpty() && options.singleAssetIds.contains(id));
}

// How far ahead a pass asks for the records it will read: each record
// lies elsewhere in memory, and a pass that waits for one at a time
// spends most of its time waiting.
constexpr qsizetype kPrefetchDistance = 8;

void prefetchAhead(const QList<LiveMapAsset> &assets, qsizetype index)
{
    if (index + kPrefetchDistance < assets.size())
        __builtin_prefetch(&assets[index + kPrefetchDistance].id());
}

} // namespace

AssetCluster::AssetCluster(LiveMapAsset first, QPointF anchor)
    : m_assets {std::move(first)}
    , m_anchor(anchor)
{ }

QPointF AssetCluster::centre() const
{
    return (m_anchor + m_sum) / double(m_assets.size());
}

void AssetCluster::add(LiveMapAsset asset, QPointF point)
{
    m_assets.append(std::move(asset));
    m_sum += point;
}

AssetCluster::AssetCluster(QPointF anchor, QPointF sum, qsizetype size)
    : m_anchor(anchor)
    , m_sum(sum)
{
    m_assets.reserve(size);
}

namespace {

// What a pass works in, kept per thread from one pass to the next: the
// map clusters the fleet at every camera change, and fresh tables each
// time cost more in allocation and page faults than the pass itself.
struct ClusterScratch
{
    std::vector<FormingCluster> forming;
    ClusterGrid grid;
    NeighbourCache neighbours;
    ViewGrid view;
    std::vector<int> clusterOf;
};

// The thread's scratch, or a fresh one for a pass started from inside
// another (a projection that clusters).
class ScratchLease
{
public:
    ScratchLease()
    {
        if (t_taken) {
            m_own.emplace();
            m_scratch = &*m_own;
            return;
        }
        t_taken = true;
        m_scratch = &t_scratch;
    }
    ~ScratchLease()
    {
        if (!m_own)
            t_taken = false;
    }
    ScratchLease(const ScratchLease &) = delete;
    ScratchLease &operator=(const ScratchLease &) = delete;

    ClusterScratch &operator*() const { return *m_scratch; }

private:
    static thread_local ClusterScratch t_scratch;
    static thread_local bool t_taken;
    std::optional<ClusterScratch> m_own;
    ClusterScratch *m_scratch = nullptr;
};

thread_local ClusterScratch ScratchLease::t_scratch;
thread_local bool ScratchLease::t_taken = false;

// The pass itself over `count` assets: which cluster each joins
// (kNoCluster for those left out), and each cluster's anchor, sum and size,
// in `scratch.forming`. `pointOf(index)` is the asset's view point, none for
// an asset left out before the pass; `singleOf(index)` whether it stays
// single.
template<typename PointOf, typename SingleOf>
void formClusters(qsizetype count, const PointOf &pointOf, const SingleOf &singleOf,
                  bool clustering, const std::optional<QRectF> &viewport, ClusterScratch &scratch,
                  std::vector<int> &clusterOf)
{
    std::vector<FormingCluster> &forming = scratch.forming;
    ClusterGrid &grid = scratch.grid;
    NeighbourCache &neighbours = scratch.neighbours;
    ViewGrid &view = scratch.view;
    forming.clear();
    // A pass kept to a viewport files its clusters in a table of the
    // viewport's cells; any other in a hash of cells.
    const bool table = clustering && viewport && view.cover(*viewport);
    if (!table) {
        grid.clear();
        neighbours.clear();
    }
    clusterOf.assign(std::size_t(count), kNoCluster);
    for (qsizetype index = 0; index < count; ++index) {
        const std::optional<QPointF> found = pointOf(index);
        if (!found)
            continue;
        const QPointF point = *found;
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            continue;
        const bool single = singleOf(index);
        if (viewport && !single && !assetClusterViewportHolds(*viewport, point))
            continue;
        const Cell cell = cellOf(point);
        int joined = kNoCluster;
        std::int64_t inView = 0;
        if (clustering && !single) {
            const std::span<const Joinable> candidates = table
                ? view.candidates(inView = view.at(cell), forming)
                : neighbours.candidates(cell, grid, forming);
            for (const Joinable &candidate : candidates) {
                if (squaredDistance(candidate.anchor, point) <= kRadiusSquared) {
                    joined = candidate.cluster;
                    break;
                }
            }
        }
        if (joined != kNoCluster) {
            FormingCluster &cluster = forming[std::size_t(joined)];
            cluster.sum += point;
            ++cluster.size;
        } else {
            joined = int(forming.size());
            if (!table) {
                grid.add(cell, joined);
                neighbours.clusterStarted(cell);
            } else if (!single)
                view.add(inView, joined);
            forming.push_back({point, QPointF(), 1, !single});
        }
        clusterOf[std::size_t(index)] = joined;
    }
}

// The pass over the assets' records.
void formAssetClusters(const QList<LiveMapAsset> &assets, const AssetProjection &project,
                       const AssetClusterOptions &options, ClusterScratch &scratch,
                       std::vector<int> &clusterOf)
{
    formClusters(
        assets.size(),
        [&](qsizetype index) -> std::optional<QPointF> {
            prefetchAhead(assets, index);
            const LiveMapAsset &asset = assets[index];
            if (!asset.hasPosition())
                return std::nullopt;
            return project(asset);
        },
        [&](qsizetype index) { return isSingle(assets[index], options); }, options.clustering,
        options.viewport, scratch, clusterOf);
}

AssetClusterMembership membershipOf(const ClusterScratch &scratch, std::vector<int> clusterOf,
                                    AssetClusterMembership membership)
{
    membership.clusterOf = std::move(clusterOf);
    membership.clusters.clear();
    membership.clusters.reserve(scratch.forming.size());
    for (const FormingCluster &cluster : scratch.forming)
        membership.clusters.push_back({cluster.anchor,
                                       (cluster.anchor + cluster.sum) / double(cluster.size),
                                       int(cluster.size)});
    return membership;
}

} // namespace

QList<AssetCluster> clusterAssets(const QList<LiveMapAsset> &assets, const AssetProjection &project,
                                  const AssetClusterOptions &options)
{
    // The pass only assigns assets to clusters; the clusters' lists are
    // filled afterwards at their final sizes, since growing thousands of
    // lists asset by asset costs more than the whole pass.
    ScratchLease lease;
    ClusterScratch &scratch = *lease;
    std::vector<int> &clusterOf = scratch.clusterOf;
    formAssetClusters(assets, project, options, scratch, clusterOf);
    const std::vector<FormingCluster> &forming = scratch.forming;
    QList<AssetCluster> clusters;
    clusters.reserve(qsizetype(forming.size()));
    for (const FormingCluster &cluster : forming)
        clusters.append(AssetCluster(cluster.anchor, cluster.sum, cluster.size));
    AssetCluster *filled = clusters.data();
    for (qsizetype index = 0; index < assets.size(); ++index) {
        prefetchAhead(assets, index);
        const int cluster = clusterOf[std::size_t(index)];
        if (cluster != kNoCluster)
            filled[cluster].m_assets.append(assets[index]);
    }
    return clusters;
}

AssetClusterMembership clusterPointIndices(std::span<const QPointF> points,
                                           std::span<const std::uint8_t> single, bool clustering,
                                           const std::optional<QRectF> &viewport,
                                           AssetClusterMembership recycled)
{
    ScratchLease lease;
    std::vector<int> clusterOf = std::move(recycled.clusterOf);
    formClusters(
        qsizetype(points.size()),
        [&](qsizetype index) { return std::optional<QPointF>(points[std::size_t(index)]); },
        [&](qsizetype index) {
            return std::size_t(index) < single.size() && single[std::size_t(index)] != 0;
        },
        clustering, viewport, *lease, clusterOf);
    return membershipOf(*lease, std::move(clusterOf), std::move(recycled));
}
