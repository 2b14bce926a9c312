// The hub's replies read with simdjson against the platform client's own
// road (its strict check, then Qt's reader): the same object, value types
// included, or the same refusal, wherever the two readers could part.
#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/native_hub_reply.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"

#include <QByteArrayList>
#include <QCborValue>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The object with its value types (an integer is no double) and as it
// writes back, or the refusal.
struct Outcome
{
    // Holds the diagnostic notation, a space and the compact JSON. outcomeOf fills either this or
    // refusal, never both.
    std::optional<QString> read;
    std::optional<QString> refusal;

    // Compares both optionals, so two refusals with different messages are a mismatch too.
    bool operator==(const Outcome &) const = default;
};

// Catches LiveMapException alone. Any other exception leaves the helper and fails the running test
// instead of passing for a refusal.
template<typename Reader> Outcome outcomeOf(Reader reader)
{
    try {
        const QJsonObject object = reader();
        // The compact JSON can write the integer 1 and the double 1.0 both as 1. The diagnostic
        // notation writes 1 and 1.0, so a reader that picks the wrong number type shows up here.
        return {QCborValue::fromJsonValue(object).toDiagnosticNotation() + u' '
                    + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)),
                std::nullopt};
    } catch (const LiveMapException &error) {
        return {std::nullopt, error.message()};
    }
}

Outcome qtRoad(const QByteArray &body)
{
    // Sets just the body; the response's other fields keep their defaults and are the same for
    // each case.
    return outcomeOf([&body] {
        LiveMapResponse response;
        response.body = body;
        return LiveMapApi::decodeJson(response);
    });
}

Outcome hubRoad(const QByteArray &body)
{
    return outcomeOf([&body] { return readNativeHubReply(body); });
}

// The object itself is the first level and the arrays make up the rest: nested(3) gives
// {"a":[[]]}. It takes at least 2 levels to give valid JSON, since 1 leaves the key without a
// value.
QByteArray nested(int levels)
{
    return R"({"a":)" + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') + "}";
}

// The name becomes the suffix of the test's name, so it must be unique within its suite and hold
// only letters, digits or underscores, as GoogleTest requires.
struct Case
{
    const char *name;
    QByteArray body;
};

class HubReplyRoads : public ::testing::TestWithParam<Case>
{
};

// No case states its expected result. What the platform client makes of the body is the
// expectation, so a case also passes when both roads refuse with the same message.
TEST_P(HubReplyRoads, readAndRefuseAsThePlatformClient)
{
    const QByteArray &body = GetParam().body;
    const Outcome expected = qtRoad(body);
    EXPECT_EQ(hubRoad(body), expected) << body.left(200).constData();
    // The readers leave the padding alone: a body with room behind it
    // reads the same.
    QByteArray roomy = body;
    // reserve() detaches the copy from the shared body and leaves at least 256 spare bytes behind
    // the text. simdjson reads in blocks and wants such room, so a reader may take another path
    // here than for a tightly sized body.
    roomy.reserve(body.size() + 256);
    EXPECT_EQ(hubRoad(roomy), expected);
}

// The number cases sit on the edges of the types: 9223372036854775807 is the largest qint64 and
// beyondInt64 goes one past each end, 1e309 overflows a double, and 400 zeros before the 1
// underflow without an exponent. underflowLookalike has its e-999 inside a string, where it is no
// number. Some literals are split after a hex escape because \x takes every hex digit that
// follows: "\xffb" would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, HubReplyRoads,
    ::testing::Values(
        Case {"page",
              R"({"version":1,"website_user_id":"101","unread_count":1,"next_before":null,)"
              R"("items":[{"id":"5001","body":"Line one\n\tLine two","read":false,)"
              R"("snoozed_until":null,"actions":[{"kind":"map","asset_id":"1001"}]}]})"},
        Case {"empty", "{}"}, Case {"blanks", " \n\t{ \"a\" : [ 1 , 2 ] } \r\n"},
        Case {"repeatedKey", R"({"a":1,"b":2,"a":"x"})"},
        Case {"repeatedNestedKey", R"({"a":{"k":[1],"k":{"z":null}}})"},
        Case {"typesOfNumbers", R"({"i":1,"d":1.0,"e":1e2,"neg":-0,"f":0.5,"g":-12.25e-3})"},
        Case {"int64Edges", R"({"max":9223372036854775807,"min":-9223372036854775808})"},
        Case {"beyondInt64", R"({"u":9223372036854775808,"n":-9223372036854775809})"},
        Case {"uint64Max", R"({"u":18446744073709551615})"},
        Case {"beyond64Bits", R"({"big":123456789012345678901234567890})"},
        Case {"hugeDouble", R"({"d":1e308,"tiny":1e-320})"},
        Case {"wholeDoubles", R"({"a":1e18,"b":-9.2e18,"c":9.3e18,"d":7.0,"e":-0.0})"},
        Case {"longDecimals", R"({"hours":1.2345678901234567890,"n":1234567890123456789.0})"},
        Case {"underflow", R"({"nread_count":1,"total":8e18,"ege":8.1e-2955})"},
        Case {"underflowWithoutExponent", "{\"n\":0." + QByteArray(400, '0') + "1}"},
        Case {"underflowLookalike", R"({"t":"e-999","n":1e-5})"},
        Case {"overflowingDouble", R"({"d":1e309})"}, Case {"leadingZero", R"({"n":012})"},
        Case {"bareDot", R"({"n":1.})"}, Case {"nesting1024", nested(1024)},
        Case {"nesting1025", nested(1025)},
        Case {"invalidUtf8",
              "{\"t\":\"a\xff"
              "b\"}"},
        Case {"overlongUtf8", "{\"t\":\"\xc0\xaf\"}"},
        Case {"utf8Key", "{\"\xc3\xa9t\xc3\xa9\":\"\xe2\x82\xac\xf0\x9f\x9a\x97\"}"},
        Case {"escapes", R"({"t":"\u0000\"\\\/\b\f\n\r\t\u00e9\ud83d\ude97","k\u0041":1})"},
        Case {"loneSurrogate", R"({"t":"\ud800"})"},
        Case {"rawControl",
              "{\"t\":\"a\x01"
              "b\"}"},
        Case {"badEscape", R"({"t":"\x"})"}, Case {"notAnObject", "[1,2]"},
        Case {"aString", R"("text")"}, Case {"nothing", ""}, Case {"trailing", "{} x"},
        Case {"twoObjects", "{}{}"}, Case {"unclosed", R"({"a":[1,2})"},
        Case {"byteOrderMark", "\xef\xbb\xbf{}"},
        Case {"literals", R"({"t":true,"f":false,"n":null,"bad":nul})"},
        Case {"longAscii", R"({"body":")" + QByteArray(9000, 'x') + R"("})"},
        Case {"longMixed", R"({"body":")" + QByteArray(9000, 'x') + "\xc3\xa9\"}"}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// An inbox page by the client's two roads: Qt's object, and the items read
// straight from the text. The page as read, or the refusal.
QString pageDigest(const NativeInboxPage &page)
{
    // The digest is all that gets compared, so a new field of the page or its items counts only
    // once it is added here.
    QStringList parts {QString::number(page.unreadCount), page.nextBefore.value_or(u"-"_qs)};
    for (const NativeInboxItem &item : page.items) {
        // The ISO text carries the time's UTC offset, so equal instants with different offsets
        // differ. The number of actions goes before the actions themselves, so lists of different
        // length cannot pass for each other.
        parts << item.id << item.body << item.occurredAt.toString(Qt::ISODate)
              << QString::number(item.read) << QString::number(item.actions.size());
        for (const NativeHubAction &action : item.actions)
            parts << QString::number(int(action.kind())) << action.path().value_or(u"-"_qs);
        parts << (item.editAction ? *item.editAction->path() : u"-"_qs);
    }
    return parts.join(u'|');
}

template<typename Reader> QString pageOutcome(Reader reader)
{
    try {
        return pageDigest(reader());
    } catch (const AppException &error) {
        // A digest starts with the unread count, so this prefix keeps a refusal from ever
        // equalling a page that was read.
        return u"refused: "_qs + error.message();
    }
}

// The extra members go in after the standard ones and must bring their own leading comma. Naming a
// standard key again therefore makes a repeated key whose later value is the new one:
// ,"edit_action":null follows the web action already there.
QByteArray itemText(const QByteArray &members = {})
{
    return R"({"id":"5001","asset_id":"1001","client_id":"11","title":"Overspeed",)"
           R"("body":"Line one\n\tLine two","occurred_at":"2026-03-01T10:00:00+10:00",)"
           R"("asset_name":"Truck 1","read":false,"acknowledged":false,"snoozed_until":null,)"
           R"("actions":[{"kind":"map","asset_id":"1001","client_id":"11"}],)"
           R"("edit_action":{"kind":"web","asset_id":"1001","client_id":"11",)"
           R"("path":"/notifications/?edit=700"})"
        + members + "}";
}

// The items go in as raw text at the end of the object, so a caller can close the list and open a
// second "items" key within the argument.
QByteArray pageText(const QByteArray &items)
{
    return R"({"unread_count":3,"website_user_id":"101","next_before":"5000","items":)" + items
        + "}";
}

class InboxPageRoads : public ::testing::TestWithParam<Case>
{
};

TEST_P(InboxPageRoads, readAndRefuseAlike)
{
    const QByteArray &body = GetParam().body;
    const QString qt = pageOutcome([&body] {
        LiveMapResponse response;
        response.body = body;
        return NativeInboxPage::fromJson(LiveMapApi::decodeJson(response));
    });
    const QString text = pageOutcome([&body] {
        // The reply may come without separate items; then the page is built from the object alone,
        // as on Qt's road.
        const NativeHubItemsReply reply = readNativeInboxReply(body);
        return reply.items ? NativeInboxPage::fromJson(reply.object, *reply.items)
                           : NativeInboxPage::fromJson(reply.object);
    });
    EXPECT_EQ(text, qt);
}

// Each item is the same text, id included. join() puts commas between items only, so a count of 0
// would give a valid empty list.
QByteArray manyItems(int count)
{
    QByteArrayList items;
    for (int index = 0; index < count; ++index)
        items << itemText();
    return "[" + items.join(',') + "]";
}

// In the repeated-key cases the last value has to win on both roads, as it does in Qt's reader.
// repeatedItemsLastGood, for example, becomes "items":[1],"items":[{...}]. The pairs of 100 and
// 101 items, and the five actions, probe list lengths; the test asks just that both roads agree on
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, InboxPageRoads,
    ::testing::Values(
        Case {"valid", pageText("[" + itemText() + "]")}, Case {"itemNotAnObject", pageText("[1]")},
        Case {"itemsNotAList", pageText("{}")},
        Case {"noItems", R"({"unread_count":3,"website_user_id":"101"})"},
        Case {"repeatedItemsLastGood", pageText(R"([1],"items":[)" + itemText() + "]")},
        Case {"repeatedItemsLastBad", pageText("[" + itemText() + R"(],"items":[1])")},
        Case {"repeatedActionsLastBad", pageText("[" + itemText(R"(,"actions":"x")") + "]")},
        Case {"repeatedActionsLastGood",
              pageText("[" + itemText(R"(,"actions":"x","actions":[])") + "]")},
        Case {"repeatedEditLastNull", pageText("[" + itemText(R"(,"edit_action":null)") + "]")},
        Case {"repeatedEditLastBad", pageText("[" + itemText(R"(,"edit_action":[1])") + "]")},
        Case {"actionNotAnObject", pageText("[" + itemText(R"(,"actions":[1])") + "]")},
        Case {
            "fiveActions",
            pageText("["
                     + itemText(R"(,"actions":[{"kind":"map","asset_id":"1001","client_id":"11"},)"
                                R"({"kind":"map","asset_id":"1001","client_id":"11"},)"
                                R"({"kind":"map","asset_id":"1001","client_id":"11"},)"
                                R"({"kind":"map","asset_id":"1001","client_id":"11"},)"
                                R"({"kind":"map","asset_id":"1001","client_id":"11"}])")
                     + "]")},
        Case {"repeatedKeyInAction",
              pageText("["
                       + itemText(R"(,"actions":[{"kind":"web","kind":"map","asset_id":"1001",)"
                                  R"("client_id":"11","path":null}])")
                       + "]")},
        Case {"repeatedKeyInItem", pageText("[" + itemText(R"(,"read":true,"id":5001)") + "]")},
        Case {"hundredItems", pageText(manyItems(100))},
        Case {"hundredAndOneItems", pageText(manyItems(101))}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// What each road reads, the inbox rules refuse alike: a mismatch of value
// types would show in the count rule.
TEST(HubReplyRecords, anInboxPageReadsTheSameByEitherRoad)
{
    const QByteArray page = R"({"version":1,"website_user_id":"101","unread_count":2.0,)"
                            R"("next_before":null,"items":[]})";
    // An accepted page gives an empty message, so the comparison below also holds when both roads
    // accept.
    const auto messageOf = [](const QJsonObject &object) {
        try {
            NativeInboxPage::fromJson(object);
            return QString();
        } catch (const LiveMapFormatException &error) {
            return error.message();
        }
    };
    LiveMapResponse response;
    response.body = page;
    EXPECT_EQ(messageOf(readNativeHubReply(page)), messageOf(LiveMapApi::decodeJson(response)));
    // replace() edits in place, hence the copy of the const page. "2.0" occurs once in it, so only
    // the unread count changes.
    const NativeInboxPage read
        = NativeInboxPage::fromJson(readNativeHubReply(QByteArray(page).replace("2.0", "2")));
    EXPECT_EQ(read.unreadCount, 2);
}

} // namespace
