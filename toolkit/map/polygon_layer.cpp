/*
 * Projects each ring into view points on every call, both to paint it and to test a tap, so
 * nothing is cached that a camera move could make stale.
 */
#include "toolkit/map/polygon_layer.h"

#include "toolkit/map/map_transform.h"

#include <QPainter>

void PolygonLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const MapPolygon &polygon : m_polygons) {
        if (polygon.ring.size() < 3)
            continue;
        const QPolygonF ring = transform.toView(polygon.ring);
        if (!ring.boundingRect().intersects(transform.paintArea(polygon.outlineWidth)))
            continue;
        // A QPen of width 0 would still draw a one-pixel line, so no outline needs Qt::NoPen.
        painter.setPen(polygon.outlineWidth > 0 ? QPen(polygon.outline, polygon.outlineWidth)
                                                : QPen(Qt::NoPen));
        painter.setBrush(polygon.fill);
        painter.drawPolygon(ring, Qt::OddEvenFill);
    }
}

QString PolygonLayer::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    // Runs backwards because later polygons are painted on top. The fill rule must match the one
    // in paint(), or taps would hit unpainted holes.
    for (auto polygon = m_polygons.crbegin(); polygon != m_polygons.crend(); ++polygon) {
        if (polygon->ring.size() >= 3
            && transform.toView(polygon->ring).containsPoint(viewPoint, Qt::OddEvenFill))
            return polygon->id;
    }
    return {};
}
