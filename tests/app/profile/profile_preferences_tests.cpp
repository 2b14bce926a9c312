// The checks on a page's profile-preferences message, and the geometry of
// the profile menu and the pickers.
#include "app/profile/desktop_native_profile_menu_placement.h"
#include "app/profile/profile_preference_picker.h"
#include "app/profile/profile_preferences.h"
#include "app/profile/profile_preferences_format_exception.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Checks how a page's preferences message is parsed and how the profile menu and picker are sized,
// without a browser or a platform. The parser tests start from one valid message, change it with a
// small helper and compare the refusal text, where an empty text means accepted. Object messages
// go through the parser both as a map and as JSON text. The geometry tests compare computed
// rectangles and sizes with worked values for normal, narrow and very small windows. This origin
// is the one the messages are checked against.
const QUrl kOrigin(QStringLiteral("https://fleet.example"));

QJsonObject client(const QString &value, const QString &label, bool selected = false)
{
    return {{"value", value}, {"label", label}, {"selected", selected}};
}

// The valid starting point: the selected theme is among those offered, one client is selected and
// the address lies on the expected origin. A row that breaks one of these should fail for that
// reason alone, so the message itself has to stay valid.
QJsonObject message()
{
    return {
        {"version", 1},
        {"ready", true},
        {"documentId", "preferences-l1-x"},
        {"stamp", "[\"preferences-l1-x\"]"},
        {"url", "https://fleet.example/profile/"},
        {"theme", "dark"},
        {"themes", QJsonArray {"light", "dark"}},
        {"clients", QJsonArray {client("11", "Acme Haulage", true), client("", "All clients")}}};
}

// Works on its own copy of the object. Undefined stands for a key that is absent, null for one
// that is present without a value, and the parser tells them apart: a missing theme is refused, a
// null theme means that none is selected.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// The message the parser refuses, or "" when it accepts it.
QString verdict(const QVariant &input)
{
    // Only the format exception is turned into text; another exception passes through and fails
    // the test, unless a caller handles it.
    try {
        ProfilePreferences::fromMessage(input, kOrigin);
        return {};
    } catch (const ProfilePreferencesFormatException &error) {
        return error.message();
    }
}

// Parses the message twice, as compact JSON text and as a variant map, so each table row covers
// both forms. A disagreement is recorded as a failure and the verdict on the text is returned.
QString verdict(const QJsonObject &object)
{
    const QString asText
        = verdict(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    EXPECT_EQ(verdict(object.toVariantMap()), asText) << "both forms of one message agree";
    return asText;
}

} // namespace

TEST(ProfilePreferencesTest, aMessageIsTakenWithItsChoicesInPageOrder)
{
    const ProfilePreferences preferences
        = ProfilePreferences::fromMessage(message().toVariantMap(), kOrigin);
    EXPECT_EQ(preferences.documentId(), u"preferences-l1-x");
    EXPECT_EQ(preferences.theme(), QStringLiteral("dark"));
    EXPECT_EQ(preferences.themes(), (QStringList {"light", "dark"}));
    ASSERT_EQ(preferences.clients().size(), 2);
    EXPECT_EQ(preferences.clients().at(1), (ProfileClientOption {"", "All clients", false}));
    EXPECT_TRUE(preferences.hasClients());
    EXPECT_EQ(preferences.selectedClientLabel(), QStringLiteral("Acme Haulage"));
    EXPECT_EQ(preferences.clientLabel(QString()), QStringLiteral("All clients"));
}

TEST(ProfilePreferencesTest, everyBrokenRuleHasItsMessage)
{
    const QString unavailable = QStringLiteral("Profile preferences are unavailable.");
    const QString text = QStringLiteral("Invalid profile preference text.");
    const QString origin = QStringLiteral("Profile preferences have an invalid origin.");
    const QString themes = QStringLiteral("Invalid theme choices.");
    const QString clients = QStringLiteral("Invalid client choices.");
    const QString choice = QStringLiteral("Invalid client choice.");
    // Rows expecting an empty text are messages the parser must accept. The control-character
    // literal is split in two because b is a hexadecimal digit and would otherwise be read as part
    // of the escape. The long document id has 201 characters.
    const struct
    {
        const char *what;
        QJsonObject message;
        QString refusal;
    } rows[] = {
        {"version 2", with(message(), "version", 2), unavailable},
        {"not ready", with(message(), "ready", false), unavailable},
        {"blank document id", with(message(), "documentId", " "), text},
        {"control character",
         with(message(), "stamp",
              "a\x7f"
              "b"),
         text},
        {"long document id", with(message(), "documentId", QString(201, u'x')), text},
        {"another port", with(message(), "url", "https://fleet.example:8443/"), origin},
        {"another scheme", with(message(), "url", "http://fleet.example/"), origin},
        {"user information", with(message(), "url", "https://me@fleet.example/"), origin},
        {"not an address", with(message(), "url", "profile"), origin},
        {"four themes", with(message(), "themes", QJsonArray {"light", "dark", "glass", "dark"}),
         themes},
        {"unknown theme", with(message(), "themes", QJsonArray {"sepia"}), themes},
        {"theme twice", with(message(), "themes", QJsonArray {"dark", "dark"}), themes},
        {"theme not offered", with(message(), "theme", "glass"), "Invalid selected theme."},
        {"no theme", with(message(), "theme", QJsonValue::Undefined), "Invalid selected theme."},
        {"clients not a list", with(message(), "clients", "11"), clients},
        {"client not an object", with(message(), "clients", QJsonArray {"11"}), choice},
        {"selected not a flag",
         with(message(), "clients", QJsonArray {QJsonObject {{"value", "1"}, {"label", "A"}}}),
         choice},
        {"blank label", with(message(), "clients", QJsonArray {client("1", "  ")}), text},
        {"client twice",
         with(message(), "clients", QJsonArray {client("1", "A"), client("1", "B")}),
         "Duplicate client choice."},
        {"two selected",
         with(message(), "clients", QJsonArray {client("1", "A", true), client("2", "B", true)}),
         "Invalid selected client."},
        {"no theme selected", with(message(), "theme", QJsonValue::Null), QString()},
        {"no choices at all",
         with(with(with(message(), "themes", QJsonArray {}), "theme", QJsonValue::Null), "clients",
              QJsonArray {}),
         QString()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(verdict(row.message), row.refusal) << row.what;
}

TEST(ProfilePreferencesTest, whatThePageGivesWhenItCannotBeReadIsUnavailable)
{
    const QString unavailable = QStringLiteral("Profile preferences are unavailable.");
    EXPECT_EQ(verdict(QVariant()), unavailable) << "null";
    EXPECT_EQ(verdict(QVariant(false)), unavailable);
    // Text is decoded before it is judged, so the word null and a list are valid JSON and are
    // refused for not being an object.
    EXPECT_EQ(verdict(QStringLiteral("null")), unavailable);
    EXPECT_EQ(verdict(QStringLiteral("[1]")), unavailable);
    EXPECT_FALSE(verdict(QStringLiteral("{")).isEmpty()) << "a decoding error passes on";
    // Blanks alone are not valid JSON, so this message shows that the length is checked before
    // decoding starts.
    EXPECT_EQ(verdict(QString(ProfilePreferences::kMaxMessageText + 1, u' ')),
              u"Profile preferences are too large.");
}

TEST(DesktopNativeProfileMenuPlacementTest, theCardHangsUnderItsButtonInsideTheWindow)
{
    // The button's bottom edge is at 8 + 36 = 44 and its right edge at 1140 + 120 = 1260.
    const QRectF button(1140, 8, 120, 36);
    const struct
    {
        const char *what;
        QSizeF window;
        QRectF anchor;
        // In order: width, top, greatest height, distance from the right edge. Wide window: top 44
        // + 8 = 52, height 800 - 52 - 16 = 732, right 1280 - 1260 = 20. Short window: the height
        // stays at 120, so the top moves up to 150 - 16 - 120 = 14. Button at the left edge: right
        // stops at 1280 - 320 - 12 = 948, which leaves 12 on the left. Tiny window: the lower
        // bounds 200, 8, 120 and 12 apply.
        DesktopNativeProfileMenuPlacement expected;
    } rows[] = {
        {"wide window", {1280, 800}, button, {320, 52, 732, 20}},
        {"narrow window", {300, 600}, QRectF(252, 8, 36, 36), {276, 52, 532, 12}},
        {"short window", {1280, 150}, button, {320, 14, 120, 20}},
        {"button at the left edge", {1280, 800}, QRectF(0, 8, 36, 36), {320, 52, 732, 948}},
        {"tiny window", {100, 100}, QRectF(0, 0, 36, 36), {200, 8, 120, 12}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(DesktopNativeProfileMenuPlacement::compute(row.window, row.anchor), row.expected)
            << row.what;
    }
    // Without a button to hang from, the anchor sits 12 from the right edge: 1280 - 120 - 12 =
    // 1148. In a window of 100 that would be -32, so it stops at 0.
    EXPECT_EQ(DesktopNativeProfileMenuPlacement::fallbackAnchor(1280), QRectF(1148, 8, 120, 36));
    EXPECT_EQ(DesktopNativeProfileMenuPlacement::fallbackAnchor(100), QRectF(0, 8, 120, 36));
    const DesktopNativeProfileMenuPlacement placement
        = DesktopNativeProfileMenuPlacement::compute({1280, 800}, button);
    // The left edge is 1280 - 20 - 320 = 940, and the content height of 2000 is cut to the 732
    // available.
    EXPECT_EQ(placement.cardRect(1280, 2000), QRectF(940, 52, 320, 732)) << "a long card scrolls";
}

TEST(ProfilePreferencePickerTest, theDialogKeepsClearOfTheWindowEdges)
{
    using Mode = ProfilePreferencePickerMode;
    // A width of 300 gives 300 - 48 = 252 and a height of 600 gives 600 - 80 = 520. In the large
    // window the upper limits apply, 440 by 560 for clients and 360 by 280 for themes. At 200 by
    // 200 the subtraction would leave 152 by 120, so the lower limits of 240 and 200 take over.
    EXPECT_EQ(ProfilePreferencePicker::dialogSize({300, 600}, Mode::client), QSize(252, 520));
    EXPECT_EQ(ProfilePreferencePicker::dialogSize({300, 600}, Mode::theme), QSize(252, 280));
    EXPECT_EQ(ProfilePreferencePicker::dialogSize({1000, 900}, Mode::client), QSize(440, 560));
    EXPECT_EQ(ProfilePreferencePicker::dialogSize({1000, 900}, Mode::theme), QSize(360, 280));
    EXPECT_EQ(ProfilePreferencePicker::dialogSize({200, 200}, Mode::client), QSize(240, 200));
}
