/*
 * Turns the figures, dates and idling definition of the insights tab into the English text shown
 * for them. The functions keep no state between calls and can be called in any order. Minutes have
 * two written forms: one rounds to whole minutes, the other keeps seconds. The tooltip text leaves
 * the writing of a value to a function its caller passes in, while the charge warning writes its
 * threshold by the same one-decimal rule as plain numbers.
 */
#include "app/asset_inspector/insights/asset_insights_text.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

QString insightsNumber(double value)
{
    // Tests the value before rounding, so 12.96 is not whole and becomes "13.0", not "13".
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 1);
}

QString insightsMinutes(double minutes)
{
    // Without this case 0.4 would round down to "0 min" and read as no time at all; an exact zero
    // still gives "0 min".
    if (minutes > 0 && minutes < 1)
        return u"<1 min"_s;
    // Rounding comes before the split into hours, so 59.6 becomes 60 and reads "1h 0m", not "60
    // min".
    const qint64 n = std::llround(minutes);
    if (n < 60)
        return u"%1 min"_s.arg(n);
    return u"%1h %2m"_s.arg(n / 60).arg(n % 60);
}

QString assetInsightsDuration(double minutes)
{
    if (minutes == 0)
        return u"0 min"_s;
    // Whole seconds first, then the split: 90.5 minutes is 5430 s, giving 1 h, 30 min and 30 s. A
    // value of 0.005 is 0.3 s, which rounds to zero and reads "<1 s".
    const qint64 seconds = std::llround(minutes * 60);
    if (seconds == 0)
        return u"<1 s"_s;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    // Zero hours or minutes are left out here, so 3630 s reads "1h 30s".
    if (s != 0) {
        QStringList parts;
        if (h > 0)
            parts << u"%1h"_s.arg(h);
        if (m > 0)
            parts << u"%1 min"_s.arg(m);
        parts << u"%1s"_s.arg(s);
        return parts.join(u' ');
    }
    if (h == 0)
        return u"%1 min"_s.arg(m);
    return u"%1h %2m"_s.arg(h).arg(m);
}

QString insightsDate(QDate day)
{
    return u"%1/%2/%3"_s.arg(day.day(), 2, 10, QChar(u'0'))
        .arg(day.month(), 2, 10, QChar(u'0'))
        .arg(day.year());
}

QString insightsLocalTime(const QDateTime &instant)
{
    // Date and time both come from the converted value, because the conversion can move the day:
    // 23:30 UTC on 7 March is already 8 March two hours further east.
    const QDateTime local = instant.toLocalTime();
    return insightsDate(local.date()) + u' ' + local.time().toString(u"HH:mm"_s);
}

QString insightsTimestamp(const QDateTime &instant)
{
    return insightsLocalTime(instant) + u" (local time)"_s;
}

namespace {

std::optional<QString> numberText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // The 1e15 limit keeps the cast to qint64 in range; larger or fractional numbers take the
        // 17-digit form.
        const double number = value.toDouble();
        // As the platform sent it: an integer without a decimal point.
        if (number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    // Text, booleans and a missing entry (an invalid variant) count as no number, which lets the
    // caller fall back.
    default:
        return std::nullopt;
    }
}

} // namespace

QString insightsIdleDefinition(const QVariantMap &definition)
{
    // The fallback key is also used when the preferred one is present but holds no number.
    const auto first = [&](const char *preferred, const char *fallback) {
        const std::optional<QString> value
            = numberText(definition.value(QString::fromLatin1(preferred)));
        return value ? value : numberText(definition.value(QString::fromLatin1(fallback)));
    };
    const std::optional<QString> radius = first("effective_asset_radius_m", "radius_m");
    const std::optional<QString> minutes = first("effective_asset_min_minutes", "min_minutes");
    const QVariant strategyValue = definition.value(u"asset_strategy"_s);
    const std::optional<QString> strategy = strategyValue.typeId() == QMetaType::QString
        ? std::optional<QString>(strategyValue.toString())
        : std::nullopt;
    // Both figures are needed even for the RPM sentence, which does not print the radius.
    if (!radius || !minutes)
        return u"Idling uses the platform\u2019s configured detection rules."_s;
    const std::optional<QString> rpm = numberText(definition.value(u"asset_rpm_threshold"_s));
    // An empty optional never equals a text, so a strategy that is missing or not a string matches
    // none of these comparisons.
    if (strategy == u"rpm" && rpm)
        return u"Configured idling: ignition on with RPM at or below %1 rpm for at least %2 min."_s
            .arg(*rpm, *minutes);
    if (strategy == u"movement")
        return u"Configured idling: ignition on with no movement for at least %1 min; a missing "
               "movement flag uses the %2 m radius fallback."_s.arg(*minutes, *radius);
    // The arg call binds before the plus, so it fills the second literal only.
    QString text = (strategy == u"radius" ? u"Configured"_s : u"Client default"_s)
        + u" idling: ignition on within a %1 m radius for at least %2 min."_s.arg(*radius,
                                                                                  *minutes);
    if (!definition.contains(u"asset_strategy"_s) || strategyValue.isNull())
        text += u" Device overrides may apply."_s;
    return text;
}

QString insightsDayTargetText(QDate day, const AssetInsightsChartRow *row,
                              const QList<QString> &labels,
                              const std::function<QString(double)> &formatValue)
{
    QStringList lines {insightsDate(day)};
    if (!row) {
        lines << u"No daily summary available"_s;
        return lines.join(u'\n');
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // A row with fewer values than labels reads as missing readings instead of being indexed
        // past its end.
        const std::optional<double> value
            = i < row->values.size() ? row->values.at(i) : std::nullopt;
        lines << labels.at(i) + u": "_s + (value ? formatValue(*value) : u"No reading"_s);
    }
    return lines.join(u'\n');
}

std::optional<InsightsChargeWarning> insightsChargeWarning(std::optional<double> latestPercent,
                                                           double lowThreshold,
                                                           double criticalThreshold)
{
    if (!latestPercent || *latestPercent > lowThreshold)
        return std::nullopt;
    // Both limits are inclusive. With low 20 and critical 10, a charge of 10 is critical, 15 and
    // 20 are low, and 20.1 gives no warning.
    const bool critical = *latestPercent <= criticalThreshold;
    const double threshold = critical ? criticalThreshold : lowThreshold;
    return InsightsChargeWarning {
        u"Last reported charge is at or below the %1 threshold (%2 %)."_s.arg(
            critical ? u"critical"_s : u"low"_s, insightsNumber(threshold)),
        critical};
}
