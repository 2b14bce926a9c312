/*
 * Checks the replay bar as a whole widget: when it is offered, how its controls follow the replay
 * controller and the event filters, and whether its layout holds at several widths. The controller
 * owns position, speed and range; the bar sends clicks to it and reflects its changes. The filter
 * state is shared as well, and the bar asks a callback for the history and index when it needs
 * matches. Widgets are found by object name, so those names are part of what is tested.
 */
#include "app/history/controls/history_replay_bar.h"

#include "app/history/controls/history_action_switches.h"
#include "app/history/controls/history_chip.h"
#include "app/history/controls/history_event_controls.h"
#include "app/history/replay/history_replay.h"
#include "tests/app/history/history_fixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

// Members are built in the order they are declared, whatever the initializer list says. The index
// and the controller need the history first, and the bar needs the filters and controller, so it
// comes last and is also destroyed first. The callback captures this, so a fixture must not be
// copied or moved.
struct BarFixture
{
    explicit BarFixture(AssetHistory loaded)
        : history(std::move(loaded))
        , index(history)
        , controller(history)
        , bar(filters, [this] {
            return HistoryEventFilterInputs {&history, &index, std::nullopt};
        })
    {
        bar.resize(900, 260);
        bar.setReplay(&controller, HistoryReplayTimeline::fromHistory(history));
    }

    template<typename T> T *child(const char *name) const
    {
        return bar.findChild<T *>(QString::fromLatin1(name));
    }

    AssetHistory history;
    HistoryEventIndex index;
    HistoryReplayController controller;
    HistoryEventFilterState filters;
    HistoryReplayBar bar;
};

TEST(HistoryReplayBar, isEmptyForOneRecordOrRecordsAtOneInstant)
{
    BarFixture one(drive(1));
    EXPECT_FALSE(one.bar.available());
    // Two records at one instant leave a replay of zero length, so the count of records alone does
    // not make the bar available.
    BarFixture same(history({driving(localTime(10, 0), 0), driving(localTime(10, 0), 1)}));
    EXPECT_FALSE(same.bar.available());
    BarFixture two(drive(2));
    EXPECT_TRUE(two.bar.available());
}

TEST(HistoryReplayBar, hidesWhileATripIsSelectedThatTheReplayDidNotTakeAsItsRange)
{
    BarFixture fixture(drive(5));
    fixture.bar.setTripSelected(true);
    EXPECT_FALSE(fixture.bar.available());
    ASSERT_TRUE(fixture.controller.setRange(localTime(10, 1), localTime(10, 3),
                                            QStringLiteral("Selected trip")));
    EXPECT_TRUE(fixture.bar.available());
    auto *scope = fixture.child<QLabel>("history-replay-scope");
    // The label given to setRange() leads the scope text.
    EXPECT_TRUE(scope->text().startsWith(QStringLiteral("Selected trip · ")));
    // The bar is never shown in this test, so isVisible() would be false for any child; isHidden()
    // tells whether the button itself was hidden.
    EXPECT_FALSE(fixture.child<QPushButton>("history-replay-full-history")->isHidden());
}

TEST(HistoryReplayBar, offersFiveSpeedsUpTo300AndFollowsTheControllersSpeed)
{
    BarFixture fixture(drive(3));
    auto *speed = fixture.child<QComboBox>("history-replay-speed");
    ASSERT_EQ(speed->count(), 5);
    EXPECT_EQ(speed->itemText(4), QStringLiteral("300×"));
    // This emits the signal of a user's choice without changing the box's current index, so it
    // tests the path from box to controller; setSpeed() below tests the way back.
    speed->activated(3);
    EXPECT_EQ(fixture.controller.speed(), 60);
    fixture.controller.setSpeed(10);
    EXPECT_EQ(speed->currentText(), QStringLiteral("10×"));
}

TEST(HistoryReplayBar, eventButtonsFollowTheReplayEventsOrTheMatchingRecords)
{
    // Ignition on at 10:00 and off at 10:03; speeding at 10:01.
    RecordShape off = driving(localTime(10, 3), 3);
    off.properties.insert(QStringLiteral("event_reason"), QStringLiteral("3"));
    RecordShape speeding = driving(localTime(10, 1), 1);
    speeding.properties.insert(QStringLiteral("event_reason"), QStringLiteral("51"));
    RecordShape on = driving(localTime(10, 0), 0);
    on.properties.insert(QStringLiteral("event_reason"), QStringLiteral("1"));
    BarFixture fixture(
        history({on, speeding, driving(localTime(10, 2), 2), off, driving(localTime(10, 4), 4)}));
    auto *next = fixture.child<QPushButton>("history-replay-next-event");
    auto *previous = fixture.child<QPushButton>("history-replay-previous-event");
    fixture.controller.seek(localTime(10, 3));
    // With no filter active the buttons go by the replay's events. Ignition off at 10:03 is the
    // last of them, so the plain record at 10:04 does not enable the button.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());

    HistoryEventFilters filters;
    filters.insert(HistoryEventFilter::speeding);
    fixture.filters.setActive(filters);
    fixture.controller.seek(localTime(10, 2));
    // With speeding as the filter, only record 1 at 10:01 matches. From 10:02 nothing lies ahead,
    // although the ignition event at 10:03 does.
    EXPECT_FALSE(next->isEnabled());
    QSignalSpy picked(&fixture.bar, &HistoryReplayBar::recordPicked);
    previous->click();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().first().toInt(), 1);
    EXPECT_FALSE(fixture.child<QWidget>("history-event-timeline")->isHidden());
}

// The visible widgets of `root` with nothing visible inside them, in
// `root`'s coordinates.
QList<std::pair<QWidget *, QRect>> visibleLeaves(QWidget *root)
{
    QList<std::pair<QWidget *, QRect>> leaves;
    // The search goes through all levels. Windows are skipped because popups are placed on their
    // own, and isVisibleTo() answers relative to root even if root itself is not on screen.
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (child->isWindow() || !child->isVisibleTo(root))
            continue;
        const QList<QWidget *> inner = child->findChildren<QWidget *>();
        // A container with something visible inside is left out, as it would overlap its own
        // children in the check for overlaps.
        if (std::ranges::any_of(inner, [&](QWidget *w) { return w->isVisibleTo(root); }))
            continue;
        leaves.append({child, QRect(child->mapTo(root, QPoint(0, 0)), child->size())});
    }
    return leaves;
}

TEST(HistoryReplayBar, growsToShowEveryControlWholeAtEveryColumnWidth)
{
    // As in the history screen: the map takes what the bar leaves.
    BarFixture fixture(drive(6));
    // An active filter brings the event timeline into the bar, so that its space is measured too.
    HistoryEventFilters filters;
    filters.insert(HistoryEventFilter::speeding);
    fixture.filters.setActive(filters);
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *map = new QWidget;
    map->setMinimumHeight(120);
    layout->addWidget(map, 1);
    layout->addWidget(&fixture.bar);
    // Adding the bar to the layout made the column its parent, but the bar is a member of the
    // fixture. The column is destroyed before the fixture and would delete the bar as its child.
    // The guard is declared after the column, so it runs first and detaches the bar, also when an
    // ASSERT returns early.
    const auto detach = qScopeGuard([&] { fixture.bar.setParent(nullptr); });
    fixture.bar.refresh();
    column.show();
    for (const int width : {360, 420, 580, 760, 1000, 1400}) {
        SCOPED_TRACE(width);
        column.resize(width, 900);
        // Delivers pending layout requests, so that the geometry read below belongs to the new
        // width and not to the one before.
        QCoreApplication::sendPostedEvents();
        layout->activate();
        const QRect bar = fixture.bar.rect();
        // A window cannot shrink below its layout's minimum, so a bar that needs more than 360
        // pixels would show here as a wider one.
        EXPECT_EQ(bar.width(), width);
        const auto leaves = visibleLeaves(&fixture.bar);
        // Without enough leaves the loops below would pass with little or nothing checked.
        ASSERT_GT(leaves.size(), 10);
        for (qsizetype i = 0; i < leaves.size(); ++i) {
            const auto &[widget, place] = leaves[i];
            const QString name = widget->objectName() + u' ' + widget->metaObject()->className();
            EXPECT_TRUE(bar.contains(place))
                << name.toStdString() << " at " << place.x() << "," << place.y() << " "
                << place.width() << "x" << place.height();
            if (qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget)) {
                // A label or button narrower than its size hint would cut off its text.
                EXPECT_GE(place.width(), widget->sizeHint().width()) << name.toStdString();
            }
            // Starting at i + 1 compares each pair once and no widget with itself. Rectangles that
            // only touch do not intersect.
            for (qsizetype j = i + 1; j < leaves.size(); ++j) {
                EXPECT_FALSE(place.intersects(leaves[j].second))
                    << name.toStdString() << " overlaps "
                    << leaves[j].first->objectName().toStdString() << " "
                    << leaves[j].first->metaObject()->className();
            }
        }
    }
}

TEST(HistoryReplayBar, playAndPauseShareOneButton)
{
    BarFixture fixture(drive(3));
    auto *play = fixture.bar.findChild<QAbstractButton *>(QStringLiteral("history-replay-play"));
    EXPECT_EQ(play->text(), QStringLiteral("Play"));
    play->click();
    EXPECT_TRUE(fixture.controller.playing());
    EXPECT_EQ(play->text(), QStringLiteral("Pause"));
    play->click();
    EXPECT_FALSE(fixture.controller.playing());
}

TEST(HistoryEventControls, explainCountsAndOfferClearingOnlyWhileFiltering)
{
    HistoryEventControls controls;
    HistoryEventControlsState state;
    state.historyLoaded = true;
    // One count for each filter, in the filters' order; stops are the second, hence the " (1)" on
    // their chip below.
    state.counts = {3, 1, 2, 0};
    controls.setState(state);
    auto *clear = controls.findChild<QPushButton *>(QStringLiteral("history-clear-event-filters"));
    EXPECT_TRUE(clear->isHidden());
    EXPECT_EQ(controls.explanation(),
              QStringLiteral(
                  "Counts are recorded messages. Speeding uses recorded Drive speeding events."));
    state.active.insert(HistoryEventFilter::stops);
    // The number of matching records is given separately and is not summed from the counts.
    state.matching = 37;
    state.withoutGpsFix = 2;
    controls.setState(state);
    EXPECT_FALSE(clear->isHidden());
    EXPECT_EQ(controls.explanation(),
              QStringLiteral("37 matching records · 2 without a GPS fix. Map points and timeline "
                             "marks use these records."));
    EXPECT_TRUE(controls.chip(HistoryEventFilter::stops)->isChecked());
    EXPECT_TRUE(controls.chip(HistoryEventFilter::stops)->text().endsWith(QStringLiteral(" (1)")));
    EXPECT_EQ(HistoryEventsToggle::label(37), QStringLiteral("Events (37)"));
    // Without a count the label drops the brackets instead of showing a zero.
    EXPECT_EQ(HistoryEventsToggle::label(std::nullopt), QStringLiteral("Events"));
}

} // namespace
