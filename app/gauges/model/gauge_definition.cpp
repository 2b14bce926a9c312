/*
 * Maps the name of a gauge reading to the way it is displayed: dial or tile, unit, range, warning
 * limits, zero handling and icon. The table is built once, on the first call of
 * gaugeDefinitions(), from three sources in a fixed order: the JSON rows, the keys with the
 * default definition, then the ready rows. That order decides which definition wins when a key is
 * listed twice. Lookups match the exact spelling and do not resolve aliases, so a caller with a
 * raw name passes it through canonicalGaugeKey() first.
 */
#include "app/gauges/model/gauge_definition.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// Keeps a missing limit apart from a limit of zero: an absent, null or text value gives nullopt,
// while 0 gives 0.0.
std::optional<double> optionalNumber(const QJsonValue &value)
{
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

// The table's own rows as the platform's web gauges write them: keys that
// share a row share one definition.
constexpr const char *kJsonRows = R"rows([
[["Engine RPM","OBD RPM"],{"type":"dial","unit":"rpm","min":0,"max":8000,"ignition_only":true,"warn":6000,"zero_until_seen":true,"icon":"fa-gauge-high"}],
[["Vehicle Speed","OBD Vehicle Speed"],{"type":"dial","unit":"km/h","min":0,"max":160,"icon":"fa-gauge"}],
[["Engine Load"],{"type":"dial","unit":"%","min":0,"max":100,"ignition_only":true,"zero_until_seen":true,"icon":"fa-bolt"}],
[["Accelerator Pedal","OBD Accelerator Pedal Position"],{"type":"dial","unit":"%","min":0,"max":100,"ignition_only":true,"zero_until_seen":true,"icon":"fa-arrow-up-from-bracket"}],
[["Brake Pedal"],{"type":"dial","unit":"%","min":0,"max":100,"ignition_only":true,"icon":"fa-circle-stop"}],
[["OBD Engine Torque"],{"type":"dial","unit":"%","min":-125,"max":125,"ignition_only":true,"no_data":[-125],"icon":"fa-bolt"}],
[["Fuel Level"],{"type":"dial","unit":"%","min":0,"max":100,"low_warn":15,"ignore_zero":true,"icon":"fa-gas-pump"}],
[["OBD fuel level"],{"type":"dial","unit":"%","min":0,"max":100,"low_warn":15,"ignore_zero":true,"no_avg":true,"icon":"fa-gas-pump"}],
[["Fuel Rate","OBD Engine Fuel Rate"],{"type":"dial","unit":"L/h","min":0,"max":50,"ignition_only":true,"zero_until_seen":true,"icon":"fa-droplet"}],
[["OBD CAN fuel consumption"],{"type":"tile","unit":"L/100 km","ignition_only":true,"icon":"fa-gas-pump"}],
[["OBD Intake manifold absolute pressure"],{"type":"tile","unit":"kPa","ignition_only":true,"icon":"fa-wind"}],
[["OBD Intake air temperature"],{"type":"tile","unit":"°C","ignition_only":true,"icon":"fa-temperature-half"}],
[["OBD Absolute Barometric Pressure"],{"type":"tile","unit":"kPa","ignition_only":true,"ignore_zero":true,"icon":"fa-cloud"}],
[["OBD Engine Oil Temp"],{"type":"tile","unit":"°C","ignition_only":true,"icon":"fa-oil-can"}],
[["OBD Mass Air Flow Sensor"],{"type":"tile","unit":"g/s","ignition_only":true,"icon":"fa-wind"}],
[["OBD Fuel Rail Pressure"],{"type":"tile","unit":"kPa","ignition_only":true,"icon":"fa-gauge-high"}],
[["Engine Temperature","Engine Coolant Temperature","OBD Engine Coolant Temperature"],{"type":"dial","unit":"°C","min":0,"max":130,"ignition_only":true,"warn":105,"no_data":[-40],"icon":"fa-temperature-three-quarters"}],
[["Transmission Oil Temperature"],{"type":"dial","unit":"°C","min":0,"max":130,"ignition_only":true,"warn":110,"no_data":[-273],"icon":"fa-temperature-three-quarters"}],
[["Hydraulic Oil Temperature"],{"type":"dial","unit":"°C","min":0,"max":130,"ignition_only":true,"warn":90,"no_data":[-40],"icon":"fa-oil-can"}],
[["Exhaust Gas Temperature"],{"type":"dial","unit":"°C","min":0,"max":800,"ignition_only":true,"warn":650,"no_data":[-273],"icon":"fa-fire"}],
[["Aftertreatment 1 Diesel Exhaust Fluid Tank Temperature"],{"type":"dial","unit":"°C","min":-20,"max":80,"no_data":[-40],"icon":"fa-flask"}],
[["Ambient Temperature"],{"type":"dial","unit":"°C","min":-20,"max":50,"icon":"fa-temperature-half"}],
[["OBD Ambient Air Temperature"],{"type":"dial","unit":"°C","min":-20,"max":50,"no_data":[-40],"icon":"fa-temperature-half"}],
[["Boost Pressure"],{"type":"dial","unit":"kPa","min":0,"max":400,"ignition_only":true,"icon":"fa-wind"}],
[["Battery Voltage (ECU)"],{"type":"dial","unit":"V","min":9,"max":16,"low_warn":11.5,"ignore_zero":true,"icon":"fa-car-battery"}],
[["DPF Soot Load","DPF Ash Load"],{"type":"dial","unit":"%","min":0,"max":100,"warn":80,"icon":"fa-smog"}],
[["Fuel Level (L)","Fuel Level (Real)","Fuel Level (OEM)","Total Fuel Used","OBD Total Fuel Used"],{"type":"tile","unit":"L","ignore_zero":true,"icon":"fa-gas-pump"}],
[["OBD total fuel consumption (lifetime)"],{"type":"tile","unit":"L","icon":"fa-gas-pump"}],
[["Hydraulic Pressure","Transmission Oil Pressure","Engine Coolant Pressure"],{"type":"tile","unit":"kPa","ignition_only":true,"icon":"fa-gauge-high"}],
[["Barometric Pressure"],{"type":"tile","unit":"kPa","ignore_zero":true,"icon":"fa-cloud"}],
[["DPF 1 Time Since Last Active Regeneration"],{"type":"tile","unit":"s","ignore_zero":true,"icon":"fa-clock-rotate-left"}],
[["Input Shaft Speed","Output Shaft Speed"],{"type":"tile","unit":"rpm","ignition_only":true,"icon":"fa-gears"}],
[["Engine Total Hours","Engine running hours"],{"type":"tile","unit":"h","ignore_zero":true,"icon":"fa-clock"}],
[["Vehicle Odometer","OBD Odometer"],{"type":"tile","unit":"km","ignore_zero":true,"icon":"fa-road"}],
[["OBD Time Since Engine Start"],{"type":"tile","unit":"s","ignition_only":true,"icon":"fa-clock"}],
[["Number Of DTC"],{"type":"tile","unit":"","hide_when_zero":true,"icon":"fa-triangle-exclamation"}],
[["Distance Traveled MIL On","OBD Distance Traveled MIL On"],{"type":"tile","unit":"km","hide_when_zero":true,"icon":"fa-engine-warning"}]
])rows";

// Keys that carry only the default definition (a tile, ignition only).
const char *const kDefaultKeys[] = {
    "OBD Engine load",
    "CAN actual engine percent load",
    "Short Fuel Trim",
    "OBD Long Term Fuel Trim Bank 1",
    "OBD Long Term Fuel Trim Bank 2",
    "Fuel Pressure",
    "Intake MAP",
    "Timing Advance",
    "Intake Air Temperature",
    "MAF",
    "Throttle Position",
    "Engine Run Time",
    "Relative Fuel Rail Pressure",
    "Direct Fuel Rail Pressure",
    "Commanded EGR",
    "EGR Error",
    "Absolute Load Value",
    "Absolute Fuel Rail Pressure",
    "Engine Oil Temperature",
    "Fuel Injection Timing",
    "Instantaneous Fuel Economy",
    "Intake Temperature",
    "Air Inlet Pressure",
    "Air Filter Diff. Pressure",
    "Engine Fuel Temperature 1",
    "Engine Intercooler Temperature",
    "Engine Fuel Delivery Pressure",
    "Aftertreatment 1 Exhaust Gas Mass Flow",
    "Engine Diesel Particulate Filter Inlet Pressure",
    "DOC intake gas temperature",
    "DOC outlet gas temperature",
    "Aftertreatment 1 Exhaust Gas Temperature 1",
    "Aftertreatment 1 Exhaust Gas Temperature 3",
    "Aftertreatment 1 DPF Intake Gas Temperature",
    "Aftertreatment 1 DPF Outlet Gas Temperature",
};

// Rows that arrive with a ready definition: range 0 to 100, never ignition
// only.
struct ReadyRow
{
    // These names share one definition object. Matching is case-sensitive, so "OBD ambient air
    // temperature" here is a tile of its own, separate from the dial "OBD Ambient Air Temperature"
    // in the JSON rows.
    QStringList keys;
    bool dial;
    QString unit;
    std::optional<double> lowWarn;
    bool hideWhenZero;
    QString icon;
};

// The rows carry no range, ignition flag or no-data codes; the constructor leaves those at the
// defaults of GaugeDefinition. A row that needs one of them belongs in the JSON rows instead.
QList<ReadyRow> readyRows()
{
    return {
        {{u"Ambient Air Temperature"_s, u"OBD ambient air temperature"_s,
          u"CAN cabin air temperature"_s, u"OBD battery temperature"_s,
          u"CAN battery temperature"_s},
         false,
         u"°C"_s,
         std::nullopt,
         false,
         u"fa-temperature-half"_s},
        {{u"CAN battery voltage"_s}, false, u"V"_s, std::nullopt, false, u"fa-car-battery"_s},
        {{u"CAN battery current"_s}, false, u"A"_s, std::nullopt, false, u"fa-bolt"_s},
        {{u"AdBlue Level"_s, u"CAN AdBlue level"_s, u"OBD AdBlue level, %"_s},
         true,
         u"%"_s,
         std::nullopt,
         false,
         u"fa-flask"_s},
        {{u"OBD AdBlue level, l"_s, u"CAN AdBlue level, l"_s},
         false,
         u"L"_s,
         std::nullopt,
         false,
         u"fa-flask"_s},
        {{u"Fuel Level Secondary"_s, u"Fuel Level 2"_s, u"CAN Fuel level 2"_s},
         true,
         u"%"_s,
         15.0,
         false,
         u"fa-gas-pump"_s},
        {{u"CAN fuel level milliliters"_s}, false, u"ml"_s, std::nullopt, false, u"fa-gas-pump"_s},
        {{u"High Res Total Fuel Used"_s, u"Engine Total Fuel Used"_s,
          u"High Res Engine Total Fuel Used"_s, u"OBD CAN fuel used"_s},
         false,
         u"L"_s,
         std::nullopt,
         false,
         u"fa-gas-pump"_s},
        {{u"OBD Odometer, Km"_s}, false, u"km"_s, std::nullopt, false, u"fa-road"_s},
        {{u"OBD tire pressure front left"_s, u"OBD tire pressure front right"_s,
          u"OBD tire pressure rear left"_s, u"OBD tire pressure rear righ"_s,
          u"CAN tire pressure front left"_s, u"CAN tire pressure front right"_s,
          u"CAN tire pressure rear left"_s, u"CAN tire pressure rear right"_s},
         false,
         u"PSI"_s,
         std::nullopt,
         false,
         u"fa-gauge"_s},
        {{u"OBD Oil Life remaining"_s}, false, u"%"_s, std::nullopt, false, u"fa-oil-can"_s},
        {{u"Service Distance"_s}, false, u"km"_s, std::nullopt, false, u"fa-road"_s},
        {{u"OBD DTC Count"_s}, false, QString(), std::nullopt, true, u"fa-triangle-exclamation"_s},
    };
}

} // namespace

// Accepts a partial object: a field that is missing or has the wrong type falls back to a default,
// and no error is reported. A misspelt field name in a row therefore shows up as a default value
// and not as a failure.
GaugeDefinition GaugeDefinition::fromJson(const QJsonObject &json)
{
    GaugeDefinition definition;
    // Anything other than the exact text "dial", including a missing type, makes a tile.
    definition.dial = json.value(u"type") == u"dial"_s;
    definition.unit = json.value(u"unit").toString();
    // The fallbacks apply to tiles as well. "OBD Engine Oil Temp" names no range and gets 0 to
    // 100, while "Battery Voltage (ECU)" keeps its own 9 to 16.
    definition.min = json.value(u"min").toDouble(0);
    definition.max = json.value(u"max").toDouble(100);
    // The flags are compared with a JSON true, so the number 1 or the text "true" leaves a flag
    // off.
    definition.ignitionOnly = json.value(u"ignition_only") == QJsonValue(true);
    definition.ignoreZero = json.value(u"ignore_zero") == QJsonValue(true);
    definition.zeroUntilSeen = json.value(u"zero_until_seen") == QJsonValue(true);
    definition.hideWhenZero = json.value(u"hide_when_zero") == QJsonValue(true);
    definition.warn = optionalNumber(json.value(u"warn"));
    definition.lowWarn = optionalNumber(json.value(u"low_warn"));
    // A missing list reads as an empty array, so the loop is skipped. A code may lie inside the
    // range: for "OBD Engine Torque" -125 is both the minimum and the no-data code, so a range
    // check cannot replace this list.
    for (const QJsonValue &code : json.value(u"no_data").toArray()) {
        if (code.isDouble())
            definition.noData.append(code.toDouble());
    }
    const QJsonValue icon = json.value(u"icon");
    // The fallback covers a missing or non-text icon; an empty string would be kept as it is.
    definition.icon = icon.isString() ? icon.toString() : u"fa-gauge"_s;
    return definition;
}

// Translates the icon name stored in the definition into the name of a Material icon. Several
// names share a target, for instance both thermometer icons give "thermostat", so the mapping
// cannot be reversed.
QString GaugeDefinition::materialIcon() const
{
    static const QHash<QString, QString> icons {
        {u"fa-gas-pump"_s, u"local_gas_station"_s},
        {u"fa-droplet"_s, u"water_drop"_s},
        {u"fa-temperature-three-quarters"_s, u"thermostat"_s},
        {u"fa-temperature-half"_s, u"thermostat"_s},
        {u"fa-oil-can"_s, u"oil_barrel"_s},
        {u"fa-fire"_s, u"local_fire_department"_s},
        {u"fa-flask"_s, u"science"_s},
        {u"fa-wind"_s, u"air"_s},
        {u"fa-car-battery"_s, u"battery_std"_s},
        {u"fa-battery-half"_s, u"battery_std"_s},
        {u"fa-plug"_s, u"power"_s},
        {u"fa-clock"_s, u"schedule"_s},
        {u"fa-clock-rotate-left"_s, u"schedule"_s},
        {u"fa-road"_s, u"route"_s},
        {u"fa-bolt"_s, u"bolt"_s},
        {u"fa-smog"_s, u"cloud"_s},
        {u"fa-cloud"_s, u"cloud"_s},
        {u"fa-gears"_s, u"settings"_s},
        {u"fa-signal"_s, u"signal_cellular_alt"_s},
        {u"fa-mountain"_s, u"landscape"_s},
        {u"fa-triangle-exclamation"_s, u"warning_amber"_s},
        {u"fa-engine-warning"_s, u"warning_amber"_s},
        {u"fa-circle-stop"_s, u"stop_circle"_s},
        {u"fa-arrow-up-from-bracket"_s, u"vertical_align_top"_s},
        {u"fa-wave-square"_s, u"show_chart"_s},
    };
    // Names without an entry get the speedometer. "fa-gauge" and "fa-gauge-high" rely on this, and
    // a new icon in the rows looks the same until it is added above.
    return icons.value(icon, u"speed"_s);
}

// Fills the table in three passes. Positions follow the order in which keys are first added, so
// moving a row or a pass changes what position() returns for the keys after it.
GaugeDefinitionTable::GaugeDefinitionTable()
{
    // The text must be valid JSON in UTF-8. A parse error gives an empty array, so one stray comma
    // would drop these rows altogether and leave the default and ready keys.
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray(kJsonRows)).array();
    for (const QJsonValue &row : rows) {
        // Element 0 of a row is its list of keys and element 1 its definition. The definition is
        // parsed once and shared by the keys, which is why it is const.
        const auto definition = std::make_shared<const GaugeDefinition>(
            GaugeDefinition::fromJson(row.toArray().at(1).toObject()));
        for (const QJsonValue &key : row.toArray().at(0).toArray()) {
            add(key.toString(), definition);
            // Just the keys of the JSON rows enter the catalogue; the two passes below add keys to
            // the table alone. The first rows give "Engine RPM" position 0, "OBD RPM" 1, "Vehicle
            // Speed" 2, "OBD Vehicle Speed" 3 and "Engine Load" 4.
            m_catalogue.append(key.toString());
        }
    }
    GaugeDefinition fallback;
    fallback.ignitionOnly = true;
    const auto shared = std::make_shared<const GaugeDefinition>(fallback);
    for (const char *key : kDefaultKeys) {
        // add() replaces an existing definition, so without this check a key listed in both places
        // would lose its unit, range and limits to the bare default.
        if (!m_positions.contains(QString::fromUtf8(key)))
            add(QString::fromUtf8(key), shared);
    }
    // Unlike the default keys, these go in without a check, so a ready row overrides an earlier
    // definition of the same key.
    for (const ReadyRow &row : readyRows()) {
        GaugeDefinition ready;
        ready.dial = row.dial;
        ready.unit = row.unit;
        ready.lowWarn = row.lowWarn;
        ready.hideWhenZero = row.hideWhenZero;
        ready.icon = row.icon;
        const auto definition = std::make_shared<const GaugeDefinition>(ready);
        for (const QString &key : row.keys)
            add(key, definition);
    }
}

// Adds a key or replaces its definition. m_keys and m_definitions run in parallel, and m_positions
// holds the shared index of a key in both, so the three have to change together.
void GaugeDefinitionTable::add(const QString &key, GaugeDefinitionRef definition)
{
    if (const auto found = m_positions.constFind(key); found != m_positions.constEnd()) {
        // A replaced key keeps its first position, and keys that shared the old definition still
        // point to it.
        m_definitions[*found] = std::move(definition);
        return;
    }
    // The size before the append is the index the key is about to take. Done after the append,
    // this would point one past the entry.
    m_positions.insert(key, int(m_keys.size()));
    m_keys.append(key);
    m_definitions.append(std::move(definition));
}

// An unknown key gives a null reference-counted pointer and not the default definition, so the
// caller has to test the result before using it.
const GaugeDefinitionRef &GaugeDefinitionTable::find(const QString &key) const
{
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const GaugeDefinitionRef none;
    const auto found = m_positions.constFind(key);
    return found == m_positions.constEnd() ? none : m_definitions.at(*found);
}

// Position 0 is a real answer, the one for "Engine RPM", so callers must test whether there is a
// value and not whether it is nonzero.
std::optional<int> GaugeDefinitionTable::position(const QString &key) const
{
    const auto found = m_positions.constFind(key);
    return found == m_positions.constEnd() ? std::nullopt : std::optional(*found);
}

const GaugeDefinitionTable &gaugeDefinitions()
{
    // The language guarantees that a local static is initialised once, even if several threads
    // make the first call together. Being const, the table cannot gain keys afterwards, so
    // references from find() stay valid.
    static const GaugeDefinitionTable table;
    return table;
}

// Brings different names for the same reading to one key, so that "Vehicle Mileage" and "Total
// Vehicle Distance" both become "Vehicle Odometer". The match is exact: "engine speed" in lower
// case comes back unchanged.
QString canonicalGaugeKey(const QString &name)
{
    // None of the targets is itself an alias, so one lookup is enough and a second call changes
    // nothing; a new entry should keep to that. A target need not be in the table: find() gives
    // null for "GPS Distance (since install)".
    static const QHash<QString, QString> aliases {
        {u"Engine Speed"_s, u"Engine RPM"_s},
        {u"Coolant Temperature"_s, u"Engine Temperature"_s},
        {u"Engine Current Load"_s, u"Engine Load"_s},
        {u"Acceleration Pedal Position"_s, u"Accelerator Pedal"_s},
        {u"Brake Pedal Position"_s, u"Brake Pedal"_s},
        {u"Control Module Voltage"_s, u"Battery Voltage (ECU)"_s},
        {u"Total Mileage (Counted)"_s, u"GPS Distance (since install)"_s},
        {u"Total Odometer (Counted)"_s, u"GPS Distance (since install)"_s},
        {u"Vehicle Mileage"_s, u"Vehicle Odometer"_s},
        {u"Vehicle Mileage (OEM)"_s, u"Vehicle Odometer"_s},
        {u"Total Vehicle Distance"_s, u"Vehicle Odometer"_s},
    };
    const auto found = aliases.constFind(name);
    return found == aliases.constEnd() ? name : *found;
}
