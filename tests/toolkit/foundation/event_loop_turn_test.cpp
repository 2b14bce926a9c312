/*
 * Checks that awaiting an EventLoopTurn suspends until a later pass of the event loop, in order
 * with zero timers started around it. The coroutines append names to a list owned by the test, so
 * the order of the names is the order of resumption. The tests then run the loop until the list
 * has the expected length.
 */
#include "toolkit/foundation/event_loop_turn.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> noteAfterTurn(QStringList *seen, QString name)
{
    EventLoopTurn turn;
    co_await turn;
    seen->append(name);
}

// The next turn is awaited as soon as the first has resumed, when its timer
// id is free again: the first turn's awaiter going must not cancel it.
QCoro::Task<> turnAfterTurn(QStringList *seen)
{
    {
        EventLoopTurn first;
        co_await first;
        // The second coroutine runs up to its own await inside this call, while the first turn
        // still exists. The first turn is destroyed at the end of the block, with the second one
        // pending.
        noteAfterTurn(seen, QStringLiteral("second"));
    }
    seen->append(QStringLiteral("first"));
}

void zeroTimer(QTimer &timer, QStringList *seen, const QString &name)
{
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [seen, name] { seen->append(name); });
    timer.start(0);
}

} // namespace

TEST(EventLoopTurnTest, resumesOnALaterTurnInOrderWithZeroTimers)
{
    QStringList seen;
    QTimer before;
    QTimer after;
    zeroTimer(before, &seen, QStringLiteral("before"));
    noteAfterTurn(&seen, QStringLiteral("turn"));
    zeroTimer(after, &seen, QStringLiteral("after"));
    // Nothing may be noted before the loop runs, neither by the timers nor by the coroutine.
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_TRUE(awaitCondition([&] { return seen.size() == 3; }, 5s));
    EXPECT_EQ(
        seen,
        (QStringList {QStringLiteral("before"), QStringLiteral("turn"), QStringLiteral("after")}));
}

TEST(EventLoopTurnTest, aTurnTakenRightAfterAnotherStillComes)
{
    QStringList seen;
    turnAfterTurn(&seen);
    ASSERT_TRUE(awaitCondition([&] { return seen.size() == 2; }, 5s));
    EXPECT_EQ(seen, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
}
