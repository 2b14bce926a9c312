/*
 * Turns one camera into a picture and feeds mouse input back into that camera. Changes of view
 * pass through setCamera(), which normalizes the camera, requests the tiles in view, marks the
 * composed basemap stale, moves the widget layers and emits cameraChanged. Painting is split
 * between two widgets: the map copies the composed tiles onto itself, and a transparent child on
 * top draws overlays and attribution. An arriving tile only marks the picture stale, and the next
 * paint composes it anew. A resize requests tiles and informs the layers in the same way but emits
 * nothing, as the camera itself stays.
 */
#include "toolkit/map/tile_map_widget.h"

#include "toolkit/map/map_overlay.h"
#include "toolkit/map/map_widget_layer.h"
#include "toolkit/map/web_mercator.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// How far up the pyramid a missing tile looks for a loaded one to stretch.
constexpr int kAncestorLevels = 4;
// Zoom levels per wheel notch.
constexpr double kWheelZoomStep = 0.5;
constexpr double kNotch = 120;
constexpr int kAttributionPixelSize = 10;
const QMarginsF kAttributionPadding(4, 1, 4, 1);

} // namespace

// Paints the overlays and the attribution in a child above every widget
// layer, so that markers stay over a basemap drawn by another engine. It
// lets every pointer event through to the map.
class TileMapWidget::OverlayCanvas : public QWidget
{
public:
    explicit OverlayCanvas(TileMapWidget *map)
        : QWidget(map)
        , m_map(map)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps Qt from filling the canvas first, so tiles and widget layers show through wherever
        // nothing is painted.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_map->paintOverlays(painter);
    }

private:
    TileMapWidget *m_map;
};

TileMapWidget::TileMapWidget(QWidget *parent, QNetworkAccessManager *network)
    : QWidget(parent)
    , m_basemap(new TileLayer(network, this))
    , m_background(QColor(0xe8, 0xe6, 0xe1))
    , m_canvas(new OverlayCanvas(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_basemap, &TileLayer::tileReady, this, &TileMapWidget::invalidateBasemap);
}

TileMapWidget::~TileMapWidget() = default;

void TileMapWidget::setCamera(const MapCamera &camera)
{
    // Built as a full copy before m_camera changes, because setZoomRange() passes m_camera itself.
    // With a range of 0 to 24, zoom 30 becomes 24 and longitude 190 becomes -170.
    const MapCamera kept {{WebMercator::clampLatitude(camera.center.latitude),
                           WebMercator::wrapLongitude(camera.center.longitude)},
                          std::clamp(camera.zoom, m_minZoom, m_maxZoom)};
    // Compared after normalizing, so a request that clamps back to the present camera emits
    // nothing, and two maps that follow each other's cameraChanged come to rest.
    if (kept == m_camera)
        return;
    // Set before the calls below, since they read the camera through transform().
    m_camera = kept;
    requestTiles();
    invalidateBasemap();
    followCamera();
    Q_EMIT cameraChanged(m_camera);
}

void TileMapWidget::fitBounds(const LatLngBounds &bounds, const QMarginsF &padding, double maxZoom)
{
    setCamera(MapTransform::fitting(bounds, QSizeF(size()), padding, m_minZoom,
                                    std::clamp(maxZoom, m_minZoom, m_maxZoom)));
}

void TileMapWidget::addWidgetLayer(MapWidgetLayer *layer)
{
    if (!layer || m_widgetLayers.contains(layer))
        return;
    m_widgetLayers.removeAll(nullptr);
    m_widgetLayers.append(layer);
    layer->setParent(this);
    layer->setGeometry(rect());
    // A new parent hides the layer and puts it on top of its siblings. Moving it just under the
    // canvas leaves it above the layers added earlier, and show() makes it visible again.
    layer->stackUnder(m_canvas);
    layer->show();
    layer->followMap(transform());
}

QList<MapWidgetLayer *> TileMapWidget::widgetLayers() const
{
    QList<MapWidgetLayer *> layers;
    for (const QPointer<MapWidgetLayer> &layer : m_widgetLayers) {
        if (layer)
            layers.append(layer);
    }
    return layers;
}

void TileMapWidget::followCamera()
{
    const MapTransform current = transform();
    for (MapWidgetLayer *layer : widgetLayers())
        layer->followMap(current);
}

void TileMapWidget::setZoomRange(double minZoom, double maxZoom)
{
    // A maximum below the minimum is raised to it: (10, 5) gives 10 to 10. Setting the same camera
    // again then pulls its zoom into the new range.
    m_minZoom = std::clamp(minZoom, kLowestZoom, kHighestZoom);
    m_maxZoom = std::clamp(maxZoom, m_minZoom, kHighestZoom);
    setCamera(m_camera);
}

void TileMapWidget::setBasemap(const TileUrlTemplate &urlTemplate)
{
    m_basemap->setUrlTemplate(urlTemplate);
    requestTiles();
    invalidateBasemap();
}

void TileMapWidget::setBackgroundColor(const QColor &color)
{
    m_background = color;
    invalidateBasemap();
}

void TileMapWidget::setAttribution(const QString &text)
{
    m_attribution = text;
    // The canvas is a child covering the map, so updating the map repaints it too, over the kept
    // basemap.
    update();
}

void TileMapWidget::setAttributionInsets(const QMarginsF &insets)
{
    m_attributionInsets = insets;
    update();
}

QRectF TileMapWidget::attributionRect() const
{
    if (m_attribution.isEmpty())
        return {};
    QFont font = this->font();
    font.setPixelSize(kAttributionPixelSize);
    const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, m_attribution);
    // The padding grows the box out from the origin, and the shift below puts its bottom-right
    // corner in place. Text of 100 x 12 gives a 108 x 14 box, which in a 400 x 300 map without
    // insets starts at (292, 286).
    const QRectF box = QRectF(QPointF(), text).marginsAdded(kAttributionPadding);
    const QPointF bottomRight(width() - m_attributionInsets.right(),
                              height() - m_attributionInsets.bottom());
    return box.translated(bottomRight - box.bottomRight());
}

void TileMapWidget::setInteractive(bool interactive)
{
    m_interactive = interactive;
    m_drag.reset();
}

void TileMapWidget::addOverlay(const MapOverlay *overlay)
{
    if (overlay && !m_overlays.contains(overlay))
        m_overlays.append(overlay);
    update();
}

void TileMapWidget::removeOverlay(const MapOverlay *overlay)
{
    m_overlays.removeAll(overlay);
    update();
}

const MapOverlay *TileMapWidget::overlayAt(const QPointF &viewPoint) const
{
    const MapTransform current = transform();
    // Walked backwards, since the overlay added last is painted on top.
    for (auto overlay = m_overlays.crbegin(); overlay != m_overlays.crend(); ++overlay) {
        if ((*overlay)->hitTest(viewPoint, current))
            return *overlay;
    }
    return nullptr;
}

MapHit TileMapWidget::hitAt(const QPointF &viewPoint) const
{
    const MapTransform current = transform();
    for (auto overlay = m_overlays.crbegin(); overlay != m_overlays.crend(); ++overlay) {
        QString item = (*overlay)->itemAt(viewPoint, current);
        // Either test ends the search, so an overlay hit without an item id hides the items of
        // overlays below it.
        if (!item.isEmpty() || (*overlay)->hitTest(viewPoint, current))
            return {*overlay, std::move(item)};
    }
    return {};
}

void TileMapWidget::invalidateBasemap()
{
    m_composedStale = true;
    update();
}

const QPixmap &TileMapWidget::composedBasemap(qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(size()) * devicePixelRatio).toSize();
    if (!m_composedStale && m_composed.size() == pixels
        && m_composed.devicePixelRatio() == devicePixelRatio)
        return m_composed;
    // An opaque pixmap has the screen's own format, so that the copy onto
    // the window needs no conversion.
    if (m_composed.size() != pixels)
        m_composed = QPixmap(pixels);
    // From here the painter works in logical coordinates, as transform() does: a 400 x 300 map at
    // ratio 1.5 has a 600 x 450 pixmap.
    m_composed.setDevicePixelRatio(devicePixelRatio);
    m_composed.fill(m_background);
    QPainter painter(&m_composed);
    paintTiles(painter, transform());
    m_composedStale = false;
    return m_composed;
}

void TileMapWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRect area = event->rect();
    // The source rectangle is in the pixmap's own pixels: at ratio 2, the area at (10, 20) of 100
    // x 50 is read from (20, 40), 200 x 100.
    const QRectF source(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio);
    painter.drawPixmap(QRectF(area), composedBasemap(ratio), source);
}

void TileMapWidget::paintOverlays(QPainter &painter) const
{
    const MapTransform current = transform();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const MapOverlay *overlay : std::as_const(m_overlays)) {
        painter.save();
        overlay->paint(painter, current);
        painter.restore();
    }
    paintAttribution(painter);
}

void TileMapWidget::paintTiles(QPainter &painter, const MapTransform &transform) const
{
    if (!m_basemap->urlTemplate().isValid())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto placements
        = TileGrid::covering(transform, m_basemap->minZoom(), m_basemap->maxZoom());
    for (const TilePlacement &placement : placements) {
        const QImage image = m_basemap->image(placement.tile);
        if (!image.isNull()) {
            painter.drawImage(placement.viewRect, image);
            continue;
        }
        // Until the tile arrives, a coarser one stretched over its square
        // is better than a hole.
        for (int levels = 1; levels <= std::min(kAncestorLevels, placement.tile.zoom); ++levels) {
            // The nearest ancestor comes first, as it is the sharpest. The loop bound stops at the
            // top of the pyramid: a tile at zoom 2 tries only levels 1 and 2.
            const QImage ancestor = m_basemap->image(placement.tile.ancestor(levels));
            if (ancestor.isNull())
                continue;
            const QRectF area = placement.tile.areaInAncestor(levels);
            // areaInAncestor() measures on a square of kTileSize. A 512 pixel image has scale 2,
            // so an area at (128, 0) of 128 x 128 is cut from (256, 0), 256 x 256.
            const double scale = ancestor.width() / WebMercator::kTileSize;
            painter.drawImage(placement.viewRect, ancestor,
                              QRectF(area.topLeft() * scale, area.size() * scale));
            break;
        }
    }
}

void TileMapWidget::paintAttribution(QPainter &painter) const
{
    const QRectF box = attributionRect();
    if (box.isEmpty())
        return;
    const bool dark = m_background.lightnessF() < 0.5;
    QFont font = this->font();
    font.setPixelSize(kAttributionPixelSize);
    painter.setFont(font);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(0, 0, 0, 140) : QColor(255, 255, 255, 180));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(dark ? QColor(0xdd, 0xdd, 0xdd) : QColor(0x33, 0x33, 0x33));
    painter.drawText(box.marginsRemoved(kAttributionPadding), Qt::AlignCenter, m_attribution);
}

void TileMapWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_canvas->setGeometry(rect());
    for (MapWidgetLayer *layer : widgetLayers())
        layer->setGeometry(rect());
    requestTiles();
    invalidateBasemap();
    followCamera();
}

void TileMapWidget::reloadBasemap()
{
    m_basemap->reload();
    requestTiles();
}

void TileMapWidget::requestTiles()
{
    if (!m_basemap->urlTemplate().isValid())
        return;
    QList<TileId> wanted;
    const auto placements
        = TileGrid::covering(transform(), m_basemap->minZoom(), m_basemap->maxZoom());
    wanted.reserve(placements.size());
    for (const TilePlacement &placement : placements) {
        if (!wanted.contains(placement.tile))
            wanted.append(placement.tile);
    }
    m_basemap->request(wanted);
}

void TileMapWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_interactive || event->button() != Qt::LeftButton)
        return event->ignore();
    m_drag = Drag {event->position(), event->position()};
}

void TileMapWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag)
        return event->ignore();
    const QPointF position = event->position();
    // Small jitter remains a tap. With a drag distance of 10, a move from (100, 100) to (104, 103)
    // is 7 and does nothing; (108, 104) is 12 and pans by the full (8, 4), because last still
    // holds the press point.
    if (!m_drag->moved
        && (position - m_drag->start).manhattanLength() < QApplication::startDragDistance())
        return;
    m_drag->moved = true;
    setCamera(transform().panned(position - m_drag->last));
    m_drag->last = position;
}

void TileMapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_drag || event->button() != Qt::LeftButton)
        return event->ignore();
    const bool tap = !m_drag->moved;
    m_drag.reset();
    if (!tap)
        return;
    const MapHit hit = hitAt(event->position());
    Q_EMIT tapped(transform().toLatLng(event->position()), hit.overlay);
    if (hit && !hit.itemId.isEmpty())
        Q_EMIT itemTapped(hit);
}

// The second press of a double click arrives here instead of in mousePressEvent(), so no drag
// begins and its release emits no second tap.
void TileMapWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_interactive || event->button() != Qt::LeftButton)
        return event->ignore();
    // Goes to the next whole level: 3.5 becomes 4, and 4 becomes 5.
    setCamera(transform().zoomedAround(event->position(), std::floor(m_camera.zoom) + 1));
}

void TileMapWidget::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive)
        return event->ignore();
    const double notches = event->angleDelta().y() / kNotch;
    if (notches == 0)
        return event->ignore();
    // Clamped before zoomedAround(), so the centre is computed for the zoom that setCamera()
    // keeps. Two notches add one level.
    const double zoom = std::clamp(m_camera.zoom + notches * kWheelZoomStep, m_minZoom, m_maxZoom);
    setCamera(transform().zoomedAround(event->position(), zoom));
}
