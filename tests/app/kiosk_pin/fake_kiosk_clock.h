#pragma once

#include "app/kiosk/pin/kiosk_clock.h"

#include <map>
#include <memory>
#include <optional>

// A kiosk clock run by hand. Timers run on the stopwatch, as real ones do:
// a machine asleep (`sleep`) or a clock set by hand (`setWallBy`) fires none.
class FakeKioskClock : public KioskClock
{
public:
    FakeKioskClock();

    QDateTime now() const override { return m_wall; }
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }
    std::unique_ptr<KioskTimer> start(std::chrono::milliseconds delay,
                                      std::function<void()> callback) override;

    // Both clocks move on; timers that fall due fire, in order.
    void advance(std::chrono::milliseconds by);
    // Both clocks move on; no timer fires yet.
    void advanceWithoutTimers(std::chrono::milliseconds by);
    // The machine sleeps: only the wall clock moves.
    void sleep(std::chrono::milliseconds by) { m_wall = m_wall.addMSecs(by.count()); }
    void setWallBy(std::chrono::milliseconds by) { m_wall = m_wall.addMSecs(by.count()); }

    // When the earliest pending timer falls due on the stopwatch, if any.
    std::optional<std::chrono::milliseconds> nextDeadline() const;
    int pendingTimers() const { return int(m_timers.size()); }

private:
    class Timer;

    QDateTime m_wall;
    std::chrono::milliseconds m_elapsed {0};
    int m_nextId = 0;
    struct Pending
    {
        std::chrono::milliseconds deadline;
        std::function<void()> callback;
    };
    std::map<int, Pending> m_timers;
};
