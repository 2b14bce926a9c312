#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <functional>

// The waits and timers of the platform's routes, tied to the platform's
// life. A route that holds its reply back waits here rather than on a bare
// timer: when the platform goes, every pending wait resumes at once with
// false, so that no held reply wakes later into a destroyed state, and no
// timer set through after() or context() fires again.
class DemoDelays
{
public:
    DemoDelays() = default;
    ~DemoDelays();
    DemoDelays(const DemoDelays &) = delete;
    DemoDelays &operator=(const DemoDelays &) = delete;

    // True once `duration` has passed (at once for none), false when the
    // platform went first: the caller must then return without touching
    // the platform's state.
    [[nodiscard]] QCoro::Task<bool> wait(std::chrono::milliseconds duration);

    // Runs `action` once after `duration`, unless the platform goes first.
    void after(std::chrono::milliseconds duration, std::function<void()> action);

    // The parent or context of a route's own timers and connections: it is
    // destroyed with the platform.
    QObject *context() { return &m_context; }

    // Resumes every pending wait with false; later waits end at once with
    // false. The owner calls it first when it goes, while its state is whole.
    void cancelAll();

    int pendingCount() const { return int(m_pending.size()); }

private:
    class Pause;

    void finish(quint64 id, bool completed);

    QObject m_context;
    QHash<quint64, Pause *> m_pending;
    quint64 m_nextId = 0;
    bool m_closed = false;
};
