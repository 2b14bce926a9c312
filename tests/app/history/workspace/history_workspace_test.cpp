/*
 * Covers the parts that frame the history views: two split panes, the rail that chooses a view,
 * and the replay toolbar. The split panes are tested twice, first as plain arithmetic on sizes and
 * then as widgets moved by keys or drags, which must end up at the same fractions. The rail and
 * toolbar are driven by clicks, and the tests check what reaches their callbacks or the replay
 * controller. Sizes are in pixels and include a divider of fixed width, which is taken off before
 * a fraction is applied.
 */
#include "app/history/dock/history_analysis_rail.h"
#include "app/history/dock/history_data_list_split.h"
#include "app/history/dock/history_graph_dock.h"
#include "app/history/dock/history_usage_replay_toolbar.h"
#include "tests/app/history/history_fixtures.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

TEST(HistoryGraphDockLayout, SharesTheHeightWithinTheLeastHeights)
{
    struct Case
    {
        std::optional<double> available;
        double fraction;
        double minMap;
        double minGraph;
        double lo;
        double hi;
        double graph;
        bool resizable;
    };
    // The divider takes 16 px, so 700 leaves 684 for the panes: the graph may take from 220/684 to
    // 1 - 150/684, and 0.52 gives 355.68 px. At 300 px the 284 left are less than 150 + 300, so
    // both least heights shrink by 284/450, to about 189 for the graph and 95 for the map, and the
    // wanted 0.9 has no effect. At 1016 px the range is 0.3 to 0.85 of 1000, and 0.48 gives 480.
    const Case cases[] = {
        // Compact, base 220: 684 px of panes.
        {700, 0.52, 150, 220, 220.0 / 684, 1 - 150.0 / 684, 0.52 * 684, true},
        // Unbounded: exactly the least heights and the divider.
        {std::nullopt, 0.52, 150, 300, 300.0 / 450, 300.0 / 450, 300, false},
        // Too short for both: both shrink by one factor, nothing resizes.
        {300, 0.9, 150, 300, 300 * (284.0 / 450) / 284, 300 * (284.0 / 450) / 284,
         300 * 284.0 / 450, false},
        // All divider.
        {10, 0.5, 150, 300, 0, 0, 0, false},
        // Not a number: 0.48 before clamping.
        {1016, std::numeric_limits<double>::quiet_NaN(), 150, 300, 0.3, 0.85, 480, true},
    };
    for (const Case &c : cases) {
        // NaN compares false with every number and can pass through a plain clamp, so normalise
        // has to replace it before compute uses the fraction.
        const double fraction = HistoryGraphDockLayout::normalise(c.fraction);
        const HistoryGraphDockLayout layout
            = HistoryGraphDockLayout::compute(c.available, fraction, c.minMap, c.minGraph);
        EXPECT_NEAR(layout.lo, c.lo, 1e-9);
        EXPECT_NEAR(layout.hi, c.hi, 1e-9);
        EXPECT_NEAR(layout.graphHeight(), c.graph, 1e-6);
        // Whatever the case, the panes and the divider must fill the height with no gap or
        // overlap.
        EXPECT_NEAR(layout.graphHeight() + layout.mapHeight() + layout.divider, layout.height,
                    1e-9);
        EXPECT_EQ(layout.resizable, c.resizable);
    }
    // Without a given height the layout asks for 150 + 300 + 16.
    EXPECT_EQ(HistoryGraphDockLayout::compute(std::nullopt, 0.5, 150, 300).height, 466);
}

TEST(HistoryGraphDock, KeysAndDragsMoveTheDividerAndReportEveryChange)
{
    // The dock owns its panes while it lives.
    auto *graph = new QWidget;
    HistoryGraphDock dock(new QWidget, graph,
                          {.fraction = 0.52, .minMapHeight = 150, .minGraphHeight = 220});
    dock.resize(400, 700);
    dock.show();
    QSignalSpy changed(&dock, &HistoryGraphDock::fractionChanged);
    auto *divider = dock.findChild<QWidget *>(u"history-graph-dock-divider"_s);
    ASSERT_TRUE(divider);
    EXPECT_EQ(divider->focusPolicy(), Qt::StrongFocus);
    // The graph should get 355.68 px, but widgets have whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(graph->height(), 0.52 * 684, 1);

    // Up moves the divider up and so enlarges the graph, by 0.05 a press. End goes to the largest
    // graph fraction, 1 - 150/684, and Home to the smallest, 220/684.
    QTest::keyClick(divider, Qt::Key_Up);
    EXPECT_NEAR(dock.fraction(), 0.57, 1e-9);
    QTest::keyClick(divider, Qt::Key_End);
    const double hi = dock.currentLayout().hi;
    EXPECT_DOUBLE_EQ(dock.fraction(), hi);
    const int reported = int(changed.size());
    // At the top the graph cannot grow: nothing happens, nothing is said.
    QTest::keyClick(divider, Qt::Key_Up);
    EXPECT_EQ(changed.size(), reported);
    QTest::keyClick(divider, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(dock.fraction(), dock.currentLayout().lo);

    // Dragging up grows the graph; a cancelled drag goes back and says so.
    const double start = dock.fraction();
    // Drag positions count downwards, so going from 500 to 400 adds 100 px to the graph, 100/684
    // or about 0.146 as a fraction. Starting from the lowest fraction leaves room for this below
    // the upper limit.
    dock.startDrag(500);
    dock.dragTo(400);
    EXPECT_NEAR(dock.fraction(), start + 100.0 / 684, 1e-9);
    dock.cancelDrag();
    EXPECT_DOUBLE_EQ(dock.fraction(), start);
    // The last signal must carry the old fraction, or a listener that stored the values sent
    // during the drag would keep the cancelled one.
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), start);

    // A dock that cannot resize takes no focus and ignores keys and drags.
    dock.resize(400, 300);
    EXPECT_EQ(divider->focusPolicy(), Qt::NoFocus);
    const int before = int(changed.size());
    QTest::keyClick(divider, Qt::Key_Down);
    dock.startDrag(200);
    dock.dragTo(100);
    EXPECT_EQ(changed.size(), before);
}

TEST(HistoryDataListSplit, WidthsFollowTheLeastWidthsAndTheKeys)
{
    // This divider takes 14 px, which leaves 600. The list needs 360 and the map 280, together
    // more than there is. Unlike in the graph dock, the shortage is not shared: the list keeps 360
    // and the map gets the remaining 240, so both limits meet at 0.6.
    const HistoryDataListSplitLayout narrow = HistoryDataListSplitLayout::compute(614, 0.66, 1);
    EXPECT_NEAR(narrow.lo, 0.6, 1e-9);
    EXPECT_NEAR(narrow.hi, 0.6, 1e-9);
    EXPECT_NEAR(narrow.listWidth(), 360, 1e-9);
    EXPECT_NEAR(narrow.mapWidth(), 240, 1e-9);
    // With 1200 px for the panes the limits are 360/1200 = 0.3 and 1 - 280/1200, and the wanted
    // 0.66 gives the list 792 px.
    const HistoryDataListSplitLayout wide = HistoryDataListSplitLayout::compute(1214, 0.66, 1);
    EXPECT_NEAR(wide.lo, 0.3, 1e-9);
    EXPECT_NEAR(wide.hi, 1 - 280.0 / 1200, 1e-9);
    EXPECT_NEAR(wide.listWidth(), 792, 1e-9);

    auto *list = new QWidget;
    HistoryDataListSplit split(list, new QWidget, 0.66, false, 1);
    split.resize(1214, 500);
    split.show();
    auto *divider = split.findChild<QWidget *>(u"history-data-list-divider"_s);
    // Left takes 0.04 from the list's share.
    QTest::keyClick(divider, Qt::Key_Left);
    EXPECT_NEAR(split.fraction(), 0.62, 1e-9);
    EXPECT_NEAR(list->width(), 0.62 * 1200, 1);
    // Home returns to the fraction the split was made with, 0.66, not to the least one as in the
    // graph dock.
    QTest::keyClick(divider, Qt::Key_Home);
    EXPECT_NEAR(split.fraction(), 0.66, 1e-9);

    // Expanded, the list takes the whole width over the hidden map.
    auto *expandedList = new QWidget;
    auto *hiddenMap = new QWidget;
    HistoryDataListSplit expanded(expandedList, hiddenMap, 0.66, true, 1);
    expanded.resize(1214, 500);
    expanded.show();
    // The list gets all 1214 px, so no room is kept for the divider either.
    EXPECT_EQ(expandedList->width(), 1214);
    EXPECT_TRUE(hiddenMap->isHidden());
}

TEST(HistoryAnalysisRail, EveryEntryChoosesItsViewTheCurrentOneToo)
{
    QList<HistoryPanelType> chosen;
    HistoryAnalysisRail rail(HistoryPanelType::speeding,
                             [&](HistoryPanelType view) { chosen.append(view); });
    const QList<QPushButton *> entries = rail.findChildren<QPushButton *>();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front()->objectName(), u"history-tab-assetDetails"_s);
    auto *current = rail.findChild<QPushButton *>(u"history-tab-speeding"_s);
    // Clicking the current entry must reach the callback each time, so both clicks are expected in
    // the list of choices.
    current->click();
    current->click();
    rail.findChild<QPushButton *>(u"history-tab-tripsAndStops"_s)->click();
    EXPECT_EQ(chosen,
              (QList<HistoryPanelType> {HistoryPanelType::speeding, HistoryPanelType::speeding,
                                        HistoryPanelType::tripsAndStops}));
    // The checked entry is still the one given at construction although another was clicked last:
    // a click reports a choice but does not move the mark.
    EXPECT_TRUE(current->isChecked());
}

TEST(HistoryUsageReplayToolbar, DrivesTheReplayAndOffersItsRangeAndJumps)
{
    using namespace historyfixture;
    HistoryReplayController empty(history({}));
    // The follow state lives here and not in the bar, which reads it through followReplay and
    // changes it through onFollowChanged.
    int fullHistory = 0;
    bool follow = true;
    HistoryUsageReplayToolbar bar({.followReplay = [&] { return follow; },
                                   .onFollowChanged = [&](bool on) { follow = on; },
                                   .hasPreviousEvent = [] { return false; },
                                   .onFullHistory = [&] { ++fullHistory; }});
    bar.resize(1000, 120);
    bar.show();
    // Nothing to play: nothing shown.
    bar.setReplay(&empty, std::nullopt);
    EXPECT_FALSE(bar.findChild<QWidget *>(u"history-usage-replay"_s)->isVisible());

    const AssetHistory drive10 = drive(10);
    HistoryReplayController replay(drive10);
    bar.setReplay(&replay, HistoryReplayTimeline::fromHistory(drive10));
    ASSERT_TRUE(bar.findChild<QWidget *>(u"history-usage-replay"_s)->isVisible());
    bar.findChild<QToolButton *>(u"history-replay-play"_s)->click();
    EXPECT_TRUE(replay.playing());
    bar.findChild<QToolButton *>(u"history-replay-play"_s)->click();
    EXPECT_FALSE(replay.playing());
    bar.findChild<QToolButton *>(u"history-replay-next-record"_s)->click();
    // Stepping lands on the time of a record. The drive has one a minute, so the first step goes
    // to 10:01.
    EXPECT_EQ(replay.position(), localTime(10, 1));
    // The expected ending is worked out from an equal timeline, so the test ties the spoken text
    // to the activity at 10:01 without fixing its wording.
    EXPECT_TRUE(bar.spokenPosition().endsWith(historyReplayActivityLabel(
        HistoryReplayTimeline::fromHistory(drive10).activityAt(localTime(10, 1)))));

    // A range without a label, and the menu's options.
    ASSERT_TRUE(replay.setRange(localTime(10, 2), localTime(10, 6)));
    auto *scope = bar.findChild<QLabel *>(u"history-replay-scope"_s);
    EXPECT_TRUE(scope->isVisible());
    EXPECT_TRUE(scope->text().startsWith(u"Selected interval · "_s));
    bar.findChild<QToolButton *>(u"history-replay-options"_s)->click();
    // The menu is looked up after the click, while it is still open. It therefore has to open
    // without blocking: one that ran its own event loop inside click() would hold the test here.
    auto *menu = bar.findChild<QMenu *>();
    ASSERT_TRUE(menu);
    const auto action = [&](const QString &key) { return menu->findChild<QAction *>(key); };
    // hasPreviousEvent returns false above, which disables the jump but leaves its action in the
    // menu.
    EXPECT_FALSE(action(u"history-replay-previous-event"_s)->isEnabled());
    ASSERT_TRUE(action(u"history-replay-full-history"_s));
    action(u"history-replay-full-history"_s)->trigger();
    EXPECT_EQ(fullHistory, 1);
    // The flag starts as true, so one trigger has to report false.
    action(u"history-replay-follow"_s)->trigger();
    EXPECT_FALSE(follow);
    action(u"history-replay-loop"_s)->trigger();
    EXPECT_TRUE(replay.loop());
    action(u"history-replay-legend"_s)->trigger();
    EXPECT_TRUE(bar.findChild<QWidget *>(u"history-replay-legend-strip"_s)->isVisible());
    menu->close();
}

// Narrower than both clocks and 100 px of slider, the clocks take a row over
// the slider; wider, they sit at its ends. The clocks grow with the text, so
// a large font is what leaves the slider too little room.
TEST(HistoryUsageReplayToolbar, StacksTheClocksOverANarrowSlider)
{
    using namespace historyfixture;
    const AssetHistory drive6 = drive(6);
    HistoryReplayController replay(drive6);
    QWidget window;
    QFont large = window.font();
    large.setPixelSize(21);
    window.setFont(large);
    // The bar is a child of the window, which owns it and passes its large font on to it.
    auto *bar = new HistoryUsageReplayToolbar({}, &window);
    window.show();
    bar->setReplay(&replay, HistoryReplayTimeline::fromHistory(drive6));
    auto *clock = bar->findChild<QLabel *>(u"history-replay-clock"_s);
    auto *end = bar->findChild<QLabel *>(u"history-replay-end-clock"_s);
    auto *slider = bar->findChild<QWidget *>(u"history-replay-timeline"_s);
    ASSERT_TRUE(clock && end && slider);
    // With a clock width of 99 the layout should change at 2 * 99 + 100 = 298 px of room for the
    // slider and clocks.
    EXPECT_EQ(clock->width(), 99);
    QList<bool> seen;
    for (const int width : {300, 340, 500, 1400}) {
        SCOPED_TRACE(width);
        bar->resize(width, 200);
        // Posted events and layouts are run by hand because no event loop turns here. The outer
        // layout goes first, since it sets the width that the inner one divides.
        QCoreApplication::sendPostedEvents();
        bar->layout()->activate();
        slider->parentWidget()->layout()->activate();
        // Worked out from the width of the inner row and not the bar's, as the bar's margins and
        // other parts may take some of it.
        const bool stacked = slider->parentWidget()->width() < 2 * clock->width() + 100;
        seen << stacked;
        EXPECT_EQ(end->geometry().top(), clock->geometry().top());
        // The clocks share one row in both forms. Stacked, the slider begins below them; otherwise
        // the end clock stands to the right of the slider.
        EXPECT_EQ(slider->geometry().top() > clock->geometry().bottom(), stacked);
        EXPECT_EQ(end->geometry().left() > slider->geometry().right(), !stacked);
    }
    // The widths have to produce both forms, or the checks in the loop would have covered just one
    // of them.
    EXPECT_TRUE(seen.contains(true));
    EXPECT_TRUE(seen.contains(false));
}
