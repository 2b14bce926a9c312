// The platform's sign-in road as the app walks it: form, one-time token,
// exchange for session cookies, account check.
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookieJar>
#include <QRegularExpression>

namespace {

const QString kWrongCredentials = QStringLiteral("Your e-mail address or password is incorrect.");

QUrlQuery credentials(const QString &username, const QString &password)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), username);
    form.addQueryItem(QStringLiteral("password"), password);
    return form;
}

// Returns an empty string when the reply has no redirect or redirects somewhere other than the
// app's own callback. A callback ending in ?token=abc gives "abc", while an https address with the
// same query gives nothing, so the caller's pattern check fails on it.
QString tokenFromCallback(const HttpReply &reply)
{
    const QUrl callback(QString::fromLatin1(reply.header("location")));
    if (callback.scheme() != QStringLiteral("corvessen-auth") || callback.host() != "auth")
        return {};
    return QUrlQuery(callback).queryItemValue(QStringLiteral("token"));
}

QString signInExchangePath(const QString &token)
{
    // Encoding keeps characters such as & or + inside the token value. Letters, digits, - and _
    // pass through unchanged.
    return QStringLiteral("/app-exchange/?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

class SessionRoutesTest : public DemoPlatformTest
{
protected:
    // One client lasts for one test, and its cookie jar carries the session from request to
    // request. The next test gets a new fixture and so an empty jar.
    DemoClient client {demo().origin()};
};

// What the user types, beside the whole identity the platform must report for it. The typed
// address and the reported one may differ in case, as the admin's do.
struct AccountCase
{
    QString email;
    QString password;
    QJsonObject identity;
};

class SignInRoadTest : public SessionRoutesTest, public ::testing::WithParamInterface<AccountCase>
{
};

TEST_P(SignInRoadTest, signInFormTokenExchangeAndSessionIdentifyTheAccount)
{
    const AccountCase &account = GetParam();

    const HttpReply form = awaitTask(client.get(QStringLiteral("/app-logout/")));
    EXPECT_EQ(form.status, 200);
    EXPECT_TRUE(form.header("content-type").startsWith("text/html"));
    EXPECT_TRUE(form.body.contains("<form method=\"post\" action=\"/app-logout/\">"));
    EXPECT_TRUE(form.body.contains("name=\"username\""));
    EXPECT_TRUE(form.body.contains("name=\"password\""));
    EXPECT_FALSE(form.body.contains("src=")) << "the page must need nothing from elsewhere";

    const HttpReply signedIn = awaitTask(client.postForm(
        QStringLiteral("/app-logout/"), credentials(account.email, account.password)));
    // An assertion and not an expectation, since the steps below have no token to work with if
    // this one fails. The client leaves the redirect unfollowed, which lets the test read its
    // address.
    ASSERT_EQ(signedIn.status, 302);
    const QString token = tokenFromCallback(signedIn);
    // At least 32 characters from an alphabet that needs no escaping in a URL. The pattern also
    // rejects the empty string tokenFromCallback gives for a wrong callback.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{32,}$")).match(token).hasMatch())
        << token.toStdString();

    const HttpReply exchanged = awaitTask(client.get(signInExchangePath(token)));
    ASSERT_EQ(exchanged.status, 302);
    EXPECT_EQ(exchanged.header("location"), "/");
    // This is the whole Set-Cookie line, attributes included: the pattern checks the pair up to
    // the first semicolon and the loop checks what follows. The Max-Age of 1209600 seconds is 14
    // days.
    const QByteArray session = exchanged.setCookie("sessionid");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^sessionid=[a-z0-9]{32};"))
                    .match(QString::fromLatin1(session))
                    .hasMatch())
        << session.toStdString();
    for (const char *attribute :
         {"; Secure", "; HttpOnly", "; SameSite=Lax", "; Path=/", "; Max-Age=1209600"})
        EXPECT_TRUE(session.contains(attribute)) << attribute;
    const QByteArray csrf = exchanged.setCookie("csrftoken");
    for (const char *attribute : {"; Secure", "; SameSite=Lax", "; Path=/"})
        EXPECT_TRUE(csrf.contains(attribute)) << attribute;
    EXPECT_FALSE(csrf.contains("HttpOnly")) << "pages read the CSRF token from script";

    // No cookie is passed by hand: the session from the exchange comes from the client's jar.
    const HttpReply identity
        = awaitTask(client.get(QStringLiteral("/app-session/"), {{"Accept", "application/json"}}));
    ASSERT_EQ(identity.status, 200);
    EXPECT_EQ(identity.header("content-type"), "application/json");
    // Compares whole objects, so an extra or missing key fails as surely as a wrong value.
    EXPECT_EQ(QJsonDocument::fromJson(identity.body).object(), account.identity);

    const HttpReply home = awaitTask(client.get(QStringLiteral("/")));
    EXPECT_EQ(home.status, 200);
    EXPECT_TRUE(home.body.contains("<title>Dashboard</title>"));
    EXPECT_TRUE(home.body.contains(account.identity["name"].toString().toUtf8()));
    EXPECT_TRUE(home.body.contains("href=\"/map/\""));
    EXPECT_TRUE(home.setCookie("csrftoken").isEmpty()) << "the browser still has it";

    // A browser that kept only the session cookie across a restart gets the
    // CSRF cookie back with the next page, so its forms still post.
    DemoClient restarted {demo().origin()};
    // Cuts the line at the first semicolon, since a Cookie request header takes the bare pair:
    // "sessionid=abc; Secure" becomes "sessionid=abc".
    const QByteArray sessionPair = session.left(session.indexOf(';'));
    const HttpReply resumed
        = awaitTask(restarted.get(QStringLiteral("/"), {{"Cookie", sessionPair}}));
    EXPECT_EQ(resumed.status, 200);
    // The pair must equal the one handed out at the exchange, so a newly made value would fail
    // here. The attributes are left out of the comparison.
    EXPECT_EQ(resumed.setCookie("csrftoken").left(resumed.setCookie("csrftoken").indexOf(';')),
              csrf.left(csrf.indexOf(';')));
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, SignInRoadTest,
    ::testing::Values(AccountCase {QStringLiteral("demo@corvessen.test"),
                                   QStringLiteral("demo-password"),
                                   QJsonObject {{"website_user_id", 101},
                                                {"name", "Demo Manager"},
                                                {"email", "demo@corvessen.test"},
                                                {"is_superuser", false},
                                                {"is_isolated", false}}},
                      AccountCase {QStringLiteral("Admin@Corvessen.test"),
                                   QStringLiteral("admin-password"),
                                   QJsonObject {{"website_user_id", 1},
                                                {"name", "Demo Admin"},
                                                {"email", "admin@corvessen.test"},
                                                {"is_superuser", true},
                                                {"is_isolated", false}}}));

TEST_F(SessionRoutesTest, wrongCredentialsShowTheFormAgainWithoutAToken)
{
    // In order: the right password in the wrong case, another account's password, no password, and
    // a real password with an unknown address. All four must get the same message, so the answer
    // does not tell whether an address has an account.
    const QList<QPair<QString, QString>> attempts = {
        {QStringLiteral("demo@corvessen.test"), QStringLiteral("Demo-password")},
        {QStringLiteral("demo@corvessen.test"), QStringLiteral("admin-password")},
        {QStringLiteral("demo@corvessen.test"), QString()},
        {QStringLiteral("nobody@corvessen.test"), QStringLiteral("demo-password")},
    };
    for (const auto &[email, password] : attempts) {
        SCOPED_TRACE((email + u' ' + password).toStdString());
        const HttpReply reply = awaitTask(
            client.postForm(QStringLiteral("/app-logout/"), credentials(email, password)));
        // A refused sign-in is an ordinary page with status 200, so the missing redirect and the
        // message are what set it apart from success.
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.header("location").isEmpty());
        EXPECT_TRUE(reply.body.contains(kWrongCredentials.toUtf8()));
        EXPECT_TRUE(reply.body.contains("name=\"password\""));
    }
}

TEST_F(SessionRoutesTest, signInWithoutBothFieldsIsABadRequest)
{
    // The first two lack one field and the third lacks both. The last holds both correct values,
    // but as JSON, and is refused because the route takes form-encoded bodies.
    const QList<QPair<QByteArray, QByteArray>> bodies = {
        {"application/x-www-form-urlencoded", "username=demo%40corvessen.test"},
        {"application/x-www-form-urlencoded", "password=demo-password"},
        {"application/x-www-form-urlencoded", ""},
        {"application/json", R"({"username":"demo@corvessen.test","password":"demo-password"})"},
    };
    for (const auto &[type, body] : bodies) {
        SCOPED_TRACE(body.toStdString());
        // Uses send and not postForm, because the cases need to choose the content type and leave
        // fields out.
        const HttpReply reply = awaitTask(
            client.send("POST", QStringLiteral("/app-logout/"), body, {{"Content-Type", type}}));
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(reply.header("location").isEmpty());
    }
}

TEST_F(SessionRoutesTest, exchangeRefusesEveryTokenThatIsNotFreshAndUnused)
{
    struct Case
    {
        const char *name;
        // Does more than build a path: it may change the platform's knobs, issue a token or spend
        // one with the client it is given. It therefore has to run after the reset and just before
        // the exchange under test.
        std::function<QString(DemoState &, DemoClient &)> path;
    };
    const QList<Case> cases = {
        {"missing", [](DemoState &, DemoClient &) { return QStringLiteral("/app-exchange/"); }},
        {"empty",
         [](DemoState &, DemoClient &) { return QStringLiteral("/app-exchange/?token="); }},
        {"unknown",
         [](DemoState &, DemoClient &) {
             // 43 characters from the token alphabet, so it has the shape of a real token and is
             // refused for being unknown, not for being malformed.
             return signInExchangePath(QStringLiteral("x").repeated(43));
         }},
        {"reused",
         [](DemoState &state, DemoClient &client) {
             // The first exchange must succeed; otherwise the second refusal would not show that a
             // token works once.
             const QString token = state.issueSignInToken(DemoPlatformFixture::kDemoManagerId);
             EXPECT_EQ(awaitTask(client.get(signInExchangePath(token))).status, 302);
             return signInExchangePath(token);
         }},
        {"expired",
         [](DemoState &state, DemoClient &) {
             // A lifetime of zero lets the token expire without the test having to wait.
             state.knobs.signInTokenLifetime = std::chrono::seconds(0);
             return signInExchangePath(state.issueSignInToken(DemoPlatformFixture::kDemoManagerId));
         }},
        {"refused by the platform",
         [](DemoState &state, DemoClient &) {
             // The token itself is fresh and unused, so the refusal can come from the knob alone.
             state.knobs.refuseExchange = true;
             return signInExchangePath(state.issueSignInToken(DemoPlatformFixture::kDemoManagerId));
         }},
    };
    for (const Case &exchangeCase : cases) {
        SCOPED_TRACE(exchangeCase.name);
        // The platform is shared, and some cases turn its knobs, so each case begins with a reset.
        demo().reset();
        // The reused case leaves a session in its client's jar; a client per case keeps that out
        // of the others.
        DemoClient fresh(demo().origin());
        const HttpReply reply = awaitTask(fresh.get(exchangeCase.path(demo().state(), fresh)));
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(reply.header("content-type").startsWith("text/html"));
        // A refusal must not hand out a session, even to the reused case's client, which has
        // already signed in once.
        EXPECT_TRUE(reply.setCookie("sessionid").isEmpty());
    }
}

TEST_F(SessionRoutesTest, requestsWithoutALiveSessionAreSentToTheLoginPage)
{
    const DemoState::Session ended = demo().signIn();
    // Leaves a key that was once valid, which tests something other than the made-up key in the
    // cases below.
    demo().state().endSession(ended.key);
    struct Case
    {
        const char *name;
        QString path;
        QByteArray cookie;
        QByteArray location;
    };
    // The address asked for comes back in "next", so the login page knows where to return. Asking
    // for JSON changes nothing: the identity route redirects as a page does.
    const QList<Case> cases = {
        {"identity, no cookie", QStringLiteral("/app-session/"), {}, "/login/?next=/app-session/"},
        {"identity, unknown session", QStringLiteral("/app-session/"),
         "sessionid=abcdefghijklmnopqrstuvwxyz012345", "/login/?next=/app-session/"},
        {"identity, ended session", QStringLiteral("/app-session/"),
         "sessionid=" + ended.key.toLatin1(), "/login/?next=/app-session/"},
        {"home, no cookie", QStringLiteral("/"), {}, "/login/?next=/"},
    };
    for (const Case &sessionCase : cases) {
        SCOPED_TRACE(sessionCase.name);
        // The cookie is written by hand, since the client's jar holds no session here. An empty
        // one is left out, so those cases send no Cookie header.
        HeaderList headers {{"Accept", "application/json"}};
        if (!sessionCase.cookie.isEmpty())
            headers.append({"Cookie", sessionCase.cookie});
        const HttpReply reply = awaitTask(client.get(sessionCase.path, headers));
        EXPECT_EQ(reply.status, 302);
        EXPECT_EQ(reply.header("location"), sessionCase.location);
    }

    // Follows one of those redirects by hand to show that it leads to a real page.
    const HttpReply login = awaitTask(client.get(QStringLiteral("/login/?next=/app-session/")));
    EXPECT_EQ(login.status, 200);
    EXPECT_TRUE(login.body.contains("<title>Sign in</title>"));
}

TEST_F(SessionRoutesTest, openingTheSignInPageEndsTheSession)
{
    const DemoState::Session session = demo().signIn(DemoPlatformFixture::kDemoAdminId);
    client.network().cookieJar()->setCookiesFromUrl(demo().sessionCookies(session),
                                                    demo().origin());
    // Proves the session is alive first; without this the 302 at the end could come from a session
    // that did not work to begin with.
    ASSERT_EQ(awaitTask(client.get(QStringLiteral("/app-session/"))).status, 200);

    const HttpReply signInPage = awaitTask(client.get(QStringLiteral("/app-logout/")));
    EXPECT_EQ(signInPage.status, 200);
    // A Max-Age of 0 tells the browser to drop its cookie at once.
    EXPECT_TRUE(signInPage.setCookie("sessionid").contains("Max-Age=0"));
    // The session must be gone on the platform too, so a copy of the cookie kept elsewhere stops
    // working. The request below cannot show this by itself, because the client's jar has by then
    // been told to drop the cookie.
    EXPECT_EQ(demo().state().sessionAccount(session.key), nullptr);
    EXPECT_EQ(awaitTask(client.get(QStringLiteral("/app-session/"))).status, 302);
}

} // namespace
