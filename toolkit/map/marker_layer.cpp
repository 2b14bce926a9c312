#include "toolkit/map/marker_layer.h"

#include "toolkit/map/map_transform.h"

#include <QPainter>

namespace {

// Room for the widest sprite beyond the view's edges.
constexpr double kPaintMargin = 64;

} // namespace

void MarkerLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    const QRectF area = transform.paintArea(kPaintMargin);
    for (const MapMarker &marker : m_markers) {
        const QPointF point = transform.toView(marker.position);
        if (area.contains(point))
            marker.sprite.paint(painter, point);
    }
}

QString MarkerLayer::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    for (auto marker = m_markers.crbegin(); marker != m_markers.crend(); ++marker) {
        const QRectF rect = marker->sprite.rectAt(transform.toView(marker->position))
                                .adjusted(-kTapSlop, -kTapSlop, kTapSlop, kTapSlop);
        if (rect.contains(viewPoint))
            return marker->id;
    }
    return {};
}
