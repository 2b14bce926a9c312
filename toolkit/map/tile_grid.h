#pragma once

#include <QHashFunctions>
#include <QList>
#include <QRectF>

class MapTransform;

// One tile of the pyramid: at `zoom` the world is 2^zoom tiles wide and high,
// counted from the north-west corner.
struct TileId
{
    int zoom = 0;
    int x = 0;
    int y = 0;

    // The tile `levels` zooms up that contains this one.
    TileId ancestor(int levels) const;
    // The part of that ancestor's square (in its own pixels, 0..256) that
    // this tile covers.
    QRectF areaInAncestor(int levels) const;

    friend bool operator==(const TileId &, const TileId &) = default;
};

inline size_t qHash(const TileId &tile, size_t seed = 0)
{
    return qHashMulti(seed, tile.zoom, tile.x, tile.y);
}

// A tile and where it lies in the view.
struct TilePlacement
{
    TileId tile;
    QRectF viewRect;
};

class TileGrid
{
public:
    // The source zoom that serves a camera zoom: the nearest level, kept to
    // the levels the source has.
    static int tileZoomFor(double zoom, int minZoom, int maxZoom);

    // The tiles that cover the view, the ones nearest its middle first.
    // Columns repeat around the world; rows beyond the poles are left out.
    // Empty for an empty view, or when the camera is so far out of the
    // source's levels that covering the view would take thousands of tiles.
    static QList<TilePlacement> covering(const MapTransform &transform, int minZoom, int maxZoom);
};
