/*
 * Keeps the layers panel, the measuring panel and the tool banner in step with the map tools'
 * state. The tools' changed() signal leads to rebuild(), which sets visibility, inputs and banner
 * text and ends in place(), which sets geometry and the click mask. Panel actions go the other
 * way, through callbacks and button clicks into the tools, whose next changed() brings the result
 * back. Where the screen has supplied hooks (layer settings, load state, retry, legend rows) these
 * are used; layer settings and load state otherwise come from the tools' own map data.
 */
#include "app/live_map/tools/map_tool_panels.h"

#include "app/live_map/basemaps/live_map_basemap_picker_section.h"
#include "app/live_map/canvas/map_layer_status.h"
#include "app/live_map/canvas/map_legend.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_tools/map_layers_panel.h"
#include "app/map_tools/map_measurement_panel.h"
#include "app/map_tools/map_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegion>

#include <algorithm>

namespace {

constexpr int kToolPanelsEdge = 16;
// Distance from the top edge to both panels. Together with the bottom edge it takes 88 pixels, so
// a map 600 high leaves a panel at most 512.
constexpr int kTop = 72;
constexpr int kLayersWidth = 340;
constexpr int kMeasureWidth = 320;

} // namespace

MapToolPanels::MapToolPanels(LiveMapTools &tools, QWidget *parent)
    : QWidget(parent)
    , m_tools(tools)
{
    setObjectName(QStringLiteral("map-tool-panels"));
    // The legend and the basemap picker, bound to the screen, live in the
    // layers panel for good.
    m_legend = new MapLegendView;
    m_legend->setTitleShown(false);
    // The legend goes to the layers panel as content, so m_legend is kept only to set its rows
    // later.
    m_layers = new MapLayersPanel(new LiveMapBasemapPickerSection, m_legend, this);
    m_layers->hide();
    m_measurement = new MapMeasurementPanel(m_tools.measurement(), this);
    m_banner = makeBanner();
    connect(&m_tools, &LiveMapTools::changed, this, &MapToolPanels::rebuild);
    // Must come last: rebuild() uses the panels, the banner and its label and buttons without null
    // checks.
    rebuild();
}

MapLayerSettings MapToolPanels::layerSettings() const
{
    if (m_tools.layerSettings)
        return m_tools.layerSettings();
    // Without the screen's settings the tools' own overlays stand in.
    NativeMapTools &data = m_tools.mapTools();
    // Only the three overlay switches are filled in here; the other settings keep their defaults.
    MapLayerSettings settings;
    settings.geofences = data.showGeofences;
    settings.sites = data.showSites;
    settings.deliveries = data.showDeliveries;
    return settings;
}

void MapToolPanels::setLayers(const MapLayerSettings &settings)
{
    // With the hook set, the screen owns the switches and their loads, so nothing is written to
    // the tools' data here.
    if (m_tools.setLayers) {
        m_tools.setLayers(settings);
        return;
    }
    // Without the screen the tools load and show the overlays themselves.
    NativeMapTools &tools = m_tools.mapTools();
    // A load starts only for a layer that is switched on and holds no items yet. Nothing is
    // awaited: the load reports through the data's own changed() when it ends.
    if (settings.geofences && tools.geofences().isEmpty())
        tools.loadGeofences();
    if (settings.sites && tools.sites().isEmpty())
        tools.loadSites();
    // Reloads the day already chosen rather than going back to today.
    if (settings.deliveries && tools.deliveries().isEmpty())
        tools.loadDeliveries(tools.deliveryDate());
    tools.showGeofences = settings.geofences;
    tools.showSites = settings.sites;
    tools.showDeliveries = settings.deliveries;
    // The three flags are plain fields that announce nothing when written, so the signal is sent
    // by hand, once all of them are set.
    Q_EMIT tools.changed();
}

MapLayerStatus MapToolPanels::layerStatus(const QString &layer) const
{
    NativeMapTools &data = m_tools.mapTools();
    const MapLayerSettings settings = layerSettings();
    MapLayerStatusInputs inputs;
    inputs.layer = layer;
    int count = 0;
    // Geofences leave the capable input at its default, while the other two layers ask the scope's
    // context. Any name other than "geofences" or "sites" is treated as deliveries.
    if (layer == u"geofences") {
        count = int(data.geofences().size());
        inputs.switchedOn = settings.geofences;
    } else if (layer == u"sites") {
        count = int(data.sites().size());
        inputs.capable = data.capable(QStringLiteral("customer_sites"));
        inputs.switchedOn = settings.sites;
    } else {
        count = int(data.deliveries().size());
        inputs.capable = data.capable(QStringLiteral("deliveries"));
        inputs.switchedOn = settings.deliveries;
    }
    inputs.outsideClientFleet = m_tools.outsideClientFleet();
    inputs.searchClientShown = m_tools.searchClientShown();
    inputs.clientLayersSupported = m_tools._supportsClientLayers();
    // The fleet's loading holds the switches back, not the tools' own.
    inputs.controllerBusy = m_tools.fleetBusy();
    // A first estimate from the item count: a load that returned nothing looks the same as no
    // load. The hook below replaces it and can report a layer as loaded with 0 items.
    inputs.loaded = count > 0;
    inputs.error = data.error();
    if (m_tools.layerLoad) {
        const LiveMapTools::LayerLoad load = m_tools.layerLoad(layer);
        inputs.beingLoaded = load.loading;
        inputs.loaded = load.loaded;
        inputs.error = load.error;
    }
    inputs.toolsLoadingContext = data.loadingContext();
    inputs.itemCount = count;
    inputs.deliveriesDate = data.deliveryDate();
    MapLayerStatus status = mapLayerStatus(inputs);
    if (m_tools.retryLayer) {
        LiveMapTools *tools = &m_tools;
        // Holds the tools and the layer name by value, not this widget. The hook is tested again
        // on the click because it may have been cleared since the status was built.
        status.onRetry = [tools, layer] {
            if (tools->retryLayer)
                tools->retryLayer(layer);
        };
    }
    return status;
}

void MapToolPanels::showLayers()
{
    MapLayersPanelInputs inputs;
    inputs.settings = layerSettings();
    inputs.onChanged = [this](const MapLayerSettings &settings) { setLayers(settings); };
    LiveMapTools *tools = &m_tools;
    // Calls open() only while the panel is open, so a close request that arrives after it has gone
    // does nothing.
    inputs.onClose = [tools] {
        if (tools->layersPanelOpen())
            tools->open(MapTool::layersPanel);
    };
    inputs.geofences = layerStatus(QStringLiteral("geofences"));
    inputs.sites = layerStatus(QStringLiteral("sites"));
    inputs.deliveries = layerStatus(QStringLiteral("deliveries"));
    // Rows are asked for only while the legend is switched on. This has to precede the move below,
    // which gives the settings away.
    if (inputs.settings.legend && m_tools.legendRows)
        m_legend->setRows(m_tools.legendRows());
    m_layers->setInputs(std::move(inputs));
}

QWidget *MapToolPanels::makeBanner()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(16, 8, 8, 8);
    m_bannerText = new QLabel(content);
    m_bannerText->setObjectName(QStringLiteral("map-tool-banner-text"));
    m_bannerText->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_bannerText, 1);
    m_bannerAgain = new QPushButton(QStringLiteral("Draw another"), content);
    m_bannerAgain->setObjectName(QStringLiteral("map-tool-banner-again"));
    m_bannerAgain->setFlat(true);
    connect(m_bannerAgain, &QPushButton::clicked, this,
            [this] { m_tools.open(MapTool::circleSelection); });
    m_bannerEnd = new QPushButton(content);
    m_bannerEnd->setObjectName(QStringLiteral("map-tool-banner-done"));
    m_bannerEnd->setFlat(true);
    // One button ends either tool, so it closes the circle selection and cancels geofence drawing
    // without asking which is active.
    connect(m_bannerEnd, &QPushButton::clicked, this, [this] {
        m_tools.circleSelection().close();
        m_tools.cancelDrawing();
    });
    row->addWidget(m_bannerAgain);
    row->addWidget(m_bannerEnd);
    return new MapPanel(content, 16, this);
}

void MapToolPanels::rebuild()
{
    // Visibility and the banner text must be settled before place() at the end, which skips hidden
    // panels and sizes the banner from its content.
    m_layers->setVisible(m_tools.layersPanelOpen());
    if (m_tools.layersPanelOpen())
        showLayers();
    m_measurement->setVisible(m_tools.measurement().visible());

    const MapCircleSelectionController &circle = m_tools.circleSelection();
    QString banner;
    // Geofence drawing takes precedence over circle selection when choosing the text. If neither
    // applies the text stays empty, and that hides the banner.
    if (m_tools.drawingGeofence()) {
        banner = m_tools.drawCentre()
            ? QStringLiteral("Click the map again to set the circle radius.")
            : QStringLiteral("Click the map to set the geofence centre.");
    } else if (circle.picking()) {
        banner = circle.centre()
            ? QStringLiteral("Click or tap the circle edge to select assets inside.")
            : QStringLiteral("Click or tap the map to set the selection centre.");
    } else if (circle.complete()) {
        // With 1 asset added and 5 selected this reads "1 asset added · 5 selected".
        const int added = m_tools.circleAddedCount();
        banner = QStringLiteral("%1 %2 added · %3 selected")
                     .arg(added)
                     .arg(added == 1 ? QStringLiteral("asset") : QStringLiteral("assets"))
                     .arg(m_tools.multiSelectionSize());
    }
    m_bannerText->setText(banner);
    m_bannerAgain->setVisible(circle.complete());
    m_bannerEnd->setText(circle.complete() ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    // The object name follows the active tool, so code that looks the banner up by name must not
    // keep one name for both.
    m_banner->setObjectName(m_tools.drawingGeofence()
                                ? QStringLiteral("map-geofence-drawing-banner")
                                : QStringLiteral("map-circle-selection-banner"));
    m_banner->setVisible(!banner.isEmpty());
    place();
}

void MapToolPanels::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MapToolPanels::showEvent(QShowEvent *event)
{
    // State is read afresh on showing, which also picks up hooks set since the last changed().
    QWidget::showEvent(event);
    rebuild();
}

void MapToolPanels::place()
{
    QRegion mask;
    // A panel a floating frame took is the frame's to place, title and
    // close; back here it shows its own header again.
    const bool layersHere = m_layers->parentWidget() == this;
    const bool measurementHere = m_measurement->parentWidget() == this;
    m_layers->setFrameless(!layersHere);
    m_measurement->setFrameless(!measurementHere);
    // Both stay within the map's height and scroll the rest.
    const int room = std::max(0, height() - kTop - kToolPanelsEdge);
    // isVisibleTo() ignores whether this widget itself is shown, so panels get their geometry even
    // before the first show.
    if (layersHere && m_layers->isVisibleTo(this)) {
        // On a map 400 wide the panel keeps 340 and starts at x = 44; on one 300 wide it shrinks
        // to 268 and starts at 16.
        const int w = std::min(kLayersWidth, width() - 2 * kToolPanelsEdge);
        m_layers->setGeometry(width() - kToolPanelsEdge - w, kTop, w,
                              std::min(m_layers->sizeHint().height(), room));
        // On a narrow map the two panels overlap: at 700 wide the measuring panel spans 190 to 510
        // and this one starts at 344. Raising it keeps it on top.
        m_layers->raise();
        mask += m_layers->geometry();
    }
    if (measurementHere && m_measurement->isVisibleTo(this)) {
        const int w = std::min(kMeasureWidth, width() - 2 * kToolPanelsEdge);
        // A panel whose text wraps needs its height worked out for the width it really gets, which
        // its size hint does not know.
        const int h = m_measurement->hasHeightForWidth() ? m_measurement->heightForWidth(w)
                                                         : m_measurement->sizeHint().height();
        m_measurement->setGeometry((width() - w) / 2, kTop, w, std::min(h, room));
        mask += m_measurement->geometry();
    }
    if (m_banner->isVisibleTo(this)) {
        // The surface does not pass its content's width on.
        const QSize hint = static_cast<MapPanel *>(m_banner)->child()->sizeHint();
        // At least 360 wide, unless the map is too narrow: the side margins win, so a map 320 wide
        // gives 288.
        const int w = std::min(width() - 2 * kToolPanelsEdge, std::max(hint.width(), 360));
        m_banner->setGeometry((width() - w) / 2, height() - kToolPanelsEdge - 48 - hint.height(), w,
                              hint.height());
        mask += m_banner->geometry();
    }
    // Only the panels take clicks; the map gets the rest.
    if (mask.isEmpty())
        mask = QRegion(-1, -1, 1, 1);
    setMask(mask);
}
