#pragma once

#include <QObject>

class QWidget;

// The app's one rule for the mouse wheel in forms: a combo box, spin box
// (dates and times included) or slider inside a scrolled view takes the
// wheel only while it has the keyboard focus. Otherwise the wheel scrolls
// the view it sits in, as the user meant, and never changes the value under
// the pointer on the way past. Watches the whole application once; every
// theme host makes sure it is installed.
class CVWheelGuard : public QObject
{
public:
    static void ensureInstalled();

    // Whether a wheel over `widget` scrolls its view instead of changing
    // its value.
    static bool passesWheelOn(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CVWheelGuard(QObject *parent);
};
