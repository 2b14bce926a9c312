// The platform's own-account rules that clients depend on: a new password
// signs the session in again, a deleted account is gone for good, and
// uploads are capped.
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/html/html_document.h"
#include "tools/demo_platform/routes/account_routes.h"

#include <gtest/gtest.h>

#include <QNetworkCookieJar>
#include <QRegularExpression>

namespace {

// Drives the demo platform's account pages over HTTP as a signed-in manager, checking the replies
// and, beside them, the server state read in-process through demo(). SetUp signs in and hands the
// cookies to the client, and post() adds the token and Referer to form posts, so the tests state
// only their own fields. Within a test the order of requests matters, because each one acts on the
// state the earlier ones left behind.
class AccountRoutesTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        session = demo().signIn(DemoPlatformFixture::kDemoManagerId);
        // The cookies are stored for the demo's origin, so the client sends them there by itself.
        // Without them its requests would carry no session.
        client.network().cookieJar()->setCookiesFromUrl(demo().sessionCookies(session),
                                                        demo().origin());
    }

    HttpReply post(const QString &path, const QUrlQuery &fields)
    {
        // Copied because the token is appended and the caller's query is const; one query can
        // therefore be posted more than once.
        QUrlQuery form = fields;
        form.addQueryItem(QStringLiteral("csrfmiddlewaretoken"), session.csrfToken);
        // Full encoding turns the spaces of a value such as " delete " into %20, so the form
        // survives the conversion to Latin-1.
        return awaitTask(client.send(
            "POST", path, form.toString(QUrl::FullyEncoded).toLatin1(),
            {{"Content-Type", "application/x-www-form-urlencoded"},
             {"Referer",
              demo().origin().resolved(QUrl(QStringLiteral("/profile/"))).toEncoded()}}));
    }

    // The redirect is reported, not followed: 200 while the session is accepted, 302 once its
    // account is gone.
    int accountCheck() { return awaitTask(client.get(QStringLiteral("/app-session/"))).status; }

    // A copy from sign-in time. It keeps the old key after a password change, which lets a test
    // compare old and new.
    DemoState::Session session;
    // Initialised when the fixture object is constructed, before SetUp runs, so demo() must be
    // able to give its origin by then.
    DemoClient client {demo().origin()};
};

QUrlQuery fields(std::initializer_list<std::pair<const char *, QString>> pairs)
{
    QUrlQuery query;
    for (const auto &[key, value] : pairs)
        query.addQueryItem(QString::fromLatin1(key), value);
    return query;
}

TEST_F(AccountRoutesTest, everyFormOfTheProfilePageCarriesTheSessionsToken)
{
    const HttpReply page = awaitTask(client.get(QStringLiteral("/profile/")));
    ASSERT_EQ(page.status, 200);
    const HtmlDocument document = HtmlDocument::parse(QString::fromUtf8(page.body));
    const QList<HtmlElement> tokens = document.querySelectorAll(u"input[name=csrfmiddlewaretoken]");
    // Without a minimum, a page with no tokens would pass the loop below unchecked. At least five
    // are required.
    ASSERT_GT(tokens.size(), 4);
    // A token without a value attribute reads as an empty string and fails the comparison.
    for (const HtmlElement &token : tokens)
        EXPECT_EQ(token.attribute(u"value"_qs).value_or(QString()), session.csrfToken);
    const QList<HtmlElement> frames = document.querySelectorAll(u"iframe[src]");
    // Asserted, not just expected, because first() must not be called on an empty list.
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first().attribute(u"src"_qs).value_or(QString()),
              QStringLiteral("/website-user-history/?website_user_id=101"));
}

TEST_F(AccountRoutesTest, aNewPasswordEndsTheSessionAndSignsInAgain)
{
    // The same values are accepted further down, so this first refusal is due to the linked
    // sign-in and not to the password.
    const QUrlQuery newPassword = fields({{"change_password", u"1"_qs},
                                          {"new_password", u"a-new-passphrase"_qs},
                                          {"confirm_password", u"a-new-passphrase"_qs}});
    const HttpReply linked = post(u"/profile/"_qs, newPassword);
    EXPECT_EQ(linked.status, 200) << "a linked Google sign-in must be disconnected first";
    EXPECT_TRUE(linked.body.contains("alert-error alert-dismissible"));
    const HttpReply disconnected
        = post(u"/disconnect-google/"_qs, fields({{"next", u"/profile/?tab=security"_qs}}));
    EXPECT_EQ(disconnected.header("location"), "/profile/?tab=security");

    const HttpReply refused = post(u"/profile/"_qs,
                                   fields({{"change_password", u"1"_qs},
                                           {"new_password", u"short"_qs},
                                           {"confirm_password", u"short"_qs}}));
    // A refusal shows the page again with 200 and an alert, while success redirects with 302.
    EXPECT_EQ(refused.status, 200);
    EXPECT_TRUE(refused.body.contains("alert-error alert-dismissible"));
    // A refused change must not replace the session, and the next post still relies on it.
    EXPECT_TRUE(refused.setCookie("sessionid").isEmpty());

    const HttpReply changed = post(u"/profile/"_qs,
                                   fields({{"change_password", u"1"_qs},
                                           {"new_password", u"a-new-passphrase"_qs},
                                           {"confirm_password", u"a-new-passphrase"_qs}}));
    ASSERT_EQ(changed.status, 302);
    EXPECT_EQ(changed.header("location"), "/profile/?tab=security");
    // Captures the 32 characters between the cookie's name and the first semicolon, leaving its
    // attributes out.
    const QRegularExpressionMatch rotated
        = QRegularExpression(u"^sessionid=([a-z0-9]{32});"_qs)
              .match(QString::fromLatin1(changed.setCookie("sessionid")));
    // Must stop here on failure: an empty capture would differ from the old key and pass the next
    // check for the wrong reason.
    ASSERT_TRUE(rotated.hasMatch()) << changed.setCookie("sessionid").toStdString();
    EXPECT_NE(rotated.captured(1), session.key);
    // Asked of the state directly, since a request would only tell about whichever cookie the
    // client holds by now.
    EXPECT_EQ(demo().state().sessionAccount(session.key), nullptr) << "the old session lives on";
    EXPECT_NE(demo().state().sessionAccount(rotated.captured(1)), nullptr);
    EXPECT_NE(demo().state().authenticate(u"demo@corvessen.test"_qs, u"a-new-passphrase"_qs),
              nullptr);
}

TEST_F(AccountRoutesTest, aDeletedAccountIsRefusedEverywhereAfterwards)
{
    // The confirmation has to be the word itself: "delete it" leads back to the tab with the
    // account intact, while " delete " is accepted below despite its spaces.
    const HttpReply unconfirmed
        = post(u"/account/delete/"_qs, fields({{"confirm", u"delete it"_qs}}));
    EXPECT_EQ(unconfirmed.status, 302);
    EXPECT_EQ(unconfirmed.header("location"), "/profile/?tab=delete-account");
    EXPECT_EQ(accountCheck(), 200);

    const HttpReply deleted
        = post(u"/account/delete/"_qs,
               fields({{"confirm", u" delete "_qs}, {"acknowledge_pending", u"1"_qs}}));
    ASSERT_EQ(deleted.status, 302);
    EXPECT_EQ(deleted.header("location"), "/account-deleted/");
    EXPECT_EQ(accountCheck(), 302);
    EXPECT_EQ(demo().state().authenticate(u"demo@corvessen.test"_qs, u"demo-password"_qs), nullptr);
}

// Builds the multipart body by hand with the boundary "cut", which must match the Content-Type
// header of the request. fileBytes counts the file part alone, so the whole body is somewhat
// larger.
QByteArray qualificationUpload(qint64 websiteUserId, qint64 fileBytes)
{
    QByteArray body;
    const auto field = [&body](const QByteArray &name, const QByteArray &value) {
        body += "--cut\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value
            + "\r\n";
    };
    field("user_id", QByteArray::number(websiteUserId));
    field("qualification_id", "5");
    field("expiry_date", "2028-01-31");
    body += "--cut\r\nContent-Disposition: form-data; name=\"qualification_file\"; "
            "filename=\"licence.pdf\"\r\nContent-Type: application/pdf\r\n\r\n"
        + QByteArray(fileBytes, 'p') + "\r\n--cut--\r\n";
    return body;
}

TEST_F(AccountRoutesTest, aQualificationDocumentMayHaveUpTo25MiB)
{
    // The token travels in a header here, not as a form field. The wait is raised to 60 seconds
    // for the large body.
    const auto upload = [this](qint64 bytes) {
        return awaitTask(
            client.send("POST", DemoAccountPages::kQualificationSavePath,
                        qualificationUpload(DemoPlatformFixture::kDemoManagerId, bytes),
                        {{"Content-Type", "multipart/form-data; boundary=cut"},
                         {"X-CSRFToken", session.csrfToken.toLatin1()},
                         {"Referer", demo().origin().toEncoded() + "/profile/"}}),
            std::chrono::seconds(60));
    };
    // One byte over the limit goes first; the single entry found in uploads at the end shows that
    // this refusal stored nothing.
    const HttpReply tooLarge = upload(DemoAccountPages::kMaxUploadBytes + 1);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.body, R"({"error":"file_too_large"})");

    const HttpReply saved = upload(DemoAccountPages::kMaxUploadBytes);
    EXPECT_EQ(saved.status, 200);
    EXPECT_TRUE(saved.header("content-type").startsWith("text/html"));
    EXPECT_TRUE(saved.body.contains("licence.pdf"));
    const auto &uploads = demo().state().feature<DemoAccountPages>().uploads;
    ASSERT_EQ(uploads.size(), 1);
    // The recorded size equals the limit, so the cap applies to the file and not to the request
    // around it.
    EXPECT_EQ(uploads.first().second, DemoAccountPages::kMaxUploadBytes);
}

TEST_F(AccountRoutesTest, aDocumentSentToAnotherOriginIsSignedForIt)
{
    const QString path = u"/media/account/qualifications/10111/forklift-licence.pdf"_qs;
    const HttpReply direct = awaitTask(client.get(path));
    ASSERT_EQ(direct.status, 200);
    EXPECT_EQ(direct.header("content-type"), "application/pdf");
    EXPECT_TRUE(direct.body.startsWith("%PDF-"));

    // From here on the same path answers with a redirect. The target differs from this origin in
    // host name but keeps the port.
    demo().state().feature<DemoAccountPages>().documentRedirect = DemoDocumentRedirect::toLocalhost;
    const HttpReply moved = awaitTask(client.get(path));
    ASSERT_EQ(moved.status, 302);
    const QUrl target(QString::fromLatin1(moved.header("location")));
    EXPECT_EQ(target.host(), u"localhost"_qs);
    EXPECT_EQ(target.port(), demo().origin().port());

    // What the other origin is asked, with no cookie of this one.
    DemoClient elsewhere(target.adjusted(QUrl::RemovePath | QUrl::RemoveQuery));
    const QString signedPath = target.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    const HttpReply served = awaitTask(elsewhere.get(signedPath));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, direct.body);
    // Only the last character is replaced, and that alone must turn 200 into 403.
    EXPECT_EQ(awaitTask(elsewhere.get(signedPath.chopped(1) + u'x')).status, 403)
        << "a signature must name the file it was made for";
    // The bare path worked for the signed-in client, but here there is neither a cookie nor a
    // signature.
    EXPECT_EQ(awaitTask(elsewhere.get(path)).status, 403);
}

} // namespace
