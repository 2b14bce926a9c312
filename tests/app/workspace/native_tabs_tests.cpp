/*
 * Drives a real WebviewShellState through opening, reusing, updating, closing and backing out of
 * native tabs, with plain labels as the feature screens. The fixture registers a builder for each
 * feature; a test that needs fewer or different ones changes the set and passes it to makeState
 * for a fresh shell or to setOptions for a running one. hostOf builds a tab's content, which gives
 * a test the scopes and navigator that a screen would use. The back tests check the order in which
 * dialogs, screen actions, the tab's pages and earlier tabs get a back press.
 */
#include "app/asset_control/asset_control_tab.h"
#include "app/config/config.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/prestart/prestart_tab.h"
#include "app/workspace/native_tab_host.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab_content.h"
#include "app/workspace/workspace_exception.h"
#include "tests/support/async.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds every kind of native screen as a label, noting whether the screen
// found its tab's scope while it was being built.
struct FakeScreens
{
    int built = 0;
    // Falls behind built if a screen is created before its tab's scope exists.
    int builtInsideScope = 0;

    QWidget *build(QWidget *parent, const QString &text)
    {
        ++built;
        // Asks the parent, because the label does not exist yet; a real screen's constructor is in
        // the same position.
        if (NativeWorkspaceTabScope::maybeOf(parent))
            ++builtInsideScope;
        return new QLabel(text, parent);
    }
};

NativeMapTabRequest assetMap(const QString &assetId, std::optional<QString> clientId = {})
{
    NativeMapTabRequest request;
    request.assetId = assetId;
    request.clientId = std::move(clientId);
    return request;
}

// The label follows the id, so "7" gives "Truck 7", and with the fixed date the tab title becomes
// "Truck 7 · 9/3/2024".
NativeHistoryTabRequest historyOf(const QString &assetId)
{
    return NativeHistoryTabRequest(assetId, QStringLiteral("Truck ") + assetId, QStringLiteral("9"),
                                   QDate(2024, 3, 9));
}

// Takes the value as a parameter, which is copied into the coroutine's frame. A lambda that was
// itself a coroutine would read its capture from the closure, which might be gone by the time it
// resumes.
QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

// Each call makes a new shared object, so two guards with the same answer are still different
// guards. The close guard test relies on that.
NativeCloseGuard guardAnswering(bool value)
{
    return std::make_shared<const std::function<QCoro::Task<bool>()>>(
        [value] { return answer(value); });
}

// handled is the screen's answer to a back press: true means that it dealt with it, false passes
// the press on to the tab's own pages.
NativeWorkspaceBackAction backAction(QString label, bool handled)
{
    return {std::move(label), guardAnswering(handled), false};
}

class NativeTabsTest : public testing::Test
{
protected:
    void SetUp() override { makeState(fullOptions()); }

    // The builders of every feature; a test drops or replaces some.
    struct Builders
    {
        NativeMapTabBuilders map;
        NativeScreenBuilder<NativeHistoryTabRequest> history;
        NativeScreenBuilder<NativePrestartTabRequest> prestart;
        NativeScreenBuilder<NativeMaintenanceTabRequest> maintenance;
        NativeScreenBuilder<NativeAssetControlTabRequest> assetControl;
    };

    Builders fullBuilders()
    {
        // Returns a generic lambda so that one helper fits every request type. It captures the
        // fixture, which is valid because TearDown destroys the state, and with it the registry's
        // user, before the fixture's members go.
        const auto label = [this](const char *text) {
            return
                [this, text](QWidget *parent, const auto &) { return screens.build(parent, text); };
        };
        // liveMap is called with a parent and no request, so it cannot use the two-argument lambda
        // from label.
        return {
            .map = {.liveMap = [this](QWidget *parent) { return screens.build(parent, "map"); },
                    .requested = label("asset map")},
            .history = label("history"),
            .prestart = label("pre-start"),
            .maintenance = label("maintenance"),
            .assetControl = label("asset control"),
        };
    }

    WebviewShellOptions fullOptions() { return optionsWith(fullBuilders()); }

    // Makes a new registry on each call, so options built earlier keep the builders they had. A
    // null builder is registered like the others and leaves its feature unavailable. onAppHome is
    // set here too; a test of a shell without a native home must clear it afterwards.
    WebviewShellOptions optionsWith(const Builders &builders)
    {
        auto registry = std::make_shared<NativeTabRegistry>();
        registerMapTabs(*registry, builders.map);
        registerHistoryTabs(*registry, builders.history);
        registerPrestartTabs(*registry, builders.prestart);
        registerMaintenanceTabs(*registry, builders.maintenance);
        registerAssetControlTabs(*registry, builders.assetControl);
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.nativeFeatures = true;
        options.onAppHome = [this] { ++appHomeCalls; };
        options.nativeTabs = registry;
        return options;
    }

    // Call this before hostOf. Clearing the list forgets the tracked widgets without deleting
    // them, and they would still belong to the state that is replaced on the next line.
    void makeState(WebviewShellOptions options)
    {
        hosts.clear();
        state = std::make_unique<WebviewShellState>(std::move(options));
    }

    // In tab order. A fresh state already holds one web tab, which is why tests take first() as
    // the startup tab.
    QStringList openIds() const
    {
        QStringList ids;
        for (const WebviewTab *tab : state->visibleTabs())
            ids << tab->id;
        return ids;
    }

    QString selectedId() const
    {
        const WebviewTab *tab = state->selectedTab();
        return tab ? tab->id : QString();
    }

    // The native tab's content, built as the pane surface builds it.
    NativeTabHost *hostOf(const QString &tabId)
    {
        // Null when the tab was closed while its screen was being built, so nothing is tracked in
        // that case.
        WebviewTabContent *content = WebviewTabContent::build(state.get(), tabId, true);
        if (!content)
            return nullptr;
        // Tracked before the cast, so that the content is deleted in TearDown even if its body is
        // not a native host and the caller gets null.
        hosts.emplace_back(content);
        return qobject_cast<NativeTabHost *>(content->body());
    }

    WebviewPageStatus titleOnly(const QString &title)
    {
        WebviewPageStatus status;
        status.title = title;
        status.loading = false;
        return status;
    }

    FakeScreens screens;
    int appHomeCalls = 0;
    std::unique_ptr<WebviewShellState> state;
    // These are the contents, not the hosts inside them; tests use back() to reach the one built
    // last. A content may also be deleted by a route or navigator that took it over. The QPointer
    // then turns null, and the delete in TearDown does nothing.
    std::vector<QPointer<QWidget>> hosts;

    void TearDown() override
    {
        // The contents were built with a pointer to the state, so they must go before it does.
        for (const auto &host : hosts)
            delete host.data();
        state.reset();
    }
};

} // namespace

TEST_F(NativeTabsTest, mapTabsAreReusedByRequest)
{
    openNativeMapTab(*state);
    const QString fleet = selectedId();
    // Moves the selection away; without it the next open would leave the same tab selected whether
    // or not it was reused.
    state->openTab(QUrl("https://example.invalid/jobs/"));
    openNativeMapTab(*state);
    EXPECT_EQ(selectedId(), fleet) << "a second whole-fleet open selects the first";
    EXPECT_EQ(state->tab(fleet)->status.title, "Live Map");

    openNativeMapTab(*state, assetMap("42"));
    const QString asset = selectedId();
    EXPECT_NE(asset, fleet) << "an asset request never reuses the whole-fleet tab";
    state->selectTab(fleet);
    openNativeMapTab(*state, assetMap("42"));
    EXPECT_EQ(selectedId(), asset);

    // A whole-fleet tab whose view changed still shows the whole fleet.
    NativeMapTabRequest viewed;
    viewed.view = MapViewPreferences(QStringLiteral("7"));
    // Written straight into the tab's record. The request now holds a view but still no asset, and
    // reuse must depend on the asset.
    state->tab(fleet)->native = NativeTabRequest::of(viewed);
    openNativeMapTab(*state);
    EXPECT_EQ(selectedId(), fleet);
    // The startup tab, the fleet map, the jobs page and the map of asset 42. The repeated opens
    // added none.
    EXPECT_EQ(openIds().size(), 4);
}

TEST_F(NativeTabsTest, historyTabsAreNeverReused)
{
    ASSERT_TRUE(openNativeHistoryTab(*state, historyOf("7")));
    const QString first = selectedId();
    // The very same request again, and still a tab of its own.
    ASSERT_TRUE(openNativeHistoryTab(*state, historyOf("7")));
    EXPECT_NE(selectedId(), first);
    EXPECT_EQ(state->selectedTab()->status.title, "Truck 7 · 9/3/2024");
}

TEST_F(NativeTabsTest, prestartTabsMatchByIdsNotLabel)
{
    ASSERT_TRUE(openNativePrestartTab(
        *state, NativePrestartTabRequest("12", "7", std::nullopt, "Truck 7")));
    const QString first = selectedId();
    state->openTab(QUrl("https://example.invalid/jobs/"));

    // The ids are equal and only the label differs, so the open tab is selected. It keeps its
    // first title, as the next checks show.
    EXPECT_TRUE(openNativePrestartTab(
        *state, NativePrestartTabRequest("12", "7", std::nullopt, "Renamed truck")));
    EXPECT_EQ(selectedId(), first);
    EXPECT_EQ(state->tab(first)->status.title, "Pre-start #12 · Truck 7");

    EXPECT_TRUE(openNativePrestartTab(*state, NativePrestartTabRequest("12", "7", "3", "Truck 7")));
    EXPECT_NE(selectedId(), first) << "another client is another pre-start";
}

TEST_F(NativeTabsTest, maintenanceOpensWorkOrdersByDefaultAndRefusesAnInvalidRecord)
{
    ASSERT_TRUE(openNativeMaintenanceTab(*state));
    const QString orders = selectedId();
    EXPECT_EQ(state->tab(orders)->native->as<NativeMaintenanceTabRequest>()->section,
              MaintenanceSection::orders);
    EXPECT_EQ(state->tab(orders)->status.title, "Maintenance · Work orders");
    state->openTab(QUrl("https://example.invalid/jobs/"));
    // A default request names no section and must match the tab opened without any request, since
    // both mean work orders.
    NativeMaintenanceTabRequest sameSection;
    ASSERT_TRUE(openNativeMaintenanceTab(*state, sameSection));
    EXPECT_EQ(selectedId(), orders);

    const QStringList before = openIds();
    NativeMaintenanceTabRequest invalid;
    invalid.recordId = QStringLiteral("0");
    // Written out instead of using EXPECT_THROW because the message is checked as well. FAIL ends
    // the test if nothing was thrown.
    try {
        openNativeMaintenanceTab(*state, invalid);
        FAIL() << "an invalid record was opened";
    } catch (const WorkspaceFormatException &error) {
        EXPECT_EQ(error.message(), "Invalid maintenance record.");
    }
    // The record is refused before a tab is added, so the failed call leaves the tab list as it
    // was.
    EXPECT_EQ(openIds(), before);
}

TEST_F(NativeTabsTest, aScreenThatClosesItsTabWhileBeingBuiltLeavesNoContentBehind)
{
    Builders builders = fullBuilders();
    builders.history = [](QWidget *parent, const NativeHistoryTabRequest &) -> QWidget * {
        // Closes the tab from inside its own builder, so the record disappears while build is
        // still working on it. build has to notice this afterwards and return null instead of
        // content for a closed tab.
        if (const auto *scope = NativeWorkspaceTabScope::maybeOf(parent))
            scope->closeTab();
        return nullptr;
    };
    makeState(optionsWith(builders));
    ASSERT_TRUE(openNativeHistoryTab(*state, historyOf("7")));
    const QString id = selectedId();

    EXPECT_EQ(WebviewTabContent::build(state.get(), id, true), nullptr);
    EXPECT_EQ(state->record(id), nullptr);
}

TEST_F(NativeTabsTest, unavailableFeaturesOpenNothing)
{
    Builders builders = fullBuilders();
    builders.assetControl = nullptr;
    builders.history = nullptr;
    // Clears both map builders, the one for the live map and the one for requests.
    builders.map = {};
    makeState(optionsWith(builders));
    const QStringList before = openIds();

    EXPECT_FALSE(openNativeAssetControlTab(*state));
    EXPECT_FALSE(openNativeHistoryTab(*state, historyOf("7")));
    // Has no result to check here, so the unchanged list of ids is the evidence.
    openNativeMapTab(*state);
    EXPECT_EQ(openIds(), before);
}

TEST_F(NativeTabsTest, losingMaintenanceDropsItsTabsAndReopenEntries)
{
    ASSERT_TRUE(openNativeMaintenanceTab(*state));
    NativeMaintenanceTabRequest guides;
    guides.section = MaintenanceSection::guides;
    ASSERT_TRUE(openNativeMaintenanceTab(*state, guides));
    // Leaves one maintenance tab open and one in the list of closed tabs that can be reopened, so
    // losing the feature has to clear both places.
    state->closeTab(selectedId());
    ASSERT_TRUE(state->canReopenClosedTab());
    const QString kept = openIds().first();

    Builders builders = fullBuilders();
    builders.maintenance = nullptr;
    state->setOptions(optionsWith(builders));

    EXPECT_EQ(openIds(), QStringList {kept});
    EXPECT_EQ(selectedId(), kept);
    EXPECT_FALSE(state->canReopenClosedTab());
}

TEST_F(NativeTabsTest, losingTheOnlyTabsWithoutANativeHomeLeavesAPlatformTab)
{
    WebviewShellOptions options = fullOptions();
    options.onAppHome = nullptr;
    makeState(options);
    const QString web = openIds().first();
    ASSERT_TRUE(openNativeAssetControlTab(*state));
    // The asset control tab is now the only one, so removing the feature would leave the shell
    // with no tab at all.
    state->closeTab(web);
    ASSERT_EQ(openIds().size(), 1);

    Builders builders = fullBuilders();
    builders.assetControl = nullptr;
    // Takes just the registry from the new options. Using the whole result would bring back
    // onAppHome, and the shell would have a native home again.
    options.nativeTabs = optionsWith(builders).nativeTabs;
    state->setOptions(options);

    ASSERT_EQ(openIds().size(), 1);
    const WebviewTab *left = state->selectedTab();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->isNative());
    EXPECT_TRUE(left->targetUrl && CorvessenConfig::fromBuild().isPlatformUrl(*left->targetUrl));
}

TEST_F(NativeTabsTest, nativeTabsAreBuiltInsideTheirScopes)
{
    openNativeMapTab(*state, assetMap("42"));
    NativeTabHost *host = hostOf(selectedId());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(screens.built, 1);
    EXPECT_EQ(screens.builtInsideScope, 1);
    EXPECT_EQ(state->selectedTab()->navigator, host->navigator());
    // Built through the state and the id alone, this must return the content that hostOf already
    // made; a second one would lose the screen's state and its navigator.
    EXPECT_EQ(WebviewTabContent::build(state.get(), selectedId()), hosts.back().data())
        << "the content is built once";
    QSignalSpy scopeChanged(host->tabScope(), &NativeWorkspaceTabScope::changed);
    // An empty change still makes the shell refresh its tabs. The scope then receives data equal
    // to what it has and must stay silent, or every screen would update on each rebuild.
    state->setState([] {});
    EXPECT_EQ(scopeChanged.count(), 0) << "a rebuild that changes nothing for the tab";

    // A builder that builds nothing leaves an empty page, not a crash.
    Builders builders = fullBuilders();
    builders.history
        = [](QWidget *, const NativeHistoryTabRequest &) -> QWidget * { return nullptr; };
    state->setOptions(optionsWith(builders));
    ASSERT_TRUE(openNativeHistoryTab(*state, historyOf("7")));
    NativeTabHost *empty = hostOf(selectedId());
    ASSERT_NE(empty, nullptr);
    // The page is there although the builder returned null, so the navigator still has a current
    // route.
    EXPECT_EQ(empty->navigator()->routes().size(), 1);
}

TEST_F(NativeTabsTest, mapUpdatesNeverMoveAFocusedTabToAnotherAsset)
{
    openNativeMapTab(*state, assetMap("42", "7"));
    const QString id = selectedId();
    NativeTabHost *host = hostOf(id);
    ASSERT_NE(host, nullptr);

    NativeMapTabRequest update = assetMap("99", "8");
    update.view = MapViewPreferences(QStringLiteral("7"));
    // The update names asset 99 and client 8, but the tab was opened for 42 and 7. Only the view
    // is taken over, and its client, 7, is the tab's own.
    NativeMapTabsScope::maybeOf(host)->updateRequest(update);

    const NativeMapTabRequest &now = *state->tab(id)->native->as<NativeMapTabRequest>();
    EXPECT_EQ(now.assetId, "42");
    EXPECT_EQ(now.clientId, "7");
    ASSERT_TRUE(now.view);
    EXPECT_EQ(now.view->clientId(), "7");

    // Maintenance updates inside a map tab reach nobody.
    NativeMaintenanceTabsScope::maybeOf(host)->updateRequest({});
    EXPECT_EQ(state->tab(id)->native->kind(), "map");
}

TEST_F(NativeTabsTest, maintenanceUpdatesRetitleTheTab)
{
    ASSERT_TRUE(openNativeMaintenanceTab(*state));
    const QString id = selectedId();
    NativeTabHost *host = hostOf(id);
    NativeMaintenanceTabRequest rules;
    rules.section = MaintenanceSection::rules;
    NativeMaintenanceTabsScope *scope = NativeMaintenanceTabsScope::maybeOf(host);
    scope->updateRequest(rules);
    // Looks up the tab and its request on each call, because an accepted update may replace the
    // request and a kept pointer would then dangle.
    const auto section
        = [&] { return state->tab(id)->native->as<NativeMaintenanceTabRequest>()->section; };
    EXPECT_EQ(section(), MaintenanceSection::rules);
    EXPECT_EQ(state->tab(id)->status.title, rules.title());

    NativeMaintenanceTabRequest invalid;
    invalid.recordId = QStringLiteral("0");
    // The exception reaches the screen that sent the update, and the tab keeps its last valid
    // section.
    EXPECT_THROW(scope->updateRequest(invalid), WorkspaceFormatException);
    EXPECT_EQ(section(), MaintenanceSection::rules);
}

TEST_F(NativeTabsTest, historyTitlesAreCleanedAndCut)
{
    ASSERT_TRUE(openNativeHistoryTab(*state, historyOf("7")));
    const QString id = selectedId();
    NativeHistoryTabsScope *scope = NativeHistoryTabsScope::maybeOf(hostOf(id));

    // 300 code points, each outside the basic plane: two code units apiece.
    const QString longTitle = QString::fromUcs4(std::u32string(300, U'\U0001F69A').c_str());
    scope->updateTitle(longTitle);
    // The limit counts code points, not UTF-16 units: 180 of these characters take 360 units. A
    // cut by units could split a surrogate pair and would leave fewer characters.
    EXPECT_EQ(state->tab(id)->status.title.toUcs4().size(), 180);

    // Nothing remains once the control characters and spaces are removed, so the update is dropped
    // and the long title stays.
    scope->updateTitle(QStringLiteral("\t\n\x01"));
    EXPECT_EQ(state->tab(id)->status.title.toUcs4().size(), 180) << "nothing left to show";

    // The outer spaces go and the tab character inside becomes a space.
    scope->updateTitle(QStringLiteral(" Truck\t7 "));
    EXPECT_EQ(state->tab(id)->status.title, "Truck 7");

    // A request for another asset is not this tab's.
    scope->updateRequest(historyOf("8"));
    EXPECT_EQ(state->tab(id)->native->as<NativeHistoryTabRequest>()->assetId(), "7");
}

TEST_F(NativeTabsTest, closeGuardReadinessBelongsToTheCurrentGuard)
{
    ASSERT_TRUE(openNativeAssetControlTab(*state));
    const QString id = selectedId();
    NativeWorkspaceTabScope *scope = hostOf(id)->tabScope();
    // The two guards give the same answer, so only their identity can tell them apart in the
    // checks below.
    const NativeCloseGuard guard = guardAnswering(true);
    const NativeCloseGuard other = guardAnswering(true);

    scope->registerCloseGuard(guard);
    // other was never registered as the close guard, so its readiness is ignored. A screen has to
    // register its guard first and the readiness after it.
    scope->registerCloseGuardReadiness(other, [] { return true; });
    EXPECT_FALSE(state->tab(id)->guardReadinessOwner) << "readiness for another guard";

    scope->registerCloseGuardReadiness(guard, [] { return true; });
    EXPECT_EQ(state->tab(id)->guardReadinessOwner, guard);

    // Replacing the guard also drops the readiness of the old one, which would otherwise speak for
    // a guard it does not know.
    scope->registerCloseGuard(other);
    EXPECT_EQ(state->tab(id)->closeGuard, other);
    EXPECT_FALSE(state->tab(id)->guardReadinessOwner) << "a new guard clears the old readiness";
    EXPECT_FALSE(state->tab(id)->guardReadiness);

    scope->registerCloseGuardReadiness(other, [] { return true; });
    // An empty function is how a screen withdraws: the guard goes along with its readiness.
    scope->registerCloseGuardReadiness(other, {});
    EXPECT_FALSE(state->tab(id)->closeGuard) << "an empty readiness unregisters both";
}

TEST_F(NativeTabsTest, prestartsNeverOpenFromAnIsolatedUsersTab)
{
    WebviewTabOptions options;
    // Ties the tab to a separate user session. openNativePrestartTab takes no profile, so the tab
    // is made and added by hand.
    options.profile
        = WebSessionProfile {QStringLiteral("isolated-1"), false, 5, "Ann", {}, Qt::red};
    options.native
        = NativeTabRequest::of(NativePrestartTabRequest("12", "7", std::nullopt, "Truck 7"));
    auto isolated = state->_makeTab(std::move(options));
    state->setState([&] { state->_addExpressDestination(isolated); });
    const QStringList before = openIds();

    NativePrestartTabsScope *scope = NativePrestartTabsScope::maybeOf(hostOf(isolated->id));
    // Pre-start 13 is not open anywhere, so the unchanged tab list cannot be the result of reusing
    // a tab.
    EXPECT_FALSE(scope->open(NativePrestartTabRequest("13", "7", std::nullopt, "Truck 7")));
    EXPECT_EQ(openIds(), before);
}

TEST_F(NativeTabsTest, backActionThenTabPagesThenThePreviousTab)
{
    const QString web = selectedId();
    openNativeMapTab(*state);
    const QString map = selectedId();
    NativeTabHost *host = hostOf(map);
    host->tabScope()->registerBackAction(backAction("Close search", true));
    EXPECT_EQ(state->backPresentation(state->selectedTab()).label, "Close search");

    awaitTask(state->handleBack());
    EXPECT_EQ(selectedId(), map) << "the screen handled back itself";

    // Replaces the earlier action with one that declines. With a page pushed as well, the press
    // must go on from the action to that page and no further.
    host->tabScope()->registerBackAction(backAction("Close search", false));
    host->navigator()->push(new Route(QStringLiteral("/details"), new QWidget));
    awaitTask(state->handleBack());
    EXPECT_EQ(selectedId(), map);
    EXPECT_EQ(host->navigator()->routes().size(), 1) << "the tab's own page popped first";

    // With no action and no pushed page left, back points to the tab that was selected before this
    // one and takes its label from that tab's title.
    host->tabScope()->registerBackAction(std::nullopt);
    const WorkspaceBackPresentation back = state->backPresentation(state->selectedTab());
    EXPECT_EQ(back.label, "Back to " + state->tab(web)->status.title);
    EXPECT_TRUE(back.enabled);
    EXPECT_FALSE(back.goesHome);

    awaitTask(state->handleBack());
    EXPECT_EQ(selectedId(), web);
}

TEST_F(NativeTabsTest, backWithNothingBehindGoesHomeOnlyWithANativeHome)
{
    // A tab opened from home has no earlier tab to return to, even though the startup tab is still
    // open.
    state->openFromHome([&] { openNativeMapTab(*state); });
    WorkspaceBackPresentation back = state->backPresentation(state->selectedTab());
    EXPECT_EQ(back.label, "Home");
    EXPECT_TRUE(back.enabled);
    EXPECT_TRUE(back.goesHome);
    awaitTask(state->handleBack());
    EXPECT_EQ(appHomeCalls, 1);

    WebviewShellOptions options = fullOptions();
    // Without a home callback there is nowhere to go, so the control keeps a plain label and is
    // disabled.
    options.onAppHome = nullptr;
    makeState(std::move(options));
    state->openFromHome([&] { openNativeMapTab(*state); });
    back = state->backPresentation(state->selectedTab());
    EXPECT_EQ(back.label, "Back");
    EXPECT_FALSE(back.enabled);
    EXPECT_FALSE(back.goesHome);

    // A screen that can step back inside itself takes the back control.
    NativeTabHost *host = hostOf(selectedId());
    // The report is made for a particular route, here the tab's only page. It enables back
    // although nothing lies behind the tab.
    NativeTabHost::reportCanGoBack(host->navigator()->currentRoute(), true);
    back = state->backPresentation(state->selectedTab());
    EXPECT_EQ(back.label, "Back");
    EXPECT_TRUE(back.enabled);
    EXPECT_TRUE(back.withinTab);
}

TEST_F(NativeTabsTest, aDialogAboveTheWorkspaceClosesFirst)
{
    openNativeMapTab(*state);
    const QString map = selectedId();
    NativeTabHost *host = hostOf(map);
    host->navigator()->push(new Route(QStringLiteral("/details"), new QWidget));

    Navigator root;
    // The state is given no reference to this navigator; placing the tab's content inside one of
    // its routes is all that links them. root takes over the widget here, which is a reason for
    // tracking contents by QPointer.
    root.push(new Route(QStringLiteral("/workspace"), hosts.back().data()));
    auto *dialog = new PopupRoute(QStringLiteral("/dialog"));
    root.push(dialog);

    awaitTask(state->handleBack());
    EXPECT_EQ(root.routes().size(), 1);
    EXPECT_EQ(host->navigator()->routes().size(), 2) << "the tab's own page waits its turn";

    awaitTask(state->handleBack());
    EXPECT_EQ(host->navigator()->routes().size(), 1);
    EXPECT_EQ(selectedId(), map);
}

// A dialog that decides how it closes, as a saving one does: Escape closes
// it only once it is idle.
class ClosingDialog : public QWidget
{
public:
    using QWidget::QWidget;
    // Starts true, so the first back press meets a dialog that refuses to close.
    bool busy = true;

protected:
    // Does not call the base class, so an Escape pressed while busy counts as handled and goes no
    // further. When idle it closes through its navigator with a result that the test can
    // recognise.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && !busy)
            Navigator::of(this)->pop(QStringLiteral("closed"));
    }
};

TEST_F(NativeTabsTest, aDialogOfTheTabIsAskedAsItsEscapeAsks)
{
    const QString web = selectedId();
    openNativeMapTab(*state);
    const QString map = selectedId();
    NativeTabHost *host = hostOf(map);
    auto *route = new PopupRoute(QStringLiteral("/dialog"));
    // Rules out closing the route from outside by a click on its barrier, so the decision stays
    // with the dialog's own Escape handling.
    route->setBarrierDismissible(false);
    auto *dialog = new ClosingDialog(route);
    // Kept so that the result passed to pop can be read after the dialog has closed.
    QCoro::Task<QVariant> shown = host->navigator()->push(route);

    awaitTask(state->handleBack());
    EXPECT_EQ(host->navigator()->currentRoute(), route) << "a busy dialog was closed";
    EXPECT_EQ(selectedId(), map) << "the tab was left behind its dialog";

    dialog->busy = false;
    awaitTask(state->handleBack());
    // The text "closed" comes only from keyPressEvent, so it proves that back went through the
    // dialog and did not simply remove its route.
    EXPECT_EQ(awaitTask(std::move(shown)).toString(), u"closed");
    EXPECT_EQ(host->navigator()->routes().size(), 1);
    EXPECT_EQ(selectedId(), map);

    awaitTask(state->handleBack());
    EXPECT_EQ(selectedId(), web);
}

TEST_F(NativeTabsTest, deepLinksLandInAWebTabOfTheSignedInUser)
{
    const QString web = selectedId();
    openNativeMapTab(*state);
    const QUrl link("https://example.invalid/jobs/12/");
    // The selected tab is native and cannot show a web page, so the link goes to the web tab that
    // is already open and selects it.
    state->openDeepLink(link);
    EXPECT_EQ(selectedId(), web);
    EXPECT_EQ(state->tab(web)->targetUrl, link) << "its page is not built yet";

    openNativeMapTab(*state);
    // Leaves the map as the only tab, so the next link has no web tab to reuse and must open one.
    state->closeTab(web);
    ASSERT_TRUE(state->selectedTab()->isNative());
    // Passing false ends up in the new tab's offerNative.
    state->openDeepLink(link, false);
    const WebviewTab *opened = state->selectedTab();
    EXPECT_FALSE(opened->isNative());
    EXPECT_EQ(opened->targetUrl, link);
    EXPECT_FALSE(opened->offerNative);
}

TEST_F(NativeTabsTest, platformMapLinksOpenMapTabsBesideThePage)
{
    const QString web = selectedId();
    EXPECT_TRUE(state->openNativeTabFromPage(web, nativeMapTab(assetMap("42"))));
    const auto *map = state->selectedTab()->native->as<NativeMapTabRequest>();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->assetId, "42");

    // Back to the page first, so that finding a map tab selected afterwards proves that the second
    // call opened or selected one.
    state->selectTab(web);
    EXPECT_TRUE(state->openNativeTabFromPage(web, nativeMapTab(NativeMapTabRequest {})));
    EXPECT_EQ(state->selectedTab()->native->kind(), "map");
    EXPECT_FALSE(state->selectedTab()->native->hasValue())
        << "the empty request is the whole fleet";

    WebviewTabOptions options;
    options.profile
        = WebSessionProfile {QStringLiteral("isolated-1"), false, 5, "Ann", {}, Qt::red};
    auto isolated = state->_makeTab(std::move(options));
    state->setState([&] { state->_addExpressDestination(isolated); });
    const QStringList before = openIds();
    // Asset 43 has no tab yet, so an accepted request would have lengthened the list.
    EXPECT_FALSE(state->openNativeTabFromPage(isolated->id, nativeMapTab(assetMap("43"))));
    EXPECT_EQ(openIds(), before);
}

TEST_F(NativeTabsTest, anEndedSessionCoversItsTabsUntilTheUserClosesThem)
{
    const WebSessionProfile ann {QStringLiteral("isolated-1"), false, 5, "Ann", {}, Qt::red};
    WebviewTabOptions options;
    options.profile = ann;
    options.native
        = NativeTabRequest::of(NativePrestartTabRequest("12", "7", std::nullopt, "Truck 7"));
    auto isolated = state->_makeTab(std::move(options));
    state->setState([&] { state->_addExpressDestination(isolated); });
    const QString id = isolated->id;
    NativeTabHost *host = hostOf(id);
    auto *content = qobject_cast<WebviewTabContent *>(hosts.back().data());
    EXPECT_EQ(content->endedSessionPanel(), nullptr);

    // Any page of Ann's session may find it ended.
    state->pageOptionsFor(*isolated, true).onSessionError(QStringLiteral("Ann's session ended."));
    QWidget *panel = content->endedSessionPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(state->backPresentation(state->tab(id)).withinTab);
    // "0" is the id of the startup tab. With the screen covered, back must lead out of the tab and
    // not to something inside it.
    EXPECT_EQ(host->tabScope()->backLabel(), "Back to " + state->tab("0")->status.title);

    QAbstractButton *close = nullptr;
    // The button is found by its visible text, so changing that wording means changing it here as
    // well.
    for (auto *button : panel->findChildren<QAbstractButton *>()) {
        if (button->text() == "Close user tabs")
            close = button;
    }
    ASSERT_NE(close, nullptr);
    // click runs the connected slots before it returns, so the closed tab can be checked at once.
    close->click();
    EXPECT_EQ(state->tab(id), nullptr);
}
