#pragma once

#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_overlay.h"

#include <QColor>
#include <QList>
#include <QString>

// A line through positions, `width` pixels wide.
struct MapPolyline
{
    QString id;
    QList<LatLng> points;
    QColor color = QColor(0x1f, 0x6f, 0xd1);
    double width = 3;
    Qt::PenStyle style = Qt::SolidLine;
};

// Polylines painted antialiased with round joins, later ones over earlier
// ones; lines wholly outside the view are skipped. A tap finds the topmost
// line passing within half its width plus a few pixels of the point.
class PolylineLayer : public MapOverlay
{
public:
    static constexpr double kTapSlop = 6;

    const QList<MapPolyline> &polylines() const { return m_polylines; }
    // The owner repaints the map afterwards (TileMapWidget::update()).
    void setPolylines(QList<MapPolyline> polylines) { m_polylines = std::move(polylines); }

    void paint(QPainter &painter, const MapTransform &transform) const override;
    QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const override;

    // The distance from `point` to the nearest segment of `path`; infinite
    // for an empty path.
    static double distanceToPath(const QPointF &point, const QPolygonF &path);

private:
    QList<MapPolyline> m_polylines;
};
