// The own-account transport against the demo platform over TLS: what its
// requests carry, which redirects and rotations it takes, how it reads
// refusals and oversized answers, and how documents are fetched hop by hop.
#include "app/native_account/native_account_transport.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/qt_warning_recorder.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

// The session the transport starts with. The cookie checks compare against this exact text, so the
// tests can tell it from the rotated one.
const QString kFirstSession = QStringLiteral("firstSession0001");
const QString kRotatedSession = QStringLiteral("rotatedSession02");
// Thirty-two letters, a form the transport accepts as a token. The size test serves the word short
// instead and expects it to be refused.
const QString kDemoSessionToken = QString(32, 'T');
// Some expectations spell this id out as 101, in the multipart body and the history address, so
// they rely on the demo manager keeping that id.
constexpr qint64 kManagerId = DemoPlatformFixture::kDemoManagerId;

// Wraps a value as the task the transport expects from its session reader. The parameter is taken
// by value so that the coroutine frame holds its own copy, however long the task lives.
QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
{
    co_return value;
}

// Wraps content in a page with a token form in front. Passing nullopt leaves the form out, which
// gives a page without a token. The content is joined on after arg() has run, so a percent sign in
// it is not taken for a placeholder.
DemoResponse page(const QString &content, const std::optional<QString> &token = kDemoSessionToken)
{
    QString html = QStringLiteral("<html><body>");
    if (token)
        html += QStringLiteral("<form><input name='csrfmiddlewaretoken' value='%1'></form>")
                    .arg(*token);
    return DemoResponse::html(html + content + QStringLiteral("</body></html>"));
}

// Builds an answer with a chosen status, type and body. media() also uses it for plain 200
// answers, where the content type or the bytes matter.
DemoResponse failureResponse(int status, const QByteArray &contentType, const QByteArray &body)
{
    DemoResponse response;
    response.status = status;
    response.setHeader("Content-Type", contentType);
    response.body = body;
    return response;
}

// Runs the transport against a real TLS server whose account routes are replaced by small scripted
// ones. The handlers read the members below at the time of each request, so a test changes an
// answer by setting a member between calls. Some of them also record their requests in seen, which
// is how the tests check what was sent.
class NativeAccountTransportTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        // Comes first because everything after it reaches the server through demo().
        DemoPlatformTest::SetUp();
        stand("GET", "/profile/", [this](const DemoRequest &request) {
            seen.append(request);
            const QString tab = request.queryValue(QStringLiteral("tab")).value_or(QString());
            // With hops at 3, hop1 leads to hop2, hop2 to hop3 and hop3 to hop4; 4 is above the
            // limit, so hop4 gets the page. That makes hops the number of redirects met when
            // starting from hop1.
            if (tab.startsWith(QLatin1String("hop")) && tab.mid(3).toInt() <= hops)
                return DemoResponse::redirect(
                    QStringLiteral("/profile/?tab=hop%1").arg(tab.mid(3).toInt() + 1));
            // Pads the page to an exact size. The wrapper is 33 characters, so a request for
            // 8,388,608 gets 8,388,575 letters of filler. Everything is ASCII, so characters and
            // bytes agree. This page has no form and so offers no token.
            if (profileBytes) {
                const QString wrapper = QStringLiteral("<html><body><p></p></body></html>");
                DemoResponse padded
                    = DemoResponse::html(QStringLiteral("<html><body><p>%1</p></body></html>")
                                             .arg(QString(*profileBytes - wrapper.size(), 'x')));
                return padded;
            }
            return page(QStringLiteral("<h1>Profile</h1>"), profileToken);
        });
        // Recorded before answering, so seen holds the request even when the transport then
        // rejects the answer. postAnswer is looked up per request and may be replaced in the
        // middle of a test.
        stand("POST", "/profile/", [this](const DemoRequest &request) {
            seen.append(request);
            return postAnswer(request);
        });
        stand("POST", "/users-2/grant/save/", [this](const DemoRequest &request) {
            seen.append(request);
            return postAnswer(request);
        });
        // Not recorded in seen, so counts of seen leave this page out. The same goes for the
        // history, answers and media routes.
        stand("GET", "/users-2/qualifications/",
              [this](const DemoRequest &) { return page(qualificationLinks()); });
        // The answer links a document, which lets the upload test check that links in the reply to
        // an upload count as offered.
        stand("POST", "/users-2/qualification/save/", [this](const DemoRequest &request) {
            seen.append(request);
            return page(QStringLiteral("<div class='u2-qual__meta'>"
                                       "<a href='/media/q/uploaded.pdf'>scan</a></div>"));
        });
        // One address with two roles: action=download gives the CSV, anything else gives the
        // history page. A missing action is an empty optional and compares unequal, so it falls
        // through to the page. The mailto link puts a link that is no document among the offered
        // ones.
        stand("GET", "/website-user-history/", [](const DemoRequest &request) {
            if (request.queryValue(QStringLiteral("action")) == QStringLiteral("download")) {
                DemoResponse csv = DemoResponse::text(QStringLiteral("date,asset\n"));
                csv.setHeader("Content-Type", "text/csv; charset=utf-8");
                csv.setHeader("Content-Disposition", "attachment; filename=\"history.csv\"");
                return csv;
            }
            return page(QStringLiteral(
                "<a href='/asset-usage-history-answers/?pre_start_history_id=31'>Pre-start</a>"
                "<a href='mailto:fleet@example.com'>Write to us</a>"));
        });
        // Has a photo but no token form, since it is fetched as a document and not as a page to
        // post from.
        stand("GET", "/asset-usage-history-answers/", [](const DemoRequest &) {
            return DemoResponse::html(QStringLiteral(
                "<html><body><div class='question-body'><img src='/media/p/tyre.jpg'></div>"
                "</body></html>"));
        });
        // The wildcard sends every media path to media(), which picks its answer by file name.
        stand("GET", "/media/*", [this](const DemoRequest &request) { return media(request); });

        // The callbacks capture this and read the members when called, so changing current or
        // liveSession takes effect on the transport's next check without building a new one.
        transport = std::make_shared<NativeAccountTransport>(
            SavedTabsAccount {.origin = demo().origin(), .websiteUserId = kManagerId},
            kFirstSession, [this] { return current; }, [this] { return sessionValue(liveSession); },
            [this](QString previous, QString next) { return rotate(this, previous, next); });
    }

    void TearDown() override
    {
        // Qt's only sign of a reply the transport ended twice.
        EXPECT_EQ(warnings.warnings().filter(QStringLiteral("QNetworkReply")), QStringList());
        Router &router = demo().platform().router();
        for (const auto &[method, pattern, handler] : std::as_const(saved)) {
            if (handler)
                router.addAsync(method, pattern, handler);
            else
                router.add(method, pattern,
                           [](const DemoRequest &) { return DemoResponse::error(404); });
        }
    }

    // Stands in for a platform route for this test only.
    void stand(const QByteArray &method, const QString &pattern, Router::Handler handler)
    {
        Router &router = demo().platform().router();
        // The earlier handler has to be read before add() replaces it, as TearDown needs it to put
        // the route back.
        saved.append({method, pattern, router.handler(method, pattern)});
        router.add(method, pattern, std::move(handler));
    }

    // Plays the workspace being asked to take over a new session. It is a static coroutine with
    // the fixture as a parameter, because parameters are kept in the coroutine frame, while the
    // captures of a lambda live in the lambda object.
    static QCoro::Task<bool> rotate(NativeAccountTransportTest *test, QString previous,
                                    QString next)
    {
        // Both lists grow on every call, refused or not, so their lengths tell how often the
        // transport asked.
        test->rotations.append({previous, next});
        test->pendingWhileRotating.append(test->transport->rotationPending());
        // The live session moves only on acceptance. After a refusal it still equals the
        // transport's own session, so a later request can go ahead.
        if (test->acceptRotation)
            test->liveSession = next;
        co_return test->acceptRotation;
    }

    QUrl at(const QString &path) const { return demo().origin().resolved(QUrl(path)); }

    // The same demo server under the other name its certificate carries.
    QUrl elsewhere(const QString &path) const
    {
        QUrl url = at(path);
        // Port and path stay as they are, so the request reaches the same routes while the origin
        // differs.
        url.setHost(QStringLiteral("localhost"));
        return url;
    }

    // Links the documents the download tests ask for. Apart from gone.pdf, each name has a branch
    // in media(); gone.pdf has none and ends in the 404. A new name needs both a link here and a
    // branch there, since an address that was not offered is refused before it is fetched.
    QString qualificationLinks() const
    {
        QString links = QStringLiteral("<div class='u2-qual__meta'>");
        for (const char *name : {"licence.pdf", "to-static.pdf", "to-media.pdf", "away.pdf",
                                 "loop-1.pdf", "huge.pdf", "gone.pdf"})
            links += QStringLiteral("<a href='/media/q/%1'>%1</a>").arg(QLatin1String(name));
        return links + QStringLiteral("</div>");
    }

    // Answers by the last part of the path, so /media/q/licence.pdf is matched as licence.pdf. The
    // received cookie is echoed by some answers, which lets a test see from the downloaded bytes
    // whether the session was sent on the last hop.
    DemoResponse media(const DemoRequest &request)
    {
        const QString name = request.path.section(QLatin1Char('/'), -1);
        const QByteArray cookie = request.header("cookie");
        if (name == QLatin1String("licence.pdf")) {
            // The name parameter after the type is there to be dropped: the download test expects
            // the bare application/pdf.
            DemoResponse pdf = failureResponse(200, "application/pdf; name=x", "%PDF-1.4");
            // The name is in the percent-encoded UTF-8 form, where %C3%A9 stands for é, so
            // decoding gives résumé.pdf.
            pdf.setHeader("Content-Disposition",
                          "attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf");
            return pdf;
        }
        if (name == QLatin1String("to-static.pdf"))
            return DemoResponse::redirect(QStringLiteral("/static/q/licence.pdf"));
        if (name == QLatin1String("to-media.pdf"))
            return DemoResponse::redirect(QStringLiteral("/media/q/cookie.txt"));
        // First half of a round trip: this hop goes to localhost, and back.pdf then returns to the
        // platform's own origin at cookie.txt.
        if (name == QLatin1String("away.pdf"))
            return DemoResponse::redirect(
                elsewhere(QStringLiteral("/media/q/back.pdf")).toString());
        if (name == QLatin1String("back.pdf"))
            return DemoResponse::redirect(at(QStringLiteral("/media/q/cookie.txt")).toString());
        if (name.startsWith(QLatin1String("loop-")))
            return DemoResponse::redirect(
                QStringLiteral("/media/q/loop-%1.pdf").arg(name.mid(5).toInt() + 1));
        if (name == QLatin1String("huge.pdf")) {
            DemoResponse huge = failureResponse(200, "application/pdf", {});
            // The number is 50 times 1,048,576 plus one, and the test expects this document to be
            // refused as too large.
            huge.stream = DemoBodyStream {{QByteArray(1024, 'x')}, 0ms, 52'428'801};
            return huge;
        }
        // Without a cookie header the body is just "cookie=", the value the round trip test looks
        // for.
        if (name == QLatin1String("cookie.txt") || name == QLatin1String("tyre.jpg"))
            return failureResponse(200, "text/plain", "cookie=" + cookie);
        return DemoResponse::error(404);
    }

    // Waits up to 30 seconds for the page. A NativeAccountException passes straight through and
    // fails the test, so calls that should be refused go through failureOf instead.
    NativeAccountResponse load(const QString &path, NativeAccountFields query = {})
    {
        return awaitTask(transport->getHtml(path, std::move(query)), 30s);
    }

    // Posts a form and waits for the final answer, after any redirect the transport follows. The
    // transport must have loaded a page with a token first, or the post is refused.
    NativeAccountResponse post(const QString &path, NativeAccountFields fields)
    {
        return awaitTask(transport->postForm(path, std::move(fields)), 30s);
    }

    // Reads the profile as My account does on opening, and its documents.
    void open()
    {
        load(QStringLiteral("/profile/"));
        // Without this step the transport refuses even the account's own history file, as the
        // download test shows. The qualifications page is loaded afterwards so that its links
        // become offered documents.
        transport->markOwnProfileVerified();
        load(QStringLiteral("/users-2/qualifications/"),
             {{QStringLiteral("user_id"), QString::number(kManagerId)}});
    }

    // Waits for a task that must fail and hands back its exception for checking. If the task
    // succeeds, the test is marked as failed and an empty exception is returned, so the caller's
    // remaining checks still run. Exceptions of other types are not caught.
    template<typename T> static NativeAccountException failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task), 30s);
        } catch (const NativeAccountException &error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return NativeAccountException(QString());
    }

    QtWarningRecorder warnings;
    std::shared_ptr<NativeAccountTransport> transport;
    // What the session reader reports. Another value means someone else signed in; nullopt means
    // there is no session left.
    std::optional<QString> liveSession = kFirstSession;
    // Whether the account screen is still the one the transport was made for.
    bool current = true;
    // The answer rotate() gives when it is offered a new session.
    bool acceptRotation = true;
    // Each offered change as previous and next session, in the order asked.
    QList<QPair<QString, QString>> rotations;
    // Whether the workspace is told a rotation may be under way.
    QList<bool> pendingWhileRotating;
    // Requests to the recording routes in arrival order. A followed redirect adds an entry of its
    // own.
    QList<DemoRequest> seen;
    int hops = 0;
    // The token in the profile page's form, or nullopt for a page without one.
    std::optional<QString> profileToken = kDemoSessionToken;
    // When set, the padded page is served and profileToken has no effect.
    std::optional<qsizetype> profileBytes;
    // By default a post succeeds the way the profile form does, with a redirect to a tab of the
    // profile.
    std::function<DemoResponse(const DemoRequest &)> postAnswer = [](const DemoRequest &) {
        return DemoResponse::redirect(QStringLiteral("/profile/?tab=security"));
    };

private:
    // Method, pattern and earlier handler of each replaced route, kept until TearDown.
    QList<std::tuple<QByteArray, QString, Router::AsyncHandler>> saved;
};

// Follows one read and one save through the recorded requests: seen[0] is the page, seen[1] the
// form and seen[2] the page the form redirected to.
TEST_F(NativeAccountTransportTest, pagesAndFormsCarryTheSessionAndTokenAndFollowTheProfileTab)
{
    const NativeAccountResponse profile
        = load(QStringLiteral("/profile/"), {{QStringLiteral("tab"), QStringLiteral("security")}});
    EXPECT_EQ(profile.statusCode, 200);
    EXPECT_EQ(profile.uri, at(QStringLiteral("/profile/?tab=security")));
    EXPECT_TRUE(profile.header("content-type").startsWith("text/html"));
    ASSERT_TRUE(profile.document);
    EXPECT_FALSE(profile.document->querySelector(u"h1").isNull());
    EXPECT_EQ(transport->csrfToken(), kDemoSessionToken);
    ASSERT_EQ(seen.size(), 1);
    // The first read carries the session alone, as no token is known yet.
    EXPECT_EQ(seen[0].header("cookie"), "sessionid=" + kFirstSession.toLatin1());
    EXPECT_EQ(seen[0].header("accept"), "text/html, application/json");
    EXPECT_EQ(seen[0].header("cache-control"), "no-store");
    // The referer is the plain profile address, without the tab from the query.
    EXPECT_EQ(seen[0].header("referer"), at(QStringLiteral("/profile/")).toEncoded());

    // The value holds a letter outside ASCII and an ampersand. Unescaped, the ampersand would end
    // the field early, so reading the same text back shows that the form is encoded properly.
    const NativeAccountResponse saved = post(
        QStringLiteral("/profile/"), {{QStringLiteral("first_name"), QStringLiteral("Zoë & co")}});
    EXPECT_EQ(saved.uri, at(QStringLiteral("/profile/?tab=security")));
    ASSERT_EQ(seen.size(), 3);
    // A reference into the list, valid as long as no further request is recorded while it is in
    // use.
    const DemoRequest &form = seen[1];
    EXPECT_EQ(form.method, "POST");
    EXPECT_EQ(form.contentType(), "application/x-www-form-urlencoded");
    // Once a token is known, a post sends it three ways: as a cookie, as a header and as a form
    // field.
    EXPECT_EQ(form.header("cookie"),
              "sessionid=" + kFirstSession.toLatin1()
                  + "; csrftoken=" + kDemoSessionToken.toLatin1());
    EXPECT_EQ(form.header("x-csrftoken"), kDemoSessionToken.toLatin1());
    EXPECT_EQ(form.formValue(QStringLiteral("csrfmiddlewaretoken")), kDemoSessionToken);
    EXPECT_EQ(form.formValue(QStringLiteral("first_name")), QStringLiteral("Zoë & co"));
    EXPECT_EQ(seen[2].method, "GET");
    // The token header belongs to the post and is not carried over to the page fetched after the
    // redirect.
    EXPECT_EQ(seen[2].header("x-csrftoken"), "");
}

TEST_F(NativeAccountTransportTest, redirectsStayOnOwnProfileTabsForThreeHops)
{
    // Three redirects are followed, ending on hop4. With hops at 4 the same start meets a fourth
    // redirect, and the whole read fails.
    hops = 3;
    EXPECT_EQ(
        load(QStringLiteral("/profile/"), {{QStringLiteral("tab"), QStringLiteral("hop1")}}).uri,
        at(QStringLiteral("/profile/?tab=hop4")));
    hops = 4;
    const NativeAccountException deep = failureOf(transport->getHtml(
        QStringLiteral("/profile/"), {{QStringLiteral("tab"), QStringLiteral("hop1")}}));
    EXPECT_EQ(deep.message(), "Your account session needs to be reopened.");
    EXPECT_TRUE(deep.sessionExpired());

    // Three ways to leave the allowed targets: a query other than a tab, the right path on another
    // host, and another path on the right host. The posts can go out because the first load left a
    // token behind.
    for (const QString &target :
         {QStringLiteral("/profile/?next=/users-2/"),
          elsewhere(QStringLiteral("/profile/")).toString(), QStringLiteral("/login/")}) {
        // The target is captured by value, as the handler is kept beyond this statement and called
        // later from the server.
        postAnswer = [target](const DemoRequest &) { return DemoResponse::redirect(target); };
        EXPECT_EQ(failureOf(transport->postForm(QStringLiteral("/profile/"), {})).message(),
                  "Your account session needs to be reopened.")
            << target.toStdString();
    }
}

// The confirmation page would lead on to the sign-in page, where a followed redirect would fail.
// So the transport must stop at the redirect and return it as the result.
TEST_F(NativeAccountTransportTest, aDeletionEndsAtItsConfirmationUnfetched)
{
    load(QStringLiteral("/profile/"));
    stand("POST", "/account/delete/", [](const DemoRequest &) {
        return DemoResponse::redirect(QStringLiteral("/account-deleted/"));
    });
    // Records its visits so that an empty seen proves the confirmation was not requested. The
    // delete route itself does not record, which keeps its post out of that check.
    stand("GET", "/account-deleted/", [this](const DemoRequest &request) {
        seen.append(request);
        return DemoResponse::redirect(QStringLiteral("/login/"));
    });
    // Drops the profile load, which was needed for the token.
    seen.clear();
    const NativeAccountResponse deleted
        = post(QStringLiteral("/account/delete/"),
               {{QStringLiteral("confirm"), QStringLiteral("DELETE")}});
    // The answer is the redirect itself, and its address is the redirect's target rather than the
    // address posted to.
    EXPECT_EQ(deleted.statusCode, 302);
    EXPECT_EQ(deleted.uri, at(QStringLiteral("/account-deleted/")));
    EXPECT_TRUE(seen.isEmpty());
}

// The server offers a new session cookie on every post here. The three posts show the conditions
// one by one: the wrong form, the right form with the workspace refusing, and the right form with
// it agreeing.
TEST_F(NativeAccountTransportTest, aPasswordChangeMayRotateTheSessionAndNothingElse)
{
    load(QStringLiteral("/profile/"));
    postAnswer = [](const DemoRequest &) {
        DemoResponse moved = DemoResponse::redirect(QStringLiteral("/profile/?tab=security"));
        moved.setCookie("sessionid", kRotatedSession.toLatin1());
        return moved;
    };
    const QString refused
        = QStringLiteral("Reopen My account to continue with your updated sign-in.");
    EXPECT_EQ(failureOf(transport->postForm(QStringLiteral("/profile/"),
                                            {{QStringLiteral("first_name"), QStringLiteral("A")}}))
                  .message(),
              refused);
    // For a form that does not change the password, the workspace is not even asked.
    EXPECT_TRUE(rotations.isEmpty());

    acceptRotation = false;
    EXPECT_EQ(
        failureOf(transport->postForm(QStringLiteral("/profile/"),
                                      {{QStringLiteral("change_password"), QStringLiteral("1")}}))
            .message(),
        refused);
    // After a refusal the transport keeps its old session, so the next post still matches
    // liveSession.
    EXPECT_EQ(transport->session(), kFirstSession);

    acceptRotation = true;
    seen.clear();
    const NativeAccountResponse changed = post(
        QStringLiteral("/profile/"), {{QStringLiteral("change_password"), QStringLiteral("1")}});
    EXPECT_EQ(changed.uri, at(QStringLiteral("/profile/?tab=security")));
    EXPECT_EQ(rotations.last(), qMakePair(kFirstSession, kRotatedSession));
    EXPECT_EQ(transport->session(), kRotatedSession);
    // The post and the page after its redirect. The second already carries the new session, so the
    // change is complete before the redirect is followed.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].header("cookie").startsWith("sessionid=" + kRotatedSession.toLatin1()));
    // One entry for the refused change and one for the accepted one. The flag is up while the
    // workspace decides and down again once the post has finished.
    EXPECT_EQ(pendingWhileRotating, QList<bool>({true, true}));
    EXPECT_FALSE(transport->rotationPending());
}

// Each case pairs a server answer with the sentence, the expiry flag and the error code it must
// become.
TEST_F(NativeAccountTransportTest, refusalsBecomeSentencesWithTheirStatus)
{
    load(QStringLiteral("/profile/"));
    struct Case
    {
        DemoResponse answer;
        QString message;
        bool sessionExpired;
        std::optional<QString> code;
    };
    // Shared by a 401 and by a 403 whose HTML page reports a failed CSRF check. A 403 with a JSON
    // error is a matter of permission and leaves the session valid.
    const QString expired = QStringLiteral("Your account session has expired. Reopen My account.");
    const QString generic
        = QStringLiteral("That account change could not be completed. Try again.");
    // A code without a sentence of its own, such as scope_locked, gets the general sentence but is
    // still reported through errorCode(). HTML answers have no code at all.
    const QList<Case> cases {
        {failureResponse(401, "text/html", "<p>Sign in</p>"), expired, true, std::nullopt},
        {failureResponse(403, "text/html", "<h1>CSRF verification failed.</h1>"), expired, true,
         std::nullopt},
        {failureResponse(403, "application/json", R"({"error": "denied_grant"})"),
         "You no longer have permission to make this change.", false, "denied_grant"},
        {failureResponse(400, "application/json", R"({"error": "duplicate_grant"})"),
         "A permission already exists for this scope. Edit it instead.", false, "duplicate_grant"},
        {failureResponse(400, "application/json", R"({"error": "scope_locked"})"), generic, false,
         "scope_locked"},
        {failureResponse(500, "text/html", "<h1>Server Error</h1>"), generic, false, std::nullopt},
    };
    for (const Case &c : cases) {
        // The answer is copied into the handler, so it does not depend on the loop variable.
        postAnswer = [answer = c.answer](const DemoRequest &) { return answer; };
        const NativeAccountException failed = failureOf(
            transport->postForm(QStringLiteral("/users-2/grant/save/"),
                                {{QStringLiteral("user_id"), QString::number(kManagerId)}}));
        EXPECT_EQ(failed.message(), c.message);
        EXPECT_EQ(failed.statusCode(), c.answer.status);
        EXPECT_EQ(failed.sessionExpired(), c.sessionExpired);
        EXPECT_EQ(failed.errorCode(), c.code);
    }
}

TEST_F(NativeAccountTransportTest, aPageMayBeEightMebibytesAndCarryOnlyAWellFormedToken)
{
    // 8 times 1,048,576 is 8,388,608, which is still accepted. One byte more is refused.
    profileBytes = 8'388'608;
    EXPECT_EQ(load(QStringLiteral("/profile/")).body.size(), 8'388'608);
    profileBytes = 8'388'609;
    EXPECT_EQ(failureOf(transport->getHtml(QStringLiteral("/profile/"))).message(),
              "This account response is too large. Try again.");

    // The padded pages had no form, so the transport has no token yet and must refuse to post.
    profileBytes.reset();
    EXPECT_EQ(failureOf(transport->postForm(QStringLiteral("/profile/"), {})).message(),
              "Reopen My account before saving changes.");
    // A malformed token fails the load itself, and the check below shows that it was not kept.
    profileToken = QStringLiteral("short");
    EXPECT_EQ(failureOf(transport->getHtml(QStringLiteral("/profile/"))).message(),
              "The account security token is missing. Reopen My account.");
    EXPECT_EQ(transport->csrfToken(), std::nullopt);
}

// Goes through the ways an account can stop being the right one: before the request, during it,
// and when the transport is closed.
TEST_F(NativeAccountTransportTest, nothingIsReadOnceTheAccountScreenOrSessionChanged)
{
    const QString changed = QStringLiteral("Your account changed. Reopen My account.");
    // Differs from the session the transport was made with. The empty seen below shows that this
    // is checked before anything is sent.
    liveSession = QStringLiteral("someoneElse00001");
    EXPECT_EQ(failureOf(transport->getHtml(QStringLiteral("/profile/"))).message(), changed);
    EXPECT_TRUE(seen.isEmpty());
    liveSession = kFirstSession;
    current = false;
    EXPECT_TRUE(failureOf(transport->getHtml(QStringLiteral("/profile/"))).sessionExpired());
    current = true;
    // Earlier refusals are not final: once both conditions hold again, the same transport loads
    // pages as before.
    load(QStringLiteral("/profile/"));

    // The session goes while the page is on its way: the answer is dropped.
    QCoro::Task<NativeAccountResponse> late = transport->getHtml(QStringLiteral("/profile/"));
    // The task is not waited on until failureOf, so the session goes after the call has begun and
    // before its answer is handled.
    liveSession.reset();
    EXPECT_EQ(failureOf(std::move(late)).message(), changed);

    // Closing cuts a page on its way: the screen went, not the connection.
    liveSession = kFirstSession;
    // Makes hop1 redirect, so the read needs a second request and cannot be finished by a single
    // answer.
    hops = 1;
    QCoro::Task<NativeAccountResponse> cut = transport->getHtml(
        QStringLiteral("/profile/"), {{QStringLiteral("tab"), QStringLiteral("hop1")}});
    transport->close();
    EXPECT_EQ(failureOf(std::move(cut)).message(), changed);
    // Closing is final: the session and the screen are both in order here, yet the transport still
    // refuses.
    EXPECT_EQ(failureOf(transport->getHtml(QStringLiteral("/profile/"))).message(), changed);
}

// Reads the raw multipart body to check the part names, the file name and where the token travels.
TEST_F(NativeAccountTransportTest, aQualificationDocumentIsUploadedWithTheTokenHeaderOnly)
{
    load(QStringLiteral("/profile/"));
    // The first value does not reach the request as a name: the body checked below calls the part
    // qualification_file.
    const NativeAccountFile file {"ignored", QStringLiteral("licence.pdf"), "%PDF-1.4 scan"};
    awaitTask(transport->multipart(QStringLiteral("/users-2/qualification/save/"),
                                   {{QStringLiteral("user_id"), QString::number(kManagerId)}},
                                   {file}),
              30s);
    ASSERT_EQ(seen.size(), 2);
    const DemoRequest &upload = seen[1];
    EXPECT_EQ(upload.contentType(), "multipart/form-data");
    EXPECT_EQ(upload.header("x-csrftoken"), kDemoSessionToken.toLatin1());
    // In a multipart body an empty line separates a part's headers from its value, so this matches
    // the whole user_id field.
    EXPECT_TRUE(upload.body.contains("name=\"user_id\"\r\n\r\n101\r\n"));
    EXPECT_TRUE(upload.body.contains("name=\"qualification_file\"; filename=\"licence.pdf\""));
    EXPECT_TRUE(upload.body.contains("%PDF-1.4 scan"));
    // Unlike a plain form, an upload has the token in its header and not among its fields.
    EXPECT_FALSE(upload.body.contains("csrfmiddlewaretoken"));
    // The link in the reply is offered at once, without reloading the qualifications page.
    EXPECT_TRUE(transport->offeredMedia().contains(at(QStringLiteral("/media/q/uploaded.pdf"))));

    // The same file twice: exactly one document is expected per upload, whatever the sizes.
    EXPECT_EQ(
        failureOf(transport->multipart(QStringLiteral("/users-2/qualification/save/"),
                                       {{QStringLiteral("user_id"), QString::number(kManagerId)}},
                                       {file, file}))
            .message(),
        "Choose one qualification document smaller than 25 MB.");
}

// Moves from refused to allowed addresses. What may be downloaded depends on the verified profile
// and on the links in the pages read so far.
TEST_F(NativeAccountTransportTest, onlyTheOwnHistoryAndOfferedDocumentsAreDownloaded)
{
    const QString refused
        = QStringLiteral("That account document is not available. Reopen its section.");
    const QUrl history
        = at(QStringLiteral("/website-user-history/?website_user_id=101&action=download"));
    load(QStringLiteral("/profile/"));
    // Loading the profile is not enough; it must also have been marked as verified, which open()
    // does next.
    EXPECT_EQ(failureOf(transport->download(history)).message(), refused);

    open();
    const NativeAccountDownload csv = awaitTask(transport->download(history), 30s);
    EXPECT_EQ(csv.fileName, "history.csv");
    // The charset parameter of the header is left out of the reported type.
    EXPECT_EQ(csv.contentType, "text/csv");
    EXPECT_EQ(csv.bytes, "date,asset\n");
    // One more query parameter on an otherwise valid history address is enough for a refusal.
    EXPECT_EQ(failureOf(transport->download(at(QStringLiteral(
                            "/website-user-history/?website_user_id=101&action=download&page=2"))))
                  .message(),
              refused);
    EXPECT_EQ(
        failureOf(transport->download(at(QStringLiteral("/media/q/not-offered.pdf")))).message(),
        refused);

    // A relative address is accepted and resolved against the platform, as the full address
    // checked below shows.
    const NativeAccountDownload pdf
        = awaitTask(transport->download(QUrl(QStringLiteral("/media/q/licence.pdf"))), 30s);
    EXPECT_EQ(pdf.fileName, QString::fromUtf8("résumé.pdf"));
    EXPECT_EQ(pdf.contentType, "application/pdf");
    EXPECT_EQ(pdf.bytes, "%PDF-1.4");
    EXPECT_EQ(pdf.uri, at(QStringLiteral("/media/q/licence.pdf")));

    // A history page offers its pre-start answers, and those their photos.
    load(QStringLiteral("/website-user-history/"),
         {{QStringLiteral("website_user_id"), QString::number(kManagerId)}});
    // Offers build on each other: the history page offers this answers page, and reading that
    // offers the photo fetched next. Without this download the photo would be refused.
    const NativeAccountDownload answers
        = awaitTask(transport->download(at(
                        QStringLiteral("/asset-usage-history-answers/?pre_start_history_id=31"))),
                    30s);
    EXPECT_EQ(answers.contentType, "text/html");
    // The photo's body is the cookie the server received, so this also shows that documents on the
    // platform are fetched with the session.
    EXPECT_EQ(awaitTask(transport->download(at(QStringLiteral("/media/p/tyre.jpg"))), 30s).bytes,
              "cookie=sessionid=" + kFirstSession.toLatin1());
}

// Covers redirects within the platform, out of it and back, to a forbidden path and without end,
// then an oversized and a missing document.
TEST_F(NativeAccountTransportTest, documentRedirectsKeepTheCookieOnThePlatformAndCapTheSize)
{
    open();
    const auto fetched = [this](const char *name) {
        return awaitTask(transport->download(at(QStringLiteral("/media/q/") + QLatin1String(name))),
                         30s);
    };
    const auto failed = [this](const char *name) {
        return failureOf(
            transport->download(at(QStringLiteral("/media/q/") + QLatin1String(name))));
    };
    EXPECT_EQ(fetched("to-media.pdf").bytes, "cookie=sessionid=" + kFirstSession.toLatin1());
    // Off the platform and back again: the session stays behind.
    const NativeAccountDownload away = fetched("away.pdf");
    // The last hop is on the platform again, yet no cookie was sent. Leaving the origin once drops
    // the session for the rest of the fetch.
    EXPECT_EQ(away.bytes, "cookie=");
    // Both the address and the file name come from the final hop and not from away.pdf. The answer
    // names no file, so the name is the last part of the path.
    EXPECT_EQ(away.uri, at(QStringLiteral("/media/q/cookie.txt")));
    EXPECT_EQ(away.fileName, "cookie.txt");

    // Staying on the same host is not enough: a redirect from /media/ to /static/ is refused.
    EXPECT_EQ(failed("to-static.pdf").message(), "The document could not be opened securely.");
    // The loop- names redirect to loop- names and never reach a document, so the transport's own
    // limit has to end the fetch.
    EXPECT_EQ(failed("loop-1.pdf").message(), "The document redirected too many times. Try again.");
    EXPECT_EQ(failed("huge.pdf").message(), "This document is too large to open in the app.");
    const NativeAccountException gone = failed("gone.pdf");
    EXPECT_EQ(gone.message(), "The document is unavailable. Refresh its account section.");
    EXPECT_EQ(gone.statusCode(), 404);
}

} // namespace

namespace {

// Needs no server, because the constructor checks its arguments before any request is made.
TEST(NativeAccountTransportSetUp, needsAVerifiedAccountAndASession)
{
    // Returns the constructor's complaint, or an empty string when it accepts the arguments. The
    // transport is a temporary that is gone at the end of its statement.
    const auto make = [](QString origin, qint64 id, QString session) {
        try {
            NativeAccountTransport(
                SavedTabsAccount {.origin = QUrl(origin), .websiteUserId = id}, session,
                [] { return true; }, [] { return sessionValue(QStringLiteral("s")); }, {});
        } catch (const std::invalid_argument &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    const QString refused = QStringLiteral("A verified account and session are required.");
    // The accepted case, from which each case below differs in one point: no session, no user id,
    // plain http, and a user name in the address.
    EXPECT_EQ(make("https://fleet.example", 7, "s"), QString());
    EXPECT_EQ(make("https://fleet.example", 7, ""), refused);
    EXPECT_EQ(make("https://fleet.example", 0, "s"), refused);
    EXPECT_EQ(make("http://fleet.example", 7, "s"), refused);
    EXPECT_EQ(make("https://me@fleet.example", 7, "s"), refused);
}

} // namespace
