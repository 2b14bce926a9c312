#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/platform_data/map_power_filter.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Every filter of the fleet panel, as plain values: what the screen holds
// when it asks which assets the list, the tree and the markers show.
struct FleetCandidateFilters
{
    // A category group key ("category:7", "category:uncategorised").
    std::optional<QString> categoryGroup;
    std::optional<MapFleetSearchFilter> searchFilter;
    // The fleet metadata ("clients", "customers", "sites", "categories").
    QJsonObject metadata;
    // The client the controller has in force.
    std::optional<QString> clientInForce;
    // Favourites only, outside the all-clients favourites list (where the
    // fleet itself is the favourites).
    std::function<bool(const LiveMapAsset &)> favourite;
    // While watchlist rules exist: whether the asset's facts definitely
    // match them; none (left out) when that is not known.
    std::function<std::optional<bool>(const LiveMapAsset &)> watchlist;
    // Show only selected.
    std::optional<QSet<QString>> selectedOnly;
    LiveMapStatusSet statuses;
    bool skipStatuses = false;
    // The assets of a tapped cluster.
    std::optional<QSet<QString>> clusterAssetIds;
    // The asset ids of an opened statistics bucket.
    std::optional<QSet<QString>> bucketAssetIds;
    MapPowerFilter power = MapPowerFilter::all;
    QString searchText;
};

// Which assets pass the fleet panel's filters, in the order they are given.
class FleetCandidates
{
public:
    FleetCandidates() = delete;

    static QList<LiveMapAsset> filter(const QList<LiveMapAsset> &assets,
                                      const FleetCandidateFilters &filters,
                                      const QDateTime &now = QDateTime::currentDateTimeUtc());
    // One asset against the filters; `terms` are the search text's terms.
    static bool passes(const LiveMapAsset &asset, const FleetCandidateFilters &filters,
                       const QStringList &terms, const QDateTime &now);
    // The site name shown for an asset: the metadata's site "name", else
    // the asset's own "site_name"; empty without either.
    static QString siteName(const LiveMapAsset &asset, const QJsonObject &metadata);
    // The client's name in the metadata, else the asset's "client_name".
    static QString clientName(const LiveMapAsset &asset, const QJsonObject &metadata);
    // The metadata names of the asset's categories.
    static QStringList categoryNames(const LiveMapAsset &asset, const QJsonObject &metadata);
};
