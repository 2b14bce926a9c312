/*
 * Turns an asset's JSON record into a list of gauges and formats one gauge's reading as text.
 * mergeAsset() takes the tracker's fields from "location" and then the counters, and hands each to
 * put(), which holds one entry per key. Counters pass through canonicalGaugeKey() on the way, so
 * that names meaning the same reading share one entry.
 */
#include "app/live_map/gauges/gauge_value.h"

#include "app/live_map/map_json.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

struct TrackerField
{
    QLatin1StringView field;
    QLatin1StringView label;
    QString unit;
};

const QList<TrackerField> &trackerFields()
{
    static const QList<TrackerField> fields {
        {QLatin1StringView("speed"), QLatin1StringView("Speed"), QStringLiteral("km/h")},
        {QLatin1StringView("temperature"), QLatin1StringView("Device temperature"),
         QStringLiteral("°C")},
        {QLatin1StringView("altitude"), QLatin1StringView("Altitude"), QStringLiteral("m")},
    };
    return fields;
}

// A counter written as text with its unit ("52 L").
const QRegularExpression &numberWithUnit()
{
    // At most one unbroken unit may follow the number: "52 L" and "52L" both give 52 and "L", and
    // ".5" passes with an empty unit, while "12 km h" and "1/2" do not match.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*([^\\d\\s]*)$"));
    return pattern;
}

} // namespace

std::optional<double> GaugeValue::number() const
{
    return detail::jsonNumber(value);
}

QString canonicalGaugeKey(const QString &key)
{
    static const QHash<QString, QString> aliases {
        {QStringLiteral("Engine Speed"), QStringLiteral("Engine RPM")},
        {QStringLiteral("Coolant Temperature"), QStringLiteral("Engine Temperature")},
        {QStringLiteral("Engine Coolant Temperature"), QStringLiteral("Engine Temperature")},
    };
    return aliases.value(key, key);
}

QString gaugeDisplayValue(const GaugeValue &gauge)
{
    // A reason for missing data wins even when a value is present.
    if (gauge.value.isUndefined() || gauge.value.isNull() || gauge.noDataReason)
        return QStringLiteral("No reading");
    const std::optional<double> number = gauge.number();
    if (!number)
        return detail::jsonText(gauge.value);
    // Speeds in rpm and magnitudes from 1000 up lose their fraction: 1234.6 shows as "1235".
    if (gauge.unit.compare(u"rpm", Qt::CaseInsensitive) == 0 || std::abs(*number) >= 1000)
        return QString::number(std::round(*number), 'f', 0);
    QString text = QString::number(*number, 'f', 2);
    // The point stops this loop, so 100 goes from "100.00" to "100." and keeps its own zeros;
    // 12.50 becomes "12.5".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

void LiveGaugeState::put(GaugeValue value)
{
    // A known key is replaced in place, so a gauge keeps its position in the list across merges.
    for (GaugeValue &held : m_available) {
        if (held.key == value.key) {
            held = std::move(value);
            return;
        }
    }
    m_available.append(std::move(value));
}

void LiveGaugeState::mergeAsset(const QJsonObject &json)
{
    const QJsonObject location = json.value(QLatin1StringView("location")).toObject();
    for (const TrackerField &field : trackerFields()) {
        const QJsonValue value = location.value(field.field);
        // A field that is absent or null leaves the gauge held from an earlier merge as it was.
        if (value.isUndefined() || value.isNull())
            continue;
        // Counter keys have their underscores turned into spaces, so none can collide with this
        // prefix.
        put({QStringLiteral("__telematics__") + field.field, field.label, field.unit,
             GaugeSource::telematics, value, std::nullopt});
    }
    const QJsonObject counters = json.value(QLatin1StringView("canbus_counters")).toObject();
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        QString label = it.key();
        label.replace(u'_', u' ');
        // The label keeps the reported name while the key is the shared one: "Engine_Speed" is
        // labelled "Engine Speed" under the key "Engine RPM".
        GaugeValue gauge {canonicalGaugeKey(label), label, {}, GaugeSource::can, it.value(), {}};
        // Text that does not match stays as it came, with no unit, and is later shown verbatim.
        if (it.value().isString()) {
            const QRegularExpressionMatch match
                = numberWithUnit().match(it.value().toString().trimmed());
            if (match.hasMatch()) {
                gauge.value = match.captured(1).toDouble();
                gauge.unit = match.captured(2);
            }
        }
        put(std::move(gauge));
    }
}
