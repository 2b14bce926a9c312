#pragma once

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace detail {

// The signal half of a Latch; a template cannot carry Q_OBJECT.
class LatchSignal : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void released();
};

} // namespace detail

// A one-shot event that any number of coroutines wait for: it is released
// once, with a value (none for Latch<void>) or with a failure, and every
// waiter, before or after the release, sees that same outcome. Later
// releases are ignored, so racing finishers need no guard of their own.
//
// A latch is shared: make it with create(), and wait through wait(latch),
// which holds the latch until the wait ends. Whoever releases it may go away
// first; no waiter is ever left on a destroyed object. Waiters resume
// through the event loop, never inside complete() or fail().
template<typename T = void> class Latch
{
public:
    static std::shared_ptr<Latch> create() { return std::make_shared<Latch>(); }

    // Already released, for chains that start with nothing to wait for.
    static std::shared_ptr<Latch> released() requires std::is_void_v<T>
    {
        auto latch = create();
        latch->complete();
        return latch;
    }

    bool isDone() const { return m_done; }

    void complete() requires std::is_void_v<T> { release(); }

    // For a latch with a value.
    template<typename U> void complete(U &&value)
    {
        if (m_done)
            return;
        m_value.emplace(std::forward<U>(value));
        release();
    }

    void fail(std::exception_ptr error)
    {
        if (m_done)
            return;
        m_error = std::move(error);
        release();
    }

    // The released value, or the failure rethrown.
    static QCoro::Task<T> wait(std::shared_ptr<Latch> latch)
    {
        if (!latch->m_done)
            co_await qCoro(&latch->m_signal, &detail::LatchSignal::released);
        if (latch->m_error)
            std::rethrow_exception(latch->m_error);
        if constexpr (!std::is_void_v<T>) {
            // A copy: QCoro moves from an lvalue given to co_return, and
            // every waiter reads this value.
            T value = *latch->m_value;
            co_return value;
        }
    }

private:
    void release()
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT m_signal.released();
    }

    struct NoValue
    {
    };
    using Stored = std::conditional_t<std::is_void_v<T>, NoValue, T>;

    detail::LatchSignal m_signal;
    bool m_done = false;
    std::optional<Stored> m_value;
    std::exception_ptr m_error;
};
