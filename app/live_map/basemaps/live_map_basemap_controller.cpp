/*
 * Turns the user's basemap choice into whatever draws under the live map. show() and layout()
 * store what they are given, inputs() joins that with the toolbar's choice and the screen's theme,
 * and apply() computes a plan from it and swaps or updates the one engine layer. Mapbox has no
 * layer here: show() returns true and the screen sets its tiles. Google reports back through
 * callbacks that end in the toolbar. layout() may run before show(), but then it only records the
 * geometry.
 */
#include "app/live_map/basemaps/live_map_basemap_controller.h"

#include "app/config/config.h"
#include "app/live_map/canvas/map_attribution.h"
#include "app/live_map/canvas/map_panel_geometry.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/map_engines/apple_map_layer.h"
#include "app/map_engines/google_map_layer.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_bootstrap.h"
#include "toolkit/map/tile_map_widget.h"

#include <QLabel>

#include <algorithm>

const QString LiveMapBasemapController::kGoogleFailed
    = QStringLiteral("Google Maps could not load. Please try again.");

namespace {

// The indicator's widest size in pixels; placeGoogleLoading() narrows it on a smaller screen.
constexpr int kIndicatorWidth = 260;

} // namespace

// The screen is the QObject parent of both the controller and the label, so it deletes them and
// neither is freed here.
LiveMapBasemapController::LiveMapBasemapController(LiveMapScreen &screen)
    : QObject(&screen)
    , m_screen(&screen)
    , m_googleLoading(new QLabel(&screen))
{
    m_googleLoading->setObjectName(QStringLiteral("map-google-loading"));
    m_googleLoading->setText(QStringLiteral("Loading Google Maps…"));
    m_googleLoading->setAlignment(Qt::AlignCenter);
    m_googleLoading->setMargin(10);
    // Clicks and drags go through the label to what lies beneath it while Google loads.
    m_googleLoading->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_googleLoading->hide();
}

LiveMapBasemapController::~LiveMapBasemapController() = default;

// Null when there is no layer or when another engine's layer is up. apply() relies on this to
// choose between updating the layer and replacing it.
AppleMapLayer *LiveMapBasemapController::appleLayer() const
{
    return qobject_cast<AppleMapLayer *>(m_layer.data());
}

GoogleMapLayer *LiveMapBasemapController::googleLayer() const
{
    return qobject_cast<GoogleMapLayer *>(m_layer.data());
}

bool LiveMapBasemapController::show(const LiveMapBootstrap &bootstrap)
{
    // From here on layout() may reapply the plan; before it, no engine has been chosen for the
    // screen.
    m_shown = true;
    m_googleKey = bootstrap.googleMapsKey.value_or(QString());
    apply();
    return m_plan.engine == LiveMapBasemapEngine::mapbox;
}

void LiveMapBasemapController::layout(const MapPanelGeometry &geometry, int sheetHeight)
{
    // Stored before the plan is computed, since inputs() reads these members and not the
    // arguments.
    m_sheetHeight = sheetHeight;
    m_controlsOnLeft = geometry.mapControlsOnLeft();
    m_sidebarInset = geometry.sidebarInset();
    // Only show() changes the engine: it is what tells the screen whether
    // its own tiles are drawn.
    if (m_shown && liveMapBasemapPlan(inputs()).engine == m_plan.engine)
        apply();
    // The Mapbox mark and its attribution button belong to Mapbox's tiles.
    if (m_plan.engine != LiveMapBasemapEngine::mapbox) {
        if (MapAttributionRow *row = m_screen->attributionRow())
            row->hide();
    }
    // Comes after the possible apply(), because it reads the engine from m_plan.
    placeGoogleLoading();
}

LiveMapBasemapInputs LiveMapBasemapController::inputs() const
{
    LiveMapBasemapInputs in;
    // Without a toolbar the choice keeps its default value.
    if (const MapToolbarController *toolbar = m_screen->toolbar())
        in.choice = toolbar->basemap().choice();
    in.darkMap = m_screen->dark();
    in.googleKey = m_googleKey;
    in.sheetHeight = m_sheetHeight;
    in.controlsOnLeft = m_controlsOnLeft;
    in.sidebarInset = m_sidebarInset;
    return in;
}

GoogleMapLayerOptions LiveMapBasemapController::googleOptions(const LiveMapBasemapPlan &plan)
{
    // Without an API the origin is an empty URL.
    const LiveMapApi *api = m_screen->state().api();
    // The callbacks are kept by the layer, which can outlive this controller while its deferred
    // deletion is pending. They hold a guarded pointer and do nothing once the controller is gone.
    QPointer<LiveMapBasemapController> self(this);
    return {
        .apiKey = plan.googleKey,
        .platformOrigin = api ? api->origin() : QUrl(),
        .scriptHost = CorvessenConfig::fromBuild().googleMapsScriptHost(),
        .satellite = plan.satellite,
        .darkMap = plan.darkMap,
        .bottomInset = plan.bottomInset,
        .onReady =
            [self] {
                if (self)
                    self->googleReady();
            },
        .onFailure =
            [self] {
                if (self)
                    self->googleFailed();
            },
    };
}

void LiveMapBasemapController::apply()
{
    // Computed in full on every call, then compared with what is already up. m_plan still holds
    // the earlier plan until the last line.
    const LiveMapBasemapPlan plan = liveMapBasemapPlan(inputs());
    switch (plan.engine) {
    case LiveMapBasemapEngine::mapbox:
        dropLayer();
        break;
    case LiveMapBasemapEngine::apple:
        if (AppleMapLayer *apple = appleLayer())
            apple->setOptions(plan.apple);
        else
            showLayer(new AppleMapLayer(plan.apple));
        break;
    case LiveMapBasemapEngine::google:
        if (GoogleMapLayer *google = googleLayer()) {
            // layout() comes here often with nothing new. A sheet growing from 0 to 300 changes
            // bottomInset and is passed on; a second layout at 300 is not.
            if (plan != m_plan)
                google->setOptions(googleOptions(plan));
        } else {
            showLayer(new GoogleMapLayer(googleOptions(plan)));
        }
        break;
    }
    // Set last: the Google case above needs the earlier plan to tell whether anything changed.
    m_plan = plan;
}

void LiveMapBasemapController::showLayer(MapWidgetLayer *layer)
{
    // The old layer must go first, since m_layer is overwritten below and would leave it on the
    // map with nothing to remove it.
    dropLayer();
    TileMapWidget *map = m_screen->map();
    // The engine draws the whole basemap: no Mapbox tile is asked for
    // beneath it.
    map->setBasemap(TileUrlTemplate());
    m_layer = layer;
    map->addWidgetLayer(layer);
}

void LiveMapBasemapController::dropLayer()
{
    if (!m_layer)
        return;
    // A layer may be reporting through this very call: it goes once its
    // report has returned.
    m_layer->hide();
    // Deletion waits for the event loop, so hiding the layer is what takes it off the map at once.
    m_layer->deleteLater();
    // Cleared now and not at the deletion, so that appleLayer() and googleLayer() stop finding the
    // outgoing layer.
    m_layer = nullptr;
}

void LiveMapBasemapController::googleReady()
{
    if (MapToolbarController *toolbar = m_screen ? m_screen->toolbar() : nullptr)
        toolbar->_googleReady();
}

void LiveMapBasemapController::googleFailed()
{
    MapToolbarController *toolbar = m_screen ? m_screen->toolbar() : nullptr;
    // The message depends on the toolbar's answer: when it returns false, the failure passes
    // without one.
    if (toolbar && toolbar->_googleFailed())
        m_screen->_mapMessage(kGoogleFailed);
}

void LiveMapBasemapController::placeGoogleLoading()
{
    const MapToolbarController *toolbar = m_screen->toolbar();
    // All of these must hold: a basemap was shown, Google is the engine in use, the toolbar still
    // counts it as loading, and the fleet list does not have the screen.
    const bool waiting = m_shown && toolbar && m_plan.engine == LiveMapBasemapEngine::google
        && toolbar->basemap().googleLoading && !m_screen->state().fleetListOpen();
    m_googleLoading->setVisible(waiting);
    if (!waiting)
        return;
    // Set at each placement, so a theme change during the wait is picked up by the next layout.
    m_googleLoading->setStyleSheet(
        m_screen->dark()
            ? QStringLiteral("background: rgba(35,35,35,230); color: #f4f6f8; border-radius: 16px;")
            : QStringLiteral(
                "background: rgba(255,255,255,235); color: #1d2329; border-radius: 16px;"));
    const QRect area = m_screen->rect();
    const int width = std::min(kIndicatorWidth, area.width());
    const int height = m_googleLoading->sizeHint().height();
    // Centred on the whole screen, not on the part the panels leave free. On a screen 1000 px wide
    // the centre is x = 499, so the 260 px label starts at 369.
    m_googleLoading->setGeometry(area.center().x() - width / 2, area.center().y() - height / 2,
                                 width, height);
    // Widgets stacked above the label since the last placement would cover it.
    m_googleLoading->raise();
}
