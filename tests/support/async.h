#pragma once

#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace detail {

template<typename T>
struct AwaitState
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
        QTimer::singleShot(limit, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->finished)
        throw std::runtime_error("task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}
