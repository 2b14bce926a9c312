#pragma once

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QObject>

namespace detail {

// A one-shot event a coroutine waits for. Waiters share ownership of it, so
// it outlives whoever completes it and a waiter is never left on a destroyed
// object.
class Completion : public QObject
{
    Q_OBJECT
public:
    bool isDone() const { return m_done; }

    void complete()
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT done();
    }

    // The caller must keep this object alive until the wait ends.
    QCoro::Task<void> wait()
    {
        if (!m_done)
            co_await qCoro(this, &Completion::done);
    }

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
};

} // namespace detail
