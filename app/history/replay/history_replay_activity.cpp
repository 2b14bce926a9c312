/*
 * Builds the coloured activity bands of a history and answers which activity holds at an instant.
 * Control runs through fromHistory(): it takes trips from the analysis or, failing that, from the
 * history, clips and sorts them, derives the gaps between them and the halts inside them, and
 * hands all of these to sweep(), which flattens the overlaps into adjoining bands. The helpers
 * work on plain microsecond counts and turn them back into instants when bands are made. The order
 * matters: gaps and halts are derived from trips already clipped and sorted.
 */
#include "app/history/replay/history_replay_activity.h"

#include "app/history/records/gauge_time.h"
#include "app/history/replay/history_record_search.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

namespace {

using Micros = qint64;
using Type = HistoryReplayActivityType;

// Trips, gaps between trips and halts all take this form, so sweep() can treat them alike and rank
// them by `type` alone.
struct Interval
{
    Micros start = 0;
    Micros end = 0;
    Type type = Type::unknown;
};

// One edge of an interval: `step` is +1 where it opens and -1 where it closes, so that summing the
// steps in time order counts the open intervals of a type.
struct Change
{
    Micros at = 0;
    Type type = Type::unknown;
    int step = 0;
};

Micros microsOf(HistoryInstant instant)
{
    return instant.time_since_epoch().count();
}

HistoryInstant instantOfMicros(Micros value)
{
    return HistoryInstant(std::chrono::microseconds(value));
}

// The platform's own trips, when its "trips" section is ready, complete and
// every item readable; one unreadable item discards them all.
std::optional<std::vector<Interval>> reportTrips(const QJsonObject &analysis)
{
    const QJsonValue section = analysis.value(QLatin1StringView("trips"));
    if (!section.isObject())
        return std::nullopt;
    const QJsonObject trips = section.toObject();
    // A missing or non-text state reads as an empty string and so counts as not ready. Only a
    // literal true marks the section as truncated.
    if (trips.value(QLatin1StringView("state")).toString() != u"ready"
        || trips.value(QLatin1StringView("truncated")) == QJsonValue(true))
        return std::nullopt;
    const QJsonValue itemsValue = trips.value(QLatin1StringView("items"));
    if (!itemsValue.isArray())
        return std::nullopt;
    const QJsonArray items = itemsValue.toArray();
    const QJsonValue total = trips.value(QLatin1StringView("total_items"));
    // A stated total that differs from the number of items means the list is partial, for example
    // 12 stated and 10 listed. A total that is absent or not a number is not held against the
    // section.
    if (total.isDouble() && total.toDouble() != static_cast<double>(items.size()))
        return std::nullopt;
    std::vector<Interval> intervals;
    intervals.reserve(static_cast<std::size_t>(items.size()));
    for (const QJsonValue &itemValue : items) {
        if (!itemValue.isObject())
            return std::nullopt;
        const QJsonObject item = itemValue.toObject();
        const std::optional<HistoryInstant> start
            = historyParseTime(item.value(QLatin1StringView("start")));
        const std::optional<HistoryInstant> end
            = historyParseTime(item.value(QLatin1StringView("end")));
        // An item of no length or running backwards counts as unreadable too, so each interval
        // returned has start before end.
        if (!start || !end || !(*start < *end))
            return std::nullopt;
        const QString type = item.value(QLatin1StringView("type")).toString();
        if (type != u"ignition" && type != u"movement")
            return std::nullopt;
        intervals.push_back({microsOf(*start), microsOf(*end),
                             type == u"movement" ? Type::movement : Type::ignition});
    }
    // This may be an empty list, which is still an answer: the caller then falls back on nothing
    // and the whole timeline becomes one `unknown` band.
    return intervals;
}

// The history's own ignition and movement trips, each ending at its end and
// lasting its measured duration, which for an ignition trip may come from the
// device's clock or run hours rather than from its records.
std::vector<Interval> localTrips(const AssetHistory &history)
{
    std::vector<Interval> intervals;
    for (const AssetHistoryTrip &trip : history.summaryTrips()) {
        const Micros duration = trip.metrics().duration.count();
        if (duration <= 0)
            continue;
        // The start is counted back from the end, so it need not fall on a record and may even lie
        // before the first one; clipped() cuts that off.
        const Micros end = microsOf(trip.endTime());
        intervals.push_back(
            {end - duration, end,
             trip.type() == AssetHistoryTripType::movement ? Type::movement : Type::ignition});
    }
    return intervals;
}

// Cuts the trips to the timeline and sorts them by start, the order that addStoppedGaps() relies
// on.
std::vector<Interval> clipped(std::vector<Interval> trips, Micros start, Micros end)
{
    // Trips wholly outside go first, because clamping one would leave its start after its end. A
    // trip that only touches a bound goes as well: it would have no length.
    std::erase_if(trips,
                  [&](const Interval &trip) { return trip.end <= start || trip.start >= end; });
    for (Interval &trip : trips) {
        trip.start = std::max(trip.start, start);
        trip.end = std::min(trip.end, end);
    }
    std::stable_sort(trips.begin(), trips.end(),
                     [](const Interval &a, const Interval &b) { return a.start < b.start; });
    return trips;
}

// Time between trips; nothing before the first trip or after the last.
void addStoppedGaps(const std::vector<Interval> &trips, std::vector<Interval> &out)
{
    // The greatest end so far, not the previous trip's end, because trips may overlap or nest.
    // With trips 0-10, 2-4 and 12-15 the gap is 10-12; measured from the previous trip it would
    // wrongly be 4-12.
    std::optional<Micros> greatestEnd;
    for (const Interval &trip : trips) {
        if (greatestEnd && trip.start > *greatestEnd)
            out.push_back({*greatestEnd, trip.start, Type::stopped});
        greatestEnd = std::max(greatestEnd.value_or(trip.end), trip.end);
    }
}

// Halts within each trip by the history's stop rule, anchored at a record
// and kept while later records stay within the radius of it.
void addStopsWithinTrips(const AssetHistory &history, const std::vector<Interval> &trips,
                         std::vector<Interval> &out)
{
    const auto &positioned = history.positionedRecords();
    const AssetHistoryIdleSettings &rule = history.idleSettings();
    const double radiusM = rule.radiusM;
    // Minutes to microseconds: a rule of 5 minutes gives 300,000,000.
    const Micros leastDuration = std::llround(rule.minMinutes * 60'000'000.0);
    const auto timeOf
        = [&](qsizetype i) { return microsOf(historyRecordAt(positioned, i).time()); };
    // Trips with the same bounds, such as an ignition and a movement trip over one span, would
    // yield the same halts, so each span is scanned once.
    std::set<std::pair<Micros, Micros>> scanned;
    for (const Interval &trip : trips) {
        if (!scanned.insert({trip.start, trip.end}).second)
            continue;
        // Indices k up to but not including n are the positioned records inside the trip, both of
        // its ends included.
        qsizetype k = historyFirstRecordAtOrAfter(positioned, instantOfMicros(trip.start));
        const qsizetype n = historyFirstRecordAfter(positioned, instantOfMicros(trip.end));
        while (k < n - 1) {
            // The time left after k only shrinks as k grows, so once it is too short no later
            // anchor can give a halt either.
            if (timeOf(n - 1) - timeOf(k) < leastDuration)
                break;
            const AssetHistoryRecord &anchor = historyRecordAt(positioned, k);
            // Moves l to the first record outside the radius, or to n; the candidate halt then
            // runs from k to l - 1. Distances are taken from the anchor, not from record to
            // record, so a slow drift still ends the halt.
            qsizetype l = k + 1;
            while (l < n
                   && historyDistanceKm(anchor, historyRecordAt(positioned, l)) * 1000 <= radiusM)
                ++l;
            // Requires a second record besides the anchor, so a lone report is no halt even under
            // a rule of zero minutes.
            if (l - 1 > k && timeOf(l - 1) - timeOf(k) >= leastDuration) {
                out.push_back({timeOf(k), timeOf(l - 1), Type::stop});
                // The next search begins at the record that left the radius, which keeps the halts
                // of one trip from overlapping.
                k = l;
            } else {
                // Only the anchor is given up, not the records up to l: a halt may begin at one of
                // them, as when an asset rolls to a standstill.
                ++k;
            }
        }
    }
}

// Picks the first type in the list with an open interval, so the list's order is the precedence.
// `open` is indexed by the enum's value and needs one slot for each enumerator; a new type means
// enlarging the array here and in sweep().
Type typeOf(const std::array<int, 5> &open)
{
    for (const Type type : {Type::stop, Type::stopped, Type::movement, Type::ignition}) {
        if (open[static_cast<std::size_t>(type)] > 0)
            return type;
    }
    return Type::unknown;
}

// Between two breakpoints the most telling open interval names the band:
// a stop over the gap between trips over a movement over an ignition trip.
std::vector<HistoryReplayBand> sweep(const std::vector<Interval> &intervals, Micros start,
                                     Micros end)
{
    std::vector<Change> changes;
    changes.reserve(intervals.size() * 2);
    // The timeline's own ends are breakpoints too, so time before the first interval and after the
    // last still gets an `unknown` band. The intervals must lie within start and end, or bands
    // would reach past them.
    std::vector<Micros> breakpoints {start, end};
    breakpoints.reserve(intervals.size() * 2 + 2);
    for (const Interval &interval : intervals) {
        changes.push_back({interval.start, interval.type, +1});
        changes.push_back({interval.end, interval.type, -1});
        breakpoints.push_back(interval.start);
        breakpoints.push_back(interval.end);
    }
    // The order among changes at one instant does not matter, since all of them are applied before
    // the counts are next read.
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.at < b.at; });
    std::sort(breakpoints.begin(), breakpoints.end());
    breakpoints.erase(std::unique(breakpoints.begin(), breakpoints.end()), breakpoints.end());

    std::vector<HistoryReplayBand> bands;
    std::array<int, 5> open {};
    auto change = changes.cbegin();
    for (std::size_t i = 0; i < breakpoints.size(); ++i) {
        if (i > 0) {
            // The counts still describe the stretch that ends at this breakpoint, which is why the
            // band is made before this breakpoint's changes are applied. With a timeline of 0-100,
            // a movement trip 10-60 and a stop 20-30, the bands are unknown 0-10, movement 10-20,
            // stop 20-30, movement 30-60 and unknown 60-100.
            const Type type = typeOf(open);
            // Extending the last band when the type repeats keeps neighbours of different types,
            // for example where two overlapping movement trips add breakpoints but change nothing.
            if (!bands.empty() && bands.back().type == type)
                bands.back().end = instantOfMicros(breakpoints[i]);
            else
                bands.push_back(
                    {instantOfMicros(breakpoints[i - 1]), instantOfMicros(breakpoints[i]), type});
        }
        for (; change != changes.cend() && change->at == breakpoints[i]; ++change)
            open[static_cast<std::size_t>(change->type)] += change->step;
    }
    return bands;
}

} // namespace

QString historyReplayActivityLabel(HistoryReplayActivityType type)
{
    // There is no default case, so a type added to the enum gets the wording of `unknown` until it
    // has a case of its own.
    switch (type) {
    case Type::ignition:
        return QStringLiteral("Ignition trip");
    case Type::movement:
        return QStringLiteral("Movement trip");
    case Type::stopped:
        return QStringLiteral("Stopped between trips");
    case Type::stop:
        return QStringLiteral("Stop within trip");
    case Type::unknown:
        break;
    }
    return QStringLiteral("No known activity");
}

QRgb historyReplayActivityColour(HistoryReplayActivityType type)
{
    switch (type) {
    case Type::ignition:
        return 0xFF22C55E;
    case Type::movement:
        return 0xFF3B82F6;
    case Type::stopped:
        return 0xFFFCA5A5;
    case Type::stop:
        return 0xFFB91C1C;
    case Type::unknown:
        break;
    }
    return 0xFF374151;
}

// Holds an empty vector rather than a null pointer, because bands() and activityAt() dereference
// it without a check.
HistoryReplayTimeline::HistoryReplayTimeline()
    : m_bands(std::make_shared<const std::vector<HistoryReplayBand>>())
{ }

HistoryReplayTimeline::HistoryReplayTimeline(std::optional<HistoryInstant> start,
                                             std::optional<HistoryInstant> end,
                                             std::vector<HistoryReplayBand> bands)
    : m_start(start)
    , m_end(end)
    , m_bands(std::make_shared<const std::vector<HistoryReplayBand>>(std::move(bands)))
{ }

HistoryReplayTimeline HistoryReplayTimeline::fromHistory(const AssetHistory &history,
                                                         const QJsonObject &analysis)
{
    const std::vector<AssetHistoryRecord> &records = history.records();
    if (records.empty())
        return {};
    const HistoryInstant first = records.front().time();
    const HistoryInstant last = records.back().time();
    // With a single record, or all records at one time, there is no length to paint: the timeline
    // keeps its start and end but has no bands.
    if (!(first < last))
        return HistoryReplayTimeline(first, last, {});
    const Micros start = microsOf(first);
    const Micros end = microsOf(last);
    std::optional<std::vector<Interval>> fromReport = reportTrips(analysis);
    const std::vector<Interval> trips
        = clipped(fromReport ? std::move(*fromReport) : localTrips(history), start, end);
    // A copy, so that the gaps and halts added below are not themselves taken for trips: both
    // helpers read `trips` and append to `intervals`.
    std::vector<Interval> intervals = trips;
    addStoppedGaps(trips, intervals);
    addStopsWithinTrips(history, trips, intervals);
    return HistoryReplayTimeline(first, last, sweep(intervals, start, end));
}

HistoryReplayActivityType HistoryReplayTimeline::activityAt(HistoryInstant instant) const
{
    const std::vector<HistoryReplayBand> &bands = *m_bands;
    if (!m_start || !m_end || instant < *m_start || instant > *m_end || bands.empty())
        return Type::unknown;
    // No band ends after the very end, so the search below would find nothing there.
    if (instant == *m_end)
        return bands.back().type;
    // Finds the first band whose end lies after the instant, so a shared boundary belongs to the
    // later band: with bands 0-10 and 10-20, instant 10 falls in the second.
    const auto band = std::upper_bound(
        bands.begin(), bands.end(), instant,
        [](HistoryInstant at, const HistoryReplayBand &candidate) { return at < candidate.end; });
    return band == bands.end() ? Type::unknown : band->type;
}
