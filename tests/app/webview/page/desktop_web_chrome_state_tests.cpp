// What a desktop chrome message becomes once validated, and the header
// texts its counts give.
#include "app/webview/desktop_web_chrome_script.h"
#include "app/webview/desktop_web_chrome_state.h"
#include "app/workspace/desktop_web_chrome_actions.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <limits>

namespace {

// Seven entries that pass validation. The cases start from this map and change one thing, so that
// a different result can be put down to that change.
QVariantMap validMessage()
{
    return {{QStringLiteral("version"), 1},
            {QStringLiteral("documentId"), QStringLiteral("desktop-abc-123")},
            {QStringLiteral("documentToken"), QStringLiteral("token")},
            {QStringLiteral("url"), QStringLiteral("https://platform.test/assets/")},
            {QStringLiteral("ready"), true},
            {QStringLiteral("account"), true},
            {QStringLiteral("notifications"), true}};
}

// Works on its own copy and returns it, so calls can be nested. Insert replaces a key that is
// already there, which keeps the entry count unchanged for such keys.
QVariantMap with(QVariantMap message, const QString &key, const QVariant &value)
{
    message.insert(key, value);
    return message;
}

TEST(DesktopWebChromeStateTest, aMalformedOrOversizedMessageGivesTheEmptyState)
{
    // Filled up from 7 entries with extra7 to extra32, which makes exactly 33. The added keys are
    // otherwise meaningless, so the size alone is what gets the message refused.
    QVariantMap crowded = validMessage();
    for (int i = int(crowded.size()); i < 33; ++i)
        crowded.insert(QStringLiteral("extra%1").arg(i), i);
    // One bad field empties the whole state rather than just that field. The address prefix has 22
    // characters, so 4075 more make 4097.
    const QList<QPair<const char *, QVariant>> cases {
        {"not a map", QVariant(QStringLiteral("ready"))},
        {"33 entries", crowded},
        {"version 2", with(validMessage(), QStringLiteral("version"), 2)},
        {"version as text", with(validMessage(), QStringLiteral("version"), QStringLiteral("1"))},
        {"no version",
         [] {
             QVariantMap message = validMessage();
             message.remove(QStringLiteral("version"));
             return message;
         }()},
        {"blank document id",
         with(validMessage(), QStringLiteral("documentId"), QStringLiteral(" "))},
        {"document id of 257",
         with(validMessage(), QStringLiteral("documentId"), QString(257, QLatin1Char('d')))},
        {"url of 4097",
         with(validMessage(), QStringLiteral("url"),
              QStringLiteral("https://platform.test/") + QString(4075, u'a'))},
        {"url not a text", with(validMessage(), QStringLiteral("url"), 7)},
    };
    for (const auto &[name, message] : cases)
        EXPECT_EQ(DesktopWebChromeState::fromMessage(message), DesktopWebChromeState()) << name;

    // The limits themselves are taken.
    const DesktopWebChromeState atLimits = DesktopWebChromeState::fromMessage(with(
        with(validMessage(), QStringLiteral("documentId"), QString(256, QLatin1Char('d'))),
        QStringLiteral("url"), QStringLiteral("https://platform.test/") + QString(4074, u'a')));
    // These lengths are one below the refused ones: 256 for the document id, and 22 + 4074 = 4096
    // for the address.
    EXPECT_TRUE(atLimits.ready);
    EXPECT_EQ(atLimits.documentId.size(), 256);
}

TEST(DesktopWebChromeStateTest, countsAreParsedClampedAndTruncated)
{
    // Text and numbers go by different rules. Eleven digits are still parsed and clamped to
    // 999,999, but thirteen count as unreadable and give 0 instead of the maximum. Numbers lose
    // their fraction, so 12.9 gives 12, and negative or non-finite ones give 0. A boolean is not
    // taken as 1.
    const QList<QPair<QVariant, int>> cases {
        {QStringLiteral("42"), 42},
        {QStringLiteral(" 42 "), 42},
        {QStringLiteral("1234567890123"), 0},
        {QStringLiteral("12345678901"), 999'999},
        {QStringLiteral("many"), 0},
        {5'000'000, 999'999},
        {-3, 0},
        {12.9, 12},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {true, 0},
        {QVariant(), 0},
    };
    for (const auto &[value, expected] : cases) {
        const auto state = DesktopWebChromeState::fromMessage(
            with(validMessage(), QStringLiteral("notificationCount"), value));
        EXPECT_EQ(state.notificationCount, expected) << value.toString().toStdString();
    }
}

TEST(DesktopWebChromeStateTest, textsAreCutCleanedAndTrimmed)
{
    QVariantMap message = validMessage();
    // The line break turns into a blank between the names, while the control character at the end
    // leaves nothing behind.
    message.insert(QStringLiteral("userName"), QStringLiteral("Dana\nMorris\x7f"));
    message.insert(QStringLiteral("clientLabel"), QString(200, QLatin1Char('c')));
    message.insert(QStringLiteral("topColor"), QStringLiteral("  "));
    const auto state = DesktopWebChromeState::fromMessage(message);
    EXPECT_EQ(state.userName, QStringLiteral("Dana Morris"));
    EXPECT_EQ(state.clientLabel, QString(160, QLatin1Char('c')));
    // A blank colour counts as absent, not as an empty text.
    EXPECT_FALSE(state.topColor.has_value());

    // Counted before cleaning: a text that is all blanks after 160
    // characters is cut first, then trimmed.
    const auto padded = DesktopWebChromeState::fromMessage(
        with(validMessage(), QStringLiteral("userName"),
             QString(158, QLatin1Char(' ')) + QStringLiteral("Ann Lee")));
    // The first 160 characters are 158 blanks and "An". Trimming before the cut would have given
    // "Ann Lee".
    EXPECT_EQ(padded.userName, QStringLiteral("An"));
    const auto notText
        = DesktopWebChromeState::fromMessage(with(validMessage(), QStringLiteral("userName"), 12));
    // A number is not converted to the text "12"; the name stays empty.
    EXPECT_EQ(notText.userName, QString());
}

TEST(DesktopWebChromeStateTest, capabilitiesAndTheActiveMenuFollowTheirRules)
{
    QVariantMap message = validMessage();
    // validMessage() already has account as true at the top level, so the false in this map sets
    // the two sources against each other. hasClients is given only here and must still be found.
    message.insert(QStringLiteral("capabilities"),
                   QVariantMap {{QStringLiteral("ai"), true},
                                {QStringLiteral("account"), false},
                                {QStringLiteral("feedback"), QStringLiteral("true")},
                                {QStringLiteral("hasClients"), true},
                                {QStringLiteral("systemSettings"), 1}});
    // Given only at the top level, so this value is read without an entry in the capabilities map.
    // The optional keeps an explicit false apart from a missing answer.
    message.insert(QStringLiteral("usersPermissions"), false);
    message.insert(QStringLiteral("activeMenu"), QStringLiteral("account"));
    const auto state = DesktopWebChromeState::fromMessage(message);
    EXPECT_TRUE(state.ai);
    EXPECT_TRUE(state.account) << "the top-level key wins over the capabilities map";
    EXPECT_FALSE(state.feedback) << "true only for the boolean true";
    EXPECT_EQ(state.hasClients, std::optional<bool>(true));
    EXPECT_EQ(state.usersPermissions, std::optional<bool>(false));
    EXPECT_EQ(state.systemSettings, std::nullopt) << "kept only when it is a boolean";
    EXPECT_EQ(state.activeMenu, QStringLiteral("account"));
    // A menu name outside the known ones becomes empty instead of being passed on.
    EXPECT_EQ(DesktopWebChromeState::fromMessage(
                  with(validMessage(), QStringLiteral("activeMenu"), QStringLiteral("settings")))
                  .activeMenu,
              QString());
    EXPECT_FALSE(DesktopWebChromeState::fromMessage(
                     with(validMessage(), QStringLiteral("ready"), QStringLiteral("true")))
                     .ready);
}

TEST(DesktopWebChromeStateTest, theHeaderNamesCountsAsThePageShowsThem)
{
    EXPECT_EQ(DesktopWebChromeActions::notificationsLabel(0), QStringLiteral("Notifications"));
    // The label gives the full count, while the badge stops at 99: for 100 they read
    // "Notifications (100)" and "99+". With 0, neither shows a number.
    EXPECT_EQ(DesktopWebChromeActions::notificationsLabel(100),
              QStringLiteral("Notifications (100)"));
    EXPECT_EQ(DesktopWebChromeActions::badgeText(0), QString());
    EXPECT_EQ(DesktopWebChromeActions::badgeText(99), QStringLiteral("99"));
    EXPECT_EQ(DesktopWebChromeActions::badgeText(100), QStringLiteral("99+"));
}

TEST(DesktopWebChromeStateTest, valuesGoIntoScriptsAsJson)
{
    // The quote in the value must come out escaped, or it would end the script's string early and
    // the rest would run as code. The %1 has to survive as well: a further QString::arg on the
    // text would take it for a placeholder.
    const QString script = desktopWebChromePerformScript(DesktopWebChromeAction::account,
                                                         QStringLiteral("x\"); alert(1); //%1"));
    EXPECT_TRUE(script.contains(QStringLiteral("\"x\\\"); alert(1); //%1\"")))
        << qPrintable(script);
    EXPECT_TRUE(script.contains(QStringLiteral("chrome.perform(\"account\", expected)")));
    const QString origin = desktopWebChromeScriptForOrigin(QStringLiteral("https://a.test'"));
    // The origin ends up inside double quotes, so its single quote needs no escaping.
    EXPECT_TRUE(origin.contains(QStringLiteral("})(\"https://a.test'\");")));
    EXPECT_FALSE(origin.contains(QStringLiteral("__PLATFORM_ORIGIN__")));
}

} // namespace
