/*
 * Checks how meter and analogue input fields of an asset's JSON become gauge readings, and how the
 * fleet columns show those readings. Two tests merge JSON into a fresh LiveGaugeState and read
 * back its available() list, where order matters as well as content. The third builds a
 * LiveMapAsset from the same shared sample and goes through column ids, column text and column
 * discovery. The sample mixes usable values with zero, negative, empty and unreadable ones, so
 * that each kind has a visible outcome.
 */
#include "app/gauges/model/live_gauge_state.h"
#include "app/platform_data/map_fleet_columns.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"

#include <gtest/gtest.h>

namespace {

// Numbers may come as text: hour meter "7" and odometer "12" count, while "x" gives no reading.
// Sensor 1 names input 5 as its second input, but the location has no such input, so no humidity
// reading follows.
const char *kMetered = R"j({
    "hour_meter": {"hour_meter_1": 120.5, "hour_meter_1_name": "1", "hour_meter_2": 0,
                   "hour_meter_3": "7", "hour_meter_3_name": 99, "hour_meter_4": -3},
    "odometer": {"odometer_1": 5000, "odometer_2": "12", "odometer_5": "x"},
    "analogue_inputs": {"sensor_1_name": "Fridge", "sensor_1_input_1": "2",
                        "sensor_1_input_2": 5},
    "location": {"analogue_input_1": "3.3", "analogue_input_2": -4.5, "analogue_input_3": "",
                 "analogue_input_4": "abc"}
})j";

} // namespace

// The name code of a meter number serves both its hours and its odometer: hour_meter_1_name "1"
// gives "E-stop hours" and "E-stop odometer". Meter 3 has the unusable name 99 and falls back to
// "Input 2".
TEST(GaugeReadingsTest, MetersAndAnalogueInputsBecomeReadings)
{
    LiveGaugeState state;
    state.mergeAsset(parseObject(kMetered));
    struct Expected
    {
        const char *key;
        const char *label;
        const char *unit;
        GaugeSource source;
        const char *display;
    };
    // Meters read above 0 only; sensor 1 takes input 2, so no raw reading
    // repeats it; an input of the empty text is no reading, an unreadable
    // one a reading without a value.
    const Expected expected[] = {
        {"__meter_hours__1", "E-stop hours", "h", GaugeSource::meter, "120.5"},
        {"__meter_odo__1", "E-stop odometer", "km", GaugeSource::meter, "5000"},
        {"__meter_odo__2", "Input 1 odometer", "km", GaugeSource::meter, "12"},
        {"__meter_hours__3", "Input 2 hours", "h", GaugeSource::meter, "7"},
        {"__sensor1__temp", "Fridge temp", "°C", GaugeSource::telematics, "-4.5"},
        {"__analogue_raw__1", "Analogue 1", "", GaugeSource::telematics, "3.3"},
        {"__analogue_raw__4", "Analogue 4", "", GaugeSource::telematics, "No reading"},
    };
    const QList<GaugeValue> &readings = state.available();
    // Must stop the test on a mismatch, because the loop indexes expected by the position in
    // readings.
    ASSERT_EQ(readings.size(), std::size(expected));
    for (qsizetype at = 0; at < readings.size(); ++at) {
        const Expected &want = expected[at];
        SCOPED_TRACE(want.key);
        EXPECT_EQ(readings[at].key, QString::fromUtf8(want.key));
        EXPECT_EQ(readings[at].label, QString::fromUtf8(want.label));
        EXPECT_EQ(readings[at].unit, QString::fromUtf8(want.unit));
        EXPECT_EQ(readings[at].source, want.source);
        EXPECT_EQ(gaugeDisplayValue(readings[at]), QString::fromUtf8(want.display));
    }
}

// Without a name code, meter 1 is "Ignition" and an unnamed sensor is "Sensor 1". Input number "0"
// means no input, so there is no temperature; humidity takes input 1, which therefore has no raw
// reading either.
TEST(GaugeReadingsTest, SensorNamesAndMeterCodesFallBack)
{
    LiveGaugeState state;
    state.mergeAsset(parseObject(R"({
        "hour_meter": {"hour_meter_1": 3, "hour_meter_2": 4, "hour_meter_2_name": "15"},
        "analogue_inputs": {"sensor_1_input_2": 1, "sensor_1_input_1": "0"},
        "location": {"analogue_input_1": 55}
    })"));
    QStringList labels;
    for (const GaugeValue &reading : state.available())
        labels.append(reading.key + u'=' + reading.label);
    EXPECT_EQ(
        labels,
        (QStringList {u"__meter_hours__1=Ignition hours"_qs, u"__meter_hours__2=Fuel log hours"_qs,
                      u"__sensor1__humidity=Sensor 1 humidity"_qs}));
}

TEST(GaugeReadingsTest, MeterColumnsShowTheirReadingsAndSourceLabels)
{
    const LiveMapAsset asset = assetFrom(kMetered);
    const QString hours = mapFleetGaugeColumnId(u"__meter_hours__1"_qs);
    EXPECT_EQ(mapFleetColumnText(asset, hours), u"120.5 h");
    // A reading without a value is a dash in a column, where the gauge itself says "No reading".
    EXPECT_EQ(mapFleetColumnText(asset, mapFleetGaugeColumnId(u"__analogue_raw__4"_qs)), u"—");
    const auto columns = discoverMapFleetColumns({asset}, {});
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&hours](const auto &entry) { return entry.first == hours; });
    // Stops before found is dereferenced when the column is absent.
    ASSERT_NE(found, columns.end());
    EXPECT_EQ(found->second, u"Meter · E-stop hours");
}
