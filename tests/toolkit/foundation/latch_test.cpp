/*
 * Checks a latch that coroutines wait on until it is completed or failed. The first release
 * settles the outcome for early and late waiters alike, and waiters resume from the event loop,
 * not from inside the releasing call. Shared ownership keeps the latch alive while it is needed.
 */
#include "toolkit/foundation/latch.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <stdexcept>

namespace {

// The coroutine holds its own shared pointer and moves it into wait(), so the caller may let go of
// the latch at any time.
QCoro::Task<QString> waitAndNote(std::shared_ptr<Latch<QString>> latch, QStringList *seen)
{
    const QString value = co_await Latch<QString>::wait(std::move(latch));
    seen->append(value);
    co_return value;
}

} // namespace

TEST(LatchTest, everyWaiterGetsTheFirstReleaseAndResumesOnlyThroughTheEventLoop)
{
    auto latch = Latch<QString>::create();
    QStringList seen;
    QCoro::Task<QString> early = waitAndNote(latch, &seen);
    QCoro::Task<QString> alsoEarly = waitAndNote(latch, &seen);

    latch->complete(QStringLiteral("first"));
    latch->complete(QStringLiteral("second"));
    latch->fail(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_TRUE(seen.isEmpty());

    EXPECT_EQ(awaitTask(std::move(early)), u"first");
    EXPECT_EQ(awaitTask(std::move(alsoEarly)), u"first");
    EXPECT_EQ(awaitTask(waitAndNote(latch, &seen)), u"first");
    EXPECT_EQ(seen, QStringList({"first", "first", "first"}));
}

TEST(LatchTest, aFailureReachesEveryWaiterEvenAfterTheReleaserLetGo)
{
    std::weak_ptr<Latch<>> watched;
    // When this lambda returns, its local pointer is gone. What remains is held by the timer's
    // callback and the wait itself, and the expired weak pointer at the end shows that neither
    // keeps the latch beyond its use.
    QCoro::Task<void> waiting = [&] {
        auto latch = Latch<>::create();
        watched = latch;
        QTimer::singleShot(
            0, [latch] { latch->fail(std::make_exception_ptr(std::runtime_error("gone"))); });
        return Latch<>::wait(latch);
    }();

    EXPECT_THROW(awaitTask(std::move(waiting)), std::runtime_error);
    EXPECT_TRUE(watched.expired());
}

TEST(LatchTest, aReleasedLatchLetsWaitersThroughAtOnce)
{
    const auto latch = Latch<>::released();
    EXPECT_TRUE(latch->isDone());
    awaitTask(Latch<>::wait(latch), std::chrono::milliseconds(50));
}
