/*
 * Checks that a camera media reply is either read in full or refused with one exact message. Each
 * case begins with a valid page from media() and reply(), lays a few changed fields over it and
 * hands it to DashcamLibrary::fromJson for user 7, asset 42 and client 11. Nothing here needs a
 * platform or a session.
 */
#include "app/asset_inspector/cameras/dashcam_library.h"
#include "app/platform_data/live_map_exception.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Repeats the media id, asset id and client id of the JSON below, so the three have to change
// together. One extra query parameter is enough to have the item refused.
const QString kMediaPath = QStringLiteral("/map-view/native-dashcam/media/9000000000000000001/"
                                          "?asset_id=42&client_id=11");

// A change replaces the field of the same name. A null stays in the item as an explicit null,
// which is how a test says that there is no path or no longitude.
QJsonObject media(const QJsonObject &changes = {})
{
    QJsonObject item {{"id", "9000000000000000001"},
                      {"media_type", "video"},
                      {"source", "2"},
                      {"status", "received"},
                      {"requested_at", "2026-03-05T09:07:33.123456+10:00"},
                      {"captured_at", "2026-03-05T09:08:00Z"},
                      {"duration_s", 10},
                      {"latitude", -27.47},
                      {"longitude", 153.02},
                      {"media_path", kMediaPath}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// Changes apply to the top level and would replace a nested object whole, so single capabilities
// have a parameter of their own and are merged first.
QJsonObject reply(const QJsonArray &items, const QJsonObject &changes = {},
                  const QJsonObject &capabilities = {})
{
    QJsonObject can {{"supported", true},
                     {"preview_allowed", true},
                     {"can_request", false},
                     {"reason", ""},
                     {"account_timezone", "Australia/Brisbane"}};
    for (auto it = capabilities.begin(); it != capabilities.end(); ++it)
        can.insert(it.key(), it.value());
    QJsonObject object {{"version", 1},
                        {"website_user_id", "7"},
                        {"asset_id", "42"},
                        {"client_id", "11"},
                        {"capabilities", can},
                        {"library", QJsonObject {{"items", items}, {"next_cursor", QJsonValue()}}},
                        {"poll_after_seconds", 20}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Returns a marker text when the reply parses, so a case that should have failed shows up as a
// plain mismatch of messages. Exceptions other than AppException are not caught and fail the test.
QString failure(const QJsonObject &object)
{
    try {
        DashcamLibrary::fromJson(object, QStringLiteral("7"), QStringLiteral("42"),
                                 QStringLiteral("11"));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("(valid)");
}

} // namespace

TEST(DashcamLibraryTest, AValidPageKeepsItsMediaInReplyOrder)
{
    // The second item needs an id of its own, because a repeated id refuses the page, and has no
    // path because the shared one names the first item's id.
    const DashcamLibrary library = DashcamLibrary::fromJson(
        reply({media(), media({{"id", "5"}, {"media_path", QJsonValue()}})}), QStringLiteral("7"),
        QStringLiteral("42"), QStringLiteral("11"));
    ASSERT_EQ(library.media.size(), 2);
    const DashcamMedia &clip = library.media.first();
    EXPECT_EQ(clip.mediaType, DashcamMediaType::video);
    EXPECT_EQ(clip.source, DashcamSource::rear);
    // 09:07:33 at +10:00 is 23:07:33 UTC on the day before, and the microseconds .123456 are cut
    // to 123 milliseconds.
    EXPECT_EQ(clip.requestedAt, QDateTime(QDate(2026, 3, 4), QTime(23, 7, 33, 123), Qt::UTC));
    EXPECT_EQ(clip.mediaPath, kMediaPath);
    EXPECT_FALSE(library.media.last().mediaPath.has_value());
}

TEST(DashcamLibraryTest, RepliesOfAnotherAccountOrOfAnyWrongShapeAreRefusedWhole)
{
    const QString changed = QStringLiteral("Your account or asset changed. Reopen Cameras.");
    const QString invalid = QStringLiteral("Invalid camera media response.");
    // Each row spoils one thing. A version other than 1 gives the same message as a foreign
    // account. Media listed while previews are not allowed is refused, as are two items with one
    // id, the id 9223372036854775808 (one above the signed 64-bit maximum), a latitude above 90,
    // 30 February, a second of 60 and a poll delay of 5.
    const struct
    {
        QJsonObject reply;
        QString message;
    } cases[] = {
        {reply({}, {{"asset_id", "43"}}), changed},
        {reply({}, {{"website_user_id", "8"}}), changed},
        {reply({}, {{"version", 2}}), changed},
        {reply({}, {}, {{"supported", "true"}}), QStringLiteral("Invalid camera capabilities.")},
        {reply({media()}, {}, {{"preview_allowed", false}}), invalid},
        {reply({media(), media()}), invalid},
        {reply({media({{"id", "9223372036854775808"}})}), invalid},
        {reply({media({{"media_path", kMediaPath + QStringLiteral("&x=1")}})}), invalid},
        {reply({media({{"status", "pending"}})}), invalid},
        {reply({media({{"longitude", QJsonValue()}})}), invalid},
        {reply({media({{"latitude", 91}})}), invalid},
        {reply({media({{"requested_at", "2026-02-30T09:07:33Z"}})}), invalid},
        {reply({media({{"requested_at", "2026-03-05T09:07:60Z"}})}), invalid},
        {reply({}, {{"poll_after_seconds", 5}}), invalid},
    };
    for (const auto &item : cases) {
        EXPECT_EQ(failure(item.reply), item.message)
            << QJsonDocument(item.reply).toJson(QJsonDocument::Compact).toStdString();
    }
    // With true the limit is the largest signed 64-bit number; without it 2147483648, one above
    // the signed 32-bit maximum, is already too large.
    EXPECT_TRUE(detail::isDashcamId(QStringLiteral("9223372036854775807"), true));
    EXPECT_FALSE(detail::isDashcamId(QStringLiteral("2147483648")));
}
