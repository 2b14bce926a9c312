#pragma once

#include "toolkit/map/lat_lng.h"

// Where a map looks: the position at the middle of the view and the zoom of
// the tile pyramid (fractional zooms scale the nearest level's tiles).
struct MapCamera
{
    LatLng center;
    double zoom = 0;

    friend bool operator==(const MapCamera &, const MapCamera &) = default;
};
