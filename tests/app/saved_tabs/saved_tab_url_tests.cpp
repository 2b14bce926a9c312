/*
 * Runs a table of addresses through savedTabUrlIsAllowed against one https origin and compares
 * each verdict with the expected one. Many rows come in near pairs, which pin a rule from both
 * sides: what it must refuse and a close neighbour it must still let through. Two checks after the
 * table vary the origin instead of the page.
 */
#include "app/saved_tabs/records/saveable_tab_url.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// 21 characters long, which the length rows rely on: 21 + 6 for "/r/?q=" + 8165 gives 8192.
// Another host here needs new counts there.
const QString kHost = QStringLiteral("https://fleet.example");

} // namespace

TEST(SavedTabUrlRuleTest, OnlyHarmlessPagesOfThePlatformMayBeKept)
{
    struct Case
    {
        QString address;
        bool allowed;
    };
    // Encoded rows are judged after repeated decoding: %252e%252e becomes %2e%2e and then "..",
    // which is refused, while %2541 becomes %41 and then a plain A, which passes. In the same way
    // sess%2569on ends up as session. Query values are looked into as well:
    // next=%2Fhome%2F%3Fsession%3Dx holds /home/?session=x and is refused, but a nested address
    // whose only key is page passes.
    const Case cases[] = {
        {kHost + QStringLiteral("/map/"), true},
        {kHost + QStringLiteral("/reports/?zipcode=3000"), true},
        {kHost + QStringLiteral("/fleet/?barcode=1#overview"), true},
        {kHost + QStringLiteral(":443/map/"), true},
        {kHost + QStringLiteral("/users/deleted/"), true},
        {kHost + QStringLiteral("/tokens-help/"), true},
        {QStringLiteral("https://other.example/map/"), false},
        {QStringLiteral("http://fleet.example/map/"), false},
        {QStringLiteral("https://dana@fleet.example/map/"), false},
        {kHost + QStringLiteral(":8443/map/"), false},
        // 8192 and 8193 characters in all.
        {kHost + QStringLiteral("/r/?q=") + QString(8165, QLatin1Char('a')), true},
        {kHost + QStringLiteral("/r/?q=") + QString(8166, QLatin1Char('a')), false},
        {kHost + QStringLiteral("/api/x/"), false},
        {kHost + QStringLiteral("/accounts/"), false},
        {kHost + QStringLiteral("/account/delete/"), false},
        {kHost + QStringLiteral("/users/delete-user/5/"), false},
        {kHost + QStringLiteral("/password_reset/"), false},
        {kHost + QStringLiteral("/users/change_password/"), false},
        {kHost + QStringLiteral("/oauth2/authorize/"), false},
        {kHost + QStringLiteral("/app-session/"), false},
        {kHost + QStringLiteral("/x/sso-callback/"), false},
        {kHost + QStringLiteral("/x/switch_user/"), false},
        {kHost + QStringLiteral("/quote/trial/start/"), false},
        {kHost + QStringLiteral("/a/%252e%252e/"), false},
        {kHost + QStringLiteral("/a/%2541/"), true},
        {kHost + QStringLiteral("/a/%25252525zz/"), false},
        {kHost + QStringLiteral("/a/%4C%4F%47%49%4E/"), false},
        {kHost + QStringLiteral("/a/%5c/"), false},
        {kHost + QStringLiteral("/a/%ff/"), false},
        {kHost + QStringLiteral("/map/?token=x"), false},
        {kHost + QStringLiteral("/map/?accessToken=x"), false},
        {kHost + QStringLiteral("/map/?code=x"), false},
        {kHost + QStringLiteral("/map/?X-Amz-Date=x"), false},
        {kHost + QStringLiteral("/map/?api_key=x"), false},
        {kHost + QStringLiteral("/map/?sess%2569on=x"), false},
        {kHost + QStringLiteral("/map/?next=%2Fhome%2F%3Fsession%3Dx"), false},
        {kHost + QStringLiteral("/map/?next=https%3A%2F%2Fa.example%2F%3Fpage%3D2"), true},
        {kHost + QStringLiteral("/map/#access_token=x"), false},
        {kHost + QStringLiteral("/map/#tab=trips"), true},
        // QUrl escapes a stray "%" itself; a key that decodes to one is refused.
        {kHost + QStringLiteral("/map/?q=%zz"), true},
        {kHost + QStringLiteral("/map/?%25zz=1"), false},
        {kHost + QStringLiteral("/a/%2525zz/"), false},
    };
    // No port is given, so the row with :443 matches as the https default and the one with :8443
    // does not.
    const QUrl origin(kHost);
    for (const Case &c : cases) {
        // Cut to 200 characters so that a failing length row does not print thousands of them.
        SCOPED_TRACE(c.address.left(200).toStdString());
        EXPECT_EQ(savedTabUrlIsAllowed(QUrl(c.address), origin), c.allowed);
    }
    // Host case does not matter: QUrl lower-cases the host while parsing.
    EXPECT_TRUE(savedTabUrlIsAllowed(QUrl(kHost + QStringLiteral("/map/")),
                                     QUrl(QStringLiteral("https://FLEET.example"))));
    // The scheme has to equal the origin's, so even an https page is refused for an http origin.
    EXPECT_FALSE(savedTabUrlIsAllowed(QUrl(kHost + QStringLiteral("/map/")),
                                      QUrl(QStringLiteral("http://fleet.example"))));
}
