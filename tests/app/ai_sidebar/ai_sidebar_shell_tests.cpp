// The AI sidebar in the workspace, end to end against the demo platform with
// the real web engine: when it is offered, how it sits beside or over the
// panes, its resizing, where its links go, and the account-deleted path.
#include "app/ai_sidebar/ai_sidebar_script.h"
#include "app/ai_sidebar/ai_sidebar_web_view.h"
#include "app/ai_sidebar/workspace_ai_sidebar_surface.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/live_map/map_tab.h"
#include "app/profile/desktop_native_profile_button.h"
#include "app/webview/webview_page.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_frost.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_window_view.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/support/browser_recorder.h"
#include "tests/app/support/workspace_shell_test.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "tools/demo_platform/routes/ai_chat_routes.h"
#include "tools/demo_platform/routes/profile_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The limit for waits that depend on a page or the platform; waits that name no limit use the
// default of awaitCondition().
constexpr auto kPageLimit = 20s;

// A signed-in user's workspace showing a native map tab, against the demo
// platform; what the shell reports to the boot screen is counted.
class AiSidebarShellTest : public WorkspaceShellTest
{
protected:
    void SetUp() override
    {
        WorkspaceShellTest::SetUp();
        // The random suffix gives each test a name of its own, so entries stored by one test are
        // not met by another.
        keychain = new KeychainSecureStorage(
            nullptr, QStringLiteral("corvessen-ai-") + QUuid::createUuid().toString(QUuid::Id128));
        engine.registerPlugin(keychain);
        session = signInPages();
    }

    // Opens the workspace at `width` and a map tab in it.
    void open(bool aiAllowed, int width = 1280)
    {
        auto registry = std::make_shared<NativeTabRegistry>();
        const auto mapScreen = [](QWidget *parent) {
            auto *map = new QLabel(QStringLiteral("Live map"), parent);
            map->setAlignment(Qt::AlignCenter);
            map->setStyleSheet(QStringLiteral("background:#dfe9f3;font-size:28px"));
            return map;
        };
        // Both ways to a map tab build the same plain label: these tests need a tab that is
        // native, not a working map.
        registerMapTabs(*registry,
                        {.liveMap = mapScreen,
                         .requested = [mapScreen](QWidget *parent, const NativeMapTabRequest &) {
                             return mapScreen(parent);
                         }});
        WebviewShellOptions options = shellOptions(platformUrl(QStringLiteral("/guides/")));
        options.nativeTabs = registry;
        // This sets only what the shell is told. What the platform's pages carry is set apart from
        // it, through the knobs, so a test without access has to change both.
        options.aiSidebarAllowed = aiAllowed;
        options.onAuthExpired = [this] { ++authExpired; };
        options.onAccountDeleted = [this] { ++accountDeleted; };
        options.onAppHome = [] {};
        showShell(std::move(options), width);
        QAbstractButton *map = shell->header()->action(QStringLiteral("Open map"));
        // A failed ASSERT in here leaves open() only; the test that called it carries on with its
        // next line.
        ASSERT_NE(map, nullptr);
        QTest::mouseClick(map, Qt::LeftButton);
        // The click only starts the change. The tests rely on a native tab being the shown one
        // when open() returns, since the sidebar's button is looked for there.
        ASSERT_TRUE(awaitCondition(
            [&] {
                const WebviewTab *shown = state().shownTab(WebviewShell::kViewId);
                return shown && shown->isNative();
            },
            kPageLimit));
    }

    WorkspaceAiSidebarSurface *surface() const { return shell->mainView()->aiSidebarSurface(); }
    QAbstractButton *aiButton() const
    {
        // Null while the assistant is not offered, so tests wait for this to become non-null
        // before they click, and for null when the offer is withdrawn.
        return shell->header()->action(QStringLiteral("Corvessen AI"));
    }
    // Null until the panel is first opened and again after the sidebar is deactivated, so it is
    // asked for anew at each use instead of being kept.
    AiSidebarWebView *panel() const { return state().aiSidebarPanel(); }

    // Opens the panel from the header and waits for the page's assistant.
    bool openPanel()
    {
        QAbstractButton *button = aiButton();
        // Returns false instead of asserting, so that the caller's ASSERT_TRUE ends the test
        // itself.
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return awaitCondition(
            [&] {
                // The snapshot is what the page reports, the rest is the state of the widgets.
                // Both sides have to agree, or a script or click could reach a page that is still
                // covered or not yet open.
                return panel() && panel()->snapshot().available && panel()->snapshot().open
                    && !panel()->statusShown() && surface()->panelBox()->isVisible();
            },
            kPageLimit);
    }

    QVariant evaluate(const QString &script) const
    {
        // Shared with the callback because the answer may arrive after the wait below has given up
        // and this function has returned. The optional keeps "no answer yet" apart from a script
        // whose result is null or undefined, which arrives as an invalid QVariant.
        auto result = std::make_shared<std::optional<QVariant>>();
        panel()->webView()->page()->runJavaScript(
            script, [result](const QVariant &value) { *result = value; });
        awaitCondition([result] { return result->has_value(); }, kPageLimit);
        // A script that never answers gives an invalid QVariant here, not a failure, so the
        // caller's comparison has to catch it.
        return result->value_or(QVariant());
    }

    // A real click of the user on the element, where the page draws it.
    void clickElement(const QString &id)
    {
        // The centre is in the page's CSS pixels and is used below as a widget position, which
        // holds while the page is at zoom 1. An element at left 20 and 100 wide is clicked at x
        // 70.
        const QVariant rect
            = evaluate(QStringLiteral("(function () { var r = document.getElementById(%1)"
                                      ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                      " r.top + r.height / 2]; })()")
                           .arg(aiSidebarJsonLiteral(id)));
        const QVariantList centre = rect.toList();
        // For an id the page does not have, the script throws and the list comes back empty, so
        // the test fails here and not on a click at a wrong place.
        ASSERT_EQ(centre.size(), 2);
        // The web view takes its input through a child widget, its focus proxy; mouse and key
        // events sent to the view itself would not reach the page.
        QWidget *target = panel()->webView()->focusProxy();
        ASSERT_NE(target, nullptr);
        const QPoint point(centre[0].toInt(), centre[1].toInt());
        QTest::mouseMove(target, point);
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
    }

    DemoAiChatKnobs &knobs() { return demo().state().feature<DemoAiChatKnobs>(); }

    // A QPointer, so it turns null by itself if the plugin is destroyed before the fixture.
    QPointer<KeychainSecureStorage> keychain;
    BrowserRecorder browser;
    DemoState::Session session;
    int authExpired = 0;
    int accountDeleted = 0;
};

} // namespace

TEST_F(AiSidebarShellTest, isOfferedOnNativeTabsOnlyWithAccess)
{
    // Without access the platform's pages carry no assistant either.
    knobs().sessionsStatus = 403;
    open(false);
    // A missing button proves something only once a web tab's page has come far enough to drive
    // the header; before that the button would be missing in any case.
    ASSERT_TRUE(awaitCondition(
        [&] {
            for (const WebviewTab *tab : state().records()) {
                if (!tab->isNative() && tab->page && tab->page->canUseDesktopChrome())
                    return true;
            }
            return false;
        },
        kPageLimit));
    // Nothing signals that a button will not come, so a button that is merely late gets a moment
    // to appear.
    QTest::qWait(200);
    EXPECT_EQ(aiButton(), nullptr);
    EXPECT_EQ(panel(), nullptr);
    // Takes the first workspace down, so that open() can build a second one in the same test, this
    // time with access.
    delete navigator.data();

    knobs().sessionsStatus = 0;
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    EXPECT_EQ(panel()->requestedAgent(), AiSidebarAgent::fleet);
    EXPECT_TRUE(state()._aiSidebarVisibleIn(WebviewShell::kViewId,
                                            state().shownTab(WebviewShell::kViewId)));
    // The page's own bar and resizer are hidden; its panel fills the view.
    EXPECT_EQ(evaluate(QStringLiteral("document.documentElement.getAttribute("
                                      "'data-cv-ai-sidebar')")),
              QVariant(QStringLiteral("1")));

    // The header button closes it again; the panel stays built.
    QTest::mouseClick(aiButton(), Qt::LeftButton);
    // Visibility and existence are checked apart: closing hides the box, while the panel and its
    // loaded page remain for the next opening.
    ASSERT_TRUE(awaitCondition([&] { return !surface()->panelBox()->isVisible(); }, kPageLimit));
    EXPECT_NE(panel(), nullptr);
}

TEST_F(AiSidebarShellTest, aPanelWithoutTheAssistantClosesAndWithdrawsTheOffer)
{
    // The shell is told that access is allowed, yet the panel's page comes without an assistant,
    // so the refusal can only be learned from the page after the click.
    knobs().panelWithoutAssistant = true;
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    QTest::mouseClick(aiButton(), Qt::LeftButton);
    // The flag is awaited first because it is set once the page has loaded. By then the sidebar
    // must already count as closed; the header drops its button a little later, hence the second
    // wait.
    ASSERT_TRUE(awaitCondition([&] { return state().aiSidebar()._aiUnavailable; }, kPageLimit));
    EXPECT_FALSE(state().aiSidebar()._aiSidebarOpen);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() == nullptr; }, kPageLimit));
}

TEST_F(AiSidebarShellTest, docksOrFloatsByWidthAndResizes)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    QWidget *content = surface()->content();
    // Floating, the panel lies over the content, which keeps the full width of the surface.
    ASSERT_TRUE(awaitCondition([&] { return content->width() == surface()->width(); }, kPageLimit));
    EXPECT_EQ(surface()->panelBox()->width(), 430);
    if (screenshotsWanted()) {
        // The page paints a few frames after it reports itself open.
        QTest::qWait(500);
        saveScreenshot(shell, QStringLiteral("ai-sidebar-overlay"));
    }

    state().setAiSidebarMode(AiSidebarMode::push);
    // Pushing takes the panel's width from the content: a surface of 1280 leaves 850 beside a
    // panel of 430. The page hears of the new mode separately, so its own `docked` report is
    // awaited too.
    ASSERT_TRUE(awaitCondition(
        [&] { return content->width() == surface()->width() - 430 && panel()->snapshot().docked; },
        kPageLimit));
    EXPECT_TRUE(surface()->sidebarGeometry().push);
    if (screenshotsWanted()) {
        QTest::qWait(500);
        saveScreenshot(shell, QStringLiteral("ai-sidebar-docked"));
    }

    // A drag of the grip: the width follows without a save, the end of the
    // drag saves it and hands it to the page.
    surface()->_dragStarted();
    // The panel sits at the right edge, so its width is the distance from the pointer to that
    // edge. On a surface 1280 wide the pointer is at x 680, which gives 600.
    surface()->_resizeToGlobalX(surface()->mapToGlobal(QPoint(surface()->width() - 600, 0)).x());
    EXPECT_DOUBLE_EQ(state().aiSidebar()._aiSidebarWidth, 600);
    surface()->_dragEnded();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The page's stored width shows that the end of the drag reached the page; the
            // content's width alone would show only the app's side.
            return content->width() == surface()->width() - 600
                && evaluate(QStringLiteral("localStorage.getItem('aichat:width')"))
                == QVariant(QStringLiteral("600"));
        },
        kPageLimit));
    EXPECT_TRUE(state().aiSidebar()._aiSidebarAdjusted);
    // Dragging to the window's left edge stops where the pushed content
    // keeps its 320.
    surface()->_dragStarted();
    // The pointer at x 0 asks for the whole width of the surface, so the result is the limit
    // itself and not a width the drag happened to reach.
    surface()->_resizeToGlobalX(surface()->mapToGlobal(QPoint(0, 0)).x());
    surface()->_dragEnded();
    EXPECT_DOUBLE_EQ(state().aiSidebar()._aiSidebarWidth,
                     AiSidebarLayout::maxDragWidth(true, false, surface()->width()));

    // Too narrow to push: the panel floats, the stored mode stays push.
    resizeWindow(650);
    ASSERT_TRUE(awaitCondition([&] { return content->width() == surface()->width(); }, kPageLimit));
    EXPECT_FALSE(surface()->sidebarGeometry().push);
    EXPECT_EQ(state().aiSidebar()._aiSidebarMode, AiSidebarMode::push);
}

TEST_F(AiSidebarShellTest, outsideLinksOpenTheBrowserOnlyOnTheUsersClick)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());

    // A script that clicks the link for itself leaves nothing.
    evaluate(QStringLiteral("document.getElementById('ai-link-outside').click(); true"));
    // That nothing opens can only be checked after a fixed wait, since there is no event to wait
    // for.
    QTest::qWait(300);
    EXPECT_TRUE(browser.opened.isEmpty());

    clickElement(QStringLiteral("ai-link-outside"));
    ASSERT_TRUE(awaitCondition([&] { return !browser.opened.isEmpty(); }, kPageLimit));
    EXPECT_EQ(browser.opened,
              QList<QUrl>({QUrl(QStringLiteral("https://www.example.org/fleet-guide"))}));

    // A platform link opens in a web tab of the workspace instead.
    const int tabs = state().openTabCount();
    clickElement(QStringLiteral("ai-link-platform"));
    ASSERT_TRUE(awaitCondition([&] { return state().openTabCount() == tabs + 1; }, kPageLimit));
    // Still the one address from before: the platform link went to a tab and not to the browser as
    // well.
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(AiSidebarShellTest, anAssetsMapLinkOpensItsNativeMapWithoutAWebTab)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    const int tabs = state().openTabCount();

    // The panel's page may still be laying itself out: click where the link
    // has come to rest.
    const QString where = QStringLiteral(
        "JSON.stringify(document.getElementById('ai-link-map').getBoundingClientRect())");
    QVariant before = evaluate(where);
    // The link counts as resting when two readings at least 150 ms apart are equal. With tops of
    // 140, 120 and 120 the loop ends at the third reading; `before` has to move along each round,
    // or a link that had shifted once would never match.
    ASSERT_TRUE(awaitCondition(
        [&] {
            QTest::qWait(150);
            const QVariant now = evaluate(where);
            const bool resting = now == before;
            before = now;
            return resting;
        },
        kPageLimit));
    // The asset id is taken from the link itself, so the test follows whatever asset the demo page
    // links to.
    const QString linked
        = QUrlQuery(QUrl(evaluate(QStringLiteral("document.getElementById('ai-link-map')"
                                                 ".getAttribute('href')"))
                             .toString())
                        .query())
              .queryItemValue(QStringLiteral("asset_id"));
    // An empty id could match a map tab that names no asset, and the wait below would then pass
    // without the link having worked.
    ASSERT_FALSE(linked.isEmpty());
    clickElement(QStringLiteral("ai-link-map"));
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The map tab from open() is native too, so only the asset id shows that the link's
            // own map is now in front.
            const WebviewTab *shown = state().shownTab(WebviewShell::kViewId);
            return shown && shown->native && shown->native->hasValue()
                && NativeMapTabRequest::fromJson(shown->native->json()).assetId == linked;
        },
        kPageLimit));
    // Leaves time for a web tab that might follow the native one; exactly one new tab may exist
    // afterwards.
    QTest::qWait(500);
    EXPECT_EQ(state().openTabCount(), tabs + 1);
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(AiSidebarShellTest, scriptRedirectsAndFramesNeverLeaveTheApp)
{
    // Outside addresses that answer at once (nothing listens there).
    knobs().scriptRedirect = QStringLiteral("https://127.0.0.1:9/redirected");
    knobs().subFrame = QStringLiteral("https://127.0.0.1:9/frame");
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    QTest::mouseClick(aiButton(), Qt::LeftButton);
    // Waits for less than openPanel() does: the page has to be ready with its assistant, but need
    // not be reported open.
    ASSERT_TRUE(awaitCondition(
        [&] { return panel() && panel()->snapshot().ready && panel()->snapshot().available; },
        kPageLimit));
    QTest::qWait(500);
    EXPECT_TRUE(browser.opened.isEmpty());
    // The page is still the panel's, so the redirect was stopped outright, neither followed inside
    // the panel nor passed on to the browser.
    EXPECT_EQ(panel()->webView()->page()->url().path(), QStringLiteral("/aichat/panel/"));
}

// The panel's page runs in the signed-in profile, so its frames load only
// from the platform, as a web tab's do.
TEST_F(AiSidebarShellTest, framesLoadOnlyFromThePlatform)
{
    const QUrl platformFrame = platformUrl(QStringLiteral("/guides/"));
    QUrl otherSite = platformFrame;
    // Scheme, port and path stay those of the platform, so the host alone makes this another site.
    otherSite.setHost(QStringLiteral("localhost"));
    knobs().subFrame = otherSite.toString();
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    // Three answers are possible: a frame that loaded the platform gives its address, one that
    // loaded another site throws on access and gives 'elsewhere', and one whose load was refused
    // still has its initial about:blank.
    const QString frameAddress
        = QStringLiteral("(function () { const frame = document.getElementById('ai-frame');"
                         " try { return frame.contentWindow.location.href; } catch (e) { return "
                         "'elsewhere'; } })()");
    // A frame that has not begun to load is about:blank as well, so the document must be complete
    // before that address counts as a refusal.
    ASSERT_TRUE(awaitCondition(
        [&] { return evaluate(QStringLiteral("document.readyState")).toString() == u"complete"; },
        kPageLimit));
    EXPECT_EQ(evaluate(frameAddress).toString(), QStringLiteral("about:blank"));

    // The frame's address is part of the page the platform serves, so the new value takes effect
    // only with the reload.
    knobs().subFrame = platformFrame.toString();
    panel()->reload();
    // panel() is tested first because evaluate() uses it without a check of its own.
    EXPECT_TRUE(awaitCondition(
        [&] { return panel() && evaluate(frameAddress).toString() == platformFrame.toString(); },
        kPageLimit));
}

TEST_F(AiSidebarShellTest, theAccountDeletedPageIsConfirmedBeforeSigningOut)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());

    // The session still stands: the platform did not delete the account, so
    // the page's claim ends the session as expired.
    evaluate(QStringLiteral("window.location.href = '/account-deleted/'; true"));
    // The fixture's callbacks only count, so the workspace and its panel outlive this first report
    // and the same page can make its claim again below.
    ASSERT_TRUE(awaitCondition([&] { return authExpired == 1; }, kPageLimit));
    EXPECT_EQ(accountDeleted, 0);

    // Once the platform has ended the session, it is the deleted account.
    demo().state().endSession(session.key);
    evaluate(QStringLiteral("window.location.href = '/account-deleted/'; true"));
    ASSERT_TRUE(awaitCondition([&] { return accountDeleted == 1; }, kPageLimit));
}

TEST_F(AiSidebarShellTest, thePanelPageMissingFallsBackToTheAppsPage)
{
    knobs().panelStatus = 404;
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    QTest::mouseClick(aiButton(), Qt::LeftButton);
    // The assistant's `available` is left out of this condition: the test is about which page is
    // loaded, not about what that page offers.
    ASSERT_TRUE(awaitCondition(
        [&] { return panel() && panel()->usesAppsFallback() && panel()->snapshot().ready; },
        kPageLimit));
    EXPECT_EQ(QUrl(panel()->snapshot().url).path(), QStringLiteral("/apps/"));
}

namespace {

// How the user answers one of the page's dialogs, found by its key.
struct PageDialogCase
{
    const char *name;
    // Evaluated in the panel's page; it stays blocked inside confirm() or prompt() until the
    // dialog is answered.
    QString script;
    QString shownText;
    // Runs while the page is blocked and has to close the dialog, or the script would never return
    // its value.
    std::function<void(QWidget *dialog)> answer;
    // What the script gives back to the page: a bool for confirm(), the text for prompt().
    QVariant expected;
};

QAbstractButton *dialogButton(QWidget *dialog, const char *key)
{
    // The key is the button's object name. The result is null if the dialog has no button of that
    // name.
    return dialog->findChild<QAbstractButton *>(QLatin1String(key));
}

} // namespace

TEST_F(AiSidebarShellTest, thePagesConfirmAndPromptAreAskedInTheAppsOwnDialogs)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());

    // Both kinds of dialog are asked with a message and without one; "Continue?" and "Edit" are
    // the texts the app puts in when the page gives none. Between them the cases use the buttons,
    // Return and Escape.
    const QList<PageDialogCase> cases {
        {"confirm answered OK", QStringLiteral("confirm('Delete this chat?')"),
         QStringLiteral("Delete this chat?"),
         [](QWidget *dialog) { dialogButton(dialog, "ai-sidebar-dialog-ok")->click(); }, true},
        {"confirm without a message, cancelled", QStringLiteral("confirm()"),
         QStringLiteral("Continue?"),
         [](QWidget *dialog) { dialogButton(dialog, "ai-sidebar-dialog-cancel")->click(); }, false},
        {"prompt submitted from the keyboard",
         QStringLiteral("prompt('Rename this chat', 'Fleet questions')"),
         QStringLiteral("Rename this chat"),
         [](QWidget *dialog) {
             auto *field
                 = dialog->findChild<QLineEdit *>(QStringLiteral("ai-sidebar-prompt-field"));
             // The page's default text must already be in the field, and the field must have the
             // focus, so that the user can type and press Return without a click.
             EXPECT_EQ(field->text(), QStringLiteral("Fleet questions"));
             EXPECT_TRUE(field->hasFocus());
             field->setText(QStringLiteral("Service plan"));
             QTest::keyClick(field, Qt::Key_Return);
         },
         QStringLiteral("Service plan")},
        {"prompt without a message, saved empty", QStringLiteral("prompt()"),
         QStringLiteral("Edit"),
         [](QWidget *dialog) { dialogButton(dialog, "ai-sidebar-dialog-save")->click(); },
         QString()},
        {"prompt dismissed", QStringLiteral("prompt('Rename this chat', 'x') === null"),
         QStringLiteral("Rename this chat"),
         [](QWidget *dialog) {
             // A dismissed prompt gives null and one saved empty gives an empty string. The script
             // compares with null inside the page, so the two cannot be confused once the result
             // is a QVariant.
             QTest::keyClick(
                 dialog->findChild<QLineEdit *>(QStringLiteral("ai-sidebar-prompt-field")),
                 Qt::Key_Escape);
         },
         true},
    };
    for (const PageDialogCase &step : cases) {
        SCOPED_TRACE(step.name);
        // The engine waits inside its own call for the answer: the user
        // answers from a timer, in that wait.
        QString shown;
        // This compares pointers, and `step` refers to the elements of `cases`, so it is true in
        // the first round only and one picture is taken.
        bool screenshot = step.name == cases.first().name;
        QTimer user;
        user.setInterval(50);
        // The handler refers to locals of this round. The timer is declared after them and so is
        // destroyed before them, and no tick can come once they are gone.
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *dialog
                = navigator->findChild<QWidget *>(QStringLiteral("ai-sidebar-confirm-dialog"));
            if (!dialog)
                dialog
                    = navigator->findChild<QWidget *>(QStringLiteral("ai-sidebar-prompt-dialog"));
            // The dialog may exist before it is shown; a later tick tries again until it can be
            // seen.
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before anything else, so that a tick during the screenshot or the answer
            // cannot answer the same dialog twice.
            user.stop();
            // Read before the answer, because the dialog may be gone afterwards.
            shown
                = dialog->findChild<QLabel *>(QStringLiteral("ai-sidebar-dialog-message"))->text();
            if (screenshot)
                saveScreenshot(navigator, QStringLiteral("ai-sidebar-confirm"));
            step.answer(dialog);
        });
        user.start();
        // Does not return until the timer has answered: the script's value arrives only after its
        // confirm() or prompt() call has ended.
        EXPECT_EQ(evaluate(step.script), step.expected);
        EXPECT_EQ(shown, step.shownText);
        // Only the workspace's own route is left. A dialog still on its way out could otherwise be
        // found and answered in the next round.
        EXPECT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }));
    }
}

TEST_F(AiSidebarShellTest, aPanelThatGoesWhileItsPageAsksClosesTheDialog)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!navigator->findChild<QWidget *>(QStringLiteral("ai-sidebar-confirm-dialog")))
            return;
        user.stop();
        // The workspace goes inactive: its panel goes with it.
        state()._deactivateAiSidebar();
    });
    user.start();
    // Held apart from the panel, since panel() turning null would not show whether the page was
    // destroyed as well.
    const QPointer<QWebEnginePage> page = panel()->webView()->page();
    // Run without a callback: the page goes away before its confirm() is answered, so there is no
    // result to wait for.
    page->runJavaScript(QStringLiteral("confirm('Delete this chat?')"));
    ASSERT_TRUE(awaitCondition([&] { return !panel() && !page; }, kPageLimit));
    // The dialog belongs to a page that no longer exists, so its route must go without an answer
    // from the user.
    EXPECT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }));
}

TEST_F(AiSidebarShellTest, openingTheAccountMenuPutsThePanelAway)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    shell->header()->nativeProfileButton()->click();
    ASSERT_TRUE(awaitCondition([&] {
        return navigator->findChild<QWidget *>(QStringLiteral("workspace-native-account-menu"));
    }));
    // The sidebar's state has changed by the time the menu is found, while the box may take a
    // moment to hide, so only the box is waited for.
    EXPECT_FALSE(state().aiSidebar()._aiSidebarOpen);
    EXPECT_TRUE(awaitCondition([&] { return !surface()->panelBox()->isVisible(); }));
    EXPECT_NE(panel(), nullptr) << "the panel stays built";
}

TEST_F(AiSidebarShellTest, aWebTabsAiButtonClosesTheNativePanelBeforeOpeningThePagesOwn)
{
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    const WebviewTab *web = nullptr;
    for (const WebviewTab *tab : state().records()) {
        if (!tab->isNative())
            web = tab;
    }
    ASSERT_NE(web, nullptr);
    // From here on the tab is known by its id and looked up at each use, so the test does not rely
    // on the record staying where it was.
    const QString webId = web->id;
    state().selectTab(webId);
    // Asked of the header at each use, because the button is there only while the shown web tab's
    // page offers it.
    const auto pageAiButton
        = [&] { return shell->header()->chromeActions()->button(DesktopWebChromeAction::ai); };
    ASSERT_TRUE(
        awaitCondition([&] { return pageAiButton() && pageAiButton()->isVisible(); }, kPageLimit));
    EXPECT_TRUE(surface()->panelBox()->isVisible()) << "beside a tab of the signed-in user";

    pageAiButton()->click();
    ASSERT_TRUE(awaitCondition([&] { return !state().aiSidebar()._aiSidebarOpen; }));
    // evaluate() speaks to the panel's page, whereas this asks the web tab's own page, with the
    // same shared result for an answer that comes late.
    const auto pageDrawerOpen = [&] {
        auto result = std::make_shared<std::optional<QVariant>>();
        state().tab(webId)->page->webPage()->runJavaScript(
            QStringLiteral("document.getElementById('ai-chat-panel').classList.contains('open')"),
            [result](const QVariant &value) { *result = value; });
        awaitCondition([result] { return result->has_value(); }, kPageLimit);
        return result->value_or(QVariant()).toBool();
    };
    // The first press was used up by closing the native panel; the page's drawer has not opened
    // along with it.
    EXPECT_FALSE(pageDrawerOpen());

    // Pressed again, the page opens its own assistant.
    ASSERT_TRUE(awaitCondition([&] { return pageAiButton() != nullptr; }));
    pageAiButton()->click();
    EXPECT_TRUE(awaitCondition([&] { return pageDrawerOpen(); }, kPageLimit));
    // The page's drawer is open and the native panel stayed closed, so the two assistants are
    // never side by side at the end of this path.
    EXPECT_FALSE(state().aiSidebar()._aiSidebarOpen);
    if (screenshotsWanted()) {
        QTest::qWait(300);
        saveScreenshot(navigator, QStringLiteral("ai-web-tab-drawer"));
    }
}

TEST_F(AiSidebarShellTest, inGlassThePanelLiesOnAFrostedLayer)
{
    QTemporaryDir files;
    QImage wallpaper(960, 600, QImage::Format_RGB32);
    QPainter painter(&wallpaper);
    QLinearGradient sky(0, 0, wallpaper.width(), wallpaper.height());
    sky.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
    sky.setColorAt(1, QColor(0xd0, 0x6f, 0x4d));
    painter.fillRect(wallpaper.rect(), sky);
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString path = files.filePath(QStringLiteral("wallpaper.png"));
    ASSERT_TRUE(wallpaper.save(path));
    // The wallpaper and the account's theme are both set before open(), so the workspace starts
    // with them in place. The file lies in `files`, which lives until the end of the test.
    platformWallpaper().setValue(path);
    // The platform's pages tell the app their theme: the account's is glass.
    demo().state().feature<DemoProfilePreferences>().themes.insert(
        DemoPlatformFixture::kDemoManagerId, QStringLiteral("glass"));

    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    // The window takes a new theme at its next refresh, a turn of the event
    // loop after the theme itself changed.
    ASSERT_TRUE(
        awaitCondition([&] { return surface()->inputs().theme == CVTheme::glass; }, kPageLimit));
    EXPECT_EQ(platformTheme().value(), CVTheme::glass);
    // The panel has to be a descendant of the frost widget to be drawn on top of the frosted
    // layer.
    EXPECT_TRUE(surface()->frost()->isAncestorOf(panel()));
    EXPECT_TRUE(CV::glassIsRenderable(surface()->frost()));
    if (screenshotsWanted()) {
        QTest::qWait(500);
        saveScreenshot(navigator, QStringLiteral("ai-sidebar-glass"));
    }
}

TEST_F(AiSidebarShellTest, aQuestionTypedAndSentIsAnsweredInTheAccountsTheme)
{
    demo().state().feature<DemoProfilePreferences>().themes.insert(
        DemoPlatformFixture::kDemoManagerId, QStringLiteral("dark"));
    open(true);
    ASSERT_TRUE(awaitCondition([&] { return aiButton() != nullptr; }, kPageLimit));
    ASSERT_TRUE(openPanel());
    // The page's theme is read from the computed colour, which browsers write in this exact form,
    // spaces included, so the comparison is on the text.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return evaluate(QStringLiteral("getComputedStyle(document.getElementById("
                                           "'ai-chat-panel')).backgroundColor"))
                       .toString()
                == u"rgb(22, 24, 29)";
        },
        kPageLimit))
        << "the panel is dark in the dark theme";
    EXPECT_TRUE(evaluate(QStringLiteral("getComputedStyle(document.getElementById("
                                        "'ai-chat-input')).fontFamily"))
                    .toString()
                    .startsWith(u"\"DejaVu Sans\""))
        << "the input is in the page's face, not the browser's serif";

    const QString answers = QStringLiteral("document.querySelectorAll('#ai-chat-messages .bot')"
                                           ".length");
    // The page may begin with messages of its own, so answers are counted from here and not from
    // zero.
    const int before = evaluate(answers).toInt();
    // The click puts the focus into the page's input; the keys sent below go to whichever element
    // has it.
    clickElement(QStringLiteral("ai-chat-input"));
    QWidget *target = panel()->webView()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, QStringLiteral("Which assets are due?"));
    QTest::keyClick(target, Qt::Key_Return);
    ASSERT_TRUE(awaitCondition([&] { return evaluate(answers).toInt() > before; }, kPageLimit));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#ai-chat-messages .you')"
                                      ".textContent"))
                  .toString(),
              u"Which assets are due?");
    // The last message is the newest answer; it must deal with the question and not just exist.
    EXPECT_TRUE(
        evaluate(QStringLiteral("document.querySelector('#ai-chat-messages .bot:last-child')"
                                ".textContent"))
            .toString()
            .contains(u"due for a service"));

    // Send answers as Enter does.
    clickElement(QStringLiteral("ai-chat-input"));
    QTest::keyClicks(target, QStringLiteral("And where?"));
    clickElement(QStringLiteral("ai-chat-send"));
    // The first answer has already added one, so the second must go beyond that: from 1 at the
    // start the count went to 2, and only 3 ends this wait.
    ASSERT_TRUE(awaitCondition([&] { return evaluate(answers).toInt() > before + 1; }, kPageLimit));
}
