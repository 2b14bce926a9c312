#include "toolkit/map/map_transform.h"

#include "toolkit/map/web_mercator.h"

#include <cmath>

namespace {

QPointF halfOf(const QSizeF &size)
{
    return {size.width() / 2, size.height() / 2};
}

} // namespace

MapTransform::MapTransform(const MapCamera &camera, const QSizeF &viewSize)
    : m_camera(camera)
    , m_viewSize(viewSize)
    , m_origin(WebMercator::project(camera.center, camera.zoom) - halfOf(viewSize))
{ }

QPointF MapTransform::toView(const LatLng &point) const
{
    QPointF view = WebMercator::project(point, m_camera.zoom) - m_origin;
    const double world = WebMercator::worldSize(m_camera.zoom);
    view.rx() -= std::round((view.x() - m_viewSize.width() / 2) / world) * world;
    return view;
}

LatLng MapTransform::toLatLng(const QPointF &viewPoint) const
{
    return WebMercator::unproject(m_origin + viewPoint, m_camera.zoom);
}

MapCamera MapTransform::panned(const QPointF &viewDelta) const
{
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
