// The fleet's client scope on the real screen against the demo platform: a
// search hit of another client, saved views of other clients, the tree's
// clients, the way back from a tab's one asset and the selected client's
// stars.

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/fleet_panel/fleet_search_results.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_tree_view.h"
#include "app/fleet_panel/map_saved_views_sheet.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/map_preferences/map_view_application.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/platform_data/live_map_api.h"
#include "tests/app/fleet_panel/saved_views_sheet_support.h"
#include "tests/app/live_map/screen/live_map_scope_fixture.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace live_map_scope_fixture;

namespace {

// The co_return after the throw is what makes this a coroutine. Without it the exception would
// leave the call itself; as it is, the exception is stored in the task and reaches whoever awaits
// it.
QCoro::Task<QJsonObject> neverFetched(QString, std::optional<QJsonArray>)
{
    throw AppException(u"Not reached."_s);
    co_return QJsonObject();
}

TEST_F(LiveMapClientScopeTest, aSearchHitOfAnotherClientLoadsThatClientBeforeItFilters)
{
    open(DemoPlatformFixture::kDemoManagerId);
    ASSERT_FALSE(screen->state().data().searchClientId());
    // The demo platform numbers a client's sites from the client's id: for a client 7, this
    // formula would give 71. The tree test below uses the same scheme with 2 for the southern
    // site.
    const QString site = QString::number(DemoFleet::kSearchableClientId.toInt() * 10 + 1);

    panel->header()->searchField()->edit()->setText(u"North depot"_s);
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The results widget can be null or hidden until the search has an answer, so both are
            // tested before its rows are read.
            const FleetSearchResults *results = panel->searchResults();
            return results && results->isVisible()
                && std::any_of(results->rows().cbegin(), results->rows().cend(),
                               [&](const MapFleetSearchRow &row) {
                                   return row.key == u"fleet-search-site-"_s + site;
                               });
        },
        kClientScopeLimit));
    ASSERT_TRUE(panel->searchResults()->choose(u"fleet-search-site-"_s + site));

    // The map shows the other client's fleet, narrowed to the site.
    ASSERT_TRUE(showsClient(DemoFleet::kSearchableClientId));
    EXPECT_EQ(screen->state().data().searchClientId(), DemoFleet::kSearchableClientId);
    // The list must have assets before the loop below, which would otherwise pass without checking
    // one.
    ASSERT_TRUE(
        awaitCondition([&] { return !panel->visibleAssets().isEmpty(); }, kClientScopeLimit));
    for (const LiveMapAsset &asset : panel->visibleAssets())
        EXPECT_EQ(asset.siteId().value_or(QString()), site) << asset.id().toStdString();
    EXPECT_EQ(panel->header()->searchField()->filterRow()->text(), u"Site: North depot"_s);
    EXPECT_TRUE(panel->header()->searchField()->edit()->text().isEmpty());
    // That a message does not appear cannot be waited for, so the test allows half a second for a
    // late one. It would show up if the site filter were applied to the previous client's fleet,
    // where nothing matches.
    awaitTask(QCoro::sleepFor(500ms));
    EXPECT_FALSE(messages.contains(u"No assets on this map match the selected filter."_s))
        << messages.join(u'\n').toStdString();
    saveScreenshot(navigator, u"live-map-search-other-client"_s);
}

TEST_F(LiveMapClientScopeTest, aSavedViewOfAnotherClientOpensThatClientOrSaysWhyItCannot)
{
    open(DemoPlatformFixture::kDemoAdminId, viewOf(DemoFleet::kManagerClientId));
    ASSERT_TRUE(showsClient(DemoFleet::kManagerClientId));
    // The stored view differs from the current one in its basemap as well as its client. The
    // satellite check further down then proves that the whole view was applied.
    MapViewPreferences::Fields other = viewOf(DemoFleet::kSearchableClientId).fields();
    other.satellite = true;
    awaitTask(store.create(*scope, u"Searchable"_s, MapViewPreferences(other)));
    // Client 99 stands for one the account can no longer open. Both views are stored before the
    // sheet opens, so its document lists them.
    awaitTask(store.create(*scope, u"Gone"_s, viewOf(u"99"_s)));
    const auto viewNamed = [](MapSavedViewsSheet *sheet, const QString &name) {
        for (const MapSavedView &view : sheet->document()->views()) {
            if (view.name == name)
                return view;
        }
        // The lambda returns a value, so a fatal assertion cannot be used in it. The failure is
        // recorded and the first view is returned merely to let the code go on.
        ADD_FAILURE() << name.toStdString();
        return sheet->document()->views().first();
    };

    MapSavedViewsSheet *sheet = openSavedViews();
    ASSERT_TRUE(sheet);
    // The refused view goes first because a refusal leaves the sheet open, and the same sheet is
    // then used for the view that succeeds.
    sheet->open(viewNamed(sheet, u"Gone"_s));
    ASSERT_TRUE(
        awaitCondition([&] { return savedViewsMessage(*sheet).has_value(); }, kClientScopeLimit));
    EXPECT_EQ(savedViewsMessage(*sheet), u"This saved view's client is no longer available."_s);
    // The refusal must leave the map as it was, with the earlier client still selected.
    EXPECT_EQ(screen->state().data().selectedClientId(), DemoFleet::kManagerClientId);
    saveScreenshot(navigator, u"live-map-saved-view-refused"_s);

    sheet->open(viewNamed(sheet, u"Searchable"_s));
    // A successful open removes the sheet, so its pointer must not be used from here on.
    ASSERT_TRUE(awaitCondition([&] { return !topSheet(); }, kClientScopeLimit))
        << "the sheet closes";
    ASSERT_TRUE(showsClient(DemoFleet::kSearchableClientId));
    EXPECT_TRUE(screen->toolbar()->basemap().satellite);
    EXPECT_FALSE(screen->state().favouritesOnly());

    // In the background the tab still has its view, camera and all.
    navigator->hide();
    // The view is captured through the hook the screen offers its surroundings, after the window
    // is hidden. A view without a camera would show that the capture depends on a visible map.
    const std::optional<MapViewPreferences> hidden = screen->state().hooks().captureView();
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->clientId(), DemoFleet::kSearchableClientId);
    EXPECT_TRUE(hidden->hasCamera());
}

TEST_F(LiveMapClientScopeTest, aClientLoadedFromTheTreeKeepsTheTreeAndItsOwnBranches)
{
    open(DemoPlatformFixture::kDemoAdminId, viewOf(DemoFleet::kManagerClientId, true));
    ASSERT_TRUE(showsClient(DemoFleet::kManagerClientId));
    const QString manager = fleet().client(DemoFleet::kManagerClientId)->name;
    const QString searchable = fleet().client(DemoFleet::kSearchableClientId)->name;
    MapFleetTreeView *tree = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The poll also assigns the outer pointer, which the lambdas and steps below go on
            // using. Both clients need a row before the tree can be driven by their names.
            tree = panel->tree();
            return tree && tree->isVisible() && treeRow(tree, manager) >= 0
                && treeRow(tree, searchable) >= 0;
        },
        kClientScopeLimit));
    // The row is looked up by name on each call because loading and expanding move rows. The label
    // must be in the tree, since the item found is dereferenced.
    const auto accessible = [&](const QString &label) {
        return tree->model()->item(treeRow(tree, label))->data(Qt::AccessibleTextRole).toString();
    };
    // The suffix marks a client whose fleet is not loaded. The later waits use its disappearance
    // as the sign that the tree has caught up.
    ASSERT_EQ(accessible(searchable), searchable + u", load client"_s);

    tree->activate(treeRow(tree, searchable));
    ASSERT_TRUE(showsClient(DemoFleet::kSearchableClientId));
    ASSERT_TRUE(awaitCondition([&] { return !accessible(searchable).endsWith(u"load client"_s); },
                               kClientScopeLimit));
    EXPECT_TRUE(panel->state().treeView);
    EXPECT_FALSE(panel->state().statisticsMode);
    saveScreenshot(navigator, u"live-map-tree-client-loaded"_s);

    // A site of the tree scopes the fleet: an open asset elsewhere closes,
    // and the chip that says so clears it.
    LiveMapScreenState &state = screen->state();
    const QString south = QString::number(DemoFleet::kSearchableClientId.toInt() * 10 + 2);
    // This picks an asset outside North depot, so that scoping the tree to that depot has an open
    // asset to close. The iterator points into the state's asset list and is only good until that
    // list is replaced.
    const auto elsewhere
        = std::find_if(state.data().assets().cbegin(), state.data().assets().cend(),
                       [&](const LiveMapAsset &asset) { return asset.siteId() == south; });
    ASSERT_NE(elsewhere, state.data().assets().cend());
    state._select(*elsewhere);
    const QString customer = elsewhere->json().value(u"customer_name"_s).toString();
    ASSERT_TRUE(awaitCondition([&] { return treeRow(tree, customer) >= 0; }));
    // Sites sit below their customer in the tree, so the customer must be expanded before the
    // depot has a row to activate.
    tree->pressExpand(treeRow(tree, customer));
    ASSERT_TRUE(awaitCondition([&] { return treeRow(tree, u"North depot"_s) >= 0; }));
    tree->activate(treeRow(tree, u"North depot"_s));
    ASSERT_TRUE(panel->activeTreeNodeKey().has_value());
    // The selection is checked without a wait: it has to be cleared as part of activating the
    // site.
    EXPECT_FALSE(state.selectedId());
    QWidget *chip = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        chip = panel->findChild<QWidget *>(u"map-tree-filter"_s);
        return chip && chip->isVisible();
    }));
    EXPECT_EQ(chip->findChild<QLabel *>()->text(), u"Tree: North depot"_s);
    chip->findChild<QAbstractButton *>(u"map-tree-filter-delete"_s)->click();
    EXPECT_FALSE(panel->activeTreeNodeKey().has_value());
    // The same call that opened the customer now closes it, as it toggles the branch.
    tree->pressExpand(treeRow(tree, customer));

    // Each client keeps the branches it had open.
    tree->pressExpand(treeRow(tree, searchable));
    const auto expanded = [&](const QString &label) {
        return tree->model()->item(treeRow(tree, label))->text().contains(u"▾"_s);
    };
    // This confirms that the client's branch really is collapsed before leaving it, so the last
    // check can tell a remembered branch from one opened again by the load.
    ASSERT_FALSE(expanded(searchable));
    tree->activate(treeRow(tree, manager));
    ASSERT_TRUE(showsClient(DemoFleet::kManagerClientId));
    ASSERT_TRUE(awaitCondition([&] { return treeRow(tree, manager) >= 0 && expanded(manager); }));
    tree->activate(treeRow(tree, searchable));
    ASSERT_TRUE(showsClient(DemoFleet::kSearchableClientId));
    // The client's row exists even while its fleet is not loaded, and the arrow could be missing
    // then for that reason alone. The test therefore waits for the loaded state before it reads
    // the branch.
    ASSERT_TRUE(awaitCondition([&] {
        return treeRow(tree, searchable) >= 0 && !accessible(searchable).endsWith(u"load client"_s);
    }));
    EXPECT_FALSE(expanded(searchable));
}

TEST_F(LiveMapClientScopeTest, aStarInAClientsScopeGoesBackWhenItsSaveIsRefused)
{
    open(DemoPlatformFixture::kDemoAdminId, viewOf(DemoFleet::kManagerClientId));
    ASSERT_TRUE(showsClient(DemoFleet::kManagerClientId));
    LiveMapScreenState &state = screen->state();
    FleetSidebarList *list = panel->list();
    const QStringList ids = fleet().assetsOf({DemoFleet::kManagerClientId});
    // The asset is fetched from the state at every call, so each check sees its present data and
    // not a copy from before the save.
    const auto asset = [&](int index) { return *state.data().assetById(ids.at(index)); };
    const auto star = [&](int index) {
        list->click(list->rowOfKey(u"list-asset-"_s + ids.at(index)),
                    FleetSidebarList::Zone::favourite);
    };
    ASSERT_TRUE(awaitCondition(
        [&] {
            // A star can be clicked only when it is editable and its row is listed. Editability
            // returns when a save has ended, so the waits below use it as their end signal.
            return state.canEditFavourite(asset(0))
                && list->rowOfKey(u"list-asset-"_s + ids.at(0)) >= 0;
        },
        kClientScopeLimit));

    // A sync of another account refuses every change the store would make.
    NativePreferencesSync otherAccount(demo().origin(), 999, demo().origin(), &neverFetched,
                                       [path = support.path()] { return readPath(path); });
    *sync = &otherAccount;
    QList<bool> shown;
    // Each change records how the star looks at that moment, because the star is on only briefly
    // before the refusal takes it back. The lambda refers to locals, so the connection is cut once
    // the wait is over.
    const QMetaObject::Connection watch
        = QObject::connect(&state, &LiveMapScreenState::changed, panel,
                           [&] { shown.append(state.isFavourite(asset(0))); });
    star(0);
    // An unstarred, editable asset is also how things stood before the click, so this condition
    // alone would not prove a rollback. The recorded states below supply the missing proof that
    // the star was on in between.
    ASSERT_TRUE(awaitCondition(
        [&] { return !state.isFavourite(asset(0)) && state.canEditFavourite(asset(0)); },
        kClientScopeLimit));
    EXPECT_TRUE(messages.contains(u"Could not save that favourite. Please try again."_s));
    QObject::disconnect(watch);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first()) << "the star shows at once";

    // Saved, a star belongs to the selected client's scope.
    *sync = nullptr;
    // A different asset is starred this time, so a leftover of the refused star would appear as a
    // second id in the stored list. The refusing sync is detached first; being a local, it must
    // not stay referenced after the test.
    star(1);
    ASSERT_TRUE(awaitCondition(
        [&] { return state.isFavourite(asset(1)) && state.canEditFavourite(asset(1)); },
        kClientScopeLimit));
    EXPECT_EQ(awaitTask(store.loadFavourites(*scope, DemoFleet::kManagerClientId)),
              QStringList {ids.at(1)});
    // Without a client the store answers for the account's general favourites, which must not have
    // received the star.
    EXPECT_TRUE(awaitTask(store.loadFavourites(*scope, std::nullopt)).isEmpty());
}

TEST_F(LiveMapClientScopeTest, aRememberedViewThatCannotBeSavedSaysSoUntilASaveSucceeds)
{
    open(DemoPlatformFixture::kDemoManagerId);
    LiveMapScreenState &state = screen->state();
    NativePreferencesSync otherAccount(demo().origin(), 999, demo().origin(), &neverFetched,
                                       [path = support.path()] { return readPath(path); });
    *sync = &otherAccount;
    state._viewChanged();
    // The save runs asynchronously after the view change, so its failure is waited for and not
    // read at once.
    ASSERT_TRUE(
        awaitCondition([&] { return state.preferencesMessage().has_value(); }, kClientScopeLimit));
    EXPECT_EQ(state.preferencesMessage(),
              u"Could not save map preferences. Open Saved map views to retry."_s);

    *sync = nullptr;
    // With the refusing sync detached, the same trigger succeeds, and that success is what takes
    // the message away.
    state._viewChanged();
    ASSERT_TRUE(awaitCondition([&] { return !state.preferencesMessage(); }, kClientScopeLimit));

    // A failure of another kind says the same, and the next write still runs.
    *syncFault = true;
    state._viewChanged();
    ASSERT_TRUE(
        awaitCondition([&] { return state.preferencesMessage().has_value(); }, kClientScopeLimit));
    *syncFault = false;
    // This repeats the recovery after the injected fault. A write that left the saving blocked
    // when it failed would keep the message until the wait runs out.
    state._viewChanged();
    ASSERT_TRUE(awaitCondition([&] { return !state.preferencesMessage(); }, kClientScopeLimit));
}

TEST_F(LiveMapClientScopeTest, aRememberedViewSavedAfterARefusedRestoreKeepsTheRefusal)
{
    open(DemoPlatformFixture::kDemoAdminId, viewOf(u"99"_s), std::nullopt, false);
    LiveMapScreenState &state = screen->state();
    ASSERT_EQ(state.preferencesMessage(), MapViewApplication::kClientUnavailable);
    // Nothing may be remembered yet, neither from the opening nor from the refused restore, so
    // that the view found below can only come from the change reported next.
    ASSERT_FALSE(awaitTask(store.load(*scope)).remembered());
    state._viewChanged();
    ASSERT_TRUE(awaitCondition(
        [&] { return awaitTask(store.load(*scope)).remembered().has_value(); }, kClientScopeLimit))
        << "the view is remembered";
    // The stored view can be readable before the state has finished handling its own save. Waiting
    // for that too ensures the message is checked after the point where a successful save could
    // have cleared it.
    awaitTask(state.rememberedSaved());
    EXPECT_EQ(state.preferencesMessage(), MapViewApplication::kClientUnavailable);
}

TEST_F(LiveMapClientScopeTest, closingTheDetailsOfATabsOneAssetReturnsToTheFleetOnce)
{
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    MapViewPreferences::Fields saved;
    // The saved view carries a status filter so that its absence later means something: with an
    // empty view the check would pass either way.
    saved.statuses = {u"active"_s};
    open(DemoPlatformFixture::kDemoManagerId, MapViewPreferences(saved),
         MapFavouriteRef(id, DemoFleet::kManagerClientId));
    LiveMapScreenState &state = screen->state();
    ASSERT_TRUE(awaitCondition([&] { return state.selectedId() == id; }, kClientScopeLimit));
    // A tab of one asset starts without the view's filters.
    EXPECT_TRUE(panel->statusFilters().isEmpty());

    // Two fleet-wide actions while the return runs share it.
    int requests = 0;
    const QMetaObject::Connection counting
        = QObject::connect(&state, &LiveMapScreenState::fleetRequested, panel, [&] { ++requests; });
    // The first call starts the return to the fleet and the second arrives while it is under way.
    // The counter is connected before both, so a second request would raise it to 2.
    state._closeDetails();
    state._releaseFocusedAsset();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // All three conditions are needed: the focus may be dropped before the load ends, and
            // a list of one asset could still be the focused one left from before.
            return !state.data().focusedAsset() && !state.data().loading()
                && state.data().assets().size() > 1;
        },
        kClientScopeLimit));
    QObject::disconnect(counting);
    EXPECT_EQ(requests, 1);
    // The asset that was open is part of the fleet just loaded, and its return must not select it
    // again.
    EXPECT_FALSE(state.selectedId());
}

} // namespace
