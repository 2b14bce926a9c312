#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/history/records/asset_history.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

enum class HistoryTripsStopsKind { trip, drive, stop, parked };

// "trip", "drive", "stop", "parked".
QString historyTripsStopsKindName(HistoryTripsStopsKind kind);

struct HistoryTripsStopsRow
{
    HistoryTripsStopsKind kind = HistoryTripsStopsKind::trip;
    HistoryInstant start;
    HistoryInstant end;
    // Trips: start and finish; stops: "Stop"; parked: the finish of the trip
    // before the gap; drives: none.
    QList<AssetActivityLocation> locations;
    std::optional<double> distanceKm;
    // What selecting the row focuses; may be null.
    const AssetHistoryRecord *record = nullptr;
    // What selecting the row selects (trip and drive rows).
    std::optional<AssetHistoryTrip> trip;
    bool movementTrip = false;

    std::chrono::microseconds duration() const { return end - start; }
    // "Movement trip", "Ignition trip", "Driving", "Stop (engine on)",
    // "Parked (engine off)".
    QString label() const;
    // It has a trip, a record or a positioned place to focus.
    bool selectable() const;
};

// The trips and stops of a history's window: each trip followed by the
// driving and stopped stretches inside it, and a parked row for each gap
// between groups of overlapping trips. The server's trips once its "trips"
// section is ready, else the history's own summary trips. Immutable; the
// rows point into the history, which the report keeps.
class HistoryTripsStopsReport
{
public:
    HistoryTripsStopsReport(AssetHistory history, const std::optional<QJsonObject> &tripsSection);

    bool truncated() const { return m_truncated; }
    const QList<HistoryTripsStopsRow> &rows() const { return m_rows; }
    // Every row, or only the stop and parked rows.
    QList<HistoryTripsStopsRow> rowsFor(bool stopsOnly) const;
    int stopCount() const;
    std::chrono::microseconds stoppedEngineOn() const;
    std::chrono::microseconds stoppedEngineOff() const;
    std::chrono::microseconds totalStopped() const
    {
        return stoppedEngineOn() + stoppedEngineOff();
    }
    // "stop_count", "stopped_engine_on", "stopped_engine_off",
    // "total_stopped".
    QJsonObject summary() const;
    // The rows as the trips report export sends them, under a day row for
    // each local start date. `resolved` holds looked-up addresses by
    // historyTripsStopsLocationKey().
    QJsonArray exportRows(const QHash<QString, QString> &resolved, bool kilometres,
                          bool stopsOnly) const;

    const AssetHistory &history() const { return m_history; }

private:
    std::chrono::microseconds total(HistoryTripsStopsKind kind) const;
    void addActivities(HistoryInstant start, HistoryInstant end,
                       std::optional<HistoryInstant> clip);

    AssetHistory m_history;
    bool m_truncated = false;
    QList<HistoryTripsStopsRow> m_rows;
};

// "-33.86880,151.20930" for a positioned place, else "address:" and its
// trimmed address (empty without one).
QString historyTripsStopsLocationKey(const AssetActivityLocation &location);
// Hours (at least two digits), minutes and seconds: "100:05:07".
QString historyTripsStopsDuration(std::chrono::microseconds duration);
// The place as the report writes it: its address, a looked-up one, its
// coordinates ("-33.86880, 151.20930"), or empty.
QString historyTripsStopsAddress(const AssetActivityLocation &location,
                                 const QHash<QString, QString> &resolved);
