// The session cookie's rules apart from any store: which cookie is live, what
// the keychain backup holds, and what a backup restores.
#include "app/auth/session_cookie.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

using namespace session_cookie;

// A fixed present, in milliseconds since the epoch, handed to the code under test in place of the
// clock, so the cases at the very edge of expiry give the same result on every run.
constexpr qint64 kNow = 1'750'000'000'000;
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;

// Without an expiry the cookie stays a session cookie, with no expiration date at all; an empty
// domain leaves it host-only.
QNetworkCookie cookie(const QByteArray &name, const QByteArray &value,
                      std::optional<qint64> expires = std::nullopt, const QString &domain = {})
{
    QNetworkCookie made(name, value);
    made.setPath(QStringLiteral("/"));
    made.setDomain(domain);
    if (expires)
        made.setExpirationDate(QDateTime::fromMSecsSinceEpoch(*expires, Qt::UTC));
    return made;
}

struct LiveCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char *name;
    QList<QNetworkCookie> cookies;
    // No value means that none of the cookies may count as live.
    std::optional<QByteArray> expected;
};

class LiveSessionTest : public ::testing::TestWithParam<LiveCase>
{
};

} // namespace

TEST_P(LiveSessionTest, picksTheLastLiveSessionCookie)
{
    const auto live = liveSession(GetParam().cookies, kNow);
    // Stops the test on a mismatch, so that the expected value is read below only when there is
    // one.
    ASSERT_EQ(live.has_value(), GetParam().expected.has_value());
    if (live) {
        EXPECT_EQ(live->value(), *GetParam().expected);
    }
}

// An expiry must lie strictly after now: kNow + 1 is live, kNow itself is not. In lastLiveWins the
// last cookie expired a millisecond ago, so the answer falls back to "second", not to "first".
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveSessionTest,
    ::testing::Values(
        LiveCase {"none", {}, std::nullopt},
        LiveCase {"withoutExpiry", {cookie("sessionid", "abc")}, QByteArray("abc")},
        LiveCase {"expiresLater", {cookie("sessionid", "abc", kNow + 1)}, QByteArray("abc")},
        LiveCase {"expiresNow", {cookie("sessionid", "abc", kNow)}, std::nullopt},
        LiveCase {"expired", {cookie("sessionid", "abc", kNow - kDay)}, std::nullopt},
        LiveCase {"emptyValue", {cookie("sessionid", "")}, std::nullopt},
        LiveCase {"otherName", {cookie("csrftoken", "abc")}, std::nullopt},
        LiveCase {"lastLiveWins",
                  {cookie("sessionid", "first"), cookie("sessionid", "second"),
                   cookie("sessionid", "gone", kNow - 1)},
                  QByteArray("second")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionCookieBackup, keepsDomainAndExpiryOnlyWhenTheCookieHasThem)
{
    // The expiry is kept as decimal text in milliseconds, here "1750086400000".
    EXPECT_EQ(
        backupOf(cookie("sessionid", "abc", kNow + kDay, QStringLiteral(".corvessen.example"))),
        (Backup {QStringLiteral("abc"), QStringLiteral(".corvessen.example"),
                 QString::number(kNow + kDay)}));
    // What the cookie lacks is left absent, which differs from an empty string: a restore refuses
    // an empty expiry but accepts an absent one.
    EXPECT_EQ(backupOf(cookie("sessionid", "abc")),
              (Backup {QStringLiteral("abc"), std::nullopt, std::nullopt}));
}

namespace {

struct RestoreCase
{
    const char *name;
    Backup backup;
    bool restores;
    // Must be set whenever restores is true, since the test then reads it unchecked.
    std::optional<qint64> expires;
};

class RestoredCookieTest : public ::testing::TestWithParam<RestoreCase>
{
};

} // namespace

TEST_P(RestoredCookieTest, restoresOnlyAUsableBackup)
{
    const RestoreCase &c = GetParam();
    const auto restored = restoredCookie(c.backup, kNow, true);
    ASSERT_EQ(restored.has_value(), c.restores);
    if (!restored)
        return;
    EXPECT_EQ(restored->name(), QByteArray("sessionid"));
    EXPECT_EQ(restored->value(), c.backup.value.toUtf8());
    // An absent domain and an empty one both have to come back as an empty domain.
    EXPECT_EQ(restored->domain(), c.backup.domain.value_or(QString()));
    EXPECT_EQ(restored->path(), QStringLiteral("/"));
    EXPECT_TRUE(restored->isSecure());
    EXPECT_TRUE(restored->isHttpOnly());
    // Compared to the millisecond: rounding to whole seconds would fail the kNow + 5 case.
    EXPECT_EQ(restored->expirationDate().toMSecsSinceEpoch(), *c.expires);
}

// With no expiry the cookie lasts 30 days from now: 30 * 86,400,000 = 2,592,000,000 ms, too large
// for a 32-bit int. An expiry that is present but unreadable or empty rejects the backup and gets
// no such default.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoredCookieTest,
    ::testing::Values(
        RestoreCase {
            "withExpiryAndDomain",
            {QStringLiteral("abc"), QStringLiteral("127.0.0.1"), QString::number(kNow + 5)},
            true,
            kNow + 5},
        RestoreCase {"hostOnlyWithoutExpiryLastsThirtyDays",
                     {QStringLiteral("abc"), std::nullopt, std::nullopt},
                     true,
                     kNow + 2'592'000'000LL},
        RestoreCase {"emptyDomainIsHostOnly",
                     {QStringLiteral("abc"), QString(), std::nullopt},
                     true,
                     kNow + 2'592'000'000LL},
        RestoreCase {
            "expiredNow", {QStringLiteral("abc"), std::nullopt, QString::number(kNow)}, false, {}},
        RestoreCase {"expiryNotAnInteger",
                     {QStringLiteral("abc"), std::nullopt, QStringLiteral("soon")},
                     false,
                     {}},
        RestoreCase {"expiryEmpty", {QStringLiteral("abc"), std::nullopt, QString()}, false, {}},
        RestoreCase {"noValue", {QString(), std::nullopt, std::nullopt}, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionCookieRestore, isSecureOnlyForAnHttpsPlatform)
{
    // The last argument alone decides the secure flag. The backup has a value and no expiry, so it
    // does restore and the result can be read directly.
    EXPECT_FALSE(restoredCookie({QStringLiteral("abc"), {}, {}}, kNow, false)->isSecure());
}

TEST(SessionValue, acceptsSixteenToSixtyFourLettersAndDigits)
{
    EXPECT_TRUE(isValidSessionValue(QString(16, u'a')));
    EXPECT_TRUE(isValidSessionValue(QString(64, u'Z')));
    EXPECT_TRUE(isValidSessionValue(QStringLiteral("abcDEF0123456789")));
    EXPECT_FALSE(isValidSessionValue(QString(15, u'a')));
    EXPECT_FALSE(isValidSessionValue(QString(65, u'a')));
    // Fifteen letters and a dash make a valid length of 16, so only the character can fail it.
    EXPECT_FALSE(isValidSessionValue(QStringLiteral("abcdefghijklmno-")));
    // Letters means ASCII letters: an accented one is refused.
    EXPECT_FALSE(isValidSessionValue(QStringLiteral("abcdefghijklmnoé")));
    // Seventeen characters, within the length limits; a pattern ending in a plain $ could let the
    // final newline through.
    EXPECT_FALSE(isValidSessionValue(QStringLiteral("abcdefghijklmnop\n")));
}
