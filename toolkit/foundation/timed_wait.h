#pragma once

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <tuple>
#include <type_traits>

class QNetworkReply;

// The one way to wait for a signal, or a reply, within a limit. QCoro's own
// timed waits resume from a call queued on the sender, which still runs when
// the limit ended the wait in the same turn, into a freed awaiter. Here the
// deadline and the arrival both belong to the waiting frame: one timer of
// its own resumes the wait, the signal only records its arguments and
// brings that timer forward to the next turn, and the signal's connection
// has the timer as its context, so nothing of either is left once the frame
// goes. The wait ends without the signal when the sender is destroyed.

namespace detail {

template<typename> struct SignalArguments;

template<typename R, typename C, typename... A> struct SignalArguments<R (C::*)(A...)>
{
    using type = std::tuple<std::remove_cvref_t<A>...>;
};

template<typename R, typename C, typename A> struct SignalArguments<R (C::*)(A)>
{
    using type = std::remove_cvref_t<A>;
};

} // namespace detail

// What `signal` of `sender` brought (its one argument, or a tuple of them),
// or none when `limit` ran out or the sender went first. The connection is
// made at the call, so a signal raised before the wait is awaited counts.
template<typename T, typename Signal>
QCoro::Task<std::optional<typename detail::SignalArguments<Signal>::type>>
waitForSignal(T *sender, Signal signal, std::chrono::milliseconds limit)
{
    using Arguments = typename detail::SignalArguments<Signal>::type;
    std::optional<Arguments> arrived;
    if (!sender)
        co_return arrived;
    // Declared after `arrived`, so destroyed before it: its connections go
    // with it, and no call reaches what the frame held.
    QTimer resume;
    resume.setSingleShot(true);
    QObject::connect(sender, signal, &resume, [&arrived, &resume](auto &&...arguments) {
        if (arrived)
            return;
        arrived.emplace(std::forward<decltype(arguments)>(arguments)...);
        resume.start(0);
    });
    QObject::connect(sender, &QObject::destroyed, &resume, [&resume] { resume.start(0); });
    resume.start(limit);
    co_await resume;
    co_return arrived;
}

// True once `reply` has finished (at once when it already has), false when
// `limit` ran out or the reply was destroyed.
QCoro::Task<bool> waitForReply(QNetworkReply *reply, std::chrono::milliseconds limit);
