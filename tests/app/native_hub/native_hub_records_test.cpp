// The hub's records: one valid fixture per record, then single-field
// mutations that each break one rule and must give its fixed message.
#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/native_hub_reply.h"
#include "app/native_hub/native_search_result.h"
#include "app/platform_data/live_map_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Feeds JSON fixtures to the record parsers and checks the exact message that each broken rule
// gives. A table row names a fixture, a change and the message; the test takes a fresh fixture,
// applies the change and parses it, and inbox items go a second time through the reader of raw
// reply text. The helpers turn a thrown AppException into its message and success into
// "(accepted)", so rows can also state that a value passes. This helper reports malformed fixture
// text as a test failure. Separate tests cover account changes and notification targets.
QJsonObject parsed(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

// The ids have to agree: event_id repeats the item's id, the actions repeat its asset and client,
// and the edit path carries the notification_id 700. Many rows break just one of these links. The
// body's line break and tab are allowed there, while a title may not have a line break.
const char *kItem = R"({
  "id": "5001", "asset_id": "1001", "client_id": "11",
  "stats_action": {"kind": "statistics", "event_id": "5001", "notification_id": "700",
                   "asset_id": "1001", "client_id": "11"},
  "title": "Overspeed", "body": "Line one\n\tLine two", "occurred_at": "2026-03-01T10:00:00+10:00",
  "asset_name": "Truck 1", "read": false, "acknowledged": false, "snoozed_until": null,
  "actions": [{"kind": "map", "asset_id": "1001", "client_id": "11"},
              {"kind": "web", "asset_id": "1001", "client_id": "11",
               "path": "/map/?asset_id=1001&view=live"}],
  "edit_action": {"kind": "web", "asset_id": "1001", "client_id": "11",
                  "path": "/notifications/?edit=700"}
})";

// The numbers add up: 3 unread alerts and a section count of 7 give the total of 10. The section
// previews one item of its 7, which is allowed, as the count may exceed the list.
const char *kSummary = R"({
  "version": 1, "website_user_id": "101", "total_count": 10, "unread_alert_count": 3,
  "sections": [{"kind": "service", "count": 7,
                "action": {"kind": "web", "path": "/service-schedule/"},
                "items": [{"id": "41", "title": "Service due", "subtitle": "Truck\t4",
                           "occurred_at": null, "status": null,
                           "action": {"kind": "web", "path": "/service-reminders/?reminder_id=41"}}],
                "title": "Service", "action_label": "Open"}]
})";

// The id, the customer_id and the id in the action's path are all 1101. A customer result whose
// parts name different customers is refused.
const char *kSearchHit = R"({
  "type": "customer", "id": "1101", "client_id": "11", "customer_id": "1101",
  "actions": [{"kind": "web", "client_id": "11",
               "path": "/asset-control-2/?scope=customer&id=1101"}],
  "title": "Northern Haulage", "subtitle": null
})";

// next_offset is null on the last page, but the key itself must be there, as one of the rows
// shows.
const char *kClients = R"({"clients": [{"id": "11", "name": "Acme"}], "next_offset": null,
                           "website_user_id": "101"})";

// Picks both the fixture and the parser for a row, so a new kind needs a case in fixtureOf and in
// parseRecord.
enum class Record { item, summary, search, clients };

QJsonObject fixtureOf(Record record)
{
    switch (record) {
    case Record::item:
        return parsed(kItem);
    case Record::summary:
        return parsed(kSummary);
    case Record::search:
        return parsed(kSearchHit);
    case Record::clients:
        return parsed(kClients);
    }
    // Reached by none of the enumerators. Without a default label, compilers can warn when a new
    // one is not handled.
    return {};
}

// The fields around the item are valid, so a failure comes from the item itself.
QJsonObject pageOf(const QJsonObject &item)
{
    return QJsonObject {{"unread_count", 3},
                        {"website_user_id", "101"},
                        {"next_before", "5000"},
                        {"items", QJsonArray {item}}};
}

// The page read as the client reads its reply's text.
QString textRoadMessageOf(const QJsonObject &page)
{
    try {
        // Writes the page out as text first, because the client reads bytes from the network. The
        // reader returns the items apart from the rest of the object, and the page is then built
        // from the two. The messages must match those of the other way in.
        const NativeHubItemsReply reply
            = readNativeInboxReply(QJsonDocument(page).toJson(QJsonDocument::Compact));
        NativeInboxPage::fromJson(reply.object, *reply.items);
    } catch (const AppException &error) {
        return error.message();
    }
    return u"(accepted)"_s;
}

// The parsed values are dropped, since what counts is whether parsing throws.
void parseRecord(Record record, const QJsonObject &json)
{
    switch (record) {
    case Record::item:
        NativeInboxPage::fromJson(pageOf(json));
        return;
    case Record::summary:
        NativeNotificationSummary::fromJson(json);
        return;
    case Record::search:
        // The page names user 101 and so does the expected account, so the account check passes
        // and the hit itself is judged.
        readNativeSearchPage(QJsonObject {{"version", 1},
                                          {"website_user_id", "101"},
                                          {"results", QJsonArray {json}}},
                             u"101"_s);
        return;
    case Record::clients:
        NativeNotificationClientsPage::fromJson(json);
        return;
    }
}

QString messageOf(Record record, const QJsonObject &json)
{
    // Catches AppException alone; another exception type would fail the test instead of passing as
    // a message.
    try {
        parseRecord(record, json);
    } catch (const AppException &error) {
        return error.message();
    }
    return u"(accepted)"_s;
}

// Changes the first entry of the list under `key`.
void inFirst(QJsonObject &object, const char *key, const std::function<void(QJsonObject &)> &change)
{
    // Qt's JSON types are values, so the list and its entry are copies. The changed entry has to
    // be put back into the list and the list into the object, or the change is lost. The list must
    // not be empty.
    QJsonArray list = object.value(QLatin1StringView(key)).toArray();
    QJsonObject entry = list.first().toObject();
    change(entry);
    list[0] = entry;
    object.insert(QLatin1StringView(key), list);
}

// The item's web action with another path.
std::function<void(QJsonObject &)> webPath(const char *path)
{
    return [path](QJsonObject &item) {
        // Index 1 is the web action of the item fixture; index 0 is the map action, which has no
        // path. A change in their order there has to be followed here.
        QJsonArray actions = item.value("actions").toArray();
        QJsonObject web = actions.at(1).toObject();
        web.insert("path", QString::fromUtf8(path));
        actions[1] = web;
        item.insert("actions", actions);
    };
}

// The first preview of the first section with this action path.
std::function<void(QJsonObject &)> previewPath(const char *path)
{
    return [path](QJsonObject &summary) {
        // Two nested calls reach the preview, and each writes its copy back on the way out, so the
        // change arrives in the summary. The whole action is replaced, not just its path.
        inFirst(summary, "sections", [path](QJsonObject &section) {
            inFirst(section, "items", [path](QJsonObject &preview) {
                preview.insert("action",
                               QJsonObject {{"kind", "web"}, {"path", QString::fromUtf8(path)}});
            });
        });
    };
}

std::function<void(QJsonObject &)> set(const char *key, const QJsonValue &value)
{
    // Adds the key or replaces its value. The lambda keeps the key as a bare pointer, so it has to
    // be a string that lives as long as the row, such as a literal.
    return [key, value](QJsonObject &json) { json.insert(QLatin1StringView(key), value); };
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. The message is "(accepted)" where the change must be allowed.
struct Mutation
{
    const char *name;
    Record record;
    std::function<void(QJsonObject &)> change;
    const char *message;
};

// Adds nothing but the parameter type. The plain test below can share the name, because the
// parameterised suite is registered with the prefix "Mutations/".
class HubRecordTest : public ::testing::TestWithParam<Mutation>
{
};

// The rows below mean something just as long as this passes: were a fixture already invalid, its
// message would hide the effect of a mutation.
TEST(HubRecordTest, theFixturesPass)
{
    for (const Record record : {Record::item, Record::summary, Record::search, Record::clients})
        EXPECT_EQ(messageOf(record, fixtureOf(record)).toStdString(), "(accepted)");
    // Leaves out next_before and the list of supported updates, both of which a page may lack.
    const NativeInboxPage page = NativeInboxPage::fromJson(QJsonObject {
        {"unread_count", 3}, {"website_user_id", "101"}, {"items", QJsonArray {parsed(kItem)}}});
    EXPECT_EQ(page.items.first().body, u"Line one\n\tLine two"_s);
    // 10:00 at an offset of +10:00 is midnight UTC on the same day.
    EXPECT_EQ(page.items.first().occurredAt,
              QDateTime::fromString(u"2026-03-01T00:00:00Z"_s, Qt::ISODate));
    EXPECT_FALSE(page.supports(NativeInboxMutation::unacknowledge))
        << "without a list the platform takes the four older updates";
    EXPECT_TRUE(page.supports(NativeInboxMutation::snooze));
    EXPECT_EQ(NativeNotificationSummary::fromJson(parsed(kSummary)).sectionCount(), 7);
}

TEST_P(HubRecordTest, breaksWithItsMessage)
{
    const Mutation &test = GetParam();
    // A fresh copy for each row, so no change carries over to another.
    QJsonObject json = fixtureOf(test.record);
    test.change(json);
    // Converting to std::string makes this compare the text. Two char pointers would be compared
    // by address.
    EXPECT_EQ(messageOf(test.record, json).toStdString(), test.message);
    // The text reader exists for inbox pages, so the other records have no second way to check.
    if (test.record == Record::item) {
        EXPECT_EQ(textRoadMessageOf(pageOf(json)).toStdString(), test.message)
            << "read from the reply's text";
    }
}

const char *kText = "Invalid native response text.";
const char *kId = "Invalid native response identifier.";
const char *kActionPath = "Invalid native action path.";
// Given when an action is well formed in itself but opens something other than its result, such as
// a map for a customer or customer 1102 for result 1101.
const char *kSearchAction = "Native search action differs from its result.";

// Four valid previews in a section that counts 3. Ids 41 to 44 each get a path with their own
// number, so the count is the one thing wrong.
QJsonObject fourReminders()
{
    QJsonArray items;
    for (int id = 41; id < 45; ++id)
        items.append(QJsonObject {
            {"id", QString::number(id)},
            {"title", "Due"},
            {"subtitle", ""},
            {"action",
             QJsonObject {{"kind", "web"},
                          {"path", u"/service-reminders/?reminder_id=%1"_s.arg(id)}}}});
    QJsonObject summary = parsed(kSummary);
    inFirst(summary, "sections", [&items](QJsonObject &section) {
        section.insert("items", items);
        section.insert("count", 3);
    });
    // 3 unread alerts and the new count of 3 make 6. With the old total of 10 the summary would be
    // inconsistent as well, and that message could come instead.
    summary.insert("total_count", 6);
    return summary;
}

// Each row breaks one rule and leaves the rest of its record valid, so the message shows which
// check caught it. The caps are tested from one step beyond: 2147483648 for ids, 8001 characters
// for a body, 201 for a category. The NUL in the body survives because the string literal passes
// its length along. The path rows try to leave the platform with a double slash, an encoded slash
// and a backslash, and must all end in the same message.
INSTANTIATE_TEST_SUITE_P(Mutations, HubRecordTest,
                         ::
                             testing::
                                 Values(
                                     Mutation {"numericId", Record::item, set("id", 5001), kId},
                                     Mutation {"leadingZero", Record::item,
                                               set("asset_id", "01001"), kId},
                                     Mutation {"idPastTheCap", Record::item,
                                               set("id", "2147483648"), kId},
                                     Mutation {"idAtTheCap", Record::item,
                                               [](QJsonObject &j) {
                                                   // The largest id that passes. The statistics action
                                                   // goes because its event_id is still 5001 and would
                                                   // no longer match the item.
                                                   j.insert("id", "2147483647");
                                                   j.remove("stats_action");
                                               },
                                               "(accepted)"},
                                     Mutation {"titleLineBreak", Record::item, set("title", "a\nb"),
                                               kText},
                                     Mutation {"bodyNul", Record::item,
                                               set("body", QString(u"a\0b"_s)), kText},
                                     Mutation {"bodyPastTheCap", Record::item,
                                               set("body", QString(8001, u'x')), kText},
                                     Mutation {"zonelessTime", Record::item,
                                               set("occurred_at", "2026-03-01T10:00:00"),
                                               "Native response time needs an offset."},
                                     Mutation {"notATime", Record::item,
                                               set("occurred_at", "yesterday Z"),
                                               "Invalid native response time."},
                                     Mutation {"flagAsNumber", Record::item, set("read", 0),
                                               "Invalid native response flag."},
                                     Mutation {"actionWithoutAsset", Record::item,
                                               set("actions",
                                                   QJsonArray {QJsonObject {{"kind", "map"},
                                                                            {"client_id", "11"}}}),
                                               "Native action scope differs from its result."},
                                     Mutation {"fiveActions", Record::item,
                                               [](QJsonObject &j) {
                                                   // Five copies of an action that is valid alone, so
                                                   // it is the length of the list that fails.
                                                   const QJsonValue map
                                                       = j.value("actions").toArray().first();
                                                   j.insert("actions",
                                                            QJsonArray {map, map, map, map, map});
                                               },
                                               "Invalid native response list."},
                                     Mutation {"mapQueryKey", Record::item, webPath("/map/?q=1"),
                                               kActionPath},
                                     Mutation {"doubleSlash", Record::item,
                                               webPath("//evil.test/map/"), kActionPath},
                                     Mutation {"encodedSlash", Record::item,
                                               webPath("/%2Fevil.test/map/"), kActionPath},
                                     Mutation {"backslash", Record::item, webPath("/map/\\x"),
                                               kActionPath},
                                     Mutation {"unknownPage", Record::item, webPath("/admin/"),
                                               kActionPath},
                                     Mutation {"pathOnAMapAction", Record::item,
                                               [](QJsonObject &j) {
                                                   // "/map/" is a fine path for a web action, but a map
                                                   // action may not carry a path at all, hence a
                                                   // different message from the rows above.
                                                   inFirst(j, "actions", [](QJsonObject &a) {
                                                       a.insert("path", "/map/");
                                                   });
                                               },
                                               "Invalid native action."},
                                     Mutation {
                                         "statisticsOfAnotherEvent", Record::item,
                                         [](QJsonObject &j) {
                                             // The item is still 5001, so the action now points at
                                             // the statistics of another event. The nested object
                                             // is a copy and is put back after the change.
                                             QJsonObject stats = j.value("stats_action").toObject();
                                             stats.insert("event_id", "5002");
                                             j.insert("stats_action", stats);
                                         },
                                         "Notification statistics scope differs from its event."},
                                     Mutation {"editElsewhere", Record::item,
                                               set("edit_action",
                                                   QJsonObject {{"kind", "web"},
                                                                {"asset_id", "1001"},
                                                                {"client_id", "11"},
                                                                {"path", "/map/?asset_id=1001"}}),
                                               "Invalid notification edit action."},
                                     Mutation {
                                         "inconsistentTotal", Record::summary,
                                         set("total_count", 11),
                                         "Inconsistent native notification summary."},
                                     Mutation {"countBelowItems", Record::summary,
                                               [](QJsonObject &j) { j = fourReminders(); },
                                               "Invalid native notification section."},
                                     Mutation {"unknownSource", Record::summary,
                                               [](QJsonObject &j) {
                                                   // The counts still add up, so nothing but the
                                                   // unknown kind can be the cause.
                                                   inFirst(j, "sections", [](QJsonObject &s) {
                                                       s.insert("kind", "chat");
                                                   });
                                               },
                                               "Invalid native notification source."},
                                     Mutation {"previewElsewhere", Record::summary,
                                               previewPath("/issues/"),
                                               "Invalid native notification section."},
                                     Mutation {"previewWithQuery", Record::summary,
                                               previewPath("/messaging/inbox/?x=1"),
                                               "Invalid native notification path."},
                                     Mutation {
                                         "reminderPastTheCap", Record::summary,
                                         previewPath("/service-reminders/?reminder_id=2147483648"),
                                         "Invalid native service reminder path."},
                                     Mutation {"customerOpensTheMap", Record::search,
                                               set("actions",
                                                   QJsonArray {QJsonObject {{"kind", "map"},
                                                                            {"client_id", "11"}}}),
                                               kSearchAction},
                                     Mutation {
                                         "customerOpensAnotherCustomer", Record::search,
                                         set("actions",
                                             QJsonArray {QJsonObject {
                                                 {"kind", "web"},
                                                 {"client_id", "11"},
                                                 {"path",
                                                  "/asset-control-2/?scope=customer&id=1102"}}}),
                                         kSearchAction},
                                     Mutation {"customerWithoutClient", Record::search,
                                               [](QJsonObject &j) {
                                                   // The actions go too. If they stayed, their
                                                   // client_id would differ from a result without one,
                                                   // and the message could be about the action instead.
                                                   j.remove("client_id");
                                                   j.remove("actions");
                                               },
                                               "Invalid native search result."},
                                     Mutation {"customerOfAnotherId", Record::search,
                                               set("customer_id", "1102"),
                                               "Invalid native search result."},
                                     Mutation {"categoryPastTheCap", Record::search,
                                               set("categories", QJsonArray {QString(201, u'c')}),
                                               kText},
                                     Mutation {"negativeAssetCount", Record::search,
                                               set("asset_count", -1),
                                               "Invalid native search asset count."},
                                     Mutation {"noNextOffsetKey", Record::clients,
                                               [](QJsonObject &j) { j.remove("next_offset"); },
                                               "Invalid notification client page."},
                                     Mutation {"nextOffsetZero", Record::clients,
                                               set("next_offset", 0),
                                               "Invalid notification client page."},
                                     Mutation {"repeatedClient", Record::clients,
                                               [](QJsonObject &j) {
                                                   // The client is valid by itself; being listed twice
                                                   // is what makes the page invalid.
                                                   const QJsonValue client
                                                       = j.value("clients").toArray().first();
                                                   j.insert("clients", QJsonArray {client, client});
                                               },
                                               "Invalid notification client page."}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HubReplyTest, aReplyOfAnotherAccountOrVersionIsAnAccountChange)
{
    // A numeric user id, a version other than 1 and another user's id. The first shows that 101 as
    // a number does not match "101", although the digits agree.
    for (const char *json : {R"({"version": 1, "website_user_id": 101, "results": []})",
                             R"({"version": 2, "website_user_id": "101", "results": []})",
                             R"({"version": 1, "website_user_id": "102", "results": []})"}) {
        try {
            readNativeSearchPage(parsed(json), u"101"_s);
            ADD_FAILURE() << json;
        } catch (const LiveMapException &error) {
            // Marked as an expired session, so callers can treat these replies like a lost sign-in
            // and not like a failed search.
            EXPECT_TRUE(error.sessionExpired()) << json;
            EXPECT_EQ(error.message(), u"Your account changed. Reopen this screen."_s);
        }
    }
}

TEST(HubTargetTest, takesOnlyAnExactPlatformOriginAndAKnownKind)
{
    const QString origin = u"https://127.0.0.1:8443"_s;
    // The user id is a number here, unlike in the hub's JSON replies, where it has to be text.
    const QVariantMap valid {{u"kind"_s, u"native_inbox"_s},
                             {u"event_id"_s, u"5001"_s},
                             {u"website_user_id"_s, 101},
                             {u"origin"_s, origin}};
    const std::optional<NativeNotificationTarget> target = NativeNotificationTarget::parse(valid);
    ASSERT_TRUE(target.has_value()) << "a numeric website user id reads in decimal";
    EXPECT_EQ(target->websiteUserId, 101);
    EXPECT_EQ(target->inboxItemId(), u"5001"_s);

    // Copies the valid payload and replaces one entry, so each refusal below has a single cause.
    const auto with = [&valid](const char *key, const QVariant &value) {
        QVariantMap payload = valid;
        payload.insert(QString::fromLatin1(key), value);
        return NativeNotificationTarget::parse(payload);
    };
    // The origin must match exactly. A closing slash, plain http and a user name before the host
    // are each refused, even though the host and port stay the same.
    EXPECT_FALSE(with("origin", origin + u'/'));
    EXPECT_FALSE(with("origin", u"http://127.0.0.1:8443"_s));
    EXPECT_FALSE(with("origin", u"https://user@127.0.0.1:8443"_s));
    EXPECT_FALSE(with("kind", u"native_other"_s));
    // The event id has to be text. Being numeric is accepted for the user id alone.
    EXPECT_FALSE(with("event_id", 5001));
    // As text, the user id may have no leading zero.
    EXPECT_FALSE(with("website_user_id", u"0101"_s));
    EXPECT_FALSE(NativeNotificationTarget::parse(QVariant(u"native_inbox"_s)));
    // A summary is a known kind and parses, but it stands for no single inbox item, so there is no
    // id to open.
    EXPECT_EQ(with("kind", u"native_summary"_s)->inboxItemId(), std::nullopt);
}

} // namespace
