/*
 * These tests check what AssetHistory works out from its records: combined trips, summary trips,
 * stops, trip metrics and the lookups by time. Each case lists reports by their offset from kTen
 * and their metres north, turns them into a history with historyOf, and compares a reduced form of
 * the result with a table. Trips and stops point to records of their history, so the tests keep
 * the history in a named variable for as long as they read from them.
 */
#include "tests/app/history/records/history_reply_builder.h"

#include <gtest/gtest.h>

using namespace historytest;

namespace {

// Both flags are written even when false, so a record states "off" rather than saying nothing. The
// reason is left out of the object when none is given.
QJsonObject flags(bool ignition, bool movement = false, const char *reason = nullptr)
{
    QJsonObject properties {{"ignition_input_status", ignition},
                            {"movement_trip_status", movement}};
    if (reason)
        properties.insert(QStringLiteral("event_reason"), QString::fromLatin1(reason));
    return properties;
}

// Each trip as the offsets of its records from kTen, and of its closing
// record (or -1).
struct TripShape
{
    QList<std::chrono::microseconds> records;
    // No record in these tests stands a microsecond before kTen, so -1 cannot be mistaken for a
    // real offset.
    std::chrono::microseconds closing = -1us;
    // The default lets the table of combined trips leave out the type and the closing record.
    AssetHistoryTripType type = AssetHistoryTripType::combined;

    friend bool operator==(const TripShape &, const TripShape &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TripShape. Otherwise a failed comparison would print raw bytes.
void PrintTo(const TripShape &shape, std::ostream *out)
{
    *out << "{";
    for (const auto offset : shape.records)
        *out << offset.count() / 1'000'000 << "s ";
    *out << "closed " << shape.closing.count() / 1'000'000 << "s type " << int(shape.type) << "}";
}

// Reduces trips to plain values, which can be compared after the history is gone. That is why the
// tables can call it on a temporary history.
QList<TripShape> shapesOf(const std::vector<AssetHistoryTrip> &trips)
{
    QList<TripShape> shapes;
    for (const AssetHistoryTrip &trip : trips) {
        TripShape shape;
        for (const AssetHistoryRecord *record : trip.records())
            shape.records.append(record->time() - kTen);
        if (trip.closingRecord())
            shape.closing = trip.closingRecord()->time() - kTen;
        shape.type = trip.type();
        shapes.append(shape);
    }
    return shapes;
}

} // namespace

// Ignition or movement alone keeps a run going, and a run needs two positioned records. The record
// that switches off ends the run but is not noted as its closing record, which is why the expected
// shapes leave that out.
TEST(AssetHistoryTripsTest, CombinedTripsAreRunsOfPositionedRecords)
{
    // Has both flags off but no position. If it counted, it would end the run between 0 s and 4
    // min, and no trip would be left.
    const Report unpositioned {3min, std::nullopt, std::nullopt, flags(false)};
    const struct
    {
        const char *name;
        QList<Report> reports;
        QList<TripShape> trips;
    } cases[] = {
        {"one record makes no trip", {at(0s, 0, flags(true))}, {}},
        {"on, on, off, on: the trailing run of one goes",
         {at(0s, 0, flags(true)), at(1min, 0, flags(false, true)), at(2min, 0, flags(false)),
          at(3min, 0, flags(true))},
         {{{0s, 1min}}}},
        {"an unpositioned record neither joins nor ends a run",
         {at(0s, 0, flags(true)), unpositioned, at(4min, 0, flags(true))},
         {{{0s, 4min}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shapesOf(historyOf(c.reports).trips()), c.trips) << c.name;
}

// Records of the same value within 5 s of the group's first collapse into one. For the codes 2, 1,
// 1 at 0, 4 and 6 s, the first two form a group represented by the one at 4 s, which has the
// change code. The one at 6 s is too late for that group and starts its own, so the trip holds 4 s
// and 6 s.
TEST(AssetHistoryTripsTest, SummaryTripsCollapseFiveSecondClusters)
{
    using enum AssetHistoryTripType;
    const struct
    {
        const char *name;
        QList<Report> reports;
        // Ignition and movement are followed separately, so a record with both flags on starts two
        // trips. Unlike combined trips, these may hold a single record, may lack positions, and
        // name the record that closed them.
        QList<TripShape> trips;
    } cases[] = {
        {"a single ignition record is a trip", {at(0s, 0, flags(true))}, {{{0s}, -1us, ignition}}},
        {"on, off 3 s later, on 9 s: no collapsing across values",
         {at(0s, 0, flags(true)), at(3s, 0, flags(false)), at(9s, 0, flags(true))},
         {{{0s}, 3s, ignition}, {{9s}, -1us, ignition}}},
        {"the first record with a change code represents its group",
         {at(0s, 0, flags(true, false, "2")), at(4s, 0, flags(true, false, "1")),
          at(6s, 0, flags(true, false, "1")), at(8s, 0, flags(false, false, "3"))},
         {{{4s, 6s}, 8s, ignition}}},
        {"a record exactly 5 s after the group's first joins it",
         {at(0s, 0, flags(true)), at(5s, 0, flags(true, false, "1"))},
         {{{5s}, -1us, ignition}}},
        {"movement trips use motion codes; unpositioned records count",
         {{0s, std::nullopt, std::nullopt, flags(false, true, "16")},
          at(1min, 0, flags(false, true)),
          at(2min, 0, flags(false, false, "20"))},
         {{{0s, 1min}, 2min, movement}}},
        {"ignition trips come before movement trips of the same start",
         {at(0s, 0, flags(true, true)), at(1min, 0, flags(false, false))},
         {{{0s}, 1min, ignition}, {{0s}, 1min, movement}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shapesOf(historyOf(c.reports).summaryTrips()), c.trips) << c.name;
}

TEST(AssetHistoryTripsTest, StopsStayWithinTheRadiusOfTheirFirstRecord)
{
    // Five records a minute apart at 0, 5, 10, 15 and 20 m, then a sixth that the case places. The
    // name counts the records, not the minutes.
    const auto sixMinutes = [](std::chrono::microseconds last, double lastMetres) {
        QList<Report> reports;
        for (int i = 0; i < 5; ++i)
            reports.append(at(i * 1min, i * 5));
        reports.append(at(last, lastMetres));
        // Far outside the radii used here, so the stop ends with the sixth record at the latest.
        reports.append(at(10min, 400));
        return reports;
    };
    const struct
    {
        const char *name;
        QList<Report> reports;
        // Further members of data. When empty, the default rule of 50 m and 5 minutes applies.
        QJsonObject idle;
        // Number of records in each stop. With the sixth at 50.01 m the first five span only 4
        // minutes, and starting from the second also gives only 4, so there is no stop. With 10 m
        // and 2 minutes the records at 0, 5 and 10 m make a stop of three, and the later ones stay
        // together for too short a time.
        QList<std::size_t> sizes;
    } cases[] = {
        {"six records over five minutes within 30 m", sixMinutes(5min, 30), {}, {6}},
        {"the sixth at 4 min 59 s", sixMinutes(5min - 1s, 30), {}, {}},
        {"exactly on the radius is inside", sixMinutes(5min, 50), {}, {6}},
        {"just beyond it is outside", sixMinutes(5min, 50.01), {}, {}},
        {"the stop rule of the reply",
         sixMinutes(5min, 30),
         {{"idle_settings", QJsonObject {{"radius_m", 10}, {"min_minutes", 2}}}},
         {3}},
    };
    for (const auto &c : cases) {
        const AssetHistory history = historyOf(c.reports, c.idle);
        QList<std::size_t> sizes;
        for (const AssetHistoryStop &stop : history.stops())
            sizes.append(stop.records().size());
        EXPECT_EQ(sizes, c.sizes) << c.name;
    }
    const AssetHistory history = historyOf(sixMinutes(5min, 30));
    const AssetHistoryStop &stop = history.stops().at(0);
    // A stop lies at the mean of its records: 0 + 5 + 10 + 15 + 20 + 30 is 80 m, over 6 records
    // 13.3 m north of the start. The divisor is the metres in a degree of latitude.
    EXPECT_NEAR(stop.latitude(), -27.47 + 80.0 / 6 / 111'194.93, 1e-9);
    EXPECT_EQ(stop.records().front(), history.positionedRecords().front());
}

TEST(AssetHistoryTripsTest, IgnitionTripsTrustPlausibleCounters)
{
    // The objects are taken by value because the flags and the speed are added to them. Ignition
    // on and then off gives exactly one closed trip, and with no movement flag no second trip
    // appears.
    const auto trip = [](QJsonObject first, QJsonObject last) {
        first.insert(QStringLiteral("ignition_input_status"), true);
        first.insert(QStringLiteral("speed"), 60);
        last.insert(QStringLiteral("ignition_input_status"), false);
        // 10 km north over 30 minutes; the trip lives in its history.
        return historyOf({at(0s, 0, first), at(30min, 10'000, last)});
    };
    const struct
    {
        const char *name;
        QJsonObject first;
        QJsonObject last;
        // The GPS gives 10 km. An odometer step of 1500 counts as 15 km, so a step of 10000 would
        // be 100 km in half an hour, or 200 km/h against a reported 60, and is rejected. From -5
        // to 1000 would give 10.05 km, which the tolerance of 0.01 tells apart from 10.
        double distanceKm;
        // The wall clock gives 30 minutes. Run hours from 1000 to 2200 are 1200 seconds, so 20
        // minutes. The device clock replaces the wall clock only if its times name a zone.
        std::chrono::microseconds duration;
    } cases[] = {
        {"no counters: the GPS and the wall clock", {}, {}, 10, 30min},
        {"a plausible odometer", {{"device_odo", 100000}}, {{"device_odo", 101500}}, 15, 30min},
        {"an odometer beyond the speed",
         {{"device_odo", 100000}},
         {{"device_odo", 110000}},
         10,
         30min},
        {"a decreasing odometer", {{"device_odo", 101500}}, {{"device_odo", 100000}}, 10, 30min},
        {"a negative start", {{"device_odo", -5}}, {{"device_odo", 1000}}, 10, 30min},
        {"run hours within the trip", {{"device_rh", 1000}}, {{"device_rh", 2200}}, 10, 20min},
        {"the device clock with zones",
         {{"record_time_device", "2024-05-01T10:00:00Z"}},
         {{"record_time_device", "2024-05-01T10:20:00+00:00"}},
         10,
         20min},
        {"the device clock without a zone is ignored",
         {{"record_time_device", "2024-05-01T10:00:00"}},
         {{"record_time_device", "2024-05-01T10:20:00"}},
         10,
         30min},
    };
    for (const auto &c : cases) {
        const AssetHistory history = trip(c.first, c.last);
        const AssetHistoryTrip &ignition = history.summaryTrips().at(0);
        EXPECT_NEAR(ignition.metrics().distanceKm, c.distanceKm, 0.01) << c.name;
        EXPECT_EQ(ignition.metrics().duration, c.duration) << c.name;
    }

    const AssetHistory plain = trip({}, {});
    const HistoryTripMetrics shown = HistoryTripMetrics::fromCalculated(plain.summaryTrips().at(0));
    EXPECT_EQ(shown.label, QStringLiteral("Ignition trip"));
    EXPECT_EQ(shown.durationSeconds, QJsonValue(1800.0));
    EXPECT_EQ(shown.maxSpeed, QJsonValue(60.0));
    // A calculated trip leaves the average speed undefined, so readers have to expect a missing
    // value.
    EXPECT_TRUE(shown.averageSpeed.isUndefined());
    // Server values pass through as they came, so the distance stays text. A blank label is
    // replaced by one made from the type, and a blank address becomes an empty string, which stays
    // distinct from an address that was not sent.
    const HistoryTripMetrics server = HistoryTripMetrics::fromServer(
        {{"type", "movement"}, {"label", " "}, {"distance_km", "12.5"}, {"end_address", " "}});
    EXPECT_EQ(server.label, QStringLiteral("Movement trip"));
    EXPECT_EQ(server.distanceKm, QJsonValue(QStringLiteral("12.5")));
    EXPECT_EQ(server.startAddress, std::nullopt);
    EXPECT_EQ(server.endAddress, QString());
}

TEST(AssetHistoryTripsTest, IntervalsOperatorsAndLogbookTrips)
{
    const AssetHistory history = historyOf(
        {at(0s), {1min, std::nullopt, std::nullopt, {}}, at(2min)},
        {{"operator_events",
          QJsonArray {QJsonObject {{"time", "2024-05-01T08:00:00Z"}, {"name", "First"}},
                      QJsonObject {{"time", "2024-05-01T08:00:00Z"}, {"name", "Second"}}}},
         {"logbook",
          QJsonObject {{"enrolled", true},
                       {"trips",
                        QJsonArray {QJsonObject {{"id", "far"},
                                                 {"start", "2024-05-01T10:03:30Z"},
                                                 {"end", "2024-05-01T10:05:00Z"}},
                                    QJsonObject {{"id", "near"},
                                                 {"start", "2024-05-01T09:59:00Z"},
                                                 {"end", "2024-05-01T10:01:00Z"}}}}}}});

    // Both bounds are inclusive: the record at exactly 1 min is in, the one at 0 s is out. The
    // trip starts at the window's start and not at its first record, and it needs no position.
    const std::optional<AssetHistoryTrip> inside = history.tripForWindow(kTen + 30s, kTen + 1min);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->records().size(), 1u);
    EXPECT_FALSE(inside->records().front()->hasPosition());
    EXPECT_EQ(inside->startTime(), kTen + 30s);
    const std::optional<AssetHistoryTrip> instant = history.tripForWindow(kTen, kTen);
    ASSERT_TRUE(instant);
    EXPECT_EQ(instant->wallDuration(), 0us);
    // A reversed window and a window without a record give no trip.
    EXPECT_FALSE(history.tripForWindow(kTen + 1s, kTen));
    EXPECT_FALSE(history.tripForWindow(kTen + 1s, kTen + 2s));

    // Of two events at the same time the first in the reply wins. An event at 08:00 holds for 12
    // hours with both ends included, so 20:00 still has an operator and a second later has none.
    EXPECT_EQ(history.operatorAt(kTen)->name, QStringLiteral("First"));
    EXPECT_EQ(history.operatorAt(kTen - 2h + 12h)->name, QStringLiteral("First"));
    EXPECT_FALSE(history.operatorAt(kTen - 2h + 12h + 1s));
    EXPECT_FALSE(history.operatorAt(kTen - 2h - 1s));
    // The start has no zone and is read as UTC, which puts it an hour after the event.
    EXPECT_EQ(history.operatorForSummary({{"start", "2024-05-01T09:00:00"}})->name,
              QStringLiteral("First"));
    EXPECT_EQ(history.operatorForSummary({{"operator", QJsonObject {{"name", "Kim"}}}})->name,
              QStringLiteral("Kim"));
    // An operator that is present but no object gives no result. The start would have led to
    // "First", so this shows that the lookup by time is not tried in that case.
    EXPECT_FALSE(
        history.operatorForSummary({{"operator", "Kim"}, {"start", "2024-05-01T09:00:00Z"}}));

    // The trip runs from 10:00 to 10:02. "near" shares a minute with it, while "far" begins 90 s
    // after its end, so "near" wins although it comes second in the reply.
    EXPECT_EQ(history.logbook().forTrip(*history.tripForWindow(kTen, kTen + 2min))->id(),
              QStringLiteral("near"));
    // The logbook trip matches the window exactly. Only the missing enrolled flag, which counts as
    // false, keeps it from being found.
    const AssetHistory unenrolled
        = historyOf({at(0s)},
                    {{"logbook",
                      QJsonObject {{"trips",
                                    QJsonArray {QJsonObject {{"start", "2024-05-01T10:00:00Z"},
                                                             {"end", "2024-05-01T10:00:00Z"}}}}}}});
    EXPECT_EQ(unenrolled.logbook().forTrip(*unenrolled.tripForWindow(kTen, kTen)), nullptr);
}
