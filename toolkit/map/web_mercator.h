#pragma once

#include "toolkit/map/lat_lng.h"

#include <QPointF>

// The Web Mercator projection of raster tile maps, in "world pixels": at zoom
// z the world is a square of kTileSize * 2^z pixels, x growing east from
// longitude -180 and y growing south from the northern latitude limit.
class WebMercator
{
public:
    static constexpr double kTileSize = 256;
    // Beyond this latitude the projection would need more than a square world.
    static constexpr double kMaxLatitude = 85.05112878;

    static double worldSize(double zoom);
    // `point` is clamped to the latitude limit first; its longitude may lie
    // outside -180..180, giving an x outside the world.
    static QPointF project(const LatLng &point, double zoom);
    // The inverse of project(); x outside the world wraps around it and y is
    // clamped to it, so the result is always a valid position.
    static LatLng unproject(const QPointF &worldPixel, double zoom);

    static double clampLatitude(double latitude);
    // Into -180..180: the remainder after division by 360 (sign of the
    // dividend), then moved by one turn when past either end. 181 becomes
    // -179, 540 stays 180 and -190 becomes 170.
    static double wrapLongitude(double longitude);
};
