/*
 * Checks the scope widgets through which a tab's screen reaches the shell, and the back button
 * that reads one of them. A scope holds a struct of optional actions; its methods forward to an
 * action that is set and otherwise do nothing or return false, and setData signals a change when
 * the new data differs. The tests fill scopes by hand, without a shell, so lookup, forwarding and
 * change detection are checked on their own. A parameterised suite then places the back button
 * outside a tab, at a tab's root and on a pushed page.
 */
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/prestart/prestart_tab.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Sets the three back fields and leaves the actions unset, because the button tests look at
// presentation and never press the button.
NativeWorkspaceTabScopeData rootScope(QString label, bool enabled, bool goesHome)
{
    NativeWorkspaceTabScopeData data;
    data.backLabel = std::move(label);
    data.backEnabled = enabled;
    data.backGoesHome = goesHome;
    return data;
}

} // namespace

TEST(NativeTabScopes, maybeOfFindsTheNearestScopeOfEachKind)
{
    QWidget outer;
    auto *outerTab = new NativeWorkspaceTabScope({}, &outer);
    auto *outerHistory = new NativeHistoryTabsScope({}, &outer);
    auto *middle = new QWidget(&outer);
    auto *innerTab = new NativeWorkspaceTabScope({}, middle);
    // A scope is a child of the widget it covers, so leaf is not inside any scope object. The
    // search has to climb two plain widgets before it reaches middle and finds innerTab, and must
    // stop there instead of going on to outerTab.
    auto *leaf = new QWidget(new QWidget(middle));
    QWidget stranger;

    EXPECT_EQ(NativeWorkspaceTabScope::maybeOf(leaf), innerTab);
    EXPECT_EQ(NativeWorkspaceTabScope::maybeOf(&outer), outerTab);
    // middle has a tab scope but no history scope, so this search goes past it to outer: one kind
    // of scope does not hide another.
    EXPECT_EQ(NativeHistoryTabsScope::maybeOf(leaf), outerHistory);
    EXPECT_EQ(NativePrestartTabsScope::maybeOf(leaf), nullptr);
    EXPECT_EQ(NativeWorkspaceTabScope::maybeOf(&stranger), nullptr);
    EXPECT_EQ(NativeWorkspaceTabScope::maybeOf(nullptr), nullptr);
}

TEST(NativeTabScopes, operationsRunOnlyTheActionsTheShellSet)
{
    QStringList calls;
    NativeTabsScopeData<NativeMapTabRequest> mapData;
    mapData.onUpdateRequest = nativeScopeAction<void(const NativeMapTabRequest &)>(
        [&](const NativeMapTabRequest &request) { calls << request.assetId.value_or("none"); });
    NativeMapTabsScope map(mapData);
    NativeMapTabRequest request;
    request.assetId = QStringLiteral("42");
    map.updateRequest(request);
    map.updateTitle("ignored");
    // open has no action in mapData, and false tells the caller that nothing was opened.
    EXPECT_FALSE(map.open(request));

    // Not set for a map tab: nothing happens.
    NativeWorkspaceTabScope scope;
    scope.registerCloseGuard(nullptr);
    scope.registerCloseGuardReadiness(nullptr, {});
    scope.registerBackAction(std::nullopt);
    scope.back();
    scope.closeTab();
    scope.toggleAiSidebar();
    scope.fleetPanelVisibilityChanged(true);
    scope.bottomActionsChanged({});
    scope.bottomBarHiddenChanged(true);
    // One entry, from updateRequest; neither the unset title action nor the calls on the empty
    // scope added to it.
    EXPECT_EQ(calls, QStringList {"42"});

    const NativePrestartTabRequest prestart("12", "7", std::nullopt, "Truck 7");
    EXPECT_FALSE(NativePrestartTabsScope().open(prestart));
    const NativeHistoryTabRequest history("7", "Truck 7", std::nullopt, QDate(2024, 3, 9));
    EXPECT_FALSE(NativeHistoryTabsScope().open(history));
    NativeHistoryTabsScope().updateTitle("ignored");
}

TEST(NativeTabScopes, changedOnlyWhenAFieldReallyChanges)
{
    // Kept in a variable because function objects cannot be compared by what they do. The scope
    // compares which operation it was given, so a caller that wraps a new lambda on each rebuild
    // would signal a change each time.
    const auto back = nativeScopeAction<void()>([] {});
    NativeWorkspaceTabScopeData data;
    data.onBack = back;
    NativeWorkspaceTabScope scope(data);
    QSignalSpy changed(&scope, &NativeWorkspaceTabScope::changed);

    scope.setData(data);
    EXPECT_EQ(changed.count(), 0) << "the same operation and values";

    data.onBack = nativeScopeAction<void()>([] {});
    scope.setData(data);
    EXPECT_EQ(changed.count(), 1) << "another operation, though it does the same";

    data.backLabel = QStringLiteral("Home");
    scope.setData(data);
    // Equal data again, so the count goes from 1 to 2 for the label and stays there.
    scope.setData(data);
    EXPECT_EQ(changed.count(), 2);

    const auto open = nativeScopeAction<bool(const NativePrestartTabRequest &)>(
        [](const NativePrestartTabRequest &) { return true; });
    NativePrestartTabsScope prestarts({.open = open});
    QSignalSpy prestartsChanged(&prestarts, &NativePrestartTabsScope::changed);
    prestarts.setData({.open = open});
    EXPECT_EQ(prestartsChanged.count(), 0);
    // Taking an action away counts as a change too.
    prestarts.setData({});
    EXPECT_EQ(prestartsChanged.count(), 1);

    NativeHistoryTabsScope histories;
    QSignalSpy historiesChanged(&histories, &NativeHistoryTabsScope::changed);
    histories.setData({});
    EXPECT_EQ(historiesChanged.count(), 0);
    histories.setData({.onUpdateTitle = nativeScopeAction<void(const QString &)>([](auto) {})});
    EXPECT_EQ(historiesChanged.count(), 1);
}

struct BackButtonCase
{
    const char *name;
    bool inTab;
    bool pushedPage;
    // Used when inTab is true; otherwise no scope is created and this value is ignored.
    NativeWorkspaceTabScopeData scope;
    bool hasAction;
    QString tooltip;
    bool enabled;
    QString icon;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BackButtonCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const BackButtonCase &c, std::ostream *out)
{
    *out << c.name;
}

class NativeWorkspaceBackButtonTest : public testing::TestWithParam<BackButtonCase>
{
};

TEST_P(NativeWorkspaceBackButtonTest, speaksForTheWorkspaceOnlyAtTheTabRoot)
{
    const BackButtonCase &c = GetParam();
    QWidget window;
    QWidget *tabHost = &window;
    if (c.inTab) {
        tabHost = new QWidget(&window);
        // Owned by tabHost, and created before the button so that the button can find it when it
        // is built.
        new NativeWorkspaceTabScope(c.scope, tabHost);
    }
    auto *navigator = new Navigator(tabHost);
    auto *first = new Route(QStringLiteral("/first"), new QWidget);
    navigator->push(first);
    Route *holder = first;
    if (c.pushedPage) {
        holder = new Route(QStringLiteral("/second"), new QWidget);
        navigator->push(holder);
    }
    // Stays empty when hasAction is false, which outside a tab leaves the button disabled.
    std::function<void()> action;
    if (c.hasAction)
        action = [] {};
    auto *button = new NativeWorkspaceBackButton(action, QStringLiteral("Close history"), holder);

    EXPECT_EQ(button->toolTip(), c.tooltip);
    EXPECT_EQ(button->isEnabled(), c.enabled);
    EXPECT_EQ(button->iconName(), c.icon);
}

// Outside a tab the button shows its own tooltip, at the root it shows the scope's label, and on a
// pushed page a plain "Back". In pushedPage the scope says "Home", disabled and going home, yet
// the button must ignore all three. The names become test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Places, NativeWorkspaceBackButtonTest,
    testing::Values(
        BackButtonCase {"outsideATab", false, false, {}, true, "Close history", true, "arrow_back"},
        BackButtonCase {"outsideATabWithoutAction",
                        false,
                        false,
                        {},
                        false,
                        "Close history",
                        false,
                        "arrow_back"},
        BackButtonCase {"rootGoingHome", true, false, rootScope("Home", true, true), true, "Home",
                        true, "home"},
        BackButtonCase {"rootBackToTab", true, false, rootScope("Back to Jobs", true, false), true,
                        "Back to Jobs", true, "arrow_back"},
        BackButtonCase {"rootWithNowhereToGo", true, false, rootScope("Back", false, false), true,
                        "Back", false, "arrow_back"},
        BackButtonCase {"pushedPage", true, true, rootScope("Home", false, true), true, "Back",
                        true, "arrow_back"}),
    [](const testing::TestParamInfo<BackButtonCase> &info) { return info.param.name; });

TEST(NativeWorkspaceBackButton, followsItsScope)
{
    QWidget tab;
    auto *scope = new NativeWorkspaceTabScope(rootScope("Back", false, false), &tab);
    // Declared after tab so that it is destroyed first and leaves its parent; otherwise tab would
    // delete a child that lives on the stack. It starts without a parent, hence its own tooltip.
    NativeWorkspaceBackButton button([] {}, QStringLiteral("Close"));
    EXPECT_EQ(button.toolTip(), "Close");

    button.setParent(&tab);
    EXPECT_TRUE(button.atTabRoot());
    EXPECT_FALSE(button.isEnabled());

    // The button is not touched here, so the new label, state and icon can reach it only through
    // the scope.
    scope->setData(rootScope("Home", true, true));
    EXPECT_EQ(button.toolTip(), "Home");
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.iconName(), "home");
}
