/*
 * Edits the panel's filters and expansion state, with the mutators that touch several fields
 * setting them all before one refresh(). A search filter reaches m_search by two routes:
 * applySearchFilter() leaves a fit pending and schedules it, while setFleetSearchFilter() and
 * restoreLocalFilters() consume the pending fit at once so that none follows. localFilters() and
 * restoreLocalFilters() save and reinstate the same set of fields. What the search row shows is
 * put together from m_scope, m_fleet and m_metadata.
 */
#include "app/fleet_panel/fleet_panel.h"

#include "app/fleet_panel/fleet_metadata_load.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_tree_view.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

// The panel's side of the fleet's scope: the search filter the screen loads
// a client for and its fit, the filters a change of scope clears, and the
// tree's expansion kept apart for each account and client.

void FleetPanel::setAccountNamespace(QString accountNamespace)
{
    if (accountNamespace == m_fleet.accountNamespace)
        return;
    m_fleet.accountNamespace = std::move(accountNamespace);
    refresh();
}

void FleetPanel::setFleetSearchFilter(std::optional<MapFleetSearchFilter> filter)
{
    if (filter) {
        m_search.applyFilter(*filter);
        // Only a filter the user chose is fitted to.
        m_search.takePendingFit();
    } else {
        m_search.clearFilter();
    }
    refresh();
}

void FleetPanel::replaceSearchText(const QString &text)
{
    m_search.setFleetSearchText(
        text, [this](const QString &value) { m_header->searchField()->edit()->setText(value); });
    // Read back from the field rather than copied from `text`, so that m_searchText matches what
    // the edit really holds.
    m_searchText = m_header->searchField()->edit()->text();
}

void FleetPanel::applySearchFilter(const MapFleetSearchFilter &filter)
{
    replaceSearchText(QString());
    m_search.applyFilter(filter);
    m_statisticsMode = false;
    refresh();
    // This only queues the fit; it runs from the event loop, after the refresh() above has
    // returned.
    scheduleSearchFilterFit();
}

// With `statusFilters` false the status and power filters survive. The search filter and the typed
// text are left alone in both cases.
void FleetPanel::clearScopeFilters(bool statusFilters)
{
    m_bucketIds.reset();
    m_bucketLabel.clear();
    m_clusterIds.reset();
    m_categoryFilter.reset();
    if (statusFilters) {
        m_statuses.clear();
        m_power = MapPowerFilter::all;
    }
    m_treeScope = {};
    FleetMultiSelection selection = list()->selection();
    selection.reset();
    list()->setSelection(selection);
    refresh();
}

void FleetPanel::expandAllGroups()
{
    list()->setCollapsedGroups({});
}

MapFleetLocalFilters FleetPanel::localFilters() const
{
    // The status and power filters and the typed text are not part of this snapshot, so restoring
    // it leaves them as they are.
    return {.searchFilter = m_search.fleetSearchFilter(),
            .bucketAssetIds = m_bucketIds,
            .bucketLabel = m_bucketLabel,
            .clusterAssetIds = m_clusterIds,
            .categoryFilterKey = m_categoryFilter,
            .tree = m_treeScope};
}

void FleetPanel::restoreLocalFilters(const MapFleetLocalFilters &filters)
{
    if (filters.searchFilter) {
        m_search.applyFilter(*filters.searchFilter);
        m_search.takePendingFit();
    } else {
        m_search.clearFilter();
    }
    m_bucketIds = filters.bucketAssetIds;
    // A label without its bucket is dropped, so no stale name outlives the filter.
    m_bucketLabel = m_bucketIds ? filters.bucketLabel : QString();
    m_clusterIds = filters.clusterAssetIds;
    m_categoryFilter = filters.categoryFilterKey;
    m_treeScope = filters.tree;
    // Must follow the assignment above, which would otherwise bring back the saved view mode in
    // place of the current one.
    m_treeScope.fleetTree = m_treeView;
    refresh();
}

std::optional<QString> FleetPanel::activeTreeNodeKey() const
{
    return m_scope->activeTreeNodeKey(m_treeScope);
}

std::optional<QSet<QString>> FleetPanel::treeScopeAssetIds() const
{
    // No value means that no node narrows the fleet. An empty set means that a node is active but
    // cannot be found in the model, so callers must not treat the two alike.
    const std::optional<QString> key = activeTreeNodeKey();
    if (!key)
        return std::nullopt;
    const MapFleetTreeNode *node = m_treeModel ? m_treeModel->nodeForKey(*key) : nullptr;
    if (!node)
        return QSet<QString>();
    return QSet<QString>(node->assetIds.cbegin(), node->assetIds.cend());
}

void FleetPanel::scheduleSearchFilterFit()
{
    // One queued call at a time is enough, as it reads the state when it runs.
    if (!m_search.searchFilterFitPending() || m_searchFitScheduled)
        return;
    m_searchFitScheduled = true;
    // After the frame, so that the camera is fitted with the panels in
    // their new places.
    QTimer::singleShot(0, this, [this] {
        // Reset before the early return, or no later attempt could be queued. The fit itself stays
        // pending in m_search until takePendingFit() is reached.
        m_searchFitScheduled = false;
        // A later fleet, metadata or refresh tries again.
        if (!m_fleet.bootstrap || m_fleetLoading || m_metadata->loading())
            return;
        if (m_search.takePendingFit())
            fitVisible();
    });
}

void FleetPanel::restoreTreeExpansion()
{
    const QString context = m_scope->treeContext();
    // Within one context the live expansion is kept; restoring again would undo what has been
    // opened since.
    if (m_treeExpansionContext == context)
        return;
    m_treeExpansionContext = context;
    // Each account and client opens its branches as it left them.
    m_tree->expansion() = MapFleetTreeExpansion();
    // Text of spaces alone does not count as a search.
    m_tree->expansion().setSearching(!m_searchText.trimmed().isEmpty());
    m_tree->expansion().restore(m_treeExpansions.value(context));
}

void FleetPanel::updateSearchFilterRow(const QString &scopeLabel)
{
    FleetSearchFilterRow *row = m_header->searchField()->filterRow();
    const QList<LiveMapAsset> &assets = m_scope->assets();
    if (m_fleet.assetSet) {
        // Five assets of which three have a position are shown as 5 and 3.
        const auto located = std::count_if(assets.cbegin(), assets.cend(), [](const auto &asset) {
            return asset.mapPosition().has_value();
        });
        row->showAssetSet(scopeLabel, int(assets.size()), int(located), m_assetSetUnavailable);
        return;
    }
    row->showFilter(displayedSearchFilter());
}

std::optional<MapFleetSearchFilter> FleetPanel::displayedSearchFilter() const
{
    const QList<LiveMapAsset> &assets = m_scope->assets();
    FleetSearchDisplayContext context;
    context.favouritesAcrossClients = m_scope->allClientFavourites();
    context.focusedAssetOrAssetSet = m_fleet.focusedAsset.has_value();
    context.searchClientId = m_fleet.searchClientId;
    context.selectedClientId = m_fleet.selectedClientId;
    context.canChooseClient = m_scope->canChooseClient();
    context.bootstrapClientNames = m_scope->clientNames();
    if (const std::optional<QJsonObject> &document = m_metadata->document())
        context.toolsClients = document->value(QStringLiteral("clients")).toObject();
    context.metadata = m_scope->fleetMetadata();
    context.assets = assets;
    context.clientInForce = m_fleet.selectedClientId;
    return m_search.displayFilter(context);
}
