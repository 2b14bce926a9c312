#pragma once

#include "app/map_engines/map_marker_style.h"
#include "toolkit/map/map_sprite.h"

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QString>

#include <list>
#include <memory>

class QPainter;

// The pictures of the live map's markers, drawn once and copied onto the map
// on every frame: one asset's status dot, its name label and its heading
// arrow are separate sprites, so that 20,000 assets share a handful of dots
// and arrows, and a cluster's ring, count and alert badge are one sprite per
// distinct look. Labels and clusters, whose looks never stop changing as
// the fleet moves, keep within a budget of bytes each, dropping the
// pictures used least recently; the few dots and arrows are kept.
class MapMarkerSprites
{
public:
    // The pictures' bytes, counted at one device pixel per logical pixel (a
    // screen of ratio 2 holds four times as much). Labels hold what the most
    // crowded 1600 x 1000 view shows: they are placed clear of each other,
    // about a thousand at most with the culling margin, each at most
    // 132 x 25 pixels. Clusters hold what a view dragged about a city shows
    // as its clusters regroup, a few thousand looks of at most 64 pixels
    // square, so that a drag back over the same streets draws none again.
    static constexpr qsizetype kLabelBudget = 16 * 1024 * 1024;
    static constexpr qsizetype kClusterBudget = 32 * 1024 * 1024;

    MapMarkerSprites(qsizetype labelBudget = kLabelBudget,
                     qsizetype clusterBudget = kClusterBudget);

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
    // The ring's white disc.
    static void paintClusterDisc(QPainter &painter, const QRectF &square);
    // The Mapbox mark, white, in a `size` box.
    static void paintMapboxSymbol(QPainter &painter, const QRectF &box);
    static QPainterPath mapboxSymbolPath();

    // The bytes a cluster picture of `size` counts: its square and the
    // alert badge's overflow at the top right.
    static qsizetype clusterPictureBytes(double size);
    // What the label and cluster pictures hold now, in the budgets' bytes.
    struct Bytes
    {
        qsizetype labels = 0;
        qsizetype clusters = 0;
    };
    Bytes bytes() const { return {m_labels.bytes(), m_clusters.bytes()}; }

private:
    // Sprites by key within a budget of bytes, the least recently used
    // dropped first. Markers keep the sprites they show: a dropped picture
    // goes once no marker holds it.
    class Budgeted
    {
    public:
        // A key's text with its hash: the table compares keys along a
        // probe until one matches, and the hashes, kept beside the
        // entries, spare it reading the texts of thousands of pictures.
        struct Key
        {
            explicit Key(QString keyText)
                : text(std::move(keyText))
                , hash(qHash(text))
            { }
            QString text;
            size_t hash;

            friend bool operator==(const Key &a, const Key &b)
            {
                return a.hash == b.hash && a.text == b.text;
            }
            friend size_t qHash(const Key &key, size_t seed = 0) { return key.hash ^ seed; }
        };

        explicit Budgeted(qsizetype budget)
            : m_budget(budget)
        { }
        // Marks the sprite used now.
        const MapSprite *find(const Key &key);
        const MapSprite &insert(const Key &key, MapSprite sprite, qsizetype bytes);
        qsizetype bytes() const { return m_bytes; }

    private:
        struct Entry
        {
            MapSprite sprite;
            qsizetype bytes = 0;
            std::list<Key>::iterator use;
        };
        qsizetype m_budget;
        qsizetype m_bytes = 0;
        QHash<Key, Entry> m_entries;
        // Most recently used first.
        std::list<Key> m_uses;
    };

    class ClusterParts;
    // Around a cluster's square in its picture: the badge's half and shadow.
    static double clusterRoom();

    QHash<quint64, MapSprite> m_dots;
    Budgeted m_labels;
    QHash<int, MapSprite> m_arrows;
    Budgeted m_clusters;
    // Shared with the cluster sprites, which draw on first paint.
    std::shared_ptr<ClusterParts> m_clusterParts;
};
