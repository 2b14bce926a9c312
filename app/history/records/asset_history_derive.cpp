// What a history derives from its records once, when it is made, and the
// questions other screens ask of it.
#include "app/history/records/asset_history.h"

#include "app/history/records/asset_history_data_p.h"

#include "app/history/records/gauge_time.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono;

using Records = std::vector<const AssetHistoryRecord *>;

// Runs of positioned records with ignition or movement on; a run of one is
// dropped.
std::vector<AssetHistoryTrip> extractTrips(const Records &positioned)
{
    std::vector<AssetHistoryTrip> trips;
    // First index of the run being collected. It never passes i, so end - runStart cannot wrap
    // below zero.
    std::size_t runStart = 0;
    const auto close = [&](std::size_t end) {
        // Consecutive off records close empty runs here, and the length test drops those along
        // with runs of one. With on, on, off, on, the off at index 2 closes records 0 and 1 as a
        // trip; the last run holds only index 3 and is dropped.
        if (end - runStart >= 2)
            trips.emplace_back(
                AssetHistoryTrip::Records(positioned).subspan(runStart, end - runStart),
                AssetHistoryTripType::combined);
    };
    for (std::size_t i = 0; i < positioned.size(); ++i) {
        if (positioned[i]->ignition() || positioned[i]->movement())
            continue;
        close(i);
        runStart = i + 1;
    }
    close(positioned.size());
    return trips;
}

// The trips of one flag: reports within 5 s of a group's first report with
// the same flag value are one report, represented by the first that carries
// one of the flag's change codes.
void flagTrips(const std::vector<AssetHistoryRecord> &records, AssetHistoryTripType type,
               std::vector<AssetHistoryTrip> &trips)
{
    const bool ignition = type == AssetHistoryTripType::ignition;
    const QString on = ignition ? QStringLiteral("1") : QStringLiteral("16");
    const QString off = ignition ? QStringLiteral("3") : QStringLiteral("20");
    const auto flagOf = [ignition](const AssetHistoryRecord &record) {
        return ignition ? record.ignition() : record.movement();
    };
    const auto isChange = [&](const AssetHistoryRecord &record) {
        return record.hasEventReason(on) || record.hasEventReason(off);
    };
    constexpr microseconds kGroupSpan = seconds(5);
    Records run;
    std::size_t i = 0;
    while (i < records.size()) {
        const AssetHistoryRecord &first = records[i];
        const bool flag = flagOf(first);
        const AssetHistoryRecord *representative = isChange(first) ? &first : nullptr;
        std::size_t j = i + 1;
        for (; j < records.size(); ++j) {
            const AssetHistoryRecord &next = records[j];
            // The span counts from the group's first report, not from the one before: with equal
            // flags at 0, 4 and 6 s, the first two form a group and the third starts another. This
            // needs records in time order.
            if (flagOf(next) != flag || next.time() - first.time() > kGroupSpan)
                break;
            if (!representative && isChange(next))
                representative = &next;
        }
        if (!representative)
            representative = &first;
        i = j;
        if (flag) {
            // Each group adds one record, and unlike in extractTrips() a run of one still becomes
            // a trip.
            run.push_back(representative);
        } else if (!run.empty()) {
            // The off group's representative ends the trip as a separate argument and is not among
            // the run's records.
            trips.emplace_back(std::move(run), type, representative);
            run = {};
        }
    }
    if (!run.empty())
        trips.emplace_back(std::move(run), type);
}

std::vector<AssetHistoryTrip> extractSummaryTrips(const std::vector<AssetHistoryRecord> &records)
{
    std::vector<AssetHistoryTrip> trips;
    flagTrips(records, AssetHistoryTripType::ignition, trips);
    flagTrips(records, AssetHistoryTripType::movement, trips);
    // Stable, so that an ignition trip stays before a movement trip that starts at the same
    // moment.
    std::stable_sort(trips.begin(), trips.end(),
                     [](const AssetHistoryTrip &a, const AssetHistoryTrip &b) {
                         return a.startTime() < b.startTime();
                     });
    return trips;
}

// Positions prepared once for the stop search's many distance tests.
struct Point
{
    double latitude;
    double longitude;
    double cosLatitude;
};

constexpr double kEarthDiameterM = 12'742'000;

double distanceMetres(const Point &a, const Point &b)
{
    const double sinLat = std::sin((b.latitude - a.latitude) / 2);
    const double sinLon = std::sin((b.longitude - a.longitude) / 2);
    // Rounding can carry the sum just past 1, for which asin() has no result.
    const double h
        = std::clamp(sinLat * sinLat + a.cosLatitude * b.cosLatitude * sinLon * sinLon, 0.0, 1.0);
    return kEarthDiameterM * std::asin(std::sqrt(h));
}

// Whether two points lie within a radius, as distanceMetres() decides it.
// Most tests are far from the edge: x - x^3/6 <= sin(x) <= x bounds the
// haversine term without a sine, and only points within a hair of the
// radius are measured exactly.
class WithinRadius
{
public:
    explicit WithinRadius(double radius)
        : m_radius(radius)
    {
        // Beyond a few hundred kilometres the bounds lose their margin.
        m_bounded = radius > 0 && radius < 500'000;
        // Solves the haversine formula for its term at the radius, so that points can be compared
        // without a root or an arcsine. For 50 m, edge is about 3.92e-6 and its square 1.54e-11.
        // The factors around it leave a band for rounding, in which neither quick answer is given.
        const double edge = std::sin(radius / kEarthDiameterM);
        m_inside = edge * edge * (1 - 1e-9);
        m_outside = edge * edge * (1 + 1e-9);
    }

    bool operator()(const Point &a, const Point &b) const
    {
        const double halfLat = std::abs(b.latitude - a.latitude) / 2;
        const double halfLon = std::abs(b.longitude - a.longitude) / 2;
        // Longitudes either side of the 180th meridian differ by nearly a full turn though the
        // points may be close, and half of that lies beyond the range where the squared lower
        // bound holds. Such pairs go to the exact formula.
        if (m_bounded && halfLon < 1) {
            const double cosines = a.cosLatitude * b.cosLatitude;
            const double upper = halfLat * halfLat + cosines * halfLon * halfLon;
            if (upper <= m_inside)
                return true;
            const double lat = halfLat * (1 - halfLat * halfLat / 6);
            const double lon = halfLon * (1 - halfLon * halfLon / 6);
            if (lat * lat + cosines * lon * lon >= m_outside)
                return false;
        }
        return distanceMetres(a, b) <= m_radius;
    }

private:
    double m_radius;
    bool m_bounded = false;
    double m_inside = 0;
    double m_outside = 0;
};

// Runs that stay within the radius of their first record for at least the
// least duration.
std::vector<AssetHistoryStop> extractStops(const Records &positioned,
                                           const AssetHistoryIdleSettings &settings)
{
    std::vector<AssetHistoryStop> found;
    const std::size_t n = positioned.size();
    if (n < 2)
        return found;
    constexpr double kRadians = 3.14159265358979323846 / 180;
    std::vector<Point> points;
    points.reserve(n);
    for (const AssetHistoryRecord *record : positioned) {
        // Both optionals are read unchecked: the list must hold only records for which
        // hasPosition() is true, as derive() fills it.
        const double latitude = *record->latitude() * kRadians;
        points.push_back({latitude, *record->longitude() * kRadians, std::cos(latitude)});
    }
    const WithinRadius within(settings.radiusM);
    // Minutes to microseconds, rounded: 5 minutes become 300,000,000.
    const microseconds least(std::llround(settings.minMinutes * 60'000'000));
    std::size_t i = 0;
    while (i + 1 < n) {
        std::size_t j = i + 1;
        // Distance is taken from record i, not from the previous one, so a slow drift ends the run
        // once it leaves the first record's circle.
        while (j < n && within(points[i], points[j]))
            ++j;
        if (j - 1 > i && positioned[j - 1]->time() - positioned[i]->time() >= least) {
            found.emplace_back(AssetHistoryTrip::Records(positioned).subspan(i, j - i));
            i = j;
        } else {
            // A later first record may still begin a stop. With a 50 m radius and records at 0, 40
            // and 80 m along a line, the run from the first ends before 80 m, while the one from
            // the second includes it.
            ++i;
        }
    }
    return found;
}

} // namespace

void AssetHistory::derive(Data &data)
{
    std::vector<AssetHistoryRecord> &records = data.records;
    const auto byTime = [](const AssetHistoryRecord &a, const AssetHistoryRecord &b) {
        return a.time() < b.time();
    };
    // Must come before pointers are taken below: sorting moves records, and the lists derived from
    // them refer to their places. The stable sort keeps records of equal time in the order they
    // came.
    if (!std::is_sorted(records.begin(), records.end(), byTime))
        std::stable_sort(records.begin(), records.end(), byTime);
    data.positioned.reserve(records.size());
    for (const AssetHistoryRecord &record : records) {
        if (record.hasPosition())
            data.positioned.push_back(&record);
    }
    data.trips = extractTrips(data.positioned);
    data.summaryTrips = extractSummaryTrips(records);
    // Uses idleSettings, which must therefore be filled in before derive() runs.
    data.stops = extractStops(data.positioned, data.idleSettings);
}

std::optional<AssetHistoryTrip> AssetHistory::tripForWindow(HistoryInstant start,
                                                            HistoryInstant end,
                                                            AssetHistoryTripType type) const
{
    if (end < start)
        return std::nullopt;
    const std::vector<AssetHistoryRecord> &records = m_data->records;
    // Both ends belong to the window: a record exactly at start or at end is included. The binary
    // searches need the time order set by derive().
    const auto first = std::lower_bound(
        records.begin(), records.end(), start,
        [](const AssetHistoryRecord &record, HistoryInstant time) { return record.time() < time; });
    const auto last = std::upper_bound(
        first, records.end(), end,
        [](HistoryInstant time, const AssetHistoryRecord &record) { return time < record.time(); });
    if (first == last)
        return std::nullopt;
    std::vector<const AssetHistoryRecord *> inside;
    inside.reserve(std::size_t(last - first));
    for (auto it = first; it != last; ++it)
        inside.push_back(&*it);
    // m_data goes along because the pointers lead into its records.
    return AssetHistoryTrip(std::move(inside), type, nullptr, AssetHistoryWindow::range(start, end),
                            m_data);
}

std::optional<AssetHistoryOperatorEvent> AssetHistory::operatorAt(HistoryInstant moment) const
{
    constexpr hours kLongest {12};
    const AssetHistoryOperatorEvent *found = nullptr;
    for (const AssetHistoryOperatorEvent &event : m_data->operatorEvents) {
        if (!event.time)
            continue;
        // Ends the search at the first later sign-in, which needs operatorEvents in ascending time
        // order.
        if (*event.time > moment)
            break;
        if (moment - *event.time > kLongest)
            continue;
        // Of sign-ins at the same time, the first listed is kept.
        if (!found || *event.time > *found->time)
            found = &event;
    }
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<AssetHistoryOperatorEvent>
AssetHistory::operatorForSummary(const QJsonObject &summary) const
{
    // The key's presence decides: an "operator" that is null means no operator, and the sign-ins
    // are not consulted. Only a summary without the key is looked up by its start time.
    if (summary.contains(u"operator")) {
        const QJsonValue snapshot = summary.value(u"operator");
        return snapshot.isObject() ? AssetHistoryOperatorEvent::fromSnapshot(snapshot)
                                   : std::nullopt;
    }
    const std::optional<HistoryInstant> start = gaugeTime(summary.value(u"start"));
    return start ? operatorAt(*start) : std::nullopt;
}
