#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

// A one-shot timer of KioskClock: fires its callback once, unless it is
// destroyed first.
class KioskTimer
{
public:
    virtual ~KioskTimer() = default;
};

// The clocks of a kiosk screen: the wall clock, which keeps running while
// the machine sleeps but can be set by hand; a monotonic stopwatch, which
// no clock setting moves but which stands still while the machine sleeps;
// and one-shot timers. Handed down so that tests can run time by hand.
class KioskClock
{
public:
    virtual ~KioskClock() = default;

    virtual QDateTime now() const;
    // Since this clock was made.
    virtual std::chrono::milliseconds elapsed() const;
    // `callback` runs from the event loop, never inside this call.
    virtual std::unique_ptr<KioskTimer> start(std::chrono::milliseconds delay,
                                              std::function<void()> callback);

    // The process's one real clock.
    static std::shared_ptr<KioskClock> system();

protected:
    KioskClock();

private:
    std::chrono::steady_clock::time_point m_started;
};
