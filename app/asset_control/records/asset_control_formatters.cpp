#include "app/asset_control/records/asset_control_formatters.h"

#include <cmath>

QString assetControlNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    if (std::abs(*value) >= 1e15)
        return QString::asprintf("%.2e", *value);
    // Rounded as the decimal it is written as: 0.95, held as 0.94999…, is
    // nudged back over its half.
    const double rounded = std::round(*value * 10 * (1 + 1e-12)) / 10;
    const bool negative = rounded < 0;
    const qint64 tenths = qint64(std::llround(std::abs(rounded) * 10));
    QString whole = QString::number(tenths / 10);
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

QString assetControlLocalTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(local.date().day(), 2, 10, QLatin1Char('0'))
        .arg(local.date().month(), 2, 10, QLatin1Char('0'))
        .arg(local.date().year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}
