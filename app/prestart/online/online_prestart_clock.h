#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// A timer of OnlinePrestartClock: fires its callback once, unless it is
// destroyed first.
class OnlinePrestartTimer
{
public:
    virtual ~OnlinePrestartTimer() = default;
};

// The clocks and timers of live pre-starts: the wall clock, a monotonic
// elapsed time that wall-clock changes do not move, and one-shot timers on
// the monotonic time. Handed down so that tests can run time by hand.
class OnlinePrestartClock
{
public:
    virtual ~OnlinePrestartClock() = default;

    virtual QDateTime now() const;
    // Since this clock was made.
    virtual std::chrono::milliseconds elapsed() const;
    // `callback` runs from the event loop, never inside this call.
    virtual std::unique_ptr<OnlinePrestartTimer> start(std::chrono::milliseconds delay,
                                                       std::function<void()> callback);

    // The process's one real clock.
    static std::shared_ptr<OnlinePrestartClock> system();

protected:
    OnlinePrestartClock();

private:
    std::chrono::steady_clock::time_point m_started;
};

// A random number in [0, 1), injected beside the clock.
using OnlinePrestartRandom = std::function<double()>;
OnlinePrestartRandom systemRandom();
