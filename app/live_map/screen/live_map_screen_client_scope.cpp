// The live map screen's client scope: a superuser's client choice, the
// return from the tab's one asset or asset set to the normal fleet, opening a
// client from the tree, and a search result that needs its client loaded.
#include "app/fleet_panel/fleet_panel_layout.h"
#include "app/live_map/screen/live_map_screen_state.h"

#include <QJsonObject>

#include <algorithm>

// Each fleet change takes a number here, and the newest one wins. A coroutine that was given 4 and
// finds m_fleetRequestGeneration at 5 after a wait knows that another change has begun, and stops
// before it writes over that change's state.
quint64 LiveMapScreenState::_nextFleetRequest()
{
    ++m_fleetRequestGeneration;
    Q_EMIT fleetRequested();
    return m_fleetRequestGeneration;
}

// Asked after a wait, before a request touches shared state again. A paused screen also answers
// false, so a request whose wait ends during a pause is dropped, not finished later.
bool LiveMapScreenState::scopeRequestCurrent(const QPointer<LiveMapScreenState> &self,
                                             quint64 request) const
{
    return self && !m_disposed && m_active && request == m_fleetRequestGeneration;
}

void LiveMapScreenState::resetScope(const LiveMapScopeReset &reset)
{
    if (m_hooks.resetScope)
        m_hooks.resetScope(reset);
}

void LiveMapScreenState::_clearClusterFilter()
{
    LiveMapScopeReset reset;
    reset.clusterFilter = true;
    resetScope(reset);
}

void LiveMapScreenState::clearSelectionAndFollowing()
{
    m_selectedId.reset();
    m_followedId.reset();
    // Raised even when nothing was followed, so a value kept from before this call no longer
    // matches. _applyFleetSearchFilter copies the new value into its way back for that reason.
    ++m_followGeneration;
    // A read still on its way is for details no longer open.
    ++m_immobilisationGeneration;
    m_immobilisation.reset();
}

// Empties everything tied to the old client first, announces it, and only then waits for the new
// client, so listeners never see the old selection or stars beside the new fleet. A call during a
// running client change is ignored, not queued.
QCoro::Task<> LiveMapScreenState::_chooseClient(QString clientId, bool preserveSearchRequest)
{
    if (m_disposed || _data->switchingClient())
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // _applyFleetSearchFilter passes true because it already holds a request number. Taking
    // another one here would make its own scopeRequestCurrent check fail after the wait, and the
    // search would stop halfway.
    if (!preserveSearchRequest) {
        _nextFleetRequest();
        if (m_hooks.setFleetSearchFilter)
            m_hooks.setFleetSearchFilter(std::nullopt);
    }
    // The searchFilter flag is not set here. A plain choice has just cleared the filter through
    // the hook above, and a search that needed this client shows its own filter once the client is
    // in.
    LiveMapScopeReset reset;
    reset.layerScope = true;
    reset.searchText = true;
    reset.filters = true;
    reset.statusFilters = true;
    reset.tools = true;
    resetScope(reset);
    m_fleetListOpen = false;
    m_noPositionDismissed = false;
    clearSelectionAndFollowing();
    m_fleetOrigin.reset();
    // The new client's fleet is fitted once it is in.
    m_cameraPlaced = false;
    m_pendingCamera.reset();
    // Must come before _loadFavourites below, which does nothing for a client whose stars are
    // loaded, loading or failed. It also outdates a read still running for the old client.
    forgetScopeFavourites();
    Q_EMIT changed();
    co_await _data->selectClient(clientId);
    if (!self || m_disposed)
        co_return;
    // On a paused screen the client is selected but its fleet is not resumed.
    if (m_active) {
        co_await _data->resume();
        if (!self || m_disposed)
            co_return;
    }
    // Not awaited: a QCoro task starts at once and runs on by itself, so the view is reported
    // without waiting for the stars.
    _loadFavourites();
    _viewChanged();
}

// Callers that arrive while a release is running wait on its latch and start no second one, so the
// normal fleet is set up once for all of them.
QCoro::Task<> LiveMapScreenState::_releaseFocusedAsset()
{
    if (const std::shared_ptr<Latch<>> running = m_focusedRelease) {
        co_await Latch<>::wait(running);
        co_return;
    }
    if (m_disposed || !_data->focusedAsset())
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const std::shared_ptr<Latch<>> release = Latch<>::create();
    m_focusedRelease = release;
    co_await _showNormalFleet();
    // Completed before self is tested, since the waiters share the latch and must be released even
    // if the screen went away during the wait.
    release->complete();
    // Compared by identity, so a latch stored by a later release stays in place.
    if (self && m_focusedRelease == release)
        m_focusedRelease.reset();
}

// Drops all that belongs to the tab's asset or asset set, decides whether the favourites of all
// clients take over, and then waits for the controller to let go of its narrowed fleet. The state
// is final before changed() goes out; the steps after the wait run only on an active screen.
QCoro::Task<> LiveMapScreenState::_showNormalFleet()
{
    if (m_disposed)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    m_session.showNormalFleet();
    _nextFleetRequest();
    stopPeriodic(m_rememberedTimer);
    m_pendingCamera.reset();
    m_fleetOrigin.reset();
    m_focusedAssetSelected = true;
    if (m_hooks.invalidateTrail)
        m_hooks.invalidateTrail();
    LiveMapScopeReset reset;
    reset.layerScope = true;
    reset.searchText = true;
    reset.searchFilter = true;
    reset.filters = true;
    reset.statusFilters = true;
    reset.watchlist = true;
    reset.tools = true;
    reset.layersPanel = true;
    resetScope(reset);
    clearSelectionAndFollowing();
    // The normal fleet of an account with several clients starts on the
    // favourites of every client.
    const std::optional<LiveMapBootstrap> &bootstrap = _data->bootstrap();
    // A superuser with one client gets true, an ordinary user with two clients also true, and an
    // ordinary user with one client false. Without a bootstrap the answer is false, as the clients
    // are not known.
    m_favouritesOnly = bootstrap && (bootstrap->superuser || bootstrap->clients.size() >= 2);
    // No client view came before this fleet, so leaving the favourites later must not bring an
    // older one back.
    m_favouritesBaseView.reset();
    ++m_favouritesRevision;
    ++m_starsRevision;
    m_cameraPlaced = false;
    Q_EMIT changed();
    // The task starts here but is awaited further down, so the tab's new request goes out without
    // waiting for the clearing to finish. An asset set takes precedence over a single asset when
    // choosing what to clear.
    QCoro::Task<void> leave
        = _data->assetIds() ? _data->clearAssetSelection() : _data->clearFocusedAsset();
    // The tab reopens as the plain map from now on.
    if (m_hooks.inWorkspaceTab && m_hooks.inWorkspaceTab() && m_hooks.publishRequest) {
        NativeMapTabRequest request;
        request.view = m_hooks.captureView ? m_hooks.captureView() : std::nullopt;
        m_hooks.publishRequest(request);
    }
    co_await std::move(leave);
    if (!self || m_disposed || !m_active)
        co_return;
    // Can be true only after the wait, because allClientFavourites() needs both the focused asset
    // and the asset set to be gone. The live fleet is paused, as the favourites stand in for it,
    // and the references are read afresh.
    if (allClientFavourites() && !_data->sessionExpired()) {
        _data->pause();
        co_await _loadAllFavouriteRefs(true);
        if (!self || m_disposed || !m_active)
            co_return;
    }
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    _viewChanged();
    _scheduleCameraStep();
}

// Wraps _chooseClient and gives the tree back its open state, but only if the choice really ended
// on this client and under the same account.
QCoro::Task<> LiveMapScreenState::_openTreeClient(QString clientId)
{
    if (m_disposed
        || !FleetPanelLayout::mayOpenTreeClient(fleetScope().canChooseClient(),
                                                allClientFavourites(), _data->switchingClient(),
                                                _data->loading()))
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // Read before the choice, which closes the list.
    const bool listOpen = m_fleetListOpen;
    const std::optional<QString> accountNamespace
        = m_accountScope ? std::optional(m_accountScope->accountNamespace()) : std::nullopt;
    co_await _chooseClient(clientId);
    if (!self || m_disposed || !m_active || !m_hooks.fleetTree || !m_hooks.fleetTree())
        co_return;
    const std::optional<QString> nowNamespace
        = m_accountScope ? std::optional(m_accountScope->accountNamespace()) : std::nullopt;
    // The account or the client may have changed during the wait, or the load may have failed. The
    // list then stays closed, as _chooseClient left it.
    if (nowNamespace != accountNamespace || _data->selectedClientId() != clientId
        || _data->sessionExpired() || _data->errorMessage())
        co_return;
    // The tree stays where the user opened the client from.
    m_fleetListOpen = listOpen;
    if (m_hooks.leaveStatisticsMode)
        m_hooks.leaveStatisticsMode();
    Q_EMIT changed();
    _viewChanged();
}

// Takes the facts that routing a search depends on as they are now. They go stale with each change
// of fleet, which is why _applyFleetSearchFilter builds the context again after leaving the
// favourites.
FleetSearchApplyContext LiveMapScreenState::searchApplyContext() const
{
    FleetSearchApplyContext context;
    context.active = m_active;
    context.clientChanging = _data->switchingClient();
    context.canChooseClient = fleetScope().canChooseClient();
    context.allClients = _data->allClients();
    context.loaded = _data->bootstrap().has_value();
    context.loading = _data->loading();
    context.failed = _data->errorMessage().has_value();
    context.focusedAsset = _data->focusedAsset().has_value();
    context.selectedClientId = _data->selectedClientId();
    context.clientInForce = _data->selectedClientId();
    // The two lambdas below read the controller through this plain pointer when they are called,
    // so the context must not outlive the controller. Its callers here use it within a single
    // expression.
    const LiveMapController *data = _data.get();
    context.holdsAsset = [data](const QString &id) { return data->assetById(id).has_value(); };
    // Builds the same kind of filter a client search would use and tries it on the held assets, so
    // "holds the client" and "the search matches" cannot disagree. An empty fleet holds no client.
    context.holdsClient = [data](const QString &id) {
        const MapFleetSearchFilter client(QStringLiteral("client"), id, QString(), id);
        const std::optional<QString> inForce = data->selectedClientId();
        return std::any_of(data->assets().cbegin(), data->assets().cend(),
                           [&](const LiveMapAsset &asset) {
                               return client.matches(asset, QJsonObject(), inForce);
                           });
    };
    return context;
}

// Finds out what the fleet needs before the filter can match, brings that fleet in, and only then
// shows the filter. After each wait the request number decides whether this search still counts; a
// later search or client choice ends it without a message.
QCoro::Task<> LiveMapScreenState::_applyFleetSearchFilter(MapFleetSearchFilter filter)
{
    if (m_disposed || !m_active || _data->switchingClient())
        co_return;
    QPointer<LiveMapScreenState> self(this);
    FleetSearchApplyRoute route = FleetSearchScope::applyRoute(filter, searchApplyContext());
    if (route == FleetSearchApplyRoute::ignore)
        co_return;
    // An asset opened from the search keeps the way back to that search, as
    // it stands before anything changes.
    std::optional<MapFleetOrigin> origin
        = filter.type() == u"asset" ? _captureFleetOrigin(true) : std::nullopt;
    resetScope(LiveMapScopeReset {});
    if (route == FleetSearchApplyRoute::openThroughSearchAction) {
        if (m_hooks.openSearchResult)
            m_hooks.openSearchResult(filter);
        co_return;
    }
    // Taken only after the early exits, so an ignored filter or one handed to openSearchResult
    // does not outdate a request that is still running.
    const quint64 request = _nextFleetRequest();
    if (m_favouritesOnly) {
        // Neither the remembered client view nor the live fleet comes back here, as the route
        // chosen below decides which fleet to load. Bringing them back would load a fleet that may
        // be replaced at once.
        const FavouritesSwitch leave {.restoreView = false, .resumeFleet = false};
        co_await _setFavouritesOnly(false, leave);
        if (!scopeRequestCurrent(self, request))
            co_return;
        // Leaving the favourites changed what the map holds.
        route = FleetSearchScope::applyRoute(filter, searchApplyContext());
    }
    // Stays true for the routes that choose, resume or show a client, where the wanted client may
    // have failed to arrive. Applying to the fleet at hand, refreshed or not, needs no such check.
    bool checkClient = true;
    switch (route) {
    case FleetSearchApplyRoute::ignore:
    case FleetSearchApplyRoute::openThroughSearchAction:
        co_return;
    case FleetSearchApplyRoute::refreshThenApply:
        co_await _data->refresh();
        checkClient = false;
        break;
    case FleetSearchApplyRoute::apply:
        checkClient = false;
        break;
    case FleetSearchApplyRoute::chooseClient:
        co_await _chooseClient(*filter.clientId(), true);
        break;
    case FleetSearchApplyRoute::resumeClient:
        co_await _data->resume();
        break;
    // Lighter than _chooseClient: the layer scope and selection go, while filters, tools and stars
    // are left alone.
    case FleetSearchApplyRoute::showSearchClient: {
        LiveMapScopeReset reset;
        reset.layerScope = true;
        resetScope(reset);
        clearSelectionAndFollowing();
        Q_EMIT changed();
        co_await _data->showSearchClient(*filter.clientId());
        // Tested before the resume as well as after the switch, so a pause or a newer request
        // during the wait does not wake this fleet.
        if (scopeRequestCurrent(self, request))
            co_await _data->resume();
        break;
    }
    }
    if (!scopeRequestCurrent(self, request))
        co_return;
    // On failure the user gets the message and the filter is not shown, so the map does not claim
    // a result it lacks.
    if (checkClient) {
        if (const std::optional<QString> failed = FleetSearchScope::clientCheckMessage(
                filter, _data->sessionExpired(), _data->errorMessage().has_value(),
                _data->selectedClientId())) {
            Q_EMIT message(*failed);
            co_return;
        }
    }
    // Cleared again because the user may have selected something during the waits above.
    clearSelectionAndFollowing();
    // Following ended by this application is no change of the user's: the
    // way back still gives the followed asset back.
    if (origin)
        origin->followGeneration = m_followGeneration;
    m_fleetListOpen = false;
    if (m_hooks.showSearchFilter)
        m_hooks.showSearchFilter(filter);
    // An asset the map holds opens at once.
    if (filter.type() == u"asset") {
        const std::optional<LiveMapAsset> asset = _data->assetById(filter.id());
        // Holding the id is not enough; the filter must match under the client now in force. The
        // way back is stored only when the asset opens, so a search without a hit leaves none from
        // this call.
        if (asset && filter.matches(*asset, QJsonObject(), _data->selectedClientId())) {
            _select(*asset);
            m_fleetOrigin = std::move(origin);
        }
    }
    Q_EMIT changed();
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    _viewChanged();
}

// Ends a search in one of two ways: an account with favourites of several clients returns to
// those, others only drop the client that the search brought in.
QCoro::Task<> LiveMapScreenState::_clearFleetSearchFilter()
{
    if (m_disposed)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const quint64 request = _nextFleetRequest();
    LiveMapScopeReset reset;
    reset.searchText = true;
    reset.searchFilter = true;
    reset.filters = true;
    reset.statusFilters = true;
    reset.watchlist = true;
    reset.statisticsMode = true;
    resetScope(reset);
    clearSelectionAndFollowing();
    m_cameraPlaced = false;
    Q_EMIT changed();
    LiveMapScopeReset layers;
    layers.layerScope = true;
    // With no search client to drop, the fleet already is the right one and nothing is loaded.
    if (!accountFavouritesAvailable() || _data->allClients()) {
        if (_data->searchClientId()) {
            resetScope(layers);
            co_await _data->clearSearchClient();
            if (!scopeRequestCurrent(self, request))
                co_return;
        }
    } else {
        // A user of several clients goes back to the favourites of all of
        // them.
        resetScope(layers);
        const FavouritesSwitch enter {.preserveSearchRequest = true, .restoreView = false};
        // Runs up to its first wait right here, so the favourites are already switched on when the
        // client is cleared below. Awaiting it first would delay that clearing until the
        // references are read.
        QCoro::Task<> favourites = _setFavouritesOnly(true, enter);
        // The switch has just captured the searched client's view as the one to return to. That
        // view belongs to the search, so it is dropped.
        m_favouritesBaseView.reset();
        co_await _data->clearClientSelection();
        co_await std::move(favourites);
        if (!self || m_disposed || request != m_fleetRequestGeneration)
            co_return;
    }
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    // The checks are repeated because a pause, a newer request or a new filter can come in before
    // the frame does. A fit that reports false leaves the camera unplaced, open to a later camera
    // step.
    afterFrame([this, request] {
        if (!m_active || request != m_fleetRequestGeneration
            || (m_hooks.fleetSearchFilter && m_hooks.fleetSearchFilter()))
            return;
        if (m_hooks.fitAll)
            m_cameraPlaced = m_hooks.fitAll();
    });
    _viewChanged();
}
