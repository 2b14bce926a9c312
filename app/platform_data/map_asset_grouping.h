#pragma once

#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/lat_lng.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// How the fleet list is split into sections.
enum class MapAssetGrouping { category, distance, none };

// The value's name ("category", "distance", "none").
QString mapAssetGroupingName(MapAssetGrouping grouping);
// The value whose name is exactly `text`; `category` for anything else.
MapAssetGrouping mapAssetGroupingFromWire(const std::optional<QString> &text);

// One titled section of the grouped fleet list.
struct MapAssetGroup
{
    // "category:<id>", "category:uncategorised", "distance:<band>",
    // "distance:no-position" or "assets".
    QString id;
    QString title;
    QList<LiveMapAsset> assets;
};

// Splits `assets` (already filtered and sorted) into sections: by category
// (an asset with several categories is listed under each, the uncategorised
// last), by distance bands from `origin` (nearest first within a band, those
// without a position last), or as one section. `metadata["categories"]` maps
// category ids to objects whose "name" titles the section. Distance grouping
// without a valid origin gives one section.
QList<MapAssetGroup> groupMapAssets(const QList<LiveMapAsset> &assets, MapAssetGrouping grouping,
                                    const QJsonObject &metadata,
                                    const std::optional<LatLng> &origin = std::nullopt);

// Whether `asset` belongs to the category section `groupId`.
bool mapAssetMatchesCategoryGroup(const LiveMapAsset &asset, const QString &groupId);

// Great-circle distance in metres on the mean Earth sphere from `origin` to
// the asset's map position; none without a valid origin and position.
std::optional<double> mapAssetDistanceMeters(const LiveMapAsset &asset,
                                             const std::optional<LatLng> &origin);

// The distance section a distance falls in.
QString mapAssetDistanceGroupId(std::optional<double> meters);

// "999 m", "1.5 km", "1000 km"; "—" for a negative or non-finite distance.
QString formatMapAssetDistance(double meters);
