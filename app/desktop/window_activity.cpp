#include "app/desktop/window_activity.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

WindowActivity::WindowActivity(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    // A change of the focus window is every way a window gains or loses
    // the focus: another program, another of our windows, one of ours
    // closing.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WindowActivity::update);
}

void WindowActivity::update()
{
    if (!m_widget)
        return;
    // A window is active also while a dialog or menu of its own has the
    // focus.
    const QWindow *window = m_widget->window()->windowHandle();
    const bool active = window && window->isActive();
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged(active);
}
