#include "app/live_map/screen/map_asset_inspector_supports.h"

#include "app/live_map/inspector/asset_address.h"
#include "app/live_map/inspector/asset_photo.h"
#include "app/live_map/inspector/asset_share_sheet.h"
#include "app/live_map/inspector/asset_tracker_details_view.h"
#include "app/live_map/inspector/asset_tracker_support.h"
#include "app/live_map/inspector/native_asset_share_api.h"
#include "app/live_map/live_map_controller.h"
#include "app/live_map/live_map_log.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"

#include <QEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

MapAssetInspectorSupports::MapAssetInspectorSupports(LiveMapScreen &screen,
                                                     MapAssetDetailsPanel &panel,
                                                     QString mapboxHost)
    : QObject(&screen)
    , m_screen(screen)
    , m_panel(panel)
{
    m_photo = new AssetPhoto(72);
    m_panel.setPhoto(m_photo);
    m_address = new AssetAddress(std::move(mapboxHost));
    m_address->hide();
    m_panel.setAddressLine(m_address);
    m_trackerView = new AssetTrackerDetailsView;
    m_trackerView->hide();
    m_panel.setTrackerDetails(m_trackerView);
    m_panel.installEventFilter(this);
    LiveMapScreenState &state = m_screen.state();
    connect(&state, &LiveMapScreenState::changed, this, [this] {
        syncActivity();
        m_shareContextValid.setValue(m_shareSheetOpen && _shareContextCurrent());
    });
    connect(&m_panel, &MapAssetDetailsPanel::shareRequested, this, [this] {
        if (const std::optional<LiveMapAsset> asset = m_screen.state().selectedAsset())
            _shareAsset(*asset);
    });
}

MapAssetInspectorSupports::~MapAssetInspectorSupports() = default;

std::optional<QString> MapAssetInspectorSupports::websiteUserId() const
{
    const std::optional<MapViewScope> &account = m_screen.state().accountScope();
    if (!account)
        return std::nullopt;
    return QString::number(account->websiteUserId());
}

bool MapAssetInspectorSupports::superuser() const
{
    const std::optional<LiveMapBootstrap> &bootstrap = m_screen.state().data().bootstrap();
    return bootstrap && bootstrap->superuser;
}

void MapAssetInspectorSupports::_assetRequestError(const LiveMapException &error)
{
    // The panels show every other failure themselves.
    if (error.sessionExpired())
        m_screen.state().reportSessionExpiry();
}

bool MapAssetInspectorSupports::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_panel && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        syncActivity();
    return QObject::eventFilter(watched, event);
}

void MapAssetInspectorSupports::syncActivity()
{
    if (!m_tracker)
        return;
    const std::optional<QString> &selected = m_screen.state().selectedId();
    m_tracker->setForeground(m_screen.state().active());
    m_tracker->setVisible(m_panel.isVisible() && selected && *selected == m_panel.assetId());
}

void MapAssetInspectorSupports::scheduleChanged()
{
    // The screen refreshes its details from here; never inside its own
    // refresh.
    if (m_changeQueued)
        return;
    m_changeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_changeQueued = false;
        Q_EMIT changed();
    });
}

void MapAssetInspectorSupports::fill(MapAssetDetailsContent &content, const LiveMapAsset &asset)
{
    const QString key = u"asset-tracker-support-"_s + content.inspectorKey;
    AssetTrackerSupport::Inputs inputs {m_screen.state().api(), asset, superuser(),
                                        websiteUserId()};
    if (key != m_trackerKey || !m_tracker) {
        m_trackerKey = key;
        delete m_tracker.data();
        m_tracker = new AssetTrackerSupport(
            std::move(inputs), [this](const LiveMapException &error) { _assetRequestError(error); },
            this);
        connect(m_tracker, &AssetTrackerSupport::changed, this, [this] {
            m_trackerView->setSnapshot(m_tracker->snapshot(), superuser());
            scheduleChanged();
        });
        m_trackerView->setSnapshot(m_tracker->snapshot(), superuser());
    } else {
        m_tracker->setInputs(std::move(inputs));
    }
    m_trackerView->setVisible(!asset.bluetoothOnly());
    fillOverview(asset);
    const std::optional<AssetTrackerDetails> &details = m_tracker->snapshot().details;
    content.canShare = details && details->canShare;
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
    const bool lookup = !asset.bluetoothOnly() && (!address || address->isEmpty()) && bootstrap;
    m_address->setVisible(lookup);
    if (lookup)
        m_address->setAsset(asset, bootstrap->mapboxToken);
}

bool MapAssetInspectorSupports::_shareContextCurrent() const
{
    if (!m_shareContext)
        return false;
    const LiveMapScreenState &state = m_screen.state();
    const bool usable = !state.data().sessionExpired() && !state.data().switchingClient();
    return state.fleetScope().shareContextCurrent(state.active(), usable, state.selectedId(),
                                                  m_shareContext->first, m_shareContext->second);
}

QCoro::Task<> MapAssetInspectorSupports::_shareAsset(LiveMapAsset asset)
{
    LiveMapScreenState &state = m_screen.state();
    if (m_shareSheetOpen || !state.active() || state.data().sessionExpired() || !state.api())
        co_return;
    QPointer<MapAssetInspectorSupports> self(this);
    std::optional<QString> client = state.fleetScope().assetClient(asset);
    if (!client)
        client = asset.clientId();
    m_shareSheetOpen = true;
    m_shareContext = std::make_pair(asset.id(), client);
    m_shareContextValid.setValue(_shareContextCurrent());
    const LiveMapAsset shared
        = client ? asset.merge(QJsonObject {{u"client_id"_s, *client}}) : asset;
    std::shared_ptr<NativeAssetShareApi> api;
    try {
        api = std::make_shared<NativeAssetShareApi>(*state.api(), shared, websiteUserId(), [self] {
            return self && self->_shareContextCurrent();
        });
    } catch (const LiveMapArgumentException &refusal) {
        m_shareSheetOpen = false;
        m_shareContext.reset();
        m_screen._mapMessage(refusal.message());
        co_return;
    }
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
    if (!self)
        co_return;
    m_shareSheetOpen = false;
    m_shareContext.reset();
    m_shareContextValid.setValue(false);
}
