/*
 * Checks how NavigationPolicy turns the facts of one navigation and the state of its page into a
 * decision: an action, whether a popup is discarded, and the method to record. The builders at the
 * top start from workspaceTab() and change a few fields, so a case shows which condition tips the
 * result. One large table compares actions and discards, and the tests after it look at parts of
 * the decision that the table leaves out. The last two cover the notifications page: the answer of
 * its account probe and the recognition of its address.
 */
#include "app/config/config.h"
#include "app/webview/navigation_policy.h"
#include "tests/app/support/map_link_requests.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Takes the origin from the same build configuration that the policies below are constructed with,
// so the cases hold whatever that origin is. The path must start with a slash.
QUrl platform(const QString &pathAndQuery)
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin() + pathAndQuery);
}

// Gives failures a readable name instead of a number. A new action needs its own case here: two
// unnamed ones would both become "?" and compare as equal.
const char *actionName(NavigationAction action)
{
    switch (action) {
    case NavigationAction::allow:
        return "allow";
    case NavigationAction::cancel:
        return "cancel";
    case NavigationAction::raiseAuthExpired:
        return "raiseAuthExpired";
    case NavigationAction::openIsolatedUser:
        return "openIsolatedUser";
    case NavigationAction::tryNativeTakeOver:
        return "tryNativeTakeOver";
    case NavigationAction::openExternally:
        return "openExternally";
    case NavigationAction::openAppHome:
        return "openAppHome";
    case NavigationAction::openOfflinePrestarts:
        return "openOfflinePrestarts";
    case NavigationAction::raiseAccountDeleted:
        return "raiseAccountDeleted";
    case NavigationAction::raiseLoginReached:
        return "raiseLoginReached";
    case NavigationAction::offerPrestart:
        return "offerPrestart";
    }
    return "?";
}

// A committed workspace tab of the primary profile whose native take-overs
// are ready: the page in which most links are followed.
NavigationPageState workspaceTab()
{
    NavigationPageState page;
    page.committed = true;
    page.nativeLinkRequest = mapLinkRequests(QUrl(CorvessenConfig::fromBuild().platformOrigin()));
    page.notificationsTakeOverAllowed = true;
    return page;
}

// Only the profile differs. The map link hook and the notifications permission stay set, so a map
// link that loads normally here does so because of the profile.
NavigationPageState isolatedTab()
{
    NavigationPageState page = workspaceTab();
    page.primaryProfile = false;
    return page;
}

NavigationPageState singleDocument()
{
    NavigationPageState page = workspaceTab();
    page.kind = WebPageKind::singleDocument;
    return page;
}

// The fallback lies below /prestart/ like the links that get offered, which makes it the exception
// that the rule has to recognise.
NavigationPageState withPrestartOpener()
{
    NavigationPageState page = workspaceTab();
    page.hasPrestartOpener = true;
    page.webFallback = platform("/prestart/fallback/");
    return page;
}

// An uncommitted popup of a workspace tab: its first navigation names no
// target frame.
NavigationPageState popup()
{
    NavigationPageState page = workspaceTab();
    page.popup = true;
    page.committed = false;
    return page;
}

// The page the app opened for its own token exchange.
NavigationPageState exchangePage(const QUrl &exchange)
{
    NavigationPageState page = workspaceTab();
    page.committed = false;
    page.awaitingTokenExchange = true;
    page.ownExchange = exchange;
    return page;
}

// Without a method the load counts as a GET. The spelling may be lower case: "post" is treated as
// POST.
NavigationFacts mainFrame(const QUrl &url, std::optional<QString> method = std::nullopt)
{
    return {.url = url, .method = std::move(method), .mainFrame = true};
}

// Naming a target frame is what sets this apart from the first load of a popup, which has no
// main-frame flag either.
NavigationFacts subFrame(const QUrl &url)
{
    return {.url = url, .mainFrame = false, .hasTargetFrame = true};
}

struct Case
{
    const char *name;
    NavigationFacts facts;
    NavigationPageState page;
    NavigationAction action;
    // Expected discardPopup. It is compared for pages that are not popups as well, since the
    // policy gives it for them too.
    bool discard;
};

} // namespace

TEST(NavigationPolicy, decidesByTheFirstRuleThatMatches)
{
    using A = NavigationAction;
    const QUrl other(QStringLiteral("https://elsewhere.example/page"));
    // The same address gives different results by page and frame. /map/?asset_id=42 is taken over
    // in a workspace tab, but loads when posted, in a frame or in an isolated tab. Another site
    // opens externally from the main frame and is cancelled in a frame. /login/reset/ counts as
    // the login page while /loginhelp/ does not, so whole path segments are compared. In these
    // rows an allowed load keeps the popup, and a cancelled one discards it except in a single
    // document.
    const Case cases[] = {
        {"no url", {}, workspaceTab(), A::allow, false},
        {"isolated page reaches the sign-in", mainFrame(platform("/app-login")), isolatedTab(),
         A::raiseAuthExpired, true},
        {"isolated page reaches the callback scheme",
         subFrame(QUrl(QStringLiteral("corvessen-auth-2://done"))), isolatedTab(),
         A::raiseAuthExpired, true},
        {"switch login", mainFrame(platform("/super_user_switch_login/?user=4")), workspaceTab(),
         A::openIsolatedUser, true},
        {"switch login in a single document", subFrame(platform("/super_user_switch_login/")),
         singleDocument(), A::openIsolatedUser, true},
        {"single document never signs out", mainFrame(platform("/app-logout/")), singleDocument(),
         A::cancel, false},
        {"single document never signs in", mainFrame(platform("/app-exchange/?token=x")),
         singleDocument(), A::cancel, false},
        {"workspace tab never signs in", mainFrame(platform("/app-exchange/?token=x")),
         workspaceTab(), A::cancel, true},
        {"popup never signs in",
         {.url = platform("/app-login/"), .mainFrame = false},
         popup(),
         A::cancel,
         true},
        {"frame never signs in", subFrame(platform("/app-callback")), workspaceTab(), A::cancel,
         true},
        {"the page's own exchange", mainFrame(platform("/app-exchange/?token=mine")),
         exchangePage(platform("/app-exchange/?token=mine")), A::allow, false},
        {"another exchange while awaiting its own", mainFrame(platform("/app-exchange/?token=x")),
         exchangePage(platform("/app-exchange/?token=mine")), A::cancel, true},
        {"workspace follows sign-out", mainFrame(platform("/app-logout/")), workspaceTab(),
         A::allow, false},
        {"about:blank frame", subFrame(QUrl(QStringLiteral("about:blank"))), workspaceTab(),
         A::allow, false},
        {"map link", mainFrame(platform("/map/?asset_id=42")), workspaceTab(), A::tryNativeTakeOver,
         true},
        {"map link posted", mainFrame(platform("/map/?asset_id=42"), "post"), workspaceTab(),
         A::allow, false},
        {"map link in a frame", subFrame(platform("/map/?asset_id=42")), workspaceTab(), A::allow,
         false},
        {"map link where no map may open", mainFrame(platform("/map/?asset_id=42")), isolatedTab(),
         A::allow, false},
        {"notifications entry", mainFrame(platform("/native-hub/notifications/")), workspaceTab(),
         A::tryNativeTakeOver, true},
        {"notifications with a query", mainFrame(platform("/native-hub/notifications/?x=1")),
         workspaceTab(), A::allow, false},
        {"other site", mainFrame(other), workspaceTab(), A::openExternally, true},
        {"other site in a frame", subFrame(other), workspaceTab(), A::cancel, true},
        {"mail link", mainFrame(QUrl(QStringLiteral("mailto:fleet@example.com"))), workspaceTab(),
         A::openExternally, true},
        {"phone link", mainFrame(QUrl(QStringLiteral("tel:+61255501234"))), workspaceTab(),
         A::openExternally, true},
        {"local file", mainFrame(QUrl(QStringLiteral("file:///etc/passwd"))), workspaceTab(),
         A::cancel, true},
        {"primary callback scheme", mainFrame(QUrl(QStringLiteral("corvessen-auth://done"))),
         workspaceTab(), A::cancel, true},
        {"platform frame", subFrame(platform("/reports/embed/")), workspaceTab(), A::allow, false},
        {"app home without slash", mainFrame(platform("/app/home")), workspaceTab(), A::openAppHome,
         true},
        {"app home in a frame", subFrame(platform("/app/home/")), workspaceTab(), A::allow, false},
        {"offline pre-starts", mainFrame(platform("/app/offline-prestarts")), workspaceTab(),
         A::openOfflinePrestarts, true},
        {"offline pre-starts of an isolated user", mainFrame(platform("/app/offline-prestarts/")),
         isolatedTab(), A::allow, false},
        {"account deleted", mainFrame(platform("/account-deleted")), workspaceTab(),
         A::raiseAccountDeleted, true},
        {"login page", mainFrame(platform("/login")), workspaceTab(), A::raiseLoginReached, true},
        {"below the login page", mainFrame(platform("/login/reset/?next=/")), workspaceTab(),
         A::raiseLoginReached, true},
        {"login-like path", mainFrame(platform("/loginhelp/")), workspaceTab(), A::allow, false},
        {"pre-start link", mainFrame(platform("/prestart/12/")), withPrestartOpener(),
         A::offerPrestart, false},
        {"web fallback", mainFrame(platform("/prestart/fallback/")), withPrestartOpener(), A::allow,
         false},
    };
    const NavigationPolicy policy(CorvessenConfig::fromBuild());
    for (const Case &c : cases) {
        const NavigationDecision decision = policy.decide(c.facts, c.page);
        // Expectations that carry the row's name let the remaining rows run after a failure and
        // show which one broke.
        EXPECT_STREQ(actionName(decision.action), actionName(c.action)) << c.name;
        EXPECT_EQ(decision.discardPopup, c.discard) << c.name;
    }
}

TEST(NavigationPolicy, takeOverCarriesTheLinksRequest)
{
    const NavigationPolicy policy(CorvessenConfig::fromBuild());
    const auto map = policy.decide(mainFrame(platform("/map/?site=3&client_id=9")), workspaceTab());
    // An assertion that stops the test, because the request is dereferenced next; the same goes
    // for the cast below it.
    ASSERT_TRUE(map.nativeRequest);
    const auto *mapRequest = map.nativeRequest->as<NativeMapTabRequest>();
    ASSERT_TRUE(mapRequest);
    EXPECT_EQ(mapRequest->siteId, QStringLiteral("3"));
    // Map links and the notifications entry share the action tryNativeTakeOver, and this flag
    // tells them apart.
    EXPECT_FALSE(map.notificationsEntry);

    // A blank page's plain map link loads the web map.
    NavigationPageState blank = workspaceTab();
    // The two checks that follow use the same address, so whether the page is committed is all
    // that separates them.
    blank.committed = false;
    EXPECT_EQ(policy.decide(mainFrame(platform("/map/")), blank).action, NavigationAction::allow);
    EXPECT_EQ(policy.decide(mainFrame(platform("/map/")), workspaceTab()).action,
              NavigationAction::tryNativeTakeOver);

    // No screen took it: the link loads like any platform page.
    const auto rest
        = policy.decideWithoutTakeOver(mainFrame(platform("/map/?asset_id=1")), workspaceTab());
    EXPECT_EQ(rest.action, NavigationAction::allow);
    EXPECT_EQ(rest.pageMethod, QStringLiteral("GET"));
}

TEST(NavigationPolicy, uncommittedPopupInheritsItsOpeningMethod)
{
    NavigationPageState opened = popup();
    // Given in lower case and expected back as "POST" in the decision.
    opened.initialNavigationMethod = QStringLiteral("post");
    const NavigationPolicy policy(CorvessenConfig::fromBuild());

    // No main-frame flag and no target frame: still the popup's own load.
    const NavigationFacts facts {.url = platform("/map/?asset_id=4"), .mainFrame = false};
    const auto decision = policy.decide(facts, opened);
    EXPECT_TRUE(decision.topLevel);
    EXPECT_EQ(decision.method, QStringLiteral("POST"));
    // The inherited POST keeps the map link from being taken over; a GET would give
    // tryNativeTakeOver on a committed workspace tab. The method to record is nevertheless GET, as
    // for the other top-level loads here whose facts name none.
    EXPECT_EQ(decision.action, NavigationAction::allow);
    EXPECT_EQ(decision.pageMethod, QStringLiteral("GET"));

    // Once the popup has committed a page, the same facts describe a load inside it and no longer
    // a top-level one.
    opened.committed = true;
    EXPECT_FALSE(policy.decide(facts, opened).topLevel);
}

TEST(NavigationPolicy, preStartLinksWaitForTheTokenExchange)
{
    NavigationPageState page = withPrestartOpener();
    // With this flag the pre-start link simply loads; without it the same page and link give
    // offerPrestart in the table above.
    page.awaitingTokenExchange = true;
    const NavigationPolicy policy(CorvessenConfig::fromBuild());
    EXPECT_EQ(policy.decide(mainFrame(platform("/prestart/12/")), page).action,
              NavigationAction::allow);

    const auto fallback
        = policy.decide(mainFrame(platform("/prestart/fallback/")), withPrestartOpener());
    // The allowed fallback load is also flagged, so the caller learns that the stored address has
    // been used.
    EXPECT_TRUE(fallback.forgetWebFallback);
    EXPECT_EQ(policy.decide(subFrame(platform("/prestart/12/")), withPrestartOpener()).action,
              NavigationAction::allow);
}

TEST(NavigationPolicy, allowedTopLevelLoadsRecordTheirMethod)
{
    const NavigationPolicy policy(CorvessenConfig::fromBuild());
    EXPECT_EQ(policy.decide(mainFrame(platform("/forms/"), "post"), workspaceTab()).pageMethod,
              QStringLiteral("POST"));
    // A frame's load has no method to record, so the value is absent rather than GET.
    EXPECT_FALSE(policy.decide(subFrame(platform("/forms/")), workspaceTab()).pageMethod);
}

TEST(NavigationPolicy, notificationsOpenOnlyForTheSameNonIsolatedAccount)
{
    const QString page = QStringLiteral("https://fleet.example/dashboard/");
    // The parameters are variants so that a row can pass a wrong type, or an invalid variant for a
    // missing value.
    const auto answer = [&](QVariant url, QVariant id, QVariant isolated) {
        return QVariantMap {{"url", url}, {"website_user_id", id}, {"is_isolated", isolated}};
    };
    // Hides the Case of the navigation table inside this test, which has other fields.
    struct Case
    {
        const char *name;
        QVariant answer;
        bool accepted;
    };
    // The number 31 is accepted as a double or as an integer, but the text "31" is refused
    // although a variant could convert it. The address must match in full, so one extra character
    // is enough to fail. Isolation must be stated as false; an unknown value is not read as false.
    const Case cases[] = {
        {"same account", answer(page, 31.0, false), true},
        {"same account as an integer", answer(page, qint64(31), false), true},
        {"isolated session", answer(page, 31.0, true), false},
        {"other account", answer(page, 32.0, false), false},
        {"id as text", answer(page, QStringLiteral("31"), false), false},
        {"page moved on", answer(page + "x", 31.0, false), false},
        {"isolation unknown", answer(page, 31.0, QVariant()), false},
        {"no answer", QVariant(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NavigationPolicy::acceptsNotificationsProbeAnswer(c.answer, page, 31), c.accepted)
            << c.name;
}

TEST(NavigationPolicy, notificationsEntryIsTheExactPage)
{
    struct Case
    {
        const char *text;
        bool entry;
    };
    // Port 443 is the default for https, so writing it out does not change the origin. An empty
    // query or fragment still disqualifies the address, which means their presence is tested and
    // not just their content. The final slash is required, unlike for /app/home. Another scheme, a
    // user name or a missing host fails too.
    const Case cases[] = {
        {"https://fleet.example/native-hub/notifications/", true},
        {"https://fleet.example:443/native-hub/notifications/", true},
        {"https://fleet.example/native-hub/notifications/?", false},
        {"https://fleet.example/native-hub/notifications/#", false},
        {"https://fleet.example/native-hub/notifications/?unread=1", false},
        {"https://fleet.example/native-hub/notifications", false},
        {"http://fleet.example/native-hub/notifications/", false},
        {"https://me@fleet.example/native-hub/notifications/", false},
        {"/native-hub/notifications/", false},
    };
    const QUrl origin(QStringLiteral("https://fleet.example"));
    for (const Case &c : cases)
        EXPECT_EQ(isNativeNotificationsEntry(QLatin1String(c.text), origin), c.entry) << c.text;
}
