#pragma once

#include "app/platform_data/asset_history_window.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One device report of an asset's history.
class AssetHistoryRecord
{
public:
    AssetHistoryRecord(HistoryInstant recordTime, std::optional<double> latitude,
                       std::optional<double> longitude, QJsonObject properties)
        : m_recordTime(recordTime)
        , m_latitude(latitude)
        , m_longitude(longitude)
        , m_properties(std::move(properties))
    { }

    // UTC, to the microsecond.
    HistoryInstant recordTime() const { return m_recordTime; }
    std::optional<double> latitude() const { return m_latitude; }
    std::optional<double> longitude() const { return m_longitude; }
    // The report's fields as the platform sent them ("fix_status", "speed", ...).
    const QJsonObject &properties() const { return m_properties; }

    // Both coordinates present and on the globe, and not the 0,0 that
    // trackers report before their first fix.
    bool hasPosition() const;

private:
    HistoryInstant m_recordTime;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    QJsonObject m_properties;
};

// An asset's location history over one window.
class AssetHistory
{
public:
    // The reply of "/map-view/trips/", read in one pass: {"records":
    // [{"record_time": ISO-8601 with a zone, "latitude" and "longitude":
    // numbers or null, "properties": {...}}, ...]}. A body that is not one
    // strict JSON object throws LiveMapException "The platform returned
    // unexpected map data."; one of another shape throws
    // LiveMapFormatException "Unexpected asset history data.", "Unexpected
    // asset history record.", "Missing asset history properties." or
    // "Invalid asset history timestamp.".
    static AssetHistory fromJson(const QByteArray &reply);

    // By record time, earlier first; reports of the same time keep the
    // platform's order.
    const QList<AssetHistoryRecord> &records() const { return m_records; }

private:
    explicit AssetHistory(QList<AssetHistoryRecord> records)
        : m_records(std::move(records))
    { }

    QList<AssetHistoryRecord> m_records;
};
