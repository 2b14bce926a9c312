#include "app/live_map/screen/live_map_screen.h"

#include "app/config.h"
#include "app/live_map/actions/map_asset_actions_controller.h"
#include "app/live_map/basemaps/live_map_basemap_controller.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/live_map_api.h"
#include "app/live_map/map_favourites_controller.h"
#include "app/live_map/panels/map_stacking.h"
#include "app/live_map/screen/app_lifecycle.h"
#include "app/live_map/screen/live_map_favourites_and_search.h"
#include "app/live_map/screen/map_asset_inspector_supports.h"
#include "app/live_map/screen/recent_trail_controller.h"
#include "app/live_map/sidebar/fleet_freshness.h"
#include "app/live_map/sidebar/fleet_freshness_strip.h"
#include "app/live_map/sidebar/fleet_panel.h"
#include "app/live_map/sidebar/fleet_sidebar_list.h"
#include "app/live_map/tiles/disk_cached_tile_provider.h"
#include "app/live_map/tiles/map_tile_client.h"
#include "app/live_map/tiles/retained_tile_provider.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/view/map_asset_actions.h"
#include "app/live_map/view/map_asset_navigation.h"
#include "app/live_map/view/map_camera_fit.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_scopes.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_map_widget.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kEdge = 12;
constexpr int kMessageWidth = 420;
constexpr auto kMessageTime = std::chrono::seconds(4);
constexpr double kFitMaxZoom = 16;
constexpr double kFitMinZoom = 1;
constexpr int kAttributionInset = 32;
// How long planned markers keep the statuses they were planned with.
constexpr std::chrono::seconds kMarkerAgeing(15);
constexpr auto kFleetListInterval = std::chrono::seconds(1);
const LatLng kInitialCentre {-25, 134};
constexpr double kInitialZoom = 4;

const QString kNoPositions
    = QStringLiteral("These assets have no GPS position yet. Open the asset list to view them.");
const QString kTilesFailed
    = QStringLiteral("Map tiles could not load. Check your connection and try Refresh.");
const QString kOutOfDate = QStringLiteral("Positions may be out of date.");

QLabel *messageLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Platform text is shown as it stands, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(10);
    label->hide();
    return label;
}

void placeCentred(QWidget *widget, const QRect &area, int top)
{
    const int width = std::min(kMessageWidth, area.width() - 2 * kEdge);
    const int height = widget->heightForWidth(width) > 0 ? widget->heightForWidth(width)
                                                         : widget->sizeHint().height();
    widget->setGeometry(area.center().x() - width / 2, top, width, height);
}

QCoro::Task<bool> notHandled()
{
    co_return false;
}

} // namespace

TileUrlTemplate mapboxBasemap(const QUrl &endpoint, const QString &style,
                              const LiveMapBootstrap &bootstrap)
{
    const QString root = endpoint.toString(QUrl::RemovePath | QUrl::RemoveQuery
                                           | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return TileUrlTemplate(root + QStringLiteral("/styles/v1/mapbox/") + style
                           + QStringLiteral("/tiles/512/{z}/{x}/{y}?access_token=")
                           + QString::fromLatin1(QUrl::toPercentEncoding(bootstrap.mapboxToken)));
}

LiveMapScreen::LiveMapScreen(LiveMapScreenInputs inputs, LiveMapScreenOptions options,
                             QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("live-map-screen"));
    if (!m_options.basemap) {
        m_options.basemap = [](const QString &style, const LiveMapBootstrap &bootstrap) {
            const QUrl endpoint(QStringLiteral("https://")
                                + CorvessenConfig::fromBuild().mapboxApiHost());
            return mapboxBasemap(endpoint, style, bootstrap);
        };
    }
    if (!m_options.openImmobilisation) {
        // The details' own immobilisation sheet.
        m_options.openImmobilisation
            = [this](const LiveMapAsset &asset, const LiveMapImmobilisation &state) {
                  m_inspectorSupports->_openImmobilisation(asset, state);
              };
    }
    const QUrl origin = inputs.api ? inputs.api->origin() : QUrl();
    m_state
        = new LiveMapScreenState(std::move(inputs), m_options.timings, m_options.keepAwake, this);

    // One tile client and one disk cache serve the basemap and, through the
    // retaining provider, every overlay layer.
    m_httpClient = m_options.httpClient;
    if (!m_httpClient) {
        m_httpClient = std::make_shared<NetworkTileHttpClient>();
        m_ownsHttpClient = true;
    }
    QPointer<LiveMapScreenState> state(m_state);
    m_tileClient = std::make_shared<MapTileClient>(
        [state] {
            if (state)
                state->_reportTileFailure();
        },
        m_httpClient);
    const QHash<QByteArray, QByteArray> headers {
        {QByteArrayLiteral("Referer"), origin.resolved(QUrl(QStringLiteral("/map/"))).toEncoded()}};
    _tiles = new DiskCachedTileProvider(headers, m_tileClient, m_options.tileCacheParent, this);

    build();
    connect(m_state, &LiveMapScreenState::changed, this, [this] {
        updateBasemap();
        updateMarkers();
        updateSelection();
        // Stars are read as rows paint.
        if (m_shownStars != m_state->starsRevision()) {
            m_shownStars = m_state->starsRevision();
            m_fleetPanel->list()->view()->viewport()->update();
        }
        layoutStack();
        scheduleBackPublish();
    });
    // The strip's and the details' ages move on with the screen's tick.
    m_state->ageTick().addListener(this, [this] {
        updateFreshness();
        updateDetails(false, true);
    });
    // The blink repaints only what blinks.
    m_state->blinkOn().addListener(this, [this] {
        m_canvas->setFlashOn(m_state->blinkOn().value());
        m_fleetPanel->list()->setBlinkOn(m_state->blinkOn().value());
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, m_state,
            &LiveMapScreenState::didChangeAppLifecycleState);
    m_state->didChangeAppLifecycleState(AppLifecycle::instance().resumed());
    new CVThemeDependency(this, [this] { applyTheme(); });
    installStateHooks();
    m_toolbar = new MapToolbarController(this);
    new LiveMapBasemapController(*this);
    m_tools = new LiveMapTools(*this);
    installWiring();
    m_floatingPanels = new LiveMapFloatingPanels(*this);
    // A dialog or field letting go of the focus gives it back to the map.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && !now->isAncestorOf(m_map))
            return;
        QTimer::singleShot(0, this, [this] { _claimMapKeys(); });
    });
}

LiveMapScreen::~LiveMapScreen()
{
    // The state goes first, while the parts its hooks reach still exist.
    m_state->dispose();
    for (const MapOverlay *layer : std::as_const(m_mapLayers))
        m_map->removeOverlay(layer);
    if (_tiles)
        _tiles->dispose();
    // A client handed in stays open for its other users.
    if (m_ownsHttpClient)
        m_tileClient->close();
    // Hiding the children reports the sync indicator's size, which would lay
    // out a screen whose members are gone.
    delete m_slots.value(LiveMapSlot::headerToolbar);
}

void LiveMapScreen::build()
{
    m_canvas = new LiveMapCanvas(this);
    m_map = m_canvas->map();
    m_map->setObjectName(QStringLiteral("live-map-view"));
    m_map->setZoomRange(kFitMinZoom, 19);
    m_map->setCamera({kInitialCentre, kInitialZoom});
    m_map->basemap().setProvider(std::make_unique<RetainedTileProvider>(_tiles.data()));
    m_canvas->hide();
    // The map shortcuts' focus: never reached by tabbing.
    m_map->setFocusPolicy(Qt::ClickFocus);
    m_map->installEventFilter(this);
    // The canvas plans its markers again itself. The screen's own camera
    // moves are a new view once the first fit has placed the camera; any
    // other move is the user's, which places it and stops following.
    LiveMapCanvasCallbacks callbacks;
    callbacks.select = [this](const LiveMapAsset &asset) { m_state->_select(asset); };
    callbacks.cameraMoved = [this](bool) {
        if (!m_movingCamera)
            m_state->_cameraMovedByUser();
        else if (m_state->cameraPlaced())
            m_state->_viewChanged();
        Q_EMIT markersChanged();
    };
    callbacks.cameraPadding = [this] { return geometry().cameraPadding(); };
    m_canvas->setCallbacks(std::move(callbacks));

    m_progress = messageLabel(this, QStringLiteral("map-assets-loading"));
    m_progress->setText(QStringLiteral("Loading assets…"));

    m_assetsError = new QWidget(this);
    m_assetsError->setObjectName(QStringLiteral("map-assets-error"));
    auto *errorRow = new QHBoxLayout(m_assetsError);
    m_assetsErrorText = messageLabel(m_assetsError, QStringLiteral("map-assets-error-text"));
    m_assetsErrorText->show();
    m_retry = new QPushButton(QStringLiteral("Retry"), m_assetsError);
    connect(m_retry, &QPushButton::clicked, m_state, &LiveMapScreenState::_refresh);
    errorRow->addWidget(m_assetsErrorText, 1);
    errorRow->addWidget(m_retry);
    m_assetsError->hide();

    m_fleetPanel = new FleetPanel(m_state->api(), m_state->inputs().assetSetLabel, this);
    FleetSidebarList *list = m_fleetPanel->list();
    // Like the map, the list takes the focus when clicked, not when the
    // window comes forward: the map's shortcuts come first.
    list->view()->setFocusPolicy(Qt::ClickFocus);
    // Rows carry the same stars as the details, where favourites are kept.
    if (m_state->inputs().viewStore) {
        list->setFavourites(
            [this](const LiveMapAsset &asset) { return m_state->isFavourite(asset); },
            [this](const LiveMapAsset &asset) { return m_state->canEditFavourite(asset); });
        connect(list, &FleetSidebarList::favouriteToggleRequested, m_state,
                [this](const LiveMapAsset &asset) { m_state->_toggleFavourite(asset); });
    }
    connect(m_fleetPanel, &FleetPanel::assetOpened, m_state,
            [this](const LiveMapAsset &asset) { m_state->_select(asset, true); });
    connect(m_fleetPanel, &FleetPanel::sessionExpired, m_state,
            &LiveMapScreenState::reportSessionExpiry);
    connect(m_fleetPanel, &FleetPanel::mapFiltersChanged, this, [this] {
        // The same fleet, narrowed otherwise: its markers are planned again.
        m_markersPlannedAt = {};
        updateMarkers();
    });
    connect(m_fleetPanel, &FleetPanel::message, this, &LiveMapScreen::_mapMessage);
    // A header filter that hides the open or followed asset ends its
    // details or the following.
    connect(m_fleetPanel, &FleetPanel::assetFiltersChanged, m_state, [this] {
        const auto hidden = [this](const std::optional<QString> &id) {
            if (!id)
                return false;
            const QList<LiveMapAsset> &visible = m_fleetPanel->visibleAssets();
            return std::none_of(visible.cbegin(), visible.cend(),
                                [&id](const LiveMapAsset &asset) { return asset.id() == *id; });
        };
        if (hidden(m_state->selectedId()))
            m_state->_closeDetails();
        if (hidden(m_state->followedId()))
            m_state->_stopFollowing();
    });
    // The details step through the fleet as the panel shows it.
    connect(m_fleetPanel, &FleetPanel::shownOrderChanged, this, [this] { updateDetails(true); });
    connect(m_fleetPanel, &FleetPanel::viewChanged, m_state, &LiveMapScreenState::_viewChanged);
    connect(m_fleetPanel, &FleetPanel::favouritesOnlyRequested, m_state,
            [this](bool on) { m_state->_setFavouritesOnly(on); });
    connect(m_fleetPanel, &FleetPanel::fitRequested, this,
            [this](const QList<MapPosition> &positions) {
                QList<LatLng> points;
                for (const MapPosition &position : positions)
                    points.append({position.latitude, position.longitude});
                // Kept clear of the panels, as every fit is.
                m_canvas->fitPoints(points, geometry().cameraPadding(), kFitMaxZoom);
            });
    m_favouritesAndSearch = new LiveMapFavouritesAndSearch(*this, *m_fleetPanel);
    m_fleetListTimer = new QTimer(this);
    m_fleetListTimer->setSingleShot(true);
    m_fleetListTimer->setInterval(kFleetListInterval);
    connect(m_fleetListTimer, &QTimer::timeout, this, &LiveMapScreen::updateFleetList);

    m_emptyMessage = messageLabel(this, QStringLiteral("map-empty-message"));
    m_tileFailure = messageLabel(this, QStringLiteral("map-tile-failure"));
    m_tileFailure->setText(kTilesFailed);
    m_snack = messageLabel(this, QStringLiteral("map-message"));
    m_snackTimer = new QTimer(this);
    m_snackTimer->setSingleShot(true);
    m_snackTimer->setInterval(kMessageTime);
    connect(m_snackTimer, &QTimer::timeout, m_snack, &QWidget::hide);
    connect(m_state, &LiveMapScreenState::message, this, &LiveMapScreen::_mapMessage);
    m_details = new MapAssetDetailsPanel(this);
    connect(m_details, &MapAssetDetailsPanel::closeRequested, m_state,
            &LiveMapScreenState::_closeDetails);
    connect(m_details, &MapAssetDetailsPanel::previousRequested, m_state,
            [this] { m_state->_adjacentAsset(-1); });
    connect(m_details, &MapAssetDetailsPanel::nextRequested, m_state,
            [this] { m_state->_adjacentAsset(1); });
    connect(m_details, &MapAssetDetailsPanel::followToggled, m_state, [this] {
        if (const std::optional<LiveMapAsset> asset = m_state->selectedAsset())
            m_state->_toggleFollow(*asset);
    });
    connect(m_details, &MapAssetDetailsPanel::sheetDragged, this, [this](int globalY) {
        const double height = std::max(1, this->height());
        const double wanted = (height - mapFromGlobal(QPoint(0, globalY)).y()) / height;
        m_state->setSheetExtent(geometry().sheetExtentFor(wanted));
    });
    connect(m_details, &MapAssetDetailsPanel::favouriteToggled, m_state, [this] {
        if (const std::optional<LiveMapAsset> asset = m_state->selectedAsset())
            m_state->_toggleFavourite(*asset);
    });
    connect(m_details, &MapAssetDetailsPanel::historyRequested, this, [this] {
        if (const std::optional<LiveMapAsset> asset = m_state->selectedAsset())
            _openHistory(*asset);
    });
    connect(m_details, &MapAssetDetailsPanel::tripsRequested, this, [this] {
        const std::optional<LiveMapAsset> asset = m_state->selectedAsset();
        if (!asset)
            return;
        NativeHistoryTabOptions options;
        // A Bluetooth-only asset has no trips: its Bluetooth history opens.
        if (!asset->bluetoothOnly())
            options.initialPanel = HistoryPanelType::tripsAndStops;
        _openHistory(*asset, options);
    });
    connect(m_details, &MapAssetDetailsPanel::directionsRequested, this, [this] {
        const std::optional<LiveMapAsset> asset = m_state->selectedAsset();
        if (const std::optional<MapPosition> position = asset ? asset->mapPosition() : std::nullopt)
            _directionsAt({position->latitude, position->longitude});
    });
    connect(m_details, &MapAssetDetailsPanel::immobilisationRequested, this, [this] {
        const std::optional<LiveMapAsset> asset = m_state->selectedAsset();
        const std::optional<LiveMapImmobilisation> state = m_state->immobilisation();
        if (asset && state && m_options.openImmobilisation)
            m_options.openImmobilisation(*asset, *state);
    });
    connect(m_details, &MapAssetDetailsPanel::openDetailsRequested, this, [this] {
        const auto &open = m_state->inputs().openAssetControlPage;
        if (open && !m_details->assetId().isEmpty())
            open(m_details->assetId());
    });
    installInspector();

    MapAttributionRow::Inputs attribution;
    attribution.hosts = m_options.attributionHosts;
    attribution.openUrl = m_options.openUrl;
    if (!attribution.openUrl)
        attribution.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    attribution.links = [this] {
        const MapBasemapChoice choice
            = m_toolbar ? m_toolbar->basemap().choice() : MapBasemapChoice {};
        return MapAttribution::links(mapProviderName(choice.provider), choice.satellite,
                                     m_map->camera(), m_options.attributionHosts);
    };
    m_attribution = new MapAttributionRow(std::move(attribution), this);
    m_attribution->hide();

    m_listToggle = new QPushButton(this);
    m_listToggle->setObjectName(QStringLiteral("map-list-toggle"));
    connect(m_listToggle, &QPushButton::clicked, m_state,
            [this] { m_state->setFleetListOpen(!m_state->fleetListOpen()); });
    m_listToggle->hide();
    setSlot(LiveMapSlot::fleetPanel, m_fleetPanel);
    setSlot(LiveMapSlot::assetDetails, m_details);
    new MapAssetActionsController(this, m_state->inputs().assetControl);
    applyTheme();
}

void LiveMapScreen::installStateHooks()
{
    LiveMapScreenHooks &hooks = m_state->hooks();
    hooks.claimMapKeys = [this] { _claimMapKeys(); };
    hooks.captureView = [this] { return captureView(); };
    hooks.viewInput = [this] { return viewInput(); };
    hooks.inWorkspaceTab = [this] { return NativeMapTabsScope::maybeOf(this) != nullptr; };
    hooks.publishRequest = [this](const NativeMapTabRequest &request) {
        if (NativeMapTabsScope *scope = NativeMapTabsScope::maybeOf(this))
            scope->updateRequest(request);
    };
    hooks.mapReady = [this] { return mapReady(); };
    hooks.camera = [this]() -> std::optional<MapCamera> {
        if (!mapReady())
            return std::nullopt;
        return m_map->camera();
    };
    hooks.centre = [this](const LatLng &point, double zoom) { centre(point, zoom); };
    hooks.fitAll = [this] { return _fitAll(); };
    hooks.moveCamera = [this](const MapCamera &camera) {
        const QScopedValueRollback moving(m_movingCamera, true);
        m_canvas->moveCamera(camera);
    };
    hooks.fleetCoversMap = [this] { return !geometry().usesSidebar() && m_state->fleetListOpen(); };
    hooks.fleetShown = [this] { return m_state->fleetListOpen() || geometry().sidebarVisible(); };
    hooks.shownOrder = [this] { return m_fleetPanel->shownOrder(); };
    hooks.applyView = [this](const MapViewPreferences &view) {
        m_fleetPanel->applyView(view.fields());
        m_sidebarWidthSetting = view.fields().sidebarWidth;
        m_detailsWidthSetting = view.fields().detailsWidth;
        m_trail->setMinutes(view.fields().trailMinutes);
        layoutStack();
    };
}

void LiveMapScreen::applyTheme()
{
    const CVThemeScope *scope = CVThemeScope::of(this);
    const bool dark = scope ? scope->theme() != CVTheme::light : platformBrightnessIsDark();
    const bool changed = dark != m_dark;
    m_dark = dark;
    m_map->setBackgroundColor(dark ? QColor(0x23, 0x23, 0x23) : QColor(0xe8, 0xed, 0xf0));
    const QString panel = dark ? QStringLiteral("background: rgba(35,35,35,230); color: #f4f6f8;"
                                                "border-radius: 16px;")
                               : QStringLiteral("background: rgba(255,255,255,235); color: #1d2329;"
                                                "border-radius: 16px;");
    for (QWidget *message :
         {static_cast<QWidget *>(m_progress), m_assetsError, static_cast<QWidget *>(m_emptyMessage),
          static_cast<QWidget *>(m_tileFailure), static_cast<QWidget *>(m_snack)})
        message->setStyleSheet(panel);
    m_assetsErrorText->setStyleSheet(QStringLiteral("background: transparent;"));
    m_details->setDark(dark);
    m_listToggle->setStyleSheet(panel + QStringLiteral("padding: 8px 14px;"));
    if (changed) {
        m_basemapFor.reset();
        updateBasemap();
    }
}

void LiveMapScreen::setSlot(LiveMapSlot slot, QWidget *widget)
{
    if (QWidget *old = m_slots.value(slot))
        old->deleteLater();
    m_slots.insert(slot, widget);
    if (widget) {
        widget->setParent(this);
        widget->show();
    }
    layoutStack();
}

QWidget *LiveMapScreen::slot(LiveMapSlot slot) const
{
    return m_slots.value(slot);
}

void LiveMapScreen::addMapLayer(const MapOverlay *layer)
{
    if (!layer || m_mapLayers.contains(layer))
        return;
    m_mapLayers.append(layer);
    restackOverlays();
}

void LiveMapScreen::removeMapLayer(const MapOverlay *layer)
{
    if (m_mapLayers.removeOne(layer)) {
        m_map->removeOverlay(layer);
        m_map->update();
    }
}

void LiveMapScreen::restackOverlays()
{
    // The fleet's markers stay above every other map layer.
    const MapOverlay *markers = &m_canvas->markerLayer();
    m_map->removeOverlay(markers);
    for (const MapOverlay *layer : std::as_const(m_mapLayers)) {
        m_map->removeOverlay(layer);
        m_map->addOverlay(layer);
    }
    m_map->addOverlay(markers);
    m_map->update();
}

void LiveMapScreen::_mapMessage(const QString &text)
{
    m_snack->setText(text);
    m_snack->show();
    m_snack->raise();
    m_snackTimer->start();
    layoutStack();
}

bool LiveMapScreen::_openHistory(const LiveMapAsset &asset, NativeHistoryTabOptions options,
                                 const std::optional<QDateTime> &time)
{
    if (!m_state->active())
        return false;
    options.darkMap = m_dark;
    // The history shows the asset in the client the map shows it in.
    std::optional<QString> client = m_fleetPanel->scope().assetClient(asset);
    if (!client)
        client = asset.clientId();
    const NativeHistoryTabsScope *tabs = NativeHistoryTabsScope::maybeOf(this);
    try {
        const NativeHistoryTabRequest request = MapAssetActions::historyRequest(
            asset, client, std::move(options), time, QDateTime::currentDateTime());
        if (tabs && tabs->open(request))
            return true;
    } catch (const AppException &error) {
        // A slot's failure is said, never thrown on.
        _mapMessage(error.message());
        return false;
    }
    _mapMessage(QStringLiteral("Location history is not available here."));
    return false;
}

void LiveMapScreen::_directionsAt(const LatLng &point)
{
    const QUrl url
        = MapAssetActions::directionsUrl(m_options.directionsHost, point.latitude, point.longitude);
    const bool opened = m_options.openUrl ? m_options.openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        _mapMessage(QStringLiteral("Could not open directions."));
}

QString LiveMapScreen::shownMessage() const
{
    QStringList texts;
    if (m_progress->isVisible())
        texts.append(m_progress->text());
    if (m_assetsError->isVisible())
        texts.append(m_assetsErrorText->text());
    if (m_emptyMessage->isVisible())
        texts.append(m_emptyMessage->text());
    if (m_tileFailure->isVisible())
        texts.append(m_tileFailure->text());
    if (m_snack->isVisible())
        texts.append(m_snack->text());
    return texts.join(u'\n');
}

void LiveMapScreen::_claimMapKeys(bool clicked)
{
    if (!m_state->active() || m_map->hasFocus() || !m_map->isVisible())
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (clicked || !focus || focus->isAncestorOf(m_map))
        m_map->setFocus(Qt::OtherFocusReason);
}

bool LiveMapScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_map && event->type() == QEvent::MouseButtonRelease)
        _claimMapKeys(true);
    return QWidget::eventFilter(watched, event);
}

void LiveMapScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncVisibility();
    m_state->_scheduleCameraStep();
}

void LiveMapScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncVisibility();
}

void LiveMapScreen::syncVisibility()
{
    // A minimised window keeps its widgets visible: the app's life cycle
    // covers that case.
    m_state->didChangeDependencies(isVisible());
}

void LiveMapScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutStack();
    m_state->_scheduleCameraStep();
}

void LiveMapScreen::updateBasemap()
{
    const std::optional<LiveMapBootstrap> &bootstrap = m_state->data().bootstrap();
    if (!bootstrap) {
        // An empty box stands in for the map until the platform's map
        // configuration is in.
        m_canvas->hide();
        return;
    }
    m_canvas->show();
    // Apple and Google draw beneath the map's layers, with its tiles off.
    if (basemaps() && !basemaps()->show(*bootstrap)) {
        m_basemapFor.reset();
        return;
    }
    const QString style = m_toolbar ? mapboxTileStyle(m_toolbar->basemap().choice(), m_dark)
        : m_dark                    ? QStringLiteral("dark-v11")
                                    : QStringLiteral("streets-v12");
    if (m_basemapFor == bootstrap && m_basemapStyle == style)
        return;
    m_basemapFor = bootstrap;
    m_basemapStyle = style;
    m_map->setBasemap(m_options.basemap(style, *bootstrap));
}

void LiveMapScreen::updateMarkers()
{
    // Planning 20,000 markers is the costly part: only a new fleet, or
    // statuses gone stale with time, plans them again.
    const quint64 revision = m_state->shownRevision();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_markersRevision == revision && m_markersPlannedAt.isValid()
        && m_markersPlannedAt.secsTo(now) < kMarkerAgeing.count())
        return;
    m_markersRevision = revision;
    m_markersPlannedAt = now;
    // The fleet panel's filters narrow the map as they narrow the list.
    m_canvas->setAssets(m_fleetPanel->mapAssets(m_state->shownAssets()), std::nullopt, now);
    m_canvas->setFlashOn(m_state->blinkOn().value());
    m_state->_syncBlinkTimer(m_canvas->anyBlinking());
    m_fleetPanel->list()->setBlinkOn(m_state->blinkOn().value());
    if (m_fleetListRevision != revision && !m_fleetListTimer->isActive())
        m_fleetListTimer->start(m_fleetListRevision ? kFleetListInterval
                                                    : std::chrono::milliseconds(0));
    Q_EMIT markersChanged();
}

void LiveMapScreen::updateFleetList()
{
    const LiveMapController &data = m_state->data();
    m_fleetListRevision = m_state->shownRevision();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // While the favourites of every client show, the panel lists them.
    m_fleetPanel->setFavourites(m_state->favouriteEntries(), m_state->favouritesOnly());
    m_fleetPanel->setFleet(data, now);
    updateFreshness();
}

void LiveMapScreen::updateFreshness()
{
    const LiveMapController &data = m_state->data();
    FleetFreshnessInputs freshness;
    freshness.accent = CV::tokens(this).accent;
    if (m_state->allClientFavourites()) {
        // The favourites are refreshed by their own controller, not the
        // (paused) live fleet.
        const MapFavouritesController &favourites = m_state->allFavourites();
        freshness.mode = FleetSourceMode::allClientsFavourites;
        freshness.updatedAt = favourites.lastRefreshed();
        freshness.loading = favourites.loading();
        freshness.hasError = favourites.error().has_value();
    } else {
        freshness.mode = data.allClients() ? FleetSourceMode::allClients
            : data.searchClientId()        ? FleetSourceMode::searchClient
                                           : FleetSourceMode::client;
        freshness.updatedAt = data.updatedAt();
        freshness.connected = data.live();
        freshness.loading = data.loading();
        freshness.hasError = data.errorMessage().has_value();
    }
    m_fleetPanel->freshnessStrip()->setContent(
        FleetFreshness::strip(freshness, QDateTime::currentDateTimeUtc()));
}

void LiveMapScreen::updateSelection()
{
    const std::optional<QString> &selected = m_state->selectedId();
    const std::optional<QString> &followed = m_state->followedId();
    if (selected != m_shownSelectedId || followed != m_shownFollowedId) {
        m_shownSelectedId = selected;
        m_shownFollowedId = followed;
        m_canvas->setSelection(selected, followed, {});
        m_fleetPanel->setOpenAssetId(selected);
    }
    if (!m_detailsContent || m_detailsContent->asset.id() != selected) {
        updateDetails(true);
        return;
    }
    // The stream changes a few records of thousands at each tick: the
    // details stay as they are while the open asset's record, what is known
    // of it besides and the heard tags are as they were. Their ages move on
    // with the screen's age tick.
    const std::optional<LiveMapAsset> asset = m_state->selectedAsset();
    if (!asset) {
        m_detailsContent.reset();
        return;
    }
    MapAssetDetailsContent facts = *m_detailsContent;
    readDetailsFacts(facts, *asset);
    if (facts.sameFactsAs(*m_detailsContent)
        && m_detailsBeacons == m_state->data().beaconRevision())
        return;
    updateDetails(false);
}

void LiveMapScreen::readDetailsFacts(MapAssetDetailsContent &content,
                                     const LiveMapAsset &asset) const
{
    content.asset = asset;
    content.followed = m_state->followedId() == asset.id();
    content.sidebarLayout = geometry().usesSidebar();
    content.favourite = m_state->isFavourite(asset);
    content.canEditFavourite = m_state->canEditFavourite(asset);
    content.historyTabs = NativeHistoryTabsScope::maybeOf(this) != nullptr;
    const std::optional<LiveMapImmobilisation> immobilisation = m_state->immobilisation();
    content.immobilisation = m_options.openImmobilisation && immobilisation
        && (immobilisation->canImmobilise() || immobilisation->canMobilise());
    // Where the fleet mixes clients, each asset says whose it is.
    content.clientName.reset();
    if (m_state->allClientFavourites() || m_state->data().allClients())
        content.clientName = m_fleetPanel->scope().assetClientName(asset);
    readInspectorFacts(content, asset);
}

void LiveMapScreen::updateDetails(bool navigation, bool clock)
{
    const std::optional<LiveMapAsset> asset = m_state->selectedAsset();
    if (!asset) {
        m_detailsContent.reset();
        return;
    }
    const bool sameAsset = m_detailsContent && m_detailsContent->asset.id() == asset->id();
    MapAssetDetailsContent content
        = sameAsset ? *m_detailsContent : MapAssetDetailsContent {.asset = *asset};
    if (navigation || !sameAsset)
        content.setNavigation(MapAssetNavigation(m_state->navigationAssets(), asset->id()));
    readDetailsFacts(content, *asset);
    m_detailsBeacons = m_state->data().beaconRevision();
    content.detectedAssets = m_state->data().heardBy(asset->id());
    // The ages are read again for a new record and with the age tick; any
    // other change leaves them as they were.
    if (clock || !sameAsset || !content.asset.sharesDataWith(m_detailsContent->asset))
        content.now = QDateTime::currentDateTimeUtc();
    m_inspectorSupports->fill(content, *asset);
    m_detailsContent = content;
    m_details->setContent(*m_detailsContent);
}

std::optional<MapViewCaptureInput> LiveMapScreen::viewInput() const
{
    MapViewCaptureInput input;
    m_fleetPanel->captureView(input.state);
    input.state.sidebarWidth = m_sidebarWidthSetting;
    input.state.detailsWidth = m_detailsWidthSetting;
    input.state.clientId = m_state->data().chosenClientId();
    input.state.favouritesOnly = m_state->favouritesOnly();
    input.state.trailMinutes = m_trail->minutes();
    input.allClientFavourites = m_state->allClientFavourites();
    input.favouritesBaseView = m_state->favouritesBaseView();
    if (mapReady())
        input.camera = m_map->camera();
    return input;
}

std::optional<MapViewPreferences> LiveMapScreen::captureView() const
{
    if (!mapReady())
        return std::nullopt;
    return MapViewCapture::capture(*viewInput());
}

bool LiveMapScreen::mapReady() const
{
    return m_map->isVisible() && m_map->width() > 0 && m_map->height() > 0;
}

void LiveMapScreen::centre(const LatLng &point, double zoom)
{
    const MapCameraFit fit(QSizeF(m_map->size()), geometry().cameraPadding());
    if (const std::optional<MapCamera> camera = fit.centre(point, zoom)) {
        const QScopedValueRollback moving(m_movingCamera, true);
        m_canvas->moveCamera(*camera);
    }
}

bool LiveMapScreen::_fitAll()
{
    if (!mapReady())
        return false;
    const MapCameraFit fit(QSizeF(m_map->size()), geometry().cameraPadding());
    const std::optional<MapCamera> camera = fit.fitAll(m_state->shownAssets());
    if (!camera)
        return false;
    const QScopedValueRollback moving(m_movingCamera, true);
    m_canvas->moveCamera(*camera);
    return true;
}

QWidget *LiveMapScreen::fleetPanel() const
{
    return m_fleetPanel;
}

MapPanelGeometry LiveMapScreen::geometry() const
{
    MapPanelGeometryInputs inputs;
    inputs.screen = QSizeF(size());
    inputs.lastLayoutSize = QSizeF(size());
    inputs.assetSelected = m_state->selectedAsset().has_value();
    inputs.assetFollowed = m_state->followedId().has_value();
    inputs.fleetListOpen = m_state->fleetListOpen();
    inputs.sheetExtent = m_state->sheetExtent();
    inputs.sidebarCollapsed = m_state->sidebarCollapsed();
    inputs.sidebarWidthSetting = m_sidebarWidthSetting;
    inputs.detailsWidthSetting = m_detailsWidthSetting;
    const QWidget *header = m_slots.value(LiveMapSlot::headerToolbar);
    inputs.headerBottom = header && header->isVisible() ? header->geometry().bottom() + 1 : 0;
    inputs.bootstrapLoaded = m_state->data().bootstrap().has_value();
    if (m_fleetPanel->isVisible())
        inputs.panels.fleet = QRectF(m_fleetPanel->geometry());
    if (m_details->isVisible())
        inputs.panels.details = QRectF(m_details->geometry());
    if (const QWidget *chrome = m_slots.value(LiveMapSlot::mapChrome);
        chrome && chrome->isVisible())
        inputs.panels.controls = QRectF(chrome->geometry());
    if (m_floatingPanels)
        m_floatingPanels->fillGeometryInputs(inputs);
    return MapPanelGeometry(std::move(inputs));
}

void LiveMapScreen::scheduleBackPublish()
{
    if (m_backPublishScheduled || !NativeWorkspaceTabScope::maybeOf(this))
        return;
    m_backPublishScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_backPublishScheduled = false;
        publishBackAction();
    });
}

void LiveMapScreen::publishBackAction()
{
    NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(this);
    if (!scope)
        return;
    const std::optional<QString> label
        = m_state->active() ? m_state->_localBackLabel() : std::nullopt;
    if (m_publishedBackLabel == label)
        return;
    m_publishedBackLabel = label;
    if (!label) {
        scope->registerBackAction(std::nullopt);
        return;
    }
    QPointer<LiveMapScreenState> state(m_state);
    NativeWorkspaceBackAction action;
    action.label = *label;
    action.persistent = !m_toolbar || m_toolbar->_persistentLocalBackLabel().has_value();
    action.handler = std::make_shared<const std::function<QCoro::Task<bool>()>>(
        [state]() -> QCoro::Task<bool> {
            if (!state)
                return notHandled();
            return state->_handleLocalBack();
        });
    scope->registerBackAction(action);
}

void LiveMapScreen::layoutStack()
{
    const QRect area = rect();
    m_canvas->setGeometry(area);
    int headerBottom = 0;
    // A header hidden while the tab docks the toolbar takes no room.
    if (QWidget *header = m_slots.value(LiveMapSlot::headerToolbar);
        header && !header->isHidden()) {
        const QSize size = header->sizeHint();
        header->setGeometry(kEdge, 8, std::min(size.width(), area.width() - 2 * kEdge),
                            size.height());
        headerBottom = header->geometry().bottom() + 1;
    }
    const int top = headerBottom + 8;
    const MapPanelGeometry layout = geometry();
    const bool sidebar = layout.usesSidebar();
    const bool listCoversMap = !sidebar && m_state->fleetListOpen();
    const bool selected = m_state->selectedAsset().has_value();
    const bool detailsShown = selected && !listCoversMap;
    // The narrow layout's details sheet, from the bottom up.
    const int sheetHeight
        = detailsShown && !sidebar ? int(area.height() * m_state->sheetExtent()) : 0;
    // On the sidebar layout a fleet list or details panel held in a
    // floating frame is the frame's to place: placing it here as well would
    // move it away and back on every pass, repainting the whole panel.
    const auto framed = [this, sidebar](const QWidget *widget) {
        return sidebar && widget->parentWidget() != this;
    };
    if (QWidget *fleet = m_slots.value(LiveMapSlot::fleetPanel)) {
        if (framed(fleet)) {
            // Placed by its frame.
        } else if (sidebar) {
            fleet->setGeometry(kEdge, top, int(layout.sidebarWidth()), area.height() - top - kEdge);
        } else {
            fleet->setGeometry(0, top, area.width(), area.height() - top);
        }
        fleet->setVisible(sidebar ? layout.sidebarVisible() : listCoversMap);
    }
    if (QWidget *details = m_slots.value(LiveMapSlot::assetDetails)) {
        if (framed(details)) {
            // Placed by its frame.
        } else if (sidebar) {
            const int width = int(layout.detailsWidth());
            details->setGeometry(area.width() - kEdge - width, top, width,
                                 area.height() - top - kEdge);
        } else {
            details->setGeometry(0, area.height() - sheetHeight, area.width(), sheetHeight);
        }
        details->setVisible(detailsShown);
    }
    if (m_floatingPanels)
        m_floatingPanels->layout(layout);
    if (QWidget *panels = m_slots.value(LiveMapSlot::floatingPanels))
        panels->setGeometry(area);
    if (QWidget *chrome = m_slots.value(LiveMapSlot::mapChrome)) {
        const QSize size = chrome->sizeHint();
        chrome->setGeometry(area.width() - kEdge - size.width(),
                            area.height() - kEdge - size.height(), size.width(), size.height());
    }
    // Mapbox's mark stays beside the sidebar and above the details sheet.
    const bool attribution = m_state->data().bootstrap().has_value() && !listCoversMap;
    m_attribution->setVisible(attribution);
    if (attribution) {
        const int inset = sheetHeight > 0 ? 0 : kAttributionInset;
        const int bottom = sheetHeight > 0 ? sheetHeight + 8 : 4;
        // Floating panels may be anywhere: they move the mark clear of them.
        // The mark keeps its left until then, as moving it away and back
        // would repaint it and the map under it on every pass.
        const bool floating = m_floatingPanels && sidebar;
        m_attribution->move(floating ? m_attribution->x() : int(layout.sidebarInset()) + 12 + inset,
                            area.height() - bottom - m_attribution->height());
        if (floating)
            m_floatingPanels->placeAttribution();
    }
    // Over the open fleet list its own header's close button leads back.
    m_listToggle->setVisible(!sidebar && m_state->data().bootstrap().has_value() && !listCoversMap);
    if (m_listToggle->isVisibleTo(this)) {
        m_listToggle->setText(m_state->fleetListOpen() ? QStringLiteral("Map")
                                                       : QStringLiteral("Assets"));
        m_listToggle->adjustSize();
        m_listToggle->move(area.width() - kEdge - m_listToggle->width(), top);
    }

    const LiveMapController &data = m_state->data();
    const bool loading = data.loading();
    m_progress->setVisible(loading);
    const bool failed = data.errorMessage().has_value() && !loading;
    if (failed) {
        QString text = *data.errorMessage();
        if (!data.assets().isEmpty())
            text += u'\n' + kOutOfDate;
        m_assetsErrorText->setText(text);
    }
    m_retry->setEnabled(!loading);
    m_assetsError->setVisible(failed);
    const bool anyPositioned
        = std::any_of(data.assets().cbegin(), data.assets().cend(),
                      [](const LiveMapAsset &a) { return a.hasMapPosition(); });
    const bool noPositions = !loading && !failed && !data.assets().isEmpty() && !anyPositioned;
    m_emptyMessage->setText(kNoPositions);
    m_emptyMessage->setVisible(noPositions);
    m_tileFailure->setVisible(m_state->tilesFailed());

    // Bottom to top: map, floating panel frames, fleet panel, floating
    // panels, chrome, details, header, then the status messages. Raised
    // only when out of that order: a raise repaints the widget and all it
    // covers, and this runs on every change of the live fleet.
    QList<QWidget *> stack = m_floatingPanels ? m_floatingPanels->stackOrder() : QList<QWidget *>();
    stack.append(m_attribution);
    for (LiveMapSlot slot :
         {LiveMapSlot::fleetPanel, LiveMapSlot::floatingPanels, LiveMapSlot::mapChrome,
          LiveMapSlot::assetDetails, LiveMapSlot::headerToolbar})
        stack.append(m_slots.value(slot));
    stack.append(m_listToggle);
    if (m_snack->isVisibleTo(this)) {
        placeCentred(m_snack, area, 0);
        m_snack->move(m_snack->x(), area.height() - kEdge - 20 - m_snack->height());
        stack.append(m_snack);
    }
    int messageTop = top;
    for (QWidget *message :
         {static_cast<QWidget *>(m_progress), m_assetsError, static_cast<QWidget *>(m_emptyMessage),
          static_cast<QWidget *>(m_tileFailure)}) {
        if (!message->isVisibleTo(this))
            continue;
        placeCentred(message, area, messageTop);
        stack.append(message);
        messageTop = message->geometry().bottom() + 8;
    }
    raiseInOrder(stack);
    if (LiveMapBasemapController *basemap = basemaps())
        basemap->layout(layout, sheetHeight);
}
