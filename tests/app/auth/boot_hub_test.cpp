// The notifications hub from the boot screen: the home's Inbox badge
// follows a poll of the count and the inbox's own counts, a notification the
// host hands back opens the inbox on its alert, an alert's Pre-start runs
// the native one, and a platform without the native inbox keeps its own
// notifications page.
#include "app/desktop/app_lifecycle.h"
#include "app/native_hub/screens/native_inbox_cards.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/native_hub/screens/native_search_screen.h"
#include "app/workspace/desktop_web_chrome_actions.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>

namespace {

using namespace auth_test;

// The tests see the app from both ends: they read its widgets and state through the base fixture,
// and they change the demo platform or call in as the host to make something happen.
class BootHubTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        // The host side of the notifications channel, as the host has it on
        // this computer: it shows nothing and answers nothing of its own.
        notificationsHost.setMethodCallHandler(&answerNothing);
    }

    // Finishes at once with an empty QVariant, so a call the app makes on the channel gets a reply
    // instead of waiting for one.
    static QCoro::Task<QVariant> answerNothing(MethodCall) { co_return QVariant(); }

    // Gives -1 while there is no launcher, which keeps that state apart from a real count of 0.
    // Waits for a badge above 0 therefore also wait for the launcher.
    int badge() const { return boot()->launcher() ? boot()->launcher()->inputs().inboxCount : -1; }

    // Opens the inbox on the alert, as the host does for a notification.
    NativeInboxScreen *openAlert(const QString &eventId)
    {
        // The event id travels as text, in the form the callers make with QString::number. The
        // origin is read from the build's configuration, so the payload follows it when it
        // changes.
        const QVariantMap payload {
            {QStringLiteral("kind"), QStringLiteral("native_inbox")},
            {QStringLiteral("event_id"), eventId},
            {QStringLiteral("website_user_id"), QStringLiteral("101")},
            {QStringLiteral("origin"), CorvessenConfig::fromBuild().platformOrigin()},
        };
        // The reply is not awaited, because the inbox appearing below is the result that matters.
        [[maybe_unused]] QCoro::Task<QVariant> sent
            = notificationsHost.invokeMethod(QStringLiteral("notificationOpened"), payload);
        NativeInboxScreen *inbox = nullptr;
        // The screen is looked up afresh on each try, since it may not exist yet. After a timeout
        // the pointer holds what the last look found, null if no inbox appeared, so callers assert
        // it before use.
        awaitCondition(
            [&] {
                inbox = app->findChild<NativeInboxScreen *>();
                return inbox && !inbox->feed().loading() && !inbox->feed().items().isEmpty();
            },
            kPageLimit);
        return inbox;
    }

    // The channel name has to match the one the app listens on, or the call in openAlert reaches
    // nobody.
    MethodChannel notificationsHost {QStringLiteral("corvessen/native_notifications"),
                                     MethodChannel::Side::Host, &engine};
};

// The alert is added straight to the demo platform, so the app can learn of it only by asking
// again. The same alert is then opened by its id.
TEST_F(BootHubTest, theBadgeFollowsAPollAndAnOpenedNotificationOpensItsAlert)
{
    signInFromWelcome();
    // A positive badge shows that a count has arrived. Reading it earlier could take -1 or 0 as
    // the starting value and make the later comparison meaningless.
    ASSERT_TRUE(awaitCondition([&] { return badge() > 0; }, kPageLimit));
    const int before = badge();
    DemoNativeHub &hub = demo().state().feature<DemoNativeHub>();
    hub.addAlert(QStringLiteral("Door open"));
    // Returning to the foreground polls the count.
    Q_EMIT AppLifecycle::instance().resumedChanged(true);
    ASSERT_TRUE(awaitCondition([&] { return badge() == before + 1; }, kPageLimit)) << badge();

    // The new alert is expected at the front of the list; the title check below fails if another
    // one is there.
    const QString eventId = QString::number(hub.alerts.first().id);
    NativeInboxScreen *inbox = openAlert(eventId);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->feed().focusId(), eventId);
    // An inbox opened on an alert lists that alert alone. The badge is at least 2 by now, at least
    // 1 from before and the new one, yet the feed holds one item.
    ASSERT_EQ(inbox->feed().items().size(), 1);
    EXPECT_EQ(inbox->feed().items().first().title, QStringLiteral("Door open"));
    shoot(app, QStringLiteral("boot-inbox-opened"));
}

TEST_F(BootHubTest, theSearchStaysForAnInboxWithoutAnAlertButGivesWayToANotification)
{
    signInFromWelcome();
    ASSERT_TRUE(awaitCondition([&] { return badge() > 0; }, kPageLimit));
    launcherButton(QStringLiteral("Search"))->click();
    ASSERT_TRUE(awaitCondition([&] { return app->findChild<NativeSearchScreen *>() != nullptr; },
                               kPageLimit));
    // Another window's bell, say: an inbox without an alert to show.
    boot()->launcher()->inputs().inbox();
    // Nothing should happen here, so there is no condition to wait for. Handling the pending
    // events gives a queued opening its chance to show before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->findChild<NativeSearchScreen *>()) << "the user's search stays";
    EXPECT_FALSE(app->findChild<NativeInboxScreen *>());

    const QString eventId
        = QString::number(demo().state().feature<DemoNativeHub>().alerts.first().id);
    NativeInboxScreen *inbox = openAlert(eventId);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->feed().focusId(), eventId);
    // The inbox can be found before the search screen is gone, so the removal is awaited.
    EXPECT_TRUE(awaitCondition([&] { return !app->findChild<NativeSearchScreen *>(); }));
}

// Two counts arrive in the wrong order. With a badge of 3, the held poll has read 3, the inbox
// then reports 4, and the poll's late 3 must leave the 4 standing.
TEST_F(BootHubTest, anInboxCountThatArrivesDuringASlowPollWins)
{
    signInFromWelcome();
    // A refresh left over from the sign-in must be over first, or it could be taken for the poll
    // started below.
    ASSERT_TRUE(
        awaitCondition([&] { return badge() > 0 && !boot()->inboxCountRefreshing(); }, kPageLimit));
    const int before = badge();
    DemoNativeHub &hub = demo().state().feature<DemoNativeHub>();
    // A poll whose summary is read now and answered late.
    hub.holdNext.insert(QStringLiteral("summary"));
    Q_EMIT AppLifecycle::instance().resumedChanged(true);
    // Both halves are needed: the app is waiting for an answer, and the demo has taken the request
    // to hold. Adding the alert sooner could let the poll count it, and the two counts would no
    // longer differ.
    ASSERT_TRUE(awaitCondition(
        [&] { return boot()->inboxCountRefreshing() && hub.holdNext.isEmpty(); }, kPageLimit));

    hub.addAlert(QStringLiteral("Door open"));
    launcherButton(QStringLiteral("Inbox"))->click();
    ASSERT_TRUE(awaitCondition([&] { return badge() == before + 1; }, kPageLimit))
        << "the inbox counts the new alert";
    hub.releaseHeld = true;
    // The end of the refresh shows that the late answer was dealt with. Checking the badge before
    // that would pass without testing anything.
    ASSERT_TRUE(awaitCondition([&] { return !boot()->inboxCountRefreshing(); }, kPageLimit));
    EXPECT_EQ(badge(), before + 1) << "the older poll does not overwrite it";
}

TEST_F(BootHubTest, withoutTheNativeInboxThePagesBellOpensThePlatformsNotifications)
{
    // The 404 answers are in place before the sign-in, so the app's first requests already meet
    // them.
    DemoNativeHub &hub = demo().state().feature<DemoNativeHub>();
    hub.status.insert(QStringLiteral("inbox"), 404);
    hub.status.insert(QStringLiteral("summary"), 404);
    signInFromWelcome();
    // Waits until the inbox was asked for and the refresh is over, so that the check below reads a
    // conclusion drawn from the 404 and not merely a starting value.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return !hub.requestsTo(QStringLiteral("inbox")).isEmpty()
                && !boot()->inboxCountRefreshing();
        },
        kPageLimit));
    EXPECT_FALSE(boot()->nativeInboxAvailable());

    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && boot()->shell()->page()
                && boot()->shell()->page()->title() == QStringLiteral("Dashboard");
        },
        kPageLimit));
    EXPECT_FALSE(boot()->shell()->state()->options().onOpenNativeInbox)
        << "the workspace offers no native inbox";
    // The header offers the page's own bell.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell()->header()->chromeActions()->button(
                DesktopWebChromeAction::notifications);
        },
        kPageLimit));
    // Its "All notifications", picked again should the page still be
    // settling when it is first picked.
    const auto pickAll = [&] {
        // The page is fetched anew at each pick because it can be absent, and the script does
        // nothing while the link is missing, so picking early or repeatedly does no harm.
        if (QWebEnginePage *page = boot()->shell()->page())
            page->runJavaScript(
                QStringLiteral("(function () { var all = document.querySelector("
                               "'#nav-notifications-menu a'); if (all) all.click(); })();"));
    };
    // Being local, the timer also ends when a failed assertion leaves the test early, and its
    // connection goes with it.
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, &pick, pickAll);
    pick.start(500);
    // The timer first fires after 500 ms, so the first pick is made by hand.
    pickAll();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell()->page()
                && boot()->shell()->page()->url().path() == u"/native-hub/notifications/";
        },
        kPageLimit))
        << boot()->shell()->page()->url().toString().toStdString();
    // Stopped once the address is reached, so that no further click disturbs the page during the
    // last checks and the screenshot.
    pick.stop();
    EXPECT_FALSE(app->findChild<NativeInboxScreen *>());
    shoot(app, QStringLiteral("boot-hub-missing-bell"));
}

TEST_F(BootHubTest, anAlertsPrestartRunsTheNativePrestartOfItsAsset)
{
    engine.registerPlugin(new StandardAppDirectories);
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    ASSERT_TRUE(awaitCondition([&] { return badge() > 0; }, kPageLimit));
    // An alert whose actions hold "Pre-start", on an asset this device can
    // pre-start.
    const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
    // Ids are kept as text because an alert's assetId is compared as text, while the handset's
    // JSON holds them as integers.
    QSet<QString> handsetAssets;
    for (const QJsonValue &asset : demoHandsetAssets(demo().state(), *manager))
        handsetAssets.insert(QString::number(asset.toObject().value(u"id").toInteger()));
    const QList<DemoHubAlert> &alerts = demo().state().feature<DemoNativeHub>().alerts;
    // An alert must pass both tests: id 6 passes the first and id 7 does not, and even 6 is passed
    // over when its asset is not in the handset's set.
    const auto alert = std::find_if(alerts.begin(), alerts.end(), [&](const DemoHubAlert &each) {
        return each.id % 3 == 0 && handsetAssets.contains(each.assetId);
    });
    ASSERT_NE(alert, alerts.end());
    NativeInboxScreen *inbox = openAlert(QString::number(alert->id));
    ASSERT_TRUE(inbox);

    auto *cards = inbox->findChild<NativeInboxCards *>();
    ASSERT_TRUE(cards);
    // The inbox was opened on this alert, so its first item is the one to act on.
    const NativeInboxItem &item = inbox->feed().items().first();
    const int row = cards->rowOf(item.id);
    QRect prestart;
    // The actions are areas within the cards widget, addressed by row and index, so the button is
    // found by its name and clicked by its position.
    for (int index = 0; index < item.actions.size(); ++index) {
        if (cards->nameOf({NativeInboxCards::Area::action, row, index}) == u"Pre-start")
            prestart = cards->areaRect(row, NativeInboxCards::Area::action, index);
    }
    // Stays empty when no action bears the name; the click would then land on an arbitrary spot.
    ASSERT_FALSE(prestart.isEmpty());
    QTest::mouseClick(cards, Qt::LeftButton, {}, prestart.center());
    // The gate starts: the asset's sheet or its choice of checklists, never
    // the platform's pre-start page.
    QString shown;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The route may be on a nested navigator, so the top route of each one is examined,
            // and those without routes count as an empty name.
            for (Navigator *navigator : app->findChildren<Navigator *>()) {
                const QString top = navigator->routes().isEmpty()
                    ? QString()
                    : navigator->routes().last()->name();
                if (top == u"cv-sheet" || top == u"/prestart/asset")
                    shown = top;
            }
            return !shown.isEmpty();
        },
        kPageLimit));
    // No shell or no page also counts as not being on the platform's page.
    const bool platformPage = boot()->shell() && boot()->shell()->page()
        && boot()->shell()->page()->url().path() == u"/pre-start-perform/";
    EXPECT_FALSE(platformPage);
}

} // namespace
