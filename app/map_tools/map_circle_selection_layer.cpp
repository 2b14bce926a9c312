/*
 * Paints the circle selection in a child widget over the map and feeds the pointer back to the
 * controller. The event filter turns a mouse move into a preview, the controller emits changed(),
 * and sync then sets cursor, visibility and geometry and asks for a repaint. Centre and radius
 * stay in the controller and are projected anew at each paint, so a camera change needs no more
 * than an update.
 */
#include "app/map_tools/map_circle_selection_layer.h"

#include "app/map_tools/map_circle_selection_controller.h"
#include "toolkit/map/circle_layer.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/map/web_mercator.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

const QColor kCyan(0x00, 0xC9, 0xE8);
constexpr double kDotRadius = 5;

} // namespace

// Controller and map are kept as plain references, so both must outlive the layer's use of them.
MapCircleSelectionLayer::MapCircleSelectionLayer(MapCircleSelectionController &controller,
                                                 TileMapWidget &map)
    : QWidget(&map)
    , m_controller(controller)
    , m_map(map)
{
    setObjectName(u"map-circle-selection-layer"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    map.installEventFilter(this);
    // The preview follows the pointer without a button held.
    map.setMouseTracking(true);
    connect(&controller, &MapCircleSelectionController::changed, this,
            &MapCircleSelectionLayer::sync);
    connect(&map, &TileMapWidget::cameraChanged, this, qOverload<>(&QWidget::update));
    sync();
}

void MapCircleSelectionLayer::sync()
{
    const bool picking = m_controller.picking();
    // Previews emit changed() for many moves; the cursor is touched only when picking starts or
    // ends.
    if (picking != m_crossHair) {
        m_crossHair = picking;
        // Back to the map's own cursor, which it sets again as the pointer
        // moves over its markers.
        m_map.setCursor(picking ? Qt::CrossCursor : Qt::ArrowCursor);
    }
    // Before the first tap there is no centre, so the layer stays hidden although the cross-hair
    // already shows.
    const bool shown = m_controller.visible() && m_controller.centre();
    setVisible(shown);
    if (shown) {
        // The event filter skips resizes while the layer is hidden, so the size is caught up here.
        setGeometry(m_map.rect());
        raise();
    }
    update();
}

bool MapCircleSelectionLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_map)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize && isVisible())
        setGeometry(m_map.rect());
    // The map tracks the pointer: the circle follows it until the second
    // click fixes the radius.
    if (event->type() == QEvent::MouseMove && m_controller.picking() && m_controller.centre()) {
        const auto *move = static_cast<QMouseEvent *>(event);
        const LatLng point = m_map.transform().toLatLng(move->position());
        // Wrapped first, since the controller ignores a point that fails its validity test.
        m_controller.preview({point.latitude, WebMercator::wrapLongitude(point.longitude)});
    }
    return QWidget::eventFilter(watched, event);
}

void MapCircleSelectionLayer::paintEvent(QPaintEvent *)
{
    if (!m_controller.centre())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MapTransform transform = m_map.transform();
    const QPointF centre = transform.toView(*m_controller.centre());
    // Until the pointer has moved away from the centre the radius is 0 and only the dot is drawn.
    if (m_controller.radius() > 0) {
        const MapCircle circle {{}, *m_controller.centre(), m_controller.radius()};
        const double radius = CircleLayer::radiusInView(circle, transform);
        QColor fill = kCyan;
        fill.setAlphaF(0.14);
        painter.setPen(QPen(kCyan, 2));
        painter.setBrush(fill);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(kCyan);
    painter.drawEllipse(centre, kDotRadius, kDotRadius);
}
