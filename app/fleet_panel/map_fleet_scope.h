#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/fleet_panel/map_fleet_tree.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_bootstrap.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/map_asset_sort.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/platform_data/map_favourite.h"
#include "app/platform_data/map_power_filter.h"
#include "app/platform_data/map_watchlist_facts.h"
#include "app/platform_data/map_watchlist_rule.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct MapFleetResolvers;

// Where the live map's assets come from, first match: the tab's asset set,
// the tab's one asset, another client found by search, all clients, the
// account's favourites across its clients, or the user's own fleet.
enum class MapFleetSource {
    assetSet,
    focusedAsset,
    searchClient,
    allClients,
    favouritesAcrossClients,
    normal,
};

// The state of the fleet a live map screen shows, read from its live fleet
// controller, its favourites controller and its map tools at one moment.
struct MapFleetScopeInputs
{
    // LiveMapController::assets().
    QList<LiveMapAsset> fleet;
    // MapFavouritesController::entries().
    QList<MapFavouriteAsset> favourites;
    std::optional<LiveMapBootstrap> bootstrap;
    bool assetSet = false;
    std::optional<MapFavouriteRef> focusedAsset;
    std::optional<QString> searchClientId;
    bool allClients = false;
    // LiveMapController::selectedClientId().
    std::optional<QString> selectedClientId;
    // The screen's "favourites only" switch.
    bool favouritesOnly = false;
    // The map tools' all-other-data document of the scope, once loaded.
    std::optional<QJsonObject> toolsMetadata;
    MapCategoryCatalog catalog;
    // The verified map account's namespace; empty before it is known.
    QString accountNamespace;
};

// The screen's filters over the source's assets.
struct MapFleetFilters
{
    std::optional<QString> categoryFilterKey;
    std::optional<MapFleetSearchFilter> searchFilter;
    // The favourites of the current client scope, used by "favourites only"
    // when the account's favourites across clients are not available.
    QSet<QString> scopeFavouriteIds;
    QList<MapWatchlistRule> watchlistRules;
    // None before the first readings arrived: with rules, nothing passes.
    const NativeWatchlistFactsSnapshot *watchlistFacts = nullptr;
    QDateTime watchlistNow;
    bool selectedOnly = false;
    QSet<QString> selectedAssetIds;
    LiveMapStatusSet statusFilters;
    std::optional<QSet<QString>> clusterAssetIds;
    std::optional<QSet<QString>> bucketAssetIds;
    MapPowerFilter powerFilter = MapPowerFilter::all;
    // The search field's text.
    QString search;
    // Table mode sorts by a column, the list by its own sort.
    bool fleetTable = false;
    QString fleetSort = QStringLiteral("reference");
    bool fleetSortAscending = true;
    MapAssetSort assetSort = MapAssetSort::reference;
    // Counts need no order: without it the candidates stay in fleet order.
    bool ordered = true;
    // Taken once for a whole pass (local clock).
    QDateTime now = QDateTime::currentDateTime();

    bool operator==(const MapFleetFilters &) const = default;
};

// The tree node the fleet is narrowed to, as the screen keeps it: valid only
// while the tree is shown and the context it was chosen in still holds.
struct MapTreeScope
{
    bool fleetTree = false;
    std::optional<QString> nodeKey;
    std::optional<QString> nodeLabel;
    std::optional<QString> nodeContext;
};

// The fleet's filters of the moment that are not part of a map view: the
// search filter, a statistics bucket, a tapped cluster, the category filter
// and the tree node. A way back to the fleet takes them and gives them back.
struct MapFleetLocalFilters
{
    std::optional<MapFleetSearchFilter> searchFilter;
    std::optional<QSet<QString>> bucketAssetIds;
    QString bucketLabel;
    std::optional<QSet<QString>> clusterAssetIds;
    std::optional<QString> categoryFilterKey;
    MapTreeScope tree;
};

// What choosing a tree node (or none) changes.
struct MapTreeScopeChange
{
    // The new scope: all none when it is cleared.
    MapTreeScope scope;
    bool cleared = false;
    // The selected asset is outside the node: drop the selection.
    bool dropSelection = false;
    // The followed asset is outside the node: stop following.
    bool stopFollowing = false;
};

// Which fleet the live map shows and how its assets are found, named,
// filtered, ordered and narrowed to a tree node. Made afresh from the
// screen's state whenever that changes; derived maps are built once per
// scope object, and outlive newer records of the same assets.
class MapFleetScope
{
public:
    explicit MapFleetScope(MapFleetScopeInputs inputs);

    const MapFleetScopeInputs &inputs() const { return m_inputs; }
    MapFleetSource source() const;

    // No tab asset or asset set, a loaded bootstrap, and a superuser or a
    // user with at least two clients.
    bool accountFavouritesAvailable() const;
    // The favourites across clients are the source.
    bool allClientFavourites() const;
    // No tab asset or asset set and a loaded bootstrap of a superuser.
    bool canChooseClient() const;

    const QList<LiveMapAsset> &assets() const;
    std::optional<LiveMapAsset> assetById(const QString &id) const;

    std::optional<QString> assetClient(const LiveMapAsset &asset) const;
    std::optional<QString> resolvedAssetClientId(const LiveMapAsset &asset) const;
    QString assetClientName(const LiveMapAsset &asset) const;
    QString siteName(const LiveMapAsset &asset) const;
    QString assetCustomerName(const LiveMapAsset &asset) const;
    QString assetCategoryNames(const LiveMapAsset &asset) const;
    // The bootstrap's client choices: id -> name.
    const QHash<QString, QString> &clientNames() const;
    // "clients", "customers", "sites" and "categories" as the fleet search
    // and the category groups read them.
    const QJsonObject &fleetMetadata() const;
    bool matchesCategoryFilter(const LiveMapAsset &asset,
                               const std::optional<QString> &categoryFilterKey) const;

    // The source's assets that pass the filters, in the list's (or the
    // table's) order.
    QList<LiveMapAsset> filteredCandidates(const MapFleetFilters &filters,
                                           bool includeStatuses = true) const;
    // One asset against the filters; `terms` are the search text's
    // (LiveMapAsset::searchTerms).
    bool passesFilters(const LiveMapAsset &asset, const MapFleetFilters &filters,
                       const QStringList &terms, bool includeStatuses = true) const;
    // Puts candidates in the list's (or the table's) order.
    void orderCandidates(QList<LiveMapAsset> &candidates, const MapFleetFilters &filters) const;
    // Whether the same records pass and keep their order as the clock moves
    // on: not while statuses, which age, filter or sort them.
    static bool candidatesHoldOverTime(const MapFleetFilters &filters);
    // Whether `updated`, a newer record of `asset`, sorts where `asset` did.
    bool keepsOrderPlace(const LiveMapAsset &asset, const LiveMapAsset &updated,
                         const MapFleetFilters &filters) const;
    // Newer records of the same assets, in the same places: what was derived
    // from the ids and the other inputs still holds.
    void replaceFleetRecords(QList<LiveMapAsset> fleet);
    // The candidates inside the active tree node.
    QList<LiveMapAsset> visible(const MapFleetFilters &filters, const MapTreeScope &tree) const;
    // The same without the status filter (for the status counts).
    QList<LiveMapAsset> statusContext(const MapFleetFilters &filters,
                                      const MapTreeScope &tree) const;

    // Account namespace, favourites-across-clients flag, all-clients flag
    // and selected client id, joined by "|".
    QString treeContext() const;
    std::optional<QString> activeTreeNodeKey(const MapTreeScope &tree) const;
    QList<LiveMapAsset> inTreeScope(const QList<LiveMapAsset> &assets,
                                    const MapTreeScope &tree) const;
    MapFleetTree treeFor(const QList<LiveMapAsset> &assets) const;
    // Choosing `node` (or none): choosing the active node again clears it.
    MapTreeScopeChange treeScopeChange(const MapFleetTreeNode *node, const MapTreeScope &tree,
                                       const std::optional<QString> &selectedId,
                                       const std::optional<QString> &followedId) const;

    // Account namespace, selected client id, favourites-across-clients and
    // all-clients flags, joined by "|".
    QString categoryScopeKey() const;
    // A category or site dialog opened for `capturedKey` and `assetIds`
    // still applies.
    bool categoryContextCurrent(bool contextOpen, bool actionsAvailable,
                                const std::optional<QString> &capturedKey,
                                const QStringList &assetIds) const;
    // A share-link dialog opened for the asset and client still applies.
    bool shareContextCurrent(bool screenActive, bool controllerUsable,
                             const std::optional<QString> &selectedId, const QString &assetId,
                             const std::optional<QString> &clientId) const;

    // "all-clients", the selected client id, else "all".
    QString expectedToolsScope() const;
    // True when statistics, trail and watchlist readings must not load.
    bool toolsScopeUnavailable(bool controllerError, bool sessionExpired) const;
    // The toolbar's name of what the map shows.
    QString mapScopeLabel(const std::optional<QString> &assetSetLabel,
                          qsizetype assetSetSize) const;

    // The site filter a tab opens with: none without a site.
    static std::optional<MapFleetSearchFilter>
    initialSiteFilter(const std::optional<QString> &siteId, const std::optional<QString> &clientId);

private:
    const MapFavouriteAsset *favouriteEntry(const QString &assetId) const;
    std::optional<QString> customerIdOf(const LiveMapAsset &asset) const;
    QJsonObject toolsEntry(const char16_t *map, const QString &id) const;
    bool toolsMetadataIncluded() const;
    // The names the table sorts by, as this scope gives them.
    MapFleetResolvers tableResolvers() const;

    MapFleetScopeInputs m_inputs;
    mutable std::optional<QList<LiveMapAsset>> m_favouriteAssets;
    mutable std::optional<QHash<QString, qsizetype>> m_index;
    mutable std::optional<QHash<QString, QString>> m_clientNames;
    mutable std::optional<QJsonObject> m_metadata;
};
