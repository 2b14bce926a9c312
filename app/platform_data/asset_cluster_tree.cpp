/*
 * Files the finite points in a binary tree of boxes and keeps it current as single points move. A
 * place is the caller's index and a position is an index in the tree's order; m_order leads from
 * position to place, m_positionOf back. build() splits the points, lays them out by position and
 * then sums the boxes, and update() mends one path from leaf to root. Changes the tree cannot take
 * in place only set m_stale, and the caller builds again. places() turns a cluster's stretches of
 * positions back into places.
 */
#include "app/platform_data/asset_cluster_tree.h"
#include "app/platform_data/asset_cluster_tree_p.h"

#include <algorithm>
#include <cmath>

using namespace asset_cluster_tree_detail;

namespace {

// Moves taken before the tree is built again, as a share of its places.
constexpr qsizetype kMovesPerBuild = 2;
// Keeps small trees from going stale early: 1,000 places do so at move 1,025, 100,000 places at
// move 50,001.
constexpr qsizetype kLeastMovesPerBuild = 1024;

} // namespace

AssetClusterTree::AssetClusterTree()
    : m_order(std::make_shared<std::vector<std::uint32_t>>())
    , m_scratch(std::make_unique<Scratch>())
{ }

// Defined here, where Scratch and Node are complete types, as the header only declares them.
AssetClusterTree::~AssetClusterTree() = default;
// The source is left without order and scratch, and build() makes only the order anew, so assign a
// tree to it before using it again.
AssetClusterTree::AssetClusterTree(AssetClusterTree &&) noexcept = default;
AssetClusterTree &AssetClusterTree::operator=(AssetClusterTree &&) noexcept = default;

void AssetClusterTree::build(std::span<const QPointF> points, std::span<const std::uint8_t> kinds)
{
    m_size = qsizetype(points.size());
    m_moves = 0;
    m_stale = false;
    m_nodes.clear();
    m_totals.clear();
    m_positionOf.assign(points.size(), kNone);
    std::vector<std::uint32_t> indices;
    indices.reserve(points.size());
    for (std::size_t place = 0; place < points.size(); ++place) {
        if (std::isfinite(points[place].x()) && std::isfinite(points[place].y()))
            indices.push_back(std::uint32_t(place));
    }
    m_points.clear();
    m_kinds.clear();
    // Markers hold the order a pass told them their places in.
    m_order = std::make_shared<std::vector<std::uint32_t>>();
    // Without finite points there is no root node; every position is kNone, so update() returns
    // before it would walk from node 0.
    if (indices.empty())
        return;
    m_nodes.reserve(indices.size() / kLeafSize * 2 + 1);
    build(indices, 0, std::uint32_t(indices.size()), points);
    m_points.resize(indices.size());
    m_kinds.resize(indices.size());
    for (std::size_t position = 0; position < indices.size(); ++position) {
        const std::uint32_t place = indices[position];
        m_points[position] = points[place];
        // Kinds index arrays of kAssetClusterKinds entries, so 16 and above count as 15.
        m_kinds[position] = std::min<std::uint8_t>(kinds[place], kAssetClusterKinds - 1);
        m_positionOf[place] = std::uint32_t(position);
    }
    *m_order = std::move(indices);
    // Children follow their parents: totals from the last node back.
    for (std::size_t node = m_nodes.size(); node-- > 0;)
        total(std::uint32_t(node));
}

// Reorders indices from begin up to end, which must not be empty, and returns the node's index.
// The node is pushed before its children, which puts the first child at node + 1.
std::uint32_t AssetClusterTree::build(std::vector<std::uint32_t> &indices, std::uint32_t begin,
                                      std::uint32_t end, std::span<const QPointF> points)
{
    const auto node = std::uint32_t(m_nodes.size());
    Node made {};
    made.begin = begin;
    made.end = end;
    made.second = kNone;
    made.totals = kNone;
    made.left = made.right = points[indices[begin]].x();
    made.top = made.bottom = points[indices[begin]].y();
    for (std::uint32_t at = begin; at < end; ++at) {
        const QPointF point = points[indices[at]];
        made.left = std::min(made.left, point.x());
        made.right = std::max(made.right, point.x());
        made.top = std::min(made.top, point.y());
        made.bottom = std::max(made.bottom, point.y());
    }
    m_nodes.push_back(made);
    const auto first = indices.begin() + begin;
    const auto last = indices.begin() + end;
    if (end - begin <= kLeafSize) {
        // A leaf gives its points in place order.
        std::sort(first, last);
        m_nodes[node].minPlace = *first;
        m_nodes[node].maxPlace = *(last - 1);
        return node;
    }
    const bool across = made.right - made.left >= made.bottom - made.top;
    const std::uint32_t middle = begin + (end - begin) / 2;
    // Splits by count at the median, so even identical points end in leaves: 33 points give 16 and
    // 17. The place breaks ties, which leaves one possible split.
    std::nth_element(first, indices.begin() + middle, last, [&](std::uint32_t a, std::uint32_t b) {
        const double along = across ? points[a].x() : points[a].y();
        const double other = across ? points[b].x() : points[b].y();
        return along < other || (along == other && a < b);
    });
    build(indices, begin, middle, points);
    const std::uint32_t second = build(indices, middle, end, points);
    // Taken only now, since the calls above push to m_nodes and may move its storage.
    Node &built = m_nodes[node];
    built.second = second;
    built.totals = std::uint32_t(m_totals.size());
    // Only a slot: the sums need m_points, filled after the whole recursion.
    m_totals.emplace_back();
    built.minPlace = std::min(m_nodes[node + 1].minPlace, m_nodes[second].minPlace);
    built.maxPlace = std::max(m_nodes[node + 1].maxPlace, m_nodes[second].maxPlace);
    return node;
}

void AssetClusterTree::total(std::uint32_t node)
{
    const Node &at = m_nodes[node];
    if (at.isLeaf())
        return;
    Totals totals;
    addTotals(node + 1, totals);
    addTotals(at.second, totals);
    m_totals[at.totals] = totals;
}

// A leaf stores no totals, so its points are added one by one; an inner node's must be up to date
// already.
void AssetClusterTree::addTotals(std::uint32_t node, Totals &into) const
{
    const Node &at = m_nodes[node];
    if (!at.isLeaf()) {
        into.add(m_totals[at.totals]);
        return;
    }
    for (std::uint32_t position = at.begin; position < at.end; ++position)
        into.add(m_points[position], m_kinds[position], (*m_order)[position]);
}

void AssetClusterTree::pathTo(std::uint32_t position, std::vector<std::uint32_t> &path) const
{
    path.clear();
    for (std::uint32_t node = 0;;) {
        path.push_back(node);
        const Node &at = m_nodes[node];
        if (at.isLeaf())
            return;
        // The first child's end is where the second begins: with 33 points, position 16 goes to
        // the second.
        node = position < m_nodes[node + 1].end ? node + 1 : at.second;
    }
}

QPointF AssetClusterTree::point(qsizetype place) const
{
    const std::uint32_t position = m_positionOf[std::size_t(place)];
    return position == kNone ? QPointF(qQNaN(), qQNaN()) : m_points[position];
}

std::uint8_t AssetClusterTree::kind(qsizetype place) const
{
    const std::uint32_t position = m_positionOf[std::size_t(place)];
    // 0 is also a real kind; holds() tells the two apart.
    return position == kNone ? 0 : m_kinds[position];
}

void AssetClusterTree::update(qsizetype place, QPointF point, std::uint8_t kind)
{
    if (place < 0 || place >= m_size) {
        m_stale = true;
        return;
    }
    kind = std::min<std::uint8_t>(kind, kAssetClusterKinds - 1);
    const std::uint32_t position = m_positionOf[std::size_t(place)];
    const bool finite = std::isfinite(point.x()) && std::isfinite(point.y());
    if (position == kNone || !finite) {
        // The tree can neither take in nor drop a point, so either change makes it stale; a place
        // that stays non-finite changes nothing.
        m_stale = m_stale || position != kNone || finite;
        return;
    }
    const QPointF was = m_points[position];
    const std::uint8_t wasKind = m_kinds[position];
    // QPointF compares approximately, so a tiny shift counts as no move and keeps the stored
    // point.
    if (was == point && wasKind == kind)
        return;
    // Stored before the walk, because addTotals() reads a leaf's points and kinds from here.
    m_points[position] = point;
    m_kinds[position] = kind;
    std::vector<std::uint32_t> &path = m_scratch->path;
    pathTo(position, path);
    // From the leaf up, so that a first place sought again is sought in
    // totals already brought up to date.
    for (auto up = path.rbegin(); up != path.rend(); ++up) {
        Node &node = m_nodes[*up];
        // Boxes never shrink here: they still hold all their points, but more loosely until the
        // next build.
        node.left = std::min(node.left, point.x());
        node.right = std::max(node.right, point.x());
        node.top = std::min(node.top, point.y());
        node.bottom = std::max(node.bottom, point.y());
        if (node.isLeaf())
            continue;
        Totals &totals = m_totals[node.totals];
        totals.sumX += point.x() - was.x();
        totals.sumY += point.y() - was.y();
        if (kind == wasKind)
            continue;
        --totals.counts[wasKind];
        ++totals.counts[kind];
        totals.firsts[kind] = std::min(totals.firsts[kind], std::uint32_t(place));
        // A minimum cannot be subtracted from. If places 3 and 8 are of kind 2 and 3 changes kind,
        // the children are asked again and give 8.
        if (totals.firsts[wasKind] == std::uint32_t(place)) {
            Totals children;
            addTotals(*up + 1, children);
            addTotals(node.second, children);
            totals.firsts[wasKind] = children.firsts[wasKind];
        }
    }
    if (++m_moves > std::max(kLeastMovesPerBuild, m_size / kMovesPerBuild))
        m_stale = true;
}

// Needs the pieces of the cluster's own pass. They share ownership of their order, and build()
// makes a new one, so they stay readable after it.
std::vector<qsizetype> AssetClusterTreeCluster::places(const AssetClusterPieces &pieces) const
{
    std::vector<qsizetype> places;
    places.reserve(std::size_t(size));
    for (std::uint32_t index = stretchesFrom; index < stretchesTo; ++index) {
        const auto [from, to] = pieces.stretches[index];
        for (std::uint32_t position = from; position < to; ++position)
            places.push_back((*pieces.order)[position]);
    }
    // Positions follow the boxes, so places come out ascending only within a leaf.
    std::sort(places.begin(), places.end());
    return places;
}
