#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/desktop/workspace_views.h"
#include "app/desktop/workspace_windows.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/webview/webview_page.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/recovery/workspace_session_store.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_pane_surface.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "host/workspace_windows_host.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/widgets/navigator.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QNetworkCookie>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr auto kWindowLimit = 15s;

// Whether the widget's picture shows more than the background below `top`.
// A page's view shows stale pictures for a moment in a new window (one of
// the default widget size in the corner, then the page before its last
// change), so the wait looks for what was drawn last.
bool drawsBelow(QWidget *widget, int top)
{
    const QImage picture = widget->grab().toImage();
    const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
    for (int y = top; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 4) {
            if (picture.pixel(x, y) != background)
                return true;
        }
    }
    return false;
}

// The signed-in workspace in the real host's main window, with the host's
// additional windows and the library's windows service over one engine.
class WorkspaceWindowsShellTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        QSettings().remove(QStringLiteral("CorvessenMainWindow"));
        keychain = new KeychainSecureStorage(nullptr,
                                             QStringLiteral("corvessen-windows-")
                                                 + QUuid::createUuid().toString(QUuid::Id128));
        engine.registerPlugin(keychain);
        const auto session = demo().signIn();
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, platformUrl("/"))));

        mainWindow = std::make_unique<MainWindow>(engine);
        mainWindow->installMenus(engine);
        mainWindow->show();
        windows = std::make_unique<WorkspaceWindows>(&engine);
        awaitTask(windows->initialize());
        ASSERT_TRUE(windows->supported());
        new WorkspaceViews(*windows, engine);
    }

    void TearDown() override
    {
        delete shell.data();
        mainWindow.reset();
        windows->dispose();
        windows.reset();
        awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"),
                                                    platformUrl(QStringLiteral("/"))));
        QSettings().remove(QStringLiteral("CorvessenMainWindow"));
    }

    void open(const std::optional<QUrl> &target)
    {
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.targetUrl = target;
        options.nativeFeatures = true;
        shell = new WebviewShell(std::move(options), nullptr, windows.get());
        shell->state()->setWorkspaceSupportDirectory(
            [path = recoveryFolder.path()] { return directoryAt(path); });
        mainWindow->engineView()->setContent(shell);
    }

    // The workspace goes as at the end of a run: its additional windows
    // close with it.
    void close()
    {
        mainWindow->engineView()->setContent(nullptr);
        delete shell.data();
        ASSERT_TRUE(awaitCondition([&] { return host().windows().isEmpty(); }, kWindowLimit));
    }

    // Where the host has each window's content now, as a save records it.
    QMap<qint64, QRectF> windowPlaces() const { return awaitTask(windows->captureGeometry()); }

    WorkspaceSessionSnapshot recovered(qint64 websiteUserId) const
    {
        WorkspaceSessionStore store([path = recoveryFolder.path()] { return directoryAt(path); });
        return awaitTask(store.load(account(websiteUserId)));
    }

    // The paths of the pages of a window's tabs, in its layout's order.
    QStringList pathsIn(qint64 viewId) const
    {
        QStringList paths;
        for (const QString &id : state().layoutFor(viewId)->tabIds()) {
            const WebviewTab *tab = state().tab(id);
            const std::optional<QUrl> url = tab && tab->status.url ? tab->status.url
                : tab                                              ? tab->targetUrl
                                                                   : std::nullopt;
            paths.append(url ? url->path() : QString());
        }
        return paths;
    }

    WebviewShellState &state() const { return *shell->state(); }
    WorkspaceWindowsHost &host() const { return *mainWindow->workspaceWindows(); }

    bool waitForPage(const QString &tabId, const QString &path) const
    {
        return awaitCondition(
            [&] {
                const WebviewTab *tab = state().tab(tabId);
                return tab && tab->status.url && tab->status.url->path() == path
                    && !tab->status.loading && tab->page && tab->page->webPage();
            },
            kPageLimit);
    }

    // The script's value in the tab's page.
    QVariant evaluate(const QString &tabId, const QString &script) const
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        state().tab(tabId)->page->webPage()->runJavaScript(
            script, [result](const QVariant &value) { *result = value; });
        EXPECT_TRUE(awaitCondition([&] { return result->has_value(); }, kPageLimit));
        return result->value_or(QVariant());
    }

    // Keyboard focus reaching the page of a tab for `reason`.
    void focusPage(const QString &tabId, Qt::FocusReason reason) const
    {
        QFocusEvent focusIn(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(QWebEngineView::forPage(state().tab(tabId)->page->webPage()),
                                    &focusIn);
    }

    // The host window whose view shows the tab's content now.
    MainWindow *windowShowing(const QString &tabId) const
    {
        const WebviewTab *tab = state().tab(tabId);
        if (!tab || !tab->content || !tab->content->isVisible())
            return nullptr;
        return qobject_cast<MainWindow *>(tab->content->window());
    }

    UiEngine engine;
    QPointer<KeychainSecureStorage> keychain;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<WorkspaceWindows> windows;
    QPointer<WebviewShell> shell;
    QTemporaryDir recoveryFolder;
};

} // namespace

TEST_F(WorkspaceWindowsShellTest, pagesKeepRunningThroughNewWindowsMovesAndDocking)
{
    open(platformUrl(QStringLiteral("/workspace/popup/")));
    const QString first = QStringLiteral("0");
    ASSERT_TRUE(waitForPage(first, QStringLiteral("/workspace/popup/")));
    // What only the running document knows: a variable and typed input.
    evaluate(first,
             QStringLiteral("window.__kept = 42;"
                            "const field = document.createElement('input');"
                            "field.id = 'typed'; document.body.appendChild(field);"
                            "field.value = 'unsaved words'; true"));

    state().newTab();
    const QString second = state().selectedTab()->id;
    ASSERT_TRUE(waitForPage(second, QStringLiteral("/")));
    evaluate(second, QStringLiteral("window.__kept = 'second'; true"));

    // "Move to new window" on the first tab.
    state().tabAction(first, WorkspaceTabAction::moveToNewWindow);
    ASSERT_TRUE(awaitCondition([&] { return host().windows().size() == 1; }, kWindowLimit));
    MainWindow *detached = host().windows().first();
    const qint64 detachedId = detached->workspaceViewIdentifier();
    ASSERT_TRUE(awaitCondition([&] { return windowShowing(first) == detached; }, kWindowLimit));
    EXPECT_TRUE(detached->isVisible());
    EXPECT_EQ(state().tab(first)->viewId, detachedId);
    EXPECT_EQ(state().currentViewId(), detachedId);
    EXPECT_TRUE(state().hasDetachedWindows());
    EXPECT_EQ(state().layoutFor(detachedId)->tabIds(), QStringList {first});
    EXPECT_EQ(state().layoutFor(WebviewShell::kViewId)->tabIds(), QStringList {second});
    EXPECT_EQ(evaluate(first, QStringLiteral("window.__kept")).toInt(), 42);
    EXPECT_EQ(evaluate(first, QStringLiteral("document.getElementById('typed').value")),
              QStringLiteral("unsaved words"));
    if (screenshotsWanted()) {
        // The moved page draws again in its new window after a while; the
        // typed field is the last thing on it.
        ASSERT_TRUE(awaitCondition([&] { return drawsBelow(state().tab(first)->content, 160); },
                                   kPageLimit));
        saveScreenshot(mainWindow.get(), QStringLiteral("workspace-windows-main"));
        saveScreenshot(detached, QStringLiteral("workspace-windows-detached"));
    }

    // The second tab goes onto the other window's pane, beside the first.
    const QString pane = state().layoutFor(detachedId)->focusedPaneId();
    ASSERT_TRUE(state().dropTab(second, detachedId, pane, std::nullopt, 0));
    ASSERT_TRUE(awaitCondition([&] { return windowShowing(second) == detached; }, kWindowLimit));
    EXPECT_EQ(state().layoutFor(detachedId)->tabIds(), (QStringList {second, first}));
    EXPECT_EQ(evaluate(second, QStringLiteral("window.__kept")), QStringLiteral("second"));
    // The main window, emptied, stays.
    EXPECT_TRUE(state().layoutFor(WebviewShell::kViewId)->tabIds().isEmpty());

    // Closing the window docks its tabs: the main window shows what the
    // closed window showed.
    state().selectTab(first);
    detached->close();
    ASSERT_TRUE(awaitCondition([&] { return host().windows().isEmpty(); }, kWindowLimit));
    ASSERT_TRUE(
        awaitCondition([&] { return windowShowing(first) == mainWindow.get(); }, kWindowLimit));
    EXPECT_FALSE(state().hasDetachedWindows());
    EXPECT_EQ(state().tab(first)->viewId, WebviewShell::kViewId);
    EXPECT_EQ(state().tab(second)->viewId, WebviewShell::kViewId);
    EXPECT_EQ(state().layoutFor(WebviewShell::kViewId)->tabIds(), (QStringList {second, first}));
    EXPECT_EQ(state().currentViewId(), WebviewShell::kViewId);
    EXPECT_EQ(state().selectedTab()->id, first);
    EXPECT_EQ(evaluate(first, QStringLiteral("window.__kept")).toInt(), 42);
    EXPECT_EQ(evaluate(first, QStringLiteral("document.getElementById('typed').value")),
              QStringLiteral("unsaved words"));
    EXPECT_EQ(evaluate(second, QStringLiteral("window.__kept")), QStringLiteral("second"));
}

TEST_F(WorkspaceWindowsShellTest, aNewTabOpensInTheCurrentWindowAndAnEmptiedWindowDocksItself)
{
    open(platformUrl(QStringLiteral("/workspace/popup/")));
    ASSERT_TRUE(waitForPage(QStringLiteral("0"), QStringLiteral("/workspace/popup/")));
    state().newTab();
    const QString moved = state().selectedTab()->id;
    ASSERT_TRUE(awaitTask(state().detachTab(moved), kWindowLimit));
    ASSERT_EQ(host().windows().size(), 1);
    const qint64 detachedId = host().windows().first()->workspaceViewIdentifier();

    // A new tab from the other window's keys lands there, after the main
    // window was used.
    state().focusWindow(WebviewShell::kViewId);
    EXPECT_EQ(shell->workspaceContext()->window(), mainWindow.get());
    state().focusWindow(detachedId);
    state().newTab();
    EXPECT_EQ(state().selectedTab()->viewId, detachedId);
    EXPECT_EQ(state().layoutFor(detachedId)->tabIds().size(), 2);
    // Dialogs for the workspace open over the window it is used in.
    const Navigator *navigator = Navigator::of(shell->workspaceContext());
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->window(), host().windows().first());

    // Closing both tabs there leaves the window empty: it docks and closes.
    for (const QString &id : state().layoutFor(detachedId)->tabIds())
        state().closeTab(id);
    ASSERT_TRUE(awaitCondition([&] { return host().windows().isEmpty(); }, kWindowLimit));
    EXPECT_FALSE(state().hasDetachedWindows());
    EXPECT_EQ(state().currentViewId(), WebviewShell::kViewId);
    EXPECT_EQ(state().layoutFor(WebviewShell::kViewId)->tabIds(),
              QStringList {QStringLiteral("0")});
}

TEST_F(WorkspaceWindowsShellTest, aWindowMovedOrResizedIsSavedWithTheWorkspace)
{
    open(platformUrl(QStringLiteral("/guides/")));
    state().activateWorkspaceRecovery(account(101));
    state().openTab(platformUrl(QStringLiteral("/apps/")));
    const QString moved = state().selectedTab()->id;
    ASSERT_TRUE(awaitTask(state().detachTab(moved), kWindowLimit));
    MainWindow *detached = host().windows().first();
    const QString windowId
        = QStringLiteral("window-") + QString::number(detached->workspaceViewIdentifier());
    const auto savedPlace = [&]() -> std::optional<QRectF> {
        for (const WorkspaceWindowSnapshot &window : recovered(101).windows) {
            if (window.id == windowId)
                return window.geometry;
        }
        return std::nullopt;
    };
    const auto savedAsShown = [&] {
        return savedPlace() == windowPlaces().value(detached->workspaceViewIdentifier(), QRectF());
    };
    ASSERT_TRUE(awaitCondition(savedAsShown, kWindowLimit));

    // Nothing changes in the workspace but where its window is.
    detached->move(detached->pos() + QPoint(70, 40));
    EXPECT_TRUE(awaitCondition(savedAsShown, kWindowLimit)) << "a moved window was not saved";
    detached->resize(detached->size() + QSize(90, 30));
    EXPECT_TRUE(awaitCondition(savedAsShown, kWindowLimit)) << "a resized window was not saved";
}

TEST_F(WorkspaceWindowsShellTest, aWindowMadeEarlierFollowsTheOptionsTheWorkspaceIsGiven)
{
    const auto registryWith = [](bool maintenance) {
        auto registry = std::make_shared<NativeTabRegistry>();
        NativeScreenBuilder<NativeMaintenanceTabRequest> builder;
        if (maintenance)
            builder = [](QWidget *parent, const NativeMaintenanceTabRequest &) {
                return new QWidget(parent);
            };
        registerMaintenanceTabs(*registry, std::move(builder));
        return registry;
    };
    open(platformUrl(QStringLiteral("/guides/")));
    WebviewShellOptions options = state().options();
    options.nativeTabs = registryWith(false);
    shell->setOptions(options);
    state().openTab(platformUrl(QStringLiteral("/apps/")));
    ASSERT_TRUE(awaitTask(state().detachTab(state().selectedTab()->id), kWindowLimit));
    MainWindow *detached = host().windows().first();
    const auto maintenanceOffered = [&] {
        const auto *header = detached->findChild<WebviewShellHeader *>();
        return header && header->action(QStringLiteral("Open native maintenance"));
    };
    ASSERT_TRUE(
        awaitCondition([&] { return detached->findChild<WebviewShellHeader *>(); }, kWindowLimit));
    EXPECT_FALSE(maintenanceOffered());

    // The account may now use maintenance: every window's header offers it.
    options.nativeTabs = registryWith(true);
    shell->setOptions(options);
    EXPECT_TRUE(awaitCondition(maintenanceOffered, kWindowLimit));
}

TEST_F(WorkspaceWindowsShellTest, quitWritesEveryWindowAndTheNextStartBringsThemBackInPlace)
{
    open(platformUrl(QStringLiteral("/workspace/popup/")));
    state().activateWorkspaceRecovery(account(101));
    const QString popups = QStringLiteral("0");
    state().openTab(platformUrl(QStringLiteral("/guides/")));
    const QString guides = state().selectedTab()->id;
    state().openTab(platformUrl(QStringLiteral("/apps/")));
    const QString apps = state().selectedTab()->id;
    ASSERT_TRUE(waitForPage(apps, QStringLiteral("/apps/")));

    // A second window with two tabs side by side, moved away from where it
    // was made.
    ASSERT_TRUE(awaitTask(state().detachTab(guides), kWindowLimit));
    ASSERT_EQ(host().windows().size(), 1);
    MainWindow *detached = host().windows().first();
    const qint64 detachedId = detached->workspaceViewIdentifier();
    const QString pane = state().layoutFor(detachedId)->focusedPaneId();
    ASSERT_TRUE(state().dropTab(apps, detachedId, pane, WorkspaceSplitEdge::right, std::nullopt));
    ASSERT_TRUE(awaitCondition([&] { return windowShowing(apps) == detached; }, kWindowLimit));
    // The window coming to the front gives the keyboard focus back to the
    // page that had it, which leaves the pane the tab went to focused; the
    // user focusing a page focuses its pane.
    const QString dropPane = state().layoutFor(detachedId)->focusedPaneId();
    focusPage(guides, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(state().layoutFor(detachedId)->focusedPaneId(), dropPane);
    focusPage(guides, Qt::MouseFocusReason);
    EXPECT_NE(state().layoutFor(detachedId)->focusedPaneId(), dropPane);
    focusPage(apps, Qt::MouseFocusReason);
    EXPECT_EQ(state().layoutFor(detachedId)->focusedPaneId(), dropPane);
    detached->move(detached->pos() + QPoint(90, 60));
    ASSERT_TRUE(waitForPage(popups, QStringLiteral("/workspace/popup/")));
    ASSERT_TRUE(waitForPage(guides, QStringLiteral("/guides/")));
    ASSERT_TRUE(waitForPage(apps, QStringLiteral("/apps/")));
    ASSERT_EQ(state().layoutFor(detachedId)->panes().size(), 2);
    EXPECT_EQ(state().currentViewId(), detachedId);
    const QRectF place = windowPlaces().value(detachedId);
    ASSERT_FALSE(place.isEmpty());
    if (screenshotsWanted()) {
        ASSERT_TRUE(awaitCondition([&] { return drawsBelow(state().tab(apps)->content, 160); },
                                   kPageLimit));
        saveScreenshot(mainWindow.get(), QStringLiteral("windows-restore-main-before-quit"));
        saveScreenshot(detached, QStringLiteral("windows-restore-second-before-quit"));
    }

    // The application quits through the host: its checkpoint writes both
    // windows.
    bool terminated = false;
    {
        AppDelegate delegate(engine, [&terminated] { terminated = true; });
        delegate.applicationShouldTerminate();
        ASSERT_TRUE(awaitCondition([&] { return terminated; }, 5s));
    }
    const WorkspaceSessionSnapshot saved = recovered(101);
    ASSERT_EQ(saved.windows.size(), 2);
    EXPECT_EQ(saved.activeWindow, QStringLiteral("window-") + QString::number(detachedId));
    close();
    if (HasFatalFailure())
        return;

    // The next start: the second window comes back where it was, with its
    // tabs in their panes, and is the active one again.
    open(std::nullopt);
    const WorkspaceRestoreResult result
        = awaitTask(state().restoreWorkspace(account(101)), kWindowLimit);
    EXPECT_EQ(result.opened, 3);
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'|').toStdString();
    ASSERT_EQ(host().windows().size(), 1);
    MainWindow *again = host().windows().first();
    const qint64 againId = again->workspaceViewIdentifier();
    // The restore itself makes the window current under its new view, not
    // the host's activation of it, which may come before or after.
    EXPECT_NE(againId, detachedId);
    EXPECT_EQ(state().currentViewId(), againId);
    ASSERT_TRUE(awaitCondition([&] { return again->isVisible(); }, kWindowLimit));
    EXPECT_EQ(windowPlaces().value(againId), place);
    EXPECT_EQ(pathsIn(WebviewShell::kViewId), QStringList {QStringLiteral("/workspace/popup/")});
    EXPECT_EQ(pathsIn(againId),
              (QStringList {QStringLiteral("/guides/"), QStringLiteral("/apps/")}));
    const QList<WorkspacePanePtr> panes = state().layoutFor(againId)->panes();
    ASSERT_EQ(panes.size(), 2);
    // Opened with two panes, its header shows the panes' controls only.
    for (const auto *strip :
         again->findChildren<WebviewTabsBar *>(QStringLiteral("workspace-strip-integrated")))
        EXPECT_FALSE(strip->isVisible());
    const QString restoredGuides = panes.at(0)->tabIds().value(0);
    const QString restoredApps = panes.at(1)->tabIds().value(0);
    ASSERT_TRUE(waitForPage(restoredGuides, QStringLiteral("/guides/")));
    ASSERT_TRUE(waitForPage(restoredApps, QStringLiteral("/apps/")));
    EXPECT_TRUE(
        awaitCondition([&] { return windowShowing(restoredGuides) == again; }, kWindowLimit));
    EXPECT_TRUE(awaitCondition([&] { return windowShowing(restoredApps) == again; }, kWindowLimit));
    EXPECT_EQ(state().currentViewId(), againId);
    EXPECT_EQ(state().selectedTab()->id, restoredApps);
    if (screenshotsWanted()) {
        ASSERT_TRUE(awaitCondition(
            [&] { return drawsBelow(state().tab(restoredApps)->content, 160); }, kPageLimit));
        saveScreenshot(mainWindow.get(), QStringLiteral("windows-restore-main-after-restore"));
        saveScreenshot(again, QStringLiteral("windows-restore-second-after-restore"));
    }
    // The fixture then ends the host with this window still open, as a quit
    // does: the window's drawing goes while its page is handed back.
}
