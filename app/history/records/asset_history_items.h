#pragma once

#include "app/history/records/asset_history_window.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

class AssetHistoryTrip;

// One CAN bus record of a history. Records read from a reply keep their JSON
// text and make raw() and fields() on first use (from any thread): a week
// holds thousands of them and most screens look at a few. The fuel levels
// the refuel index reads are read with the record.
class AssetHistoryCanRecord
{
public:
    // `key` is where the record was listed: its object key, or its array
    // index in decimal. Nothing for a record without a readable
    // "record_time" or that is not an object.
    static std::optional<AssetHistoryCanRecord> fromJson(const QJsonValue &json,
                                                         const QString &key);

    // "id" in text form, else the key it was listed under.
    const QString &id() const { return m_id; }
    HistoryInstant time() const { return m_time; }
    const QJsonObject &raw() const;
    // The decoded "fields" of "can_data_decoded" (an object, or JSON text
    // holding one); empty when there are none.
    const QJsonObject &fields() const;
    // {id: raw}, as the live gauges take a CAN report.
    QJsonObject asGaugePayload() const;
    // The numeric "value" of the decoded field `name`: a number, or a text
    // that starts with one ("45.5 L"), finite only.
    std::optional<double> fieldNumber(QStringView name) const;

    // The fields whose numbers are read with the record: the fuel levels.
    static constexpr int kFuelFieldCount = 6;
    static const QStringView kFuelFields[kFuelFieldCount];

private:
    friend struct AssetHistoryCanRecordReader;
    struct Json;

    QString m_id;
    HistoryInstant m_time;
    std::shared_ptr<const Json> m_json;
    std::optional<double> m_fuel[kFuelFieldCount];
};

// An operator sign-in.
struct AssetHistoryOperatorEvent
{
    // Absent only in a trip summary's operator.
    std::optional<HistoryInstant> time;
    QString name;
    // "prestart", "driverid", another text as sent, or empty.
    QString source;
    bool registered = false;
    // "prestart:15" or "driverid:15", matching the source.
    std::optional<QString> id;
    std::optional<QString> websiteUserId;
    std::optional<QString> prestartId;
    std::optional<QString> preStartStatus;
    std::optional<QString> sourceLabel;

    // An event of a history reply, whose name is HTML; nothing without a
    // readable "time" or for a value that is not an object.
    static std::optional<AssetHistoryOperatorEvent> fromJson(const QJsonValue &json);
    // The "operator" of a trip summary: its name as it stands, its time
    // optional; nothing unless a non-empty object with a non-blank "name".
    static std::optional<AssetHistoryOperatorEvent> fromSnapshot(const QJsonValue &json);

    // id, else the compact JSON of [source, time or null, name, registered,
    // websiteUserId or null].
    QString identity() const;
    bool matches(const AssetHistoryOperatorEvent &other) const;
};

// The stop rule: a stop stays within radiusM metres for at least minMinutes.
struct AssetHistoryIdleSettings
{
    double radiusM = 50;
    double minMinutes = 5;

    // Never fails: values that are not positive numbers keep the defaults.
    static AssetHistoryIdleSettings fromJson(const QJsonValue &json);
};

// A trip of the asset's logbook.
class AssetHistoryLogbookTrip
{
public:
    // Nothing unless "start" and "end" read as times and end is not before
    // start.
    static std::optional<AssetHistoryLogbookTrip> fromJson(const QJsonValue &json);

    const QJsonObject &raw() const { return m_raw; }
    HistoryInstant start() const { return m_start; }
    HistoryInstant end() const { return m_end; }
    std::optional<QString> id() const;
    bool needsAttention() const;
    std::optional<QString> purpose() const;
    std::optional<QString> classification() const;

private:
    QJsonObject m_raw;
    HistoryInstant m_start;
    HistoryInstant m_end;
};

struct AssetHistoryLogbook
{
    bool enrolled = false;
    std::vector<AssetHistoryLogbookTrip> trips;

    // Never fails.
    static AssetHistoryLogbook fromJson(const QJsonValue &json);
    // The logbook trip that overlaps `trip` most (within 90 s margins);
    // nothing when not enrolled or none overlaps. Points into trips.
    const AssetHistoryLogbookTrip *forTrip(const AssetHistoryTrip &trip) const;
};
