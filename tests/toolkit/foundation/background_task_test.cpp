/*
 * Checks that work handed to a thread pool runs there, while the coroutine awaiting it resumes on
 * the thread that started it. The small coroutines wrap the awaits, and Seen carries the thread
 * pointers out to the test that owns it. A result, an exception and a job that was never run each
 * have to come back through the await.
 */
#include "toolkit/foundation/background_task.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>

namespace {

struct Seen
{
    QThread *worker = nullptr;
    QThread *resumed = nullptr;
};

// The pool and Seen are borrowed, so both must outlive the task. The worker writes its field
// before the await ends, so the two threads never write Seen at the same moment.
QCoro::Task<int> squareInBackground(QThreadPool &pool, int value, Seen *seen)
{
    QCoro::Task<int> squared = runInBackground(pool, [value, seen] {
        seen->worker = QThread::currentThread();
        return value * value;
    });
    const int result = co_await std::move(squared);
    seen->resumed = QThread::currentThread();
    co_return result;
}

QCoro::Task<void> failInBackground(QThreadPool &pool)
{
    QCoro::Task<void> failing
        = runInBackground(pool, [] { throw std::invalid_argument("not a number"); });
    co_await std::move(failing);
}

QCoro::Task<void> awaitFinishedFuture(QFuture<void> future, bool *resumed)
{
    co_await detail::FinishedThroughEventLoop(std::move(future));
    *resumed = true;
}

} // namespace

TEST(BackgroundTaskTest, theCallerResumesThroughItsEventLoopEvenWhenTheWorkFinishedFirst)
{
    bool resumed = false;
    QCoro::Task<void> task = awaitFinishedFuture(QtFuture::makeReadyFuture(), &resumed);
    // The statements after a call run before what follows its await, however
    // fast the worker was.
    EXPECT_FALSE(resumed);
    awaitTask(std::move(task));
    EXPECT_TRUE(resumed);
}

TEST(BackgroundTaskTest, theWorkRunsOnThePoolAndTheCallerResumesOnItsOwnThread)
{
    QThreadPool pool;
    Seen seen;
    EXPECT_EQ(awaitTask(squareInBackground(pool, 12, &seen)), 144);
    EXPECT_NE(seen.worker, QThread::currentThread());
    EXPECT_EQ(seen.resumed, QThread::currentThread());
}

TEST(BackgroundTaskTest, theWorksExceptionReachesTheCallerAsItWasThrown)
{
    QThreadPool pool;
    EXPECT_THROW(awaitTask(failInBackground(pool)), std::invalid_argument);
}

TEST(BackgroundTaskTest, workThePoolDroppedUnrunFailsTheAwaitRatherThanHangingIt)
{
    QThreadPool pool;
    // With a second thread the queued job could start before clear() removes it.
    pool.setMaxThreadCount(1);
    // The only thread is busy until the queued job has been cleared.
    std::atomic<bool> release {false};
    pool.start([&release] {
        while (!release.load())
            QThread::msleep(1);
    });
    Seen seen;
    // A QCoro task runs at once up to its first suspension, so the job is already in the queue
    // when clear() is called.
    QCoro::Task<int> queued = squareInBackground(pool, 3, &seen);
    pool.clear();
    release.store(true);
    EXPECT_THROW(awaitTask(std::move(queued)), std::runtime_error);
    // The null pointer shows that the lambda never ran, so the exception came from the dropped
    // job.
    EXPECT_EQ(seen.worker, nullptr);
    pool.waitForDone();
}
