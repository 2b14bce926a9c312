/*
 * Builds the live map screen from the canvas, the fleet panel, the asset details and the message
 * labels, and ties them to LiveMapScreenState. What the user does in the widgets goes to the
 * state; its changed signal then brings basemap, markers, selection and layout up to date and
 * queues the back action. The constructor's order matters: the state and the tile provider come
 * before build(), and the toolbar, tools and floating panels after it. The destructor disposes of
 * the state first, because its hooks and listeners reach into the other parts.
 */
#include "app/live_map/screen/live_map_screen.h"

#include "app/live_map/screen/live_map_bluetooth.h"

#include "app/config/config.h"
#include "app/desktop/app_lifecycle.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/actions/map_asset_actions_controller.h"
#include "app/live_map/basemaps/live_map_basemap_controller.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_favourites_and_search.h"
#include "app/live_map/screen/live_map_screen_p.h"
#include "app/live_map/screen/map_asset_inspector_supports.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/view/map_asset_actions.h"
#include "app/map_engines/native_map_metrics.h"
#include "app/map_engines/tiles/disk_cached_tile_provider.h"
#include "app/map_engines/tiles/map_tile_client.h"
#include "app/map_engines/tiles/retained_tile_provider.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_scopes.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/navigator.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr auto kMessageTime = std::chrono::seconds(4);
// Also the lower end of the map's zoom range in build(), so raising it would limit the user's own
// zooming as well.
constexpr double kFitMinZoom = 1;
// Where the camera stands until the first fit places it.
const LatLng kInitialCentre {-25, 134};
constexpr double kInitialZoom = 4;

const QString kTilesFailed
    = QStringLiteral("Map tiles could not load. Check your connection and try Refresh.");

QLabel *messageLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Platform text is shown as it stands, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(10);
    // A label starts hidden, so one inside another widget needs its own show(), as build() does
    // for the error text. Otherwise it would stay hidden when its parent appears.
    label->hide();
    return label;
}

// Gives the back handler, which is a plain function returning a task, an answer of "not taken"
// once the state is gone.
QCoro::Task<bool> notHandled()
{
    co_return false;
}

} // namespace

// Only the scheme, host and port of the endpoint count: its path, query and fragment are dropped,
// so an endpoint ending in /x?y=1 gives the same template as one without. The {z}, {x} and {y}
// marks stay in the text for the tile layer to fill. The token is percent-encoded, since a "+" or
// "&" in it would otherwise change the query; a "+" goes out as %2B.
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
    // The default reads m_inspectorSupports when the sheet is asked for, not here, where build()
    // has not run yet.
    if (!m_options.openImmobilisation) {
        // The details' own immobilisation sheet.
        m_options.openImmobilisation
            = [this](const LiveMapAsset &asset, const LiveMapImmobilisation &state) {
                  m_inspectorSupports->_openImmobilisation(asset, state);
              };
    }
    // Read before the next statement moves the inputs into the state. Without an API the origin is
    // an empty URL.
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
    // The client is shared with the tile provider and may outlive the state, so its failure
    // callback holds the state by a guarded pointer.
    QPointer<LiveMapScreenState> state(m_state);
    m_tileClient = std::make_shared<MapTileClient>(
        [state] {
            if (state)
                state->_reportTileFailure();
        },
        m_httpClient);
    // The leading slash makes the path replace whatever path the origin has, rather than being
    // appended to it.
    const QHash<QByteArray, QByteArray> headers {
        {QByteArrayLiteral("Referer"), origin.resolved(QUrl(QStringLiteral("/map/"))).toEncoded()}};
    _tiles = new DiskCachedTileProvider(headers, m_tileClient, m_options.tileCacheParent, this);

    // build() hands the state to the fleet panel and the connections, and the tile provider to the
    // basemap, so both must exist by now.
    build();
    // Through these hooks the page's own steps back become part of the state's. With no page
    // around the screen there is no label, and nothing is taken.
    m_state->hooks().pageBackLabel = [this]() -> std::optional<QString> {
        return m_page ? m_page->localBackLabel() : std::nullopt;
    };
    m_state->hooks().takePageBack = [this] { return m_page && m_page->takeLocalBack(); };
    connect(m_state, &LiveMapScreenState::changed, this, [this] {
        updateBasemap();
        updateMarkers();
        updateSelection();
        // Stars are read as rows paint.
        if (m_shownStars != m_state->starsRevision()) {
            m_shownStars = m_state->starsRevision();
            m_fleetPanel->list()->view()->viewport()->update();
        }
        layoutAfterFleetChange();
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
    // The signal reports only later changes, so the present value is passed on by hand. Without
    // this the state would not learn of an app that is already in the background.
    m_state->didChangeAppLifecycleState(AppLifecycle::instance().resumed());
    new CVThemeDependency(this, [this] { applyTheme(); });
    installStateHooks();
    // Made after build(), so code that build() sets up, such as the attribution's links, has to
    // allow for a missing toolbar.
    m_toolbar = new MapToolbarController(this);
    if (NativeMapDensityScope *density = NativeMapDensityScope::find(this))
        connect(density, &NativeMapDensityScope::changed, this, &LiveMapScreen::applyDensity);
    applyDensity();
    new LiveMapBasemapController(*this);
    m_tools = new LiveMapTools(*this);
    installWiring();
    installScopeWiring();
    m_bluetooth = new LiveMapBluetooth(*this,
                                       m_options.mapboxApiHost.isEmpty()
                                           ? CorvessenConfig::fromBuild().mapboxApiHost()
                                           : m_options.mapboxApiHost);
    m_floatingPanels = new LiveMapFloatingPanels(*this);
    // A dialog or field letting go of the focus gives it back to the map.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus that rests nowhere, or on a container around the map, counts as free. A field, a
        // list or the map itself having it ends the matter here.
        if (now && !now->isAncestorOf(m_map))
            return;
        // The claim waits for the event loop, so that it does not move the focus from inside a
        // change of focus. It looks at the focus again, since another widget may have taken it by
        // then.
        QTimer::singleShot(0, this, [this] { _claimMapKeys(); });
    });
}

LiveMapScreen::~LiveMapScreen()
{
    // From here on scheduleBackPublish() queues nothing, whatever the teardown below sets off.
    m_closing = true;
    // The state goes first, while the parts its hooks reach still exist.
    m_state->dispose();
    // Deleted by hand while the screen it was given is still whole. QWidget's destructor deletes
    // the remaining children only after this class's members are gone.
    delete m_bluetooth;
    // The details panel hides as it goes, after this screen is gone: the
    // inspector supports, which read the screen, stop watching it first.
    if (m_details && m_inspectorSupports)
        m_details->removeEventFilter(m_inspectorSupports);
    for (const MapOverlay *layer : std::as_const(m_mapLayers))
        m_map->removeOverlay(layer);
    // The provider ends before the client it loads through is closed.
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
    // The basemap takes ownership of its provider, so it gets a wrapper of its own. The shared
    // provider inside stays with the screen and is disposed of once, in the destructor.
    m_map->basemap().setProvider(std::make_unique<RetainedTileProvider>(_tiles.data()));
    m_canvas->hide();
    // The map shortcuts' focus: never reached by tabbing.
    m_map->setFocusPolicy(Qt::ClickFocus);
    // Lets eventFilter() see the mouse releases on the map, which is how a click brings the focus
    // back to it.
    m_map->installEventFilter(this);
    // The canvas plans its markers again itself. The screen's own camera
    // moves are a new view once the first fit has placed the camera; any
    // other move is the user's, which places it and stops following.
    LiveMapCanvasCallbacks callbacks;
    callbacks.select = [this](const LiveMapAsset &asset) { m_state->_select(asset); };
    callbacks.cameraMoved = [this](bool) {
        // There are three cases: a move that is not the screen's own goes to the state as the
        // user's, the screen's own move after the first fit as a changed view, and its own move
        // before that not at all. markersChanged goes out in all three.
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
        // Without an id there is nothing to hide, so the answer is false. With the followed asset
        // "a7" and the visible assets "a1" and "a7" it is false too; once the filter leaves only
        // "a1" it is true.
        const auto hidden = [this](const std::optional<QString> &id) {
            if (!id)
                return false;
            const QList<LiveMapAsset> &visible = m_fleetPanel->visibleAssets();
            return std::none_of(visible.cbegin(), visible.cend(),
                                [&id](const LiveMapAsset &asset) { return asset.id() == *id; });
        };
        // The two ids are tested apart: an asset that is both open and followed loses both, and
        // one that is only followed leaves the details as they are.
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
    // The favourites' status and the account search's context; the screen owns it.
    new LiveMapFavouritesAndSearch(*this, *m_fleetPanel);
    // A single-shot timer runs updateFleetList() once for each time it is started and then rests,
    // so it costs nothing while the fleet is still.
    m_fleetListTimer = new QTimer(this);
    m_fleetListTimer->setSingleShot(true);
    m_fleetListTimer->setInterval(LiveMapScreenPrivate::kFleetListInterval);
    connect(m_fleetListTimer, &QTimer::timeout, this, &LiveMapScreen::updateFleetList);

    m_emptyMessage = messageLabel(this, QStringLiteral("map-empty-message"));
    m_tileFailure = messageLabel(this, QStringLiteral("map-tile-failure"));
    m_tileFailure->setText(kTilesFailed);
    m_snack = messageLabel(this, QStringLiteral("map-message"));
    m_snackTimer = new QTimer(this);
    m_snackTimer->setSingleShot(true);
    // Starting a running timer begins the four seconds anew, so a restart for a newer message does
    // not cut it short with the time left from the older one.
    m_snackTimer->setInterval(kMessageTime);
    connect(m_snackTimer, &QTimer::timeout, m_snack, &QWidget::hide);
    connect(m_state, &LiveMapScreenState::message, this, &LiveMapScreen::_mapMessage);
    // A refresh loads the basemap's tiles again, failed ones at once.
    connect(m_state, &LiveMapScreenState::refreshed, m_map, &TileMapWidget::reloadBasemap);
    // After the event: names are forgotten when the screen hides, which may
    // be its window's tear-down, and the list makes new rows for them.
    connect(m_state, &LiveMapScreenState::categoryNamesChanged, this,
            &LiveMapScreen::updateFleetList, Qt::QueuedConnection);
    m_details = new MapAssetDetailsPanel(this);
    connect(m_details, &MapAssetDetailsPanel::closeRequested, m_state,
            &LiveMapScreenState::_closeDetails);
    connect(m_details, &MapAssetDetailsPanel::previousRequested, m_state,
            [this] { m_state->_adjacentAsset(-1); });
    connect(m_details, &MapAssetDetailsPanel::nextRequested, m_state,
            [this] { m_state->_adjacentAsset(1); });
    // This handler and those below read the selected asset when the signal arrives instead of
    // keeping one. If the selection has ended by then, the request does nothing.
    connect(m_details, &MapAssetDetailsPanel::followToggled, m_state, [this] {
        if (const std::optional<LiveMapAsset> asset = m_state->selectedAsset())
            m_state->_toggleFollow(*asset);
    });
    connect(m_details, &MapAssetDetailsPanel::sheetDragged, this, [this](int globalY) {
        const double height = std::max(1, this->height());
        // Turns the pointer's place into the share of the screen's height that lies below it. At a
        // height of 800 and a pointer at 600 from the top, the share is (800 - 600) / 800 = 0.25;
        // geometry() then turns that into the extent. The floor of 1 on the height keeps a screen
        // without height from dividing by zero.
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
        // An asset without a map position gives no directions, and no message either.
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
    // Worked out each time the links are asked for, from the basemap chosen and the camera's place
    // at that moment. Until the toolbar exists, a default choice stands in.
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
    // Comes last, since it styles the labels, the details and the list toggle made above and uses
    // them without testing for null.
    applyTheme();
}

void LiveMapScreen::applyTheme()
{
    const CVThemeScope *scope = CVThemeScope::of(this);
    // Every theme but light counts as dark. Without a theme scope above the screen, the platform's
    // brightness decides.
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
    // A style sheet without a selector also applies to child widgets. Without this line the text
    // would paint the panel's half-clear background a second time over its parent's.
    m_assetsErrorText->setStyleSheet(QStringLiteral("background: transparent;"));
    m_details->setDark(dark);
    m_listToggle->setStyleSheet(panel + QStringLiteral("padding: 8px 14px;"));
    // The overlays draw in the theme's accent.
    updateOverlayState();
    // The basemap is touched only when light and dark swap; going from one dark theme to another
    // leaves it alone. Clearing m_basemapFor first forgets which basemap was set last.
    if (changed) {
        m_basemapFor.reset();
        updateBasemap();
    }
}

void LiveMapScreen::applyDensity()
{
    const int size = NativeMapMetrics::of(this, false).controlExtent();
    m_details->setButtonSize(size);
    if (FleetPanelHeader *header = m_fleetPanel->header())
        header->setButtonSize(size);
    updateDetails(false);
}

// Puts a widget in a slot and makes it a child of the screen; null empties the slot. The one
// before it is always scheduled for deletion, so a caller must not pass the widget that is already
// there. Deletion waits for the event loop, which lets a widget be replaced from within one of its
// own signals.
void LiveMapScreen::setSlot(LiveMapSlot slot, QWidget *widget)
{
    if (QWidget *old = m_slots.value(slot))
        old->deleteLater();
    m_slots.insert(slot, widget);
    if (widget) {
        widget->setParent(this);
        // setParent() hides a widget, so it has to be shown again even if it was visible before.
        widget->show();
    }
    layoutStack();
}

QWidget *LiveMapScreen::slot(LiveMapSlot slot) const
{
    return m_slots.value(slot);
}

// Null and a layer added before are ignored. Only the pointer is kept and nothing here deletes the
// layer, so it stays its maker's to delete, after removeMapLayer().
void LiveMapScreen::addMapLayer(const MapOverlay *layer)
{
    if (!layer || m_mapLayers.contains(layer))
        return;
    m_mapLayers.append(layer);
    restackOverlays();
}

void LiveMapScreen::addTopMapLayer(const MapOverlay *layer)
{
    if (!layer || m_topLayers.contains(layer))
        return;
    m_topLayers.append(layer);
    restackOverlays();
}

void LiveMapScreen::removeMapLayer(const MapOverlay *layer)
{
    if (m_mapLayers.removeOne(layer) || m_topLayers.removeOne(layer)) {
        m_map->removeOverlay(layer);
        m_map->update();
    }
}

// Takes the listed overlays off and adds them again, because a layer added later lies higher. With
// map layers A and B and top layer T, the order from the bottom is A, B, markers, T. Within each
// list the order of adding is kept.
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
    for (const MapOverlay *layer : std::as_const(m_topLayers)) {
        m_map->removeOverlay(layer);
        m_map->addOverlay(layer);
    }
    m_map->update();
}

// Tries the workspace's history tabs first and a page pushed over the screen second, and says so
// when neither takes the request. The result is true only if one of them opened. An inactive
// screen returns false without a message.
bool LiveMapScreen::_openHistory(const LiveMapAsset &asset, NativeHistoryTabOptions options,
                                 const std::optional<QDateTime> &time)
{
    if (!m_state->active())
        return false;
    // Set here whatever the caller passed, so that the history's map matches this one.
    options.darkMap = m_dark;
    // The history shows the asset in the client the map shows it in.
    std::optional<QString> client = m_fleetPanel->scope().assetClient(asset);
    if (!client)
        client = asset.clientId();
    const NativeHistoryTabsScope *tabs = NativeHistoryTabsScope::maybeOf(this);
    // Covers the making of the request as well as both ways of opening it, so a failure in any of
    // them ends as a message on the map.
    try {
        const NativeHistoryTabRequest request = MapAssetActions::historyRequest(
            asset, client, std::move(options), time, QDateTime::currentDateTime());
        if (tabs && tabs->open(request))
            return true;
        if (_pushHistoryPage(request))
            return true;
    } catch (const AppException &error) {
        // A slot's failure is said, never thrown on.
        _mapMessage(error.message());
        return false;
    }
    _mapMessage(QStringLiteral("Location history is not available here."));
    return false;
}

bool LiveMapScreen::_pushHistoryPage(const NativeHistoryTabRequest &request)
{
    const HistoryPageBuilder &build = m_state->inputs().historyPage;
    Navigator *navigator = Navigator::of(this, true);
    // Without a page builder in the inputs, or a navigator around the screen, there is nothing to
    // push; _openHistory() then shows its message.
    if (!build || !navigator)
        return false;
    return navigator->pushClosablePage(
        QStringLiteral("/history"),
        [&](std::function<void()> close) { return build(request, std::move(close)); });
}

void LiveMapScreen::_directionsAt(const LatLng &point)
{
    const QUrl url
        = MapAssetActions::directionsUrl(m_options.directionsHost, point.latitude, point.longitude);
    // An opener handed in with the options takes the place of the desktop's. Both answer whether
    // the link was opened, and only a false one leads to the message.
    const bool opened = m_options.openUrl ? m_options.openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        _mapMessage(QStringLiteral("Could not open directions."));
}

void LiveMapScreen::_claimMapKeys(bool clicked)
{
    if (!m_state->active() || m_map->hasFocus() || !m_map->isVisible())
        return;
    const QWidget *focus = QApplication::focusWidget();
    // A click on the map takes the focus from anything. Without one, the map takes it only when it
    // is free: with the cursor in the search field, the call queued by a change of focus leaves it
    // there, while a click on the map moves it.
    if (clicked || !focus || focus->isAncestorOf(m_map))
        m_map->setFocus(Qt::OtherFocusReason);
}

bool LiveMapScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_map && event->type() == QEvent::MouseButtonRelease)
        _claimMapKeys(true);
    // The release is not consumed: the base filter returns false, so the map still handles it.
    return QWidget::eventFilter(watched, event);
}

void LiveMapScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen may have been moved to other parents while it was hidden, so its page is looked
    // up again at each show, before the state hears that it is visible.
    followPage();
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

QWidget *LiveMapScreen::fleetPanel() const
{
    return m_fleetPanel;
}

// The page the screen is on, whose steps back (a photo of the details shown
// full screen) the screen's back takes first.
void LiveMapScreen::followPage()
{
    Route *page = nullptr;
    // The search ends at the nearest route, so with pages inside pages the innermost counts.
    for (QWidget *ancestor = parentWidget(); ancestor && !page; ancestor = ancestor->parentWidget())
        page = qobject_cast<Route *>(ancestor);
    if (page == m_page)
        return;
    // The page left behind must no longer trigger publishing. The null slot removes all of this
    // screen's connections to that signal.
    if (m_page)
        disconnect(m_page, &Route::localBackChanged, this, nullptr);
    m_page = page;
    if (page)
        connect(page, &Route::localBackChanged, this, &LiveMapScreen::scheduleBackPublish);
}

void LiveMapScreen::scheduleBackPublish()
{
    // Queues one publish for the next turn of the event loop, however many changes ask for it:
    // three state changes in one turn lead to a single call. Outside a workspace tab there is
    // nobody to publish to.
    if (m_closing || m_backPublishScheduled || !NativeWorkspaceTabScope::maybeOf(this))
        return;
    m_backPublishScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before publishing, so that a change set off by the publishing itself can queue
        // another round.
        m_backPublishScheduled = false;
        publishBackAction();
    });
}

void LiveMapScreen::publishBackAction()
{
    // An inactive screen offers no step back, even if its state still has one.
    const std::optional<QString> label
        = m_state->active() ? m_state->_localBackLabel() : std::nullopt;
    // Most state changes leave the label as it was, and an equal label is not sent to the tab
    // again.
    if (m_publishedBackLabel == label)
        return;
    registerBackAction(label);
}

void LiveMapScreen::_publishBackAction(const std::optional<QString> &label)
{
    // A given label is registered at once, without asking the state or comparing it with the last
    // one. This lets a caller announce a step back that the state does not know of yet, as the
    // narrow fleet does for the map options.
    if (label) {
        registerBackAction(label);
        return;
    }
    // Forgets the last label, so that publishBackAction() does not hold the state's label against
    // one that a caller had put there.
    m_publishedBackLabel.reset();
    publishBackAction();
}

void LiveMapScreen::registerBackAction(const std::optional<QString> &label)
{
    NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(this);
    if (!scope)
        return;
    // Recorded only where there is a tab to register with, and before the registering, so that a
    // publish set off by it finds the label already noted.
    m_publishedBackLabel = label;
    if (!label) {
        // Without a label, the tab's earlier action is withdrawn rather than left with an outdated
        // handler.
        scope->registerBackAction(std::nullopt);
        return;
    }
    QPointer<LiveMapScreenState> state(m_state);
    NativeWorkspaceBackAction action;
    action.label = *label;
    // Until the toolbar exists the action counts as persistent; after that the toolbar's own label
    // decides.
    action.persistent = !m_toolbar || m_toolbar->_persistentLocalBackLabel().has_value();
    // The tab may keep the handler longer than the screen lives, so it holds only a guarded
    // pointer to the state. The lambda is no coroutine itself but hands back the state's task, so
    // its captures are needed only during the call.
    action.handler = std::make_shared<const std::function<QCoro::Task<bool>()>>(
        [state]() -> QCoro::Task<bool> {
            if (!state)
                return notHandled();
            return state->_handleLocalBack();
        });
    scope->registerBackAction(action);
}
