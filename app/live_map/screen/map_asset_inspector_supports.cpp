/*
 * Feeds the selected asset's details panel with what needs the platform: tracker data, cameras,
 * photo, address, gauges and tab pages, and runs the share and immobilisation sheets. fill is the
 * way in: it stores the asset, renews the tracker and camera supports by the inspector key and
 * writes what they know into the content. Their later changes go through scheduleChanged to the
 * changed signal, on which the screen refreshes. Pages are built on demand from the stored asset,
 * so fill has to run before buildPage can return one. syncActivity tells the supports and the
 * inspector whether the screen is active and the asset shown.
 */
#include "app/live_map/screen/map_asset_inspector_supports.h"

#include "app/live_map/screen/live_map_bluetooth.h"

#include "app/asset_inspector/activity/native_asset_activity_panel.h"
#include "app/asset_inspector/asset_address.h"
#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/asset_photo.h"
#include "app/asset_inspector/asset_share_sheet.h"
#include "app/asset_inspector/asset_tracker_details_view.h"
#include "app/asset_inspector/asset_tracker_support.h"
#include "app/asset_inspector/cameras/native_camera_support.h"
#include "app/asset_inspector/cameras/native_cameras_panel.h"
#include "app/asset_inspector/immobilisation_sheet.h"
#include "app/asset_inspector/insights/native_asset_insights_panel.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/asset_inspector/native_asset_share_api.h"
#include "app/gauges/live_gauges_panel.h"
#include "app/live_map/actions/map_asset_actions_controller.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/map_tool_dialogs.h"
#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_log.h"
#include "app/prestart/prestart_answers.h"

#include <QEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

// A child of the screen, which deletes it; the screen and the panel are kept as references, so
// both must stay alive while this object is used.
MapAssetInspectorSupports::MapAssetInspectorSupports(LiveMapScreen &screen,
                                                     MapAssetDetailsPanel &panel,
                                                     QString mapboxHost)
    : QObject(&screen)
    , m_screen(screen)
    , m_panel(panel)
{
    m_photo = new AssetPhoto(72);
    m_panel.setPhoto(m_photo);
    // The copy has to come before the next line moves the parameter away; buildActivityPage needs
    // the host later.
    m_mapboxHost = mapboxHost;
    m_address = new AssetAddress(std::move(mapboxHost));
    // Stays hidden until fillOverview finds that a lookup is due, so an address still to be found
    // leaves no blank line.
    m_address->hide();
    m_panel.setAddressLine(m_address);
    m_panel.setPageFactory([this](NativeAssetInspectorTab tab, AssetInspectorPageState *state) {
        return buildPage(tab, state);
    });
    // The asset menu is made after the details: its share entry is wired
    // once the screen is built.
    QTimer::singleShot(0, this, [this] {
        MapAssetActionsController *actions = MapAssetActionsController::of(&m_screen);
        if (!actions)
            return;
        // The two functions below are stored in the actions controller and not tied to this
        // object's lifetime, so they check a guarded pointer: once it is null, canShare answers
        // false and shareAsset does nothing.
        QPointer<MapAssetInspectorSupports> self(this);
        actions->canShare
            = [self](const LiveMapAsset &asset) { return self && self->canShare(asset); };
        actions->shareAsset = [self](const LiveMapAsset &asset) {
            if (self)
                self->_shareAsset(asset);
        };
    });
    m_trackerView = new AssetTrackerDetailsView;
    // Shown by fill for an asset that is not Bluetooth-only.
    m_trackerView->hide();
    m_panel.setTrackerDetails(m_trackerView);
    // The panel can be shown or hidden without a state change, so its events are watched as well
    // as the state's changed signal.
    m_panel.installEventFilter(this);
    LiveMapScreenState &state = m_screen.state();
    connect(&state, &LiveMapScreenState::changed, this, [this] {
        syncActivity();
        // The open share sheet watches this value. It is worked out again at each state change, so
        // selecting another asset or switching client is noticed while the sheet is up; with no
        // sheet open it is false.
        m_shareContextValid.setValue(m_shareSheetOpen && _shareContextCurrent());
    });
    connect(&m_panel, &MapAssetDetailsPanel::shareRequested, this, [this] {
        if (const std::optional<LiveMapAsset> asset = m_screen.state().selectedAsset())
            _shareAsset(*asset);
    });
}

MapAssetInspectorSupports::~MapAssetInspectorSupports() = default;

// The signed-in user's id as text, handed on with requests as the expected user; none while the
// state has no account scope.
std::optional<QString> MapAssetInspectorSupports::websiteUserId() const
{
    const std::optional<MapViewScope> &account = m_screen.state().accountScope();
    if (!account)
        return std::nullopt;
    return QString::number(account->websiteUserId());
}

// False until the bootstrap has loaded.
bool MapAssetInspectorSupports::superuser() const
{
    const std::optional<LiveMapBootstrap> &bootstrap = m_screen.state().data().bootstrap();
    return bootstrap && bootstrap->superuser;
}

// The common end for failures from the tracker, the cameras, the pages and the share sheet. It
// acts on an expired session and drops the rest.
void MapAssetInspectorSupports::_assetRequestError(const LiveMapException &error)
{
    // The panels show every other failure themselves.
    if (error.sessionExpired())
        m_screen.state().reportSessionExpiry();
}

bool MapAssetInspectorSupports::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it still goes on to the base class and reaches the panel.
    if (watched == &m_panel && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        syncActivity();
    return QObject::eventFilter(watched, event);
}

// Passes on two separate facts: foreground means the screen is active, visible means the panel is
// on screen with the selected asset. Runs on state changes, on the panel's show and hide, and
// after each fill.
void MapAssetInspectorSupports::syncActivity()
{
    const std::optional<QString> &selected = m_screen.state().selectedId();
    const bool active = m_screen.state().active();
    // The selection can move before the panel follows: with B selected and the panel still on A,
    // the ids differ and the supports count as not visible.
    const bool shown = m_panel.isVisible() && selected && *selected == m_panel.assetId();
    if (m_tracker) {
        m_tracker->setForeground(active);
        m_tracker->setVisible(shown);
    }
    if (m_cameras) {
        m_cameras->setForeground(active);
        m_cameras->setVisible(shown);
    }
    m_panel.inspector()->setScreenActive(active);
}

// Reads m_asset without a check, so it must be set by then: buildPage tests it first, and fill
// assigns it before refreshPages.
AssetInspectorPageContext MapAssetInspectorSupports::pageContext(AssetInspectorPageState *state)
{
    // The context is handed to pages that report errors later, so the callback holds a guarded
    // pointer instead of a bare one.
    QPointer<MapAssetInspectorSupports> self(this);
    AssetInspectorPageContext context {
        .api = m_screen.state().api(),
        .asset = *m_asset,
        .expectedWebsiteUserId = websiteUserId(),
        .onError =
            [self](const LiveMapException &error) {
                if (self)
                    self->_assetRequestError(error);
            },
        .pinnedSession = nullptr,
        .state = state,
    };
    return context;
}

QWidget *MapAssetInspectorSupports::buildPage(NativeAssetInspectorTab tab,
                                              AssetInspectorPageState *state)
{
    // Built for the asset of the details' key: another asset, account or
    // client is another key, and the inspector builds its pages anew.
    if (!m_asset)
        return nullptr;
    switch (tab) {
    case NativeAssetInspectorTab::activity:
        return buildActivityPage(state);
    case NativeAssetInspectorTab::insights:
        return new NativeAssetInsightsPanel(pageContext(state));
    case NativeAssetInspectorTab::cameras:
        return buildCamerasPage(state);
    case NativeAssetInspectorTab::bluetooth:
        // The screen may have no Bluetooth support; the tab then gets no page from here.
        return m_screen.bluetooth() ? m_screen.bluetooth()->buildPage(state) : nullptr;
    // The overview is made of the panel's own parts, so there is no page to build for it.
    case NativeAssetInspectorTab::overview:
        break;
    }
    return nullptr;
}

QWidget *MapAssetInspectorSupports::buildActivityPage(AssetInspectorPageState *state)
{
    auto *panel = new NativeAssetActivityPanel(pageContext(state));
    panel->setMapServiceOrigin(QUrl(u"https://"_s + m_mapboxHost));
    m_activityPanel = panel;
    // A row opens the asset's history at its moment, as the header's
    // history button opens it at the latest.
    connect(panel, &NativeAssetActivityPanel::openHistoryRequested, this,
            [this](const QDateTime &at) {
                // The asset is looked up when the row is chosen, not when the page is built, so
                // the history opens with the current record, or not at all if nothing is selected
                // any more.
                if (const std::optional<LiveMapAsset> asset = m_screen.state().selectedAsset())
                    m_screen._openHistory(*asset, {}, at);
            });
    connect(panel, &NativeAssetActivityPanel::openPrestartRequested, this,
            &MapAssetInspectorSupports::openPrestart);
    return panel;
}

// Opens one pre-start's answers for the selected asset. Nothing happens without a selection or on
// an inactive screen; a request that can't be made, or answers that can't be opened, end in a
// message on the map.
void MapAssetInspectorSupports::openPrestart(const QString &prestartId)
{
    LiveMapScreenState &state = m_screen.state();
    const std::optional<LiveMapAsset> asset = state.selectedAsset();
    if (!asset || !state.active())
        return;
    // The asset's client as the fleet resolves it (through its site and
    // customer), as the history of the asset opens its answers.
    const auto &resolve = state.hooks().resolvedAssetClientId;
    std::optional<QString> clientId = resolve ? resolve(*asset) : std::nullopt;
    if (!clientId)
        clientId = asset->clientId();
    const std::optional<NativePrestartTabRequest> request
        = prestartAnswersRequest(prestartId, asset->id(), mapAssetTitle(*asset), clientId);
    PrestartAnswersPage page;
    // `build` refers to the state's inputs, but the capture below copies the function, so the page
    // does not depend on that reference. Without a builder, `page` stays empty and is passed on
    // like that.
    if (const PrestartPageBuilder &build = state.inputs().prestartPage) {
        QPointer<LiveMapScreenState> guard(&state);
        page = [build, guard](const NativePrestartTabRequest &shown, std::function<void()> back) {
            return build(shown, std::move(back), [guard] {
                if (guard)
                    guard->reportSessionExpiry();
            });
        };
    }
    // The test for a missing request must come first, since the second half dereferences it.
    if (!request || !openPrestartAnswers(&m_screen, *request, page))
        m_screen._mapMessage(u"Pre-starts are not available here."_s);
}

QWidget *MapAssetInspectorSupports::buildCamerasPage(AssetInspectorPageState *state)
{
    auto *panel = new NativeCamerasPanel(pageContext(state));
    m_camerasPanel = panel;
    connect(panel, &NativeCamerasPanel::showLocation, this,
            [this](double latitude, double longitude) {
                if (const std::optional<LiveMapAsset> asset = m_screen.state().selectedAsset())
                    _showCapturePoint(*asset, latitude, longitude);
            });
    return panel;
}

void MapAssetInspectorSupports::refreshPages(const QString &inspectorKey)
{
    // Pages of another key are about to be dropped: only the same asset's
    // pages follow its live record.
    NativeAssetInspector *inspector = m_panel.inspector();
    if (inspectorKey != inspector->key())
        return;
    // A page already built gets a fresh context with the newest record and the page state the
    // inspector holds for its tab, so it is updated in place and not rebuilt.
    if (m_activityPanel)
        m_activityPanel->setContext(
            pageContext(inspector->pageState(NativeAssetInspectorTab::activity)));
    if (m_camerasPanel)
        m_camerasPanel->setContext(
            pageContext(inspector->pageState(NativeAssetInspectorTab::cameras)));
}

// Joins several reports into one signal: if the tracker and the cameras both change before the
// event loop comes round, `changed` is emitted once.
void MapAssetInspectorSupports::scheduleChanged()
{
    // The screen refreshes its details from here; never inside its own
    // refresh.
    if (m_changeQueued)
        return;
    m_changeQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a change that arises while the listeners run can queue
        // another round instead of being lost.
        m_changeQueued = false;
        Q_EMIT changed();
    });
}

// Completes the content for one asset. May be called again and again for the same asset: with an
// unchanged inspector key the supports are kept and just get the newer record; a new key replaces
// them.
void MapAssetInspectorSupports::fill(MapAssetDetailsContent &content, const LiveMapAsset &asset)
{
    const QString key = u"asset-tracker-support-"_s + content.inspectorKey;
    AssetTrackerSupport::Inputs inputs {m_screen.state().api(), asset, superuser(),
                                        websiteUserId()};
    if (key != m_trackerKey || !m_tracker) {
        m_trackerKey = key;
        // Deleted at once, so the old tracker can't report about the previous asset after the new
        // one is in place. On the first call the pointer is null and the delete does nothing.
        delete m_tracker.data();
        m_tracker = new AssetTrackerSupport(
            std::move(inputs), [this](const LiveMapException &error) { _assetRequestError(error); },
            this);
        connect(m_tracker, &AssetTrackerSupport::changed, this, [this] {
            m_trackerView->setSnapshot(m_tracker->snapshot(), superuser());
            scheduleChanged();
        });
        // The signal was not yet connected while the tracker was constructed, so its first
        // snapshot is handed over directly; otherwise the view would keep what the previous asset
        // left there.
        m_trackerView->setSnapshot(m_tracker->snapshot(), superuser());
    } else {
        m_tracker->setInputs(std::move(inputs));
    }
    m_trackerView->setVisible(!asset.bluetoothOnly());
    // Must come before refreshPages, whose contexts are made from m_asset.
    m_asset = asset;
    refreshPages(content.inspectorKey);
    fillOverview(asset);
    fillCameras(content, asset);
    const std::optional<AssetTrackerDetails> &details = m_tracker->snapshot().details;
    // False until the tracker has its details. When they arrive, its signal leads through
    // scheduleChanged to a refresh, and the next fill reads the answer here.
    content.canShare = details && details->canShare;
    // The content is still being filled, so the panel does not hold it yet and its asset id may be
    // the previous one. Waiting for the event loop lets syncActivity compare the ids after the
    // panel is set.
    QTimer::singleShot(0, this, [this] { syncActivity(); });
}

void MapAssetInspectorSupports::fillOverview(const LiveMapAsset &asset)
{
    const QString title = asset.reference().isEmpty() ? asset.name() : asset.reference();
    const LiveMapApi *api = m_screen.state().api();
    m_photo->setDark(m_screen.dark());
    m_photo->setPhoto(asset.imageUrl(), api ? api->origin() : QUrl(), title);
    // The platform's own address wins; the lookup waits for the token.
    const std::optional<LiveMapBootstrap> &bootstrap = m_screen.state().data().bootstrap();
    const std::optional<QString> address = asset.address();
    // An empty address counts as missing. Without a bootstrap there is no token, so the lookup
    // stays off until a later fill finds one; the test also makes the dereference below valid.
    const bool lookup = !asset.bluetoothOnly() && (!address || address->isEmpty()) && bootstrap;
    m_address->setVisible(lookup);
    if (lookup)
        m_address->setAsset(asset, bootstrap->mapboxToken);
    fillGauges(asset);
}

void MapAssetInspectorSupports::fillGauges(const LiveMapAsset &asset)
{
    if (asset.bluetoothOnly())
        return;
    LiveMapApi *api = m_screen.state().api();
    // The gauges are reused for the same asset id on the same API object; a change of either needs
    // a new panel, because a panel is built for its API.
    const bool same = m_gauges && m_gaugesAsset && m_gaugesAsset->id() == asset.id()
        && m_gauges->controller().api() == api;
    // Compared before m_gaugesAsset is overwritten: a record that still shares its data with the
    // last one brings nothing new, so the gauges are left alone.
    if (same && m_gaugesAsset->sharesDataWith(asset))
        return;
    m_gaugesAsset = asset;
    if (same) {
        m_gauges->setAsset(asset);
        return;
    }
    // The live map shows 3 tiles a line and every display option off.
    m_gauges = new LiveGaugesPanel(api, asset);
    // The details panel deletes the gauges it held before, so they are not deleted here.
    m_panel.setGauges(m_gauges);
}

// Follows the tracker's pattern in fill: a new key means a new support, the same key new inputs.
// There is no view to update; a change just asks for a refresh, and the next fill reads the
// availability.
void MapAssetInspectorSupports::fillCameras(MapAssetDetailsContent &content,
                                            const LiveMapAsset &asset)
{
    const QString key = u"asset-camera-support-"_s + content.inspectorKey;
    NativeCameraSupport::Inputs inputs {m_screen.state().api(), asset, websiteUserId()};
    if (key != m_camerasKey || !m_cameras) {
        m_camerasKey = key;
        delete m_cameras.data();
        m_cameras = new NativeCameraSupport(
            inputs, [this](const LiveMapException &error) { _assetRequestError(error); }, this);
        connect(m_cameras, &NativeCameraSupport::changed, this, [this] { scheduleChanged(); });
    } else {
        m_cameras->setInputs(inputs);
    }
    content.cameras = m_cameras->available();
}

void MapAssetInspectorSupports::_showCapturePoint(const LiveMapAsset &asset, double latitude,
                                                  double longitude)
{
    const LiveMapScreenState &state = m_screen.state();
    // The point belongs to the asset it was captured for, so it is dropped when another asset, or
    // none, is selected by now.
    if (!state.active() || state.selectedId() != asset.id())
        return;
    const QString title = asset.reference().isEmpty() ? asset.name() : asset.reference();
    m_screen.tools().showPlace({u"Camera capture point · "_s + title, {latitude, longitude}}, 16);
}

// Answers for the asset menu. The tracker knows one asset, so both the selection and the panel
// must be on it: with A open, asking about B gives false even if B could be shared.
bool MapAssetInspectorSupports::canShare(const LiveMapAsset &asset) const
{
    // Known only for the asset whose details are open.
    if (!m_tracker || m_screen.state().selectedId() != asset.id()
        || m_panel.assetId() != asset.id())
        return false;
    const std::optional<AssetTrackerDetails> &details = m_tracker->snapshot().details;
    return details && details->canShare;
}

// Whether the asset and client noted when the sheet opened (first and second of the pair) still
// match the screen. An expired session or a client switch under way makes it unusable, and without
// a noted pair it is false.
bool MapAssetInspectorSupports::_shareContextCurrent() const
{
    if (!m_shareContext)
        return false;
    const LiveMapScreenState &state = m_screen.state();
    const bool usable = !state.data().sessionExpired() && !state.data().switchingClient();
    return state.fleetScope().shareContextCurrent(state.active(), usable, state.selectedId(),
                                                  m_shareContext->first, m_shareContext->second);
}

// The asset is taken by value because the coroutine goes on after its caller has returned. One
// share sheet is open at a time: a second call while it is up ends at once.
QCoro::Task<> MapAssetInspectorSupports::_shareAsset(LiveMapAsset asset)
{
    LiveMapScreenState &state = m_screen.state();
    if (m_shareSheetOpen || !state.active() || state.data().sessionExpired() || !state.api())
        co_return;
    QPointer<MapAssetInspectorSupports> self(this);
    // The client as the fleet scope resolves it comes first, the record's own client id second;
    // both may be missing.
    std::optional<QString> client = state.fleetScope().assetClient(asset);
    if (!client)
        client = asset.clientId();
    m_shareSheetOpen = true;
    m_shareContext = std::make_pair(asset.id(), client);
    // Needs m_shareContext from the line above, because the check compares the screen with that
    // pair.
    m_shareContextValid.setValue(_shareContextCurrent());
    // The API and the sheet get a record that carries the resolved client as its client_id, so
    // both work with the client noted in the context.
    const LiveMapAsset shared
        = client ? asset.merge(QJsonObject {{u"client_id"_s, *client}}) : asset;
    std::shared_ptr<NativeAssetShareApi> api;
    try {
        // The API gets a check it can call later to see whether the context still holds; it
        // answers false once this object is gone.
        api = std::make_shared<NativeAssetShareApi>(*state.api(), shared, websiteUserId(), [self] {
            return self && self->_shareContextCurrent();
        });
    } catch (const LiveMapArgumentException &refusal) {
        // The flag has to be taken back on this early exit, or every later share would be turned
        // away as if a sheet were still open.
        m_shareSheetOpen = false;
        m_shareContext.reset();
        m_screen._mapMessage(refusal.message());
        co_return;
    }
    // Turns the sheet's plain callback into an exception marked as expired, so it takes the same
    // way as a failed request.
    const auto expired = [self] {
        if (self)
            self->_assetRequestError(
                LiveMapException(u"Sign in again."_s, {.sessionExpired = true}));
    };
    const std::function<void()> onExpired = expired;
    try {
        QCoro::Task<> sheet
            = showAssetShareSheet(&m_screen, shared, api, onExpired, &m_shareContextValid);
        co_await std::move(sheet);
    } catch (const std::exception &error) {
        qCWarning(lcLiveMap) << "share sheet:" << error.what();
    }
    // The screen may have been closed while the sheet was awaited. The guard lives in the
    // coroutine's own frame, so it can be tested before a member is touched; a failed sheet comes
    // through here too and is tidied up alike.
    if (!self)
        co_return;
    m_shareSheetOpen = false;
    m_shareContext.reset();
    m_shareContextValid.setValue(false);
}

QCoro::Task<> MapAssetInspectorSupports::_openImmobilisation(LiveMapAsset asset,
                                                             LiveMapImmobilisation state)
{
    LiveMapScreenState &screenState = m_screen.state();
    const std::optional<LiveMapImmobilisation> held = screenState.immobilisation();
    // The screen's current immobilisation must be for this very asset, and the state passed in
    // must offer at least one of the two commands; otherwise no sheet opens.
    if (m_immobilisationOpen || !screenState.api() || !held || held->assetId() != asset.id()
        || !(state.canImmobilise() || state.canMobilise()))
        co_return;
    QPointer<MapAssetInspectorSupports> self(this);
    std::optional<QString> client = screenState.fleetScope().assetClient(asset);
    if (!client)
        client = asset.clientId();
    m_immobilisationOpen = true;
    // The sheet's callbacks act on the screen state and not on this object, so they guard that
    // pointer separately.
    QPointer<LiveMapScreenState> owner(&screenState);
    const std::function<void(const LiveMapImmobilisation &)> onChanged
        = [owner](const LiveMapImmobilisation &changed) {
              if (owner)
                  owner->_setImmobilisation(changed);
          };
    const std::function<void()> onExpired = [owner] {
        if (owner)
            owner->reportSessionExpiry();
    };
    try {
        // Inside the try block, so an exception from making the client context is logged like one
        // from the sheet and the open flag is still cleared below.
        const LiveMapContext context = screenState.api()->mapClientContext(client);
        QCoro::Task<> sheet = showImmobilisationSheet(*screenState.api(), asset, &m_screen, state,
                                                      onChanged, onExpired, context);
        co_await std::move(sheet);
    } catch (const std::exception &error) {
        qCWarning(lcLiveMap) << "immobilisation sheet:" << error.what();
    }
    if (self)
        m_immobilisationOpen = false;
}
