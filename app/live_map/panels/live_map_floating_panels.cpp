#include "app/live_map/panels/live_map_floating_panels.h"

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/canvas/map_attribution.h"
#include "app/live_map/panels/live_map_floating_controls.h"
#include "app/live_map/panels/map_floating_panel.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/panels/map_floating_toolbar.h"
#include "app/live_map/panels/map_stacking.h"
#include "app/live_map/panels/map_tool_panel_rects.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/map_tool_panels.h"
#include "app/map_tools/map_layers_panel.h"
#include "app/map_tools/map_measurement_panel.h"
#include "toolkit/map/tile_map_widget.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using Kind = MapFloatingPanelKind;

constexpr auto kViewChangeDelay = std::chrono::milliseconds(300);
// The Mapbox mark's left edge on an open map, and its distance from the
// right edge of a panel beside it.
constexpr double kAttributionLeft = 44;
constexpr double kAttributionGap = 56;
constexpr double kAttributionRightMargin = 12;

// The fleet frame's title: the panel's own scope where it names a client
// or an asset set, else what the map shows.
QString fleetTitle(const QString &scope, const LiveMapScreenState &state)
{
    if (state.allClientFavourites() && state.favouritesOnly())
        return QStringLiteral("Favourites · All clients");
    if (state.data().allClients())
        return QStringLiteral("All assets · All clients");
    if (scope.isEmpty() || scope == u"Live Map")
        return QStringLiteral("Fleet");
    return scope;
}

} // namespace

LiveMapFloatingPanels::LiveMapFloatingPanels(LiveMapScreen &screen)
    : QObject(&screen)
    , m_screen(screen)
    , m_controller(new MapFloatingPanelsController(this))
    , m_fleetBody(screen.fleetPanel())
    , m_detailsBody(screen.detailsPanel())
    , m_toolPanels(screen.tools().panels())
{
    if (m_toolPanels) {
        m_layersBody = m_toolPanels->layersPanel();
        m_measurementBody = m_toolPanels->measurementPanel();
    }
    m_fleet = new MapFloatingPanel(*m_controller, Kind::fleet, &screen);
    m_details = new MapFloatingPanel(*m_controller, Kind::details, &screen);
    m_layers = new MapFloatingPanel(*m_controller, Kind::layers, &screen);
    m_measurement = new MapFloatingPanel(*m_controller, Kind::measurement, &screen);
    for (MapFloatingPanel *frame : frames())
        frame->hide();
    // The tools' panels show a few rows: their frames fit them and follow
    // them as they grow or shrink.
    for (MapFloatingPanel *frame : {m_layers, m_measurement}) {
        frame->fitToBody();
        connect(frame, &MapFloatingPanel::bodyHeightChanged, this, [this] {
            if (m_lastGeometry && m_lastGeometry->usesSidebar())
                layoutOnItsOwn(m_screen.geometry());
        });
    }
    m_floatingControls = new LiveMapFloatingControls(screen, *m_controller, this);
    m_viewChange = new QTimer(this);
    m_viewChange->setSingleShot(true);
    m_viewChange->setInterval(kViewChangeDelay);
    connect(m_viewChange, &QTimer::timeout, &screen.state(), &LiveMapScreenState::_viewChanged);
    connect(m_controller, &MapFloatingPanelsController::changed, this,
            &LiveMapFloatingPanels::controllerChanged);
    // The screen lays out again only for its own state: opening or closing
    // a tool's panel shows or hides its frame here.
    connect(&screen.tools(), &LiveMapTools::changed, this, &LiveMapFloatingPanels::toolsChanged);
    // The panel's count moves on with its own refresh, after the screen's
    // layout of the fleet change that caused it.
    if (auto *panel = qobject_cast<FleetPanel *>(m_fleetBody.data())) {
        connect(panel->header(), &FleetPanelHeader::titleChanged, this, [this] {
            if (m_lastGeometry && m_lastGeometry->usesSidebar())
                updateInputs();
        });
    }
    installHooks();
    QPointer<LiveMapFloatingPanels> self(this);
    screen.canvas().setMarkerCover([self] { return self ? self->markerCover() : QRegion(); });
}

MapFloatingPanel *LiveMapFloatingPanels::panel(Kind kind) const
{
    switch (kind) {
    case Kind::fleet:
        return m_fleet;
    case Kind::details:
        return m_details;
    case Kind::layers:
        return m_layers;
    case Kind::measurement:
        return m_measurement;
    case Kind::legend:
        return m_floatingControls->legendFrame();
    default:
        return nullptr;
    }
}

QList<MapFloatingPanel *> LiveMapFloatingPanels::frames() const
{
    return {m_fleet, m_details, m_layers, m_measurement};
}

QWidget *LiveMapFloatingPanels::bodyOf(const MapFloatingPanel *frame) const
{
    if (frame == m_fleet)
        return m_fleetBody;
    if (frame == m_details)
        return m_detailsBody;
    if (frame == m_layers)
        return m_layersBody;
    return m_measurementBody;
}

bool LiveMapFloatingPanels::holds(const MapFloatingPanel *frame) const
{
    const QWidget *body = bodyOf(frame);
    return body && frame->body() == body && frame->isAncestorOf(body);
}

bool LiveMapFloatingPanels::toolWanted(Kind kind) const
{
    LiveMapTools &tools = m_screen.tools();
    return kind == Kind::layers ? tools.layersPanelOpen() : tools.measurement().visible();
}

void LiveMapFloatingPanels::toolsChanged()
{
    if (!m_lastGeometry || !m_lastGeometry->usesSidebar())
        return;
    m_floatingControls->refreshControls();
    // The tools change often; only a frame to show or hide lays out again.
    const bool focused = m_controller->mapFocused();
    if (m_floatingControls->legendFrame()->isHidden()
        == (m_floatingControls->legendWanted() && !focused)) {
        layoutOnItsOwn(m_screen.geometry());
        return;
    }
    for (const MapFloatingPanel *frame : {m_layers, m_measurement}) {
        if (!bodyOf(frame))
            continue;
        const bool shown = toolWanted(frame->kind()) && !focused;
        if (!holds(frame) || frame->isHidden() == shown) {
            layoutOnItsOwn(m_screen.geometry());
            return;
        }
    }
}

void LiveMapFloatingPanels::installHooks()
{
    MapToolbarHooks &hooks = m_screen.toolbar()->hooks();
    hooks.applyArrangement = [this](const QString &name) {
        const std::optional<MapPanelArrangement> arrangement = mapPanelArrangementFromName(name);
        const QRectF area = m_screen.geometry().panelBounds();
        // The menu offers the presets on the sidebar layout only, whose
        // bounds are never empty.
        if (arrangement && mapPanelUsableRect(area))
            m_controller->applyArrangement(*arrangement, area);
    };
    hooks.edgeSnapping = [this] { return m_controller->panelEdgeSnapping(); };
    hooks.toggleEdgeSnapping
        = [this] { m_controller->setEdgeSnapping(!m_controller->panelEdgeSnapping()); };
    hooks.mapFocused = [this] { return m_controller->mapFocused(); };
    hooks.fleetPanelCollapsed = [this] { return m_controller->isCollapsed(Kind::fleet); };
    hooks.setMapFocused = [this](bool focused) { m_controller->setMapFocused(focused); };
    hooks.resetPanels = [this] { m_controller->resetAll(); };

    // The panels' places and edge snapping travel with the map view.
    LiveMapScreenHooks &view = m_screen.state().hooks();
    view.revealFleet = [this] {
        m_controller->setMapFocused(false);
        m_controller->setCollapsed(Kind::fleet, false);
    };
    auto capture = view.captureView;
    view.captureView = [this, capture]() -> std::optional<MapViewPreferences> {
        std::optional<MapViewPreferences> captured = capture ? capture() : std::nullopt;
        if (!captured)
            return captured;
        MapViewPreferences::Fields fields = captured->fields();
        fields.panelLayouts.clear();
        const MapFloatingPanelLayouts layouts = m_controller->layouts();
        for (auto it = layouts.cbegin(); it != layouts.cend(); ++it)
            fields.panelLayouts.append({it.key(), it.value()});
        fields.panelEdgeSnapping = m_controller->panelEdgeSnapping();
        return MapViewPreferences(std::move(fields));
    };
    auto apply = view.applyView;
    view.applyView = [this, apply](const MapViewPreferences &applied) {
        const MapViewPreferences::Fields &fields = applied.fields();
        MapFloatingPanelLayouts layouts;
        for (const auto &[name, layout] : fields.panelLayouts)
            layouts.insert(name, layout);
        // The view's keys were checked when it was read.
        m_controller->replaceLayouts(layouts);
        m_controller->setEdgeSnapping(fields.panelEdgeSnapping);
        if (apply)
            apply(applied);
    };
}

void LiveMapFloatingPanels::controllerChanged()
{
    LiveMapScreenState &state = m_screen.state();
    // Map focus is not part of the view; places and edge snapping are.
    const bool viewChanged = m_controller->layouts() != m_shownLayouts
        || m_controller->panelEdgeSnapping() != m_shownSnapping;
    m_shownLayouts = m_controller->layouts();
    m_shownSnapping = m_controller->panelEdgeSnapping();
    if (viewChanged && !state.applyingView())
        m_viewChange->start();
    const bool fleetCollapsed = m_controller->isCollapsed(Kind::fleet);
    if (m_shownFocus != m_controller->mapFocused() || m_shownFleetCollapsed != fleetCollapsed) {
        // Focus hides or shows every panel, and the toolbar's "Fleet status"
        // opens a fleet panel out of sight or collapsed: the whole screen
        // lays out again.
        m_shownFocus = m_controller->mapFocused();
        m_shownFleetCollapsed = fleetCollapsed;
        Q_EMIT state.changed();
        return;
    }
    if (!m_lastGeometry)
        return;
    layoutOnItsOwn(*m_lastGeometry);
}

void LiveMapFloatingPanels::updateInputs()
{
    const LiveMapScreenState &state = m_screen.state();
    const double header = m_screen.toolbar()->density() == NativeMapDensity::comfortable ? 44 : 36;
    MapToolbarController *toolbar = m_screen.toolbar();

    MapFloatingPanelInputs fleet;
    // The frame's header is the panel's only title row while it floats.
    const auto *fleetPanel = qobject_cast<const FleetPanel *>(m_fleetBody.data());
    fleet.title = fleetTitle(fleetPanel ? fleetPanel->header()->scopeText() : QString(), state);
    if (fleetPanel)
        fleet.titleDetail = fleetPanel->header()->countText();
    fleet.onClose = [toolbar] { toolbar->_hideFleetSidebar(); };
    fleet.onHide = fleet.onClose;
    fleet.closeTooltip = QStringLiteral("Hide asset sidebar");
    fleet.headerHeight = header;
    m_fleet->setInputs(std::move(fleet));

    MapFloatingPanelInputs details;
    details.title = QStringLiteral("Asset");
    LiveMapScreenState *screenState = &m_screen.state();
    details.onClose = [screenState] { screenState->_closeDetails(); };
    details.closeTooltip = QStringLiteral("Close asset details");
    details.headerHeight = header;
    if (auto *panel = qobject_cast<MapAssetDetailsPanel *>(m_detailsBody.data())) {
        details.headerAccessory = panel->navigation();
        details.headerAccessoryWidth = panel->navigationWidth();
    }
    m_details->setInputs(std::move(details));
    updateToolInputs(header);
}

void LiveMapFloatingPanels::updateToolInputs(double headerHeight)
{
    LiveMapTools *tools = &m_screen.tools();
    MapFloatingPanelInputs layers;
    layers.title = QStringLiteral("Map layers");
    layers.onClose = [tools] {
        if (!tools->layersPanelOpen())
            return;
        // The launcher toggles: an expanded panel closes.
        if (tools->layersPanelCollapsed())
            tools->setLayersPanelCollapsed(false);
        tools->open(MapTool::layersPanel);
    };
    layers.closeTooltip = QStringLiteral("Close map layers");
    layers.headerHeight = headerHeight;
    m_layers->setInputs(std::move(layers));

    MapFloatingPanelInputs measurement;
    measurement.title = QStringLiteral("Measure");
    measurement.onClose = [tools] { tools->measurement().close(); };
    measurement.closeTooltip = QStringLiteral("Close measurement");
    measurement.headerHeight = headerHeight;
    m_measurement->setInputs(std::move(measurement));
}

void LiveMapFloatingPanels::place(MapFloatingPanel *frame, bool wanted, const QRectF &area,
                                  const QRectF &initial)
{
    QWidget *body = bodyOf(frame);
    if (!body)
        return;
    if (!holds(frame)) {
        frame->setBody(body);
        showOwnTitle(frame, false);
    }
    frame->place(area, initial);
    frame->setVisible(wanted && !m_controller->mapFocused());
}

void LiveMapFloatingPanels::placeToolPanels(const MapPanelGeometry &geometry)
{
    const QRectF area = geometry.panelBounds();
    place(m_layers, toolWanted(Kind::layers), area, mapLayersPanelDefaultRect(geometry));
    place(m_measurement, toolWanted(Kind::measurement), area,
          mapMeasurementPanelDefaultRect(geometry));
}

void LiveMapFloatingPanels::showOwnTitle(const MapFloatingPanel *frame, bool shown)
{
    if (frame == m_fleet) {
        if (auto *panel = qobject_cast<FleetPanel *>(m_fleetBody.data()))
            panel->header()->setTitleRowShown(shown);
    } else if (frame == m_details) {
        if (auto *panel = qobject_cast<MapAssetDetailsPanel *>(m_detailsBody.data()))
            panel->setTitleRowShown(shown);
    }
}

void LiveMapFloatingPanels::giveBack(MapFloatingPanel *frame, QWidget *home, bool shown)
{
    if (!holds(frame))
        return;
    QWidget *body = frame->body();
    const QRect placed = body->geometry();
    frame->setBody(nullptr);
    showOwnTitle(frame, true);
    body->setParent(home);
    body->setGeometry(placed);
    body->setVisible(shown);
    frame->hide();
}

void LiveMapFloatingPanels::layout(const MapPanelGeometry &geometry)
{
    m_lastGeometry = geometry;
    if (!geometry.usesSidebar()) {
        m_floatingControls->layout(geometry);
        // The screen placed the list and the details for the narrow layout
        // in its own coordinates: they keep those places outside the frames.
        for (MapFloatingPanel *frame : {m_fleet, m_details}) {
            if (holds(frame))
                giveBack(frame, &m_screen, !frame->body()->isHidden());
        }
        // The tools' panels go back to the tools, which place them.
        if (!m_toolPanels)
            return;
        for (MapFloatingPanel *frame : {m_layers, m_measurement})
            giveBack(frame, m_toolPanels, toolWanted(frame->kind()));
        m_toolPanels->place();
        return;
    }
    updateInputs();
    const QRectF area = geometry.panelBounds();
    const MapPanelGeometryInputs &in = geometry.inputs();
    place(m_fleet, geometry.sidebarVisible(), area,
          QRectF(area.left(), area.top(), geometry.sidebarWidth(), area.height()));
    const double detailsWidth = geometry.detailsWidth();
    // The details live under the map controls' strip, which keeps its place
    // as panels open: their area starts there, so that they fill it from its
    // top whatever the window's height.
    const QRectF detailsArea(
        QPointF(area.left(), std::max(area.top(), m_floatingControls->stripBottom(geometry) + 8)),
        area.bottomRight());
    place(m_details, in.assetSelected, detailsArea,
          QRectF(QPointF(detailsArea.right() - detailsWidth, detailsArea.top()),
                 detailsArea.bottomRight()));
    placeToolPanels(geometry);
    m_floatingControls->layout(geometry);
    placeAttribution();
}

void LiveMapFloatingPanels::placeAttribution()
{
    MapAttributionRow *row = m_screen.attributionRow();
    if (!row || row->isHidden() || !m_lastGeometry || !m_lastGeometry->usesSidebar())
        return;
    const QList<QRectF> panels = m_screen.geometry().visiblePanelRects(true);
    const QRectF at(QPointF(kAttributionLeft, row->y()), QSizeF(row->size()));
    const int left = int(mapAttributionLeft(at, panels, kAttributionGap,
                                            m_screen.width() - kAttributionRightMargin));
    if (row->x() != left)
        row->move(left, row->y());
}

QRegion LiveMapFloatingPanels::markerCover() const
{
    if (!m_lastGeometry || !m_lastGeometry->usesSidebar())
        return {};
    const auto inMap = [this](const QWidget *body, const QRegion &region) {
        return region.translated(m_screen.map()->mapFromGlobal(body->mapToGlobal(QPoint())));
    };
    QRegion cover;
    // The details lie over their frame's surface: together they let less
    // than half a percent of the map through, under one level in 255, so
    // a marker changing beneath them is no visible change. The frames
    // alone, around their bodies, let it show.
    const auto *details = qobject_cast<const MapAssetDetailsPanel *>(m_detailsBody.data());
    if (holds(m_details) && m_details->isVisible() && details && details->isVisible())
        cover += inMap(details, details->surfaceRegion());
    // The fleet panel hides the map wherever it paints its surface.
    const auto *fleet = qobject_cast<const FleetPanel *>(m_fleetBody.data());
    if (holds(m_fleet) && m_fleet->isVisible() && fleet && fleet->isVisible() && fleet->opaque())
        cover += inMap(fleet, QRegion(fleet->rect()));
    return cover;
}

QList<QWidget *> LiveMapFloatingPanels::stackOrder() const
{
    QList<QWidget *> stack;
    if (!m_lastGeometry || !m_lastGeometry->usesSidebar())
        return stack;
    for (Kind kind : m_controller->ordered(
             {Kind::fleet, Kind::details, Kind::layers, Kind::legend, Kind::measurement}))
        stack.append(panel(kind));
    // The controls stay above every panel.
    stack.append(m_floatingControls->toolbar());
    return stack;
}

void LiveMapFloatingPanels::layoutOnItsOwn(const MapPanelGeometry &geometry)
{
    layout(geometry);
    raiseInOrder(stackOrder());
}

void LiveMapFloatingPanels::fillGeometryInputs(MapPanelGeometryInputs &inputs) const
{
    inputs.mapFocused = m_controller->mapFocused();
    const auto rectOf = [this](const MapFloatingPanel *frame) -> std::optional<QRectF> {
        if (frame->isHidden())
            return std::nullopt;
        return m_controller->currentRect(frame->kind());
    };
    if (holds(m_fleet))
        inputs.panels.fleet = rectOf(m_fleet);
    if (holds(m_details))
        inputs.panels.details = rectOf(m_details);
    if (holds(m_layers)) {
        inputs.layersPanelOpen = toolWanted(Kind::layers);
        inputs.panels.layers = rectOf(m_layers);
    }
    if (holds(m_measurement)) {
        inputs.measurementShown = toolWanted(Kind::measurement);
        inputs.panels.measurement = rectOf(m_measurement);
    }
    m_floatingControls->fillGeometryInputs(inputs);
}
