/*
 * These tests feed JSON text to AssetHistory::fromJson and check what it refuses and what it
 * keeps. A reply is judged in two ways: the feature collection strictly, where one fault throws,
 * and the other members of data loosely, where a bad entry is dropped or falls back to a default.
 * Most cases build their text with withFeatures, or take historyOf from the builder header, and
 * then read the resulting records, CAN records, operator events and settings. The last tests leave
 * the reply aside and check the time and number parsers and the day window on their own.
 */
#include "tests/app/history/records/history_reply_builder.h"

#include "app/history/records/asset_history_window.h"
#include "app/history/records/gauge_time.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace historytest;

namespace {

// Folds the outcomes into one string so that a table can compare them. A format refusal gives its
// message, a syntax refusal "(not JSON)", and a reply that was accepted "(read)", which matches no
// expected refusal and so fails visibly.
QString refusalOf(const QByteArray &json)
{
    try {
        AssetHistory::fromJson(json);
    } catch (const AssetHistoryFormatException &error) {
        return error.message();
    } catch (const AssetHistoryJsonException &) {
        return QStringLiteral("(not JSON)");
    }
    return QStringLiteral("(read)");
}

// Pastes the text unparsed between the brackets, so a caller can pass several features, none, or
// broken JSON. The caller supplies the commas between features.
QByteArray withFeatures(const char *features)
{
    return QByteArray(R"({"data": {"device_records_geojson": {"type": "FeatureCollection",
        "features": [)")
        + features + "]}}}";
}

} // namespace

// The message tells how far the reading got: the collection, then the feature, then its
// properties, then the time. The type is compared with its case, so "feature" is refused, and 30
// February is refused rather than moved to March.
TEST(AssetHistoryReplyTest, RefusesWhatIsNotAHistory)
{
    const struct
    {
        QByteArray json;
        // Either the exact exception message or the "(not JSON)" marker of refusalOf. A top-level
        // array carries that marker too, although it is valid JSON: the reply has to be an object.
        const char *refusal;
    } cases[] = {
        {R"({})", "Unexpected asset history data."},
        {R"({"data": []})", "Unexpected asset history data."},
        {R"({"data": {"device_records_geojson": null}})", "Unexpected asset history data."},
        {R"({"data": {"device_records_geojson": [1]}})", "Unexpected asset history data."},
        {R"({"data": {"device_records_geojson": {"type": "Feature", "features": []}}})",
         "Unexpected asset history data."},
        {R"({"data": {"device_records_geojson": {"type": "FeatureCollection"}}})",
         "Unexpected asset history data."},
        // The old shape is no history any more.
        {R"({"records": []})", "Unexpected asset history data."},
        {withFeatures("3"), "Unexpected asset history record."},
        {withFeatures(R"({"type": "feature", "properties": {}})"),
         "Unexpected asset history record."},
        {withFeatures(R"({"type": "Feature", "properties": null})"),
         "Missing asset history properties."},
        {withFeatures(R"({"type": "Feature", "properties": {"record_time": 1714557600}})"),
         "Invalid asset history timestamp."},
        {withFeatures(
             R"({"type": "Feature", "properties": {"record_time": "2024-02-30T00:00:00"}})"),
         "Invalid asset history timestamp."},
        // One bad feature refuses the reply, wherever it stands.
        {withFeatures(R"({"type": "Feature", "properties": {"record_time": "2024-05-01T10:00:00Z"}},
                         {"type": "Feature", "properties": {}})"),
         "Invalid asset history timestamp."},
        // Broken JSON is refused as such, even behind a bad feature.
        {withFeatures(R"(3, {"a": tru})"), "(not JSON)"},
        {R"([])", "(not JSON)"},
        {R"({"data": {}} x)", "(not JSON)"},
        {R"({"data": {"logbook": {"trips": [}}})", "(not JSON)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusalOf(c.json), QString::fromLatin1(c.refusal)) << c.json.constData();
}

TEST(AssetHistoryReplyTest, AnEmptyCollectionIsAnEmptyHistoryWithDefaults)
{
    // A bare empty array passes as an empty collection, while [1] in the same place is refused by
    // the test above.
    const AssetHistory history
        = AssetHistory::fromJson(R"({"data": {"device_records_geojson": []}})");
    EXPECT_TRUE(history.records().empty());
    EXPECT_TRUE(history.trips().empty());
    EXPECT_TRUE(history.stops().empty());
    EXPECT_TRUE(history.canRecords().empty());
    EXPECT_TRUE(history.operatorEvents().empty());
    // With no idle_settings in the reply, the stop rule is 50 m and 5 minutes. The stop tests that
    // pass no settings depend on these two values.
    EXPECT_EQ(history.idleSettings().radiusM, 50);
    EXPECT_EQ(history.idleSettings().minMinutes, 5);
    EXPECT_FALSE(history.logbook().enrolled);
}

TEST(AssetHistoryReplyTest, FeaturesBecomeRecordsInStableTimeOrder)
{
    // Numbered from 0 in reply order, these features come out as 2, 0, 1, 3, 6, 4, 5. The checks
    // below use the sorted positions, so changing one time here can shift several of them.
    const AssetHistory history = AssetHistory::fromJson(withFeatures(R"(
        {"type": "Feature", "id": 7, "geometry": {"type": "Point", "coordinates": ["153.5", -27.5, 9]},
         "properties": {"record_time": "2024-05-01T10:00:00+10:00", "speed": " 42.5 ",
                        "ignition_input_status": true, "movement_trip_status": "true",
                        "event_reason": 51, "fix_status": 0, "heading": "NaN",
                        "address": "  ", "formatted_address": " 1 Main St "}},
        {"type": "Feature", "geometry": {"type": "Point", "coordinates": [153, "north"]},
         "properties": {"record_time": "2024-05-01T00:00:00", "id": "a\u0062",
                        "ignition_input_status": 1, "speed": "Infinity"}},
        {"type": "Feature", "geometry": {"coordinates": [153, -27], "type": "Point"},
         "properties": {"record_time": " 2024-04-30T23:59:59.9999999Z ", "idle_status": true,
                        "record_time_device": "2024-04-30T23:59:58Z"}},
        {"type": "Feature", "geometry": {"type": "Point", "coordinates": [0, 0]},
         "properties": {"record_time": "2024-05-01T00:00:00Z"}},
        {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [153, -27]},
         "properties": {"record_time": "2024-05-01T00:00:01Z"}},
        {"type": "Feature", "geometry": null,
         "properties": {"record_time": "2024-05-01T00:00:01z"}},
        {"type": "Feature", "geometry": {"type": "Point", "coordinates": [153]},
         "properties": {"record_time": "2024-05-01"}}
    )"));
    const std::vector<AssetHistoryRecord> &records = history.records();
    ASSERT_EQ(records.size(), 7u);
    // Sorted by time: the date alone is midnight UTC; 10:00+10:00 and the
    // zoneless midnight are both midnight UTC and keep their reply order.
    const HistoryInstant midnight = kTen - 10h;
    // Digits beyond microseconds are cut, not rounded: 59.9999999 s becomes 59.999999 s. Rounding
    // would give midnight, and this record would then no longer come first.
    EXPECT_EQ(records[0].time(), midnight - 1us);
    EXPECT_EQ(records[0].deviceTime(), midnight - 2s);
    EXPECT_TRUE(records[0].idleStatus());
    EXPECT_EQ(records[1].time(), midnight);
    // The properties hold no id here, so the feature's own id is used, and the number 7 becomes
    // text.
    EXPECT_EQ(records[1].id(), QStringLiteral("7"));
    // Coordinates may be numeric strings, and a third coordinate does no harm.
    EXPECT_EQ(records[1].longitude(), 153.5);
    EXPECT_TRUE(records[1].hasPosition());
    EXPECT_EQ(records[1].speed(), 42.5);
    EXPECT_TRUE(records[1].ignition());
    // Flags need a real JSON boolean. The text "true" does not count, nor does the number 1 for
    // the ignition of records[2], although numbers such as the speed are read from text.
    EXPECT_FALSE(records[1].movement());
    EXPECT_EQ(records[1].eventReason(), QStringLiteral("51"));
    // The label is looked up from the event reason, which arrived as the number 51 and is kept as
    // text.
    EXPECT_EQ(records[1].eventLabel(), QStringLiteral("Drive speeding"));
    // A status of 0 is a value and shows as "0". Only a missing status shows as "null", as
    // records[2] does.
    EXPECT_EQ(records[1].fixStatusText(), QStringLiteral("0"));
    EXPECT_EQ(records[1].heading(), std::nullopt);
    // The blank address gives way to formatted_address, which is trimmed.
    EXPECT_EQ(records[1].address(), QStringLiteral("1 Main St"));
    // Without a record_time_device the device time falls back to the record's own time.
    EXPECT_EQ(records[1].deviceTime(), records[1].time());

    // A coordinate that is no number is absent; the record stays.
    EXPECT_EQ(records[2].time(), midnight);
    EXPECT_EQ(records[2].id(), QStringLiteral("ab"));
    // The longitude survives alone when the latitude cannot be read, so code that needs a place
    // has to ask hasPosition and not test one coordinate.
    EXPECT_EQ(records[2].longitude(), 153);
    EXPECT_EQ(records[2].latitude(), std::nullopt);
    EXPECT_FALSE(records[2].hasPosition());
    EXPECT_FALSE(records[2].ignition());
    EXPECT_EQ(records[2].speed(), std::nullopt);
    EXPECT_EQ(records[2].fixStatusText(), QStringLiteral("null"));
    EXPECT_EQ(records[2].properties().value(u"id"), QJsonValue(QStringLiteral("ab")));

    // [0, 0] has a position value but no position; other shapes have none.
    EXPECT_EQ(records[3].latitude(), 0);
    EXPECT_FALSE(records[3].hasPosition());
    // These three are the point with a single coordinate, the LineString and the null geometry.
    // The unusable geometry costs them their position but does not refuse the reply.
    for (std::size_t i = 4; i < 7; ++i)
        EXPECT_EQ(records[i].latitude(), std::nullopt) << i;
    EXPECT_EQ(records[4].time(), midnight);
    // This time ends in a lower-case z, which is accepted for record_time.
    EXPECT_EQ(records[6].time(), midnight + 1s);
    // Only records[0] and records[1] have a usable position: records[2] lacks a latitude,
    // records[3] is at [0, 0], and the rest have no coordinates.
    EXPECT_EQ(history.positionedRecords().size(), 2u);
    // The index counts in the full sorted list, not among the positioned records. The argument is
    // the address of an element in that list.
    EXPECT_EQ(history.indexOf(&records[3]), 3);
}

TEST(AssetHistoryReplyTest, TheOtherMembersOfDataAreReadLoosely)
{
    // No records are needed for the other members to be read. Each list below mixes good entries
    // with faulty ones and is out of time order, so both the dropping and the sorting show.
    const AssetHistory history = historyOf(
        {},
        QJsonObject {
            {"canbus_records",
             QJsonArray {
                 QJsonObject {{"record_time", "2024-05-01T10:00:05Z"},
                              {"can_data_decoded",
                               R"json({"fields": {"Fuel Level (L)": {"value": 40}}})json"}},
                 QJsonObject {{"record_time", 5}},
                 "not a record",
                 QJsonObject {{"id", 9},
                              {"record_time", "2024-05-01T10:00:01Z"},
                              {"can_data_decoded", "{not json"}},
             }},
            {"operator_events",
             QJsonArray {
                 QJsonObject {{"time", "2024-05-01T08:00:00Z"},
                              {"name", "Jo &amp; <b>Sam</b>"},
                              {"source", "pre_start"},
                              {"id", "prestart:15"},
                              {"prestart_id", 15},
                              {"pre_start_status", "0"}},
                 QJsonObject {{"time", "2024-05-01T07:00:00Z"},
                              {"name", "  "},
                              {"source", "driver_id"},
                              {"id", "prestart:16"},
                              {"website_user_id", "2147483648"}},
                 QJsonObject {{"name", "No time"}},
             }},
            {"idle_settings", QJsonObject {{"radius_m", "120"}, {"min_minutes", "-3"}}},
            {"logbook",
             QJsonObject {{"enrolled", true},
                          {"trips",
                           QJsonArray {
                               QJsonObject {{"id", 4},
                                            {"start", "2024-05-01T08:00:00Z"},
                                            {"end", "2024-05-01T09:00:00Z"}},
                               QJsonObject {{"start", "2024-05-01T09:00:00Z"},
                                            {"end", "2024-05-01T08:00:00Z"}},
                           }}}},
        });
    const auto &can = history.canRecords();
    // The entry with a numeric time and the one that is no object are dropped. The two others are
    // sorted by time, so the one that came last, at 10:00:01, is now first.
    ASSERT_EQ(can.size(), 2u);
    EXPECT_EQ(can[0].id(), QStringLiteral("9"));
    // Decoded data that does not parse leaves the fields empty but keeps the record, unlike a bad
    // time, which drops it.
    EXPECT_TRUE(can[0].fields().isEmpty());
    // A record without an id gets "0", even though it stands second in the sorted list.
    EXPECT_EQ(can[1].id(), QStringLiteral("0"));
    EXPECT_EQ(can[1].fields().value(u"Fuel Level (L)").toObject().value(u"value"), QJsonValue(40));
    EXPECT_EQ(can[1].asGaugePayload().keys(), QStringList {QStringLiteral("0")});

    const auto &events = history.operatorEvents();
    // The event without a time is dropped, and the one at 07:00 moves ahead of the one at 08:00.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, QStringLiteral("Unknown operator"));
    // Sources lose their underscore, so driver_id and pre_start are to be compared as driverid and
    // prestart.
    EXPECT_EQ(events[0].source, QStringLiteral("driverid"));
    // The id "prestart:16" is not kept on an event whose source is driverid, while "prestart:15"
    // is kept on the prestart event below.
    EXPECT_EQ(events[0].id, std::nullopt);
    // 2147483648 is one more than a signed 32-bit integer can hold, so the id is absent rather
    // than wrapped to a negative number.
    EXPECT_EQ(events[0].websiteUserId, std::nullopt);
    // Markup is removed and entities are decoded, so the name is plain text.
    EXPECT_EQ(events[1].name, QStringLiteral("Jo & Sam"));
    EXPECT_EQ(events[1].source, QStringLiteral("prestart"));
    EXPECT_EQ(events[1].id, QStringLiteral("prestart:15"));
    // A status of "0" says the answers are not available.
    EXPECT_EQ(events[1].prestartId, std::nullopt);
    EXPECT_EQ(events[1].identity(), QStringLiteral("prestart:15"));

    EXPECT_EQ(history.idleSettings().radiusM, 120);
    // The settings fall back one by one: the radius "120" is taken from its text, while the
    // negative minutes return to the default of 5.
    EXPECT_EQ(history.idleSettings().minMinutes, 5);
    EXPECT_TRUE(history.logbook().enrolled);
    // The second trip ends before it starts and is dropped.
    ASSERT_EQ(history.logbook().trips.size(), 1u);
    EXPECT_EQ(history.logbook().trips[0].id(), QStringLiteral("4"));
}

// What the reply's walk kept of each record's properties is what Qt's reader
// makes of the same text, read once: escapes, nesting, repeated keys, and
// numbers Qt holds as integers or doubles.
TEST(AssetHistoryReplyTest, PropertiesAreReadOnceAsQtReadsThem)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so reading it as a double would
    // give a neighbouring value and fail the comparison. Of the repeated id the last value counts.
    const QByteArray properties[] = {
        R"({"record_time": "2024-05-01T10:00:00Z", "speed": 7.0, "big": 9007199254740993,
            "wide": 123456789012345678901234567890, "small": 1.5e-300, "tiny": -0.0,
            "text": "a\"b\\c\u00e9\ud83d\ude00", "empty": "", "none": null, "yes": true,
            "io": {"din": [1, "two", {"three": [3.25, false]}, []], "empty": {}},
            "id": 1, "id": "repeated", "caf\u00e9": "key with an escape"})",
        R"({"record_time": "2024-05-01T10:00:01Z"})",
        R"({"record_time": "2024-05-01T10:00:02Z", "nested": {"a": {"b": {"c": {"d": [[[]]]}}}},
            "address": "  12 Demo Street  "})",
    };
    // The record times rise by a second from text to text, so sorting keeps this order and record
    // i belongs to properties[i].
    QByteArray features;
    for (const QByteArray &text : properties) {
        if (!features.isEmpty())
            features += ',';
        features += R"({"type": "Feature", "geometry": null, "properties": )" + text + '}';
    }
    const AssetHistory history = AssetHistory::fromJson(withFeatures(features));
    ASSERT_EQ(history.records().size(), std::size(properties));
    for (std::size_t i = 0; i < std::size(properties); ++i) {
        const QJsonObject expected = QJsonDocument::fromJson(properties[i]).object();
        const AssetHistoryRecord &record = history.records()[i];
        EXPECT_EQ(record.properties(), expected) << i;
        // Looking up one key at a time has to agree with the whole object. A key that is not there
        // gives Undefined, which differs from the Null that the key "none" holds.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(record.property(it.key()), it.value()) << i << " " << it.key().toStdString();
        EXPECT_TRUE(record.property(u"absent").isUndefined());
    }
    const AssetHistoryRecord &first = history.records()[0];
    EXPECT_EQ(first.id(), QStringLiteral("repeated"));
    EXPECT_EQ(first.speed(), 7.0);
    EXPECT_EQ(first.property(u"speed").type(), QJsonValue::Double);
    EXPECT_EQ(history.records()[2].address(), QStringLiteral("12 Demo Street"));

    // A record made on its own reads its properties by the same rules.
    const QJsonObject own = QJsonDocument::fromJson(properties[0]).object();
    const AssetHistoryRecord made(kTen, -27.47, 153.02, own);
    EXPECT_EQ(made.properties(), own);
    EXPECT_EQ(made.property(u"io"), own.value(u"io"));
}

// Two time parsers are compared on the same texts, because they accept different forms and callers
// cannot swap one for the other.
TEST(AssetHistoryReplyTest, LooseTimesAndNumbers)
{
    const struct
    {
        const char *text;
        // What gaugeTime gives, the more lenient of the two: it trims spaces and takes a
        // lower-case z. A time without a zone counts as UTC.
        std::optional<HistoryInstant> gauge;
        // What historyParseTime gives. It refuses the spaces and the lower-case z, but accepts
        // offsets with or without a colon. Both parsers refuse an offset of hours alone and the
        // hour 24.
        std::optional<HistoryInstant> panel;
    } times[] = {
        {"2024-05-01T10:00:00", kTen, kTen},
        {"2024-05-01T20:00:00+10:00", kTen, kTen},
        {"2024-05-01T20:00:00+1000", kTen, kTen},
        {"2024-05-01T10:00:00z", kTen, std::nullopt},
        {" 2024-05-01T10:00:00Z ", kTen, std::nullopt},
        {"2024-05-01T10:00:00.000001Z", kTen + 1us, kTen + 1us},
        {"2024-05-01T10:00:00+10", std::nullopt, std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto &c : times) {
        const QJsonValue text(QString::fromLatin1(c.text));
        EXPECT_EQ(gaugeTime(text), c.gauge) << c.text;
        EXPECT_EQ(historyParseTime(text), c.panel) << c.text;
    }
    // A number is never taken as a time here, just as record_time refuses one.
    EXPECT_EQ(gaugeTime(QJsonValue(1714557600)), std::nullopt);

    EXPECT_EQ(historyNumber(QJsonValue(QStringLiteral(" -1.5e2 "))), -150);
    EXPECT_EQ(historyNumber(QJsonValue(QStringLiteral("+.5"))), 0.5);
    // The whole text has to be a finite decimal number. 1e999 has the right form but exceeds the
    // range of a double, and "12 km" has text left over.
    for (const char *text : {"NaN", "Infinity", "0x10", "1e999", "12 km", ""})
        EXPECT_EQ(historyNumber(QJsonValue(QString::fromLatin1(text))), std::nullopt) << text;
    EXPECT_EQ(historyNumber(QJsonValue(true)), std::nullopt);
}

TEST(AssetHistoryWindowTest, DaysAreLocalAndQueriesUtc)
{
    using std::chrono::milliseconds;
    // Sydney: daylight saving ends on 7 April 2024, so that day has 25 hours.
    for (const QDate day : {QDate(2024, 12, 31), QDate(2024, 2, 29), QDate(2024, 4, 7)}) {
        const AssetHistoryWindow window = AssetHistoryWindow::forDay(day);
        EXPECT_EQ(window.start().time_since_epoch(),
                  milliseconds(day.startOfDay().toMSecsSinceEpoch()));
        // The end is inclusive: the last millisecond before the next local midnight.
        EXPECT_EQ(window.end().time_since_epoch(),
                  milliseconds(day.addDays(1).startOfDay().toMSecsSinceEpoch() - 1));
    }
    // The expected texts hold only while the process's local zone is 11 hours ahead of UTC on this
    // date: midnight on 5 March is then 13:00 UTC on 4 March.
    const AssetHistoryWindow march = AssetHistoryWindow::forDay(QDate(2024, 3, 5));
    EXPECT_EQ(march.queryParameters(),
              (QList<QPair<QString, QString>> {
                  {QStringLiteral("start_date_time"), QStringLiteral("2024-03-04T13:00:00.000Z")},
                  {QStringLiteral("end_date_time"), QStringLiteral("2024-03-05T12:59:59.999Z")}}));
    // A window may be a single instant. The query prints six decimals here because three would
    // lose the microsecond, while whole milliseconds keep three.
    const AssetHistoryWindow micro = AssetHistoryWindow::range(kTen + 1us, kTen + 1us);
    EXPECT_EQ(micro.queryParameters().at(0).second, QStringLiteral("2024-05-01T10:00:00.000001Z"));
    try {
        AssetHistoryWindow::range(kTen, kTen - 1us);
        // Reached only if the range was accepted. Without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const HistoryArgumentException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The history end must not be before its start."));
    }
}
