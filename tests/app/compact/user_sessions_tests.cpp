/*
 * Follows a user-switch link from the address check to a separate web session. Plain rules are
 * tested on their own: which links name a user, which accent a user gets, which ticket replies
 * pass. PlatformWebSessionService then runs against the demo platform, with and without a host
 * answering its method channel, while counters show how far each attempt got. WebviewShellState
 * adds the question to the user, the failure message and the release of a session that comes too
 * late. Counters are shared pointers because coroutines hold them too. The asset settings address
 * check stands apart.
 */
#include "app/auth/auth_gate.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/boot/asset_settings_url.h"
#include "app/config/config.h"
#include "app/webview/platform_web_session_service.h"
#include "app/webview/web_session_exception.h"
#include "app/webview/web_session_ticket.h"
#include "app/workspace/webview_shell_state.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "tools/demo_platform/routes/compact_routes.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <QNetworkCookie>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

CorvessenConfig config()
{
    return CorvessenConfig::fromBuild();
}

QUrl platformUrl(const QString &pathAndQuery)
{
    return QUrl(config().platformOrigin() + pathAndQuery);
}

// Turns the outcome into text that can be compared. A task that succeeds gives the marker "(no
// failure)", so a session that opens unexpectedly fails the comparison, and exceptions of other
// types pass through to the test.
QString failureOf(QCoro::Task<WebSessionLaunch> task)
{
    try {
        awaitTask(std::move(task), 20s);
    } catch (const WebSessionException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

QCoro::Task<bool> answerAfter(bool answer, std::chrono::milliseconds delay,
                              std::shared_ptr<int> calls)
{
    // Counted before the first suspension. A QCoro task starts running when it is called, so a
    // test can read the count straight after the question is put, without running the event loop.
    ++*calls;
    co_await QCoro::sleepFor(delay);
    co_return answer;
}

// Takes the session by value so that it lives in the coroutine's own frame. The count shows
// whether the service got as far as asking for credentials.
QCoro::Task<std::optional<WebviewCredentials>> credentialsOf(DemoState::Session session,
                                                             std::shared_ptr<int> reads)
{
    ++*reads;
    co_return WebviewCredentials {.sessionId = session.key, .csrfToken = session.csrfToken};
}

// Claims profile isolation and answers true to each other method, which is enough for the service
// to go through with a session.
QCoro::Task<QVariant> isolatingHost(MethodCall call)
{
    QVariantMap capabilities;
    capabilities.insert(QStringLiteral("profileIsolation"), true);
    if (call.method == u"getCapabilities")
        co_return capabilities;
    co_return true;
}

// An isolating host that takes its time over the capabilities and notes
// the sessions it is told to drop.
QCoro::Task<QVariant> slowIsolatingHost(MethodCall call, std::shared_ptr<QStringList> calls,
                                        std::shared_ptr<QStringList> released)
{
    // Noted before the delay, so a test waiting for getCapabilities can act while the answer is
    // still 300 ms away.
    calls->append(call.method);
    if (call.method == u"getCapabilities")
        co_await QCoro::sleepFor(300ms);
    // The arguments are read here because the call is moved away in the next step.
    if (call.method == u"releaseSession")
        released->append(call.arguments.toMap().value(QStringLiteral("sessionId")).toString());
    QCoro::Task<QVariant> answering = isolatingHost(std::move(call));
    const QVariant answer = co_await std::move(answering);
    co_return answer;
}

} // namespace

TEST(IsolatedSessionRulesTest, onlyAPlatformSwitchLinkWithOneWellFormedUserIdOpensAUser)
{
    const QString path = QStringLiteral("/super_user_switch_login/");
    // The id must appear once and in its plain decimal form. "042" would parse as 42 but is
    // refused, two ids are refused and not settled by the first, and the twenty-digit number is
    // beyond qint64, whose largest value is 9223372036854775807. The path counts too: without its
    // closing slash the link names no user.
    const std::vector<std::pair<QUrl, std::optional<qint64>>> cases {
        {platformUrl(path + "?website_user_id=42"), 42},
        {platformUrl(path + "?next=/&website_user_id=7"), 7},
        {QUrl("https://elsewhere.example" + path + "?website_user_id=42"), std::nullopt},
        {platformUrl("/super_user_switch_login?website_user_id=42"), std::nullopt},
        {platformUrl(path + "?website_user_id=42&website_user_id=43"), std::nullopt},
        {platformUrl(path + "?website_user_id=042"), std::nullopt},
        {platformUrl(path + "?website_user_id=0"), std::nullopt},
        {platformUrl(path + "?website_user_id=-1"), std::nullopt},
        {platformUrl(path + "?website_user_id=4x"), std::nullopt},
        {platformUrl(path + "?website_user_id=99999999999999999999"), std::nullopt},
        {platformUrl(path), std::nullopt},
    };
    for (const auto &[url, id] : cases)
        EXPECT_EQ(isolatedSwitchUserId(config(), url), id) << url.toString().toStdString();
    // The same address gave 42 in the table above; the user name in front of the host is all that
    // makes it fail.
    QUrl withUser = platformUrl(path + "?website_user_id=42");
    withUser.setUserInfo("someone");
    EXPECT_EQ(isolatedSwitchUserId(config(), withUser), std::nullopt);
}

TEST(IsolatedSessionRulesTest, usersGetSixFixedColoursThenHuesAroundTheWheel)
{
    PlatformWebSessionService service(config());
    const QList<QRgb> fixed {0xFFE67E22, 0xFF9B59B6, 0xFF00897B,
                             0xFFD64D79, 0xFF6C8E23, 0xFF795548};
    // Colours go by the order in which users first appear, not by the id itself: users 100 to 105
    // take the six fixed ones in turn.
    for (int i = 0; i < fixed.size(); ++i)
        EXPECT_EQ(service._accentFor(100 + i).rgba(), fixed[i]) << i;
    // User 200 is the seventh to appear and so the first with a computed colour. Qt gives the hue
    // as a fraction of the wheel, hence the factor of 360.
    const QColor seventh = service._accentFor(200);
    EXPECT_NEAR(seventh.hslHueF() * 360, 105.048, 0.5);
    EXPECT_NEAR(seventh.hslSaturationF(), 0.62, 0.01);
    EXPECT_NEAR(seventh.lightnessF(), 0.48, 0.01);
    // A user seen before keeps the first colour given; asking again does not use up another.
    EXPECT_EQ(service._accentFor(100).rgba(), fixed[0]);
}

TEST(IsolatedSessionRulesTest, ticketRepliesAreCheckedWhole)
{
    const QByteArray ticket(40, 'a');
    // Varies only the ticket and the target, with the exchange path fixed at the accepted one, so
    // each refusal built with it comes from the part that was changed.
    const auto reply = [&](const QByteArray &ticketText, const QByteArray &target) {
        return "{\"ticket\":\"" + ticketText
            + "\",\"exchange_path\":\"/app-isolated-session/exchange/\",\"target\":" + target + "}";
    };
    const QString invalid = "The platform returned an invalid user session response.";
    const QString unconfirmed = "The platform did not confirm the requested user session.";
    // Two messages divide the failures. A body that is not a JSON object is invalid; an object
    // with any part wrong is unconfirmed. The user id must be the number 42, so the string "42"
    // fails as 43 does. Tickets of 31 and 257 characters fail where 40 pass, and so does one with
    // a plus sign. A name may not be a number.
    const std::vector<std::pair<QByteArray, QString>> cases {
        {reply(ticket, "{\"website_user_id\":42,\"name\":\"Dana\"}"), QString()},
        {reply(ticket, "{\"website_user_id\":\"42\"}"), unconfirmed},
        {reply(ticket, "{\"website_user_id\":43}"), unconfirmed},
        {reply(QByteArray(31, 'a'), "{\"website_user_id\":42}"), unconfirmed},
        {reply(QByteArray(40, 'a') + "+", "{\"website_user_id\":42}"), unconfirmed},
        {reply(QByteArray(257, 'a'), "{\"website_user_id\":42}"), unconfirmed},
        {reply(ticket, "{\"website_user_id\":42,\"name\":7}"), unconfirmed},
        {reply(ticket, "[]"), unconfirmed},
        {"{\"ticket\":\"" + ticket + "\",\"exchange_path\":\"/elsewhere/\",\"target\":{}}",
         unconfirmed},
        {"[1]", invalid},
        {"not json", invalid},
    };
    for (const auto &[body, failure] : cases) {
        QString message;
        try {
            // The last argument is the user that was asked for, against which the reply's target
            // is checked. The expectations below run only when nothing is thrown; a bad reply that
            // gets through leaves the message empty and fails the final comparison.
            const WebSessionTicket read = WebSessionTicket::fromReply(body, "application/json", 42);
            EXPECT_EQ(read.ticket, QString::fromLatin1(ticket));
            EXPECT_EQ(read.name, "Dana");
        } catch (const WebSessionException &error) {
            message = error.message();
        }
        EXPECT_EQ(message, failure) << body.toStdString();
    }
    // The byte e9 is é in Latin-1 but is not valid UTF-8 in this place, so the name comes out
    // right only if the charset of the content type is followed.
    const QByteArray latin1 = reply(ticket, "{\"website_user_id\":42,\"name\":\"Ren\xe9\"}");
    EXPECT_EQ(WebSessionTicket::fromReply(latin1, "application/json; charset=iso-8859-1", 42).name,
              QStringLiteral("René"));
}

// Gives these tests a suite of their own on top of the demo platform that demo() returns.
class IsolatedSessionTest : public DemoPlatformTest
{
};

// This host keeps no cookie store per user: the request ends before any
// ticket is asked for, and says so.
TEST_F(IsolatedSessionTest, onThisHostEveryAttemptEndsWithoutAskingThePlatform)
{
    const auto reads = std::make_shared<int>(0);
    const DemoState::Session session = demo().signIn(DemoPlatformFixture::kDemoAdminId);
    PlatformWebSessionService service(config(),
                                      [session, reads] { return credentialsOf(session, reads); });
    EXPECT_EQ(failureOf(service.createSession(42)),
              "This build does not support isolated user sessions.");
    // User 0 gets a different message on the same host, so the id is checked before the host's
    // abilities.
    EXPECT_EQ(failureOf(service.createSession(0)), "This user session cannot be opened.");
    // Neither the credentials nor the platform was touched by the two attempts.
    EXPECT_EQ(*reads, 0);
    EXPECT_EQ(demo().state().feature<DemoIsolatedSessionKnobs>().requests, 0);
    EXPECT_NO_THROW(awaitTask(service.release(WebSessionProfile {.id = "isolated-1"})));
}

TEST_F(IsolatedSessionTest, theWorkspaceAsksOnceThenReportsWhyNoSessionOpened)
{
    WebviewShellOptions options;
    options.config = config();
    WebviewShellState state(std::move(options));
    // The last link below leaves a question open for 100 ms when the test ends. The coroutine's
    // share keeps the counter alive until then.
    const auto asked = std::make_shared<int>(0);
    state.setUserSessionAsk(
        [asked](const CVConfirmation &) { return answerAfter(true, 100ms, asked); });
    QStringList messages;
    QObject::connect(&state, &WebviewShellState::workspaceMessageFor,
                     [&](const QString &text, int milliseconds) {
                         messages.append(text);
                         EXPECT_EQ(milliseconds, 8000);
                     });

    const QUrl link = platformUrl("/super_user_switch_login/?website_user_id=42");
    state.openTab(link);
    // The first question is still waiting for its answer, so the same link must not put a second
    // one.
    state.openTab(link);
    // "042" does not name a user, so this link asks nothing, and the tab count below shows that it
    // opens no tab either.
    state.openTab(platformUrl("/super_user_switch_login/?website_user_id=042"));
    EXPECT_EQ(*asked, 1);
    ASSERT_TRUE(awaitCondition([&] { return !messages.isEmpty(); }, 10s));
    // One message in all: the workspace's own opening words followed by the service's reason.
    EXPECT_EQ(messages,
              QStringList {"Could not open an isolated user session. This build does "
                           "not support isolated user sessions."});
    EXPECT_EQ(state.openTabCount(), 1);
    EXPECT_EQ(demo().state().feature<DemoIsolatedSessionKnobs>().requests, 0);

    state.openTab(link);
    EXPECT_EQ(*asked, 2) << "a finished request does not hold the user back";
}

TEST_F(IsolatedSessionTest, aDeclinedQuestionOpensNothing)
{
    WebviewShellOptions options;
    options.config = config();
    WebviewShellState state(std::move(options));
    const auto asked = std::make_shared<int>(0);
    // Stays empty until the question is put, which lets the test tell "not asked" from a question
    // with empty texts.
    std::optional<CVConfirmation> question;
    state.setUserSessionAsk([asked, &question](const CVConfirmation &put) {
        question = put;
        return answerAfter(false, 1ms, asked);
    });
    QStringList messages;
    QObject::connect(&state, &WebviewShellState::workspaceMessageFor,
                     [&](const QString &text, int) { messages.append(text); });
    const QUrl link = platformUrl("/super_user_switch_login/?website_user_id=42");
    state.openTab(link);
    // Checked without waiting: the question has to be put during openTab itself.
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, "Open isolated user session?");
    EXPECT_EQ(question->confirmLabel, "Open user tab");
    EXPECT_EQ(question->message,
              "Open website user #42 in a separate web session? Your existing sessions will "
              "stay signed in. This user will only use web tabs.");
    // Once the answer is in, the same link asks again.
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Tried again on each round of the wait. While the first request is unfinished the
            // link is ignored; the first try after that raises the count to 2 and ends the wait.
            state.openTab(link);
            return *asked == 2;
        },
        5s));
    // Declining is not a failure, so nothing is reported.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(state.openTabCount(), 1);
}

// With a host that keeps a cookie store per user, the platform's ticket
// becomes the new session's first request.
TEST_F(IsolatedSessionTest, withAnIsolatingHostThePlatformsTicketOpensTheUser)
{
    UiEngine engine;
    MethodChannel host {PlatformWebSessionService::kChannel, MethodChannel::Side::Host, &engine};
    host.setMethodCallHandler(isolatingHost);
    const auto reads = std::make_shared<int>(0);
    const DemoState::Session admin = demo().signIn(DemoPlatformFixture::kDemoAdminId);
    PlatformWebSessionService service(config(),
                                      [admin, reads] { return credentialsOf(admin, reads); });

    const WebSessionLaunch launch
        = awaitTask(service.createSession(DemoPlatformFixture::kDemoManagerId), 20s);
    // The platform received the id as text, and 101 is the demo manager's.
    EXPECT_EQ(demo().state().feature<DemoIsolatedSessionKnobs>().lastUserId, "101");
    EXPECT_TRUE(launch.profile.id.startsWith("isolated-"));
    EXPECT_FALSE(launch.profile.isPrimary);
    EXPECT_EQ(launch.profile.websiteUserId, DemoPlatformFixture::kDemoManagerId);
    EXPECT_EQ(launch.profile.label, "Demo Manager");
    EXPECT_EQ(launch.profile.email, "demo@corvessen.test");
    // The first user of this service, so the first of the fixed colours.
    EXPECT_EQ(launch.profile.accentColor.rgba(), 0xFFE67E22);
    EXPECT_EQ(launch.exchange.url(), platformUrl("/app-isolated-session/exchange/"));
    // The ticket travels in the body of a form post, and the address checked above carries no
    // query.
    EXPECT_EQ(launch.exchange.method(), QWebEngineHttpRequest::Post);
    EXPECT_TRUE(launch.exchange.postData().startsWith("ticket="));
    EXPECT_EQ(launch.exchange.header("Content-Type"), "application/x-www-form-urlencoded");

    // A second service with the manager's credentials: the platform itself turns this request
    // down, and the refusal has its own message.
    const DemoState::Session manager = demo().signIn(DemoPlatformFixture::kDemoManagerId);
    PlatformWebSessionService refused(config(),
                                      [manager, reads] { return credentialsOf(manager, reads); });
    EXPECT_EQ(failureOf(refused.createSession(1)),
              "Your account is not currently allowed to open this user session.");
    // 404 is reported as a platform without this feature, while 500 below gets the general
    // message.
    demo().state().feature<DemoIsolatedSessionKnobs>().status = 404;
    EXPECT_EQ(failureOf(service.createSession(1)),
              "This platform has not enabled isolated user sessions yet. Your existing login "
              "has been kept.");
    demo().state().feature<DemoIsolatedSessionKnobs>().status = 500;
    EXPECT_EQ(failureOf(service.createSession(1)), "Could not open this user session.");
    // One more than the limit is the smallest size that has to fail. The status is still set to
    // 500, so the different message shows that this reply was the one read.
    const DemoRouteOverride large(
        "POST", QStringLiteral("/app-isolated-session/ticket/"),
        demoJsonReplyOf(PlatformWebSessionService::kTicketReplyLimit + 1));
    EXPECT_EQ(failureOf(service.createSession(1)),
              "The platform's answer to the user session request was too large.");
}

// The platform grants the session after the workspace went: nothing will
// use it, and the host is told to drop it.
TEST_F(IsolatedSessionTest, aSessionGrantedAfterTheWorkspaceWentIsReleased)
{
    UiEngine engine;
    MethodChannel host {PlatformWebSessionService::kChannel, MethodChannel::Side::Host, &engine};
    const auto calls = std::make_shared<QStringList>();
    const auto released = std::make_shared<QStringList>();
    host.setMethodCallHandler([calls, released](MethodCall call) {
        return slowIsolatingHost(std::move(call), calls, released);
    });
    const DemoState::Session admin = demo().signIn(DemoPlatformFixture::kDemoAdminId);
    // No credentials callback is passed in this test; the admin's sign-in is put into the primary
    // cookie store for the workspace to use.
    for (const QNetworkCookie &cookie : demo().sessionCookies(admin))
        ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, platformUrl("/"))));

    WebviewShellOptions options;
    options.config = config();
    // Held by a plain pointer so that the test can choose the moment of its end.
    auto *state = new WebviewShellState(std::move(options));
    const auto asked = std::make_shared<int>(0);
    state->setUserSessionAsk(
        [asked](const CVConfirmation &) { return answerAfter(true, 1ms, asked); });
    state->openTab(platformUrl("/super_user_switch_login/?website_user_id=101"));
    // Once the host has been asked, its answer takes another 300 ms. Deleting the workspace inside
    // that time leaves the request running with nobody to receive the session.
    ASSERT_TRUE(awaitCondition([&] { return calls->contains("getCapabilities"); }, 10s));
    delete state;

    EXPECT_TRUE(awaitCondition([&] { return !released->isEmpty(); }, 20s));
    // The single ticket request proves that the session really was granted, so the release is for
    // a session that existed and not for an attempt that stopped early.
    EXPECT_EQ(demo().state().feature<DemoIsolatedSessionKnobs>().requests, 1)
        << "the platform granted it";
    ASSERT_EQ(released->size(), 1);
    EXPECT_TRUE(released->constFirst().startsWith("isolated-"));
    // The primary store is shared with other tests, which would otherwise start with the admin
    // signed in.
    awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"), platformUrl("/")));
}

TEST(AssetSettingsUrlTest, onlyOneAssetsSettingsPageOfThePlatformOpens)
{
    const QString expected = config().platformOrigin() + "/asset_settings/?asset_id=42";
    // An empty failure means the address must be accepted, and a relative one is completed with
    // the platform's origin. A leading double slash names another host, so it fails like the full
    // foreign address. The three messages separate a wrong host or a fragment, a wrong path or
    // query, and a wrong id. An id with a leading zero or with eleven digits is refused.
    const std::vector<std::pair<QString, QString>> cases {
        {"/asset_settings/?asset_id=42", ""},
        {config().platformOrigin() + "/asset_settings/?asset_id=42", ""},
        {"https://elsewhere.example/asset_settings/?asset_id=42",
         "Invalid asset settings address."},
        {"//elsewhere.example/asset_settings/?asset_id=42", "Invalid asset settings address."},
        {"/asset_settings/?asset_id=42#top", "Invalid asset settings address."},
        {"/asset_settings/?asset_id=42&x=1", "Invalid asset action path."},
        {"/asset_settings/", "Invalid asset action path."},
        {"/asset_settings?asset_id=42", "Invalid asset action path."},
        {"/asset_settings/?asset_id=042", "Invalid asset control identifier."},
        {"/asset_settings/?asset_id=12345678901", "Invalid asset control identifier."},
    };
    for (const auto &[address, failure] : cases) {
        QString message;
        try {
            EXPECT_EQ(assetSettingsUrl(config(), QUrl(address)), QUrl(expected));
        } catch (const AssetSettingsFormatException &error) {
            message = error.message();
        }
        EXPECT_EQ(message, failure) << address.toStdString();
    }
}
