#pragma once

#include <QPointF>

class MapTransform;
class QPainter;

// Something a TileMapWidget paints above its tiles, in view coordinates, on
// every frame: markers, lines, circles. Painting all of an overlay's items in
// one pass keeps thousands of markers cheap where widgets per item would not.
class MapOverlay
{
public:
    virtual ~MapOverlay() = default;

    virtual void paint(QPainter &painter, const MapTransform &transform) const = 0;
    // Whether the overlay has something under `viewPoint` that takes a click.
    virtual bool hitTest(const QPointF &viewPoint, const MapTransform &transform) const
    {
        Q_UNUSED(viewPoint)
        Q_UNUSED(transform)
        return false;
    }
};
