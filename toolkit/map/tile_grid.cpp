/*
 * Works out which source tiles cover a view and where each one is drawn. The camera's fractional
 * zoom is rounded to a source level, and the tiles are scaled to make up the difference. Tile ids
 * wrap around the world while their rectangles do not, so one tile can be placed several times in
 * a wide view.
 */
#include "toolkit/map/tile_grid.h"

#include "toolkit/map/map_transform.h"
#include "toolkit/map/web_mercator.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds the list when tiles get tiny, as with a camera zoomed far out below the source's lowest
// level.
constexpr int kMaxCoveringTiles = 4096;

} // namespace

// Each level up halves the coordinates: x 5 two levels up is 1. The caller keeps levels within
// 0..zoom.
TileId TileId::ancestor(int levels) const
{
    return {zoom - levels, x >> levels, y >> levels};
}

// The low bits give the place inside the ancestor. For x 5 and two levels, side is 64 and 5 & 3 is
// 1, so the area starts at 64.
QRectF TileId::areaInAncestor(int levels) const
{
    const double side = WebMercator::kTileSize / std::exp2(levels);
    const int mask = (1 << levels) - 1;
    return {(x & mask) * side, (y & mask) * side, side, side};
}

int TileGrid::tileZoomFor(double zoom, int minZoom, int maxZoom)
{
    return std::clamp(static_cast<int>(std::lround(zoom)), minZoom, maxZoom);
}

QList<TilePlacement> TileGrid::covering(const MapTransform &transform, int minZoom, int maxZoom)
{
    const QSizeF view = transform.viewSize();
    if (view.isEmpty())
        return {};
    const double zoom = transform.camera().zoom;
    const int tileZoom = tileZoomFor(zoom, minZoom, maxZoom);
    // At camera zoom 3.5 the tile zoom is 4, so tiles are drawn at 2^-0.5, about 0.71 of their
    // size.
    const double scale = std::exp2(zoom - tileZoom);
    const double side = WebMercator::kTileSize * scale;
    const QPointF origin = transform.origin();

    const int tilesPerSide = 1 << tileZoom;
    const auto firstColumn = static_cast<qint64>(std::floor(origin.x() / side));
    // Taking ceil less one leaves out a tile that only touches the edge: with a side of 256, a
    // right edge at 512 ends at column 1.
    const auto lastColumn = static_cast<qint64>(std::ceil((origin.x() + view.width()) / side)) - 1;
    const auto firstRow = std::max<qint64>(0, static_cast<qint64>(std::floor(origin.y() / side)));
    const auto lastRow = std::min<qint64>(
        tilesPerSide - 1, static_cast<qint64>(std::ceil((origin.y() + view.height()) / side)) - 1);
    // The rows are empty when the view lies wholly beyond a pole.
    if (lastRow < firstRow
        || (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) > kMaxCoveringTiles)
        return {};

    QList<TilePlacement> placements;
    for (qint64 row = firstRow; row <= lastRow; ++row) {
        for (qint64 column = firstColumn; column <= lastColumn; ++column) {
            // The remainder of a negative column is negative in C++, hence the second step: column
            // -1 of 8 becomes 7.
            const auto x
                = static_cast<int>(((column % tilesPerSide) + tilesPerSide) % tilesPerSide);
            const QRectF rect(column * side - origin.x(), row * side - origin.y(), side, side);
            placements.append({{tileZoom, x, static_cast<int>(row)}, rect});
        }
    }
    const QPointF middle(view.width() / 2, view.height() / 2);
    const auto distance = [&middle](const TilePlacement &placement) {
        const QPointF offset = placement.viewRect.center() - middle;
        return QPointF::dotProduct(offset, offset);
    };
    // Being stable, the sort leaves equally distant tiles in row order, so the loading order does
    // not vary.
    std::stable_sort(placements.begin(), placements.end(),
                     [&distance](const TilePlacement &a, const TilePlacement &b) {
                         return distance(a) < distance(b);
                     });
    return placements;
}
