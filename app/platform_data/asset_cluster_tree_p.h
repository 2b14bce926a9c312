#pragma once

// What the tree and its pass share: the tree's nodes and totals, and the
// scratch a pass keeps in the tree between passes with what it holds.

#include "app/platform_data/asset_cluster_p.h"
#include "app/platform_data/asset_cluster_tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace asset_cluster_tree_detail {

// A leaf's points fill the bits of a word: half the nodes of leaves of 16,
// whose views and totals a pass over a large fleet reads from memory more
// often than the points it then looks at one by one.
constexpr std::uint32_t kLeafSize = 32;

// A box in view pixels.
struct Box
{
    double left;
    double top;
    double right;
    double bottom;
};

// Where the points lie that look at a cluster in a cell, the nine cells
// around them holding it; right and bottom edges outside. A point or a box
// is told by comparisons, without the divisions of its cells.
struct Around
{
    double left;
    double top;
    double right;
    double bottom;

    static Around of(asset_cluster_detail::Cell cell)
    {
        using asset_cluster_detail::firstOfCell;
        return {firstOfCell(cell.column - 1), firstOfCell(cell.row - 1),
                firstOfCell(cell.column + 2), firstOfCell(cell.row + 2)};
    }
    // Without branches: the points of a box across a reach go either way.
    bool holds(QPointF point) const
    {
        return (point.x() >= left) & (point.x() < right) & (point.y() >= top)
            & (point.y() < bottom);
    }
    // Whether every point of `box` would look at the cluster.
    bool holds(const Box &box) const
    {
        return box.left >= left && box.right < right && box.top >= top && box.bottom < bottom;
    }
};

// What a pass knows of a node: whether its points lie in the viewport, and
// the first place in it still to be looked at. Its box in view pixels is
// made again from the node's bounds where it is asked for: a few products
// cost less than the cache lines a box kept here would fill, and a pass
// over a large fleet waits on those lines more than on anything else.
struct NodeView
{
    // The move to another copy of the world, when all its points take the
    // same one (`uniform`).
    double move;
    std::uint32_t key;
    // A leaf's points still to be looked at, by bit, once it is keyed: not
    // single, kept by the viewport and reached by no cluster yet. A word
    // here rather than a mark per position: a leaf that cluster after
    // cluster reaches looks again only at its open points, and marks none
    // in memory.
    std::uint32_t open;
    std::uint32_t stamp = 0;
    // 0 outside the viewport, 1 across its edge, 2 inside.
    std::uint8_t state;
    bool uniform;
    bool singles;
    bool keyed;
};

constexpr std::uint8_t kOutside = 0;
constexpr std::uint8_t kAcross = 1;
constexpr std::uint8_t kInside = 2;

struct Anchor
{
    QPointF point;
    Around around;
    std::uint32_t place;
    std::uint32_t position;
};

// A cluster as the pass fills it.
struct Forming
{
    double sumX = 0;
    double sumY = 0;
    int size = 0;
    std::array<int, kAssetClusterKinds> counts {};
    std::array<qsizetype, kAssetClusterKinds> firsts;
    // Its last stretch, to run on into.
    std::uint32_t lastStretch;
};

struct Stretch
{
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t cluster;
};

} // namespace asset_cluster_tree_detail

struct AssetClusterTree::Node
{
    // The bounds of its points at zoom 0; they grow as points move.
    double left;
    double top;
    double right;
    double bottom;
    // Its points' positions in the order.
    std::uint32_t begin;
    std::uint32_t end;
    // The second child (the first follows the node), or kNone for a leaf.
    std::uint32_t second = kNone;
    // Its totals, kNone for a leaf (whose few points are counted when asked).
    std::uint32_t totals = kNone;
    std::uint32_t minPlace;
    std::uint32_t maxPlace;

    bool isLeaf() const { return second == kNone; }
};

struct AssetClusterTree::Totals
{
    double sumX = 0;
    double sumY = 0;
    std::array<int, kAssetClusterKinds> counts {};
    std::array<std::uint32_t, kAssetClusterKinds> firsts;

    Totals() { firsts.fill(kNone); }

    void add(const Totals &other)
    {
        sumX += other.sumX;
        sumY += other.sumY;
        for (int kind = 0; kind < kAssetClusterKinds; ++kind) {
            counts[std::size_t(kind)] += other.counts[std::size_t(kind)];
            firsts[std::size_t(kind)]
                = std::min(firsts[std::size_t(kind)], other.firsts[std::size_t(kind)]);
        }
    }
    void add(QPointF point, std::uint8_t kind, std::uint32_t place)
    {
        sumX += point.x();
        sumY += point.y();
        ++counts[kind];
        firsts[kind] = std::min(firsts[kind], place);
    }
};

struct AssetClusterTree::Scratch
{
    std::vector<asset_cluster_tree_detail::NodeView> views;
    std::uint32_t stamp = 0;
    std::vector<std::uint8_t> singleAt;
    std::vector<std::uint32_t> path;
    std::vector<asset_cluster_tree_detail::Anchor> anchors;
    asset_cluster_detail::ClusterGrid grid;
    std::vector<std::uint32_t> candidates;
    std::vector<asset_cluster_tree_detail::Forming> forming;
    std::vector<asset_cluster_tree_detail::Stretch> stretches;
    std::vector<std::uint32_t> singles;
    std::vector<std::uint32_t> kept;
    std::vector<std::uint32_t> bucketStarts;
};
