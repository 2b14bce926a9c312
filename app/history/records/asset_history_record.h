#pragma once

#include "app/history/records/asset_history_window.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class AssetHistory;
struct AssetHistoryPropertyTable;
struct AssetHistoryRecordOwn;

// One device report of an asset's history. A record has identity, not value:
// it lives in its history (AssetHistory::records()) and is handed around by
// address, never copied. Its properties were read once, with the reply, into
// the history's table, and its texts point into the reply's text, which the
// history keeps; hold the history while holding its records.
class AssetHistoryRecord
{
public:
    // A record of its own, outside any reply: its properties are written as
    // compact JSON and read by the same rules as a reply's ("id",
    // "ignition_input_status", "speed", ...).
    AssetHistoryRecord(HistoryInstant time, std::optional<double> latitude,
                       std::optional<double> longitude, const QJsonObject &properties);

    AssetHistoryRecord(AssetHistoryRecord &&) = default;
    AssetHistoryRecord &operator=(AssetHistoryRecord &&) = default;
    AssetHistoryRecord(const AssetHistoryRecord &) = delete;
    AssetHistoryRecord &operator=(const AssetHistoryRecord &) = delete;

    // The text form of properties "id", else of the feature's "id".
    std::optional<QString> id() const;
    // UTC, to the microsecond.
    HistoryInstant time() const { return m_time; }
    std::optional<double> latitude() const { return flagged(HasLatitude, m_latitude); }
    std::optional<double> longitude() const { return flagged(HasLongitude, m_longitude); }
    // Set only by the JSON literal true.
    bool ignition() const { return m_flags & Ignition; }
    bool movement() const { return m_flags & Movement; }
    // km/h.
    std::optional<double> speed() const { return flagged(HasSpeed, m_speed); }
    std::optional<QString> eventReason() const { return textOf(m_eventReason); }
    // Whether eventReason() is `code`, without a copy.
    bool hasEventReason(QStringView code) const { return m_eventReason && *m_eventReason == code; }

    // Every property as sent (a repeated key as sent last), made from what
    // the reply's walk read: read a field through the getters below where
    // there is one, and one property through property().
    QJsonObject properties() const;
    // One property, or undefined; a nested object or array is made whole.
    QJsonValue property(QStringView key) const;

    // Both coordinates present, |latitude| <= 90, |longitude| <= 180 and not
    // both within 1e-10 of zero (trackers report 0,0 before their first fix).
    bool hasPosition() const { return m_flags & Positioned; }
    // Properties "record_time_device" read as a time, else time().
    HistoryInstant deviceTime() const;
    // Properties "heading" read as a number, in degrees.
    std::optional<double> heading() const { return flagged(HasHeading, m_heading); }
    // The label of eventReason(); empty without a code.
    QString eventLabel() const;
    // The first of properties "address", "formatted_address" and
    // "location_address" that is a text with non-blank content, trimmed.
    std::optional<QString> address() const { return textOf(m_address); }
    // The text form of properties "fix_status"; "null" when absent.
    QString fixStatusText() const;
    // Properties "idle_status" is the JSON literal true.
    bool idleStatus() const { return m_flags & Idle; }

private:
    friend class AssetHistory;
    friend struct AssetHistoryRecordReader;
    AssetHistoryRecord() = default;

    std::optional<double> flagged(quint8 flag, double value) const
    {
        return m_flags & flag ? std::optional(value) : std::nullopt;
    }
    static std::optional<QString> textOf(const QString *text)
    {
        return text ? std::optional(*text) : std::nullopt;
    }
    // A JSON token of the reply (the feature's "id" may stand outside the
    // properties).
    QByteArrayView tokenAt(quint32 offset, quint16 length) const;

    enum Flag : quint8 {
        Ignition = 1,
        Movement = 2,
        Idle = 4,
        Positioned = 8,
        HasLatitude = 16,
        HasLongitude = 32,
        HasSpeed = 64,
        HasHeading = 128,
    };

    // Kept small: a week of reports every 3 s is 200,000 records.
    HistoryInstant m_time;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_speed = 0;
    double m_heading = 0;
    // The history's (or m_own's) properties, this record's a run of them.
    const AssetHistoryPropertyTable *m_table = nullptr;
    // Texts shared by the records of a history (each distinct code once);
    // they live in the history, or in m_own.
    const QString *m_eventReason = nullptr;
    const QString *m_fixStatus = nullptr;
    const QString *m_address = nullptr;
    // What a record made on its own keeps: its JSON and its texts.
    std::shared_ptr<const AssetHistoryRecordOwn> m_own;
    quint32 m_firstProperty = 0;
    quint32 m_propertyCount = 0;
    // The id's and "record_time_device"'s tokens in the table's bytes.
    quint32 m_idOffset = 0;
    quint32 m_deviceTimeOffset = 0;
    quint16 m_idLength = 0;
    quint16 m_deviceTimeLength = 0;
    quint8 m_flags = 0;
};
