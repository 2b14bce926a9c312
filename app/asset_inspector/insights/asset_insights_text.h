#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The insights tab's words for the platform's figures. Nothing here
// computes a figure: it only writes what the platform sent.

// One decimal, none for a whole number: 12, 12.3, 13.0.
QString insightsNumber(double value);
// Totals: "<1 min", "45 min", "2h 5m".
QString insightsMinutes(double minutes);
// Chart values and table cells: "0 min", "<1 s", "30s", "1h 30 min 30s", "1h 30m".
QString assetInsightsDuration(double minutes);
// "07/03/2024".
QString insightsDate(QDate day);
// The instant in local time: "07/03/2024 09:05 (local time)".
QString insightsTimestamp(const QDateTime &instant);
// The instant in local time without the note: "07/03/2024 09:05".
QString insightsLocalTime(const QDateTime &instant);
// The sentence that says how the platform counts idling.
QString insightsIdleDefinition(const QVariantMap &definition);

// One day of a chart: its values, one per series, absent where the platform
// had no reading.
struct AssetInsightsChartRow
{
    QDate date;
    QList<std::optional<double>> values;
};

// The tooltip of one day of a chart: the date, then each series' value, or
// that the day has no summary at all.
QString insightsDayTargetText(QDate day, const AssetInsightsChartRow *row,
                              const QList<QString> &labels,
                              const std::function<QString(double)> &formatValue);

// The battery warning under the tiles, or none; `critical` tells its colour.
struct InsightsChargeWarning
{
    QString text;
    bool critical = false;
};
std::optional<InsightsChargeWarning> insightsChargeWarning(std::optional<double> latestPercent,
                                                           double lowThreshold,
                                                           double criticalThreshold);
