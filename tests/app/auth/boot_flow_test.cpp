// The boot screen end to end: the app signs in through the real sign-in
// window against the in-process demo platform, keeps the session in a real
// keyring and the primary web profile, resumes after a restart behind a PAM
// prompt, and leaves again by log-out, session expiry or a refused exchange.
#include "app/auth/auth_gate.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/boot/boot_screen.h"
#include "app/boot/boot_screen_branded_card.h"
#include "app/boot/main.h"
#include "app/launcher/launcher_screen.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tabs_bar.h"
#include "host/main_window.h"
#include "platform/connectivity/connectivity.h"
#include "platform/deep_links/deep_links.h"
#include "platform/local_auth/pam_local_authentication.h"
#include "platform/local_auth/password_prompt_dialog.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "platform/web_auth/web_engine_auth_session.h"
#include "tests/app/auth/auth_test_support.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/snack_bar_messenger.h"
#include "tools/demo_platform/routes/preferences_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

// Links as the host hands them over; emitted by the test.
class ScriptedDeepLinks : public DeepLinks
{
public:
    QUrl initialLink() const override { return {}; }
};

} // namespace

TEST_F(BootFlowTest, signsInResumesAfterARestartAndLogsOut)
{
    useLocalAuthentication(PamServices::permit);
    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen"))) << shownTitle().toStdString();
    EXPECT_EQ(boot()->shownCard()->message,
              QStringLiteral("Sign in to use Corvessen on this device."));
    saveScreenshot(app, QStringLiteral("welcome-light"));
    platformTheme().setValue(CVTheme::dark);
    shoot(app, QStringLiteral("welcome-dark"));
    platformTheme().setValue(CVTheme::light);

    pressCardButton();
    ASSERT_TRUE(awaitCondition([&] { return signInPage && pageLoaded; }, kPageLimit));
    EXPECT_EQ(signInPage->url().path(), QStringLiteral("/app-logout/"));
    shoot(QWebEngineView::forPage(signInPage)->window(), QStringLiteral("sign-in-window"));
    signInInWindow();

    // The token came back, "/app-exchange/" ran in the primary web profile,
    // and with no page to open the native home shows.
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    ASSERT_TRUE(awaitCondition([] { return primarySession().has_value(); }));
    const QString session = *primarySession();
    EXPECT_TRUE(demo().state().sessionAccount(session));
    EXPECT_TRUE(awaitCondition([&] { return keychainEntry(kValue) == session; }));
    EXPECT_EQ(keychainEntry(kFlag), QStringLiteral("1"));
    shoot(app, QStringLiteral("home-light"));
    platformTheme().setValue(CVTheme::dark);
    shoot(app, QStringLiteral("home-dark"));

    // The dashboard opens in the web workspace with the session.
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && !boot()->homeShown() && boot()->shell()->page()
                && boot()->shell()->page()->title() == QStringLiteral("Dashboard");
        },
        kPageLimit));
    EXPECT_TRUE(awaitCondition([&] { return menuAvailability.endsWith(QVariant(true)); }));
    EXPECT_TRUE(evaluateIn(*boot()->shell()->page(),
                           QStringLiteral("localStorage.setItem('left-behind', 'account 101');"
                                          "localStorage.getItem('left-behind') !== null"))
                    .toBool());
    shoot(app, QStringLiteral("workspace-dark"));
    platformTheme().setValue(CVTheme::light);
    shoot(app, QStringLiteral("workspace-light"));

    // A restart: a new app object; the web view's store has lost the cookie
    // (the primary profile keeps none on disk), the keychain has it.
    closeApp();
    awaitTask(primaryCookieStore().deleteCookie(sessionCookie({}, {}), platformRoot()));
    ASSERT_EQ(primarySession(), std::nullopt);
    startApp();
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    EXPECT_EQ(prompts, 1) << "the saved sign-in opened without the local unlock";
    EXPECT_EQ(primarySession(), session);
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && boot()->shell()->page()
                && boot()->shell()->page()->title() == QStringLiteral("Dashboard");
        },
        kPageLimit))
        << "the restored session did not reach the platform";

    // The host's "back" at the first page leaves for the native home.
    awaitTask(webTabsMenu.invokeMethod(QStringLiteral("back"),
                                       QVariantMap {{QStringLiteral("viewId"), 0}}));
    ASSERT_TRUE(awaitCondition([&] { return boot()->homeShown(); }));

    // "Dashboard" again brings back the tab that shows it, not a second one.
    const QString dashboard = boot()->shell()->state()->selectedTab()->id;
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition([&] { return !boot()->homeShown(); }));
    QTest::qWait(50);
    EXPECT_EQ(boot()->shell()->state()->openTabCount(), 1);
    EXPECT_EQ(boot()->shell()->state()->selectedTab()->id, dashboard);
    awaitTask(webTabsMenu.invokeMethod(QStringLiteral("back"),
                                       QVariantMap {{QStringLiteral("viewId"), 0}}));
    ASSERT_TRUE(awaitCondition([&] { return boot()->homeShown(); }));

    // On the home the File menu offers a new tab and the saved tabs; a new
    // tab opens in the workspace, which comes to the front.
    const QVariant onHome = QVariantList {QStringLiteral("newTab"), QStringLiteral("savedTabs")};
    EXPECT_TRUE(awaitCondition([&] { return menuAvailability.endsWith(onHome); }));
    awaitTask(webTabsMenu.invokeMethod(QStringLiteral("newTab"),
                                       QVariantMap {{QStringLiteral("viewId"), 0}}));
    ASSERT_TRUE(awaitCondition(
        [&] { return !boot()->homeShown() && boot()->shell()->state()->openTabCount() == 2; }));
    EXPECT_NE(boot()->shell()->state()->selectedTab()->id, dashboard);
    awaitTask(webTabsMenu.invokeMethod(QStringLiteral("back"),
                                       QVariantMap {{QStringLiteral("viewId"), 0}}));
    ASSERT_TRUE(awaitCondition([&] { return boot()->homeShown(); }));

    // Log out from the home: the flag, the backup and the cookie go.
    EXPECT_TRUE(awaitCondition([&] { return menuAvailability.endsWith(onHome); }));
    launcherButton(QStringLiteral("Log out"))->click();
    CVButton *confirm = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        for (auto *button : app->findChildren<CVButton *>()) {
            if (button->label() == QStringLiteral("Log out") && button->isVisible())
                confirm = button;
        }
        return confirm != nullptr;
    }));
    confirm->click();
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen"))) << shownTitle().toStdString();
    EXPECT_EQ(keychainEntry(kFlag), QStringLiteral("0"));
    EXPECT_EQ(keychainEntry(kValue), std::nullopt);
    EXPECT_EQ(primarySession(), std::nullopt);
    // What the platform's pages stored goes with the account.
    const std::unique_ptr<QWebEnginePage> after = loadedPrimaryPage(QStringLiteral("/login/"));
    ASSERT_TRUE(after);
    EXPECT_TRUE(awaitCondition(
        [&] {
            return evaluateIn(*after,
                              QStringLiteral("localStorage.getItem('left-behind') === null"))
                .toBool();
        },
        kPageLimit));
}

TEST_F(BootFlowTest, aRefusedExchangeCleansUpAndSignsInAgainAtOnce)
{
    useLocalAuthentication(PamServices::permit);
    demo().state().knobs.refuseExchange = true;
    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen")));
    pressCardButton();
    signInInWindow();

    // The exchange answers 400: the sign-in window opens again, no card.
    ASSERT_TRUE(awaitCondition([&] { return signInWindowsOpened == 2; }, kPageLimit));
    EXPECT_FALSE(boot()->shownCard().has_value());
    EXPECT_EQ(keychainEntry(kFlag), QStringLiteral("0"));

    // Cancelling it now brings back the welcome card, without an error.
    signInWindow->cancel();
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen"))) << shownTitle().toStdString();
}

TEST_F(BootFlowTest, aPageThatReachesTheLoginPageEndsTheSession)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    demo().state().endSession(*primarySession());
    SnackBarMessenger *messenger = SnackBarMessenger::of(boot());
    ASSERT_TRUE(messenger);
    QStringList messages;
    QObject::connect(messenger, &SnackBarMessenger::snackBarShown, messenger,
                     [&](const QString &message) { messages.append(message); });

    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition([&] { return signInWindowsOpened == 2; }, kPageLimit))
        << "sign-in did not start again";
    EXPECT_TRUE(messages.contains(QStringLiteral("Your session ended. Sign in again to continue.")))
        << "the sign-in came back without saying why: " << messages.join(u'|').toStdString();
    saveScreenshot(app, QStringLiteral("session-ended"));
    EXPECT_EQ(primarySession(), std::nullopt);
    EXPECT_EQ(keychainEntry(kValue), std::nullopt);

    // Signed in again, the workspace opens the page the user was going to.
    signInInWindow();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && !boot()->homeShown() && boot()->shell()->page()
                && boot()->shell()->page()->title() == QStringLiteral("Dashboard");
        },
        kPageLimit))
        << shownTitle().toStdString();
    EXPECT_TRUE(primarySession().has_value());
}

// A sign-out clears the platform's site storage; the next account's first
// platform page opens only once no clearing runs, or the clearing would
// wipe what that page stored.
TEST_F(BootFlowTest, theNextAccountsFirstPageWaitsForTheLastOnesSiteDataToGo)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    QPointer<WebviewShell> made;
    int madeWhileClearing = 0;
    QObject::connect(boot(), &BootScreen::built, boot(), [&] {
        if (boot()->shell() && boot()->shell() != made) {
            made = boot()->shell();
            madeWhileClearing += primaryWebSiteDataClearing();
        }
    });
    demo().state().endSession(*primarySession());
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition([&] { return signInWindowsOpened == 2; }, kPageLimit));

    // A clearing still under way as the token comes back.
    QCoro::Task<> clearing = clearPrimaryWebSiteData(platformRoot());
    signInInWindow();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && boot()->shell()->page()
                && boot()->shell()->page()->title() == QStringLiteral("Dashboard");
        },
        kPageLimit))
        << shownTitle().toStdString();
    EXPECT_TRUE(clearing.isReady());
    EXPECT_EQ(madeWhileClearing, 0);
    EXPECT_TRUE(evaluateIn(*boot()->shell()->page(),
                           QStringLiteral("localStorage.setItem('kept', 'account 101');"
                                          "localStorage.getItem('kept') !== null"))
                    .toBool());
    awaitTask(primaryWebSiteDataCleared());
    EXPECT_EQ(evaluateIn(*boot()->shell()->page(), QStringLiteral("localStorage.getItem('kept')"))
                  .toString(),
              QStringLiteral("account 101"));
}

// A shared depot PC: the saved sign-in expired while the app was closed, and
// the next person signs in afresh. What the last account's pages stored is
// gone before the exchange signs the next one in.
TEST_F(BootFlowTest, aFreshSignInAfterTheSavedSessionExpiredFindsNothingOfTheLastAccount)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    {
        const std::unique_ptr<QWebEnginePage> page = loadedPrimaryPage(QStringLiteral("/login/"));
        ASSERT_TRUE(page);
        evaluateIn(*page,
                   QStringLiteral("localStorage.setItem('left-behind', 'account 101'); true"));
    }
    closeApp();
    awaitTask(primaryCookieStore().deleteCookie(sessionCookie({}, {}), platformRoot()));
    awaitTask(keychain->write(QStringLiteral("corvessen.session_cookie_expires"),
                              QString::number(nowMs() - 1000)));

    startApp();
    ASSERT_TRUE(awaitCondition([&] { return signInWindowsOpened == 2; }, kPageLimit))
        << shownTitle().toStdString();
    signInInWindow();
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    ASSERT_TRUE(awaitCondition([] { return primarySession().has_value(); }));
    const std::unique_ptr<QWebEnginePage> after = loadedPrimaryPage(QStringLiteral("/login/"));
    ASSERT_TRUE(after);
    EXPECT_TRUE(evaluateIn(*after, QStringLiteral("localStorage.getItem('left-behind') === null"))
                    .toBool());
}

TEST_F(BootFlowTest, aPlatformLinkThatArrivesBeforeSignInOpensOnceSignedIn)
{
    useLocalAuthentication(PamServices::permit);
    auto *links = new ScriptedDeepLinks;
    engine.registerPlugin(links);
    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen")));

    Q_EMIT links->linkReceived(QUrl(QStringLiteral("https://elsewhere.example/apps/")));
    Q_EMIT links->linkReceived(QUrl(QStringLiteral("corvessen-auth://auth?token=forged")));
    const QUrl apps = platformRoot().resolved(QUrl(QStringLiteral("/apps/?tab=links")));
    Q_EMIT links->linkReceived(apps);
    pressCardButton();
    signInInWindow();

    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && !boot()->homeShown() && boot()->shell()->page()
                && boot()->shell()->page()->url().path() == QStringLiteral("/apps/");
        },
        kPageLimit))
        << shownTitle().toStdString();
    EXPECT_EQ(signInWindowsOpened, 1) << "a callback from outside the sign-in window was taken";
}

// An account whose password is never accepted is not locked out for good:
// the card also signs in afresh, giving up the saved sign-in.
TEST_F(BootFlowTest, aRefusedUnlockAsksAgainOrSignsInAfresh)
{
    useLocalAuthentication(PamServices::permit, false);
    AuthGate gate({CorvessenConfig::fromBuild(),
                   keychain.data(),
                   nullptr,
                   nullptr,
                   &primaryCookieStore(),
                   {}});
    awaitTask(gate.markLoggedIn());
    awaitTask(keychain->write(kValue, QStringLiteral("savedsessionvalue12")));

    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Corvessen is locked"))) << shownTitle().toStdString();
    for (const char *word : {"Touch ID", "Mac"})
        EXPECT_FALSE(boot()->shownCard()->message->contains(QLatin1String(word)));
    EXPECT_EQ(prompts, 1);
    pressCardButton();
    ASSERT_TRUE(awaitCondition([&] { return prompts == 2; }));
    ASSERT_TRUE(waitForCard(QStringLiteral("Corvessen is locked")));
    EXPECT_EQ(keychainEntry(kFlag), QStringLiteral("1"))
        << "a refused unlock changed the saved sign-in";
    saveScreenshot(app, QStringLiteral("locked_card"));

    ASSERT_TRUE(card()->secondaryButton());
    EXPECT_EQ(card()->secondaryButton()->text(), QStringLiteral("Sign in again"));
    card()->secondaryButton()->click();
    signInInWindow();
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    EXPECT_EQ(prompts, 2) << "signing in afresh asked for the local password";
    EXPECT_NE(keychainEntry(kValue), QStringLiteral("savedsessionvalue12"));
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition(
        [&] {
            return boot()->shell() && boot()->shell()->page()
                && boot()->shell()->page()->title() == QStringLiteral("Dashboard");
        },
        kPageLimit))
        << "the new sign-in did not open a working workspace";
}

TEST_F(BootFlowTest, withoutLocalUnlockTheSavedSignInStaysClosedButANewOneIsOffered)
{
    useLocalAuthentication(QStringLiteral("no-such-service"));
    AuthGate gate({CorvessenConfig::fromBuild(),
                   keychain.data(),
                   nullptr,
                   nullptr,
                   &primaryCookieStore(),
                   {}});
    awaitTask(gate.markLoggedIn());
    awaitTask(keychain->write(kValue, QStringLiteral("savedsessionvalue12")));

    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Corvessen is locked"))) << shownTitle().toStdString();
    EXPECT_EQ(primarySession(), std::nullopt);
    // Its message takes three lines at the card's width: none is cut off.
    for (const QLabel *label : card()->findChildren<QLabel *>())
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString();
    // Unlocking cannot work here: signing in again is the card's one action.
    EXPECT_EQ(card()->primaryButton()->text(), QStringLiteral("Sign in again"));
    EXPECT_TRUE(!card()->secondaryButton() || card()->secondaryButton()->isHidden());
    shoot(app, QStringLiteral("locked_card_unlock_unavailable"));

    pressCardButton();
    signInInWindow();
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    EXPECT_NE(keychainEntry(kValue), QStringLiteral("savedsessionvalue12"));
}

TEST_F(BootFlowTest, theNativeHomeSaysWhileTheMachineIsOffline)
{
    useLocalAuthentication(PamServices::permit);
    auto *connectivity = new ScriptedConnectivity;
    engine.registerPlugin(connectivity);
    // The account's sync keeps its file there.
    QTemporaryDir support;
    engine.registerPlugin(new TemporaryDirectories(support.path()));
    signInFromWelcome();
    EXPECT_FALSE(boot()->launcher()->showsOffline());
    const DemoNativePreferences &preferences = demo().state().feature<DemoNativePreferences>();
    ASSERT_TRUE(awaitCondition([&] { return preferences.pulls > 0; }));
    // A refresh joins a round that still runs: the first one must be over
    // for the connection's return to start a round of its own.
    ASSERT_TRUE(awaitCondition([&] {
        const QList<NativePreferencesSync *> syncs
            = boot()->findChildren<NativePreferencesSync *>();
        return !syncs.isEmpty()
            && std::ranges::all_of(syncs, [](const NativePreferencesSync *sync) {
                   return sync->status().state == NativePreferencesSyncState::Synced;
               });
    }));

    connectivity->setOnline(false);
    ASSERT_TRUE(awaitCondition([&] { return boot()->launcher()->showsOffline(); }));
    saveScreenshot(app, QStringLiteral("home-offline"));
    const int pulls = preferences.pulls;
    connectivity->setOnline(true);
    EXPECT_TRUE(awaitCondition([&] { return !boot()->launcher()->showsOffline(); }));
    // The account's sync runs a round once the connection is back.
    const auto synced = [&] {
        const QList<NativePreferencesSync *> syncs
            = boot()->findChildren<NativePreferencesSync *>();
        return std::ranges::all_of(syncs, [](const NativePreferencesSync *sync) {
            return sync->status().state == NativePreferencesSyncState::Synced;
        });
    };
    EXPECT_TRUE(awaitCondition([&] { return preferences.pulls > pulls && synced(); }));

    // Another network, and the machine never went off line: a round all
    // the same.
    const int before = preferences.pulls;
    connectivity->setOnline(true);
    EXPECT_TRUE(awaitCondition([&] { return preferences.pulls > before; }));
    EXPECT_FALSE(boot()->launcher()->showsOffline());
}

TEST_F(BootFlowTest, anUnreadableKeychainShowsTheRestoreCardAndTryAgainResumes)
{
    auto *memory = new MemorySecureStorage;
    UiEngine ownEngine;
    ownEngine.registerPlugin(memory);
    ownEngine.registerPlugin(new WebEngineAuthSession);
    auto *authentication = new PamLocalAuthentication(nullptr, pam.checker(PamServices::permit));
    ownEngine.registerPlugin(authentication);
    answerPrompts(*authentication, false, 50ms);
    AuthGate gate(
        {CorvessenConfig::fromBuild(), memory, nullptr, nullptr, &primaryCookieStore(), {}});
    awaitTask(gate.markLoggedIn());
    memory->setUnavailable(true);

    startApp();
    ASSERT_TRUE(waitForCard(QStringLiteral("Couldn't restore your sign-in")))
        << shownTitle().toStdString();
    EXPECT_EQ(card()->primaryButton()->text(), QStringLiteral("Try again"));
    EXPECT_EQ(memory->entries().value(kFlag), QStringLiteral("1"));

    memory->setUnavailable(false);
    pressCardButton();
    ASSERT_TRUE(waitForCard(QStringLiteral("Corvessen is locked"))) << shownTitle().toStdString();
}

TEST_F(BootFlowTest, theEntryRoutineShowsTheAppInTheMainWindowsView)
{
    EngineView *view = engine.createView();
    awaitTask(corvessen::main());
    auto *shown = qobject_cast<CorvessenApp *>(view->content());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->bootScreen());
    delete view;
}

// The title band of the host's window answers as soon as the workspace shows
// after a sign-in, and again after a theme switch: a press on a tab selects
// it, where the host's menu bar, restyled for the theme, used to spread over
// the band and take every press until the window was resized.
TEST_F(BootFlowTest, aClickOnATabSelectsItAfterSignInAndAfterAThemeSwitch)
{
    useLocalAuthentication(PamServices::permit);
    MainWindow window(engine, QSize(1200, 800));
    window.installMenus(engine);
    window.show();
    awaitTask(corvessen::main());
    app = qobject_cast<CorvessenApp *>(window.engineView()->content());
    ASSERT_TRUE(app);
    ASSERT_TRUE(waitForCard(QStringLiteral("Welcome to Corvessen"))) << shownTitle().toStdString();
    pressCardButton();
    signInInWindow();
    ASSERT_TRUE(waitForHome()) << shownTitle().toStdString();
    tap(launcherCard(QStringLiteral("Dashboard")));
    ASSERT_TRUE(awaitCondition([&] { return boot()->shell() && !boot()->homeShown(); }));
    WebviewShellState &state = *boot()->shell()->state();
    const QString first = state.selectedTab()->id;
    state.newTab();
    ASSERT_TRUE(awaitCondition([&] { return state.selectedTab()->id != first; }));
    const QString second = state.selectedTab()->id;

    // A press where the user sees the tab, as the window gets it, once the
    // header is drawn in the theme and the tab is what the window has at that
    // point: the stretched menu bar covered it for good.
    const auto clickTab = [&](const QString &tabId, CVTheme theme) {
        WebviewShellHeader *header = boot()->shell()->header();
        auto *strip = qobject_cast<WebviewTabsBar *>(header->tabStrip());
        QPoint at;
        const bool reachable = awaitCondition([&] {
            const std::optional<QRectF> rect = strip ? strip->tabGlobalRect(tabId) : std::nullopt;
            if (!rect || header->model().theme != theme)
                return false;
            at = window.mapFromGlobal(rect->center().toPoint());
            QWidget *under = window.childAt(at);
            return under && (under == strip || strip->isAncestorOf(under));
        });
        if (!reachable)
            return false;
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        return awaitCondition([&] { return state.selectedTab()->id == tabId; });
    };
    EXPECT_TRUE(clickTab(first, CVTheme::light))
        << "the tab strip did not take the press after sign-in";
    shoot(&window, QStringLiteral("title-band-after-sign-in"));

    platformTheme().setValue(CVTheme::dark);
    EXPECT_TRUE(clickTab(second, CVTheme::dark))
        << "the tab strip did not take the press after a theme switch";
    shoot(&window, QStringLiteral("title-band-after-theme-switch"));
    platformTheme().setValue(CVTheme::light);
    EXPECT_TRUE(clickTab(first, CVTheme::light));
}
