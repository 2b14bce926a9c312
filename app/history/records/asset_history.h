#pragma once

#include "app/history/records/asset_history_items.h"
#include "app/history/records/asset_history_record.h"
#include "app/history/records/asset_history_trip.h"
#include "app/history/records/asset_history_window.h"

#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// A reply that is not one strict JSON object (UTF-8, nested at most 1,024
// levels deep).
class AssetHistoryJsonException : public AppException
{
public:
    using AppException::AppException;
};

// A JSON reply of the wrong shape: "Unexpected asset history data.",
// "Unexpected asset history record.", "Missing asset history properties." or
// "Invalid asset history timestamp.".
class AssetHistoryFormatException : public AppException
{
public:
    using AppException::AppException;
};

// The location history of one asset over one window, read from one reply and
// frozen: a shared handle, cheap to copy; copies are the same history.
// Records, trips, stops and lists are computed once and live as long as any
// copy of the history does.
class AssetHistory
{
public:
    // The reply of "/map-view/trips/": {"data": {"device_records_geojson":
    // FeatureCollection or [], "canbus_records", "operator_events",
    // "idle_settings", "logbook"}}. The records point into `reply`, which the
    // history keeps. Throws AssetHistoryJsonException or
    // AssetHistoryFormatException; one bad feature refuses the reply, bad
    // CAN records, operator events and logbook trips are dropped.
    static AssetHistory fromJson(const QByteArray &reply);

    // A history of records made on their own, for callers that have no
    // reply. Records are put in stable time order.
    explicit AssetHistory(std::vector<AssetHistoryRecord> records,
                          std::vector<AssetHistoryCanRecord> canRecords = {},
                          AssetHistoryIdleSettings idleSettings = {},
                          AssetHistoryLogbook logbook = {},
                          std::vector<AssetHistoryOperatorEvent> operatorEvents = {});

    // In stable time order (equal times keep the platform's order).
    const std::vector<AssetHistoryRecord> &records() const;
    const std::vector<const AssetHistoryRecord *> &positionedRecords() const;
    // Combined trips over the positioned records.
    const std::vector<AssetHistoryTrip> &trips() const;
    // Ignition and movement trips, by start time.
    const std::vector<AssetHistoryTrip> &summaryTrips() const;
    const std::vector<AssetHistoryStop> &stops() const;
    const std::vector<AssetHistoryCanRecord> &canRecords() const;
    const std::vector<AssetHistoryOperatorEvent> &operatorEvents() const;
    const AssetHistoryIdleSettings &idleSettings() const;
    const AssetHistoryLogbook &logbook() const;

    // The records from `start` to `end` (inclusive) as one trip whose times
    // are the interval's; nothing when end is before start or no record
    // lies inside. The trip keeps this history alive.
    std::optional<AssetHistoryTrip> tripForWindow(HistoryInstant start, HistoryInstant end,
                                                  AssetHistoryTripType type
                                                  = AssetHistoryTripType::combined) const;
    // The sign-in in force at `moment` (at most 12 h old).
    std::optional<AssetHistoryOperatorEvent> operatorAt(HistoryInstant moment) const;
    // A server trip summary's "operator", else the sign-in at its "start".
    std::optional<AssetHistoryOperatorEvent> operatorForSummary(const QJsonObject &summary) const;

    // Every distinct key path of the records' properties, in the order
    // first met: each key, and inside an object each of its keys, down to
    // `maxDepth` keys (arrays are not entered).
    std::vector<QStringList> propertyPaths(int maxDepth) const;

    // The position of `record` in records(), or -1 for a record of another
    // history.
    qsizetype indexOf(const AssetHistoryRecord *record) const;
    // The same history (copies share one).
    bool sameAs(const AssetHistory &other) const { return m_data == other.m_data; }

private:
    struct Data;
    explicit AssetHistory(std::shared_ptr<Data> data);
    static void derive(Data &data);

    std::shared_ptr<const Data> m_data;
};
