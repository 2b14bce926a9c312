#pragma once

#include "toolkit/map/lat_lng.h"

#include <QList>

#include <optional>

// A latitude and longitude box. `west` may be greater than `east`: the box
// then crosses the antimeridian (west 170, east -170 spans 20 degrees).
struct LatLngBounds
{
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;

    // The smallest box that holds every point, going across the antimeridian
    // when that is narrower; none for no points. Longitudes are wrapped into
    // -180..180 first.
    static std::optional<LatLngBounds> around(const QList<LatLng> &points);

    // Degrees from west to east, going east (0..360).
    double longitudeSpan() const;
    bool contains(const LatLng &point) const;

    friend bool operator==(const LatLngBounds &, const LatLngBounds &) = default;
};
