/*
 * Implements the real clock and its one-shot timers on top of QTimer, steady_clock and the UTC
 * system time. start() hands out a QtTimer whose lifetime is the timer's: destroying it cancels
 * the callback.
 */
#include "app/prestart/online/online_prestart_clock.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

class QtTimer : public OnlinePrestartTimer
{
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> callback)
        : m_timer(new QTimer())
    {
        m_timer->setSingleShot(true);
        // Qt's default coarse timers may fire about 5% off the interval; a precise one keeps to
        // milliseconds.
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [callback = std::move(callback)] {
            // Copied: the callback may destroy this timer.
            const std::function<void()> run = callback;
            run();
        });
        m_timer->start(delay);
    }

    // The callback may end its own timer: the QTimer goes later.
    ~QtTimer() override
    {
        // The QTimer outlives this object until the event loop deletes it, so it is stopped and
        // disconnected first to keep it from firing in between.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class SystemClock : public OnlinePrestartClock
{
};

} // namespace

OnlinePrestartClock::OnlinePrestartClock()
    : m_started(std::chrono::steady_clock::now())
{ }

QDateTime OnlinePrestartClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::milliseconds OnlinePrestartClock::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                 - m_started);
}

std::unique_ptr<OnlinePrestartTimer> OnlinePrestartClock::start(std::chrono::milliseconds delay,
                                                                std::function<void()> callback)
{
    return std::make_unique<QtTimer>(delay, std::move(callback));
}

std::shared_ptr<OnlinePrestartClock> OnlinePrestartClock::system()
{
    // Made on first use and shared from then on, so elapsed() values taken from it by different
    // users have the same starting point.
    static const std::shared_ptr<OnlinePrestartClock> clock = std::make_shared<SystemClock>();
    return clock;
}

OnlinePrestartRandom systemRandom()
{
    return [] { return QRandomGenerator::global()->generateDouble(); };
}
