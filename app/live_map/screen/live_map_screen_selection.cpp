// The live map screen's selection, following and camera: the open and the
// followed asset, the camera's steps after each frame, and the way back to
// the map or to the fleet list the asset was picked from.
#include "app/live_map/screen/live_map_screen_state.h"
#include "app/live_map/view/map_asset_navigation.h"
#include "app/live_map/view/map_camera_fit.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/platform_data/map_favourites_controller.h"

// Gathers what the asset list depends on into a fresh scope on each call. The inputs come from
// three places: the fleet controller, the favourites of all clients and the screen's own
// favourites switch. Because nothing is cached here, visibleAssets() keeps the sorted result
// instead of asking again.
MapFleetScope LiveMapScreenState::fleetScope() const
{
    MapFleetScopeInputs inputs;
    inputs.fleet = _data->assets();
    inputs.bootstrap = _data->bootstrap();
    // Only the fact that the tab was given a set of ids is passed on, not the ids themselves.
    inputs.assetSet = _data->assetIds().has_value();
    inputs.focusedAsset = _data->focusedAsset();
    inputs.searchClientId = _data->searchClientId();
    inputs.allClients = _data->allClients();
    inputs.selectedClientId = _data->selectedClientId();
    inputs.favourites = _allFavourites->entries();
    inputs.favouritesOnly = m_favouritesOnly;
    inputs.catalog = categoryNames();
    if (m_accountScope)
        inputs.accountNamespace = m_accountScope->accountNamespace();
    return MapFleetScope(std::move(inputs));
}

// The result is a reference into a cache that this const method refills and that _changed()
// empties once the fleet revision moves on. A caller that may set off a fleet change while it
// reads the list needs its own copy.
const QList<LiveMapAsset> &LiveMapScreenState::visibleAssets() const
{
    // Sorting the whole fleet is worth doing once per fleet revision only.
    if (m_visibleRevision != shownRevision()) {
        // Default filters and tree scope: what the user typed or ticked in the panel does not
        // narrow this list. The shownOrder hook, where set, supplies the list used for stepping
        // instead.
        m_visible = fleetScope().visible(MapFleetFilters {}, MapTreeScope {});
        m_visibleRevision = shownRevision();
    }
    return m_visible;
}

// The next and previous asset follow the order given by the hook. Without that hook, the
// unfiltered list stands in.
QList<LiveMapAsset> LiveMapScreenState::navigationAssets() const
{
    if (m_hooks.shownOrder)
        return m_hooks.shownOrder();
    return visibleAssets();
}

// Only the id is stored, so each call looks up the current record and gives nothing once the id
// has left the fleet. In the favourites of all clients the live fleet is paused, so the lookup has
// to go to the favourites controller there.
std::optional<LiveMapAsset> LiveMapScreenState::selectedAsset() const
{
    if (!m_selectedId)
        return std::nullopt;
    return allClientFavourites() ? _allFavourites->assetById(*m_selectedId)
                                 : _data->assetById(*m_selectedId);
}

// Uses the same switch of source as selectedAsset(). The followed and the selected id are
// independent: one asset can be followed while another one is open.
std::optional<LiveMapAsset> LiveMapScreenState::followedAsset() const
{
    if (!m_followedId)
        return std::nullopt;
    return allClientFavourites() ? _allFavourites->assetById(*m_followedId)
                                 : _data->assetById(*m_followedId);
}

// Setting the value it already has emits nothing, so a listener that writes the value back does
// not start a loop.
void LiveMapScreenState::setFleetListOpen(bool open)
{
    if (open == m_fleetListOpen || m_disposed)
        return;
    m_fleetListOpen = open;
    Q_EMIT changed();
}

void LiveMapScreenState::setSidebarCollapsed(bool collapsed)
{
    if (collapsed == m_sidebarCollapsed || m_disposed)
        return;
    m_sidebarCollapsed = collapsed;
    Q_EMIT changed();
}

// Compares with the last accepted extent, not the last one offered, so a slow drag still gets
// through: from 0.500, an extent of 0.506 is ignored and 0.512 is taken.
void LiveMapScreenState::setSheetExtent(double extent)
{
    if (m_disposed || qAbs(extent - m_sheetExtent) <= 0.01)
        return;
    m_sheetExtent = extent;
    Q_EMIT changed();
}

// Opens an asset's details. An asset picked from the fleet list records where the user came from,
// and one opened with nothing selected forgets it. Picking A from the list and then stepping to B
// keeps A's origin, so back still leads to the list.
void LiveMapScreenState::_select(const LiveMapAsset &asset, bool fromFleet,
                                 std::optional<LatLng> receiverFix)
{
    if (m_disposed)
        return;
    if (fromFleet) {
        // Has to come first: the steps below clear the cluster filter and close the list, and the
        // origin should hold the state from before that.
        m_fleetOrigin = _captureFleetOrigin();
    } else if (!m_selectedId) {
        // Moving from one asset to another keeps the way back.
        m_fleetOrigin.reset();
    }
    _viewChanged();
    if (m_hooks.selecting)
        m_hooks.selecting(asset);
    _clearClusterFilter();
    m_selectedId = asset.id();
    // The state of the asset open before must not show under the new one, so it goes before the
    // new check starts.
    m_immobilisation.reset();
    m_fleetListOpen = false;
    m_sheetExtent = kDefaultSheetExtent;
    _checkImmobilisation(asset);
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
    Q_EMIT changed();
    // After the frame the panels have their new sizes and the camera
    // padding is current.
    afterFrame([this, id = asset.id(), receiverFix] { _afterSelectFrame(id, receiverFix); });
}

// Centres the map for a selection made one turn earlier. If the user picked A and then B before
// this ran, the step for A finds B selected and returns, which leaves the camera to B's own step.
void LiveMapScreenState::_afterSelectFrame(QString assetId, std::optional<LatLng> receiverFix)
{
    if (!m_hooks.mapReady || !m_hooks.mapReady() || m_selectedId != assetId || !m_hooks.centre)
        return;
    const std::optional<LiveMapAsset> followed = followedAsset();
    const std::optional<MapCamera> camera = m_hooks.camera ? m_hooks.camera() : std::nullopt;
    // The target can be another asset than the one just opened, since both ids go in, each with
    // whether it still resolves. With no camera to read, the default maximum zoom stands in for
    // the current one.
    const std::optional<MapSelectionCentre> target = MapAssetSelection::centreTarget(
        m_followedId, followed.has_value(), m_selectedId, selectedAsset().has_value(),
        camera ? camera->zoom : MapCameraFit::kDefaultMaxZoom);
    if (!target)
        return;
    std::optional<LatLng> point;
    // The fix handed to _select() counts only if the target asks for it; otherwise the position in
    // the fleet is used. An asset without a position leaves the point empty and the camera where
    // it is.
    if (target->useReceiverFix && receiverFix) {
        point = receiverFix;
    } else if (const std::optional<LiveMapAsset> asset = _data->assetById(target->assetId)) {
        if (const std::optional<MapPosition> &position = asset->mapPosition())
            point = LatLng {position->latitude, position->longitude};
    }
    if (!point)
        return;
    m_hooks.centre(*point, target->zoom);
    _viewChanged();
}

// Raising the generation tells a stored fleet origin that following has changed since it was
// captured. The trail is loaded again even when nothing was followed, because callers rely on this
// for the trail too.
void LiveMapScreenState::_stopFollowing()
{
    if (m_followedId) {
        ++m_followGeneration;
        m_followedId.reset();
        Q_EMIT changed();
    }
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
}

// A move by hand outranks the automatic ones: it cancels the first fit of the fleet, drops a
// camera still waiting to be applied and ends following, any of which would pull the map away
// again.
void LiveMapScreenState::_cameraMovedByUser()
{
    if (m_disposed)
        return;
    m_cameraPlaced = true;
    m_pendingCamera.reset();
    if (m_followedId)
        _stopFollowing();
    _viewChanged();
}

// Pressing follow on the followed asset ends following; on another asset it moves following over
// directly, without a state in between where nothing is followed.
void LiveMapScreenState::_toggleFollow(const LiveMapAsset &asset)
{
    if (m_disposed)
        return;
    _viewChanged();
    if (m_followedId == asset.id()) {
        _stopFollowing();
        return;
    }
    ++m_followGeneration;
    m_followedId = asset.id();
    Q_EMIT changed();
    _recenterFollowed();
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
}

// Closes the details and forgets the way back to the list, so a caller that still needs the origin
// has to copy it first. Following is left alone, and the followed asset is centred again.
void LiveMapScreenState::_closeDetails()
{
    if (m_disposed)
        return;
    // The tab's one asset gives way to the fleet when its details close.
    if (_data->focusedAsset())
        _releaseFocusedAsset();
    m_fleetOrigin.reset();
    m_selectedId.reset();
    // A read still on its way is for details no longer open.
    ++m_immobilisationGeneration;
    m_immobilisation.reset();
    Q_EMIT changed();
    _recenterFollowed();
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
}

void LiveMapScreenState::_adjacentAsset(int delta)
{
    // A copy is held on purpose: the target is an index into this very list, and the calls below
    // can change the cached one.
    const QList<LiveMapAsset> visible = navigationAssets();
    const MapAssetNavigation navigation(visible, m_selectedId);
    const std::optional<qsizetype> target = navigation.target(delta);
    if (!target)
        return;
    const LiveMapAsset asset = visible.at(*target);
    // Following ends before the selection, so that the centring step after the frame is given no
    // followed asset to weigh against the new one.
    _stopFollowing();
    _select(asset);
}

// Waits for the next turn and reads the followed asset only then, so callers may use it right
// after changing ids or panel sizes. With nothing followed it does nothing. The zoom stays as the
// user set it.
void LiveMapScreenState::_recenterFollowed()
{
    afterFrame([this] {
        if (!m_hooks.mapReady || !m_hooks.mapReady() || !m_hooks.centre || !m_hooks.camera)
            return;
        // While the list lies over the map, the camera stays put; closing the list through
        // _handleLocalBack() asks for this step again.
        if (m_hooks.fleetCoversMap && m_hooks.fleetCoversMap())
            return;
        const std::optional<LiveMapAsset> followed = followedAsset();
        const std::optional<MapCamera> camera = m_hooks.camera();
        if (!followed || !followed->mapPosition() || !camera)
            return;
        const MapPosition &position = *followed->mapPosition();
        m_hooks.centre({position.latitude, position.longitude}, camera->zoom);
        _viewChanged();
    });
}

// Names the back step on offer, or nothing if back belongs to someone else. The order is the
// priority: a page, then the localBackLabel hook, which decides alone once it is set, then a list
// covering the map, then open details. With the list covering an open asset the answer is
// therefore "Back to map", not "Back to assets".
std::optional<QString> LiveMapScreenState::_localBackLabel() const
{
    if (m_hooks.pageBackLabel) {
        if (std::optional<QString> label = m_hooks.pageBackLabel())
            return label;
    }
    if (m_hooks.localBackLabel)
        return m_hooks.localBackLabel();
    if (m_fleetListOpen && m_hooks.fleetCoversMap && m_hooks.fleetCoversMap())
        return kBackToMap;
    if (m_selectedId)
        return m_fleetOrigin ? kBackToAssets : kBackToMap;
    return std::nullopt;
}

// Carries out the step that _localBackLabel() names. True means the press was used up, false lets
// it pass on to whatever handles back next.
QCoro::Task<bool> LiveMapScreenState::_handleLocalBack()
{
    if (m_disposed || !m_active)
        co_return false;
    // A repeated back while one is carried out cannot act twice.
    if (m_localBackBusy)
        co_return true;
    // Finished at once, with nothing awaited, so it needs no busy mark.
    if (m_hooks.takePageBack && m_hooks.takePageBack()) {
        Q_EMIT changed();
        co_return true;
    }
    const std::optional<QString> label = _localBackLabel();
    if (!label)
        co_return false;
    // Stays set across the awaits below and has to be cleared on the failing path as well; left
    // set, it would swallow later back presses without acting on them.
    m_localBackBusy = true;
    QPointer<LiveMapScreenState> self(this);
    try {
        if (*label == kBackToAssets && m_fleetOrigin) {
            // Copied and cleared before the await, so this origin is used once, and one captured
            // by a selection made meanwhile is not wiped afterwards.
            const MapFleetOrigin origin = *m_fleetOrigin;
            m_fleetOrigin.reset();
            co_await _runFleetOrigin(origin);
        } else if (*label == kBackToMap && m_selectedId && !m_fleetListOpen) {
            // Requires the list to be closed. With the list open over an open asset the label is
            // the same, but the press goes to one of the branches below, and the details stay
            // open.
            _closeDetails();
        } else if (m_hooks.takeLocalBack) {
            QCoro::Task<> step = m_hooks.takeLocalBack(*label);
            co_await std::move(step);
        } else {
            m_fleetListOpen = false;
            m_sheetExtent = kDefaultSheetExtent;
            _recenterFollowed();
        }
    } catch (...) {
        if (self)
            m_localBackBusy = false;
        throw;
    }
    if (!self)
        co_return true;
    m_localBackBusy = false;
    Q_EMIT changed();
    co_return true;
}

// Gives nothing when there is no view to capture. The selection then has no origin, and its back
// label reads "Back to map" instead of "Back to assets".
std::optional<MapFleetOrigin> LiveMapScreenState::_captureFleetOrigin(bool restoreFilters) const
{
    const std::optional<MapViewCaptureInput> view
        = m_hooks.viewInput ? m_hooks.viewInput() : std::nullopt;
    if (!view)
        return std::nullopt;
    MapFleetOriginInput origin;
    origin.fleetShown = m_hooks.fleetShown && m_hooks.fleetShown();
    origin.view = *view;
    origin.selectedClientId = _data->selectedClientId();
    if (m_accountScope)
        origin.accountNamespace = m_accountScope->accountNamespace();
    origin.followedId = m_followedId;
    // Stored beside the followed id so that the way back can tell whether the user has changed
    // following in the meantime.
    origin.followGeneration = m_followGeneration;
    if (m_hooks.fleetOriginInput)
        m_hooks.fleetOriginInput(origin);
    return MapAssetSelection::captureFleetOrigin(origin, restoreFilters);
}

bool LiveMapScreenState::fleetOriginCurrent(const QPointer<LiveMapScreenState> &self,
                                            const MapFleetOrigin &origin) const
{
    const QString accountNamespace
        = m_accountScope ? m_accountScope->accountNamespace() : QString();
    // An origin belongs to the account it was captured under; applied after a switch, it would
    // bring one account's client and filters into another.
    return self && !m_disposed && m_active && accountNamespace == origin.accountNamespace;
}

// Leads back to the fleet list. The captured client and view are applied first if they were asked
// for, then the list opens, and the camera moves last, after the frame. Each await is followed by
// a check that the way back is still wanted.
QCoro::Task<> LiveMapScreenState::_runFleetOrigin(MapFleetOrigin origin)
{
    QPointer<LiveMapScreenState> self(this);
    if (!fleetOriginCurrent(self, origin))
        co_return;
    // Worked out before the first await, while the generation and the followed id are still as the
    // user left them; applying the view may change both.
    const std::optional<QString> followed
        = origin.followedToRestore(m_followGeneration, m_followedId);
    if (origin.restoreFilters) {
        // The search the asset was opened from: its client, its view and
        // its filters, unless the user asked for another scope meanwhile.
        const quint64 request = _nextFleetRequest();
        if (accountFavouritesAvailable() && !origin.view.clientId()) {
            co_await _data->clearClientSelection();
            if (!fleetOriginCurrent(self, origin) || request != m_fleetRequestGeneration)
                co_return;
        }
        bool failed = false;
        try {
            // A value returned here is a failure, an empty result a success. An exception is
            // folded into the same flag, so both end in one message.
            failed = (co_await _applyView(origin.view)).has_value();
        } catch (const std::exception &) {
            failed = true;
        }
        if (!self || m_disposed || !m_active)
            co_return;
        if (failed) {
            Q_EMIT message(kSearchRestoreFailed);
            co_return;
        }
        // The application's own request is the only one since.
        if (!fleetOriginCurrent(self, origin) || m_fleetRequestGeneration != request + 1)
            co_return;
    }
    // Comes before the captured filters are put back further down, so that nothing the reset
    // clears can undo them.
    resetScope(LiveMapScopeReset {});
    if (m_hooks.revealFleet)
        m_hooks.revealFleet();
    ++m_immobilisationGeneration;
    m_selectedId.reset();
    m_immobilisation.reset();
    m_fleetListOpen = true;
    m_sidebarCollapsed = false;
    if (m_hooks.setSearchExpanded)
        m_hooks.setSearchExpanded(origin.searchExpanded);
    if (origin.restoreFilters) {
        if (m_hooks.restoreLocalFilters)
            m_hooks.restoreLocalFilters(origin.filters);
        // Following resumes only if that asset is not followed already and is still in the fleet,
        // which may have changed while the details were open.
        if (followed && followed != m_followedId && _data->assetById(*followed)) {
            ++m_followGeneration;
            m_followedId = followed;
        }
    }
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    Q_EMIT changed();
    // The camera the user came from, once the list has its place again.
    afterFrame([this, origin] {
        const bool ready = m_hooks.mapReady && m_hooks.mapReady();
        const std::optional<MapCamera> camera = MapAssetSelection::originCamera(
            origin, ready, m_fleetListOpen, m_followedId.has_value());
        if (!camera || !m_hooks.moveCamera)
            return;
        // Counts as a placed camera; otherwise the next camera step could fit the whole fleet and
        // override the position just restored.
        m_cameraPlaced = true;
        m_hooks.moveCamera(*camera);
        _viewChanged();
    });
}

// Opens the asset the tab was made for. It runs on every fleet change, but acts once, as soon as
// the view is settled and the asset has turned up in the fleet.
void LiveMapScreenState::_selectFocusedAsset()
{
    const std::optional<MapFavouriteRef> &focused = m_inputs.focusedAsset;
    const bool inFleet = focused && _data->assetById(focused->assetId());
    if (!MapAssetSelection::selectsFocusedAsset(focused.has_value(), m_focusedAssetSelected,
                                                m_session.viewReady(), m_session.applyingView(),
                                                _data->loading(), inFleet))
        return;
    // Set before the frame, not after it, so that further fleet changes in between do not queue a
    // second selection.
    m_focusedAssetSelected = true;
    afterFrame([this] {
        // The tab may have given up its asset during the wait, and opening it then would undo that
        // choice.
        const std::optional<MapFavouriteRef> &still = _data->focusedAsset();
        if (!still || !(*still == *m_inputs.focusedAsset))
            return;
        if (const std::optional<LiveMapAsset> asset = _data->assetById(still->assetId()))
            _select(*asset);
    });
}

// Clears a selected or followed id that no longer resolves. It emits nothing itself, because
// _changed() calls it just before its own signal.
void LiveMapScreenState::_dropVanishedSelection()
{
    // A reload empties the fleet for a moment: only a loaded fleet decides.
    if (!_data->bootstrap() || _data->loading()
        || (allClientFavourites() && _allFavourites->loading()))
        return;
    // Gone from the fleet, or moved out of the category filter.
    const auto dropped = [this](const std::optional<LiveMapAsset> &asset) {
        // Without the hook no category filter applies, and only a missing record counts as gone.
        return !asset || (m_hooks.matchesCategoryFilter && !m_hooks.matchesCategoryFilter(*asset));
    };
    if (m_selectedId && dropped(selectedAsset())) {
        m_selectedId.reset();
        // A read still on its way is for details no longer open.
        ++m_immobilisationGeneration;
        m_immobilisation.reset();
    }
    if (m_followedId && dropped(followedAsset())) {
        ++m_followGeneration;
        m_followedId.reset();
    }
}

// Merges a burst of changes into one step: ten updates before the next turn move the camera once.
void LiveMapScreenState::_scheduleCameraStep()
{
    if (m_cameraStepScheduled || m_disposed)
        return;
    m_cameraStepScheduled = true;
    afterFrame([this] {
        // Reset before the step runs, so that a change caused by the step can schedule the next
        // one.
        m_cameraStepScheduled = false;
        _cameraStep();
    });
}

// Takes at most one action a run, in order of weight: a waiting camera, then the first fit of the
// fleet, then the followed asset.
void LiveMapScreenState::_cameraStep()
{
    if (!m_hooks.mapReady || !m_hooks.mapReady() || m_session.applyingView())
        return;
    // Returning here keeps a waiting camera for a later step, when the map can be seen.
    if (m_hooks.fleetCoversMap && m_hooks.fleetCoversMap())
        return;
    if (m_pendingCamera) {
        // Taken out before the move, so that a step set off by the move does not apply it again.
        const MapCamera camera = *m_pendingCamera;
        m_pendingCamera.reset();
        if (m_hooks.moveCamera)
            m_hooks.moveCamera(camera);
        return;
    }
    if (!m_cameraPlaced && _data->bootstrap() && !_data->loading()) {
        // An empty fleet is fitted again on a later change.
        m_cameraPlaced = m_hooks.fitAll && m_hooks.fitAll();
        return;
    }
    const std::optional<LiveMapAsset> followed = followedAsset();
    const std::optional<MapCamera> camera = m_hooks.camera ? m_hooks.camera() : std::nullopt;
    if (!followed || !followed->mapPosition() || !camera || !m_hooks.centre)
        return;
    const MapPosition &position = *followed->mapPosition();
    m_hooks.centre({position.latitude, position.longitude}, camera->zoom);
}
