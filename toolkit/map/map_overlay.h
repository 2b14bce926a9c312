#pragma once

#include <QPointF>
#include <QString>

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
    // The id of the item under `viewPoint` that takes a click (the one painted
    // last when several overlap), or an empty text when there is none.
    virtual QString itemAt(const QPointF &viewPoint, const MapTransform &transform) const
    {
        Q_UNUSED(viewPoint)
        Q_UNUSED(transform)
        return {};
    }
    // Whether the overlay has something under `viewPoint` that takes a click;
    // an overlay without item ids may answer this alone.
    virtual bool hitTest(const QPointF &viewPoint, const MapTransform &transform) const
    {
        return !itemAt(viewPoint, transform).isEmpty();
    }
};
