/*
 * Runs one shell until its workspace is on disk, or writes a recovery file by hand, then starts a
 * shell on the same temporary folder and checks what comes back. Shells and the fixture's own
 * store share nothing but that folder, so assertions about stored sessions read the disk and not a
 * shell's memory. A test either restores first, which also turns recovery on, or activates
 * recovery directly to start saving without a restore. Saves are forced with a flush where the
 * test needs them finished, and awaited where the delayed save is itself under test.
 */
#include "app/config/config.h"
#include "app/live_map/map_tab.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/recovery/workspace_session_document.h"
#include "app/workspace/recovery/workspace_session_store.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_layout_controller.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kRestoreFailed = QStringLiteral(
    "Your previous workspace could not be restored. Its local recovery file has been kept.");

// Collects ids window by window in stored order. Recently closed tabs are left out, so a test that
// cares about them checks that list separately.
QStringList tabIdsOf(const WorkspaceSessionSnapshot &snapshot)
{
    QStringList ids;
    for (const WorkspaceWindowSnapshot &window : snapshot.windows) {
        for (const WorkspaceTabSnapshot &tab : window.tabs)
            ids.append(tab.id);
    }
    return ids;
}

// Shells whose recovery files go to a temporary folder, with the live map
// available as a native kind.
class WorkspaceRecoveryTest : public ::testing::Test
{
protected:
    // Each call builds its own registry and shell, so two shells in one test behave like two
    // starts of the program. The map kind has to be registered before the shell is made; its
    // callback returns no widget because these tests look at tab state, not at map contents.
    std::unique_ptr<WebviewShellState> makeState()
    {
        auto registry = std::make_shared<NativeTabRegistry>();
        registerMapTabs(*registry, {.requested = [](QWidget *, const NativeMapTabRequest &) {
            return nullptr;
        }});
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.nativeTabs = registry;
        auto state = std::make_unique<WebviewShellState>(std::move(options));
        state->setWorkspaceSupportDirectory(provider());
        return state;
    }

    // The path is copied into the lambda, so the provider holds no reference to the fixture.
    SupportDirectoryProvider provider() const
    {
        return [path = directory.path()] { return directoryAt(path); };
    }

    WorkspaceSessionSnapshot stored(const AccountScope &scope = account())
    {
        return awaitTask(store.load(scope));
    }

    QString file(const AccountScope &scope = account()) { return awaitTask(store.path(scope)); }

    // A file that cannot be opened reads as empty. Comparing with a known non-empty text therefore
    // also proves that the file exists.
    QByteArray contents(const QString &path) const
    {
        QFile read(path);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

    QTemporaryDir directory;
    // Must stay below the directory member: members are initialised in declaration order, and
    // provider() reads the directory's path here.
    WorkspaceSessionStore store {provider()};
};

} // namespace

TEST_F(WorkspaceRecoveryTest, aRestoreBringsBackPanesWebAndNativeTabsAndClosedTabs)
{
    auto before = makeState();
    before->activateWorkspaceRecovery(account());
    before->openTab(platformUrl("/assets/"));
    ASSERT_TRUE(before->openNativeTab(
        NativeTabRequest::of(NativeMapTabRequest {.assetId = QStringLiteral("7")})));
    // The id is taken now because the next openTab moves the selection away from the map.
    const QString map = before->selectedTab()->id;
    before->openTab(platformUrl("/reports/"));
    before->closeTab(before->selectedTab()->id);
    // Moves the map into a new right-hand pane and leaves the assets tab in the left one, which
    // gives the restore two panes to rebuild.
    ASSERT_TRUE(before->splitTab(map, WorkspaceSplitEdge::right));
    awaitTask(before->flushWorkspace(true));
    before.reset();

    auto after = makeState();
    const QString startupHome = after->selectedTab()->id;
    // A QPointer turns null when its object is destroyed, so it can watch the old layout without
    // keeping it alive. The check below waits, since the deletion need not have happened by the
    // time the restore returns.
    const QPointer<WorkspaceLayoutController> startupLayout
        = after->layoutFor(after->primaryViewId);
    const WorkspaceRestoreResult result = awaitTask(after->restoreWorkspace(account()));
    EXPECT_TRUE(awaitCondition([&] { return startupLayout.isNull(); }))
        << "the layout the restored one replaced is let go";

    // The first tab of the earlier start never had an address to keep.
    EXPECT_EQ(result.opened, 2);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(after->tab(startupHome), nullptr) << "the untouched start-up home tab goes";
    const QList<WorkspacePanePtr> panes = after->layoutFor(after->primaryViewId)->panes();
    ASSERT_EQ(panes.size(), 2);
    ASSERT_EQ(panes.at(0)->tabIds().size(), 1);
    ASSERT_EQ(panes.at(1)->tabIds().size(), 1);
    const WebviewTab *restoredMap = after->tab(panes.at(1)->tabIds().first());
    ASSERT_TRUE(restoredMap->native.has_value());
    EXPECT_EQ(restoredMap->native->as<NativeMapTabRequest>()->assetId, QStringLiteral("7"));
    EXPECT_EQ(after->selectedTab(), restoredMap);
    EXPECT_EQ(after->tab(panes.at(0)->tabIds().first())->targetUrl, platformUrl("/assets/"));
    ASSERT_EQ(after->_recentlyClosedTabs().size(), 1);
    EXPECT_EQ(after->_recentlyClosedTabs().first().page->url, platformUrl("/reports/"));
    EXPECT_TRUE(after->workspaceRecoveryActive());

    // The same account again: nothing more opens.
    const WorkspaceRestoreResult again = awaitTask(after->restoreWorkspace(account()));
    // Reused tabs are added in because matching the tabs already open would also be wrong here: a
    // repeat for the same account has to do nothing at all.
    EXPECT_EQ(again.opened + again.reused, 0);
    EXPECT_EQ(after->openTabCount(), 2);
}

TEST_F(WorkspaceRecoveryTest, aRestoreLeavesNoBackTrailAndHoldsReopeningUntilItEnds)
{
    auto before = makeState();
    before->activateWorkspaceRecovery(account());
    for (const char *path : {"/one/", "/two/", "/three/", "/closed/"})
        before->openTab(platformUrl(QString::fromLatin1(path)));
    before->closeTab(before->selectedTab()->id);
    awaitTask(before->flushWorkspace(true));
    before.reset();

    auto after = makeState();
    // While the restore places its tabs one by one (recovery starts once it
    // is done), a reopened tab would land among them.
    int offeredWhileRestoring = 0;
    // Counts the moments when a closed tab is already listed, recovery is not yet active and
    // reopening is still offered. Without the check for a non-empty list, a refusal due to having
    // nothing to reopen would look the same as being held back.
    QObject::connect(after.get(), &WebviewShellState::revisionChanged, after.get(), [&] {
        if (!after->workspaceRecoveryActive() && !after->_recentlyClosedTabs().isEmpty()
            && after->canReopenClosedTab())
            ++offeredWhileRestoring;
    });
    awaitTask(after->restoreWorkspace(account()));

    EXPECT_EQ(offeredWhileRestoring, 0);
    EXPECT_EQ(after->openTabCount(), 3);
    EXPECT_TRUE(after->selectionHistoryIds().isEmpty())
        << "the restore's selections became back history: "
        << after->selectionHistoryIds().join(u' ').toStdString();
    // Shows that reopening becomes available afterwards, so the zero above comes from the hold and
    // not from a closed tab that was lost.
    ASSERT_TRUE(after->canReopenClosedTab());
    awaitTask(after->reopenClosedTab());
    EXPECT_EQ(after->selectedTab()->targetUrl, platformUrl("/closed/"));
}

// The shell starts with one tab, so the loop adds /page/1/ to /page/104/. With a limit of 100
// saved tabs, 104 - 100 = 4 are dropped.
TEST_F(WorkspaceRecoveryTest, moreThanAHundredTabsAreSavedWithinTheLimitsAndSaidOnce)
{
    auto state = makeState();
    while (state->openTabCount() < 105)
        state->openTab(platformUrl(QStringLiteral("/page/%1/").arg(state->openTabCount())));
    // Selecting an early tab separates the two rules: by age it would be among those dropped, but
    // being selected keeps it.
    state->selectTab(QStringLiteral("3"));
    QSignalSpy messages(state.get(), &WebviewShellState::workspaceMessage);
    state->activateWorkspaceRecovery(account());

    awaitTask(state->flushWorkspace(true));
    // The second flush finds the same tabs over the limit and must not repeat the message, hence a
    // single entry in the spy.
    awaitTask(state->flushWorkspace(true));

    const QStringList kept = tabIdsOf(stored());
    EXPECT_EQ(kept.size(), 100);
    EXPECT_TRUE(kept.contains(QStringLiteral("3"))) << "the selected tab stays";
    EXPECT_TRUE(kept.contains(QStringLiteral("104")));
    EXPECT_FALSE(kept.contains(QStringLiteral("1"))) << "the oldest unused tabs go";
    ASSERT_EQ(messages.size(), 1);
    // 104 tabs have an address to keep (the first never had one).
    EXPECT_TRUE(messages.first().first().toString().startsWith("4 tabs will not come back"));
}

TEST_F(WorkspaceRecoveryTest, aFileThatCannotBeReadIsSetAsideOnceAndSavingResumes)
{
    // Asking for the path does not mean its folder exists yet, so the folder is made before the
    // file is written.
    const QString path = file();
    QDir().mkpath(QFileInfo(path).path());
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // JSON cut off in the middle of an object, so parsing fails before any tab can be read.
    broken.write("{\"version\":1,\"account\":");
    broken.close();

    auto state = makeState();
    state->openTab(platformUrl("/assets/"));
    const WorkspaceRestoreResult result = awaitTask(state->restoreWorkspace(account()));

    EXPECT_EQ(result.messages, QStringList {kRestoreFailed});
    EXPECT_EQ(result.opened, 0);
    EXPECT_EQ(contents(path + ".corrupt"), QByteArray("{\"version\":1,\"account\":"));
    EXPECT_TRUE(state->workspaceRecoveryActive());
    // No flush is requested: the failed restore has moved the broken file away, and the file
    // reappearing at its old path shows that ordinary saving has resumed.
    ASSERT_TRUE(awaitCondition([&] { return QFile::exists(path); }));
    EXPECT_EQ(tabIdsOf(stored()), QStringList {state->selectedTab()->id});
}

// The JSON is well formed and its web tab is valid, yet one refused map request rejects the whole
// document. Opening just the good tab would let the next save replace the file with a partial
// workspace.
TEST_F(WorkspaceRecoveryTest, aFileWithANativeRequestItsKindRefusesOpensNothingAndIsSetAside)
{
    // A page that would open, and a map of a site without its client.
    const QString page = platformUrl("/assets/").toString();
    const QByteArray text
        = QStringLiteral(
              R"({"version":1,"account":"%1","workspace":{"windows":[{"id":"primary","tabs":[)"
              R"({"id":"1","title":"Assets","kind":"web","web":{"id":"1","title":"Assets","url":"%2"}},)"
              R"({"id":"2","title":"Live Map","kind":"map","map":{"site_id":"5"}}],)"
              R"("layout":{"focused":"p","root":{"type":"pane","id":"p","tabs":["1","2"],"selected":"1"}}}]}})")
              .arg(account().accountNamespace(), page)
              .toUtf8();
    const QString path = file();
    QDir().mkpath(QFileInfo(path).path());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(text);
    written.close();

    auto state = makeState();
    const int before = state->openTabCount();
    const WorkspaceRestoreResult result = awaitTask(state->restoreWorkspace(account()));

    EXPECT_EQ(result.messages, QStringList {kRestoreFailed});
    EXPECT_EQ(result.opened + result.reused, 0);
    EXPECT_EQ(state->openTabCount(), before);
    EXPECT_EQ(contents(path + ".corrupt"), text);
}

TEST_F(WorkspaceRecoveryTest, bindingWithoutARestoreKeepsTheReplacedFileAndSavesSoon)
{
    auto earlier = makeState();
    earlier->openTab(platformUrl("/assets/"));
    earlier->activateWorkspaceRecovery(account());
    awaitTask(earlier->flushWorkspace(true));
    // These bytes are read before the second shell exists, as its first save replaces the file.
    const QByteArray old = contents(file());
    earlier.reset();

    auto state = makeState();
    state->openTab(platformUrl("/reports/"));
    state->activateWorkspaceRecovery(account());
    // The debounced save, without a flush.
    ASSERT_TRUE(awaitCondition([&] { return contents(file()) != old; }));
    EXPECT_EQ(contents(file() + ".previous"), old);
    EXPECT_EQ(tabIdsOf(stored()).size(), 1);
}

TEST_F(WorkspaceRecoveryTest, tabsOfTheLastAccountAreNeverWrittenToTheNextOne)
{
    auto state = makeState();
    state->activateWorkspaceRecovery(account(7));
    state->openTab(platformUrl("/assets/"));
    state->closeTab(state->selectedTab()->id);
    awaitTask(state->flushWorkspace(true));
    // Kept to prove at the end that nothing done after the switch reached the first account's
    // file.
    const QByteArray first = contents(file(account(7)));

    state->deactivateWorkspace();
    // With the assets tab closed, this is the start-up tab, which was open while account 7 was
    // bound. Closing it below, after another tab has opened, tests that a close made between
    // accounts is not carried into the next one's closed list.
    const QString lastAccounts = state->selectedTab()->id;
    state->openTab(platformUrl("/reports/"));
    const QString reports = state->selectedTab()->id;
    state->closeTab(lastAccounts);
    state->activateWorkspaceRecovery(account(8));
    awaitTask(state->flushWorkspace(true));

    const WorkspaceSessionSnapshot second = stored(account(8));
    EXPECT_EQ(tabIdsOf(second), QStringList {reports});
    EXPECT_TRUE(second.recentlyClosed.isEmpty());
    EXPECT_EQ(contents(file(account(7))), first);
}
