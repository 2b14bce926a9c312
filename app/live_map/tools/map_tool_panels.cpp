#include "app/live_map/tools/map_tool_panels.h"

#include "app/live_map/basemaps/live_map_basemap_picker_section.h"
#include "app/live_map/canvas/map_layer_status.h"
#include "app/live_map/tools/live_map_tools.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kEdge = 16;
constexpr int kLayersWidth = 300;
constexpr int kMeasureWidth = 280;

QWidget *panelFrame(const QString &name, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#%1 { background: rgba(30,34,40,232); border-radius: 14px; }"
                       "#%1 QLabel, #%1 QCheckBox { color: #f4f6f8; }")
            .arg(name));
    return frame;
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    return label;
}

QToolButton *iconButton(const QString &glyph, const QString &tooltip, const QString &name,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("color: #f4f6f8;"));
    return button;
}

} // namespace

MapToolPanels::MapToolPanels(LiveMapTools &tools, QWidget *parent)
    : QWidget(parent)
    , m_tools(tools)
{
    setObjectName(QStringLiteral("map-tool-panels"));
    m_layers = makeLayers();
    m_measurement = makeMeasurement();
    m_banner = makeBanner();
    connect(&m_tools, &LiveMapTools::changed, this, &MapToolPanels::rebuild);
    rebuild();
}

QWidget *MapToolPanels::makeLayers()
{
    QWidget *frame = panelFrame(QStringLiteral("map-layers-panel"), this);
    auto *column = new QVBoxLayout(frame);
    m_layersHead = new QWidget(frame);
    auto *head = new QHBoxLayout(m_layersHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(title(QStringLiteral("Map layers"), frame), 1);
    QToolButton *collapse = iconButton(QStringLiteral("▾"), QStringLiteral("Collapse"),
                                       QStringLiteral("map-layers-collapse"), frame);
    connect(collapse, &QToolButton::clicked, this,
            [this] { m_tools.setLayersPanelCollapsed(!m_tools.layersPanelCollapsed()); });
    QToolButton *close = iconButton(QStringLiteral("✕"), QStringLiteral("Close map layers"),
                                    QStringLiteral("map-layers-close"), frame);
    connect(close, &QToolButton::clicked, this, [this] { m_tools.open(MapTool::layersPanel); });
    head->addWidget(collapse);
    head->addWidget(close);
    column->addWidget(m_layersHead);
    m_layerBody = new QWidget(frame);
    m_layerRows = new QVBoxLayout(m_layerBody);
    m_layerRows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_layerBody);
    // In a taller floating frame the rows stay at the top.
    column->addStretch(1);
    return frame;
}

QCheckBox *MapToolPanels::layerSwitch(const QString &layer, const QString &label)
{
    NativeMapTools &data = m_tools.mapTools();
    auto *box = new QCheckBox(label, m_layerBody);
    box->setObjectName(QStringLiteral("map-layer-") + layer);
    const bool on = layer == u"geofences" ? data.showGeofences
        : layer == u"sites"               ? data.showSites
                                          : data.showDeliveries;
    box->setChecked(on);
    connect(box, &QCheckBox::toggled, this, [this, layer](bool checked) {
        if (m_tools.setLayer) {
            m_tools.setLayer(layer, checked);
            return;
        }
        // Without the options menu's layer settings the tools load and
        // show the layer themselves.
        NativeMapTools &tools = m_tools.mapTools();
        if (layer == u"geofences") {
            if (checked && tools.geofences().isEmpty())
                tools.loadGeofences();
            tools.showGeofences = checked;
        } else if (layer == u"sites") {
            if (checked && tools.sites().isEmpty())
                tools.loadSites();
            tools.showSites = checked;
        } else {
            if (checked && tools.deliveries().isEmpty())
                tools.loadDeliveries(tools.deliveryDate());
            tools.showDeliveries = checked;
        }
        Q_EMIT tools.changed();
    });
    return box;
}

QWidget *MapToolPanels::makeMeasurement()
{
    QWidget *frame = panelFrame(QStringLiteral("map-measurement-panel"), this);
    auto *column = new QVBoxLayout(frame);
    m_measurementHead = new QWidget(frame);
    auto *head = new QHBoxLayout(m_measurementHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(title(QStringLiteral("Measure"), frame), 1);
    QToolButton *close = iconButton(QStringLiteral("✕"), QStringLiteral("Close measurement"),
                                    QStringLiteral("map-measurement-close"), frame);
    connect(close, &QToolButton::clicked, this, [this] { m_tools.measurement().close(); });
    head->addWidget(close);
    column->addWidget(m_measurementHead);
    m_measureTotal = new QLabel(frame);
    m_measureTotal->setObjectName(QStringLiteral("map-measurement-total"));
    m_measureTotal->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    column->addWidget(m_measureTotal);
    m_measureHint = new QLabel(frame);
    m_measureHint->setWordWrap(true);
    column->addWidget(m_measureHint);
    auto *actions = new QHBoxLayout;
    m_measureMode = new QPushButton(frame);
    m_measureMode->setObjectName(QStringLiteral("map-measurement-mode"));
    connect(m_measureMode, &QPushButton::clicked, this, [this] {
        MapMeasurementController &measure = m_tools.measurement();
        measure.start(measure.mode() == MapMeasurementMode::distance
                          ? MapMeasurementMode::area
                          : MapMeasurementMode::distance);
    });
    auto *undo = new QPushButton(QStringLiteral("Undo"), frame);
    undo->setObjectName(QStringLiteral("map-measurement-undo"));
    connect(undo, &QPushButton::clicked, this, [this] { m_tools.measurement().undo(); });
    auto *done = new QPushButton(QStringLiteral("Done"), frame);
    done->setObjectName(QStringLiteral("map-measurement-done"));
    connect(done, &QPushButton::clicked, this, [this] { m_tools.measurement().finish(); });
    actions->addWidget(m_measureMode);
    actions->addWidget(undo);
    actions->addWidget(done);
    column->addLayout(actions);
    column->addStretch(1);
    return frame;
}

QWidget *MapToolPanels::makeBanner()
{
    QWidget *frame = panelFrame(QStringLiteral("map-tool-banner"), this);
    auto *row = new QHBoxLayout(frame);
    m_bannerText = new QLabel(frame);
    m_bannerText->setObjectName(QStringLiteral("map-tool-banner-text"));
    row->addWidget(m_bannerText, 1);
    m_bannerAgain = new QPushButton(QStringLiteral("Draw another"), frame);
    m_bannerAgain->setObjectName(QStringLiteral("map-tool-banner-again"));
    connect(m_bannerAgain, &QPushButton::clicked, this,
            [this] { m_tools.open(MapTool::circleSelection); });
    auto *cancel = new QPushButton(QStringLiteral("Done"), frame);
    cancel->setObjectName(QStringLiteral("map-tool-banner-done"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_tools.circleSelection().close();
        m_tools.cancelDrawing();
    });
    row->addWidget(m_bannerAgain);
    row->addWidget(cancel);
    return frame;
}

void MapToolPanels::rebuild()
{
    NativeMapTools &data = m_tools.mapTools();
    m_layers->setVisible(m_tools.layersPanelOpen());
    // Rows are made only for a window that shows: one that closes (or goes
    // with its owner) pauses the screen, which changes the tools, and takes
    // no new widgets then. Shown again, the panel is made afresh.
    if (m_tools.layersPanelOpen() && window()->isVisible()) {
        while (QLayoutItem *item = m_layerRows->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // Out of the layout it would still paint until it goes.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        m_layerBody->setVisible(!m_tools.layersPanelCollapsed());
        const struct
        {
            const char16_t *layer;
            const char16_t *label;
            const char16_t *capability;
            int count;
        } rows[] = {
            {u"geofences", u"Geofences", nullptr, int(data.geofences().size())},
            {u"sites", u"Customer sites", u"customer_sites", int(data.sites().size())},
            {u"deliveries", u"Delivery routes", u"deliveries", int(data.deliveries().size())},
        };
        for (const auto &row : rows) {
            const QString layer = QString::fromUtf16(row.layer);
            MapLayerStatusInputs inputs;
            inputs.layer = layer;
            inputs.capable = !row.capability || data.capable(QString::fromUtf16(row.capability));
            inputs.clientLayersSupported = m_tools._supportsClientLayers();
            inputs.controllerBusy = data.busy();
            inputs.switchedOn = layer == u"geofences" ? data.showGeofences
                : layer == u"sites"                   ? data.showSites
                                                      : data.showDeliveries;
            inputs.loaded = row.count > 0;
            inputs.error = data.error();
            if (m_tools.layerLoad) {
                const LiveMapTools::LayerLoad load = m_tools.layerLoad(layer);
                inputs.beingLoaded = load.loading;
                inputs.loaded = load.loaded;
                inputs.error = load.error;
            }
            inputs.toolsLoadingContext = data.loadingContext();
            inputs.itemCount = row.count;
            inputs.deliveriesDate = data.deliveryDate();
            const MapLayerStatus status = mapLayerStatus(inputs);
            QCheckBox *box = layerSwitch(layer, QString::fromUtf16(row.label));
            box->setEnabled(status.usable);
            m_layerRows->addWidget(box);
            box->show();
            auto *line = new QLabel(status.error.value_or(status.message), m_layerBody);
            line->setObjectName(QStringLiteral("map-layer-status-") + layer);
            line->setStyleSheet(QStringLiteral("font-size: 11px; color: #c8ccd2;"));
            line->setWordWrap(true);
            m_layerRows->addWidget(line);
            line->setVisible(!line->text().isEmpty());
            if (status.error && m_tools.retryLayer) {
                auto *retry = new QPushButton(QStringLiteral("Retry"), m_layerBody);
                retry->setObjectName(QStringLiteral("map-layer-retry-") + layer);
                connect(retry, &QPushButton::clicked, this, [this, layer] {
                    if (m_tools.retryLayer)
                        m_tools.retryLayer(layer);
                });
                m_layerRows->addWidget(retry, 0, Qt::AlignLeft);
                retry->show();
            }
        }
        // The basemap's provider and style chips, bound to the screen.
        auto *basemap = new LiveMapBasemapPickerSection(m_layerBody);
        m_layerRows->addWidget(basemap);
        basemap->show();
    }

    const MapMeasurementController &measure = m_tools.measurement();
    m_measurement->setVisible(measure.visible());
    const bool area = measure.mode() == MapMeasurementMode::area;
    m_measureTotal->setText(area ? mapAreaText(measure.areaSquareMetres())
                                 : mapDistanceText(measure.distanceMetres()));
    m_measureHint->setText(
        measure.active()
            ? QStringLiteral("Click the map to add points. %1 points.").arg(measure.points().size())
            : QStringLiteral("%1 points.").arg(measure.points().size()));
    m_measureMode->setText(area ? QStringLiteral("Distance") : QStringLiteral("Area"));

    const MapCircleSelectionController &circle = m_tools.circleSelection();
    QString banner;
    if (m_tools.drawingGeofence()) {
        banner = m_tools.drawCentre()
            ? QStringLiteral("Click the map again to set the circle radius.")
            : QStringLiteral("Click the map to set the geofence centre.");
    } else if (circle.picking()) {
        banner = circle.centre() ? QStringLiteral("Click the map again to set the circle radius.")
                                 : QStringLiteral("Click the map to set the circle centre.");
    } else if (circle.complete()) {
        const int added = m_tools.circleAddedCount();
        banner = added == 1 ? QStringLiteral("1 asset added to the selection.")
                            : QStringLiteral("%1 assets added to the selection.").arg(added);
    }
    m_bannerText->setText(banner);
    m_bannerAgain->setVisible(circle.complete());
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
    QWidget::showEvent(event);
    rebuild();
}

void MapToolPanels::place()
{
    QRegion mask;
    const int top = 72;
    // A panel a floating frame took is the frame's to place, title and
    // close; back here it shows its own header again.
    const bool layersHere = m_layers->parentWidget() == this;
    const bool measurementHere = m_measurement->parentWidget() == this;
    m_layersHead->setVisible(layersHere);
    m_measurementHead->setVisible(measurementHere);
    if (layersHere && m_layers->isVisibleTo(this)) {
        m_layers->adjustSize();
        m_layers->setGeometry(width() - kEdge - kLayersWidth, top, kLayersWidth,
                              m_layers->sizeHint().height());
        m_layers->raise();
        mask += m_layers->geometry();
    }
    if (measurementHere && m_measurement->isVisibleTo(this)) {
        const int h = m_measurement->sizeHint().height();
        m_measurement->setGeometry((width() - kMeasureWidth) / 2, top, kMeasureWidth, h);
        mask += m_measurement->geometry();
    }
    if (m_banner->isVisibleTo(this)) {
        const QSize hint = m_banner->sizeHint();
        const int w = std::min(width() - 2 * kEdge, std::max(hint.width(), 360));
        m_banner->setGeometry((width() - w) / 2, height() - kEdge - 48 - hint.height(), w,
                              hint.height());
        mask += m_banner->geometry();
    }
    // Only the panels take clicks; the map gets the rest.
    if (mask.isEmpty())
        mask = QRegion(-1, -1, 1, 1);
    setMask(mask);
}
