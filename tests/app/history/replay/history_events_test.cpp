/*
 * Checks how HistoryEventIndex sorts records into ignition, stop, speeding and no-GPS events, and
 * how HistoryEventFilters combines and prints a choice of them. classifiedHistory() supplies one
 * history whose record order matches the expected list in the first test entry by entry; the
 * second test picks records from it by index. Adding or moving a record there therefore means
 * changing both tests.
 */
#include "app/history/replay/history_events.h"
#include "tests/app/history/replay/history_fixture.h"

#include <gtest/gtest.h>

namespace {

using F = HistoryEventFilter;

QJsonObject with(const char *key, QJsonValue value, QJsonObject properties = {})
{
    // Replaces the value if the key is there already. The result can be handed to ignitionOn() or
    // reason() to stack properties on one record.
    properties.insert(QString::fromLatin1(key), value);
    return properties;
}

// One record per rule, in time order; the stop at the end is found by the
// stop rule alone (its records say nothing of idling).
AssetHistory classifiedHistory()
{
    const Place parking;
    // The positioned records up to 08:09 lie a kilometre or more apart, so no stop forms among
    // them and each filter has to come from the record's own fields.
    std::vector<RecordInput> inputs = {
        {at(8), parking.north(1000), ignitionOn()},
        {at(8, 1), parking.north(2000)},
        {at(8, 2), std::nullopt, reason("3")},
        {at(8, 3), parking.north(3000), ignitionOn()},
        {at(8, 4), parking.north(4000), ignitionOn(with("idle_status", true))},
        {at(8, 5), parking.north(5000), ignitionOn(with("idle_status", QStringLiteral("true")))},
        {at(8, 6), parking.north(6000), ignitionOn(reason("55"))},
        {at(8, 7), parking.north(7000), ignitionOn(reason("51"))},
        {at(8, 8), parking.north(8000), ignitionOn(with("fix_status", 5))},
        {at(8, 9), parking.north(9000), ignitionOn(with("fix_status", QStringLiteral("2")))},
        {at(8, 10), Place {0, 0}, ignitionOn()},
    };
    // Six records from 09:00 to 09:05 within 25 metres make a stay of exactly 300 s. "idle_status"
    // is false, so a stops filter on them can come from nothing but the computed stop.
    for (int minute = 0; minute <= 5; ++minute)
        inputs.push_back(
            {at(9, minute), parking.north(minute * 5), ignitionOn(with("idle_status", false))});
    // 875 metres from the last parked record, which ends the stop. Ignition is still on, so this
    // is no ignition event.
    inputs.push_back({at(9, 6), parking.north(900), ignitionOn()});
    return makeHistory(inputs);
}

TEST(HistoryEventIndexTest, classifiesEachRecordByItsReasonFlagsFixAndStops)
{
    const AssetHistory history = classifiedHistory();
    // A second stop would add to the stops filter and blur which rule matched.
    ASSERT_EQ(history.stops().size(), 1u);
    const HistoryEventIndex index(history);
    // One entry per record: eleven single cases, six of the stop and the drive away, 18 in all.
    const std::vector<HistoryEventFilters> expected = {
        {}, // ignition on, but nothing before it
        {F::ignition}, // the flag went off
        {F::ignition, F::noGps}, // reason "3", no position
        {F::ignition}, // on again after an unpositioned record
        {F::stops}, // "idle_status" true
        {}, // "idle_status" as text counts for nothing
        {F::stops}, // reason "55"
        {F::speeding}, // reason "51"
        {F::noGps}, // fix status 5 as a number
        {}, // fix status "2" is a fix
        {F::noGps}, // 0, 0
        {F::stops},
        {F::stops},
        {F::stops},
        {F::stops},
        {F::stops},
        {F::stops}, // the computed stop, "idle_status" false
        {}, // driving on
    };
    const std::vector<AssetHistoryRecord> &records = history.records();
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(index.filtersOf(records[i]).key(), expected[i].key()) << "record " << i;
    EXPECT_EQ(index.count(F::ignition), 3);
    // Two records flagged by "idle_status" or reason "55", plus the six of the computed stop.
    EXPECT_EQ(index.count(F::stops), 8);
    EXPECT_EQ(index.count(F::speeding), 1);
    // Reason "3", the numeric fix status 5 and the position 0, 0.
    EXPECT_EQ(index.count(F::noGps), 3);
}

TEST(HistoryEventIndexTest, matchesAnyChosenFilterAndOnlyItsOwnHistorysRecords)
{
    const AssetHistory history = classifiedHistory();
    const HistoryEventIndex index(history);
    const AssetHistoryRecord &ignitionOnly = history.records()[1];
    const AssetHistoryRecord &stopOnly = history.records()[4];
    const AssetHistory other = classifiedHistory();

    // An empty choice of filters lets a record through whatever its events.
    EXPECT_TRUE(index.matches(ignitionOnly, {}));
    EXPECT_FALSE(index.matches(ignitionOnly, {F::speeding}));
    EXPECT_TRUE(index.matches(stopOnly, {F::stops, F::speeding}));
    // This record has the same content as `stopOnly` but belongs to another history. It passes the
    // empty choice and fails the stops filter, so the index goes by the record object and not by
    // its values.
    EXPECT_TRUE(index.matches(other.records()[4], {}));
    EXPECT_FALSE(index.matches(other.records()[4], {F::stops}));

    const HistoryEventIndex empty(makeHistory({}));
    for (const HistoryEventFilter filter : historyEventFilters)
        EXPECT_EQ(empty.count(filter), 0);
    EXPECT_TRUE(empty.matches(stopOnly, {}));
    EXPECT_FALSE(empty.matches(stopOnly, {F::stops}));
}

TEST(HistoryEventFiltersTest, keyListsTheFiltersInFilterOrder)
{
    HistoryEventFilters filters;
    EXPECT_EQ(filters.key(), QString());
    // Toggled in another order than the key lists them: the key follows the filters' own order,
    // not the order of choosing.
    filters = filters.toggled(F::noGps).toggled(F::ignition).toggled(F::speeding);
    EXPECT_EQ(filters.key(), QStringLiteral("ignition,speeding,noGps"));
    // Toggling a filter that is already chosen takes it out again.
    EXPECT_EQ(filters.toggled(F::speeding), (HistoryEventFilters {F::ignition, F::noGps}));
}

} // namespace
