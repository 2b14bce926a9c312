// One rule whichever way the user comes: the cluster filter gives way to
// every way into an asset or the search, the tab's one asset to every
// fleet-wide choice, "All assets" to nothing a search pick still waits for;
// and every input of the panel filled by the screen that builds it (the
// layers panel's reasons, the search's tagged assets, the statistics'
// insights, the rows' photos, the markers' names).

#include "app/asset_inspector/activity/native_asset_activity_panel.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/fleet_panel/fleet_metadata_load.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_results.h"
#include "app/fleet_panel/fleet_show_all.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/fleet_sidebar_list_p.h"
#include "app/fleet_panel/map_fleet_search_results_state.h"
#include "app/live_map/canvas/fleet_marker_accessibility.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/panels/live_map_floating_panels.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/screen/live_map_show_all.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/map_engines/map_marker_style.h"
#include "app/prestart/prestart_tab.h"
#include "tests/app/live_map/screen/live_map_scope_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/native_hub_search_routes.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace live_map_scope_fixture;

namespace {

// Key into the demo fleet's delays: one test slows this route so that a second choice is made
// while the first still loads.
const QString kEntryFleetRoute = u"/map-view/last-location/"_s;
// Key into the demo map endpoints' request counts, read before and after a choice to prove that a
// new request went out.
const QString kEntryStats = u"/map-view/native-stats/"_s;

// A reference into the one fixture instance that the tests share: what a test writes here is seen
// by the next one too, unless it is put back.
DemoNativeHubSearch &entryHubSearch()
{
    return DemoPlatformFixture::instance().state().feature<DemoNativeHubSearch>();
}

// Shared in the same way, but TearDown below does not reset it, so a count is compared with one
// read earlier in the same test and not with zero.
DemoMapEndpoints &entryMapEndpoints()
{
    return DemoPlatformFixture::instance().state().feature<DemoMapEndpoints>();
}

class LiveMapEntryPathsTest : public LiveMapClientScopeTest
{
protected:
    // Runs after a failed ASSERT too. The demo platform outlives each test, so a failure, a delay
    // or a search answer left in it would change what the next test loads. The base goes first,
    // and the demo's answers are restored after it.
    void TearDown() override
    {
        LiveMapClientScopeTest::TearDown();
        fleet().failures.clear();
        fleet().delays.clear();
        entryHubSearch() = DemoNativeHubSearch {};
    }

    // The manager's own fleet, whole in the panel.
    bool wholeFleetListed()
    {
        // Polled, because the way back to the fleet may still be loading when a test asks. A false
        // return means that the state never held within the limit.
        return awaitCondition(
            [&] {
                const LiveMapController &data = screen->state().data();
                // An equal count alone would not do: the list must have settled, on the manager's
                // own client, with no single asset in focus. More than two assets are required so
                // that a cluster of two can never pass for the whole fleet.
                return !data.loading() && !data.switchingClient() && !data.searchClientId()
                    && !data.focusedAsset() && panel->visibleAssets().size() == data.assets().size()
                    && data.assets().size() > 2;
            },
            kClientScopeLimit);
    }

    // Calls what the canvas calls for a tapped cluster, without a real tap. The filter must narrow
    // the list at once, with no wait, and each id must belong to the loaded fleet for the counts
    // to agree. The ASSERT leaves this helper but not the test that called it.
    void tapCluster(const QStringList &ids)
    {
        screen->canvas().callbacks().showClusterAssets(ids);
        ASSERT_EQ(panel->visibleAssets().size(), ids.size());
    }

    // The screen's widget `key` once it shows; null when it never does.
    template<typename T = QWidget> T *shown(const QString &key)
    {
        T *widget = nullptr;
        const bool visible = awaitCondition(
            [&] {
                // Looked up anew at each poll, since the widget may be made, or replaced by
                // another of the same name, during the wait. The pointer returned is the one that
                // the last poll saw visible.
                widget = screen->findChild<T *>(key);
                return widget && widget->isVisible();
            },
            kClientScopeLimit);
        return visible ? widget : nullptr;
    }

    // A copy, so it stays usable after a refresh replaces the controller's list. The index must be
    // in range: after wholeFleetListed() has returned true, 0, 1 and 2 are.
    LiveMapAsset asset(int index) const { return screen->state().data().assets().at(index); }
};

TEST_F(LiveMapEntryPathsTest, aClusterFilterGivesWayToAnAssetPickedAndToTheSearchOpenedOrClosed)
{
    open(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(wholeFleetListed());
    const QStringList cluster {asset(0).id(), asset(1).id()};
    FleetSidebarList *list = panel->list();

    tapCluster(cluster);
    ASSERT_TRUE(screen->state().fleetListOpen());
    // Picked from the cluster's list: the details open over the whole fleet.
    const int row = list->rowOfKey(u"list-asset-"_s + cluster.at(1));
    // rowOfKey gives a negative row for a key that is not listed, and there would be nothing to
    // click.
    ASSERT_GE(row, 0);
    list->click(row);
    EXPECT_EQ(screen->state().selectedId(), cluster.at(1));
    // The filter must be gone while the selection stays: clearing the one may not undo the other.
    EXPECT_FALSE(panel->filters().clusterAssetIds);
    EXPECT_TRUE(wholeFleetListed());

    // Set again before each way out, so that each is tested against a filter that is really there
    // and not against the one cleared above.
    tapCluster(cluster);
    screen->toolbar()->_openSearch();
    EXPECT_FALSE(panel->filters().clusterAssetIds);
    EXPECT_TRUE(wholeFleetListed());

    tapCluster(cluster);
    // Closing counts as a way out of its own: the cluster was tapped while the search stood open,
    // and the filter has to go at this step as well.
    screen->toolbar()->_closeSearch();
    EXPECT_FALSE(panel->filters().clusterAssetIds);
    EXPECT_TRUE(wholeFleetListed());
}

// Each fleet-wide way in leaves the tab's one asset for the normal fleet.
struct FleetWideEntry
{
    // Printed when the fleet does not come back, and also made into the suffix of the test's name,
    // so it must differ between entries.
    const char *name;
    // The screen and panel come in as arguments because the entries are built when the tests are
    // registered, before there is any screen to capture.
    std::function<void(LiveMapScreen &, FleetPanel &)> take;
    // Asked after the fleet has returned, to tell whether the choice outlived the reload or was
    // lost with the single asset.
    std::function<bool(LiveMapScreen &, FleetPanel &)> took;
};

class LiveMapFleetWideEntryTest : public LiveMapEntryPathsTest,
                                  public ::testing::WithParamInterface<FleetWideEntry>
{
};

TEST_P(LiveMapFleetWideEntryTest, leavesTheTabsOneAssetForTheWholeFleet)
{
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    // Opened on a favourite reference to one asset, the tab starts with that asset selected and
    // not with the fleet.
    open(DemoPlatformFixture::kDemoManagerId, std::nullopt,
         MapFavouriteRef(id, DemoFleet::kManagerClientId));
    ASSERT_TRUE(
        awaitCondition([&] { return screen->state().selectedId() == id; }, kClientScopeLimit));
    // Read before the choice is made, so that requests sent while the screen opened do not count
    // as the load expected below.
    const int statsAsked = entryMapEndpoints().requestCounts.value(kEntryStats);

    // The order matters: make the choice, wait for the fleet, then check the choice. Checked
    // before the wait, a choice that the returning fleet wipes out would still pass.
    GetParam().take(*screen, *panel);
    ASSERT_TRUE(wholeFleetListed()) << GetParam().name;
    EXPECT_TRUE(GetParam().took(*screen, *panel)) << "the choice stands after the return";
    // Applies to an entry that ends in the Status view; for the others no statistics request is
    // expected.
    if (panel->statisticsMode()) {
        EXPECT_TRUE(awaitCondition(
            [&] { return entryMapEndpoints().requestCounts.value(kEntryStats) > statsAsked; },
            kClientScopeLimit))
            << "the statistics load for the fleet the Status view shows";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LiveMapFleetWideEntryTest,
    ::testing::Values(
        FleetWideEntry {
            "search", [](LiveMapScreen &screen, FleetPanel &) { screen.toolbar()->_openSearch(); },
            [](LiveMapScreen &screen, FleetPanel &) {
                // Both halves are needed: the search field is open, and the list that shows its
                // results is open with it.
                return screen.toolbar()->searchExpanded() && screen.state().fleetListOpen();
            }},
        FleetWideEntry {
            "status tab",
            [](LiveMapScreen &, FleetPanel &panel) {
                panel.header()->findChild<QAbstractButton *>(u"map-fleet-stats-tab"_s)->click();
            },
            [](LiveMapScreen &, FleetPanel &panel) { return panel.statisticsMode(); }},
        FleetWideEntry {
            "select",
            [](LiveMapScreen &, FleetPanel &panel) {
                panel.header()->findChild<QAbstractButton *>(u"map-select-assets"_s)->click();
            },
            [](LiveMapScreen &, FleetPanel &panel) { return panel.state().selectionMode; }},
        FleetWideEntry {
            "table",
            [](LiveMapScreen &, FleetPanel &panel) {
                panel.header()->findChild<QAbstractButton *>(u"map-fleet-table-view"_s)->click();
            },
            [](LiveMapScreen &, FleetPanel &panel) { return panel.state().tableView; }},
        FleetWideEntry {
            "tree",
            [](LiveMapScreen &, FleetPanel &panel) {
                panel.header()->findChild<QAbstractButton *>(u"map-fleet-tree-view"_s)->click();
            },
            [](LiveMapScreen &, FleetPanel &panel) { return panel.state().treeView; }}),
    [](const ::testing::TestParamInfo<FleetWideEntry> &info) {
        // Test names may hold letters, digits and underscores but no spaces, so "status tab"
        // becomes "status_tab".
        return QString::fromLatin1(info.param.name).replace(u' ', u'_').toStdString();
    });

TEST_F(LiveMapEntryPathsTest, allAssetsIsNotShownWhileAFilterNarrowsAndWinsOverAPendingSearchPick)
{
    open(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(wholeFleetListed());
    LiveMapScreenState &state = screen->state();
    auto *showAll = screen->findChild<LiveMapShowAll *>();
    ASSERT_TRUE(showAll);
    // Builds the context afresh at each call, so the answer follows the filters and the loaded
    // client as they are at that moment.
    const auto allAssetsShown
        = [&] { return FleetShowAll::allAssetsSelected(LiveMapShowAll::context(*screen, *panel)); };
    ASSERT_TRUE(allAssetsShown());
    // The demo's site ids are built from the client's: the client id times ten, plus one. A client
    // 7 would have a site 71.
    const QString site = QString::number(DemoFleet::kManagerClientId.toInt() * 10 + 1);
    awaitTask(state._applyFleetSearchFilter(
        MapFleetSearchFilter(u"site"_s, site, u"North depot"_s, DemoFleet::kManagerClientId)));
    ASSERT_TRUE(panel->fleetSearchFilter());
    EXPECT_FALSE(allAssetsShown()) << "a site narrows the fleet";
    // Run from a narrowed but settled fleet first, so that the plain case is known to work before
    // the race below.
    ASSERT_EQ(awaitTask(showAll->run(), kClientScopeLimit), LiveMapShowAllOutcome::shown);
    EXPECT_TRUE(allAssetsShown());

    // A site of another client loads that client first, slowly; "All
    // assets" meanwhile is the user's last word.
    fleet().delays.insert(kEntryFleetRoute, 800ms);
    const QString other = QString::number(DemoFleet::kSearchableClientId.toInt() * 10 + 1);
    // A QCoro task starts running when it is called, not when it is awaited. The pick has
    // therefore already switched to the other client by the next line, and is still waiting for
    // its fleet.
    QCoro::Task<> pick = state._applyFleetSearchFilter(
        MapFleetSearchFilter(u"site"_s, other, u"North depot"_s, DemoFleet::kSearchableClientId));
    ASSERT_TRUE(state.data().searchClientId());
    // Started while the pick is unfinished; awaiting the pick first would remove the overlap that
    // this test is about.
    QCoro::Task<LiveMapShowAllOutcome> all = showAll->run();
    // Both tasks are run to their end before anything is checked, so a late end of the pick that
    // put its site filter back would be caught below.
    awaitTask(std::move(pick), kClientScopeLimit);
    EXPECT_EQ(awaitTask(std::move(all), kClientScopeLimit), LiveMapShowAllOutcome::shown);
    EXPECT_FALSE(panel->fleetSearchFilter());
    EXPECT_TRUE(wholeFleetListed());
    EXPECT_TRUE(allAssetsShown());
}

TEST_F(LiveMapEntryPathsTest, anAssetSetsLayersSayWhyAndItsStatusViewOffersNoInsights)
{
    // At most six assets, opened as a set by their ids and not as a client's fleet. That is why
    // the layers panel has to give a reason.
    const QStringList ids = fleet().assetsOf({DemoFleet::kManagerClientId}).mid(0, 6);
    open(DemoPlatformFixture::kDemoManagerId, std::nullopt, std::nullopt, true, ids);
    screen->tools().open(MapTool::layersPanel);
    const QLabel *reason = shown<QLabel>(u"map-layer-geofences-unavailable"_s);
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->text(), u"Open a client’s fleet to use this layer."_s);

    screen->toolbar()->_filters();
    const QWidget *stats = shown(u"map-fleet-stats"_s);
    ASSERT_TRUE(stats);
    // Absent or hidden are both accepted: the rule is about what the user sees, not about whether
    // the widget was built.
    const QWidget *insights = stats->findChild<QWidget *>(u"map-fleet-insights"_s);
    EXPECT_TRUE(!insights || !insights->isVisible())
        << "an asset set has no platform statistics to offer";
}

TEST_F(LiveMapEntryPathsTest, anotherClientFoundBySearchHasNoClientLayersAndSaysSo)
{
    open(DemoPlatformFixture::kDemoManagerId);
    // The same id rule as for the manager's sites, with another client's id, so the pick has to
    // load that client.
    const QString site = QString::number(DemoFleet::kSearchableClientId.toInt() * 10 + 1);
    awaitTask(screen->state()._applyFleetSearchFilter(MapFleetSearchFilter(
                  u"site"_s, site, u"North depot"_s, DemoFleet::kSearchableClientId)),
              kClientScopeLimit);
    // Makes sure that the screen is in the search view of another client; without it the reason
    // below could come from a different state.
    ASSERT_TRUE(screen->state().data().searchClientId());
    screen->tools().open(MapTool::layersPanel);
    const QLabel *reason = shown<QLabel>(u"map-layer-sites-unavailable"_s);
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->text(), u"Client layers are unavailable in this search view."_s);
}

TEST_F(LiveMapEntryPathsTest, aTaggedAssetTheAccountSearchMissedIsListedAndFiltersTheMap)
{
    open(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(wholeFleetListed());
    const QList<LiveMapAsset> &assets = screen->state().data().assets();
    // Both parts are needed: the beacon makes it a tagged asset, and the reference is the text
    // typed into the search and the label expected on the filter. An asset without a reference
    // would search for nothing.
    const auto tagged = std::find_if(assets.cbegin(), assets.cend(), [](const LiveMapAsset &a) {
        return !a.bluetoothBeacons().isEmpty() && !a.reference().isEmpty();
    });
    ASSERT_NE(tagged, assets.cend());
    // Copied, since the iterator points into the controller's list and later steps may replace
    // that list.
    const LiveMapAsset chosen = *tagged;
    // The account answers with a client only.
    entryHubSearch().body = QJsonDocument(QJsonObject {
                                              {"version", 1},
                                              {"website_user_id", "101"},
                                              {"results",
                                               QJsonArray {QJsonObject {{"type", "client"},
                                                                        {"id", "11"},
                                                                        {"client_id", "11"},
                                                                        {"title", "Client hit"}}}},
                                          })
                                .toJson();
    panel->header()->searchField()->edit()->setText(chosen.reference());
    // The prefix marks rows added beside the account's own hits, so finding this key proves where
    // the row came from.
    const QString key = u"fleet-search-extra-"_s + chosen.id();
    // The results arrive some time after the text is set, and choosing a key before its row is
    // listed would fail.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const FleetSearchResults *results = panel->searchResults();
            return results && results->isVisible()
                && std::any_of(results->rows().cbegin(), results->rows().cend(),
                               [&](const MapFleetSearchRow &row) { return row.key == key; });
        },
        kClientScopeLimit));
    ASSERT_TRUE(panel->searchResults()->choose(key));
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The filter is optional and empty until the pick is applied, so it is tested before
            // its type and id are read.
            const std::optional<MapFleetSearchFilter> &filter = panel->fleetSearchFilter();
            return filter && filter->type() == u"asset" && filter->id() == chosen.id();
        },
        kClientScopeLimit));
    EXPECT_EQ(panel->fleetSearchFilter()->label(), chosen.reference());
}

TEST_F(LiveMapEntryPathsTest, theSearchOfTheFavouritesOfEveryClientCountsNothingItCannotShow)
{
    // Without the account search, the map's own hits stand in.
    entryHubSearch().status = 404;
    // Tells "no answer yet" from "no hits": -1 while the results are missing, hidden or loading,
    // otherwise the number of rows from the map itself. A plain zero for both would let the check
    // below pass before the search had run.
    const auto localRows = [&] {
        const FleetSearchResults *results = panel->searchResults();
        if (!results || !results->isVisible() || results->state().loading())
            return -1;
        return int(std::count_if(results->rows().cbegin(), results->rows().cend(),
                                 [](const MapFleetSearchRow &row) {
                                     return row.key.startsWith(u"fleet-search-local-"_s);
                                 }));
    };
    open(DemoPlatformFixture::kDemoAdminId, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(screen->state().allClientFavourites());
    panel->header()->searchField()->edit()->setText(u"North depot"_s);
    // Waits for a settled answer of any size, and the next line then requires that it is zero.
    ASSERT_TRUE(awaitCondition([&] { return localRows() >= 0; }, kClientScopeLimit));
    EXPECT_EQ(localRows(), 0);

    // One client's fleet answers with its sites.
    awaitTask(screen->state()._setFavouritesOnly(false), kClientScopeLimit);
    awaitTask(screen->state()._chooseClient(DemoFleet::kManagerClientId), kClientScopeLimit);
    panel->header()->searchField()->edit()->setText(u"North depot"_s);
    EXPECT_TRUE(awaitCondition([&] { return localRows() > 0; }, kClientScopeLimit));
}

TEST_F(LiveMapEntryPathsTest, resetFiltersInTheStatusViewClearsEveryOtherFilter)
{
    open(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(wholeFleetListed());
    // The Status view is made anew as the filters change: its button is
    // found again each time.
    const QString resetKey = u"fleet-status-show-all"_s;
    // Set before the Status view opens, so that its button already has something to reset when it
    // is first found.
    panel->setPowerFilter(MapPowerFilter::disconnected);
    screen->toolbar()->_filters();
    // The power filter alone has to enable the button.
    QAbstractButton *reset = shown<QAbstractButton>(resetKey);
    ASSERT_TRUE(reset);
    ASSERT_TRUE(reset->isEnabled());
    reset->click();
    EXPECT_EQ(panel->powerFilter(), MapPowerFilter::all);

    // The other filter is off by now, so an enabled button can be due to the cluster alone. The
    // pointer from before is not used again: it may belong to a view that is gone.
    tapCluster({asset(0).id(), asset(1).id()});
    screen->toolbar()->_filters();
    reset = shown<QAbstractButton>(resetKey);
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset->isEnabled());
}

TEST_F(LiveMapEntryPathsTest, fleetStatusOpensACollapsedFleetPanelOnItsStatusView)
{
    open(DemoPlatformFixture::kDemoManagerId);
    MapFloatingPanelsController &panels = screen->floatingPanels()->controller();
    // The control's state depends on this: with the panel out of sight, Fleet status still has
    // something to do and stays enabled.
    panels.setCollapsed(MapFloatingPanelKind::fleet, true);
    QWidget *status = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Fetched at each poll, since the toolbar may not have built the control yet.
            status = screen->toolbar()->toolbar()->control(u"map-status-filter"_s);
            return status && status->isEnabled();
        },
        kClientScopeLimit))
        << "a collapsed fleet panel is out of sight";
    qobject_cast<QAbstractButton *>(status)->click();
    EXPECT_FALSE(panels.isCollapsed(MapFloatingPanelKind::fleet));
    EXPECT_TRUE(panel->statisticsMode());
    // Once the panel is open on its Status view, the button has nothing left to open and goes
    // disabled, a little later than the click.
    EXPECT_TRUE(awaitCondition([&] { return !status->isEnabled(); }, kClientScopeLimit));
}

TEST_F(LiveMapEntryPathsTest, aFleetChangeThatMovesTheOpenAssetOutOfTheCategoryFilterClosesIt)
{
    open(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(wholeFleetListed());
    LiveMapScreenState &state = screen->state();
    // A copy of the asset as it was before the change. From here on the name also hides the
    // fixture's open(), called above.
    const LiveMapAsset open = asset(0);
    const QJsonArray categories = open.json().value(u"categories"_s).toArray();
    ASSERT_FALSE(categories.isEmpty());
    // The filter is made from the asset's own first category, so the asset passes it at the start.
    // Id 5 gives "category:5".
    const int category = categories.first().toObject().value(u"id"_s).toInt();
    panel->setCategoryFilter(u"category:"_s + QString::number(category));
    state._select(*state.data().assetById(open.id()));
    ASSERT_EQ(state.selectedId(), open.id());

    // Replaces the whole category list with one id that differs from the filter's: with 5 before,
    // the asset now has 6 and no longer matches "category:5".
    fleet().updateAsset(
        open.id(),
        {{"categories", QJsonArray {QJsonObject {{"id", category + 1}, {"name", "Moved"}}}}});
    // The screen learns of the change by this refresh; until then it still holds the old
    // categories and the asset stays open.
    awaitTask(state.data().refresh(), kClientScopeLimit);
    EXPECT_TRUE(awaitCondition([&] { return !state.selectedId(); }, kClientScopeLimit));
}

TEST_F(LiveMapEntryPathsTest, theNoPositionNoticeDismissedComesBackForAnotherClientOrView)
{
    open(DemoPlatformFixture::kDemoAdminId, viewOf(DemoFleet::kManagerClientId));
    ASSERT_TRUE(showsClient(DemoFleet::kManagerClientId));
    LiveMapScreenState &state = screen->state();
    // Dismissed first, so that the false below shows the choice of a client bringing the notice
    // back, and not a flag that was never set.
    state.dismissNoPositionNotice();
    awaitTask(state._chooseClient(DemoFleet::kSearchableClientId), kClientScopeLimit);
    EXPECT_FALSE(state.noPositionDismissed());

    // Dismissed once more, because the change of client has just undone the first dismissal.
    state.dismissNoPositionNotice();
    EXPECT_EQ(awaitTask(state._applyView(viewOf(DemoFleet::kManagerClientId)), kClientScopeLimit),
              std::nullopt);
    EXPECT_FALSE(state.noPositionDismissed());
}

TEST_F(LiveMapEntryPathsTest, aFailedCategoryCatalogueIsNotAskedForAgainAtEveryFleetChange)
{
    // Set before the screen opens, and every request to this route fails until the failures are
    // cleared, the first ones included.
    fleet().failures.insert(u"/map-view/all-other-data/"_s, 500);
    const QStringList ids = fleet().assetsOf({DemoFleet::kManagerClientId}).mid(0, 6);
    open(DemoPlatformFixture::kDemoManagerId, std::nullopt, std::nullopt, true, ids);
    LiveMapController &data = screen->state().data();
    // Both have failed once: the category names and the panel's metadata.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return panel->metadata().errorText().has_value()
                && fleet().requestArrivals.value(u"/map-view/all-other-data/"_s) >= 2;
        },
        kClientScopeLimit));
    const int asked = fleet().requestArrivals.value(u"/map-view/all-other-data/"_s);
    // Three fleet changes, so that a retry at each would show plainly: a count of 2 would grow to
    // 5.
    for (int change = 0; change < 3; ++change)
        awaitTask(data.refresh(), kClientScopeLimit);
    EXPECT_EQ(fleet().requestArrivals.value(u"/map-view/all-other-data/"_s), asked);

    // The user's refresh asks again.
    fleet().failures.clear();
    awaitTask(screen->state()._refresh(), kClientScopeLimit);
    EXPECT_TRUE(awaitCondition([&] { return !screen->state().categoryNames().isEmpty(); },
                               kClientScopeLimit));
}

TEST_F(LiveMapEntryPathsTest, aRowShowsItsAssetsPhotoOnceItArrives)
{
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    // Changed before the screen opens, so that the first load of the fleet already carries the
    // photo's address.
    fleet().updateAsset(id, {{"image_main_url", "/asset-photos/" + id + ".png"}});
    open(DemoPlatformFixture::kDemoManagerId);
    FleetSidebarList *list = panel->list();
    // The demo's photo is sky above grass: the thumbnail's top is sky.
    const QColor sky(0x7d, 0xb4, 0xe6);
    // Looks at the pixels drawn, since the photo arrives after the row and the list repaints
    // without any signal to wait for here. False both for a row not yet listed and for one without
    // its photo.
    const auto skyShown = [&] {
        const int row = list->rowOfKey(u"list-asset-"_s + id);
        if (row < 0)
            return false;
        const QModelIndex index = list->view()->model()->index(row, 0);
        // Must come before visualRect: the rectangle depends on the scroll position, and a row out
        // of view would not be in the grabbed image.
        list->view()->scrollTo(index);
        const QRect rect = list->view()->visualRect(index);
        const QRect leading = FleetRowGeometry::leadingRect(rect);
        const QImage shown = list->view()->viewport()->grab().toImage();
        // Eight pixels below the top of the thumbnail, half way across: inside the edge, yet still
        // well within the sky.
        const QColor at = shown.pixelColor(leading.center().x(), leading.top() + 8);
        // Scaling and smoothing shift the colour a little, so each channel may be off by up to 23:
        // for red, 125 in the photo, 102 to 148 passes.
        return qAbs(at.red() - sky.red()) < 24 && qAbs(at.green() - sky.green()) < 24
            && qAbs(at.blue() - sky.blue()) < 24;
    };
    EXPECT_TRUE(awaitCondition(skyShown, kClientScopeLimit));
    saveScreenshot(navigator, u"live-map-fleet-row-photo"_s);
}

TEST_F(LiveMapEntryPathsTest, theMarkersAreButtonsThatAssistiveTechnologyReadsAndPresses)
{
    open(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(wholeFleetListed());
    const QList<LiveMapAsset> &assets = screen->state().data().assets();
    // An asset without a position of its own has no place to move the camera to.
    const auto positioned = std::find_if(assets.cbegin(), assets.cend(), [](const LiveMapAsset &a) {
        return a.hasPosition() && !a.bluetoothOnly();
    });
    ASSERT_NE(positioned, assets.cend());
    const LiveMapAsset chosen = *positioned;
    const MapPosition at = *chosen.mapPosition();
    // Close in, so that the asset stands as its own marker and not within a cluster.
    screen->canvas().moveCamera({{at.latitude, at.longitude}, 18});

    QAccessibleInterface *map = QAccessible::queryAccessibleInterface(screen->map());
    ASSERT_TRUE(map);
    // Walks the map's accessible children as a screen reader would. The name must match exactly
    // and the role must be a button; null when there is no such child.
    const auto named = [&](const QString &name) -> QAccessibleInterface * {
        for (int index = 0; index < map->childCount(); ++index) {
            QAccessibleInterface *child = map->child(index);
            if (child && child->role() == QAccessible::Button
                && child->text(QAccessible::Name) == name)
                return child;
        }
        return nullptr;
    };
    QAccessibleInterface *marker = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The label is made from the current time, so it is built again at each poll: one made
            // before the wait might no longer match what the marker says.
            marker = named(mapAssetAccessibleLabel(chosen, QDateTime::currentDateTimeUtc()));
            return marker != nullptr;
        },
        kClientScopeLimit));
    // Accessible rectangles are in screen coordinates, hence the mapping back into the map before
    // the comparison.
    EXPECT_TRUE(
        screen->map()->rect().contains(screen->map()->mapFromGlobal(marker->rect().center())));
    // Pressed through the accessibility interface and not by the mouse, so the selection proves
    // that this path alone works.
    marker->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(screen->state().selectedId(), chosen.id());

    // Far out, the fleet groups into clusters, named by their counts.
    screen->canvas().moveCamera({{at.latitude, at.longitude}, 3});
    // The markers are regrouped after the move, so the children are read again at each poll. Part
    // of the name is enough, as the count in it depends on the demo's fleet.
    ASSERT_TRUE(awaitCondition(
        [&] {
            for (int index = 0; index < map->childCount(); ++index) {
                QAccessibleInterface *child = map->child(index);
                if (child && child->text(QAccessible::Name).contains(u"grouped assets"_s))
                    return true;
            }
            return false;
        },
        kClientScopeLimit));
}

TEST_F(LiveMapEntryPathsTest, preStartAnswersFromTheActivityPageOpenAsAPageNamedAsTheirTab)
{
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    // Neither reference nor name: the answers are named by the id.
    fleet().updateAsset(id, {{"reference", ""}, {"name", ""}});
    QList<NativePrestartTabRequest> pages;
    // Set before open(), so that the screen is built with this page factory. It records each
    // request, and a plain label stands in for the page.
    amendInputs = [&](LiveMapScreenInputs &inputs) {
        inputs.prestartPage = [&](const NativePrestartTabRequest &request, std::function<void()>,
                                  std::function<void()>) {
            pages.append(request);
            return new QLabel(u"Answers"_s);
        };
    };
    open(DemoPlatformFixture::kDemoManagerId);
    LiveMapScreenState &state = screen->state();
    // The selection below dereferences the asset found by id, so the fleet must have loaded it
    // first.
    ASSERT_TRUE(
        awaitCondition([&] { return state.data().assetById(id).has_value(); }, kClientScopeLimit));
    state._select(*state.data().assetById(id));
    NativeAssetInspector *inspector = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            inspector = screen->detailsPanel()->inspector();
            return inspector && inspector->isVisible();
        },
        kClientScopeLimit));
    // The Activity page has to be opened before its panel is looked for.
    inspector->tabButton(NativeAssetInspectorTab::activity)->click();
    auto *activity = screen->detailsPanel()->findChild<NativeAssetActivityPanel *>();
    ASSERT_TRUE(activity);

    // Sends the panel's own signal, as a click on a pre-start entry would, without needing such an
    // entry in the demo's activity.
    Q_EMIT activity->openPrestartRequested(u"4321"_s);
    ASSERT_EQ(pages.size(), 1);
    // With reference and name both emptied, the label falls back to the id: an asset 12 is "Asset
    // #12".
    EXPECT_EQ(pages.first().assetLabel(), u"Asset #"_s + id);
    EXPECT_EQ(pages.first().clientId(), DemoFleet::kManagerClientId);
    // The map's own route and the one pushed over it.
    EXPECT_EQ(navigator->routes().size(), 2);
    navigator->pop();

    // A hidden screen opens nothing.
    ASSERT_TRUE(awaitCondition([&] { return navigator->routes().size() == 1; }));
    navigator->hide();
    // The screen goes inactive some time after the window hides; a signal sent earlier would meet
    // a screen that still counts as active.
    ASSERT_TRUE(awaitCondition([&] { return !state.active(); }));
    Q_EMIT activity->openPrestartRequested(u"4321"_s);
    // Still the one request from before: the second signal did not reach the page factory.
    EXPECT_EQ(pages.size(), 1);
}

} // namespace
