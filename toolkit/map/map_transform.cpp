/*
 * Converts between geographic positions and view pixels for one camera and view size, and works
 * out new cameras. The constructor fixes the world pixel at the view's top-left corner, which the
 * conversions then subtract or add. zoomedAround() and fitting() both end in placing(), which
 * finds the centre that puts a position at a given view point.
 */
#include "toolkit/map/map_transform.h"

#include "toolkit/map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The equatorial radius of the Web Mercator sphere.
constexpr double kEarthRadiusMetres = 6378137;

QPointF halfOf(const QSizeF &size)
{
    return {size.width() / 2, size.height() / 2};
}

} // namespace

MapTransform::MapTransform(const MapCamera &camera, const QSizeF &viewSize)
    : m_camera(camera)
    , m_viewSize(viewSize)
    , m_origin(WebMercator::project(camera.center, camera.zoom) - halfOf(viewSize))
    , m_scale(std::exp2(camera.zoom))
{ }

QPointF MapTransform::toView(const LatLng &point) const
{
    return worldToView(WebMercator::project(point, 0));
}

QPointF MapTransform::worldToView(const QPointF &zoomZeroPixel) const
{
    QPointF view = zoomZeroPixel * m_scale - m_origin;
    const double world = WebMercator::kTileSize * m_scale;
    // Takes the copy of the world nearest the view's middle: in a view 800 wide with a world of
    // 1024, x = 1000 lies 600 from the middle and becomes -24.
    view.rx() -= std::round((view.x() - m_viewSize.width() / 2) / world) * world;
    return view;
}

QPolygonF MapTransform::toView(const QList<LatLng> &path) const
{
    QPolygonF view;
    if (path.isEmpty())
        return view;
    view.reserve(path.size());
    const double world = WebMercator::worldSize(m_camera.zoom);
    view.append(toView(path.first()));
    for (qsizetype i = 1; i < path.size(); ++i) {
        QPointF point = WebMercator::project(path[i], m_camera.zoom) - m_origin;
        // Each point is placed within half a world of the one before, not of the view's middle, so
        // a path over the antimeridian runs on instead of jumping back.
        point.rx() -= std::round((point.x() - view.last().x()) / world) * world;
        view.append(point);
    }
    return view;
}

LatLng MapTransform::toLatLng(const QPointF &viewPoint) const
{
    return WebMercator::unproject(m_origin + viewPoint, m_camera.zoom);
}

MapCamera MapTransform::panned(const QPointF &viewDelta) const
{
    // Dragging the map right brings what lay to the left into the middle, hence the minus.
    return {toLatLng(halfOf(m_viewSize) - viewDelta), m_camera.zoom};
}

MapCamera MapTransform::zoomedAround(const QPointF &anchor, double zoom) const
{
    return placing(toLatLng(anchor), anchor, zoom, m_viewSize);
}

MapCamera MapTransform::placing(const LatLng &point, const QPointF &viewPoint, double zoom,
                                const QSizeF &viewSize)
{
    const QPointF center = WebMercator::project(point, zoom) - viewPoint + halfOf(viewSize);
    return {WebMercator::unproject(center, zoom), zoom};
}

MapCamera MapTransform::fitting(const LatLngBounds &bounds, const QSizeF &viewSize,
                                const QMarginsF &padding, double minZoom, double maxZoom)
{
    const QPointF northWest = WebMercator::project({bounds.north, bounds.west}, 0);
    QPointF southEast = WebMercator::project({bounds.south, bounds.east}, 0);
    // East lies left of west when the box crosses the antimeridian; one world further on, the
    // extent is positive.
    if (southEast.x() < northWest.x())
        southEast.rx() += WebMercator::worldSize(0);
    const QSizeF extent(southEast.x() - northWest.x(), southEast.y() - northWest.y());
    // At least one pixel, so that padding wider than the view cannot break the logarithm.
    const QSizeF area(std::max(1.0, viewSize.width() - padding.left() - padding.right()),
                      std::max(1.0, viewSize.height() - padding.top() - padding.bottom()));

    double zoom = maxZoom;
    // An area of 800 over an extent of 100 gives zoom 3. A single point has no extent and keeps
    // `maxZoom`.
    if (extent.width() > 0)
        zoom = std::min(zoom, std::log2(area.width() / extent.width()));
    if (extent.height() > 0)
        zoom = std::min(zoom, std::log2(area.height() / extent.height()));
    zoom = std::clamp(zoom, minZoom, maxZoom);

    // Halved in projected pixels, as the middle latitude in degrees is not midway on a Mercator
    // map.
    const LatLng middle = WebMercator::unproject((northWest + southEast) / 2, 0);
    const QPointF areaMiddle(padding.left() + area.width() / 2, padding.top() + area.height() / 2);
    return placing(middle, areaMiddle, zoom, viewSize);
}

QRectF MapTransform::paintArea(double margin) const
{
    return QRectF(QPointF(), m_viewSize).adjusted(-margin, -margin, margin, margin);
}

double MapTransform::pixelsPerMetre(double latitude) const
{
    // Circles of latitude shrink with the cosine: at 60 degrees a metre takes twice the pixels it
    // does at the equator.
    const double circumference = 2 * std::numbers::pi * kEarthRadiusMetres
        * std::cos(WebMercator::clampLatitude(latitude) * std::numbers::pi / 180);
    return WebMercator::worldSize(m_camera.zoom) / circumference;
}
