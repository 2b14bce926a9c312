/*
 * Returns the live map to the whole fleet in one coroutine. A run takes a snapshot of the screen,
 * turns it into a plan, claims a new fleet request and clears filters and tools at once. It then
 * awaits the controller's scope changes one after another. After each wait it compares the request
 * generation with its own and stops if a newer request has taken over. A run that gets through
 * refreshes the statistics and trail, and fits the map on a later turn of the event loop.
 */
#include "app/live_map/screen/live_map_show_all.h"

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/recent_trail_controller.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_tools/live_map_watchlist.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/map_favourites_controller.h"

#include <QLineEdit>
#include <QTimer>

namespace {

// Null when the screen has gone or when its fleet panel is not a FleetPanel; run() treats both as
// a reason to do nothing.
FleetPanel *panelOf(const LiveMapScreen *screen)
{
    return screen ? qobject_cast<FleetPanel *>(screen->fleetPanel()) : nullptr;
}

} // namespace

LiveMapShowAll::LiveMapShowAll(LiveMapScreen &screen)
    : QObject(&screen)
    , m_screen(&screen)
{ }

// Reads the present state and changes nothing, so the fleet header can also call it to decide how
// its "All assets" control looks.
FleetShowAllContext LiveMapShowAll::context(const LiveMapScreen &screen, const FleetPanel &panel)
{
    const LiveMapScreenState &state = screen.state();
    const LiveMapController &data = state.data();
    FleetShowAllContext context;
    context.active = state.active();
    context.clientChanging = data.switchingClient();
    context.accountFavouritesOffered = state.accountFavouritesAvailable();
    context.favouritesOnly = state.favouritesOnly();
    // Being on every client is not enough: while that fleet loads, or after it failed, this stays
    // false.
    context.allClientsReady = data.allClients() && !data.loading() && !data.errorMessage();
    context.showsSearchClient = data.searchClientId().has_value();
    context.showsFocusedAssetOrSet = data.assetIds() || data.focusedAsset();
    context.searchFilterShown = panel.displayedSearchFilter().has_value();
    context.needsClientSelection = data.needsClientSelection();
    context.fleetFiltersActive = panel.hasActiveFleetFilters();
    return context;
}

// The outcome is not read. A QCoro task starts when it is called and carries on after its Task
// object is dropped, so the run does not depend on this local.
void LiveMapShowAll::start()
{
    [[maybe_unused]] QCoro::Task<LiveMapShowAllOutcome> running = run();
}

// A run goes on only while the screen is active and no newer fleet request exists. If the run
// recorded generation 7 and a search then moves the state to 8, the run ends as dropped at its
// next check.
bool LiveMapShowAll::current(const QPointer<LiveMapShowAll> &self, quint64 generation) const
{
    return self && m_screen && m_screen->state().active()
        && generation == m_screen->state().fleetRequestGeneration();
}

// Needs a living screen and panel. run() has tested both just before, with no wait in between, so
// they are dereferenced here without another check.
void LiveMapShowAll::clearLocally(const FleetShowAllPlan &plan)
{
    LiveMapScreen &screen = *m_screen;
    FleetPanel &panel = *panelOf(m_screen);
    LiveMapTools &tools = screen.tools();
    MapToolbarController &toolbar = *screen.toolbar();
    panel.header()->searchField()->edit()->clearFocus();
    toolbar._closeMapOptions();
    tools.measurement().close();
    tools.circleSelection().close();
    // The favourites of every client stop refreshing at once.
    screen.state().allFavourites().pause();
    toolbar._collapseFleetSearch();
    if (tools.drawingGeofence())
        tools.cancelDrawing();
    panel.clearAllLocalFilters();
    panel.setClusterFilter(std::nullopt);
    panel.setStatisticsMode(false);
    if (!tools.watchlist().rules().isEmpty())
        tools.clearWatchlist();
    // The selection is reset in a copy and set back, so the list receives the change through its
    // setter.
    FleetMultiSelection selection = panel.list()->selection();
    selection.reset();
    panel.list()->setSelection(selection);
    panel.setSelectionMode(false);
    panel.list()->setCollapsedGroups({});
    if (plan.resetDetails)
        screen.state()._closeDetails();
    if (plan.resetLayerScope)
        toolbar.layers()._resetLayerScope(false);
}

// Does nothing outside a workspace tab or when one of the hooks is unset. The request carries only
// the view: its asset, asset set and site stay unset, so a tab rebuilt from it does not return to
// what was just left.
void LiveMapShowAll::publishTabView()
{
    const LiveMapScreenHooks &hooks = m_screen->state().hooks();
    if (!hooks.inWorkspaceTab || !hooks.inWorkspaceTab() || !hooks.publishRequest
        || !hooks.captureView)
        return;
    NativeMapTabRequest request;
    request.view = hooks.captureView();
    hooks.publishRequest(request);
}

QCoro::Task<LiveMapShowAllOutcome> LiveMapShowAll::run()
{
    FleetPanel *panel = panelOf(m_screen);
    if (!panel)
        co_return LiveMapShowAllOutcome::ignored;
    const FleetShowAllPlan plan = FleetShowAll::plan(context(*m_screen, *panel));
    // Tested before a request is claimed, so an ignored press leaves other fleet work undisturbed.
    if (plan.ignored)
        co_return LiveMapShowAllOutcome::ignored;
    QPointer<LiveMapShowAll> self(this);
    LiveMapScreenState &state = m_screen->state();
    LiveMapController &data = state.data();
    state._nextFleetRequest();
    clearLocally(plan);
    // What the run itself cleared (the search text) asks for no other fleet.
    const quint64 generation = state.fleetRequestGeneration();

    if (plan.leaving) {
        const bool assetSet = data.assetIds().has_value();
        // The task has already begun when the view is captured, so the tab's request is published
        // without waiting for the fleet to load.
        QCoro::Task<void> leave = assetSet ? data.clearAssetSelection() : data.clearFocusedAsset();
        publishTabView();
        co_await std::move(leave);
        if (!current(self, generation))
            co_return LiveMapShowAllOutcome::dropped;
    }
    // Asked of the state now and not taken from the plan, since the wait above may have changed
    // it. The fleet is not resumed here; the check further down does that once the client scope is
    // settled.
    if (state.favouritesOnly()) {
        QCoro::Task<> leave
            = state._setFavouritesOnly(false, {.restoreView = false, .resumeFleet = false});
        co_await std::move(leave);
        if (!current(self, generation))
            co_return LiveMapShowAllOutcome::dropped;
    }
    // When every client already shows there is nothing to switch, and the search client is
    // considered instead.
    if (plan.toAllClients && !data.allClients()) {
        QCoro::Task<void> all = data.showAllClients();
        co_await std::move(all);
        if (!current(self, generation))
            co_return LiveMapShowAllOutcome::dropped;
    } else if (plan.leaveSearchClient) {
        QCoro::Task<void> leave = data.clearSearchClient();
        co_await std::move(leave);
        if (!current(self, generation))
            co_return LiveMapShowAllOutcome::dropped;
    }
    if (!data.running()) {
        QCoro::Task<void> resume = data.resume();
        co_await std::move(resume);
        if (!current(self, generation))
            co_return LiveMapShowAllOutcome::dropped;
    }
    // Comes before the error check, so statistics and trail are refreshed after a failed load too.
    settle(generation);
    if (data.errorMessage())
        co_return LiveMapShowAllOutcome::failed;
    co_return LiveMapShowAllOutcome::shown;
}

void LiveMapShowAll::settle(quint64 generation)
{
    LiveMapScreen &screen = *m_screen;
    screen.tools()._refreshStats();
    screen.trail()._loadTrail();
    screen.state()._viewChanged();
    // After the frame, once the fleet has settled: the followed asset, or
    // every asset, comes into view.
    QTimer::singleShot(0, this, [this, generation] {
        // Things may have moved on before the timer fires. A newer request, an inactive screen or
        // a fleet still loading leaves the map where it is.
        if (!m_screen || generation != m_screen->state().fleetRequestGeneration()
            || !m_screen->state().active() || m_screen->state().data().loading())
            return;
        if (m_screen->state().followedId())
            m_screen->state()._recenterFollowed();
        else
            m_screen->_fitAll();
    });
}
