/*
 * Runs kiosk timers by hand: start() registers a callback at a deadline on the stopwatch and
 * returns a handle, and advance() moves both clocks from one due deadline to the next, calling
 * back at each. Destroying the handle cancels the timer.
 */
#include "tests/app/kiosk_pin/fake_kiosk_clock.h"

class FakeKioskClock::Timer : public KioskTimer
{
public:
    Timer(FakeKioskClock *clock, int id)
        : m_clock(clock)
        , m_id(id)
    { }
    // The clock must outlive its handles, as each erases its entry through a plain pointer.
    ~Timer() override { m_clock->m_timers.erase(m_id); }

private:
    FakeKioskClock *m_clock;
    int m_id;
};

FakeKioskClock::FakeKioskClock()
    : m_wall(QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC))
{ }

std::unique_ptr<KioskTimer> FakeKioskClock::start(std::chrono::milliseconds delay,
                                                  std::function<void()> callback)
{
    const int id = m_nextId++;
    m_timers.emplace(id, Pending {m_elapsed + delay, std::move(callback)});
    return std::make_unique<Timer>(this, id);
}

void FakeKioskClock::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds target = m_elapsed + by;
    for (;;) {
        // Searched afresh each round, as a callback may start or drop timers; equal deadlines fire
        // in the order they were started.
        auto due = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.deadline <= target
                && (due == m_timers.end() || it->second.deadline < due->second.deadline))
                due = it;
        }
        if (due == m_timers.end())
            break;
        advanceWithoutTimers(due->second.deadline - m_elapsed);
        // The timer stays registered until its owner lets it go, but fires once.
        const std::function<void()> callback = std::move(due->second.callback);
        // Set before the call, since the callback may destroy its own handle and so erase this
        // entry.
        due->second.deadline = std::chrono::milliseconds::max();
        callback();
    }
    advanceWithoutTimers(target - m_elapsed);
}

void FakeKioskClock::advanceWithoutTimers(std::chrono::milliseconds by)
{
    m_elapsed += by;
    m_wall = m_wall.addMSecs(by.count());
}

std::optional<std::chrono::milliseconds> FakeKioskClock::nextDeadline() const
{
    std::optional<std::chrono::milliseconds> earliest;
    for (const auto &[id, pending] : m_timers) {
        if (pending.deadline != std::chrono::milliseconds::max()
            && (!earliest || pending.deadline < *earliest))
            earliest = pending.deadline;
    }
    return earliest;
}
