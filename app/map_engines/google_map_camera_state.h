#pragma once

#include "toolkit/map/map_transform.h"

#include <QString>

// The camera the Google page shows: the middle of the drawn area (the view
// less the bottom inset), the tiled map view's zoom, the drawn size and the
// style flags.
struct GoogleMapCameraState
{
    double latitude = 0;
    double longitude = 0;
    double zoom = 0;
    double width = 0;
    double height = 0;
    bool satellite = false;
    bool darkMode = false;

    // {"center":{"lat","lng"},"zoom","width","height","satellite","darkMode"},
    // in that order; numbers in their shortest exact form.
    QString toJson() const;

    friend bool operator==(const GoogleMapCameraState &, const GoogleMapCameraState &) = default;
};

// The bottom inset is clamped into 0..(height - 1) (0 for a view under 1 px
// high), so the drawn area always keeps at least the view's top pixel row.
GoogleMapCameraState googleMapCameraState(const MapTransform &transform, bool darkMap,
                                          bool satellite, double bottomInset);
