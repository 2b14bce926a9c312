/*
 * Fixes which keys, values, server replies and stored documents the native preference sync
 * accepts, and the exact message for each refusal tested. The helpers run a check and turn its
 * format exception into text, with an empty string for accepted input, so the case tables hold ""
 * for what must pass. The tests go from single keys and values to whole replies, which are checked
 * against the operations just pushed, and then to the stored document with its outbox and its size
 * limit. Since messages are compared, the order in which the checks run matters too: input that
 * breaks two rules has to fail on the expected one.
 */
#include "app/map_preferences/native_preference_rules.h"
#include "app/map_preferences/native_preferences_document.h"
#include "app/map_preferences/native_preferences_exception.h"
#include "app/map_preferences/native_preferences_response.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Tab addresses are checked against this origin.
const QUrl kOrigin(QStringLiteral("https://fleet.example"));
// Lower case matters, because the upper-case form is refused as a view id and within a bookmark
// key. It also serves as the id of the second operation in the reply and outbox cases.
const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kOpId = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// Text that does not parse, or is not an object, gives an empty object. A typo in a test's JSON
// therefore shows up as a validation message and not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// An empty result means the action passed. Only the format exception is caught, so another type
// would fail the test instead of being taken for a refusal.
template<typename Action> QString failureOf(Action action)
{
    try {
        action();
    } catch (const NativePreferencesFormatException &error) {
        return error.message();
    }
    return QString();
}

// Validates a value given as JSON text. Text that is not an object is handed on as a deletion
// without a value, so a mistyped case is judged as a deletion and not as a broken value. Tests
// that need a deletion with a value, or a value that is no object, call validateValue directly.
QString valueFailure(const QString &kind, const QString &key, const char *value)
{
    return failureOf([&] {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(value));
        const QJsonValue parsed = document.isObject() ? QJsonValue(document.object())
                                                      : QJsonValue(QJsonValue::Undefined);
        NativePreferenceRules::validateValue(kind, key, !document.isObject(), parsed, kOrigin);
    });
}

// Wraps the preferences in a view that is otherwise valid and whose id equals its key, so a
// refusal can only come from the preferences.
QString viewFailure(const char *preferences)
{
    const QString value = QStringLiteral(R"({"id":"%1","name":"Depot","preferences":%2})")
                              .arg(kUuid, QString::fromLatin1(preferences));
    return valueFailure(QStringLiteral("view"), kUuid, value.toLatin1().constData());
}

} // namespace

TEST(NativePreferenceRulesTest, KeysFollowTheirKindsShape)
{
    struct Case
    {
        const char *kind;
        QString key;
        const char *message;
    };
    // Ids in keys end at 2147483647, the largest signed 32-bit number, and neither a leading zero
    // nor a client 0 is taken. A bookmark key needs a UUID after the asset and a favourite key
    // must not have one. The two long keys separate length from shape: "account:" with 120 digits
    // makes 128 characters, which passes the length check and fails as a scope, while 129
    // characters fail as a key. An unknown kind such as "views" gets the key message as well.
    const QList<Case> cases {
        {"favourite", QStringLiteral("account:42"), ""},
        {"favourite", QStringLiteral("client:7:42"), ""},
        {"favourite", QStringLiteral("account:2147483647"), ""},
        {"favourite", QStringLiteral("account:2147483648"), "Invalid map preference scope."},
        {"favourite", QStringLiteral("account:012"), "Invalid map preference scope."},
        {"favourite", QStringLiteral("client:0:42"), "Invalid map preference scope."},
        {"favourite", QStringLiteral("account:42:") + kUuid, "Invalid map preference scope."},
        {"bookmark", QStringLiteral("account:42:") + kUuid, ""},
        {"bookmark", QStringLiteral("client:7:42:") + kUuid, ""},
        {"bookmark", QStringLiteral("client:7:42:") + kUuid.toUpper(),
         "Invalid map preference scope."},
        {"favourite", QStringLiteral("site:42"), "Invalid map preference scope."},
        {"favourite", QStringLiteral("account:") + QString(120, u'1'),
         "Invalid map preference scope."},
        {"favourite", QString(129, u'a'), "Invalid map preference key."},
        {"views", kUuid, "Invalid map preference key."},
        {"view", kUuid, ""},
        {"tabset", kUuid, ""},
        {"view", kUuid.toUpper(), "Invalid saved view id."},
        {"tabset", QStringLiteral("depot-1"), "Invalid saved view id."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            failureOf([&] { NativePreferenceRules::identity(QString::fromLatin1(c.kind), c.key); }),
            QString::fromLatin1(c.message))
            << c.kind << " " << c.key.toStdString();
    }
    // Revisions are decimal texts up to 2^63 - 1 without leading zeros, so the next number up is
    // refused.
    EXPECT_TRUE(NativePreferenceRules::isRevision(QStringLiteral("9223372036854775807")));
    EXPECT_FALSE(NativePreferenceRules::isRevision(QStringLiteral("9223372036854775808")));
    EXPECT_FALSE(NativePreferenceRules::isRevision(QStringLiteral("01")));
    // Revisions have to be compared as numbers, since as plain text "9" would sort after "10".
    EXPECT_LT(NativePreferenceRules::compareRevisions(QStringLiteral("9"), QStringLiteral("10")),
              0);
}

TEST(NativePreferenceRulesTest, ValuesFollowTheirKindsRules)
{
    const QString favourite = QStringLiteral("favourite");
    const QString account = QStringLiteral("account:42");
    // The value repeats what its key says: asset 42 as text, and a null client for an account key.
    EXPECT_EQ(valueFailure(favourite, account, R"({"asset_id":"42","client_id":null})"), QString());
    EXPECT_EQ(valueFailure(favourite, account, R"({"asset_id":42,"client_id":null})"),
              QStringLiteral("Synced item scope mismatch."));
    // The key names client 7 but the value says null, so the two disagree.
    EXPECT_EQ(valueFailure(favourite, QStringLiteral("client:7:42"),
                           R"({"asset_id":"42","client_id":null})"),
              QStringLiteral("Synced item scope mismatch."));
    // Unknown members are refused too, under the same message.
    EXPECT_EQ(valueFailure(favourite, account, R"({"asset_id":"42","client_id":null,"x":1})"),
              QStringLiteral("Synced item scope mismatch."));
    // A deletion must come without a value, whatever that value holds.
    EXPECT_EQ(failureOf([&] {
                  NativePreferenceRules::validateValue(
                      favourite, account, true, QJsonObject {{QStringLiteral("a"), 1}}, kOrigin);
              }),
              QStringLiteral("Deleted preference has a value."));
    EXPECT_EQ(failureOf([&] {
                  NativePreferenceRules::validateValue(favourite, account, false, QJsonValue(3),
                                                       kOrigin);
              }),
              QStringLiteral("Invalid map preference value."));

    const QString bookmarkKey = QStringLiteral("account:42:") + kUuid;
    // The doubled backslashes in the calls reach the JSON text as escapes, so the validator sees
    // real tabs and line breaks.
    const auto bookmark = [&](const char *time, const char *title, const char *note) {
        const QString value
            = QStringLiteral(R"({"id":"%1","asset_id":"42","client_id":null,)"
                             R"("asset_label":"Truck 4","time":"%2","title":"%3","note":"%4"})")
                  .arg(kUuid, QString::fromLatin1(time), QString::fromLatin1(title),
                       QString::fromLatin1(note));
        return valueFailure(QStringLiteral("bookmark"), bookmarkKey, value.toUtf8().constData());
    };
    // A note may contain tabs and line breaks, while the last case shows that a title may not.
    EXPECT_EQ(bookmark("2024-05-01T10:00:00Z", "Stop", "a\\tb\\nc\\r"), QString());
    EXPECT_EQ(bookmark("3000-01-01T00:00:00Z", "Stop", ""), QString());
    EXPECT_EQ(bookmark("2024-05-01T10:00:00+10:00", "Stop", ""), QString());
    const QString invalidBookmark = QStringLiteral("Invalid synced bookmark.");
    // Without a zone or offset the time does not name one moment, so it is refused.
    EXPECT_EQ(bookmark("2024-05-01T10:00:00", "Stop", ""), invalidBookmark);
    // With its offset applied, this is 19:00 UTC on 31 December 1969, five hours before the epoch.
    // The local date alone would look valid.
    EXPECT_EQ(bookmark("1970-01-01T05:00:00+10:00", "Stop", ""), invalidBookmark);
    EXPECT_EQ(bookmark("2024-05-01T10:00:00Z", "Line\\nbreak", ""), invalidBookmark);
}

TEST(NativePreferenceRulesTest, SyncedViewsCarryOnlyValidSyncedKeys)
{
    struct Case
    {
        const char *preferences;
        const char *message;
    };
    // An empty object passes, so no preference is required. The camera goes together: latitude,
    // longitude and zoom may all be null or all be set, but a latitude alone is refused. Zoom
    // passes at 24 and fails at 24.01. A trail of 15 minutes passes, while 45 and 15.5 do not.
    // Null is fine for mapbox_style but not for provider or watchlist_rules. A sidebar width gets
    // its own message, since it is a known preference that belongs to the device.
    const QList<Case> cases {
        {R"({})", ""},
        {R"({"mapbox_style":null,"center_lat":null,"center_lng":null,"zoom":null})", ""},
        {R"({"center_lat":1,"center_lng":2,"zoom":24,"trail_minutes":15})", ""},
        {R"({"sidebar_width":300})", "Device layout cannot sync."},
        {R"({"provider":null})", "Invalid synced view option."},
        {R"({"grouping":"site"})", "Invalid synced view option."},
        {R"({"clustering":"yes"})", "Invalid synced view switch."},
        {R"({"client_id":"012"})", "Invalid synced view filter."},
        {R"({"search":"a\tb"})", "Invalid synced view filter."},
        {R"({"statuses":["active","active"]})", "Invalid synced view list."},
        {R"({"statuses":["parked"]})", "Invalid synced view list."},
        {R"({"center_lat":1})", "Invalid synced view camera."},
        {R"({"center_lat":1,"center_lng":2,"zoom":24.01})", "Invalid synced view camera."},
        {R"({"trail_minutes":45})", "Invalid synced view trail."},
        {R"({"trail_minutes":15.5})", "Invalid synced view trail."},
        {R"({"watchlist_rules":null})", "Invalid watchlist rules."},
        {R"({"watchlist_rules":[{"field":"speed","operator":"gt","value":80}]})", ""},
        {R"({"watchlist_rules":[{"field":"altitude","operator":"gt","value":80}]})",
         "Invalid watchlist field."},
        {R"({"watchlist_rules":[1]})", "Invalid watchlist rule."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(viewFailure(c.preferences), QString::fromLatin1(c.message)) << c.preferences;
    // Here the preferences are fine, but the id "x" differs from the key the view is stored under.
    EXPECT_EQ(valueFailure(QStringLiteral("view"), kUuid,
                           R"({"id":"x","name":"Depot","preferences":{}})"),
              QStringLiteral("Invalid synced map view."));
}

TEST(NativePreferenceRulesTest, TabSetsKeepToSaveablePlatformPages)
{
    // Puts one tab into an otherwise valid set whose id equals its key, so the tab alone decides
    // the result.
    const auto tabset = [&](const char *tab) {
        const QString value = QStringLiteral(R"({"id":"%1","name":"Morning","tabs":[%2]})")
                                  .arg(kUuid, QString::fromLatin1(tab));
        return valueFailure(QStringLiteral("tabset"), kUuid, value.toUtf8().constData());
    };
    const QString tab
        = QStringLiteral(R"({"id":"%1","title":"Map","url":"https://fleet.example/map/"})")
              .arg(kOpId);
    EXPECT_EQ(tabset(tab.toUtf8().constData()), QString());
    // The tab's text has a single closing brace, so the replacement adds one member at its end.
    EXPECT_EQ(tabset(QString(tab).replace(u"}"_qs, u",\"cookie\":\"x\"}"_qs).toUtf8().constData()),
              QStringLiteral("Saved tabs cannot contain browser credentials."));
    // The address is well formed but lies on another host than kOrigin.
    EXPECT_EQ(
        tabset(QString(tab).replace(u"fleet.example"_qs, u"evil.example"_qs).toUtf8().constData()),
        QStringLiteral("Invalid synced tab address or identity."));
}

TEST(NativePreferencesResponseTest, RepliesAreCheckedBeforeAnythingIsMerged)
{
    NativePreferenceOperation first;
    first.opId = kOpId;
    first.kind = QStringLiteral("favourite");
    first.key = QStringLiteral("account:42");
    first.value = QJsonObject {{QStringLiteral("asset_id"), QStringLiteral("42")},
                               {QStringLiteral("client_id"), QJsonValue()}};
    // Copies the first operation, so its id, key and asset must all be changed. A value still
    // naming asset 42 would not match the key account:43.
    NativePreferenceOperation second = first;
    second.opId = kUuid;
    second.key = QStringLiteral("account:43");
    second.value->insert(QStringLiteral("asset_id"), QStringLiteral("43"));
    // The revision is left open, because the cases below depend on how it compares with the
    // reply's cursor.
    const QString entry42 = QStringLiteral(
        R"({"kind":"favourite","key":"account:42","revision":"%1","deleted":false,"value":{"asset_id":"42","client_id":null}})");

    struct Case
    {
        QString reply;
        bool push;
        const char *message;
    };
    // The user id is text, and the cursor of 5 is the highest revision an entry in the reply may
    // carry.
    const QString base = QStringLiteral(
        R"("version":1,"website_user_id":"7","cursor":"5","has_more":false,"unavailable":[])");
    // A complete answer to both operations: each is acknowledged once and has a revision no higher
    // than the cursor.
    const QString results
        = QStringLiteral(
              R"("acknowledged_op_ids":["%1","%2"],"acknowledged_revisions":{"%1":"4","%2":"5"},"conflicts":[],"rejected":[])")
              .arg(kOpId, kUuid);
    // Without a push, an entry at revision 5 equals the cursor and passes, while revision 6 lies
    // beyond it and fails, as does the same entry sent twice. With a push, each operation needs
    // exactly one outcome. Leaving the second out is incomplete, naming the first twice is
    // unexpected, and rejecting one that is also acknowledged is invalid. In the conflict case the
    // second operation edits account:43 but the entry sent back is account:42.
    const QList<Case> cases {
        {QStringLiteral("{%1,\"entries\":[]}").arg(base), false, ""},
        {QStringLiteral("{%1,\"entries\":[%2]}").arg(base, entry42.arg(u"5")), false, ""},
        {QStringLiteral("{%1,\"entries\":[]}").arg(base).replace(u"\"7\""_qs, u"7"_qs), false,
         "Map sync account or response could not be verified."},
        {QStringLiteral("{%1,\"entries\":[%2]}").arg(base, entry42.arg(u"6")), false,
         "Invalid synced revision."},
        {QStringLiteral("{%1,\"entries\":[%2,%2]}").arg(base, entry42.arg(u"5")), false,
         "Invalid synced revision."},
        {QStringLiteral("{%1,\"entries\":[]}")
             .arg(base)
             .replace(u"\"unavailable\":[]"_qs, u"\"unavailable\":[{\"kind\":\"view\"}]"_qs),
         false, "Invalid unavailable map item."},
        {QStringLiteral("{%1,\"entries\":[],%2}").arg(base, results), true, ""},
        {QStringLiteral("{%1,\"entries\":[]}").arg(base), true, "Missing map operation results."},
        {QStringLiteral("{%1,\"entries\":[],%2}")
             .arg(base, results)
             .replace(u"\"4\""_qs, u"\"0\""_qs),
         true, "Invalid acknowledged revision."},
        {QStringLiteral("{%1,\"entries\":[],%2}")
             .arg(base, results)
             .replace(u"[\"%1\",\"%2\"]"_qs.arg(kOpId, kUuid), u"[\"%1\",\"%1\"]"_qs.arg(kOpId)),
         true, "Unexpected map acknowledgement."},
        {QStringLiteral("{%1,\"entries\":[],%2}")
             .arg(
                 base,
                 QStringLiteral(
                     R"("acknowledged_op_ids":["%1"],"acknowledged_revisions":{"%1":"4"},"conflicts":[],"rejected":[])")
                     .arg(kOpId)),
         true, "Incomplete map operation results."},
        {QStringLiteral("{%1,\"entries\":[],%2}")
             .arg(
                 base,
                 QStringLiteral(
                     R"("acknowledged_op_ids":["%1"],"acknowledged_revisions":{"%1":"4"},"conflicts":[{"op_id":"%2","entry":%3}],"rejected":[])")
                     .arg(kOpId, kUuid, entry42.arg(u"3"))),
         true, "Conflict item mismatch."},
        {QStringLiteral("{%1,\"entries\":[],%2}")
             .arg(
                 base,
                 QStringLiteral(
                     R"("acknowledged_op_ids":["%1","%2"],"acknowledged_revisions":{"%1":"4","%2":"5"},"conflicts":[],"rejected":[{"op_id":"%1","reason":"unavailable"}])")
                     .arg(kOpId, kUuid)),
         true, "Invalid rejected map edit."},
    };
    for (const Case &c : cases) {
        // With an empty list the reply is judged as a plain pull, which needs no operation
        // results. With both operations the results become required.
        const QList<NativePreferenceOperation> pushed
            = c.push ? QList {first, second} : QList<NativePreferenceOperation> {};
        EXPECT_EQ(failureOf([&] {
                      NativePreferencesResponse::parse(json(c.reply.toUtf8().constData()), 7,
                                                       pushed, kOrigin);
                  }),
                  QString::fromLatin1(c.message))
            << c.reply.toStdString();
    }
}

TEST(NativePreferencesDocumentTest, StoredDocumentsReadBackAndBadOnesFail)
{
    // An outbox item with three gaps: its operation id, the id of the operation it comes after,
    // and whether it was already sent.
    const QString pending = QStringLiteral(
        R"({"operation":{"op_id":"%1","kind":"favourite","key":"account:42","base_revision":"0","deleted":true,"value":null},"after":%2,"sent":%3})");
    const auto read = [&](const QString &outbox) {
        const QString text
            = QStringLiteral(
                  R"({"cursor":"3","conflicts":0,"entries":[],"outbox":[%1],"imported":["favourite|account:42"],"unavailable":[]})")
                  .arg(outbox);
        return failureOf(
            [&] { NativePreferencesDocument::fromJson(json(text.toUtf8().constData()), kOrigin); });
    };
    EXPECT_EQ(read(pending.arg(kOpId, u"null"_qs, u"true"_qs)), QString());
    // Two edits of the same key form a chain: the second names the first, which stands before it
    // in the outbox, and neither has been sent.
    EXPECT_EQ(read(pending.arg(kOpId, u"null"_qs, u"false"_qs) + u','
                   + pending.arg(kUuid, u"\"%1\""_qs.arg(kOpId), u"false"_qs)),
              QString());
    // An edit marked as sent must not still depend on another one. This is checked before the
    // order, because the same item marked unsent gets the order message instead.
    EXPECT_EQ(read(pending.arg(kOpId, u"\"%1\""_qs.arg(kUuid), u"true"_qs)),
              QStringLiteral("Invalid pending dependency."));
    // The operation it names is not in the outbox, so the edit has nothing to follow.
    EXPECT_EQ(read(pending.arg(kOpId, u"\"%1\""_qs.arg(kUuid), u"false"_qs)),
              QStringLiteral("Invalid pending map edit order."));

    NativePreferencesDocument document = NativePreferencesDocument::fromJson(
        json(
            R"({"cursor":"3","conflicts":2,"entries":[],"outbox":[],"imported":[],"unavailable":[]})"),
        kOrigin);
    // A deleted entry without a value has to survive the round trip as well, and its revision 2
    // lies below the cursor of 3.
    document.putEntry({QStringLiteral("view"), kUuid, QStringLiteral("2"), true, std::nullopt});
    const QByteArray written = orderedJsonObject(document.toJsonMembers());
    const NativePreferencesDocument again
        = NativePreferencesDocument::fromJson(QJsonDocument::fromJson(written).object(), kOrigin);
    // Writing, reading and writing again must give the same bytes, so nothing is lost and the
    // order of members is stable.
    EXPECT_EQ(orderedJsonObject(again.toJsonMembers()), written);
    EXPECT_TRUE(written.startsWith(R"({"cursor":"3","conflicts":2,"entries":[{"kind":"view")"));
}

TEST(NativePreferencesDocumentTest, AFullDocumentDropsSettledTombstonesBeforeItRefusesToGrow)
{
    NativePreferencesDocument document;
    document.cursor = QStringLiteral("30000");
    // The asset number doubles as the revision, so each entry has its own. A deleted one carries
    // no value, as the rules for deletions demand.
    const auto favourite = [](int asset, bool deleted) {
        NativePreferenceEntry entry {QStringLiteral("favourite"),
                                     QStringLiteral("account:%1").arg(asset),
                                     QString::number(asset)};
        entry.deleted = deleted;
        if (!deleted)
            entry.value = QJsonObject {{QStringLiteral("asset_id"), QString::number(asset)},
                                       {QStringLiteral("client_id"), QJsonValue()}};
        return entry;
    };
    // Fills the document to its limit, with asset 7 as the only tombstone.
    for (int asset = 1; asset <= NativePreferencesDocument::kMaxItems; ++asset)
        document.putEntry(favourite(asset, asset == 7));
    // putEntry lets the document grow one past the limit, and it is fitLimits that enforces it.
    // Dropping the tombstone brings the count from kMaxItems + 1 back to kMaxItems, with no live
    // favourite lost.
    document.putEntry(favourite(NativePreferencesDocument::kMaxItems + 1, false));
    document.fitLimits();
    EXPECT_EQ(document.entryCount(), NativePreferencesDocument::kMaxItems);
    EXPECT_FALSE(document.entry(QStringLiteral("favourite|account:7")));
    EXPECT_TRUE(document.imported.contains(QStringLiteral("favourite|account:7")))
        << "an old local copy of the deleted item must not come back";

    // One entry too many again, but now there is no tombstone left to drop. The document must
    // refuse rather than discard a live favourite.
    document.putEntry(favourite(NativePreferencesDocument::kMaxItems + 2, false));
    EXPECT_EQ(failureOf([&] { document.fitLimits(); }),
              QStringLiteral("Saved map sync data is full."));
}
