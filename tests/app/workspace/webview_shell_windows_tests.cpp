/*
 * Drives a real WebviewShellState and WorkspaceWindows over an engine in the same process, with
 * WindowsHostSide answering the window channel in place of a desktop host. ShellWindowsTest builds
 * the chain in start(): engine, main view, optional host, windows, then the state, which holds a
 * raw pointer to the windows and so must go first. Tests act on the state and then compare pane
 * contents, the current view and the calls the host recorded. Moves between windows finish later
 * than the call that starts them, so results are awaited before they are compared.
 * CancelledRestoreTest adds a saved session file and real widgets, and cancels a restore from
 * inside a host call.
 */
#include "app/config/config.h"
#include "app/desktop/workspace_windows.h"
#include "app/workspace/recovery/workspace_session_document.h"
#include "app/workspace/recovery/workspace_session_store.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_pane_surface.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/platform_view.h"
#include "toolkit/engine/platform_view_registry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The host's end of "corvessen/workspace_windows" as far as the shell state
// needs it: each new window is a new view of the engine, ready at once.
class WindowsHostSide
{
public:
    // The handler captures this object, so it has to stay at one address for as long as the
    // channel can deliver calls; the fixture keeps it behind a unique_ptr.
    explicit WindowsHostSide(UiEngine &engine)
        : m_engine(&engine)
        , m_channel(QStringLiteral("corvessen/workspace_windows"), MethodChannel::Side::Host,
                    &engine)
    {
        m_channel.setMethodCallHandler([this](MethodCall call) { return answer(std::move(call)); });
    }

    // Names are added before a call is answered, so calls the host refuses are listed as well.
    QStringList calls;
    // Set to make "create" fail as a host would.
    bool refuseCreate = false;
    // How many more "prepareTransfer" calls succeed before the host refuses
    // them; none: all do.
    std::optional<int> transfersBeforeRefusal;
    // Set to have the window a tab moves to close (as its user would) while
    // the host takes the tab's views out, before it answers.
    bool closeTargetDuringTransfer = false;
    // The answer to "locatePointer" besides the screen point; the arguments
    // of the last "create".
    QVariantMap pointerWindow;
    // Written only once the refusal check has passed, so a refused "create" leaves the previous
    // arguments here.
    QVariantMap created;
    // How many platform views "prepareTransfer" took out of their windows.
    qint64 taken = 0;
    // Told of each call once it is answered.
    std::function<void(const QString &method)> answered;

private:
    // Takes the call by value so that it stays alive in the coroutine across the co_await below.
    QCoro::Task<QVariant> answer(MethodCall call)
    {
        calls.append(call.method);
        // The exchange clears the flag as it reads it, so one setting closes one window and later
        // transfers run normally. "closed" is sent and awaited before the reply is worked out, so
        // the shell learns that the target is gone while its own transfer call is still open.
        if (call.method == u"prepareTransfer" && std::exchange(closeTargetDuringTransfer, false)) {
            const QVariantMap closed {{QStringLiteral("viewId"),
                                       call.arguments.toMap().value(QStringLiteral("toViewId"))}};
            co_await m_channel.invokeMethod(QStringLiteral("closed"), closed);
        }
        // A refusal throws here and passes out to the caller, so `answered` is not told of it. On
        // success `answered` runs before co_return, which lets a test act, for example cancel a
        // restore, before the caller has seen the reply.
        const QVariant reply = replyTo(call);
        if (answered)
            answered(call.method);
        co_return reply;
    }

    // Works out the reply without suspending and throws PlatformException to refuse. A method not
    // handled here, such as "show", gets an empty QVariant and counts as a success.
    QVariant replyTo(const MethodCall &call)
    {
        const QVariantMap arguments = call.arguments.toMap();
        // The main view has id 0 throughout these tests; it is the first view start() creates.
        if (call.method == u"getState")
            return QVariantMap {{QStringLiteral("supported"), true},
                                {QStringLiteral("primaryViewId"), 0}};
        if (call.method == u"create") {
            if (refuseCreate)
                throw PlatformException(QStringLiteral("windows_unavailable"),
                                        QStringLiteral("No more windows."));
            created = arguments;
            EngineView *view = m_engine->createView();
            return QVariantMap {{QStringLiteral("viewId"), view->viewId()},
                                {QStringLiteral("title"), arguments.value("title")}};
        }
        if (call.method == u"close") {
            // The view is destroyed before the reply is sent, so once "close" returns the engine
            // no longer has that window.
            delete m_engine->view(arguments.value(QStringLiteral("viewId")).toLongLong());
            return QVariant();
        }
        if (call.method == u"prepareTransfer") {
            // The count is compared and then lowered. With 1, the first call compares 1 and
            // passes, leaving 0; the second compares 0 and throws. Without a value nothing is
            // counted and each transfer succeeds.
            if (transfersBeforeRefusal && (*transfersBeforeRefusal)-- <= 0)
                throw PlatformException(QStringLiteral("transfer_failed"),
                                        QStringLiteral("The views could not move."));
            return takePlatformViews(arguments);
        }
        if (call.method == u"locatePointer") {
            // The screen point is added even when `pointerWindow` is empty. A reply without
            // "viewId" stands for a pointer that is over none of the application's windows.
            QVariantMap answer = pointerWindow;
            answer.insert(QStringLiteral("screenX"), 700.0);
            answer.insert(QStringLiteral("screenY"), 300.0);
            return answer;
        }
        return QVariant();
    }

    // As the host does for a tab's area: the widgets of the source window's
    // platform views leave it until their views show again.
    qint64 takePlatformViews(const QVariantMap &arguments)
    {
        // Without a source view or a "sourceRect" there is no area to clear, so nothing is taken
        // and the answer is 0.
        EngineView *source
            = m_engine->view(arguments.value(QStringLiteral("fromViewId")).toLongLong());
        if (!source || !arguments.contains(QStringLiteral("sourceRect")))
            return 0;
        qint64 count = 0;
        for (const PlatformView *view : source->findChildren<PlatformView *>()) {
            // Only a widget still sitting directly in its platform view is taken, so repeating the
            // call for the same window does not count it twice. setParent(nullptr) also hides the
            // widget, which is why the restore test checks visibility as well as the parent.
            if (view->hostedWidget() && view->hostedWidget()->parentWidget() == view) {
                view->hostedWidget()->setParent(nullptr);
                ++count;
            }
        }
        // Adds up over all transfers, while the reply carries this call's count alone.
        taken += count;
        return count;
    }

    UiEngine *m_engine;
    MethodChannel m_channel;
};

// Lists the tabs pane by pane in layout order, so one comparison checks the order of the panes,
// the order of tabs in them and that no tab is lost or doubled.
QList<QStringList> paneTabs(const WorkspaceLayoutController &layout)
{
    QList<QStringList> panes;
    for (const WorkspacePanePtr &pane : layout.panes())
        panes.append(pane->tabIds());
    return panes;
}

// Three tabs "0", "1", "2" in the main window's one pane, over an engine
// with a host that makes windows (or none at all).
class ShellWindowsTest : public ::testing::Test
{
protected:
    // The host is set up before WorkspaceWindows so that questions asked during start-up find a
    // handler. Without a host the windows must still report themselves initialized, or the wait
    // below fails.
    void start(bool withHost)
    {
        // The main window's view.
        mainView.reset(engine.createView());
        if (withHost)
            host = std::make_unique<WindowsHostSide>(engine);
        windows = std::make_unique<WorkspaceWindows>(&engine);
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.onAppHome = [] {};
        state = std::make_unique<WebviewShellState>(std::move(options), nullptr, windows.get());
        ASSERT_TRUE(awaitCondition([this] { return windows->isInitialized(); }));
        // The state already has tab "0" when it is built; these two calls add "1" and "2". Opening
        // a tab selects it, so each test begins with "2" selected, which is why rows that change
        // nothing expect "2".
        state->openTab(platformUrl(QStringLiteral("/one/")));
        state->openTab(platformUrl(QStringLiteral("/two/")));
    }

    // The state goes first because it points at `windows`. Events are processed in between so that
    // work queued by its destruction runs while the windows object still exists.
    void TearDown() override
    {
        state.reset();
        QCoreApplication::processEvents();
        windows.reset();
    }

    // Looks the layout up on each call instead of keeping a reference, so it follows the state if
    // the layout for view 0 is replaced.
    WorkspaceLayoutController &main() const { return *state->layoutFor(0); }

    // Moves the tab into a new window and answers its view id.
    qint64 detach(const QString &tabId)
    {
        // EXPECT lets the helper go on after a failed move; it then returns the id of the window
        // the tab is still in, 0 for the main one.
        EXPECT_TRUE(awaitTask(state->detachTab(tabId)));
        return state->tab(tabId)->viewId;
    }

    // Members are destroyed in reverse order, so the engine, which the host, the windows and the
    // main view depend on, has to stay declared first.
    UiEngine engine;
    std::unique_ptr<EngineView> mainView;
    std::unique_ptr<WindowsHostSide> host;
    std::unique_ptr<WorkspaceWindows> windows;
    std::unique_ptr<WebviewShellState> state;
};

// One row: an operation on the fresh three-tab state, the value it must return, and the panes and
// selected tab that must be found afterwards. For a refused operation the last two describe the
// untouched state.
struct PaneCase
{
    const char *name;
    std::function<bool(WebviewShellState &)> operation;
    bool result;
    QList<QStringList> panes;
    QString selected;
};

class PaneOperationTest : public ShellWindowsTest, public testing::WithParamInterface<PaneCase>
{
};

} // namespace

TEST_P(PaneOperationTest, rearrangesTheMainWindowsPanes)
{
    // No host is needed, as the rows stay within the main window or expect a new window to be
    // refused. The current view must therefore be 0 after each row.
    start(false);
    const PaneCase &row = GetParam();
    EXPECT_EQ(row.operation(*state), row.result);
    EXPECT_EQ(paneTabs(main()), row.panes);
    EXPECT_EQ(selectedId(*state), row.selected);
    EXPECT_EQ(state->currentViewId(), 0);
}

// The name of each row becomes part of the test's name, so it must be unique and made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(
    Operations, PaneOperationTest,
    testing::Values(
        PaneCase {"splitRight",
                  [](WebviewShellState &s) { return s.splitTab("0", WorkspaceSplitEdge::right); },
                  true,
                  {{"1", "2"}, {"0"}},
                  "0"},
        PaneCase {"dropAtAnIndexOfItsOwnPane",
                  [](WebviewShellState &s) {
                      // An empty edge means a move and not a split. Taking "2" out of 0, 1, 2 and
                      // inserting it at index 0 gives 2, 0, 1.
                      return s.dropTab("2", 0, s.layoutFor(0)->focusedPaneId(), {}, 0);
                  },
                  true,
                  {{"2", "0", "1"}},
                  "2"},
        PaneCase {"dropOnTheLowerEdgeSplits",
                  [](WebviewShellState &s) {
                      // A bottom edge puts the new pane after the one it was split from, so "1" is
                      // listed second.
                      return s.dropTab("1", 0, s.layoutFor(0)->focusedPaneId(),
                                       WorkspaceSplitEdge::bottom);
                  },
                  true,
                  {{"0", "2"}, {"1"}},
                  "1"},
        PaneCase {"dropOnAnUnknownPane",
                  [](WebviewShellState &s) { return s.dropTab("1", 0, QStringLiteral("nowhere")); },
                  false,
                  {{"0", "1", "2"}},
                  "2"},
        PaneCase {
            "dropIntoAWindowWithoutLayout",
            [](WebviewShellState &s) { return s.dropTab("1", 9, s.layoutFor(0)->focusedPaneId()); },
            false,
            {{"0", "1", "2"}},
            "2"},
        PaneCase {"otherPaneOfASinglePaneMainWindow",
                  [](WebviewShellState &s) {
                      // The action's outcome is not returned, so the lambda answers true itself;
                      // what this row really checks is that panes and selection stay as they were.
                      s.tabAction("0", WorkspaceTabAction::moveToOtherPane);
                      return true;
                  },
                  true,
                  {{"0", "1", "2"}},
                  "2"},
        PaneCase {"mergeAfterTwoSplits",
                  [](WebviewShellState &s) {
                      // The first split gives {0}, {1, 2}. The second splits the pane "1" is in,
                      // giving {0}, {1}, {2}. Merging joins them in that order, and "1" stays
                      // selected because its pane had the focus.
                      s.splitTab("0", WorkspaceSplitEdge::left);
                      s.splitTab("1", WorkspaceSplitEdge::top);
                      s.mergePanes();
                      return s.layoutFor(0)->panes().size() == 1;
                  },
                  true,
                  {{"0", "1", "2"}},
                  "1"},
        PaneCase {"newWindowWithoutHost",
                  [](WebviewShellState &s) { return awaitTask(s.detachTab("1")); },
                  false,
                  {{"0", "1", "2"}},
                  "2"},
        PaneCase {"dockingTheMainWindow",
                  [](WebviewShellState &s) {
                      // The expected result is false because the value returned says whether
                      // detached windows exist, not whether docking worked.
                      awaitTask(s.dockWindow(0));
                      return s.hasDetachedWindows();
                  },
                  false,
                  {{"0", "1", "2"}},
                  "2"}),
    [](const auto &info) { return std::string(info.param.name); });

// Follows one detach from the layout through to the host's "show", then checks that the current
// window decides where new tabs go.
TEST_F(ShellWindowsTest, aDetachedTabLivesAloneInANewCurrentWindow)
{
    start(true);
    const qint64 window = detach("1");

    EXPECT_NE(window, 0);
    EXPECT_TRUE(state->hasDetachedWindows());
    EXPECT_EQ(paneTabs(*state->layoutFor(window)), QList<QStringList> {{"1"}});
    EXPECT_EQ(paneTabs(main()), (QList<QStringList> {{"0", "2"}}));
    EXPECT_EQ(state->currentViewId(), window);
    EXPECT_EQ(selectedId(*state), "1");
    // The window shows the workspace once it is shown.
    EXPECT_EQ(windows->contentOrder(), QList<ViewId> {window});
    EXPECT_TRUE(awaitCondition([this] { return host->calls.contains(QStringLiteral("show")); }));

    // A new tab opens where the user works now.
    state->newTab();
    EXPECT_EQ(state->selectedTab()->viewId, window);
    // "2" was selected in the main pane before "1" left it, and removing an unselected tab keeps
    // that selection, so returning to the main window finds "2" again.
    state->focusWindow(0);
    EXPECT_EQ(selectedId(*state), "2");
    state->newTab();
    EXPECT_EQ(state->selectedTab()->viewId, 0);
}

TEST_F(ShellWindowsTest, oneNewWindowAtATimeAndAFailedOneLeavesTheTabWhereItWas)
{
    start(true);
    // Started but not awaited, so the creation of this window is still under way when the next
    // line asks for another. The second request must be turned down at once while the first still
    // completes.
    auto first = state->detachTab("1");
    EXPECT_FALSE(awaitTask(state->detachTab("2")));
    EXPECT_TRUE(awaitTask(std::move(first)));

    host->refuseCreate = true;
    QString message;
    QObject::connect(state.get(), &WebviewShellState::workspaceMessage,
                     [&](const QString &text) { message = text; });
    EXPECT_FALSE(awaitTask(state->detachTab("2")));
    // The message joins the shell's own sentence to the text of the host's PlatformException, so
    // the reason given by the host reaches the user.
    EXPECT_EQ(message, QStringLiteral("Could not move this tab to a new window. No more windows."));
    EXPECT_EQ(state->tab("2")->viewId, 0);
    EXPECT_EQ(paneTabs(main()), (QList<QStringList> {{"0", "2"}}));
}

TEST_F(ShellWindowsTest, aTabDroppedOnAnotherWindowsPaneMovesThereAndThatWindowBecomesCurrent)
{
    start(true);
    const qint64 window = detach("1");
    // Detaching made the new window current. Going back to the main window first ensures that the
    // change of current window checked below comes from the drop.
    state->focusWindow(0);
    const QString pane = state->layoutFor(window)->focusedPaneId();

    // True means only that the drop was accepted. The tab changes windows later, so its viewId is
    // awaited before the layouts are compared. Index 0 puts "0" in front of "1".
    EXPECT_TRUE(state->dropTab("0", window, pane, std::nullopt, 0));
    ASSERT_TRUE(awaitCondition([this, window] { return state->tab("0")->viewId == window; }));
    EXPECT_EQ(paneTabs(*state->layoutFor(window)), (QList<QStringList> {{"0", "1"}}));
    EXPECT_EQ(paneTabs(main()), QList<QStringList> {{"2"}});
    EXPECT_EQ(state->currentViewId(), window);
    EXPECT_EQ(selectedId(*state), "0");

    // Another window's edge splits there.
    EXPECT_TRUE(state->dropTab("2", window, pane, WorkspaceSplitEdge::right));
    ASSERT_TRUE(awaitCondition([this, window] { return state->tab("2")->viewId == window; }));
    EXPECT_EQ(paneTabs(*state->layoutFor(window)), (QList<QStringList> {{"0", "1"}, {"2"}}));
}

// The main pane goes from {0, 1, 2} to {1, 2} and then {1}, while the windows hold {0} and {2}.
// Dropping "2" on the first window makes it {0, 2} and leaves the second empty. Docking the first
// then appends its tabs, which gives {1, 0, 2}.
TEST_F(ShellWindowsTest, dockingReturnsTheTabsToTheEndOfTheMainPaneWithTheirSelection)
{
    start(true);
    const qint64 window = detach("0");
    // tabAction gives nothing to await here, so the test watches the tab's viewId until the move
    // has happened.
    state->tabAction("2", WorkspaceTabAction::moveToNewWindow);
    ASSERT_TRUE(awaitCondition([this] { return state->tab("2")->viewId != 0; }));
    const qint64 second = state->tab("2")->viewId;
    ASSERT_TRUE(state->dropTab("2", window, state->layoutFor(window)->focusedPaneId()));
    ASSERT_TRUE(awaitCondition([this, window] { return state->tab("2")->viewId == window; }));
    // The emptied second window docks itself after the frame.
    ASSERT_TRUE(awaitCondition([this, second] { return !state->layouts().contains(second); }));
    // The drop left "2" selected in that window. Choosing "0" there, and then focusing the main
    // window, shows that docking brings over the docked window's selection even when that window
    // is not the current one.
    state->selectTab("0");
    state->focusWindow(0);

    awaitTask(state->dockWindow(window));
    EXPECT_FALSE(state->hasDetachedWindows());
    EXPECT_EQ(paneTabs(main()), (QList<QStringList> {{"1", "0", "2"}}));
    EXPECT_EQ(state->currentViewId(), 0);
    EXPECT_EQ(selectedId(*state), "0");
    // One close belongs to the second window, which docked itself when it became empty, and one to
    // the window docked explicitly.
    EXPECT_EQ(host->calls.count(QStringLiteral("close")), 2);
}

TEST_F(ShellWindowsTest, aCloseRequestFromTheHostDocksOnceWhileATabMovesOutOfTheWindow)
{
    start(true);
    const qint64 window = detach("1");
    // The window's tab is on its way back when the user closes the window.
    ASSERT_TRUE(state->dropTab("1", 0, main().focusedPaneId()));
    // The case holds only while the move is unfinished, so this is asserted before the close
    // requests are sent.
    ASSERT_TRUE(state->isTransferring("1"));

    // A second host-side channel of the same name, used only to send; it sets no handler, so
    // WindowsHostSide goes on answering the shell's calls.
    MethodChannel hostCalls(QStringLiteral("corvessen/workspace_windows"),
                            MethodChannel::Side::Host, &engine);
    const QVariantMap arguments {{QStringLiteral("viewId"), window}};
    // Both requests are made before either is awaited, so the second can meet a docking already in
    // progress. Both must complete, yet only one "close" may reach the host and the tab may arrive
    // only once, at the end: 0, 2, 1.
    auto request = hostCalls.invokeMethod(QStringLiteral("closeRequested"), arguments);
    auto again = hostCalls.invokeMethod(QStringLiteral("closeRequested"), arguments);
    awaitTask(std::move(request));
    awaitTask(std::move(again));

    EXPECT_FALSE(state->hasDetachedWindows());
    EXPECT_EQ(paneTabs(main()), (QList<QStringList> {{"0", "2", "1"}}));
    EXPECT_EQ(state->tab("1")->viewId, 0);
    EXPECT_EQ(host->calls.count(QStringLiteral("close")), 1);
}

// During a drag dropTab only records the drop; _endDrag asks the host which window is under the
// pointer and then carries the recorded drop out or discards it.
TEST_F(ShellWindowsTest, aDropDuringADragWaitsForTheHostToConfirmTheWindowUnderThePointer)
{
    start(true);
    const QString pane = main().focusedPaneId();
    const QPointF inside = mainView->mapToGlobal(QPointF(20, 20));

    // Another window lies in front of this one where the tab was released.
    host->pointerWindow = {{QStringLiteral("viewId"), 5}, {QStringLiteral("x"), 1.0}};
    state->_dragStarted("2");
    // Returns true although nothing has moved yet; the recorded index can be read from
    // _pendingDrop until the drag ends.
    EXPECT_TRUE(state->dropTab("2", 0, pane, std::nullopt, 0));
    EXPECT_EQ(state->_pendingDrop()->index, 0);
    awaitTask(state->_endDrag("2", 0, inside, true));
    EXPECT_EQ(paneTabs(main()), (QList<QStringList> {{"0", "1", "2"}}));
    // A discarded drop must clear the drag as well, as the second half of this test starts a new
    // one for the same tab.
    EXPECT_FALSE(state->_draggedTabId().has_value());

    // This window after all: the recorded drop is carried out.
    host->pointerWindow
        = {{QStringLiteral("viewId"), 0}, {QStringLiteral("x"), 20.0}, {QStringLiteral("y"), 20.0}};
    state->_dragStarted("2");
    EXPECT_TRUE(state->dropTab("2", 0, pane, std::nullopt, 0));
    awaitTask(state->_endDrag("2", 0, inside, true));
    EXPECT_EQ(paneTabs(main()), (QList<QStringList> {{"2", "0", "1"}}));
}

TEST_F(ShellWindowsTest, aDropRecordedForAWindowBehindIsNotCarriedOutOverTheSourceWindow)
{
    start(true);
    // The main window keeps 0 and 2, so a wrongly executed drop would show both in the viewId of
    // "2" and in the panes of the window behind.
    const qint64 behind = detach("1");
    state->focusWindow(0);
    const QPointF inside = mainView->mapToGlobal(QPointF(20, 20));
    host->pointerWindow
        = {{QStringLiteral("viewId"), 0}, {QStringLiteral("x"), 20.0}, {QStringLiteral("y"), 20.0}};

    // The window behind recorded the drop; the host says the pointer is over
    // the source window, in front of it.
    state->_dragStarted("2");
    EXPECT_TRUE(state->dropTab("2", behind, state->layoutFor(behind)->focusedPaneId()));
    awaitTask(state->_endDrag("2", 0, inside, true));
    // A wrong move would finish later, not inside _endDrag, so pending events are run before
    // checking that nothing moved.
    QCoreApplication::processEvents();
    EXPECT_EQ(state->tab("2")->viewId, 0);
    EXPECT_EQ(paneTabs(*state->layoutFor(behind)), QList<QStringList> {{"1"}});
}

// The host creates the window, then reports it closed during the first prepareTransfer, which
// still succeeds. Handing the tab back needs another transfer, and that one is refused. The tab
// must return to the main layout all the same, at the end: 0, 2, 1.
TEST_F(ShellWindowsTest, aNewWindowThatGoesWhileTheTabMovesInHandsTheTabBackAndAllowsTheNext)
{
    start(true);
    // The host closes the new window as the tab moves in, then cannot hand
    // the tab's views back.
    host->closeTargetDuringTransfer = true;
    host->transfersBeforeRefusal = 1;
    QString message;
    QObject::connect(state.get(), &WebviewShellState::workspaceMessage,
                     [&](const QString &text) { message = text; });

    EXPECT_FALSE(awaitTask(state->detachTab("1")));
    // Only the shell's own sentence is compared, as the rest of the message depends on which error
    // ended the move.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Could not move this tab to a new window.")))
        << message.toStdString();
    EXPECT_EQ(state->tab("1")->viewId, 0);
    EXPECT_EQ(paneTabs(main()), (QList<QStringList> {{"0", "2", "1"}}));
    // A transfer mark left behind would keep the tab locked, so it must be gone even though both
    // the move and the handing back went wrong.
    EXPECT_FALSE(state->isTransferring("1"));

    // Nothing of the failed move holds up the next one.
    host->transfersBeforeRefusal.reset();
    EXPECT_TRUE(awaitTask(state->detachTab("1")));
    EXPECT_NE(state->tab("1")->viewId, 0);
}

// The two drags differ only in the release point. (20, 20) lies inside the main window, so no
// window is made; (-200, 20) lies to its left, so the tab is detached.
TEST_F(ShellWindowsTest, aTabReleasedOutsideEveryWindowOpensInANewWindowWhereItWasDropped)
{
    start(true);
    WorkspacePaneSurface surface(mainView.get());
    surface.resize(mainView->size());
    state->_registerPaneSurface(0, &surface);
    // The host names no window in both drags, so the position relative to the registered surface
    // has to settle the outcome.
    host->pointerWindow = {};

    // Over another application in front of the window: nothing happens.
    state->_dragStarted("1");
    awaitTask(state->_endDrag("1", 0, mainView->mapToGlobal(QPointF(20, 20)), false));
    EXPECT_FALSE(state->hasDetachedWindows());

    state->_dragStarted("1");
    awaitTask(state->_endDrag("1", 0, mainView->mapToGlobal(QPointF(-200, 20)), false));
    ASSERT_TRUE(state->hasDetachedWindows());
    EXPECT_NE(state->tab("1")->viewId, 0);
    // The new window's position comes from the host's screen point, 700 and 300, and not from the
    // point handed to _endDrag.
    EXPECT_EQ(host->created.value(QStringLiteral("position")),
              QVariant(QVariantMap {{QStringLiteral("x"), 700.0}, {QStringLiteral("y"), 300.0}}));
}

namespace {

// A restore of a file whose second window holds one page, with the main
// window's panes on screen; `cancelAfter` names the host call after whose
// answer the user navigates, which cancels the restore.
class CancelledRestoreTest : public ShellWindowsTest,
                             public testing::WithParamInterface<const char *>
{
protected:
    // The view type shared by the factory and contentOf(); the two must match for the platform
    // view to get its widget.
    static constexpr const char *kProbe = "tests/probe";

    // Saving and restoring both go through this, so they use the same scope; with differing scopes
    // the restore would not be reading what writeFile() saved.
    AccountScope account() const
    {
        const QUrl origin(CorvessenConfig::fromBuild().platformOrigin());
        return WorkspaceSessionDocument::account(origin, 7, origin);
    }

    // The path is copied into the provider, so calling it later does not reach back into the
    // fixture.
    SupportDirectoryProvider folder() const
    {
        return [path = recovery.path()] { return directoryAt(path); };
    }

    // Writes the session through the real store, so the restore reads what the application itself
    // would have saved. The ids have to agree with each other: the pane lists tab "w", "focused"
    // names pane "p", and "active_window" names the only window.
    void writeFile()
    {
        const QJsonObject page {{"id", "w"},
                                {"title", "Three"},
                                {"url", platformUrl(QStringLiteral("/three/")).toString()}};
        const QJsonObject tab {{"id", "w"}, {"title", "Three"}, {"kind", "web"}, {"web", page}};
        const QJsonObject pane {{"type", "pane"}, {"id", "p"}, {"tabs", QJsonArray {"w"}}};
        const QJsonObject window {{"id", "window-3"},
                                  {"tabs", QJsonArray {tab}},
                                  {"layout", QJsonObject {{"focused", "p"}, {"root", pane}}}};
        const QJsonObject workspace {{"windows", QJsonArray {window}},
                                     {"active_window", "window-3"}};
        WorkspaceSessionStore store(folder());
        awaitTask(store.save(account(),
                             WorkspaceSessionSnapshot::fromJson(
                                 workspace, QUrl(CorvessenConfig::fromBuild().platformOrigin())),
                             {}));
    }

    // Every tab's content in the main window's panes; a restored page's
    // shows a platform view.
    QWidget *contentOf(const QString &tabId)
    {
        // A QPointer turns null when its widget is destroyed, so content deleted together with its
        // parent is built again on the next request and not returned dangling.
        QPointer<QWidget> &content = contents[tabId];
        if (!content) {
            content = new QWidget(mainView.get());
            const WebviewTab *tab = state->tab(tabId);
            // Only the page from the saved file has this path. The tabs opened by start() get a
            // plain widget, so at most one platform view can be taken in this test.
            if (tab && tab->targetUrl && tab->targetUrl->path() == u"/three/")
                probe = new PlatformView(QString::fromLatin1(kProbe), QVariant(), content);
        }
        return content;
    }

    QTemporaryDir recovery;
    QHash<QString, QPointer<QWidget>> contents;
    QPointer<PlatformView> probe;
};

} // namespace

TEST_P(CancelledRestoreTest, leavesNoHiddenWindowAndThePlatformViewsInTheirWindow)
{
    // Registered before anything is restored, because the platform view made in contentOf() needs
    // the factory to get a hosted widget.
    engine.platformViews().registerViewFactory(
        QString::fromLatin1(kProbe),
        [](qint64, const QVariant &, QWidget *parent) { return new QWidget(parent); });
    start(true);
    writeFile();
    state->setWorkspaceSupportDirectory(folder());
    mainView->resize(800, 600);
    // isVisible() is true only if all ancestors are shown too, so the main view and the surface
    // must be on screen for the final checks to mean anything.
    mainView->show();
    WorkspacePaneSurface surface(mainView.get());
    surface.resize(mainView->size());
    surface.show();
    surface.setTabBuilder([this](const QString &tabId, bool, bool) { return contentOf(tabId); });
    state->_registerPaneSurface(0, &surface);
    // As the window's view does: the surface follows the main window's layout.
    const auto follow = [this, &surface] {
        // Run once by hand for the present layout and then after each revision. The surface is the
        // connection's context object, so the connection ends when this local surface is
        // destroyed.
        surface.setController(state->layoutFor(0));
        surface.setTabIds(state->layoutFor(0)->tabIds());
    };
    follow();
    QObject::connect(state.get(), &WebviewShellState::revisionChanged, &surface, follow);
    // Called while the host is still answering, so the cancellation is in place before the restore
    // goes on with that reply.
    host->answered = [this](const QString &method) {
        if (method == QLatin1String(GetParam()))
            state->cancelWorkspaceRestoration();
    };

    awaitTask(state->restoreWorkspace(account()));

    ASSERT_TRUE(awaitCondition([this] { return windows->windows().isEmpty(); }));
    // When the cancel comes at "create", no platform view has left its window yet. At
    // "prepareTransfer" the widget is already out, and the checks at the end require it to be put
    // back.
    EXPECT_EQ(host->taken, QLatin1String(GetParam()) == u"prepareTransfer" ? 1 : 0);
    // The window made for the restore must be closed exactly once and never shown, so the user
    // does not see it flash up.
    EXPECT_EQ(host->calls.count(QStringLiteral("close")), 1);
    EXPECT_FALSE(host->calls.contains(QStringLiteral("show")));
    EXPECT_EQ(state->layouts().keys(), QList<qint64> {0});
    EXPECT_TRUE(state->workspaceRecoveryActive());
    // The restored page stays on show in the main window, with its platform
    // view's widget.
    ASSERT_TRUE(awaitCondition([this] { return probe && probe->isVisible(); }));
    // prepareTransfer left the widget hidden and without a parent, so both its parent and its
    // visibility have to be restored.
    EXPECT_EQ(probe->hostedWidget()->parentWidget(), probe.data());
    EXPECT_TRUE(probe->hostedWidget()->isVisible());
}

// The two values cancel on either side of the moment the platform views leave the main window.
// Each must equal a method name as the host receives it.
INSTANTIATE_TEST_SUITE_P(WhileTheWindowIsMade, CancelledRestoreTest,
                         testing::Values("create", "prepareTransfer"));
