#include "app/live_map/view/map_camera_fit.h"

#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/map_transform.h"

#include <algorithm>

MapCameraFit::MapCameraFit(QSizeF viewSize, QMarginsF padding)
    : m_viewSize(viewSize)
    , m_padding(padding)
{ }

MapCamera MapCameraFit::fit(const QList<LatLng> &points, double minZoom, double maxZoom) const
{
    return MapTransform::fitting(*LatLngBounds::around(points), m_viewSize, m_padding, minZoom,
                                 maxZoom);
}

std::optional<MapCamera> MapCameraFit::fitPoints(const QList<LatLng> &points, double maxZoom) const
{
    if (points.isEmpty())
        return std::nullopt;
    return fit(points, 0, maxZoom);
}

std::optional<MapCamera> MapCameraFit::fitAll(const QList<LiveMapAsset> &visible) const
{
    QList<LatLng> points;
    for (const LiveMapAsset &asset : visible) {
        if (const std::optional<MapPosition> &position = asset.mapPosition())
            points.append({position->latitude, position->longitude});
    }
    if (points.isEmpty())
        return std::nullopt;
    return fit(points, kFitAllMinZoom, kDefaultMaxZoom);
}

std::optional<MapCamera> MapCameraFit::centre(const std::optional<LatLng> &point, double zoom) const
{
    if (!point)
        return std::nullopt;
    return fit({*point}, 0, std::clamp(zoom, kCentreMinZoom, kCentreMaxZoom));
}

std::optional<MapCamera> MapCameraFit::restoreCamera(const MapViewPreferences &view)
{
    const MapViewPreferences::Fields &fields = view.fields();
    if (!view.hasCamera())
        return std::nullopt;
    return MapCamera {{*fields.centerLat, *fields.centerLng},
                      std::clamp(*fields.zoom, kCentreMinZoom, kCentreMaxZoom)};
}
