#pragma once

#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/map_camera.h"

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

// Converts between view points and positions for one camera and view size:
// the camera's centre lies at the middle of the view. A value type, so that
// logic over it (overlays, hit tests, gestures) needs no widget.
class MapTransform
{
public:
    MapTransform(const MapCamera &camera, const QSizeF &viewSize);

    const MapCamera &camera() const { return m_camera; }
    const QSizeF &viewSize() const { return m_viewSize; }
    // The world pixel (at the camera's zoom) under the view's top-left corner.
    QPointF origin() const { return m_origin; }

    // The view point of `point`, on the copy of the world nearest the middle
    // of the view, so that a position just across the antimeridian still
    // shows next to its neighbours.
    QPointF toView(const LatLng &point) const;
    // The same for a position already projected at zoom 0
    // (WebMercator::project(point, 0)): layers of thousands of items project
    // once when their items change, not on every frame.
    QPointF worldToView(const QPointF &zoomZeroPixel) const;
    LatLng toLatLng(const QPointF &viewPoint) const;
    // The view points of a line or ring: the first point as toView() puts
    // it, each later one on the copy of the world nearest its predecessor,
    // so that a line across the antimeridian stays one short line.
    QPolygonF toView(const QList<LatLng> &path) const;

    // The camera after the map content was dragged by `viewDelta`.
    MapCamera panned(const QPointF &viewDelta) const;
    // The camera at `zoom` that keeps the position under `anchor` in place.
    MapCamera zoomedAround(const QPointF &anchor, double zoom) const;

    // The camera of a `viewSize` view at `zoom` that shows `point` at
    // `viewPoint` (which need not be the middle of the view).
    static MapCamera placing(const LatLng &point, const QPointF &viewPoint, double zoom,
                             const QSizeF &viewSize);

    // The camera of a `viewSize` view that shows all of `bounds` as large as
    // it fits in the view less `padding`, centred in that padded area, at a
    // zoom kept to minZoom..maxZoom (a single point is shown at maxZoom). A
    // padding that leaves less than a pixel keeps one.
    static MapCamera fitting(const LatLngBounds &bounds, const QSizeF &viewSize,
                             const QMarginsF &padding, double minZoom, double maxZoom);

    // The view area (with a margin of `margin` pixels) as a box; items
    // outside it need no painting.
    QRectF paintArea(double margin) const;
    // Pixels per metre on the ground at `latitude`.
    double pixelsPerMetre(double latitude) const;

private:
    MapCamera m_camera;
    QSizeF m_viewSize;
    QPointF m_origin;
    double m_scale = 1;
};
