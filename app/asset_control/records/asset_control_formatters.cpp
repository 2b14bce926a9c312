/*
 * Writes numbers and time spans as short texts for display. Numbers are rounded once and then
 * assembled from whole tenths, so grouping and the decimal digit come from the same integer. Spans
 * are cut down to their largest unit, and each chain of tests relies on running from the smallest
 * unit up.
 */
#include "app/asset_control/records/asset_control_formatters.h"

#include <cmath>

QString assetControlNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    // Also keeps the tenths below, at most about 1e16, well inside a qint64.
    if (std::abs(*value) >= 1e15)
        return QString::asprintf("%.2e", *value);
    // Rounded as the decimal it is written as: 0.95, held as 0.94999…, is
    // nudged back over its half.
    const double rounded = std::round(*value * 10 * (1 + 1e-12)) / 10;
    // Taken after rounding, so -0.04 becomes "0" and not "-0".
    const bool negative = rounded < 0;
    const qint64 tenths = qint64(std::llround(std::abs(rounded) * 10));
    QString whole = QString::number(tenths / 10);
    // Works from the right so that earlier insertions do not shift later positions: "1234567" gets
    // a comma at 4, then at 1. Three digits or fewer start at 0 or below and get none.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    QString text = (negative ? QStringLiteral("-") : QString()) + whole;
    if (tenths % 10 != 0)
        text += u'.' + QString::number(tenths % 10);
    return text;
}

QString assetControlAge(const QDateTime &time, const QDateTime &now)
{
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min ago");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral(" h ago");
    return QString::number(seconds / 86400) + QStringLiteral(" d ago");
}

QString assetControlElapsed(const QDateTime &from, const QDateTime &to)
{
    const qint64 minutes = from.msecsTo(to) / 60000;
    if (minutes < 1)
        return QStringLiteral("less than a minute");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    if (minutes < 24 * 60)
        return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
    // Hours are dropped from here on: 47 hours read "1 day".
    const qint64 days = minutes / (24 * 60);
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString assetControlAgo(const QDateTime &from, const QDateTime &to)
{
    return assetControlElapsed(from, to) + QStringLiteral(" ago");
}
