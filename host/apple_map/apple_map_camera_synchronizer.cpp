/*
 * Turns the library's centre, zoom and area into a camera for the host's map: place() passes the
 * map's current size to cameraFor() and sets the result, if there is one.
 */
#include "host/apple_map/apple_map_camera_synchronizer.h"

#include "toolkit/map/map_transform.h"
#include "toolkit/map/tile_map_widget.h"

void AppleMapCameraSynchronizer::place(TileMapWidget &map, const LatLng &center, double zoom,
                                       const QSizeF &area) const
{
    if (const auto camera = cameraFor(center, zoom, area, QSizeF(map.size())))
        map.setCamera(*camera);
}

std::optional<MapCamera> AppleMapCameraSynchronizer::cameraFor(const LatLng &center, double zoom,
                                                               const QSizeF &area,
                                                               const QSizeF &mapSize)
{
    if (mapSize.isEmpty())
        return std::nullopt;
    // Measured from the shared top-left corner: an 800 by 600 area puts the centre at (400, 300),
    // even in a map 1000 wide.
    const QPointF areaMiddle(area.width() / 2, area.height() / 2);
    return MapTransform::placing(center, areaMiddle, zoom, mapSize);
}
