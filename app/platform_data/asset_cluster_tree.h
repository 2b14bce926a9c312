#pragma once

#include "app/platform_data/asset_cluster.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// How many kinds of point a tree tells apart (what a cluster's look counts:
// the sixteen statuses).
inline constexpr int kAssetClusterKinds = 16;

// Where a point at zoom 0 shows in a view: scaled, moved by the view's
// origin and, from a quarter of a world away from the view's middle on,
// moved by the whole worlds that bring it nearest the middle, as the copy
// of the world beside the view's would show it.
class AssetClusterProjection
{
public:
    AssetClusterProjection(QPointF origin, double scale, double worldWidth, double viewMiddle)
        : m_origin(origin)
        , m_scale(scale)
        , m_world(worldWidth)
        , m_middle(viewMiddle)
    { }

    QPointF operator()(QPointF zoomZeroPixel) const
    {
        QPointF view = unmoved(zoomZeroPixel);
        const double fromMiddle = view.x() - m_middle;
        if (!(std::abs(fromMiddle) < m_world / 4))
            view.rx() -= std::round(fromMiddle / m_world) * m_world;
        return view;
    }

    // Before the move to another copy of the world.
    QPointF unmoved(QPointF zoomZeroPixel) const { return zoomZeroPixel * m_scale - m_origin; }
    // How far operator() moves a point whose unmoved x is `x`: it never
    // falls as x grows, so points between two that move alike move alike.
    double moveOf(double x) const
    {
        const double fromMiddle = x - m_middle;
        // Well within half a world of the middle the rounding gives none:
        // most boxes of a pass ask, and the rounding is a library call.
        if (std::abs(fromMiddle) < m_world / 4)
            return 0;
        return std::round(fromMiddle / m_world) * m_world;
    }
    double scale() const { return m_scale; }
    QPointF origin() const { return m_origin; }

private:
    QPointF m_origin;
    double m_scale;
    double m_world;
    double m_middle;
};

// The places of a pass's clusters: stretches of the tree's order of
// places, each cluster's stretches one after another. Shared by what a
// pass made, so that a cluster of thousands costs a few stretches.
struct AssetClusterPieces
{
    std::shared_ptr<const std::vector<std::uint32_t>> order;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stretches;
};

// One cluster as clusterPointIndices() makes it, with what its look needs.
struct AssetClusterTreeCluster
{
    // The place of its first point.
    qsizetype first = 0;
    QPointF anchor;
    // The mean point, to within rounding (the sum is taken in another
    // order than one point after the other).
    QPointF centre;
    int size = 0;
    // Points of each kind, and the place of the first of each.
    std::array<int, kAssetClusterKinds> kindCounts {};
    std::array<qsizetype, kAssetClusterKinds> kindFirsts;
    // Its stretches in the pieces.
    std::uint32_t stretchesFrom = 0;
    std::uint32_t stretchesTo = 0;

    // Its places, ascending.
    std::vector<qsizetype> places(const AssetClusterPieces &pieces) const;
    // A point that stays a marker of its own; its stretches are the caller's.
    static AssetClusterTreeCluster single(qsizetype place, QPointF anchor, std::uint8_t kind)
    {
        AssetClusterTreeCluster cluster {place, anchor, anchor, 1};
        cluster.kindCounts[kind] = 1;
        cluster.kindFirsts.fill(std::numeric_limits<qsizetype>::max());
        cluster.kindFirsts[kind] = place;
        return cluster;
    }
};

struct AssetClusterTreePass
{
    // In the order clusterPointIndices() starts them.
    std::vector<AssetClusterTreeCluster> clusters;
    std::shared_ptr<AssetClusterPieces> pieces;
};

// Points at zoom 0 by place, each of a kind, filed in a tree of boxes that
// keeps per box its count, the sum of its points and its kinds with their
// first places: clusterPointIndices()'s pass over the places of the list
// for one camera, made box by box. A box wholly within the reach of the
// cluster its points would each join goes to it whole; only boxes across
// the edge of a cluster's reach are looked into point by point. Zoomed out
// over a fleet of 100,000 that is a few thousand boxes and points, not the
// fleet.
class AssetClusterTree
{
public:
    AssetClusterTree();
    ~AssetClusterTree();
    AssetClusterTree(AssetClusterTree &&) noexcept;
    AssetClusterTree &operator=(AssetClusterTree &&) noexcept;

    // Point i stands for place i; non-finite points are left out, as the
    // pass leaves them out. Kinds are below kAssetClusterKinds.
    void build(std::span<const QPointF> points, std::span<const std::uint8_t> kinds);
    // The places it was built for.
    qsizetype size() const { return m_size; }
    bool holds(qsizetype place) const { return m_positionOf[std::size_t(place)] != kNone; }
    QPointF point(qsizetype place) const;
    std::uint8_t kind(qsizetype place) const;
    // The place moved to `point` and shows `kind`. A finite point moves
    // within the tree, whose boxes grow to hold it; the tree wants building
    // again (wantsBuilding()) once it took many moves, or a point that was
    // or becomes non-finite.
    void update(qsizetype place, QPointF point, std::uint8_t kind);
    bool wantsBuilding() const { return m_stale; }

    // What clusterPointIndices() of the tree's points, projected by
    // `projection`, gives with `clustering` and `viewport`, the places
    // `single` (ascending) staying single, told per cluster with its
    // places. Made in the storage of `recycled`.
    AssetClusterTreePass cluster(const AssetClusterProjection &projection, bool clustering,
                                 const std::optional<QRectF> &viewport,
                                 std::span<const qsizetype> single,
                                 AssetClusterTreePass recycled = {});

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    struct Node;
    struct Totals;
    struct Scratch;
    class Pass;

    std::uint32_t build(std::vector<std::uint32_t> &indices, std::uint32_t begin, std::uint32_t end,
                        std::span<const QPointF> points);
    void total(std::uint32_t node);
    Totals &totalsOf(std::uint32_t node);
    // Adds the node's points to `into`.
    void addTotals(std::uint32_t node, Totals &into) const;
    // The nodes from the root to the leaf that holds `position`.
    void pathTo(std::uint32_t position, std::vector<std::uint32_t> &path) const;

    qsizetype m_size = 0;
    // Per node, in depth-first order: a node's points lie together.
    std::vector<Node> m_nodes;
    // Per node with children.
    std::vector<Totals> m_totals;
    // The points in the order of the nodes.
    std::vector<QPointF> m_points;
    std::vector<std::uint8_t> m_kinds;
    std::shared_ptr<std::vector<std::uint32_t>> m_order;
    // Per place: its position in the order, or kNone.
    std::vector<std::uint32_t> m_positionOf;
    qsizetype m_moves = 0;
    bool m_stale = false;
    std::unique_ptr<Scratch> m_scratch;
};
