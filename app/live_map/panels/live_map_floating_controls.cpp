/*
 * Lays a colour legend and a bar of map controls over the map while it has a sidebar. layout() is
 * the entry point: for each geometry it hides or places both, and refreshes their content only on
 * the way to showing them. Button presses run the other way, into the toolbar's hooks, the screen
 * and the panels controller. fillGeometryInputs() then reports where the shown panels stand.
 */
#include "app/live_map/panels/live_map_floating_controls.h"

#include "app/fleet_panel/fleet_panel.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/canvas/map_controls.h"
#include "app/live_map/canvas/map_legend.h"
#include "app/live_map/panels/map_floating_panel.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/panels/map_floating_toolbar.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_engines/glass/map_glass_theme.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using Kind = MapFloatingPanelKind;

constexpr QSizeF kLegendSize(300, 230);
constexpr QSizeF kLegendMinimum(220, 100);
constexpr double kLegendGap = 16;
// The rows depend on the time as well as on the data, so they are made anew after this long even
// when nothing else changed.
constexpr qint64 kLegendAgeSeconds = 60;

// Packs the switches that shape the rows into one number, a bit each: arrows and sites alone give
// 1 + 8 = 9. A further switch that affects the rows needs its own bit, or refreshLegend() would
// miss its change. The legend switch is left out because it decides only whether the legend shows.
int layersKey(const MapLayerSettings &layers)
{
    return int(layers.arrows) | int(layers.clustering) << 1 | int(layers.geofences) << 2
        | int(layers.sites) << 3 | int(layers.deliveries) << 4;
}

} // namespace

LiveMapFloatingControls::LiveMapFloatingControls(LiveMapScreen &screen,
                                                 MapFloatingPanelsController &controller,
                                                 QObject *parent)
    : QObject(parent)
    , m_screen(screen)
    , m_controller(controller)
{
    m_legendFrame = new MapFloatingPanel(controller, Kind::legend, &screen);
    // Also sets m_legend, which the blink listener below uses.
    m_legendBody = makeLegendBody();
    m_legendFrame->setBody(m_legendBody);
    m_legendFrame->hide();
    // Must come before the toolbar is made, which takes the finished m_controls.
    buildControls();
    m_toolbar = new MapFloatingToolbar(controller, m_controls, false, &screen);
    m_toolbar->hide();
    // The layers panel shows the same legend under its switch.
    QPointer<LiveMapFloatingControls> self(this);
    // The tools may keep this function longer than this object lives; the guarded pointer then
    // gives an empty list.
    screen.tools().legendRows = [self] {
        return self ? self->legendRows(QDateTime::currentDateTimeUtc()) : QList<MapLegendRow>();
    };
    // The blink repaints the legend's flashing dots only.
    m_screen.state().blinkOn().addListener(
        this, [this] { m_legend->setFlashOn(m_screen.state().blinkOn().value()); });
}

QWidget *LiveMapFloatingControls::makeLegendBody()
{
    m_legend = new MapLegendView;
    // The frame's header names it.
    m_legend->setTitleShown(false);
    auto *content = new QWidget;
    content->setObjectName(u"map-colour-legend-content"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 4, 12, 8);
    column->addWidget(m_legend);
    // Keeps the rows at the top when the frame is taller than they are.
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"map-colour-legend-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the scroll area, its viewport and the content, so that the frame's own background
    // shows through.
    scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    scroll->setWidget(content);
    // The frame is dark in every theme: the legend takes the glass ink.
    return new MapGlassTheme(scroll);
}

void LiveMapFloatingControls::buildControls()
{
    m_controls = new MapControls;
    MapToolbarController *toolbar = m_screen.toolbar();
    LiveMapScreenState *state = &m_screen.state();
    LiveMapScreen *screen = &m_screen;
    MapFloatingPanelsController *controller = &m_controller;
    // Looks the hook up at each press, not when the buttons are built. Hooks set or replaced later
    // therefore work, and an unset one does nothing.
    const auto hook = [toolbar](std::function<void()> MapToolbarHooks::*member) {
        return [toolbar, member] {
            if (const std::function<void()> &call = toolbar->hooks().*member)
                call();
        };
    };
    MapControlsCallbacks callbacks;
    callbacks.setMapFocused = [controller](bool focused) { controller->setMapFocused(focused); };
    callbacks.findMe = hook(&MapToolbarHooks::findMe);
    callbacks.goToPlace = hook(&MapToolbarHooks::goToPlace);
    callbacks.removePlace = [screen] {
        if (const std::function<void()> &tapped = screen->canvas().callbacks().placeTapped)
            tapped();
    };
    callbacks.toggleLayers = hook(&MapToolbarHooks::toggleLayersPanel);
    callbacks.startMeasurement = hook(&MapToolbarHooks::startMeasurement);
    // Following ends before the map is fitted, and the change is reported last, once the new view
    // stands.
    callbacks.fitAll = [state, screen] {
        state->_stopFollowing();
        screen->_fitAll();
        state->_viewChanged();
    };
    callbacks.zoomIn = [toolbar] { toolbar->_zoomBy(1); };
    callbacks.zoomOut = [toolbar] { toolbar->_zoomBy(-1); };
    m_controls->setCallbacks(std::move(callbacks));
}

// The legend gives way to the open layers panel, which has the same legend, and to measuring and
// loading. Map focus is not covered here; placeLegend() tests it.
bool LiveMapFloatingControls::legendWanted() const
{
    LiveMapTools &tools = m_screen.tools();
    return m_screen.toolbar()->layers().layers().legend && !tools.layersPanelOpen()
        && !tools.measurement().visible() && !m_screen.state().data().loading();
}

void LiveMapFloatingControls::refreshControls()
{
    const MapToolbarController *toolbar = m_screen.toolbar();
    const MapToolbarHooks &hooks = m_screen.toolbar()->hooks();
    LiveMapTools &tools = m_screen.tools();
    MapControlsState state;
    state.sidebarLayout = true;
    state.panelsHidden = m_controller.mapFocused();
    // A findingMe hook, where set, overrules the tools' own state.
    state.locating = hooks.findingMe ? hooks.findingMe() : tools.locating();
    state.temporaryPlace = tools.lastPlace().has_value();
    state.layersPanelOpen = tools.layersPanelOpen();
    state.measuring = tools.measurement().visible();
    state.density = toolbar->density();
    // Rebuilding the buttons costs: only for a new state.
    if (!(state == m_controls->state()))
        m_controls->setState(state);
}

// Runs on every layout that shows the legend, so it compares cheap revisions and flags first and
// counts the fleet again only when one has moved or the rows are too old.
void LiveMapFloatingControls::refreshLegend()
{
    const LiveMapScreenState &state = m_screen.state();
    const MapLayerSettings &layers = m_screen.toolbar()->layers().layers();
    const bool favourites = state.allClientFavourites() && state.favouritesOnly();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // m_legendAt is invalid until the first pass, which therefore always builds the rows. Rows
    // made at 12:00:00 still count at 12:00:59 and are renewed from 12:01:00.
    const bool fresh = m_legendAt.isValid() && m_legendAt.secsTo(now) < kLegendAgeSeconds;
    // The visible fleet is made anew exactly when this revision moves on: a
    // copy of the list kept to compare with would hold every record the
    // stream has replaced since.
    const quint64 revision = state.shownRevision();
    auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel());
    const quint64 filters = panel ? panel->mapFiltersRevision() : 0;
    if (fresh && m_legendRevision == revision && favourites == m_legendFavourites
        && layersKey(layers) == m_legendLayersKey && filters == m_legendFilters)
        return;
    m_legendRevision = revision;
    m_legendFilters = filters;
    m_legendAt = now;
    m_legendFavourites = favourites;
    m_legendLayersKey = layersKey(layers);
    m_legend->setRows(legendRows(now));
    // The blink listener runs only when the blink changes, so new rows are given its present state
    // here.
    m_legend->setFlashOn(m_screen.state().blinkOn().value());
}

// Works without the cached state of refreshLegend(), because the layers panel asks through the
// tools at times of its own.
QList<MapLegendRow> LiveMapFloatingControls::legendRows(const QDateTime &now) const
{
    const LiveMapScreenState &state = m_screen.state();
    const MapLayerSettings &layers = m_screen.toolbar()->layers().layers();
    auto *panel = qobject_cast<FleetPanel *>(m_screen.fleetPanel());
    // The statuses of what the map shows: the fleet after the panel's
    // filters, inside the tree scope.
    const QList<LiveMapAsset> visible
        = panel ? panel->mapAssets(state.shownAssets()) : state.visibleAssets();
    return mapLegendRows(visible, now,
                         {.arrows = layers.arrows,
                          .clustering = layers.clustering,
                          .geofences = layers.geofences,
                          .sites = layers.sites,
                          .deliveries = layers.deliveries},
                         state.allClientFavourites() && state.favouritesOnly());
}

void LiveMapFloatingControls::updateLegendInputs(double headerHeight)
{
    MapToolbarController *toolbar = m_screen.toolbar();
    MapFloatingPanelInputs inputs;
    inputs.title = u"Legend"_s;
    inputs.onClose = [toolbar] {
        // The layers are read at the press and written back whole, so the other switches keep
        // their present values. With the legend switch off, legendWanted() turns false.
        MapLayerSettings layers = toolbar->layers().layers();
        layers.legend = false;
        toolbar->layers()._setLayers(layers);
    };
    inputs.minimumSize = kLegendMinimum;
    inputs.headerHeight = headerHeight;
    m_legendFrame->setInputs(std::move(inputs));
}

void LiveMapFloatingControls::placeLegend(const MapPanelGeometry &geometry)
{
    const bool shown = legendWanted() && !m_controller.mapFocused();
    if (!shown) {
        m_legendFrame->hide();
        return;
    }
    updateLegendInputs(m_screen.toolbar()->density() == NativeMapDensity::comfortable ? 44 : 36);
    refreshLegend();
    const QRectF defaults = geometry.panelDefaultBounds();
    // Starts beside the sidebar, with its lower edge on that of the default bounds. With an inset
    // of 320 and a bottom of 900 the legend's corner is at 336, 670.
    const QRectF initial(
        QPointF(geometry.sidebarInset() + kLegendGap, defaults.bottom() - kLegendSize.height()),
        kLegendSize);
    m_legendFrame->place(geometry.panelBounds(), initial);
    m_legendFrame->show();
}

void LiveMapFloatingControls::placeToolbar(const MapPanelGeometry &geometry)
{
    const LiveMapController &data = m_screen.state().data();
    // Until the map has its first data, and while the client changes, there is nothing for the
    // controls to act on.
    if (!data.bootstrap() || data.switchingClient()) {
        m_toolbar->hide();
        return;
    }
    refreshControls();
    const QRectF bounds = geometry.panelBounds();
    // place() also says whether the bar can be shown, and visibility follows its answer.
    m_toolbar->setVisible(m_toolbar->place(bounds, defaultRect(geometry)));
}

QRectF LiveMapFloatingControls::defaultRect(const MapPanelGeometry &geometry)
{
    const QRectF bounds = geometry.panelBounds();
    return mapControlsDefaultRect(bounds, bounds.left() + geometry.sidebarWidth());
}

double LiveMapFloatingControls::stripBottom(const MapPanelGeometry &geometry) const
{
    // As high as the bar is where its controls wrap; one row before it is
    // placed.
    const double height
        = m_toolbar->isHidden() ? defaultRect(geometry).height() : double(m_toolbar->height());
    return defaultRect(geometry).top() + height;
}

void LiveMapFloatingControls::layout(const MapPanelGeometry &geometry)
{
    // Without a sidebar both must be hidden here, since the place functions are not reached.
    if (!geometry.usesSidebar()) {
        m_legendFrame->hide();
        m_toolbar->hide();
        return;
    }
    placeLegend(geometry);
    placeToolbar(geometry);
}

void LiveMapFloatingControls::fillGeometryInputs(MapPanelGeometryInputs &inputs) const
{
    // isHidden() asks about the frame's own state; isVisible() would also be false while the
    // screen itself is not shown. For a hidden panel the caller's inputs stay as they were.
    if (!m_legendFrame->isHidden()) {
        inputs.legendOn = true;
        inputs.panels.legend = m_controller.currentRect(Kind::legend);
    }
    if (!m_toolbar->isHidden())
        inputs.panels.controls = m_controller.currentRect(Kind::controls);
}
