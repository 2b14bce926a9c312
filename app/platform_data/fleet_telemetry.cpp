#include "app/platform_data/fleet_telemetry.h"

#include "app/platform_data/map_json.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

using Icon = FleetTelemetryReading::Icon;

std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::optional(value.toDouble()) : std::nullopt;
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A counter's value for `unit`: a bare number, or text whose unit, when
// written, is that unit in any case.
std::optional<double> counterValue(const QJsonValue &value, QStringView unit)
{
    if (value.isDouble())
        return numberOf(value);
    if (!value.isString())
        return std::nullopt;
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*([^\\d\\s]*)$"));
    const QRegularExpressionMatch match = pattern.match(value.toString().trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString written = match.captured(2);
    if (!written.isEmpty() && written.compare(unit, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return numberOf(QJsonValue(match.captured(1)));
}

// "canbus_counters" keyed with spaces for underscores.
QHash<QString, QJsonValue> countersOf(const QJsonValue &raw)
{
    QHash<QString, QJsonValue> counters;
    if (!raw.isObject())
        return counters;
    const QJsonObject object = raw.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        QString key = it.key();
        key.replace(u'_', u' ');
        counters.insert(key, it.value());
    }
    return counters;
}

std::optional<double> firstCounter(const QHash<QString, QJsonValue> &counters,
                                   std::initializer_list<const char *> names, QStringView unit,
                                   double max)
{
    for (const char *name : names) {
        const auto found = counters.constFind(QString::fromLatin1(name));
        if (found == counters.constEnd())
            continue;
        const std::optional<double> value = counterValue(*found, unit);
        if (value && *value > 0 && *value <= max)
            return value;
    }
    return std::nullopt;
}

// What the engine counters say of the fuel, kept with the record: the
// stream's reports leave it as it is, and its reading is written from it
// with the rest of the summary.
struct FuelLevels
{
    std::optional<double> litres;
    std::optional<double> percent;

    bool any() const { return litres || percent; }
    bool operator==(const FuelLevels &) const = default;
};

FuelLevels fuelLevels(const QHash<QString, QJsonValue> &counters)
{
    return {firstCounter(
                counters,
                {"Fuel Level (L)", "Fuel Level (OEM)", "Fuel Level (Real)", "OBD Fuel Level, L"},
                u"L", std::numeric_limits<double>::infinity()),
            firstCounter(counters, {"Fuel Level", "OBD fuel level"}, u"%", 100)};
}

std::optional<FleetTelemetryReading> fuelReading(const FuelLevels &levels)
{
    const std::optional<double> &litres = levels.litres;
    const std::optional<double> &percent = levels.percent;
    if (!levels.any())
        return std::nullopt;
    FleetTelemetryReading reading {.value = litres ? litres : percent,
                                   .icon = Icon::fuelPump,
                                   .warning = percent && *percent <= 15,
                                   .inLitres = litres.has_value()};
    if (litres && percent)
        reading.alongside = *percent;
    return reading;
}

// Volts; a value above 100 is in millivolts, a negative one is none.
std::optional<double> volts(const QJsonValue &member)
{
    std::optional<double> value = numberOf(member);
    if (!value || *value < 0)
        return std::nullopt;
    if (*value > 100)
        *value /= 1000;
    return value;
}

const QStringList &gpsFixTexts()
{
    static const QStringList texts {
        QStringLiteral("No fix"),
        QStringLiteral("Dead reckoning only"),
        QStringLiteral("2D fix"),
        QStringLiteral("3D fix"),
        QStringLiteral("GNSS + dead reckoning"),
        QStringLiteral("Time only"),
    };
    return texts;
}

// 0 to 5, or -1 for anything else.
qint8 gpsFixCode(const QJsonValue &value)
{
    const QString code = detail::jsonText(value);
    if (code.size() != 1 || code[0] < u'0' || code[0] > u'5')
        return -1;
    return qint8(code[0].unicode() - u'0');
}

using Slot = LiveMapAssetMembers::Slot;

// What the latest report says of power, signal and GPS, each none when it
// gives no reading; read from the members the record keeps at hand, as the
// stream changes them thousands of times a second.
struct ReportValues
{
    // Of an asset of fixed mobility ("3"), which has no external supply.
    bool fixed = false;
    std::optional<double> external;
    std::optional<double> battery;
    std::optional<double> signal;
    std::optional<double> satellites;
    qint8 fixCode = -1;

    bool operator==(const ReportValues &) const = default;

    static ReportValues of(const LiveMapAsset &asset)
    {
        ReportValues values;
        values.fixed = fixedOf(asset);
        values.external = externalOf(asset, values.fixed);
        values.battery = batteryOf(asset);
        values.signal = signalOf(asset);
        values.satellites = satellitesOf(asset);
        values.fixCode = gpsFixCode(asset.memberValue(Slot::fixStatus));
        return values;
    }
    // Whether of() gives any reading, read no further than the first: the
    // list sizes each row the stream changes by it.
    static bool anyOf(const LiveMapAsset &asset)
    {
        return externalOf(asset, fixedOf(asset)) || batteryOf(asset) || signalOf(asset)
            || satellitesOf(asset) || gpsFixCode(asset.memberValue(Slot::fixStatus)) >= 0;
    }

    static bool fixedOf(const LiveMapAsset &asset)
    {
        return detail::jsonText(asset.memberValue(Slot::mobility)) == u"3";
    }
    static std::optional<double> externalOf(const LiveMapAsset &asset, bool fixed)
    {
        return fixed ? std::nullopt : volts(asset.memberValue(Slot::externalVoltage));
    }
    static std::optional<double> batteryOf(const LiveMapAsset &asset)
    {
        const std::optional<double> battery = volts(asset.memberValue(Slot::batteryVoltage));
        return battery && *battery <= 0 ? std::nullopt : battery;
    }
    static std::optional<double> signalOf(const LiveMapAsset &asset)
    {
        const std::optional<double> signal = numberOf(asset.memberValue(Slot::cellularQuality));
        return signal && (*signal < 0 || *signal > 100) ? std::nullopt : signal;
    }
    static std::optional<double> satellitesOf(const LiveMapAsset &asset)
    {
        const std::optional<double> satellites = numberOf(asset.memberValue(Slot::satellites));
        return satellites && (*satellites < 0 || std::floor(*satellites) != *satellites)
            ? std::nullopt
            : satellites;
    }
};

// The fuel levels read the engine counters alone, which the stream's
// reports leave as they are: they outlive them.
const QLatin1StringView kFuelSources[] {QLatin1StringView("canbus_counters")};
// The summary reads the counters and the asset's mobility beside the report.
const QLatin1StringView kTelemetrySources[] {QLatin1StringView("canbus_counters"),
                                             QLatin1StringView("mobility"),
                                             QLatin1StringView("location")};

const FuelLevels &fuelOf(const LiveMapAsset &asset)
{
    return asset.derived<FuelLevels>(
        LiveMapAsset::DerivedSlot::fleetFuel,
        [&asset] {
            return fuelLevels(countersOf(asset.memberOnce(QLatin1String("canbus_counters"))));
        },
        kFuelSources);
}

// The levels as fuelOf() holds them, read afresh where no record holds them
// yet: lists size every row by its readings, and held for each row the
// levels cost every asset its own 64 bytes.
FuelLevels readFuel(const LiveMapAsset &asset)
{
    if (const FuelLevels *held
        = asset.heldDerived<FuelLevels>(LiveMapAsset::DerivedSlot::fleetFuel))
        return *held;
    return fuelLevels(countersOf(asset.memberOnce(QLatin1String("canbus_counters"))));
}

} // namespace

FleetTelemetrySummary readMapFleetAssetTelemetry(const LiveMapAsset &asset)
{
    // Every listed asset has its summary: room for the readings there are,
    // not what growing one by one leaves behind.
    QList<FleetTelemetryReading> readings;
    readings.reserve(5);
    if (std::optional<FleetTelemetryReading> fuel = fuelReading(readFuel(asset)))
        readings.append(std::move(*fuel));

    const ReportValues report = ReportValues::of(asset);
    if (const std::optional<double> external = report.external) {
        readings.append({.value = external, .icon = Icon::powerPlug, .warning = *external == 0});
    }
    if (const std::optional<double> battery = report.battery) {
        const bool onBackup = report.external && *report.external == 0;
        readings.append({.value = battery, .icon = Icon::battery, .warning = onBackup});
    }
    if (const std::optional<double> signal = report.signal) {
        readings.append({.value = signal, .icon = Icon::signalBars, .warning = *signal == 0});
    }
    const std::optional<double> satellites = report.satellites;
    const qint8 fix = report.fixCode;
    if (satellites || fix >= 0) {
        readings.append({.value = satellites,
                         .icon = Icon::satellite,
                         .warning = (satellites && *satellites == 0) || fix == 0,
                         .fixCode = fix});
    }
    readings.squeeze();
    return FleetTelemetrySummary(std::move(readings));
}

QString FleetTelemetryReading::text() const
{
    const double number = value.value_or(0);
    switch (icon) {
    case Icon::fuelPump:
        if (!inLitres)
            return fleetShortNumber(number) + u'%';
        if (std::isnan(alongside))
            return fleetShortNumber(number) + QStringLiteral(" L");
        return fleetShortNumber(number) + QStringLiteral(" L · ") + fleetShortNumber(alongside)
            + u'%';
    case Icon::powerPlug:
        return fleetShortNumber(number) + QStringLiteral(" V");
    case Icon::battery:
        return fleetShortNumber(number, 2) + QStringLiteral(" V");
    case Icon::signalBars:
        return fleetShortNumber(number) + u'%';
    case Icon::satellite:
        break;
    }
    return value ? fleetShortNumber(number, 0) + QStringLiteral(" sats") : fix();
}

bool FleetTelemetryReading::operator==(const FleetTelemetryReading &other) const
{
    const bool sameAlongside
        = alongside == other.alongside || (std::isnan(alongside) && std::isnan(other.alongside));
    return value == other.value && sameAlongside && icon == other.icon && warning == other.warning
        && inLitres == other.inLitres && fixCode == other.fixCode;
}

QString FleetTelemetryReading::key() const
{
    switch (icon) {
    case Icon::fuelPump:
        return QStringLiteral("fuel");
    case Icon::powerPlug:
        return QStringLiteral("voltage");
    case Icon::battery:
        return QStringLiteral("battery");
    case Icon::signalBars:
        return QStringLiteral("signal");
    case Icon::satellite:
        break;
    }
    return QStringLiteral("gps");
}

QString FleetTelemetryReading::unit() const
{
    if (icon != Icon::fuelPump)
        return {};
    return inLitres ? QStringLiteral("L") : QStringLiteral("%");
}

QString FleetTelemetryReading::fix() const
{
    return fixCode >= 0 && fixCode < gpsFixTexts().size() ? gpsFixTexts().at(fixCode) : QString();
}

QString FleetTelemetryReading::detail() const
{
    switch (icon) {
    case Icon::fuelPump:
        return QStringLiteral("Fuel level: ") + text();
    case Icon::powerPlug:
        return value && *value == 0 ? QStringLiteral("External power disconnected: 0 V")
                                    : QStringLiteral("External voltage: ") + text();
    case Icon::battery:
        // Its warning is the external supply's cut.
        return (warning ? QStringLiteral("Running on backup battery: ")
                        : QStringLiteral("Internal battery voltage: "))
            + text();
    case Icon::signalBars:
        return QStringLiteral("Cellular signal: ") + text();
    case Icon::satellite:
        break;
    }
    QStringList parts;
    if (value)
        parts.append(fleetShortNumber(*value, 0) + QStringLiteral(" satellites"));
    if (fixCode >= 0)
        parts.append(fix());
    return QStringLiteral("GPS signal: ") + parts.join(QStringLiteral(" · "));
}

const FleetTelemetryReading *FleetTelemetrySummary::reading(QStringView key) const
{
    for (const FleetTelemetryReading &reading : m_readings) {
        if (reading.key() == key)
            return &reading;
    }
    return nullptr;
}

const FleetTelemetrySummary &mapFleetAssetTelemetry(const LiveMapAsset &asset)
{
    return asset.derived<FleetTelemetrySummary>(
        LiveMapAsset::DerivedSlot::fleetTelemetry,
        [&asset] { return readMapFleetAssetTelemetry(asset); }, kTelemetrySources);
}

bool mapFleetAssetHasTelemetry(const LiveMapAsset &asset)
{
    return ReportValues::anyOf(asset) || readFuel(asset).any();
}

bool mapFleetAssetSameTelemetry(const LiveMapAsset &a, const LiveMapAsset &b)
{
    if (a.sharesDataWith(b))
        return true;
    // A report that leaves the counters alone leaves both records sharing
    // their fuel levels.
    const FuelLevels &fuel = fuelOf(a);
    const FuelLevels &otherFuel = fuelOf(b);
    return (&fuel == &otherFuel || fuel == otherFuel) && ReportValues::of(a) == ReportValues::of(b);
}

QString fleetShortNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}
