#include "app/desktop/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

AppLifecycle &AppLifecycle::instance()
{
    static auto *lifecycle = new AppLifecycle;
    return *lifecycle;
}

AppLifecycle::AppLifecycle()
    : QObject(qApp)
{
    // Window visibility and minimising reach windows as events; no signal
    // tells about windows made later, so the application's filter watches.
    qApp->installEventFilter(this);
    m_resumed = true;
    update();
}

bool AppLifecycle::counts(const QWindow *window)
{
    return window && window->isVisible() && !(window->windowStates() & Qt::WindowMinimized)
        && window->type() != Qt::ToolTip && window->type() != Qt::Popup;
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Close:
        if ((watched->isWindowType()
             || (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()))
            && !m_updateQueued) {
            // After the event, when the window's own state has changed.
            m_updateQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_updateQueued = false;
                update();
            });
        }
        break;
    default:
        break;
    }
    return false;
}

void AppLifecycle::update()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    // Before the first window exists the app has not gone anywhere.
    bool resumed = windows.isEmpty();
    for (const QWindow *window : windows)
        resumed = resumed || counts(window);
    if (resumed == m_resumed)
        return;
    m_resumed = resumed;
    Q_EMIT resumedChanged(resumed);
}
