/*
 * Turns pointer movement on one edge or corner of a panel into resize steps for the controller,
 * which gets the kind, the change and the edge. A press stores the starting point, each move sends
 * the difference from the last point, and a release clears it. The grip never changes the panel's
 * geometry itself.
 */
#include "app/live_map/panels/map_floating_panel_resize_handle.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

Qt::CursorShape cursorFor(MapFloatingPanelResizeEdge edge)
{
    using E = MapFloatingPanelResizeEdge;
    switch (edge) {
    case E::left:
    case E::right:
        return Qt::SizeHorCursor;
    case E::top:
    case E::bottom:
        return Qt::SizeVerCursor;
    // The corner edge is the bottom right one, so it shares the falling diagonal with the top
    // left.
    case E::topLeft:
    case E::corner:
        return Qt::SizeFDiagCursor;
    case E::topRight:
    case E::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

MapFloatingPanelResizeHandle::MapFloatingPanelResizeHandle(MapFloatingPanelsController &controller,
                                                           MapFloatingPanelKind kind,
                                                           MapFloatingPanelResizeEdge edge,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_kind(kind)
    , m_edge(edge)
{
    setObjectName(QStringLiteral("map-panel-resize-%1-%2")
                      .arg(mapFloatingPanelResizeEdgeName(edge), mapFloatingPanelKindName(kind)));
    setCursor(cursorFor(edge));
}

void MapFloatingPanelResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global coordinates, because the grip moves along with the panel it resizes and positions
    // within it would shift during the drag.
    m_last = event->globalPosition();
    event->accept();
}

void MapFloatingPanelResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF now = event->globalPosition();
    // A move without a stored point only sets one, so the panel does not jump.
    if (!m_last) {
        m_last = now;
        return;
    }
    const QPointF change = now - *m_last;
    // Stored before the controller is called, so each step counts once: from (100, 50) to (104,
    // 47) sends (4, -3), and the next move is measured from (104, 47).
    m_last = now;
    m_controller.resize(m_kind, change, m_edge);
}

void MapFloatingPanelResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    m_last.reset();
    event->accept();
}

void MapFloatingPanelResizeHandle::paintEvent(QPaintEvent *)
{
    if (m_edge != MapFloatingPanelResizeEdge::corner)
        return;
    // A small south-east arrow says the corner can be dragged.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 150), 1.4));
    // On a 16 by 16 grip the tip is at (13, 13), the shaft starts at (5, 5) and the barbs at (8,
    // 13) and (13, 8).
    const QPointF end(width() - 3, height() - 3);
    painter.drawLine(end - QPointF(8, 8), end);
    painter.drawLine(end - QPointF(5, 0), end);
    painter.drawLine(end - QPointF(0, 5), end);
}
