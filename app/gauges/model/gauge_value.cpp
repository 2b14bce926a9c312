/*
 * Judges whether a device value is a usable measurement and turns readings into display text,
 * warnings and ages. gaugeReadingReason runs its checks from missing to unparsable to no-data
 * codes, and the first that applies supplies the reason. A reason makes hasReading() false, which
 * gaugeDisplayValue tests before it formats anything. Numbers are parsed through gaugeNumber
 * throughout, so texts such as "12.5" are judged and shown as numbers.
 */
#include "app/gauges/model/gauge_value.h"

#include "app/history/records/gauge_time.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Texts devices send in place of a measurement.
bool isMissingText(const QString &text)
{
    // Entries must be lower-case, because the text is trimmed and lowered before the lookup: " N/A
    // " matches.
    static const QSet<QString> missing {
        QString(),      u"n/a"_s,         u"na"_s,
        u"none"_s,      u"null"_s,        u"nan"_s,
        u"undefined"_s, u"unknown"_s,     u"not available"_s,
        u"not avail"_s, u"unavailable"_s, u"no data"_s,
        u"no value"_s,  u"infinity"_s,    u"-infinity"_s,
        u"-"_s,         u"--"_s,          u"–"_s,
        u"—"_s,         u"?"_s,
    };
    return missing.contains(text.trimmed().toLower());
}

// The pattern covers the whole unit, so "°C", "deg C" and "Degrees Celsius" match but "°F" does
// not.
bool isCelsius(const QString &unit)
{
    static const QRegularExpression celsius(
        u"^(?:°\\s*c|c|(?:deg|degree|degrees)\\s*c(?:elsius)?)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return celsius.match(unit.trimmed()).hasMatch();
}

const QString kNoData = u"Device reported a no-data code"_s;

} // namespace

const GaugeDefinition &GaugeValue::rules() const
{
    // One shared default without warning levels or no-data codes, so a gauge without a definition
    // warns on a fault alone.
    static const GaugeDefinition fallback;
    return definition ? *definition : fallback;
}

bool GaugeValue::hasReading() const
{
    return !value.isUndefined() && !value.isNull() && !reason;
}

std::optional<double> GaugeValue::number() const
{
    return gaugeNumber(value);
}

bool GaugeValue::warning() const
{
    if (fault)
        return true;
    const std::optional<double> reading = number();
    if (!reading)
        return false;
    const GaugeDefinition &rule = rules();
    // Both levels are inclusive: with warn at 100, a reading of 100 already warns.
    return (rule.warn && *reading >= *rule.warn) || (rule.lowWarn && *reading <= *rule.lowWarn);
}

bool GaugeValue::isStale(HistoryInstant now) const
{
    return recordTime && now - *recordTime >= std::chrono::seconds(60);
}

std::optional<double> gaugeNumber(const QJsonValue &value)
{
    return historyNumber(value);
}

std::optional<QString> gaugeReadingReason(const QJsonValue &value,
                                          const GaugeDefinition *definition, bool seenNonZero,
                                          const QJsonValue &raw, const QString &unit)
{
    if (value.isUndefined() || value.isNull())
        return u"No measurement received"_s;
    if (value.isString() && isMissingText(value.toString()))
        return u"No measurement available"_s;
    const std::optional<double> number = gaugeNumber(value);
    if (!number) {
        // A gauge without a definition may report a status, so "Closed" passes as text; with a
        // definition it is an invalid measurement.
        if (!definition && !value.isDouble())
            return std::nullopt;
        return u"Invalid measurement"_s;
    }
    if (*number <= -273 && isCelsius(unit))
        return kNoData;
    // A raw 0 that arrives as a negative number, such as -40, counts as no data, whether or not
    // the gauge has a definition.
    if (raw.isDouble() && raw.toDouble() == 0 && *number < 0)
        return kNoData;
    if (definition && definition->noData.contains(*number))
        return kNoData;
    // hideWhenZero bypasses both zero rules, leaving 0 a valid reading. Otherwise, under
    // zeroUntilSeen, 0 is rejected until seenNonZero is set.
    if (*number == 0 && definition && !definition->hideWhenZero) {
        if (definition->ignoreZero)
            return kNoData;
        if (definition->zeroUntilSeen && !seenNonZero)
            return u"Only zero received so far"_s;
    }
    return std::nullopt;
}

QString gaugeDisplayValue(const GaugeValue &reading)
{
    if (!reading.hasReading())
        return u"No reading"_s;
    const std::optional<double> number = reading.number();
    if (!number)
        return historyText(reading.value).value_or(QString());
    if (reading.unit == u"rpm" || std::abs(*number) >= 1000)
        return QString::number(std::round(*number), 'f', 0);
    // Two decimals are trimmed from the right: 12.50 becomes "12.5" and 12.00 loses its point too,
    // giving "12".
    QString text = QString::number(*number, 'f', 2);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString gaugeAge(HistoryInstant time, HistoryInstant now)
{
    using namespace std::chrono;
    // Whole seconds, cut rather than rounded, so 4.9 s is still "just now"; a negative age is
    // raised to 0.
    const qint64 seconds
        = std::max<qint64>(0, duration_cast<microseconds>(now - time).count() / 1'000'000);
    if (seconds < 5)
        return u"just now"_s;
    if (seconds < 60)
        return QString::number(seconds) + u"s ago"_s;
    if (seconds < 3600)
        return QString::number(seconds / 60) + u"m ago"_s;
    // Days are tested before the hour fallback: 90000 s reads "1d ago" instead of "25h ago".
    if (seconds >= 86400)
        return QString::number(seconds / 86400) + u"d ago"_s;
    return QString::number(seconds / 3600) + u"h ago"_s;
}
