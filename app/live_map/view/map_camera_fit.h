#pragma once

#include "app/map_preferences/map_view_preferences.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_camera.h"

#include <QList>
#include <QMarginsF>
#include <QSizeF>

#include <optional>

// The live map's camera moves for a map of one size with the screen's
// camera padding (the room its panels cover): fit points, fit every visible
// asset, centre one point, and go back to a saved camera. Each gives the
// camera to set, or none when there is nothing to show; fractional zooms
// are kept.
class MapCameraFit
{
public:
    static constexpr double kDefaultMaxZoom = 16;
    static constexpr double kFitAllMinZoom = 1;
    static constexpr double kCentreMinZoom = 1;
    static constexpr double kCentreMaxZoom = 19;

    MapCameraFit(QSizeF viewSize, QMarginsF padding);

    // Every point inside the padded view, zoomed in no further than
    // `maxZoom`; a single point centred at `maxZoom`. None for no points.
    std::optional<MapCamera> fitPoints(const QList<LatLng> &points,
                                       double maxZoom = kDefaultMaxZoom) const;
    // Every visible asset that has a map position, between zooms 1 and 16;
    // none when none has one.
    std::optional<MapCamera> fitAll(const QList<LiveMapAsset> &visible) const;
    // `point` in the middle of the padded view at `zoom` kept to 1..19.
    std::optional<MapCamera> centre(const std::optional<LatLng> &point, double zoom) const;
    // The view's own camera, its zoom kept to 1..19; none without one.
    static std::optional<MapCamera> restoreCamera(const MapViewPreferences &view);

private:
    MapCamera fit(const QList<LatLng> &points, double minZoom, double maxZoom) const;

    QSizeF m_viewSize;
    QMarginsF m_padding;
};
