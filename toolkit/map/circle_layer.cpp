#include "toolkit/map/circle_layer.h"

#include "toolkit/map/map_transform.h"

#include <QPainter>

double CircleLayer::radiusInView(const MapCircle &circle, const MapTransform &transform)
{
    return circle.radiusMetres * transform.pixelsPerMetre(circle.center.latitude);
}

void CircleLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const MapCircle &circle : m_circles) {
        const QPointF center = transform.toView(circle.center);
        const double radius = radiusInView(circle, transform);
        const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
        if (radius <= 0 || !box.intersects(transform.paintArea(circle.outlineWidth)))
            continue;
        painter.setPen(circle.outlineWidth > 0 ? QPen(circle.outline, circle.outlineWidth)
                                               : QPen(Qt::NoPen));
        painter.setBrush(circle.fill);
        painter.drawEllipse(center, radius, radius);
    }
}

QString CircleLayer::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    for (auto circle = m_circles.crbegin(); circle != m_circles.crend(); ++circle) {
        const QPointF offset = viewPoint - transform.toView(circle->center);
        const double radius = radiusInView(*circle, transform);
        if (QPointF::dotProduct(offset, offset) <= radius * radius)
            return circle->id;
    }
    return {};
}
