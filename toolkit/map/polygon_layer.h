#pragma once

#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_overlay.h"

#include <QColor>
#include <QList>
#include <QString>

// A filled area bounded by a ring of positions (closed implicitly).
struct MapPolygon
{
    QString id;
    QList<LatLng> ring;
    QColor fill = QColor(0x1f, 0x6f, 0xd1, 0x40);
    QColor outline = QColor(0x1f, 0x6f, 0xd1);
    double outlineWidth = 2;
};

// Polygons painted antialiased, later ones over earlier ones. A tap finds
// the topmost polygon whose area (odd-even rule) holds the point.
class PolygonLayer : public MapOverlay
{
public:
    const QList<MapPolygon> &polygons() const { return m_polygons; }
    // The owner repaints the map afterwards (TileMapWidget::update()).
    void setPolygons(QList<MapPolygon> polygons) { m_polygons = std::move(polygons); }

    void paint(QPainter &painter, const MapTransform &transform) const override;
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;

private:
    QList<MapPolygon> m_polygons;
};
