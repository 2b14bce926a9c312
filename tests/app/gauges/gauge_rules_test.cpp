/*
 * Pins down the rules that turn raw values into gauge readings: the definition table, key aliases,
 * number and time parsing, the reason a value is rejected, and the text and warnings shown.
 * Definitions found by key in the shared table feed the later rules, which take their limits and
 * no-data codes from them. Most rules are checked through tables of input and expected output, and
 * the time-based ones use a fixed instant in place of the clock.
 */
#include "app/gauges/model/gauge_definition.h"
#include "tests/app/gauges/gauge_test_support.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

TEST(GaugeRulesTest, TheTableHoldsEveryRowOnceInItsOrder)
{
    const GaugeDefinitionTable &table = gaugeDefinitions();
    // Both counts are exact, so adding or removing a definition means updating them here as well.
    EXPECT_EQ(table.keys().size(), 121);
    EXPECT_EQ(table.catalogueKeys().size(), 54);
    EXPECT_EQ(table.catalogueKeys().first(), u"Engine RPM");
    EXPECT_LT(table.position(u"Engine RPM"_s), table.position(u"Vehicle Speed"_s));
    // Lookup is case-sensitive and gives an empty result for an unknown key.
    EXPECT_FALSE(table.find(u"engine rpm"_s));
    const GaugeDefinition &rpm = *table.find(u"Engine RPM"_s);
    EXPECT_TRUE(rpm.dial && rpm.ignitionOnly && rpm.zeroUntilSeen);
    EXPECT_EQ(rpm.max, 8000);
    EXPECT_EQ(rpm.warn, 6000);
    // A default-definition key is an ignition-only tile; a ready row is not.
    EXPECT_TRUE(table.find(u"MAF"_s)->ignitionOnly);
    EXPECT_FALSE(table.find(u"AdBlue Level"_s)->ignitionOnly);
    EXPECT_EQ(table.find(u"Fuel Level 2"_s)->lowWarn, 15);
    // No-data codes belong to a definition: -125 is one for this torque reading, not for gauges in
    // general.
    EXPECT_EQ(table.find(u"OBD Engine Torque"_s)->noData, QList<double> {-125});
    EXPECT_EQ(table.find(u"Fuel Level"_s)->materialIcon(), u"local_gas_station");
    // An icon name without a match falls back to the "speed" icon.
    EXPECT_EQ(GaugeDefinition::fromJson({{u"icon"_s, u"fa-unknown"_s}}).materialIcon(), u"speed");
}

TEST(GaugeRulesTest, KeysCanonicaliseOneStep)
{
    // Names already canonical and names that are not known come back unchanged. Matching respects
    // case, so "engine speed" is not taken for the alias "Engine Speed".
    const std::pair<const char *, const char *> cases[] = {
        {"Engine Speed", "Engine RPM"},
        {"Engine RPM", "Engine RPM"},
        {"Engine Coolant Temperature", "Engine Coolant Temperature"},
        {"Coolant Temperature", "Engine Temperature"},
        {"Vehicle Mileage (OEM)", "Vehicle Odometer"},
        {"Total Odometer (Counted)", "GPS Distance (since install)"},
        {"Control Module Voltage", "Battery Voltage (ECU)"},
        {"engine speed", "engine speed"},
    };
    for (const auto &[name, key] : cases)
        EXPECT_EQ(canonicalGaugeKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
}

TEST(GaugeRulesTest, NumbersAndTimesReadByOneRule)
{
    // Text is trimmed before parsing, and exponents are accepted: " -3e2" gives -300.
    EXPECT_EQ(gaugeNumber(u"12.5 "_s), 12.5);
    EXPECT_EQ(gaugeNumber(u" -3e2"_s), -300);
    EXPECT_EQ(gaugeNumber(7), 7);
    // Text has to be a finite decimal number as a whole. 1e400 is too large for a double, a
    // trailing unit as in "12 L" spoils the number, and true is not read as 1.
    for (const QJsonValue &none :
         {QJsonValue(u"NaN"_s), QJsonValue(u"Infinity"_s), QJsonValue(u"1e400"_s), QJsonValue(true),
          QJsonValue(), QJsonValue(u"0x10"_s), QJsonValue(u"12 L"_s)})
        EXPECT_FALSE(gaugeNumber(none)) << none.toVariant().toString().toStdString();
    // A time without a zone is taken as UTC, and a space may stand in for the T. An offset is
    // applied: 20:00 at +10:00 is 10:00 UTC.
    EXPECT_EQ(gaugeTime(u"2024-03-01 10:00:00"_s), gaugeTime(u"2024-03-01T10:00:00Z"_s));
    EXPECT_EQ(gaugeTime(u"2024-03-01T20:00:00+10:00"_s), gaugeTime(u"2024-03-01T10:00:00Z"_s));
    EXPECT_FALSE(gaugeTime(u"   "_s));
    // A bare number is not accepted as a time, only text is.
    EXPECT_FALSE(gaugeTime(1709287200));
}

TEST(GaugeRulesTest, ReasonsFollowTheirOrder)
{
    const GaugeDefinitionTable &table = gaugeDefinitions();
    // These raw pointers do not own the definitions, so they depend on the table keeping its rows
    // alive.
    const GaugeDefinition *temperature = table.find(u"Engine Temperature"_s).get();
    const GaugeDefinition *fuel = table.find(u"Fuel Level"_s).get();
    const GaugeDefinition *rpm = table.find(u"Engine RPM"_s).get();
    const GaugeDefinition *dtc = table.find(u"Number Of DTC"_s).get();
    struct Case
    {
        QJsonValue value;
        const GaugeDefinition *definition;
        // Decides whether a zero is believed for a definition with zeroUntilSeen: an Engine RPM of
        // 0 is refused while this is false and accepted once it is true.
        bool seen;
        QJsonValue raw;
        QString unit;
        std::optional<QString> reason;
    };
    const QString noData = u"Device reported a no-data code"_s;
    // Placeholder text such as " N/A " is matched after trimming and without regard to case. Other
    // text passes without a definition but is invalid for the temperature gauge. -273 is a no-data
    // code only with a Celsius unit, however that is spelled, so with kPa it passes. -5 is refused
    // here along with a raw value of 0. A zero fuel level is a no-data code even when seen is
    // true, while a zero DTC count is a real reading.
    const Case cases[] = {
        {QJsonValue(), nullptr, false, {}, {}, u"No measurement received"_s},
        {u" N/A "_s, temperature, false, {}, {}, u"No measurement available"_s},
        {u"—"_s, nullptr, false, {}, {}, u"No measurement available"_s},
        {u"Open"_s, nullptr, false, {}, {}, std::nullopt},
        {u"Open"_s, temperature, false, {}, {}, u"Invalid measurement"_s},
        {true, nullptr, false, {}, {}, std::nullopt},
        {-273, nullptr, false, {}, u" ° C"_s, noData},
        {-273, nullptr, false, {}, u"Degrees Celsius"_s, noData},
        {-273, nullptr, false, {}, u"kPa"_s, std::nullopt},
        {-5, nullptr, false, 0, {}, noData},
        {-40.0, temperature, false, {}, {}, noData},
        {0, fuel, true, {}, {}, noData},
        {0, rpm, false, {}, {}, u"Only zero received so far"_s},
        {0, rpm, true, {}, {}, std::nullopt},
        {0, dtc, false, {}, {}, std::nullopt},
        {12, rpm, false, {}, {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gaugeReadingReason(c.value, c.definition, c.seen, c.raw, c.unit), c.reason)
            << c.value.toVariant().toString().toStdString() << " " << c.unit.toStdString();
}

TEST(GaugeRulesTest, DisplayValuesAgesAndWarnings)
{
    const auto reading = [](QJsonValue value, QString unit = {}) {
        GaugeValue gauge;
        gauge.value = value;
        gauge.unit = unit;
        return gauge;
    };
    // Large values lose their decimals by rounding, so 999.999 becomes "1000". A value in rpm is
    // shown whole even below that (800.4 gives "800"), and 3.0 drops its empty decimal.
    const std::pair<GaugeValue, const char *> displays[] = {
        {reading(1234.56), "1235"},   {reading(999.999), "1000"},
        {reading(3.1), "3.1"},        {reading(800.4, u"rpm"_s), "800"},
        {reading(12.5), "12.5"},      {reading(3.0), "3"},
        {reading(u"Open"_s), "Open"}, {reading(QJsonValue()), "No reading"},
    };
    for (const auto &[gauge, text] : displays)
        EXPECT_EQ(gaugeDisplayValue(gauge), QString::fromUtf8(text)) << text;

    const HistoryInstant now = at("2024-03-01T12:00:00Z");
    using std::chrono::seconds;
    // Ages are cut down to the whole unit, not rounded: 3599 s is "59m ago" and 86399 s is "23h
    // ago". A time ahead of now, as with -10 s, reads as "just now".
    const std::pair<seconds, const char *> ages[] = {
        {seconds(-10), "just now"}, {seconds(4), "just now"},   {seconds(59), "59s ago"},
        {seconds(60), "1m ago"},    {seconds(3599), "59m ago"}, {seconds(86399), "23h ago"},
        {seconds(86400), "1d ago"},
    };
    for (const auto &[age, text] : ages)
        EXPECT_EQ(gaugeAge(now - age, now), QString::fromUtf8(text)) << text;

    // The low limit includes 11.5, and 11.6 is already above it. A fault then warns whatever the
    // value is.
    GaugeValue battery = reading(11.5);
    battery.definition = gaugeDefinitions().find(u"Battery Voltage (ECU)"_s);
    EXPECT_TRUE(battery.warning());
    battery.value = 11.6;
    EXPECT_FALSE(battery.warning());
    battery.fault = true;
    EXPECT_TRUE(battery.warning());
    // A reading turns stale at exactly 60 s; at 59.999 s it is still fresh.
    battery.recordTime = now - seconds(60);
    EXPECT_TRUE(battery.isStale(now));
    battery.recordTime = now - std::chrono::microseconds(59'999'000);
    EXPECT_FALSE(battery.isStale(now));
}
