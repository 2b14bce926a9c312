#pragma once

#include "toolkit/map/map_camera.h"

#include <QSizeF>

#include <optional>

class TileMapWidget;

// Keeps the host's map on the library's camera. The library lays its map
// area out from the top-left corner of the platform view and puts its centre
// in the middle of that area; the host's map may be larger or smaller for a
// moment (before layout catches up), so the centre is placed in the middle of
// the library's area rather than of the map, at the library's zoom.
class AppleMapCameraSynchronizer
{
public:
    // Nothing while the map has no size.
    void place(TileMapWidget &map, const LatLng &center, double zoom, const QSizeF &area) const;

    // The camera of a `mapSize` map that shows `center` in the middle of the
    // `area` laid out from its top-left corner; none for an empty map.
    static std::optional<MapCamera> cameraFor(const LatLng &center, double zoom, const QSizeF &area,
                                              const QSizeF &mapSize);
};
