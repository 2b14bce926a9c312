/*
 * Joins the live map's toolbar, options menu, fleet search, basemap choice and back action to the
 * screen's state. Presses and menu choices come in as signals, change the state or call a hook
 * that another part has lent, and then emit the state's changed(), which comes back to refresh()
 * and updates both toolbar rows from freshly read inputs. Changes that belong to the saved view
 * also call _viewChanged(). Hooks may be filled in late or not at all, so they are looked up at
 * the moment of use. The header, the menu and the tab scope can go away on their own and are
 * tested before use.
 */
#include "app/live_map/toolbar/map_toolbar_controller.h"

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/live_map/canvas/map_attribution.h"
#include "app/live_map/canvas/map_controls.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_options_menu.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/map_engines/apple_map_layer.h"
#include "app/map_engines/native_map_metrics.h"
#include "app/map_preferences/native_preferences_sync_toolbar_slot.h"
#include "app/platform_data/map_favourites_controller.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/map/tile_map_widget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

const QString kMapFilesChannel = QStringLiteral("corvessen/map_files");
const QString kActionFailed = QStringLiteral("This map action could not complete.");
const QString kActionUnavailable = QStringLiteral("This map action is unavailable on this device.");

// The screen's own top bar: the back button and the toolbar row on a
// rounded panel of the map's theme.
class MapHeaderBar : public QWidget
{
public:
    MapHeaderBar(LiveMapScreen *screen, QWidget *parent)
        : QWidget(parent)
        , m_screen(screen)
    {
        setObjectName(QStringLiteral("map-header"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Without a screen the bar falls back to the dark panel.
        const bool dark = !m_screen || m_screen->dark();
        painter.setBrush(dark ? QColor(35, 35, 35, 230) : QColor(255, 255, 255, 235));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }

private:
    QPointer<LiveMapScreen> m_screen;
};

// Runs one call to the host and reports a failure as a map message; success says nothing. The
// arguments are taken by value because the coroutine goes on after its caller has returned, and
// the screen may be gone by the time the host answers.
QCoro::Task<> callHost(QPointer<LiveMapScreen> screen, QString method, QVariant argument)
{
    const MethodChannel channel(kMapFilesChannel);
    std::optional<QString> failure;
    try {
        co_await channel.invokeMethod(method, argument);
    } catch (const MissingPluginException &) {
        failure = kActionUnavailable;
    } catch (const PlatformException &error) {
        // The host's own text is shown if it sent one.
        failure = error.message().isEmpty() ? kActionFailed : error.message();
    } catch (const std::exception &) {
        failure = kActionFailed;
    }
    if (failure && screen)
        screen->_mapMessage(*failure);
}

// Lets the back button's plain callback start the coroutine _back(). The button belongs to the
// header and not to the controller, hence the guarded pointer.
QCoro::Task<> runBack(QPointer<MapToolbarController> controller)
{
    if (!controller)
        co_return;
    QCoro::Task<> back = controller->_back();
    co_await std::move(back);
}

} // namespace

// Builds the parts in the order they depend on each other: basemap and density, header and row,
// menu, layers loader, and then the hooks and connections that use them all. The controller is a
// child of the screen and keeps a plain pointer to the screen's state.
MapToolbarController::MapToolbarController(LiveMapScreen *screen)
    : QObject(screen)
    , m_screen(screen)
    , m_state(&screen->state())
{
    setObjectName(QStringLiteral("map-toolbar-controller"));
    m_basemap.appleAvailable = AppleMapLayer::hostOffersMap();
    m_density = NativeMapDensityScope::attach(screen, NativeMapDensity::compact);

    auto *header = new MapHeaderBar(screen, nullptr);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(0);
    QPointer<MapToolbarController> self(this);
    auto *back
        = new NativeWorkspaceBackButton([self] { runBack(self); }, QStringLiteral("Back"), header);
    back->setObjectName(QStringLiteral("map-back"));
    row->addWidget(back);
    m_toolbar = new MapToolbarRow(false, m_state->inputs().accountSync, CV::ink(screen), header);
    row->addWidget(m_toolbar);
    m_header = header;
    connectRow(m_toolbar);
    // The indicator coming or going changes the bar's width.
    connect(m_toolbar->syncSlot(), &NativePreferencesSyncToolbarSlot::sizeChanged, this, [this] {
        if (m_header)
            m_header->adjustSize();
    });

    m_menu = new MapOptionsMenu(screen);
    connect(m_menu, &MapOptionsMenu::chosen, this, &MapToolbarController::_selectMapOption);
    // Closing is recorded here, whether _closeMapOptions() hid the menu or a press outside did.
    // The flag is tested first so that changed() goes out once for each opening.
    connect(m_menu, &MapOptionsMenu::closed, this, [this] {
        if (!m_menuOpen)
            return;
        m_menuOpen = false;
        changed();
    });

    // The overlay loading reaches the tools through the hooks, which other
    // parts fill in after this is made.
    MapOverlayTools tools;
    tools.capable = [this](const QString &capability) {
        return m_hooks.overlayTools.capable && m_hooks.overlayTools.capable(capability);
    };
    tools.loadingScope = [this] {
        return m_hooks.overlayTools.loadingScope && m_hooks.overlayTools.loadingScope();
    };
    tools.busy = [this] { return m_hooks.overlayTools.busy && m_hooks.overlayTools.busy(); };
    // The loader sees a load hook even when none was lent. Calling the empty std::function then
    // throws std::bad_function_call, which the loader catches and records as a failed load.
    tools.load = [this](QString key) { return m_hooks.overlayTools.load(std::move(key)); };
    tools.setVisibility = [this](bool geofences, bool sites, bool deliveries) {
        if (m_hooks.overlayTools.setVisibility)
            m_hooks.overlayTools.setVisibility(geofences, sites, deliveries);
    };
    tools.clearScope = [this] {
        if (m_hooks.overlayTools.clearScope)
            m_hooks.overlayTools.clearScope();
    };
    tools.viewChanged = [this] { m_state->_viewChanged(); };
    // The scope is worked out anew each time the loader asks, so it needs no notice of fleet
    // changes to see the current state.
    m_layers = new MapOverlayLayersLoader(
        std::move(tools), [this] { return overlayScope(); }, this);

    LiveMapScreenHooks &hooks = m_state->hooks();
    hooks.localBackLabel = [this] { return _localBackLabel(); };
    hooks.takeLocalBack = [this](QString label) { return takeLocalBack(std::move(label)); };
    // Wraps the capture and apply hooks that are set at this moment. A hook assigned later would
    // replace the wrapper, and the fields it adds with it.
    wrapViewHooks();

    connect(m_state, &LiveMapScreenState::changed, this, &MapToolbarController::refresh);
    // The icons and the bar follow the theme, after the screen has taken it.
    new CVThemeDependency(screen, [this] {
        refresh();
        if (m_header)
            m_header->update();
    });
    qApp->installEventFilter(this);
    // Hands the header, made without a parent, to the screen.
    screen->setSlot(LiveMapSlot::headerToolbar, header);
    // No changed() has arrived yet, so the first icons, colours and sizes are set by hand.
    refresh();
}

MapToolbarController::~MapToolbarController()
{
    // Taken off before the members are destroyed, so that no event is filtered through a
    // half-destroyed controller.
    qApp->removeEventFilter(this);
}

// Gives the header's row and the docked row the same handlers. Meant to be called once for a row:
// a second call would connect it twice, and one press on the options button would then open the
// menu and close it again.
void MapToolbarController::connectRow(MapToolbarRow *row)
{
    connect(row, &MapToolbarRow::fleetStatusPressed, this, &MapToolbarController::_filters);
    connect(row, &MapToolbarRow::mapOptionsPressed, this, &MapToolbarController::_toggleMapOptions);
    connect(row, &MapToolbarRow::searchPressed, this, [this] { _openSearch(); });
    connect(row, &MapToolbarRow::savedViewsPressed, this, [this] {
        if (m_hooks.openSavedViews)
            m_hooks.openSavedViews();
    });
    connect(row, &MapToolbarRow::refreshPressed, m_state, &LiveMapScreenState::_refresh);
}

// A null row takes the docked toolbar away, and shownRow() falls back to the header's. The new row
// gets its inputs at once through refresh().
void MapToolbarController::setDockedToolbar(MapToolbarRow *row)
{
    m_docked = row;
    if (row)
        connectRow(row);
    refresh();
}

// Moves between the screen's own header and the toolbar in the tab's dock. The header is hidden
// and not destroyed, and refresh() keeps it up to date, so it can return as it is.
void MapToolbarController::setDocked(bool docked)
{
    if (docked == m_isDocked)
        return;
    m_isDocked = docked;
    // The menu hangs from the row that showed it.
    _closeMapOptions();
    if (m_header)
        m_header->setVisible(!docked);
    changed();
}

void MapToolbarController::_dockHidden()
{
    _closeMapOptions();
    unfocusSearch();
}

MapToolbarRow *MapToolbarController::shownRow() const
{
    // The menu hangs from this row's button. While docked with no docked row set, the header's row
    // stands in.
    return m_isDocked && m_docked ? m_docked.data() : m_toolbar.data();
}

MapToolbarRow *MapToolbarController::toolbar() const
{
    return m_toolbar.data();
}

MapOptionsMenu *MapToolbarController::menu() const
{
    return m_menu.data();
}

void MapToolbarController::wrapViewHooks()
{
    LiveMapScreenHooks &hooks = m_state->hooks();
    // The basemap, the density and the sidebar's visibility travel with
    // the view the screen captures and applies.
    auto capture = hooks.captureView;
    // The wrapped hook decides whether there is a view at all; if it gives none, none is returned.
    // Otherwise the fields below overwrite what it put there.
    hooks.captureView = [this, capture]() -> std::optional<MapViewPreferences> {
        std::optional<MapViewPreferences> view = capture ? capture() : std::nullopt;
        if (!view)
            return view;
        MapViewPreferences::Fields fields = view->fields();
        fields.provider = mapProviderName(m_basemap.provider);
        fields.satellite = m_basemap.satellite;
        fields.mapboxStyle = m_basemap.mapboxStyle;
        fields.mapDensity = nativeMapDensityName(density());
        fields.sidebarCollapsed = m_state->sidebarCollapsed();
        const MapLayerSettings &layers = m_layers->layers();
        fields.assetLabels = layers.labels;
        fields.directionArrows = layers.arrows;
        fields.clustering = layers.clustering;
        fields.showGeofences = layers.geofences;
        fields.showSites = layers.sites;
        fields.showDeliveries = layers.deliveries;
        fields.showLegend = layers.legend;
        return MapViewPreferences(std::move(fields));
    };
    auto apply = hooks.applyView;
    // Restores what the capture wrapper stored, then lets the wrapped hook do its part, and emits
    // changed() last so that the toolbar reads the finished state.
    hooks.applyView = [this, apply](const MapViewPreferences &view) {
        const MapViewPreferences::Fields &fields = view.fields();
        for (MapProvider provider :
             {MapProvider::apple, MapProvider::mapbox, MapProvider::google}) {
            // A name that matches no provider leaves the present one in place.
            if (mapProviderName(provider) == fields.provider)
                m_basemap.selectProvider(provider);
        }
        m_basemap.satellite = fields.satellite;
        m_basemap.mapboxStyle = fields.mapboxStyle;
        m_density->setDensity(nativeMapDensityFromName(fields.mapDensity));
        m_state->setSidebarCollapsed(fields.sidebarCollapsed);
        // The values go in by position, so their order has to follow the fields of
        // MapLayerSettings: labels, arrows, clustering, geofences, sites, deliveries, legend.
        m_layers->_setLayers({fields.assetLabels, fields.directionArrows, fields.clustering,
                              fields.showGeofences, fields.showSites, fields.showDeliveries,
                              fields.showLegend});
        if (apply)
            apply(view);
        Q_EMIT m_state->changed();
    };
}

FleetPanel *MapToolbarController::fleetPanel() const
{
    // Null when the screen is gone or its fleet slot holds some other widget; the callers then
    // skip the panel's part.
    return m_screen ? qobject_cast<FleetPanel *>(m_screen->fleetPanel()) : nullptr;
}

QLineEdit *MapToolbarController::searchEdit() const
{
    const FleetPanel *panel = fleetPanel();
    return panel && panel->header() ? panel->header()->searchField()->edit() : nullptr;
}

bool MapToolbarController::sidebarLayout() const
{
    return m_screen && m_screen->geometry().usesSidebar();
}

NativeMapDensity MapToolbarController::density() const
{
    return m_density->density();
}

// Collects the state that decides which toolbar controls show and how. It keeps nothing between
// calls; MapToolbarRow::setInputs() compares the result with the last one and drops repeats.
MapToolbarInputs MapToolbarController::toolbarInputs() const
{
    MapToolbarInputs in;
    const LiveMapController &data = m_state->data();
    in.loading = data.loading();
    in.live = data.live();
    in.switchingClient = data.switchingClient();
    in.hasError = data.errorMessage().has_value();
    in.assetSelectionShown = data.assetIds().has_value();
    in.focusedAssetShown = data.focusedAsset().has_value();
    in.searchClientShown = data.searchClientId().has_value();
    in.needsClientSelection = data.needsClientSelection();
    in.bootstrapLoaded = data.bootstrap().has_value();
    if (const FleetPanel *panel = fleetPanel()) {
        // The panel writes its filters into a scratch set of fields, of which the number of
        // statuses is used. With two statuses chosen the count is 2; without a panel it keeps its
        // default.
        MapViewPreferences::Fields fields;
        panel->captureView(fields);
        in.statusFilterCount = int(fields.statuses.size());
    }
    in.satellite = m_basemap.satellite;
    const bool mapFocused = m_hooks.mapFocused && m_hooks.mapFocused();
    const bool fleetCollapsed = m_hooks.fleetPanelCollapsed && m_hooks.fleetPanelCollapsed();
    if (m_screen) {
        const MapPanelGeometry layout = m_screen->geometry();
        // In the sidebar layout the panel counts as shown when the sidebar is visible and neither
        // map focus nor a collapsed panel hides it. In the other layout the open fleet list
        // decides, and it then also covers the map.
        in.fleetPanelShown = layout.usesSidebar()
            ? layout.sidebarVisible() && !mapFocused && !fleetCollapsed
            : m_state->fleetListOpen();
        in.fleetCoversMap = !layout.usesSidebar() && m_state->fleetListOpen();
    }
    in.preferencesLoading = m_state->preferencesLoading();
    in.preferencesError = m_state->preferencesMessage().has_value();
    in.allClientFavourites = m_state->allClientFavourites();
    in.favouritesLoading = m_state->allFavourites().loading();
    return in;
}

// Gathers what MapOptions::entries() needs to build the menu. overlayScope() uses it too, so the
// menu and the layer loading agree on whether client layers are supported.
MapOptionsInputs MapToolbarController::optionsInputs() const
{
    using A = MapOptionAction;
    MapOptionsInputs in;
    in.basemap = m_basemap.choice();
    const std::optional<LiveMapBootstrap> &bootstrap = m_state->data().bootstrap();
    // An empty key counts as no key.
    in.hasGoogleKey = bootstrap && bootstrap->googleMapsKey && !bootstrap->googleMapsKey->isEmpty();
    in.hasAppleMap = m_basemap.appleAvailable;
    in.sidebarLayout = sidebarLayout();
    in.density = density();
    in.mapFocused = m_hooks.mapFocused && m_hooks.mapFocused();
    in.edgeSnapping = m_hooks.edgeSnapping && m_hooks.edgeSnapping();
    in.keepAwake = m_state->keepAwake();
    in.keepAwakeBusy = m_state->keepAwakeBusy();
    in.findingMe = m_hooks.findingMe && m_hooks.findingMe();
    const LiveMapController &data = m_state->data();
    in.savedViewsEnabled = bootstrap && !data.switchingClient() && !m_state->preferencesLoading();
    // One asset set, focused asset, favourites view, pending client choice or search client is
    // enough to rule the client layers out.
    in.supportsClientLayers = !data.assetIds() && !data.focusedAsset()
        && !m_state->allClientFavourites() && !data.needsClientSelection()
        && !data.searchClientId();
    in.allClients = data.allClients();
    const auto capable = [this](const QString &capability) {
        return m_hooks.toolsCapable && m_hooks.toolsCapable(capability);
    };
    // Managing geofences takes a single client, so the view of all clients rules it out even when
    // the tools are capable of it.
    in.canManageGeofences
        = in.supportsClientLayers && !in.allClients && capable(QStringLiteral("geofence_manage"));
    in.deliveriesCapable = capable(QStringLiteral("deliveries"));
    in.customerSitesCapable = capable(QStringLiteral("customer_sites"));
    // These actions are carried out by the controller, the state or the screen and need no lent
    // hook.
    in.available = {A::provider,   A::road,      A::satellite, A::style,      A::density,
                    A::fullScreen, A::keepAwake, A::shortcuts, A::attribution};
    // These actions exist as far as their hook has been filled in. A new action that relies on a
    // hook belongs in this list as well as in _selectMapOption().
    const QList<std::pair<A, bool>> lent {
        {A::circleSelection, bool(m_hooks.startCircleSelection)},
        {A::layers, bool(m_hooks.toggleLayersPanel)},
        {A::measurement, bool(m_hooks.startMeasurement)},
        {A::savedViews, bool(m_hooks.openSavedViews)},
        {A::findMe, bool(m_hooks.findMe)},
        {A::goToPlace, bool(m_hooks.goToPlace)},
        {A::watchlist, bool(m_hooks.openWatchlist)},
        {A::arrangement, bool(m_hooks.applyArrangement)},
        {A::edgeSnapping, bool(m_hooks.toggleEdgeSnapping)},
        {A::mapFocus, bool(m_hooks.setMapFocused)},
        {A::resetPanels, bool(m_hooks.resetPanels)},
        {A::streetView, bool(m_hooks.streetView)},
        {A::geofences, bool(m_hooks.openGeofences)},
        {A::drawGeofence, bool(m_hooks.drawGeofence)},
        {A::geofenceNotifications, bool(m_hooks.openGeofenceNotifications)},
        {A::deliveries, bool(m_hooks.openDeliveries)},
        {A::customerSites, bool(m_hooks.openCustomerSites)},
    };
    for (const auto &[action, present] : lent) {
        if (present)
            in.available.insert(action);
    }
    return in;
}

// Answers the loader's question about the fleet at this moment. If the tools were last asked for
// "all" and a client has been picked since, the expected scope is that client's id, the two
// differ, and the loader waits.
MapOverlayScope MapToolbarController::overlayScope() const
{
    const MapOptionsInputs options = optionsInputs();
    const LiveMapController &data = m_state->data();
    MapOverlayScope scope;
    scope.clientLayersSupported = options.supportsClientLayers;
    scope.toolsScopeAvailable = m_hooks.toolsScopeAvailable && m_hooks.toolsScopeAvailable();
    scope.active = m_screen && m_state->active();
    scope.fleetLoading = data.loading();
    scope.switchingClient = data.switchingClient();
    scope.bootstrapLoaded = data.bootstrap().has_value();
    if (data.allClients())
        scope.expectedToolsScope = QStringLiteral("all-clients");
    else if (const std::optional<QString> client = data.selectedClientId())
        scope.expectedToolsScope = *client;
    else
        scope.expectedToolsScope = QStringLiteral("all");
    return scope;
}

// Snapshot of everything a back press could close. MapLocalBack picks the label from it, and
// takeLocalBack() later acts on that label.
MapLocalBackInputs MapToolbarController::localBackInputs() const
{
    MapLocalBackInputs in;
    const QLineEdit *edit = searchEdit();
    in.searchFocused = edit && edit->hasFocus();
    // No on-screen keyboard covers a desktop window.
    in.keyboardInset = false;
    in.searchExpanded = m_searchExpanded;
    // Taken from the geometry and not from the state's fleetListOpen(), because in the wide layout
    // a fleet list in the sidebar covers nothing that back should close.
    in.fleetListOpen = m_screen && m_screen->geometry().fleetOverlays();
    in.sidebarVisible = m_screen && m_screen->geometry().sidebarVisible();
    in.drawingGeofence = m_hooks.drawingGeofence && m_hooks.drawingGeofence();
    in.circleSelectionActive = m_hooks.circleSelectionActive && m_hooks.circleSelectionActive();
    in.measurementActive = m_hooks.measurementActive && m_hooks.measurementActive();
    in.layersPanelOpen = m_hooks.layersPanelOpen && m_hooks.layersPanelOpen();
    in.assetSelected = m_state->selectedId().has_value();
    in.fleetOrigin = m_state->hasFleetOrigin();
    in.mapMenuOpen = m_menuOpen;
    return in;
}

std::optional<QString> MapToolbarController::_localBackLabel() const
{
    return MapLocalBack::label(localBackInputs());
}

std::optional<QString> MapToolbarController::_persistentLocalBackLabel() const
{
    return MapLocalBack::persistentLabel(localBackInputs());
}

void MapToolbarController::refresh()
{
    if (!m_screen || !m_toolbar || !m_header)
        return;
    const MapToolbarInputs inputs = toolbarInputs();
    // The row that is out of sight is updated too, so switching between header and dock needs no
    // catching up.
    for (MapToolbarRow *row : {m_toolbar.data(), m_docked.data()}) {
        if (!row)
            continue;
        row->setInputs(inputs);
        row->setMenuOpen(m_menuOpen);
        row->setColour(CV::ink(m_screen));
    }
    // Comes after the inputs, since controls that appear or vanish change the header's width.
    m_header->adjustSize();
    publishBottomBar();
}

void MapToolbarController::changed()
{
    // The screen rebuilds, and publishes its back action, on its state's
    // changes.
    Q_EMIT m_state->changed();
}

void MapToolbarController::publishBottomBar()
{
    // The map tab offers no actions of its own to a bottom bar and never
    // hides it; told once per frame at most.
    if (m_bottomBarScheduled || !NativeWorkspaceTabScope::maybeOf(m_screen))
        return;
    m_bottomBarScheduled = true;
    // Several refreshes before the event loop runs again share one call. The tab scope is looked
    // up again inside, because the screen may have left its tab in between.
    QTimer::singleShot(0, this, [this] {
        m_bottomBarScheduled = false;
        if (NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(m_screen)) {
            scope->bottomActionsChanged({});
            scope->bottomBarHiddenChanged(false);
        }
    });
}

void MapToolbarController::_toggleMapOptions()
{
    // A second press on the options button closes the menu again.
    if (m_menuOpen) {
        _closeMapOptions();
        return;
    }
    if (!m_screen || !m_menu || !m_toolbar || !m_header)
        return;
    unfocusSearch();
    // The entries are built at each opening, so they show the hooks, capabilities and choices of
    // that moment.
    m_menu->setEntries(MapOptions::entries(optionsInputs()), density());
    m_menuOpen = true;
    // QRect::bottom() is the last row inside the rectangle, hence the added one: a header at y 12
    // with height 48 has bottom 59 and ends at 60. A docked toolbar leaves no header on the
    // screen, so 0 is passed.
    const int headerBottom = m_isDocked ? 0 : m_header->geometry().bottom() + 1;
    m_menu->open(shownRow()->mapOptionsButton(), m_screen, headerBottom);
    changed();
}

void MapToolbarController::_closeMapOptions()
{
    if (!m_menuOpen || !m_menu)
        return;
    // Hiding is all that is needed: m_menuOpen falls back to false when the menu emits closed().
    m_menu->hide();
}

// Carries out a menu entry, with the menu closed first so that whatever the action opens does not
// compete with it. Entries that change the saved view report it with _viewChanged().
void MapToolbarController::_selectMapOption(const MapOptionEntry &entry)
{
    _closeMapOptions();
    using A = MapOptionAction;
    const auto run = [](const std::function<void()> &hook) {
        if (hook)
            hook();
    };
    switch (entry.action) {
    case A::none:
        break;
    case A::provider:
        selectProvider(entry.value);
        break;
    case A::road:
    case A::satellite:
        m_basemap.selectSatellite(entry.action == A::satellite);
        basemapChanged();
        break;
    case A::style:
        m_basemap.selectStyle(entry.value);
        basemapChanged();
        break;
    case A::circleSelection:
        run(m_hooks.startCircleSelection);
        break;
    case A::layers:
        run(m_hooks.toggleLayersPanel);
        break;
    case A::measurement:
        run(m_hooks.startMeasurement);
        break;
    case A::savedViews:
        run(m_hooks.openSavedViews);
        break;
    case A::findMe:
        run(m_hooks.findMe);
        break;
    case A::goToPlace:
        run(m_hooks.goToPlace);
        break;
    case A::watchlist:
        run(m_hooks.openWatchlist);
        break;
    case A::density:
        m_density->setDensity(nativeMapDensityFromName(entry.value));
        changed();
        m_state->_viewChanged();
        break;
    // Map focus is left before the arrangement is applied, and the sidebar is opened after it, so
    // the arranged panels come into sight.
    case A::arrangement:
        if (m_hooks.setMapFocused)
            m_hooks.setMapFocused(false);
        if (m_hooks.applyArrangement)
            m_hooks.applyArrangement(entry.value);
        m_state->setSidebarCollapsed(false);
        m_state->_viewChanged();
        break;
    case A::edgeSnapping:
        run(m_hooks.toggleEdgeSnapping);
        m_state->_viewChanged();
        break;
    case A::mapFocus:
        // Flips the current focus; with no mapFocused hook the map counts as not focused and is
        // put into focus.
        if (m_hooks.setMapFocused)
            m_hooks.setMapFocused(!(m_hooks.mapFocused && m_hooks.mapFocused()));
        break;
    case A::resetPanels:
        run(m_hooks.resetPanels);
        m_state->setSidebarCollapsed(false);
        m_state->_viewChanged();
        break;
    case A::streetView:
        run(m_hooks.streetView);
        break;
    case A::fullScreen:
        _fullScreen();
        break;
    case A::keepAwake:
        m_state->_toggleKeepAwake();
        break;
    case A::geofences:
        run(m_hooks.openGeofences);
        break;
    case A::drawGeofence:
        run(m_hooks.drawGeofence);
        break;
    case A::geofenceNotifications:
        run(m_hooks.openGeofenceNotifications);
        break;
    case A::deliveries:
        run(m_hooks.openDeliveries);
        break;
    case A::customerSites:
        run(m_hooks.openCustomerSites);
        break;
    case A::shortcuts:
        _showKeyboardShortcutsDialog();
        break;
    case A::attribution:
        _attribution();
        break;
    }
}

void MapToolbarController::selectProvider(const QString &name)
{
    for (MapProvider provider : {MapProvider::apple, MapProvider::mapbox, MapProvider::google}) {
        // Nothing is announced when the name is unknown or m_basemap turns the provider down.
        if (mapProviderName(provider) == name && m_basemap.selectProvider(provider))
            basemapChanged();
    }
}

void MapToolbarController::basemapChanged()
{
    // An earlier tile failure belongs to the basemap just left. It is cleared before changed() so
    // that the rebuilt screen does not show it again.
    m_state->clearTileFailure();
    changed();
    m_state->_viewChanged();
}

// Tells the screen when m_basemap reports a change, and returns whether it did. Unlike
// _googleFailed() it reports no change of the view.
bool MapToolbarController::_googleReady()
{
    if (!m_basemap.googleReady())
        return false;
    changed();
    return true;
}

bool MapToolbarController::_googleFailed()
{
    if (!m_basemap.googleFailed())
        return false;
    changed();
    m_state->_viewChanged();
    return true;
}

void MapToolbarController::_attribution()
{
    if (MapAttributionRow *row = m_screen ? m_screen->attributionRow() : nullptr)
        row->openSheet();
}

void MapToolbarController::_fullScreen()
{
    if (!m_screen)
        return;
    _closeMapOptions();
    // Asks the host for the opposite of the window's present state. The task is not awaited: a
    // QCoro task starts at once and runs on, and callHost() reports its own failures.
    callHost(m_screen, QStringLiteral("setFullScreen"), !m_screen->window()->isFullScreen());
}

void MapToolbarController::searchFocused(Qt::FocusReason reason)
{
    // The user going into the field expands the search; a window that
    // comes forward and gives its first field the focus does not.
    const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
        || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    // Focus that comes with window activation or from code with another reason is ignored.
    // _openSearch() gives the shortcut reason, but by then the search is already expanded.
    if (!byUser || m_searchExpanded)
        return;
    m_searchExpanded = true;
    changed();
}

void MapToolbarController::unfocusSearch()
{
    if (QLineEdit *edit = searchEdit(); edit && edit->hasFocus())
        edit->clearFocus();
}

// Brings the fleet panel forward and puts the cursor in its search field, whatever the layout: the
// sidebar is uncollapsed and the fleet list opened, and the geometry decides which of the two is
// seen. With showAssets the panel also leaves its statistics.
void MapToolbarController::_openSearch(bool showAssets)
{
    if (!m_screen)
        return;
    // A search is fleet-wide: the tab's one asset gives way, and the whole
    // fleet panel comes into sight.
    m_state->_releaseFocusedAsset();
    revealFleetPanel();
    m_searchExpanded = true;
    m_state->setSidebarCollapsed(false);
    m_state->setFleetListOpen(true);
    m_state->_clearClusterFilter();
    if (showAssets) {
        if (FleetPanel *panel = fleetPanel())
            panel->setStatisticsMode(false);
    }
    changed();
    QPointer<MapToolbarController> self(this);
    // changed() lets the screen show the panel first, and a field that is not visible yet could
    // not take the focus. By the next turn the panel may have been closed again, so everything is
    // tested anew.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_screen)
            return;
        QLineEdit *edit = self->searchEdit();
        const bool shown
            = self->m_state->fleetListOpen() || self->m_screen->geometry().sidebarVisible();
        if (!edit || !shown || !edit->isVisible())
            return;
        edit->setFocus(Qt::ShortcutFocusReason);
    });
}

void MapToolbarController::revealFleetPanel()
{
    // Out of the map's focus, and the fleet panel expanded.
    if (const auto &reveal = m_state->hooks().revealFleet)
        reveal();
}

// Collapsing takes the focus away even if the search already counts as collapsed; changed() is
// emitted for a real change only.
void MapToolbarController::setSearchExpanded(bool expanded)
{
    if (!expanded)
        unfocusSearch();
    if (expanded == m_searchExpanded)
        return;
    m_searchExpanded = expanded;
    changed();
}

void MapToolbarController::_collapseFleetSearch()
{
    unfocusSearch();
    m_searchExpanded = false;
    changed();
}

// Leaves the search altogether: the fleet list closes and the cluster filter goes, whereas
// _collapseFleetSearch() keeps both. A selected asset gets its sheet back at the default height.
void MapToolbarController::_closeSearch()
{
    unfocusSearch();
    m_searchExpanded = false;
    m_state->setFleetListOpen(false);
    m_state->_clearClusterFilter();
    if (m_state->selectedId())
        m_state->setSheetExtent(LiveMapScreenState::kDefaultSheetExtent);
    changed();
    // Comes after changed(), so the followed asset is centred in the map area that the closed list
    // has freed.
    m_state->_recenterFollowed();
}

// Closes the fleet panel for both layouts. The collapsed sidebar is part of the saved view, hence
// the report at the end.
void MapToolbarController::_hideFleetSidebar()
{
    unfocusSearch();
    m_searchExpanded = false;
    m_state->setFleetListOpen(false);
    m_state->setSidebarCollapsed(true);
    changed();
    m_state->_viewChanged();
}

// Opens the fleet panel on its statistics. The press is ignored while the screen is inactive, a
// client switch runs or the bootstrap is missing.
void MapToolbarController::_filters()
{
    const LiveMapController &data = m_state->data();
    if (!m_state->active() || data.switchingClient() || !data.bootstrap())
        return;
    // A focused asset and following are given up first, as the statistics are about the fleet and
    // not about one asset.
    m_state->_releaseFocusedAsset();
    m_state->_stopFollowing();
    unfocusSearch();
    revealFleetPanel();
    m_state->setSidebarCollapsed(false);
    m_state->setFleetListOpen(true);
    if (FleetPanel *panel = fleetPanel())
        panel->setStatisticsMode(true);
    if (const auto &refreshStats = m_state->hooks().refreshStats)
        refreshStats(false);
    changed();
    m_state->_viewChanged();
}

// Does what a back label promises. The labels are the constants of MapLocalBack, so a label added
// there needs a branch here; an unknown one does nothing. Nothing is awaited: it is a coroutine
// because its result is a task.
QCoro::Task<> MapToolbarController::takeLocalBack(QString label)
{
    const auto run = [](const std::function<void()> &hook) {
        if (hook)
            hook();
    };
    if (label == MapLocalBack::kCloseMapOptions) {
        _closeMapOptions();
    } else if (label == MapLocalBack::kHideKeyboard) {
        unfocusSearch();
    } else if (label == MapLocalBack::kCloseSearch) {
        _collapseFleetSearch();
    } else if (label == MapLocalBack::kCancelPlacement) {
        run(m_hooks.cancelPlacement);
    } else if (label == MapLocalBack::kCloseMeasurement) {
        run(m_hooks.closeMeasurement);
    } else if (label == MapLocalBack::kCloseCircleSelection) {
        run(m_hooks.closeCircleSelection);
    } else if (label == MapLocalBack::kCloseMapLayers) {
        run(m_hooks.closeLayersPanel);
    } else if (label == MapLocalBack::kBackToMap) {
        // Only a fleet list brought over the map or the details is closed;
        // the wide layout's sidebar stays where it is.
        if (m_state->selectedId() && !(m_screen && m_screen->geometry().fleetOverlays()))
            m_state->_closeDetails();
        else
            _closeSearch();
    }
    co_return;
}

// First lets the state deal with the back press on the map itself; if nothing there took it, the
// map is left. The wait may outlast the controller, so self is tested before any member is used.
QCoro::Task<> MapToolbarController::_back()
{
    QPointer<MapToolbarController> self(this);
    QCoro::Task<bool> back = m_state->_handleLocalBack();
    const bool handled = co_await std::move(back);
    if (!self || handled)
        co_return;
    self->_leaveMap();
}

void MapToolbarController::_leaveMap()
{
    if (!m_screen)
        return;
    // In a workspace tab the tab decides where back leads. Elsewhere the screen's onExit is
    // called, and without one the press has no effect.
    if (NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(m_screen)) {
        scope->back();
        return;
    }
    if (const std::function<void()> &exit = m_state->inputs().onExit)
        exit();
}
