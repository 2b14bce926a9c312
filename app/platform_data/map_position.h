#pragma once

// A place on the map in degrees (WGS-84).
struct MapPosition
{
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const MapPosition &, const MapPosition &) = default;
};
