#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// Sends a left click at `position` of `area` to the widget there, from where
// Qt passes it up to the parents that do not take it, as a real click.
inline void clickAt(QWidget *area, QPoint position)
{
    QWidget *target = area->childAt(position);
    if (!target)
        target = area;
    const QPoint local = target->mapFrom(area, position);
    const QPoint global = area->mapToGlobal(position);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Presses `key` on `widget`; unused, the key travels up its parents.
inline void pressKey(QWidget *widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}
