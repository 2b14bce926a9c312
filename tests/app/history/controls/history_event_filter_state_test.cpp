/*
 * Checks how the active event filters turn a loaded history into a list of matching record
 * indexes, and how that list drives the counts and the jumps to the next or previous match. The
 * inputs carry the history, its event index and an optional trip that narrows the result; the
 * replay controller adds its position and range only for the jumps. One record stands at each
 * minute from 10:00, so an index equals its minute.
 */
#include "app/history/controls/history_event_filter_state.h"

#include "app/history/replay/history_replay.h"
#include "tests/app/history/history_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

// 10:00 ignition on (reason 1), 10:01 stop reason, 10:02 speeding, 10:03
// speeding and a stop reason, 10:04 nothing, 10:05 ignition off (reason 3).
AssetHistory events()
{
    const auto reason = [](int minute, const char *code) {
        RecordShape shape = driving(localTime(10, minute), minute);
        if (code)
            shape.properties.insert(QStringLiteral("event_reason"), QString::fromLatin1(code));
        return shape;
    };
    RecordShape both = reason(3, "51");
    both.properties.insert(QStringLiteral("idle_status"), true);
    return history({reason(0, "1"), reason(1, "19"), reason(2, "51"), both, reason(4, nullptr),
                    reason(5, "3")});
}

struct FilterFixture : testing::Test
{
    // The order of these members matters: the index and the controller are built from the history,
    // and the inputs hold the addresses of the history and the index.
    AssetHistory loaded = events();
    HistoryEventIndex index {loaded};
    HistoryReplayController controller {loaded};
    HistoryEventFilterState state;
    HistoryEventFilterInputs inputs {&loaded, &index, std::nullopt};

    void activate(std::initializer_list<HistoryEventFilter> filters)
    {
        HistoryEventFilters set;
        for (const HistoryEventFilter filter : filters)
            set.insert(filter);
        state.setActive(set);
    }
};

TEST_F(FilterFixture, aRecordMatchingTwoActiveFiltersCountsOnce)
{
    activate({HistoryEventFilter::stops, HistoryEventFilter::speeding});
    // Stops give 1 and 3, speeding gives 2 and 3; the union is in record order with 3 listed once.
    EXPECT_EQ(state._matchingRecords(inputs), (QList<int> {1, 2, 3}));
    EXPECT_EQ(state.withoutGpsFix(inputs), 0);
}

TEST_F(FilterFixture, theMatchingListIsKeptUntilTheFiltersOrTheTripChange)
{
    activate({HistoryEventFilter::speeding});
    const QList<int> *first = &state._matchingRecords(inputs);
    // The same data address on the second call shows that the list was reused and not built again
    // with equal contents.
    const auto data = first->constData();
    EXPECT_EQ(state._matchingRecords(inputs).constData(), data);
    inputs.trip = std::pair {localTime(10, 3), localTime(10, 5)};
    EXPECT_EQ(state._matchingRecords(inputs), QList<int> {3});
    activate({HistoryEventFilter::ignition});
    // The trip is still set: ignition matches 0 and 5, and 5 stays because the trip's end at 10:05
    // is inclusive.
    EXPECT_EQ(state._matchingRecords(inputs), QList<int> {5});
}

TEST_F(FilterFixture, chipCountsFollowTheSelectedTrip)
{
    EXPECT_EQ(HistoryEventFilterState::_eventCount(HistoryEventFilter::speeding, inputs), 2);
    inputs.trip = std::pair {localTime(10, 3), localTime(10, 5)};
    EXPECT_EQ(HistoryEventFilterState::_eventCount(HistoryEventFilter::speeding, inputs), 1);
    inputs.index = nullptr;
    EXPECT_EQ(HistoryEventFilterState::_eventCount(HistoryEventFilter::speeding, inputs), 0);
}

TEST_F(FilterFixture, nextAndPreviousSkipTheRecordAtThePositionAndStayInTheRange)
{
    activate({HistoryEventFilter::speeding, HistoryEventFilter::ignition});
    controller.seek(localTime(10, 2));
    // The matches are 0, 2, 3 and 5, and the position is on 2, which is itself no target.
    EXPECT_EQ(state._nextMatching(inputs, &controller), 3);
    EXPECT_EQ(state._previousMatching(inputs, &controller), 0);
    ASSERT_TRUE(controller.setRange(localTime(10, 1), localTime(10, 4), {}));
    controller.seek(localTime(10, 3));
    EXPECT_EQ(state._boundedMatchingRecords(inputs, &controller), (QList<int> {2, 3}));
    // Record 5 still matches but lies past the range's end at 10:04, so nothing follows 3.
    EXPECT_EQ(state._nextMatching(inputs, &controller), std::nullopt);
    EXPECT_EQ(state._previousMatching(inputs, &controller), 2);
    EXPECT_EQ(state._nextMatching(inputs, nullptr), std::nullopt);
}

} // namespace
