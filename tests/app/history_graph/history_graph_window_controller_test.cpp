/*
 * Exercises the undo stack of graph windows and the arithmetic that keeps a window inside the
 * loaded range, then the keyboard steps built on the same controller. Committed windows are stack
 * entries addressed by index(), while a gesture lays a preview over the current entry until it is
 * committed or cancelled. The counts of changed signals matter as much as the windows: a call that
 * alters nothing visible must stay silent. Times are offsets from one fixed start, so expectations
 * read as plain durations.
 */
#include "app/history/graph/history_graph_overview.h"
#include "app/history/graph/history_graph_window_controller.h"
#include "tests/app/history/history_fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace historyfixture;
using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using namespace std::chrono_literals;

namespace {

const HistoryInstant kWindowStart = localTime(8, 0);

AssetHistoryWindow window(microseconds from, microseconds to)
{
    return AssetHistoryWindow::range(kWindowStart + from, kWindowStart + to);
}

// Compares raw tick counts with microsecond counts, so it relies on HistoryInstant differences
// being in microseconds.
void expectWindow(const AssetHistoryWindow &actual, microseconds from, microseconds to)
{
    EXPECT_EQ((actual.start() - kWindowStart).count(), from.count());
    EXPECT_EQ((actual.end() - kWindowStart).count(), to.count());
}

} // namespace

TEST(HistoryGraphWindowController, ConstrainsSpansAndSlidesWindowsInside)
{
    const HistoryGraphWindowController hour(window(0s, 60min));
    EXPECT_EQ(hour.minimumSpanMicroseconds(), 1'000'000);
    // 200 ms grows to one second at its end.
    expectWindow(hour.constrained(window(10min, 10min + microseconds(200'000))), 10min, 10min + 1s);
    // A window that overhangs one end keeps its span and slides: -5 to 5 minutes becomes 0 to 10.
    // Only one longer than the range, like the 71 minutes below, is cut to it.
    expectWindow(hour.constrained(window(-5min, 5min)), 0min, 10min);
    expectWindow(hour.constrained(window(55min, 65min)), 50min, 60min);
    expectWindow(hour.constrained(window(-1min, 70min)), 0min, 60min);
    // Too short at the very end grows at its start.
    expectWindow(hour.constrained(window(60min, 60min)), 60min - 1s, 60min);

    const HistoryGraphWindowController instant(window(0s, 0s));
    EXPECT_EQ(instant.minimumSpanMicroseconds(), 0);
    expectWindow(instant.constrained(window(5s, 9s)), 0s, 0s);
    EXPECT_TRUE(instant.isFullRange());

    // The one-second minimum cannot exceed the range itself, so with 400 ms loaded even a 10
    // microsecond window grows to the whole range.
    const HistoryGraphWindowController brief(window(0s, microseconds(400'000)));
    expectWindow(brief.constrained(window(0s, microseconds(10))), 0s, microseconds(400'000));
}

TEST(HistoryGraphWindowController, UndoRedoAndTheStackLimit)
{
    HistoryGraphWindowController controller(window(0s, 600min));
    QSignalSpy changes(&controller, &HistoryGraphWindowController::changed);
    // The full window is already current, so neither setting it nor resetting adds an entry or
    // emits.
    controller.setWindow(controller.fullWindow());
    controller.reset();
    EXPECT_EQ(changes.size(), 0);

    controller.setWindow(window(1min, 2min));
    controller.setWindow(window(2min, 3min));
    controller.setWindow(window(3min, 4min));
    EXPECT_EQ(changes.size(), 3);
    // The stack holds the full window and three zooms, index 3. Two steps back reach index 1; the
    // new window then replaces both entries ahead of it and lands at index 2.
    controller.back();
    controller.back();
    EXPECT_TRUE(controller.canGoForward());
    controller.setWindow(window(5min, 6min));
    EXPECT_FALSE(controller.canGoForward());
    EXPECT_EQ(controller.index(), 2u);
    controller.back();
    expectWindow(controller.currentWindow(), 1min, 2min);
    controller.forward();
    expectWindow(controller.currentWindow(), 5min, 6min);

    // The full window plus 100 commits would make 101 entries. The stack keeps 100, so the index
    // stops at 99, and 99 steps back reach the oldest.
    HistoryGraphWindowController full(window(0s, 600min));
    for (int i = 1; i <= 100; ++i)
        full.setWindow(window(minutes(i), minutes(i + 1)));
    EXPECT_EQ(full.index(), 99u);
    full.back();
    for (int i = 0; i < 98; ++i)
        full.back();
    // The full window was dropped: the oldest is the first committed one.
    expectWindow(full.currentWindow(), 1min, 2min);
    EXPECT_FALSE(full.canGoBack());
}

TEST(HistoryGraphWindowController, GesturesPreviewCommitAndCancel)
{
    HistoryGraphWindowController controller(window(0s, 60min));
    QSignalSpy changes(&controller, &HistoryGraphWindowController::changed);

    // Outside a gesture a preview commits at once.
    controller.previewWindow(window(1min, 2min));
    EXPECT_EQ(controller.index(), 1u);
    EXPECT_EQ(changes.size(), 1);

    controller.beginGesture();
    controller.previewWindow(window(3min, 4min));
    // Repeating the same preview emits nothing, so the count rises by one for the two calls. The
    // index stays put because a preview is not an entry.
    controller.previewWindow(window(3min, 4min));
    EXPECT_EQ(changes.size(), 2);
    expectWindow(controller.visibleWindow(), 3min, 4min);
    EXPECT_EQ(controller.index(), 1u);
    controller.cancelGesture();
    EXPECT_EQ(changes.size(), 3);
    expectWindow(controller.visibleWindow(), 1min, 2min);

    controller.beginGesture();
    controller.previewWindow(window(5min, 6min));
    // The preview emitted once and the commit emits again, taking the count from 3 to 5.
    controller.commitGesture();
    EXPECT_EQ(controller.index(), 2u);
    EXPECT_EQ(changes.size(), 5);

    // A gesture that never moved commits nothing and says nothing.
    controller.beginGesture();
    controller.commitGesture();
    EXPECT_EQ(changes.size(), 5);

    // Back at the start during a preview drops the preview once.
    HistoryGraphWindowController first(window(0s, 60min));
    QSignalSpy firstChanges(&first, &HistoryGraphWindowController::changed);
    first.beginGesture();
    first.previewWindow(window(1min, 2min));
    first.back();
    EXPECT_EQ(firstChanges.size(), 2);
    EXPECT_TRUE(first.isFullRange());
}

TEST(HistoryGraphOverview, KeyboardStepsShiftAndResizeTheWindow)
{
    HistoryGraphWindowController day(window(0s, 24h));
    // A step is a hundredth of the range, 864 s for a day, but not less than the one-second
    // minimum: 50 s would give only half a second.
    EXPECT_EQ(historyOverviewKeyboardStep(day), 864'000'000);
    const HistoryGraphWindowController brief(window(0s, 50s));
    EXPECT_EQ(historyOverviewKeyboardStep(brief), 1'000'000);

    day.setWindow(window(0s, 1h));
    // Already at the start: an earlier shift changes nothing.
    expectWindow(historyOverviewShifted(day, -1, false), 0s, 1h);
    // These helpers return a window and leave the controller alone, so each expectation starts
    // again from 0 to 1 h. A true last argument goes as far as the limit instead of one step.
    expectWindow(historyOverviewShifted(day, 1, false), 864s, 1h + 864s);
    expectWindow(historyOverviewShifted(day, 1, true), 23h, 24h);
    // The first flag picks the edge, true for the start. Sent to its limit, an edge stops one
    // second short of the other, which is the minimum span.
    expectWindow(historyOverviewAdjusted(day, true, 1, true), 1h - 1s, 1h);
    expectWindow(historyOverviewAdjusted(day, false, -1, true), 0s, 1s);
    expectWindow(historyOverviewAdjusted(day, false, 1, true), 0s, 24h);
    expectWindow(historyOverviewAdjusted(day, true, -1, false), 0s, 1h);
}
