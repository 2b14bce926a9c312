/*
 * Exercises the calculations behind the gauge views without showing a widget: grid sizes, dial
 * fractions, compact lines and labels, detail rows, status texts and the split of readings between
 * list and tiles. Readings are built in memory with their definition looked up by key, and passed
 * to the functions the views draw from. Times are set relative to a fixed now, so age texts do not
 * depend on the clock.
 */
#include "app/gauges/compact_gauges_panel.h"
#include "app/gauges/equal_gauge_tiles.h"
#include "app/gauges/gauge_details_sheet.h"
#include "app/gauges/gauge_reading_look.h"
#include "app/gauges/gauges_status_row.h"
#include "app/gauges/live_gauges_panel.h"
#include "tests/app/gauges/gauge_test_support.h"

using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

// The key doubles as the label, and tests that need another label set it afterwards. A key missing
// from the table, such as "a", leaves the definition null.
GaugeValue reading(const QString &key, QJsonValue value, GaugeSource source = GaugeSource::can)
{
    GaugeValue gauge;
    gauge.key = key;
    gauge.label = key;
    gauge.value = value;
    gauge.source = source;
    gauge.definition = gaugeDefinitions().find(key);
    return gauge;
}

QStringList keysOf(const QList<GaugeValue> &values)
{
    QStringList keys;
    for (const GaugeValue &value : values)
        keys.append(value.key);
    return keys;
}

} // namespace

TEST(GaugeViewsTest, TileGridsFollowWidthScaleAndColumns)
{
    struct Case
    {
        std::optional<qreal> width;
        qreal scale;
        int maxColumns;
        bool dense;
        int columns;
        qreal height;
    };
    // Three normal columns need a width of 590, and 589 drops to two; a dense grid fits three into
    // 470 with lower tiles. No width at all also gives three. maxColumns caps even a width of
    // 2000, and a width of 80 still gets one column. A text scale of 1.5 raises the tile height
    // from 156 to 212.
    const Case cases[] = {
        {std::nullopt, 1, 8, false, 3, 156}, {590, 1, 8, false, 3, 156},
        {589, 1, 8, false, 2, 156},          {470, 1, 8, true, 3, 122},
        {900, 1.5, 8, false, 3, 212},        {2000, 1, 1, false, 1, 156},
        {80, 1, 3, false, 1, 156},
    };
    for (const Case &c : cases) {
        const GaugeTileGrid grid
            = GaugeTileGrid::of(c.width, c.scale, c.maxColumns, c.dense, false);
        // A case without a width is printed as -1 when it fails.
        EXPECT_EQ(grid.columns, c.columns) << c.width.value_or(-1);
        EXPECT_EQ(grid.tileHeight, c.height) << c.width.value_or(-1);
    }
    // A lone column shrinks to the width there is. The last flag raises the tile height from 156
    // to 176, and a grid with no tiles takes up no height.
    EXPECT_EQ(GaugeTileGrid::of(80, 1, 3, false, false).tileWidth, 80);
    EXPECT_EQ(GaugeTileGrid::of(700, 1, 3, false, true).tileHeight, 176);
    EXPECT_EQ(GaugeTileGrid::of(700, 1, 3, false, false).heightFor(0), 0);
}

TEST(GaugeViewsTest, DialFractionsValuesAndStates)
{
    GaugeValue rpm = reading(u"Engine RPM"_s, 0);
    EXPECT_EQ(gaugeFraction(rpm), 0.0);
    // 9000 lies beyond the dial's max of 8000, so the fraction is clamped to 1.
    rpm.value = 9000;
    EXPECT_EQ(gaugeFraction(rpm), 1.0);
    GaugeValue flat = reading(u"Flat"_s, 5);
    GaugeDefinition empty;
    empty.dial = true;
    // With max at 0 the dial gives no fraction at all, which differs from the 0.0 of an engine at
    // rest. The optional is tested for being empty, not for its value.
    empty.max = 0;
    flat.definition = std::make_shared<const GaugeDefinition>(empty);
    EXPECT_FALSE(gaugeFraction(flat));

    // Numbers are rounded before grouping, so -12345.6 becomes "-12,346". Text is passed through,
    // even when it contains digits.
    const std::pair<QJsonValue, const char *> separated[] = {{12345, "12,345"},
                                                             {-12345.6, "-12,346"},
                                                             {999, "999"},
                                                             {1234567, "1,234,567"},
                                                             {u"Open 1234"_s, "Open 1234"}};
    for (const auto &[value, text] : separated)
        EXPECT_EQ(gaugeSeparatedValue(reading(u"X"_s, value)), QString::fromUtf8(text)) << text;

    GaugeValue fault = reading(u"Boost Pressure"_s, QJsonValue());
    fault.fault = true;
    fault.held = true;
    // Several states can hold at once, and they are listed in this order.
    EXPECT_EQ(gaugeReadingStates(fault, at("2024-03-01T10:00:00Z")),
              (QStringList {u"No reading"_s, u"Held reading"_s, u"Tracker fault"_s}));
}

TEST(GaugeViewsTest, CompactLinesPairSmallReadings)
{
    const QList<GaugeValue> values {reading(u"a"_s, 1), reading(u"b"_s, 1), reading(u"c"_s, 1),
                                    reading(u"d"_s, 1), reading(u"e"_s, 1)};
    const GaugeLayout mixed({{u"b"_s, GaugeSize::large}}, {});
    // Writes a line as its indices joined by "+", with "/2" for half width, and puts a space
    // between lines. "0+1 4/2" is thus a pair followed by a lone half-width reading.
    const auto shape = [](const QList<CompactGaugeLine> &lines) {
        QStringList texts;
        for (const CompactGaugeLine &line : lines) {
            QStringList indices;
            for (int index : line.readings)
                indices.append(QString::number(index));
            texts.append(indices.join(u'+') + (line.halfWidth ? u"/2"_s : QString()));
        }
        return texts.join(u' ');
    };
    // Without pairing each reading has its own line. With it, neighbours share one and the odd
    // fifth stays at half width. A large pin takes a full line and is not reordered, so in the
    // third case a and c on either side of b cannot pair up.
    EXPECT_EQ(shape(compactGaugeLines(values, {}, false)), u"0 1 2 3 4");
    EXPECT_EQ(shape(compactGaugeLines(values, {}, true)), u"0+1 2+3 4/2");
    EXPECT_EQ(shape(compactGaugeLines(values.mid(0, 3), mixed, true)), u"0/2 1 2/2");

    // "Ignition odometer" is shortened for a meter, while the similar "Ignition hours" from CAN
    // keeps its full text.
    GaugeValue odometer = reading(u"__meter_odo__1"_s, 5, GaugeSource::meter);
    odometer.label = u"Ignition odometer"_s;
    EXPECT_EQ(compactGaugeLabel(odometer), u"Ign. odo");
    GaugeValue canHours = reading(u"Hours"_s, 5);
    canHours.label = u"Ignition hours"_s;
    EXPECT_EQ(compactGaugeLabel(canHours), u"Ignition hours");
    EXPECT_EQ(compactGaugeLabel(reading(u"__telematics__external_voltage"_s, 12)), u"Voltage");
}

TEST(GaugeViewsTest, DetailRowsNameOnlyTheTimesAReadingHas)
{
    const HistoryInstant now = at("2024-03-01T10:00:00Z");
    const auto labels = [](const QList<std::pair<QString, QString>> &rows) {
        QStringList names;
        for (const auto &[label, value] : rows)
            names.append(label);
        return names;
    };
    GaugeValue meter = reading(u"__meter_hours__1"_s, 40, GaugeSource::meter);
    // Without any time the age and time rows are left out, not shown empty.
    EXPECT_EQ(labels(gaugeDetailRows({meter, now, true}, GaugeDetailsStyle::compact)),
              (QStringList {u"Source"_s}));
    // A meter in the compact style shows one time row even though both times are set; a CAN
    // reading there also gets a "Received" row.
    meter.recordTime = meter.receiveTime = now - seconds(30);
    EXPECT_EQ(labels(gaugeDetailRows({meter, now, true}, GaugeDetailsStyle::compact)),
              (QStringList {u"Reading age"_s, u"Reading time"_s, u"Source"_s}));
    GaugeValue can = reading(u"Engine RPM"_s, 900);
    can.recordTime = now - seconds(10);
    can.receiveTime = now - seconds(8);
    EXPECT_TRUE(labels(gaugeDetailRows({can, now, true}, GaugeDetailsStyle::compact))
                    .contains(u"Received"_s));
    // The false flag marks updates as paused: the state row says so, and the age is worded as of
    // the last update because it no longer advances.
    const auto tiles = gaugeDetailRows({can, now, false}, GaugeDetailsStyle::tiles);
    EXPECT_EQ(labels(tiles),
              (QStringList {u"Reading state"_s, u"Reading age"_s, u"Recorded"_s, u"Received"_s,
                            u"Source"_s}));
    EXPECT_EQ(tiles.first().second, u"Updates paused");
    EXPECT_EQ(tiles.at(1).second, u"10s ago at last update");
    EXPECT_EQ(tiles.last().second, u"CAN bus");
    // The tiles style keeps the "Received" row, at index 3, when its time is missing and says so
    // in the value.
    can.receiveTime.reset();
    EXPECT_EQ(gaugeDetailRows({can, now, true}, GaugeDetailsStyle::tiles).at(3).second,
              u"Time unavailable");
}

TEST(GaugeViewsTest, StatusDetailsSumUpFeedAgesAndCanReadings)
{
    const HistoryInstant now = at("2024-03-01T10:00:00Z");
    // A connection alone is not enough: with live false the feed is "Paused". The reverse case,
    // live without a connection, is "Disconnected".
    GaugesStatusInputs inputs {.now = now, .live = false, .connected = true};
    EXPECT_EQ(GaugeStatusDetails::of(inputs).feedLabel, u"Paused");
    inputs.live = true;
    inputs.connected = false;
    EXPECT_EQ(GaugeStatusDetails::of(inputs).feedLabel, u"Disconnected");
    // Ten seconds ahead counts as the future, while two seconds back is still "now".
    EXPECT_EQ(gaugeStatusAge(now + seconds(10), now), u"future time");
    EXPECT_EQ(gaugeStatusShortAge(now + seconds(10), now), u"future");
    EXPECT_EQ(gaugeStatusShortAge(now - seconds(2), now), u"now");

    GaugeValue a = reading(u"A"_s, 1);
    GaugeValue b = reading(u"B"_s, 2);
    // Both readings share one time, so a single age can stand for all of them.
    a.recordTime = b.recordTime = now - seconds(180);
    inputs.values = {a, b};
    GaugeStatusDetails details = GaugeStatusDetails::of(inputs);
    EXPECT_EQ(details.canAge, u"3m ago");
    EXPECT_EQ(details.shortCanAge, u"3m");
    // The inputs hold copies, so the list has to be set again after b changes. One second between
    // a and b is enough for "mixed", and the untimed reading is counted on its own line of the
    // description.
    b.recordTime = now - seconds(179);
    GaugeValue untimed = reading(u"C"_s, 3);
    inputs.values = {a, b, untimed};
    details = GaugeStatusDetails::of(inputs);
    EXPECT_EQ(details.canAge, u"mixed");
    EXPECT_TRUE(details.canDescription.startsWith(
        u"Displayed CAN readings have different recorded times.\nOldest: "_s));
    EXPECT_TRUE(details.canDescription.endsWith(u".\n1 reading has no recorded time."_s));

    // Readings without a value give a dash for the age, not an error, and are counted as missing.
    inputs.values = {reading(u"D"_s, QJsonValue()), reading(u"E"_s, QJsonValue())};
    details = GaugeStatusDetails::of(inputs);
    EXPECT_EQ(details.canAge, u"—");
    EXPECT_EQ(details.canDescription, u"No displayed CAN measurements.");
    EXPECT_EQ(details.missingCount, 2);

    inputs.canRecordedAt = now;
    // The delay is cut to whole seconds, so 1.9 s shows as 1 s. A receive time before the recorded
    // time gives a sentence in place of a negative delay.
    inputs.canReceivedAt = now + std::chrono::milliseconds(1900);
    EXPECT_EQ(GaugeStatusDetails::of(inputs).deliveryDelay, u"1s (received minus recorded time)");
    inputs.canReceivedAt = now - seconds(1);
    EXPECT_EQ(GaugeStatusDetails::of(inputs).deliveryDelay,
              u"Received before the recorded time; device clock may differ.");
}

TEST(GaugeViewsTest, MetersGoToTheCompactListOrLastAmongTiles)
{
    // The sources are deliberately interleaved and the meters out of number order, so that sorting
    // and mere filtering give different results.
    const QList<GaugeValue> visible {
        reading(u"__meter_hours__2"_s, 1, GaugeSource::meter),
        reading(u"Engine RPM"_s, 900),
        reading(u"__telematics__altitude"_s, 12, GaugeSource::telematics),
        reading(u"__meter_hours__1"_s, 1, GaugeSource::meter),
        reading(u"__meter_odo__1"_s, 1, GaugeSource::meter),
        reading(u"Fuel Level"_s, 50),
    };
    const GaugeLayout layout({{u"__meter_hours__2"_s, GaugeSize::small}}, {});
    // The compact list sorts for itself: odometer, then hour meters by number, then telematics.
    // CAN readings are left out.
    EXPECT_EQ(keysOf(LiveGaugesPanel::compactReadings(visible)),
              (QStringList {u"__meter_odo__1"_s, u"__meter_hours__1"_s, u"__meter_hours__2"_s,
                            u"__telematics__altitude"_s}));
    // With the flag false, even the pinned hour meter stays out of the tiles. With it true, that
    // pin keeps its leading place, and the other meters and telematics move behind the CAN
    // readings in the order they came.
    EXPECT_EQ(keysOf(LiveGaugesPanel::tileReadings(visible, layout, false)),
              (QStringList {u"Engine RPM"_s, u"Fuel Level"_s}));
    EXPECT_EQ(
        keysOf(LiveGaugesPanel::tileReadings(visible, layout, true)),
        (QStringList {u"__meter_hours__2"_s, u"Engine RPM"_s, u"Fuel Level"_s,
                      u"__telematics__altitude"_s, u"__meter_hours__1"_s, u"__meter_odo__1"_s}));
}
