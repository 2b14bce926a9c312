#pragma once

// What the clustering passes share: cells of the clustering radius in view
// pixels and the grid that files clusters by cell.

#include "app/platform_data/asset_cluster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace asset_cluster_detail {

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

[[gnu::always_inline]] inline Cell cellOf(QPointF point)
{
    const auto index = [](double coordinate) {
        const double cells = coordinate / kCellSize;
        // Within the limit the truncation, one down for negative fractions,
        // is the floor: without a call to the library's.
        if (std::abs(cells) < kCellLimit) {
            const auto truncated = std::int64_t(cells);
            return truncated - std::int64_t(double(truncated) > cells);
        }
        return std::int64_t(std::clamp(std::floor(cells), -kCellLimit, kCellLimit));
    };
    return {index(point.x()), index(point.y())};
}

// The least coordinate whose cell index (cellOf()'s) is at least `index`,
// infinite when none or every coordinate is: an index is at least `index`
// exactly from it on, since the index never falls as the coordinate grows.
// Tells a coordinate's cell apart with one comparison instead of a division.
inline double firstOfCell(std::int64_t index)
{
    const auto indexOf = [](double coordinate) { return cellOf({coordinate, 0}).column; };
    if (double(index) > kCellLimit)
        return std::numeric_limits<double>::infinity();
    if (double(index) <= -kCellLimit)
        return -std::numeric_limits<double>::infinity();
    double first = double(index) * kCellSize;
    while (indexOf(first) < index)
        first = std::nextafter(first, std::numeric_limits<double>::infinity());
    for (double lower = std::nextafter(first, -std::numeric_limits<double>::infinity());
         indexOf(lower) >= index;
         lower = std::nextafter(lower, -std::numeric_limits<double>::infinity()))
        first = lower;
    return first;
}

inline std::size_t cellHash(Cell cell)
{
    const auto mixed = std::uint64_t(cell.column) * 0x9E3779B97F4A7C15ull
        ^ std::uint64_t(cell.row) * 0xC2B2AE3D27D4EB4Full;
    return std::size_t(mixed ^ (mixed >> 29));
}

// Each cell's clusters as a chain through `next`, newest first. Open
// addressing over one flat table: a fleet-sized pass makes one allocation
// instead of one per cell.
class ClusterGrid
{
public:
    // Sized for a few clusters and grown with them: a zoomed-out fleet
    // makes few, and a small table stays in the cache.
    ClusterGrid()
        : m_slots(kInitialSlots)
        , m_mask(kInitialSlots - 1)
    { }

    // Empty again, back at its first size, keeping its memory where it can.
    void clear()
    {
        if (m_slots.size() == kInitialSlots)
            std::fill(m_slots.begin(), m_slots.end(), Slot {});
        else
            m_slots.assign(kInitialSlots, Slot {});
        m_mask = kInitialSlots - 1;
        m_used = 0;
        m_next.clear();
    }

    int newest(Cell cell) const
    {
        for (std::size_t at = cellHash(cell) & m_mask;; at = (at + 1) & m_mask) {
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
        std::size_t at = cellHash(cell) & m_mask;
        while (m_slots[at].newest != kNoCluster && !(m_slots[at].cell == cell))
            at = (at + 1) & m_mask;
        Slot &slot = m_slots[at];
        if (slot.newest == kNoCluster)
            ++m_used;
        m_next.push_back(slot.newest);
        slot.cell = cell;
        slot.newest = cluster;
    }

private:
    static constexpr std::size_t kInitialSlots = 256;

    struct Slot
    {
        Cell cell {0, 0};
        int newest = kNoCluster;
    };

    void growIfFull()
    {
        if (m_used * 2 < m_slots.size())
            return;
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.newest == kNoCluster)
                continue;
            std::size_t at = cellHash(slot.cell) & m_mask;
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

inline double squaredDistance(QPointF a, QPointF b)
{
    const QPointF delta = a - b;
    return delta.x() * delta.x() + delta.y() * delta.y();
}

} // namespace asset_cluster_detail
