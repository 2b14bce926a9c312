// How the fleet's scope reaches the screen's parts: what a change of client
// or view clears in the fleet panel, the map tools and the overlay layers; a
// search result, a client of the tree and the filter row's controls going
// through the screen's client scope; the tree scope's hold on the selection.
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/live_map_show_all.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_tools/live_map_watchlist.h"
#include "app/native_hub/native_hub_action.h"
#include "toolkit/map/tile_map_widget.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>

namespace {

QCoro::Task<> runShowAll(QPointer<LiveMapShowAll> showAll)
{
    if (!showAll)
        co_return;
    QCoro::Task<LiveMapShowAllOutcome> run = showAll->run();
    co_await std::move(run);
}

} // namespace

void LiveMapScreen::installScopeWiring()
{
    LiveMapScreenHooks &hooks = m_state->hooks();
    FleetPanel *panel = m_fleetPanel;
    LiveMapTools *tools = m_tools;
    MapToolbarController *toolbar = m_toolbar;

    hooks.resetScope = [panel, tools, toolbar](const LiveMapScopeReset &reset) {
        panel->header()->searchField()->edit()->clearFocus();
        if (reset.layerScope)
            toolbar->layers()._resetLayerScope(reset.keepLayerVisibility);
        if (reset.searchFilter)
            panel->setFleetSearchFilter(std::nullopt);
        if (reset.searchText)
            panel->replaceSearchText(QString());
        if (reset.filters)
            panel->clearScopeFilters(reset.statusFilters);
        if (reset.clusterFilter)
            panel->setClusterFilter(std::nullopt);
        if (reset.watchlist) {
            if (!tools->watchlist().rules().isEmpty())
                tools->clearWatchlist();
            tools->watchlist()._invalidateWatchlist();
        }
        if (reset.statisticsMode)
            panel->setStatisticsMode(false);
        if (reset.collapsedGroups)
            panel->expandAllGroups();
        if (reset.tools)
            tools->closeScopeTools();
        if (reset.layersPanel && toolbar->hooks().closeLayersPanel)
            toolbar->hooks().closeLayersPanel();
    };
    hooks.fleetOriginInput = [panel, toolbar](MapFleetOriginInput &origin) {
        origin.searchExpanded = toolbar->searchExpanded();
        origin.filters = panel->localFilters();
    };
    hooks.setSearchExpanded = [toolbar](bool expanded) { toolbar->setSearchExpanded(expanded); };
    hooks.restoreLocalFilters
        = [panel](const MapFleetLocalFilters &filters) { panel->restoreLocalFilters(filters); };
    hooks.fleetSearchFilter = [panel] { return panel->fleetSearchFilter(); };
    hooks.setFleetSearchFilter = [panel](const std::optional<MapFleetSearchFilter> &filter) {
        panel->setFleetSearchFilter(filter);
    };
    hooks.showSearchFilter = [this, panel, toolbar](const MapFleetSearchFilter &filter) {
        // The panel lists the client the filter needed before it fits.
        updateFleetList();
        LiveMapScopeReset reset;
        reset.filters = true;
        reset.statusFilters = true;
        reset.watchlist = true;
        reset.statisticsMode = true;
        reset.collapsedGroups = true;
        m_state->hooks().resetScope(reset);
        panel->applySearchFilter(filter);
        toolbar->_collapseFleetSearch();
    };
    hooks.openSearchResult = [panel](const MapFleetSearchFilter &filter) {
        const NativeHubAction action = NativeHubAction::fromJson(
            QJsonObject {{QStringLiteral("kind"), QStringLiteral("map")},
                         {QStringLiteral("asset_id"), filter.id()}});
        Q_EMIT panel->searchActionChosen(action, filter.label());
    };
    hooks.resolvedAssetClientId = [panel](const LiveMapAsset &asset) {
        return panel->scope().resolvedAssetClientId(asset);
    };
    hooks.fleetTree = [panel] { return panel->state().treeView; };
    hooks.leaveStatisticsMode = [panel] { panel->setStatisticsMode(false); };
    hooks.showAllAssets = [this] { return runShowAll(findChild<LiveMapShowAll *>()); };

    // The row pressed is rebuilt by what follows: its press has ended first.
    const auto queued = Qt::QueuedConnection;
    connect(
        panel, &FleetPanel::searchFilterChosen, m_state,
        [this](const MapFleetSearchFilter &filter) { m_state->_applyFleetSearchFilter(filter); },
        queued);
    connect(
        panel, &FleetPanel::searchFilterClearRequested, m_state,
        [this] { m_state->_clearFleetSearchFilter(); }, queued);
    connect(
        panel, &FleetPanel::normalFleetRequested, m_state, [this] { m_state->_showNormalFleet(); },
        queued);
    connect(
        panel, &FleetPanel::treeClientOpened, m_state,
        [this](const QString &clientId) { m_state->_openTreeClient(clientId); }, queued);
    connect(panel, &FleetPanel::searchEdited, m_state, [this] { m_state->_nextFleetRequest(); });
    // A filter, a mode or a view of the fleet is a fleet-wide action: the
    // tab's one asset gives way.
    connect(panel, &FleetPanel::assetFiltersChanged, m_state,
            [this] { m_state->_releaseFocusedAsset(); });
    connect(panel, &FleetPanel::fleetWideChoice, m_state,
            [this] { m_state->_releaseFocusedAsset(); });
    // The statistics count what the panel shows: its Status view chosen, or
    // another list of assets (the same assets are not asked for twice).
    connect(panel, &FleetPanel::fleetModeChanged, tools, [tools] { tools->_refreshStats(); });
    connect(panel, &FleetPanel::shownOrderChanged, tools, [tools] { tools->_refreshStats(); });
    connect(panel, &FleetPanel::treeScopeChanged, m_state, [this] { treeScopeChanged(); });
    // Each account and client keeps its own tree.
    connect(m_state, &LiveMapScreenState::changed, panel, [this, panel] {
        const std::optional<MapViewScope> &scope = m_state->accountScope();
        panel->setAccountNamespace(scope ? scope->accountNamespace() : QString());
    });
}

void LiveMapScreen::treeScopeChanged()
{
    LiveMapScreenState &state = *m_state;
    // What the node leaves out is neither open nor followed.
    if (const std::optional<QSet<QString>> ids = m_fleetPanel->treeScopeAssetIds()) {
        if (state.selectedId() && !ids->contains(*state.selectedId()))
            state._closeDetails();
        if (state.followedId() && !ids->contains(*state.followedId()))
            state._stopFollowing();
    }
    if (const auto &refresh = state.hooks().refreshStats)
        refresh(false);
    if (const auto &trail = state.hooks().loadTrail)
        trail(false);
    state._viewChanged();
    // The fleet the node keeps comes into view, or the followed asset.
    QTimer::singleShot(0, this, [this] {
        if (!m_state->active())
            return;
        if (m_state->followedId())
            m_state->_recenterFollowed();
        else
            _fitAll();
    });
}
