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
// "-27.47000, 153.02000", or "No valid position".
QString historyPanelCoordinates(const AssetHistoryRecord &record);
// limit_source reads "Limit source".
QString historyPanelHumanize(const QString &key);
// Nested maps as "outer / inner" labels; lists joined by ", "; blanks "—".
HistoryFieldList historyPanelFlatten(const QJsonObject &map, const QString &prefix = {});
// What a selected location shows: times, event, speed, flags, heading,
// coordinates, address and id.
HistoryFieldList historyPanelRecordSummary(const AssetHistoryRecord &record);
