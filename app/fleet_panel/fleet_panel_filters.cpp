/*
 * Holds the state of the panel's filters and turns it into the three forms its readers need:
 * filters() for picking assets, mapFilterKey() for telling one narrowing from another, and
 * filterState() for the header's chips. Signals from the header and chips end in setters that
 * store the new value and then pass through filtersChanged(), which refreshes first and announces
 * afterwards. Several of the user's changes first ask filterChangesAllowed() and are dropped on a
 * refusal. Setters such as setBucketFilter() skip that question and do not count as a change of
 * view by the user.
 */
#include "app/fleet_panel/fleet_panel.h"

#include "app/fleet_panel/fleet_filter_chips.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_quick_status_chips.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/platform_data/map_fleet_columns.h"

#include <QLineEdit>

// The panel's filters: the header's chips and what they clear, the search
// text and filter, and the filters as the candidates, the map and the header
// read them.

using namespace Qt::StringLiterals;

MapFleetFilters FleetPanel::filters() const
{
    MapFleetFilters filters;
    filters.categoryFilterKey = m_categoryFilter;
    filters.searchFilter = m_search.fleetSearchFilter();
    const FleetMultiSelection &selection = list()->selection();
    filters.selectedOnly = selection.selectedOnly();
    filters.selectedAssetIds = selection.selectedAssetIds();
    for (LiveMapStatus status : m_statuses)
        filters.statusFilters.insert(status);
    filters.powerFilter = m_power;
    filters.bucketAssetIds = m_bucketIds;
    filters.clusterAssetIds = m_clusterIds;
    filters.assetSort = m_assetSort;
    filters.search = m_searchText;
    filters.scopeFavouriteIds = m_scopeFavouriteIds;
    // The tree wins over the table: with both flags set, the table's rules stay off.
    filters.fleetTable = m_tableView && !m_treeView;
    filters.fleetSort = m_sortColumn;
    filters.fleetSortAscending = m_sortAscending;
    filters.now = m_now.toLocalTime();
    filters.watchlistRules = m_watchlistRules;
    // A bare pointer into m_watchlistFacts, so the result must not be used after the facts it
    // points to are replaced or released.
    filters.watchlistFacts = m_watchlistFacts.get();
    filters.watchlistNow = m_watchlistNow;
    return filters;
}

// The optional parts count by being present, not by their content: a bucket with an empty set
// still narrows, to nothing. Search text of blanks alone does not narrow. The watchlist revision
// is left out, since it tells two keys apart but filters nothing itself.
bool FleetPanel::MapFilterKey::narrows() const
{
    return categoryFilter || searchFilter || !statuses.isEmpty() || selectedOnly || treeNode
        || !searchText.trimmed().isEmpty() || power != MapPowerFilter::all || bucket || cluster
        || watchlist || scopeFavourites;
}

FleetPanel::MapFilterKey FleetPanel::mapFilterKey() const
{
    MapFilterKey key;
    key.categoryFilter = m_categoryFilter;
    key.searchFilter = m_search.fleetSearchFilter();
    key.statuses = m_statuses;
    key.power = m_power;
    key.bucket = m_bucketIds;
    key.cluster = m_clusterIds;
    // The selected ids enter the key only while the selection filters; otherwise ticking another
    // asset would change the key without changing what is shown.
    if (list()->selection().selectedOnly())
        key.selectedOnly = list()->selection().selectedAssetIds();
    key.treeNode = m_scope->activeTreeNodeKey(m_treeScope);
    key.searchText = m_searchText;
    // The key carries no rules, just whether there are some and their revision, so a changed rule
    // shows up as a new revision.
    key.watchlist = !m_watchlistRules.isEmpty();
    key.watchlistRevision = m_watchlistRevision;
    // The scope's own favourites matter only where the account's are not available; in other cases
    // the field stays unset and a change of those ids leaves the key alone.
    if (m_fleet.favouritesOnly && !m_scope->accountFavouritesAvailable())
        key.scopeFavourites = m_scopeFavouriteIds;
    return key;
}

void FleetPanel::setScopeFavouriteIds(QSet<QString> ids)
{
    if (ids == m_scopeFavouriteIds)
        return;
    m_scopeFavouriteIds = std::move(ids);
    // While favourites are not being shown the new ids are just kept, and the next refresh reads
    // them through filters().
    if (m_fleet.favouritesOnly)
        refresh();
}

void FleetPanel::searchTextChanged(const QString &text)
{
    // Read before m_search takes the text, because the comparison below needs the number from
    // before the edit to see whether the edit moved it on.
    const int generation = m_search.fleetRequestGeneration();
    m_search.searchTextChanged(text);
    m_searchText = text;
    refresh();
    // Typing asks for another fleet: scope work still waiting drops out.
    if (m_search.fleetRequestGeneration() != generation)
        Q_EMIT searchEdited();
    userChangedView();
}

void FleetPanel::connectFilterChips()
{
    m_header->setStatusIndicator(
        [this](const QString &colour) { return statusDot(colour, colour, true); });
    // Called by the header each time its columns menu opens, so the menu offers the columns of the
    // assets visible at that moment, not at connection time.
    m_header->setColumnSource([this] { return discoverMapFleetColumns(m_visible, m_columns); });
    connect(m_header->quickChips(), &FleetQuickStatusChips::statusFiltersChosen, this,
            &FleetPanel::setStatusFilters);
    connectChipsOf(m_header->filterChips());
    connect(m_header, &FleetPanelHeader::allAssetsRequested, this, &FleetPanel::allAssetsRequested);
    connect(m_header, &FleetPanelHeader::assetSortChosen, this, &FleetPanel::setAssetSort);
    connect(m_header, &FleetPanelHeader::assetGroupingChosen, this, &FleetPanel::setAssetGrouping);
    connect(m_header, &FleetPanelHeader::locationRefreshRequested, this,
            &FleetPanel::myLocationRequested);
    connect(m_header, &FleetPanelHeader::columnToggled, this, [this](const QString &column) {
        // Columns and sort go in and come back together, because toggling a column may also change
        // the sort; storing one without the other would let them drift apart.
        const MapFleetTableColumns next = MapFleetHeaderFilters::toggleColumn(
            {m_columns, m_sortColumn, m_sortAscending}, column);
        m_columns = next.columns;
        m_sortColumn = next.sort;
        m_sortAscending = next.ascending;
        // The table may not exist yet; the members keep the columns either way.
        if (m_table)
            m_table->setColumns(m_columns);
        refresh();
        userChangedView();
    });
    connect(m_header, &FleetPanelHeader::columnsResetRequested, this, [this] {
        const MapFleetTableColumns defaults = MapFleetHeaderFilters::defaultColumns();
        m_columns = defaults.columns;
        m_sortColumn = defaults.sort;
        m_sortAscending = defaults.ascending;
        m_columnWidths = {};
        if (m_table) {
            m_table->setColumns(m_columns);
            m_table->setColumnWidths(m_columnWidths);
        }
        refresh();
        userChangedView();
    });
}

// The header's filters block and the Status view's status chips report
// their deletions alike.
void FleetPanel::connectChipsOf(FleetFilterChips *chips)
{
    connect(chips, &FleetFilterChips::clearAllRequested, this, &FleetPanel::clearAllLocalFilters);
    connect(chips, &FleetFilterChips::resetRequested, this, &FleetPanel::resetStatusFilters);
    connect(chips, &FleetFilterChips::categoryCleared, this,
            [this] { setCategoryFilter(std::nullopt); });
    connect(chips, &FleetFilterChips::statusRemoved, this, [this](LiveMapStatus status) {
        // Works on a copy, so a refusal in setStatusFilters() leaves m_statuses as it was.
        // Removing the first of two statuses passes on a list with the second alone.
        QList<LiveMapStatus> rest = m_statuses;
        rest.removeAll(status);
        setStatusFilters(rest);
    });
    connect(chips, &FleetFilterChips::powerCleared, this,
            [this] { setPowerFilter(MapPowerFilter::all); });
    // Goes through the user's path, with the permission question and statusFiltersChanged, whereas
    // setBucketFilter() takes the quiet one.
    connect(chips, &FleetFilterChips::bucketCleared, this, [this] {
        if (!filterChangesAllowed())
            return;
        m_bucketIds.reset();
        m_bucketLabel.clear();
        statusFiltersChangedByUser();
    });
    connect(chips, &FleetFilterChips::clusterCleared, this,
            [this] { setClusterFilter(std::nullopt); });
    connect(chips, &FleetFilterChips::treeNodeCleared, this, [this] {
        // An empty scope is no node at all. This path does not ask filterChangesAllowed() and
        // reports through treeScopeChanged instead of the status filter signals.
        m_treeScope = {};
        refresh();
        Q_EMIT treeScopeChanged();
    });
    connect(chips, &FleetFilterChips::watchlistCleared, this, [this] {
        if (!filterChangesAllowed())
            return;
        m_watchlist = {};
        statusFiltersChangedByUser();
        Q_EMIT watchlistCleared();
    });
    connect(chips, &FleetFilterChips::watchlistRetryRequested, this,
            &FleetPanel::watchlistRetryRequested);
}

MapFleetFilterState FleetPanel::filterState() const
{
    MapFleetFilterState state;
    state.statusFilters = m_statuses;
    state.power = m_power;
    if (m_bucketIds)
        state.bucketLabel = m_bucketLabel;
    state.watchlistRules = m_watchlist.rules;
    state.categoryLabel = categoryLabel();
    // Whether a node filters is decided by the scope, not by m_treeScope being filled, so a label
    // is passed on only for a node that is active now.
    state.treeNode = m_scope->activeTreeNodeKey(m_treeScope).has_value();
    if (state.treeNode)
        state.treeNodeLabel = m_treeScope.nodeLabel.value_or(QString());
    state.cluster = m_clusterIds.has_value();
    state.selectedOnly = list()->selection().selectedOnly();
    state.search = m_searchText;
    return state;
}

// Tries the title the list would show, then the category's name in the metadata, then the bare id.
// For the key "category:12" the id is "12"; if the metadata names it "Vans" the label is "Vans",
// and without a name it is "12". Missing JSON keys give empty objects along the chain, so they end
// in an empty name and need no checks. Null means there is no category filter.
std::optional<QString> FleetPanel::categoryLabel() const
{
    if (!m_categoryFilter)
        return std::nullopt;
    // The group's own title, as the list heads it.
    if (const std::optional<QString> title
        = m_headerCounts.groupTitle(*m_categoryFilter, m_candidates, m_scope->fleetMetadata()))
        return title;
    const QString prefix = u"category:"_s;
    const QString id = m_categoryFilter->startsWith(prefix) ? m_categoryFilter->mid(prefix.size())
                                                            : *m_categoryFilter;
    const QString name = m_scope->fleetMetadata()
                             .value(u"categories"_s)
                             .toObject()
                             .value(id)
                             .toObject()
                             .value(u"name"_s)
                             .toString();
    return name.isEmpty() ? id : name;
}

bool FleetPanel::hasAssetFilters() const
{
    return filterState().hasAssetFilters();
}

bool FleetPanel::hasActiveFleetFilters() const
{
    return filterState().hasActiveFleetFilters();
}

// The refresh comes first so that listeners of assetFiltersChanged find the panel already showing
// the new filters. viewChange is true when the user made the change.
void FleetPanel::filtersChanged(bool viewChange)
{
    refresh();
    if (viewChange)
        userChangedView();
    Q_EMIT assetFiltersChanged();
}

void FleetPanel::setFilterChangesAllowed(std::function<bool()> allowed)
{
    m_filterChangesAllowed = std::move(allowed);
}

// Without a callback every change is allowed.
bool FleetPanel::filterChangesAllowed() const
{
    return !m_filterChangesAllowed || m_filterChangesAllowed();
}

void FleetPanel::statusFiltersChangedByUser()
{
    filtersChanged(true);
    Q_EMIT statusFiltersChanged();
}

void FleetPanel::setStatusFilters(QList<LiveMapStatus> statuses)
{
    if (!filterChangesAllowed())
        return;
    m_statuses = std::move(statuses);
    statusFiltersChangedByUser();
}

// Clears all the narrowing at once and announces it once at the end. The search text, sort,
// grouping, columns and favourites stay as they are.
void FleetPanel::resetStatusFilters()
{
    if (!filterChangesAllowed())
        return;
    m_bucketIds.reset();
    m_bucketLabel.clear();
    m_categoryFilter.reset();
    m_treeScope = {};
    m_clusterIds.reset();
    // The selection is changed on a copy and handed back through setSelection(), so the list
    // learns of the change.
    FleetMultiSelection selection = list()->selection();
    selection.setSelectedOnly(false);
    list()->setSelection(selection);
    m_statuses.clear();
    m_power = MapPowerFilter::all;
    // Must be read before m_watchlist is emptied, or watchlistCleared would not go out.
    const bool hadRules = m_watchlist.rules > 0;
    m_watchlist = {};
    statusFiltersChangedByUser();
    if (hadRules)
        Q_EMIT watchlistCleared();
}

void FleetPanel::clearAllLocalFilters()
{
    // Asked before the search is touched: resetStatusFilters() asks too, but by then the search
    // would already be gone.
    if (!filterChangesAllowed())
        return;
    m_search.clearFilter();
    // The field reports its text, which refreshes the panel.
    m_header->searchField()->edit()->clear();
    resetStatusFilters();
}

void FleetPanel::setCategoryFilter(std::optional<QString> groupKey)
{
    if (!filterChangesAllowed())
        return;
    m_header->searchField()->edit()->clearFocus();
    m_categoryFilter = std::move(groupKey);
    statusFiltersChangedByUser();
}

void FleetPanel::setPowerFilter(MapPowerFilter filter)
{
    if (!filterChangesAllowed())
        return;
    m_power = filter;
    statusFiltersChangedByUser();
}

// Null ids remove the filter and empty the label with it, so no label outlives its bucket.
void FleetPanel::setBucketFilter(std::optional<QSet<QString>> assetIds, QString label)
{
    m_bucketIds = std::move(assetIds);
    m_bucketLabel = m_bucketIds ? std::move(label) : QString();
    filtersChanged(false);
}

void FleetPanel::setBucketOpener(std::function<void(const MapFleetBucket &)> opener)
{
    m_bucketOpener = std::move(opener);
}

void FleetPanel::setClusterFilter(std::optional<QSet<QString>> assetIds)
{
    // Setting the same cluster again costs no refresh and sends no signal.
    if (assetIds == m_clusterIds)
        return;
    m_clusterIds = std::move(assetIds);
    filtersChanged(false);
}

void FleetPanel::setWatchlistDisplay(FleetWatchlistDisplay watchlist)
{
    m_watchlist = std::move(watchlist);
    // Just the header is redrawn: this is what the chips show, while filters() takes its rules
    // from m_watchlistRules.
    updateHeader();
}

void FleetPanel::setAssetSort(MapAssetSort sort)
{
    m_assetSort = sort;
    filtersChanged(true);
}

void FleetPanel::setAssetGrouping(MapAssetGrouping grouping)
{
    if (grouping == m_grouping)
        return;
    m_grouping = grouping;
    filtersChanged(true);
    // Distances need a position, so it is asked for once the new grouping is stored and shown.
    // Choosing distance again returns above and asks for nothing.
    if (grouping == MapAssetGrouping::distance)
        Q_EMIT myLocationRequested();
}
