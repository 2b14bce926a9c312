#include "app/live_map/screen/live_map_screen_state.h"

#include "app/live_map/live_map_api.h"
#include "app/live_map/live_map_log.h"
#include "app/live_map/map_favourites_controller.h"
#include "app/live_map/map_keep_awake.h"
#include "app/live_map/view/map_asset_navigation.h"
#include "app/live_map/view/map_camera_fit.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/live_map/view/map_view_session.h"
#include "toolkit/foundation/app_exception.h"

#include <QTimer>

namespace {

// A failed release is of no interest to a screen that is gone.
QCoro::Task<> releaseQuietly(QPointer<MapKeepAwake> claims, const QObject *token)
{
    try {
        if (claims)
            co_await claims->release(token);
    } catch (const AppException &) { }
}

} // namespace

const QString LiveMapScreenState::kPreferencesFailed
    = QStringLiteral("Could not load map preferences. Open Saved map views to retry.");
const QString LiveMapScreenState::kBackToAssets = QStringLiteral("Back to assets");
const QString LiveMapScreenState::kBackToMap = QStringLiteral("Back to map");

LiveMapScreenState::LiveMapScreenState(LiveMapScreenInputs inputs, LiveMapScreenTimings timings,
                                       MapKeepAwake *keepAwake, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_timings(std::move(timings))
    , m_keepAwakeClaims(keepAwake ? keepAwake : &MapKeepAwake::instance())
{
    _launchedFocused = m_inputs.focusedAsset.has_value() || m_inputs.assetIds.has_value();
    _data = std::make_unique<LiveMapController>(m_inputs.api.data(), m_inputs.assetIds,
                                                m_inputs.focusedAsset, m_timings.controller);
    _data->addListener(this, [this] { _changed(); });
    _allFavourites = std::make_unique<MapFavouritesController>(m_inputs.api.data());
    _allFavourites->addListener(this, [this] { _allFavouritesChanged(); });
    // The live fleet starts with the first activation, not here.
    _loadPreferences();
}

LiveMapScreenState::~LiveMapScreenState()
{
    dispose();
}

void LiveMapScreenState::didChangeDependencies(bool shown)
{
    m_tabShown = shown;
    _syncActivity();
}

void LiveMapScreenState::didChangeAppLifecycleState(bool resumed)
{
    m_appResumed = resumed;
    _syncActivity();
}

void LiveMapScreenState::_syncActivity()
{
    if (m_disposed)
        return;
    const bool active = m_tabShown && m_appResumed;
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        startActivity();
    else
        stopActivity();
    if (m_keepAwake)
        _syncKeepAwakeActivity();
    Q_EMIT changed();
}

void LiveMapScreenState::startActivity()
{
    // After the frame, so that the map exists to take the focus.
    QTimer::singleShot(0, this, [this] {
        if (m_active && m_hooks.claimMapKeys)
            m_hooks.claimMapKeys();
    });
    _syncBlinkTimer(m_flashingWanted);
    if (!m_ageTimer)
        m_ageTimer = startPeriodic(m_timings.ageTick,
                                   [this] { m_ageTick.setValue(m_ageTick.value() + 1); });
    m_statsTimer = startPeriodic(m_timings.stats, [this] {
        if (m_hooks.refreshStats)
            m_hooks.refreshStats(false);
    });
    m_trailTimer = startPeriodic(m_timings.trail, [this] {
        if (m_hooks.loadTrail)
            m_hooks.loadTrail(true);
    });
    if (allClientFavourites())
        _loadAllFavouriteRefs();
    else
        _data->resume();
    if (m_hooks.loadTrail)
        m_hooks.loadTrail(false);
    m_watchlistTimer = startPeriodic(m_timings.watchlist, [this] {
        if (m_hooks.hasWatchlistRules && m_hooks.hasWatchlistRules() && m_hooks.loadWatchlistFacts)
            m_hooks.loadWatchlistFacts(true);
    });
    if (m_hooks.loadWatchlistFacts)
        m_hooks.loadWatchlistFacts(false);
}

void LiveMapScreenState::stopActivity()
{
    stopPeriodic(m_watchlistTimer);
    if (m_hooks.closeAssetMenu)
        m_hooks.closeAssetMenu();
    if (m_hooks.closeCircleSelection)
        m_hooks.closeCircleSelection();
    if (m_hooks.invalidateWatchlist)
        m_hooks.invalidateWatchlist();
    _syncBlinkTimer(false);
    stopPeriodic(m_ageTimer);
    stopPeriodic(m_statsTimer);
    stopPeriodic(m_trailTimer);
    if (m_hooks.invalidateTrail)
        m_hooks.invalidateTrail();
    _data->pause();
    _allFavourites->pause();
}

void LiveMapScreenState::_syncBlinkTimer(bool flashing)
{
    m_flashingWanted = flashing;
    if (!m_active || !flashing) {
        stopPeriodic(m_blinkTimer);
        // The phase rests at "on" whenever nothing blinks.
        if (!m_blinkOn.value()) {
            QTimer::singleShot(0, this, [this] {
                if (!m_disposed && !m_blinkTimer)
                    m_blinkOn.setValue(true);
            });
        }
        return;
    }
    if (!m_blinkTimer)
        m_blinkTimer
            = startPeriodic(m_timings.blink, [this] { m_blinkOn.setValue(!m_blinkOn.value()); });
}

bool LiveMapScreenState::timersRunning() const
{
    return m_blinkTimer || m_ageTimer || m_statsTimer || m_trailTimer || m_watchlistTimer;
}

QTimer *LiveMapScreenState::startPeriodic(std::chrono::milliseconds interval,
                                          std::function<void()> tick)
{
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, std::move(tick));
    timer->start();
    return timer;
}

void LiveMapScreenState::stopPeriodic(QPointer<QTimer> &timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    timer.clear();
}

QCoro::Task<> LiveMapScreenState::_toggleKeepAwake()
{
    if (m_keepAwakeBusy || m_disposed)
        co_return;
    const bool previous = m_keepAwake;
    const bool wanted = !previous;
    m_keepAwake = wanted;
    m_keepAwakeBusy = true;
    Q_EMIT changed();
    QPointer<LiveMapScreenState> self(this);
    QPointer<MapKeepAwake> claims = m_keepAwakeClaims;
    // Switching on while paused records the choice without claiming.
    const bool claim = wanted && m_active;
    std::optional<QString> failure;
    try {
        if (claims)
            co_await claims->setClaim(&m_keepAwakeToken, claim);
    } catch (const AppException &error) {
        failure = error.message();
    }
    if (!self || m_disposed)
        co_return;
    if (failure && m_keepAwake == wanted) {
        m_keepAwake = previous;
        _syncKeepAwakeActivity(false);
        Q_EMIT message(*failure);
    }
    m_keepAwakeBusy = false;
    Q_EMIT changed();
}

QCoro::Task<> LiveMapScreenState::_syncKeepAwakeActivity(bool reportError)
{
    QPointer<LiveMapScreenState> self(this);
    QPointer<MapKeepAwake> claims = m_keepAwakeClaims;
    if (!claims)
        co_return;
    const bool wanted = m_keepAwake && m_active;
    std::optional<QString> failure;
    try {
        if (wanted)
            co_await claims->setClaim(&m_keepAwakeToken, true);
        else
            co_await claims->release(&m_keepAwakeToken);
    } catch (const AppException &error) {
        failure = error.message();
    }
    if (!failure || !self || m_disposed || !reportError)
        co_return;
    // A failed release shows nothing.
    if (!wanted || !m_active || !m_keepAwake)
        co_return;
    m_keepAwake = false;
    Q_EMIT changed();
    try {
        co_await claims->release(&m_keepAwakeToken);
    } catch (const AppException &) { }
    if (self)
        Q_EMIT message(*failure);
}

void LiveMapScreenState::_refresh()
{
    if (m_disposed)
        return;
    clearTileFailure();
    if (m_hooks.refreshing)
        m_hooks.refreshing();
    // In the favourites of every client the paused fleet stays paused.
    if (allClientFavourites())
        _retryFavourites();
    else
        _data->refresh();
    if (const std::optional<LiveMapAsset> asset = selectedAsset())
        _checkImmobilisation(*asset);
}

void LiveMapScreenState::_changed()
{
    if (m_disposed)
        return;
    if (!m_bootstrapSeen && _data->bootstrap()) {
        m_bootstrapSeen = true;
        // A plain map of an account with several clients starts on the
        // favourites of all of them; the live fleet waits meanwhile.
        if (!m_inputs.initialView && !m_inputs.focusedAsset && !m_inputs.assetIds
            && !m_inputs.initialSiteId)
            m_favouritesOnly = accountFavouritesAvailable();
        if (allClientFavourites()) {
            _data->pause();
            _loadAllFavouriteRefs();
        }
    }
    _restorePendingView();
    _selectFocusedAsset();
    if (_data->sessionExpired() || (allClientFavourites() && _allFavourites->sessionExpired()))
        reportSessionExpiry();
    if (!m_fleetReadySeen && _data->bootstrap() && !_data->loading())
        m_fleetReadySeen = true;
    _dropVanishedSelection();
    Q_EMIT changed();
    _scheduleCameraStep();
}

void LiveMapScreenState::reportSessionExpiry()
{
    if (m_sessionExpiryReported || m_disposed)
        return;
    m_sessionExpiryReported = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed && m_inputs.onAuthExpired)
            m_inputs.onAuthExpired();
    });
}

void LiveMapScreenState::_reportTileFailure()
{
    if (m_disposed || m_tilesFailed)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_disposed || m_tilesFailed)
            return;
        m_tilesFailed = true;
        Q_EMIT changed();
    });
}

void LiveMapScreenState::clearTileFailure()
{
    if (!m_tilesFailed)
        return;
    m_tilesFailed = false;
    Q_EMIT changed();
}

QCoro::Task<> LiveMapScreenState::_loadPreferences()
{
    if (m_preferencesLoading)
        co_return;
    if (!m_inputs.verifyAccount || !m_inputs.viewStore) {
        // Nothing to restore: the first view is the one shown.
        m_rememberedMaySave = true;
        co_return;
    }
    QPointer<LiveMapScreenState> self(this);
    m_preferencesLoading = true;
    const quint64 viewGeneration = m_viewChangeGeneration;
    const std::optional<MapViewPreferences> initialView = m_inputs.initialView;
    MapViewPreferencesStore *store = m_inputs.viewStore;
    std::optional<MapViewScope> scope;
    std::optional<MapViewPreferences> restore;
    bool failed = false;
    try {
        MapViewScope verified = co_await m_inputs.verifyAccount();
        if (!self || m_disposed)
            co_return;
        const QPointer<LiveMapApi> api = m_inputs.api;
        const std::optional<MapViewScope> platform = api
            ? AccountScope::make(api->origin(), verified.websiteUserId(), api->origin())
            : std::nullopt;
        if (!platform || !(*platform == verified))
            throw AppException(QStringLiteral("The map account does not match this platform."));
        scope = verified;
        m_accountScope = verified;
        MapViewDocument document = co_await store->load(verified);
        // A plain tab takes the remembered view's presentation only.
        if (initialView)
            restore = initialView;
        else if (const std::optional<MapViewPreferences> &remembered = document.remembered())
            restore = MapViewCapture::rememberedStart(*remembered, false);
    } catch (const std::exception &error) {
        qCWarning(lcLiveMap) << "map preferences:" << error.what();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    m_preferencesLoading = false;
    if (failed) {
        m_preferencesMessage = kPreferencesFailed;
    } else if (m_viewChangeGeneration == viewGeneration) {
        // The user's own changes meanwhile win over the restore.
        m_pendingView = restore;
    }
    m_rememberedMaySave = true;
    // Every mode's stars read the account's favourites.
    if (!failed)
        _loadAllFavouriteRefs();
    _restorePendingView();
    if (!m_pendingView)
        _publishWorkspaceView();
    _selectFocusedAsset();
    Q_EMIT changed();
}

void LiveMapScreenState::_restorePendingView()
{
    if (!m_pendingView || m_applyingView || !_data->bootstrap())
        return;
    const MapViewPreferences view = *m_pendingView;
    m_pendingView.reset();
    m_applyingView = true;
    // The view's camera waits for the map; without one the fleet is fitted.
    m_pendingCamera = MapCameraFit::restoreCamera(view);
    m_cameraPlaced = m_pendingCamera.has_value();
    m_selectedId.reset();
    m_followedId.reset();
    ++m_followGeneration;
    m_fleetOrigin.reset();
    if (m_hooks.applyView)
        m_hooks.applyView(view);
    m_applyingView = false;
    _publishWorkspaceView();
    _selectFocusedAsset();
    _scheduleCameraStep();
}

void LiveMapScreenState::applyChosenView(const MapViewPreferences &view)
{
    if (m_disposed)
        return;
    m_pendingView = view;
    _restorePendingView();
    if (!m_pendingView)
        _viewChanged();
    Q_EMIT changed();
}

void LiveMapScreenState::_viewChanged()
{
    if (m_applyingView || m_disposed)
        return;
    ++m_viewChangeGeneration;
    // A user's change wins over a view still waiting to be restored.
    if (m_pendingView) {
        m_pendingView.reset();
        m_rememberedMaySave = true;
    }
    if (!m_rememberedMaySave || !m_accountScope)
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
            if (mayWriteRemembered())
                writeRemembered(*m_accountScope, *view);
        });
    }
    // Each change restarts the wait.
    m_rememberedTimer->start(m_timings.rememberedSave);
}

bool LiveMapScreenState::mayPublish() const
{
    return !m_disposed && m_rememberedMaySave && m_accountScope && !m_applyingView
        && !_data->sessionExpired() && !_data->loading() && !_data->switchingClient()
        && m_hooks.publishRequest && m_hooks.inWorkspaceTab && m_hooks.inWorkspaceTab();
}

void LiveMapScreenState::_publishWorkspaceView(const std::optional<MapViewPreferences> &view)
{
    if (!mayPublish())
        return;
    const std::optional<MapViewPreferences> shown
        = view ? view : (m_hooks.captureView ? m_hooks.captureView() : std::nullopt);
    if (!shown)
        return;
    MapViewPublishInput input;
    if (const std::optional<MapFavouriteRef> &focused = m_inputs.focusedAsset) {
        input.focusedAssetId = focused->assetId();
        input.focusedClientId = focused->clientId();
    }
    input.assetSetIds = m_inputs.assetIds;
    input.assetSetLabel = m_inputs.assetSetLabel;
    // The tab's site stays its fleet filter.
    const std::optional<QString> siteClient
        = m_inputs.initialView ? m_inputs.initialView->clientId() : std::nullopt;
    input.searchFilter = MapFleetScope::initialSiteFilter(m_inputs.initialSiteId, siteClient);
    input.selectedClientId = _data->selectedClientId();
    input.view = *shown;
    m_hooks.publishRequest(MapViewSession::workspaceRequest(input));
}

bool LiveMapScreenState::mayWriteRemembered() const
{
    return m_rememberedMaySave && !m_applyingView && m_accountScope && !_launchedFocused
        && !m_inputs.initialSiteId && m_inputs.viewStore && !_data->sessionExpired()
        && !_data->loading() && !_data->switchingClient() && m_hooks.captureView;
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

QCoro::Task<> LiveMapScreenState::writeRemembered(MapViewScope scope, MapViewPreferences view)
{
    // Writes run one after another, so the last view captured lands last.
    const std::shared_ptr<Latch<>> previous = m_rememberedWrite;
    const std::shared_ptr<Latch<>> done = Latch<>::create();
    m_rememberedWrite = done;
    MapViewPreferencesStore *store = m_inputs.viewStore;
    QPointer<LiveMapScreenState> self(this);
    if (previous)
        co_await Latch<>::wait(previous);
    try {
        co_await store->saveRemembered(scope, view);
    } catch (const AppException &error) {
        if (self && !m_disposed)
            Q_EMIT message(error.message());
    }
    done->complete();
}

QCoro::Task<> LiveMapScreenState::rememberedSaved()
{
    const std::shared_ptr<Latch<>> write = m_rememberedWrite;
    if (write)
        co_await Latch<>::wait(write);
}

void LiveMapScreenState::afterFrame(std::function<void()> step)
{
    QTimer::singleShot(0, this, [this, step = std::move(step)] {
        if (!m_disposed)
            step();
    });
}

MapFleetScope LiveMapScreenState::fleetScope() const
{
    MapFleetScopeInputs inputs;
    inputs.fleet = _data->assets();
    inputs.bootstrap = _data->bootstrap();
    inputs.assetSet = _data->assetIds().has_value();
    inputs.focusedAsset = _data->focusedAsset();
    inputs.searchClientId = _data->searchClientId();
    inputs.allClients = _data->allClients();
    inputs.selectedClientId = _data->selectedClientId();
    inputs.favourites = _allFavourites->entries();
    inputs.favouritesOnly = m_favouritesOnly;
    if (m_accountScope)
        inputs.accountNamespace = m_accountScope->accountNamespace();
    return MapFleetScope(std::move(inputs));
}

const QList<LiveMapAsset> &LiveMapScreenState::visibleAssets() const
{
    // Sorting the whole fleet is worth doing once per fleet revision only.
    if (m_visibleRevision != shownRevision()) {
        m_visible = fleetScope().visible(MapFleetFilters {}, MapTreeScope {});
        m_visibleRevision = shownRevision();
    }
    return m_visible;
}

QList<LiveMapAsset> LiveMapScreenState::navigationAssets() const
{
    if (m_hooks.shownOrder)
        return m_hooks.shownOrder();
    return visibleAssets();
}

const QList<MapFavouriteAsset> &LiveMapScreenState::favouriteEntries() const
{
    return _allFavourites->entries();
}

std::optional<LiveMapAsset> LiveMapScreenState::selectedAsset() const
{
    if (!m_selectedId)
        return std::nullopt;
    return allClientFavourites() ? _allFavourites->assetById(*m_selectedId)
                                 : _data->assetById(*m_selectedId);
}

std::optional<LiveMapAsset> LiveMapScreenState::followedAsset() const
{
    if (!m_followedId)
        return std::nullopt;
    return allClientFavourites() ? _allFavourites->assetById(*m_followedId)
                                 : _data->assetById(*m_followedId);
}

bool LiveMapScreenState::accountFavouritesAvailable() const
{
    const std::optional<LiveMapBootstrap> &bootstrap = _data->bootstrap();
    return !_data->focusedAsset() && !_data->assetIds() && bootstrap
        && (bootstrap->superuser || bootstrap->clients.size() >= 2);
}

bool LiveMapScreenState::allClientFavourites() const
{
    return m_favouritesOnly && accountFavouritesAvailable();
}

const QList<LiveMapAsset> &LiveMapScreenState::shownAssets() const
{
    return allClientFavourites() ? _allFavourites->assets() : _data->assets();
}

quint64 LiveMapScreenState::shownRevision() const
{
    // Either source changing, or the switch between them, is a new list.
    return _data->revision() + m_favouritesRevision;
}

void LiveMapScreenState::_allFavouritesChanged()
{
    if (m_disposed || !allClientFavourites())
        return;
    ++m_favouritesRevision;
    _changed();
}

QCoro::Task<> LiveMapScreenState::_loadAllFavouriteRefs()
{
    if (m_disposed || !m_accountScope || !m_inputs.viewStore)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const quint64 generation = ++m_favouriteRefsGeneration;
    const MapViewScope scope = *m_accountScope;
    m_favouriteRefsLoading = true;
    QList<MapFavouriteRef> refs;
    bool failed = false;
    try {
        refs = co_await m_inputs.viewStore->loadAllFavourites(scope);
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "favourites:" << error.what();
        failed = true;
    }
    if (!self || m_disposed || generation != m_favouriteRefsGeneration
        || !(m_accountScope && *m_accountScope == scope))
        co_return;
    m_favouriteRefsLoading = false;
    if (failed) {
        // The stars shown stay as they were; the fleet header offers a retry.
        m_favouritesError = QStringLiteral("Could not load your favourites.");
        Q_EMIT changed();
        co_return;
    }
    m_favouritesError.reset();
    m_favouriteRefs = refs;
    m_favouriteRefsLoaded = true;
    ++m_starsRevision;
    _allFavourites->setRefs(refs);
    Q_EMIT changed();
    if (allClientFavourites() && m_active)
        co_await _allFavourites->start();
}

void LiveMapScreenState::_retryFavourites()
{
    if (m_disposed)
        return;
    m_favouritesError.reset();
    _allFavourites->pause();
    Q_EMIT changed();
    _loadAllFavouriteRefs();
}

QCoro::Task<> LiveMapScreenState::_setFavouritesOnly(bool value)
{
    if (m_disposed || value == m_favouritesOnly)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const bool available = accountFavouritesAvailable();
    const bool fromAllClients = available && value && _data->allClients();
    if (available && value) {
        const std::optional<MapViewPreferences> view
            = m_hooks.captureView ? m_hooks.captureView() : std::nullopt;
        m_favouritesBaseView = _data->selectedClientId() && !fromAllClients ? view : std::nullopt;
    }
    m_favouritesOnly = value;
    ++m_starsRevision;
    if (available) {
        m_selectedId.reset();
        m_followedId.reset();
        ++m_followGeneration;
        m_fleetOrigin.reset();
        m_cameraPlaced = false;
    }
    ++m_favouritesRevision;
    Q_EMIT changed();
    if (!available) {
        _viewChanged();
        co_return;
    }
    if (value) {
        if (fromAllClients)
            co_await _data->clearClientSelection();
        if (!self || m_disposed)
            co_return;
        _data->pause();
        co_await _loadAllFavouriteRefs();
    } else {
        _allFavourites->pause();
        const bool clientView = _data->selectedClientId()
            || (m_favouritesBaseView && m_favouritesBaseView->clientId());
        m_favouritesBaseView.reset();
        // Without a client to go back to, every client's assets show.
        if (!clientView)
            co_await _data->showAllClients();
        if (self && !m_disposed && m_active)
            co_await _data->resume();
    }
    if (!self || m_disposed)
        co_return;
    _viewChanged();
    _scheduleCameraStep();
}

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

void LiveMapScreenState::setSheetExtent(double extent)
{
    if (m_disposed || qAbs(extent - m_sheetExtent) <= 0.01)
        return;
    m_sheetExtent = extent;
    Q_EMIT changed();
}

void LiveMapScreenState::_select(const LiveMapAsset &asset, bool fromFleet,
                                 std::optional<LatLng> receiverFix)
{
    if (m_disposed)
        return;
    if (fromFleet) {
        m_fleetOrigin.reset();
        const std::optional<MapViewCaptureInput> view
            = m_hooks.viewInput ? m_hooks.viewInput() : std::nullopt;
        if (view) {
            MapFleetOriginInput origin;
            origin.fleetShown = m_hooks.fleetShown && m_hooks.fleetShown();
            origin.view = *view;
            origin.selectedClientId = _data->selectedClientId();
            if (m_accountScope)
                origin.accountNamespace = m_accountScope->accountNamespace();
            origin.followedId = m_followedId;
            origin.followGeneration = m_followGeneration;
            m_fleetOrigin = MapAssetSelection::captureFleetOrigin(origin);
        }
    } else if (!m_selectedId) {
        // Moving from one asset to another keeps the way back.
        m_fleetOrigin.reset();
    }
    _viewChanged();
    m_selectedId = asset.id();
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

void LiveMapScreenState::_afterSelectFrame(QString assetId, std::optional<LatLng> receiverFix)
{
    if (!m_hooks.mapReady || !m_hooks.mapReady() || m_selectedId != assetId || !m_hooks.centre)
        return;
    const std::optional<LiveMapAsset> followed = followedAsset();
    const std::optional<MapCamera> camera = m_hooks.camera ? m_hooks.camera() : std::nullopt;
    const std::optional<MapSelectionCentre> target = MapAssetSelection::centreTarget(
        m_followedId, followed.has_value(), m_selectedId, selectedAsset().has_value(),
        camera ? camera->zoom : MapCameraFit::kDefaultMaxZoom);
    if (!target)
        return;
    std::optional<LatLng> point;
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

void LiveMapScreenState::_closeDetails()
{
    if (m_disposed)
        return;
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
    const QList<LiveMapAsset> visible = navigationAssets();
    const MapAssetNavigation navigation(visible, m_selectedId);
    const std::optional<qsizetype> target = navigation.target(delta);
    if (!target)
        return;
    const LiveMapAsset asset = visible.at(*target);
    _stopFollowing();
    _select(asset);
}

void LiveMapScreenState::_recenterFollowed()
{
    afterFrame([this] {
        if (!m_hooks.mapReady || !m_hooks.mapReady() || !m_hooks.centre || !m_hooks.camera)
            return;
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

std::optional<QString> LiveMapScreenState::_localBackLabel() const
{
    if (m_hooks.localBackLabel)
        return m_hooks.localBackLabel();
    if (m_fleetListOpen && m_hooks.fleetCoversMap && m_hooks.fleetCoversMap())
        return kBackToMap;
    if (m_selectedId)
        return m_fleetOrigin ? kBackToAssets : kBackToMap;
    return std::nullopt;
}

QCoro::Task<bool> LiveMapScreenState::_handleLocalBack()
{
    if (m_disposed || !m_active)
        co_return false;
    // A repeated back while one is carried out cannot act twice.
    if (m_localBackBusy)
        co_return true;
    const std::optional<QString> label = _localBackLabel();
    if (!label)
        co_return false;
    m_localBackBusy = true;
    QPointer<LiveMapScreenState> self(this);
    try {
        if (*label == kBackToAssets && m_fleetOrigin) {
            const MapFleetOrigin origin = *m_fleetOrigin;
            m_fleetOrigin.reset();
            co_await _runFleetOrigin(origin);
        } else if (*label == kBackToMap && m_selectedId && !m_fleetListOpen) {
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

QCoro::Task<> LiveMapScreenState::_runFleetOrigin(MapFleetOrigin origin)
{
    const QString accountNamespace
        = m_accountScope ? m_accountScope->accountNamespace() : QString();
    if (m_disposed || !m_active || origin.accountNamespace != accountNamespace)
        co_return;
    m_selectedId.reset();
    m_fleetListOpen = true;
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
        m_cameraPlaced = true;
        m_hooks.moveCamera(*camera);
        _viewChanged();
    });
}

void LiveMapScreenState::_selectFocusedAsset()
{
    const std::optional<MapFavouriteRef> &focused = m_inputs.focusedAsset;
    const bool inFleet = focused && _data->assetById(focused->assetId());
    if (!MapAssetSelection::selectsFocusedAsset(focused.has_value(), m_focusedAssetSelected,
                                                m_rememberedMaySave, m_applyingView,
                                                _data->loading(), inFleet))
        return;
    m_focusedAssetSelected = true;
    afterFrame([this] {
        const std::optional<MapFavouriteRef> &still = _data->focusedAsset();
        if (!still || !(*still == *m_inputs.focusedAsset))
            return;
        if (const std::optional<LiveMapAsset> asset = _data->assetById(still->assetId()))
            _select(*asset);
    });
}

void LiveMapScreenState::_dropVanishedSelection()
{
    // A reload empties the fleet for a moment: only a loaded fleet decides.
    if (!_data->bootstrap() || _data->loading()
        || (allClientFavourites() && _allFavourites->loading()))
        return;
    if (m_selectedId && !selectedAsset())
        m_selectedId.reset();
    if (m_followedId && !followedAsset()) {
        ++m_followGeneration;
        m_followedId.reset();
    }
}

void LiveMapScreenState::_scheduleCameraStep()
{
    if (m_cameraStepScheduled || m_disposed)
        return;
    m_cameraStepScheduled = true;
    afterFrame([this] {
        m_cameraStepScheduled = false;
        _cameraStep();
    });
}

void LiveMapScreenState::_cameraStep()
{
    if (!m_hooks.mapReady || !m_hooks.mapReady() || m_applyingView)
        return;
    if (m_hooks.fleetCoversMap && m_hooks.fleetCoversMap())
        return;
    if (m_pendingCamera) {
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

void LiveMapScreenState::dispose()
{
    if (m_disposed)
        return;
    if (m_hooks.closeAssetMenu)
        m_hooks.closeAssetMenu();
    stopPeriodic(m_watchlistTimer);
    stopPeriodic(m_trailTimer);
    if (m_hooks.invalidateTrail)
        m_hooks.invalidateTrail();
    if (m_hooks.invalidateWatchlist)
        m_hooks.invalidateWatchlist();
    stopPeriodic(m_rememberedTimer);
    // The view as it is now, without waiting for the quiet interval.
    _saveRemembered();
    m_disposed = true;
    m_hooks = {};
    ++m_favouriteRefsGeneration;
    _allFavourites->dispose();
    _data->dispose();
    if (m_keepAwakeClaims)
        releaseQuietly(m_keepAwakeClaims, &m_keepAwakeToken);
    if (m_inputs.api)
        m_inputs.api->close();
    stopPeriodic(m_blinkTimer);
    stopPeriodic(m_ageTimer);
    stopPeriodic(m_statsTimer);
}
