/*
 * Drives the live gauge state through its merges and reads back what it would show. CAN payloads,
 * asset records and CAN history all flow into one state, which settles conflicts by recorded time
 * and by source. Readings are then looked up by canonical key, listed as available, or filtered by
 * activity and layout into the visible list. The order of merges matters in these tests, because
 * many cases are about late, empty or older reports.
 */
#include "app/gauges/model/live_gauge_state.h"
#include "tests/app/gauges/gauge_test_support.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

QStringList readingKeys(const QList<GaugeValue> &readings)
{
    QStringList keys;
    for (const GaugeValue &reading : readings)
        keys.append(reading.key);
    return keys;
}

// A live record whose ignition was observed on at `observed`.
QJsonObject ignitionRecord(const char *recorded, bool ignition, bool moving)
{
    return QJsonObject {{u"location"_s,
                         QJsonObject {{u"record_time"_s, QString::fromUtf8(recorded)},
                                      {u"ignition_input_status"_s, ignition},
                                      {u"movement_trip_status"_s, moving}}}};
}

} // namespace

TEST(LiveGaugeStateTest, CanReportsHoldTheLastGoodValueAndTheNewestWins)
{
    LiveGaugeState state;
    const QString rpm = u"Engine Speed"_s;
    // Looks the gauge up anew on each call, so it shows the state after the latest merge. The
    // messages say "Engine Speed", but the reading is stored under the canonical "Engine RPM".
    const auto reading = [&state] { return *state.find(u"Engine RPM"_s); };
    state.mergeCanPayload(canMessage(rpm, 1500, "2024-03-01T10:00:00Z"));
    // A newer report without data does not wipe the value: 1500 stays and is marked as held.
    state.mergeCanPayload(canMessage(rpm, QJsonValue(), "2024-03-01T10:00:10Z"));
    EXPECT_EQ(reading().value, 1500);
    EXPECT_TRUE(reading().held);
    // A late report between the two: its value is the one the newest
    // report, without data, holds.
    state.mergeCanPayload(canMessage(rpm, 900, "2024-03-01T10:00:05Z"));
    EXPECT_EQ(reading().value, 900);
    EXPECT_TRUE(reading().held);
    // A newer report with data replaces the held value and clears the mark.
    state.mergeCanPayload(canMessage(rpm, 1600, "2024-03-01T10:00:20Z", "2024-03-01T10:00:22Z"));
    EXPECT_EQ(reading().value, 1600);
    EXPECT_FALSE(reading().held);
    // A late report older than the reading changes nothing.
    state.mergeCanPayload(canMessage(rpm, 1000, "2024-03-01T10:00:15Z"));
    EXPECT_EQ(reading().value, 1600);
    // The late message, recorded at 10:00:15, does not move these times back; they still belong to
    // the report of 10:00:20.
    EXPECT_EQ(state.canReceivedAt(), at("2024-03-01T10:00:22Z"));
    EXPECT_EQ(state.canRecordedAt(), at("2024-03-01T10:00:20Z"));
}

TEST(LiveGaugeStateTest, TextDecodedMessagesAndBrokenOnesAreRead)
{
    LiveGaugeState state;
    // The decoded data may itself be JSON text inside the JSON. Message 7 is read although message
    // 8 holds broken text and asset_id is no message at all. The field "Odd" has no value and
    // makes no gauge, and the time without a zone is read as UTC.
    QJsonObject payload = jsonObject(R"({"7": {"record_time": "2024-03-01T10:00:00",
        "can_data_decoded": "{\"fields\": {\"Fuel Level\": {\"value\": \"40\", \"measure\": \"%\"}, \"Odd\": {}, \"Flag\": {\"value\": 1, \"is_fault\": true}}}"},
        "8": {"record_time": "2024-03-01T10:00:00", "can_data_decoded": "{broken"},
        "asset_id": 5})");
    state.mergeCanPayload(payload);
    EXPECT_EQ(readingKeys(state.available()), (QStringList {u"Flag"_s, u"Fuel Level"_s}));
    EXPECT_TRUE(state.find(u"Flag"_s)->fault);
    EXPECT_EQ(state.find(u"Fuel Level"_s)->unit, u"%");
    EXPECT_EQ(state.find(u"Fuel Level"_s)->recordTime, at("2024-03-01T10:00:00Z"));
}

TEST(LiveGaugeStateTest, CountersGiveWayToCan)
{
    LiveGaugeState state;
    // The raw string needs the delimiter j because the key contains )" and would otherwise end the
    // text early. Underscores in counter names become spaces, and "12.5 L" is split into the
    // number 12.5 and the unit L.
    state.mergeAsset(jsonObject(R"j({"canbus_counters": {"Fuel_Level_(L)": "12.5 L",
                                                         "Engine_Hours": 40, "Odd": "abc"}})j"));
    EXPECT_EQ(state.find(u"Fuel Level (L)"_s)->value, 12.5);
    EXPECT_EQ(state.find(u"Fuel Level (L)"_s)->unit, u"L");
    EXPECT_EQ(state.find(u"Engine Hours"_s)->value, 40);
    EXPECT_EQ(state.find(u"Engine Hours"_s)->unit, QString());
    // A counter that cannot be read still leaves a gauge, which carries the reason in place of a
    // value.
    EXPECT_EQ(state.find(u"Odd"_s)->reason, u"No measurement received"_s);
    // Once CAN has reported a key, a later counter for it is ignored: 30 stays and 99 is dropped.
    state.mergeCanPayload(canMessage(u"Fuel Level (L)"_s, 30, "2024-03-01T10:00:00Z"));
    state.mergeAsset(jsonObject(R"j({"canbus_counters": {"Fuel_Level_(L)": "99 L"}})j"));
    EXPECT_EQ(state.find(u"Fuel Level (L)"_s)->value, 30);
    EXPECT_EQ(state.find(u"Fuel Level (L)"_s)->source, GaugeSource::can);
}

TEST(LiveGaugeStateTest, TelematicsVoltagesMetersAndSensors)
{
    LiveGaugeState state;
    // The external voltage of 12400 is scaled to 12.4, while 95 is kept as it is. Sensor 1 names
    // input 2 for its first reading, so the 4.5 there appears as its temperature; input 3 belongs
    // to no sensor and is listed raw. Input 5 is claimed through the text "5" and does not show up
    // as raw. The empty speed, the zero hour meter and the unreadable one give no gauge.
    state.mergeAsset(jsonObject(R"({"location": {"external_voltage": 12400, "battery_voltage": 95,
            "speed": "", "altitude": "12.5", "analogue_input_2": 4.5, "analogue_input_3": 1,
            "analogue_input_5": 9},
        "analogue_inputs": {"sensor_1_input_1": 2, "sensor_1_input_2": "5"},
        "hour_meter": {"hour_meter_1": 0, "hour_meter_2": "abc"},
        "odometer": {"odometer_1": 15}})"));
    EXPECT_EQ(readingKeys(state.available()),
              (QStringList {u"__telematics__battery_voltage"_s, u"__telematics__external_voltage"_s,
                            u"__telematics__altitude"_s, u"__meter_odo__1"_s, u"__sensor1__temp"_s,
                            u"__analogue_raw__3"_s}));
    EXPECT_EQ(state.find(u"__telematics__external_voltage"_s)->value, 12.4);
    EXPECT_EQ(state.find(u"__telematics__battery_voltage"_s)->value, 95);
    EXPECT_EQ(state.find(u"__sensor1__temp"_s)->value, 4.5);
    EXPECT_EQ(state.find(u"__meter_odo__1"_s)->label, u"Ignition odometer");
}

TEST(LiveGaugeStateTest, ActivityFreshnessAndEmptyLiveLocations)
{
    // Passing these times marks a record as live; a merge without them counts as a replay.
    const GaugeObservationTimes observed {at("2024-03-01T10:00:00Z"), at("2024-03-01T10:00:00Z")};
    LiveGaugeState state;
    state.mergeAsset(ignitionRecord("2024-03-01T10:00:00Z", true, true), observed);
    EXPECT_EQ(state.activityAt(at("2024-03-01T10:09:59Z")).ignition, true);
    // Past the freshness limit the ignition becomes unknown, not off: 9 min 59 s is still fresh,
    // 11 min is not.
    EXPECT_EQ(state.activityAt(at("2024-03-01T10:11:00Z")).ignition, std::nullopt);
    // An older record changes nothing; a live record without a location
    // forgets the activity, a replayed one keeps it.
    state.mergeAsset(ignitionRecord("2024-03-01T09:00:00Z", false, false), observed);
    EXPECT_EQ(state.activityAt(at("2024-03-01T10:05:00Z")).ignition, true);
    // The copy lets the replayed and the live case start from the same activity.
    LiveGaugeState replay = state;
    replay.mergeAsset(QJsonObject());
    EXPECT_EQ(replay.activityAt(at("2024-03-01T10:05:00Z")).ignition, true);
    state.mergeAsset(QJsonObject(), observed);
    EXPECT_EQ(state.activityAt(at("2024-03-01T10:05:00Z")).ignition, std::nullopt);

    LiveGaugeState parked;
    parked.mergeAsset(ignitionRecord("2024-03-01T10:00:00Z", false, false));
    // Parked does not run out as a running ignition does, and still holds eight days later. It
    // does not reach back before the time of the record.
    EXPECT_TRUE(parked.activityAt(at("2024-03-09T10:00:00Z")).parked);
    EXPECT_FALSE(parked.activityAt(at("2024-03-01T09:59:00Z")).parked);
}

TEST(LiveGaugeStateTest, VisibleFollowsActivityLayoutAndRank)
{
    // Half a minute after the records below, so their activity is still fresh.
    const HistoryInstant now = at("2024-03-01T10:01:00Z");
    const auto stateWith = [](bool ignition, bool moving) {
        LiveGaugeState state;
        // The speed and voltage come in a record of their own, before the one with the activity,
        // so the second merge must not remove them.
        state.mergeAsset(jsonObject(R"({"location": {"speed": 40, "external_voltage": 12.1}})"));
        state.mergeAsset(ignitionRecord("2024-03-01T10:00:30Z", ignition, moving));
        QJsonObject fields;
        // Every name starts at 0 and the lines below overwrite five of them. Custom, VIN and
        // Number Of DTC keep the zero, which the DTC case relies on.
        for (const char *name : {"Custom", "VIN", "Number Of DTC", "Vehicle Speed", "Engine RPM",
                                 "Fuel Level (L)", "Battery Voltage (ECU)", "Fuel Level"})
            fields.insert(QString::fromUtf8(name), QJsonObject {{u"value"_s, 0}});
        fields.insert(u"Fuel Level"_s, QJsonObject {{u"value"_s, 50}});
        fields.insert(u"Vehicle Speed"_s, QJsonObject {{u"value"_s, 41}});
        fields.insert(u"Engine RPM"_s, QJsonObject {{u"value"_s, 1500}});
        // Placeholder text leaves this gauge without a value, and it is listed last in all three
        // cases.
        fields.insert(u"Battery Voltage (ECU)"_s, QJsonObject {{u"value"_s, u"n/a"_s}});
        fields.insert(u"Fuel Level (L)"_s, QJsonObject {{u"value"_s, 60}});
        state.mergeCanPayload(
            {{u"1"_s,
              QJsonObject {{u"record_time"_s, u"2024-03-01T10:00:30Z"_s},
                           {u"can_data_decoded"_s, QJsonObject {{u"fields"_s, fields}}}}}});
        return state;
    };
    struct Case
    {
        const char *name;
        bool ignition;
        bool moving;
        GaugeLayout layout;
        QStringList keys;
    };
    const Case cases[] = {
        // Dials first, then tiles, by table position; the telematics speed
        // gives way to CAN's; the ECU voltage has no value, so the tracker's
        // stays; VIN and a zero DTC count stay out.
        {"driving",
         true,
         true,
         {},
         {u"Engine RPM"_s, u"Vehicle Speed"_s, u"Fuel Level"_s, u"Fuel Level (L)"_s,
          u"__telematics__external_voltage"_s, u"Custom"_s, u"Battery Voltage (ECU)"_s}},
        // Parked: no ignition-only or speed gauges, no unknown CAN fields.
        {"parked",
         false,
         false,
         {},
         {u"Fuel Level"_s, u"Fuel Level (L)"_s, u"__telematics__external_voltage"_s,
          u"Battery Voltage (ECU)"_s}},
        // Pins lead in their order and show what is hidden by default; a
        // pinned speed still hides while parked.
        {"pinned",
         false,
         false,
         GaugeLayout({{u"VIN"_s, GaugeSize::small},
                      {u"Custom"_s, GaugeSize::large},
                      {u"Vehicle Speed"_s, GaugeSize::small}},
                     {u"Fuel Level"_s}),
         {u"VIN"_s, u"Custom"_s, u"Fuel Level (L)"_s, u"__telematics__external_voltage"_s,
          u"Battery Voltage (ECU)"_s}},
    };
    // Each case builds a fresh state, so nothing is held over from the case before.
    for (const Case &c : cases)
        EXPECT_EQ(readingKeys(stateWith(c.ignition, c.moving).visible(c.layout, now)), c.keys)
            << c.name;
}

TEST(LiveGaugeStateTest, HistoryMergesInTimeOrderAndLiveReportsWin)
{
    LiveGaugeState state;
    state.mergeCanPayload(canMessage(u"Engine RPM"_s, 2000, "2024-03-01T12:00:00Z"));
    // This live report has no data and no earlier value to hold, which leaves room for history to
    // supply one.
    state.mergeCanPayload(canMessage(u"Fuel Level"_s, QJsonValue(), "2024-03-01T12:00:00Z"));
    // The entries are out of time order on purpose: the 08:00 fuel value comes after the 09:30
    // one, so taking the last entry would give 20 instead of 30. The final entry has no record
    // time, and its 99 must not win.
    const QJsonObject history[] = {
        canMessage(u"Engine RPM"_s, 1200, "2024-03-01T09:00:00Z"),
        canMessage(u"Fuel Level"_s, 30, "2024-03-01T09:30:00Z"),
        canMessage(u"Fuel Level"_s, 20, "2024-03-01T08:00:00Z"),
        jsonObject(R"({"x": {"can_data_decoded": {"fields": {"Fuel Level": {"value": 99}}}}})"),
    };
    state.mergeCanHistory(history);
    // History recorded at 09:00 does not displace the live value of 12:00, although it is merged
    // later.
    EXPECT_EQ(state.find(u"Engine RPM"_s)->value, 2000);
    // The live report without data holds the newest history value.
    const GaugeValue *fuel = state.find(u"Fuel Level"_s);
    EXPECT_EQ(fuel->value, 30);
    // The value is marked as held because the newest report for this gauge is still the live one
    // without data.
    EXPECT_TRUE(fuel->held);
}
