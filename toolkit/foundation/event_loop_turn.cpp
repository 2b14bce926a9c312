#include "toolkit/foundation/event_loop_turn.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace {

const QEvent::Type kTurnEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

void EventLoopTurn::await_suspend(std::coroutine_handle<> waiter)
{
    m_receiver = std::make_unique<Receiver>();
    m_receiver->waiter = waiter;
    QCoreApplication::postEvent(m_receiver.get(), new QEvent(kTurnEvent));
}

bool EventLoopTurn::Receiver::event(QEvent *event)
{
    if (event->type() != kTurnEvent)
        return QObject::event(event);
    // The waiter may end its own frame, and this receiver with it: nothing
    // of this object is touched after the resume.
    const std::coroutine_handle<> resumed = std::exchange(waiter, {});
    resumed.resume();
    return true;
}
