#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class HtmlDocument;

// A fleet statistics tile that the "/map/" page offers.
struct MapStatsTileDescriptor
{
    QString key;
    QString title;
    // The class attribute of the tile's head icon.
    std::optional<QString> icon;

    friend bool operator==(const MapStatsTileDescriptor &, const MapStatsTileDescriptor &)
        = default;
};

// One labelled metric of a tile, as the "/map/" page names it.
struct MapStatsBucketDescriptor
{
    QString tile;
    QString metric;
    QString label;

    friend bool operator==(const MapStatsBucketDescriptor &, const MapStatsBucketDescriptor &)
        = default;
};

struct MapStatsDescriptors
{
    QList<MapStatsBucketDescriptor> buckets;
    QList<MapStatsTileDescriptor> tiles;
};

// The tiles this client knows, with their metrics in order and the label of
// each; the platform may offer fewer, never others.
struct MapStatsMetric
{
    QString key;
    QString label;
};
struct MapStatsTile
{
    QString key;
    QList<MapStatsMetric> metrics;
};
const QList<MapStatsTile> &knownMapStatsTiles();
const MapStatsTile *knownMapStatsTile(const QString &key);

// Reads the tile and bucket descriptors from the "/map/" page. Never fails:
// what is missing or malformed yields fewer descriptors.
MapStatsDescriptors webMapStatsDescriptors(const QString &html);
MapStatsDescriptors webMapStatsDescriptors(const HtmlDocument &document);

// The tile document of a tile's HTML fragment, as the platform's own map
// page shows it: {"state": "ready", "tile", "title", "context", "buckets"},
// the same document the native statistics endpoint answers. Throws
// LiveMapFormatException with the reason when the fragment is not such a
// tile.
QJsonObject parseWebMapStatsTile(const QString &tile, const QString &title,
                                 const QString &fragment);

// The "ids" form field of a tile request: the ids sorted as text and joined
// with ",". Throws LiveMapArgumentException "ids" / "Invalid map asset ids"
// for more than 50,000 ids or an id that is not a positive integer without a
// leading zero.
QString mapAssetIdsField(const QSet<QString> &ids);
