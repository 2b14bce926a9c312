#pragma once

#include "app/history/records/asset_history.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// The texts and numbers every analysis view of the history screen writes,
// in local time.

// An ordered list of label and value; a later equal label replaces the
// earlier value in place.
class HistoryFieldList
{
public:
    void set(const QString &label, const QString &value);
    const QList<QPair<QString, QString>> &fields() const { return m_fields; }
    QString value(const QString &label) const;
    bool has(const QString &label) const;

private:
    QList<QPair<QString, QString>> m_fields;
};

// The value's text, trimmed; empty for none.
QString historyPanelText(const QJsonValue &value);
// "—" without a number; one decimal unless whole ("12.3", "12", "-3").
QString historyPanelNumber(const QJsonValue &value);
// HH:mm:ss local.
QString historyPanelClock(HistoryInstant instant);
// dd/MM/yyyy HH:mm:ss local.
QString historyPanelDateTime(HistoryInstant instant);
// "59s", "1m 0s", "1h 0m": seconds below a minute, hours without seconds;
// a negative duration is "0s".
QString historyPanelDuration(std::chrono::microseconds duration);
// The duration without a closing " 0s" ("5m", not "5m 0s").
QString historyPanelStopDuration(std::chrono::microseconds duration);
// "—" without a number, else the duration of that many seconds, rounded.
QString historyPanelSeconds(const QJsonValue &value);
// "HH:mm:ss – HH:mm:ss" of two times, each its trimmed text when it does
// not read as one.
QString historyPanelRange(const QJsonValue &start, const QJsonValue &end);
// The elements of a list that are objects, in order; none for another value.
QList<QJsonObject> historyPanelMaps(const QJsonValue &value);
// "-27.47000, 153.02000", or "No valid position".
QString historyPanelCoordinates(const AssetHistoryRecord &record);
// limit_source reads "Limit source".
QString historyPanelHumanize(const QString &key);
// Nested maps as "outer / inner" labels; lists joined by ", "; blanks "—".
HistoryFieldList historyPanelFlatten(const QJsonObject &map, const QString &prefix = {});
// What a selected location shows: times, event, speed, flags, heading,
// coordinates, address and id.
HistoryFieldList historyPanelRecordSummary(const AssetHistoryRecord &record);
