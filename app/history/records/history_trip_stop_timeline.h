#pragma once

#include "app/history/records/asset_history.h"

#include <QJsonObject>
#include <QList>

#include <memory>
#include <optional>

// The part of a stop that lies inside one trip, or between trips.
class HistoryTripStopSegment
{
public:
    const AssetHistoryStop &stop() const { return m_stop; }
    int stopIndex() const { return m_stopIndex; }
    int partIndex() const { return m_partIndex; }
    HistoryInstant startTime() const { return m_startTime; }
    HistoryInstant endTime() const { return m_endTime; }
    // Only for parts inside a trip.
    bool startedBeforeTrip() const { return m_startedBeforeTrip; }
    bool continuesAfterTrip() const { return m_continuesAfterTrip; }

    std::chrono::microseconds duration() const { return m_endTime - m_startTime; }
    HistoryInstant originalStartTime() const;
    HistoryInstant originalEndTime() const;
    bool continuesFromEarlier() const { return originalStartTime() < m_startTime; }
    bool continuesLater() const { return originalEndTime() > m_endTime; }
    bool isClipped() const { return continuesFromEarlier() || continuesLater(); }
    // The stop's first positioned record inside the segment's times.
    const AssetHistoryRecord *selectionRecord() const;

private:
    friend class HistoryTripStopTimeline;
    HistoryTripStopSegment(AssetHistoryStop stop, int stopIndex, int partIndex,
                           HistoryInstant startTime, HistoryInstant endTime, bool startedBeforeTrip,
                           bool continuesAfterTrip);

    AssetHistoryStop m_stop;
    int m_stopIndex = 0;
    int m_partIndex = 0;
    HistoryInstant m_startTime;
    HistoryInstant m_endTime;
    bool m_startedBeforeTrip = false;
    bool m_continuesAfterTrip = false;
};

// A trip (a server summary or a local summary trip) or a stop on the
// timeline. Exactly one of summary, trip and stop is set.
struct HistoryTripStopEntry
{
    std::optional<HistoryInstant> startTime;
    int index = 0;
    // 1, 2, ... for trips in timeline order; 0 for stops.
    int tripNumber = 0;
    std::optional<QJsonObject> summary;
    std::optional<AssetHistoryTrip> trip;
    std::optional<AssetHistoryStop> stop;
    // Grouped form only: a trip's stop parts inside its window.
    QList<HistoryTripStopSegment> segments;
    // Grouped form only: the part of the stop a stop entry stands for.
    std::optional<HistoryTripStopSegment> standalone;

    bool isStop() const { return stop.has_value(); }
};

// The trips and stops of a history in one chronological list: the server's
// trip summaries once the analysis "trips" section is ready, else the local
// summary trips.
class HistoryTripStopTimeline
{
public:
    HistoryTripStopTimeline(std::optional<AssetHistory> history,
                            std::optional<QJsonObject> tripsSection);

    bool serverReady() const { return m_serverReady; }
    const QList<HistoryTripStopEntry> &entries() const { return m_entries; }
    // Every stop cut into its parts inside trips (listed under the trips)
    // and between trips (entries of their own); computed on first use.
    const QList<HistoryTripStopEntry> &groupedEntries() const;

private:
    std::optional<AssetHistory> m_history;
    bool m_serverReady = false;
    QList<HistoryTripStopEntry> m_entries;
    mutable std::optional<QList<HistoryTripStopEntry>> m_grouped;
};
