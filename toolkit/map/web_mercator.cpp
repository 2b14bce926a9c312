/*
 * Converts between positions and world pixels by scaling fractions of the world's side with
 * worldSize(); both directions keep latitude within the same limit.
 */
#include "toolkit/map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double WebMercator::worldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

QPointF WebMercator::project(const LatLng &point, double zoom)
{
    const double size = worldSize(zoom);
    const double latitude = clampLatitude(point.latitude) * std::numbers::pi / 180;
    const double x = (point.longitude + 180) / 360;
    // The latitude clamp above keeps the logarithm finite at the poles. At zoom 1 the world is 512
    // pixels, so latitude 0, longitude 90 gives (384, 256).
    const double y
        = 0.5 - std::log(std::tan(std::numbers::pi / 4 + latitude / 2)) / (2 * std::numbers::pi);
    return {x * size, y * size};
}

LatLng WebMercator::unproject(const QPointF &worldPixel, double zoom)
{
    const double size = worldSize(zoom);
    const double x = worldPixel.x() / size;
    // Only y is clamped; x wraps through the longitude.
    const double y = std::clamp(worldPixel.y() / size, 0.0, 1.0);
    const double latitude
        = 360 / std::numbers::pi * std::atan(std::exp((0.5 - y) * 2 * std::numbers::pi)) - 90;
    return {clampLatitude(latitude), wrapLongitude(x * 360 - 180)};
}

double WebMercator::clampLatitude(double latitude)
{
    return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

double WebMercator::wrapLongitude(double longitude)
{
    double wrapped = std::fmod(longitude, 360.0);
    if (wrapped > 180)
        wrapped -= 360;
    if (wrapped < -180)
        wrapped += 360;
    return wrapped;
}
