#pragma once

#include "app/history/records/asset_history.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// What a cell sorts by: a number, an instant, a boolean or a text.
using HistoryDataSortValue = std::variant<double, HistoryInstant, bool, QString>;

// One column of the data list: built in ("time", "speed", ...) or raw, one
// key path into the record's properties. Raw columns are known by their
// path; their key is "raw:" and the path's URL-safe base64 JSON.
class HistoryDataColumn
{
public:
    // The twelve built-in columns, in the order they are offered.
    static const QList<HistoryDataColumn> &builtIn();
    static HistoryDataColumn raw(const QStringList &path);

    const QString &key() const { return m_key; }
    const QString &title() const { return m_title; }
    double defaultWidth() const { return m_defaultWidth; }
    double minimumWidth() const { return m_minimumWidth; }
    bool isRaw() const { return !m_path.isEmpty(); }
    const QStringList &path() const { return m_path; }

    // "—" marks a missing value.
    QString text(const AssetHistoryRecord &record) const;
    std::optional<HistoryDataSortValue> sortValue(const AssetHistoryRecord &record) const;

private:
    HistoryDataColumn(QString key, QString title, double defaultWidth, double minimumWidth,
                      QStringList path = {});

    QString m_key;
    QString m_title;
    double m_defaultWidth;
    double m_minimumWidth;
    QStringList m_path;
};

// The built-in columns, then one raw column per distinct key path of the
// history's properties (nested objects entered, arrays not), by title.
QList<HistoryDataColumn> historyDataColumns(const AssetHistory &history);
// A built-in key, or a raw key in its one canonical form; none otherwise.
std::optional<HistoryDataColumn> historyDataColumnFromId(const QString &id);
QString historyDataRawColumnId(const QStringList &path);
// Stable: ties and records without a value keep their order, and records
// without a value come last in both directions.
std::vector<const AssetHistoryRecord *>
historyDataSortedRecords(const std::vector<const AssetHistoryRecord *> &records,
                         const HistoryDataColumn &column, bool descending);
// "2024-05-01 14:03:07.250" in local time, microseconds added when not zero.
QString historyDataLocalTime(HistoryInstant instant);
// The record's "record_time_device", read as UTC when it names no zone.
std::optional<HistoryInstant> historyDataDeviceTime(const AssetHistoryRecord &record);
