#include "tools/demo_platform/demo_delays.h"

#include <QTimer>

#include <utility>

// The awaiter of wait(): the pending table points at it while its coroutine
// sleeps, and it leaves the table if that coroutine is destroyed before it
// wakes. g++ 12 copies an awaiter named in a co_await, so a copy starts
// unregistered, and the one it suspends on is the one that resumes.
class DemoDelays::Pause
{
public:
    Pause(DemoDelays *owner, std::chrono::milliseconds duration)
        : m_owner(owner)
        , m_duration(duration)
        , m_completed(!owner->m_closed)
    { }
    Pause(const Pause &other)
        : m_owner(other.m_owner)
        , m_duration(other.m_duration)
        , m_completed(other.m_completed)
    { }
    Pause &operator=(const Pause &) = delete;
    ~Pause()
    {
        if (m_id != 0)
            m_owner->m_pending.remove(std::exchange(m_id, 0));
    }

    bool await_ready() const noexcept { return m_owner->m_closed || m_duration.count() <= 0; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        m_id = ++m_owner->m_nextId;
        m_owner->m_pending.insert(m_id, this);
        DemoDelays *owner = m_owner;
        const quint64 id = m_id;
        QTimer::singleShot(m_duration, &owner->m_context, [owner, id] { owner->finish(id, true); });
    }

    bool await_resume() const noexcept { return m_completed; }

private:
    friend class DemoDelays;

    DemoDelays *m_owner;
    std::chrono::milliseconds m_duration;
    std::coroutine_handle<> m_waiter;
    quint64 m_id = 0;
    bool m_completed;
};

DemoDelays::~DemoDelays()
{
    cancelAll();
}

QCoro::Task<bool> DemoDelays::wait(std::chrono::milliseconds duration)
{
    // Named, not a temporary inside the co_await: g++ 12 destroys such a
    // temporary awaiter twice.
    Pause pause(this, duration);
    const bool completed = co_await pause;
    co_return completed;
}

void DemoDelays::after(std::chrono::milliseconds duration, std::function<void()> action)
{
    if (m_closed)
        return;
    QTimer::singleShot(duration, &m_context, [this, action = std::move(action)] {
        if (!m_closed)
            action();
    });
}

void DemoDelays::cancelAll()
{
    m_closed = true;
    // A resumed route may end other waits of its own: take one at a time.
    while (!m_pending.isEmpty())
        finish(m_pending.constBegin().key(), false);
}

void DemoDelays::finish(quint64 id, bool completed)
{
    Pause *pause = m_pending.take(id);
    if (!pause)
        return;
    pause->m_id = 0;
    pause->m_completed = completed;
    pause->m_waiter.resume();
}
