/*
 * Runs each PIN hash on one shared thread pool while the coroutine that asked is suspended.
 */
#include "app/kiosk/pin/pin_hash_pool.h"

#include "app/kiosk/pin/django_password.h"

#include <qcoro/qcorofuture.h>

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

QThreadPool &PinHashPool::pool()
{
    static QThreadPool *threads = [] {
        auto *made = new QThreadPool();
        // An ideal count of 2 gives 2 threads and 16 gives 4; the floor of 1 covers a count below
        // it.
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxThreads));
        return made;
    }();
    return *threads;
}

QCoro::Task<bool> checkPinInBackground(QString encodedHash, QString pin)
{
    QFuture<bool> check
        = QtConcurrent::run(&PinHashPool::pool(), verifyDjangoPassword, encodedHash, pin);
    const bool matches = co_await check;
    wipeSecret(pin);
    co_return matches;
}
