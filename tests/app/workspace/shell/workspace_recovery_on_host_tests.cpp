/*
 * Starts the workspace several times over one temporary folder and compares the recovery file it
 * leaves with what the next start brings back. The fixture keeps the engine, window, sign-in and
 * folder for a whole test, while each open() makes a fresh shell that close() destroys, so
 * whatever survives between two starts has gone through the file. quit() flushes before closing;
 * close() asks for no flush. A test has to quit or close one shell before it opens the next. The
 * account id picks the file, through its stem.
 */
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/live_map/map_tab.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/recovery/workspace_session_document.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_exception.h"
#include "host/main_window.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The native kinds the workspace reads its file with: the live map's.
NativeRequestCheck mapKinds()
{
    auto registry = std::make_shared<NativeTabRegistry>();
    registerMapTabs(*registry, {});
    // The check holds the registry by shared pointer, so it stays usable after this function
    // returns. The map is registered without screen builders, since decoding a file builds no
    // screens.
    return [registry](const QString &kind, const QJsonValue &request) {
        registry->checkStoredRequest(kind, request);
    };
}

// The signed-in user's workspace in the real host's main window, with its
// recovery files in a temporary folder. Each open() is a new start of the
// workspace, as after a restart.
class WorkspaceRecoveryOnHostTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        keychain = new KeychainSecureStorage(nullptr,
                                             QStringLiteral("corvessen-recovery-")
                                                 + QUuid::createUuid().toString(QUuid::Id128));
        engine.registerPlugin(keychain);
        const auto session = demo().signIn();
        // The session has to be in the shared cookie store before a shell loads its first page, or
        // that page would be requested signed out.
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, platformUrl("/"))));
        mainWindow = std::make_unique<MainWindow>(engine, QSize(1280, 800));
        mainWindow->show();
    }

    void TearDown() override
    {
        // The shell goes while the window that shows it still exists. If SetUp stopped before
        // making the window, close() returns early and the null window is not touched.
        close();
        mainWindow.reset();
        awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"), platformUrl("/")));
    }

    // The returned state belongs to the shell and is valid until close() or quit(). The fixture
    // tracks the newest shell alone, so an earlier one still open would be out of close()'s reach.
    WebviewShellState &open()
    {
        auto registry = std::make_shared<NativeTabRegistry>();
        registerMapTabs(*registry, {.requested = [](QWidget *, const NativeMapTabRequest &request) {
            return new QLabel(QStringLiteral("Live map of asset ")
                              + request.assetId.value_or(QString()));
        }});
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.nativeTabs = registry;
        options.nativeFeatures = true;
        shell = new WebviewShell(std::move(options));
        // Set before the test can activate or restore recovery, which then works in the temporary
        // folder. The lambda copies the path and so does not depend on the fixture.
        shell->state()->setWorkspaceSupportDirectory(
            [path = directory.path()] { return directoryAt(path); });
        mainWindow->engineView()->setContent(shell);
        return *shell->state();
    }

    // Quitting: the checkpoint flushes, then the workspace goes.
    void quit()
    {
        // The flush is awaited first because it needs the state that close() destroys.
        awaitTask(shell->state()->flushWorkspace(), 5s);
        close();
    }

    void close()
    {
        // The pointer clears itself when the shell is deleted, so TearDown can call this again
        // after a test has already quit.
        if (!shell)
            return;
        mainWindow->engineView()->setContent(nullptr);
        delete shell.data();
    }

    bool waitForPage(const QString &tabId, const QString &path)
    {
        return awaitCondition(
            [&] {
                // Looked up afresh on each poll, so a tab that does not exist yet counts as not
                // ready. Only the path of the address is compared; a query would go unnoticed.
                const WebviewTab *tab = shell->state()->tab(tabId);
                return tab && tab->status.url && tab->status.url->path() == path
                    && !tab->status.loading && tab->status.restorable;
            },
            20s);
    }

    QByteArray recoveryFile(qint64 websiteUserId)
    {
        QFile file(directory.filePath(QStringLiteral("workspaces/")
                                      + account(websiteUserId).fileStem()
                                      + QStringLiteral(".json")));
        // A missing file reads as empty bytes, the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before the window, which is built on it, and so destroyed after it.
    UiEngine engine;
    QPointer<KeychainSecureStorage> keychain;
    std::unique_ptr<MainWindow> mainWindow;
    QPointer<WebviewShell> shell;
    QTemporaryDir directory;
};

} // namespace

TEST_F(WorkspaceRecoveryOnHostTest, quitWritesTheFileAndTheAccountsNextStartRestoresIt)
{
    WebviewShellState &first = open();
    first.activateWorkspaceRecovery(account(101));
    first.openTab(platformUrl("/workspace/popup/"));
    const QString popups = first.selectedTab()->id;
    ASSERT_TRUE(first.openNativeTab(
        NativeTabRequest::of(NativeMapTabRequest {.assetId = QStringLiteral("7")})));
    const QString map = first.selectedTab()->id;
    // The map moves to a pane on the right and the web pages stay on the left, which gives the
    // restore two panes to rebuild.
    ASSERT_TRUE(first.splitTab(map, WorkspaceSplitEdge::right));
    // Selecting the older tab again makes the saved selection differ from the tab opened last, so
    // the restore cannot pass by selecting the newest.
    first.selectTab(popups);
    ASSERT_TRUE(waitForPage(popups, "/workspace/popup/"));
    saveScreenshot(mainWindow.get(), QStringLiteral("recovery-before-quit"));
    quit();
    const QByteArray written = recoveryFile(101);
    ASSERT_FALSE(written.isEmpty());

    // Another account's start reads nothing of it and leaves it alone.
    WebviewShellState &other = open();
    const WorkspaceRestoreResult foreign = awaitTask(other.restoreWorkspace(account(102)));
    EXPECT_EQ(foreign.opened + foreign.reused, 0);
    EXPECT_TRUE(foreign.messages.isEmpty());
    EXPECT_EQ(other.openTabCount(), 1);
    close();
    // Compared byte for byte, so even a rewrite with equivalent content would fail.
    EXPECT_EQ(recoveryFile(101), written);

    WebviewShellState &next = open();
    const WorkspaceRestoreResult restored = awaitTask(next.restoreWorkspace(account(101)), 10s);
    // The start-up tab is written too once its page has reported an address.
    EXPECT_EQ(restored.opened,
              WorkspaceSessionDocument::decode(written, account(101), mapKinds()).tabCount());
    // Keeps the comparison above from passing on an empty file: the popup page and the map make 2,
    // and the start-up tab, if written, makes 3.
    EXPECT_GE(restored.opened, 2);
    EXPECT_TRUE(restored.messages.isEmpty());
    const QList<WorkspacePanePtr> panes = next.layoutFor(next.primaryViewId)->panes();
    ASSERT_EQ(panes.size(), 2);
    // Tabs are found by their pane's position, not by the ids from before the quit: pane 0 is the
    // left one, pane 1 the map's.
    const QString restoredPopups = panes.at(0)->selectedTabId().value_or(QString());
    ASSERT_TRUE(waitForPage(restoredPopups, "/workspace/popup/"));
    EXPECT_EQ(next.tab(restoredPopups)->status.title, QStringLiteral("Popups"));
    const WebviewTab *restoredMap = next.tab(panes.at(1)->tabIds().value(0));
    ASSERT_NE(restoredMap, nullptr);
    EXPECT_EQ(restoredMap->native->as<NativeMapTabRequest>()->assetId, QStringLiteral("7"));
    EXPECT_EQ(next.selectedTab()->id, restoredPopups);
    saveScreenshot(mainWindow.get(), QStringLiteral("recovery-after-restore"));
}

TEST_F(WorkspaceRecoveryOnHostTest, savingGoesOnPastACorruptFileAndBeyondTheTabLimit)
{
    const QString path = directory.filePath(QStringLiteral("workspaces/") + account(101).fileStem()
                                            + QStringLiteral(".json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile corrupt(path);
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // The JSON breaks off inside an open array, so it cannot be parsed.
    corrupt.write("{\"version\":1,\"workspace\":[");
    corrupt.close();

    WebviewShellState &state = open();
    // Listens from before the restore, so the single notice expected at the end covers the whole
    // run; the restore's own message is read from its result.
    QSignalSpy notices(&state, &WebviewShellState::workspaceMessage);
    const WorkspaceRestoreResult result = awaitTask(state.restoreWorkspace(account(101)), 10s);
    EXPECT_EQ(result.messages,
              QStringList {QStringLiteral("Your previous workspace could not be restored. Its "
                                          "local recovery file has been kept.")});
    QFile aside(path + QStringLiteral(".corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{\"version\":1,\"workspace\":["));

    // Each tab gets its own asset id, which later shows which tabs were dropped: of 104 maps at
    // most 100 fit, so at least four are left out.
    for (int asset = 1; asset <= 104; ++asset) {
        ASSERT_TRUE(state.openNativeTab(
            NativeTabRequest::of(NativeMapTabRequest {.assetId = QString::number(asset)})));
    }
    // The debounced save writes what fits, the newest tabs first.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const QByteArray text = recoveryFile(101);
            try {
                return WorkspaceSessionDocument::decode(text, account(101), mapKinds()).tabCount()
                    == 100;
            } catch (const WorkspaceFormatException &) {
                // Until the save arrives the file may be missing or unreadable, which means keep
                // waiting; a readable file with another count does the same.
                return false;
            }
        },
        10s));
    const WorkspaceSessionSnapshot saved
        = WorkspaceSessionDocument::decode(recoveryFile(101), account(101), mapKinds());
    QStringList assets;
    // A tab without a stored request adds an empty string, which matches neither id checked below.
    for (const WorkspaceTabSnapshot &tab : saved.windows.first().tabs)
        assets.append(tab.request.value_or(QJsonObject()).value("asset_id").toString());
    EXPECT_TRUE(assets.contains(QStringLiteral("104")));
    EXPECT_FALSE(assets.contains(QStringLiteral("1")));
    // Awaited before counting, so the one notice spans both the debounced save and this flush.
    awaitTask(state.flushWorkspace(true));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().first().toString().contains(
        QStringLiteral("will not come back after a restart")));
}
