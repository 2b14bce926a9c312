/*
 * Installs callbacks and signal connections between parts the screen already holds: toolbar, map
 * tools, state, fleet panel and canvas. User actions travel from toolbar hooks into the tools,
 * layer choices travel back from the tools to the toolbar's overlay loader, and change signals
 * from the state refresh the fleet header. installWiring does the toolbar and tools first, then
 * calls the fleet header, fit and canvas installers. The coroutines take QPointers because the
 * screen or tools can go while they wait, so they test the pointer again after a wait before using
 * it. Small shared holders keep what a callback must remember between signals.
 */
#include "app/live_map/screen/live_map_screen.h"

#include "app/fleet_panel/fleet_advanced_filters.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_show_all.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_saved_views_sheet.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_narrow_fleet.h"
#include "app/live_map/screen/live_map_show_all.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_tools/live_map_watchlist.h"
#include "app/map_tools/map_watchlist_controls.h"
#include "app/platform_data/live_map_exception.h"

#include <QPointer>

#include <memory>

// How the screen's parts reach each other: the toolbar, options menu and
// shortcuts launch the map tools, the toolbar's layer choices drive the
// tools' overlays, the saved views open from the toolbar, and the fleet
// header's scope, location and watchlist controls act on the screen.

namespace {

// Answers std::nullopt when the overlay loaded and a string when it did not. The string is the
// tools' error message, or empty when they have none or have gone. A key other than "geofences" or
// "sites" loads the deliveries of the tools' current delivery date. The key is taken by value so
// that it lives in the coroutine's frame.
QCoro::Task<std::optional<QString>> loadOverlay(QPointer<LiveMapTools> tools, QString key)
{
    if (!tools)
        co_return QString();
    // This reference holds only until the wait ends. The error further down is fetched through the
    // QPointer again, after a second null check.
    NativeMapTools &data = tools->mapTools();
    bool loaded = false;
    if (key == u"geofences") {
        QCoro::Task<bool> load = data.loadGeofences(false);
        loaded = co_await std::move(load);
    } else if (key == u"sites") {
        QCoro::Task<bool> load = data.loadSites(false);
        loaded = co_await std::move(load);
    } else {
        QCoro::Task<bool> load = data.loadDeliveries(data.deliveryDate(), false);
        loaded = co_await std::move(load);
    }
    if (loaded)
        co_return std::nullopt;
    if (!tools)
        co_return QString();
    const QString error = tools->mapTools().error().value_or(QString());
    co_return error;
}

// A missing screen throws here instead of returning quietly, so whoever awaits the task learns
// that the view was not opened.
QCoro::Task<> openSavedView(QPointer<LiveMapScreen> screen, MapViewPreferences view)
{
    if (!screen)
        throw LiveMapStateException(QStringLiteral("Your account changed. Reopen the map."));
    co_await screen->state()._openSavedView(std::move(view));
}

// Ends in silence when the screen has gone, when there is no account scope or when no view can be
// captured. A message appears only when the account lookup threw, or when there is a scope but no
// store to keep views in.
QCoro::Task<> openSavedViews(QPointer<LiveMapScreen> screen)
{
    if (!screen)
        co_return;
    LiveMapScreenState &state = screen->state();
    screen->toolbar()->_closeMapOptions();
    std::optional<MapViewScope> scope;
    bool failed = false;
    // The failure is only noted here, because the screen may have gone during the wait. The
    // message is shown after the null check that follows.
    try {
        scope = co_await state._savedViewsAccount();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!screen)
        co_return;
    // The state is reached through the QPointer again after the wait. A null store counts as a
    // failure only together with a scope; with neither, the function returns below without a
    // message.
    MapViewPreferencesStore *store = screen->state().inputs().viewStore;
    if (failed || (scope && !store)) {
        screen->_mapMessage(screen->state().preferencesMessage().value_or(
            QStringLiteral("Could not verify your map account. Try again.")));
        co_return;
    }
    const std::optional<MapViewPreferences> current = screen->state().hooks().captureView();
    if (!scope || !current)
        co_return;
    // The action holds the QPointer and not the screen, so a view picked after the screen has gone
    // ends in the exception from openSavedView.
    const MapSavedViewsSheet::OpenAction open
        = [screen](MapViewPreferences view) { return openSavedView(screen, std::move(view)); };
    QCoro::Task<void> sheet = showMapSavedViewsSheet(screen.data(), *current, open, *scope, store);
    co_await std::move(sheet);
}

} // namespace

// Meant to run once for a screen: the connections are not unique ones, so a second call would make
// each slot run twice for a signal and add a second "All assets" runner.
void LiveMapScreen::installWiring()
{
    QPointer<LiveMapScreen> self(this);
    LiveMapTools *tools = m_tools;
    MapToolbarController *toolbar = m_toolbar;
    MapToolbarHooks &hooks = toolbar->hooks();
    // Makes a callback without arguments that is bound to one tool. The tool is copied into the
    // inner lambda, so the hooks below stay independent of each other.
    const auto open = [tools](MapTool tool) { return [tools, tool] { tools->open(tool); }; };

    hooks.startCircleSelection = open(MapTool::circleSelection);
    // The tool counts as active from the first picking until its centre is dropped, so a finished
    // circle can still be closed from the toolbar.
    hooks.circleSelectionActive = [tools] {
        return tools->circleSelection().picking() || tools->circleSelection().centre().has_value();
    };
    hooks.closeCircleSelection = [tools] { tools->circleSelection().close(); };
    hooks.toggleLayersPanel = open(MapTool::layersPanel);
    hooks.layersPanelOpen = [tools] { return tools->layersPanelOpen(); };
    hooks.closeLayersPanel = [tools] {
        // The toggle expands a collapsed panel: uncollapse it first.
        if (!tools->layersPanelOpen())
            return;
        tools->setLayersPanelCollapsed(false);
        tools->open(MapTool::layersPanel);
    };
    hooks.startMeasurement = open(MapTool::measure);
    hooks.measurementActive = [tools] { return tools->measurement().visible(); };
    hooks.closeMeasurement = [tools] { tools->measurement().close(); };
    hooks.drawingGeofence = [tools] { return tools->drawingGeofence(); };
    hooks.cancelPlacement = [tools] { tools->cancelDrawing(); };
    hooks.findMe = open(MapTool::findMe);
    hooks.findingMe = [tools] { return tools->locating(); };
    hooks.goToPlace = open(MapTool::placeSearch);
    hooks.openWatchlist = [tools] { tools->_editWatchlist(); };
    hooks.streetView = open(MapTool::streetView);
    hooks.openGeofences = open(MapTool::geofences);
    hooks.drawGeofence = open(MapTool::drawGeofence);
    hooks.openGeofenceNotifications = open(MapTool::alerts);
    hooks.openDeliveries = open(MapTool::deliveries);
    hooks.openCustomerSites = open(MapTool::sites);
    hooks.toolsCapable
        = [tools](const QString &capability) { return tools->mapTools().capable(capability); };
    // Asked afresh at each call, because the answer depends on the controller's present error and
    // session state as well as on the fleet scope.
    hooks.toolsScopeAvailable = [this] {
        const LiveMapController &data = m_state->data();
        return !m_state->fleetScope().toolsScopeUnavailable(data.errorMessage().has_value(),
                                                            data.sessionExpired());
    };
    hooks.overlayTools.capable = hooks.toolsCapable;
    hooks.overlayTools.loadingScope = [tools] { return tools->mapTools().loadingContext(); };
    hooks.overlayTools.busy = [tools] { return tools->mapTools().busy(); };
    // The raw pointer turns into a QPointer as loadOverlay is called, which lets the coroutine
    // notice that the tools have gone while it waits.
    hooks.overlayTools.load = [tools](QString key) { return loadOverlay(tools, std::move(key)); };
    // The three flags are plain fields that announce nothing themselves. They are set together
    // before the one signal, so a listener cannot see half of a change. The handler connected to
    // this signal below then has the loader check its layers.
    hooks.overlayTools.setVisibility = [tools](bool geofences, bool sites, bool deliveries) {
        NativeMapTools &data = tools->mapTools();
        data.showGeofences = geofences;
        data.showSites = sites;
        data.showDeliveries = deliveries;
        Q_EMIT data.changed();
    };
    hooks.overlayTools.clearScope = [tools] { tools->mapTools().clearScope(); };
    hooks.openSavedViews = [self] { openSavedViews(self); };

    tools->closeMenu = [toolbar] { toolbar->_closeMapOptions(); };
    // Changes one flag in a copy and hands the whole set back, so the other layers keep their
    // values. A name that matches none of the three writes the settings back unchanged.
    tools->setLayer = [toolbar](const QString &layer, bool on) {
        MapLayerSettings settings = toolbar->layers().layers();
        if (layer == u"geofences")
            settings.geofences = on;
        else if (layer == u"sites")
            settings.sites = on;
        else if (layer == u"deliveries")
            settings.deliveries = on;
        toolbar->layers()._setLayers(settings);
    };
    // The layers panel shows the screen's settings; the client overlays are
    // off while only account favourites of every client show.
    tools->layerSettings = [this, toolbar] {
        // Works on a copy, so switching the overlays off for display leaves the loader's stored
        // choices alone. They show again as soon as either condition ends.
        MapLayerSettings settings = toolbar->layers().layers();
        if (m_state->allClientFavourites() && m_state->favouritesOnly())
            settings.geofences = settings.sites = settings.deliveries = false;
        return settings;
    };
    tools->setLayers
        = [toolbar](const MapLayerSettings &settings) { toolbar->layers()._setLayers(settings); };
    tools->showLayer = [toolbar](const QString &layer) { toolbar->layers()._revealLayer(layer); };
    tools->ensureLayers = [toolbar] { toolbar->layers()._ensureLayers(); };
    // Gathers one layer's progress from three places in the loader. A layer without an entry among
    // the errors leaves the error at its default.
    tools->layerLoad = [toolbar](const QString &layer) {
        const MapOverlayLayersLoader &loader = toolbar->layers();
        LiveMapTools::LayerLoad load;
        load.loading = loader.loadingLayer() == layer;
        load.loaded = loader.loadedLayers().contains(layer);
        if (const auto error = loader.layerErrors().constFind(layer);
            error != loader.layerErrors().cend())
            load.error = *error;
        return load;
    };
    tools->retryLayer = [toolbar](const QString &layer) { toolbar->layers()._retryLayer(layer); };
    tools->streetViewHost = m_options.directionsHost;
    // Without a function in the options, the tools keep the openUrl they already have.
    if (m_options.openUrl)
        tools->openUrl = m_options.openUrl;
    // The back chain and the layers panel follow the tools.
    connect(tools, &LiveMapTools::changed, this, [this] { scheduleBackPublish(); });
    // Passing the loader's signal on as the tools' own means that a change in the loader also
    // reaches the back publishing connected above.
    connect(&toolbar->layers(), &MapOverlayLayersLoader::changed, tools, &LiveMapTools::changed);
    // The loader drops answers meant for a scope the tools have left, and
    // loads what the scope lacks once the tools have it.
    connect(&tools->mapTools(), &NativeMapTools::changed, toolbar, [tools, toolbar] {
        toolbar->layers().setRequestedToolsScope(tools->mapTools().scope());
        toolbar->layers()._ensureLayers();
    });
    m_state->hooks().refreshing = [toolbar] { toolbar->layers()._resetLayerScope(true); };
    // Remembers the last client and all-clients flag between signals; it is shared because the
    // lambda's own captures are const. The first signal only fills it. With client "a" stored,
    // another signal for "a" does nothing, while one for "b", or for "a" with the flag flipped,
    // resets the layer scope.
    auto clientScope = std::make_shared<std::optional<std::pair<std::optional<QString>, bool>>>();
    connect(m_state, &LiveMapScreenState::changed, toolbar, [this, toolbar, clientScope] {
        const LiveMapController &data = m_state->data();
        const std::pair<std::optional<QString>, bool> now {data.selectedClientId(),
                                                           data.allClients()};
        // The comparison has to come before the new value is stored. Storing it before the reset
        // means that a state signal raised by the reset finds nothing changed.
        const bool changed = clientScope->has_value() && **clientScope != now;
        *clientScope = now;
        if (changed)
            toolbar->layers()._resetLayerScope(false);
    });

    installFleetHeaderWiring();
    installFitsAndSelection();
    installCanvasWiring();
}

// Connects the panel's requests to the tools and state, and pushes scope and watchlist displays
// back into the panel. Both "All assets" signals and the narrow layout share one runner, which the
// screen owns as its QObject parent.
void LiveMapScreen::installFleetHeaderWiring()
{
    FleetPanel *panel = m_fleetPanel;
    LiveMapTools *tools = m_tools;
    LiveMapWatchlist &watchlist = tools->watchlist();

    auto *showAll = new LiveMapShowAll(*this);
    connect(panel, &FleetPanel::allAssetsRequested, showAll, &LiveMapShowAll::start);
    connect(panel->list(), &FleetSidebarList::allAssetsRequested, showAll, &LiveMapShowAll::start);
    // The narrow layout's fleet header, controls and view options.
    new LiveMapNarrowFleet(*this, *showAll);
    connect(panel->list(), &FleetSidebarList::searchFleetRequested, m_toolbar,
            [this] { m_toolbar->_openSearch(); });
    // The control is disabled while the client is changing. The result depends on filters held by
    // the panel as well as on the state, so it is recomputed on signals from both.
    const auto showScope = [this, panel] {
        const FleetShowAllContext context = LiveMapShowAll::context(*this, *panel);
        panel->setAllAssets(!context.clientChanging, FleetShowAll::allAssetsSelected(context));
    };
    connect(m_state, &LiveMapScreenState::changed, panel, showScope);
    connect(panel, &FleetPanel::assetFiltersChanged, panel, showScope);

    // The rules are cleared only when there are some, but the watchlist is invalidated in either
    // case.
    connect(panel, &FleetPanel::watchlistCleared, tools, [tools] {
        if (!tools->watchlist().rules().isEmpty())
            tools->clearWatchlist();
        tools->watchlist()._invalidateWatchlist();
    });
    connect(panel, &FleetPanel::watchlistRetryRequested, tools,
            [tools] { tools->watchlist()._loadWatchlistFacts(true); });
    const auto showWatchlist = [this, panel, tools] {
        const LiveMapWatchlist &list = tools->watchlist();
        FleetWatchlistDisplay display;
        display.rules = int(list.rules().size());
        display.loading = list.loading();
        display.error = list.error();
        // With no rules the undecided count is skipped and keeps its default.
        if (!list.rules().isEmpty())
            display.unknownAssets
                = list.undecidedCount(m_state->fleetScope().assets(), list._watchlistNow());
        panel->setWatchlistDisplay(display);
    };
    // After the event: the readings go when the screen hides, which may be
    // its tear-down, and the header makes new chips for what it shows.
    connect(&watchlist, &LiveMapWatchlist::changed, panel, showWatchlist, Qt::QueuedConnection);
    connect(tools, &LiveMapTools::watchlistRecounted, panel, showWatchlist, Qt::QueuedConnection);
    // The statistics column is made the first time it shows.
    auto placed = std::make_shared<QPointer<FleetAdvancedFilters>>();
    // Gives each statistics column its watchlist controls once. The holder names the column
    // already served, so repeated signals do nothing. Being a QPointer it turns null when that
    // column is destroyed, and a newly made column then gets controls of its own.
    const auto placeControls = [panel, tools, placed] {
        FleetAdvancedFilters *filters = panel->advancedFilters();
        if (!filters || *placed == filters)
            return;
        *placed = filters;
        filters->setWatchlistControls(tools->makeWatchlistControls());
    };
    // Covers a column that exists already; the three connections below catch one that is made
    // later.
    placeControls();
    connect(m_state, &LiveMapScreenState::changed, panel, placeControls);
    connect(panel, &FleetPanel::viewChanged, panel, placeControls);
    connect(panel, &FleetPanel::shownOrderChanged, panel, placeControls);

    // A cluster tap narrows the fleet list to the cluster's assets.
    LiveMapCanvasCallbacks callbacks = m_canvas->callbacks();
    // Repeated ids collapse in the set. An empty list still passes an empty set, which differs
    // from the std::nullopt that LiveMapShowAll passes to remove the filter. The sidebar and list
    // are then opened so the narrowed result can be seen.
    callbacks.showClusterAssets = [this, panel](const QStringList &ids) {
        panel->setClusterFilter(QSet<QString>(ids.cbegin(), ids.cend()));
        m_state->setSidebarCollapsed(false);
        m_state->setFleetListOpen(true);
    };
    // The callbacks were read, changed in one place and are now written back whole, which keeps
    // the others the canvas already had.
    m_canvas->setCallbacks(std::move(callbacks));
}
