#include "toolkit/foundation/event_loop_turn.h"

#include <QObject>
#include <QTimerEvent>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <utility>

// Takes every turn of its thread: a zero timer per waiting coroutine, and
// the coroutine to resume when it fires. Made once per thread and kept for
// the thread's life, so that an awaiter never outlives it.
class EventLoopTurn::Receiver : public QObject
{
public:
    static Receiver &forThisThread()
    {
        thread_local Receiver *receiver = new Receiver;
        return *receiver;
    }

    int start(EventLoopTurn *turn, std::coroutine_handle<> waiter)
    {
        const int timerId = startTimer(0);
        if (timerId != 0)
            m_waiters.append({timerId, turn, waiter});
        return timerId;
    }

    void cancel(int timerId)
    {
        if (take(timerId))
            killTimer(timerId);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        const int timerId = event->timerId();
        killTimer(timerId);
        const std::optional<Waiter> waiter = take(timerId);
        if (!waiter)
            return;
        // The id may name another timer from now on. The waiter may end its
        // own frame, and the awaiter with it: nothing of either is touched
        // after the resume.
        waiter->turn->m_timerId = 0;
        waiter->coroutine.resume();
    }

private:
    struct Waiter
    {
        int timerId;
        EventLoopTurn *turn;
        std::coroutine_handle<> coroutine;
    };

    std::optional<Waiter> take(int timerId)
    {
        const auto found
            = std::find_if(m_waiters.begin(), m_waiters.end(),
                           [timerId](const Waiter &entry) { return entry.timerId == timerId; });
        if (found == m_waiters.end())
            return std::nullopt;
        const Waiter waiter = *found;
        m_waiters.erase(found);
        return waiter;
    }

    QVarLengthArray<Waiter, 16> m_waiters;
};

EventLoopTurn::~EventLoopTurn()
{
    if (m_timerId != 0)
        Receiver::forThisThread().cancel(std::exchange(m_timerId, 0));
}

void EventLoopTurn::await_suspend(std::coroutine_handle<> waiter)
{
    m_timerId = Receiver::forThisThread().start(this, waiter);
}
