/*
 * Pins down how an asset record becomes a row of the fleet table: the text, sort value, label and
 * width of its columns, the telemetry summary behind some of them, the normal forms of a table
 * layout and the order of rows. Records are built from JSON, passed to the column functions and
 * compared with written-out results. The sorting tests also hold sortFleetAssets() to the order
 * compareFleetAssets() gives, since the sort keeps keys with the records while the comparison
 * defines what is right.
 */
#include "app/platform_data/fleet_telemetry.h"
#include "app/platform_data/map_fleet_columns.h"
#include "app/platform_data/map_fleet_table_layout.h"
#include "tests/app/fleet_panel/fleet_panel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Writes a time as the table shows it, in the zone of the machine, so the expected texts hold
// wherever the tests run. The Z at the end of the input makes Qt read it as UTC before the
// conversion.
QString localTimestamp(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)
        .toLocalTime()
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Turns a sort value into text with a prefix for its kind, so that the number 0, the text "0" and
// a missing value cannot pass for one another in a comparison.
QString sortText(const MapFleetSortValue &value)
{
    if (const QString *text = std::get_if<QString>(&value))
        return QStringLiteral("t:") + *text;
    // Fifteen digits keep times in milliseconds whole: 1740974707000 would come out as 1.74097e+12
    // with the default of six.
    if (const double *number = std::get_if<double>(&value))
        return QStringLiteral("n:") + QString::number(*number, 'g', 15);
    if (const auto *fuel = std::get_if<MapFleetFuelSortValue>(&value))
        return QStringLiteral("f:") + QString::number(fuel->value) + fuel->unit;
    return QStringLiteral("none");
}

// Holds the uneven forms the columns have to bring into line: numbers as strings, blanks around
// texts, a flag as text beside one as 0, one voltage in thousandths beside one in volts, and
// categories given as objects, bare values and null.
const char *kFull = R"j({
    "reference": "NW-0001", "name": "Hino 500 #1", "serial_number": "861000",
    "client_name": "Northwind", "site_name": "North depot",
    "categories": [{"id": 1, "name": "Plant"}, 7, "x", null],
    "mobility": "1",
    "canbus_counters": {"Fuel_Level_(L)": "0 L", "Fuel_Level_(OEM)": "52l", "Fuel_Level": 120,
                        "OBD_fuel_level": "12 %", "Engine_Speed": 1500},
    "location": {"latitude": -27.5, "longitude": 153.25, "heading": 89.6, "speed": 41.7,
                 "altitude": 12.345, "address": " 1 Depot Road ",
                 "receive_time": "2025-03-03T04:05:07Z", "record_time": "2025-03-03T04:05:00Z",
                 "ignition_input_status": " TRUE ", "movement_trip_status": 0,
                 "external_voltage": 12500, "battery_voltage": 3.7, "cellular_quality": 0,
                 "satellites": 9, "fix_status": "3"}
})j";

} // namespace

TEST(FleetColumnsTest, CellTextsAndSortValuesFollowTheColumnRules)
{
    const LiveMapAsset full = assetFrom(kFull);
    const LiveMapAsset bare = assetFrom(R"({"location": {"latitude": 0, "longitude": 0}})", "7");
    // The text is what the cell shows and the sort is the value behind it, as sortText() writes
    // it. They may differ: a speed of 41.7 shows as 42 km/h but sorts as 41.7, and a record
    // without a reference shows "Asset 7" but sorts as empty text.
    struct Case
    {
        const char *column;
        LiveMapAsset asset;
        QString text;
        QString sort;
    };
    // For fuel, the 0 L and the bare 120 are passed over in favour of 52l and 12 %, which gives
    // "52 L · 12%", sorted by the litres. A zero is still a reading for signal and movement,
    // whereas latitude and longitude both 0 count as no position. The null category is skipped,
    // and those without a name show as #7 and #x.
    const Case cases[] = {
        {"reference", full, "NW-0001", "t:NW-0001"},
        {"reference", bare, "Asset 7", "t:"},
        {"name", bare, "—", "t:"},
        {"reported", full, localTimestamp("2025-03-03T04:05:07Z"), "n:1740974707000"},
        {"reported", bare, "—", "none"},
        {"recorded", full, localTimestamp("2025-03-03T04:05:00Z"), "n:1740974700000"},
        {"speed", full, "42 km/h", "n:41.7"},
        {"altitude", full, "12.35 m", "n:12.345"},
        {"speed", bare, "—", "none"},
        {"voltage", full, "12.5 V", "n:12.5"},
        {"battery", full, "3.7 V", "n:3.7"},
        {"signal", full, "0%", "n:0"},
        {"gps", full, "9 sats", "n:9"},
        {"fuel", full, "52 L · 12%", "f:52L"},
        {"fuel", bare, "—", "none"},
        {"site", full, "North depot", "t:North depot"},
        {"site", bare, "—", "none"},
        {"client", full, "Northwind", "t:Northwind"},
        {"category", full, "Plant, #7, #x", "t:Plant, #7, #x"},
        {"address", full, "1 Depot Road", "t:1 Depot Road"},
        {"ignition", full, "On", "n:1"},
        {"movement", full, "Stationary", "n:0"},
        {"ignition", bare, "—", "none"},
        {"heading", full, "90°", "n:89.6"},
        {"latitude", full, "-27.500000", "n:-27.5"},
        {"longitude", bare, "—", "none"},
        {"gauge:Engine%20RPM", full, "1500 rpm", "n:1500"},
        {"gauge:nope", full, "—", "none"},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(c.column);
        EXPECT_EQ(mapFleetColumnText(c.asset, column), c.text);
        EXPECT_EQ(sortText(mapFleetColumnSortValue(c.asset, column)), c.sort);
    }
}

TEST(FleetColumnsTest, ResolversAndTheAgeFormatterTakeOverWhenTheyAnswer)
{
    const LiveMapAsset full = assetFrom(kFull);
    MapFleetResolvers resolvers;
    // This resolver answers, so "Yard" replaces the record's "North depot". The client resolver
    // below returns nothing, and the record's own "Northwind" stays.
    resolvers.siteName = [](const LiveMapAsset &) { return std::optional<QString>(u"Yard"_qs); };
    resolvers.clientName = [](const LiveMapAsset &) { return std::optional<QString>(); };
    const MapFleetAgeFormatter age = [](const std::optional<QDateTime> &time) {
        return time ? QStringLiteral("5 min ago") : QStringLiteral("not reported");
    };
    EXPECT_EQ(mapFleetColumnText(full, u"site"_qs, age, resolvers), u"Yard");
    EXPECT_EQ(mapFleetColumnText(full, u"client"_qs, age, resolvers), u"Northwind");
    EXPECT_EQ(mapFleetColumnText(full, u"reported"_qs, age, resolvers), u"5 min ago");
    // No last update: the dash, not the formatter's text.
    EXPECT_EQ(mapFleetColumnText(assetFrom("{}"), u"reported"_qs, age), u"—");
}

TEST(FleetColumnsTest, TelemetryReadsVoltagesFuelAndBackupBattery)
{
    // The summary lives with the record it was read from.
    const LiveMapAsset blank = assetFrom("{}");
    const FleetTelemetrySummary &empty = mapFleetAssetTelemetry(blank);
    EXPECT_TRUE(empty.isEmpty());

    // An external supply of 0 V is a reading here, not a gap. It raises its own warning and also
    // turns the battery's sentence into one about running on backup. The 3700 is read as
    // thousandths and shown as 3.7 V.
    const LiveMapAsset onBackup
        = assetFrom(R"({"location": {"external_voltage": 0, "battery_voltage": 3700}})");
    const FleetTelemetrySummary &summary = mapFleetAssetTelemetry(onBackup);
    ASSERT_EQ(summary.readings().size(), 2);
    EXPECT_EQ(summary.readings()[0].detail(), u"External power disconnected: 0 V");
    EXPECT_TRUE(summary.readings()[0].warning);
    EXPECT_EQ(summary.readings()[1].detail(), u"Running on backup battery: 3.7 V");
    EXPECT_TRUE(summary.readings()[1].warning);
    EXPECT_EQ(
        mapFleetColumnText(assetFrom(R"({"location": {"external_voltage": 12}})"), u"voltage"_qs),
        u"12.0 V");
    // The temporary asset lives until the end of the full expression, which is long enough to copy
    // the text out; a reference to its summary kept beyond that would dangle. The reading says "12
    // V" where the table's cell says "12.0 V" for the same value.
    EXPECT_EQ(mapFleetAssetTelemetry(assetFrom(R"({"location": {"external_voltage": 12}})"))
                  .readings()[0]
                  .text(),
              u"12 V");

    // Fixed equipment: no supply reading, and never on backup.
    const LiveMapAsset fixed = assetFrom(
        R"({"mobility": 3, "location": {"external_voltage": 0, "battery_voltage": 3.7}})");
    ASSERT_EQ(mapFleetAssetTelemetry(fixed).readings().size(), 1);
    EXPECT_FALSE(mapFleetAssetTelemetry(fixed).readings()[0].warning);
    // A backup battery of 0 V is no reading.
    EXPECT_TRUE(
        mapFleetAssetTelemetry(assetFrom(R"({"location": {"battery_voltage": 0}})")).isEmpty());
    // A low percentage warns.
    const LiveMapAsset low = assetFrom(R"({"canbus_counters": {"Fuel_Level": "15%"}})");
    EXPECT_TRUE(mapFleetAssetTelemetry(low).reading(u"fuel")->warning);
}

// The sentences are written from what the reading keeps, when asked.
TEST(FleetColumnsTest, EveryReadingTellsItsSentence)
{
    struct Case
    {
        const char *asset;
        QStringList sentences;
    };
    // The GPS sentence is put together from the parts that are there: satellites and fix,
    // satellites alone, or the fix alone. A count of 0 satellites is told, not left out. A bare
    // fuel level is a percentage and follows the litres when both are known.
    const Case cases[] = {
        {R"json({"canbus_counters": {"Fuel_Level_(L)": "80 L", "Fuel_Level": 40}})json",
         {u"Fuel level: 80 L · 40%"_qs}},
        {R"({"canbus_counters": {"Fuel_Level": 12.5}})", {u"Fuel level: 12.5%"_qs}},
        {R"({"location": {"external_voltage": 12400, "battery_voltage": 3.85}})",
         {u"External voltage: 12.4 V"_qs, u"Internal battery voltage: 3.85 V"_qs}},
        {R"({"location": {"cellular_quality": 0}})", {u"Cellular signal: 0%"_qs}},
        {R"({"location": {"satellites": 9, "fix_status": 3}})",
         {u"GPS signal: 9 satellites · 3D fix"_qs}},
        {R"({"location": {"satellites": 0}})", {u"GPS signal: 0 satellites"_qs}},
        {R"({"location": {"fix_status": "0"}})", {u"GPS signal: No fix"_qs}},
    };
    for (const Case &c : cases) {
        // The summary lives in the asset, which is held while it is read.
        const LiveMapAsset asset = assetFrom(c.asset);
        QStringList sentences;
        for (const FleetTelemetryReading &reading : mapFleetAssetTelemetry(asset).readings())
            sentences.append(reading.detail());
        EXPECT_EQ(sentences, c.sentences) << c.asset;
        // Lists size rows by the summary read afresh, by a record that holds
        // its fuel levels (as the stream's comparison leaves it) or not.
        const LiveMapAsset fresh = assetFrom(c.asset);
        // This record has not been asked for its summary yet, so the check and the reading after
        // it work from the JSON and not from a summary already held.
        EXPECT_TRUE(mapFleetAssetHasTelemetry(fresh)) << c.asset;
        EXPECT_EQ(readMapFleetAssetTelemetry(fresh).readings(),
                  mapFleetAssetTelemetry(asset).readings())
            << c.asset;
        // More than a check: the comparison leaves the fuel levels held in the fresh record, so
        // the same expectation after it runs by the other path and must give equal readings.
        ASSERT_TRUE(mapFleetAssetSameTelemetry(fresh, asset)) << c.asset;
        EXPECT_EQ(readMapFleetAssetTelemetry(fresh).readings(),
                  mapFleetAssetTelemetry(asset).readings())
            << c.asset;
    }
}

TEST(FleetColumnsTest, GaugeColumnIdsAreCanonicalAndStrict)
{
    // "Engine Speed" is another name for "Engine RPM". Both lead to one id, so the same gauge
    // cannot appear as two columns.
    EXPECT_EQ(mapFleetGaugeColumnId(u"Engine Speed"_qs), u"gauge:Engine%20RPM");
    EXPECT_EQ(mapFleetGaugeColumnId(u"Engine RPM"_qs), u"gauge:Engine%20RPM");
    // An id counts only in the exact form mapFleetGaugeColumnId() would write. The other name of a
    // gauge, a name of blanks and a cut-off escape are therefore all refused.
    EXPECT_TRUE(isMapFleetColumnId(u"gauge:Engine%20RPM"_qs));
    EXPECT_FALSE(isMapFleetColumnId(u"gauge:Engine%20Speed"_qs));
    EXPECT_FALSE(isMapFleetColumnId(u"gauge:%20%20"_qs));
    EXPECT_FALSE(isMapFleetColumnId(u"gauge:bad%2"_qs));
    EXPECT_FALSE(isMapFleetColumnId(u"gauge:%41"_qs)); // "A" written another way
    // The name after the prefix may have 250 characters and no more.
    EXPECT_FALSE(isMapFleetColumnId(QStringLiteral("gauge:") + QString(251, u'a')));
    EXPECT_TRUE(isMapFleetColumnId(QStringLiteral("gauge:") + QString(250, u'a')));
    // The start of the gauge's name picks the group in the label: meter, tracker sensor, or CAN
    // for the rest. Meter numbers are not shown as they stand: 1 is the ignition and 3 is input 2.
    EXPECT_EQ(mapFleetColumnLabel(u"gauge:__meter_hours__1"_qs), u"Meter · Ignition hours");
    EXPECT_EQ(mapFleetColumnLabel(u"gauge:__meter_odo__3"_qs), u"Meter · Input 2 odometer");
    EXPECT_EQ(mapFleetColumnLabel(u"gauge:__sensor1__temp"_qs), u"Tracker · Sensor 1 temp");
    EXPECT_EQ(mapFleetColumnLabel(u"gauge:Oil"_qs), u"CAN · Oil");
    EXPECT_EQ(mapFleetColumnLabel(u"nonsense"_qs), u"Reading");
    EXPECT_EQ(mapFleetColumnWidth(u"address"_qs), 270);
    EXPECT_EQ(mapFleetColumnWidth(u"gauge:x"_qs), 190);
    // An id that is no column still gets a width, the fallback of 140, just as it gets the label
    // "Reading" above.
    EXPECT_EQ(mapFleetColumnWidth(u"x"_qs), 140);

    const auto columns
        = discoverMapFleetColumns({assetFrom(kFull)}, {u"gauge:Zeta"_qs, u"nonsense"_qs});
    // The 23 fixed columns come first, then six gauges: the five counters in kFull and Zeta, which
    // no record has but which was asked for by id. "nonsense" is dropped.
    ASSERT_EQ(columns.size(), 23 + 6);
    EXPECT_EQ(columns[23].first, u"gauge:Engine%20RPM");
    EXPECT_EQ(columns[23].second, u"CAN · Engine RPM");
    EXPECT_EQ(columns.last().first, u"gauge:Zeta");
}

TEST(FleetTableLayoutTest, NormalFormsOfColumnsAndWidths)
{
    // The repeated speed is dropped, and reference and name move to the front in their fixed
    // order, wherever they stood.
    EXPECT_EQ(
        normaliseMapFleetTableColumns({u"speed"_qs, u"name"_qs, u"speed"_qs, u"reference"_qs}),
        (QStringList {u"reference"_qs, u"name"_qs, u"speed"_qs}));
    // When no valid column is left, the default set takes the place of an empty table.
    EXPECT_EQ(normaliseMapFleetTableColumns({u"bogus"_qs}), mapFleetDefaultColumns());
    // Widths outside the range are moved to its nearest end, 10 up to 130 and 1000 down to 640. An
    // unknown column or a width that is not a number is removed.
    EXPECT_EQ(normaliseMapFleetColumnWidths({{u"status"_qs, 10},
                                             {u"bogus"_qs, 100},
                                             {u"speed"_qs, std::nan("")},
                                             {u"name"_qs, 1000}}),
              (MapFleetColumnWidths {{u"status"_qs, 130}, {u"name"_qs, 640}}));
    const QStringList columns {u"reference"_qs, u"name"_qs, u"speed"_qs, u"site"_qs, u"fuel"_qs};
    // The last argument chooses the side of the target, false for before and true for after.
    // Nothing can go before the reference, so this move returns the list unchanged.
    EXPECT_EQ(reorderMapFleetColumn(columns, u"speed"_qs, u"reference"_qs, false), columns);
    EXPECT_EQ(reorderMapFleetColumn(columns, u"fuel"_qs, u"speed"_qs, false),
              (QStringList {u"reference"_qs, u"name"_qs, u"fuel"_qs, u"speed"_qs, u"site"_qs}));
    EXPECT_EQ(reorderMapFleetColumn(columns, u"speed"_qs, u"fuel"_qs, true),
              (QStringList {u"reference"_qs, u"name"_qs, u"site"_qs, u"fuel"_qs, u"speed"_qs}));
    const auto width = [](const QString &) { return 150.0; };
    // Pinned columns have to leave room for the others. At 150 each, both would fill all of 300,
    // so only the reference is pinned. At 200 even one would leave just 50, and none is. At 396
    // both fit with 96 to spare.
    EXPECT_EQ(pinnedMapFleetColumns(columns, width, 300), QStringList {u"reference"_qs});
    EXPECT_TRUE(pinnedMapFleetColumns(columns, width, 200).isEmpty());
    EXPECT_EQ(pinnedMapFleetColumns(columns, width, 396), mapFleetIdentityColumns());
}

TEST(FleetTableLayoutTest, RowOrderPutsMissingValuesLastInBothDirections)
{
    const QList<LiveMapAsset> assets {
        assetFrom(R"({"location": {"speed": 10}})", "5"),
        assetFrom(R"({})", "1"),
        assetFrom(R"({"location": {"speed": 30}})", "3"),
        assetFrom(R"({"location": {"speed": 10}})", "4"),
        assetFrom(R"({"canbus_counters": {"Fuel_Level": 50}})", "8"),
        assetFrom(R"j({"canbus_counters": {"Fuel_Level (L)": 80}})j", "9"),
        assetFrom(R"j({"canbus_counters": {"Fuel_Level (L)": 20}})j", "10"),
    };
    // Sorts a copy and returns the ids in row order. On the way it checks that no neighbours stand
    // the wrong way round by compareFleetAssets(), so each use tests the sort and the comparison
    // together.
    const auto order = [&](const QString &column, bool ascending) {
        QList<LiveMapAsset> sorted = assets;
        sortFleetAssets(sorted, column, ascending);
        QStringList ids;
        for (qsizetype i = 0; i + 1 < sorted.size(); ++i)
            EXPECT_LE(compareFleetAssets(sorted[i], sorted[i + 1], column, ascending), 0);
        for (const LiveMapAsset &asset : sorted)
            ids.append(asset.id());
        return ids.join(u',');
    };
    // Assets 4 and 5 share the speed 10 and stay in id order in both directions, since only the
    // value's order is reversed. The rows without a speed also keep id order, compared as text,
    // which puts 10 before 8.
    EXPECT_EQ(order(u"speed"_qs, false), u"3,4,5,1,10,8,9");
    EXPECT_EQ(order(u"speed"_qs, true), u"4,5,3,1,10,8,9");
    // Litres come before percentages and are not compared with them: 20 L, 80 L, then 50%, then
    // the rows without fuel.
    EXPECT_EQ(order(u"fuel"_qs, true), u"10,9,8,1,3,4,5");
    // Not a column: by reference, all empty, so by id.
    EXPECT_EQ(order(u"bogus"_qs, true), u"1,10,3,4,5,8,9");
}

TEST(FleetTableLayoutTest, TextSortsAgreeWithTheComparison)
{
    // Case, accents, digits, blanks, equal texts under different ids, texts
    // around and beyond sixteen units that share their start, units beyond
    // Latin-1, a surrogate pair and a zero unit.
    const QStringList texts {
        u"alpha"_qs,
        u"Alpha"_qs,
        u"ALPHA"_qs,
        QString(),
        u"   "_qs,
        u"Élan"_qs,
        u"élan"_qs,
        u"elan"_qs,
        u"zed2"_qs,
        u"zed10"_qs,
        u"Ä"_qs,
        u"a"_qs,
        u"abcdefghijklmnop"_qs,
        u"abcdefghijklmnopq"_qs,
        u"ABCDEFGHIJKLMNOPQ"_qs,
        u"abcdefghijklmnopqrstu"_qs,
        u"ǅemal"_qs,
        u"İstanbul"_qs,
        u"😀 smile"_qs,
        u"x\u0100y"_qs,
        u"x\u00ffy"_qs,
        QString(u"nul\0l"_qs),
        u"Ωmega"_qs,
        u" North depot"_qs,
    };
    const QStringList ids {u"7"_qs,
                           u"10"_qs,
                           u"9"_qs,
                           u"a"_qs,
                           u"A"_qs,
                           u"12345678901234567x"_qs,
                           u"12345678901234567y"_qs};
    QList<LiveMapAsset> assets;
    // Goes through the 24 texts twice, with ids from a cycle of seven and a suffix that grows
    // after each round. "alpha" gets the id 70 at first and a3 at i = 24, so equal texts have to
    // be settled by id.
    for (qsizetype i = 0; i < texts.size() * 2; ++i) {
        const QString &text = texts[i % texts.size()];
        const QJsonObject json {{u"reference"_qs, text},
                                {u"name"_qs, text},
                                {u"serial_number"_qs, text},
                                {u"client_name"_qs, text},
                                {u"site_name"_qs, text},
                                {u"category_name"_qs, text},
                                {u"location"_qs, QJsonObject {{u"address"_qs, text}}}};
        assets.append(LiveMapAsset::fromJson(ids[i % ids.size()] + QString::number(i / 7), json));
    }
    // Some records without the member at all, under ids equal to others'.
    assets.append(LiveMapAsset::fromJson(u"70"_qs, {}));
    // The id 70 now occurs three times. The last two records differ only in their status, so in
    // the other columns neither text nor id can order them.
    assets.append(LiveMapAsset::fromJson(u"70"_qs, {{u"status"_qs, u"offline"_qs}}));

    // The functions are given by position, in the order MapFleetResolvers declares its members.
    // The third gives no answer for ids starting with 1, which mixes resolved and unresolved rows
    // within one sort.
    const MapFleetResolvers resolvers {
        [](const LiveMapAsset &asset) { return std::optional(asset.name().toUpper()); },
        [](const LiveMapAsset &asset) { return std::optional(asset.reference() + u"!"_qs); },
        [](const LiveMapAsset &asset) -> std::optional<QString> {
            if (asset.id().startsWith(u'1'))
                return std::nullopt;
            return asset.serialNumber().mid(1);
        },
    };
    const QStringList columns {u"reference"_qs, u"name"_qs, u"serial"_qs,   u"address"_qs,
                               u"client"_qs,    u"site"_qs, u"category"_qs, u"status"_qs};
    for (const QString &column : columns) {
        for (const bool ascending : {true, false}) {
            // The same records are sorted with and without resolvers in turn, so keys left on them
            // by one run must not be used where the resolvers give other texts.
            for (const MapFleetResolvers &given : {MapFleetResolvers {}, resolvers}) {
                QList<LiveMapAsset> expected = assets;
                // A stable sort by the comparison alone is the measure. Records that compare equal
                // keep their input order, and the check on json() below tells them apart even
                // under one id, so sortFleetAssets() has to be stable as well.
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](const LiveMapAsset &a, const LiveMapAsset &b) {
                                     return compareFleetAssets(a, b, column, ascending, given) < 0;
                                 });
                // Twice: the second sort reads the keys the first one made.
                for (int round = 0; round < 2; ++round) {
                    // Each round starts again from the unsorted list. The copied list shares its
                    // records, and that is how the keys of the first round reach the second.
                    QList<LiveMapAsset> sorted = assets;
                    sortFleetAssets(sorted, column, ascending, given);
                    ASSERT_EQ(sorted.size(), expected.size());
                    for (qsizetype i = 0; i < sorted.size(); ++i)
                        EXPECT_TRUE(sorted[i].id() == expected[i].id()
                                    && sorted[i].json() == expected[i].json())
                            << column.toStdString() << (ascending ? " up" : " down") << " row "
                            << i;
                }
            }
        }
    }
}

TEST(FleetTableLayoutTest, TextSortsSeeAMergedRecord)
{
    QList<LiveMapAsset> assets {assetFrom(R"({"reference": "b"})", "1"),
                                assetFrom(R"({"reference": "c"})", "2")};
    // This sort makes the keys for "b" and "c", so that there is something out of date to find
    // after the merge.
    sortFleetAssets(assets, u"reference"_qs, true);
    // The merged record replaces "c" with "A" and must not bring the old key along: sorted by that
    // key it would stay behind "b", and asset 2 would not come first.
    assets[1] = assets[1].merge(parseObject(R"({"reference": "A"})"));
    sortFleetAssets(assets, u"reference"_qs, true);
    EXPECT_EQ(assets[0].id(), u"2");
}
