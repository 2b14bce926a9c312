/*
 * Builds trip reports from a history and a server section and checks the rows, totals and export
 * that come out. Trips are put in order of time, a gap between two of them becomes a parked row,
 * and a trip covered by records is followed by its drives and stops. Tests of gaps and export use
 * an empty history, so that nothing but trips and parked rows appears. Tests of splitting use one
 * recorded drive with a halt in the middle. The last test covers the place keys and duration texts
 * that the rows use.
 */
#include "app/history/records/gauge_time.h"
#include "app/history/trips_stops/history_trips_stops_report.h"
#include "tests/app/history/history_fixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;

namespace {

// The type has its own parameter because the basic fields are written last: a type, start or end
// inside extra would be overwritten.
QJsonObject reportItem(HistoryInstant start, HistoryInstant end,
                       const QString &type = u"ignition"_s, QJsonObject extra = {})
{
    extra.insert(u"type"_s, type);
    extra.insert(u"start"_s, historyInstantText(start));
    extra.insert(u"end"_s, historyInstantText(end));
    return extra;
}

QJsonObject readyReport(const QJsonArray &items)
{
    return {{u"state"_s, u"ready"_s}, {u"items"_s, items}};
}

// Drives 10:00-10:05 a minute apart, halts 10:06-10:15 within a few metres,
// drives again 10:16-10:20.
AssetHistory driveStopDrive()
{
    // There is one record a minute from 10:00, so the index of a record is also its minute: record
    // 6 is the one from 10:06.
    std::vector<RecordShape> shapes;
    for (int m = 0; m <= 5; ++m)
        shapes.push_back(driving(localTime(10, m), m));
    for (int m = 6; m <= 15; ++m) {
        RecordShape halt = driving(localTime(10, m), 6);
        // Odd minutes lie 0.00002 degrees, about two metres, off the even ones. The halt thus has
        // some scatter, as a real position has, and must still count as one place.
        halt.latitude = *halt.latitude + (m % 2 ? 0.00002 : 0);
        // Ignition on with speed 0 makes this a stop with the engine running and not a parked gap.
        // The first halted record has a blank address, so the stop must take its address from a
        // later one.
        halt.properties = {{u"ignition_input_status"_s, true},
                           {u"speed"_s, 0},
                           {u"address"_s, m == 6 ? u" "_s : u"Depot Rd"_s}};
        shapes.push_back(halt);
    }
    for (int m = 16; m <= 20; ++m)
        shapes.push_back(driving(localTime(10, m), m));
    return history(shapes);
}

// Reduces a report to the order of its row kinds, so that a case can compare the whole shape at
// once.
std::vector<HistoryTripsStopsKind> kinds(const HistoryTripsStopsReport &report)
{
    std::vector<HistoryTripsStopsKind> out;
    for (const HistoryTripsStopsRow &row : report.rows())
        out.push_back(row.kind);
    return out;
}

using K = HistoryTripsStopsKind;

TEST(HistoryTripsStopsReport, TripsGroupIntoParkedGaps)
{
    const AssetHistory empty = history({});
    struct Case
    {
        const char *name;
        QJsonArray items;
        std::vector<K> expected;
    };
    // A parked row needs real time between trips: a trip inside another and two trips that touch
    // at 09:00 give none. The gap case lists the later trip first, so the items have to be sorted
    // before gaps are looked for. An item that ends before it starts is dropped.
    const std::vector<Case> cases {
        {"inside another",
         {reportItem(localTime(8, 0), localTime(9, 0)),
          reportItem(localTime(8, 5), localTime(8, 55), u"movement"_s)},
         {K::trip, K::trip}},
        {"gap",
         {reportItem(localTime(10, 0), localTime(11, 0)),
          reportItem(localTime(8, 0), localTime(9, 0))},
         {K::trip, K::parked, K::trip}},
        {"touching",
         {reportItem(localTime(8, 0), localTime(9, 0)),
          reportItem(localTime(9, 0), localTime(10, 0))},
         {K::trip, K::trip}},
        {"end before start", {reportItem(localTime(9, 0), localTime(8, 0))}, {}},
        {"no items", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryTripsStopsReport report(empty, readyReport(c.items));
        EXPECT_EQ(kinds(report), c.expected);
    }

    const HistoryTripsStopsReport gap(
        empty,
        readyReport({reportItem(localTime(8, 0), localTime(9, 0)),
                     reportItem(localTime(10, 0), localTime(11, 0))}));
    // The parked row fills the gap exactly, from the end of one trip to the start of the next. It
    // counts as a stop, and its hour goes into the total with the engine off.
    const HistoryTripsStopsRow &parked = gap.rows()[1];
    EXPECT_EQ(parked.start, localTime(9, 0));
    EXPECT_EQ(parked.end, localTime(10, 0));
    EXPECT_EQ(parked.label(), u"Parked (engine off)"_s);
    EXPECT_EQ(gap.stopCount(), 1);
    EXPECT_EQ(gap.summary().value(u"stopped_engine_off"_s), u"01:00:00"_s);
    // With true, just stops and parked rows are kept, which here leaves the one gap.
    EXPECT_EQ(gap.rowsFor(true).size(), 1);
}

TEST(HistoryTripsStopsReport, TruncatedOnlyWhenReady)
{
    const AssetHistory history = drive(5);
    // A section that is still pending is not used for its flag or its items: truncated stays false
    // although the section says true.
    const HistoryTripsStopsReport pending(
        history, QJsonObject {{u"state"_s, u"pending"_s}, {u"truncated"_s, true}});
    EXPECT_FALSE(pending.truncated());
    // Pending: the rows are the history's own summary trips.
    EXPECT_EQ(qsizetype(history.summaryTrips().size()),
              std::ranges::count(kinds(pending), K::trip));
    QJsonObject section = readyReport({});
    section.insert(u"truncated"_s, true);
    EXPECT_TRUE(HistoryTripsStopsReport(history, section).truncated());
}

TEST(HistoryTripsStopsReport, TripSplitsIntoDrivesAndStops)
{
    const AssetHistory history = driveStopDrive();
    const HistoryTripsStopsReport report(
        history, readyReport({reportItem(localTime(10, 0), localTime(10, 20))}));
    // The trip's own row comes first and its activities follow it in order of time.
    ASSERT_EQ(kinds(report), (std::vector {K::trip, K::drive, K::stop, K::drive}));
    const auto &rows = report.rows();
    EXPECT_EQ(rows[1].start, localTime(10, 0));
    // The drive ends at its last moving record, 10:05, and the stop begins at the first halted
    // one, 10:06. The minute between them belongs to neither row.
    EXPECT_EQ(rows[1].end, localTime(10, 5));
    EXPECT_GT(rows[1].distanceKm.value_or(0), 0.5);
    EXPECT_TRUE(rows[1].trip);
    EXPECT_EQ(rows[2].start, localTime(10, 6));
    EXPECT_EQ(rows[2].end, localTime(10, 15));
    ASSERT_EQ(rows[2].locations.size(), 1);
    EXPECT_EQ(rows[2].locations[0].address, u"Depot Rd"_s);
    // The stop points to its first halted record, even though that record's address is blank and
    // the address shown comes from a later one.
    EXPECT_EQ(rows[2].record, history.positionedRecords()[6]);
    EXPECT_FALSE(rows[2].distanceKm);
    EXPECT_EQ(rows[3].start, localTime(10, 16));
    // From 10:06 to 10:15 are nine minutes, although ten records lie in the halt.
    EXPECT_EQ(report.stoppedEngineOn(), 9min);
    EXPECT_EQ(report.summary().value(u"stop_count"_s), 1);
}

TEST(HistoryTripsStopsReport, OverlappingTripClipsItsActivities)
{
    const AssetHistory history = driveStopDrive();
    // Both trips cover 10:08 to 10:12. The first keeps that part of the halt, and the second
    // trip's stop begins only where the first trip ends, so the shared minutes are not counted
    // twice.
    const HistoryTripsStopsReport report(
        history,
        readyReport({reportItem(localTime(10, 0), localTime(10, 12)),
                     reportItem(localTime(10, 8), localTime(10, 20))}));
    ASSERT_EQ(kinds(report),
              (std::vector {K::trip, K::drive, K::stop, K::trip, K::stop, K::drive}));
    const HistoryTripsStopsRow &clipped = report.rows()[4];
    EXPECT_EQ(clipped.start, localTime(10, 12));
    EXPECT_EQ(clipped.end, localTime(10, 15));
    // The place averages the whole halt, also the records before the clip.
    const double expected = (*history.positionedRecords()[8]->latitude() * 4
                             + *history.positionedRecords()[9]->latitude() * 4)
        / 8;
    EXPECT_NEAR(*clipped.locations[0].latitude, expected, 1e-9);
}

TEST(HistoryTripsStopsReport, ExportRowsWriteDistancesAndDays)
{
    const AssetHistory empty = history({});
    const HistoryInstant lateStart = localTime(23, 50);
    // The four trips give three gaps: 09:00 to 10:00, 11:00 to 23:50, and 00:20 to 08:00 on the
    // next day. Their distances cover a number, a number as text, a negative value and a word.
    const HistoryTripsStopsReport report(
        empty,
        readyReport(
            {reportItem(localTime(8, 0), localTime(9, 0), u"ignition"_s, {{u"distance_km"_s, 10}}),
             reportItem(localTime(10, 0), localTime(11, 0), u"movement"_s,
                        {{u"distance_km"_s, u"12.5"_s},
                         {u"start_lat"_s, -33.8688},
                         {u"start_lon"_s, 151.2093}}),
             reportItem(lateStart, lateStart + 30min, u"ignition"_s, {{u"distance_km"_s, -1}}),
             reportItem(localTime(8, 0, 0, 4), localTime(9, 0, 0, 4), u"ignition"_s,
                        {{u"distance_km"_s, u"far"_s}})}));
    // The arguments are the resolved place names by key, kilometres instead of miles, and stops
    // only.
    const QJsonArray miles = report.exportRows({}, false, false);
    QStringList types;
    // Day rows have no kind, so they show up as "day:" with nothing after the colon.
    for (const QJsonValue &row : miles)
        types << row[u"type"].toString() + u':' + row[u"kind"].toString();
    // The parked night starts after midnight: it opens the next day.
    EXPECT_EQ(types.join(u' ').toStdString(),
              "day: activity:trip activity:parked activity:trip activity:parked activity:trip "
              "day: activity:parked activity:trip");
    EXPECT_EQ(miles[0][u"label"], u"2024-05-03"_s);
    // 10 km * 0.621371 is 6.21371 miles. The text is rounded to two decimals while distance_value
    // keeps the full figure.
    EXPECT_EQ(miles[1][u"distance"], u"6.21"_s);
    EXPECT_DOUBLE_EQ(miles[1][u"distance_value"].toDouble(), 6.21371);
    EXPECT_EQ(miles[1][u"start"], u"08:00:00"_s);
    EXPECT_EQ(miles[1][u"duration"], u"01:00:00"_s);
    EXPECT_EQ(miles[3][u"activity"], u"Movement trip"_s);
    EXPECT_EQ(miles[3][u"location_from"], u"-33.86880, 151.20930"_s);
    // A distance of -1 is treated as unknown: the text is empty and the value null, not zero. The
    // word in the last trip is handled the same way.
    EXPECT_EQ(miles[5][u"distance"], u""_s);
    EXPECT_TRUE(miles[5][u"distance_value"].isNull());
    EXPECT_EQ(miles[8][u"distance"], u""_s);

    // The key joins the coordinates without a blank, unlike the text shown for a place without a
    // name. The name found under it replaces the coordinates after its blanks are trimmed.
    const QString key = u"-33.86880,151.20930"_s;
    const QJsonArray km = report.exportRows({{key, u" Circular Quay "_s}}, true, false);
    EXPECT_EQ(km[1][u"distance"], u"10.00"_s);
    EXPECT_EQ(km[3][u"distance"], u"12.50"_s);
    EXPECT_EQ(km[3][u"location_from"], u"Circular Quay"_s);

    const QJsonArray stops = report.exportRows({}, true, true);
    EXPECT_EQ(stops.size(), 5); // two days, three parked rows
}

TEST(HistoryTripsStopsReport, KeysAndDurations)
{
    AssetActivityLocation place;
    place.latitude = -33.8688;
    place.longitude = 151.2093;
    // Five decimals are always written, so -33.8688 becomes -33.86880 and equal positions give
    // equal keys.
    EXPECT_EQ(historyTripsStopsLocationKey(place), u"-33.86880,151.20930"_s);
    // A pair of zeros counts as no position, so the key falls back to the trimmed address. A place
    // with neither still gets a key, the bare prefix.
    place.latitude = 0;
    place.longitude = 0;
    place.address = u" Pier 1 "_s;
    EXPECT_EQ(historyTripsStopsLocationKey(place), u"address:Pier 1"_s);
    EXPECT_EQ(historyTripsStopsLocationKey(AssetActivityLocation {}), u"address:"_s);

    // Hours are not wrapped into days and may pass two digits, as in 100:05:07. Fractions are cut
    // and not rounded, so 59.999 seconds stay 00:00:59.
    const std::vector<std::pair<std::chrono::microseconds, QString>> durations {
        {100h + 5min + 7s, u"100:05:07"_s},
        {0s, u"00:00:00"_s},
        {59s + 999ms, u"00:00:59"_s},
        {1h + 2min + 5s, u"01:02:05"_s},
    };
    for (const auto &[duration, text] : durations)
        EXPECT_EQ(historyTripsStopsDuration(duration), text);
}

} // namespace
