/*
 * Turns the mouse events of a panel's grip into calls on the floating panels controller. A running
 * drag is known by m_from alone, so a move or release without an accepted press before it is
 * refused with false.
 */
#include "app/live_map/panels/map_panel_drag.h"

#include "app/live_map/panels/map_floating_panels_controller.h"

#include <QMouseEvent>
#include <QWidget>

MapPanelDrag::MapPanelDrag(MapFloatingPanelsController &controller, MapFloatingPanelKind kind)
    : m_controller(controller)
    , m_kind(kind)
{ }

bool MapPanelDrag::handle(QEvent *event, QWidget *grip)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton || m_controller.isLocked(m_kind))
            return false;
        m_from = mouse->globalPosition();
        grip->setCursor(Qt::ClosedHandCursor);
        return true;
    case QEvent::MouseMove: {
        if (!m_from)
            return false;
        // Global coordinates stay steady while the grip travels with its panel: pointer x of 100,
        // 104 and 110 sends shifts of 4 and then 6.
        const QPointF now = mouse->globalPosition();
        const QPointF delta = now - *m_from;
        m_from = now;
        m_controller.move(m_kind, delta);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_from)
            return false;
        m_from.reset();
        m_controller.finishMove(m_kind);
        grip->setCursor(m_controller.isLocked(m_kind) ? Qt::ArrowCursor : Qt::OpenHandCursor);
        return true;
    default:
        return false;
    }
}
