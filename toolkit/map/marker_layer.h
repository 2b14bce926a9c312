#pragma once

#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_overlay.h"
#include "toolkit/map/map_sprite.h"

#include <QList>
#include <QPointF>
#include <QString>

// One marker: a sprite at a position, with the id a tap reports.
struct MapMarker
{
    QString id;
    LatLng position;
    MapSprite sprite;
};

// Markers painted as cached sprites in one pass, later ones over earlier
// ones; those outside the view are skipped. A tap finds the topmost marker
// whose sprite (grown by a few pixels for fingers) holds the point.
class MarkerLayer : public MapOverlay
{
public:
    static constexpr double kTapSlop = 4;

    const QList<MapMarker> &markers() const { return m_markers; }
    // The owner repaints the map afterwards (TileMapWidget::update()).
    void setMarkers(QList<MapMarker> markers);

    void paint(QPainter &painter, const MapTransform &transform) const override;
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;

private:
    QList<MapMarker> m_markers;
    // Each item's position projected at zoom 0, in the same order.
    QList<QPointF> m_projected;
};
