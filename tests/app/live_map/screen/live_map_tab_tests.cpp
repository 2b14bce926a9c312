// The screen in its tab: the account sync and its indicator, the map tab a
// platform link opens, the tab's request and its docked toolbar.
#include "tests/app/live_map/screen/live_map_screen_fixture.h"

#include "app/history/native_history_workspace.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <algorithm>
#include <set>

using namespace live_map_screen_fixture;

namespace {

// The map's toolbar docked in its tab's chip: the row outside the map.
MapToolbarRow *dockedRow(const WebviewShell &shell, const LiveMapScreen &map)
{
    // The search covers the whole shell, which includes the map's own row, so rows inside the map
    // are skipped. The result is null while no row is outside it, and callers have to check for
    // that.
    for (MapToolbarRow *row : shell.findChildren<MapToolbarRow *>()) {
        if (!map.isAncestorOf(row))
            return row;
    }
    return nullptr;
}

} // namespace

// Takes one account through two sessions and a clear. The client factory records each client it
// makes, so the test can count them and see that those no longer in use are gone or closed.
TEST_F(LiveMapScreenTest, anAccountKeepsOneSyncPerSessionUntilTheRegistryClears)
{
    QTemporaryDir support;
    QList<QPointer<LiveMapApi>> clients;
    LiveMapAccountSyncs syncs(
        demo().origin(),
        [&](const QString &session) {
            // Each call makes a slot of its own holding the session it was given, so a client
            // keeps reading that session even after the account has moved on to another.
            auto slot = std::make_shared<std::optional<QString>>(session);
            auto made = std::make_unique<LiveMapApi>(demo().origin(),
                                                     [slot] { return readSession(slot); });
            // The client is noted before its ownership passes to the caller. A QPointer turns null
            // when the client is deleted, so the list can be read afterwards without holding
            // anything alive.
            clients.append(made.get());
            return made;
        },
        [path = support.path()] { return readPath(path); });
    const AccountScope scope = accountScope();

    syncs.ensure(scope, sessionKey);
    // This too is a QPointer, because the sync may be deleted when the next session replaces it
    // and is looked at again after that.
    const QPointer<NativePreferencesSync> first = syncs.resolve(scope);
    ASSERT_TRUE(first);
    EXPECT_EQ(syncs.current().value(), first);
    // A new sync starts its first round with the platform at once.
    ASSERT_TRUE(awaitCondition(
        [&] { return first && first->status().state == NativePreferencesSyncState::Synced; },
        kFleetLimit));
    // The same scope and session are given once more. The unchanged sync and the count of one
    // client show that nothing was built and thrown away in between.
    syncs.ensure(scope, sessionKey);
    EXPECT_EQ(syncs.resolve(scope), first) << "the same session keeps its sync";
    EXPECT_EQ(clients.size(), 1);

    // A second sign-in gives another key for the same account scope. The scope finds the sync,
    // while the key decides whether the one already there may stay.
    const DemoState::Session next = demo().signIn();
    syncs.ensure(scope, next.key);
    EXPECT_NE(syncs.resolve(scope), first);
    // A replaced sync may be deleted at once or closed first and deleted later, so either state is
    // accepted. The clients are checked the same way below.
    EXPECT_TRUE(first.isNull() || first->isClosed()) << "another session replaces the sync";
    ASSERT_EQ(clients.size(), 2);
    EXPECT_TRUE(clients[0].isNull() || clients[0]->isClosed());
    // Clearing has to end the lookup by scope, the current sync and the last client together, so
    // all three are checked.
    syncs.clear();
    EXPECT_FALSE(syncs.resolve(scope));
    EXPECT_FALSE(syncs.current().value());
    EXPECT_TRUE(clients[1].isNull() || clients[1]->isClosed());
}

// Brings the account's sync to rest before the screen is built, then applies one change and waits
// for the indicator. Starting from rest is what makes the hidden indicator at first mean that
// nothing waits.
TEST_F(LiveMapScreenTest, theAccountSyncIndicatorShowsAtTheTopRightWhileChangesWait)
{
    QTemporaryDir support;
    LiveMapAccountSyncs syncs(
        demo().origin(),
        [&](const QString &session) {
            auto slot = std::make_shared<std::optional<QString>>(session);
            return std::make_unique<LiveMapApi>(demo().origin(),
                                                [slot] { return readSession(slot); });
        },
        [path = support.path()] { return readPath(path); });
    const AccountScope scope = accountScope();
    syncs.ensure(scope, sessionKey);
    const QPointer<NativePreferencesSync> sync = syncs.resolve(scope);
    ASSERT_TRUE(awaitCondition(
        [&] { return sync && sync->status().state == NativePreferencesSyncState::Synced; },
        kFleetLimit));

    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    // The screen gets a pointer to the registry's current sync, not a copy, so the registry has to
    // outlive it. That is why the screen is deleted at the end of the test, while the registry
    // still exists.
    inputs.accountSync = &syncs.current();
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    auto *place = screen->findChild<NativePreferencesSyncToolbarSlot *>();
    ASSERT_NE(place, nullptr);
    ASSERT_NE(place->indicator(), nullptr);
    EXPECT_FALSE(place->indicator()->isVisible()) << "nothing to report";

    // The entry is a favourite in the account's own scope: the key starts with "account:" and the
    // client id is a JSON null. The asset id is the same in the key and in the value.
    NativePreferenceEntry change {QStringLiteral("favourite"), QStringLiteral("account:1001")};
    change.value = QJsonObject {{QStringLiteral("asset_id"), QStringLiteral("1001")},
                                {QStringLiteral("client_id"), QJsonValue()}};
    awaitTask(sync->applyChanges({change}));
    ASSERT_TRUE(awaitCondition([&] { return place->indicator()->isVisible(); }, kFleetLimit));
    // The indicator ends the map's toolbar.
    const QWidget *toolbar = screen->findChild<QWidget *>(QStringLiteral("map-toolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isAncestorOf(place));
    // The slot's geometry is in its parent's coordinates and the toolbar's rect in its own. Equal
    // right edges thus place the slot flush with the toolbar's end when the toolbar is its parent.
    EXPECT_EQ(place->geometry().right(), toolbar->rect().right());
    ASSERT_TRUE(fleetShown(*screen, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    saveScreenshot(screen, QStringLiteral("fleetui-map-sync-indicator"));
    delete screen.data();
}

// Follows one indicator in the workspace's header from no sync, through a waiting change, to
// signed out. At each stage the scope's answer decides whether the map shows an indicator of its
// own, so that the two do not show together.
TEST_F(LiveMapTabTest, theWorkspaceHeaderShowsTheAccountSyncAndTheMapTabNoneOfItsOwn)
{
    QTemporaryDir syncFolder;
    LiveMapAccountSyncs syncs(
        demo().origin(),
        [&](const QString &session) {
            auto held = std::make_shared<std::optional<QString>>(session);
            return std::make_unique<LiveMapApi>(demo().origin(),
                                                [held] { return readSession(held); });
        },
        [path = syncFolder.path()] { return readPath(path); });
    // The sync and the header's builder are set before the shell is opened, since the header is
    // looked up for its indicator straight afterwards.
    accountSync = &syncs.current();
    headerIndicator = [&](QWidget *workspace) {
        return NativePreferencesSyncIndicator::forWorkspace(&syncs.current(), workspace);
    };
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    // The cast gives null for a missing indicator as well as for one of another type, so the
    // single assertion below covers both.
    auto *indicator
        = qobject_cast<NativePreferencesSyncIndicator *>(shell->header()->accountSyncIndicator());
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(NativePreferencesSyncIndicatorScope::presentOf(shell->paneSurface()))
        << "no sync yet";

    const AccountScope scope = accountScope();
    // The sync is started with the session the fixture's slot already holds, so it runs as the
    // same user as the map opened later.
    syncs.ensure(scope, slot->value());
    const QPointer<NativePreferencesSync> sync = syncs.resolve(scope);
    ASSERT_TRUE(awaitCondition(
        [&] { return sync && sync->status().state == NativePreferencesSyncState::Synced; },
        kFleetLimit));
    EXPECT_TRUE(NativePreferencesSyncIndicatorScope::presentOf(shell->paneSurface()));
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    ASSERT_TRUE(fleetShown(*map, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));

    NativePreferenceEntry change {QStringLiteral("favourite"), QStringLiteral("account:1001")};
    change.value = QJsonObject {{QStringLiteral("asset_id"), QStringLiteral("1001")},
                                {QStringLiteral("client_id"), QJsonValue()}};
    awaitTask(sync->applyChanges({change}));
    ASSERT_TRUE(awaitCondition([&] { return indicator->isVisible(); }, kFleetLimit));
    // The slot exists in the map's toolbar in either case. What changes is whether it holds an
    // indicator, so the slot is kept and asked again after signing out.
    auto *place = map->findChild<NativePreferencesSyncToolbarSlot *>();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->indicator(), nullptr) << "the header shows the account's sync";
    EXPECT_EQ(indicator->colour(), shell->header()->model().foreground);
    EXPECT_EQ(indicator->accountLabel(), shell->header()->model().accountLabel);
    // The indicator's centre is mapped into the header's coordinates, which shows that it really
    // lies within the header and is not merely marked visible.
    EXPECT_TRUE(shell->header()->rect().contains(
        indicator->mapTo(shell->header(), indicator->rect().center())));
    saveScreenshot(shell->header(), QStringLiteral("workspace-header-sync-indicator"));
    indicator->toggleMenu();
    ASSERT_TRUE(awaitCondition([&] { return indicator->isPopupOpen(); }));
    saveScreenshot(shell, QStringLiteral("workspace-sync-indicator-panel"));
    // The second toggle closes the panel again, so it is not left open when the account is signed
    // out below.
    indicator->toggleMenu();

    // Signed out: the screens show their own again, which has nothing.
    syncs.clear();
    EXPECT_FALSE(NativePreferencesSyncIndicatorScope::presentOf(shell->paneSurface()));
    EXPECT_NE(place->indicator(), nullptr);
    EXPECT_FALSE(indicator->isVisible());
    // The shell refers to the registry's current sync, so it is deleted before the registry and
    // its folder, which are locals of this test.
    delete shell.data();
}

// Starts from a real click on the platform page and follows the map tab through opening, picking,
// its own back and being left. The server's count of open streams shows from outside whether the
// map is listening.
TEST_F(LiveMapTabTest, theDashboardsMapLinkOpensANativeMapTabWithTheFleet)
{
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The tab is looked up again on each poll and each pointer is tested before use,
            // because the page and its address may not be there yet on the first rounds.
            const WebviewTab *tab = state.shownTab(WebviewShell::kViewId);
            // Links are taken over once the page has committed and its
            // sign-in exchange is over.
            return tab && tab->page && tab->status.url && tab->status.url->path() == u"/"
                && !tab->status.loading && tab->status.restorable
                && !tab->page->waitingForExchange();
        },
        kPageLimit));
    // The page's id is kept, as the map tab becomes the shown one and the test has to return to
    // the page at the end.
    const QString pageId = state.shownTab(WebviewShell::kViewId)->id;
    // The script runs asynchronously in the page and its result is not used. That the click worked
    // is seen from the map appearing in the wait below.
    state.tab(pageId)->page->webPage()->runJavaScript(
        QStringLiteral("document.querySelector('a[href=\"/map/\"]').click();"));

    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*map, fleetSize));
    EXPECT_EQ(state.shownTab(WebviewShell::kViewId)->native->kind(), QStringLiteral("map"));
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 1; }, kFleetLimit));

    // An asset open, tiles in, then pictures for a person to look at.
    const LiveMapAsset picked = positionedAsset(*map);
    Q_EMIT map->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(picked);
    ASSERT_TRUE(awaitCondition([&] { return map->detailsPanel()->isVisible(); }));
    awaitTask(QCoro::sleepFor(1500ms));
    saveScreenshot(shell, QStringLiteral("live-map-tab-light"));
    platformTheme().setValue(CVTheme::dark);
    ASSERT_TRUE(awaitCondition([&] { return map->dark(); }));
    awaitTask(QCoro::sleepFor(1500ms));
    saveScreenshot(shell, QStringLiteral("live-map-tab-dark"));
    // The theme is put back so that the rest of the test runs in the one it started with.
    platformTheme().setValue(CVTheme::light);

    // The tab's own back returns to the list the asset was picked from.
    const QString mapTabId = state.shownTab(WebviewShell::kViewId)->id;
    // The tab's back action is awaited separately from the details, because the tab has to learn
    // of it from the map. Its label is checked before its handler is called.
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state.tab(mapTabId);
        return tab && tab->backAction && tab->backAction->label == u"Back to assets";
    }));
    // The handler returns a task that is kept in a variable and then moved into the wait. Its true
    // result means that the map took the step back itself.
    QCoro::Task<bool> back = (*state.tab(mapTabId)->backAction->handler)();
    EXPECT_TRUE(awaitTask(std::move(back)));
    EXPECT_FALSE(map->detailsPanel()->isVisible());
    // The fleet sidebar is part of the map: the tab's next back leaves it.
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state.tab(mapTabId);
        return tab && !tab->backAction;
    }));
    EXPECT_TRUE(map->fleetPanel()->isVisible());

    // Back to the page: the hidden map lets its stream go.
    state.selectTab(pageId);
    // The hidden map's stream has to close at the server, so the count is awaited. It went from 0
    // to 1 when the map was opened and has to be 0 again here.
    ASSERT_TRUE(awaitCondition([&] { return fleet().openStreamCount() == 0; }, kFleetLimit));
    EXPECT_FALSE(map->state().active());
}

// Moves the camera, waits until the tab's request holds it, and then builds a second map from that
// request alone. The first map stays open, so the restored one cannot owe its view to anything but
// the saved request.
TEST_F(LiveMapTabTest, theTabsRequestKeepsTheCameraAndARestoredTabComesBackAtIt)
{
    keepViews();
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    const QString tabId = state.shownTab(WebviewShell::kViewId)->id;
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*map, fleetSize));
    // The camera is set after the screen has placed it once. A first placement arriving later
    // could replace the view that is set below.
    ASSERT_TRUE(awaitCondition([&] { return map->state().cameraPlaced(); }));

    const MapCamera moved {{-27.47, 153.02}, 11.5};
    map->map()->setCamera(moved);
    // The request is copied out, because the pointer read in the wait belongs to the tab and the
    // tab may replace its request at any update.
    std::optional<NativeMapTabRequest> kept;
    ASSERT_TRUE(awaitCondition([&] {
        const WebviewTab *tab = state.tab(tabId);
        const auto *request = tab && tab->native ? tab->native->as<NativeMapTabRequest>() : nullptr;
        // Each part is optional, so they are tested from the outside in: the request, its view,
        // then the view's camera. The fields read below are present once these tests have passed.
        if (!request || !request->view || !request->view->hasCamera())
            return false;
        kept = *request;
        // Waiting for the zoom is enough to know the new camera has arrived, since 11.5 is the
        // zoom that was set. The centre is checked afterwards on the copy made in that same round.
        return qAbs(*request->view->fields().zoom - 11.5) < 1e-9;
    }));
    EXPECT_FALSE(kept->assetId || kept->assetIds || kept->siteId) << "still the whole fleet";
    EXPECT_NEAR(*kept->view->fields().centerLat, -27.47, 1e-9);
    EXPECT_NEAR(*kept->view->fields().centerLng, 153.02, 1e-9);

    // After a restart the tab is built again from the request it saved.
    const NativeMapTabRequest saved = NativeMapTabRequest::fromJson(kept->toJson());
    QWidget window;
    window.resize(1280, 800);
    QWidget *restored = liveMapTabBuilders([this] { return context(); }).requested(&window, saved);
    ASSERT_TRUE(restored);
    restored->resize(window.size());
    window.show();
    LiveMapScreen *again = restored->findChild<LiveMapScreen *>();
    // The camera has to match after the fleet has finished loading as well. A restored map that
    // first came up right and then fitted itself to the fleet would fail here.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return again->state().cameraPlaced() && !again->state().data().loading()
                && sameCamera(again->map()->camera(), moved);
        },
        kFleetLimit))
        << again->map()->camera().zoom;
    delete restored;
}

// On a wide window the map's toolbar sits in its tab's chip, where its
// controls work; a narrow strip or another tab gives it back to the map.
TEST_F(LiveMapTabTest, aWideMapTabDocksItsToolbarInItsChipAndGivesItBackWhenNarrowOrLeft)
{
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    ASSERT_TRUE(awaitCondition([&] { return state.shownTab(WebviewShell::kViewId) != nullptr; },
                               kPageLimit));
    // Both tabs' ids are kept, because the test leaves the map for the page and comes back, and a
    // tab is selected by its id.
    const QString pageId = state.shownTab(WebviewShell::kViewId)->id;
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    const QString mapId = state.shownTab(WebviewShell::kViewId)->id;
    ASSERT_TRUE(fleetShown(*map, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    MapToolbarController *toolbar = map->toolbar();
    QWidget *header = map->slot(LiveMapSlot::headerToolbar);
    ASSERT_TRUE(awaitCondition([&] { return toolbar->docked(); }, kFleetLimit));

    // Docked here means more than the controller's flag: the chip has its placeholder, the row is
    // visible, the map's own header is hidden, and the row's box covers the placeholder exactly.
    // Both rectangles are put in the window's coordinates, as they have different parents.
    const auto docked = [&] {
        auto *target = shell->findChild<NativeMapTabToolbarTarget *>();
        const MapToolbarRow *row = dockedRow(*shell, *map);
        if (!target || !row || !row->isVisible() || header->isVisible())
            return false;
        const QWidget *box = row->parentWidget();
        return QRect(box->mapTo(shell->window(), QPoint()), box->size())
            == QRect(target->mapTo(shell->window(), QPoint()), target->size());
    };
    ASSERT_TRUE(awaitCondition(docked));
    auto *target = shell->findChild<NativeMapTabToolbarTarget *>();
    EXPECT_EQ(target->size(), QSize(224, 36));
    EXPECT_GE(target->parentWidget()->width(), 360) << "a wide tab";
    const auto *chip = static_cast<const QWidget *>(target->parentWidget());
    EXPECT_TRUE(chip->toolTip().contains(QStringLiteral(" · "))) << chip->toolTip().toStdString();

    // The controls act on the map from the chip.
    MapToolbarRow *row = dockedRow(*shell, *map);
    auto *options
        = qobject_cast<QAbstractButton *>(row->control(QStringLiteral("map-type-toggle")));
    ASSERT_NE(options, nullptr);
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return toolbar->menu()->isVisible(); }));
    // The menu belongs to the map while its button is in the strip, so both are compared in global
    // coordinates. The menu has to open below the button.
    EXPECT_GT(toolbar->menu()->mapToGlobal(QPoint()).y(), options->mapToGlobal(QPoint()).y());
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(shell, QStringLiteral("map-toolbar-docked-menu"));
    // The same button closes the menu, so the search below starts with nothing open over the map.
    options->click();
    ASSERT_TRUE(awaitCondition([&] { return !toolbar->menu()->isVisible(); }));
    auto *search
        = qobject_cast<QAbstractButton *>(row->control(QStringLiteral("map-search-toggle")));
    ASSERT_NE(search, nullptr);
    search->click();
    ASSERT_TRUE(awaitCondition([&] { return toolbar->searchExpanded(); }));
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(shell, QStringLiteral("map-toolbar-docked"));
    if (auto *bar = shell->findChild<WebviewTabsBar *>())
        saveScreenshot(bar, QStringLiteral("map-toolbar-docked-tab-strip"));

    // A strip too narrow for the whole placeholder: the map's header again.
    shell->resize(420, 800);
    // Both sides are awaited together, the dock given up and the header visible, so the toolbar is
    // known to have arrived in its other place.
    ASSERT_TRUE(awaitCondition([&] { return !toolbar->docked() && header->isVisible(); }))
        << shell->width();
    EXPECT_FALSE(row->isVisible());
    shell->resize(1280, 800);
    ASSERT_TRUE(awaitCondition(docked));

    // Another tab: the placeholder goes; back on the map it docks again.
    state.selectTab(pageId);
    ASSERT_TRUE(awaitCondition(
        [&] { return !toolbar->docked() && !shell->findChild<NativeMapTabToolbarTarget *>(); }));
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(toolbar->menu()->isVisible());
    state.selectTab(mapId);
    ASSERT_TRUE(awaitCondition(docked));
}

// The dock takes only the room the tab strip can spare: on a 1200 px window
// (and narrower) every tab keeps its whole width and title, and the toolbar
// floats over the map when the strip has no room for it.
TEST_F(LiveMapTabTest, tabTitlesStayReadableWithTheToolbarDockedOrFloating)
{
    openShell(platformUrl(QStringLiteral("/")));
    WebviewShellState &state = *shell->state();
    ASSERT_TRUE(awaitCondition([&] { return state.shownTab(WebviewShell::kViewId) != nullptr; },
                               kPageLimit));
    const QString pageId = state.shownTab(WebviewShell::kViewId)->id;
    openNativeMapTab(state);
    ASSERT_TRUE(awaitCondition([&] { return shownMap() != nullptr; }, kPageLimit));
    LiveMapScreen *map = shownMap();
    const QString mapId = state.shownTab(WebviewShell::kViewId)->id;
    ASSERT_TRUE(fleetShown(*map, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    MapToolbarController *toolbar = map->toolbar();
    QWidget *header = map->slot(LiveMapSlot::headerToolbar);
    WebviewTabsBar *bar = nullptr;
    // The shell may hold more than one strip, so the visible one is taken. Without a visible strip
    // the pointer stays null and the assertion below ends the test.
    for (WebviewTabsBar *shown : shell->findChildren<WebviewTabsBar *>()) {
        if (shown->isVisible())
            bar = shown;
    }
    ASSERT_TRUE(bar);
    const qreal dockRoom = WebviewTabsBarMetrics::kDockRoom;

    // Collects whether the toolbar was docked at each width. Both values have to turn up in the
    // end, or the width checks would have covered one arrangement alone.
    std::set<bool> seen;
    // The widths go down, up and further up, so the strip has to adapt in both directions from
    // whatever the previous width left.
    for (const int width : {1200, 900, 1280, 1900}) {
        SCOPED_TRACE(width);
        shell->resize(width, 800);
        // Settled: the toolbar sits in the chip exactly when the chip holds
        // its place, else over the map.
        ASSERT_TRUE(awaitCondition([&] {
            // The test does not say which widths should dock. It requires that the flag, the
            // placeholder and the header agree: with a placeholder docked is true and the header
            // hidden, without one the reverse.
            const bool target = shell->findChild<NativeMapTabToolbarTarget *>() != nullptr;
            return toolbar->docked() == target && header->isVisible() == !target;
        }));
        // The sizes are read after a short pause, since the toolbar can be in its final place
        // before the tabs have reached their final widths.
        awaitTask(QCoro::sleepFor(200ms));
        if (width == 1200)
            saveScreenshot(shell, QStringLiteral("map-toolbar-tab-strip-1200"));
        const std::optional<QRectF> page = bar->tabGlobalRect(pageId);
        const std::optional<QRectF> chip = bar->tabGlobalRect(mapId);
        ASSERT_TRUE(page && chip) << "both tabs show in the strip";
        // Clipped to what shows: neither is pushed out of the strip.
        EXPECT_GE(page->width(), WebviewTabsBarMetrics::kMinTabWidth);
        // The selected chip is never narrower than its actions need.
        EXPECT_NEAR(chip->width() - (toolbar->docked() ? dockRoom : 0),
                    std::max(page->width(), WebviewTabsBarMetrics::kMinSelectedTabWidth), 1.0);
        seen.insert(toolbar->docked());
    }
    EXPECT_EQ(seen.size(), 2u) << "both docked and floating toolbars were seen";
}

TEST_F(LiveMapTabTest, withoutHistoryTabsAnAssetsHistoryOpensAsAPageWhoseBackClosesIt)
{
    // A map outside the workspace: the window's navigator and the boot's
    // history page, no history tabs.
    LiveMapTabContext made = context();
    // Each call of context() gives a context of its own. The history page is added to the first
    // one, which the builder then hands to the map, so the map knows a page but has no history
    // tabs.
    made.historyPage = historyPageBuilder(context());
    auto *navigator = new Navigator;
    // The navigator has no parent widget, so this pointer deletes it at the end of the test, even
    // when an assertion leaves early.
    const std::unique_ptr<Navigator> owner(navigator);
    navigator->resize(1280, 800);
    QWidget *map = liveMapTabBuilders([made] { return made; }).liveMap(nullptr);
    auto *workspace = qobject_cast<LiveMapWorkspace *>(map);
    ASSERT_TRUE(workspace);
    // The push returns a task that is kept but not awaited, since the test goes on while the root
    // route is shown. The attribute silences the warning about the unused variable.
    [[maybe_unused]] QCoro::Task<QVariant> root
        = navigator->push(new Route(QStringLiteral("/"), workspace));
    navigator->show();
    LiveMapScreen &shown = *workspace->screen();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(shown, fleetSize));
    const LiveMapAsset asset = positionedAsset(shown);

    ASSERT_TRUE(shown._openHistory(asset));
    NativeHistoryWorkspace *page = nullptr;
    // The page can exist before its screen does, so the wait asks for the page, its screen and its
    // visibility together. The pointer found in the last round is used below.
    ASSERT_TRUE(awaitCondition(
        [&] {
            page = navigator->findChild<NativeHistoryWorkspace *>();
            return page && page->screen() && page->isVisible();
        },
        kFleetLimit));
    EXPECT_EQ(navigator->currentRoute()->name(), QStringLiteral("/history"));
    EXPECT_EQ(page->request().assetId(), asset.id());
    NativeWorkspaceBackButton *close = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        // The page may hold several back buttons, of which those not visible are skipped. The
        // pointer stays null until a visible one is found, which keeps the wait going.
        for (auto *button : page->findChildren<NativeWorkspaceBackButton *>()) {
            if (button->isVisible())
                close = button;
        }
        return close;
    })) << "the page's \"Close history\"";
    saveScreenshot(navigator, QStringLiteral("live-map-history-page"));
    close->click();
    // Closing has to take the history route off the navigator. One route left means the root, and
    // the map in it has to be visible again without being built anew.
    EXPECT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }));
    EXPECT_TRUE(workspace->isVisible());
}
