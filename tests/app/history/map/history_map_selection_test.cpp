/*
 * Checks how the map selection keeps the replay, the camera and its own state in step. The fixture
 * joins a real replay controller to a camera and message lists that record what they are sent.
 * Some tests act on the selection, which then seeks, ranges or pauses the controller; others seek
 * the controller, whose position comes back as the selected record. Camera calls depend on the
 * ready callback, and refusals arrive in unavailable. Records are compared by address.
 */
#include "app/history/map/history_map_selection.h"

#include "app/history/replay/history_replay.h"
#include "tests/app/history/history_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace historyfixture;
using namespace std::chrono_literals;

// A selection over a ten-minute drive (records a minute apart from 10:00)
// with a camera that records where it was sent.
struct SelectionFixture : testing::Test
{
    AssetHistory history = drive(11);
    // Built from history and so declared after it; the selection, declared later still, is
    // destroyed before both.
    HistoryReplayController controller {history};
    HistoryMapSelection selection;
    bool ready = true;
    // moves and zooms grow together, one entry for each moveTo call; an empty zoom means that none
    // was asked for.
    QList<LatLng> moves;
    QList<std::optional<double>> zooms;
    int fits = 0;
    QStringList messages;
    QStringList unavailable;

    void SetUp() override
    {
        // The ready callback reads the flag when it is called, so a test can turn the map off
        // after setup. Fits to speeding stretches are not recorded.
        selection.setCamera({
            .ready = [this] { return ready; },
            .moveTo =
                [this](const LatLng &point, std::optional<double> zoom) {
                    moves.append(point);
                    zooms.append(zoom);
                },
            .fit = [this] { ++fits; },
            .fitSpeeding = [](const QList<LatLng> &) {},
        });
        selection.setMessages([this](const QString &text) { messages.append(text); },
                              [this](const QString &text) { unavailable.append(text); });
        selection.setHistory(history, &controller);
    }

    // Points into history, so results can be compared by address as long as its records stay where
    // they are.
    const AssetHistoryRecord *record(int i) const { return &history.records()[std::size_t(i)]; }
    // The window must match a trip in the history, as the result is dereferenced directly. first
    // and last may be the same record, which gives a trip of no length.
    AssetHistoryTrip tripOf(int first, int last) const
    {
        return *history.tripForWindow(record(first)->time(), record(last)->time());
    }
};

TEST_F(SelectionFixture, selectingARecordSeeksPausesAndMovesTheCameraToZoom17)
{
    controller.play();
    selection._select(record(4));
    EXPECT_FALSE(controller.playing());
    EXPECT_EQ(controller.position(), record(4)->time());
    EXPECT_EQ(selection.selectedRecord(), record(4));
    ASSERT_FALSE(zooms.isEmpty());
    // Looks at the last move and leaves open how many came before it.
    EXPECT_EQ(zooms.last(), 17.0);
    EXPECT_EQ(moves.last(), (LatLng {*record(4)->latitude(), *record(4)->longitude()}));
}

TEST_F(SelectionFixture, aRecordOutsideTheRangeClearsItOneInsideKeepsIt)
{
    // The range runs from 10:02 to 10:05. Record 5 sits on its end and counts as inside; record 8
    // does not.
    ASSERT_TRUE(controller.setRange(record(2)->time(), record(5)->time(),
                                    QStringLiteral("Selected interval")));
    selection._select(record(5));
    EXPECT_EQ(controller.rangeStart(), record(2)->time());
    selection._select(record(8));
    EXPECT_FALSE(controller.rangeStart().has_value());
    EXPECT_EQ(controller.position(), record(8)->time());
}

TEST_F(SelectionFixture, theSelectedTripSurvivesARecordInsideItAndGoesWithOneOutside)
{
    selection._selectTrip(tripOf(2, 5));
    // The label shows that selecting a trip also sets the replay range, besides fitting the camera
    // once.
    EXPECT_EQ(controller.rangeLabel(), QStringLiteral("Selected trip"));
    EXPECT_EQ(fits, 1);
    selection._select(record(3));
    ASSERT_TRUE(selection.selectedTrip().has_value());
    selection._select(record(9));
    EXPECT_FALSE(selection.selectedTrip().has_value());
}

TEST_F(SelectionFixture, aTripTheReplayRefusesSeeksToItsStartAndIsNotReplayable)
{
    // One record: a range of no length is refused.
    selection._replayTrip(tripOf(6, 6));
    // After the refusal the replay has no range but stands at the trip's start, and the trip stays
    // selected.
    EXPECT_FALSE(controller.rangeStart().has_value());
    EXPECT_EQ(controller.position(), record(6)->time());
    EXPECT_FALSE(controller.playing());
    EXPECT_TRUE(selection.selectedTrip().has_value());
    EXPECT_EQ(unavailable, QStringList {HistoryMapSelection::kTripWithoutReplay});

    selection._replayTrip(tripOf(1, 3));
    EXPECT_TRUE(controller.playing());
    // Still the earlier notice: a trip that can be replayed adds none.
    EXPECT_EQ(unavailable.size(), 1);
}

TEST_F(SelectionFixture, anIntervalOutsideTheHistoryIsRefusedOneInsideClearsTheTripAndPlays)
{
    // A trip is selected first so that the accepted interval has one to clear. The drive covers
    // 10:00 to 10:10, so noon to one misses it altogether.
    selection._selectTrip(tripOf(1, 3));
    EXPECT_FALSE(
        selection._replayRange(AssetHistoryWindow::range(localTime(12, 0), localTime(13, 0))));
    EXPECT_EQ(unavailable, QStringList {HistoryMapSelection::kIntervalWithoutReplay});
    EXPECT_TRUE(
        selection._replayRange(AssetHistoryWindow::range(localTime(10, 4), localTime(10, 7))));
    EXPECT_FALSE(selection.selectedTrip().has_value());
    EXPECT_EQ(controller.rangeLabel(), QStringLiteral("Selected interval"));
    EXPECT_TRUE(controller.playing());
}

TEST_F(SelectionFixture, theReplayMovesTheSelectionAndFollowsOnlyInsideTheSelectedTrip)
{
    selection._selectTrip(tripOf(2, 4));
    // Takes away the range but not the trip, so that the replay can go past the trip's end below.
    controller.clearRange();
    // Forgets the moves made while selecting the trip, so the counts below start from zero.
    moves.clear();
    controller.seek(record(3)->time());
    EXPECT_EQ(selection.selectedRecord(), record(3));
    ASSERT_EQ(moves.size(), 1);
    // Following asks for no zoom, unlike a direct selection, which asks for 17.
    EXPECT_EQ(zooms.last(), std::nullopt);

    controller.seek(record(7)->time());
    EXPECT_EQ(selection.selectedRecord(), record(7));
    // Record 7 is outside the trip, so it becomes selected while the count stays at 1.
    EXPECT_EQ(moves.size(), 1);

    // With the trip gone it no longer holds the camera back, so it is the follow switch that stops
    // this move.
    selection.setFollow(false);
    selection.clearTrip();
    controller.seek(record(8)->time());
    EXPECT_EQ(moves.size(), 1);
}

TEST_F(SelectionFixture, beforeTheMapIsReadySelectionsChangeStateButNotTheCamera)
{
    ready = false;
    selection._select(record(2));
    selection._selectTrip(tripOf(3, 6));
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(fits, 0);
    EXPECT_TRUE(selection.selectedTrip().has_value());
}

TEST_F(SelectionFixture, aHighlightedPlaceBringsTheCameraToZoom17OnceTheMapIsReady)
{
    selection.setHighlightedLocation(HistoryHighlightedLocation {QStringLiteral("Stop"), {1, 2}});
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.last(), (LatLng {1, 2}));
    EXPECT_EQ(zooms.last(), 17.0);
    // Neither clearing the place nor setting one while the map is not ready adds a move, hence the
    // final count of 1.
    selection.setHighlightedLocation(std::nullopt);
    ready = false;
    selection.setHighlightedLocation(HistoryHighlightedLocation {QStringLiteral("Stop"), {3, 4}});
    EXPECT_EQ(moves.size(), 1);
}

TEST_F(SelectionFixture, showingTheFullHistoryLeavesTheTripAndTheRangeAndFits)
{
    selection._selectTrip(tripOf(2, 4));
    selection.setHighlightedLocation(HistoryHighlightedLocation {QStringLiteral("Stop"), {1, 1}});
    selection._showFullHistory();
    EXPECT_FALSE(selection.selectedTrip().has_value());
    EXPECT_FALSE(selection.highlightedLocation().has_value());
    EXPECT_FALSE(controller.rangeStart().has_value());
    // One fit comes from selecting the trip and one from showing the full history; the highlighted
    // place adds none.
    EXPECT_EQ(fits, 2);
}

TEST_F(SelectionFixture, aRefuelPausesAndUnfocusesSpeedingAndTheReplayClearsIt)
{
    controller.play();
    selection.focusSpeeding(QStringLiteral("0:0:x"));
    HistoryRefuelEvent refuel;
    refuel.litresAdded = 40;
    selection._showRefuel(refuel);
    EXPECT_FALSE(controller.playing());
    EXPECT_FALSE(selection.focusedSpeedingKey().has_value());
    ASSERT_TRUE(selection.selectedRefuel().has_value());
    // A seek is enough to clear the refuel; the replay need not be playing.
    controller.seek(record(1)->time());
    EXPECT_FALSE(selection.selectedRefuel().has_value());
}

} // namespace

namespace {

TEST_F(SelectionFixture, aFilterThatHidesTheSelectedRecordClearsItAndPauses)
{
    HistoryEventIndex index(history);
    selection._select(record(0));
    controller.play();
    HistoryEventFilters ignition;
    ignition.insert(HistoryEventFilter::ignition);
    selection.filterToggled(&index, ignition);
    // Record 0 passes the ignition filter and stays selected, yet the toggle pauses the replay all
    // the same.
    EXPECT_FALSE(controller.playing());
    EXPECT_EQ(selection.selectedRecord(), record(0));
    HistoryEventFilters speeding;
    speeding.insert(HistoryEventFilter::speeding);
    selection.filterToggled(&index, speeding);
    EXPECT_EQ(selection.selectedRecord(), nullptr);
}

} // namespace
