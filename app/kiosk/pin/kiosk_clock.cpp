/*
 * Gives the kiosk its real time: wall time in UTC, a stopwatch counted from construction, and
 * one-shot timers over QTimer. The caller owns a started timer and destroying it cancels the
 * callback, so the result of start must be kept for as long as the callback is wanted.
 */
#include "app/kiosk/pin/kiosk_clock.h"

#include <QTimer>

namespace {

class QtKioskTimer : public KioskTimer
{
public:
    QtKioskTimer(std::chrono::milliseconds delay, std::function<void()> callback)
        : m_timer(new QTimer())
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, [callback = std::move(callback)] {
            // Copied: the callback may destroy this timer.
            const std::function<void()> run = callback;
            run();
        });
        m_timer->start(delay);
    }

    // The callback may end its own timer: the QTimer goes later.
    ~QtKioskTimer() override
    {
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

// Adds nothing but a public constructor, which make_shared needs because KioskClock's own is
// protected.
class SystemKioskClock : public KioskClock
{
};

} // namespace

KioskClock::KioskClock()
    : m_started(std::chrono::steady_clock::now())
{ }

QDateTime KioskClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::milliseconds KioskClock::elapsed() const
{
    // Fractions are cut off, not rounded: 1.9 ms counts as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                 - m_started);
}

std::unique_ptr<KioskTimer> KioskClock::start(std::chrono::milliseconds delay,
                                              std::function<void()> callback)
{
    return std::make_unique<QtKioskTimer>(delay, std::move(callback));
}

std::shared_ptr<KioskClock> KioskClock::system()
{
    static const std::shared_ptr<KioskClock> clock = std::make_shared<SystemKioskClock>();
    return clock;
}
