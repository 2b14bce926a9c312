#include "app/history/records/history_trip_stop_timeline.h"

#include "app/history/records/gauge_time.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Dated entries first by time, trips before stops at one time, then by their
// place in their own list.
bool timelineOrder(const HistoryTripStopEntry &a, const HistoryTripStopEntry &b)
{
    if (a.startTime.has_value() != b.startTime.has_value())
        return a.startTime.has_value();
    if (a.startTime && *a.startTime != *b.startTime)
        return *a.startTime < *b.startTime;
    if (a.isStop() != b.isStop())
        return !a.isStop();
    return a.index < b.index;
}

struct TripWindow
{
    HistoryInstant start;
    HistoryInstant end;
    int tripNumber;
    qsizetype entry;
};

struct Busy
{
    HistoryInstant start;
    HistoryInstant end;
};

} // namespace

HistoryTripStopSegment::HistoryTripStopSegment(AssetHistoryStop stop, int stopIndex, int partIndex,
                                               HistoryInstant startTime, HistoryInstant endTime,
                                               bool startedBeforeTrip, bool continuesAfterTrip)
    : m_stop(stop)
    , m_stopIndex(stopIndex)
    , m_partIndex(partIndex)
    , m_startTime(startTime)
    , m_endTime(endTime)
    , m_startedBeforeTrip(startedBeforeTrip)
    , m_continuesAfterTrip(continuesAfterTrip)
{ }

HistoryInstant HistoryTripStopSegment::originalStartTime() const
{
    return m_stop.records().front()->time();
}

HistoryInstant HistoryTripStopSegment::originalEndTime() const
{
    return m_stop.records().back()->time();
}

const AssetHistoryRecord *HistoryTripStopSegment::selectionRecord() const
{
    for (const AssetHistoryRecord *record : m_stop.records()) {
        if (record->hasPosition() && record->time() >= m_startTime && record->time() <= m_endTime)
            return record;
    }
    return nullptr;
}

HistoryTripStopTimeline::HistoryTripStopTimeline(std::optional<AssetHistory> history,
                                                 std::optional<QJsonObject> tripsSection)
    : m_history(std::move(history))
{
    const QJsonObject section = tripsSection.value_or(QJsonObject());
    m_serverReady = section.value(u"state") == QJsonValue(QStringLiteral("ready"));
    if (m_serverReady) {
        int index = 0;
        for (const QJsonValue &item : section.value(u"items").toArray()) {
            if (!item.isObject())
                continue;
            HistoryTripStopEntry entry;
            entry.index = index++;
            entry.summary = item.toObject();
            entry.startTime = historyParseTime(entry.summary->value(u"start"));
            m_entries.append(std::move(entry));
        }
    } else if (m_history) {
        int index = 0;
        for (const AssetHistoryTrip &trip : m_history->summaryTrips()) {
            HistoryTripStopEntry entry;
            entry.index = index++;
            entry.trip = trip;
            entry.startTime = trip.endTime() - trip.metrics().duration;
            m_entries.append(std::move(entry));
        }
    }
    if (m_history) {
        int index = 0;
        for (const AssetHistoryStop &stop : m_history->stops()) {
            HistoryTripStopEntry entry;
            entry.index = index++;
            entry.stop = stop;
            entry.startTime = stop.records().front()->time();
            m_entries.append(std::move(entry));
        }
    }
    std::stable_sort(m_entries.begin(), m_entries.end(), timelineOrder);
    int tripNumber = 0;
    for (HistoryTripStopEntry &entry : m_entries) {
        if (!entry.isStop())
            entry.tripNumber = ++tripNumber;
    }
}

const QList<HistoryTripStopEntry> &HistoryTripStopTimeline::groupedEntries() const
{
    if (m_grouped)
        return *m_grouped;
    QList<HistoryTripStopEntry> grouped;
    std::vector<TripWindow> windows;
    for (const HistoryTripStopEntry &entry : m_entries) {
        if (entry.isStop())
            continue;
        const qsizetype at = grouped.size();
        grouped.append(entry);
        std::optional<HistoryInstant> start;
        std::optional<HistoryInstant> end;
        if (entry.summary) {
            start = historyParseTime(entry.summary->value(u"start"));
            end = historyParseTime(entry.summary->value(u"end"));
        } else {
            start = entry.trip->startTime();
            end = entry.trip->endTime();
        }
        if (start && end && *start < *end)
            windows.push_back({*start, *end, entry.tripNumber, at});
    }
    std::sort(windows.begin(), windows.end(), [](const TripWindow &a, const TripWindow &b) {
        return a.start != b.start ? a.start < b.start : a.tripNumber < b.tripNumber;
    });
    std::vector<Busy> busy;
    for (const TripWindow &window : windows) {
        if (!busy.empty() && window.start <= busy.back().end)
            busy.back().end = std::max(busy.back().end, window.end);
        else
            busy.push_back({window.start, window.end});
    }

    for (const HistoryTripStopEntry &entry : m_entries) {
        if (!entry.isStop())
            continue;
        const AssetHistoryStop &stop = *entry.stop;
        const HistoryInstant first = stop.records().front()->time();
        const HistoryInstant last = stop.records().back()->time();
        if (!(first < last))
            continue;
        for (const TripWindow &window : windows) {
            if (window.start >= last)
                break;
            if (window.end <= first)
                continue;
            grouped[window.entry].segments.append(HistoryTripStopSegment(
                stop, entry.index, 0, std::max(first, window.start), std::min(last, window.end),
                first<window.start, last> window.end));
        }
        int partIndex = 0;
        const auto emit = [&](HistoryInstant from, HistoryInstant to) {
            if (!(to > from))
                return;
            HistoryTripStopEntry part;
            part.startTime = from;
            part.index = entry.index;
            part.stop = stop;
            part.standalone
                = HistoryTripStopSegment(stop, entry.index, partIndex++, from, to, false, false);
            grouped.append(std::move(part));
        };
        HistoryInstant cursor = first;
        bool reached = false;
        for (const Busy &interval : busy) {
            if (interval.start >= last)
                break;
            if (interval.end <= cursor)
                continue;
            if (cursor < interval.start)
                emit(cursor, interval.start);
            cursor = std::min(interval.end, last);
            if (cursor >= last) {
                reached = true;
                break;
            }
        }
        if (!reached)
            emit(cursor, last);
    }
    std::stable_sort(grouped.begin(), grouped.end(), timelineOrder);
    m_grouped = std::move(grouped);
    return *m_grouped;
}
