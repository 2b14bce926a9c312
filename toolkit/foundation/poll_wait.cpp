/*
 * Waits on a single-shot timer that the watched object's destruction restarts at zero.
 */
#include "toolkit/foundation/poll_wait.h"

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotimer.h>

QCoro::Task<> waitUnlessGone(std::chrono::milliseconds interval, const QObject *watched)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(watched ? interval : std::chrono::milliseconds(0));
    // With the timer as context, the connection ends before the captured reference can dangle.
    if (watched)
        QObject::connect(watched, &QObject::destroyed, &timer, [&timer] { timer.start(0); });
    co_await timer;
}
