// The live map screen's views: the remembered or chosen view restored once
// the fleet's configuration is in, the view remembered for the account after
// a quiet interval, and the view as shown published to the tab's request.
#include "app/live_map/screen/live_map_screen_state.h"
#include "app/live_map/view/map_camera_fit.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/live_map/view/map_view_session.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_log.h"
#include "toolkit/foundation/app_exception.h"

#include <QTimer>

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
