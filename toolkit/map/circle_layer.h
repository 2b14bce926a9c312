#pragma once

#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_overlay.h"

#include <QColor>
#include <QList>
#include <QString>

// A circle on the ground: a centre and a radius in metres.
struct MapCircle
{
    QString id;
    LatLng center;
    double radiusMetres = 0;
    QColor fill = QColor(0x1f, 0x6f, 0xd1, 0x30);
    QColor outline = QColor(0x1f, 0x6f, 0xd1);
    double outlineWidth = 1.5;
};

// Circles painted antialiased, their radius scaled to the zoom and to the
// projection's stretch at the centre's latitude. A tap finds the topmost
// circle that holds the point.
class CircleLayer : public MapOverlay
{
public:
    const QList<MapCircle> &circles() const { return m_circles; }
    // The owner repaints the map afterwards (TileMapWidget::update()).
    void setCircles(QList<MapCircle> circles) { m_circles = std::move(circles); }

    void paint(QPainter &painter, const MapTransform &transform) const override;
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;

    // The circle's radius in view pixels.
    static double radiusInView(const MapCircle &circle, const MapTransform &transform);

private:
    QList<MapCircle> m_circles;
};
