/*
 * Draws the current measurement over the map and lets its points be dragged. The controller owns
 * the points: a handle turns a drag into a call of its move(), whose changed() signal brings the
 * layer to sync(), and that matches the number of handles to the points and places them again.
 * Camera changes only need the handles placed and the path repainted. The handle at position i in
 * the list stands for point i, so handles are added and removed only at the end.
 */
#include "app/map_tools/map_measurement_layer.h"

#include "app/map_tools/map_measurement_controller.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/map/web_mercator.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

const QColor kAmber(0xFF, 0xC2, 0x47);
const QColor kHandleFill(0x20, 0x26, 0x2D);
constexpr double kRingDiameter = 26;

} // namespace

MapMeasurementHandle::MapMeasurementHandle(MapMeasurementController &controller,
                                           MapMeasurementLayer &layer, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_layer(layer)
{
    setFixedSize(kTouchSize, kTouchSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::OpenHandCursor);
    setAccessibleDescription(u"Drag to move this point."_s);
}

void MapMeasurementHandle::setIndex(qsizetype index)
{
    // The index starts at -1, so the first real one gets past this test and sets the names.
    if (index == m_index)
        return;
    m_index = index;
    setObjectName(u"map-measurement-point-"_s + QString::number(index));
    setAccessibleName(u"Measurement point "_s + QString::number(index + 1));
    update();
}

void MapMeasurementHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring sits in the middle of the larger touch area: (44 - 26) / 2 leaves 9 pixels on each
    // side.
    const QRectF ring(QPointF(width() - kRingDiameter, height() - kRingDiameter) / 2,
                      QSizeF(kRingDiameter, kRingDiameter));
    painter.setPen(QPen(kAmber, 2));
    painter.setBrush(kHandleFill);
    // Half of the 2 pixel pen falls outside the ellipse, so shrinking it by 1 keeps the stroke
    // within the ring.
    painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
    QFont font = painter.font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(ring, Qt::AlignCenter, QString::number(m_index + 1));
}

void MapMeasurementHandle::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_layer.isVisible())
        return;
    // The drag starts at the press, not after the usual threshold.
    const QPointF pointer = m_layer.mapFromGlobal(event->globalPosition());
    const QPointF centre = m_layer.mapFromGlobal(mapToGlobal(QPointF(width(), height()) / 2));
    // Keeping the offset stops the point from jumping to the pointer. Pressed 5 pixels right of
    // the centre, the handle stays 5 pixels left of the pointer throughout the drag.
    m_grab = pointer - centre;
    setCursor(Qt::ClosedHandCursor);
}

void MapMeasurementHandle::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_grab)
        return;
    const QPointF centre = m_layer.mapFromGlobal(event->globalPosition()) - *m_grab;
    const LatLng point = m_layer.map().transform().toLatLng(centre);
    // The controller refuses longitudes outside -180..180, so a drag across the date line needs
    // the wrapped value. The number of points stays the same, so the sync() this sets off does not
    // delete the handle whose event is being handled.
    m_controller.move(m_index, {point.latitude, WebMercator::wrapLongitude(point.longitude)});
}

void MapMeasurementHandle::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_grab.reset();
    setCursor(Qt::OpenHandCursor);
}

MapMeasurementLayer::MapMeasurementLayer(MapMeasurementController &controller, TileMapWidget &map)
    : QWidget(&map)
    , m_controller(controller)
    , m_map(map)
{
    setObjectName(u"map-measurement-layer"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The layer is not in a layout, so it watches the map's resize events to keep covering it.
    map.installEventFilter(this);
    connect(&controller, &MapMeasurementController::changed, this, &MapMeasurementLayer::sync);
    connect(&map, &TileMapWidget::cameraChanged, this, &MapMeasurementLayer::placeHandles);
    // A measurement may already be under way when the layer is made, with no signal to announce
    // it.
    sync();
}

MapMeasurementLayer::~MapMeasurementLayer()
{
    // The handles belong to the map and would outlive the layer they refer to. Those the map has
    // already deleted read as null here, and deleting null does nothing.
    for (const QPointer<MapMeasurementHandle> &handle : std::as_const(m_handles))
        delete handle.data();
}

QList<MapMeasurementHandle *> MapMeasurementLayer::handles() const
{
    QList<MapMeasurementHandle *> handles;
    for (const QPointer<MapMeasurementHandle> &handle : m_handles) {
        if (handle)
            handles.append(handle);
    }
    return handles;
}

void MapMeasurementLayer::sync()
{
    const qsizetype count = m_controller.visible() ? m_controller.points().size() : 0;
    // A handle being dragged keeps its widget: only the ones past the
    // points go.
    while (m_handles.size() > count)
        delete m_handles.takeLast().data();
    while (m_handles.size() < count) {
        auto *handle = new MapMeasurementHandle(m_controller, *this, &m_map);
        // The size before the append is the new handle's position, and so the index of its point.
        handle->setIndex(m_handles.size());
        m_handles.append(handle);
    }
    setVisible(count > 0);
    if (count > 0) {
        // Resizes are ignored while the layer is hidden, so the geometry is brought up to date on
        // showing. The layer is raised before placeHandles() raises the handles, which keeps them
        // above the path.
        setGeometry(m_map.rect());
        raise();
    }
    placeHandles();
    update();
}

void MapMeasurementLayer::placeHandles()
{
    const MapTransform transform = m_map.transform();
    const QList<LatLng> &points = m_controller.points();
    for (qsizetype i = 0; i < m_handles.size() && i < points.size(); ++i) {
        MapMeasurementHandle *handle = m_handles.at(i);
        if (!handle)
            continue;
        const QPointF at = transform.toView(points.at(i));
        // The view position is the point itself, while move() takes the top left corner, hence
        // half the touch size off each way: 100.4 becomes 78.4 and rounds to 78.
        handle->move(qRound(at.x() - MapMeasurementHandle::kTouchSize / 2.0),
                     qRound(at.y() - MapMeasurementHandle::kTouchSize / 2.0));
        // A child added to a parent that is already visible stays hidden until it is shown.
        handle->show();
        handle->raise();
    }
    update();
}

bool MapMeasurementLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_map && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(m_map.rect());
        placeHandles();
    }
    return QWidget::eventFilter(watched, event);
}

void MapMeasurementLayer::paintEvent(QPaintEvent *)
{
    const QList<LatLng> &points = m_controller.points();
    if (points.size() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF path = m_map.transform().toView(points);
    painter.setPen(QPen(kAmber, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With two points an area has no inside yet, so the single edge is drawn as a line.
    if (m_controller.mode() == MapMeasurementMode::area && points.size() >= 3) {
        QColor fill = kAmber;
        fill.setAlphaF(0.18);
        painter.setBrush(fill);
        painter.drawPolygon(path);
        return;
    }
    painter.drawPolyline(path);
}
