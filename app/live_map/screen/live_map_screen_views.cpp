// The live map screen's views: the account's preferences loaded at open, the
// starting view restored once the fleet's configuration is in, views applied
// with their client, the view remembered for the account after a quiet
// interval, and the view as shown published to the tab's request.
#include "app/live_map/screen/live_map_screen_state.h"
#include "app/live_map/view/map_camera_fit.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/live_map/view/map_view_session.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_log.h"
#include "app/platform_data/map_favourites_controller.h"
#include "toolkit/foundation/app_exception.h"

#include <QScopeGuard>
#include <QTimer>

namespace {

// Doubles as a marker: writeRemembered compares the shown message with this text to tell its own
// failure from another one, so a save failure must be set with exactly this constant.
const QString kSaveFailed
    = QStringLiteral("Could not save map preferences. Open Saved map views to retry.");
const QString kAccountChanged = QStringLiteral("Your account changed. Reopen the map.");

} // namespace

// Verifies the account, checks it against the platform, loads favourites and the stored document,
// then picks a starting view. A throw at any of these steps lands in the one catch, and the map
// still opens, with its own view. The end takes one of three ways: restore a view, publish and
// remember, or publish alone.
QCoro::Task<> LiveMapScreenState::_loadPreferences()
{
    // A second caller returns at once while the first load still waits, so awaiting this task does
    // not prove that m_accountScope is set.
    if (m_preferencesLoading)
        co_return;
    if (!m_inputs.verifyAccount || !m_inputs.viewStore) {
        // Nothing to restore: the first view is the one shown.
        m_session.setViewReady();
        co_return;
    }
    QPointer<LiveMapScreenState> self(this);
    m_preferencesLoading = true;
    const quint64 loadGeneration = m_session.beginLoad();
    MapViewPreferencesStore *store = m_inputs.viewStore;
    bool failed = false;
    MapViewSession::Start start;
    try {
        MapViewScope verified = co_await m_inputs.verifyAccount();
        if (!self || m_disposed)
            co_return;
        const QPointer<LiveMapApi> api = m_inputs.api;
        // The scope is rebuilt from the API's own origin and the verified user id; only an account
        // of that same origin compares equal. With no API there is no scope, which counts as a
        // mismatch and ends as a failed load.
        const std::optional<MapViewScope> platform = api
            ? AccountScope::make(api->origin(), verified.websiteUserId(), api->origin())
            : std::nullopt;
        if (!platform || !(*platform == verified))
            throw AppException(QStringLiteral("The map account does not match this platform."));
        // Kept before the store is read: if reading the document then throws, the account is still
        // known and views can be published and remembered.
        m_accountScope = verified;
        _loadFavourites();
        MapViewDocument document = co_await store->load(verified);
        if (!self || m_disposed)
            co_return;
        m_preferencesMessage.reset();
        start = m_session.startingView(loadGeneration, m_inputs.initialView, document.remembered());
        // A view given at launch is applied as it is, while a remembered one may be cut down by
        // _restorePendingView, which reads this flag.
        m_pendingViewRemembered = !m_inputs.initialView;
    } catch (const std::exception &error) {
        qCWarning(lcLiveMap) << "map preferences:" << error.what();
        failed = true;
    }
    // Checked again because an exception can also arrive after the screen has gone, and that path
    // skips the checks inside the try.
    if (!self || m_disposed)
        co_return;
    m_preferencesLoading = false;
    if (failed)
        m_preferencesMessage = kPreferencesFailed;
    // The map goes on without the saved settings: its own view is the one
    // to publish.
    if (failed || !start.view)
        m_session.setViewReady();
    if (start.view) {
        const std::optional<MapFavouriteRef> &focused = m_inputs.focusedAsset;
        m_session.setPendingView(MapViewCapture::initialMapView(
            *start.view, focused.has_value(), m_inputs.assetIds.has_value(),
            focused ? focused->clientId() : std::nullopt));
        // Not awaited: the restore runs up to its first suspension, then this load goes on to
        // select the focused asset and announce the change.
        _restorePendingView();
    } else if (start.publishNow) {
        _viewChanged();
    } else {
        _publishWorkspaceView();
    }
    _selectFocusedAsset();
    Q_EMIT changed();
}

QCoro::Task<> LiveMapScreenState::_restorePendingView()
{
    // The session is told whether the fleet's configuration is in and may hand out no view; this
    // then ends without marking the view ready, so nothing is published yet.
    std::optional<MapViewPreferences> view
        = m_session.takePendingView(_data->bootstrap().has_value());
    if (!view || m_disposed)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // A plain map takes the remembered view's presentation, never its
    // client, filters or camera.
    if (m_pendingViewRemembered && !_data->focusedAsset() && !_data->assetIds())
        view = MapViewCapture::rememberedStart(*view, accountFavouritesAvailable());
    // A refusal becomes a message rather than an exception, and the view is still marked ready
    // below; otherwise mayPublish would stay false and the tab would never learn what the map
    // shows.
    const std::optional<QString> refusal = co_await _applyView(*view, m_inputs.initialSiteId);
    if (!self || m_disposed)
        co_return;
    if (refusal)
        m_preferencesMessage = refusal;
    m_session.setViewReady();
    Q_EMIT changed();
    _selectFocusedAsset();
    _publishWorkspaceView();
}

// Gathers the facts that view decisions rest on, as a copy of this moment. It goes out of date
// over a client change, so applyViewFleet builds a new one instead of reusing the one from
// _applyView.
MapViewApplyContext LiveMapScreenState::applyContext() const
{
    MapViewApplyContext context;
    const std::optional<LiveMapBootstrap> &bootstrap = _data->bootstrap();
    context.bootstrapLoaded = bootstrap.has_value();
    context.switchingClient = _data->switchingClient();
    context.canChooseClient = fleetScope().canChooseClient();
    if (bootstrap) {
        for (const LiveMapClient &client : bootstrap->clients)
            context.clientChoiceIds.append(client.id);
        context.superuser = bootstrap->superuser;
        context.googleKeyConfigured
            = bootstrap->googleMapsKey && !bootstrap->googleMapsKey->trimmed().isEmpty();
    }
    context.assetSet = _data->assetIds().has_value();
    context.focusedAsset = _data->focusedAsset().has_value();
    context.selectedClientId = _data->selectedClientId();
    context.searchClientId = _data->searchClientId();
    return context;
}

// Tells a waiting application whether it is still the newest. If it holds request 7 and a later
// fleet request has moved the generation to 8, it must stop. This reads members, so after a
// co_await callers test their QPointer first.
bool LiveMapScreenState::applyCurrent(quint64 request, quint64 apply) const
{
    return !m_disposed && request == m_fleetRequestGeneration && m_session.isCurrentApply(apply);
}

// Applies a view in two stages, client then fleet, and returns the refusal text if there is one.
// An empty result means applied, but also overtaken by a newer application or cut off by disposal,
// so callers cannot take it as proof of success.
QCoro::Task<std::optional<QString>> LiveMapScreenState::_applyView(MapViewPreferences view,
                                                                   std::optional<QString> siteId)
{
    if (m_disposed)
        co_return std::nullopt;
    const MapViewApplyContext context = applyContext();
    // Judged before anything is touched: a view refused here leaves the timer, the generations and
    // the search filter as they were.
    if (std::optional<QString> refusal = MapViewApplication::refusal(view, context))
        co_return refusal;
    QPointer<LiveMapScreenState> self(this);
    stopPeriodic(m_rememberedTimer);
    const quint64 request = _nextFleetRequest();
    const quint64 apply = m_session.beginApply();
    const std::optional<MapFleetSearchFilter> siteFilter
        = MapFleetScope::initialSiteFilter(siteId, view.clientId());
    if (m_hooks.closeCircleSelection)
        m_hooks.closeCircleSelection();
    if (m_hooks.setFleetSearchFilter)
        m_hooks.setFleetSearchFilter(siteFilter);

    const ViewClientStep client = co_await applyViewClient(view, context, request, apply);
    if (!self)
        co_return std::nullopt;
    // A stale or refused client step skips the fleet stage, so the old presentation stays, but
    // finishApply below still runs; without it the session could go on applying, which blocks
    // publishing and saving.
    if (!client.stale && !client.refusal && applyCurrent(request, apply))
        co_await applyViewFleet(view, request, apply);
    if (!self || m_disposed)
        co_return std::nullopt;
    // Only the newest application ends the applying; a client change may
    // have dropped the site filter meanwhile.
    m_session.finishApply(apply);
    if (siteFilter && applyCurrent(request, apply) && m_hooks.setFleetSearchFilter)
        m_hooks.setFleetSearchFilter(siteFilter);
    Q_EMIT changed();
    _scheduleCameraStep();
    std::optional<QString> refusal = client.refusal;
    co_return refusal;
}

QCoro::Task<LiveMapScreenState::ViewClientStep>
LiveMapScreenState::applyViewClient(MapViewPreferences view, MapViewApplyContext context,
                                    quint64 request, quint64 apply)
{
    // The chooseClient and show-search-client branches dereference the view's client id, so
    // clientStep must give those steps only for a view that names a client.
    const MapViewClientStep step = MapViewApplication::clientStep(view, context);
    if (step == MapViewClientStep::none)
        co_return ViewClientStep {};
    QPointer<LiveMapScreenState> self(this);
    if (step == MapViewClientStep::chooseClient) {
        co_await _chooseClient(*view.clientId(), true);
    } else {
        LiveMapScopeReset reset;
        reset.layerScope = true;
        resetScope(reset);
        if (step == MapViewClientStep::clearSearchClient)
            co_await _data->clearSearchClient();
        else
            co_await _data->showSearchClient(*view.clientId());
    }
    // After the wait the fleet data may belong to a newer application; its errors and client ids
    // must not be read as the outcome of this one.
    if (!self || !applyCurrent(request, apply))
        co_return ViewClientStep {.stale = true};
    MapViewClientOutcome outcome;
    outcome.sessionExpired = _data->sessionExpired();
    outcome.hasError = _data->errorMessage().has_value();
    outcome.selectedClientId = _data->selectedClientId();
    outcome.searchClientId = _data->searchClientId();
    co_return ViewClientStep {.refusal = MapViewApplication::clientRefusal(step, view, outcome)};
}

// Sets the screen's own state and hands the view to the hooks first, then switches the data
// source, which may suspend. Each suspension is followed by a currency check, so an overtaken view
// stops before the loads at the end.
QCoro::Task<> LiveMapScreenState::applyViewFleet(MapViewPreferences view, quint64 request,
                                                 quint64 apply)
{
    QPointer<LiveMapScreenState> self(this);
    const MapViewAppliedState applied = MapViewApplication::appliedState(view, applyContext());
    MapViewPreferences::Fields fields = view.fields();
    // The hook gets the provider that can really be used, while the camera and the favourites'
    // base view below are taken from the view as it was given.
    fields.provider = applied.provider;
    const MapViewPreferences shown(fields);
    clearTileFailure();
    m_noPositionDismissed = false;
    clearSelectionAndFollowing();
    m_fleetOrigin.reset();
    m_fleetListOpen = false;
    m_favouritesOnly = applied.favouritesOnly;
    ++m_favouritesRevision;
    ++m_starsRevision;
    // The view's camera, within the map's zooms, waits for the map.
    m_pendingCamera = MapCameraFit::restoreCamera(view);
    m_cameraPlaced = applied.cameraPlaced;
    // The panel, the toolbar, the floating panels and the tools take what
    // the view holds of theirs.
    if (m_hooks.applyView)
        m_hooks.applyView(shown);
    Q_EMIT changed();

    if (allClientFavourites()) {
        if (_data->allClients()) {
            co_await _data->clearClientSelection();
            if (!self || !applyCurrent(request, apply))
                co_return;
        }
        // Kept only when none is held: opening a second favourites view while a first is open
        // leaves the base view of the first in place.
        if (!m_favouritesBaseView) {
            MapViewPreferences::Fields base = view.fields();
            base.favouritesOnly = false;
            m_favouritesBaseView = MapViewPreferences(base);
        }
        // Drops the camera restored a few steps above: the view's saved camera is not used while
        // the favourites of every client show.
        m_pendingCamera.reset();
        m_cameraPlaced = false;
        _data->pause();
    } else {
        // The live fleet and the favourites controller take turns: one is paused when the other is
        // shown. An inactive screen resumes neither here.
        _allFavourites->pause();
        if (m_active) {
            co_await _data->resume();
            if (!self || !applyCurrent(request, apply))
                co_return;
        }
    }
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    if (m_hooks.loadWatchlistFacts)
        m_hooks.loadWatchlistFacts(false);
    _loadFavourites();
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
    // Comes after the currency checks, so a view overtaken during a wait does not announce its
    // fallback.
    if (applied.providerFellBack)
        Q_EMIT message(MapViewApplication::kProviderFallback);
}

QCoro::Task<std::optional<MapViewScope>> LiveMapScreenState::_savedViewsAccount()
{
    QPointer<LiveMapScreenState> self(this);
    if (!m_accountScope) {
        co_await _loadPreferences();
        if (!self || m_disposed)
            co_return std::nullopt;
    }
    if (!m_active || !m_inputs.verifyAccount)
        co_return std::nullopt;
    // Asked on each call even when the account is already known, so that a change of account while
    // the map is open is noticed.
    const MapViewScope verified = co_await m_inputs.verifyAccount();
    if (!self || m_disposed || !m_active)
        co_return std::nullopt;
    // Also reached when the load above failed before it could verify the account, or returned
    // early because another was running: no known scope is reported like a changed account.
    if (!m_accountScope || m_accountScope->accountNamespace() != verified.accountNamespace())
        throw LiveMapStateException(kAccountChanged);
    std::optional<MapViewScope> scope = verified;
    co_return scope;
}

QCoro::Task<> LiveMapScreenState::_openSavedView(MapViewPreferences view)
{
    if (m_disposed || !m_inputs.verifyAccount)
        throw LiveMapStateException(kAccountChanged);
    QPointer<LiveMapScreenState> self(this);
    // Copied before the wait, since m_accountScope may change during it. With no known account
    // this is empty, equals no namespace, and the call ends in the account-changed error.
    const std::optional<QString> opened
        = m_accountScope ? std::optional(m_accountScope->accountNamespace()) : std::nullopt;
    const MapViewScope verified = co_await m_inputs.verifyAccount();
    if (!self || m_disposed || !m_active || verified.accountNamespace() != opened)
        throw LiveMapStateException(kAccountChanged);
    // Must precede _applyView, whose context records whether an asset is focused.
    co_await _releaseFocusedAsset();
    if (!self || m_disposed || !m_active || !m_accountScope
        || m_accountScope->accountNamespace() != verified.accountNamespace())
        co_return;
    const std::optional<QString> refusal = co_await _applyView(view);
    if (!self)
        co_return;
    if (refusal)
        throw LiveMapStateException(*refusal);
    // _applyView stopped the remembered-view timer; this starts it again, so the opened view is
    // remembered without a further change by the user.
    _viewChanged();
}

// Publishes to the tab at once but saves for the account only after quiet: ten quick changes can
// publish ten times and lead to one save.
void LiveMapScreenState::_viewChanged()
{
    if (m_disposed)
        return;
    if (m_session.viewChanged(m_accountScope.has_value())
        != MapViewSession::ViewChange::publishAndRemember)
        return;
    _publishWorkspaceView();
    if (!m_rememberedTimer) {
        m_rememberedTimer = new QTimer(this);
        m_rememberedTimer->setSingleShot(true);
        connect(m_rememberedTimer, &QTimer::timeout, this, [this] {
            // One capture serves the tab and the remembered view.
            const bool publish = mayPublish();
            if (!publish && !mayWriteRemembered())
                return;
            const std::optional<MapViewPreferences> view
                = m_hooks.captureView ? m_hooks.captureView() : std::nullopt;
            if (!view)
                return;
            if (publish)
                _publishWorkspaceView(view);
            // Judged apart from publishing: outside a workspace tab nothing is published, yet the
            // view can still be remembered.
            if (mayWriteRemembered())
                writeRemembered(*m_accountScope, *view);
        });
    }
    // Each change restarts the wait.
    m_rememberedTimer->start(m_timings.rememberedSave);
}

// True only in a settled state, with no load, client switch or application under way. It also
// covers the publish hook being set, which lets _publishWorkspaceView call it without a test of
// its own.
bool LiveMapScreenState::mayPublish() const
{
    return !m_disposed && m_session.viewReady() && m_accountScope && !m_session.applyingView()
        && !_data->sessionExpired() && !_data->loading() && !_data->switchingClient()
        && m_hooks.publishRequest && m_hooks.inWorkspaceTab && m_hooks.inWorkspaceTab();
}

// The timer passes the view it has already captured; other callers pass none, and it is captured
// here, after the check, so a refused publish costs no capture.
void LiveMapScreenState::_publishWorkspaceView(const std::optional<MapViewPreferences> &view)
{
    if (!mayPublish())
        return;
    const std::optional<MapViewPreferences> shown
        = view ? view : (m_hooks.captureView ? m_hooks.captureView() : std::nullopt);
    if (!shown)
        return;
    MapViewPublishInput input;
    // What the map shows now: a return to the normal fleet leaves the
    // tab's asset or asset set behind.
    if (const std::optional<MapFavouriteRef> &focused = _data->focusedAsset()) {
        input.focusedAssetId = focused->assetId();
        input.focusedClientId = focused->clientId();
    }
    input.assetSetIds = _data->assetIds();
    // The label comes from the launch inputs but the ids from the live data, so a label can be
    // passed on with no ids beside it.
    input.assetSetLabel = m_inputs.assetSetLabel;
    if (m_hooks.fleetSearchFilter)
        input.searchFilter = m_hooks.fleetSearchFilter();
    input.selectedClientId = _data->selectedClientId();
    input.view = *shown;
    m_hooks.publishRequest(MapViewSession::workspaceRequest(input));
}

// Callers dereference the account scope and call captureView straight after a true answer. Unlike
// mayPublish, this does not look at m_disposed, so a last save can still pass while the screen
// closes.
bool LiveMapScreenState::mayWriteRemembered() const
{
    return MapViewSession::mayRemember(_launchedFocused, m_inputs.initialSiteId.has_value(),
                                       m_accountScope.has_value())
        && m_session.viewReady() && !m_session.applyingView() && m_inputs.viewStore
        && !_data->sessionExpired() && !_data->loading() && !_data->switchingClient()
        && m_hooks.captureView;
}

void LiveMapScreenState::_saveRemembered()
{
    if (!mayWriteRemembered())
        return;
    const std::optional<MapViewPreferences> view = m_hooks.captureView();
    if (!view)
        return;
    writeRemembered(*m_accountScope, *view);
}

// Each write leaves a latch for the next to wait on: with A in flight, B waits for A and C for B.
// Scope and view are taken by value because the coroutine may outlive its caller's copies.
QCoro::Task<> LiveMapScreenState::writeRemembered(MapViewScope scope, MapViewPreferences view)
{
    // Writes run one after another, so the last view captured lands last.
    const std::shared_ptr<Latch<>> previous = m_rememberedWrite;
    const std::shared_ptr<Latch<>> done = Latch<>::create();
    // Replaced before the first suspension, so a call made while this one waits queues behind it
    // and not beside it.
    m_rememberedWrite = done;
    // Released on every way out: a write left waiting would hold up every
    // later one, and the view would stop being remembered.
    const auto release = qScopeGuard([done] { done->complete(); });
    MapViewPreferencesStore *store = m_inputs.viewStore;
    QPointer<LiveMapScreenState> self(this);
    // The screen's last write, as it goes, asks the store at once: the
    // store's own chain of the file puts it after a write in flight. One
    // still waiting here for an earlier one then ends unwritten, its view
    // older than the last; it never reaches a store that may have gone
    // with the screen.
    const bool last = m_disposed;
    if (previous && !last) {
        co_await Latch<>::wait(previous);
        if (!self || m_disposed)
            co_return;
    }
    bool failed = false;
    try {
        co_await store->saveRemembered(scope, view);
    } catch (const std::exception &error) {
        qCWarning(lcLiveMap) << "remembered view:" << error.what();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    // The toolbar's saved views say so until a later save succeeds; what a
    // success clears is that failure alone, never a refused restore.
    const bool shown = m_preferencesMessage == kSaveFailed;
    // Only a change of state is announced: a repeated failure, or a success with no failure shown,
    // ends here. A first failure replaces any other message, and the success after it leaves none.
    if (failed == shown)
        co_return;
    if (failed)
        m_preferencesMessage = kSaveFailed;
    else
        m_preferencesMessage.reset();
    Q_EMIT changed();
}

// Waits for the newest write at the time of the call; one started later is not covered. The latch
// is also released when a write fails or is dropped, so the end of this wait does not mean the
// view was stored.
QCoro::Task<> LiveMapScreenState::rememberedSaved()
{
    const std::shared_ptr<Latch<>> write = m_rememberedWrite;
    if (write)
        co_await Latch<>::wait(write);
}
