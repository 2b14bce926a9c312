/*
 * Joins the fleet data, the user's filters and the chosen view into the one body that the panel
 * shows. Setters store their input, and most of them then call refresh(), which rebuilds or
 * updates the scope, filters it into candidates, narrows these to the visible assets and feeds the
 * body, list and header. setFleet() picks a cheaper path when the same assets merely have newer
 * records. The list owns the multi-selection, so changes to it are made on a copy and handed back.
 * Signals report the user's choices and changed results to the owner.
 */
#include "app/fleet_panel/fleet_panel.h"

#include "app/fleet_panel/fleet_list_rows.h"
#include "app/fleet_panel/fleet_metadata_load.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/fleet_panel/fleet_search_results.h"
#include "app/fleet_panel/fleet_selection_bar.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/fleet_panel/map_fleet_tree_view.h"
#include "app/fleet_panel/map_thumbnail_loader.h"
#include "app/map_preferences/map_view_application.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_status.h"
#include "app/platform_data/map_fleet_columns.h"
#include "app/widgets/cv.h"

#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

// m_scope starts with empty inputs and not as null, because the panel's methods dereference it
// without a check.
FleetPanel::FleetPanel(LiveMapApi *api, std::optional<QString> assetSetLabel, QWidget *parent)
    : FleetPanelContent(parent)
    , m_metadata(new FleetMetadataLoad(api, this))
    , m_header(new FleetPanelHeader)
    , m_photos(new MapThumbnailLoader(this))
    , m_scope(std::make_unique<MapFleetScope>(MapFleetScopeInputs {}))
{
    setObjectName(u"map-fleet-panel"_s);
    m_api = api;
    // The api may be null, and the photos then get an empty origin.
    list()->setPhotos(m_photos, api ? api->origin() : QUrl());
    m_assetSetLabel = std::move(assetSetLabel);
    setSidebarHeader(m_header);
    connectHeader();
    connectList();
    // Invalidated before the refresh, which may feed the search body and would otherwise use
    // counts made with the former names.
    connect(m_metadata, &FleetMetadataLoad::changed, this, [this] {
        // New names: the search counts are made again with them.
        m_searchCounts.invalidate();
        refresh();
    });
    connect(m_metadata, &FleetMetadataLoad::sessionExpired, this, &FleetPanel::sessionExpired);
    connectFilterChips();
    refresh();
}

FleetPanel::~FleetPanel()
{
    // The load is a child object and is deleted after the panel's own members are gone, so it is
    // told to stop while they still exist.
    m_metadata->dispose();
}

void FleetPanel::connectHeader()
{
    connect(m_header, &FleetPanelHeader::statisticsModeRequested, this,
            &FleetPanel::chooseStatisticsMode);
    connect(m_header, &FleetPanelHeader::treeViewRequested, this, &FleetPanel::chooseTreeView);
    connect(m_header, &FleetPanelHeader::tableViewRequested, this, &FleetPanel::chooseTableView);
    connect(m_header, &FleetPanelHeader::selectionModeRequested, this,
            &FleetPanel::chooseSelectionMode);
    connect(m_header, &FleetPanelHeader::metadataRetryRequested, m_metadata,
            &FleetMetadataLoad::retry);
    connect(m_header, &FleetPanelHeader::favouritesOnlyRequested, this,
            &FleetPanel::favouritesOnlyRequested);

    FleetSearchField *field = m_header->searchField();
    connect(field, &FleetSearchField::textChanged, this, &FleetPanel::searchTextChanged);
    connect(field, &FleetSearchField::clearRequested, field->edit(), &QLineEdit::clear);
    // Clearing may take the map back to another fleet: the screen's.
    connect(field->filterRow(), &FleetSearchFilterRow::clearFilterRequested, this,
            &FleetPanel::searchFilterClearRequested);
    connect(field->filterRow(), &FleetSearchFilterRow::returnToLiveMapRequested, this,
            &FleetPanel::normalFleetRequested);

    FleetSelectionBar *bar = m_header->selectionBar();
    connect(bar, &FleetSelectionBar::doneRequested, this, [this] { setSelectionMode(false); });
    connect(bar, &FleetSelectionBar::clearRequested, this, [this] {
        // selection() is changed as a copy and set back, and refresh() then compares it with the
        // last one shown to decide on multiSelectionChanged().
        FleetMultiSelection selection = list()->selection();
        selection.clear();
        list()->setSelection(selection);
        refresh();
    });
    connect(bar, &FleetSelectionBar::fitSelectedRequested, this, [this] {
        // Looks through the whole fleet and not the visible assets, so selected assets that a
        // filter hides are fitted too.
        const QList<MapPosition> positions = list()->selection().positionsOf(m_fleet.fleet);
        if (positions.isEmpty())
            Q_EMIT message(FleetMultiSelection::noPositionMessage());
        else
            Q_EMIT fitRequested(positions);
    });
    connect(bar, &FleetSelectionBar::selectedOnlyChanged, this, [this](bool on) {
        FleetMultiSelection selection = list()->selection();
        selection.setSelectedOnly(on);
        list()->setSelection(selection);
        refresh();
        // Reports what the selection accepted, not `on`: with nothing selected, a request to turn
        // it on stays off.
        Q_EMIT selectedOnlyToggled(selection.selectedOnly());
    });
    connect(bar, &FleetSelectionBar::selectAllRequested, this, &FleetPanel::selectAllVisible);
    connect(bar, &FleetSelectionBar::selectInCircleRequested, this,
            &FleetPanel::selectInCircleRequested);
}

void FleetPanel::connectList()
{
    FleetSidebarList *assets = list();
    connect(assets, &FleetSidebarList::assetOpened, this, &FleetPanel::assetOpened);
    connect(assets, &FleetSidebarList::fitRequested, this, &FleetPanel::fitRequested);
    connect(assets, &FleetSidebarList::assetMenuRequested, this, &FleetPanel::assetMenuRequested);
    connect(assets, &FleetSidebarList::selectionChanged, this, [this] { refresh(); });
    connect(assets, &FleetSidebarList::collapsedGroupsChanged, this, &FleetPanel::userChangedView);
    connect(assets, &FleetSidebarList::categoryFilterRequested, this,
            &FleetPanel::setCategoryFilter);
    connect(assets, &FleetSidebarList::retryLocationRequested, this,
            &FleetPanel::myLocationRequested);
}

bool FleetPanel::sameFleetScope(const LiveMapController &fleet) const
{
    // Compares the inputs that decide how a scope is built. Of an asset set just its presence
    // counts here; the records are compared by sameAssetPlaces().
    return m_fleet.bootstrap == fleet.bootstrap()
        && m_fleet.assetSet == fleet.assetIds().has_value()
        && m_fleet.focusedAsset == fleet.focusedAsset()
        && m_fleet.searchClientId == fleet.searchClientId()
        && m_fleet.allClients == fleet.allClients()
        && m_fleet.selectedClientId == fleet.selectedClientId();
}

bool FleetPanel::sameAssetPlaces(const QList<LiveMapAsset> &fleet) const
{
    const QList<LiveMapAsset> &before = m_fleet.fleet;
    if (fleet.size() != before.size())
        return false;
    // Place by place, so a new order is a change: A, B against B, A gives false. Shared data is
    // tested first, as a record that was not touched then needs no comparison of ids. The size
    // test above keeps before.at() in range.
    for (qsizetype at = 0; at < fleet.size(); ++at) {
        if (!fleet.at(at).sharesDataWith(before.at(at)) && !fleet.at(at).hasIdOf(before.at(at)))
            return false;
    }
    return true;
}

void FleetPanel::setFleet(const LiveMapController &fleet, const QDateTime &now)
{
    // Mostly the stream's newer records of the same assets: the scope and
    // its names stay, and the candidates take the records in place. The
    // fleet tells which records it changed since the last refresh, unless
    // it was replaced since; a replaced fleet is compared record by record.
    const bool sameInputs = m_scopeCurrent && !m_favouritesChanged && sameFleetScope(fleet)
        && m_scope->inputs().toolsMetadata == m_metadata->document();
    // Absent means that the changed places are not known, while an empty list means that none
    // changed. The question has to come before m_revision is overwritten below.
    std::optional<std::vector<qsizetype>> changed;
    // Equal sizes make each reported place valid in both lists, which takeRecords() needs to index
    // them. With all-client favourites the places are not asked for, and the records are compared
    // one by one.
    if (sameInputs && !m_scope->allClientFavourites()
        && m_fleet.fleet.size() == fleet.assets().size())
        changed = fleet.changedPlacesSince(m_revision);
    const bool recordsOnly = sameInputs && (changed || sameAssetPlaces(fleet.assets()));
    // Can be cleared here: if it was set, sameInputs is false and the refresh below builds a new
    // scope with the favourites.
    m_favouritesChanged = false;
    m_now = now;
    m_revision = fleet.revision();
    m_fleetLoading = fleet.loading();
    m_fleetFailed = fleet.errorMessage().has_value();
    m_needsClientSelection = fleet.needsClientSelection();
    // Stays true once the first load has ended, so a later reload does not take the hidden count
    // away from the selection bar.
    m_fleetListed = m_fleetListed || !m_fleetLoading;
    if (changed)
        takeRecords(fleet.assets(), *changed);
    else
        m_fleet.fleet = fleet.assets();
    m_fleet.bootstrap = fleet.bootstrap();
    m_fleet.assetSet = fleet.assetIds().has_value();
    m_assetSetSize = fleet.assetIds() ? fleet.assetIds()->size() : 0;
    m_assetSetUnavailable = int(fleet.unavailableAssetIds().size());
    m_fleet.focusedAsset = fleet.focusedAsset();
    m_fleet.searchClientId = fleet.searchClientId();
    m_fleet.allClients = fleet.allClients();
    m_fleet.selectedClientId = fleet.selectedClientId();
    // Without a bootstrap the metadata load keeps the scope it has.
    if (fleet.bootstrap())
        m_metadata->setScope(
            FleetMetadataLoad::scopeKey(fleet.allClients(), m_fleet.selectedClientId));
    list()->setNow(now);
    refresh(recordsOnly, changed ? &*changed : nullptr);
}

void FleetPanel::takeRecords(const QList<LiveMapAsset> &fleet, const std::vector<qsizetype> &places)
{
    // The scope lets go of the panel's list, which then changes in place.
    m_scope->replaceFleetRecords({});
    // QList is implicitly shared, so writing to it while the scope holds it too would copy the
    // whole list. With places 2 and 5, two records are assigned and the rest stay. The scope has
    // no records from here until refresh() hands the list back, so the caller must go on to a
    // records-only refresh.
    for (qsizetype place : places)
        m_fleet.fleet[place] = fleet.at(place);
}

void FleetPanel::userChangedView()
{
    // applyView() sets the flag while it restores a view, so the list signals it causes are not
    // reported as the user's change.
    if (!m_applyingView)
        Q_EMIT viewChanged();
}

void FleetPanel::setWatchlist(QList<MapWatchlistRule> rules,
                              std::shared_ptr<const NativeWatchlistFactsSnapshot> facts,
                              QDateTime now)
{
    m_watchlistRules = std::move(rules);
    m_watchlistFacts = std::move(facts);
    m_watchlistNow = std::move(now);
    // Counts each call, without comparing the new rules or facts with the old ones.
    ++m_watchlistRevision;
    refresh();
}

void FleetPanel::setStatisticsSource(std::function<void(MapFleetStatsInputs &)> source)
{
    m_statisticsSource = std::move(source);
}

void FleetPanel::refreshStatistics()
{
    // In another mode, or before the statistics body exists, nothing is fed; refresh() feeds it
    // when it is shown.
    if (m_stats && m_statisticsMode)
        feedStats();
}

// The counterpart of applyView(): a field added to one needs its line in the other, or it is lost
// between saving and restoring. Selection, tree node, category, bucket and cluster filters are not
// written, and applyView() resets them.
void FleetPanel::captureView(MapViewPreferences::Fields &fields) const
{
    fields.watchlistRules = m_watchlistRules;
    fields.statsMode = m_statisticsMode;
    fields.fleetTable = m_tableView;
    fields.fleetTree = m_treeView;
    fields.fleetSort = m_sortColumn;
    fields.fleetSortAscending = m_sortAscending;
    fields.fleetColumns = m_columns;
    fields.fleetColumnWidths = m_columnWidths;
    fields.collapsedAssetGroups = list()->collapsedGroups().keys();
    fields.search = m_searchText;
    QStringList statuses;
    for (LiveMapStatus status : m_statuses)
        statuses.append(liveMapStatusCode(status));
    fields.statuses = statuses;
    fields.power = MapViewApplication::powerFilterName(m_power);
    fields.sort = MapViewApplication::assetSortName(m_assetSort);
    fields.grouping = mapAssetGroupingName(m_grouping);
}

void FleetPanel::applyView(const MapViewPreferences::Fields &fields)
{
    // The rollback restores the flag however the method is left, so the user's later changes are
    // reported again.
    const QScopedValueRollback applying(m_applyingView, true);
    m_statisticsMode = fields.statsMode;
    m_tableView = fields.fleetTable;
    m_treeView = fields.fleetTree;
    // A node picked in the former view would go on narrowing the restored one.
    m_treeScope = {};
    m_sortColumn = fields.fleetSort;
    m_sortAscending = fields.fleetSortAscending;
    m_columns = fields.fleetColumns;
    m_columnWidths = fields.fleetColumnWidths;
    // The table may not have been made yet; the members hold the columns and widths meanwhile.
    if (m_table) {
        m_table->setColumns(m_columns);
        m_table->setColumnWidths(m_columnWidths);
    }
    // Each code is turned into a status and back, and dropped if it comes back different. A code
    // listed twice yields one status.
    m_statuses.clear();
    for (const QString &code : fields.statuses) {
        // "unknown" is a status of its own; any other code is no status.
        if (const LiveMapStatus status = liveMapStatusFromCode(code);
            liveMapStatusCode(status) == code && !m_statuses.contains(status))
            m_statuses.append(status);
    }
    m_power = MapViewApplication::powerFilterFromName(fields.power);
    m_assetSort = MapViewApplication::assetSortFromName(fields.sort);
    m_grouping = mapAssetGroupingFromWire(fields.grouping);
    // These filters are not part of the stored fields, so they are dropped lest they narrow the
    // restored view.
    m_bucketIds.reset();
    m_bucketLabel.clear();
    m_clusterIds.reset();
    m_categoryFilter.reset();
    m_search.clearFilter();
    FleetMultiSelection selection = list()->selection();
    selection.reset();
    list()->setSelection(selection);
    list()->setCollapsedGroups(fields.collapsedAssetGroups);
    // The view's own text, not the user's: scope work in flight stays.
    replaceSearchText(fields.search);
    refresh();
}

// Lists are compared by their data pointer, which is cheap and exact for a shared copy, since
// m_fleet keeps the old data alive. An equal list built anew counts as changed, which costs one
// full refresh. Nothing is refreshed here: the next setFleet() acts on the flag.
void FleetPanel::setFavourites(QList<MapFavouriteAsset> favourites, bool favouritesOnly)
{
    // The same list is handed in again while the favourites stay.
    const bool same = favourites.size() == m_fleet.favourites.size()
        && (favourites.isEmpty() || favourites.constData() == m_fleet.favourites.constData());
    // Earlier changes are kept, so a second call with the same list before the next setFleet()
    // does not hide the first.
    m_favouritesChanged = m_favouritesChanged || !same || favouritesOnly != m_fleet.favouritesOnly;
    m_fleet.favourites = std::move(favourites);
    m_fleet.favouritesOnly = favouritesOnly;
}

void FleetPanel::setCategoryNames(MapCategoryCatalog names)
{
    // Equal names leave the scope current, so the next setFleet() can still take the records-only
    // path.
    if (names == m_fleet.catalog)
        return;
    m_fleet.catalog = std::move(names);
    // Groups, chips and search read the names: the scope is made again.
    m_scopeCurrent = false;
}

// Worked out on demand from the cheapest source that still holds: the finished order, then the
// remembered places, then a full sort and grouping. The reference is good until the next
// refresh(), which drops the cached order.
const QList<LiveMapAsset> &FleetPanel::shownOrder() const
{
    if (m_shownOrder)
        return *m_shownOrder;
    // Bodies other than the list have no groups to follow, so the order is that of m_visible.
    if (FleetPanelLayout::body(state()) != FleetPanelBody::list) {
        m_shownOrder = m_visible;
        return *m_shownOrder;
    }
    if (m_shownPlaces) {
        // The same order as before, with the newer records.
        QList<LiveMapAsset> order;
        order.reserve(qsizetype(m_shownPlaces->size()));
        // Places index m_visible: places 2, 0, 1 over A, B, C give C, A, B. They hold while
        // m_visible keeps its order, and refresh() drops them when it may not.
        for (qsizetype place : *m_shownPlaces)
            order.append(m_visible.at(place));
        m_shownOrder = std::move(order);
        return *m_shownOrder;
    }
    FleetListInputs inputs;
    inputs.metadata = m_scope->fleetMetadata();
    inputs.categoryFilter = m_categoryFilter;
    inputs.grouping = m_grouping;
    inputs.myLocation = m_myLocation;
    m_shownOrder = FleetListRows::assetOrder(m_visible, inputs);
    // One pass builds the lookup, so finding each asset's place does not need a search through
    // m_visible.
    QHash<QByteArray, qsizetype> placeOf;
    placeOf.reserve(m_visible.size());
    for (qsizetype place = 0; place < m_visible.size(); ++place)
        placeOf.insert(m_visible.at(place).idKey(), place);
    std::vector<qsizetype> places;
    places.reserve(std::size_t(m_shownOrder->size()));
    for (const LiveMapAsset &asset : std::as_const(*m_shownOrder))
        places.push_back(placeOf.value(asset.idKey()));
    m_shownPlaces = std::move(places);
    return *m_shownOrder;
}

void FleetPanel::setOpenAssetId(std::optional<QString> assetId)
{
    // Stored as well as passed on, because the table reads it through highlightedIds() and may be
    // made later.
    m_openAssetId = std::move(assetId);
    list()->setOpenAssetId(m_openAssetId);
    if (m_table)
        m_table->setHighlightedIds(highlightedIds());
}

void FleetPanel::setStatisticsMode(bool on)
{
    m_statisticsMode = on;
    refresh();
}

void FleetPanel::setTreeView(bool on)
{
    m_treeView = on;
    // Statistics would cover the tree or list just asked for, so choosing either view leaves that
    // mode.
    m_statisticsMode = false;
    // Leaving the tree forgets its node.
    if (!on)
        m_treeScope = {};
    refresh();
}

void FleetPanel::setTableView(bool on)
{
    m_tableView = on;
    m_statisticsMode = false;
    refresh();
}

void FleetPanel::setSelectionMode(bool on)
{
    FleetMultiSelection selection = list()->selection();
    // Changes the mode alone: ids selected before stay selected when select mode ends.
    selection.setSelectionMode(on);
    list()->setSelection(selection);
    m_statisticsMode = false;
    refresh();
}

void FleetPanel::chooseStatisticsMode(bool on)
{
    // The choose methods answer presses in the header, while the set methods change the view
    // without these reports. This signal goes out before the change, and the view and mode signals
    // after it, when captureView() already gives the new values.
    Q_EMIT fleetWideChoice();
    m_header->searchField()->edit()->clearFocus();
    setStatisticsMode(on);
    userChangedView();
    Q_EMIT fleetModeChanged();
}

void FleetPanel::chooseTreeView(bool on)
{
    Q_EMIT fleetWideChoice();
    m_header->searchField()->edit()->clearFocus();
    setTreeView(on);
    userChangedView();
    Q_EMIT treeScopeChanged();
}

void FleetPanel::chooseTableView(bool table)
{
    Q_EMIT fleetWideChoice();
    // Set directly and not through setTreeView(), which would run a second full refresh.
    m_treeView = false;
    m_treeScope = {};
    setTableView(table);
    userChangedView();
    Q_EMIT fleetModeChanged();
}

void FleetPanel::chooseSelectionMode(bool on)
{
    Q_EMIT fleetWideChoice();
    // No viewChanged() follows, as select mode is not among the fields that captureView() stores.
    setSelectionMode(on);
}

void FleetPanel::setCategoryDrops(bool on)
{
    m_categoryDrops = on;
    refresh();
}

QSet<QString> FleetPanel::highlightedIds() const
{
    // A copy, so adding the open asset leaves the selection itself alone.
    QSet<QString> ids = list()->selection().selectedAssetIds();
    if (m_openAssetId)
        ids.insert(*m_openAssetId);
    return ids;
}

// Brings everything shown in line with the members. By default the scope is rebuilt from all
// inputs; `recordsOnly` promises the same assets in the same places, so the scope keeps its
// structure and takes the records. `changed` narrows that further to known places, and null means
// that they are not known. Each step reads the one before: scope, candidates, visible assets,
// counts, body, list, header, and last the layout state and signals.
void FleetPanel::refresh(bool recordsOnly, const std::vector<qsizetype> *changed)
{
    if (recordsOnly) {
        m_scope->replaceFleetRecords(m_fleet.fleet);
    } else {
        // The copy shares its lists with m_fleet until one side writes, which is why takeRecords()
        // first makes the scope let go.
        MapFleetScopeInputs inputs = m_fleet;
        inputs.toolsMetadata = m_metadata->document();
        m_scope = std::make_unique<MapFleetScope>(std::move(inputs));
        m_scopeCurrent = true;
    }
    // Set before the scope is asked for its active node, which depends on the tree scope.
    m_treeScope.fleetTree = m_treeView;
    const MapFleetFilters fleetFilters = filters();
    // The change describes the candidates, but the list below applies it to m_visible. A tree node
    // makes the two differ, so the cache is then not offered a records-only update.
    const bool treeNode = m_scope->activeTreeNodeKey(m_treeScope).has_value();
    const FleetCandidateChange change = m_candidateCache.update(
        *m_scope, fleetFilters, recordsOnly && !treeNode, recordsOnly ? changed : nullptr);
    m_candidates = m_candidateCache.candidates();
    m_visible = m_scope->inTreeScope(m_candidates, m_treeScope);
    // The cached order holds the old records. m_shownPlaces is kept for now and dropped below if
    // the order may have changed.
    m_shownOrder.reset();

    // Starts from the current state, so fields not set here, such as sidebarLayout, keep their
    // values.
    FleetPanelState panel = state();
    panel.statisticsMode = m_statisticsMode;
    panel.treeView = m_treeView;
    panel.tableView = m_tableView;
    panel.selectionMode = list()->selection().selectionMode();
    panel.mapConfigLoaded = m_fleet.bootstrap.has_value();
    panel.accountSearch = FleetPanelLayout::accountSearch(m_fleet.assetSet, m_statisticsMode,
                                                          panel.selectionMode, m_searchText);
    m_headerCounts.refreshed(*m_scope, fleetFilters, m_treeScope, m_visible, change, m_now,
                             quickChipsShown());
    const FleetPanelBody body = FleetPanelLayout::body(panel);
    // The body has to exist before the feed calls below fill it.
    ensureBody(body);
    if (m_searchResults && body != FleetPanelBody::accountSearch)
        m_searchResults->deactivate();

    switch (body) {
    case FleetPanelBody::accountSearch:
        feedSearch();
        break;
    case FleetPanelBody::statistics:
        feedStats();
        break;
    case FleetPanelBody::tree:
        feedTree();
        break;
    case FleetPanelBody::table:
        feedTable();
        break;
    case FleetPanelBody::list:
        break;
    }
    // The list stays current whatever shows: it holds the selection that
    // every body reads, and shows again without waiting.
    FleetListInputs listInputs;
    listInputs.metadata = m_scope->fleetMetadata();
    listInputs.categoryFilter = m_categoryFilter;
    listInputs.grouping = m_grouping;
    listInputs.myLocation = m_myLocation;
    listInputs.categoryDrops = m_categoryDrops;
    list()->setShowClient(m_fleet.allClients);
    // The same assets in the same order and groups, with newer records: the
    // order the details step through stands.
    const ShownOrderKey shownKey {body, m_grouping, m_categoryFilter, m_myLocation};
    // The key catches what the candidates do not show: after a new own location the list may sort
    // differently although no asset changed, so the places are dropped.
    const bool orderKept = !change.full && m_shownKey == shownKey;
    m_shownKey = shownKey;
    if (!orderKept)
        m_shownPlaces.reset();
    if (change.full)
        list()->setAssets(m_visible, std::move(listInputs));
    else
        list()->updateAssets(m_visible, std::move(listInputs), change.replaced);
    updateHeader();
    const MapFilterKey mapFilters = mapFilterKey();
    if (!(mapFilters == m_mapFilters)) {
        // Key and revision are updated before the signal, so a listener sees the new values and a
        // refresh it sets off does not report the same change again.
        m_mapFilters = mapFilters;
        ++m_mapFiltersRevision;
        Q_EMIT mapFiltersChanged();
    }
    // The comparison covers all members of the selection, so a moved anchor, the mode or the
    // switch counts as well as the ids.
    if (m_shownSelection != list()->selection()) {
        m_shownSelection = list()->selection();
        Q_EMIT multiSelectionChanged();
    }
    // Last: the header's new height bounds its viewport.
    setState(panel);
    // The screen places the panel at its preferred width at its next
    // layout; a new body takes its width at once. Only a new preferred
    // width is taken: the floating frame that holds the panel may give it
    // another, and taking the preferred one back at every refresh would
    // resize, lay out and repaint the whole panel twice each time. The
    // narrow layout's panel spans the screen.
    const int preferred = sizeHint().width();
    if (!panel.sidebarLayout) {
        // Zero matches no size hint, so the preferred width is taken again when the sidebar layout
        // returns. Going from list to table changes the hint from 380 to 600 and resizes once;
        // later refreshes leave a width given by the frame alone.
        m_preferredWidth = 0;
    } else if (preferred != m_preferredWidth && parentWidget()) {
        m_preferredWidth = preferred;
        if (width() != preferred)
            resize(preferred, height());
    }
    // Sent after setState(), because shownOrder() picks its order by the body in state() and would
    // otherwise go by the former one.
    if (!orderKept)
        Q_EMIT shownOrderChanged();
    // A filter chosen before its fleet was in is fitted once it is.
    scheduleSearchFilterFit();
}

QList<LiveMapAsset> FleetPanel::mapAssets(const QList<LiveMapAsset> &assets) const
{
    // Goes by the key of the last refresh. Without a narrowing filter the list is returned as it
    // came, and no scope is built.
    if (!m_mapFilters.narrows())
        return assets;
    MapFleetScopeInputs inputs = m_fleet;
    inputs.fleet = assets;
    inputs.toolsMetadata = m_metadata->document();
    // A scope of its own for the given assets, so the panel's scope, candidates and counts stay as
    // they are.
    const MapFleetScope scope(std::move(inputs));
    MapFleetFilters fleetFilters = filters();
    // The filters are judged at the time of this call, which may come long after the last refresh.
    fleetFilters.now = QDateTime::currentDateTime();
    return scope.inTreeScope(scope.filteredCandidates(fleetFilters), m_treeScope);
}

void FleetPanel::fitVisible()
{
    QList<MapPosition> positions;
    for (const LiveMapAsset &asset : std::as_const(m_visible)) {
        if (const auto &position = asset.mapPosition())
            positions.append(*position);
    }
    // Two facts choose the outcome: whether anything is visible and whether any of it has a
    // position. A text means there is nothing to fit, and it is shown in place of the fit.
    if (const auto text = FleetSearchScope::fitMessage(m_visible.isEmpty(), !positions.isEmpty()))
        Q_EMIT message(*text);
    else
        Q_EMIT fitRequested(positions);
}

void FleetPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CV::surface(this));
}

bool FleetPanel::opaque() const
{
    // A surface with a lower alpha lets what lies behind the panel show through its painted
    // background.
    return CV::surface(this).alpha() == 255;
}

QSize FleetPanel::sizeHint() const
{
    constexpr int kListWidth = 380;
    constexpr int kTableWidth = 600;
    // Follows the body in state(), so refresh() reads the hint after setState(); earlier it would
    // get the former body's width.
    const bool table = FleetPanelLayout::body(state()) == FleetPanelBody::table;
    return {table ? kTableWidth : kListWidth, FleetPanelContent::sizeHint().height()};
}

// Builds the whole header state anew from the results of the last refresh, so small setters can
// call it without filtering the fleet again.
void FleetPanel::updateHeader()
{
    FleetPanelHeaderState header;
    header.statisticsMode = m_statisticsMode;
    header.treeView = m_treeView;
    header.tableView = m_tableView;
    header.scopeLabel = m_scope->mapScopeLabel(m_assetSetLabel, m_assetSetSize);
    header.shown = int(m_visible.size());
    // The total is taken before filters and tree node, the shown count after them: 40 assets with
    // 12 left by a filter give 12 and 40.
    header.total = int(m_scope->assets().size());
    header.metadataError = m_metadata->errorText();
    header.metadataLoading = m_metadata->loading();
    header.selection = list()->selection();
    header.circleEnabled = m_circleEnabled;
    header.selectionDone = !state().sidebarLayout;
    header.favouritesAvailable = m_scope->accountFavouritesAvailable();
    header.favouritesOnly = m_fleet.favouritesOnly;
    header.allAssetsAvailable = m_allAssetsAvailable;
    header.allAssetsSelected = m_allAssetsSelected;
    header.assetSort = m_assetSort;
    header.grouping = m_grouping;
    header.columns = m_columns;
    header.locating = m_locating;
    header.locationTooltip = m_distanceTooltip;
    FleetFilterChipsState &chips = header.filters;
    chips.filters = filterState();
    chips.statisticsMode = m_statisticsMode;
    chips.activeFiltersText = MapFleetHeaderFilters::activeFiltersText(
        chips.filters.hasActiveFleetFilters(), header.shown, header.total);
    chips.watchlistLoading = m_watchlist.loading;
    chips.watchlistError = m_watchlist.error;
    chips.unknownWatchlistAssets = m_watchlist.unknownAssets;
    if (m_statsChips) {
        // The statistics chips get the same state as the header's, cut down to the status part on
        // a copy, so the header keeps the full set.
        FleetFilterChipsState statusOnly = chips;
        statusOnly.statusOnly = true;
        m_statsChips->setState(statusOnly);
    }
    if (quickChipsShown()) {
        // Shown since the last refresh: counted afresh.
        if (!m_headerCounts.chipsCounted())
            m_headerCounts.refreshed(*m_scope, filters(), m_treeScope, m_visible, {}, m_now, true);
        header.quickChips = m_headerCounts.quickChips(m_statuses);
    }
    // Only the selection bar counts hidden assets, and only against a
    // listed fleet: a large fleet pays for the set only while the bar
    // shows, once per change of the visible assets.
    if (m_fleetListed && FleetSelectionBar::wanted(header.selection, m_statisticsMode))
        header.visibleIds = m_headerCounts.visibleIds(m_visible);
    m_header->setState(header);
    updateSearchFilterRow(header.scopeLabel);
}

bool FleetPanel::quickChipsShown() const
{
    // Asks for the scope's assets and not the visible ones: a filter that hides every asset must
    // leave the chips in reach to undo it.
    return !m_statisticsMode && !list()->selection().selectionMode()
        && !m_scope->assets().isEmpty();
}

void FleetPanel::setAllAssets(bool available, bool selected)
{
    m_allAssetsAvailable = available;
    m_allAssetsSelected = selected;
    updateHeader();
}

void FleetPanel::setLocating(bool locating)
{
    // Returns early, as the rest would rebuild the whole header state for an unchanged flag.
    if (locating == m_locating)
        return;
    m_locating = locating;
    updateHeader();
}

void FleetPanel::setDistanceTooltip(QString tooltip)
{
    if (tooltip == m_distanceTooltip)
        return;
    m_distanceTooltip = std::move(tooltip);
    updateHeader();
}
