// The workspace's own navigation around platform pages, end to end against
// the demo platform: the desktop chrome that hides a page's navigation bar
// and shows native header buttons for it, the navigation catalogue of each
// profile and the native sidebar that shows it.
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "app/navigation/navigation_catalog.h"
#include "app/navigation/workspace_native_sidebar_surface.h"
#include "app/webview/webview_page.h"
#include "app/workspace/desktop_web_chrome_actions.h"
#include "app/workspace/mobile_menu_request.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_window_view.h"
#include "tests/app/support/workspace_shell_test.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A signed-in user's workspace in a window of its own.
class DesktopShellTest : public WorkspaceShellTest
{
protected:
    // The base set-up runs first because signInPages builds on it. Both finish before a test calls
    // open, so the first page of the shell loads with the session already there.
    void SetUp() override
    {
        WorkspaceShellTest::SetUp();
        signInPages();
    }

    // The width chooses the layout a test works in: the default 1280 docks the sidebar, while the
    // tests that need it hidden pass 700. The options are moved into showShell, so a test that
    // wants to change them later starts from state().options().
    WebviewShell *open(const QUrl &target, int width = 1280)
    {
        WebviewShellOptions options = shellOptions(target);
        options.onAppHome = [] {};
        return showShell(std::move(options), width);
    }

    // Null while the view shows no tab. The waits below check for that, but evaluate and the plain
    // assertions dereference the result, so they belong after a wait that has seen the tab.
    const WebviewTab *shown() const { return state().shownTab(WebviewShell::kViewId); }

    DesktopWebChromeActions *chrome() const { return shell->header()->chromeActions(); }

    // The shown page settled on `path` with its chrome ready in the header.
    bool waitForChrome(const QString &path)
    {
        // The path is part of the condition because a tab that moves from one page to the next
        // could still carry the ready state of the page before. The account button is asked for as
        // well, so a test that goes on to use it does not meet a null pointer.
        return awaitCondition(
            [&] {
                const WebviewTab *tab = shown();
                return tab && tab->status.url && tab->status.url->path() == path
                    && !tab->status.loading && tab->chromeState.ready
                    && chrome()->button(DesktopWebChromeAction::account);
            },
            kPageLimit);
    }

    // Runs a script in the shown page and waits for its value, since runJavaScript answers through
    // a callback. A script that gives no answer within kPageLimit yields an invalid QVariant, so a
    // comparison with an expected value fails and the test does not hang.
    QVariant evaluate(const QString &script) const
    {
        // The callback shares ownership of the result, so an answer that comes after the wait has
        // given up still writes to live memory and not to a dead stack frame.
        auto result = std::make_shared<std::optional<QVariant>>();
        // The main world is the one the page's own scripts run in, so window.__answer, set by one
        // call, can be read by the next.
        shown()->page->webPage()->runJavaScript(
            script, QWebEngineScript::MainWorld,
            [result](const QVariant &value) { *result = value; });
        awaitCondition([result] { return result->has_value(); }, kPageLimit);
        return result->value_or(QVariant());
    }

    // Sends a chrome message from the page itself and returns the handler's
    // answer.
    QVariant sendFromPage(const QVariantMap &message) const
    {
        // JSON text is also a valid JavaScript object literal, so it can stand directly as the
        // argument in place of %1. Quotes and line breaks in the values come out escaped, which
        // the line break in userName relies on.
        const QString json
            = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(message)).toJson());
        // The bridge answers with a promise, which runJavaScript does not wait for. The script
        // therefore parks the answer in window.__answer, with 'pending' as the mark for no answer
        // yet, and ends in a plain true so that evaluate returns at once.
        evaluate(QStringLiteral("window.__answer = 'pending'; window.__corvessenBridge.call("
                                "'desktopChromeChanged', %1).then(function (v) {"
                                " window.__answer = v; }); true")
                     .arg(json));
        QVariant answer;
        // Polls until the mark has been replaced. If the promise never settles, the returned value
        // is still 'pending', which equals neither of the answers true and false that the tests
        // compare with.
        awaitCondition(
            [&] {
                answer = evaluate(QStringLiteral("window.__answer"));
                return answer != QVariant(QStringLiteral("pending"));
            },
            kPageLimit);
        return answer;
    }

    // A well-formed message for the document that `state` describes. The token is passed
    // separately, so a test can spoil it alone, and the other fields can be overwritten in the
    // returned map. The line break in the name lets a test see how the header cleans it up.
    QVariantMap messageLike(const DesktopWebChromeState &state, const QString &token) const
    {
        return {{QStringLiteral("version"), 1},
                {QStringLiteral("documentId"), state.documentId},
                {QStringLiteral("documentToken"), token},
                {QStringLiteral("url"), state.url},
                {QStringLiteral("ready"), true},
                {QStringLiteral("account"), true},
                {QStringLiteral("notifications"), true},
                {QStringLiteral("userName"), QStringLiteral("Forged\nName")}};
    }
};

// Opened 1600 wide so that the account button has its full width; the end of the test narrows the
// window to 900 and expects the icon size in its place.
TEST_F(DesktopShellTest, thePagesBarGivesWayToHeaderButtonsThatOpenItsMenus)
{
    open(platformUrl(QStringLiteral("/chrome-test/tools/")), 1600);
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/tools/")));

    QAbstractButton *account = chrome()->button(DesktopWebChromeAction::account);
    EXPECT_EQ(account->toolTip(), QStringLiteral("Demo Manager"));
    EXPECT_EQ(account->width(), DesktopWebChromeActions::kAccountWidth);
    QAbstractButton *notifications = chrome()->button(DesktopWebChromeAction::notifications);
    ASSERT_NE(notifications, nullptr);
    // The expected number is worked out from the demo platform's own state for the same account,
    // so the test keeps holding when the demo data changes.
    const int unread = demoNotificationCount(
        demo().state(), *demo().state().account(DemoPlatformFixture::kDemoManagerId));
    EXPECT_EQ(notifications->toolTip(), QStringLiteral("Notifications (%1)").arg(unread));
    // The workspace's sidebar stands in for the page's own menu: the apps
    // button opens the account's All apps.
    QAbstractButton *apps = chrome()->button(DesktopWebChromeAction::navigation);
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->toolTip(), QStringLiteral("All apps"));
    EXPECT_NE(chrome()->button(DesktopWebChromeAction::ai), nullptr)
        << "the account has the platform's assistant";
    // The bar is made invisible and stays in the document. That matters for the steps below, where
    // the header's account button still opens the menu that belongs to the page's userDropdown
    // element.
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('nav.navbar'))"
                                      ".visibility")),
              QVariant(QStringLiteral("hidden")));
    EXPECT_EQ(shell->header()->model().background, QColor(30, 28, 84));
    saveScreenshot(shell, QStringLiteral("desktop-web-chrome-header"));

    // The click lands on a native button, so the proof that it reached the page is read from the
    // document: aria-expanded turns to true once the page has opened its menu.
    account->click();
    EXPECT_TRUE(awaitCondition(
        [&] {
            return evaluate(QStringLiteral("document.getElementById('userDropdown')"
                                           ".getAttribute('aria-expanded')"))
                == QVariant(QStringLiteral("true"));
        },
        kPageLimit));
    saveScreenshot(shell, QStringLiteral("desktop-web-chrome-account-menu"));

    apps->click();
    EXPECT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = shown();
            return tab && tab->status.url && tab->status.url->path() == u"/apps/";
        },
        kPageLimit))
        << "the apps button did not open All apps";

    // A narrow window shows the account as an icon.
    resizeWindow(900);
    // The button is looked up again on each poll and may be null, because the tab has just gone to
    // /apps/ and the header may not have that page's buttons yet.
    EXPECT_TRUE(awaitCondition([&] {
        QAbstractButton *button = chrome()->button(DesktopWebChromeAction::account);
        return button && button->width() == DesktopWebChromeActions::kButtonSize;
    }));
}

// Three messages each spoil one field of a good message, the token, the document id or the URL,
// and are refused. The same message unspoilt is then accepted, which shows that the refusals came
// from the spoilt field and not from the rest of the message.
TEST_F(DesktopShellTest, onlyTheConfiguredDocumentsMessagesAreTaken)
{
    open(platformUrl(QStringLiteral("/chrome-test/tools/")));
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/tools/")));
    // A copy, not a reference: it has to keep the values from before the forged messages for the
    // comparisons further down.
    const DesktopWebChromeState before = shown()->chromeState;
    const QString token = shown()->page->documentToken();

    EXPECT_EQ(sendFromPage(messageLike(before, QStringLiteral("an-old-token"))), QVariant(false));
    // The token is the right one from here on, so a refusal can no longer be put down to it.
    QVariantMap otherDocument = messageLike(before, token);
    otherDocument.insert(QStringLiteral("documentId"), QStringLiteral("desktop-other"));
    EXPECT_EQ(sendFromPage(otherDocument), QVariant(false));
    QVariantMap otherUrl = messageLike(before, token);
    otherUrl.insert(QStringLiteral("url"),
                    platformUrl(QStringLiteral("/chrome-test/else/")).toString());
    EXPECT_EQ(sendFromPage(otherUrl), QVariant(false));
    // The whole state is compared, so a refused message that had still changed one field, such as
    // the user name, would show up here.
    EXPECT_EQ(shown()->chromeState, before);

    EXPECT_EQ(sendFromPage(messageLike(before, token)), QVariant(true));
    // The handler's answer does not promise that the header has been updated, so the tool tip is
    // awaited. The name was sent as "Forged\nName" and appears with a space where the line break
    // was.
    EXPECT_TRUE(awaitCondition([&] {
        QAbstractButton *account = chrome()->button(DesktopWebChromeAction::account);
        return account && account->toolTip() == QStringLiteral("Forged Name");
    }));

    // The next document of the tab has an id of its own, and is taken.
    state().openDeepLink(platformUrl(QStringLiteral("/chrome-test/next/")), false);
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/next/")));
    // A new id shows that the state belongs to the new document. The tool tip is back to the real
    // name, so the forged one did not outlive the page that sent it.
    EXPECT_NE(shown()->chromeState.documentId, before.documentId);
    EXPECT_EQ(chrome()->button(DesktopWebChromeAction::account)->toolTip(),
              QStringLiteral("Demo Manager"));
}

TEST_F(DesktopShellTest, aSignInPathKeepsItsBarAndTheHeaderShowsNoButtons)
{
    open(platformUrl(QStringLiteral("/chrome-test/login/")));
    // waitForChrome cannot serve here: it waits for a ready chrome state, which this page is
    // expected not to have, and would run into its time limit.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = shown();
            return tab && tab->status.url && tab->status.url->path() == u"/chrome-test/login/"
                && !tab->status.loading;
        },
        kPageLimit));
    // Checked after the page has finished loading; before that, a state that is not ready would
    // prove nothing.
    EXPECT_FALSE(shown()->chromeState.ready);
    // They keep their places, disabled.
    for (const auto action : {DesktopWebChromeAction::navigation, DesktopWebChromeAction::ai,
                              DesktopWebChromeAction::account})
        EXPECT_EQ(chrome()->button(action), nullptr);
    // The row of buttons as a whole stays on show although button() offers none of the three
    // actions.
    EXPECT_TRUE(chrome()->isVisible());
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('nav.navbar'))"
                                      ".visibility")),
              QVariant(QStringLiteral("visible")));
}

// --- Navigation catalogue and desktop sidebar --------------------------------

class DesktopSidebarTest : public DesktopShellTest
{
protected:
    WorkspaceWindowView *window() const { return shell->mainView(); }

    WorkspaceNativeSidebarGeometry sidebarGeometry() const
    {
        return window()->sidebarSurface()->sidebarGeometry();
    }

    // The catalogue is read asynchronously and its pointer is null until the read succeeds. Tests
    // that use someCatalogPage call this first, because that method dereferences the pointer
    // without a check.
    bool waitForCatalog()
    {
        return awaitCondition([&] { return state().primaryNavigationCatalog() != nullptr; },
                              kPageLimit);
    }

    // A page of the catalogue that a web tab shows (the first app page).
    std::optional<NavigationPage> someCatalogPage() const
    {
        // The catalogue is held in a local for the length of both loops. The page found is
        // returned as a copy, so it stays valid when the state later replaces or drops the
        // catalogue.
        const auto catalog = state().primaryNavigationCatalog();
        for (const NavigationApp &app : catalog->apps()) {
            for (const NavigationPage &page : app.pages) {
                // The page already on show is passed over. Opening it would leave the path as it
                // is, and a wait for the new path would succeed without anything having happened.
                if (page.url.path() != shown()->status.url->path())
                    return page;
            }
        }
        return std::nullopt;
    }
};

TEST_F(DesktopSidebarTest, aWideWindowDocksTheSidebarWithThePagesOwnCatalogue)
{
    open(platformUrl(QStringLiteral("/chrome-test/tools/")));
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/tools/")));
    // How the catalogue is read can be seen just while the read is under way, so each poll of the
    // wait below notes it. Loading without a registered reader counts as a read over HTTP, and one
    // such sighting is enough to set the flag for good.
    bool httpRead = false;
    ASSERT_TRUE(awaitCondition(
        [&] {
            const bool overHttp = state()._navigationCatalogLoading(WebSessionProfile::primary())
                && !state()._hasNavigationReader(QStringLiteral("primary"));
            httpRead = httpRead || overHttp;
            return state().primaryNavigationCatalog() != nullptr;
        },
        kPageLimit));
    EXPECT_FALSE(httpRead) << "a readable page of the profile is the source";
    EXPECT_FALSE(state().navigationError(QStringLiteral("primary")));

    // The window has the default width of 1280 and the user has chosen nothing, so this is the
    // geometry the workspace picks by itself.
    const WorkspaceNativeSidebarGeometry docked = sidebarGeometry();
    EXPECT_TRUE(docked.visible);
    EXPECT_TRUE(docked.docked);
    EXPECT_EQ(docked.width, 264);
    ASSERT_NE(window()->sidebar(), nullptr);
    EXPECT_TRUE(shell->header()->sidebarToggle()->isVisible());
    EXPECT_EQ(shell->header()->sidebarToggle()->toolTip(), QStringLiteral("Hide menu"));
    // The state has the catalogue by now, but the sidebar gets it through its inputs, which may be
    // updated a little later.
    EXPECT_TRUE(awaitCondition([&] { return window()->sidebar()->inputs().catalog != nullptr; }));

    // Typing into the field filters the list for the screenshot; the short wait gives the sidebar
    // time to draw the result.
    window()->sidebar()->searchField()->setText(QStringLiteral("ma"));
    QTest::qWait(100);
    saveScreenshot(shell, QStringLiteral("desktop-sidebar-docked-search"));
}

// Walks one window through the cases in order, each step relying on the one before: 800 docks, 700
// hides, the toggle opens an overlay, a picked page closes it, and at 1000 it stays closed.
TEST_F(DesktopSidebarTest, eachWindowWidthAndChoiceDecidesWhereTheSidebarLies)
{
    open(platformUrl(QStringLiteral("/chrome-test/tools/")), 800);
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/tools/")));
    ASSERT_TRUE(awaitCondition([&] { return sidebarGeometry().visible; }));
    EXPECT_TRUE(sidebarGeometry().docked);

    // Narrower than 760 without a choice: hidden.
    resizeWindow(700);
    ASSERT_TRUE(awaitCondition([&] { return !sidebarGeometry().visible; }));
    EXPECT_EQ(shell->header()->sidebarToggle()->toolTip(), QStringLiteral("Show menu"));

    // Opened there, it lies over the content; the dimming layer closes it.
    shell->header()->sidebarToggle()->click();
    ASSERT_TRUE(awaitCondition([&] { return sidebarGeometry().visible; }));
    const WorkspaceNativeSidebarGeometry overlay = sidebarGeometry();
    EXPECT_FALSE(overlay.docked);
    EXPECT_EQ(overlay.width, 264);
    // No inset means the page keeps its full width beneath the overlay and is not pushed aside as
    // by a docked sidebar.
    EXPECT_EQ(overlay.contentInset, 0);
    ASSERT_TRUE(waitForCatalog());
    QTest::qWait(100);
    saveScreenshot(shell, QStringLiteral("desktop-sidebar-overlay-narrow"));

    // A page chosen in a narrow window closes the overlay.
    const std::optional<NavigationPage> page = someCatalogPage();
    ASSERT_TRUE(page.has_value());
    // The sidebar's signal is emitted directly, so the test covers what the workspace does with a
    // chosen page and does not depend on where its row lies.
    Q_EMIT window()->sidebar()->pageOpened(*page);
    EXPECT_TRUE(awaitCondition([&] { return !sidebarGeometry().visible; }));

    // Wide again, the user's choice for this window stays.
    resizeWindow(1000);
    QTest::qWait(50);
    // The width is given as 1000, where a window without a choice would show the sidebar, as 800
    // did at the start. The false answer therefore comes from the overlay having been closed.
    EXPECT_FALSE(state()._isDesktopNativeSidebarOpen(WebviewShell::kViewId, 1000));
}

TEST_F(DesktopSidebarTest, aPickedPageOpensInTheWorkspaceAndOnlyCataloguePagesDo)
{
    open(platformUrl(QStringLiteral("/chrome-test/tools/")));
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/tools/")));
    ASSERT_TRUE(waitForCatalog());
    ASSERT_TRUE(awaitCondition([&] { return window()->sidebar() != nullptr; }));
    // Kept to show later that the chosen page opened in this same tab and not in a new one.
    const QString tabId = shown()->id;

    // Not in the catalogue (a stale entry, or one made up): nothing opens.
    NavigationPage stranger;
    stranger.title = QStringLiteral("Elsewhere");
    // The address is on the platform itself, so the page is turned down for missing from the
    // catalogue and not for lying on another site.
    stranger.url = platformUrl(QStringLiteral("/chrome-test/elsewhere/"));
    Q_EMIT window()->sidebar()->pageOpened(stranger);
    // An event that should not happen cannot be awaited, so the test allows a fixed time in which
    // a wrong navigation would show itself.
    QTest::qWait(200);
    EXPECT_EQ(shown()->id, tabId);
    EXPECT_EQ(shown()->status.url->path(), QStringLiteral("/chrome-test/tools/"));

    const std::optional<NavigationPage> page = someCatalogPage();
    ASSERT_TRUE(page.has_value());
    Q_EMIT window()->sidebar()->pageOpened(*page);
    EXPECT_TRUE(awaitCondition(
        [&] {
            // The tab id is checked with the path, so a page that opened in another tab would not
            // satisfy the wait.
            return shown()->id == tabId && shown()->status.url
                && shown()->status.url->path() == page->url.path() && !shown()->status.loading;
        },
        kPageLimit))
        << page->url.toString().toStdString();
    EXPECT_EQ(state().openTabCount(), 1) << "the selected web tab of the profile navigates";
}

TEST_F(DesktopSidebarTest, withoutAReadablePageTheAppsPageIsReadAndFailuresAreNamed)
{
    // This page lacks the platform's bar, so no open page can supply the catalogue and the state
    // has to fetch it by itself.
    open(platformUrl(QStringLiteral("/workspace/popup/")));
    ASSERT_TRUE(awaitCondition([&] { return shown()->status.url && !shown()->status.loading; },
                               kPageLimit));
    EXPECT_FALSE(state()._desktopNativeSidebarAvailable(shown()))
        << "a page without the platform's bar shows no sidebar";

    // Signed out: the read fails with the one text.
    awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"),
                                                platformUrl(QStringLiteral("/"))));
    // The session cookie is gone before this call, and the deletion was awaited, so the read
    // cannot slip through as a signed-in one.
    state()._ensureDesktopSidebarCatalog(WebSessionProfile::primary());
    ASSERT_TRUE(awaitCondition(
        [&] { return state().navigationError(QStringLiteral("primary")).has_value(); },
        kPageLimit));
    EXPECT_EQ(*state().navigationError(QStringLiteral("primary")),
              QStringLiteral("Could not load your pages. Please try again."));
    EXPECT_EQ(state().primaryNavigationCatalog(), nullptr);

    // Asked again without force: nothing new; forced: read again.
    state()._ensureDesktopSidebarCatalog(WebSessionProfile::primary());
    // Asked straight after the call, without a wait. A read that had been started would already
    // count as loading, as the forced one below does.
    EXPECT_FALSE(state()._navigationCatalogLoading(WebSessionProfile::primary()));
    // A new session is made and each of its cookies is awaited into the store before the forced
    // read, which would otherwise go out signed out and fail again.
    const auto session = demo().signIn();
    for (const QNetworkCookie &cookie : demo().sessionCookies(session))
        ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, platformUrl("/"))));
    state()._ensureDesktopSidebarCatalog(WebSessionProfile::primary(), true);
    EXPECT_TRUE(state()._navigationCatalogLoading(WebSessionProfile::primary()));
    ASSERT_TRUE(waitForCatalog());
    // The successful read also clears the error that the failed one had left.
    EXPECT_FALSE(state().navigationError(QStringLiteral("primary")));

    // The account goes: every catalogue and read goes with it.
    state().deactivateWorkspace();
    // No wait stands between the call and the checks: the catalogue and the loading mark have to
    // be gone by the time deactivateWorkspace returns.
    EXPECT_EQ(state().primaryNavigationCatalog(), nullptr);
    EXPECT_FALSE(state()._navigationCatalogLoading(WebSessionProfile::primary()));
}

TEST_F(DesktopSidebarTest, theCompactMenuReadsAReadablePageOfItsProfile)
{
    // Narrow: no sidebar shows, so nothing has read the catalogue yet.
    open(platformUrl(QStringLiteral("/chrome-test/tools/")), 700);
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/tools/")));
    // Gives a read that should not happen time to start. The assertion after it stops the test if
    // one did, since the menu would then have nothing left to fetch.
    QTest::qWait(200);
    ASSERT_EQ(state().primaryNavigationCatalog(), nullptr);

    // The request is shared with the workspace state, which clears `loading` on this same object
    // when the read is done. That is why the test can simply poll it.
    const std::shared_ptr<MobileMenuRequest> menu = state()._openMobileMenuRequest();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->loading);
    EXPECT_FALSE(menu->probeTab) << "the open page is read, no probe";
    EXPECT_TRUE(state()._hasNavigationReader(QStringLiteral("primary")));
    ASSERT_TRUE(awaitCondition([&] { return !menu->loading; }, kPageLimit));
    EXPECT_FALSE(menu->error);
    ASSERT_NE(state().primaryNavigationCatalog(), nullptr);
    EXPECT_FALSE(state().navigationError(QStringLiteral("primary")));
    EXPECT_TRUE(state()._navigationCatalogFresh(QStringLiteral("primary")));
    state()._closeMobileMenuRequest(menu);
}

TEST_F(DesktopSidebarTest, withoutAReadablePageTheCompactMenuReadsItsProbePage)
{
    open(platformUrl(QStringLiteral("/workspace/popup/")), 700);
    ASSERT_TRUE(awaitCondition([&] { return shown()->status.url && !shown()->status.loading; },
                               kPageLimit));
    const std::shared_ptr<MobileMenuRequest> menu = state()._openMobileMenuRequest();
    ASSERT_TRUE(menu && menu->loading);
    ASSERT_TRUE(menu->probeTab);
    // The id is copied now, because the probe tab is removed from the request once it has been
    // read and could no longer be asked for it.
    const QString probeId = menu->probeTab->id;

    // The page the compact menu lays out hidden for its probe.
    auto *probePage = new WebviewPage(state().pageOptionsFor(*menu->probeTab, false), shell);
    menu->probeTab->page = probePage;
    // Reported too early on purpose: the page has not loaded, so the report must not register a
    // reader. The second report, after canUseDesktopChrome has turned true, does.
    state()._mobileMenuProbeReady(probeId);
    EXPECT_FALSE(state()._hasNavigationReader(QStringLiteral("primary"))) << "not ready yet";
    ASSERT_TRUE(awaitCondition([&] { return probePage->canUseDesktopChrome(); }, kPageLimit));
    state()._mobileMenuProbeReady(probeId);
    EXPECT_TRUE(state()._hasNavigationReader(QStringLiteral("primary")));
    ASSERT_TRUE(awaitCondition([&] { return !menu->loading; }, kPageLimit));
    EXPECT_FALSE(menu->error);
    EXPECT_FALSE(menu->probeTab) << "the probe goes once read";
    ASSERT_NE(state().primaryNavigationCatalog(), nullptr);
    EXPECT_EQ(state().openTabCount(), 1) << "the probe was never a tab";
    state()._closeMobileMenuRequest(menu);
    // Deleted here by the test that made it, after the request is closed and the probe's record,
    // which pointed at the page, has gone.
    delete probePage;
}

TEST_F(DesktopSidebarTest, anotherSignedInAccountForgetsThePrimaryCatalogue)
{
    open(platformUrl(QStringLiteral("/chrome-test/tools/")));
    ASSERT_TRUE(waitForChrome(QStringLiteral("/chrome-test/tools/")));
    ASSERT_TRUE(waitForCatalog());
    // A copy of the options in force, changed and handed back twice, so the account name is the
    // one thing that differs from call to call.
    WebviewShellOptions options = state().options();
    options.accountName = QStringLiteral("Demo Manager");
    shell->setOptions(options);
    ASSERT_NE(state().primaryNavigationCatalog(), nullptr) << "a first name is no change";
    options.accountName = QStringLiteral("Demo Admin");
    shell->setOptions(options);
    // Checked at once, before the sidebar's new read can have put another catalogue in its place.
    EXPECT_EQ(state().primaryNavigationCatalog(), nullptr);
    // The sidebar on show asks for the new account's catalogue at once.
    EXPECT_TRUE(waitForCatalog());
}

} // namespace
