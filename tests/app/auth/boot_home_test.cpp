// The native home in the signed-in app against the demo platform: its cards
// open their native tabs and platform pages, the pages the workspace opens
// are classified into express sections, the training videos reach the
// browser signed, and a cancelled log-out keeps the user signed in.
#include "app/boot/boot_screen.h"
#include "app/boot/main.h"
#include "app/launcher/launcher_screen.h"
#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "app/navigation/navigation_catalog.h"
#include "app/navigation/navigation_page.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart/link/prestart_link.h"
#include "app/widgets/cv_button.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab.h"
#include "platform/directories/standard_app_directories.h"
#include "platform/url_launcher/url_launcher.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/navigation_routes.h"
#include "tools/demo_platform/routes/preferences_routes.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

// Records what the app hands the system browser; opens nothing.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    // Accepts any address, so a caller that asks before launching still goes on to launch(), where
    // the address is recorded.
    bool canLaunch(const QUrl &) const override { return true; }
    bool launch(const QUrl &url) override
    {
        launched.append(url);
        return true;
    }

    // Kept in launch order. Stays empty until the app launches something, which is what the
    // training video test polls for.
    QList<QUrl> launched;
};

// Adds to the boot flow fixture what these tests share: null-tolerant access to the workspace,
// waits for a page, the way back to the native home, and a search for a visible button.
class BootHomeTest : public BootFlowTest
{
protected:
    // Null while the boot screen has no shell. Polling conditions therefore test it first, and a
    // test that dereferences it directly opens a page beforehand.
    WebviewShellState *shellState() const
    {
        return boot()->shell() ? boot()->shell()->state() : nullptr;
    }

    // The selected tab shows the platform page at `path`, loaded.
    bool waitForPage(const QString &path)
    {
        // Matches on the path alone: "/map/?asset_id=4" would count as "/map/". The shell and its
        // page are checked for null on each poll, because they may not exist yet when the wait
        // starts.
        return awaitCondition(
            [&] {
                return !boot()->homeShown() && boot()->shell() && boot()->shell()->page()
                    && boot()->shell()->page()->url().path() == path;
            },
            kPageLimit);
    }

    void goHome()
    {
        // Needs a shell to exist, since the fallback below dereferences it. The back request is
        // awaited to its end first, so the homeShown() check that follows sees its outcome.
        awaitTask(webTabsMenu.invokeMethod(QStringLiteral("back"),
                                           QVariantMap {{QStringLiteral("viewId"), 0}}));
        // One back request need not reach the home. When it did not, the shell's own home callback
        // takes the app there without closing the tabs one by one.
        if (!boot()->homeShown())
            boot()->shell()->state()->options().onAppHome();
        ASSERT_TRUE(awaitCondition([&] { return boot()->homeShown(); }));
    }

    // Takes the first visible button whose label matches exactly. Hidden ones are skipped, so a
    // null result also serves as proof that a dialog has closed.
    CVButton *visibleButton(const QString &label) const
    {
        for (auto *button : app->findChildren<CVButton *>()) {
            if (button->label() == label && button->isVisible())
                return button;
        }
        return nullptr;
    }
};

// Visits one destination after another, going home in between, since the cards are tapped on the
// home. The tabs left open along the way are what the resume button at the end needs.
TEST_F(BootHomeTest, cardsOpenTheirDestinationsAndPagesAreClassified)
{
    // The pre-start home keeps its stores in the application's folders.
    engine.registerPlugin(new StandardAppDirectories);
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    shoot(app, QStringLiteral("boot-home"));

    // The live map opens as a native tab, not as the platform's map page.
    tap(launcherCard(QStringLiteral("Live Map")));
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The order of the checks matters: `native` is dereferenced only after the tab is
            // known to exist and to be native.
            return !boot()->homeShown() && shellState() && shellState()->selectedTab()
                && shellState()->selectedTab()->isNative()
                && shellState()->selectedTab()->native->kind() == QStringLiteral("map");
        },
        kPageLimit));
    goHome();

    tap(launcherCard(QStringLiteral("Install tracker")));
    ASSERT_TRUE(waitForPage(QStringLiteral("/installer-page/")));
    // The classification gets a wait of its own, because the page's path may already match before
    // the express destination has followed it.
    EXPECT_TRUE(awaitCondition(
        [&] { return boot()->expressDestination() == ExpressDestination::installer; }));
    goHome();

    // The pre-start card opens the native pre-start home over the window;
    // its web button leads to the platform's pre-starts.
    tap(launcherCard(QStringLiteral("Pre-starts")));
    // Assigned from inside the polling lambda, so it may be used only once the assertion around
    // the wait has passed.
    OfflineHomeScreen *prestarts = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            prestarts = app->findChild<OfflineHomeScreen *>();
            return prestarts && prestarts->isVisible();
        },
        kPageLimit));
    auto *web = prestarts->findChild<QAbstractButton *>(QStringLiteral("prestart-home-web"));
    ASSERT_TRUE(web);
    web->click();
    ASSERT_TRUE(waitForPage(QStringLiteral("/pre-starts/")));
    EXPECT_TRUE(awaitCondition(
        [&] { return boot()->expressDestination() == ExpressDestination::prestarts; }));
    goHome();

    tap(launcherCard(QStringLiteral("Dashboard")));
    // The Dashboard is the platform's root page, shown in the workspace. Its express destination
    // is called `home`, yet homeShown() is false while it is open.
    ASSERT_TRUE(waitForPage(QStringLiteral("/")));
    EXPECT_TRUE(
        awaitCondition([&] { return boot()->expressDestination() == ExpressDestination::home; }));
    goHome();

    // Back on the home, the open tabs can be resumed.
    QAbstractButton *resume = launcherButton(QStringLiteral("Resume web tabs"));
    ASSERT_TRUE(resume);
    ASSERT_TRUE(awaitCondition([&] { return resume->isVisible(); }));
    // The button is waited for before the click, as it may turn visible later than the home
    // itself.
    resume->click();
    ASSERT_TRUE(awaitCondition([&] { return !boot()->homeShown(); }));
}

// Follows two links through the same opener, one to an asset nobody knows and one to an asset
// added later. The eligibility counter goes from 1 to 2, which shows that each link asked the
// platform once.
TEST_F(BootHomeTest, aPrestartLinkOfAnAssetTheDeviceDoesNotHoldAsksThePlatformForIt)
{
    engine.registerPlugin(new StandardAppDirectories);
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(waitForPage(QStringLiteral("/")));
    // Copied out of the shell's options, which are there only after a page has opened the
    // workspace; hence the Dashboard first.
    const auto opener = shellState()->options().openNativePrestart;
    ASSERT_TRUE(opener);
    DemoHandsetApi &handset = demo().state().feature<DemoHandsetApi>();
    // The first link enrols this device and caches three assets.
    handset.fleetSize = 3;
    // Only the asset id is filled in. 999999 stands for an asset outside the demo fleet, so the
    // opener ends with false and opens nothing.
    const PrestartLink unknown {std::nullopt, 999999, std::nullopt, false};
    EXPECT_FALSE(awaitTask(opener(unknown), kPageLimit));
    // A recorded tag shows that the first link really synced, so the refusal above was not down to
    // a link that never reached the platform.
    ASSERT_GT(handset.syncEntityTags.size(), 0);
    EXPECT_EQ(handset.eligibilityRequests, 1) << "the platform does not know it either";

    // The fourth asset came since: its eligibility puts it in the cache and
    // the gate offers its checklists.
    handset.fleetSize.reset();
    // Lifting the limit brings back the full fleet. Index 3 is the first asset past the three
    // cached ones, which sit at indices 0 to 2.
    const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
    const QJsonObject fourth = demoHandsetAssets(demo().state(), *manager).at(3).toObject();
    const PrestartLink later {std::nullopt, fourth.value(u"id").toInteger(), std::nullopt, false};
    // Started but not awaited here: a QCoro task runs at once up to its first suspension, and this
    // one finishes only after the routes it shows have been closed by the loop below.
    QCoro::Task<bool> opening = opener(later);
    // The asset's inductions sheet first (dismissed, it goes on), then the
    // choice of checklists.
    QStringList shown;
    // Closes whatever the link puts on top until the asset route has been seen. A usual run
    // records "cv-sheet" and then "/prestart/asset"; without an inductions sheet the first round
    // already ends it. A task that finishes early also stops the loop, and the check after it then
    // fails with the names seen.
    while (!opening.isReady() && !shown.contains(u"/prestart/asset")) {
        Navigator *navigator = nullptr;
        ASSERT_TRUE(awaitCondition(
            [&] {
                for (Navigator *candidate : app->findChildren<Navigator *>()) {
                    // The app holds several navigators and some may have no routes, on which
                    // last() must not be called.
                    const QString top = candidate->routes().isEmpty()
                        ? QString()
                        : candidate->routes().last()->name();
                    if (top == u"cv-sheet" || top == u"/prestart/asset")
                        navigator = candidate;
                }
                return navigator != nullptr;
            },
            kPageLimit));
        // The name is noted before the pop, since afterwards another route may be on top.
        shown.append(navigator->routes().last()->name());
        navigator->maybePop();
    }
    EXPECT_TRUE(shown.contains(u"/prestart/asset")) << shown.join(u' ').toStdString();
    EXPECT_EQ(handset.eligibilityRequests, 2);
    // The task is moved in because it cannot be copied. It yields true, unlike the unknown asset's
    // link.
    EXPECT_TRUE(awaitTask(std::move(opening), kPageLimit));
}

// Runs the same link twice, before and after the platform offers live pre-starts, so the differing
// results come from the synced offer and not from the asset.
TEST_F(BootHomeTest, anOnlineOnlyAssetsLinkOpensItsLivePrestartOnlyWhileThePlatformOffersThem)
{
    engine.registerPlugin(new StandardAppDirectories);
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(waitForPage(QStringLiteral("/")));
    const auto opener = shellState()->options().openNativePrestart;
    ASSERT_TRUE(opener);
    DemoHandsetApi &handset = demo().state().feature<DemoHandsetApi>();
    const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
    // Zero means that no online-only asset was found; the assertion after the loop stops the test
    // in that case.
    qint64 online = 0;
    for (const QJsonValue &asset : demoHandsetAssets(demo().state(), *manager)) {
        // A missing flag reads as true, so such an asset counts as usable offline and is passed
        // over. Only an explicit false selects one.
        if (!asset.toObject().value(u"offline_eligible").toBool(true)) {
            online = asset.toObject().value(u"id").toInteger();
            break;
        }
    }
    ASSERT_NE(online, 0);
    const PrestartLink link {std::nullopt, online, std::nullopt, false};
    // The first link enrols and syncs: this platform offers none.
    handset.nativeLivePrestarts = 0;
    EXPECT_FALSE(awaitTask(opener(link), kPageLimit)) << "the platform's page runs it";

    // Offered since the next sync, which the pre-start home runs as it
    // opens: the link opens the live pre-start.
    handset.nativeLivePrestarts = 1;
    // Raised along with the offer and before the home opens, so the sync counted below meets both
    // new values.
    ++handset.snapshotRevision;
    // Taken before the home opens, so that a larger count later can only come from a new sync.
    const qsizetype syncs = handset.syncEntityTags.size();
    goHome();
    tap(launcherCard(QStringLiteral("Pre-starts")));
    OfflineHomeScreen *home = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Both sync checks are needed: `syncing()` is also false before the sync begins, and a
            // grown tag count alone does not tell that the home has finished with the answer.
            home = app->findChild<OfflineHomeScreen *>();
            return home && home->isVisible() && handset.syncEntityTags.size() > syncs
                && !home->syncing();
        },
        kPageLimit));
    // Left pending while its route is open; popping "/prestart/online" below lets it finish with
    // true.
    QCoro::Task<bool> opening = opener(link);
    Navigator *navigator = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            for (Navigator *candidate : app->findChildren<Navigator *>()) {
                if (!candidate->routes().isEmpty()
                    && candidate->routes().last()->name() == u"/prestart/online")
                    navigator = candidate;
            }
            return navigator != nullptr;
        },
        kPageLimit));
    navigator->maybePop();
    EXPECT_TRUE(awaitTask(std::move(opening), kPageLimit));
}

TEST_F(BootHomeTest, thePrestartHomesStarsFollowTheAccountsPreferenceSync)
{
    engine.registerPlugin(new StandardAppDirectories);
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    tap(launcherCard(QStringLiteral("Pre-starts")));
    OfflineHomeScreen *home = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            home = app->findChild<OfflineHomeScreen *>();
            // More than two assets are required because index 2 is read next, and the opening sync
            // has to be over so that it cannot be mistaken for the later one.
            return home && home->isVisible() && home->assets().size() > 2 && !home->syncing();
        },
        kPageLimit));
    const qint64 starred = home->assets().at(2).id;
    // Were the asset starred already, the wait at the end would pass without any sync.
    ASSERT_FALSE(home->favourites().contains(starred));

    // Starred on another device; this one syncs as it comes to the front.
    demo().state().feature<DemoNativePreferences>().put(
        DemoPlatformFixture::kDemoManagerId, QStringLiteral("favourite"),
        QStringLiteral("account:") + QString::number(starred),
        QJsonObject {{QStringLiteral("asset_id"), QString::number(starred)},
                     {QStringLiteral("client_id"), QJsonValue()}});
    // Emitted by hand, so the test does not depend on the window system really giving the
    // application focus.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(awaitCondition([&] { return home->favourites().contains(starred); }, kPageLimit));
}

TEST_F(BootHomeTest, homeGetsTheCatalogueOnceLoadedAndOpensItsPages)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    LauncherScreen *home = boot()->launcher();
    // The catalogue comes from "/apps/" once the home shows.
    ASSERT_TRUE(awaitCondition([&] { return home->inputs().catalog != nullptr; }, kPageLimit));
    EXPECT_FALSE(home->inputs().catalogLoading);
    EXPECT_FALSE(home->inputs().catalogError.has_value());
    EXPECT_FALSE(home->inputs().catalog->apps().isEmpty());
    // The docked sidebar's menu shows it.
    ASSERT_TRUE(awaitCondition([&] {
        // Compares pointers: the sidebar has to show the very catalogue the home holds.
        return home->drawer() && home->drawer()->inputs().catalog == home->inputs().catalog;
    }));
    EXPECT_TRUE(home->sidebarDocked());
    shoot(app, QStringLiteral("boot-home-sidebar-wide"));
    // At 700 pixels the sidebar gives up its docked place and hides. The menu button then brings
    // it back undocked, so visible and docked have to be checked separately.
    app->resize(700, 760);
    ASSERT_TRUE(awaitCondition([&] { return !home->sidebarVisible(); }));
    home->menuButton()->click();
    ASSERT_TRUE(awaitCondition([&] { return home->sidebarVisible() && !home->sidebarDocked(); }));
    shoot(app, QStringLiteral("boot-home-sidebar-narrow"));
    app->resize(1100, 760);

    const QUrl origin = demo().origin();
    // Calls the home's page callback directly instead of clicking menu entries. The address is
    // resolved against the demo's origin, which keeps its query, as the map link below needs.
    const auto open = [&](const QString &address) {
        NavigationPage page;
        page.title = QStringLiteral("Page");
        page.url = origin.resolved(QUrl(address));
        home->inputs().openPage(page);
    };
    // An action-like address is no page to open, and the app's own
    // offline pre-starts address never opens as a web page.
    open(QStringLiteral("/logout/"));
    open(QStringLiteral("/app/offline-prestarts/"));
    // A fixed wait, because the home is already showing: polling for it would succeed at once and
    // miss a page that opens a moment later.
    QTest::qWait(100);
    EXPECT_TRUE(boot()->homeShown());

    // A map link with an asset opens the native map for that asset.
    open(QStringLiteral("/map/?asset_id=4&client_id=2"));
    ASSERT_TRUE(awaitCondition(
        [&] {
            return !boot()->homeShown() && shellState() && shellState()->selectedTab()
                && shellState()->selectedTab()->isNative()
                && shellState()->selectedTab()->native->kind() == QStringLiteral("map");
        },
        kPageLimit));
    goHome();

    // Any other page opens in the web workspace.
    open(QStringLiteral("/installer-page/"));
    ASSERT_TRUE(waitForPage(QStringLiteral("/installer-page/")));
}

TEST_F(BootHomeTest, aFailedCatalogueLoadShowsItsErrorAndTryAgainLoadsIt)
{
    DemoNavigation &navigation = demo().state().feature<DemoNavigation>();
    // Must precede the sign-in, as the catalogue is requested once the home shows.
    navigation.appsPageStatus = 500;
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    LauncherScreen *home = boot()->launcher();
    const QString failed = QStringLiteral(
        "Could not load your navigation menu. Check your connection and try again.");
    ASSERT_TRUE(awaitCondition([&] { return home->inputs().catalogError == failed; }, kPageLimit));
    EXPECT_FALSE(home->inputs().catalogLoading);
    EXPECT_EQ(home->inputs().catalog, nullptr);
    // The sidebar gets the message through its own inputs, so it is awaited separately from the
    // home's. This also ensures the drawer exists before its buttons are searched.
    ASSERT_TRUE(awaitCondition(
        [&] { return home->drawer() && home->drawer()->inputs().errorMessage == failed; }));
    shoot(app, QStringLiteral("boot-home-sidebar-error"));

    // Not tried again on its own.
    QTest::qWait(300);
    // The demo still answers 500 here, so an unchanged message goes together with the catalogue
    // still being null.
    EXPECT_EQ(home->inputs().catalogError, failed);

    // The demo recovers before the click, so the one retry is enough to load the catalogue.
    navigation.appsPageStatus = 200;
    QAbstractButton *retry = nullptr;
    for (auto *button : home->drawer()->findChildren<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("Try again") && button->isVisible())
            retry = button;
    }
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(awaitCondition([&] { return home->inputs().catalog != nullptr; }, kPageLimit));
    // A successful load has to clear the earlier error too, or the home would hold a catalogue and
    // an error at once.
    EXPECT_FALSE(home->inputs().catalogError.has_value());
    EXPECT_FALSE(home->inputs().catalogLoading);
    EXPECT_TRUE(
        awaitCondition([&] { return home->drawer()->inputs().catalog == home->inputs().catalog; }));
}

TEST_F(BootHomeTest, trainingVideosOpenSignedInTheBrowser)
{
    // Registered before the sign-in, and the pointer is kept to read back what was launched.
    auto *browser = new RecordingUrlLauncher;
    engine.registerPlugin(browser);
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    tap(launcherCard(QStringLiteral("Dashboard")));
    // Any open workspace will do here, since only its options are needed; the page itself is not
    // waited for.
    ASSERT_TRUE(awaitCondition([&] { return shellState() != nullptr; }, kPageLimit));
    const auto openTraining = shellState()->options().onOpenTrainingVideos;
    ASSERT_TRUE(openTraining) << "the main brand has training videos";
    openTraining();
    ASSERT_TRUE(awaitCondition([&] { return !browser->launched.isEmpty(); }, kPageLimit));
    // The scheme and path are compared, leaving out the host and query, which depend on the
    // running demo.
    const QUrl opened = browser->launched.first();
    EXPECT_EQ(opened.scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened.path(), QStringLiteral("/training/signed-in/"));
}

TEST_F(BootHomeTest, aCancelledLogOutKeepsTheUserOnTheHome)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    launcherButton(QStringLiteral("Log out"))->click();
    CVButton *cancel = nullptr;
    // The assignment inside the condition is intended: it keeps the button found by the poll that
    // ends the wait.
    ASSERT_TRUE(awaitCondition([&] { return (cancel = visibleButton(QStringLiteral("Cancel"))); }));
    ASSERT_TRUE(visibleButton(QStringLiteral("Log out")));
    shoot(app, QStringLiteral("boot-home-logout"));
    cancel->click();
    ASSERT_TRUE(awaitCondition([&] { return !visibleButton(QStringLiteral("Cancel")); }));
    // Leaves time for a log-out that would start after the dialog closes, before checking that
    // nothing changed.
    QTest::qWait(100);
    EXPECT_TRUE(boot()->homeShown());
    EXPECT_FALSE(boot()->shownCard().has_value());
    // The stored sign-in flag has to survive as well, not just the screen.
    EXPECT_EQ(keychainEntry(kFlag), QStringLiteral("1"));
}

} // namespace
