/*
 * Turns an asset's JSON into a flat list of gauges and writes each gauge's value as display text.
 * LiveGaugeState::mergeAsset() reads the tracker's location fields and the engine counters itself,
 * then hands over to mergeMeters() and mergeAnalogueInputs(). Each step stores what it finds
 * through put(), where the key alone decides whether a gauge is new or replaces a held one.
 * Nothing here removes a gauge, so a member missing from one merge leaves the earlier reading in
 * place.
 */
#include "app/platform_data/gauge_value.h"

#include "app/platform_data/map_json.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

// One location member shown as a gauge. `field` is both the member's name and the tail of the
// gauge's key, so changing it changes the key too.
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
    // Group 1 is the number and group 2 the unit, empty when none is written. The unit may hold
    // neither digits nor spaces, so "12 km/h" matches while "5 m3" and "1e5" do not.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*([^\\d\\s]*)$"));
    return pattern;
}

// Hour meter 1 is named by its name code from the first table, meters 2 to
// 5 from the second; an unknown code gives the meter's input.
QString meterLabel(int meter, const QJsonObject &hourMeter)
{
    static const QHash<QString, QString> first {
        {QStringLiteral("0"), QStringLiteral("Ignition")},
        {QStringLiteral("1"), QStringLiteral("E-stop")},
        {QStringLiteral("2"), QStringLiteral("E-stop (platform)")},
        {QStringLiteral("3"), QStringLiteral("E-stop (ground)")},
    };
    static const QHash<QString, QString> others {
        {QStringLiteral("0"), QStringLiteral("Input")},
        {QStringLiteral("1"), QStringLiteral("Motor")},
        {QStringLiteral("2"), QStringLiteral("PTO")},
        {QStringLiteral("3"), QStringLiteral("Electric motor")},
        {QStringLiteral("4"), QStringLiteral("Engine")},
        {QStringLiteral("5"), QStringLiteral("Hydraulic motor")},
        {QStringLiteral("6"), QStringLiteral("Scrubber")},
        {QStringLiteral("7"), QStringLiteral("Sweeper")},
        {QStringLiteral("8"), QStringLiteral("Vacuum")},
        {QStringLiteral("9"), QStringLiteral("Low oil pressure")},
        {QStringLiteral("10"), QStringLiteral("Engine over temperature")},
        {QStringLiteral("11"), QStringLiteral("Hydraulic oil over temperature")},
        {QStringLiteral("12"), QStringLiteral("Emergency stop")},
        {QStringLiteral("13"), QStringLiteral("Charging")},
        {QStringLiteral("14"), QStringLiteral("Hub meter")},
        {QStringLiteral("15"), QStringLiteral("Fuel log")},
    };
    const QString code
        = detail::jsonText(hourMeter.value(QStringLiteral("hour_meter_%1_name").arg(meter)));
    const QHash<QString, QString> &names = meter == 1 ? first : others;
    if (const auto found = names.constFind(code); found != names.constEnd())
        return *found;
    // Inputs are numbered from meter 2, as meter 1 is the ignition: meter 3 with an unknown code
    // reads "Input 2".
    return meter == 1 ? QStringLiteral("Ignition") : QStringLiteral("Input %1").arg(meter - 1);
}

// A location member as a reading: none when missing or the empty text,
// else a JSON null when it does not read as a finite number.
std::optional<QJsonValue> locationReading(const QJsonObject &location, const QString &member)
{
    const QJsonValue value = location.value(member);
    if (value.isUndefined() || value.isNull() || value == QJsonValue(QString()))
        return std::nullopt;
    const std::optional<double> number = detail::jsonNumber(value);
    // The null keeps an unreadable member apart from a missing one: put() overwrites the held
    // reading with it and the gauge shows "No reading", where a missing member leaves the gauge as
    // it was.
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::optional<double> GaugeValue::number() const
{
    return detail::jsonNumber(value);
}

QString canonicalGaugeKey(const QString &key)
{
    // Names that share one gauge. A key not listed here is returned unchanged.
    static const QHash<QString, QString> aliases {
        {QStringLiteral("Engine Speed"), QStringLiteral("Engine RPM")},
        {QStringLiteral("Coolant Temperature"), QStringLiteral("Engine Temperature")},
        {QStringLiteral("Engine Coolant Temperature"), QStringLiteral("Engine Temperature")},
    };
    return aliases.value(key, key);
}

QString gaugeDisplayValue(const GaugeValue &gauge)
{
    if (gauge.value.isUndefined() || gauge.value.isNull() || gauge.noDataReason)
        return QStringLiteral("No reading");
    const std::optional<double> number = gauge.number();
    // Text that is not a number is shown as it came.
    if (!number)
        return detail::jsonText(gauge.value);
    // Whole numbers for engine speed and for large values: 1234.56 reads 1235.
    if (gauge.unit.compare(u"rpm", Qt::CaseInsensitive) == 0 || std::abs(*number) >= 1000)
        return QString::number(std::round(*number), 'f', 0);
    QString text = QString::number(*number, 'f', 2);
    // Two decimals guarantee a point, which stops the loop before it reaches zeros of the whole
    // part: 100.00 becomes "100." and then 100.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Replaces the gauge of the same key where it stands, so merging again does not reorder the list;
// a new key goes to the end.
void LiveGaugeState::put(GaugeValue value)
{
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
    // A missing or mistyped member gives an empty object here, so the loops below find nothing in
    // it and need no check of their own.
    const QJsonObject location = json.value(QLatin1StringView("location")).toObject();
    for (const TrackerField &field : trackerFields()) {
        const QJsonValue value = location.value(field.field);
        if (value.isUndefined() || value.isNull())
            continue;
        put({QStringLiteral("__telematics__") + field.field, field.label, field.unit,
             GaugeSource::telematics, value, std::nullopt});
    }
    const QJsonObject counters = json.value(QLatin1StringView("canbus_counters")).toObject();
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        QString label = it.key();
        // The label keeps the counter's own name while the key is the shared one: "Engine_Speed"
        // is labelled "Engine Speed" under the key "Engine RPM". With its underscores gone, a
        // counter's key cannot meet the "__" keys of the other sources.
        label.replace(u'_', u' ');
        GaugeValue gauge {canonicalGaugeKey(label), label, {}, GaugeSource::can, it.value(), {}};
        if (it.value().isString()) {
            const QRegularExpressionMatch match
                = numberWithUnit().match(it.value().toString().trimmed());
            // "52 L" is stored as the number 52 with the unit "L". Text that does not match stays
            // whole, without a unit, and so does a counter that is not text.
            if (match.hasMatch()) {
                gauge.value = match.captured(1).toDouble();
                gauge.unit = match.captured(2);
            }
        }
        // Counters come in the order of their names, so when two share a key the later one wins,
        // label included: "Engine Temperature" replaces "Coolant Temperature".
        put(std::move(gauge));
    }
    mergeMeters(json);
    mergeAnalogueInputs(json, location);
}

void LiveGaugeState::mergeMeters(const QJsonObject &json)
{
    const QJsonObject hourMeter = json.value(QLatin1StringView("hour_meter")).toObject();
    const QJsonObject odometer = json.value(QLatin1StringView("odometer")).toObject();
    for (int meter = 1; meter <= 5; ++meter) {
        // The hour meter's name serves the odometer of the same number too: code "4" on meter 2
        // gives "Engine hours" and "Engine odometer".
        const QString base = meterLabel(meter, hourMeter);
        const struct
        {
            QString key;
            QJsonValue value;
            QString label;
            QString unit;
        } readings[] {
            {QStringLiteral("__meter_hours__%1").arg(meter),
             hourMeter.value(QStringLiteral("hour_meter_%1").arg(meter)),
             base + QStringLiteral(" hours"), QStringLiteral("h")},
            {QStringLiteral("__meter_odo__%1").arg(meter),
             odometer.value(QStringLiteral("odometer_%1").arg(meter)),
             base + QStringLiteral(" odometer"), QStringLiteral("km")},
        };
        for (const auto &reading : readings) {
            const std::optional<double> number = detail::jsonNumber(reading.value);
            // Zero counts as no reading, so it neither adds a gauge nor replaces a held one.
            if (!number || *number <= 0)
                continue;
            put({reading.key, reading.label, reading.unit, GaugeSource::meter, *number, {}});
        }
    }
}

// `analogue` says which input each sensor value is wired to; the readings themselves are in
// `location`.
void LiveGaugeState::mergeAnalogueInputs(const QJsonObject &json, const QJsonObject &location)
{
    const QJsonObject analogue = json.value(QLatin1StringView("analogue_inputs")).toObject();
    const QString sensorName = detail::jsonText(analogue.value(QLatin1StringView("sensor_1_name")));
    const QString sensorLabel = sensorName.isEmpty() ? QStringLiteral("Sensor 1") : sensorName;
    // Indexed by input number, 1 to 4; entry 0 stays unused.
    bool used[5] = {};
    const struct
    {
        QString kind;
        QLatin1StringView inputMember;
        QString unit;
    } kinds[] {
        {QStringLiteral("temp"), QLatin1StringView("sensor_1_input_1"), QStringLiteral("°C")},
        {QStringLiteral("humidity"), QLatin1StringView("sensor_1_input_2"), QStringLiteral("%")},
    };
    for (const auto &kind : kinds) {
        const QString input = detail::jsonText(analogue.value(kind.inputMember));
        static const QStringList inputs {QStringLiteral("1"), QStringLiteral("2"),
                                         QStringLiteral("3"), QStringLiteral("4")};
        // Also keeps the index into `used` within bounds, as only "1" to "4" pass.
        if (!inputs.contains(input))
            continue;
        // Marked before the value is read, so an assigned input without a reading does not turn up
        // as a raw one below. With "sensor_1_input_1" set to "3", "analogue_input_3" feeds the
        // temperature gauge and "Analogue 3" is skipped.
        used[input.toInt()] = true;
        const std::optional<QJsonValue> value
            = locationReading(location, QStringLiteral("analogue_input_") + input);
        if (!value)
            continue;
        put({QStringLiteral("__sensor1__") + kind.kind,
             sensorLabel + u' ' + kind.kind,
             kind.unit,
             GaugeSource::telematics,
             *value,
             {}});
    }
    // Inputs that no sensor value claimed are shown raw, without a unit.
    for (int input = 1; input <= 4; ++input) {
        if (used[input])
            continue;
        const std::optional<QJsonValue> value
            = locationReading(location, QStringLiteral("analogue_input_%1").arg(input));
        if (!value)
            continue;
        put({QStringLiteral("__analogue_raw__%1").arg(input),
             QStringLiteral("Analogue %1").arg(input),
             {},
             GaugeSource::telematics,
             *value,
             {}});
    }
}
