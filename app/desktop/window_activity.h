#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Whether the window that shows a widget has the keyboard focus, its own
// dialogs and menus included. AppLifecycle counts a window behind another
// program as resumed, so that it keeps updating; the click that brings it
// back to the front must still not act on what it lands on. Follows the
// widget into whichever window shows it; UI thread only.
class WindowActivity : public QObject
{
    Q_OBJECT

public:
    // Watches `widget`, and goes with it.
    explicit WindowActivity(QWidget *widget);

Q_SIGNALS:
    void activeChanged(bool active);

private:
    void update();

    QPointer<QWidget> m_widget;
    // Until its window first loses the focus, the widget counts as active.
    bool m_active = true;
};
