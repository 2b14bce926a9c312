#pragma once

#include <QObject>

class QWidget;

// The blink phase that flashing status dots follow: the screen's 500 ms
// phase, held on an ancestor so that a dot made anywhere under it finds it
// without its makers passing it down. Where the desktop asks for reduced
// motion nothing blinks: the phase stays on.
class FleetStatusBlink : public QObject
{
    Q_OBJECT

public:
    // Attached to `owner`, whose descendants find it with of().
    explicit FleetStatusBlink(QWidget *owner);

    // The nearest phase above `widget`, or null.
    static FleetStatusBlink *of(const QWidget *widget);
    // Whether status dots may blink at all: not under reduced motion.
    static bool allowed();

    bool on() const { return m_on || !allowed(); }
    void setOn(bool on);

Q_SIGNALS:
    void changed(bool on);

private:
    bool m_on = true;
    bool m_shown = true;
};
