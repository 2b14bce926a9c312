#pragma once

#include <QObject>

class QWidget;

// The app's one rule for the mouse wheel in forms: over a closed combo box,
// spin box (dates and times included) or slider inside a scrolled view or a
// dialog, the wheel scrolls the view it sits in, focused or not, and never
// changes the value on the way past. A value changes only by a click, the
// keyboard, or the wheel inside an open list (a popup of its own). Installed
// on the application as it starts, so that no form can be built without it.
class CVWheelGuard : public QObject
{
public:
    // Installs the guard once per application object; the start of every
    // application does it, and it is safe to call again.
    static void ensureInstalled();

    // Whether a wheel over `widget` scrolls its form instead of changing
    // its value.
    static bool passesWheelOn(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CVWheelGuard(QObject *parent);
};
