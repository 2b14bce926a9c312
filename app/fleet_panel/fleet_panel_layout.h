#pragma once

#include "app/fleet_panel/map_fleet_bucket.h"
#include "app/native_hub/native_hub_action.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_asset_sort.h"

#include <QList>
#include <QSet>
#include <QString>

// The body the fleet panel shows under its headers.
enum class FleetPanelBody { accountSearch, statistics, tree, table, list };

// What the fleet panel's content column is laid out from.
struct FleetPanelState
{
    // The window is at least 720 px wide.
    bool sidebarLayout = true;
    int panelHeight = 0;
    bool accountSearch = false;
    bool statisticsMode = false;
    bool treeView = false;
    bool tableView = false;
    bool selectionMode = false;
    bool mapConfigLoaded = false;
};

// The table's sort after a tap on a column's header.
struct FleetTableSort
{
    QString column;
    bool ascending = true;

    bool operator==(const FleetTableSort &) const = default;
};

// The rules of the fleet panel's content column: which body it shows, which
// blocks stand around it, and the texts and flags of its headers.
class FleetPanelLayout
{
public:
    FleetPanelLayout() = delete;

    static constexpr int kSidebarMinWidth = 720;
    static constexpr int kTallPanelHeight = 540;

    static bool usesSidebar(int windowWidth) { return windowWidth >= kSidebarMinWidth; }
    static FleetPanelBody body(const FleetPanelState &state);
    static bool showsQuickFilters(const FleetPanelState &state);
    static bool showsFreshnessStrip(const FleetPanelState &state);
    // The sidebar header's viewport: the larger of (available − 112) and
    // 48, never more than the available height.
    static int boundedHeaderHeight(int available);

    // The account search replaces the fleet for 2 to 120 characters of
    // trimmed search text, outside asset sets, statistics and select mode.
    static bool accountSearch(bool assetSet, bool statisticsMode, bool selectionMode,
                              const QString &searchText);
    // The line under "Refresh fleet" in the view options.
    static QString connectionText(bool allClients, bool upToDate, bool loading);
    // The "View options" badge: anything but the default list.
    static bool viewOptionsDiffer(bool favouritesOnly, bool tree, bool selectionMode,
                                  MapAssetGrouping grouping, MapAssetSort order);
    // The same column flips its direction; another sorts ascending.
    static FleetTableSort nextSort(const FleetTableSort &current, const QString &tapped);

    // An opened statistics bucket filters the fleet to its assets among the
    // candidates within the tree scope, whatever their order.
    static QSet<QString> bucketFilterIds(const MapFleetBucket &bucket,
                                         const QList<LiveMapAsset> &candidatesInScope);
    // Only history and pre-start actions of the account search open, and
    // only while the screen is active.
    static bool opensSearchAction(NativeHubAction::Kind kind, bool active);
    // A client chosen in the tree opens only for a user who may choose
    // clients, outside the all-clients favourites, while no client change
    // or fleet load is under way.
    static bool mayOpenTreeClient(bool canChooseClient, bool favouritesAcrossClients,
                                  bool clientChanging, bool assetsLoading);
};
