#pragma once

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace detail {

// Sanitized builds run several times slower: `scripts/test --sanitize` sets
// CORVESSEN_TEST_TIME_SCALE, and every limit of a second or more allows that
// many times longer. Shorter waits are pauses that pace a test's events
// against the code's own timers (a burst inside a debounce), so they stay.
inline std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit)
{
    static const int scale = std::max(1, qEnvironmentVariableIntValue("CORVESSEN_TEST_TIME_SCALE"));
    return limit < std::chrono::seconds(1) ? limit : limit * scale;
}

template<typename T> struct AwaitState
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    std::optional<Value> value;
};

// A free coroutine, so that everything it touches lives in its own frame and
// in the shared state: a task that outlives a timed-out wait resumes safely.
template<typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value.emplace(true);
        } else {
            state->value.emplace(co_await task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    state->loop.quit();
}

inline QCoro::Task<bool> pollUntil(std::function<bool()> condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + scaledLimit(limit);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    co_return true;
}

} // namespace detail

// Runs the event loop until `task` finishes and returns its result (or
// rethrows its exception). A task still running after `limit` fails with
// std::runtime_error, so a hang fails the test rather than the whole run.
template<typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    auto driver = detail::driveTask(std::move(task), state);
    if (!state->finished) {
        QTimer::singleShot(detail::scaledLimit(limit), &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->finished)
        throw std::runtime_error("task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Runs the event loop until `condition` holds, checking it every few
// milliseconds; false when it still does not hold after `limit`. For states
// that no signal announces (a server-side handler having been reached).
inline bool awaitCondition(std::function<bool()> condition,
                           std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    return awaitTask(detail::pollUntil(std::move(condition), limit),
                     limit + std::chrono::seconds(1));
}
