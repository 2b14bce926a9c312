#include "toolkit/map/lat_lng_bounds.h"

#include "toolkit/map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The box's west and east edges: it leaves out the widest gap between
// neighbouring longitudes, the gap across the antimeridian counting too; of
// gaps alike, the westmost.
struct Edges
{
    double west;
    double east;
};

Edges edgesOfSorted(std::vector<double> &longitudes)
{
    std::sort(longitudes.begin(), longitudes.end());
    double widestGap = longitudes.front() + 360 - longitudes.back();
    Edges edges {longitudes.front(), longitudes.back()};
    for (std::size_t i = 1; i < longitudes.size(); ++i) {
        const double gap = longitudes[i] - longitudes[i - 1];
        if (gap > widestGap) {
            widestGap = gap;
            edges = {longitudes[i], longitudes[i - 1]};
        }
    }
    return edges;
}

// The same without sorting, for finite longitudes from `lowest` to
// `highest`: as many buckets as longitudes split the span evenly, and a gap
// inside a bucket is narrower than the mean gap, so the widest lies between
// the last longitude of a bucket and the first of the next one filled. A
// fleet's fit sorted a hundred thousand longitudes for it.
Edges edgesByBuckets(const std::vector<double> &longitudes, double lowest, double highest)
{
    if (lowest == highest)
        return {lowest, highest};
    struct Bucket
    {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
    };
    const std::size_t count = longitudes.size();
    const double width = (highest - lowest) / double(count);
    std::vector<Bucket> buckets(count);
    for (const double longitude : longitudes) {
        Bucket &bucket = buckets[std::min(count - 1, std::size_t((longitude - lowest) / width))];
        bucket.low = std::min(bucket.low, longitude);
        bucket.high = std::max(bucket.high, longitude);
    }
    double widestGap = lowest + 360 - highest;
    Edges edges {lowest, highest};
    double previous = lowest;
    for (const Bucket &bucket : buckets) {
        if (bucket.low > bucket.high)
            continue;
        const double gap = bucket.low - previous;
        if (gap > widestGap) {
            widestGap = gap;
            edges = {bucket.low, previous};
        }
        previous = bucket.high;
    }
    return edges;
}

} // namespace

std::optional<LatLngBounds> LatLngBounds::around(const QList<LatLng> &points)
{
    if (points.isEmpty())
        return std::nullopt;
    LatLngBounds bounds {points.first().latitude, 0, points.first().latitude, 0};
    std::vector<double> longitudes;
    longitudes.reserve(points.size());
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    bool finite = true;
    for (const LatLng &point : points) {
        bounds.south = std::min(bounds.south, point.latitude);
        bounds.north = std::max(bounds.north, point.latitude);
        const double longitude = WebMercator::wrapLongitude(point.longitude);
        longitudes.push_back(longitude);
        lowest = std::min(lowest, longitude);
        highest = std::max(highest, longitude);
        finite = finite && std::isfinite(longitude);
    }
    const Edges edges
        = finite ? edgesByBuckets(longitudes, lowest, highest) : edgesOfSorted(longitudes);
    bounds.west = edges.west;
    bounds.east = edges.east;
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
