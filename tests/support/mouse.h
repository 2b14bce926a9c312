#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

// A left-button press, move or release at `local` in `target`, sent at once:
// the button is held for presses and moves, let go on release.
inline void sendLeftMouse(QWidget *target, QEvent::Type type, const QPoint &local)
{
    const QPointF global = target->mapToGlobal(QPointF(local));
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
