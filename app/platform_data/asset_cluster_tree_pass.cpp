#include "app/platform_data/asset_cluster_tree_p.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace asset_cluster_detail;
using namespace asset_cluster_tree_detail;

namespace {

// Boxes up to this side in view pixels gather the clusters that reach
// them; larger ones cannot lie within one cluster's reach anyway.
constexpr double kGatherSide = 150;

// The smallest and the largest squared distance from `point` to a point in
// `box`, each computed as squaredDistance() computes it: rounding never
// reverses an order, so no point of the box lies nearer or further.
// Inline: most calls are from the pass's loops over candidates.
[[gnu::always_inline]] inline double nearestSquared(QPointF point, const Box &box)
{
    // Beyond an edge the difference to it, whose sign squaring drops, else
    // none. Not as a maximum with zero: the compiler branches around the
    // square on that, and boxes across a reach go either way. Half the sum
    // with its magnitude is exactly the difference or zero.
    const auto along = [](double at, double low, double high) {
        const double beyond = std::max(low - at, at - high);
        return (beyond + std::abs(beyond)) * 0.5;
    };
    const double dx = along(point.x(), box.left, box.right);
    const double dy = along(point.y(), box.top, box.bottom);
    return dx * dx + dy * dy;
}

[[gnu::always_inline]] inline double furthestSquared(QPointF point, const Box &box)
{
    const double dx = std::max(std::abs(point.x() - box.left), std::abs(point.x() - box.right));
    const double dy = std::max(std::abs(point.y() - box.top), std::abs(point.y() - box.bottom));
    return dx * dx + dy * dy;
}

std::int64_t columnOf(double x)
{
    return cellOf({x, 0}).column;
}

std::int64_t rowOf(double y)
{
    return cellOf({0, y}).row;
}

// A leaf's points in view pixels by bit. Uninitialised, unlike an array
// of QPointF, which a leaf would first fill with zeros on every visit.
struct LeafPoints
{
    std::array<double, kLeafSize> x;
    std::array<double, kLeafSize> y;

    QPointF operator[](std::uint32_t bit) const { return {x[bit], y[bit]}; }
    void set(std::uint32_t bit, QPointF point)
    {
        x[bit] = point.x();
        y[bit] = point.y();
    }
    // Past a leaf of an odd count, so that points are told two at a time.
    void pad(std::uint32_t count)
    {
        if (count % 2 != 0 && count < kLeafSize)
            set(count, {});
    }
};

} // namespace

// One pass of cluster().
class AssetClusterTree::Pass
{
public:
    Pass(AssetClusterTree &tree, const AssetClusterProjection &projection,
         const std::optional<QRectF> &viewport)
        : m_tree(tree)
        , m_nodes(tree.m_nodes)
        , m_scratch(*tree.m_scratch)
        , m_views(m_scratch.views)
        , m_projection(projection)
        , m_viewport(viewport)
    {
        m_views.resize(m_nodes.size());
        if (++m_scratch.stamp == 0) {
            for (NodeView &view : m_views)
                view.stamp = 0;
            m_scratch.stamp = 1;
        }
        m_stamp = m_scratch.stamp;
        m_scratch.singleAt.resize(tree.m_points.size());
    }

    // The singles' positions, marked on the way to them.
    void markSingles(std::span<const qsizetype> single)
    {
        std::vector<std::uint32_t> &singles = m_scratch.singles;
        singles.clear();
        for (qsizetype place : single) {
            if (place < 0 || place >= m_tree.m_size)
                continue;
            const std::uint32_t position = m_tree.m_positionOf[std::size_t(place)];
            if (position == kNone || (!singles.empty() && singles.back() == position))
                continue;
            singles.push_back(position);
            m_scratch.singleAt[position] = 1;
            std::uint8_t state = kAcross;
            for (std::uint32_t node = 0;;) {
                NodeView &view = touch(node, state);
                view.singles = true;
                state = view.state;
                const Node &at = m_nodes[node];
                if (at.isLeaf())
                    break;
                node = position < m_nodes[node + 1].end ? node + 1 : at.second;
            }
        }
    }

    void unmarkSingles()
    {
        for (std::uint32_t position : m_scratch.singles)
            m_scratch.singleAt[position] = 0;
    }

    QPointF viewPoint(std::uint32_t position) const
    {
        return m_projection(m_tree.m_points[position]);
    }
    // The same for a point of the node `view` tells of: when its points all
    // take one move, that move, without the test for each point's.
    QPointF viewPoint(const NodeView &view, std::uint32_t position) const
    {
        if (!view.uniform)
            return viewPoint(position);
        return m_projection.unmoved(m_tree.m_points[position]) - QPointF(view.move, 0);
    }
    std::uint32_t placeAt(std::uint32_t position) const { return (*m_tree.m_order)[position]; }
    // Only a node on the way to a single looks at the singles' marks: the
    // others' would each be a load from memory for nothing.
    bool isSingle(const NodeView &view, std::uint32_t position) const
    {
        return view.singles && m_scratch.singleAt[position];
    }
    // Asks the memory for a node and what the pass knows of it while its
    // sibling is looked into: the second child lies past the first's whole
    // subtree.
    void prefetchNode(std::uint32_t node) const
    {
        const auto *at = reinterpret_cast<const char *>(&m_nodes[node]);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof(Node) - 1);
        const auto *view = reinterpret_cast<const char *>(&m_views[node]);
        __builtin_prefetch(view);
        __builtin_prefetch(view + sizeof(NodeView) - 1);
    }

    // Inline: most calls find the node already looked at in this pass.
    [[gnu::always_inline]] NodeView &touch(std::uint32_t node, std::uint8_t parentState)
    {
        NodeView &view = m_views[node];
        if (view.stamp == m_stamp)
            return view;
        return touchAnew(node, parentState, view);
    }

    [[gnu::noinline]] NodeView &touchAnew(std::uint32_t node, std::uint8_t parentState,
                                          NodeView &view)
    {
        const Node &at = m_nodes[node];
        view.stamp = m_stamp;
        view.keyed = false;
        view.singles = false;
        view.open = 0;
        const QPointF low = m_projection.unmoved({at.left, at.top});
        const QPointF high = m_projection.unmoved({at.right, at.bottom});
        const double lowMove = m_projection.moveOf(low.x());
        view.uniform = lowMove == m_projection.moveOf(high.x());
        view.move = lowMove;
        view.state = parentState == kInside ? kInside : stateOf(at, view);
        return view;
    }

    // The node's box in view pixels, moved by the view's move.
    [[gnu::always_inline]] Box boxOf(const Node &at, const NodeView &view) const
    {
        const QPointF low = m_projection.unmoved({at.left, at.top});
        const QPointF high = m_projection.unmoved({at.right, at.bottom});
        return {low.x() - view.move, low.y(), high.x() - view.move, high.y()};
    }

    // The first place still to be looked at in the node, kNone for none.
    [[gnu::always_inline]] std::uint32_t key(std::uint32_t node, std::uint8_t parentState)
    {
        NodeView &view = touch(node, parentState);
        if (view.keyed)
            return view.key;
        return keyAnew(node, view);
    }

    [[gnu::noinline]] std::uint32_t keyAnew(std::uint32_t node, NodeView &view)
    {
        view.keyed = true;
        view.key = firstKey(node, view);
        return view.key;
    }

    // The anchors in place order: a point that no cluster before it
    // reaches starts one. A new cluster marks what it reaches: boxes wholly
    // are done with, points of the boxes across its edge one by one; so the
    // first place left is always a new cluster's.
    void findAnchors()
    {
        std::vector<Anchor> &anchors = m_scratch.anchors;
        anchors.clear();
        m_scratch.grid.clear();
        while (key(0, kAcross) != kNone) {
            std::uint32_t node = 0;
            while (!m_nodes[node].isLeaf()) {
                const std::uint8_t state = m_views[node].state;
                const std::uint32_t first = key(node + 1, state);
                const std::uint32_t second = key(m_nodes[node].second, state);
                node = first <= second ? node + 1 : m_nodes[node].second;
            }
            NodeView &leaf = m_views[node];
            const std::uint32_t position
                = m_nodes[node].begin + std::uint32_t(std::countr_zero(leaf.open));
            const QPointF point = viewPoint(position);
            Q_ASSERT(!reached(point));
            leaf.open &= leaf.open - 1;
            leaf.key = nextKey(node, leaf);
            const Cell cell = cellOf(point);
            m_scratch.grid.add(cell, int(anchors.size()));
            anchors.push_back({point, Around::of(cell), placeAt(position), position});
            // The prune looks into every node on the way to the new
            // cluster's leaf, which holds its point, and keys each anew
            // after its children.
            prune(0, kAcross, anchors.back());
        }
    }

    // Each point to the first cluster in scan order that reaches it:
    // boxes that one cluster reaches wholly, with no cluster before it
    // in scan order reaching into them, go to it whole.
    void join()
    {
        const std::vector<Anchor> &anchors = m_scratch.anchors;
        m_scratch.forming.assign(anchors.size(), Forming {});
        for (Forming &forming : m_scratch.forming) {
            forming.firsts.fill(std::numeric_limits<qsizetype>::max());
            forming.lastStretch = kNone;
        }
        m_scratch.stretches.clear();
        m_scratch.candidates.clear();
        visit(0, kAcross, false, 0, 0);
    }

    // Every point kept by the viewport, each its own cluster, by position.
    void keepAll(std::uint32_t node, std::uint8_t parentState)
    {
        const NodeView &view = touch(node, parentState);
        if (view.state == kOutside)
            return;
        const Node &at = m_nodes[node];
        if (!at.isLeaf()) {
            keepAll(node + 1, view.state);
            keepAll(at.second, view.state);
            return;
        }
        for (std::uint32_t position = at.begin; position < at.end; ++position) {
            if (!isSingle(view, position)
                && (view.state == kInside || keeps(viewPoint(view, position))))
                m_scratch.kept.push_back(position);
        }
    }

private:
    bool keeps(QPointF point) const
    {
        return !m_viewport || assetClusterViewportHolds(*m_viewport, point);
    }

    std::uint8_t stateOf(const Node &at, const NodeView &view) const
    {
        if (!m_viewport)
            return view.uniform ? kInside : kAcross;
        if (!view.uniform)
            return kAcross;
        const Box box = boxOf(at, view);
        const QRectF &area = *m_viewport;
        if (box.right < area.left() || box.left >= area.right() || box.bottom < area.top()
            || box.top >= area.bottom())
            return kOutside;
        if (box.left >= area.left() && box.right < area.right() && box.top >= area.top()
            && box.bottom < area.bottom())
            return kInside;
        return kAcross;
    }

    std::uint32_t firstKey(std::uint32_t node, NodeView &view)
    {
        if (view.state == kOutside)
            return kNone;
        const Node &at = m_nodes[node];
        if (at.isLeaf()) {
            view.open = openPoints(at, view);
            return nextKey(node, view);
        }
        if (view.state == kInside && !view.singles)
            return at.minPlace;
        const std::uint8_t state = view.state;
        return std::min(key(node + 1, state), key(at.second, state));
    }

    // The leaf's points that are neither single nor left out by the viewport.
    std::uint32_t openPoints(const Node &at, const NodeView &view) const
    {
        static_assert(kLeafSize <= 32, "a leaf's points are told by the bits of a word");
        const std::uint32_t count = at.end - at.begin;
        if (view.state == kInside && !view.singles)
            return std::uint32_t((std::uint64_t(1) << count) - 1);
        std::uint32_t open = 0;
        for (std::uint32_t bit = 0; bit < count; ++bit) {
            const std::uint32_t position = at.begin + bit;
            if (isSingle(view, position))
                continue;
            if (view.state == kInside || keeps(viewPoint(view, position)))
                open |= std::uint32_t(1) << bit;
        }
        return open;
    }

    // The place of the leaf's first open point; kNone for none.
    std::uint32_t nextKey(std::uint32_t node, const NodeView &view) const
    {
        if (view.open == 0)
            return kNone;
        return placeAt(m_nodes[node].begin + std::uint32_t(std::countr_zero(view.open)));
    }

    void rekey(std::uint32_t node)
    {
        NodeView &view = m_views[node];
        if (view.key == kNone)
            return;
        view.key = std::min(key(node + 1, view.state), key(m_nodes[node].second, view.state));
    }

    // Whether a cluster started so far reaches `point`, as the one-pass
    // clustering looks: in the nine cells around it.
    bool reached(QPointF point) const
    {
        const Cell cell = cellOf(point);
        const std::vector<Anchor> &anchors = m_scratch.anchors;
        for (std::int64_t column = cell.column - 1; column <= cell.column + 1; ++column) {
            for (std::int64_t row = cell.row - 1; row <= cell.row + 1; ++row) {
                for (int at = m_scratch.grid.newest({column, row}); at != kNoCluster;
                     at = m_scratch.grid.next(at)) {
                    if (squaredDistance(anchors[std::size_t(at)].point, point) <= kRadiusSquared)
                        return true;
                }
            }
        }
        return false;
    }

    // Whether the cluster reaches the point as the one-pass clustering
    // finds it, with no branch to mispredict.
    static bool reaches(const Anchor &anchor, QPointF point)
    {
        return (squaredDistance(anchor.point, point) <= kRadiusSquared)
            & anchor.around.holds(point);
    }

    // By bit, the points from `first` to before `last` that the cluster
    // reaches, and maybe the one after them (the caller's mask drops it):
    // two at a time where the processor can, the same sums and comparisons
    // as reaches() in each lane. A leaf's points along a cluster's edge are
    // most of what the join tells one by one.
    static std::uint32_t reachedAmong(const Anchor &anchor, const LeafPoints &points,
                                      std::uint32_t first, std::uint32_t last)
    {
        std::uint32_t reached = 0;
#if defined(__SSE2__)
        const __m128d anchorX = _mm_set1_pd(anchor.point.x());
        const __m128d anchorY = _mm_set1_pd(anchor.point.y());
        const __m128d radius = _mm_set1_pd(kRadiusSquared);
        const __m128d left = _mm_set1_pd(anchor.around.left);
        const __m128d right = _mm_set1_pd(anchor.around.right);
        const __m128d top = _mm_set1_pd(anchor.around.top);
        const __m128d bottom = _mm_set1_pd(anchor.around.bottom);
        for (std::uint32_t bit = first & ~std::uint32_t(1); bit < last; bit += 2) {
            const __m128d x = _mm_loadu_pd(points.x.data() + bit);
            const __m128d y = _mm_loadu_pd(points.y.data() + bit);
            const __m128d dx = _mm_sub_pd(anchorX, x);
            const __m128d dy = _mm_sub_pd(anchorY, y);
            const __m128d squared = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
            __m128d holds = _mm_cmple_pd(squared, radius);
            holds = _mm_and_pd(holds, _mm_cmpge_pd(x, left));
            holds = _mm_and_pd(holds, _mm_cmplt_pd(x, right));
            holds = _mm_and_pd(holds, _mm_cmpge_pd(y, top));
            holds = _mm_and_pd(holds, _mm_cmplt_pd(y, bottom));
            reached |= std::uint32_t(_mm_movemask_pd(holds)) << bit;
        }
#else
        for (std::uint32_t bit = first; bit < last; ++bit)
            reached |= std::uint32_t(reaches(anchor, points[bit])) << bit;
#endif
        return reached;
    }

    // A new cluster: what it reaches has nothing left to start one, since
    // every place still to be looked at comes after its own. Inline: most
    // nodes asked are done with or out of reach.
    [[gnu::always_inline]] void prune(std::uint32_t node, std::uint8_t parentState,
                                      const Anchor &anchor)
    {
        if (key(node, parentState) == kNone)
            return;
        NodeView &view = m_views[node];
        Box box {};
        if (view.uniform) {
            box = boxOf(m_nodes[node], view);
            if (nearestSquared(anchor.point, box) > kRadiusSquared)
                return;
        }
        pruneWithin(node, view, anchor, box);
    }

    // `box` is the node's when it is uniform.
    [[gnu::noinline]] void pruneWithin(std::uint32_t node, NodeView &view, const Anchor &anchor,
                                       const Box &box)
    {
        const Node &at = m_nodes[node];
        if (view.uniform) {
            if (furthestSquared(anchor.point, box) <= kRadiusSquared && anchor.around.holds(box)) {
                view.key = kNone;
                return;
            }
        }
        if (at.isLeaf()) {
            markReached(node, view, anchor);
            return;
        }
        prefetchNode(at.second);
        prune(node + 1, view.state, anchor);
        prune(at.second, view.state, anchor);
        rekey(node);
    }

    // The leaf's points still to be looked at that `anchor` reaches, as
    // the one-pass clustering would find it from each.
    void markReached(std::uint32_t node, NodeView &view, const Anchor &anchor)
    {
        const Node &at = m_nodes[node];
        std::uint32_t reached = 0;
        for (std::uint32_t left = view.open; left != 0; left &= left - 1) {
            const auto bit = std::uint32_t(std::countr_zero(left));
            reached |= std::uint32_t(reaches(anchor, viewPoint(view, at.begin + bit))) << bit;
        }
        view.open &= ~reached;
        view.key = nextKey(node, view);
    }

    // `candidates` are the clusters, in scan order, that may reach the
    // parent's points, from `from` to `to` in the candidates' stack, when
    // `gathered`.
    void visit(std::uint32_t node, std::uint8_t parentState, bool gathered, std::size_t from,
               std::size_t to)
    {
        NodeView &view = touch(node, parentState);
        if (view.state == kOutside)
            return;
        const Node &at = m_nodes[node];
        std::vector<std::uint32_t> &stack = m_scratch.candidates;
        const std::size_t mine = stack.size();
        // Only a uniform node is gathered for, and only its box is asked.
        Box box {};
        if (!view.uniform)
            gathered = false;
        else {
            box = boxOf(at, view);
            if (!gathered && box.right - box.left <= kGatherSide
                && box.bottom - box.top <= kGatherSide) {
                gather(at, box);
                gathered = true;
                from = mine;
                to = stack.size();
            } else if (gathered && !at.isLeaf()) {
                keepReaching(at, box, from, to);
                from = mine;
                to = stack.size();
            }
        }
        if (at.isLeaf())
            joinEach(node, view, box, gathered, from, to);
        else if (gathered && from < to && takesWhole(m_scratch.anchors[stack[from]], at, view, box))
            giveWhole(node, stack[from], view);
        else {
            prefetchNode(at.second);
            visit(node + 1, view.state, gathered, from, to);
            visit(at.second, view.state, gathered, from, to);
        }
        stack.resize(mine);
    }

    // Whether the node goes whole to `first`, the first cluster in scan
    // order that may reach it: it reaches every point, which all come
    // after its own and are all kept.
    static bool takesWhole(const Anchor &first, const Node &at, const NodeView &view,
                           const Box &box)
    {
        return view.state == kInside && !view.singles && first.place < at.minPlace
            && furthestSquared(first.point, box) <= kRadiusSquared && first.around.holds(box);
    }

    // Whether the cluster may reach a point of the box before its last place.
    static bool mayReach(const Anchor &anchor, const Node &at, const Box &box)
    {
        // Both told, without a branch between them: candidates go either way.
        return (anchor.place <= at.maxPlace)
            & (nearestSquared(anchor.point, box) <= kRadiusSquared);
    }

    // Of the parent's candidates, those that may reach a point of `box`
    // before its last place.
    void keepReaching(const Node &at, const Box &box, std::size_t from, std::size_t to)
    {
        std::vector<std::uint32_t> &stack = m_scratch.candidates;
        for (std::size_t index = from; index < to; ++index) {
            if (mayReach(m_scratch.anchors[stack[index]], at, box))
                stack.push_back(stack[index]);
        }
    }

    // The clusters that may reach a point of `box` before its last place,
    // in scan order: by column, row, then place.
    void gather(const Node &at, const Box &box)
    {
        std::vector<std::uint32_t> &stack = m_scratch.candidates;
        const std::vector<Anchor> &anchors = m_scratch.anchors;
        const std::int64_t lastColumn = columnOf(box.right) + 1;
        const std::int64_t lastRow = rowOf(box.bottom) + 1;
        for (std::int64_t column = columnOf(box.left) - 1; column <= lastColumn; ++column) {
            for (std::int64_t row = rowOf(box.top) - 1; row <= lastRow; ++row) {
                const std::size_t first = stack.size();
                for (int index = m_scratch.grid.newest({column, row}); index != kNoCluster;
                     index = m_scratch.grid.next(index)) {
                    if (mayReach(anchors[std::size_t(index)], at, box))
                        stack.push_back(std::uint32_t(index));
                }
                // A cell's chain is newest first.
                std::reverse(stack.begin() + std::ptrdiff_t(first), stack.end());
            }
        }
    }

    void giveWhole(std::uint32_t node, std::uint32_t cluster, const NodeView &view)
    {
        const Node &at = m_nodes[node];
        // A box with children keeps its totals; a leaf's few are counted.
        Totals counted;
        if (at.isLeaf())
            m_tree.addTotals(node, counted);
        const Totals &totals = at.isLeaf() ? counted : m_tree.m_totals[at.totals];
        Forming &forming = m_scratch.forming[cluster];
        const int count = int(at.end - at.begin);
        const double scale = m_projection.scale();
        const QPointF origin = m_projection.origin();
        forming.sumX += totals.sumX * scale - count * (origin.x() + view.move);
        forming.sumY += totals.sumY * scale - count * origin.y();
        forming.size += count;
        for (int kind = 0; kind < kAssetClusterKinds; ++kind) {
            const auto index = std::size_t(kind);
            if (totals.counts[index] == 0)
                continue;
            forming.counts[index] += totals.counts[index];
            forming.firsts[index]
                = std::min(forming.firsts[index], qsizetype(totals.firsts[index]));
        }
        addStretch(cluster, at.begin, at.end);
    }

    // Each of a leaf's points to the first cluster in scan order that
    // reaches it and came before it (its own when none did). `box` is the
    // leaf's when it is gathered for.
    void joinEach(std::uint32_t node, const NodeView &view, const Box &box, bool gathered,
                  std::size_t from, std::size_t to)
    {
        if (gathered) {
            joinAmong(node, view, box, from, to);
            return;
        }
        const Node &at = m_nodes[node];
        for (std::uint32_t position = at.begin; position < at.end; ++position) {
            if (isSingle(view, position))
                continue;
            const QPointF point = viewPoint(position);
            if (view.state != kInside && !keeps(point))
                continue;
            const std::uint32_t place = placeAt(position);
            const std::uint32_t cluster = joinedInGrid(point, place);
            Q_ASSERT(cluster != kNone);
            if (cluster == kNone)
                continue;
            LeafPoints one;
            one.set(0, point);
            addPoints(cluster, position, 1, one);
        }
    }

    // The same for a leaf with its candidates gathered, told candidate by
    // candidate over all the leaf's points still to join: most candidates
    // reach all of them or none, a box's corners tell a candidate that
    // reaches them all, and the points that join one cluster lie together.
    // The candidates may be its parent's: those that cannot reach the leaf
    // are passed over here, with no list of the leaf's own made first.
    void joinAmong(std::uint32_t node, const NodeView &view, const Box &box, std::size_t from,
                   std::size_t to)
    {
        static_assert(kLeafSize <= 32, "a leaf's points are told by the bits of a word");
        const Node &at = m_nodes[node];
        const std::vector<std::uint32_t> &stack = m_scratch.candidates;
        const std::vector<Anchor> &anchors = m_scratch.anchors;
        std::size_t index = from;
        while (index < to && !mayReach(anchors[stack[index]], at, box))
            ++index;
        if (index < to && takesWhole(anchors[stack[index]], at, view, box)) {
            giveWhole(node, stack[index], view);
            return;
        }
        const auto count = at.end - at.begin;
        LeafPoints points;
        project(at, view, points);
        std::uint32_t open = 0;
        if (view.state == kInside && !view.singles)
            open = std::uint32_t((std::uint64_t(1) << count) - 1);
        else {
            for (std::uint32_t bit = 0; bit < count; ++bit) {
                if (isSingle(view, at.begin + bit))
                    continue;
                if (view.state != kInside && !keeps(points[bit]))
                    continue;
                open |= std::uint32_t(1) << bit;
            }
        }
        for (; index < to && open != 0; ++index) {
            const std::uint32_t cluster = stack[index];
            const Anchor &anchor = anchors[cluster];
            if (!mayReach(anchor, at, box))
                continue;
            // Places ascend through a leaf: those before the anchor's are
            // the leaf's first points.
            std::uint32_t eligible = open;
            while (eligible != 0
                   && placeAt(at.begin + std::uint32_t(std::countr_zero(eligible))) < anchor.place)
                eligible &= eligible - 1;
            if (eligible == 0)
                continue;
            const bool reachesAll
                = furthestSquared(anchor.point, box) <= kRadiusSquared && anchor.around.holds(box);
            std::uint32_t joining = eligible;
            if (!reachesAll) {
                // Every point from the first eligible to the last told, with
                // no branch per point: along a cluster's edge they go either
                // way.
                const auto last = std::uint32_t(32 - std::countl_zero(eligible));
                joining &= reachedAmong(anchor, points, std::uint32_t(std::countr_zero(eligible)),
                                        last);
            }
            if (joining == 0)
                continue;
            addPoints(cluster, at.begin, joining, points);
            open &= ~joining;
        }
        Q_ASSERT(open == 0);
    }

    // The uniform leaf's points in view pixels, two at a time where the
    // processor can, each as viewPoint() makes it: scaled, less the origin,
    // less the view's move.
    void project(const Node &at, const NodeView &view, LeafPoints &points) const
    {
        Q_ASSERT(view.uniform);
        const std::uint32_t count = at.end - at.begin;
#if defined(__SSE2__)
        const QPointF *from = m_tree.m_points.data() + at.begin;
        const __m128d scale = _mm_set1_pd(m_projection.scale());
        const QPointF origin = m_projection.origin();
        const __m128d less = _mm_set_pd(origin.y(), origin.x());
        const __m128d move = _mm_set_pd(0, view.move);
        const auto viewed = [&](QPointF point) {
            const __m128d zoomZero = _mm_set_pd(point.y(), point.x());
            return _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(zoomZero, scale), less), move);
        };
        std::uint32_t bit = 0;
        for (; bit + 1 < count; bit += 2) {
            const __m128d first = viewed(from[bit]);
            const __m128d second = viewed(from[bit + 1]);
            _mm_storeu_pd(points.x.data() + bit, _mm_unpacklo_pd(first, second));
            _mm_storeu_pd(points.y.data() + bit, _mm_unpackhi_pd(first, second));
        }
        if (bit < count)
            points.set(bit, viewPoint(view, at.begin + bit));
#else
        for (std::uint32_t bit = 0; bit < count; ++bit)
            points.set(bit, viewPoint(view, at.begin + bit));
#endif
        points.pad(count);
    }

    // The leaf's points at `begin` plus the bits of `joining`, whose view
    // points are `points` by bit, to the cluster.
    void addPoints(std::uint32_t cluster, std::uint32_t begin, std::uint32_t joining,
                   const LeafPoints &points)
    {
        Forming &forming = m_scratch.forming[cluster];
        for (std::uint32_t left = joining; left != 0;) {
            const auto first = std::uint32_t(std::countr_zero(left));
            const auto run = std::uint32_t(std::countr_one(left >> first));
            for (std::uint32_t bit = first; bit < first + run; ++bit) {
                const std::uint32_t position = begin + bit;
                forming.sumX += points.x[bit];
                forming.sumY += points.y[bit];
                const std::uint8_t kind = m_tree.m_kinds[position];
                ++forming.counts[kind];
                forming.firsts[kind] = std::min(forming.firsts[kind], qsizetype(placeAt(position)));
            }
            forming.size += int(run);
            addStretch(cluster, begin + first, begin + first + run);
            left &= ~std::uint32_t(((std::uint64_t(1) << run) - 1) << first);
        }
    }

    std::uint32_t joinedInGrid(QPointF point, std::uint32_t place) const
    {
        const Cell cell = cellOf(point);
        const std::vector<Anchor> &anchors = m_scratch.anchors;
        std::uint32_t own = kNone;
        for (std::int64_t column = cell.column - 1; column <= cell.column + 1; ++column) {
            for (std::int64_t row = cell.row - 1; row <= cell.row + 1; ++row) {
                // The cell's chain is newest first: the last that reaches
                // is its first.
                std::uint32_t found = kNone;
                for (int index = m_scratch.grid.newest({column, row}); index != kNoCluster;
                     index = m_scratch.grid.next(index)) {
                    const Anchor &anchor = anchors[std::size_t(index)];
                    if (anchor.place == place)
                        own = std::uint32_t(index);
                    else if (anchor.place < place
                             && squaredDistance(anchor.point, point) <= kRadiusSquared)
                        found = std::uint32_t(index);
                }
                if (found != kNone)
                    return found;
            }
        }
        return own;
    }

    void addStretch(std::uint32_t cluster, std::uint32_t from, std::uint32_t to)
    {
        std::vector<Stretch> &stretches = m_scratch.stretches;
        Forming &forming = m_scratch.forming[cluster];
        if (forming.lastStretch != kNone && stretches[forming.lastStretch].to == from) {
            stretches[forming.lastStretch].to = to;
            return;
        }
        forming.lastStretch = std::uint32_t(stretches.size());
        stretches.push_back({from, to, cluster});
    }

    AssetClusterTree &m_tree;
    const std::vector<Node> &m_nodes;
    Scratch &m_scratch;
    std::vector<NodeView> &m_views;
    const AssetClusterProjection &m_projection;
    const std::optional<QRectF> &m_viewport;
    std::uint32_t m_stamp;
};

AssetClusterTreePass AssetClusterTree::cluster(const AssetClusterProjection &projection,
                                               bool clustering,
                                               const std::optional<QRectF> &viewport,
                                               std::span<const qsizetype> single,
                                               AssetClusterTreePass recycled)
{
    AssetClusterTreePass made = std::move(recycled);
    made.clusters.clear();
    if (!made.pieces || made.pieces.use_count() != 1)
        made.pieces = std::make_shared<AssetClusterPieces>();
    made.pieces->order = m_order;
    made.pieces->stretches.clear();
    if (m_nodes.empty())
        return made;
    Scratch &scratch = *m_scratch;
    scratch.anchors.clear();
    scratch.forming.clear();
    scratch.stretches.clear();
    Pass pass(*this, projection, viewport);
    pass.markSingles(single);
    // Each cluster with its first place, by place: the clusters the anchors
    // started (none when not clustering) and one per single, as the pass
    // over the places starts them.
    struct Started
    {
        std::uint32_t place;
        std::uint32_t position;
        // The forming cluster, or kNone for a point of its own.
        std::uint32_t forming;
    };
    std::vector<Started> started;
    if (clustering) {
        pass.findAnchors();
        pass.join();
        started.reserve(scratch.anchors.size() + scratch.singles.size());
        for (std::size_t index = 0; index < scratch.anchors.size(); ++index)
            started.push_back({scratch.anchors[index].place, scratch.anchors[index].position,
                               std::uint32_t(index)});
    } else {
        scratch.kept.clear();
        pass.keepAll(0, kAcross);
        started.reserve(scratch.kept.size() + scratch.singles.size());
        for (std::uint32_t position : scratch.kept)
            started.push_back({(*m_order)[position], position, kNone});
    }
    for (std::uint32_t position : scratch.singles)
        started.push_back({(*m_order)[position], position, kNone});
    pass.unmarkSingles();
    std::sort(started.begin(), started.end(),
              [](const Started &a, const Started &b) { return a.place < b.place; });

    // Forming clusters by their place in the answer, then their stretches
    // laid out cluster after cluster, each in the order of the tree.
    std::vector<std::uint32_t> answerOf(scratch.forming.size(), kNone);
    if (!clustering)
        answerOf.clear();
    made.clusters.resize(started.size());
    std::vector<std::uint32_t> &starts = scratch.bucketStarts;
    starts.assign(started.size() + 1, 0);
    for (std::size_t index = 0; index < started.size(); ++index) {
        const Started &each = started[index];
        AssetClusterTreeCluster &cluster = made.clusters[index];
        const QPointF anchor = projection(m_points[each.position]);
        if (each.forming == kNone) {
            cluster = AssetClusterTreeCluster::single(each.place, anchor, m_kinds[each.position]);
            starts[index + 1] = 1;
            continue;
        }
        answerOf[each.forming] = std::uint32_t(index);
        const Forming &forming = scratch.forming[each.forming];
        cluster.first = each.place;
        cluster.anchor = anchor;
        cluster.size = forming.size;
        cluster.centre = QPointF(forming.sumX / forming.size, forming.sumY / forming.size);
        cluster.kindCounts = forming.counts;
        cluster.kindFirsts = forming.firsts;
    }
    for (const Stretch &stretch : scratch.stretches)
        ++starts[answerOf[stretch.cluster] + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> &stretches = made.pieces->stretches;
    stretches.resize(starts.back());
    for (std::size_t index = 0; index < started.size(); ++index) {
        made.clusters[index].stretchesFrom = starts[index];
        made.clusters[index].stretchesTo = starts[index + 1];
        if (started[index].forming == kNone)
            stretches[starts[index]] = {started[index].position, started[index].position + 1};
    }
    for (const Stretch &stretch : scratch.stretches)
        stretches[starts[answerOf[stretch.cluster]]++] = {stretch.from, stretch.to};
    return made;
}
