/*
 * Pins the rules that turn plain workspace inputs into what the compact layout offers: bottom bar
 * items, the tab switcher's lists and menus, host toolbar actions and the back swipe. Nearly all
 * of it works on values, so a test fills an inputs struct, asks for the result and compares keys,
 * ids or labels in order. Tables of cases sit on both sides of a limit, so a changed limit shows
 * up as a failing row. The tab switcher and the back gesture also keep state between calls, and
 * their tests depend on the order of the steps.
 */
#include "app/navigation/compact/duo_toolbar_scope.h"
#include "app/navigation/compact/duo_workspace_actions.h"
#include "app/navigation/compact/mobile_workspace_bottom_bar.h"
#include "app/navigation/compact/mobile_workspace_tabs_model.h"
#include "app/navigation/compact/workspace_back_gesture.h"

#include <QVariantList>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QStringList keys(const MobileBottomBarLayout &layout)
{
    QStringList result;
    for (const MobileBottomBarItem &item : layout.items)
        result.append(item.key);
    return result;
}

QStringList ids(const QList<DuoToolbarAction> &actions)
{
    QStringList result;
    for (const DuoToolbarAction &action : actions)
        result.append(action.id);
    return result;
}

// Searches depth first: an action's own menu is gone through before its next sibling, so
// "profile.logout" is found inside the menu of "profile". The pointer leads into the caller's list
// and holds while that list is neither changed nor destroyed. An unknown id gives null, which the
// tests use to check that an action is absent.
const DuoToolbarAction *find(const QList<DuoToolbarAction> &actions, const QString &id)
{
    for (const DuoToolbarAction &action : actions) {
        if (action.id == id)
            return &action;
        if (const DuoToolbarAction *inner = find(action.menu, id))
            return inner;
    }
    return nullptr;
}

// The email stays unset unless given, which is how the subtitle test gets "You" without a
// separator after it.
MobileWorkspaceTabEntry entry(const char *id, const char *title, const char *label,
                              std::optional<QString> email = std::nullopt)
{
    return {.id = QString::fromLatin1(id),
            .title = QString::fromLatin1(title),
            .profileLabel = QString::fromLatin1(label),
            .profileEmail = std::move(email)};
}

} // namespace

// --- Bottom bar ---------------------------------------------------------------

TEST(MobileBottomBarTest, itemsFollowTheHostsOffersAndScreenActionsMakeItDense)
{
    // With nothing offered, the tabs and menu items remain. Zero tabs give no badge, but the
    // tooltip still tells the count.
    MobileBottomBarInputs inputs {.tabCount = 0};
    MobileBottomBarLayout bar = MobileBottomBarLayout::of(inputs);
    EXPECT_EQ(keys(bar), (QStringList {"mobile-workspace-tabs", "mobile-workspace-menu"}));
    EXPECT_FALSE(bar.dense);
    EXPECT_EQ(bar.maxWidth, 380);
    EXPECT_FALSE(bar.dividerBefore);
    EXPECT_EQ(bar.items[0].badge, std::nullopt);
    EXPECT_EQ(bar.items[0].tooltip, "Open tabs (0)");

    // The whole struct is assigned anew, so nothing from the first layout carries over. Screen
    // actions are then added behind the navigation items.
    inputs = {.tabCount = 3, .hasHome = true, .selected = MobileBottomNavItem::home};
    inputs.screenActions = {
        {.key = "list", .label = "Assets", .icon = "list", .badge = 250, .opensMenu = true},
        {.key = "search", .label = "Search", .tooltip = "Search assets", .hasAction = false},
    };
    bar = MobileBottomBarLayout::of(inputs);
    EXPECT_EQ(keys(bar),
              (QStringList {"mobile-workspace-home", "mobile-workspace-tabs",
                            "mobile-workspace-menu", "list", "search"}));
    EXPECT_TRUE(bar.dense);
    EXPECT_EQ(bar.maxWidth, 520);
    EXPECT_EQ(bar.sideMargin, 10);
    EXPECT_EQ(bar.minItemSize, QSizeF(44, 50));
    // The divider position is the index of the first screen action: home, tabs and menu take 0 to
    // 2, so "list" is at 3.
    EXPECT_EQ(bar.dividerBefore, 3);
    EXPECT_TRUE(bar.items[0].selected);
    EXPECT_EQ(bar.items[0].icon, "home");
    EXPECT_EQ(bar.items[1].badge, "3");
    EXPECT_EQ(bar.items[3].badge, "99+");
    EXPECT_TRUE(bar.items[3].menuMarker);
    // No tooltip was given for this action, so its label stands in; "search" below brings its own.
    EXPECT_EQ(bar.items[3].tooltip, "Assets");
    // An action without a handler keeps its place in the bar but is disabled.
    EXPECT_FALSE(bar.items[4].enabled);
    EXPECT_EQ(bar.items[4].tooltip, "Search assets");
}

TEST(MobileBottomBarTest, screenActionBadges)
{
    // Zero and negative counts give no badge at all. 99 is the last count shown in digits, and 100
    // already becomes "99+".
    const std::vector<std::pair<int, std::optional<QString>>> cases {
        {-3, std::nullopt}, {0, std::nullopt}, {7, "7"}, {99, "99"}, {100, "99+"}, {250, "99+"},
    };
    for (const auto &[count, badge] : cases)
        EXPECT_EQ(mobileBottomBarBadge(count), badge) << count;
}

// --- Tab switcher -------------------------------------------------------------

TEST(MobileWorkspaceTabsTest, searchMatchesTitleLabelAndEmailWhateverTheCaseOrSpaces)
{
    // Tabs 2 and 3 share a label and an email, so a search for either must find both, while a
    // title tells them apart.
    MobileWorkspaceTabsModel tabs(
        {.tabs = {entry("1", "Dashboard", "You"), entry("2", "Assets", "Dana", "dana@example.com"),
                  entry("3", "Reports", "Dana", "dana@example.com")}});
    EXPECT_EQ(tabs.headerText(), "3 open tabs");
    // "assets dana" takes one word from the title and one from the label, so a search may span
    // fields. Spaces around the text and its case make no difference, and an empty search shows
    // all tabs in their order.
    const std::vector<std::pair<QString, QStringList>> cases {
        {"", {"1", "2", "3"}},  {"  DANA@Example.com ", {"2", "3"}},
        {"assets dana", {"2"}}, {"you", {"1"}},
        {"nothing", {}},
    };
    for (const auto &[search, expected] : cases) {
        tabs.setSearch(search);
        QStringList shown;
        for (const MobileWorkspaceTabEntry &tab : tabs.visibleTabs())
            shown.append(tab.id);
        EXPECT_EQ(shown, expected) << search.toStdString();
    }
    // The search from the last row is still set. The empty text therefore speaks of matches, while
    // the header goes on counting all open tabs, not the visible ones.
    EXPECT_EQ(tabs.emptyText(), "No matching tabs");
    EXPECT_EQ(tabs.headerText(), "3 open tabs");
    EXPECT_EQ(mobileWorkspaceTabSubtitle(tabs.tabs()[1]), "Dana · dana@example.com");
    EXPECT_EQ(mobileWorkspaceTabSubtitle(tabs.tabs()[0]), "You");
}

TEST(MobileWorkspaceTabsTest, countsAndClosingTheLastTabClosesTheSwitcher)
{
    MobileWorkspaceTabsModel tabs({.tabs = {entry("1", "Only", "You")}});
    EXPECT_EQ(tabs.headerText(), "1 open tab");
    EXPECT_FALSE(tabs.emptyText());
    // Removing the last tab answers true. The header and the empty text follow at once, and with
    // no search set the text is the one for having no tabs.
    EXPECT_TRUE(tabs.removeTab("1"));
    EXPECT_EQ(tabs.headerText(), "0 open tabs");
    EXPECT_EQ(tabs.emptyText(), "No open tabs yet");
}

TEST(MobileWorkspaceTabsTest, paneActionsFollowWidthPanesAndTheLiveAnswer)
{
    // An unset liveAnswer means that no callback is installed, which is different from a callback
    // that answers false.
    struct Case
    {
        qreal width;
        bool canSplit;
        bool severalPanes;
        std::optional<bool> liveAnswer;
        QStringList entries;
    };
    const QStringList splits {"Split left", "Split right", "Split above", "Split below"};
    const QStringList panes {"Move to other pane", "Merge panes"};
    // Splits need a width of at least 840, so 839 gives none. A live answer overrules canSplit
    // both ways: at 1200 a true one brings the splits although canSplit is false, and a false one
    // removes them although it is true. The pane entries depend on severalPanes and appear even at
    // 839, after the splits when both are offered.
    const std::vector<Case> cases {
        {839, true, false, std::nullopt, {}},
        {840, true, false, std::nullopt, splits},
        {1200, false, false, std::nullopt, {}},
        {1200, false, false, true, splits},
        {1200, true, false, false, {}},
        {839, false, true, std::nullopt, panes},
        {1200, true, true, std::nullopt, splits + panes},
    };
    for (const Case &c : cases) {
        MobileWorkspaceTabsInputs inputs {.canSplit = c.canSplit, .severalPanes = c.severalPanes};
        // Without an answer the callback stays empty and canSplit decides. The lambda holds its
        // own copy of the answer.
        if (c.liveAnswer)
            inputs.canSplitNow = [answer = c.liveAnswer] { return answer; };
        const MobileWorkspaceTabsModel tabs(inputs);
        QStringList labels;
        for (const MobileTabMenuEntry &menuEntry : tabs.menuEntries(c.width))
            labels.append(menuEntry.label);
        EXPECT_EQ(labels, c.entries) << c.width << c.canSplit << c.severalPanes;
        // Both methods must agree in each row: pane actions count as offered exactly when the menu
        // has entries.
        EXPECT_EQ(tabs.paneActionsOffered(c.width), !c.entries.isEmpty());
    }
}

TEST(MobileWorkspaceTabsTest, globalActionsAreOfferedAsGivenAndOneCommandRunsPerOpening)
{
    // Captured by reference below, so the test can change what canReopen answers without handing
    // over new inputs.
    bool reopenable = false;
    MobileWorkspaceTabsInputs inputs {
        .offersReopen = true,
        .canReopen = [&] { return reopenable; },
        .offersSavedTabs = true,
        .offersSaveTab = true,
        .canSaveTab = [] { return true; },
    };
    MobileWorkspaceTabsModel tabs(inputs);
    auto enabled = [&] {
        QStringList result;
        for (const MobileTabsGlobalAction &action : tabs.globalActions()) {
            if (action.enabled)
                result.append(action.key);
        }
        return result;
    };
    // Four actions are listed while two can run: an action that can't run now stays in the list,
    // disabled.
    EXPECT_EQ(tabs.globalActions().size(), 4);
    EXPECT_EQ(enabled(), (QStringList {"mobile-tabs-saved", "mobile-tabs-save-tab"}));
    // The callback is asked again on the next globalActions() call, so reopen becomes enabled
    // without setInputs().
    reopenable = true;
    EXPECT_EQ(enabled(),
              (QStringList {"mobile-tabs-reopen", "mobile-tabs-saved", "mobile-tabs-save-tab"}));

    inputs.offersMerge = true;
    tabs.setInputs(inputs);
    EXPECT_EQ(tabs.globalActions().last().key, "mobile-tabs-merge");
    // The first call claims the single command of this opening and the second is refused. From
    // then on no global action is enabled, so a double tap can't run two commands.
    EXPECT_TRUE(tabs.beginDispatch());
    EXPECT_FALSE(tabs.beginDispatch());
    EXPECT_EQ(enabled(), QStringList {});
}

TEST(MobileWorkspaceTabsTest, layoutRules)
{
    // Two columns need room for two buttons of the widest label.
    EXPECT_EQ(MobileWorkspaceTabsModel::globalActionColumns(2 * (100 + 52) + 8, 100), 2);
    EXPECT_EQ(MobileWorkspaceTabsModel::globalActionColumns(2 * (100 + 52) + 7, 100), 1);
    // Either condition is enough: a width below 480, or a second argument above 1.5. A card of 480
    // with 1.5 is thus not compact, while one of 800 with 1.6 is.
    EXPECT_TRUE(MobileWorkspaceTabsModel::cardIsCompact(479, 1.0));
    EXPECT_FALSE(MobileWorkspaceTabsModel::cardIsCompact(480, 1.5));
    EXPECT_TRUE(MobileWorkspaceTabsModel::cardIsCompact(800, 1.6));
    EXPECT_FALSE(MobileWorkspaceTabsModel::showsHeader(219));
    EXPECT_TRUE(MobileWorkspaceTabsModel::showsHeader(220));
}

// --- Host toolbar -------------------------------------------------------------

TEST(DuoToolbarTest, actionMapsCarryOptionalFieldsOnlyWhenGiven)
{
    const DuoToolbarAction plain {.id = "home", .label = "Home", .symbol = "house"};
    const QVariantMap map = plain.toMap();
    // QVariantMap keeps its keys sorted, so the expected list is alphabetical. The unset badge,
    // group and menu must not appear even as empty values.
    EXPECT_EQ(map.keys(),
              (QStringList {"destructive", "enabled", "id", "label", "selected", "symbol"}));
    DuoToolbarAction full = plain;
    full.badge = 3;
    full.group = "nav";
    // Menu entries go through the same conversion, so the nested map must equal the one made from
    // the plain action.
    full.menu = {plain};
    const QVariantMap fullMap = full.toMap();
    EXPECT_EQ(fullMap.value("badge").toLongLong(), 3);
    EXPECT_EQ(fullMap.value("group").toString(), "nav");
    EXPECT_EQ(fullMap.value("menu").toList().first().toMap(), map);
}

TEST(DuoToolbarTest, noScopeIsActiveOnThisHostWhateverTheScreen)
{
    QWidget screen;
    QWidget *child = new QWidget(&screen);
    EXPECT_FALSE(DuoToolbarScope::isActiveOf(child));
    EXPECT_FALSE(DuoToolbarScope::isCompactOf(child));
    // Even with a scope created for the screen, the lookup from its child still answers no.
    new DuoToolbarScope(false, true, &screen);
    EXPECT_FALSE(DuoToolbarScope::isCompactOf(child));
    // The short side is 599 in the first size and 600 in the second, and just the first counts as
    // compact.
    EXPECT_TRUE(DuoToolbarScope::compactFor(QSizeF(1024, 599)));
    EXPECT_FALSE(DuoToolbarScope::compactFor(QSizeF(600, 800)));
}

TEST(DuoToolbarTest, workspaceActionsFollowTheWorkspace)
{
    // The smallest useful set: one tab and none of the optional buttons, which leaves menu, tabs
    // and profile. The profile menu opens with the identity, a disabled entry that just shows the
    // label.
    DuoWorkspaceInputs inputs {.hasTab = true,
                               .identityLabel = "demo@corvessen.test",
                               .visibleTabs = 3,
                               .offersLogout = true};
    QList<DuoToolbarAction> actions = duoWorkspaceActions(inputs);
    EXPECT_EQ(ids(actions), (QStringList {"menu", "tabs", "profile"}));
    EXPECT_EQ(actions[1].label, "Open tabs (3)");
    EXPECT_EQ(actions[1].badge, 3);
    EXPECT_EQ(
        ids(actions[2].menu),
        (QStringList {"profile.identity", "profile.client", "profile.theme", "profile.account",
                      "profile.settings", "profile.guides", "profile.logout"}));
    EXPECT_EQ(find(actions, "profile.logout")->label, "Logout");
    EXPECT_TRUE(find(actions, "profile.logout")->destructive);
    EXPECT_FALSE(find(actions, "profile.identity")->enabled);

    // For a profile that isn't the primary one the logout entry closes the user session instead,
    // and it appears although offersLogout isn't given here. No identity label is given either, so
    // that entry is missing.
    inputs = {.hasTab = true,
              .primaryProfile = false,
              .backLabel = "Assets",
              .backAvailable = true,
              .offersHome = true,
              .offersSearch = true,
              .headerNotifications = true,
              .headerNotificationCount = 4,
              .aiAvailable = true,
              .aiOpen = true,
              .offersShippingLogs = true};
    actions = duoWorkspaceActions(inputs);
    EXPECT_EQ(
        ids(actions),
        (QStringList {"menu", "tabs", "home", "back", "search", "ai", "notifications", "profile"}));
    EXPECT_EQ(find(actions, "back")->label, "Assets");
    EXPECT_TRUE(find(actions, "ai")->selected);
    EXPECT_EQ(find(actions, "notifications")->badge, 4);
    EXPECT_EQ(find(actions, "profile.logout")->label, "Close user session");
    EXPECT_TRUE(find(actions, "profile.shipping"));
    EXPECT_TRUE(find(actions, "profile.ai"));
    EXPECT_FALSE(find(actions, "profile.identity"));

    // Without a tab the profile button stays but is disabled and has no logout entry. The inbox
    // offer brings the notifications button, but the count of 9 is not shown because
    // headerNotifications isn't set.
    actions = duoWorkspaceActions({.offersInbox = true, .headerNotificationCount = 9});
    EXPECT_FALSE(find(actions, "profile")->enabled);
    EXPECT_FALSE(find(actions, "profile.logout"));
    EXPECT_EQ(find(actions, "notifications")->badge, std::nullopt);
}

TEST(DuoToolbarTest, syncItemShowsWhatWaitsOrThatSyncIsUnavailable)
{
    struct Case
    {
        DuoSyncStatus sync;
        bool shown;
        std::optional<int> badge;
        QStringList menu;
    };
    // The state decides whether the item shows, not the number: synced with 2 stays hidden.
    // Pending shows its count as the badge, and unavailable shows the item without one.
    const std::vector<Case> cases {
        {{DuoSyncState::synced, 2}, false, {}, {}},
        {{DuoSyncState::local, 0}, false, {}, {}},
        {{DuoSyncState::pending, 2},
         true,
         2,
         {"Saved on this device", "2 changes waiting to upload", "Refresh now"}},
        {{DuoSyncState::unavailable, 0}, true, {}, {"Account sync is unavailable", "Refresh now"}},
    };
    for (const Case &c : cases) {
        const QList<DuoToolbarAction> actions = duoWorkspaceActions({.sync = c.sync});
        const DuoToolbarAction *sync = find(actions, "sync");
        // Stops the test on a mismatch, so the checks below run on an action that exists; rows
        // that expect none are skipped next.
        ASSERT_EQ(sync != nullptr, c.shown) << int(c.sync.state);
        if (!sync)
            continue;
        EXPECT_EQ(sync->badge, c.badge);
        QStringList labels;
        for (const DuoToolbarAction &item : sync->menu)
            labels.append(item.label);
        EXPECT_EQ(labels, c.menu);
        // The first entry tells the state and can't be chosen; the refresh comes after it.
        EXPECT_FALSE(sync->menu.first().enabled);
    }
}

TEST(DuoToolbarTest, actionIdsRouteToWorkspaceCommands)
{
    using C = DuoWorkspaceCommand;
    // Two ids may lead to one command, as "ai" and "profile.ai" do. Ids of entries that just
    // inform, and the empty id, have no command.
    const std::vector<std::pair<QString, std::optional<C>>> cases {
        {"back", C::back},
        {"tabs", C::tabs},
        {"menu", C::menu},
        {"ai", C::ai},
        {"profile.ai", C::ai},
        {"profile.theme", C::profileTheme},
        {"sync.refresh", C::syncRefresh},
        {"profile.logout", C::profileLogout},
        {"sync.status", std::nullopt},
        {"profile.identity", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[id, command] : cases)
        EXPECT_EQ(duoWorkspaceCommand(id), command) << id.toStdString();
}

// --- Back gesture -------------------------------------------------------------

TEST(WorkspaceBackGestureTest, swipesFarOrFastTowardsTheTrailingSideGoBack)
{
    // The move and the velocity are signed, positive to the right. An unset velocity leaves the
    // distance alone to decide.
    struct Case
    {
        bool rightToLeft;
        QPointF move;
        std::optional<qreal> velocity;
        bool back;
    };
    // Left to right, a move of 72 is far enough and 71 is not. A move of 30 needs speed: 700 goes
    // back, 500 doesn't. A move of 19 is too short even at 2000, and 80 across with 90 down is too
    // steep. Right to left mirrors the signs, so -80 goes back and 80 doesn't.
    const std::vector<Case> cases {
        {false, {80, 0}, std::nullopt, true},  {false, {72, 10}, std::nullopt, true},
        {false, {71, 0}, std::nullopt, false}, {false, {30, 0}, 500, false},
        {false, {30, 0}, 700, true},           {false, {19, 0}, 2000, false},
        {false, {80, 90}, 900, false},         {false, {-80, 0}, -900, false},
        {true, {-80, 0}, std::nullopt, true},  {true, {-30, 0}, -500, false},
        {true, {-30, 0}, -700, true},          {true, {80, 0}, 900, false},
    };
    for (const Case &c : cases) {
        // A new gesture for each row, since one that has granted a back refuses the next until it
        // is told that the back finished.
        WorkspaceBackGesture gesture(true, c.rightToLeft);
        gesture.dragStarted({300, 200});
        // Updates take positions, not steps, so the move is added to the starting point.
        gesture.dragUpdated(QPointF(300, 200) + c.move);
        EXPECT_EQ(gesture.dragEnded(c.velocity), c.back)
            << c.rightToLeft << " " << c.move.x() << "," << c.move.y();
    }
}

TEST(WorkspaceBackGestureTest, oneBackAtATimeAndNoneWhileOff)
{
    WorkspaceBackGesture gesture(true, false);
    gesture.dragStarted({0, 0});
    gesture.dragUpdated({100, 0});
    // From here the gesture is busy. The same drag is refused below until backFinished() is
    // called.
    ASSERT_TRUE(gesture.dragEnded(std::nullopt));
    gesture.dragStarted({0, 0});
    gesture.dragUpdated({100, 0});
    EXPECT_FALSE(gesture.dragEnded(std::nullopt));
    gesture.backFinished();

    // The gesture is free again, so the refusal that follows comes from the cancelled drag and not
    // from a back still running.
    gesture.dragStarted({0, 0});
    gesture.dragUpdated({100, 0});
    gesture.dragCancelled();
    EXPECT_FALSE(gesture.dragEnded(std::nullopt));

    gesture.setEnabled(false);
    gesture.dragStarted({0, 0});
    gesture.dragUpdated({100, 0});
    EXPECT_FALSE(gesture.dragEnded(std::nullopt));
}
