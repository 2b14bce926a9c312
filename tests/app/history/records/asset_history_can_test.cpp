// CAN records read in the reply's walk, with their objects made on first
// use, against records made from Qt's reading of the same text.
#include "app/history/records/asset_history.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Joins the reply as text instead of building it from Qt objects, because repeated members and
// escapes in the records would be lost on the way through an object.
QByteArray replyWith(const QByteArray &canbusRecords)
{
    return R"j({"data":{"device_records_geojson":[],"canbus_records":)j" + canbusRecords + "}}";
}

// The records as Qt's objects give them: an object's members in key order,
// then in stable time order.
std::vector<AssetHistoryCanRecord> eagerRecords(const QByteArray &canbusRecords)
{
    // The records come either as an object, whose keys are passed along with the values, or as an
    // array, where the position serves as the key. Values that fromJson turns down are skipped, so
    // they leave no gap in the result.
    const QJsonDocument document = QJsonDocument::fromJson(canbusRecords);
    std::vector<AssetHistoryCanRecord> records;
    const auto add = [&records](const QJsonValue &value, const QString &key) {
        if (auto record = AssetHistoryCanRecord::fromJson(value, key))
            records.push_back(std::move(*record));
    };
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            add(it.value(), it.key());
    } else {
        const QJsonArray array = document.array();
        for (qsizetype i = 0; i < array.size(); ++i)
            add(array.at(i), QString::number(i));
    }
    // Stability matters for equal times. In the case with keys in Qt's order, the records left are
    // 10, a, b and é; a moves to the front because its last record is at 08:00, and the other
    // three, all at 10:00, stay in key order.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return a.time() < b.time(); });
    return records;
}

// id and decoded are pasted in as raw JSON, so an id can be a number, null, an object or a string
// that brings its own quotes; a null pointer leaves the member out. The time gets its quotes here,
// but escapes inside it go through untouched.
QByteArray record(const char *id, const char *time, const QByteArray &decoded)
{
    QByteArray text = "{";
    if (id)
        text += QByteArray(R"j("id":)j") + id + ",";
    return text + R"j("record_time":")j" + time + R"j(","can_data_decoded":)j" + decoded + "}";
}

// Takes the members as raw text, so that a case can repeat a name or use escapes in it.
QByteArray fields(const QByteArray &members)
{
    return R"j({"fields":{)j" + members + "}}";
}

// A decoded object as the text a tracker sends instead.
QByteArray asText(const QByteArray &decoded)
{
    // A JSON document holds an array or object, not a bare string, so the text is wrapped in an
    // array of one and the brackets are cut off again. For {} the document is ["{}"], which leaves
    // "{}" with its quotes and any escapes in place.
    return QJsonDocument(QJsonArray {QString::fromUtf8(decoded)})
        .toJson(QJsonDocument::Compact)
        .sliced(1)
        .chopped(1);
}

// Five fields with no comma at the end, so this text has to come last among the members. They mix
// a number, a number sent as text, a fault flag, a text that is no number and a nested array.
const QByteArray kEngine = R"j("Engine Speed":{"value":1400,"measure":"rpm"},)j"
                           R"j("Coolant Temperature":{"value":"88","measure":"°C"},)j"
                           R"j("Engine Oil Pressure":{"value":320,"is_fault":true},)j"
                           R"j("AdBlue Level":{"value":"n/a"},"Nested":{"value":[1,{"a":[]}]})j";

} // namespace

TEST(AssetHistoryCanRecordTest, RecordsReadWithTheReplyEqualThoseMadeFromQtObjects)
{
    // Several spellings of the fuel level, with a different kind of value under each: text with a
    // unit, a number, a sign and exponent before a percent sign, a bare fraction, a boolean and
    // null. The comma at the end lets kEngine follow.
    const QByteArray fuel
        = R"j("Fuel Level (L)":{"value":"45.5 L"},"Fuel Level":{"value":37.9},)j"
          R"j("OBD fuel level":{"value":" +1e1%"},"Fuel Level (OEM)":{"value":".5"},)j"
          R"j("Fuel Level (Real)":{"value":true},"OBD Fuel Level, L":{"value":null},)j";
    // Eighty arrays inside one another, each closed again: deep nesting, but well formed.
    const QByteArray deep = QByteArray(80, '[') + QByteArray(80, ']');
    const struct
    {
        const char *name;
        QByteArray records;
    } cases[] = {
        {"engine and fuel fields, decoded as an object and as text",
         R"j({"1714557600":)j"
             + record(R"j("1714557600")j", "2024-05-01T10:00:00Z", fields(fuel + kEngine))
             + R"j(,"1714557720":)j"
             + record(nullptr, "2024-05-01T10:02:00Z", asText(fields(fuel + kEngine))) + "}"},
        {"values that are no numbers, and texts that start with one",
         "[" + record("7", "2024-05-01T10:00:00", fields(R"j("Fuel Level (L)":{"value":"abc"})j"))
             + "," + record("null", "2024-05-01T10:00:01Z", fields(R"j("Fuel Level (L)":{})j"))
             + ","
             + record(R"j({"a":1})j", "2024-05-01T10:00:02Z",
                      fields(R"j("Fuel Level (L)":{"value":"-3.5e2x"},"Fuel Level":[])j"))
             + ","
             + record("[1,2]", "2024-05-01T10:00:03Z",
                      fields(R"j("Fuel Level (L)":{"value":123456789012345678901234567890})j"))
             + "," + record("1.5", "2024-05-01T10:00:04Z", fields(R"j("Fuel Level (L)":"40")j"))
             + "]"},
        {"a repeated member counts as sent last",
         "["
             + record(nullptr, "2024-05-01T10:00:00Z",
                      R"j({"fields":{"Fuel Level (L)":{"value":1,"value":2}},)j"
                      R"j("fields":{"Fuel Level (L)":{"value":3},"Fuel Level (L)":{"value":4}}})j")
             + "," + record(nullptr, "2024-05-01T10:00:01Z", fields(fuel + kEngine))
             + R"j(,{"record_time":"2024-05-01T10:00:02Z","can_data_decoded":"{}",)j"
               R"j("can_data_decoded":{"fields":{"Fuel Level (L)":{"value":5}}},)j"
               R"j("record_time":"2024-05-01T10:00:03Z","id":1,"id":"x"})j"
               R"j(,{"record_time":"2024-05-01T10:00:04Z",)j"
               R"j("can_data_decoded":{"fields":{"Fuel Level (L)":{"value":6}}},)j"
               R"j("can_data_decoded":7}])j"},
        {"keys in Qt's order, a repeated key's last record, records dropped",
         R"j({"b":)j" + record(nullptr, "2024-05-01T10:00:00Z", "1") + R"j(,"a":)j"
             + record(nullptr, "2024-05-01T10:00:00Z", "2") + R"j(,"10":)j"
             + record(nullptr, "2024-05-01T10:00:00Z", "3") + R"j(,"9":)j"
             + record(nullptr, "2024-05-01T09:00:00Z", "4") + R"j(,"\u00e9":)j"
             + record(nullptr, "2024-05-01T10:00:00Z", "5") + R"j(,"a":)j"
             + record(nullptr, "2024-05-01T08:00:00Z", "6")
             + R"j(,"9":"no record","c":{"record_time":5},"d":{"id":"no time"},"e":[]})j"},
        {"escaped keys and texts",
         "["
             + record(R"j("\u0031\"2")j", R"j(2024-05-01T10:00:00\u005a)j",
                      R"j({"fields":{"Fuel Level \u0028L)":{"v\u0061lue":"4\u0035 L"}}})j")
             + ","
             + record(nullptr, "2024-05-01T10:00:01Z",
                      asText(R"j({"fields":{"Fuel Level \u0028L)":{"value":"4\u0036"}}})j"))
             + "]"},
        {"decoded texts that are no object of fields",
         "[" + record(nullptr, "2024-05-01T10:00:00Z", asText(fields(fuel) + " trailing")) + ","
             + record(nullptr, "2024-05-01T10:00:01Z", asText("[" + fields(fuel) + "]")) + ","
             + record(nullptr, "2024-05-01T10:00:02Z", asText("{not json")) + ","
             + record(nullptr, "2024-05-01T10:00:03Z", asText("")) + ","
             + record(nullptr, "2024-05-01T10:00:04Z", asText(" \n" + fields(fuel) + "\t ")) + ","
             + record(nullptr, "2024-05-01T10:00:05Z",
                      asText(R"j({"fields":{"Fuel Level (L)":{"value":1}},"deep":)j" + deep + "}"))
             + "," + record(nullptr, "2024-05-01T10:00:06Z", asText(R"j({"fields":5})j")) + ","
             + record(nullptr, "2024-05-01T10:00:07Z", R"j("\u0000")j") + "]"},
    };
    // Fuel spellings beside three fields that have nothing to do with fuel. A name that a case
    // does not contain is still asked for, and both sides have to give the same answer for it.
    const QStringView names[] = {u"Fuel Level (L)",    u"Fuel Level (OEM)",    u"Fuel Level (Real)",
                                 u"OBD Fuel Level, L", u"Fuel Level",          u"OBD fuel level",
                                 u"Engine Speed",      u"Coolant Temperature", u"AdBlue Level"};
    for (const auto &[name, records] : cases) {
        SCOPED_TRACE(name);
        // Text that Qt cannot parse would give an empty list on the expected side, and the
        // comparison could then pass without looking at a single record.
        ASSERT_FALSE(QJsonDocument::fromJson(records).isNull()) << records.constData();
        // Qt keeps the last of a repeated member, which sets the rule for the other side. In the
        // first record of the repeated-member case, what remains under Fuel Level (L) is the value
        // 4.
        const std::vector<AssetHistoryCanRecord> eager = eagerRecords(records);
        const AssetHistory history = AssetHistory::fromJson(replyWith(records));
        const std::vector<AssetHistoryCanRecord> &lazy = history.canRecords();
        // Has to stop the case on a difference, because the loop uses one index for both lists.
        ASSERT_EQ(lazy.size(), eager.size());
        for (std::size_t i = 0; i < lazy.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lazy[i].id(), eager[i].id());
            EXPECT_EQ(lazy[i].time(), eager[i].time());
            // Numbers before objects: the fuel levels come from the walk.
            for (const QStringView field : names)
                EXPECT_EQ(lazy[i].fieldNumber(field), eager[i].fieldNumber(field))
                    << field.toString().toStdString();
            // These calls come after the numbers on purpose: they ask for the whole objects, and a
            // number read afterwards could be answered from those instead.
            EXPECT_EQ(lazy[i].raw(), eager[i].raw());
            EXPECT_EQ(lazy[i].fields(), eager[i].fields());
            EXPECT_EQ(lazy[i].asGaugePayload(), eager[i].asGaugePayload());
        }
    }
}

// Sharing is checked by address: equal content would not show whether each copy or thread had made
// an object of its own.
TEST(AssetHistoryCanRecordTest, ObjectsMadeOnFirstUseAreSharedByCopiesAndThreads)
{
    const QByteArray records
        = "[" + record(nullptr, "2024-05-01T10:00:00Z", asText(fields(kEngine))) + "]";
    const AssetHistory history = AssetHistory::fromJson(replyWith(records));
    // Copied before the fields are first asked for, so the copy can only end up with the same
    // object if the two share the place where it is made later.
    const AssetHistoryCanRecord copy = history.canRecords().front();
    const QJsonObject *seen[4] = {};
    std::vector<std::thread> threads;
    // The loop variable is a reference to an array element, so each thread writes to its own slot
    // and the slots need no lock.
    for (const QJsonObject *&fieldsSeen : seen)
        threads.emplace_back(
            [&history, &fieldsSeen] { fieldsSeen = &history.canRecords().front().fields(); });
    // Joining makes the threads' writes visible here; the slots must not be read earlier.
    for (std::thread &thread : threads)
        thread.join();
    for (const QJsonObject *fieldsSeen : seen)
        EXPECT_EQ(fieldsSeen, &copy.fields());
    // The five members of kEngine, which also shows that the decoded text was parsed and not taken
    // as empty.
    EXPECT_EQ(copy.fields().size(), 5);
}
