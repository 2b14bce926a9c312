#pragma once

#include "app/fleet_panel/fleet_candidate_cache.h"
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_header_counts.h"
#include "app/fleet_panel/fleet_multi_selection.h"
#include "app/fleet_panel/fleet_panel_content.h"
#include "app/fleet_panel/fleet_search_counts.h"
#include "app/fleet_panel/fleet_search_scope.h"
#include "app/fleet_panel/map_fleet_bucket.h"
#include "app/fleet_panel/map_fleet_header_filters.h"
#include "app/fleet_panel/map_fleet_scope.h"
#include "app/map_preferences/map_view_preferences.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_asset_sort.h"
#include "app/platform_data/map_position.h"
#include "app/platform_data/map_power_filter.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FleetAdvancedFilters;
class FleetFilterChips;
class FleetMetadataLoad;
class FleetPanelHeader;
class FleetSearchResults;
class LiveMapApi;
class LiveMapController;
class MapFleetStats;
class MapFleetTable;
class MapFleetTreeView;
class MapThumbnailLoader;
class NativeWatchlistFactsSnapshot;
struct MapFleetStatsInputs;
class NativeHubAction;

// What the header shows of the watchlist, whose rules and readings the
// screen keeps.
struct FleetWatchlistDisplay
{
    int rules = 0;
    bool loading = false;
    std::optional<QString> error;
    // Assets whose readings cannot decide the rules.
    int unknownAssets = 0;
};

// The live map's fleet panel: the content column with its header and the
// body of the current mode (the grouped list, the fleet table, the
// client-customer-site tree, the statistics or the search results), named
// from the fleet metadata it loads for the fleet's scope. The screen hands
// in the live fleet and the asset whose details are open, and takes the
// assets opened and the fits asked for; the panel keeps its modes, search,
// filters and multi-selection itself, so switching bodies keeps them.
class FleetPanel : public FleetPanelContent
{
    Q_OBJECT

public:
    // The api is not owned; it loads the fleet metadata. `assetSetLabel`
    // names the tab's asset set in the header ("Asset Control" without).
    explicit FleetPanel(LiveMapApi *api, std::optional<QString> assetSetLabel = std::nullopt,
                        QWidget *parent = nullptr);
    ~FleetPanel() override;

    // The live fleet as it stands at `now`; the screen calls this at most
    // once a second. A fleet with its map configuration starts the metadata
    // load of its scope.
    void setFleet(const LiveMapController &fleet, const QDateTime &now);
    void setOpenAssetId(std::optional<QString> assetId);
    // The account's favourites of every client and the screen's favourites
    // switch: while it shows them, the panel lists them in place of the
    // (paused) client fleet. Takes effect at the next setFleet().
    void setFavourites(QList<MapFavouriteAsset> favourites, bool favouritesOnly);
    // The account's category names, for fleets the map tools do not name
    // (the favourites of every client, asset sets). Takes effect at the
    // next setFleet().
    void setCategoryNames(MapCategoryCatalog names);

    // The panel's part of a map view: its Status view, table or tree, the
    // table's sort, columns and widths, the collapsed groups, the search
    // text and the status filters.
    void captureView(MapViewPreferences::Fields &fields) const;
    // Applies them as a restored view does: the tree node, the category
    // and search filters and the multi-selection are dropped. Reports no
    // view change.
    void applyView(const MapViewPreferences::Fields &fields);

    // The account search runs only while the screen is active, for the
    // signed-in website user (none: looked up from the platform).
    void setAccountSearchContext(bool active, std::optional<QString> accountId);
    // The favourites the switch keeps where the account's favourites of
    // every client are not offered (one client's user).
    void setScopeFavouriteIds(QSet<QString> ids);

    // The panel's modes as the screen sets them.
    void setStatisticsMode(bool on);
    void setTreeView(bool on);
    void setTableView(bool on);
    void setSelectionMode(bool on);
    // The same as the user chooses them, in the header or the view options:
    // a fleet-wide choice, so the tab's one asset gives way first
    // (fleetWideChoice), then the view changes and the statistics follow.
    void chooseStatisticsMode(bool on);
    void chooseTreeView(bool on);
    void chooseTableView(bool table);
    void chooseSelectionMode(bool on);
    // Category group headers take assets dragged onto them (native asset
    // control is available).
    void setCategoryDrops(bool on);

    // The header's filters, sort and grouping. Each change refreshes the
    // panel and reports a view change where a map view holds it.
    const QList<LiveMapStatus> &statusFilters() const { return m_statuses; }
    void setStatusFilters(QList<LiveMapStatus> statuses);
    // Clears the bucket, category, tree node, cluster, selected-only,
    // status, power and watchlist filters.
    void resetStatusFilters();
    // The search text and filter too.
    void clearAllLocalFilters();
    // A category group key ("category:<id>"), or none for all categories.
    void setCategoryFilter(std::optional<QString> groupKey);
    const std::optional<QString> &categoryFilter() const { return m_categoryFilter; }
    MapPowerFilter powerFilter() const { return m_power; }
    void setPowerFilter(MapPowerFilter filter);
    // The statistics bucket the fleet is narrowed to, or none.
    void setBucketFilter(std::optional<QSet<QString>> assetIds, QString label = {});
    // The assets of a tapped map cluster, or none.
    void setClusterFilter(std::optional<QSet<QString>> assetIds);
    void setWatchlistDisplay(FleetWatchlistDisplay watchlist);
    MapAssetSort assetSort() const { return m_assetSort; }
    void setAssetSort(MapAssetSort sort);
    MapAssetGrouping assetGrouping() const { return m_grouping; }
    // Distance grouping asks for the device's location once.
    void setAssetGrouping(MapAssetGrouping grouping);
    // "All assets" is offered while `available`; `selected` shows it on.
    void setAllAssets(bool available, bool selected);
    void setLocating(bool locating);
    void setDistanceTooltip(QString tooltip);
    bool hasAssetFilters() const;
    bool hasActiveFleetFilters() const;

    // The watchlist in force: its rules narrow the fleet and the map to the
    // assets whose readings (none before they arrive) match them.
    void setWatchlist(QList<MapWatchlistRule> rules,
                      std::shared_ptr<const NativeWatchlistFactsSnapshot> facts, QDateTime now);
    bool statisticsMode() const { return m_statisticsMode; }
    // Adds what the map tools loaded (the platform's tiles) to the Status
    // view's inputs; refreshStatistics() feeds the view again.
    void setStatisticsSource(std::function<void(MapFleetStatsInputs &)> source);
    // Who opens a tapped statistics bucket (resolving its assets first);
    // none: the bucket's own ids filter the fleet at once.
    void setBucketOpener(std::function<void(const MapFleetBucket &)> opener);
    void refreshStatistics();

    FleetPanelHeader *header() const { return m_header; }
    FleetMetadataLoad &metadata() const { return *m_metadata; }
    // Each body is made the first time it shows; null until then.
    MapFleetTable *table() const { return m_table; }
    MapFleetTreeView *tree() const { return m_tree; }
    MapFleetStats *stats() const { return m_stats; }
    // The power filter column under the statistics; made with them.
    FleetAdvancedFilters *advancedFilters() const { return m_advancedFilters; }
    FleetSearchResults *searchResults() const { return m_searchResults; }
    // The fleet after the panel's filters, inside the tree scope, in order.
    const QList<LiveMapAsset> &visibleAssets() const { return m_visible; }
    // The visible assets in the order the current body shows them (the
    // list's groups, the table's sort): what the details step through.
    const QList<LiveMapAsset> &shownOrder() const;
    // The fleet as the map draws it: `assets` narrowed by the panel's
    // filters (category, status, search text and filter, show only
    // selected, tree node), or `assets` itself while none is in force.
    QList<LiveMapAsset> mapAssets(const QList<LiveMapAsset> &assets) const;
    // Whether a filter is in force, so that mapAssets() narrows.
    bool narrowsMap() const { return m_mapFilters.narrows(); }
    // Changes whenever mapAssets() may narrow otherwise.
    quint64 mapFiltersRevision() const { return m_mapFiltersRevision; }

    // --- The screen's hold on the filters, the selection and the list ---
    // Filter changes at the user's hand are refused while this answers
    // false (the screen inactive or changing clients).
    void setFilterChangesAllowed(std::function<bool()> allowed);
    // The multi-selection as the map's taps and circle change it.
    const FleetMultiSelection &multiSelection() const;
    void setMultiSelection(const FleetMultiSelection &selection);
    // Whether "Select in circle" can start now.
    void setCircleSelectionEnabled(bool enabled);
    // The device's location distance grouping measures from, the error
    // block of a failed request for it, and the empty list's message.
    void setMyLocation(std::optional<LatLng> location);
    void setDistanceError(std::optional<FleetDistanceErrorContent> error);
    void setEmptyMessage(const FleetEmptyMessage &message);
    // The filters and the tree node as they narrow the fleet now.
    MapFleetFilters filters() const;
    const MapTreeScope &treeScope() const { return m_treeScope; }
    // An asset about to be opened that they hide: its tree node or its
    // category filter gives way, without a fit of its own.
    void dropFiltersHiding(bool treeNode, bool categoryFilter);

    // The names and metadata the panel shows now.
    const MapFleetScope &scope() const { return *m_scope; }
    QSet<QString> highlightedIds() const;
    // Wider for the table than for the other bodies.
    QSize sizeHint() const override;
    // Whether its surface hides what lies beneath it: all but the glass
    // theme's.
    bool opaque() const;

    // --- Client scope and the fleet search filter ---
    // The verified account: each account and client keeps its own tree
    // expansion.
    void setAccountNamespace(QString accountNamespace);
    // The filter in force (none drops it); its fit waits until it is
    // applied.
    void setFleetSearchFilter(std::optional<MapFleetSearchFilter> filter);
    const std::optional<MapFleetSearchFilter> &fleetSearchFilter() const
    {
        return m_search.fleetSearchFilter();
    }
    // What the filter row under the search field names: the filter in
    // force, else the client the map shows (none for the favourites of
    // every client, an asset or an asset set).
    std::optional<MapFleetSearchFilter> displayedSearchFilter() const;
    // The screen's own change of the search text: the filter stays.
    void replaceSearchText(const QString &text);
    // The filter the screen loaded the fleet for takes force, the text
    // gives way to it, and the map fits its matches once they are loaded.
    void applySearchFilter(const MapFleetSearchFilter &filter);
    // The cluster, bucket and category filters, the tree node and the
    // multi-selection (emptied and off) go; with `statusFilters` the status
    // and power filters too.
    void clearScopeFilters(bool statusFilters);
    // Every collapsed group of the list opens.
    void expandAllGroups();
    // The filters a way back to the fleet takes, and giving them back (the
    // search filter without a fit of its own).
    MapFleetLocalFilters localFilters() const;
    void restoreLocalFilters(const MapFleetLocalFilters &filters);
    // The tree scope chosen now, or none.
    std::optional<QString> activeTreeNodeKey() const;
    // The asset ids of the active tree node, or none without one.
    std::optional<QSet<QString>> treeScopeAssetIds() const;

protected:
    // The panel floats over the map: its ground is the theme's surface.
    void paintEvent(QPaintEvent *event) override;

Q_SIGNALS:
    // A tap outside select mode, in any body: open the asset's details.
    void assetOpened(const LiveMapAsset &asset);
    void fitRequested(const QList<MapPosition> &positions);
    void sessionExpired();
    // A filter that narrows the map changed: draw mapAssets() anew.
    void mapFiltersChanged();
    // A short message for the map ("No assets on this map match the
    // selected filter.").
    void message(const QString &text);
    // The visible assets, or the order they show in, may have changed.
    void shownOrderChanged();
    // The header's favourites switch.
    void favouritesOnlyRequested(bool on);
    // A choice of the user's over the whole fleet is about to take effect:
    // the screen returns from the tab's one asset now, before the choice,
    // so that the return does not undo it.
    void fleetWideChoice();
    // The Status view, the table or the list was chosen: the statistics
    // follow what shows.
    void fleetModeChanged();
    // The user changed something a map view holds (see captureView).
    void viewChanged();
    // An account search hit's "History" or "Pre-start", with its title.
    void searchActionChosen(const NativeHubAction &action, const QString &title);
    void allAssetsRequested();
    // A header filter (status, power, bucket, category, cluster) changed:
    // details or following of an asset it hides end.
    void assetFiltersChanged();
    // Distance grouping wants the device's location.
    void myLocationRequested();
    // The header removed the watchlist rules: their readings are stale.
    void watchlistCleared();
    void watchlistRetryRequested();
    // A row of the list or the table asks for its asset's context menu.
    void assetMenuRequested(const LiveMapAsset &asset, const QPoint &globalPosition);
    // The Status view's retry of the platform's tiles.
    void statisticsRefreshRequested();
    // A search result chosen: the screen loads its client first, then
    // applies it (applySearchFilter).
    void searchFilterChosen(const MapFleetSearchFilter &filter);
    // A client of the tree whose fleet is not loaded.
    void treeClientOpened(const QString &clientId);
    // A tree node was chosen or cleared (see activeTreeNodeKey), or the
    // tree was switched on or off.
    void treeScopeChanged();
    // The filter row's clear, and the asset set's way back to the map.
    void searchFilterClearRequested();
    void normalFleetRequested();
    // The user typed in the search field (not the screen's own change).
    void searchEdited();
    // The user changed a status, power, bucket, watchlist or category
    // filter: the map fits what is shown now and the trail reloads.
    void statusFiltersChanged();
    // The multi-selection (its ids, mode or show-only-selected) changed.
    void multiSelectionChanged();
    // "Show only selected" was switched on or off.
    void selectedOnlyToggled(bool on);
    void selectInCircleRequested();

private:
    // What narrows the map, compared to tell when it changed.
    struct MapFilterKey
    {
        std::optional<QString> categoryFilter;
        std::optional<MapFleetSearchFilter> searchFilter;
        QList<LiveMapStatus> statuses;
        MapPowerFilter power = MapPowerFilter::all;
        std::optional<QSet<QString>> bucket;
        std::optional<QSet<QString>> cluster;
        std::optional<QSet<QString>> selectedOnly;
        std::optional<QString> treeNode;
        QString searchText;
        quint64 watchlistRevision = 0;
        bool watchlist = false;
        // The stars a one-client user's favourites switch keeps.
        std::optional<QSet<QString>> scopeFavourites;

        bool operator==(const MapFilterKey &) const = default;
        bool narrows() const;
    };

    void connectHeader();
    void connectFilterChips();
    void connectChipsOf(FleetFilterChips *chips);
    MapFleetFilterState filterState() const;
    std::optional<QString> categoryLabel() const;
    // A filter change: the panel anew, then a view change when asked.
    void filtersChanged(bool viewChange);
    MapFilterKey mapFilterKey() const;
    // Fits the map to the visible assets, or says why it cannot.
    void fitVisible();
    void connectList();
    // `recordsOnly`: the stream's newer records of the same assets in the
    // same places are all that changed since the last refresh; `changed`,
    // when known, the places of those records.
    void refresh(bool recordsOnly = false, const std::vector<qsizetype> *changed = nullptr);
    bool sameFleetScope(const LiveMapController &fleet) const;
    bool sameAssetPlaces(const QList<LiveMapAsset> &fleet) const;
    // The fleet's newer records at `places`, into the panel's own list of
    // it: holding the fleet's list would make the fleet copy it whole at
    // its next change.
    void takeRecords(const QList<LiveMapAsset> &fleet, const std::vector<qsizetype> &places);
    void updateHeader();
    // The quick status chips show: not in the Status view nor while
    // selecting, and not for an empty fleet.
    bool quickChipsShown() const;
    void ensureBody(FleetPanelBody body);
    void feedTable();
    void feedTree();
    void feedStats();
    void feedSearch();
    void openFromTable(const LiveMapAsset &asset);
    QIcon statusIcon(const LiveMapAsset &asset);
    // The dot of `colour`, cached under `key`.
    QIcon statusDot(const QString &key, const QString &colour, bool on);
    void chooseTreeNode(const QString &key);
    void searchTextChanged(const QString &text);
    // Fits the map to the search filter's matches once the fleet, its
    // metadata and the panel's own list of it are current.
    void scheduleSearchFilterFit();
    // The tree view takes the expansion its account and client kept.
    void restoreTreeExpansion();
    // The row under the search field: the asset set's scope, else the
    // filter in force or the client the map shows.
    void updateSearchFilterRow(const QString &scopeLabel);
    // A change at the user's hand, not while a view is applied.
    void userChangedView();
    // A user's filter change may act now.
    bool filterChangesAllowed() const;
    // A status or category filter change of the user's: the panel anew,
    // a view change, and the screen told.
    void statusFiltersChangedByUser();
    void selectAllVisible();

    FleetMetadataLoad *m_metadata;
    FleetPanelHeader *m_header;
    // The rows' photos, shared by the list and the search results' list.
    MapThumbnailLoader *m_photos;
    MapFleetTable *m_table = nullptr;
    MapFleetTreeView *m_tree = nullptr;
    MapFleetStats *m_stats = nullptr;
    // The Status view's own chips of the status filters in force.
    FleetFilterChips *m_statsChips = nullptr;
    FleetAdvancedFilters *m_advancedFilters = nullptr;
    FleetSearchResults *m_searchResults = nullptr;
    QPointer<LiveMapApi> m_api;
    bool m_searchActive = true;
    std::optional<QString> m_searchAccountId;
    QSet<QString> m_scopeFavouriteIds;

    MapFleetScopeInputs m_fleet;
    quint64 m_revision = 0;
    bool m_fleetLoading = false;
    // The fleet failed to load, or waits for a client to be chosen.
    bool m_fleetFailed = false;
    bool m_needsClientSelection = false;
    // A loaded fleet has been listed: until then the empty list hides no
    // selected asset.
    bool m_fleetListed = false;
    // The preferred width the sidebar layout last took.
    int m_preferredWidth = 0;
    std::optional<QString> m_assetSetLabel;
    qsizetype m_assetSetSize = 0;
    QDateTime m_now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<MapFleetScope> m_scope;
    std::shared_ptr<const MapFleetTree> m_treeModel;
    // False until the first refresh made a scope of the panel's inputs.
    bool m_scopeCurrent = false;
    // The favourites handed in since the last fleet differ.
    bool m_favouritesChanged = false;
    FleetCandidateCache m_candidateCache;
    QList<LiveMapAsset> m_candidates;
    QList<LiveMapAsset> m_visible;
    mutable std::optional<QList<LiveMapAsset>> m_shownOrder;
    // What the shown order depends on besides the visible assets.
    struct ShownOrderKey
    {
        FleetPanelBody body = FleetPanelBody::list;
        MapAssetGrouping grouping = MapAssetGrouping::category;
        std::optional<QString> categoryFilter;
        std::optional<LatLng> myLocation;

        bool operator==(const ShownOrderKey &) const = default;
    };
    std::optional<ShownOrderKey> m_shownKey;
    // The list's order as places in the visible assets, kept while the
    // stream only brings newer records.
    mutable std::optional<std::vector<qsizetype>> m_shownPlaces;

    std::optional<QString> m_openAssetId;
    bool m_statisticsMode = false;
    bool m_treeView = false;
    bool m_tableView = false;
    MapTreeScope m_treeScope;
    std::optional<QString> m_categoryFilter;
    QList<LiveMapStatus> m_statuses;
    MapPowerFilter m_power = MapPowerFilter::all;
    std::optional<QSet<QString>> m_bucketIds;
    QString m_bucketLabel;
    std::optional<QSet<QString>> m_clusterIds;
    FleetWatchlistDisplay m_watchlist;
    MapAssetSort m_assetSort = MapAssetSort::reference;
    MapAssetGrouping m_grouping = MapAssetGrouping::category;
    bool m_allAssetsAvailable = false;
    bool m_allAssetsSelected = false;
    bool m_locating = false;
    QString m_distanceTooltip;
    QString m_searchText;
    FleetSearchScope m_search;
    FleetSearchCounts m_searchCounts;
    QHash<QString, QIcon> m_statusIcons;
    MapFilterKey m_mapFilters;
    FleetHeaderCounts m_headerCounts;
    QString m_sortColumn = QStringLiteral("reference");
    bool m_sortAscending = true;
    QStringList m_columns = mapFleetDefaultColumns();
    MapFleetColumnWidths m_columnWidths;
    bool m_applyingView = false;
    bool m_categoryDrops = false;
    QList<MapWatchlistRule> m_watchlistRules;
    std::shared_ptr<const NativeWatchlistFactsSnapshot> m_watchlistFacts;
    QDateTime m_watchlistNow;
    quint64 m_watchlistRevision = 0;
    std::function<void(MapFleetStatsInputs &)> m_statisticsSource;
    std::function<void(const MapFleetBucket &)> m_bucketOpener;

    // --- Client scope and the fleet search filter ---
    // The tree's expansion by tree context, and the context shown now.
    QHash<QString, QVariantMap> m_treeExpansions;
    std::optional<QString> m_treeExpansionContext;
    bool m_searchFitScheduled = false;
    // The ids of the tab's asset set that the platform did not give.
    int m_assetSetUnavailable = 0;
    // The screen's hold on the filters, the selection and the list.
    std::function<bool()> m_filterChangesAllowed;
    quint64 m_mapFiltersRevision = 0;
    std::optional<FleetMultiSelection> m_shownSelection;
    bool m_circleEnabled = false;
    std::optional<LatLng> m_myLocation;
};
