#include "app/live_map/panels/live_map_floating_panels.h"

#include "app/live_map/panels/map_floating_panel.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/sidebar/fleet_panel.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"

#include <QTimer>

#include <chrono>

namespace {

using Kind = MapFloatingPanelKind;

constexpr auto kViewChangeDelay = std::chrono::milliseconds(300);

QString assetCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 asset") : QStringLiteral("%1 assets").arg(count);
}

} // namespace

LiveMapFloatingPanels::LiveMapFloatingPanels(LiveMapScreen &screen)
    : QObject(&screen)
    , m_screen(screen)
    , m_controller(new MapFloatingPanelsController(this))
    , m_fleetBody(screen.fleetPanel())
    , m_detailsBody(screen.detailsPanel())
{
    m_fleet = new MapFloatingPanel(*m_controller, Kind::fleet, &screen);
    m_details = new MapFloatingPanel(*m_controller, Kind::details, &screen);
    m_fleet->hide();
    m_details->hide();
    m_viewChange = new QTimer(this);
    m_viewChange->setSingleShot(true);
    m_viewChange->setInterval(kViewChangeDelay);
    connect(m_viewChange, &QTimer::timeout, &screen.state(), &LiveMapScreenState::_viewChanged);
    connect(m_controller, &MapFloatingPanelsController::changed, this,
            &LiveMapFloatingPanels::controllerChanged);
    installHooks();
}

MapFloatingPanel *LiveMapFloatingPanels::panel(Kind kind) const
{
    if (kind == Kind::fleet)
        return m_fleet;
    if (kind == Kind::details)
        return m_details;
    return nullptr;
}

bool LiveMapFloatingPanels::holds(const MapFloatingPanel *frame) const
{
    const QWidget *body = frame == m_fleet ? m_fleetBody.data() : m_detailsBody.data();
    return body && frame->body() == body && frame->isAncestorOf(body);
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
    hooks.setMapFocused = [this](bool focused) { m_controller->setMapFocused(focused); };
    hooks.resetPanels = [this] { m_controller->resetAll(); };

    // The panels' places and edge snapping travel with the map view.
    LiveMapScreenHooks &view = m_screen.state().hooks();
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
    if (m_shownFocus != m_controller->mapFocused()) {
        // Focus hides or shows every panel: the whole screen lays out again.
        m_shownFocus = m_controller->mapFocused();
        Q_EMIT state.changed();
        return;
    }
    if (m_lastGeometry)
        layout(*m_lastGeometry);
}

void LiveMapFloatingPanels::updateInputs()
{
    const LiveMapScreenState &state = m_screen.state();
    const double header = m_screen.toolbar()->density() == NativeMapDensity::comfortable ? 44 : 36;
    MapToolbarController *toolbar = m_screen.toolbar();

    MapFloatingPanelInputs fleet;
    if (state.allClientFavourites() && state.favouritesOnly())
        fleet.title = QStringLiteral("Favourites · All clients");
    else if (state.data().allClients())
        fleet.title = QStringLiteral("All assets · All clients");
    else
        fleet.title = QStringLiteral("Fleet");
    if (const auto *panel = qobject_cast<const FleetPanel *>(m_fleetBody.data()))
        fleet.titleDetail = assetCount(panel->visibleAssets().size());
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
    m_details->setInputs(std::move(details));
}

void LiveMapFloatingPanels::place(MapFloatingPanel *frame, QWidget *body, bool wanted,
                                  const QRectF &area, const QRectF &initial)
{
    if (!body)
        return;
    if (!holds(frame))
        frame->setBody(body);
    frame->place(area, initial);
    frame->setVisible(wanted && !m_controller->mapFocused());
}

void LiveMapFloatingPanels::layout(const MapPanelGeometry &geometry)
{
    m_lastGeometry = geometry;
    if (!geometry.usesSidebar()) {
        // The screen placed the list and the details for the narrow layout
        // in its own coordinates: they keep those places outside the frames.
        for (MapFloatingPanel *frame : {m_fleet, m_details}) {
            QWidget *body = frame->body();
            if (!holds(frame))
                continue;
            const QRect placed = body->geometry();
            const bool shown = !body->isHidden();
            frame->setBody(nullptr);
            body->setParent(&m_screen);
            body->setGeometry(placed);
            body->setVisible(shown);
            frame->hide();
        }
        return;
    }
    updateInputs();
    const QRectF area = geometry.panelBounds();
    const MapPanelGeometryInputs &in = geometry.inputs();
    place(m_fleet, m_fleetBody, geometry.sidebarVisible(), area,
          QRectF(area.left(), area.top(), geometry.sidebarWidth(), area.height()));
    const double detailsWidth = geometry.detailsWidth();
    const double detailsTop = in.headerBottom + (in.assetFollowed ? 88 : 8);
    place(m_details, m_detailsBody, in.assetSelected, area,
          QRectF(area.right() - detailsWidth, detailsTop, detailsWidth, area.height()));
    for (Kind kind : m_controller->ordered({Kind::fleet, Kind::details}))
        panel(kind)->raise();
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
}
