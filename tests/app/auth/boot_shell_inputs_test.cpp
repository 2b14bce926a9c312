// What the boot screen hands the web workspace, end to end from a sign-in:
// the first page after the sign-in becomes a workspace page, the platform's
// links to its notifications and offline pre-starts open the native
// screens, a page that fails to load offers the pre-starts, and the
// workspace names the verified account.
#include "app/launcher/launcher_screen.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/profile/desktop_native_profile_button.h"
#include "app/webview/webview_page.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "toolkit/widgets/navigator.h"

#include <QAbstractButton>
#include <QWebEnginePage>

namespace {

using namespace auth_test;

const QString kBrokenPage = QStringLiteral("/boot-tests/broken/");

class BootShellInputsTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        // The pre-start home keeps its stores in the application's folders.
        engine.registerPlugin(new StandardAppDirectories);
        useLocalAuthentication(PamServices::permit);
        // The host side of the notifications channel, answering nothing of
        // its own.
        notificationsHost.setMethodCallHandler(&answerNothing);
        // A body the browser cannot decode fails the load itself.
        demo().platform().router().add("GET", kBrokenPage, [](const DemoRequest &) {
            DemoResponse response = DemoResponse::html(QStringLiteral("<title>Broken</title>"));
            response.setHeader("Content-Encoding", "gzip");
            return response;
        });
    }

    static QCoro::Task<QVariant> answerNothing(MethodCall) { co_return QVariant(); }

    WebviewShellState &state() const { return *boot()->shell()->state(); }

    // The dashboard in the workspace, its page shown and settled.
    void openDashboard()
    {
        tap(launcherCard(QStringLiteral("Dashboard")));
        ASSERT_TRUE(awaitCondition(
            [&] {
                const WebviewTab *tab = boot()->shell() ? state().selectedTab() : nullptr;
                return !boot()->homeShown() && tab && tab->page && tab->status.url
                    && tab->status.url->path() == u"/" && tab->status.restorable
                    && tab->chromeState.ready;
            },
            kPageLimit));
    }

    // A top-level navigation the page makes itself, as a link click would.
    void pageGoesTo(const QString &path)
    {
        state().selectedTab()->page->webPage()->runJavaScript(
            QStringLiteral("location.href = '%1';").arg(path));
    }

    OfflineHomeScreen *prestartsShown() const
    {
        auto *screen = app->findChild<OfflineHomeScreen *>();
        return screen && screen->isVisible() ? screen : nullptr;
    }

    MethodChannel notificationsHost {QStringLiteral("corvessen/native_notifications"),
                                     MethodChannel::Side::Host, &engine};
};

} // namespace

TEST_F(BootShellInputsTest, theFirstPageOfAFreshSignInBecomesAWorkspacePage)
{
    signInFromWelcome();
    // The exchange's own tab waits behind the home, with no other address
    // to go to: it still takes the workspace's chrome.
    ASSERT_TRUE(boot()->shell());
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = state().tab(QStringLiteral("0"));
            return tab && tab->chromeState.ready && tab->page && tab->page->canUseDesktopChrome();
        },
        kPageLimit))
        << "the page kept the platform's own bar";

    QAbstractButton *resume = launcherButton(QStringLiteral("Resume web tabs"));
    ASSERT_TRUE(resume);
    resume->click();
    ASSERT_TRUE(awaitCondition([&] { return !boot()->homeShown(); }));
    // The header carries the page's own buttons.
    EXPECT_TRUE(awaitCondition(
        [&] { return boot()->shell()->header()->model().chrome.state.ready; }, kPageLimit));
}

TEST_F(BootShellInputsTest, thePagesNotificationsLinkOpensTheNativeInbox)
{
    signInFromWelcome();
    ASSERT_TRUE(awaitCondition([&] { return boot()->nativeInboxAvailable(); }, kPageLimit));
    openDashboard();
    ASSERT_TRUE(awaitCondition([&] {
        return state().options().websiteUserId == DemoPlatformFixture::kDemoManagerId;
    })) << "the workspace knows whose pages it shows";

    pageGoesTo(QStringLiteral("/native-hub/notifications/"));
    NativeInboxScreen *inbox = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            inbox = app->findChild<NativeInboxScreen *>();
            return inbox && inbox->isVisible();
        },
        kPageLimit))
        << "the page's link did not open the native inbox";
    EXPECT_EQ(state().selectedTab()->status.url->path(), QStringLiteral("/"))
        << "the page stays where it was";
}

TEST_F(BootShellInputsTest, theOfflinePrestartsOpenFromAPageLinkAndFromAPageThatFailedToLoad)
{
    signInFromWelcome();
    openDashboard();
    pageGoesTo(QStringLiteral("/app/offline-prestarts/"));
    ASSERT_TRUE(awaitCondition([&] { return prestartsShown(); }, kPageLimit))
        << "the page's link did not open the offline pre-starts";
    Navigator::of(prestartsShown())->pop();
    ASSERT_TRUE(awaitCondition([&] { return !prestartsShown(); }));

    state().openTab(platformRoot().resolved(QUrl(kBrokenPage)));
    QWidget *panel = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = state().selectedTab();
            panel = tab && tab->page
                ? tab->page->findChild<QWidget *>(QStringLiteral("WebviewUnreachablePanel"))
                : nullptr;
            return panel && panel->isVisible();
        },
        kPageLimit));
    QAbstractButton *prestarts = nullptr;
    for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
        if (button->text() == u"Pre-starts" || button->accessibleName() == u"Pre-starts")
            prestarts = button;
    }
    ASSERT_TRUE(prestarts) << "the panel offers no way to the pre-starts";
    shoot(app, QStringLiteral("boot-unreachable-prestarts"));
    prestarts->click();
    EXPECT_TRUE(awaitCondition([&] { return prestartsShown(); }, kPageLimit));
}

TEST_F(BootShellInputsTest, theWorkspaceNamesTheVerifiedAccount)
{
    signInFromWelcome();
    openDashboard();
    ASSERT_TRUE(awaitCondition([&] {
        return state().options().accountName == QStringLiteral("Demo Manager")
            && state().options().accountLabel == QStringLiteral("demo@corvessen.test");
    })) << state().options().accountName.value_or(QStringLiteral("(none)")).toStdString();
    // The header's sync indicator says whose preferences it syncs.
    ASSERT_TRUE(awaitCondition([&] {
        const QWidget *indicator = boot()->shell()->header()->accountSyncIndicator();
        return indicator
            && indicator->property("accountLabel").toString() == u"demo@corvessen.test";
    }));

    // A native tab's account button names the account, whatever a page said.
    boot()->launcher()->inputs().liveMap();
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = state().selectedTab();
            return tab && tab->isNative()
                && boot()->shell()->header()->nativeProfileButton()->isVisible();
        },
        kPageLimit));
    EXPECT_EQ(boot()->shell()->header()->nativeProfileButton()->toolTip(),
              QStringLiteral("Demo Manager"));
}
