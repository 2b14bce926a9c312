/*
 * Builds the rows of a trips and stops report from a history window's trips and positioned
 * records, then filters, totals and exports them. The constructor does all the building: it sorts
 * the trips, groups those that overlap, and appends for each trip its own row, the stretches
 * addActivities() finds inside it, and a parked row when the next trip opens a new group. The
 * remaining methods read the finished m_rows. The free functions at the end turn places and
 * durations into text, and looked-up addresses are found only under the key made here.
 */
#include "app/history/trips_stops/history_trips_stops_report.h"

#include "app/history/history_range.h"
#include "app/history/records/gauge_time.h"
#include "app/history/records/history_trip_stop_timeline.h"
#include "app/history/trips_stops/history_trip_locations.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Applied on export alone; the rows hold kilometres.
constexpr double kMilesPerKilometre = 0.621371;

// A timeline entry with its parsed times. The entry is borrowed, so the timeline must stay alive
// while these are in use.
struct ReportTrip
{
    const HistoryTripStopEntry *entry;
    HistoryInstant start;
    HistoryInstant end;
};

// The span covered by trips that overlap or touch. The space between one group's end and the next
// one's start becomes a parked row.
struct Group
{
    HistoryInstant start;
    HistoryInstant end;
};

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Great-circle distance by the haversine formula. Both records must have a position, because the
// coordinates are dereferenced here.
double distanceKm(const AssetHistoryRecord &a, const AssetHistoryRecord &b)
{
    const double lat1 = radians(*a.latitude());
    const double lat2 = radians(*b.latitude());
    const double dLat = lat2 - lat1;
    const double dLon = radians(*b.longitude() - *a.longitude());
    const double h = std::pow(std::sin(dLat / 2), 2)
        + std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLon / 2), 2);
    // Rounding can lift h slightly above 1 for points on opposite sides of the globe, and the root
    // of a negative number would make the distance NaN.
    const double rest = 1 - h;
    return 12742.0 * std::atan2(std::sqrt(h), std::sqrt(rest > 0 ? rest : 0));
}

// The server's summary wins over the calculated trip. A missing, unreadable or negative figure
// gives no distance rather than zero, so the export can leave the cell empty.
std::optional<double> tripDistance(const HistoryTripStopEntry &entry)
{
    if (!entry.summary && !entry.trip)
        return std::nullopt;
    const HistoryTripMetrics metrics = entry.summary
        ? HistoryTripMetrics::fromServer(*entry.summary)
        : HistoryTripMetrics::fromCalculated(*entry.trip);
    const std::optional<double> km = historyNumber(metrics.distanceKm);
    if (!km || *km < 0)
        return std::nullopt;
    return km;
}

// Either source is enough: a summary of another type still leaves the decision to the calculated
// trip.
bool movementTrip(const HistoryTripStopEntry &entry)
{
    if (entry.summary && entry.summary->value(u"type") == u"movement"_s)
        return true;
    return entry.trip && entry.trip->type() == AssetHistoryTripType::movement;
}

QString clockText(HistoryInstant instant)
{
    return HistoryRange::localTimeOf(instant).toString(u"HH:mm:ss"_s);
}

QString coordinates(const AssetActivityLocation &location, const QString &separator)
{
    return QString::number(*location.latitude, 'f', 5) + separator
        + QString::number(*location.longitude, 'f', 5);
}

} // namespace

QString historyTripsStopsKindName(HistoryTripsStopsKind kind)
{
    switch (kind) {
    case HistoryTripsStopsKind::trip:
        return u"trip"_s;
    case HistoryTripsStopsKind::drive:
        return u"drive"_s;
    case HistoryTripsStopsKind::stop:
        return u"stop"_s;
    case HistoryTripsStopsKind::parked:
        return u"parked"_s;
    }
    return {};
}

QString HistoryTripsStopsRow::label() const
{
    switch (kind) {
    case HistoryTripsStopsKind::trip:
        return movementTrip ? u"Movement trip"_s : u"Ignition trip"_s;
    case HistoryTripsStopsKind::drive:
        return u"Driving"_s;
    case HistoryTripsStopsKind::stop:
        return u"Stop (engine on)"_s;
    case HistoryTripsStopsKind::parked:
        return u"Parked (engine off)"_s;
    }
    return {};
}

bool HistoryTripsStopsRow::selectable() const
{
    if (trip || record)
        return true;
    // A row without a trip or record, such as a parked row whose finish record is unknown, can
    // still be focused through a place.
    return std::ranges::any_of(locations,
                               [](const AssetActivityLocation &l) { return l.hasPosition(); });
}

HistoryTripsStopsReport::HistoryTripsStopsReport(AssetHistory history,
                                                 const std::optional<QJsonObject> &tripsSection)
    : m_history(std::move(history))
{
    // The flag counts only once the section is ready; an absent section or another state reads as
    // not truncated.
    m_truncated = tripsSection && tripsSection->value(u"state") == u"ready"_s
        && tripsSection->value(u"truncated").toBool(false);
    const HistoryTripStopTimeline timeline(m_history, tripsSection);
    std::vector<ReportTrip> trips;
    for (const HistoryTripStopEntry &entry : timeline.entries()) {
        // The timeline's own stops are passed over, since stops here come from the records and
        // parked rows from the gaps between groups.
        if (entry.isStop())
            continue;
        std::optional<HistoryInstant> start, end;
        // A summary's times take precedence, and the calculated trip is not consulted when they
        // cannot be read; such an entry gets no row.
        if (entry.summary) {
            start = historyParseTime(entry.summary->value(u"start"));
            end = historyParseTime(entry.summary->value(u"end"));
        } else if (entry.trip) {
            start = entry.trip->startTime();
            end = entry.trip->endTime();
        }
        // Requiring start before end keeps empty and reversed trips out of the grouping and the
        // cursor below.
        if (start && end && *start < *end)
            trips.push_back({&entry, *start, *end});
    }
    // The grouping pass relies on ascending starts. Entries that start together keep the
    // timeline's index order.
    std::ranges::stable_sort(trips, [](const ReportTrip &a, const ReportTrip &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.entry->index < b.entry->index;
    });

    // groupOf runs parallel to trips and lastOfGroup to groups. lastOfGroup points into trips,
    // which must not grow from here on.
    std::vector<Group> groups;
    std::vector<size_t> groupOf;
    std::vector<const ReportTrip *> lastOfGroup;
    for (const ReportTrip &trip : trips) {
        // A trip that starts exactly at the group's end joins it, so no parked row has zero
        // length. Trips 08:00-09:00, 08:30-08:45, 09:00-09:20 and 10:00-10:30 give groups
        // 08:00-09:20 and 10:00-10:30, and one parked row 09:20-10:00 placed at the third trip's
        // finish.
        if (groups.empty() || trip.start > groups.back().end) {
            groups.push_back({trip.start, trip.end});
            lastOfGroup.push_back(&trip);
        } else if (trip.end > groups.back().end) {
            groups.back().end = trip.end;
            lastOfGroup.back() = &trip;
        }
        groupOf.push_back(groups.size() - 1);
    }

    // The latest end among the trips handled so far; time before it already has its stretches
    // listed.
    std::optional<HistoryInstant> cursor;
    for (size_t i = 0; i < trips.size(); ++i) {
        const ReportTrip &trip = trips[i];
        const HistoryTripStopEntry &entry = *trip.entry;
        HistoryTripsStopsRow row;
        row.kind = HistoryTripsStopsKind::trip;
        row.start = trip.start;
        row.end = trip.end;
        row.movementTrip = movementTrip(entry);
        // An entry known only from the server's summary is matched to a trip of the history by its
        // window and type.
        row.trip = entry.trip
            ? entry.trip
            : m_history.tripForWindow(trip.start, trip.end,
                                      row.movementTrip ? AssetHistoryTripType::movement
                                                       : AssetHistoryTripType::ignition);
        row.distanceKm = tripDistance(entry);
        row.locations = {historyTripStartLocation(entry, m_history),
                         historyTripFinishLocation(entry, m_history)};
        row.record = historyTripStartRecord(entry, m_history);
        m_rows.append(std::move(row));
        // A trip inside time already covered adds no stretches. The cursor is passed before it
        // moves on: after 08:00-09:00, a trip 08:30-09:20 adds stretches from 09:00 only.
        if (!cursor || *cursor < trip.end)
            addActivities(trip.start, trip.end, cursor);
        cursor = cursor ? std::max(*cursor, trip.end) : trip.end;

        const size_t group = groupOf[i];
        // The parked row waits for the group's last trip in start order, although its place comes
        // from the trip that ended latest. The final group gets none, as no later trip bounds the
        // gap.
        const bool nextOpensGroup = i + 1 < trips.size() && groupOf[i + 1] != group;
        if (group + 1 < groups.size() && nextOpensGroup) {
            const HistoryTripStopEntry &last = *lastOfGroup[group]->entry;
            HistoryTripsStopsRow parked;
            parked.kind = HistoryTripsStopsKind::parked;
            parked.start = groups[group].end;
            parked.end = groups[group + 1].start;
            parked.locations = {historyTripFinishLocation(last, m_history)};
            parked.record = historyTripFinishRecord(last, m_history);
            m_rows.append(std::move(parked));
        }
    }
}

// Splits the records between start and end into stops, where the asset stays within the idle
// radius long enough, and the drives around them. With fewer than two records, or no stop, it adds
// nothing, so an unbroken trip gets no drive row. Time before clip belongs to an earlier trip and
// is cut off.
void HistoryTripsStopsReport::addActivities(HistoryInstant start, HistoryInstant end,
                                            std::optional<HistoryInstant> clip)
{
    const std::vector<const AssetHistoryRecord *> &positioned = m_history.positionedRecords();
    // The two binary searches need the records in time order, and together they include records
    // exactly at start and at end.
    const auto first
        = std::ranges::lower_bound(positioned, start, {}, [](const auto *r) { return r->time(); });
    const auto last
        = std::ranges::upper_bound(positioned, end, {}, [](const auto *r) { return r->time(); });
    const std::vector<const AssetHistoryRecord *> records(first, last);
    const auto n = static_cast<qsizetype>(records.size());
    if (n < 2)
        return;

    const AssetHistoryIdleSettings &idle = m_history.idleSettings();
    // The setting may hold a fraction of a minute: 2.5 becomes 150,000,000 microseconds.
    const std::chrono::microseconds least(std::llround(idle.minMinutes * 60'000'000.0));
    // First and last record index of each stop, both inclusive, in ascending order and without
    // overlap.
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < n - 1;) {
        qsizetype j = i + 1;
        // Distance is measured from the run's first record, not the previous one, so a slow drift
        // ends the run once it leaves the radius.
        while (j < n && distanceKm(*records[i], *records[j]) * 1000 <= idle.radiusM)
            ++j;
        // With a 5 minute minimum, records 1 to 3 at minutes 1, 4 and 8 last 7 minutes and form a
        // run; the search resumes at record 4. A run that is too short moves the start by one
        // record, since a stop may begin inside it.
        if (j - 1 > i && records[j - 1]->time() - records[i]->time() >= least) {
            runs.emplace_back(i, j - 1);
            i = j;
        } else {
            ++i;
        }
    }
    if (runs.empty())
        return;

    const auto stretch = [&](HistoryTripsStopsKind kind, qsizetype a, qsizetype b) {
        // A single record has no length and makes no row.
        if (a >= b)
            return;
        HistoryInstant from = records[a]->time();
        // The row may thus start between two records, at the moment the earlier trip ended.
        if (clip && *clip > from)
            from = *clip;
        const HistoryInstant to = records[b]->time();
        if (to <= from)
            return;
        std::vector<const AssetHistoryRecord *> inside;
        for (qsizetype r = a; r <= b; ++r) {
            if (records[r]->time() >= from)
                inside.push_back(records[r]);
        }
        HistoryTripsStopsRow row;
        row.kind = kind;
        row.start = from;
        row.end = to;
        // inside holds at least records[b], whose time is later than from, so there is a first
        // element.
        row.record = inside.front();
        if (kind == HistoryTripsStopsKind::drive) {
            // Sums the hops between the records left after the clip, so distance already given to
            // an earlier trip's drive is not added again.
            double km = 0;
            for (size_t r = 1; r < inside.size(); ++r)
                km += distanceKm(*inside[r - 1], *inside[r]);
            row.distanceKm = km;
            row.trip = m_history.tripForWindow(from, to);
        } else {
            AssetActivityLocation place;
            place.label = u"Stop"_s;
            double latitude = 0, longitude = 0;
            // The place is the mean of the whole run, including records before the clip, so
            // clipping shortens the stop without moving it. The first record with a usable address
            // names it.
            for (qsizetype r = a; r <= b; ++r) {
                latitude += *records[r]->latitude();
                longitude += *records[r]->longitude();
                if (!place.address)
                    place.address = historyRecordedAddress(records[r]->address());
            }
            place.latitude = latitude / double(b - a + 1);
            place.longitude = longitude / double(b - a + 1);
            row.locations = {place};
        }
        m_rows.append(std::move(row));
    };

    // k is the first record not yet used. With ten records and a run from 3 to 6, this gives a
    // drive 0-2, a stop 3-6 and a drive 7-9. A run that starts at record 0 yields an empty drive,
    // which stretch drops.
    qsizetype k = 0;
    for (const auto &[s, e] : runs) {
        stretch(HistoryTripsStopsKind::drive, k, s == 0 ? s : s - 1);
        stretch(HistoryTripsStopsKind::stop, s, e);
        k = e + 1;
    }
    if (k <= n - 1)
        stretch(HistoryTripsStopsKind::drive, k, n - 1);
}

QList<HistoryTripsStopsRow> HistoryTripsStopsReport::rowsFor(bool stopsOnly) const
{
    if (!stopsOnly)
        return m_rows;
    QList<HistoryTripsStopsRow> rows;
    for (const HistoryTripsStopsRow &row : m_rows) {
        if (row.kind == HistoryTripsStopsKind::stop || row.kind == HistoryTripsStopsKind::parked)
            rows.append(row);
    }
    return rows;
}

// Counts the same two kinds that rowsFor(true) keeps, so the figure matches the filtered list.
int HistoryTripsStopsReport::stopCount() const
{
    return int(std::ranges::count_if(m_rows, [](const HistoryTripsStopsRow &row) {
        return row.kind == HistoryTripsStopsKind::stop || row.kind == HistoryTripsStopsKind::parked;
    }));
}

// Stretches are clipped where trips overlap, so adding them up counts no moment twice.
std::chrono::microseconds HistoryTripsStopsReport::total(HistoryTripsStopsKind kind) const
{
    std::chrono::microseconds sum {0};
    for (const HistoryTripsStopsRow &row : m_rows) {
        if (row.kind == kind)
            sum += row.duration();
    }
    return sum;
}

std::chrono::microseconds HistoryTripsStopsReport::stoppedEngineOn() const
{
    return total(HistoryTripsStopsKind::stop);
}

std::chrono::microseconds HistoryTripsStopsReport::stoppedEngineOff() const
{
    return total(HistoryTripsStopsKind::parked);
}

QJsonObject HistoryTripsStopsReport::summary() const
{
    return {{u"stop_count"_s, stopCount()},
            {u"stopped_engine_on"_s, historyTripsStopsDuration(stoppedEngineOn())},
            {u"stopped_engine_off"_s, historyTripsStopsDuration(stoppedEngineOff())},
            {u"total_stopped"_s, historyTripsStopsDuration(totalStopped())}};
}

QJsonArray HistoryTripsStopsReport::exportRows(const QHash<QString, QString> &resolved,
                                               bool kilometres, bool stopsOnly) const
{
    QJsonArray out;
    QString day;
    for (const HistoryTripsStopsRow &row : rowsFor(stopsOnly)) {
        const QString rowDay = HistoryRange::localTimeOf(row.start).date().toString(Qt::ISODate);
        // The day is compared with the previous row's alone, and a row that runs past midnight
        // stays under the day it started.
        if (out.isEmpty() || rowDay != day)
            out.append(QJsonObject {{u"type"_s, u"day"_s}, {u"label"_s, rowDay}});
        day = rowDay;
        const bool isTrip = row.kind == HistoryTripsStopsKind::trip;
        const QString first = row.locations.isEmpty()
            ? QString()
            : historyTripsStopsAddress(row.locations.front(), resolved);
        const QString last = isTrip && row.locations.size() >= 2
            ? historyTripsStopsAddress(row.locations.back(), resolved)
            : QString();
        // A copy, so converting to miles leaves the row in kilometres: 10 km is exported as 6.21.
        std::optional<double> distance = row.distanceKm;
        if (distance && !kilometres)
            *distance *= kMilesPerKilometre;
        // Trips fill the from and to columns and other kinds the single location. An unknown
        // distance is empty text and a null value, which keeps it apart from a measured 0.00.
        out.append(QJsonObject {
            {u"type"_s, u"activity"_s},
            {u"kind"_s, historyTripsStopsKindName(row.kind)},
            {u"activity"_s, row.label()},
            {u"location"_s, isTrip ? QString() : first},
            {u"location_from"_s, isTrip ? first : QString()},
            {u"location_to"_s, last},
            {u"start"_s, clockText(row.start)},
            {u"end"_s, clockText(row.end)},
            {u"duration"_s, historyTripsStopsDuration(row.duration())},
            {u"distance"_s, distance ? QString::number(*distance, 'f', 2) : QString()},
            {u"distance_value"_s, distance ? QJsonValue(*distance) : QJsonValue()},
        });
    }
    return out;
}

QString historyTripsStopsLocationKey(const AssetActivityLocation &location)
{
    // The position takes precedence even when there is an address. The prefix keeps keys made from
    // addresses apart from coordinate keys.
    if (location.hasPosition())
        return coordinates(location, u","_s);
    return u"address:"_s + location.address.value_or(QString()).trimmed();
}

QString historyTripsStopsDuration(std::chrono::microseconds duration)
{
    // Fractions are cut off, not rounded, and a negative duration shows as zero: 3725.9 s gives
    // 01:02:05.
    const long long seconds = std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString historyTripsStopsAddress(const AssetActivityLocation &location,
                                 const QHash<QString, QString> &resolved)
{
    // An address of nothing but spaces counts as none and lets the looked-up one through.
    const QString recorded = location.address.value_or(QString()).trimmed();
    if (!recorded.isEmpty())
        return recorded;
    const QString found = resolved.value(historyTripsStopsLocationKey(location)).trimmed();
    if (!found.isEmpty())
        return found;
    if (location.hasPosition())
        return coordinates(location, u", "_s);
    return {};
}
