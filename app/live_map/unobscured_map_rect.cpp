/*
 * Finds the largest rectangle of the map that no panel covers, preferring one that meets a minimum
 * size. Panels are first clipped to the map, and their left and right edges then cut it into
 * vertical strips. For each pair of edges the free gaps between the panels in that strip are
 * offered as candidates. Two trackers keep the best gap of any size and the best that meets the
 * minimum; if none meets it, the largest gap is grown to the minimum and may then reach under
 * panels.
 */
#include "app/live_map/unobscured_map_rect.h"

#include <algorithm>
#include <cmath>

namespace {

// Rejects NaN and infinite values as well as empty or negative sizes, so later comparisons and
// sorting see only ordinary numbers.
bool usable(const QRectF &rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

// Brings a requested size into what the map can offer: with 300 available, 500 becomes 300, and
// zero, negative or NaN becomes 1. The lower bound never exceeds the available size, as std::clamp
// requires.
double minimumExtent(double requested, double available)
{
    const double floor = std::min(1.0, available);
    if (!std::isfinite(requested) || requested <= 0)
        return floor;
    return std::clamp(requested, floor, available);
}

// Left squared because the results are only compared with each other.
double squaredDistance(QPointF a, QPointF b)
{
    const QPointF delta = a - b;
    return delta.x() * delta.x() + delta.y() * delta.y();
}

// Keeps the largest candidate seen. Equal areas go to the one nearer the map's centre, and on a
// full tie the earlier one stays.
class BestRect
{
public:
    explicit BestRect(QPointF mapCentre)
        : m_mapCentre(mapCentre)
    { }

    void consider(const QRectF &candidate)
    {
        if (!m_found || better(candidate))
            m_best = candidate;
        m_found = true;
    }

    bool found() const { return m_found; }
    const QRectF &best() const { return m_best; }

private:
    bool better(const QRectF &candidate) const
    {
        const double area = candidate.width() * candidate.height();
        const double bestArea = m_best.width() * m_best.height();
        if (area == bestArea)
            return squaredDistance(candidate.center(), m_mapCentre)
                < squaredDistance(m_best.center(), m_mapCentre);
        return area > bestArea;
    }

    QPointF m_mapCentre;
    // Not std::optional: g++ 12 then warns of reads it cannot prove guarded.
    bool m_found = false;
    QRectF m_best;
};

QList<QRectF> obstaclesOn(const QRectF &map, const QList<QRectF> &panels)
{
    QList<QRectF> obstacles;
    for (const QRectF &panel : panels) {
        if (!usable(panel))
            continue;
        // Clipping keeps every later edge within the map. A panel that is outside it or merely
        // touches its border leaves no area and is dropped.
        const QRectF cut = panel.intersected(map);
        if (usable(cut))
            obstacles.append(cut);
    }
    return obstacles;
}

// A largest free rectangle can be widened until each side meets a panel or the map's border, so
// these positions are the only ones worth trying. A map from 0 to 100 with a panel from 30 to 60
// gives 0, 30, 60, 100.
QList<double> edgePositions(const QRectF &map, const QList<QRectF> &obstacles)
{
    QList<double> edges {map.left(), map.right()};
    for (const QRectF &obstacle : obstacles)
        edges << obstacle.left() << obstacle.right();
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

} // namespace

QRectF largestUnobscuredMapRect(const QRectF &map, const QList<QRectF> &panels,
                                const QSizeF &minimumSize)
{
    if (!usable(map))
        return QRectF();
    const QList<QRectF> obstacles = obstaclesOn(map, panels);
    if (obstacles.isEmpty())
        return map;
    const QList<double> edges = edgePositions(map, obstacles);
    const QSizeF minimum(minimumExtent(minimumSize.width(), map.width()),
                         minimumExtent(minimumSize.height(), map.height()));
    BestRect free(map.center());
    BestRect fitting(map.center());
    const auto consider = [&](const QRectF &candidate) {
        if (!usable(candidate))
            return;
        free.consider(candidate);
        if (candidate.width() >= minimum.width() && candidate.height() >= minimum.height())
            fitting.consider(candidate);
    };
    for (qsizetype left = 0; left + 1 < edges.size(); ++left) {
        for (qsizetype right = left + 1; right < edges.size(); ++right) {
            const double x1 = edges[left];
            const double x2 = edges[right];
            QList<QRectF> column;
            for (const QRectF &obstacle : obstacles) {
                // Strict comparisons leave out a panel that only touches the strip: one from 30 to
                // 60 does not block the strip from 60 to 100.
                if (obstacle.left() < x2 && obstacle.right() > x1)
                    column.append(obstacle);
            }
            std::stable_sort(column.begin(), column.end(),
                             [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
            double y = map.top();
            for (const QRectF &obstacle : column) {
                if (y < obstacle.top())
                    consider(QRectF(QPointF(x1, y), QPointF(x2, obstacle.top())));
                // The maximum matters when panels overlap: a short one inside a taller one's span
                // must not move y back up into covered ground.
                y = std::max(y, obstacle.bottom());
            }
            if (y < map.bottom())
                consider(QRectF(QPointF(x1, y), QPointF(x2, map.bottom())));
        }
    }
    if (fitting.found())
        return fitting.best();
    // Panels cover the whole map, so there is no gap to prefer and the full map is returned.
    if (!free.found())
        return map;
    const QRectF &largest = free.best();
    const double width = std::max(largest.width(), minimum.width());
    const double height = std::max(largest.height(), minimum.height());
    // Not std::clamp: rounding may put the upper limit an ulp below the lower.
    const double left
        = std::max(map.left(), std::min(largest.center().x() - width / 2, map.right() - width));
    const double top
        = std::max(map.top(), std::min(largest.center().y() - height / 2, map.bottom() - height));
    return QRectF(left, top, width, height);
}
