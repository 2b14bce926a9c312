/*
 * Paints lines from their projected view points and finds the line near a tap. Both work in view
 * pixels, so widths and tap distances stay the same at every zoom.
 */
#include "toolkit/map/polyline_layer.h"

#include "toolkit/map/map_transform.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Projects the point onto the segment and clamps to its ends. For (5, 3) and a segment from (0, 0)
// to (10, 0), along is 50 / 100 = 0.5 and the distance 3.
double distanceToSegment(const QPointF &point, const QPointF &from, const QPointF &to)
{
    const QPointF segment = to - from;
    // This is the squared length; zero means both ends coincide, and dividing by it must be
    // avoided.
    const double length = QPointF::dotProduct(segment, segment);
    const double along = length > 0
        ? std::clamp(QPointF::dotProduct(point - from, segment) / length, 0.0, 1.0)
        : 0.0;
    const QPointF offset = point - (from + segment * along);
    return std::sqrt(QPointF::dotProduct(offset, offset));
}

} // namespace

double PolylineLayer::distanceToPath(const QPointF &point, const QPolygonF &path)
{
    if (path.isEmpty())
        return std::numeric_limits<double>::infinity();
    // Starting from the first point as a zero-length segment gives a path of one point a finite
    // distance.
    double nearest = distanceToSegment(point, path.first(), path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        nearest = std::min(nearest, distanceToSegment(point, path[i - 1], path[i]));
    return nearest;
}

void PolylineLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const MapPolyline &line : m_polylines) {
        if (line.points.size() < 2)
            continue;
        const QPolygonF path = transform.toView(line.points);
        if (!path.boundingRect().intersects(transform.paintArea(line.width)))
            continue;
        painter.setPen(QPen(line.color, line.width, line.style, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(path);
    }
}

QString PolylineLayer::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    for (auto line = m_polylines.crbegin(); line != m_polylines.crend(); ++line) {
        if (distanceToPath(viewPoint, transform.toView(line->points)) <= line->width / 2 + kTapSlop)
            return line->id;
    }
    return {};
}
