/*
 * Computes an asset's demo history and its analysis from the time alone, with nothing stored
 * between calls. stateAt is the core: it turns a second of the UTC day into place, speed, distance
 * and ignition, and the reports, fuel, engine readings, trip summaries and speeding stretches read
 * it, so they agree. tripsReply gets the report times from reportsOf, lets appendFeature write
 * each one, and joins CAN records, sign-ins and logbook to them. speedingTrips and driverBehaviour
 * work out the record ids that appendFeature writes, so the two sides must change together.
 */
#include "tools/demo_platform/routes/history_fixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace demohistory {

namespace {

// In seconds. The constants below count from UTC midnight in the same unit, so a product with 1000
// is needed wherever they meet epoch milliseconds.
constexpr qint64 kDay = 86'400;

// Seconds of the day at which the day's parts begin.
constexpr qint64 kIgnitionOn = 7 * 3600;
// The minute between ignition and motion makes the asset idle at the start: ignition on, speed 0
// and no distance yet.
constexpr qint64 kMotionOn = kIgnitionOn + 60;
// speedingTrips and driverBehaviour name records at this second, 60 seconds later and at
// kSpeedingTo. kEvents must keep an entry at those three seconds, or the ids they give point at
// nothing.
constexpr qint64 kSpeedingFrom = 7 * 3600 + 30 * 60;
constexpr qint64 kSpeedingTo = kSpeedingFrom + 180;
constexpr qint64 kStopFrom = 8 * 3600;
constexpr qint64 kStopTo = kStopFrom + 360;
// Closes the second leg. At this exact second the ignition is still on, and one second later
// stateAt counts the asset as parked at the depot.
constexpr qint64 kArrival = 9 * 3600;
constexpr qint64 kRefuelFrom = kArrival + 600;
constexpr qint64 kReturnOn = 12 * 3600;
constexpr qint64 kReturnMotion = kReturnOn + 60;
constexpr qint64 kHome = 13 * 3600;
// This range and the two marks below fall inside the drive home, so the odd positions appear
// between ordinary moving reports. They change what appendFeature writes, while stateAt knows
// nothing of them.
constexpr qint64 kUnplacedFrom = 12 * 3600 + 20 * 60;
constexpr qint64 kUnplacedTo = kUnplacedFrom + 120;
constexpr qint64 kOrigin = 12 * 3600 + 30 * 60;
constexpr qint64 kNoFixFrom = 12 * 3600 + 40 * 60;
constexpr qint64 kNoFixTo = kNoFixFrom + 60;
// Only turns litres into a percentage; fuelAt doesn't cap its result with it.
constexpr double kTankLitres = 150;

// The waypoint of the morning's stop and the depot, from home.
constexpr Place kWaypointOffset {0.21, 0.14};
// Measured from home like the waypoint, not from the waypoint. Moving home therefore shifts the
// whole route without changing its shape, which lets a caller work out a home from a known
// position.
constexpr Place kDepotOffset {0.33, 0.27};

// What the asset does at one second of a day. The defaults describe a parked asset with the engine
// off, so the parked branches of stateAt set only place and distance.
struct State
{
    bool ignition = false;
    bool movement = false;
    double speed = 0;
    Place place;
    // Kilometres driven since midnight.
    double kilometres = 0;
    // Seconds with the ignition on since midnight.
    qint64 ignitionSeconds = 0;
};

// Point at `share` of the way, 0 to 1. The bend is a half sine wave, so it vanishes at both ends
// and neighbouring legs join up, and it is widest at 0.01 degrees halfway. From {0, 0} to {0.21,
// 0.14} at 0.5 that gives {0.115, 0.06} instead of {0.105, 0.07}.
Place between(Place from, Place to, double share)
{
    // A gentle bend, so the route is no straight line.
    const double bend = std::sin(share * 3.14159265) * 0.01;
    return {from.latitude + (to.latitude - from.latitude) * share + bend,
            from.longitude + (to.longitude - from.longitude) * share - bend};
}

Place offset(Place home, Place by)
{
    return {home.latitude + by.latitude, home.longitude + by.longitude};
}

// A few metres of drift while parked.
Place parked(Place at, qint64 second)
{
    // An amplitude of 0.00002 degrees is about two metres of latitude. The differing periods keep
    // the drift from running back and forth on one line.
    return {at.latitude + 0.00002 * std::sin(double(second) / 600),
            at.longitude + 0.00002 * std::cos(double(second) / 700)};
}

// Lengths of the drives home to waypoint, waypoint to depot and depot to home. They add up to 100
// km, and the 10,000 a day in device_odo relies on that sum.
constexpr double kLegKm[] = {28, 24, 48};

// How much of a leg is done, held between 0 and 1. The clamp keeps the asset at the leg's start
// while the ignition is on but the motion hasn't begun. For the first leg 07:30 gives 1740 / 3540,
// about 0.49. `to` must be later than `from`, as the difference is the divisor.
double legShare(qint64 second, qint64 from, qint64 to)
{
    return std::clamp(double(second - from) / double(to - from), 0.0, 1.0);
}

// Expects a second from 0 to 86,399; callers take the day off first. The branches are tested in
// time order, so each one needs only its upper limit. Distance grows evenly along a leg whatever
// speed is shown: at 07:30 it is 28 * 0.49, about 13.8 km. Home affects the place alone, so
// callers that want only flags, speed or distance pass an empty one.
State stateAt(Place home, qint64 second)
{
    const Place waypoint = offset(home, kWaypointOffset);
    const Place depot = offset(home, kDepotOffset);
    State state;
    // Cruising speed that swings between 40 and 70 km/h, so a moving report outside the speeding
    // stretch stays clear of 115.
    const double waves = 55 + 15 * std::sin(double(second) / 97);
    if (second < kIgnitionOn) {
        state.place = parked(home, second);
    } else if (second < kStopFrom) {
        state.ignition = true;
        state.movement = second >= kMotionOn;
        const double share = legShare(second, kMotionOn, kStopFrom);
        state.place = between(home, waypoint, share);
        state.kilometres = kLegKm[0] * share;
        // Both ends of the speeding stretch count, so the reports at kSpeedingFrom and kSpeedingTo
        // show 115 as well.
        state.speed = !state.movement                          ? 0
            : second >= kSpeedingFrom && second <= kSpeedingTo ? 115
                                                               : waves;
    } else if (second < kStopTo) {
        state.ignition = true;
        // Parked position but running engine: the ignition flag set above is what separates this
        // stop from a real parking period, and parkedAt returns false here.
        state.place = parked(waypoint, second);
        state.kilometres = kLegKm[0];
    } else if (second <= kArrival) {
        // The motion stops at the arrival; the ignition goes off a second later.
        state.ignition = true;
        state.movement = second < kArrival;
        const double share = legShare(second, kStopTo, kArrival);
        state.place = between(waypoint, depot, share);
        state.kilometres = kLegKm[0] + kLegKm[1] * share;
        state.speed = state.movement ? waves : 0;
    } else if (second < kReturnOn) {
        state.place = parked(depot, second);
        state.kilometres = kLegKm[0] + kLegKm[1];
    } else if (second <= kHome) {
        state.ignition = true;
        // At 13:00:00 the motion is over while the ignition is still on, as at the depot. The next
        // second falls into the last branch and is parked.
        state.movement = second >= kReturnMotion && second < kHome;
        const double share = legShare(second, kReturnMotion, kHome);
        state.place = between(depot, home, share);
        state.kilometres = kLegKm[0] + kLegKm[1] + kLegKm[2] * share;
        state.speed = state.movement ? waves : 0;
    } else {
        state.place = parked(home, second);
        state.kilometres = kLegKm[0] + kLegKm[1] + kLegKm[2];
    }
    // Sums both ignition periods without branches: each clamp adds nothing before its period and
    // the full length after it. At 12:30 the result is 7200 + 1800 = 9000 seconds, and from 13:00
    // on it stays at 10,800, the three hours that device_rh counts for a whole day.
    state.ignitionSeconds = std::clamp<qint64>(second, kIgnitionOn, kArrival) - kIgnitionOn
        + std::clamp<qint64>(second, kReturnOn, kHome) - kReturnOn;
    return state;
}

// One report: its time, and what the day's events add to it.
struct Report
{
    qint64 ms;
    // Null marks a regular report. appendFeature uses this to choose the last digit of the id and
    // to leave out event_reason, so an event needs a non-null text.
    const char *reason = nullptr;
    // The flags a cluster report carries in place of the day's state.
    std::optional<bool> ignition;
    std::optional<bool> movement;
};

// One fixed event of the day, at a second counted from midnight. Empty flags mean that the report
// shows what stateAt gives for that second.
struct DayEvent
{
    qint64 second;
    const char *reason;
    std::optional<bool> ignition;
    std::optional<bool> movement;
};

// The flags matter where an event runs ahead of the state: at 06:59:59 stateAt still says parked,
// yet the "2" report shows the ignition on. Keep the seconds distinct, since an event's id is
// built from its second alone and two in the same second would share it. Reasons go into the JSON
// unescaped, so they must stay plain codes.
const DayEvent kEvents[] = {
    {kIgnitionOn - 1, "2", true, false}, {kIgnitionOn + 2, "1", true, false},
    {kMotionOn, "16", true, true},       {kMotionOn + 4, "17", true, true},
    {kSpeedingFrom, "51", {}, {}},       {kSpeedingFrom + 60, "51", {}, {}},
    {kSpeedingFrom + 120, "51", {}, {}}, {kSpeedingTo, "51", {}, {}},
    {kStopFrom, "20", true, false},      {kStopFrom + 3, "19", true, false},
    {kStopTo, "16", true, true},         {kArrival, "20", true, false},
    {kArrival + 1, "3", false, false},   {kArrival + 5, "55", false, false},
    {kReturnOn, "1", true, false},       {kReturnMotion, "16", true, true},
    {kHome, "20", true, false},          {kHome + 2, "3", false, false},
};

// Rounds down, where plain division rounds towards zero. This keeps times before 1970 in the right
// day: -1 second divided by 86,400 gives day -1, not 0, and the second of the day becomes 86,399.
// The divisor must be positive.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// The text is in UTC either way; `zoned` only decides whether the closing Z is there to say so.
QByteArray isoUtc(qint64 ms, bool zoned = true)
{
    const QString text = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return text.toLatin1() + (zoned ? "Z" : "");
}

// An instant written in the platform's own zone (UTC+10:00).
QString isoBrisbane(qint64 ms)
{
    // 36,000 seconds are the ten hours of offset, and the ISO text carries it: 07:30 UTC becomes
    // 17:30:00+10:00. Milliseconds are dropped.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 36'000).toString(Qt::ISODate);
}

// Whether the asset stands parked, engine off, at `ms`.
bool parkedAt(qint64 ms)
{
    const qint64 second = floorDiv(ms, 1000);
    // The flags don't depend on the place, so an empty home will do.
    const State state = stateAt({}, second - floorDiv(second, kDay) * kDay);
    return !state.ignition && !state.movement;
}

// Merges two sources, regular reports on a fixed grid and the day's events, into one list in time
// order. Both are tied to the epoch and not to startMs, so overlapping windows contain the same
// reports at the same times. The heartbeat thins out regular reports alone; events stay, even
// while parked.
std::vector<Report> reportsOf(qint64 startMs, qint64 endMs, int recordsPerDay,
                              int parkedHeartbeatSeconds)
{
    std::vector<Report> reports;
    // With 1440 records a day the step is 60,000 ms. The inner max prevents a division by zero and
    // the outer one a step of 0, which would keep the loop below from ending. Regular ids are
    // built from whole seconds, so 86,400 a day is the densest grid that keeps them distinct.
    const qint64 stepMs = std::max<qint64>(1, kDay * 1000 / std::max(1, recordsPerDay));
    const qint64 heartbeatMs = qint64(parkedHeartbeatSeconds) * 1000;
    // Adding stepMs - 1 before rounding down gives the first grid point at or after startMs: with
    // a step of 60,000 a start of 90,000 begins at 120,000, and a start of 120,000 stays.
    for (qint64 ms = floorDiv(startMs + stepMs - 1, stepMs) * stepMs; ms <= endMs; ms += stepMs) {
        // A parked tracker sleeps between its heartbeats.
        if (heartbeatMs > 0 && ms % heartbeatMs != 0 && parkedAt(ms))
            continue;
        reports.push_back({ms});
    }
    // Begins with the day that contains startMs, so its earlier events come up too and are dropped
    // by the window test.
    for (qint64 day = floorDiv(startMs, kDay * 1000); day * kDay * 1000 <= endMs; ++day) {
        for (const DayEvent &event : kEvents) {
            const qint64 ms = (day * kDay + event.second) * 1000;
            if (ms >= startMs && ms <= endMs)
                reports.push_back({ms, event.reason, event.ignition, event.movement});
        }
    }
    // Stable, so a regular report stays ahead of an event at the same millisecond, as the regular
    // ones were added first. Both remain in the list.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const Report &a, const Report &b) { return a.ms < b.ms; });
    return reports;
}

void appendNumber(QByteArray &out, double value)
{
    out += QByteArray::number(value, 'f', 6);
}

// Writes one report as GeoJSON text straight into `out`; the caller puts the commas between
// features. `index` is the position in the whole reply and only varies the time format. The flags
// of the report win over the state of its second, and idle status, speed and address all follow
// the winning flags.
void appendFeature(QByteArray &out, Place home, const Report &report, qint64 index)
{
    const qint64 second = floorDiv(report.ms, 1000);
    const qint64 day = floorDiv(second, kDay);
    const qint64 ofDay = second - day * kDay;
    const State state = stateAt(home, ofDay);
    const bool ignition = report.ignition.value_or(state.ignition);
    const bool movement = report.movement.value_or(state.movement);
    const bool unplaced = ofDay >= kUnplacedFrom && ofDay <= kUnplacedTo;
    const bool origin = ofDay == kOrigin;
    const bool noFix = ofDay >= kNoFixFrom && ofDay <= kNoFixTo;
    out += R"({"type":"Feature","id":)";
    // The last digit is 1 for an event and 0 for a regular report, so the two differ even in the
    // same second. The same value is written again under properties.
    out += QByteArray::number(second * 10 + (report.reason ? 1 : 0));
    out += R"(,"geometry":)";
    // The position is missing here but the rest of the report is complete. Reports without a fix
    // are different: they keep their coordinates and differ in fix_status alone.
    if (unplaced) {
        out += "null";
    } else if (origin) {
        out += R"({"type":"Point","coordinates":[0,0]})";
    } else {
        out += R"({"type":"Point","coordinates":[)";
        // GeoJSON puts longitude before latitude, the reverse of Place.
        appendNumber(out, state.place.longitude);
        out += ',';
        appendNumber(out, state.place.latitude);
        out += "]}";
    }
    out += R"(,"properties":{"id":)";
    out += QByteArray::number(second * 10 + (report.reason ? 1 : 0));
    // Now and then a time without its zone, which is UTC all the same.
    out += R"(,"record_time":")" + isoUtc(report.ms, index % 7 != 3);
    out += R"(","record_time_device":")" + isoUtc(report.ms - 1000) + '"';
    out += R"(,"ignition_input_status":)";
    out += ignition ? "true" : "false";
    out += R"(,"movement_trip_status":)";
    out += movement ? "true" : "false";
    out += R"(,"speed":)";
    appendNumber(out, movement ? state.speed : 0);
    out += R"(,"heading":)";
    // Turns by 7 degrees a minute and wraps at 360: 08:00 is minute 480, which gives 3360 % 360 =
    // 120. It isn't derived from the route.
    out += QByteArray::number((ofDay / 60 * 7) % 360);
    if (report.reason) {
        out += R"(,"event_reason":")";
        out += report.reason;
        out += '"';
    }
    // 3: a three-dimensional fix; 0, 1 and 5 are none.
    out += R"(,"fix_status":)";
    out += noFix ? "0" : "3";
    out += R"(,"idle_status":)";
    out += ignition && !movement ? "true" : "false";
    out += R"(,"device_odo":)";
    // Counts 100 for a kilometre. A day adds 10,000, exactly the 100 km of the three legs, so the
    // value runs on over midnight without a step.
    out += QByteArray::number(qint64(5'000'000 + (day % 1000) * 10'000 + state.kilometres * 100));
    out += R"(,"device_rh":)";
    out += QByteArray::number((day % 1000) * 3 * 3600 + state.ignitionSeconds);
    // Only a fully parked report has an address, so the stop at the waypoint, with its ignition
    // on, has none. Of the parked times, those before arrival or from 13:00 on are at home and the
    // others at the depot.
    if (!ignition && !movement)
        out += ofDay < kArrival || ofDay >= kHome ? R"(,"address":"12 Demo Street, Brisbane")"
                                                  : R"(,"address":"Depot 4, Harbour Road")";
    out += "}}";
}

// Litres in the tank, starting each day at 60 and using 0.4 a kilometre. The 52 km of the morning
// leave 39.2. Filling then adds 17.5 for each full minute from 09:10 and stops after four, so
// 09:14 shows 109.2. The integer division makes the level rise in steps.
double fuelAt(qint64 ofDay)
{
    const State state = stateAt({}, ofDay);
    double litres = 60 - state.kilometres * 0.4;
    if (ofDay >= kRefuelFrom)
        litres += std::min<qint64>(4, (ofDay - kRefuelFrom) / 60) * 17.5;
    return litres;
}

// The engine readings a CAN bus reports beside the fuel: they follow the
// drive, the coolant warms up over the day, some arrive as text, zero before
// the first real value, or flagged faulty.
void addEngineFields(QJsonObject &fields, qint64 second)
{
    const qint64 ofDay = second - floorDiv(second, kDay) * kDay;
    const State state = stateAt({}, ofDay);
    // Runs on the absolute second, not the second of the day, so the curve differs from one day to
    // the next.
    const double wave = std::sin(double(second) / 300.0);
    const auto field = [](const QJsonValue &value, const char *measure) {
        return QJsonObject {{"value", value}, {"measure", measure}};
    };
    // Idles at 900 and reaches 900 + 115 * 28 = 4120 while speeding; with the ignition off it is
    // 0.
    fields.insert("Engine Speed",
                  field(state.ignition ? std::round(900 + state.speed * 28) : 0, "rpm"));
    fields.insert("Vehicle Speed", field(std::round(state.speed), "km/h"));
    // Climbs one degree every ten minutes from 20 and levels off at 90 from 11:40. The wave is
    // added after the limit, so readings up to 92 occur.
    fields.insert("Coolant Temperature",
                  field(std::round(std::min(90.0, 20 + ofDay / 600.0) + wave * 2), "°C"));
    fields.insert("Engine Current Load",
                  field(state.movement ? std::round(35 + wave * 20) : 0, "%"));
    fields.insert("Acceleration Pedal Position",
                  field(QString::number(state.movement ? 18 + wave * 12 : 0, 'f', 1), "%"));
    fields.insert("Control Module Voltage", field(std::round((13.9 + wave * 0.3) * 10) / 10, "V"));
    fields.insert(
        "Total Vehicle Distance",
        field(std::round(184'200 + floorDiv(second, kDay) % 365 * 180 + state.kilometres), "km"));
    QJsonObject oil = field(std::round(320 + wave * 40), "kPa");
    // Records come every 120 seconds, and 7 shares no factor with 120, so one record in seven is
    // marked. In the same way the test with 11 below hits one in eleven.
    if (second % 7 == 0)
        oil.insert("is_fault", true);
    fields.insert("Engine Oil Pressure", oil);
    fields.insert("AdBlue Level",
                  field(second % 11 == 0 ? QJsonValue("n/a") : QJsonValue(64), "%"));
}

// One record every two minutes on an epoch grid, keyed by its own id. The id is the epoch second
// without the extra digit of the location reports, so the two kinds of id aren't interchangeable.
QJsonObject canbusRecords(qint64 startMs, qint64 endMs, const QString &assetId)
{
    QJsonObject records;
    constexpr qint64 kStepMs = 120'000;
    for (qint64 ms = floorDiv(startMs + kStepMs - 1, kStepMs) * kStepMs; ms <= endMs;
         ms += kStepMs) {
        const qint64 second = ms / 1000;
        const double litres = fuelAt(second - floorDiv(second, kDay) * kDay);
        // Fuel appears both as text with its unit and as a bare percentage to one decimal: 109.2
        // litres give "109.2 L" and 72.8.
        QJsonObject fields {
            {"Fuel Level (L)", QJsonObject {{"value", QString::number(litres, 'f', 1) + " L"}}},
            {"Fuel Level", QJsonObject {{"value", std::round(litres / kTankLitres * 1000) / 10}}},
            {"Engine RPM", QJsonObject {{"value", 1400}}}};
        addEngineFields(fields, second);
        QJsonObject decoded {{"fields", fields}};
        if (second % 600 == 0)
            decoded.insert("description", "Periodic engine report");
        const QString id = QString::number(second);
        // Some trackers send the decoded fields as JSON text.
        QJsonObject record {{"id", id},
                            {"record_time", QString::fromLatin1(isoUtc(ms))},
                            {"receive_time", QString::fromLatin1(isoUtc(ms + 2000))},
                            {"can_data_decoded",
                             second % 3 == 0 ? QJsonValue(QString::fromUtf8(
                                 QJsonDocument(decoded).toJson(QJsonDocument::Compact)))
                                             : QJsonValue(decoded)}};
        if (!assetId.isEmpty())
            record.insert("asset_id", assetId);
        records.insert(id, record);
    }
    return records;
}

// Calls `each` with the UTC midnight, in milliseconds, of every day the window touches, partly
// covered ones included. The callback must therefore test its own times against the window.
template<class Each> void eachDay(qint64 startMs, qint64 endMs, Each each)
{
    for (qint64 day = floorDiv(startMs, kDay * 1000); day * kDay * 1000 <= endMs; ++day)
        each(day * kDay * 1000);
}

// The sign-ins come two minutes before each ignition, at 06:58 and 11:58. The names hold HTML
// entities and tags on purpose of the data, while tripOperator gives the same people in plain
// text; ids and times match between the two.
QJsonArray operatorEvents(qint64 startMs, qint64 endMs)
{
    QJsonArray events;
    eachDay(startMs, endMs, [&](qint64 dayMs) {
        const qint64 prestart = dayMs + (kIgnitionOn - 120) * 1000;
        const qint64 driverId = dayMs + (kReturnOn - 120) * 1000;
        if (prestart >= startMs && prestart <= endMs)
            events.append(QJsonObject {{"time", QString::fromLatin1(isoUtc(prestart))},
                                       {"name", "Jo &amp; Sam &lt;Driver&gt;"},
                                       {"source", "pre_start"},
                                       {"registered", true},
                                       {"id", "prestart:15"},
                                       {"website_user_id", 42},
                                       {"pre_start_status", "1"},
                                       {"answers_available", true},
                                       {"prestart_id", 15},
                                       {"source_label", "Pre-start"}});
        if (driverId >= startMs && driverId <= endMs)
            events.append(QJsonObject {{"time", QString::fromLatin1(isoUtc(driverId))},
                                       {"name", "<b>Alex</b> Kim"},
                                       {"source", "driver_id"},
                                       {"registered", false},
                                       {"id", "driverid:7"}});
    });
    return events;
}

// The sign-in a trip summary names: the morning's pre-start or the
// afternoon's driver id, as the reply's operator events name them.
QJsonObject tripOperator(qint64 dayMs, bool morning)
{
    if (morning)
        return {{"name", "Jo & Sam"},
                {"source", "prestart"},
                {"source_label", "Pre-start"},
                {"time", QString::fromLatin1(isoUtc(dayMs + (kIgnitionOn - 120) * 1000))},
                {"registered", true},
                {"id", "prestart:15"},
                {"website_user_id", 42},
                {"pre_start_status", "1"},
                {"prestart_id", 15}};
    return {{"name", "Alex Kim"},
            {"source", "driverid"},
            {"source_label", "Driver ID"},
            {"time", QString::fromLatin1(isoUtc(dayMs + (kReturnOn - 120) * 1000))},
            {"registered", false},
            {"id", "driverid:7"}};
}

// Purpose and needs_attention repeat what logbook lists for the same trip, so a change to one
// belongs in the other.
QJsonObject tripLogbook(bool morning)
{
    return {{"classification", "business"},
            {"purpose", morning ? "Depot run" : "Return"},
            {"driver", morning ? "Jo Sam" : "Alex Kim"},
            {"needs_attention", !morning},
            {"locked", morning}};
}

QJsonObject logbook(qint64 startMs, qint64 endMs)
{
    QJsonArray trips;
    eachDay(startMs, endMs, [&](qint64 dayMs) {
        const auto add = [&](qint64 from, qint64 to, const char *purpose, bool attention) {
            // Overlap is enough here, while tripSummaries wants the whole trip inside. A window
            // from 08:00 to 08:30 thus has a logbook trip but no summary.
            if (dayMs + from * 1000 > endMs || dayMs + to * 1000 < startMs)
                return;
            trips.append(QJsonObject {{"id", QString::number(dayMs / 1000 + from)},
                                      {"start", QString::fromLatin1(isoUtc(dayMs + from * 1000))},
                                      {"end", QString::fromLatin1(isoUtc(dayMs + to * 1000))},
                                      {"purpose", purpose},
                                      {"classification", "business"},
                                      {"needs_attention", attention}});
        };
        add(kIgnitionOn, kArrival, "Depot run", false);
        add(kReturnOn, kHome, "Return", true);
    });
    return {{"enrolled", true}, {"trips", trips}};
}

} // namespace

Place placeAt(Place home, qint64 ms)
{
    const qint64 second = floorDiv(ms, 1000);
    // Taking off whole days leaves the second of the day that stateAt expects, also for negative
    // times.
    return stateAt(home, second - floorDiv(second, kDay) * kDay).place;
}

QByteArray tripsReply(Place home, qint64 startMs, qint64 endMs, int recordsPerDay,
                      const QString &assetId, int parkedHeartbeatSeconds)
{
    const std::vector<Report> reports
        = reportsOf(startMs, endMs, recordsPerDay, parkedHeartbeatSeconds);
    QByteArray features;
    // A size estimate for each feature that spares repeated growth; a wrong guess costs memory or
    // time, not correctness.
    features.reserve(qsizetype(reports.size()) * 560 + 64);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i)
            features += ',';
        appendFeature(features, home, reports[i], qint64(i));
    }
    const QJsonObject rest {
        {"canbus_records", canbusRecords(startMs, endMs, assetId)},
        {"operator_events", operatorEvents(startMs, endMs)},
        {"idle_settings", QJsonObject {{"radius_m", 50}, {"min_minutes", 5}}},
        {"logbook", logbook(startMs, endMs)},
    };
    QByteArray others = QJsonDocument(rest).toJson(QJsonDocument::Compact);
    // {"data": {"device_records_geojson": ..., and the other members}}.
    QByteArray reply;
    reply.reserve(features.size() + others.size() + 128);
    reply += R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)";
    reply += features;
    reply += "]},";
    // Drops the opening brace of the other members so that they continue the "data" object begun
    // above. Its closing brace stays and ends "data", and the last append closes the reply. The
    // comma before it is valid because that object always has members.
    reply += others.mid(1);
    reply += '}';
    return reply;
}

QJsonArray tripSummaries(Place home, qint64 startMs, qint64 endMs)
{
    struct Trip
    {
        qint64 from;
        qint64 to;
        const char *type;
        const char *label;
    };
    // The ignition trips enclose the movement trips, so distances must not be added up over both
    // types. The ignition times are those of the "1" and "3" reports.
    const Trip trips[] = {
        {kIgnitionOn + 2, kArrival + 1, "ignition", "Depot run"},
        {kMotionOn, kStopFrom, "movement", ""},
        {kStopTo, kArrival, "movement", ""},
        {kReturnOn, kHome + 2, "ignition", "Return"},
        {kReturnMotion, kHome, "movement", ""},
    };
    QJsonArray items;
    eachDay(startMs, endMs, [&](qint64 dayMs) {
        for (const Trip &trip : trips) {
            const qint64 from = dayMs + trip.from * 1000;
            const qint64 to = dayMs + trip.to * 1000;
            // A trip cut off by either edge of the window is left out, not shortened.
            if (from < startMs || to > endMs)
                continue;
            const State start = stateAt(home, trip.from);
            const State end = stateAt(home, trip.to);
            const double distance = end.kilometres - start.kilometres;
            const double hours = double(trip.to - trip.from) / 3600;
            // The Depot run covers 52 km in 7199 seconds, which gives an average of 26.0 km/h. Its
            // fuel is round(52 * 4) / 10 = 20.8 litres, the same 0.4 a kilometre as in fuelAt. The
            // id joins the day's midnight in seconds with the trip's start, so it is stable across
            // windows.
            QJsonObject item {{"id", QStringLiteral("%1-%2").arg(dayMs / 1000).arg(trip.from)},
                              {"type", trip.type},
                              {"label", trip.label},
                              {"start", isoBrisbane(from)},
                              {"end", isoBrisbane(to)},
                              {"start_lat", start.place.latitude},
                              {"start_lon", start.place.longitude},
                              {"end_lat", end.place.latitude},
                              {"end_lon", end.place.longitude},
                              {"distance_km", std::round(distance * 100) / 100},
                              {"duration_seconds", trip.to - trip.from},
                              {"avg_speed", std::round(distance / hours * 10) / 10},
                              {"max_speed", trip.from < kSpeedingTo ? 115 : 70},
                              {"fuel_litres", std::round(distance * 4) / 10}};
            // Wrapped in a QByteArray to compare the text; two bare char pointers would compare
            // addresses.
            if (QByteArray(trip.type) == "ignition") {
                item.insert(QStringLiteral("operator"), tripOperator(dayMs, trip.from < kReturnOn));
                item.insert(QStringLiteral("logbook"), tripLogbook(trip.from < kReturnOn));
                // The platform knows the street where an ignition trip
                // ends; every other place is looked up.
                item.insert(QStringLiteral("end_address"),
                            trip.from < kReturnOn ? "Depot 4, Harbour Road"
                                                  : "12 Demo Street, Brisbane");
            }
            items.append(item);
        }
    });
    return items;
}

QJsonArray speedingTrips(Place home, qint64 startMs, qint64 endMs, int limitKmh)
{
    QJsonArray trips;
    // The day's peak is 115, so a limit at or above it leaves nothing to report.
    if (limitKmh >= 115)
        return trips;
    eachDay(startMs, endMs, [&](qint64 dayMs) {
        const qint64 from = dayMs + kMotionOn * 1000;
        const qint64 to = dayMs + kStopFrom * 1000;
        if (from < startMs || to > endMs)
            return;
        const qint64 daySecond = dayMs / 1000;
        // Must give the id that appendFeature writes for an event, hence the closing 1.
        const auto recordId = [&](qint64 second) { return (daySecond + second) * 10 + 1; };
        const State first = stateAt(home, kSpeedingFrom);
        const State peak = stateAt(home, kSpeedingFrom + 60);
        const State last = stateAt(home, kSpeedingTo);
        // Constants that follow from the day's plan: 115 km/h over 180 seconds is 5.75 km. The
        // places come from the same stateAt seconds as the named reports, so they coincide when
        // the home is the same.
        const QJsonObject named {{"start", isoBrisbane(dayMs + kSpeedingFrom * 1000)},
                                 {"end", isoBrisbane(dayMs + kSpeedingTo * 1000)},
                                 {"start_record_id", recordId(kSpeedingFrom)},
                                 {"peak_record_id", recordId(kSpeedingFrom + 60)},
                                 {"end_record_id", recordId(kSpeedingTo)},
                                 {"start_lat", first.place.latitude},
                                 {"start_lon", first.place.longitude},
                                 {"peak_lat", peak.place.latitude},
                                 {"peak_lon", peak.place.longitude},
                                 {"end_lat", last.place.latitude},
                                 {"end_lon", last.place.longitude},
                                 {"colour", "#d32f2f"},
                                 {"band", "Over 20 km/h"},
                                 {"peak_speed", 115},
                                 {"peak_over", 115 - limitKmh},
                                 {"duration_s", 180},
                                 {"distance_km", 5.75}};
        // A stretch the platform places by coordinates alone.
        const State a = stateAt(home, kSpeedingFrom + 900);
        const State b = stateAt(home, kSpeedingFrom + 960);
        // Has no record ids, and its start coordinates are text while its end ones are numbers, so
        // a reader needs to accept both forms.
        const QJsonObject placed {{"start", isoBrisbane(dayMs + (kSpeedingFrom + 900) * 1000)},
                                  {"end", isoBrisbane(dayMs + (kSpeedingFrom + 960) * 1000)},
                                  {"start_lat", QString::number(a.place.latitude, 'f', 6)},
                                  {"start_lon", QString::number(a.place.longitude, 'f', 6)},
                                  {"end_lat", b.place.latitude},
                                  {"end_lon", b.place.longitude},
                                  {"colour", "#f9a825"},
                                  {"band", "Up to 10 km/h"},
                                  {"peak_speed", limitKmh + 4},
                                  {"peak_over", 4},
                                  {"duration_s", 60},
                                  {"distance_km", 1.2}};
        trips.append(QJsonObject {{"trip_type", "movement"},
                                  {"start", isoBrisbane(from)},
                                  {"end", isoBrisbane(to)},
                                  {"label", "Movement trip"},
                                  {"operator",
                                   QJsonObject {{"name", "Jo & Sam"},
                                                {"source_label", "Pre-start"},
                                                {"source", "prestart"}}},
                                  {"stretches", QJsonArray {named, placed}}});
    });
    return trips;
}

QJsonObject driverBehaviour(qint64 startMs, qint64 endMs)
{
    struct Event
    {
        qint64 second;
        const char *label;
        double speed;
        // The reason report the event names; none names a record the reply
        // does not hold, which the screen places by its time.
        bool named;
    };
    // The entries marked true sit on seconds listed in kEvents and get that report's id. The last
    // has no event there and ends in 7, a digit that appendFeature doesn't use.
    const Event kDayEvents[] = {
        {kMotionOn + 4, "Harsh acceleration", 32, true},
        {kSpeedingFrom + 60, "Overspeed", 115, true},
        {kStopFrom, "Harsh braking", 18, true},
        {kReturnMotion + 600, "Harsh cornering", 54, false},
    };
    QJsonArray events;
    int days = 0;
    eachDay(startMs, endMs, [&](qint64 dayMs) {
        ++days;
        for (const Event &event : kDayEvents) {
            const qint64 ms = dayMs + event.second * 1000;
            if (ms < startMs || ms > endMs)
                continue;
            const qint64 second = ms / 1000;
            events.append(QJsonObject {
                {"label", event.label},
                {"record_time", isoBrisbane(ms)},
                {"timestamp", isoBrisbane(ms)},
                {"speed", event.speed},
                {"record_id",
                 event.named ? QString::number(second * 10 + 1) : QString::number(second * 10 + 7)},
            });
        }
    });
    const qsizetype total = events.size();
    // Averages over the days touched, with 2.5 points an event: a full day with four events scores
    // 10, and a window holding just one of them scores 2.5. Without a day the score is 0 instead
    // of a division by zero.
    const double score = days ? std::round(double(total) * 2.5 / days * 10) / 10 : 0;
    return {
        {"state", "ready"},
        {"truncated", false},
        {"score", score},
        {"total_events", total},
        {"days", days},
        {"drivers",
         QJsonArray {QJsonObject {{"name", "Jo & Sam"},
                                  {"score", score * 0.75},
                                  {"total_events", total * 3 / 4}},
                     QJsonObject {{"name", "Alex Kim"},
                                  {"score", score * 0.25},
                                  {"total_events", total - total * 3 / 4}}}},
        {"codes",
         QJsonArray {QJsonObject {{"label", "Harsh acceleration"}, {"count", days}, {"weight", 2}},
                     QJsonObject {{"label", "Overspeed"}, {"count", days}, {"weight", 3}},
                     QJsonObject {{"label", "Harsh braking"}, {"count", days}, {"weight", 3}},
                     QJsonObject {{"label", "Harsh cornering"}, {"count", days}, {"weight", 2}}}},
        {"events", events}};
}

} // namespace demohistory
