#pragma once

#include "app/native_hub/native_statistics.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

// The wording of the alert statistics report: times, durations, counters
// and the figures that need a rule to read.
namespace NativeStatisticsTexts {

// 2024-05-01 07:05 UTC.
QString utcStamp(const QDateTime &time);
// The platform's label for the instant, else its UTC stamp.
QString stamp(const QMap<QDateTime, QString> &labels, const QDateTime &time);
// "Not recorded", or seconds, minutes or hours: 59.6 → 60 sec, 90 → 1.5 min.
QString duration(std::optional<double> seconds);
QString counterLabel(const QString &name);
// "Occurrence time", "Recorded time" or "Provider accepted".
QString clockLabel(const QString &clock);
// The change from the prior period: +4.0%, -12.3%, "New activity" or "—".
QString change(const NativeNotificationStatistics &statistics);
// One share of the window's events, with one decimal: 37.5.
QString share(int count, int total);
// The top of both daily charts' common scale: at least 1.
double dailyMaximum(const NativeNotificationStatistics &statistics);

} // namespace NativeStatisticsTexts
