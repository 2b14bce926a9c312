// The account client's operations over the real transport, against routes
// of the demo platform that serve the fixture page and record what was
// posted: each change checked before anything is sent, posted as the page's
// form posts it, and the answer accepted or refused.
#include "app/config/config.h"
#include "app/native_account/native_account_api.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_transport.h"
#include "tests/app/native_account/native_account_page_fixture.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/qt_printers.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// One recorded form post. The fields are held by name, so comparisons do not depend on the order
// in which the client wrote them.
struct Post
{
    QString path;
    QMap<QString, QString> fields;
};

// What the stand-in routes serve and what they were sent.
struct Platform
{
    QString page = nativeAccountProfilePage();
    // What a POST to "/profile/" re-renders; the page when empty.
    QString answer;
    // Set: the POST redirects there instead of re-rendering.
    QString redirect;
    // Holds back only the GET of the page; posts are answered at once, which lets a later change
    // overtake a load.
    std::chrono::milliseconds pageDelay {0};
    QList<Post> posts;
    int pageLoads = 0;
    int deletedPageLoads = 0;
};

// Global because the route handlers capture nothing and record() is handed over as a plain
// function. SetUp makes a new one for each test and TearDown drops it.
std::shared_ptr<Platform> g_platform;

// Decodes a url-encoded body into fields by name. QUrlQuery leaves a plus sign as it is, while a
// form writes a space that way, so pluses become "%20" first. A typed plus arrives as "%2B" and
// survives: "a+b%2Bc" reads as "a b+c". Of a repeated name the last value stays.
QMap<QString, QString> formFields(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    text.replace(u'+', QStringLiteral("%20"));
    QMap<QString, QString> fields;
    for (const auto &[key, value] : QUrlQuery(text).queryItems(QUrl::FullyDecoded))
        fields.insert(key, value);
    // Dropped so that the expected maps list only the fields that belong to the change itself.
    fields.remove(QStringLiteral("csrfmiddlewaretoken"));
    return fields;
}

QCoro::Task<DemoResponse> servePage(DemoRequest)
{
    // An own reference, since TearDown may reset the global while this coroutine sleeps.
    const std::shared_ptr<Platform> platform = g_platform;
    // Counted before the wait, so a test can tell that a delayed request has arrived.
    ++platform->pageLoads;
    // Copied before the wait: the response shows the page as it was when asked for, even if a test
    // changes it meanwhile.
    const QString page = platform->page;
    if (platform->pageDelay > 0ms)
        co_await QCoro::sleepFor(platform->pageDelay);
    co_return DemoResponse::html(page);
}

// Stores the post before it picks an answer, so refused changes are recorded too. A redirect goes
// before a set answer, and with neither the current page is rendered again.
DemoResponse record(const DemoRequest &request)
{
    g_platform->posts.append({request.path, formFields(request.body)});
    if (!g_platform->redirect.isEmpty())
        return DemoResponse::redirect(g_platform->redirect);
    return DemoResponse::html(g_platform->answer.isEmpty() ? g_platform->page : g_platform->answer);
}

// Every path here is answered by record(), so a post to one of them lands in the same list, in
// order of arrival.
const QStringList kPostPaths
    = {QStringLiteral("/profile/"), QStringLiteral("/account/delete/"),
       QStringLiteral("/disconnect-google/"), QStringLiteral("/disconnect-microsoft/"),
       QStringLiteral("/disconnect-apple/")};

class NativeAccountApiTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        g_platform = std::make_shared<Platform>();
        Router &router = demo().platform().router();
        m_saved.append({"GET", QStringLiteral("/profile/"),
                        router.handler("GET", QStringLiteral("/profile/"))});
        m_saved.append({"GET", QStringLiteral("/account-deleted/"),
                        router.handler("GET", QStringLiteral("/account-deleted/"))});
        router.addAsync("GET", QStringLiteral("/profile/"),
                        [](DemoRequest request) { return servePage(std::move(request)); });
        // Only counts and answers, so that the deletion test can show the client never asks for
        // this page.
        router.add("GET", QStringLiteral("/account-deleted/"), [](const DemoRequest &) {
            ++g_platform->deletedPageLoads;
            return DemoResponse::html(QStringLiteral("<p>Deleted</p>"));
        });
        for (const QString &path : kPostPaths) {
            m_saved.append({"POST", path, router.handler("POST", path)});
            router.add("POST", path, &record);
        }
        m_session = demo().signIn();
        // The transport's callback reads this member on each call, which lets a test change the
        // session under a client that is already built.
        m_currentSession = m_session.key;
        api = std::make_unique<NativeAccountApi>(
            makeTransport(), config.trainingSiteUrl(QStringLiteral("/training/")));
    }

    void TearDown() override
    {
        Router &router = demo().platform().router();
        for (const auto &[method, path, handler] : m_saved) {
            // An empty handler means there was nothing to put back for that path.
            if (handler)
                router.addAsync(method, path, handler);
        }
        // The client goes first, while the state that the handlers use still exists.
        api.reset();
        g_platform.reset();
    }

    // Builds the transport for the user id the fixture page names, so an unchanged page passes the
    // identity check. That id has nothing to do with the account that demo().signIn() signs in;
    // the session is only needed for the requests.
    std::shared_ptr<NativeAccountTransport> makeTransport()
    {
        const QString key = m_session.key;
        SavedTabsAccount account {demo().origin(), kNativeAccountFixtureUserId,
                                  QStringLiteral("Dana Reyes"), std::nullopt, false};
        return std::make_shared<NativeAccountTransport>(
            account, key, [] { return true; }, [this] { return sessionValue(m_currentSession); },
            [](QString, QString) { return refuseRotation(); });
    }

    static QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
    {
        co_return value;
    }
    // None of these tests expects a rotated session, so an offered one is turned down.
    static QCoro::Task<bool> refuseRotation() { co_return false; }

    NativeAccountData loaded() { return awaitTask(api->load(), 10s); }

    // Gives the refusal's sentence, or a marker that matches no expected sentence if the call went
    // through. The value of a successful call is dropped.
    template<typename T> QString failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task), 10s);
        } catch (const NativeAccountException &error) {
            return error.message();
        }
        return QStringLiteral("(succeeded)");
    }

    Platform &platform() { return *g_platform; }

    // Made once the platform state was reset, so that the session stays.
    DemoState::Session m_session;
    // Equal to the signed-in key until a test sets another value to act as a changed session.
    std::optional<QString> m_currentSession;
    CorvessenConfig config = CorvessenConfig::fromBuild();
    std::unique_ptr<NativeAccountApi> api;

private:
    // Method, path and former handler of each replaced route, as TearDown needs them.
    QList<std::tuple<QByteArray, QString, Router::AsyncHandler>> m_saved;
};

TEST_F(NativeAccountApiTest, loadReadsThePageAndOpensTheTransportForChanges)
{
    EXPECT_EQ(api->data(), std::nullopt);
    const NativeAccountData data = loaded();
    EXPECT_EQ(data.profile.firstName, u"Dana");
    EXPECT_EQ(api->data(), data);
    // The token and the verified mark are set by the load, from the page's content; posting a
    // change needs both to be in place.
    EXPECT_EQ(api->transport()->csrfToken(), kNativeAccountFixtureToken);
    EXPECT_TRUE(api->transport()->ownProfileVerified());
}

TEST_F(NativeAccountApiTest, aPageOfAnotherUserIsRefusedAndKeepsNothing)
{
    // The history frame now names user 8, while the transport was built for user 7.
    platform().page = replaced(platform().page, "website_user_id=7", "website_user_id=8");
    EXPECT_EQ(failureOf(api->load()), u"The account response does not match your sign-in.");
    EXPECT_EQ(api->data(), std::nullopt);
    EXPECT_FALSE(api->transport()->ownProfileVerified());
}

TEST_F(NativeAccountApiTest, refusedChangesSendNothing)
{
    // Loaded up front, so that the checks have a page to go by and the count of page loads below
    // has a known start.
    loaded();
    // A valid profile as the base; each profile case spoils one field of it, so the sentence can
    // only come from that field.
    const NativeAccountProfile profile = api->data()->profile;
    // One more than the 150 characters that the saving test sends with success.
    const QString longName(151, u'a');
    // Each call is wrapped in a function and runs only in the loop below. The device and provider
    // cases go by what the page offers: device 42 has "disable" and no "enable", device 1009 is
    // read-only, and Microsoft is not connected. Ids are compared as text, so "042" is not device
    // 42.
    const QList<std::tuple<const char *, std::function<QString()>, QString>> cases = {
        {"long first name",
         [&] { return failureOf(api->saveProfile(profile.copyWith({.firstName = longName}))); },
         QStringLiteral("Enter your first and last name (up to 150 characters each).")},
        {"blank last name",
         [&] { return failureOf(api->saveProfile(profile.copyWith({.lastName = "   "}))); },
         QStringLiteral("Enter your first and last name (up to 150 characters each).")},
        {"address without a dot",
         [&] { return failureOf(api->saveProfile(profile.copyWith({.email = "dana@example"}))); },
         QStringLiteral("Enter a valid email address.")},
        {"long address",
         [&] {
             // 250 letters and the five of "@b.co" make 255 characters; the form of the address is
             // otherwise fine, so only its length is refused.
             return failureOf(
                 api->saveProfile(profile.copyWith({.email = QString(250, u'a') + "@b.co"})));
         },
         QStringLiteral("Enter a valid email address.")},
        {"long phone",
         [&] {
             return failureOf(
                 api->saveProfile(profile.copyWith({.phoneNumber = QString(101, u'1')})));
         },
         QStringLiteral("Check your phone number and timezone.")},
        {"zone not offered",
         [&] {
             // A real zone, but the page offers only UTC, Perth and Sydney.
             return failureOf(api->saveProfile(profile.copyWith({.timezone = "Europe/Paris"})));
         },
         QStringLiteral("Check your phone number and timezone.")},
        {"password while Google is linked",
         [&] { return failureOf(api->changePassword("long enough", "long enough")); },
         QStringLiteral("Disconnect your linked sign-in provider before setting a password.")},
        {"enable where disable is offered",
         [&] { return failureOf(api->deviceAction("42", "enable")); },
         QStringLiteral("That device action is no longer available. Refresh My account.")},
        {"action on a read-only device",
         [&] { return failureOf(api->deviceAction("1009", "remove")); },
         QStringLiteral("That device action is no longer available. Refresh My account.")},
        {"device id with a leading zero",
         [&] { return failureOf(api->deviceAction("042", "disable")); },
         QStringLiteral("That device action is no longer available. Refresh My account.")},
        {"provider that cannot be disconnected",
         [&] { return failureOf(api->disconnectProvider("microsoft")); },
         QStringLiteral("That connected sign-in is no longer available.")},
        {"deletion with the wrong word",
         [&] { return failureOf(api->deleteAccount(true, "DELET")); },
         QStringLiteral("Complete the account deletion confirmations first.")},
        {"deletion with pending work not acknowledged",
         [&] { return failureOf(api->deleteAccount(false, "DELETE")); },
         QStringLiteral("Complete the account deletion confirmations first.")},
    };
    for (const auto &[name, run, message] : cases)
        EXPECT_EQ(run(), message) << name;
    EXPECT_TRUE(platform().posts.isEmpty());
    // The one load is the one above: a refused change neither posts nor reads the page again.
    EXPECT_EQ(platform().pageLoads, 1);
}

TEST_F(NativeAccountApiTest, aReadOnlyProfileIsNeitherSavedNorGivenAPassword)
{
    platform().page = replaced(platform().page, "id=\"first_name\"", "id=\"first_name\" readonly");
    // Both signs of the Google link are removed, the button and the status line, so that the
    // password is refused for the read-only profile alone.
    platform().page
        = replaced(platform().page, "<button id=\"disconnect_google_btn\">Disconnect</button>", {});
    platform().page = replaced(platform().page, "Google: Connected", "Google: Not connected");
    // The first change loads the page itself.
    EXPECT_EQ(failureOf(api->saveProfile({})), u"This profile cannot be changed.");
    // A read-only profile gets the same sentence as a linked provider.
    EXPECT_EQ(failureOf(api->changePassword("long enough", "long enough")),
              u"Disconnect your linked sign-in provider before setting a password.");
    // The second change uses the data that the first one loaded.
    EXPECT_EQ(platform().pageLoads, 1);
    EXPECT_TRUE(platform().posts.isEmpty());
}

TEST_F(NativeAccountApiTest, savingPostsTheTrimmedFieldsAndTakesTheRenderedPage)
{
    loaded();
    // The answer says "Ana" although another name is posted, which shows below that the result is
    // read from the rendered page and not from what was sent.
    platform().answer = replaced(platform().page, "value=\"Dana\"", "value=\"Ana\"");
    // The longest name that is still accepted.
    const QString name150(150, u'n');
    const NativeAccountData saved
        = awaitTask(api->saveProfile(api->data()->profile.copyWith({.email = " ana@example.test ",
                                                                    .firstName = name150,
                                                                    .lastName = " Reyes ",
                                                                    .phoneNumber = " 0400 ",
                                                                    .timezone = "UTC"})),
                    10s);
    ASSERT_EQ(platform().posts.size(), 1);
    EXPECT_EQ(platform().posts.at(0).path, u"/profile/");
    // Names, address and phone are sent without their outer spaces, and the one phone number goes
    // out under two field names.
    EXPECT_EQ(platform().posts.at(0).fields,
              (QMap<QString, QString> {{"update_profile", "1"},
                                       {"first_name", name150},
                                       {"last_name", "Reyes"},
                                       {"email", "ana@example.test"},
                                       {"phone_number", "0400"},
                                       {"website_user_phone_number", "0400"},
                                       {"timezone", "UTC"}}));
    EXPECT_EQ(saved.profile.firstName, u"Ana");
    EXPECT_EQ(api->data(), saved);
}

TEST_F(NativeAccountApiTest, aChangeTheRenderedPageRefusesKeepsThePageBefore)
{
    const NativeAccountData before = loaded();
    // Two alerts of different classes, placed ahead of the tabs on an otherwise valid page.
    platform().answer = replaced(
        platform().page, "<ul id=\"profileTabs\">",
        "<div class=\"alert alert-danger alert-dismissible\">Enter a valid phone number.</div>"
        "<div class=\"alert alert-error alert-dismissible\">Try again later.</div>"
        "<ul id=\"profileTabs\">");
    // All error alerts make up the failure, one per line in the order of the page.
    EXPECT_EQ(failureOf(api->saveProfile(before.profile)),
              u"Enter a valid phone number.\nTry again later.");
    // Unlike a refusal by the client's own checks, this one comes after the post was sent.
    EXPECT_EQ(platform().posts.size(), 1);
    EXPECT_EQ(api->data(), before);
    // A load shows the same alerts as messages, not as a failure.
    platform().page = platform().answer;
    // The two alerts and the "Profile updated." that the fixture page already carries.
    EXPECT_EQ(loaded().messages.size(), 3);
}

TEST_F(NativeAccountApiTest, passwordDeviceAndProviderChangesPostTheirForms)
{
    // The fixture page offers to disconnect Google only; the added button makes Apple a provider
    // the client will disconnect.
    platform().page
        = replaced(platform().page, "<button id=\"disconnect_google_btn\">Disconnect</button>",
                   "<button id=\"disconnect_google_btn\">Disconnect</button>"
                   "<button id=\"disconnect_apple_btn\">Disconnect</button>");
    loaded();
    // With no answer set, the same page is rendered again, so device 42 is still there for the
    // next action after its "removal".
    awaitTask(api->deviceAction("42", "remove"), 10s);
    awaitTask(api->deviceAction("42", "disable"), 10s);
    // Disconnecting is answered with a redirect back to the profile, and the client accepts the
    // page it then reaches.
    platform().redirect = QStringLiteral("/profile/?tab=security");
    awaitTask(api->disconnectProvider("apple"), 10s);
    ASSERT_EQ(platform().posts.size(), 3);
    EXPECT_EQ(platform().posts.at(0).fields,
              (QMap<QString, QString> {{"device_alert_action", "remove"}, {"device_id", "42"}}));
    EXPECT_EQ(platform().posts.at(1).fields.value("device_alert_action"), u"disable");
    EXPECT_EQ(platform().posts.at(2).path, u"/disconnect-apple/");
    // The provider is named by the path alone; the form carries only the address to return to.
    EXPECT_EQ(platform().posts.at(2).fields,
              (QMap<QString, QString> {{"next", "/profile/?tab=security"}}));

    // Unlinked, the password is sent exactly as typed.
    platform().redirect.clear();
    // The buttons and the connected status both have to go before the client regards the account
    // as unlinked.
    platform().page
        = replaced(platform().page, "<button id=\"disconnect_google_btn\">Disconnect</button>", {});
    platform().page
        = replaced(platform().page, "<button id=\"disconnect_apple_btn\">Disconnect</button>", {});
    platform().page = replaced(platform().page, "Google: Connected", "Google: Off");
    loaded();
    // Nine characters with the spaces and seven without: had the client trimmed before counting,
    // it would refuse this as too short.
    awaitTask(api->changePassword(" 8 chars ", " 8 chars "), 10s);
    EXPECT_EQ(platform().posts.last().fields,
              (QMap<QString, QString> {{"change_password", "1"},
                                       {"new_password", " 8 chars "},
                                       {"confirm_password", " 8 chars "}}));
    EXPECT_EQ(failureOf(api->changePassword("1234567", "1234567")),
              u"Passwords must match and contain at least eight characters.");
    // Both are long enough and differ only in the last character, so this is the rule about
    // matching.
    EXPECT_EQ(failureOf(api->changePassword("12345678", "12345679")),
              u"Passwords must match and contain at least eight characters.");
    // Three changes from before and the one password; the two refused ones were not sent.
    EXPECT_EQ(platform().posts.size(), 4);
}

TEST_F(NativeAccountApiTest, anAnswerOffTheProfilePageIsRefused)
{
    loaded();
    // A page that ends a deletion well, but no valid end for another change.
    platform().redirect = QStringLiteral("/account-deleted/");
    EXPECT_EQ(failureOf(api->disconnectProvider("google")),
              u"The account page could not be opened.");
}

TEST_F(NativeAccountApiTest, deletionEndsAtTheRedirectWithoutFetchingTheDeletedPage)
{
    loaded();
    platform().redirect = QStringLiteral("/account-deleted/");
    // The word is checked without its spaces and case, yet posted as typed, as the fields below
    // show.
    awaitTask(api->deleteAccount(true, "  delete "), 10s);
    ASSERT_EQ(platform().posts.size(), 1);
    EXPECT_EQ(platform().posts.at(0).path, u"/account/delete/");
    EXPECT_EQ(platform().posts.at(0).fields,
              (QMap<QString, QString> {{"confirm", "  delete "}, {"acknowledge_pending", "1"}}));
    // The redirect's target is enough proof for the client; it does not follow it.
    EXPECT_EQ(platform().deletedPageLoads, 0);
}

TEST_F(NativeAccountApiTest, deletionThatEndsOnTheProfileAgainFails)
{
    // No pending work to acknowledge: acknowledging still says so.
    platform().page = replaced(platform().page, "for=\"acct_del_ack_pending\"", {});
    loaded();
    platform().redirect = QStringLiteral("/profile/");
    // The profile page reached here has no error alert, so the client falls back on its own
    // sentence.
    EXPECT_EQ(failureOf(api->deleteAccount(true, "DELETE")),
              u"Account deletion was not completed. Review the confirmation and try again.");
    EXPECT_EQ(platform().posts.at(0).fields.value("acknowledge_pending"), u"1");
    platform().page = replaced(platform().page, "<ul id=\"profileTabs\">",
                               "<div class=\"alert alert-danger alert-dismissible\">Owners "
                               "cannot be deleted.</div><ul id=\"profileTabs\">");
    // With an alert on the page, the platform's reason takes the place of that general sentence.
    EXPECT_EQ(failureOf(api->deleteAccount(false, "DELETE")), u"Owners cannot be deleted.");
    // Not acknowledging leaves the field out altogether; it is not sent as "0".
    EXPECT_EQ(platform().posts.at(1).fields, (QMap<QString, QString> {{"confirm", "DELETE"}}));
    // An answer that stays on the deletion path is no confirmation either.
    platform().redirect.clear();
    EXPECT_EQ(failureOf(api->deleteAccount(false, "DELETE")),
              u"The account page could not be opened.");
}

TEST_F(NativeAccountApiTest, aSlowLoadNeverReplacesTheAnswerOfALaterChange)
{
    // Done before the delay is set, so the save below has data at once and needs no load of its
    // own.
    loaded();
    platform().pageDelay = 400ms;
    // The task starts running when it is made; it is awaited only after the save.
    QCoro::Task<NativeAccountData> slowLoad = api->load();
    // The load waits on the platform; the save starts after it.
    ASSERT_TRUE(awaitCondition([] { return g_platform->pageLoads == 2; }));
    // Only the answer to the post says "Ana"; the page that the waiting load receives still says
    // "Dana".
    platform().answer = replaced(platform().page, "value=\"Dana\"", "value=\"Ana\"");
    const NativeAccountData saved = awaitTask(api->saveProfile(api->data()->profile), 10s);
    EXPECT_EQ(saved.profile.firstName, u"Ana");
    // The load does not fail for being late: it ends with the newer data in place of the page it
    // fetched.
    const NativeAccountData late = awaitTask(std::move(slowLoad), 10s);
    EXPECT_EQ(late.profile.firstName, u"Ana");
    EXPECT_EQ(api->data()->profile.firstName, u"Ana");
}

TEST_F(NativeAccountApiTest, trainingLinkIsTheSignedLinkOrNothing)
{
    // Asked without a load before it, so the link does not depend on the account page.
    const std::optional<QUrl> link = awaitTask(api->trainingLink(), 10s);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->path(), u"/training/signed-in/");

    Router &router = demo().platform().router();
    // This path is not among the routes that TearDown restores, so its handler is kept here and
    // put back at the end of the checks on the answer.
    const Router::AsyncHandler training = router.handler("GET", QStringLiteral("/training-link/"));
    router.add("GET", QStringLiteral("/training-link/"),
               [](const DemoRequest &) { return DemoResponse::error(404); });
    // A platform error gives no link rather than an exception, and so does a link the client does
    // not accept, below.
    EXPECT_EQ(awaitTask(api->trainingLink(), 10s), std::nullopt);
    router.add("GET", QStringLiteral("/training-link/"), [](const DemoRequest &) {
        return DemoResponse::json(
            QJsonObject {{"url", "http://www.corvessen.example/training/signed-in/?t=1"}});
    });
    EXPECT_EQ(awaitTask(api->trainingLink(), 10s), std::nullopt);
    router.addAsync("GET", QStringLiteral("/training-link/"), training);

    // The transport was made with the first key; from here its callback reports another one.
    m_currentSession = QStringLiteral("another-session");
    // Written out instead of using failureOf(), because the mark for an expired session matters
    // here and not the sentence.
    try {
        awaitTask(api->trainingLink(), 10s);
        FAIL() << "the link was asked with a changed session";
    } catch (const NativeAccountException &error) {
        EXPECT_TRUE(error.sessionExpired());
    }
}

TEST_F(NativeAccountApiTest, closingEndsEveryLaterCall)
{
    loaded();
    api->close();
    EXPECT_EQ(failureOf(api->load()), u"Your account changed. Reopen My account.");
    // Device 42 does offer "remove" on the loaded page, so only the closing can be the reason for
    // this refusal.
    EXPECT_EQ(failureOf(api->deviceAction("42", "remove")),
              u"Your account changed. Reopen My account.");
    EXPECT_TRUE(platform().posts.isEmpty());
}

} // namespace
