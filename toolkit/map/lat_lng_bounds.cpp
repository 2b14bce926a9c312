#include "toolkit/map/lat_lng_bounds.h"

#include "toolkit/map/web_mercator.h"

#include <algorithm>
#include <vector>

std::optional<LatLngBounds> LatLngBounds::around(const QList<LatLng> &points)
{
    if (points.isEmpty())
        return std::nullopt;
    LatLngBounds bounds {points.first().latitude, 0, points.first().latitude, 0};
    std::vector<double> longitudes;
    longitudes.reserve(points.size());
    for (const LatLng &point : points) {
        bounds.south = std::min(bounds.south, point.latitude);
        bounds.north = std::max(bounds.north, point.latitude);
        longitudes.push_back(WebMercator::wrapLongitude(point.longitude));
    }
    std::sort(longitudes.begin(), longitudes.end());
    // The box leaves out the widest gap between neighbouring longitudes; the
    // gap across the antimeridian counts too.
    double widestGap = longitudes.front() + 360 - longitudes.back();
    bounds.west = longitudes.front();
    bounds.east = longitudes.back();
    for (std::size_t i = 1; i < longitudes.size(); ++i) {
        const double gap = longitudes[i] - longitudes[i - 1];
        if (gap > widestGap) {
            widestGap = gap;
            bounds.west = longitudes[i];
            bounds.east = longitudes[i - 1];
        }
    }
    return bounds;
}

double LatLngBounds::longitudeSpan() const
{
    return east >= west ? east - west : east + 360 - west;
}

bool LatLngBounds::contains(const LatLng &point) const
{
    if (point.latitude < south || point.latitude > north)
        return false;
    const double longitude = WebMercator::wrapLongitude(point.longitude);
    return west <= east ? longitude >= west && longitude <= east
                        : longitude >= west || longitude <= east;
}
