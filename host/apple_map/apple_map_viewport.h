#pragma once

#include "toolkit/map/lat_lng.h"

#include <QVariant>

#include <optional>

// What the library's map shows and where its panels leave room: the camera
// of its tile map, the size of its map area in points, the map style and the
// insets that keep the attribution clear of the panels.
struct AppleMapViewport
{
    LatLng center;
    double zoom = 0;
    double width = 0;
    double height = 0;
    bool satellite = false;
    bool darkMode = false;
    double attributionBottomInset = 0;
    double attributionHorizontalInset = 0;
    double attributionLeftInset = 0;

    // Reads a map of the library's camera message. None when it is not a
    // map, lacks a required number, or holds a value out of range; the
    // latitude is clamped to the Web Mercator limit and the longitude wrapped
    // into -180..180.
    static std::optional<AppleMapViewport> parse(const QVariant &arguments);

    friend bool operator==(const AppleMapViewport &, const AppleMapViewport &) = default;
};
