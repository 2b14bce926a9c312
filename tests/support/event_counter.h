#pragma once

#include <QEvent>
#include <QObject>

// Counts the events of one type that reach `watched`, from now until the
// counter goes: paints of a widget, layout requests of a panel.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, QEvent::Type type)
        : m_type(type)
    {
        watched->installEventFilter(this);
    }

    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QEvent::Type m_type;
};
