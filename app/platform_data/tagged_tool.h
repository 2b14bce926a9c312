#pragma once

#include "app/platform_data/map_position.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A platform object id carried by tag records: a JSON integer or string of one
// to ten decimal digits without a leading zero, at most 2^31 - 1. Its text,
// or nullopt for anything else.
std::optional<QString> beaconObjectId(const QJsonValue &value);

// One receiver's sighting of a Bluetooth tag.
class ToolReader
{
public:
    // Nullopt when a field has a kind the platform never sends ("rssi_dbm"
    // that is neither a number nor null).
    static std::optional<ToolReader> fromJson(const QJsonObject &json);

    // The receiver's asset id (beaconObjectId of "asset_id").
    const std::optional<QString> &assetId() const { return m_assetId; }
    // "name", else "reader_name", else "Unknown receiver".
    const QString &name() const { return m_name; }
    const std::optional<QDateTime> &observedAt() const { return m_observedAt; }
    // Received signal strength in dBm, truncated toward zero.
    const std::optional<int> &rssiDbm() const { return m_rssiDbm; }

private:
    std::optional<QString> m_assetId;
    QString m_name;
    std::optional<QDateTime> m_observedAt;
    std::optional<int> m_rssiDbm;
};

// A Bluetooth tag fixed to a tool or to an asset without a tracker.
class TaggedTool
{
public:
    // Nullopt when a field has a kind the platform never sends ("name" that
    // is not a string, "readers" that is neither a list nor null, "position"
    // that is neither an object nor null, or such a reading).
    static std::optional<TaggedTool> fromJson(const QJsonObject &json);

    // The position rule of tag records: an object whose "latitude" and
    // "longitude" are finite JSON numbers within ±90 and ±180.
    static std::optional<MapPosition> positionOf(const QJsonValue &value);

    // Text form of "id"; callers have checked it with beaconObjectId().
    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const std::optional<QString> &assetId() const { return m_assetId; }
    const QList<ToolReader> &readers() const { return m_readers; }
    // Where the tag was last heard, and when.
    const std::optional<MapPosition> &position() const { return m_position; }
    const std::optional<QDateTime> &observedAt() const { return m_observedAt; }
    const QJsonObject &json() const { return m_json; }

private:
    QJsonObject m_json;
    QString m_id;
    QString m_name;
    std::optional<QString> m_assetId;
    QList<ToolReader> m_readers;
    std::optional<MapPosition> m_position;
    std::optional<QDateTime> m_observedAt;
};
