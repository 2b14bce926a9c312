#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace detail {

template<typename Result> struct BackgroundOutcome
{
    std::optional<Result> value;
    std::exception_ptr error;
};

template<> struct BackgroundOutcome<void>
{
    bool done = false;
    std::exception_ptr error;
};

// What the pool holds. A job dropped before it ran takes its promise with
// it, which finishes the future as cancelled: the caller resumes all the
// same and finds no outcome.
template<typename Work> struct BackgroundJob
{
    using Result = std::invoke_result_t<Work &>;

    BackgroundJob(Work w, std::shared_ptr<BackgroundOutcome<Result>> o)
        : work(std::move(w))
        , outcome(std::move(o))
    { }

    void run()
    {
        promise.start();
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome->done = true;
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise.finish();
    }

    Work work;
    std::shared_ptr<BackgroundOutcome<Result>> outcome;
    QPromise<void> promise;
};

// Resumes the awaiting coroutine from its thread's event loop once `future`
// finished, even when it already has: QCoro's own awaiter resumes inline
// then, so whether the caller's next statement ran before the continuation
// would hang on how fast the worker was. A watcher always posts its
// finished signal, for a future finished before it was set as well.
class FinishedThroughEventLoop
{
public:
    explicit FinishedThroughEventLoop(QFuture<void> future)
        : m_future(std::move(future))
    { }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto *watcher = new QFutureWatcher<void>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(m_future);
    }

    void await_resume() const noexcept { }

private:
    QFuture<void> m_future;
};

} // namespace detail

// The threads for work on the user's data that has no thread of its own (a
// decode, a layout, an export). Not Qt's global pool: Qt's own image and
// text code splits its work over that one and waits for it on the calling
// thread, so long jobs there would hold up the very thread they spare.
QThreadPool &backgroundWorkers();

// Runs `work` on a thread of `pool` and resumes the caller on its own thread,
// through its event loop, with the work's value or its exception: a read, a
// parse, a decode or an fsync over the user's data takes longer than a frame,
// and the UI thread must keep answering meanwhile.
//
// `work` owns or shares everything it touches (copies of implicitly shared
// values are fine, so long as nobody writes to them behind their sharing).
// The caller may go away, or move on, while it runs: after the await it
// checks that it, and what it asked for, are still current.
//
// A pool that drops the job before it ran (cleared, or torn down at exit)
// makes the await fail with std::runtime_error.
template<typename Work>
QCoro::Task<std::invoke_result_t<Work &>> runInBackground(QThreadPool &pool, Work work)
{
    using Result = std::invoke_result_t<Work &>;
    const auto outcome = std::make_shared<detail::BackgroundOutcome<Result>>();
    auto job = std::make_shared<detail::BackgroundJob<Work>>(std::move(work), outcome);
    QFuture<void> finished = job->promise.future();
    // std::function wants a copyable callable: the job travels as a share,
    // held by the pool alone.
    pool.start([job = std::move(job)] { job->run(); });
    co_await detail::FinishedThroughEventLoop(std::move(finished));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (std::is_void_v<Result>) {
        if (!outcome->done)
            throw std::runtime_error("The background work was dropped.");
    } else {
        if (!outcome->value)
            throw std::runtime_error("The background work was dropped.");
        Result value = std::move(*outcome->value);
        co_return value;
    }
}

// Lets `value` go on a thread of `pool`: freeing the hundreds of megabytes
// of a decoded photo takes longer than a frame. Nothing else may share what
// `value` holds, or the last of them frees it wherever that one goes.
template<typename T> void releaseInBackground(QThreadPool &pool, T value)
{
    const auto held = std::make_shared<std::optional<T>>(std::move(value));
    pool.start([held] { held->reset(); });
}
