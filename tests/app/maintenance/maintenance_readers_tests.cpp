/*
 * Feeds hand-built JSON to the maintenance readers and checks the values they return or the exact
 * text of the failure. The builders at the top give a reply that passes as it stands, and the
 * cases then add or replace parts of it. Tables of cases go through readError, which turns a
 * format exception into its message, and replies whose values matter are also read directly. The
 * numbers test takes Qt's own JSON parser as its reference instead of a list of expected results.
 */
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/data/native_maintenance_api.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

// The failure text of reading `json` with `read`, or "ok".
QString readError(const QByteArray &json, const std::function<void(const MaintenanceReply &)> &read)
{
    // The reply is built inside the try as well, so a refusal counts the same whether the
    // constructor or the reader throws it. Other exception types are not caught here.
    try {
        const MaintenanceReply reply(json);
        read(reply);
    } catch (const MaintenanceFormatException &error) {
        return error.message();
    }
    return QStringLiteral("ok");
}

// Returns a reply with one valid record, the overrides written ahead of the defaults. An
// overridden key therefore stands twice in the text, and the cases rely on the first one being
// read: with "can_edit":"true" in front, the later "can_edit":true does not rescue the record.
// Overrides are bare members without a trailing comma.
QByteArray recordJson(const QByteArray &overrides)
{
    QByteArray base
        = R"("id":"7","section":"rules","title":"T","subtitle":"","status":"active",)"
          R"("priority":"","revision":"r1","can_edit":true,"actions":["save"],"data":{})";
    return "{\"item\":{" + (overrides.isEmpty() ? base : overrides + "," + base) + "}}";
}

// Wraps the number 1 in arrays: nested(2) gives [[1]] and nested(0) a bare 1.
QByteArray nested(int levels)
{
    QByteArray json = "1";
    for (int i = 0; i < levels; ++i)
        json = "[" + json + "]";
    return json;
}

void readItem(const MaintenanceReply &reply)
{
    readMaintenanceItem(reply);
}

} // namespace

TEST(MaintenanceReaders, recordsFollowTheirRulesInOrder)
{
    // Each of the ten line breaks is a two-byte JSON escape, so the title is 1990 + 10 = 2000
    // characters once read, although its text is 2010 bytes long. It passes, line breaks included,
    // while the line break in the status below is refused.
    const QByteArray longTitle = "\"" + QByteArray(1990, 'a') + "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\"";
    const QByteArray actions51 = "[" + QByteArray("\"save\",").repeated(50) + "\"save\"]";
    // The identifiers sit on the edge of a signed 32-bit number: 2147483647 passes and 2147483648
    // does not, zero is refused, and 7 must come as a string. Null is accepted for asset_id but
    // not for title. In the depth cases the object under "data" is a level itself, so nested(11)
    // makes 1 + 11 = 12 levels and nested(12) makes 13.
    const struct
    {
        QByteArray json;
        const char *error;
    } cases[] = {
        {recordJson({}), "ok"},
        {recordJson(R"("can_edit":"true")"), "Invalid maintenance permission flag."},
        {recordJson(R"("actions":)" + actions51), "Invalid maintenance response list."},
        {recordJson(R"("actions":["Save"])"), "Invalid maintenance action."},
        {recordJson(R"("title":)" + longTitle), "ok"},
        {recordJson(R"("status":"a\nb")"), "Invalid maintenance response text."},
        {recordJson(R"("id":"0")"), "Invalid maintenance identifier."},
        {recordJson(R"("id":"2147483648")"), "Invalid maintenance identifier."},
        {recordJson(R"("id":"2147483647")"), "ok"},
        {recordJson(R"("id":7)"), "Invalid maintenance identifier."},
        {recordJson(R"("section":"Rules")"), "Invalid maintenance section."},
        {recordJson(R"("asset_id":null)"), "ok"},
        {recordJson(R"("title":null)"), "Invalid maintenance response text."},
        // 12 levels below "data" pass, 13 do not; the first failing key
        // decides even when it comes last in the text.
        {recordJson(R"("data":{"a":)" + nested(11) + "}"), "ok"},
        {recordJson(R"("data":{"a":)" + nested(12) + "}"), "Maintenance response is too large."},
        {recordJson(R"("revision":"r\u0001","id":"x")"), "Invalid maintenance identifier."},
    };
    for (const auto &[json, error] : cases)
        EXPECT_EQ(readError(json, readItem), QString::fromLatin1(error))
            << json.left(120).constData();
}

TEST(MaintenanceReaders, pagesCountsAndUpcoming)
{
    const auto page
        = [](const QByteArray &items, const QByteArray &counts, const QByteArray &more) {
              return "{\"items\":" + items + ",\"counts\":" + counts + more + "}";
          };
    // Cuts the bare record out of its wrapper: mid(8) skips the eight bytes of {"item": and
    // chopped(1) drops the outer closing brace. A change to the wrapper in recordJson must be
    // matched here.
    const QByteArray item = recordJson({}).mid(8).chopped(1);
    QByteArray items201 = "[";
    for (int i = 0; i < 201; ++i)
        items201 += (i ? "," : "") + item;
    items201 += "]";
    // One entry here and 5999 from the loop make 6000. Unlike too many items, too many of these
    // are no failure: the reader keeps 5000 and drops the rest.
    QByteArray upcoming6000 = ",\"upcoming\":[{}";
    for (int i = 1; i < 6000; ++i)
        upcoming6000 += ",{}";
    upcoming6000 += "]";
    const auto read = [](const MaintenanceReply &reply) { readMaintenancePage(reply); };
    const struct
    {
        QByteArray json;
        const char *error;
    } cases[] = {
        {page("[]", R"({"all":0})", {}), "ok"},
        {page(items201, "{}", {}), "Invalid maintenance response list."},
        {page("[]", R"({"all":-1})", {}), "Invalid maintenance count."},
        {page("[]", R"({"all":2147483648})", {}), "Invalid maintenance count."},
        {page("[]", R"({"all":1.5})", {}), "Invalid maintenance count."},
        {page("[]", "{\"" + QByteArray(101, 'k') + "\":1}", {}),
         "Invalid maintenance response text."},
        {page("[]", "[]", {}), "Invalid maintenance response object."},
        {page("[]", "{}", R"(,"next_cursor":"c\n")"), "Invalid maintenance response text."},
    };
    for (const auto &[json, error] : cases)
        EXPECT_EQ(readError(json, read), QString::fromLatin1(error)) << json.left(120).constData();

    const MaintenanceReply reply(page("[" + item + "]", R"({"all":3,"active":2})", upcoming6000));
    const MaintenancePage read6000 = readMaintenancePage(reply);
    EXPECT_EQ(read6000.upcoming.size(), 5000);
    EXPECT_EQ(read6000.count(u"active"), 2);
    // A status the reply does not count gives no value rather than 0.
    EXPECT_EQ(read6000.count(u"draft"), std::nullopt);
}

TEST(MaintenanceReaders, bootstrapChoicesAndFlags)
{
    // The selected id is put between quotes here, while the other arguments are raw JSON. The last
    // one must be empty or start with its own comma.
    const auto bootstrap = [](const QByteArray &clients, const QByteArray &selected,
                              const QByteArray &canCreate, const QByteArray &more) {
        return R"({"clients":)" + clients + R"(,"selected_client_id":")" + selected
            + R"(","assets":[],"technicians":[],"guides":[],"can_create":)" + canCreate + more
            + "}";
    };
    const QByteArray all
        = R"({"orders":true,"guides":true,"parts":false,"service":true,"rules":true})";
    const QByteArray two = R"([{"id":"5","label":"A"},{"id":"6","label":"B"}])";
    const auto read = [](const MaintenanceReply &reply) { readMaintenanceBootstrap(reply); };
    const struct
    {
        QByteArray json;
        const char *error;
    } cases[] = {
        {bootstrap(two, "6", all, {}), "ok"},
        {bootstrap(two, "7", all, {}), "The selected maintenance client is missing."},
        {bootstrap(R"([{"id":"5","label":"A"},{"id":"5","label":"B"}])", "5", all, {}),
         "Duplicate maintenance choices."},
        {bootstrap(two, "5", R"({"orders":true,"guides":true,"parts":true,"service":true})", {}),
         "Invalid maintenance permission flag."},
        {bootstrap(two, "5", "[]", {}), "Invalid maintenance response object."},
        {bootstrap(two, "5", all, R"(,"features":["Rule_sort"])"), "Invalid maintenance action."},
    };
    for (const auto &[json, error] : cases)
        EXPECT_EQ(readError(json, read), QString::fromLatin1(error)) << json.constData();

    // Guide questions are filtered, not refused: "0" is no usable id, -3 is negative, "2" is a
    // string and 4.5 is not whole, so these four entries vanish without an error. "12":3 stays,
    // and "15":4.0 is kept as the integer 4.
    const MaintenanceReply reply(bootstrap(
        two, "6", all,
        R"(,"features":["rule_sort"],"guide_questions":{"0":4,"12":3,"13":-3,"14":"2","15":4.0,"16":4.5})"));
    const MaintenanceBootstrap bootstrapRead = readMaintenanceBootstrap(reply);
    EXPECT_TRUE(bootstrapRead.supports(u"rule_sort"));
    EXPECT_FALSE(bootstrapRead.canCreateIn(MaintenanceSection::parts));
    EXPECT_EQ(bootstrapRead.guideQuestions,
              (QHash<QString, qint64> {{QStringLiteral("12"), 3}, {QStringLiteral("15"), 4}}));
}

TEST(MaintenanceReaders, metersTimelinesAndResources)
{
    const auto meters = [](const MaintenanceReply &reply) { readMaintenanceRuleMeters(reply); };
    const auto meter = [](const QByteArray &body) {
        return R"({"asset_id":"3","meter_kinds":true,"meters":[{"label":"L",)" + body + "}]}";
    };
    EXPECT_EQ(readError(meter(R"("id":"1","hours":1,"km":2.5)"), meters), QStringLiteral("ok"));
    EXPECT_EQ(readError(meter(R"("id":"10","hours":1,"km":2)"), meters),
              QStringLiteral("Invalid meter input."));
    EXPECT_EQ(readError(meter(R"("id":"a","hours":1,"km":2)"), meters),
              QStringLiteral("Invalid meter input."));
    EXPECT_EQ(readError(meter(R"("id":"1","hours":1)"), meters),
              QStringLiteral("Invalid meter reading."));

    const auto timelines = [](const QByteArray &points) {
        // The "time" list holds a bare number instead of a point. That does not make the read
        // fail: the timeline is left out, which is why the result below has size 1 and holds
        // "hours".
        return R"({"timelines":{"hours":[)" + points + R"(],"time":[1]}})";
    };
    const auto readTimeline
        = [](const MaintenanceReply &reply) { readMaintenanceRuleTimelines(reply); };
    EXPECT_EQ(readError(timelines(R"({"status":"done","reading":1})"), readTimeline),
              QStringLiteral("Invalid timeline status."));
    EXPECT_EQ(readError(timelines(R"({"status":"active","reading":-1})"), readTimeline),
              QStringLiteral("Invalid timeline reading."));
    EXPECT_EQ(
        readError(timelines(R"({"status":"active","reading":1,"interval":"250"})"), readTimeline),
        QStringLiteral("Invalid timeline reading."));
    const MaintenanceReply timeline(timelines(R"({"status":"future","reading":250})"));
    const MaintenanceRuleTimelines read = readMaintenanceRuleTimelines(timeline);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().first, QStringLiteral("hours"));
    EXPECT_EQ(read.first().second.first().interval, 0);
    EXPECT_TRUE(read.first().second.first().guides.isEmpty());

    // Three million characters pass under "base64" but not under "file", so the large allowance
    // belongs to that key.
    const QByteArray big(3'000'000, 'x');
    const auto resource = [](const MaintenanceReply &reply) { readMaintenanceResource(reply); };
    EXPECT_EQ(readError(R"({"item":{"base64":")" + big + "\"}}", resource), QStringLiteral("ok"));
    EXPECT_EQ(readError(R"({"item":{"file":")" + big + "\"}}", resource),
              QStringLiteral("Invalid maintenance response text."));
}

TEST(MaintenanceValue, keepsKeyOrderRealsAndCanonicalForm)
{
    const MaintenanceReply reply(R"({"item":{"id":"1","section":"orders","title":"","subtitle":"",)"
                                 R"("status":"","priority":"","revision":"r","can_edit":false,)"
                                 R"("actions":[],"data":{"z":3.5,"a":3,"m":[true,null]}}})");
    const MaintenanceValue data = readMaintenanceItem(reply).data;
    EXPECT_EQ(data.toJson(), QByteArray(R"({"z":3.5,"a":3,"m":[true,null]})"));
    // The canonical form sorts the keys, so the same members in another order give the same text.
    EXPECT_EQ(NativeMaintenanceApi::canonical(data).toJson(),
              QByteArray(R"({"a":3,"m":[true,null],"z":3.5})"));
    EXPECT_EQ(MaintenanceValue(3.0).toJson(), QByteArray("3.0"));
    EXPECT_THROW(NativeMaintenanceApi::canonical(MaintenanceValue::map(
                     {{QStringLiteral("x"), std::numeric_limits<double>::infinity()}})),
                 MaintenanceFormatException);
}

// A number of record data, a count and a guide question's count as Qt's
// reader holds the number: an integer where it names one that fits 64 bits
// however it is written, else a real; refused where Qt refuses the text.
TEST(MaintenanceReaders, numbersAreHeldAsQtsReaderHoldsThem)
{
    // The tokens sit where the kind of a number can change: 9223372036854775807 is the largest
    // signed 64-bit integer and the next token is one past it, 7.0 and 1e18 are whole numbers in
    // real notation, and the last two exceed the range of a double.
    const QByteArray tokens[] = {
        "7",
        "7.0",
        "-0.0",
        "1e18",
        "2.5",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551616",
        "123456789012345678901234567890",
        "-123456789012345678901234567890",
        "1.2345678901234567890",
        "1e-400",
        "1e400",
        "1" + QByteArray(400, '0'),
    };
    for (const QByteArray &token : tokens) {
        const QByteArray text = R"({"n":)" + token + "}";
        const QJsonDocument qt = QJsonDocument::fromJson(text);
        const QByteArray item = recordJson(R"("id":"7","data":)" + text);
        if (qt.isNull()) {
            EXPECT_EQ(readError(item, readItem),
                      QStringLiteral("Invalid maintenance response object."))
                << token.constData();
            continue;
        }
        const QJsonValue expected = qt.object().value(u"n");
        // Qt gives a LongLong variant for a number it holds as an integer and a Double for the
        // others. QJsonValue's own type would say Double for both.
        const bool integer = expected.toVariant().typeId() == QMetaType::LongLong;
        const MaintenanceValue read = readMaintenanceItem(MaintenanceReply(item)).data[u"n"];
        EXPECT_EQ(read.isInteger(), integer) << token.constData();
        EXPECT_EQ(read.toReal(), expected.toDouble()) << token.constData();
        if (integer) {
            EXPECT_EQ(read.toInteger(), expected.toInteger()) << token.constData();
        }
    }

    // Counts: 3.0 is the integer 3, as Qt holds it; 3.5 none.
    const auto page
        = [](const QByteArray &count) { return R"({"items":[],"counts":{"all":)" + count + "}}"; };
    const auto readPage = [](const MaintenanceReply &reply) { readMaintenancePage(reply); };
    EXPECT_EQ(readError(page("3.0"), readPage), QStringLiteral("ok"));
    EXPECT_EQ(readMaintenancePage(MaintenanceReply(page("3.0"))).counts.first().second, 3);
    EXPECT_EQ(readError(page("3.5"), readPage), QStringLiteral("Invalid maintenance count."));
    // This count is whole, so it is refused for its size: one past the signed 32-bit range.
    EXPECT_EQ(readError(page("2147483648.0"), readPage),
              QStringLiteral("Invalid maintenance count."));
}
