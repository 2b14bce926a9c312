/*
 * Builds the bodies that can take the list's place and pushes the panel's state into them. Control
 * runs in a circle: ensureBody() creates a widget and wires its signals to the panel, a tap or
 * sort then changes the panel's own members, and a refresh hands those members back through the
 * matching feed method. The bodies thus show what the panel holds, such as the visible assets, the
 * scope's names and the panel's clock m_now. The table, tree and statistics feeds and feedSearch()
 * use their widget without a null check, so ensureBody() must have run for that body first.
 */
#include "app/fleet_panel/fleet_panel.h"

#include "app/fleet_panel/fleet_advanced_filters.h"
#include "app/fleet_panel/fleet_asset_row.h"
#include "app/fleet_panel/fleet_filter_chips.h"
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_list_rows.h"
#include "app/fleet_panel/fleet_metadata_load.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_results.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/fleet_status_blink.h"
#include "app/fleet_panel/map_fleet_bucket.h"
#include "app/fleet_panel/map_fleet_stats.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/fleet_panel/map_fleet_tree_view.h"
#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_status.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTableView>

// The panel's bodies besides the list: the table, the tree, the statistics
// and the account search results, each made the first time it shows and fed
// at every refresh while it shows.

using namespace Qt::StringLiterals;

namespace {

// An empty name becomes nullopt, so a table resolver can answer that there is no name instead of
// giving a blank one.
std::optional<QString> known(const QString &name)
{
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// A status set as a list: those of `previous` first, in their order, then
// the new ones in index order.
QList<LiveMapStatus> inOrder(const QList<LiveMapStatus> &previous,
                             const QSet<LiveMapStatus> &statuses)
{
    // A QSet has no dependable order, while the filters are kept and compared as a list, where
    // order counts. With `previous` [B, A] and the set {A, B, C}, the first loop gives [B, A] and
    // the second adds C, for [B, A, C].
    QList<LiveMapStatus> ordered;
    for (LiveMapStatus status : previous) {
        if (statuses.contains(status))
            ordered.append(status);
    }
    // The second test keeps a status already taken from `previous` from being listed twice.
    for (LiveMapStatus status : allLiveMapStatuses()) {
        if (statuses.contains(status) && !ordered.contains(status))
            ordered.append(status);
    }
    return ordered;
}

} // namespace

// Can be called repeatedly: each case returns once its widget exists, which also keeps the signals
// from being connected twice. The widgets are made without a parent and handed to setBody() only
// after they are wired.
void FleetPanel::ensureBody(FleetPanelBody body)
{
    switch (body) {
    case FleetPanelBody::table:
        if (m_table)
            return;
        m_table = new MapFleetTable;
        m_table->view()->setFocusPolicy(Qt::ClickFocus);
        m_table->setStatusMarker([this](const LiveMapAsset &asset) { return statusIcon(asset); });
        connect(m_table, &MapFleetTable::assetOpened, this, &FleetPanel::openFromTable);
        connect(m_table, &MapFleetTable::assetMenuRequested, this, &FleetPanel::assetMenuRequested);
        // The table only asks for a sort. The panel works out the next one from its current column
        // and direction, stores it, and the refresh brings it back to the table through
        // feedTable().
        connect(m_table, &MapFleetTable::sortRequested, this, [this](const QString &column) {
            const FleetTableSort next
                = FleetPanelLayout::nextSort({m_sortColumn, m_sortAscending}, column);
            m_sortColumn = next.column;
            m_sortAscending = next.ascending;
            refresh();
            userChangedView();
        });
        // Only remembered and reported: which columns show, or how wide they are, does not alter
        // the visible assets, so no refresh is needed.
        connect(m_table, &MapFleetTable::columnsChanged, this, [this](const QStringList &columns) {
            m_columns = columns;
            userChangedView();
        });
        connect(m_table, &MapFleetTable::columnWidthsChanged, this,
                [this](const MapFleetColumnWidths &widths) {
                    m_columnWidths = widths;
                    userChangedView();
                });
        // The columns and widths may have been set before the table existed, so the new table
        // takes them here. feedTable() passes the sort on but not these.
        m_table->setColumns(m_columns);
        m_table->setColumnWidths(m_columnWidths);
        setBody(body, m_table);
        return;
    case FleetPanelBody::tree:
        if (m_tree)
            return;
        m_tree = new MapFleetTreeView;
        m_tree->setObjectName(u"map-fleet-tree"_s);
        m_tree->list()->setFocusPolicy(Qt::ClickFocus);
        // A client node scopes the fleet; one not loaded yet is opened by
        // the screen's client choice.
        m_tree->setClientNodesSelectable(true);
        connect(m_tree, &MapFleetTreeView::nodeChosen, this, &FleetPanel::chooseTreeNode);
        connect(m_tree, &MapFleetTreeView::clientOpened, this, &FleetPanel::treeClientOpened);
        connect(m_tree, &MapFleetTreeView::assetActivated, this, &FleetPanel::openFromTable);
        // Expansion is stored under the account and client context shown now, replacing what that
        // context had before. Without a context there is no key to store it under, and the change
        // is not kept.
        connect(m_tree, &MapFleetTreeView::expansionChanged, this,
                [this](const QVariantMap &saved) {
                    if (m_treeExpansionContext)
                        m_treeExpansions.insert(*m_treeExpansionContext, saved);
                });
        setBody(body, m_tree);
        return;
    case FleetPanelBody::statistics:
        if (m_stats)
            return;
        m_stats = new MapFleetStats;
        connect(m_stats, &MapFleetStats::statusesChanged, this,
                [this](const QSet<LiveMapStatus> &statuses) {
                    setStatusFilters(inOrder(m_statuses, statuses));
                });
        connect(m_stats, &MapFleetStats::refreshRequested, this,
                &FleetPanel::statisticsRefreshRequested);
        connect(m_stats, &MapFleetStats::resetRequested, this, &FleetPanel::resetStatusFilters);
        // The power filter sits under the statistics, where the watchlist
        // controls join it.
        m_advancedFilters = new FleetAdvancedFilters;
        connect(m_advancedFilters, &FleetAdvancedFilters::powerFilterChosen, this,
                &FleetPanel::setPowerFilter);
        m_stats->setMoreFilters(m_advancedFilters);
        m_statsChips = new FleetFilterChips;
        connectChipsOf(m_statsChips);
        m_stats->setStatusChips(m_statsChips);
        // An opener takes over the whole tap, so the filter is not set here as well. Without one,
        // the bucket's ids become a set, in which a repeated id counts once.
        connect(m_stats, &MapFleetStats::bucketOpened, this, [this](const MapFleetBucket &bucket) {
            if (m_bucketOpener) {
                m_bucketOpener(bucket);
                return;
            }
            setBucketFilter(QSet<QString>(bucket.ids().cbegin(), bucket.ids().cend()),
                            bucket.label());
        });
        setBody(body, m_stats);
        return;
    case FleetPanelBody::accountSearch:
        if (m_searchResults)
            return;
        m_searchResults = new FleetSearchResults;
        // m_api is a QPointer and turns null when the api is destroyed; the photos then get an
        // empty origin. The origin is read once, when this body is made.
        m_searchResults->assets()->setPhotos(m_photos, m_api ? m_api->origin() : QUrl());
        connect(m_searchResults, &FleetSearchResults::filterChosen, this,
                &FleetPanel::searchFilterChosen);
        connect(m_searchResults, &FleetSearchResults::actionChosen, this,
                &FleetPanel::searchActionChosen);
        setBody(body, m_searchResults);
        return;
    // Nothing to make: the list is not one of the bodies created on demand here.
    case FleetPanelBody::list:
        return;
    }
}

// The name resolvers capture the panel and read m_scope when called, so they follow a later scope.
// The age function instead copies `now`, because it outlives this call and its ages should all be
// measured from the moment of this feed. The assets go in last, after the resolvers, sort and
// highlights they are shown with.
void FleetPanel::feedTable()
{
    MapFleetResolvers resolvers;
    // The table asks while it draws: the names of the scope in force then.
    resolvers.categoryName
        = [this](const LiveMapAsset &asset) { return known(m_scope->assetCategoryNames(asset)); };
    resolvers.clientName
        = [this](const LiveMapAsset &asset) { return known(m_scope->assetClientName(asset)); };
    resolvers.siteName
        = [this](const LiveMapAsset &asset) { return known(m_scope->siteName(asset)); };
    const QDateTime now = m_now;
    m_table->setResolvers(resolvers, [now](const std::optional<QDateTime> &time) {
        return FleetFreshness::age(time, now);
    });
    m_table->setSort(m_sortColumn, m_sortAscending);
    m_table->setHighlightedIds(highlightedIds());
    m_table->setAssets(m_visible);
}

QIcon FleetPanel::statusIcon(const LiveMapAsset &asset)
{
    const QString &name = liveMapStatusColour(asset.effectiveStatus(m_now));
    // A flashing status fades on the off phase of the screen's blink.
    const FleetStatusBlink *blink = FleetStatusBlink::of(this);
    // Without a blink the dot counts as on. A colour that does not flash is on in both phases, so
    // it needs one cached icon; a flashing colour c needs two, under "c" and "c/off".
    const bool on = !blink || blink->on() || !mapColourNameFlashes(name);
    const QString key = on ? name : name + u"/off"_s;
    return statusDot(key, name, on);
}

// A cache hit returns the icon by `key` alone, without looking at `colour` or `on`. A caller must
// therefore give a different key for each combination that should look different.
QIcon FleetPanel::statusDot(const QString &key, const QString &colour, bool on)
{
    auto found = m_statusIcons.constFind(key);
    if (found != m_statusIcons.constEnd())
        return *found;
    // The map's own colour for the status, as the list's dots show it.
    QPixmap dot(24, 24);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mapMarkerColour(colour, on));
    // The circle is 16 wide and starts at 4, which leaves a margin of 4 on each side of the 24
    // pixel square.
    painter.drawEllipse(QRectF(4, 4, 16, 16));
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return *m_statusIcons.insert(key, QIcon(dot));
}

// The tree is built from m_candidates, not from m_visible, which is already narrowed to the chosen
// node: built from that, the tree would lose the other nodes as soon as one was chosen. The model
// is kept in m_treeModel so that chooseTreeNode() can look up the keys the view reports.
void FleetPanel::feedTree()
{
    m_treeModel = std::make_shared<const MapFleetTree>(m_scope->treeFor(m_candidates));
    restoreTreeExpansion();
    const QDateTime now = m_now;
    m_tree->setTree(m_treeModel, [now](const LiveMapAsset &asset) {
        return FleetAssetRowText::of(asset, {}, now).title;
    });
    m_tree->setActiveKey(m_scope->activeTreeNodeKey(m_treeScope));
    // A search text of spaces alone does not count as searching.
    m_tree->setSearching(!m_searchText.trimmed().isEmpty());
}

// The view gets two sets of assets: those shown after all filters, and the context that
// statusContext() derives from the filters and the tree scope.
void FleetPanel::feedStats()
{
    MapFleetStatsInputs inputs;
    inputs.shownAssets = m_visible;
    MapFleetFilters context = filters();
    inputs.contextAssets = m_scope->statusContext(context, m_treeScope);
    inputs.selectedStatuses = QSet<LiveMapStatus>(m_statuses.cbegin(), m_statuses.cend());
    inputs.otherFilters = filterState().hasOtherFilters();
    // The platform's statistics tiles come from the map tools, when given.
    inputs.insights = false;
    inputs.contextLoaded = m_metadata->document().has_value();
    inputs.loading = m_fleetLoading;
    m_advancedFilters->setPowerFilter(m_power);
    // The source runs last, on inputs already filled, so it can replace what was set above, such
    // as `insights`. Without a source that stays false.
    if (m_statisticsSource)
        m_statisticsSource(inputs);
    m_stats->setInputs(std::move(inputs));
}

void FleetPanel::feedSearch()
{
    FleetSearchCountsInputs counts;
    // Counted over the fleet the map holds, only while it is one client's
    // (or every client's) and loaded.
    counts.unavailable = m_fleetLoading || m_fleetFailed || m_scope->allClientFavourites()
        || m_needsClientSelection || m_fleet.assetSet || m_fleet.focusedAsset.has_value();
    counts.assetRevision = m_revision;
    counts.assetCount = m_scope->assets().size();
    counts.metadata = m_scope->fleetMetadata();
    counts.selectedClientId = m_fleet.selectedClientId;
    counts.canChooseClient = m_scope->canChooseClient();
    if (m_fleet.bootstrap) {
        for (const LiveMapClient &client : m_fleet.bootstrap->clients)
            counts.bootstrapClientIds.append(client.id);
    }
    counts.allClients = m_fleet.allClients;
    counts.toolsLoading = m_metadata->loading();
    // While no metadata document has loaded, toolsClients keeps its default; a document without a
    // "clients" object gives an empty one.
    if (const auto &document = m_metadata->document())
        counts.toolsClients = document->value(u"clients"_s).toObject();
    const MapFleetSearchAssetCounts *tally = m_searchCounts.counts(counts, m_scope->assets());

    // Search results are listed flat, whatever grouping the panel's own list uses.
    FleetListInputs inputs;
    inputs.grouping = MapAssetGrouping::none;
    inputs.metadata = counts.metadata;
    m_searchResults->assets()->setNow(m_now);
    m_searchResults->assets()->setAssets(m_visible, std::move(inputs));

    FleetSearchResults::Inputs search;
    search.api = m_api;
    search.accountId = m_searchAccountId;
    search.query = m_searchText;
    search.active = m_searchActive;
    search.categoryHits = MapFleetSearchFilter::matchingCategories(counts.metadata, m_searchText);
    search.localHits = FleetSearchCounts::localEntities(counts, m_searchText);
    // No tally means no counter is set. Otherwise the lambda holds its own copy of the tally,
    // since it is kept beyond this call and must not depend on the pointer m_searchCounts gave
    // out.
    if (tally)
        search.counter = [tally = *tally](const MapFleetSearchFilter &filter) {
            return tally.countFor(filter);
        };
    search.localList = !m_visible.isEmpty();
    // std::as_const keeps the loop from detaching, and so copying, the shared list. Assets with at
    // least one beacon are passed on in visible order.
    for (const LiveMapAsset &asset : std::as_const(m_visible)) {
        if (!asset.bluetoothBeacons().isEmpty())
            search.taggedAssets.append(asset);
    }
    m_searchResults->setInputs(std::move(search));
}

// The new values reach the results at once only while that body shows; otherwise they wait in the
// members for the next feedSearch().
void FleetPanel::setAccountSearchContext(bool active, std::optional<QString> accountId)
{
    if (active == m_searchActive && accountId == m_searchAccountId)
        return;
    m_searchActive = active;
    m_searchAccountId = std::move(accountId);
    if (m_searchResults && currentBody() == m_searchResults)
        feedSearch();
}

// Serves the tree's taps as well as the table's. In select mode a tap toggles the asset and opens
// nothing. The selection is a copy, so it has to be set back on the list before the refresh reads
// it for the highlights.
void FleetPanel::openFromTable(const LiveMapAsset &asset)
{
    FleetMultiSelection selection = list()->selection();
    if (!selection.selectionMode()) {
        Q_EMIT assetOpened(asset);
        return;
    }
    selection.toggle(asset.id());
    list()->setSelection(selection);
    refresh();
}

void FleetPanel::chooseTreeNode(const QString &key)
{
    // The node is null when no tree was built or the key is not in it. It belongs to m_treeModel,
    // which a refresh may replace through feedTree(), so it is used before refresh() and not
    // after.
    const MapFleetTreeNode *node = m_treeModel ? m_treeModel->nodeForKey(key) : nullptr;
    const MapTreeScopeChange change
        = m_scope->treeScopeChange(node, m_treeScope, m_openAssetId, std::nullopt);
    m_header->searchField()->edit()->clearFocus();
    m_treeScope = change.scope;
    // Set after the assignment above, which replaces the whole scope and would overwrite it.
    m_treeScope.fleetTree = m_treeView;
    refresh();
    // The screen drops what the node leaves out and fits what it keeps.
    Q_EMIT treeScopeChanged();
}
