#pragma once

#include "app/map_engines/map_marker_style.h"
#include "toolkit/map/map_sprite.h"

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QString>

class QPainter;

// The pictures of the live map's markers, drawn once and copied onto the map
// on every frame: one asset's status dot, its name label and its heading
// arrow are separate sprites, so that 20,000 assets share a handful of dots
// and arrows, and a cluster's ring, count and alert badge are one sprite per
// distinct look. Each cache is emptied when it grows past a bound, so a long
// session of changing labels does not pile pictures up.
class MapMarkerSprites
{
public:
    // The status dot with its white border and shadow, anchored at its centre.
    const MapSprite &dot(const QColor &fill, bool highlighted);
    // The label box of `text` in `ink`, whose top edge lies `boxHalfHeight`
    // above the anchor (the top of the marker box).
    const MapSprite &label(const QString &text, const QColor &ink, double boxHalfHeight);
    // A white arrow at the top of a 44 px box turned `degrees` clockwise
    // about its centre (the anchor); whole degrees.
    const MapSprite &arrow(int degrees);
    // The cluster's ring, count and alert badge, anchored at its centre.
    const MapSprite &cluster(const MapClusterLook &look, double size);

    // Drawing helpers, shared with the legend and tests.
    static void paintClusterRing(QPainter &painter, const QRectF &square,
                                 const QList<MapClusterSlice> &slices, int total);
    // The Mapbox mark, white, in a `size` box.
    static void paintMapboxSymbol(QPainter &painter, const QRectF &box);
    static QPainterPath mapboxSymbolPath();

private:
    QHash<quint64, MapSprite> m_dots;
    QHash<QString, MapSprite> m_labels;
    QHash<int, MapSprite> m_arrows;
    QHash<QString, MapSprite> m_clusters;
};
