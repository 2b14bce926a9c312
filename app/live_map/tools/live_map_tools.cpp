/*
 * Runs the tools over a live map: measuring, circle selection, geofence drawing, the layers panel,
 * place and position marks, fleet statistics and the watchlist. open() starts a tool and
 * available() tells whether it can be used. The tools' state is held in this object, its
 * measurement and circle controllers and NativeMapTools; syncCanvas() copies it to the canvas and
 * changed() tells listeners. Fleet changes reach fleetChanged() through a delay, and
 * NativeMapTools reports through toolsChanged(). Coroutines hold a QPointer to this object,
 * because it may be deleted while they wait.
 */
#include "app/live_map/tools/live_map_tools.h"

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_stats.h"
#include "app/fleet_panel/map_watchlist_editor.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/map_tool_dialogs.h"
#include "app/live_map/tools/map_tool_panels.h"
#include "app/map_tools/live_map_watchlist.h"
#include "app/map_tools/map_circle_selection_layer.h"
#include "app/map_tools/map_measurement_layer.h"
#include "app/map_tools/map_watchlist_controls.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/map/tile_map_widget.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString kMapFiles = QStringLiteral("corvessen/map_files");
constexpr double kFitZoom = 16;
constexpr double kFindMeZoom = 15;
// Taken as the same at every latitude; mapGeofenceCorners() corrects for longitude itself.
constexpr double kMetresPerDegree = 111320;
constexpr auto kFleetChangeDelay = std::chrono::milliseconds(250);
// Counting the unknown assets of a large fleet on every stream tick would
// cost more than the count is worth.
constexpr auto kWatchlistRecountDelay = std::chrono::seconds(1);

// Platform answers may carry numbers as text, so " 51.5 " gives 51.5. Types not listed, such as a
// bool, give nullopt. Text like "nan" or "inf" parses but is stopped by the finite test.
std::optional<double> lenientNumber(const QVariant &value)
{
    bool ok = false;
    double number = 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Float) {
        number = value.toDouble(&ok);
    } else if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The shortest text that reads back to the same number; integral values
// keep a trailing ".0".
QString coordinateText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 51 is printed as "51" and becomes "51.0", while 51.5 stays as it is. Text with an exponent,
    // such as "1e-05", is left alone because a ".0" after it would no longer be a number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

const QString LiveMapTools::kLocationFailed
    = QStringLiteral("Could not find your position. Try again.");
const QString LiveMapTools::kLocationUnavailable
    = QStringLiteral("Location is unavailable on this device.");
const QString LiveMapTools::kStreetViewFailed = QStringLiteral("Could not open Street View.");

// Latitude and longitude are required and must be in range, otherwise there is no location at all.
// Accuracy is optional: latitude "51.5", longitude -0.12 and accuracy -1 give a point without an
// accuracy.
std::optional<MapDeviceLocation> mapDeviceLocation(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = answer.toMap();
    const std::optional<double> latitude = lenientNumber(map.value(QStringLiteral("latitude")));
    const std::optional<double> longitude = lenientNumber(map.value(QStringLiteral("longitude")));
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    MapDeviceLocation location {{*latitude, *longitude}, std::nullopt};
    const std::optional<double> accuracy = lenientNumber(map.value(QStringLiteral("accuracy")));
    if (accuracy && *accuracy >= 0)
        location.accuracyMetres = accuracy;
    return location;
}

QUrl mapStreetViewUrl(const QString &host, const LatLng &point)
{
    QUrl url;
    // Only ever the web's https pages: the host is a setting, not a scheme.
    url.setScheme(QStringLiteral("https"));
    // In strict mode a malformed host is refused instead of corrected, and the test at the end
    // then turns the result into an empty URL.
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/maps/@"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("map_action"), QStringLiteral("pano"));
    query.addQueryItem(QStringLiteral("viewpoint"),
                       coordinateText(point.latitude) + u',' + coordinateText(point.longitude));
    url.setQuery(query);
    // An empty QUrl is not valid, which is how _streetViewAt() learns that there is nothing to
    // open.
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

// Gives the south-west and north-east corners of the box around a circle. For 1000 m at latitude
// 60, d is about 0.0090 degrees; the cosine is 0.5, so e is about 0.0180, as degrees of longitude
// are half as long there.
QList<LatLng> mapGeofenceCorners(const LatLng &centre, double radiusMetres)
{
    const double d = radiusMetres / kMetresPerDegree;
    // The floor of 0.05 keeps the division finite at the poles: e is at most 20 times d.
    const double cosine
        = std::max(0.05, std::abs(std::cos(centre.latitude * std::numbers::pi / 180.0)));
    const double e = d / cosine;
    return {{std::clamp(centre.latitude - d, -85.0, 85.0),
             std::clamp(centre.longitude - e, -180.0, 180.0)},
            {std::clamp(centre.latitude + d, -85.0, 85.0),
             std::clamp(centre.longitude + e, -180.0, 180.0)}};
}

LiveMapTools::LiveMapTools(LiveMapScreen &screen)
    : QObject(&screen)
    , m_screen(screen)
    , m_state(screen.state())
    , _tools(new NativeMapTools(screen.state().api(), this))
{
    LiveMapWatchlistInputs inputs;
    inputs.api = m_state.api();
    // The open test has its own guarded pointer to the state, so it can still be asked, and
    // answers false, once the state is gone.
    QPointer<LiveMapScreenState> state(&m_state);
    inputs.open = [state] { return state && !state->disposed(); };
    inputs.active = [this] { return m_state.active(); };
    // Ready means loaded and settled: a bootstrap is present, no client switch or load is running,
    // and the tools' scope can be used.
    inputs.fleetReady = [this] {
        const LiveMapController &data = m_state.data();
        return toolsScopeUsable() && data.bootstrap().has_value() && !data.switchingClient()
            && !data.loading();
    };
    inputs.assets = [this] { return m_state.fleetScope().assets(); };
    inputs.assetClient
        = [this](const LiveMapAsset &asset) { return m_state.fleetScope().assetClient(asset); };
    inputs.viewScope = [this] { return m_state.accountScope(); };
    inputs.favouritesAcrossClients = [this] { return m_state.allClientFavourites(); };
    inputs.allClients = [this] { return m_state.data().allClients(); };
    inputs.selectedClientId = [this] { return m_state.data().selectedClientId(); };
    inputs.reportSessionExpiry = [this] { m_state.reportSessionExpiry(); };
    m_watchlist = new LiveMapWatchlist(std::move(inputs), this);
    connect(m_watchlist, &LiveMapWatchlist::changed, this, [this] {
        feedWatchlist(false);
        Q_EMIT changed();
    });
    // Readings age: the rules judge them again with the screen's clock, and
    // the unknown assets are counted again as the fleet changes.
    m_state.ageTick().addListener(this, [this] {
        feedWatchlist(true);
        Q_EMIT watchlistRecounted();
    });
    m_watchlistRecount = new QTimer(this);
    m_watchlistRecount->setSingleShot(true);
    m_watchlistRecount->setInterval(kWatchlistRecountDelay);
    connect(m_watchlistRecount, &QTimer::timeout, this, &LiveMapTools::watchlistRecounted);
    // The timer is not restarted while it runs, so a steady stream still gets a recount about once
    // a second. If revision 7 starts it and 8 follows within the second, 8 is not recorded, and
    // the next state change after the timeout starts it again.
    connect(&m_state, &LiveMapScreenState::changed, m_watchlistRecount, [this] {
        const quint64 fleet = m_state.shownRevision();
        if (m_watchlist->rules().isEmpty() || fleet == m_recountedFleet
            || m_watchlistRecount->isActive())
            return;
        m_recountedFleet = fleet;
        m_watchlistRecount->start();
    });
    // Newly loaded readings may change which assets the panel shows, so the statistics are asked
    // for again.
    connect(m_watchlist, &LiveMapWatchlist::factsLoaded, this, [this] { _refreshStats(); });

    // Over the map and its markers; they follow their controllers.
    m_measurementLayer = new MapMeasurementLayer(m_measurement, *m_screen.map());
    m_circleLayer = new MapCircleSelectionLayer(m_circle, *m_screen.map());
    connect(&m_measurement, &MapMeasurementController::changed, this, [this] {
        // Taps go to the measurement only while it takes points.
        if (m_canvasMeasuring != m_measurement.measuring())
            syncCanvas();
        Q_EMIT changed();
    });
    connect(&m_circle, &MapCircleSelectionController::changed, this, &LiveMapTools::circleChanged);
    connect(_tools, &NativeMapTools::changed, this, &LiveMapTools::toolsChanged);

    m_fleetChange = new QTimer(this);
    m_fleetChange->setSingleShot(true);
    m_fleetChange->setInterval(kFleetChangeDelay);
    connect(m_fleetChange, &QTimer::timeout, this, &LiveMapTools::fleetChanged);
    // start() restarts a running timer, so a burst of changes leads to one fleetChanged(), 250 ms
    // after the last of them.
    connect(&m_state, &LiveMapScreenState::changed, m_fleetChange,
            [this] { m_fleetChange->start(); });

    // A screen whose panel is not a FleetPanel gets no statistics or selection wiring; later uses
    // repeat the cast and allow for null.
    if (auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel())) {
        panel->setStatisticsSource([this](MapFleetStatsInputs &inputs) { fillStatistics(inputs); });
        panel->setBucketOpener([this](const MapFleetBucket &bucket) { _openStatBucket(bucket); });
        connect(panel, &FleetPanel::statisticsRefreshRequested, this,
                [this] { _refreshStats(true); });
        connect(panel, &FleetPanel::mapFiltersChanged, this, [this] { _refreshStats(); });
        // Selection mode decides what a marker tap does; a finished circle's
        // banner counts the selection.
        connect(panel, &FleetPanel::multiSelectionChanged, this, [this] {
            syncCanvas();
            if (m_circle.complete())
                Q_EMIT changed();
        });
    }

    m_panels = new MapToolPanels(*this);
    m_screen.setSlot(LiveMapSlot::floatingPanels, m_panels);
    // Must come after m_watchlist is made, since several of the hooks use it.
    installHooks();
}

// Members are destroyed after this body runs, so the layers have to go here, while m_measurement
// and m_circle still exist.
LiveMapTools::~LiveMapTools()
{
    // The layers draw this object's controllers.
    delete m_measurementLayer.data();
    delete m_circleLayer.data();
    _tools->dispose();
}

void LiveMapTools::installHooks()
{
    LiveMapScreenHooks &hooks = m_state.hooks();
    hooks.refreshStats = [this](bool force) { _refreshStats(force); };
    hooks.loadWatchlistFacts = [this](bool force) { m_watchlist->_loadWatchlistFacts(force); };
    hooks.hasWatchlistRules = [this] { return !m_watchlist->rules().isEmpty(); };
    hooks.invalidateWatchlist = [this] { m_watchlist->_invalidateWatchlist(); };
    hooks.closeCircleSelection = [this] { m_circle.close(); };
    // A restored view brings its own watchlist; the readings of the view
    // before it are dropped, even for the same rules.
    hooks.applyView = [this, previous = hooks.applyView](const MapViewPreferences &view) {
        // Whatever hook was set before is kept and runs first, so this one adds to it and does not
        // replace it.
        if (previous)
            previous(view);
        m_watchlist->replaceRules(view.fields().watchlistRules);
        m_watchlist->_loadWatchlistFacts();
    };

    // Starts from the canvas's present callbacks, so those not assigned below keep what was set
    // elsewhere.
    LiveMapCanvasCallbacks callbacks = m_screen.canvas().callbacks();
    callbacks.measurePoint = [this](const LatLng &point) { measurePoint(point); };
    callbacks.circlePoint = [this](const LatLng &point) { circlePoint(point); };
    callbacks.drawPoint = [this](const LatLng &point) { drawPoint(point); };
    callbacks.fitPoint = [this](const LatLng &point) { fitPoint(point, kFitZoom); };
    callbacks.geofencePressed
        = [this](const MapOverlayGeofence &geofence) { geofencePressed(geofence.id); };
    callbacks.placeTapped = [this] {
        m_lastPlace.reset();
        syncCanvas();
    };
    m_screen.canvas().setCallbacks(std::move(callbacks));
    // Off at first; fleetChanged() and toolsChanged() set the real answer once the fleet and the
    // tools are known.
    m_screen.canvas().setCanManageGeofences(false);
}

void LiveMapTools::feedWatchlist(bool clockMoved)
{
    auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel());
    if (!panel || m_state.disposed())
        return;
    // The fleet is filtered again only when its rules, its readings or,
    // with rules, the clock changed.
    const bool same = m_shownRules == m_watchlist->rules() && m_shownFacts == m_watchlist->facts();
    // A clock tick with no rules and unchanged readings stops here. The same tick with rules goes
    // on, because the age of a reading can change what a rule says.
    if (same && !(clockMoved && !m_shownRules.isEmpty()))
        return;
    // Recorded before the call is posted, so a second feed in the same event finds no difference.
    // The posted call carries the values of this moment, and as the panel is its context it is
    // dropped if the panel is deleted first.
    m_shownRules = m_watchlist->rules();
    m_shownFacts = m_watchlist->facts();
    // After this event: the readings go when the screen hides, which may be
    // its tear-down.
    QTimer::singleShot(
        0, panel,
        [panel, rules = m_shownRules, facts = m_watchlist->sharedFacts(),
         now = m_watchlist->_watchlistNow()] { panel->setWatchlist(rules, facts, now); });
}

MapToolPanels *LiveMapTools::panels() const
{
    return m_panels;
}

// Tells only that the state is not disposed; whether the screen is in use is a separate question,
// answered by m_state.active().
bool LiveMapTools::screenOpen() const
{
    return !m_state.disposed();
}

bool LiveMapTools::toolsScopeUsable() const
{
    const LiveMapController &data = m_state.data();
    return !m_state.fleetScope().toolsScopeUnavailable(data.errorMessage().has_value(),
                                                       data.sessionExpired());
}

// True for an ordinary client fleet and also for the fleet of all clients. Callers that need
// exactly one client, such as _canManageGeofences() and _openZones(), test allClients() as well.
bool LiveMapTools::_supportsClientLayers() const
{
    const LiveMapController &data = m_state.data();
    return !data.assetIds() && !data.focusedAsset() && !m_state.allClientFavourites()
        && !data.needsClientSelection() && !data.searchClientId();
}

bool LiveMapTools::outsideClientFleet() const
{
    return m_state.allClientFavourites() || m_state.data().assetIds().has_value();
}

bool LiveMapTools::searchClientShown() const
{
    return m_state.data().searchClientId().has_value();
}

bool LiveMapTools::fleetBusy() const
{
    const LiveMapController &data = m_state.data();
    return data.loading() || data.switchingClient();
}

bool LiveMapTools::_canManageGeofences() const
{
    return _supportsClientLayers() && !m_state.data().allClients()
        && _tools->capable(QStringLiteral("geofence_manage"));
}

// Runs after the delay, so the screen may have closed since the change. The scope is set before
// the readings and statistics are asked for, and the canvas is brought up to date last.
void LiveMapTools::fleetChanged()
{
    if (!screenOpen())
        return;
    const LiveMapController &data = m_state.data();
    // Readings of a fleet the tools may no longer see are not kept.
    if (!toolsScopeUsable() && m_watchlist->key())
        m_watchlist->_invalidateWatchlist();
    // The tools serve one client's fleet (or every client's), loaded and
    // in view: never the favourites of every client nor an asset set.
    if (!outsideClientFleet() && !data.needsClientSelection() && m_state.active()
        && data.bootstrap() && !data.switchingClient() && !data.loading() && toolsScopeUsable()) {
        const QString scope = m_state.fleetScope().expectedToolsScope();
        // Set only when it differs, so that the frequent fleet changes do not ask for the same
        // scope again and again.
        if (_tools->scope() != scope) {
            m_requestedToolsScope = scope;
            _tools->setScope(scope);
        }
    }
    m_watchlist->_loadWatchlistFacts();
    _refreshStats();
    if (ensureLayers)
        ensureLayers();
    m_screen.canvas().setCanManageGeofences(_canManageGeofences());
    // The overlays are set again only when the fleet changed what they may
    // show: the stream changes the fleet many times a second.
    if (m_syncedClientLayers != _supportsClientLayers())
        syncCanvas();
}

void LiveMapTools::toolsChanged()
{
    // This slot runs on every change of the tools, and the flag keeps an expired session from
    // being reported each time.
    if (_tools->sessionExpired() && !m_sessionExpiryReported) {
        m_sessionExpiryReported = true;
        m_state.reportSessionExpiry();
    }
    if (auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel()))
        panel->refreshStatistics();
    // A Status view opened before the scope was in loads its statistics
    // now; loads of the same assets in flight or fresh are not repeated.
    if (_tools->context() && !_tools->loadingContext())
        _refreshStats();
    // The capability to manage geofences comes from the tools, so it is worked out again whenever
    // they change.
    m_screen.canvas().setCanManageGeofences(_canManageGeofences());
    syncCanvas();
    Q_EMIT changed();
}

void LiveMapTools::_refreshStats(bool force)
{
    const LiveMapController &data = m_state.data();
    auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel());
    // Nothing is loaded unless the panel is showing its statistics and the fleet is settled.
    // Callers can therefore ask freely after any change without testing this themselves.
    if (m_state.allClientFavourites() || data.assetIds() || data.needsClientSelection()
        || !toolsScopeUsable() || !panel || !panel->statisticsMode() || !screenOpen()
        || !m_state.active() || data.loading() || data.switchingClient())
        return;
    // A forced refresh without a context asks for the scope instead of the statistics. When the
    // context arrives, toolsChanged() calls back here without force and the statistics load then.
    if (force && !_tools->context() && !_tools->loadingContext()) {
        const QString scope = m_state.fleetScope().expectedToolsScope();
        m_requestedToolsScope = scope;
        _tools->setScope(scope);
        return;
    }
    _tools->loadStats(panel->visibleAssets(), force);
}

void LiveMapTools::fillStatistics(MapFleetStatsInputs &inputs) const
{
    // The platform's insights are a client fleet's: none for the favourites
    // of every client or an asset set, whose statistics never load.
    inputs.insights = !outsideClientFleet();
    inputs.contextLoaded = _tools->context().has_value();
    // Adds to the loading flag the caller passed in and does not clear it.
    inputs.loading = inputs.loading || _tools->loadingStats() || _tools->loadingContext();
    inputs.errorText = _tools->error();
    inputs.bucketMessage = _tools->bucketError();
    inputs.openingBucket = _tools->resolvingBucket();
    // Rebuilt in the order of the descriptors. A tile without loaded statistics is still listed,
    // with its descriptor's title and no buckets.
    inputs.tiles.clear();
    for (const QJsonObject &descriptor : _tools->tileDescriptors()) {
        MapFleetStatsTile tile;
        tile.key = mapText(descriptor.value(u"key"));
        tile.title = mapText(descriptor.value(u"title"));
        if (const auto found = _tools->statsTiles().constFind(tile.key);
            found != _tools->statsTiles().constEnd()) {
            tile.buckets = found->buckets;
            tile.context = found->context;
            // The title that came with the statistics wins only when it has text; otherwise the
            // descriptor's title stays.
            if (!found->title.isEmpty())
                tile.title = found->title;
        }
        // Looked up apart from the statistics, so a tile can show earlier buckets together with
        // the note of a later failure.
        if (const auto note = _tools->statsErrors().constFind(tile.key);
            note != _tools->statsErrors().constEnd())
            tile.failureNote = *note;
        inputs.tiles.append(tile);
    }
}

MapWatchlistControls *LiveMapTools::makeWatchlistControls(QWidget *parent)
{
    auto *controls = new MapWatchlistControls(
        *m_watchlist, [this] { return m_state.fleetScope().assets(); }, parent);
    connect(controls, &MapWatchlistControls::editRequested, this, [this] { _editWatchlist(); });
    connect(controls, &MapWatchlistControls::refreshRequested, this,
            [this] { m_watchlist->_loadWatchlistFacts(true); });
    connect(controls, &MapWatchlistControls::clearRequested, this, &LiveMapTools::clearWatchlist);
    // The controls are the receiver, so the connection ends with them, whenever their parent
    // deletes them.
    connect(this, &LiveMapTools::watchlistRecounted, controls, &MapWatchlistControls::rebuild);
    return controls;
}

void LiveMapTools::clearWatchlist()
{
    m_watchlist->replaceRules({});
    m_state._viewChanged();
    _refreshStats();
}

QCoro::Task<> LiveMapTools::_editWatchlist()
{
    closeOptionsMenu();
    QPointer<LiveMapTools> self(this);
    // Taken before the editor opens, so a named watchlist is saved under the account scope the
    // user started with, even if that changes meanwhile.
    const std::optional<MapViewScope> scope = m_state.accountScope();
    std::optional<MapWatchlistEditorResult> result
        = co_await showMapWatchlistEditor(&m_screen, scope.has_value(), m_watchlist->rules());
    // No result means the editor was dismissed, and the rules stay as they were.
    if (!self || !screenOpen() || !result)
        co_return;
    // The rules are applied before any saving is tried, so a failed save still leaves the filter
    // working; the message at the end tells the two cases apart.
    m_watchlist->replaceRules(result->rules);
    m_state._viewChanged();
    m_watchlist->_loadWatchlistFacts();
    _refreshStats();
    MapViewPreferencesStore *store = m_state.inputs().viewStore;
    // Without a name, an account scope or a store the change is only applied, and no message is
    // shown.
    if (!result->name || !scope || !store)
        co_return;
    bool saved = false;
    try {
        const std::optional<MapViewPreferences> view
            = m_state.hooks().captureView ? m_state.hooks().captureView() : std::nullopt;
        // Without a captured view nothing is stored, and saved stays false, so the user hears that
        // the save failed.
        if (view) {
            co_await store->create(*scope, *result->name, *view);
            saved = true;
        }
    } catch (const std::exception &) {
        saved = false;
    }
    if (!self || !screenOpen())
        co_return;
    m_screen._mapMessage(
        saved ? QStringLiteral("Watchlist saved to your map views.")
              : QStringLiteral("The filter is applied, but the watchlist could not be saved."));
}

// Site and delivery layers need a client fleet and the matching capability. Geofences may be
// viewed without a capability, but alerts and drawing need the right to manage them.
bool LiveMapTools::available(MapTool tool) const
{
    const LiveMapController &data = m_state.data();
    switch (tool) {
    case MapTool::sites:
        return _supportsClientLayers() && _tools->capable(QStringLiteral("customer_sites"));
    case MapTool::deliveries:
        return _supportsClientLayers() && _tools->capable(QStringLiteral("deliveries"));
    case MapTool::geofences:
        return _supportsClientLayers() && !data.allClients();
    case MapTool::alerts:
    case MapTool::drawGeofence:
        return _canManageGeofences();
    case MapTool::circleSelection:
    case MapTool::filters:
        return m_state.active() && !data.switchingClient() && !data.loading();
    case MapTool::findMe:
        // Turned off while a position is being fetched, so that a second request cannot be started
        // from the controls.
        return !m_locating && m_state.active();
    case MapTool::measure:
    case MapTool::layersPanel:
    case MapTool::placeSearch:
    case MapTool::streetView:
        return true;
    }
    return false;
}

// The launchers that are coroutines run to their first wait and go on after this returns, so a
// return does not mean that the tool is already showing.
void LiveMapTools::open(MapTool tool)
{
    switch (tool) {
    case MapTool::sites:
        _openSites();
        return;
    case MapTool::deliveries:
        _openDeliveries();
        return;
    case MapTool::geofences:
        _openZones();
        return;
    case MapTool::alerts:
        _openAlerts();
        return;
    case MapTool::drawGeofence:
        _startDrawing();
        return;
    case MapTool::measure:
        _startMeasurement();
        return;
    case MapTool::circleSelection:
        _startCircleSelection();
        return;
    case MapTool::layersPanel:
        _toggleLayersPanel();
        return;
    case MapTool::filters:
        _filters();
        return;
    case MapTool::placeSearch:
        _goToPlace();
        return;
    case MapTool::findMe:
        _findMe();
        return;
    case MapTool::streetView:
        _streetView();
        return;
    }
}

void LiveMapTools::closeOptionsMenu()
{
    if (closeMenu)
        closeMenu();
}

void LiveMapTools::releaseFocus()
{
    // The fleet search field lets go, so the map's keys work again.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_screen.isAncestorOf(focused))
        focused->clearFocus();
}

void LiveMapTools::reloadTrail()
{
    if (m_state.hooks().loadTrail)
        m_state.hooks().loadTrail(false);
}

void LiveMapTools::fitPoint(const LatLng &point, double zoom)
{
    m_screen._fitPoints({point}, zoom);
}

// For a group of points kFitZoom is passed as the zoom, while fitPoint() lets its caller choose.
void LiveMapTools::fitPoints(const QList<LatLng> &points)
{
    m_screen._fitPoints(points, kFitZoom);
}

void LiveMapTools::_startDrawing()
{
    closeOptionsMenu();
    // Tested after the menu is closed, so the menu goes away even when drawing is not allowed.
    if (!_canManageGeofences())
        return;
    // Measuring, circle selection and drawing all take map taps, so starting one ends the other
    // two.
    m_measurement.close();
    m_circle.close();
    m_drawingGeofence = true;
    // An empty centre is what makes drawPoint() treat the next tap as the centre and not as the
    // edge.
    m_drawCentre.reset();
    syncCanvas();
    Q_EMIT changed();
}

void LiveMapTools::cancelDrawing()
{
    m_drawingGeofence = false;
    m_drawCentre.reset();
    syncCanvas();
    Q_EMIT changed();
}

// Goes further than cancelDrawing(): it ends the tools that take taps and also drops the place
// pin. The user's own position and the layers panel are kept.
void LiveMapTools::closeScopeTools()
{
    m_measurement.close();
    m_circle.close();
    m_drawingGeofence = false;
    m_drawCentre.reset();
    m_lastPlace.reset();
    syncCanvas();
    Q_EMIT changed();
}

// Closing the details also ends following and releases the focused asset, so that none of the
// three outlives the others.
void LiveMapTools::_closeDetails()
{
    m_state._closeDetails();
    m_state._stopFollowing();
    m_state._releaseFocusedAsset();
}

void LiveMapTools::_startMeasurement()
{
    closeOptionsMenu();
    releaseFocus();
    m_circle.close();
    m_drawingGeofence = false;
    m_drawCentre.reset();
    // Beside the sidebar the asset's details stay: one measures from the
    // asset one is looking at. On the narrow layout they would cover the map.
    if (!m_screen.geometry().usesSidebar()) {
        m_state.setFleetListOpen(false);
        _closeDetails();
    }
    m_layersPanelOpen = false;
    m_measurement.start(MapMeasurementMode::distance);
    syncCanvas();
    reloadTrail();
    Q_EMIT changed();
}

void LiveMapTools::_startCircleSelection()
{
    // Tested first, unlike in _startDrawing(), so an unavailable tool changes nothing, not even
    // the menu.
    if (!available(MapTool::circleSelection))
        return;
    closeOptionsMenu();
    releaseFocus();
    m_measurement.close();
    m_drawingGeofence = false;
    m_drawCentre.reset();
    m_state.setFleetListOpen(false);
    _closeDetails();
    m_layersPanelOpen = false;
    if (auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel()))
        panel->setSelectionMode(true);
    // Cleared before the circle starts, so a listener told of the new circle does not read the
    // last one's count.
    m_circleAddedCount = 0;
    m_circle.start();
    syncCanvas();
    reloadTrail();
    Q_EMIT changed();
}

void LiveMapTools::_toggleLayersPanel()
{
    // An open panel that is collapsed expands; an expanded one closes.
    const bool open = m_layersPanelOpen ? m_layersPanelCollapsed : true;
    closeOptionsMenu();
    releaseFocus();
    m_measurement.close();
    m_circle.close();
    if (open) {
        // The panel shows over the map, not while panels are hidden.
        if (const auto &setMapFocused = m_screen.toolbar()->hooks().setMapFocused)
            setMapFocused(false);
    }
    // Changed only now, since the old value decided above whether this call opens or closes the
    // panel.
    m_layersPanelOpen = open;
    m_drawingGeofence = false;
    m_drawCentre.reset();
    if (open && !m_screen.geometry().usesSidebar()) {
        _closeDetails();
        m_state.setFleetListOpen(false);
    }
    if (open) {
        QPointer<LiveMapTools> self(this);
        // The collapsed flag is cleared on the next turn of the event loop, so the panel is first
        // shown in its old form and then expands. If it has been closed again by then, the test
        // leaves the flag alone.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_layersPanelOpen) {
                self->m_layersPanelCollapsed = false;
                Q_EMIT self->changed();
            }
        });
    }
    syncCanvas();
    reloadTrail();
    Q_EMIT changed();
}

void LiveMapTools::setLayersPanelCollapsed(bool collapsed)
{
    m_layersPanelCollapsed = collapsed;
    Q_EMIT changed();
}

void LiveMapTools::_filters()
{
    // One way to the fleet's Status view, whichever control asks.
    m_screen.toolbar()->_filters();
}

QCoro::Task<> LiveMapTools::_findMe()
{
    closeOptionsMenu();
    QPointer<LiveMapTools> self(this);
    const std::optional<LatLng> position = co_await _requestMyLocation();
    if (!self || !screenOpen() || !m_state.active())
        co_return;
    // Also empty when another request was already running. That request cleared m_locationError as
    // it began, so no message is shown for the second one.
    if (!position) {
        if (m_locationError)
            m_screen._mapMessage(*m_locationError);
        co_return;
    }
    m_state._stopFollowing();
    fitPoint(*position, kFindMeZoom);
}

QCoro::Task<std::optional<LatLng>> LiveMapTools::_requestMyLocation()
{
    if (m_locating || !m_state.active())
        co_return std::nullopt;
    m_state._viewChanged();
    // Set before the first wait, so a second call meanwhile returns at once; it has to be cleared
    // on each path that leaves the screen open.
    m_locating = true;
    m_locationError.reset();
    Q_EMIT changed();
    QPointer<LiveMapTools> self(this);
    std::optional<MapDeviceLocation> location;
    // The message for an answer that cannot be read as a location. A platform error replaces it
    // only when it has text of its own, and a missing plugin has its own message.
    QString error = kLocationFailed;
    try {
        MethodChannel channel(kMapFiles);
        const QVariant answer = co_await channel.invokeMethod(QStringLiteral("getLocation"));
        location = mapDeviceLocation(answer);
    } catch (const PlatformException &exception) {
        if (!exception.message().isEmpty())
            error = exception.message();
    } catch (const MissingPluginException &) {
        error = kLocationUnavailable;
    } catch (const std::exception &) { }
    // With the screen gone, neither the result nor the error is stored.
    if (!self || !screenOpen())
        co_return std::nullopt;
    m_locating = false;
    if (!location) {
        m_locationError = error;
        Q_EMIT changed();
        co_return std::nullopt;
    }
    // Only the mark on the map is updated here; moving the camera is left to _findMe().
    m_myLocation = location->point;
    m_myLocationAccuracy = location->accuracyMetres;
    m_myLocationTime = QDateTime::currentDateTime();
    syncCanvas();
    Q_EMIT changed();
    const LatLng point = location->point;
    co_return point;
}

void LiveMapTools::_streetView()
{
    closeOptionsMenu();
    // A selected asset with a position comes first; without one, the map's centre is used.
    const std::optional<LiveMapAsset> selected = m_state.selectedAsset();
    const std::optional<MapPosition> position
        = selected ? selected->mapPosition() : std::optional<MapPosition>();
    if (position) {
        _streetViewAt({position->latitude, position->longitude});
        return;
    }
    // Before the map shows, its centre is not a place the user chose.
    const std::optional<MapCamera> camera
        = m_state.hooks().camera ? m_state.hooks().camera() : std::nullopt;
    if (!camera)
        return;
    _streetViewAt(camera->center);
}

void LiveMapTools::_streetViewAt(const LatLng &point)
{
    // Called again here because streetViewOrGeofence() comes straight to this method.
    closeOptionsMenu();
    const QUrl url = mapStreetViewUrl(streetViewHost, point);
    // An invalid URL is not opened. It ends in the same message as a browser that would not start.
    // openUrl, when set, takes the place of the desktop's own handler.
    const bool opened = url.isValid() && (openUrl ? openUrl(url) : QDesktopServices::openUrl(url));
    if (!opened)
        m_screen._mapMessage(kStreetViewFailed);
}

// Returns an empty QVariant after showing a message when the call fails, so the result alone does
// not tell a failure from an empty answer. Exceptions other than the two handled here pass on to
// whoever awaits the task.
QCoro::Task<QVariant> LiveMapTools::_nativeTool(QString method, QVariant argument)
{
    QPointer<LiveMapTools> self(this);
    QString message;
    try {
        MethodChannel channel(kMapFiles);
        QVariant result = co_await channel.invokeMethod(method, argument);
        co_return result;
    } catch (const PlatformException &exception) {
        message = exception.message().isEmpty()
            ? QStringLiteral("This map action could not complete.")
            : exception.message();
    } catch (const MissingPluginException &) {
        message = QStringLiteral("This map action is unavailable on this device.");
    }
    if (self && screenOpen())
        m_screen._mapMessage(message);
    co_return QVariant();
}

void LiveMapTools::measurePoint(const LatLng &point)
{
    m_measurement.add(point);
}

void LiveMapTools::circlePoint(const LatLng &point)
{
    const LiveMapController &data = m_state.data();
    // add() comes last in the test, so a tap made while the fleet is loading does not reach the
    // circle at all.
    if (!m_state.active() || data.switchingClient() || data.loading() || !m_circle.add(point))
        return;
    auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel());
    if (!panel)
        return;
    // A copy is changed and handed back in one step, so the panel is given the finished selection
    // and not one asset at a time.
    FleetMultiSelection selection = panel->multiSelection();
    selection.setSelectionMode(true);
    QStringList inside;
    int added = 0;
    for (const LiveMapAsset &asset : panel->visibleAssets()) {
        const std::optional<MapPosition> position = asset.mapPosition();
        // Assets without a position cannot lie in the circle and are passed over.
        if (!position || !m_circle.contains({position->latitude, position->longitude}))
            continue;
        inside.append(asset.id());
        // Only newcomers are counted: with 5 assets inside, 2 of them already selected, the count
        // is 3.
        if (!selection.contains(asset.id()))
            ++added;
    }
    selection.toggleAll(inside, false);
    // Stored before the panel gets the selection, because its signal makes this object emit
    // changed() for a finished circle, and listeners may then read the count.
    m_circleAddedCount = added;
    // The panel reports the new selection, which refreshes the statistics.
    panel->setMultiSelection(selection);
    Q_EMIT changed();
}

int LiveMapTools::multiSelectionSize() const
{
    const auto *panel = qobject_cast<const FleetPanel *>(m_screen.fleetPanel());
    return panel ? int(panel->multiSelection().selectedAssetIds().size()) : 0;
}

void LiveMapTools::circleChanged()
{
    const std::tuple<bool, bool, std::optional<LatLng>> circle {
        m_circle.picking(), m_circle.complete(), m_circle.centre()};
    // Signals that leave the picking state, completion and centre as they were need no new canvas.
    if (circle == m_shownCircle)
        return;
    m_shownCircle = circle;
    syncCanvas();
    Q_EMIT changed();
}

// Writes the tools' whole state to the canvas each time, so a caller only has to change its own
// members and call this, and repeating the call does no harm.
void LiveMapTools::syncCanvas()
{
    MapCanvasMode mode;
    mode.circlePicking = m_circle.picking();
    mode.measuring = m_measurement.measuring();
    // Kept for the measurement's change handler, which calls back here only when measuring starts
    // or stops and not for each new point.
    m_canvasMeasuring = mode.measuring;
    mode.geofenceDrawing = m_drawingGeofence;
    if (auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel()))
        mode.selectionMode = panel->list()->selection().selectionMode();
    m_screen.canvas().setMode(mode);

    // Only the tools' parts of the overlays: the others keep theirs.
    MapOverlayInputs overlays = m_screen.canvas().overlayLayers().inputs();
    const bool client = _supportsClientLayers();
    // Kept for fleetChanged(), which compares it to see whether the layers may now be shown or
    // must go.
    m_syncedClientLayers = client;
    // The user's own switch is left untouched in the tools, so a layer that is hidden for an asset
    // set comes back with the client's fleet.
    overlays.geofencesOn = client && _tools->showGeofences;
    overlays.sitesOn = client && _tools->showSites;
    overlays.deliveriesOn = client && _tools->showDeliveries;
    // The inputs were copied from the canvas and still hold the last geofences, so without the
    // clear each call would add them once more.
    overlays.geofences.clear();
    for (const MapGeofence &geofence : _tools->geofences())
        overlays.geofences.append({geofence.id, geofence.name, geofence.centre, geofence.radius});
    overlays.deliveries.clear();
    for (const MapDeliveryGroup &group : _tools->deliveries()) {
        MapOverlayDeliveryGroup line;
        line.label = group.label;
        line.colour = group.colour;
        line.stops = group.stops;
        line.route = group.line;
        line.followsRoads = group.followsRoads;
        overlays.deliveries.append(line);
    }
    overlays.sites = _tools->sites();
    overlays.ownLocation = m_myLocation;
    overlays.drawingCentre = m_drawCentre;
    // Cleared first, so that a place that has been dropped also loses its pin.
    overlays.place.reset();
    if (m_lastPlace)
        overlays.place = MapPlacePin {m_lastPlace->label, m_lastPlace->point};
    m_screen.canvas().setOverlays(overlays);
}

// Pins a place that is already known, without a search; the pin is set before the camera moves to
// it.
void LiveMapTools::showPlace(const MapPlace &place, double zoom)
{
    m_lastPlace = place;
    syncCanvas();
    fitPoint(place.point, zoom);
    Q_EMIT changed();
}
