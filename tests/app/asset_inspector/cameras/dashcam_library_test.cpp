/*
 * Tests how the JSON reply of the camera library becomes a DashcamLibrary, and the validators for
 * single values. Helpers build one valid reply from nested parts and the tests pass in only their
 * changes, so a rejection can be traced to what was changed. A deviation rejects the whole reply
 * with one fixed message and never yields a partial library. The tests also pin the defaults of
 * optional fields and the fields that depend on one another.
 */
#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/platform_data/live_map_exception.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using namespace std::chrono;

// The ids repeat those in media() and reply(), and the path check compares them, so they have to
// be changed together. The order of the query, asset before client, matters as well.
const QString kMediaPath = QStringLiteral("/map-view/native-dashcam/media/9000000000000000001/"
                                          "?asset_id=42&client_id=11");
// A lowercase version 4 UUID: the third group starts with 4 and the fourth with a. The validator
// test below alters each of these marks in turn.
const QString kDashcamToken = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
// 26 letters and 6 digits make 32 characters, one of the two lengths accepted; the other, 64, is
// made by doubling it.
const QString kCsrf = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");

// In `changes`, this value removes the key (an undefined value cannot be
// stored in a JSON object).
QJsonValue absent()
{
    // Recognised by its value, so no test can use this very text as the content of a field.
    return QStringLiteral("(absent)");
}

// Works on its own copy, so the shared base objects never change. Values are replaced whole and
// nested objects are not merged: a change to "library" must bring both its items and its cursor. A
// JSON null is stored like any other value, which lets tests tell a null field from a missing one.
QJsonObject merged(QJsonObject object, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value() == absent())
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return object;
}

// A received clip that is valid as it stands. Some fields hold only together: a path needs the
// status received, a trigger needs its label, and latitude and longitude come as a pair. A test
// that changes one and wants a valid item must change its partner too.
QJsonObject media(const QJsonObject &changes = {})
{
    return merged({{"id", "9000000000000000001"},
                   {"media_type", "video"},
                   {"source", "2"},
                   {"status", "received"},
                   {"trigger", "3"},
                   {"trigger_label", "Harsh braking"},
                   {"requested_at", "2026-03-05T09:07:33.123456+10:00"},
                   {"captured_at", "2026-03-05T09:08:00Z"},
                   {"duration_s", 10},
                   {"file_size", 48213},
                   {"latitude", -27.47},
                   {"longitude", 153.02},
                   {"media_path", kMediaPath}},
                  changes);
}

// A video request, which needs a duration above zero. The same object with the type photo must
// have its duration removed or null, because 0 is refused there as well.
QJsonObject captureRequest(const QJsonObject &changes = {})
{
    return merged({{"id", "9000000000000000009"},
                   {"request_token", kDashcamToken},
                   {"media_type", "video"},
                   {"source", "3"},
                   {"status", "receiving"},
                   {"requested_start_at", "2026-03-05T08:00:00Z"},
                   {"requested_duration_s", 10},
                   {"media_ids", QJsonArray {"9000000000000000001"}},
                   {"failure_code", QJsonValue()},
                   {"requested_at", "2026-03-05T09:00:00Z"}},
                  changes);
}

// Capabilities have their own parameter because merged() does not reach into nested objects;
// passing them in `changes` would replace the whole block. can_request is true here, and that
// makes the csrf token and the assignment revision mandatory.
QJsonObject reply(const QJsonArray &items, const QJsonObject &changes = {},
                  const QJsonObject &capabilities = {})
{
    const QJsonObject can = merged({{"supported", true},
                                    {"preview_allowed", true},
                                    {"can_request", true},
                                    {"reason", ""},
                                    {"account_timezone", "Australia/Brisbane"}},
                                   capabilities);
    return merged({{"version", 1},
                   {"website_user_id", "7"},
                   {"asset_id", "42"},
                   {"client_id", "11"},
                   {"capabilities", can},
                   {"assignment_revision", "assignment:3"},
                   {"csrf_token", kCsrf},
                   {"earliest_request_at", "2026-03-01T00:00:00Z"},
                   {"requests", QJsonObject {{"items", QJsonArray {captureRequest()}}}},
                   {"library", QJsonObject {{"items", items}, {"next_cursor", QJsonValue()}}},
                   {"poll_after_seconds", 20}},
                  changes);
}

// Builds the complete library object, since a change to "library" replaces both of its keys.
QJsonObject page(const QJsonArray &items, const QJsonValue &cursor)
{
    return QJsonObject {{"items", items}, {"next_cursor", cursor}};
}

// Gives the message of a rejection, or "(valid)" when parsing succeeds, so one comparison serves
// both outcomes. An exception that is not an AppException passes through and fails the test.
QString failure(const QJsonObject &object)
{
    try {
        DashcamLibrary::fromJson(object);
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("(valid)");
}

// Builds the expected instant from calendar numbers, so that it does not pass through the parser
// under test. `micro` counts microseconds: a fraction of .5 is 500000.
HistoryInstant utc(int year, unsigned month, unsigned day, int hour, int minute, int second,
                   int micro = 0)
{
    const sys_days date
        = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
    return HistoryInstant(date) + hours(hour) + minutes(minute) + seconds(second)
        + microseconds(micro);
}

} // namespace

TEST(DashcamLibraryTest, AWholeReplyKeepsEveryFieldAndItsOrder)
{
    // The second item has a null path, no trigger and no label, one coordinate missing and the
    // other null: missing and null both mean no value. legacy_media is given among the
    // capabilities and left out at the top level, and the flag still comes through.
    const DashcamLibrary library
        = DashcamLibrary::fromJson(reply({media(),
                                          media({{"id", "5"},
                                                 {"media_path", QJsonValue()},
                                                 {"trigger", absent()},
                                                 {"trigger_label", absent()},
                                                 {"latitude", absent()},
                                                 {"longitude", QJsonValue()}})},
                                         {{"legacy_media", absent()}},
                                         {{"legacy_media", true},
                                          {"sources", QJsonArray {"2", "1"}},
                                          {"duration_min_s", 2},
                                          {"duration_max_s", 20},
                                          {"duration_default_s", 8}}));
    EXPECT_TRUE(library.capabilities.canRequest);
    EXPECT_EQ(library.capabilities.accountTimezone, QStringLiteral("Australia/Brisbane"));
    EXPECT_TRUE(library.legacyMedia);
    // The order of the reply is kept: "2" is rear and "1" is front, so rear comes first.
    EXPECT_EQ(library.sources, (QList<DashcamSource> {DashcamSource::rear, DashcamSource::front}));
    EXPECT_EQ(library.durationMinSeconds, 2);
    EXPECT_EQ(library.durationMaxSeconds, 20);
    EXPECT_EQ(library.durationDefaultSeconds, 8);
    EXPECT_EQ(library.assignmentRevision, QStringLiteral("assignment:3"));
    EXPECT_EQ(library.csrfToken, kCsrf);
    EXPECT_EQ(library.earliestRequestAt, utc(2026, 3, 1, 0, 0, 0));
    ASSERT_EQ(library.media.size(), 2);
    const DashcamMedia &clip = library.media.first();
    EXPECT_EQ(clip.mediaType, DashcamMediaType::video);
    EXPECT_EQ(clip.source, DashcamSource::rear);
    // 09:07:33 at +10:00 is 23:07:33 UTC on the day before, and the microseconds survive the
    // conversion.
    EXPECT_EQ(clip.requestedAt, utc(2026, 3, 4, 23, 7, 33, 123456));
    EXPECT_EQ(clip.triggerLabel, QStringLiteral("Harsh braking"));
    EXPECT_EQ(clip.mediaPath, kMediaPath);
    EXPECT_EQ(library.media.last().id, QStringLiteral("5"));
    EXPECT_FALSE(library.media.last().latitude.has_value());
    ASSERT_EQ(library.requests.size(), 1);
    const DashcamCaptureRequest &request = library.requests.first();
    EXPECT_EQ(request.source, DashcamSource::both);
    EXPECT_EQ(request.requestedStartAt, utc(2026, 3, 5, 8, 0, 0));
    EXPECT_EQ(request.requestedDurationSeconds, 10);
    EXPECT_EQ(request.mediaIds, QStringList {QStringLiteral("9000000000000000001")});

    // Leaves out the requests and nulls the client id, both of which are allowed. With can_request
    // false the reply still has to parse.
    const DashcamLibrary bare = DashcamLibrary::fromJson(
        reply({}, {{"requests", absent()}, {"client_id", QJsonValue()}}, {{"can_request", false}}));
    // These are the defaults when the reply names no sources or durations: all three sources, 1 to
    // 30 seconds, and 5 seconds preselected.
    EXPECT_EQ(
        bare.sources,
        (QList<DashcamSource> {DashcamSource::front, DashcamSource::rear, DashcamSource::both}));
    EXPECT_EQ(bare.durationMinSeconds, 1);
    EXPECT_EQ(bare.durationMaxSeconds, 30);
    EXPECT_EQ(bare.durationDefaultSeconds, 5);
    EXPECT_FALSE(bare.legacyMedia);
}

TEST(DashcamLibraryTest, AnyDeviationRejectsTheWholeReply)
{
    // All three are false together because supported without preview is an error of its own, and
    // would reject the reply before the rule in question is reached.
    const QJsonObject noPreview {
        {"supported", false}, {"preview_allowed", false}, {"can_request", false}};
    // Limits are tried one step outside: 2,001 characters of reason, 129 of timezone, 31 seconds,
    // polls of 9 and 301 seconds, latitude 91. Where only duration_max_s is given as 31, the
    // defaults 1 and 5 fill in the rest, so the upper bound alone is wrong.
    const struct
    {
        const char *why;
        // The case of a cursor without preview removes the requests, which reply() would otherwise
        // include and which are refused without preview too. The next case keeps them for that
        // very reason.
        QJsonObject reply;
    } cases[] = {
        {"version 2", reply({}, {{"version", 2}})},
        {"version as text", reply({}, {{"version", "1"}})},
        {"client id as a number", reply({}, {{"client_id", 11}})},
        {"supported without preview", reply({}, {}, {{"preview_allowed", false}})},
        {"can_request as text", reply({}, {}, {{"can_request", "true"}})},
        {"can_request without csrf", reply({}, {{"csrf_token", absent()}})},
        {"can_request without revision", reply({}, {{"assignment_revision", QJsonValue()}})},
        {"reason of 2,001", reply({}, {}, {{"reason", QString(2001, u'x')}})},
        {"reason with NUL", reply({}, {}, {{"reason", QStringLiteral("a\u0000b")}})},
        {"timezone of 129", reply({}, {}, {{"account_timezone", QString(129, u'x')}})},
        {"legacy as text", reply({}, {{"legacy_media", "yes"}})},
        {"source twice", reply({}, {}, {{"sources", QJsonArray {"1", "1"}}})},
        {"unknown source", reply({}, {}, {{"sources", QJsonArray {"4"}}})},
        {"no sources", reply({}, {}, {{"sources", QJsonArray {}}})},
        {"sources as numbers", reply({}, {}, {{"sources", QJsonArray {1, 2}}})},
        {"durations 1, 31, 5", reply({}, {}, {{"duration_max_s", 31}})},
        {"default 0", reply({}, {}, {{"duration_default_s", 0}})},
        {"min above max", reply({}, {}, {{"duration_min_s", 9}, {"duration_max_s", 8}})},
        {"poll 9", reply({}, {{"poll_after_seconds", 9}})},
        {"poll 301", reply({}, {{"poll_after_seconds", 301}})},
        {"media without preview", reply({media()}, {}, noPreview)},
        {"cursor without preview",
         reply({}, {{"library", page({}, "page:1:4")}, {"requests", absent()}}, noPreview)},
        {"requests without preview", reply({}, {}, noPreview)},
        {"duplicate media", reply({media(), media()})},
        {"media id over the large limit", reply({media({{"id", "9223372036854775808"}})})},
        {"trigger 12", reply({media({{"trigger", "12"}})})},
        {"trigger as a number", reply({media({{"trigger", 3}})})},
        {"trigger without label", reply({media({{"trigger_label", QJsonValue()}})})},
        {"path with client first",
         reply({media({{"media_path",
                        QStringLiteral("/map-view/native-dashcam/media/"
                                       "9000000000000000001/?client_id=11&asset_id=42")}})})},
        {"path with a host", reply({media({{"media_path", "https://x.example" + kMediaPath}})})},
        {"path with a trailing ampersand", reply({media({{"media_path", kMediaPath + "&"}})})},
        {"path on pending media", reply({media({{"status", "pending"}})})},
        {"one coordinate", reply({media({{"longitude", QJsonValue()}})})},
        {"latitude 91", reply({media({{"latitude", 91}})})},
        {"negative file size", reply({media({{"file_size", -1}})})},
        {"unknown status", reply({media({{"status", "done"}})})},
        {"photo request with a duration",
         reply({},
               {{"requests",
                 QJsonObject {{"items",
                               QJsonArray {captureRequest({{"media_type", "photo"},
                                                           {"requested_start_at", QJsonValue()},
                                                           {"requested_duration_s", 0}})}}}}})},
        {"video request of 0 s",
         reply({},
               {{"requests",
                 QJsonObject {
                     {"items", QJsonArray {captureRequest({{"requested_duration_s", 0}})}}}}})},
        {"request media twice",
         reply({},
               {{"requests",
                 QJsonObject {
                     {"items",
                      QJsonArray {captureRequest({{"media_ids", QJsonArray {"5", "5"}}})}}}}})},
        {"request without media ids",
         reply(
             {},
             {{"requests",
               QJsonObject {{"items", QJsonArray {captureRequest({{"media_ids", absent()}})}}}}})},
        {"request token in capitals",
         reply({},
               {{"requests",
                 QJsonObject {{"items",
                               QJsonArray {captureRequest(
                                   {{"request_token", kDashcamToken.toUpper()}})}}}}})},
        {"duplicate requests",
         reply({},
               {{"requests",
                 QJsonObject {{"items", QJsonArray {captureRequest(), captureRequest()}}}}})},
    };
    for (const auto &item : cases) {
        // The message is the same for each deviation and does not tell which rule was broken, so
        // the case's name and the JSON are printed with it.
        EXPECT_EQ(failure(item.reply), QStringLiteral("Invalid camera media response."))
            << item.why << ": "
            << QJsonDocument(item.reply).toJson(QJsonDocument::Compact).toStdString();
    }
    // The outermost polls, 10 and 300 seconds, are accepted. The third reply shows that the
    // preview rule runs one way: supported needs preview, but preview may be allowed on an asset
    // that is not supported.
    for (const QJsonObject &valid :
         {reply({}, {{"poll_after_seconds", 10}}), reply({}, {{"poll_after_seconds", 300}}),
          reply({}, {{"requests", absent()}},
                {{"supported", false}, {"preview_allowed", true}, {"can_request", false}})})
        EXPECT_EQ(failure(valid), QStringLiteral("(valid)"));
}

TEST(DashcamLibraryTest, ValidatorsAcceptOnlyTheirOneForm)
{
    // Only LiveMapFormatException counts as a rejection; another exception escapes and fails the
    // test, so a crash in parsing cannot pass for a refusal.
    const auto rejects = [](auto validator, const QJsonValue &value) {
        try {
            validator(value);
        } catch (const LiveMapFormatException &) {
            return true;
        }
        return false;
    };
    // The lambdas fix the second argument. A default argument is lost when a function is passed as
    // a value, so dashcamIdentifier cannot be handed over directly as the one-argument validators
    // are.
    const auto ordinary = [](const QJsonValue &value) { return dashcamIdentifier(value); };
    const auto large = [](const QJsonValue &value) { return dashcamIdentifier(value, true); };
    // Without the flag the limit is 2^31 - 1, so 2147483648 is already too large. With it the
    // limit is 2^63 - 1.
    EXPECT_EQ(dashcamIdentifier(QStringLiteral("2147483647")), QStringLiteral("2147483647"));
    EXPECT_TRUE(rejects(ordinary, QStringLiteral("2147483648")));
    EXPECT_EQ(dashcamIdentifier(QStringLiteral("9223372036854775807"), true),
              QStringLiteral("9223372036854775807"));
    // The number 5 is refused although its value would do: ids have to arrive as text.
    for (const QJsonValue &bad : {QJsonValue("9223372036854775808"), QJsonValue("01"),
                                  QJsonValue("0"), QJsonValue(5), QJsonValue(" 5")})
        EXPECT_TRUE(rejects(large, bad)) << bad.toString().toStdString();

    // 2024 is a leap year, so 29 February exists; 23:59:59 less ten hours is 13:59:59 on the same
    // day.
    EXPECT_EQ(dashcamTimestamp(QStringLiteral("2024-02-29T23:59:59.123456+10:00")),
              utc(2024, 2, 29, 13, 59, 59, 123456));
    // A negative offset is added: 00:30 plus 1:30 gives 02:00 UTC. The fraction .5 is half a
    // second, 500000 microseconds, and not 5.
    EXPECT_EQ(dashcamTimestamp(QStringLiteral("2024-03-01T00:30:00.5-01:30")),
              utc(2024, 3, 1, 2, 0, 0, 500000));
    // 2023 has no 29 February. The others fail on year 0, hour 24, second 60, a missing offset,
    // month 13, an offset of 24 hours, a seventh fraction digit, and a space in place of the T.
    for (const char *bad :
         {"2023-02-29T00:00:00Z", "0000-01-01T00:00:00Z", "2024-01-01T24:00:00Z",
          "2024-01-01T00:00:60Z", "2024-01-01T00:00:00", "2024-13-01T00:00:00Z",
          "2024-01-01T00:00:00+24:00", "2024-01-01T00:00:00.1234567Z", "2024-01-01 00:00:00Z"})
        EXPECT_TRUE(rejects(dashcamTimestamp, QString::fromLatin1(bad))) << bad;

    EXPECT_EQ(dashcamRequestToken(kDashcamToken), kDashcamToken);
    // The first has version digit 3 where 4 is needed, and the second has c where the variant
    // digit must be 8, 9, a or b. Capitals are refused even though they would name the same UUID.
    for (const char *bad :
         {"0f8fad5b-d9cb-369f-a165-70867728950e", "0f8fad5b-d9cb-469f-c165-70867728950e",
          "0F8FAD5B-D9CB-469F-A165-70867728950E", ""})
        EXPECT_TRUE(rejects(dashcamRequestToken, QString::fromLatin1(bad))) << bad;
    // 64 characters pass, while the next two lines show 31 and 33 failing: the length has to match
    // exactly and is not a range.
    EXPECT_EQ(dashcamCsrf(kCsrf + kCsrf), kCsrf + kCsrf);
    EXPECT_TRUE(rejects(dashcamCsrf, kCsrf.left(31)));
    EXPECT_TRUE(rejects(dashcamCsrf, kCsrf + u'a'));
    EXPECT_EQ(dashcamRevision(QStringLiteral("rev_1:2.3-4")), QStringLiteral("rev_1:2.3-4"));
    // One character over the limit of 4096.
    EXPECT_TRUE(rejects(dashcamRevision, QString(4097, u'a')));
    EXPECT_TRUE(rejects(dashcamRevision, QStringLiteral("a b")));

    EXPECT_TRUE(dashcamMediaPathAllowed(kMediaPath, QStringLiteral("42"), QStringLiteral("11"),
                                        QStringLiteral("9000000000000000001")));
    // With no client id the path must have no client_id either. The check below is the reverse: a
    // path that names client 11 is refused when the reply has no client.
    EXPECT_TRUE(
        dashcamMediaPathAllowed(QStringLiteral("/map-view/native-dashcam/media/3/?asset_id=42"),
                                QStringLiteral("42"), std::nullopt, QStringLiteral("3")));
    EXPECT_FALSE(dashcamMediaPathAllowed(kMediaPath, QStringLiteral("42"), std::nullopt,
                                         QStringLiteral("9000000000000000001")));
    // Nothing may follow the expected text, not even a fragment.
    EXPECT_FALSE(dashcamMediaPathAllowed(kMediaPath + "#x", QStringLiteral("42"),
                                         QStringLiteral("11"),
                                         QStringLiteral("9000000000000000001")));
    // A value that is not text gives false here, whereas the validators above throw.
    EXPECT_FALSE(dashcamMediaPathAllowed(QJsonValue(3), QStringLiteral("42"), QStringLiteral("11"),
                                         QStringLiteral("3")));
}
