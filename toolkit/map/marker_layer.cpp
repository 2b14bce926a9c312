/*
 * Keeps the markers and their zoom 0 projections in two lists matched by index. Painting walks
 * them forwards and hit testing backwards, so the marker drawn last is found first.
 */
#include "toolkit/map/marker_layer.h"

#include "toolkit/map/map_transform.h"
#include "toolkit/map/web_mercator.h"

#include <QPainter>

namespace {

// Room for the widest sprite beyond the view's edges.
constexpr double kPaintMargin = 64;

} // namespace

// Both lists are rebuilt together, since paint() and itemAt() use one index for both.
void MarkerLayer::setMarkers(QList<MapMarker> markers)
{
    m_markers = std::move(markers);
    m_projected.clear();
    m_projected.reserve(m_markers.size());
    for (const MapMarker &item : std::as_const(m_markers))
        m_projected.append(WebMercator::project(item.position, 0));
}

void MarkerLayer::paint(QPainter &painter, const MapTransform &transform) const
{
    const QRectF area = transform.paintArea(kPaintMargin);
    const qreal ratio = MapSprite::devicePixelRatioOf(painter);
    for (qsizetype i = 0; i < m_markers.size(); ++i) {
        const QPointF point = transform.worldToView(m_projected[i]);
        // Only the marker's own point is tested, so the margin must cover how far a sprite reaches
        // from it.
        if (area.contains(point))
            m_markers[i].sprite.paint(painter, point, ratio);
    }
}

QString MarkerLayer::itemAt(const QPointF &viewPoint, const MapTransform &transform) const
{
    for (qsizetype i = m_markers.size() - 1; i >= 0; --i) {
        // With a slop of 4, a sprite spanning x 10..30 takes taps from 6 to 34.
        const QRectF rect = m_markers[i]
                                .sprite.rectAt(transform.worldToView(m_projected[i]))
                                .adjusted(-kTapSlop, -kTapSlop, kTapSlop, kTapSlop);
        if (rect.contains(viewPoint))
            return m_markers[i].id;
    }
    return {};
}
