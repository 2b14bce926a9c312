/*
 * Decides what the fleet panel's content column shows, purely from the arguments passed in.
 * Nothing is stored between calls, so the functions can be called in any order and the caller must
 * ask again after a change. The layout questions read one FleetPanelState, while the rest take
 * plain flags, ids or a sort and return a value for the caller to apply.
 */
#include "app/fleet_panel/fleet_panel_layout.h"

#include <algorithm>

using namespace Qt::StringLiterals;

FleetPanelBody FleetPanelLayout::body(const FleetPanelState &state)
{
    // The order of these checks is the precedence when several flags are set: with statisticsMode
    // and treeView both true, statistics wins.
    if (state.accountSearch)
        return FleetPanelBody::accountSearch;
    if (state.statisticsMode)
        return FleetPanelBody::statistics;
    if (state.treeView)
        return FleetPanelBody::tree;
    // A narrow layout ignores tableView and falls through to the list.
    if (state.sidebarLayout && state.tableView)
        return FleetPanelBody::table;
    return FleetPanelBody::list;
}

bool FleetPanelLayout::showsQuickFilters(const FleetPanelState &state)
{
    return state.sidebarLayout && state.panelHeight >= kTallPanelHeight && !state.statisticsMode
        && !state.selectionMode;
}

bool FleetPanelLayout::showsFreshnessStrip(const FleetPanelState &state)
{
    // The narrow layout's controls place the strip and choose when it shows.
    if (!state.sidebarLayout)
        return state.mapConfigLoaded;
    return state.panelHeight >= kTallPanelHeight && state.mapConfigLoaded;
}

int FleetPanelLayout::boundedHeaderHeight(int available)
{
    // The outer min keeps the 48 floor from exceeding the space: 600 gives 488, 100 gives 48, 30
    // gives 30, and a negative height gives 0.
    return std::min(std::max(available - 112, 48), std::max(available, 0));
}

bool FleetPanelLayout::accountSearch(bool assetSet, bool statisticsMode, bool selectionMode,
                                     const QString &searchText)
{
    // Trimming comes first, so " a " counts as one character and does not qualify.
    const qsizetype length = searchText.trimmed().size();
    return !assetSet && !statisticsMode && !selectionMode && length >= 2 && length <= 120;
}

QString FleetPanelLayout::connectionText(bool allClients, bool upToDate, bool loading)
{
    // upToDate outranks loading, so a reload over current data keeps the live text.
    if (upToDate)
        return allClients ? u"All clients · refreshes every 15 seconds"_s : u"Live"_s;
    return loading ? u"Connecting…"_s : u"Reconnect to update your fleet"_s;
}

bool FleetPanelLayout::viewOptionsDiffer(bool favouritesOnly, bool tree, bool selectionMode,
                                         MapAssetGrouping grouping, MapAssetSort order)
{
    return favouritesOnly || tree || selectionMode || grouping != MapAssetGrouping::category
        || order != MapAssetSort::reference;
}

FleetTableSort FleetPanelLayout::nextSort(const FleetTableSort &current, const QString &tapped)
{
    if (tapped == current.column)
        return {current.column, !current.ascending};
    return {tapped, true};
}

QSet<QString> FleetPanelLayout::bucketFilterIds(const MapFleetBucket &bucket,
                                                const QList<LiveMapAsset> &candidatesInScope)
{
    // A set makes each bucket id a constant-time lookup on average.
    QSet<QString> inScope;
    for (const LiveMapAsset &asset : candidatesInScope)
        inScope.insert(asset.id());
    QSet<QString> ids;
    for (const QString &id : bucket.ids()) {
        if (inScope.contains(id))
            ids.insert(id);
    }
    // Empty when no bucket asset is in scope.
    return ids;
}

bool FleetPanelLayout::opensSearchAction(NativeHubAction::Kind kind, bool active)
{
    return active
        && (kind == NativeHubAction::Kind::history || kind == NativeHubAction::Kind::prestart);
}

bool FleetPanelLayout::mayOpenTreeClient(bool canChooseClient, bool favouritesAcrossClients,
                                         bool clientChanging, bool assetsLoading)
{
    return canChooseClient && !favouritesAcrossClients && !clientChanging && !assetsLoading;
}
