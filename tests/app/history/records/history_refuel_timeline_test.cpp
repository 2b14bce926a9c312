/*
 * These tests cover two views built on a finished history. HistoryRefuelIndex turns the fuel
 * levels of CAN records into refuel events, and HistoryTripStopTimeline merges trips, from the
 * server's summary section or calculated locally, with the stops of the history. The helpers write
 * times as minutes after kTen and reduce the results to small structs, so the tables read as
 * numbers. Several views are built from a temporary history and read afterwards, so a view has to
 * keep the records it points to alive itself.
 */
#include "tests/app/history/records/history_reply_builder.h"

#include "app/history/records/history_refuel_index.h"
#include "app/history/records/history_trip_stop_timeline.h"

#include <gtest/gtest.h>

using namespace historytest;

namespace {

// A CAN record at kTen + `after` with the given decoded fields.
QJsonObject can(std::chrono::microseconds after, QJsonObject fields)
{
    return {{"record_time", utc(kTen + after)},
            {"can_data_decoded", QJsonObject {{"fields", fields}}}};
}

// Takes any JSON value, so that a test can also pass text such as "52.7 L".
QJsonObject litres(QJsonValue value, const char *field = "Fuel Level (L)")
{
    return {{QString::fromLatin1(field), QJsonObject {{"value", value}}}};
}

// The default report gives the history one record, so that an event has a nearest record. Passing
// an empty list tests the case without one.
HistoryRefuelIndex indexOf(const QJsonArray &canRecords, QList<Report> reports = {at(0s)})
{
    return HistoryRefuelIndex(historyOf(reports, {{"canbus_records", canRecords}}));
}

// Fuel levels at the given minutes after kTen.
QJsonArray levels(const QList<std::pair<double, double>> &minutesAndLitres)
{
    QJsonArray records;
    // Minutes may be fractions. They are converted to microseconds here, which lets a case exceed
    // a limit by a single microsecond.
    for (const auto &[minute, level] : minutesAndLitres)
        records.append(can(std::chrono::microseconds(qint64(minute * 60'000'000)), litres(level)));
    return records;
}

// The levels are compared exactly, which works because an event hands on the readings unchanged.
struct Rise
{
    double before;
    double after;
    friend bool operator==(const Rise &, const Rise &) = default;
};

void PrintTo(const Rise &rise, std::ostream *out)
{
    *out << rise.before << "->" << rise.after;
}

QList<Rise> risesOf(const HistoryRefuelIndex &index)
{
    QList<Rise> rises;
    for (const HistoryRefuelEvent &event : index.events())
        rises.append({event.litresBefore, event.litresAfter});
    return rises;
}

} // namespace

TEST(HistoryRefuelIndexTest, RisesJoinReadingsUntilTheLevelFallsBackOrGoesQuiet)
{
    // 30 minutes and 1 microsecond, as 60'000'000 microseconds make a minute.
    const double halfHourAndMore = 30 + 1.0 / 60'000'000;
    const struct
    {
        const char *name;
        QList<std::pair<double, double>> readings;
        // In the first case the dip to 138 comes 12 minutes after the peak of 140 and the level
        // then climbs on, so one rise runs from 100 to 160. After a split the next rise starts
        // from the last reading before the gap, hence 130 to 180. The last two cases miss the
        // required amount by one litre: 19 of 20 and 59 of 60.
        QList<Rise> rises;
    } cases[] = {
        {"a dip after the peak stays in the rise",
         {{0, 100}, {10, 140}, {22, 138}, {27, 160}},
         {{100, 160}}},
        {"a level 16 minutes after the peak ends it",
         {{0, 100}, {5, 150}, {21, 150}},
         {{100, 150}}},
        {"falling back to the start ends it", {{0, 100}, {5, 150}, {6, 100}}, {{100, 150}}},
        {"30 minutes between readings still joins", {{0, 100}, {10, 130}, {40, 180}}, {{100, 180}}},
        {"a microsecond more splits, and each rise counts alone",
         {{0, 100}, {10, 130}, {10 + halfHourAndMore, 180}},
         {{100, 130}, {130, 180}}},
        {"without a capacity a rise ending at 150 L needs 20 L", {{0, 131}, {5, 150}}, {}},
        {"and one ending at 700 L needs 60 L", {{0, 641}, {5, 700}}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(risesOf(indexOf(levels(c.readings))), c.rises) << c.name;
}

TEST(HistoryRefuelIndexTest, FieldsCapacityAndNearestRecord)
{
    const struct
    {
        QJsonObject fields;
        // The level expected from the fields, or none. A zero in the first field gives way to the
        // OEM field. Text may have a unit after the number but not before it, and the value has to
        // sit in an object, so a bare 52 is not read.
        std::optional<double> litres;
    } readings[] = {
        {{{"Fuel Level (L)", QJsonObject {{"value", 0}}},
          {"Fuel Level (OEM)", QJsonObject {{"value", 48}}}},
         48},
        {litres(QStringLiteral("52.7 L")), 52.7},
        {litres(QStringLiteral(" 3")), 3},
        {litres(QStringLiteral("L 52")), std::nullopt},
        {litres(QStringLiteral("")), std::nullopt},
        {{{"Fuel Level (L)", 52}}, std::nullopt},
    };
    for (const auto &reading : readings) {
        // A reading followed by a jump of 100 L shows whether it was read.
        const HistoryRefuelIndex index = indexOf({can(0s, reading.fields), can(1min, litres(200))});
        // An unread first record leaves 200 L as the only level, and one reading cannot make a
        // rise.
        const QList<Rise> expected
            = reading.litres ? QList<Rise> {{*reading.litres, 200}} : QList<Rise> {};
        EXPECT_EQ(risesOf(index), expected) << QJsonDocument(reading.fields).toJson().constData();
    }

    // Each record holds half the sample in litres along with a fuel level of 50 percent, so it
    // implies a tank of exactly the sample's size.
    const auto capacityOf = [](const QList<double> &samples) {
        QJsonArray records;
        int minute = 0;
        for (const double sample : samples) {
            QJsonObject fields = litres(sample / 2);
            fields.insert(QStringLiteral("Fuel Level"), QJsonObject {{"value", 50}});
            records.append(can(std::chrono::minutes(minute++), fields));
        }
        return indexOf(records).tankCapacityLitres();
    };
    // The result is rounded to tens: samples around 405 give 410, and 44.9 gives 40. The limit of
    // 5000 applies before the rounding, since 5000.2 would otherwise round to 5000 and pass. Fewer
    // than three samples give no capacity.
    EXPECT_EQ(capacityOf({400, 405, 410}), 410);
    EXPECT_EQ(capacityOf({44.9, 44.9, 44.9}), 40);
    EXPECT_EQ(capacityOf({5000, 5000, 5000}), 5000);
    EXPECT_EQ(capacityOf({5000.2, 5000.2, 5000.2}), std::nullopt);
    EXPECT_EQ(capacityOf({400, 405}), std::nullopt);

    // With a 50 L tank 8 L is enough.
    QJsonArray small = levels({{0, 20}, {5, 29}});
    // Adds a percentage of twice the litres to each reading, 40 for 20 L and 58 for 29 L, so both
    // imply a 50 L tank. toObject gives a copy, so the changed object has to be written back
    // through the reference.
    for (QJsonValueRef record : small) {
        QJsonObject object = record.toObject();
        QJsonObject fields = object.value(u"can_data_decoded")[u"fields"].toObject();
        fields.insert(
            QStringLiteral("Fuel Level"),
            QJsonObject {{"value", fields.value(u"Fuel Level (L)")[u"value"].toDouble() * 2}});
        object.insert(QStringLiteral("can_data_decoded"), QJsonObject {{"fields", fields}});
        record = object;
    }
    // The third sample, without which the capacity would stay unknown and the rise of 9 L would be
    // too small. Its level stays at 29 L, so it adds nothing to the rise.
    small.append(can(6min, litres(29)).value(u"can_data_decoded").isObject()
                     ? [] {
                           QJsonObject fields = litres(29);
                           fields.insert(QStringLiteral("Fuel Level"), QJsonObject {{"value", 58}});
                           return can(6min, fields);
                       }()
                     : QJsonObject());
    const HistoryRefuelIndex tank = indexOf(small, {at(-1min), at(4min), at(7min)});
    EXPECT_EQ(tank.tankCapacityLitres(), 50);
    ASSERT_EQ(tank.events().size(), 1u);
    const HistoryRefuelEvent &event = tank.events().front();
    EXPECT_EQ(event.litresAdded, 9);
    EXPECT_EQ(event.readingIndex, 0);
    // The record at 4 min is closest to the end of the rise at 5 min. Measured from its start at 0
    // min, the one at -1 min would be chosen.
    EXPECT_EQ(event.nearestRecord->time(), kTen + 4min);
    // The window that covers the rise from its first reading to its last finds it. Ending a
    // microsecond early, or holding only the last instant, finds nothing.
    EXPECT_EQ(tank.inWindow(AssetHistoryWindow::range(kTen, kTen + 5min)).size(), 1u);
    EXPECT_TRUE(tank.inWindow(AssetHistoryWindow::range(kTen, kTen + 5min - 1us)).empty());
    EXPECT_TRUE(tank.inWindow(AssetHistoryWindow::range(kTen + 5min, kTen + 5min)).empty());

    const HistoryRefuelIndex unplaced = indexOf(levels({{0, 100}, {5, 200}}), {});
    ASSERT_EQ(unplaced.events().size(), 1u);
    // A refuel is reported even when the history has no records, so callers have to check this
    // pointer.
    EXPECT_EQ(unplaced.events().front().nearestRecord, nullptr);
}

namespace {

// A stop from `from` to `to` minutes after kTen, a minute per record.
QList<Report> stopReports(int from, int to, double metresNorth)
{
    QList<Report> reports;
    for (int minute = from; minute <= to; ++minute)
        reports.append(at(std::chrono::minutes(minute), metresNorth));
    return reports;
}

// A null pointer leaves the member out. The text is not checked, so a case can pass a time that
// cannot be read.
QJsonObject summary(const char *start, const char *end)
{
    QJsonObject item {{"type", "ignition"}};
    if (start)
        item.insert(QStringLiteral("start"), QString::fromLatin1(start));
    if (end)
        item.insert(QStringLiteral("end"), QString::fromLatin1(end));
    return item;
}

// The state "ready" is what makes the timeline use the server's trips. Any other state tested here
// leads to the local ones.
QJsonObject readySection(const QJsonArray &items)
{
    return {{"state", "ready"}, {"items", items}};
}

struct Part
{
    int from;
    int to;
    friend bool operator==(const Part &, const Part &) = default;
};

void PrintTo(const Part &part, std::ostream *out)
{
    *out << part.from << "-" << part.to;
}

// Divides down to whole minutes, which loses nothing here because the stops and trip windows begin
// and end on full minutes.
Part partOf(const HistoryTripStopSegment &segment)
{
    return {int((segment.startTime() - kTen) / 1min), int((segment.endTime() - kTen) / 1min)};
}

} // namespace

TEST(HistoryTripStopTimelineTest, EntriesPutServerOrLocalTripsAndStopsInOrder)
{
    // A stop from 10:00 to 10:10, then one far away from 10:20 to 10:30.
    QList<Report> reports = stopReports(0, 10, 0) + stopReports(20, 30, 5000);
    const AssetHistory history = historyOf(reports);
    ASSERT_EQ(history.stops().size(), 2u);

    // The 3 is no object and is skipped, and the indexes count only what remains: the undated trip
    // is 0, the one at 10:20 is 1, and the one at 20:00+1000, which is 10:00 UTC, is 2. The
    // unreadable end "x" does not cost a trip its place.
    const HistoryTripStopTimeline server(
        history,
        readySection({3, summary(nullptr, nullptr), summary("2024-05-01T10:20:00", "x"),
                      summary("2024-05-01T20:00:00+1000", nullptr)}));
    EXPECT_TRUE(server.serverReady());
    const QList<HistoryTripStopEntry> &entries = server.entries();
    ASSERT_EQ(entries.size(), 5);
    // 10:00 trip (from +10:00), 10:00 stop, 10:20 trip, 10:20 stop, undated trip.
    EXPECT_EQ(entries[0].index, 2);
    // Trips are numbered from 1 in the order shown, not by their index. Stops have the number 0,
    // and a trip comes before a stop with the same start.
    EXPECT_EQ(entries[0].tripNumber, 1);
    EXPECT_TRUE(entries[1].isStop());
    EXPECT_EQ(entries[1].tripNumber, 0);
    EXPECT_EQ(entries[2].index, 1);
    EXPECT_TRUE(entries[3].isStop());
    EXPECT_EQ(entries[4].index, 0);
    EXPECT_EQ(entries[4].tripNumber, 3);

    // A ready section without items means no trips, which leaves the two stops.
    EXPECT_EQ(HistoryTripStopTimeline(history, QJsonObject {{"state", "ready"}}).entries().size(),
              2);
    // No section at all and a section that is still pending both fall back to the trips calculated
    // from the records.
    for (const std::optional<QJsonObject> &section :
         {std::optional<QJsonObject>(), std::optional(QJsonObject {{"state", "pending"}})}) {
        const AssetHistory driven = historyOf({at(0s, 0, {{"ignition_input_status", true}}),
                                               at(1min, 0, {{"ignition_input_status", false}})});
        const HistoryTripStopTimeline local(driven, section);
        EXPECT_FALSE(local.serverReady());
        ASSERT_EQ(local.entries().size(), 1);
        EXPECT_TRUE(local.entries()[0].trip->sameAs(driven.summaryTrips()[0]));
    }
    // Without a history there are neither stops nor local trips, and the timeline is empty rather
    // than an error.
    EXPECT_TRUE(HistoryTripStopTimeline(std::nullopt, std::nullopt).entries().isEmpty());
}

TEST(HistoryTripStopTimelineTest, GroupedStopsAreCutAtTripWindows)
{
    const struct
    {
        const char *name;
        // The stop runs between these two minutes after kTen, with a record each minute.
        int stopFrom;
        int stopTo;
        QList<std::pair<const char *, const char *>> trips;
        // Per trip its parts, then the standalone parts.
        QList<QList<Part>> tripParts;
        // What is left of the stop outside the trip windows. A stop from 0 to 90 around a trip
        // from 30 to 60 gives the trip the part 30 to 60 and leaves 0 to 30 and 60 to 90 standing
        // alone. Without an end the trip has no window, so the stop stays whole.
        QList<Part> standalone;
    } cases[] = {
        {"touching windows merge; the stop is split between them",
         50,
         70,
         {{"2024-05-01T10:00:00Z", "2024-05-01T11:00:00Z"},
          {"2024-05-01T11:00:00Z", "2024-05-01T12:00:00Z"}},
         {{{50, 60}}, {{60, 70}}},
         {}},
        {"a stop that began before the trip",
         0,
         60,
         {{"2024-05-01T10:30:00Z", "2024-05-01T11:30:00Z"}},
         {{{30, 60}}},
         {{0, 30}}},
        {"a stop around a trip",
         0,
         90,
         {{"2024-05-01T10:30:00Z", "2024-05-01T11:00:00Z"}},
         {{{30, 60}}},
         {{0, 30}, {60, 90}}},
        {"a trip without an end gets no window",
         0,
         10,
         {{"2024-05-01T10:00:00Z", nullptr}},
         {{}},
         {{0, 10}}},
    };
    for (const auto &c : cases) {
        const AssetHistory history = historyOf(stopReports(c.stopFrom, c.stopTo, 0));
        QJsonArray items;
        for (const auto &[start, end] : c.trips)
            items.append(summary(start, end));
        const HistoryTripStopTimeline timeline(history, readySection(items));
        QList<QList<Part>> tripParts;
        QList<Part> standalone;
        for (const HistoryTripStopEntry &entry : timeline.groupedEntries()) {
            if (entry.isStop()) {
                standalone.append(partOf(*entry.standalone));
                // Each case has a single stop, so its standalone parts are numbered from 0 in the
                // order they appear.
                EXPECT_EQ(entry.standalone->partIndex(), standalone.size() - 1) << c.name;
                continue;
            }
            QList<Part> parts;
            for (const HistoryTripStopSegment &segment : entry.segments)
                parts.append(partOf(segment));
            // A trip without parts still adds its empty list, so the table also checks the number
            // of trips.
            tripParts.append(parts);
        }
        EXPECT_EQ(tripParts, c.tripParts) << c.name;
        EXPECT_EQ(standalone, c.standalone) << c.name;
    }

    const HistoryTripStopTimeline around(
        historyOf(stopReports(0, 90, 0)),
        readySection({summary("2024-05-01T10:30:00Z", "2024-05-01T11:00:00Z")}));
    const QList<HistoryTripStopEntry> &grouped = around.groupedEntries();
    // Entry 0 is the part of the stop before the trip, and entry 1 is the trip that starts where
    // that part ends.
    const HistoryTripStopSegment &inside = grouped[1].segments.at(0);
    EXPECT_TRUE(inside.startedBeforeTrip());
    EXPECT_TRUE(inside.continuesAfterTrip());
    // Selecting a part leads to a record within it, here the one at its start, and not to the
    // first record of the whole stop.
    EXPECT_EQ(inside.selectionRecord()->time(), kTen + 30min);
    const HistoryTripStopSegment &before = *grouped[0].standalone;
    // This flag concerns parts inside a trip, so it is false for a part standing alone. That part
    // instead tells whether the same stop goes on later, as it does from 60 to 90, or began in an
    // earlier part.
    EXPECT_FALSE(before.startedBeforeTrip());
    EXPECT_TRUE(before.continuesLater());
    EXPECT_FALSE(before.continuesFromEarlier());
}
