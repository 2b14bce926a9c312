/*
 * Checks the state behind a tabbed web shell by driving it as its owner and its pages would, then
 * reading back tabs, panes, snapshots and messages. Most cases build a fresh state through the
 * fixture, open numbered tabs, act on the state or on the callbacks handed to a page, and compare
 * ids. Some effects, such as tab count reports and revisions after a page report, are deferred, so
 * those cases let the event loop run before looking. Close guards are coroutines that answer after
 * a short sleep. The snapshot cases without the fixture test cleaning and JSON reading alone.
 */
#include "app/asset_control/asset_control_tab.h"
#include "app/config/config.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/native_features.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_exception.h"
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_tab_snapshot.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Runs what the state deferred to after the current frame.
void finishFrame()
{
    // Handles what is already queued and returns without waiting, so it suits work posted to the
    // event loop. The guards below sleep on a timer and need awaitCondition or awaitTask instead.
    QCoreApplication::processEvents();
}

// Reduces a tab list to its ids in list order, so one comparison checks membership, order and
// count together.
QStringList ids(const QList<WebviewTab *> &tabs)
{
    QStringList result;
    for (const WebviewTab *tab : tabs)
        result.append(tab->id);
    return result;
}

// Goes through the view that is current at the moment of the call, so call it again after an
// action that may move the focus instead of keeping the result.
WorkspacePanePtr focusedPane(WebviewShellState &state)
{
    return state.layoutFor(state.currentViewId())->focusedPane();
}

// A profile that is not the primary one. Several cases compare against its exact values: the id
// keys the ended session message, and user 42 and the green accent colour must come back from a
// captured snapshot.
WebSessionProfile isolatedProfile()
{
    return WebSessionProfile {
        .id = QStringLiteral("isolated-1"),
        .isPrimary = false,
        .websiteUserId = 42,
        .label = QStringLiteral("Dana"),
        .email = QStringLiteral("dana@example.com"),
        .accentColor = QColor::fromRgba(0xFF00AA00),
    };
}

// The options the page of open tab `id` gets: the page's reports and
// requests reach the state through them.
WebviewPageOptions pageOf(WebviewShellState &state, const QString &id)
{
    // The tab must be open: tab() gives null for a closed or unlisted id, and the result is
    // dereferenced here. Cases with an unlisted tab call pageOptionsFor() on the record itself.
    return state.pageOptionsFor(*state.tab(id), true);
}

// A shell whose first tab opens the platform root, with the home callback
// counted unless a test asks for a shell without a native home.
class ShellStateTest : public ::testing::Test
{
protected:
    // Takes the options by value and overwrites their config, so a case can set the other fields
    // and keep its own copy for later. With no argument onAppHome stays empty, which is the shell
    // without a native home.
    std::unique_ptr<WebviewShellState> makeState(WebviewShellOptions options = {})
    {
        options.config = CorvessenConfig::fromBuild();
        return std::make_unique<WebviewShellState>(std::move(options));
    }

    // The callback captures the fixture, so a state made from these options must not outlive the
    // test. States held in local variables of a test body meet that.
    WebviewShellOptions withHome()
    {
        WebviewShellOptions options;
        options.onAppHome = [this] { ++homeCalls; };
        return options;
    }

    // Opens tabs until the state holds `count` open tabs.
    void fill(WebviewShellState &state, int count)
    {
        // The address uses the count before the tab opens. In a fresh state, fill(state, 3) adds
        // /page/1/ as tab "1" and /page/2/ as tab "2" beside the first tab "0", so id and page
        // number agree until a tab is closed. The loop ends only if each address really opens a
        // tab.
        while (state.openTabCount() < count)
            state.openTab(platformUrl(QStringLiteral("/page/%1/").arg(state.openTabCount())));
    }

    // Starts at zero in each test, because GoogleTest builds a new fixture object for every one.
    int homeCalls = 0;
};

// Counts the call before the first suspension. A QCoro task starts running when it is called, so a
// test can read the count right after closeTab(), while the answer is still 20 ms away. The
// counter is shared because the coroutine may outlast the object that started it.
QCoro::Task<bool> answerLater(bool answer, std::shared_ptr<int> calls)
{
    ++*calls;
    co_await QCoro::sleepFor(20ms);
    co_return answer;
}

// Throws after the sleep, so the failure arrives through the awaited task and not from the call
// that starts the guard. That exercises the error path in the code that awaits the answer.
QCoro::Task<bool> failLater(std::shared_ptr<int> calls)
{
    ++*calls;
    co_await QCoro::sleepFor(20ms);
    throw AppException(QStringLiteral("guard failed"));
}

// Wraps the sleep in a task that awaitTask() can wait for, which keeps events flowing while time
// passes.
QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

// Puts the callable behind a shared pointer to const, the form a tab's closeGuard takes. Whoever
// holds a copy of the pointer keeps the callable and its captures alive, even if the tab goes away
// meanwhile.
NativeCloseGuard makeGuard(std::function<QCoro::Task<bool>()> guard)
{
    return std::make_shared<const std::function<QCoro::Task<bool>()>>(std::move(guard));
}

} // namespace

// --- Tabs: ids, opening, selecting -------------------------------------------

TEST_F(ShellStateTest, firstTabComesFromTheOptionsAndIdsAreNeverReused)
{
    // Token and native offer are both set to values other than the defaults, so finding them on
    // tab "0" shows that the first tab really took them from the options.
    WebviewShellOptions options = withHome();
    options.loginToken = QStringLiteral("one-time");
    options.offerStartNative = true;
    auto state = makeState(options);

    const WebviewTab *first = state->selectedTab();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, "0");
    EXPECT_EQ(first->initialToken, QStringLiteral("one-time"));
    EXPECT_TRUE(first->offerNative);
    EXPECT_EQ(focusedPane(*state)->tabIds(), QStringList {"0"});

    // Tab "1" is closed before the next one opens, and the next one is "2". An id that came back
    // could make a late callback or a stored id hit the wrong tab, since pages find their tab by
    // id.
    state->openTab(platformUrl("/a/"));
    state->closeTab("1");
    state->openTab(platformUrl("/b/"));
    EXPECT_EQ(ids(state->visibleTabs()), (QStringList {"0", "2"}));
    EXPECT_EQ(selectedId(*state), "2");
    EXPECT_EQ(focusedPane(*state)->selectedTabId(), QStringLiteral("2"));
}

TEST_F(ShellStateTest, newTabTakesTheSelectedTabsProfile)
{
    auto state = makeState(withHome());
    // _makeTab() builds a record without listing it. _addExpressDestination(), run inside
    // setState(), lists it and leaves it selected, which the newTab() call below depends on.
    auto isolated = state->_makeTab({.targetUrl = platformUrl("/"), .profile = isolatedProfile()});
    state->setState([&] { state->_addExpressDestination(isolated); });

    state->newTab();
    const WebviewTab *made = state->selectedTab();
    EXPECT_EQ(made->profile.id, "isolated-1");
    EXPECT_FALSE(made->offerNative);
    EXPECT_EQ(made->targetUrl, platformOrigin());
}

// A switch link given as the start address must not be loaded as a page. The first tab shows the
// platform root instead, and the link becomes a question to the user followed by a message.
TEST_F(ShellStateTest, aStartingSwitchLinkOpensThePlatformAndIsNotLoaded)
{
    WebviewShellOptions options = withHome();
    options.targetUrl = platformUrl("/super_user_switch_login/?website_user_id=7");
    auto state = makeState(options);
    const auto asked = std::make_shared<int>(0);
    // The question handler is installed after construction and still gets called once, so the
    // state must not ask while it is being constructed.
    state->setUserSessionAsk([asked](const CVConfirmation &) { return answerLater(true, asked); });
    QStringList messages;
    QObject::connect(state.get(), &WebviewShellState::workspaceMessageFor,
                     [&](const QString &text, int) { messages.append(text); });

    EXPECT_EQ(state->selectedTab()->targetUrl, platformOrigin());
    ASSERT_TRUE(awaitCondition([&] { return !messages.isEmpty(); }, 5s));
    EXPECT_EQ(*asked, 1);
    EXPECT_EQ(messages.first(),
              "Could not open an isolated user session. This build does not "
              "support isolated user sessions.");

    // The same kind of link through openTab() adds no tab either: the count stays at 1.
    state->openTab(platformUrl("/super_user_switch_login/?website_user_id=8"));
    EXPECT_EQ(state->openTabCount(), 1);
}

// The history records the tab that was left, not the one entered. That is why it ends with "0"
// after the last selectTab("1").
TEST_F(ShellStateTest, selectionHistoryIsCappedAndStartsAfreshFromHome)
{
    auto state = makeState(withHome());
    fill(*state, 3);
    // Sixty rounds make 120 changes of selection, since each call picks a tab that is not selected
    // yet. This passes the cap, and 100 entries remain.
    for (int round = 0; round < 60; ++round) {
        state->selectTab("0");
        state->selectTab("1");
    }
    EXPECT_EQ(state->selectionHistoryIds().size(), 100);
    EXPECT_EQ(state->selectionHistoryIds().last(), "0");

    // Both a selection and an opening happen inside the callback, and neither may leave history
    // behind: going back must not lead to tabs used before the visit to home.
    state->openFromHome([&] {
        state->selectTab("2");
        state->openTab(platformUrl("/from-home/"));
    });
    EXPECT_TRUE(state->selectionHistoryIds().isEmpty());

    // The tab opened from home got id "3", as fill() had used "0" to "2". Leaving it for "0"
    // records the first entry of the new history.
    state->selectTab("0");
    EXPECT_EQ(state->selectionHistoryIds(), QStringList {"3"});
}

TEST_F(ShellStateTest, selectNextTabCyclesTheFocusedPane)
{
    // With tabs 0, 1, 2 in one pane the step wraps at both ends: forward from 2 gives 0, and
    // reversed from 0 gives 2. Every case gets its own state, so no earlier selection carries
    // over.
    struct Case
    {
        const char *name;
        QString selected;
        bool reverse;
        QString expected;
    };
    const Case cases[] = {
        {"last wraps to first", "2", false, "0"},
        {"first reversed wraps to last", "0", true, "2"},
        {"middle forward", "1", false, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState(withHome());
        fill(*state, 3);
        state->selectTab(c.selected);
        state->selectNextTab(c.reverse);
        EXPECT_EQ(selectedId(*state), c.expected);
    }
}

TEST_F(ShellStateTest, selectNextTabStaysInTheFocusedPane)
{
    // A pane with one tab has itself as the next tab, so the call leaves the selection alone.
    auto state = makeState(withHome());
    state->selectNextTab();
    EXPECT_EQ(selectedId(*state), "0");

    fill(*state, 3);
    // The split puts "2" alone in a new focused pane. The next call therefore stays on "2"
    // although two more tabs are open beside it.
    ASSERT_TRUE(state->splitTab("2", WorkspaceSplitEdge::right));
    state->selectNextTab();
    EXPECT_EQ(selectedId(*state), "2");

    // Selecting "1" moves the focus back to the pane holding 0 and 1. From there the cycle wraps
    // to "0" and does not step across to "2".
    state->selectTab("1");
    state->selectNextTab();
    EXPECT_EQ(selectedId(*state), "0");
}

TEST_F(ShellStateTest, tabCountIsReportedAfterTheFrameOncePerChange)
{
    // Declared before the state because the callback writes to it by reference. Locals are
    // destroyed in reverse order, so the list is still there while the state goes away.
    QList<int> reports;
    WebviewShellOptions options = withHome();
    options.onTabCountChanged = [&](int count) { reports.append(count); };
    auto state = makeState(options);
    EXPECT_TRUE(reports.isEmpty());
    finishFrame();
    EXPECT_EQ(reports, QList<int> {1});

    // Selecting a tab leaves the count at 1, so even after the frame no second report appears.
    state->selectTab("0");
    finishFrame();
    EXPECT_EQ(reports, QList<int> {1});

    // The count goes from 1 to 2 to 3 within one frame, but the reports read it when they are
    // delivered. Hence the list gains 3 and 3, not 2 and 3.
    state->openTab(platformUrl("/a/"));
    state->openTab(platformUrl("/b/"));
    EXPECT_EQ(reports, QList<int> {1});
    finishFrame();
    // Two changes of the count, each reported with the count of that moment.
    EXPECT_EQ(reports, (QList<int> {1, 3, 3}));
}

// --- Closing -----------------------------------------------------------------

TEST_F(ShellStateTest, closingTheSelectedTabSelectsWhatItsPaneShowsNext)
{
    // The right neighbour takes over, and the left one only when nothing is to the right. With
    // tabs 0, 1, 2, closing 1 selects 2, while closing 2 falls back to 1.
    struct Case
    {
        const char *name;
        QString closed;
        QString expected;
    };
    const Case cases[] = {
        {"middle of three", "1", "2"},
        {"last of three", "2", "1"},
        {"first of three", "0", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState(withHome());
        fill(*state, 3);
        state->selectTab(c.closed);
        state->closeTab(c.closed);
        EXPECT_EQ(selectedId(*state), c.expected);
        EXPECT_EQ(state->openTabCount(), 2);
        EXPECT_FALSE(state->layoutFor(0)->tabIds().contains(c.closed));
    }
}

// The outcome depends on onAppHome. With it the state is left empty and the callback runs once;
// without it the shell would have nothing to show, so a fresh tab replaces the closed one.
TEST_F(ShellStateTest, closingTheOnlyTabGoesHomeOrOpensThePlatform)
{
    auto state = makeState(withHome());
    state->closeActiveTab();
    EXPECT_FALSE(state->hasOpenTabs());
    EXPECT_EQ(homeCalls, 1);
    EXPECT_EQ(state->selectedTab(), nullptr);

    auto homeless = makeState();
    homeless->closeActiveTab();
    ASSERT_EQ(homeless->openTabCount(), 1);
    // The replacement is a new tab with the next id, not tab "0" brought back, and it belongs to
    // the primary profile.
    EXPECT_EQ(selectedId(*homeless), "1");
    EXPECT_EQ(homeless->selectedTab()->targetUrl, platformOrigin());
    EXPECT_TRUE(homeless->selectedTab()->profile.isPrimary);
}

// A guard that fails counts as a refusal: the tab stays open and its closing flag is cleared, so
// it can be closed again later.
TEST_F(ShellStateTest, closeGuardDecidesAndASecondCloseWhileItRunsIsIgnored)
{
    struct Case
    {
        const char *name;
        std::optional<bool> answer; // none: the guard fails
        bool closes;
    };
    const Case cases[] = {
        {"guard allows", true, true},
        {"guard refuses", false, false},
        {"guard fails", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState(withHome());
        fill(*state, 2);
        auto calls = std::make_shared<int>(0);
        // The lambda is an ordinary function that returns a task, not a coroutine itself. It reads
        // the case by reference, which holds because the loop waits for the outcome before moving
        // on.
        state->tab("1")->closeGuard = makeGuard(
            [&c, calls] { return c.answer ? answerLater(*c.answer, calls) : failLater(calls); });

        // The second call comes while the first guard sleeps. It must not start another guard, or
        // the user could be asked twice about one tab; the closing flag marks the tab as busy.
        state->closeTab("1");
        state->closeTab("1");
        EXPECT_EQ(*calls, 1);
        ASSERT_NE(state->tab("1"), nullptr);
        EXPECT_TRUE(state->tab("1")->closing);

        ASSERT_TRUE(awaitCondition([&] {
            // Looked up afresh on each poll, because an allowed close removes the tab. A missing
            // tab and a cleared closing flag both mean that the guard has been dealt with.
            const WebviewTab *tab = state->tab("1");
            return !tab || !tab->closing;
        }));
        EXPECT_EQ(state->tab("1") == nullptr, c.closes);
    }
}

// The coroutine waiting for the guard must notice that its state was destroyed, as nothing cancels
// the sleeping guard.
TEST_F(ShellStateTest, aGuardThatAnswersAfterTheStateIsGoneTouchesNothing)
{
    auto state = makeState(withHome());
    fill(*state, 2);
    auto calls = std::make_shared<int>(0);
    state->tab("1")->closeGuard = makeGuard([calls] { return answerLater(true, calls); });
    state->closeTab("1");
    state.reset();
    // Longer than the guard's 20 ms sleep, so the answer arrives during this wait, after the state
    // is gone. A shorter wait could end the test before the case it checks occurs.
    awaitTask(pause(60ms));
    EXPECT_EQ(*calls, 1);
}

// Keeps apart what is listed and what is open. A closed opener leaves the visible tabs, the pane
// and tab(), but its record stays in records() while a popup descends from it.
TEST_F(ShellStateTest, aClosedOpenerStaysListedUntilItsPopupCloses)
{
    auto state = makeState(withHome());
    fill(*state, 2);
    ASSERT_TRUE(pageOf(*state, "1").onOpenPopup({.url = platformUrl("/report/"), .windowId = 7}));
    const QString popup = selectedId(*state);
    ASSERT_EQ(popup, "2");
    // A popup of the popup makes a chain of openers.
    ASSERT_TRUE(pageOf(*state, popup).onOpenPopup({.url = platformUrl("/print/"), .windowId = 8}));

    // Tab "1" opened "2", which opened "3". Closing the first two keeps both records, because the
    // open tab "3" still needs the whole chain above it.
    state->closeTab("1");
    state->closeTab(popup);
    EXPECT_EQ(ids(state->records()), (QStringList {"0", "1", "2", "3"}));
    EXPECT_EQ(ids(state->visibleTabs()), (QStringList {"0", "3"}));
    EXPECT_EQ(state->tab("1"), nullptr);
    EXPECT_FALSE(state->layoutFor(0)->tabIds().contains("1"));

    // Closing the last popup releases "2", and that in turn releases "1", so the clean-up must
    // follow the chain upwards and not stop at the direct opener.
    state->closeTab("3");
    EXPECT_EQ(ids(state->records()), QStringList {"0"});
}

// --- Reopening ---------------------------------------------------------------

TEST_F(ShellStateTest, reopenBringsBackTheNewestClosedTabFirst)
{
    // Tab "2" is closed last, so its address comes back first. Each successful reopening uses up
    // its snapshot, which is why nothing is left to reopen after two.
    auto state = makeState(withHome());
    fill(*state, 3);
    state->closeTab("1");
    state->closeTab("2");
    EXPECT_TRUE(state->canReopenClosedTab());

    awaitTask(state->reopenClosedTab());
    const WebviewTab *reopened = state->selectedTab();
    ASSERT_NE(reopened, nullptr);
    // A reopened tab gets a new id. Only what the snapshot holds returns, so the address is that
    // of the old tab "2" while the id is "3".
    EXPECT_EQ(reopened->id, "3");
    EXPECT_EQ(reopened->targetUrl, platformUrl("/page/2/"));
    EXPECT_FALSE(reopened->offerNative);

    awaitTask(state->reopenClosedTab());
    EXPECT_EQ(state->selectedTab()->targetUrl, platformUrl("/page/1/"));
    EXPECT_FALSE(state->canReopenClosedTab());
}

// The list is ordered newest first and holds 20 entries. Tabs "1" to "21" are closed in that
// order, so the front is "21", the end is "2" and the snapshot of "1" has been dropped.
TEST_F(ShellStateTest, theTwentyFirstCloseDropsTheOldestSnapshot)
{
    auto state = makeState(withHome());
    fill(*state, 22);
    for (int id = 1; id <= 21; ++id)
        state->closeTab(QString::number(id));
    const auto &closed = state->_recentlyClosedTabs();
    ASSERT_EQ(closed.size(), 20);
    EXPECT_EQ(closed.first().id, "21");
    EXPECT_EQ(closed.last().id, "2");
}

// A reopening that fails must not cost the user the snapshot. It is kept, the reason goes out as a
// message prefixed with the saved title, and a later attempt can succeed.
TEST_F(ShellStateTest, reopenOfAnUnavailableNativeViewKeepsTheSnapshotAndSaysWhy)
{
    QStringList messages;
    auto state = makeState(withHome());
    QObject::connect(state.get(), &WebviewShellState::workspaceMessage,
                     [&](const QString &text) { messages.append(text); });
    // With this registry the map tab can be captured when it closes but not opened again. The
    // options are replaced on the live state, as they are once more further down.
    WebviewShellOptions withoutMap = withHome();
    withoutMap.nativeTabs = nativeFeatureTabs();
    state->setOptions(withoutMap);
    auto map = state->_makeTab({.native = plainNativeMapTab()});
    map->status.title = QStringLiteral("Live Map");
    state->setState([&] { state->_addExpressDestination(map); });
    state->closeTab(map->id);
    ASSERT_EQ(state->_recentlyClosedTabs().size(), 1);
    EXPECT_EQ(state->_recentlyClosedTabs().first().kind, "map");

    awaitTask(state->reopenClosedTab());
    EXPECT_EQ(messages, QStringList {"Live Map: this native view is unavailable."});
    EXPECT_TRUE(state->canReopenClosedTab());

    WebviewShellOptions withMap = withHome();
    auto registry = std::make_shared<NativeTabRegistry>();
    // Supplies a builder for the plain map, which makes the kind available. Returning null is
    // enough here, because the checks read the tab's record and not a widget.
    registerMapTabs(*registry, {.liveMap = [](QWidget *) { return nullptr; }});
    withMap.nativeTabs = registry;
    state->setOptions(withMap);
    awaitTask(state->reopenClosedTab());
    EXPECT_EQ(state->selectedTab()->native->kind(), "map");
    EXPECT_EQ(state->selectedTab()->status.title, "Live Map");
    EXPECT_FALSE(state->canReopenClosedTab());
}

// _restoreWorkspaceTab() reports through its result: a tab id when a tab was opened or found, and
// messages when it could not be done. A refused snapshot must leave the open tabs as they were.
TEST_F(ShellStateTest, restoringASnapshotReusesAnEqualMapAndReportsUnreadableRequests)
{
    WebviewShellOptions options = withHome();
    auto registry = std::make_shared<NativeTabRegistry>();
    registerMaintenanceTabs(*registry,
                            [](QWidget *, const NativeMaintenanceTabRequest &) { return nullptr; });
    registerMapTabs(*registry,
                    {.requested = [](QWidget *, const NativeMapTabRequest &) { return nullptr; }});
    options.nativeTabs = registry;
    auto state = makeState(options);

    // The kind is registered and the section is valid, so the record id "0" is the one thing
    // wrong. The refusal therefore comes from reading the stored request, not from a missing view.
    const WorkspaceTabSnapshot broken {
        .id = QStringLiteral("8"),
        .title = QStringLiteral("Maintenance"),
        .kind = "maintenance",
        .request = QJsonObject {{"section", maintenanceSectionName(MaintenanceSection::orders)},
                                {"record_id", "0"}},
    };
    const auto refused = state->_restoreWorkspaceTab(broken);
    EXPECT_FALSE(refused.tabId.has_value());
    EXPECT_EQ(refused.messages, QStringList {"Maintenance: Invalid maintenance record."});
    EXPECT_EQ(state->openTabCount(), 1);

    const WorkspaceTabSnapshot map {
        .id = QStringLiteral("9"),
        .title = QStringLiteral("Live Map"),
        .kind = "map",
        .request = NativeMapTabRequest {.assetId = QStringLiteral("7")}.toJson(),
    };
    const auto opened = state->_restoreWorkspaceTab(map);
    ASSERT_TRUE(opened.tabId.has_value());
    EXPECT_EQ(state->tab(*opened.tabId)->native->as<NativeMapTabRequest>()->assetId,
              QStringLiteral("7"));
    // Restoring the same request again yields the id of the map already open. The count of 2 is
    // the first tab plus that one map.
    EXPECT_EQ(state->_restoreWorkspaceTab(map).tabId, opened.tabId);
    EXPECT_EQ(state->openTabCount(), 2);
}

// The saved page belongs to user 5, which would need an isolated session. It must be refused
// rather than opened under the primary session, and the message starts with the saved user name
// instead of the tab title.
TEST_F(ShellStateTest, aWebSnapshotOfAnotherUserCannotBeReopenedOnThisBuild)
{
    auto state = makeState(withHome());
    const WorkspaceTabSnapshot snapshot {
        .id = QStringLiteral("3"),
        .title = QStringLiteral("Fleet"),
        .page = WorkspaceSavedPage {.url = platformUrl("/fleet/"),
                                    .targetWebsiteUserId = 5,
                                    .userName = QStringLiteral("Sam")},
    };
    const auto outcome = state->_restoreWorkspaceTab(snapshot);
    EXPECT_FALSE(outcome.tabId.has_value());
    EXPECT_EQ(outcome.messages,
              QStringList {"Sam: This build does not support isolated user sessions."});
}

// --- Capturing tabs ----------------------------------------------------------

TEST_F(ShellStateTest, captureTakesTheAddressAPageCanBeReopenedAt)
{
    // The address is chosen in the order pending, saved, target. An unacceptable choice yields no
    // snapshot at all: with a sign-in address saved, the valid target /start/ is not used in its
    // place.
    struct Case
    {
        const char *name;
        std::function<void(WebviewTab &)> setup;
        std::optional<QUrl> expected;
    };
    const Case cases[] = {
        {"target of a plain tab", [](WebviewTab &) {}, platformUrl("/start/")},
        {"saved beats target", [](WebviewTab &tab) { tab.savedUrl = platformUrl("/saved/"); },
         platformUrl("/saved/")},
        {"pending beats saved",
         [](WebviewTab &tab) {
             tab.savedUrl = platformUrl("/saved/");
             tab.pendingUrl = platformUrl("/pending/");
         },
         platformUrl("/pending/")},
        {"a POST popup has no address until it reports one",
         [](WebviewTab &tab) { tab.initialNavigationMethod = QStringLiteral("POST"); },
         std::nullopt},
        {"a sign-in address is never kept",
         [](WebviewTab &tab) { tab.savedUrl = platformUrl("/app-exchange/?token=abc"); },
         std::nullopt},
        {"another origin is never kept",
         [](WebviewTab &tab) { tab.savedUrl = QUrl("https://elsewhere.example/page/"); },
         std::nullopt},
    };
    // One state serves all cases, because the tabs made below are never listed and so cannot
    // affect each other.
    auto state = makeState(withHome());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto tab = state->_makeTab({.targetUrl = platformUrl("/start/")});
        c.setup(*tab);
        const auto snapshot = state->_captureWorkspaceTab(*tab);
        // An assertion that ends the test on a mismatch, so that the expected address is
        // dereferenced below only when it has a value.
        ASSERT_EQ(snapshot.has_value(), c.expected.has_value());
        if (snapshot) {
            EXPECT_EQ(snapshot->page->url, *c.expected);
        }
    }
}

TEST_F(ShellStateTest, captureOfAnIsolatedTabNamesItsUserAndAnEndedSessionIsNotKept)
{
    auto state = makeState(withHome());
    auto tab = state->_makeTab({.targetUrl = platformUrl("/start/"), .profile = isolatedProfile()});
    // A tab and a control character stand between words, and spaces trail at the end. The saved
    // title turns the first two into single spaces and drops the rest, giving "Report of the day".
    tab->status.title = QStringLiteral("Report\tof\u0001the day  ");
    state->setState([&] { state->_addExpressDestination(tab); });

    const auto snapshot = state->_captureWorkspaceTab(*tab);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->title, "Report of the day");
    EXPECT_EQ(snapshot->page->targetWebsiteUserId, 42);
    EXPECT_EQ(snapshot->page->userName, QStringLiteral("Dana"));
    EXPECT_EQ(snapshot->page->colour, 0xFF00AA00u);

    // The session error goes through the page's own callback, which is why the tab had to be
    // listed first. Afterwards the same tab gives no snapshot, as the session it belonged to
    // cannot be resumed.
    pageOf(*state, tab->id).onSessionError(QStringLiteral("ended"));
    EXPECT_FALSE(state->_captureWorkspaceTab(*tab).has_value());
}

TEST(WorkspaceTabSnapshotTest, titlesAreCleanedAndCutWithoutSplittingAPair)
{
    // Cleaning leaves nothing of this title, so the fallback text is used; a saved title is not
    // left blank.
    EXPECT_EQ(WorkspaceTabSnapshot::savedTitle(QStringLiteral(" \u0007 ")), "New tab");
    const QString cut = WorkspaceTabSnapshot::savedTitle(QString(600, QLatin1Char('a')));
    EXPECT_EQ(cut.size(), 512);
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // The emoji takes two UTF-16 units, so this string has 513. A plain cut at 512 would keep half
    // of the pair; the whole pair is dropped instead, leaving 511 letters.
    const QString straddling = QString(511, QLatin1Char('a')) + pair;
    EXPECT_EQ(WorkspaceTabSnapshot::savedTitle(straddling), QString(511, QLatin1Char('a')));
}

// Writing and reading must give back an equal snapshot for a web page, a native tab with a request
// and a native tab without one. After that, entries spoiled in one place must be refused with the
// matching message.
TEST(WorkspaceTabSnapshotTest, jsonRoundTripsAndRefusesUnsafeEntries)
{
    const std::shared_ptr<const NativeTabRegistry> registry = nativeFeatureTabs();
    // Holds the registry by shared pointer, so the check stays usable for as long as the function
    // object exists.
    const NativeRequestCheck kinds = [registry](const QString &kind, const QJsonValue &request) {
        registry->checkStoredRequest(kind, request);
    };
    const WorkspaceTabSnapshot web {
        .id = QStringLiteral("4"),
        .title = QStringLiteral("Fleet"),
        .kind = "web",
        .page = WorkspaceSavedPage {.url = platformUrl("/fleet/?view=list"),
                                    .targetWebsiteUserId = 9,
                                    .userName = QStringLiteral("Sam"),
                                    .colour = 0xFF112233u},
    };
    EXPECT_EQ(WorkspaceTabSnapshot::fromJson(web.toJson(), platformOrigin()), web);
    const WorkspaceTabSnapshot control {
        .id = QStringLiteral("5"),
        .title = QStringLiteral("Asset Control"),
        .kind = "assetControl",
        .request = NativeAssetControlTabRequest {}.toJson(),
    };
    // The JSON key for the request differs in spelling from the kind: "assetControl" is stored
    // under "asset_control". Changing either spelling would make layouts that are already saved
    // unreadable.
    EXPECT_TRUE(control.toJson().contains("asset_control"));
    EXPECT_EQ(WorkspaceTabSnapshot::fromJson(control.toJson(), platformOrigin(), kinds), control);
    const WorkspaceTabSnapshot plainMap {
        .id = QStringLiteral("6"), .title = QStringLiteral("Live Map"), .kind = "map"};
    EXPECT_EQ(WorkspaceTabSnapshot::fromJson(plainMap.toJson(), platformOrigin(), kinds), plainMap);

    // Each case spoils one field of an otherwise valid entry, so the message shows which check
    // refused it. The page object repeats the tab's id, here "4", and an entry with "5" inside is
    // rejected as belonging to another tab.
    struct Case
    {
        const char *name;
        std::function<void(QJsonObject &)> spoil;
        QString message;
    };
    const Case cases[] = {
        {"blank title", [](QJsonObject &json) { json["title"] = "  "; }, "Invalid workspace text."},
        {"control character in id", [](QJsonObject &json) { json["id"] = "4\n"; },
         "Invalid workspace text."},
        {"entry of another tab",
         [](QJsonObject &json) {
             QJsonObject page = json["web"].toObject();
             page["id"] = "5";
             json["web"] = page;
         },
         "Unsafe workspace page address."},
        {"token in the address",
         [](QJsonObject &json) {
             QJsonObject page = json["web"].toObject();
             page["url"] = platformUrl("/fleet/?access_token=x").toString();
             json["web"] = page;
         },
         "Unsafe workspace page address."},
        {"page not an object", [](QJsonObject &json) { json["web"] = "x"; },
         "Invalid workspace object."},
        {"negative user",
         [](QJsonObject &json) {
             QJsonObject page = json["web"].toObject();
             page["target_website_user_id"] = -1;
             json["web"] = page;
         },
         "Invalid saved tab identity."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json = web.toJson();
        c.spoil(json);
        // Catches by hand rather than with EXPECT_THROW because the message is compared too. An
        // exception of an unrelated type is not caught here and fails the test.
        try {
            WorkspaceTabSnapshot::fromJson(json, platformOrigin());
            ADD_FAILURE() << "accepted";
        } catch (const WorkspaceFormatException &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // A native kind is read only by a reader that knows it.
    EXPECT_THROW(WorkspaceTabSnapshot::fromJson(control.toJson(), platformOrigin()),
                 WorkspaceArgumentException);
}

// --- Pane actions ------------------------------------------------------------

TEST_F(ShellStateTest, splittingTheOnlyTabLeavesTheHomePageBehindAndMergeJoinsThePanes)
{
    auto state = makeState(withHome());
    // The state owns the layout. The pointer is kept across splits and merges, so the panes may
    // change but the layout object must remain the same.
    auto *layout = state->layoutFor(0);

    // Moving the only tab out would leave the left pane empty, so a new tab "1" at the platform
    // root fills it. The selection and the focus follow "0" to the right.
    state->tabAction("0", WorkspaceTabAction::splitRight);
    ASSERT_EQ(layout->panes().size(), 2);
    EXPECT_EQ(layout->panes().at(0)->tabIds(), QStringList {"1"});
    EXPECT_EQ(layout->panes().at(1)->tabIds(), QStringList {"0"});
    EXPECT_EQ(state->tab("1")->targetUrl, platformOrigin());
    EXPECT_EQ(selectedId(*state), "0");
    EXPECT_EQ(layout->focusedPane()->tabIds(), QStringList {"0"});

    // Tab "1" was alone in its pane, so moving it out removes that pane. It is added after "0" in
    // the other one and becomes the selected tab.
    state->tabAction("1", WorkspaceTabAction::moveToOtherPane);
    EXPECT_EQ(layout->panes().size(), 1);
    EXPECT_EQ(layout->panes().at(0)->tabIds(), (QStringList {"0", "1"}));
    EXPECT_EQ(selectedId(*state), "1");

    // This time "1" stays behind in the old pane, so no filler tab is needed. The count of 2 at
    // the end confirms it.
    state->tabAction("0", WorkspaceTabAction::splitBelow);
    ASSERT_EQ(layout->panes().size(), 2);
    // Has no effect on the panes here: both are still there afterwards.
    state->tabAction("0", WorkspaceTabAction::moveToNewWindow);
    EXPECT_EQ(layout->panes().size(), 2);

    // Joins the panes without closing a tab, as the unchanged count of 2 shows.
    state->tabAction("1", WorkspaceTabAction::mergePanes);
    EXPECT_EQ(layout->panes().size(), 1);
    EXPECT_EQ(state->openTabCount(), 2);
}

// The layout can be changed directly, without setState(). The state has to notice, take over the
// selection and raise its revision, or what it reports would disagree with what the pane shows.
TEST_F(ShellStateTest, aLayoutChangedOutsideAStateChangeMovesTheSelection)
{
    auto state = makeState(withHome());
    fill(*state, 2);
    auto *layout = state->layoutFor(0);
    const int revision = state->revision();

    layout->selectTab("0");
    EXPECT_EQ(selectedId(*state), "0");
    EXPECT_GT(state->revision(), revision);

    // The split leaves "1" focused in its own pane. Focusing the other pane by id must then bring
    // the selection back to the tab shown there, "0".
    ASSERT_TRUE(state->splitTab("1", WorkspaceSplitEdge::left));
    const QString other = layout->paneForTab("0")->id();
    state->focusPane(0, other);
    EXPECT_EQ(selectedId(*state), "0");
    EXPECT_EQ(state->shownTab(0)->id, "0");
}

// --- Page reports and options ------------------------------------------------

TEST_F(ShellStateTest, pageReportsKeepAPendingAddressWhilePassingThroughHome)
{
    // A pending address is one the page has yet to reach. Passing through home keeps it, even when
    // the home address carries a query; reaching it or going elsewhere clears it. Capture prefers
    // the pending address, so losing it too early would save the home page instead.
    struct Case
    {
        const char *name;
        std::optional<QUrl> pending;
        QUrl reported;
        bool restorable;
        std::optional<QUrl> saved;
        std::optional<QUrl> pendingAfter;
    };
    const QUrl restored = platformUrl("/reports/5/");
    const Case cases[] = {
        {"no pending address", std::nullopt, platformUrl("/a/"), true, platformUrl("/a/"),
         std::nullopt},
        {"reaches the pending address", restored, restored, true, restored, std::nullopt},
        {"passes through home", restored, platformUrl("/?app_dashboard_scope=all"), true,
         std::nullopt, restored},
        {"goes elsewhere", restored, platformUrl("/b/"), true, platformUrl("/b/"), std::nullopt},
        {"not restorable", std::nullopt, platformUrl("/c/"), false, std::nullopt, std::nullopt},
        {"unsafe address", std::nullopt, platformUrl("/logout/"), true, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState(withHome());
        WebviewTab *tab = state->selectedTab();
        tab->pendingUrl = c.pending;
        WebviewPageStatus status;
        status.url = c.reported;
        status.restorable = c.restorable;
        status.loading = false;
        // The record changes within this call, so the checks follow without finishFrame(). Only
        // the revision is put off. The status is stored in every case, even when its address is
        // not fit to be saved.
        pageOf(*state, tab->id).onPageChanged(status);
        EXPECT_EQ(tab->status, status);
        EXPECT_EQ(tab->savedUrl, c.saved);
        EXPECT_EQ(tab->pendingUrl, c.pendingAfter);
    }
}

// The first report changes the status and queues one revision. The second carries an equal status
// and adds nothing, so after the frame the revision has risen by exactly one.
TEST_F(ShellStateTest, twoEqualPageReportsCauseOneRevision)
{
    auto state = makeState(withHome());
    WebviewPageStatus status;
    status.title = QStringLiteral("Fleet");
    const int before = state->revision();
    pageOf(*state, "0").onPageChanged(status);
    EXPECT_EQ(state->revision(), before); // deferred past the page's own update
    pageOf(*state, "0").onPageChanged(status);
    finishFrame();
    EXPECT_EQ(state->revision(), before + 1);

    // A page whose tab is not listed.
    auto stray = state->_makeTab({.targetUrl = platformUrl("/")});
    // The callbacks look for their tab among the listed ones. This tab was never added, so its
    // report is ignored and the revision does not move.
    state->pageOptionsFor(*stray, true).onPageChanged(status);
    finishFrame();
    EXPECT_EQ(state->revision(), before + 1);
}

// A popup inherits profile and view from its opener and remembers it as parent. It has no target
// address of its own, because the window id it was given stands for the page already being opened.
TEST_F(ShellStateTest, popupsBecomeTabsOfTheOpenersProfileAndWindow)
{
    auto state = makeState(withHome());
    auto isolated = state->_makeTab({.targetUrl = platformUrl("/"), .profile = isolatedProfile()});
    state->setState([&] { state->_addExpressDestination(isolated); });

    ASSERT_TRUE(
        pageOf(*state, isolated->id)
            .onOpenPopup(
                {.url = platformUrl("/export/"), .method = QStringLiteral("post"), .windowId = 3}));
    const WebviewTab *popup = state->selectedTab();
    // The method is passed in lower case and stored in upper case, so later comparisons need only
    // one spelling.
    EXPECT_EQ(popup->initialNavigationMethod, QStringLiteral("POST"));
    EXPECT_EQ(popup->windowId, 3);
    EXPECT_EQ(popup->parentId, isolated->id);
    EXPECT_EQ(popup->profile.id, "isolated-1");
    EXPECT_FALSE(popup->offerNative);
    EXPECT_FALSE(popup->targetUrl.has_value());
    EXPECT_EQ(popup->viewId, isolated->viewId);

    // A request with neither address nor method is accepted, and the method becomes GET. For an
    // opener that is not listed the answer is false, which tells the caller that no tab took the
    // window.
    ASSERT_TRUE(pageOf(*state, "0").onOpenPopup({.windowId = 4}));
    EXPECT_EQ(state->selectedTab()->initialNavigationMethod, QStringLiteral("GET"));
    auto stray = state->_makeTab({.targetUrl = platformUrl("/")});
    EXPECT_FALSE(state->pageOptionsFor(*stray, true).onOpenPopup({.windowId = 5}));
}

// The result is true although no tab opens: the request counts as handled. False is the answer for
// a request that nobody took.
TEST_F(ShellStateTest, aPopupForASwitchLinkIsDiscardedAndOpensNoTab)
{
    auto state = makeState(withHome());
    const int before = state->openTabCount();
    EXPECT_TRUE(pageOf(*state, "0")
                    .onOpenPopup({.url = platformUrl("/super_user_switch_login/?user_id=3"),
                                  .windowId = 9}));
    EXPECT_EQ(state->openTabCount(), before);
}

// The primary page acts for the whole shell and receives its callbacks. An isolated page must not
// be able to sign out or otherwise change the primary session, so those callbacks are withheld
// from it.
TEST_F(ShellStateTest, optionsForAnIsolatedPageEndOnlyItsOwnSession)
{
    int authExpired = 0;
    WebviewShellOptions options = withHome();
    options.onAuthExpired = [&] { ++authExpired; };
    options.onAccountDeleted = [] {};
    options.onLogout = [] {};
    options.openOfflinePrestarts = [] {};
    options.onNavigationStarted = [] {};
    options.onExchangeDone = [] {};
    options.websiteUserId = 12;
    options.isSuperuser = true;
    options.aiSidebarAllowed = true;
    options.nativeFeatures = true;
    options.accountName = QStringLiteral("Alex");
    auto registry = std::make_shared<NativeTabRegistry>();
    registerMapTabs(*registry,
                    {.requested = [](QWidget *, const NativeMapTabRequest &) { return nullptr; }});
    options.nativeTabs = registry;
    options.onOpenNativeInbox = [] {};
    auto state = makeState(options);

    const WebviewTab &primary = *state->selectedTab();
    const WebviewShellOptions mine = state->pageOptionsFor(primary, true).options;
    EXPECT_TRUE(mine.onLogout && mine.openOfflinePrestarts && mine.onNavigationStarted
                && mine.onExchangeDone && mine.onAppHome);
    EXPECT_EQ(mine.websiteUserId, 12);
    // These three were set to other values above. The page receives the defaults, so they are
    // deliberately not passed on, even to the primary page.
    EXPECT_FALSE(mine.isSuperuser);
    EXPECT_FALSE(mine.aiSidebarAllowed);
    EXPECT_FALSE(mine.accountName.has_value());
    EXPECT_EQ(mine.config.platformOrigin(), platformOrigin().toString());
    EXPECT_TRUE(mine.nativeFeatures);
    mine.onAuthExpired();
    EXPECT_EQ(authExpired, 1);

    auto isolated = state->_makeTab({.targetUrl = platformUrl("/"), .profile = isolatedProfile()});
    state->setState([&] { state->_addExpressDestination(isolated); });
    const WebviewShellOptions theirs = state->pageOptionsFor(*isolated, true).options;
    // Joined with "or", so a single callback that slipped through fails the check. The primary
    // check above joins with "and" for the opposite reason.
    EXPECT_FALSE(theirs.onLogout || theirs.openOfflinePrestarts || theirs.onNavigationStarted
                 || theirs.onExchangeDone || theirs.onSignedIn || theirs.openNativePrestart
                 || theirs.onKioskEnrolled || theirs.onKioskRevoked);
    EXPECT_FALSE(theirs.websiteUserId.has_value());
    EXPECT_TRUE(theirs.onAppHome);
    EXPECT_TRUE(theirs.nativeFeatures);
    // The isolated page does have this callback, but it is bound to its own profile. The shell's
    // counter stays at 1, and the message is filed under the profile id.
    theirs.onAuthExpired();
    EXPECT_EQ(authExpired, 1);
    EXPECT_EQ(state->endedSessionMessages().value("isolated-1"),
              "This user session has ended. Open the user again from your own Users page.");

    // Read after the session has ended, which is why the page is not visible and its tab cannot be
    // refreshed.
    const WebviewPageOptions page = state->pageOptionsFor(*isolated, true);
    EXPECT_FALSE(page.visible);
    EXPECT_FALSE(page.nativeLinkRequest || page.onOpenNativeTab);
    EXPECT_FALSE(page.onOpenNativeNotifications);
    EXPECT_FALSE(state->tabInfo(*isolated).canRefresh);
    const WebviewPageOptions primaryPage = state->pageOptionsFor(*state->tab("0"), true);
    EXPECT_TRUE(primaryPage.visible);
    EXPECT_TRUE(primaryPage.workspaceTab && primaryPage.hideSidebar);
    EXPECT_TRUE(primaryPage.nativeLinkRequest && primaryPage.onOpenNativeTab
                && primaryPage.onOpenNativeNotifications);
}

// Page options are copied out and may be called late, so they hold the tab's id and not its
// address. A tab or a state that has gone must turn each call into a no-op.
TEST_F(ShellStateTest, pageCallbacksFindTheirTabByIdAndOutliveTheState)
{
    auto state = makeState(withHome());
    fill(*state, 2);
    const WebviewPageOptions page = state->pageOptionsFor(*state->tab("1"), true);
    auto isolated = state->_makeTab({.targetUrl = platformUrl("/"), .profile = isolatedProfile()});
    state->setState([&] { state->_addExpressDestination(isolated); });
    const WebviewPageOptions theirs = state->pageOptionsFor(*isolated, true);

    // A theme reported by an isolated page is remembered and returned with its next options. The
    // same report from a primary page leaves profileTheme empty.
    theirs.onThemeChanged(CVTheme::glass);
    EXPECT_EQ(state->pageOptionsFor(*isolated, true).profileTheme, CVTheme::glass);
    page.onThemeChanged(CVTheme::dark);
    EXPECT_FALSE(state->pageOptionsFor(*state->tab("1"), true).profileTheme.has_value());

    page.onCloseTab();
    EXPECT_EQ(state->tab("1"), nullptr);

    // The copied options are now the last thing left. Close and page reports must return quietly,
    // and a popup request must answer false because no state is there to take it.
    state.reset();
    page.onCloseTab();
    page.onPageChanged(WebviewPageStatus {});
    EXPECT_FALSE(page.onOpenPopup({.windowId = 1}));
}

// The listed summaries keep tab order, so the web tab comes first and the map second. A native tab
// has no page to load, hence it is neither loading nor refreshable.
TEST_F(ShellStateTest, tabSummariesFollowTheKindAndTheSession)
{
    WebviewShellOptions options = withHome();
    options.nativeTabs = nativeFeatureTabs();
    auto state = makeState(options);
    auto map = state->_makeTab({.native = plainNativeMapTab()});
    map->status.title = QStringLiteral("Live Map");
    state->setState([&] { state->_addExpressDestination(map); });

    const WebviewTabInfo info = state->tabInfo(*map);
    EXPECT_EQ(info.icon, QStringLiteral("map"));
    EXPECT_FALSE(info.isWeb);
    EXPECT_FALSE(info.loading);
    EXPECT_FALSE(info.canRefresh);
    // The map never reported a colour, so the top colour is derived from the theme passed in. The
    // result is a status built for display, separate from the one stored in the tab.
    const WebviewPageStatus status = state->tabStatus(*map, CVTheme::light);
    EXPECT_EQ(status.topColor, QColor::fromRgba(0xFFF4F6F8));
    EXPECT_FALSE(status.loading);

    const QList<WebviewTabInfo> searchable = state->searchableTabs();
    ASSERT_EQ(searchable.size(), 2);
    EXPECT_TRUE(searchable.at(0).isWeb);
    EXPECT_TRUE(searchable.at(0).canRefresh);
    EXPECT_EQ(searchable.at(1).title, "Live Map");
}
