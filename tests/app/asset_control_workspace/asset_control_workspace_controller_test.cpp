/*
 * Drives the workspace controller without any widgets, against the demo platform, and checks what
 * it keeps, drops and asks for again. A test usually prepares the demo's state first, gets a
 * controller from started(), changes something and then waits with settle() or awaitTask() before
 * it looks at the page, selection, detail and errors. Request counts and the number of
 * repositories made show whether data was fetched again or merely kept. The last test needs no
 * platform, because it only works out list widths.
 */
#include "tests/app/asset_control_workspace/asset_control_workspace_test_support.h"
#include "tools/demo_platform/routes/asset_control_knobs.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace std::chrono_literals;

namespace {

class AssetControlWorkspaceControllerTest : public AssetControlWorkspaceTest
{
protected:
    // Keeps the order and any repeats of the page, so a caller can find duplicates by comparing
    // this list with a set made from it.
    static QStringList idsOf(const AssetControlPage &page)
    {
        QStringList ids;
        for (const AssetControlAsset &asset : page.items)
            ids.append(asset.id);
        return ids;
    }
};

TEST_F(AssetControlWorkspaceControllerTest, StartsUpAndSelectsTheFirstAssetOnlyWhenWide)
{
    // The two controllers differ only in the flag passed to started(): a wide one selects the
    // first asset by itself, a narrow one leaves the selection and detail empty.
    auto wide = started(inputs());
    ASSERT_TRUE(wide->page());
    EXPECT_FALSE(wide->error());
    EXPECT_TRUE(wide->bootstrap());
    const QString first = wide->page()->items.first().id;
    EXPECT_EQ(wide->selectedId(), first);
    ASSERT_TRUE(wide->detail());
    EXPECT_EQ(wide->detail()->asset.id, first);
    EXPECT_FALSE(wide->detailOpen()) << "the automatic choice does not reveal";
    // A destination pairs the scope's key with the selected asset, so even an automatic choice is
    // reported to the host.
    EXPECT_EQ(destinations.last(), (QPair<QString, QString> {u"all"_qs, first}));
    // Counts may arrive after the list, so they are waited for instead of being read straight
    // after the start.
    EXPECT_TRUE(awaitCondition([&] { return wide->counts().has_value(); }));
    EXPECT_TRUE(wide->historyApi());

    auto narrow = started(inputs(), false);
    ASSERT_TRUE(narrow->page());
    EXPECT_FALSE(narrow->selectedId());
    EXPECT_FALSE(narrow->detail());
}

TEST_F(AssetControlWorkspaceControllerTest, StaleListResultsNeverShow)
{
    auto controller = started(inputs());
    int deactivatedShown = 0;
    // Looks at every change signal and not just at the end state, because a stale page that
    // appeared briefly and was then replaced would otherwise go unnoticed. Only an unfiltered
    // deactivated page is counted.
    QObject::connect(controller.get(), &AssetControlWorkspaceController::changed, [&] {
        if (controller->page() && controller->page()->status == AssetControlStatus::deactivated
            && controller->page()->query.isEmpty())
            ++deactivatedShown;
    });
    // The delay keeps one list request unanswered while the next lines change what the list should
    // show.
    control().stalls.insert(DemoAssetControl::kAssets, 150ms);

    // A second list load while the first waits.
    controller->changeStatus(AssetControlStatus::deactivated);
    // Follows without returning to the event loop, so the deactivated load is still waiting when
    // it is overtaken.
    controller->changeStatus(AssetControlStatus::all);
    settle(*controller);
    EXPECT_EQ(controller->page()->status, AssetControlStatus::all);

    // A search edit while a load waits.
    controller->changeStatus(AssetControlStatus::deactivated);
    controller->searchChanged(u"zzz-nothing"_qs);
    // The edit empties the page at once and marks the list as loading, so rows of the former query
    // are not shown under the new one.
    EXPECT_TRUE(controller->listLoading());
    EXPECT_FALSE(controller->page());
    settle(*controller);
    EXPECT_EQ(controller->page()->query, u"zzz-nothing"_qs);
    EXPECT_TRUE(controller->page()->items.isEmpty());

    // Has to come before the last part, which ends on an unfiltered deactivated page and would
    // raise the counter rightfully.
    EXPECT_EQ(deactivatedShown, 0);

    // A pause while a load waits; the list loads again on return.
    controller->searchChanged({});
    controller->changeStatus(AssetControlStatus::active);
    controller->changeStatus(AssetControlStatus::deactivated);
    controller->setTabVisible(false);
    EXPECT_TRUE(controller->retainedPaused());
    EXPECT_FALSE(controller->listLoading());
    // 250 ms outlasts the 150 ms stall, so a reply to the abandoned load has had time to arrive;
    // the page must still be empty.
    QTest::qWait(250);
    EXPECT_FALSE(controller->page());
    controller->setTabVisible(true);
    settle(*controller);
    ASSERT_TRUE(controller->page());
    EXPECT_EQ(controller->page()->status, AssetControlStatus::deactivated);
}

TEST_F(AssetControlWorkspaceControllerTest, ATabOnADeactivatedAssetSwitchesTheStatusOnce)
{
    const QString asset = managerAsset(2);
    // Set before the controller starts, since only the asset named by the opening inputs may
    // switch the status filter.
    control().lifecycles.insert(asset, u"deactivated"_qs);
    auto controller = started(inputs(AssetControlScope::all(), asset));
    EXPECT_EQ(controller->status(), AssetControlStatus::deactivated);
    EXPECT_EQ(controller->selectedId(), asset);
    ASSERT_TRUE(controller->detail());
    EXPECT_TRUE(controller->detailOpen());

    // Later selections never change the filter.
    controller->changeStatus(AssetControlStatus::active);
    settle(*controller);
    // Selecting the same deactivated asset under the active filter now yields a detail error and
    // leaves the filter alone.
    awaitTask(controller->select(asset));
    EXPECT_EQ(controller->status(), AssetControlStatus::active);
    EXPECT_EQ(controller->detailError(),
              u"This asset is no longer in the selected scope. Refresh the list."_qs);
}

TEST_F(AssetControlWorkspaceControllerTest, AGoneScopeShowsAListErrorAndLoadsNoList)
{
    auto controller = started(inputs(AssetControlScope::of(u"client"_qs, u"9999"_qs)));
    EXPECT_EQ(controller->listError(), u"This client, customer or site is no longer available."_qs);
    EXPECT_FALSE(controller->page());
    // No list request at all: the missing scope is noticed before the list is asked for. The error
    // belongs to the list, and the error of the whole workspace stays unset.
    EXPECT_EQ(requests(DemoAssetControl::kAssets), 0);
    EXPECT_FALSE(controller->error());
    // The destination still names the missing scope, without an asset.
    EXPECT_EQ(destinations.last(), (QPair<QString, QString> {u"client:9999"_qs, {}}));
}

TEST_F(AssetControlWorkspaceControllerTest, AScopeThatGoesAwayBeforeTheNextRefreshFailsTheList)
{
    // With these knobs the start still succeeds and the next list load is the one that fails.
    applyDemoAssetControlKnobs(demo().state(), {.scopeGone = 404, .extraScopes = 40});
    auto controller = started(inputs(managerClient()));
    ASSERT_TRUE(controller->page());
    // A reference into the bootstrap, so it is used before the list is loaded again. The name
    // prefixes pick out the 40 extra scopes.
    const QList<AssetControlScope> &scopes = controller->bootstrap()->scopes;
    EXPECT_EQ(std::count_if(scopes.begin(), scopes.end(),
                            [](const AssetControlScope &scope) {
                                return scope.name.startsWith(u"Contractor ")
                                    || scope.name.startsWith(u"Yard ");
                            }),
              40);
    awaitTask(controller->loadList());
    EXPECT_EQ(controller->listError(),
              u"This client, customer or site is no longer available. "
              "Refresh and choose another scope."_qs);
    EXPECT_FALSE(controller->error()) << "the workspace stays, the list says why";
}

TEST_F(AssetControlWorkspaceControllerTest,
       ASessionErrorReachesTheHostOnceButNeverForAnAccountChange)
{
    struct Case
    {
        AssetControlException::Flags flags;
        int told;
    };
    for (const Case &each : {Case {{.sessionExpired = true}, 1},
                             Case {{.sessionExpired = true, .accountChanged = true}, 0}}) {
        // The counter belongs to the fixture and both cases run in one test, so it starts from
        // zero for each.
        authExpired = 0;
        AssetControlWorkspaceInputs given = inputs(managerClient());
        // Fails while the repository is being made, before any request. The lambda has no co_await
        // or co_return, so it is an ordinary function that throws when called and not when a task
        // is awaited.
        given.createRepository
            = [flags = each.flags]() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
            throw AssetControlException(u"Sign in again to open Asset Control."_qs, flags);
        };
        auto controller = started(std::move(given));
        EXPECT_EQ(controller->error(), u"Sign in again to open Asset Control."_qs);
        // The inputs asked for the manager's client, yet a failed start leaves the controller at
        // the scope of all assets.
        EXPECT_EQ(controller->scope(), AssetControlScope::all());
        // Fails a second time in the same way, so a count of 1 shows that the host is not told
        // again.
        awaitTask(controller->initialize());
        EXPECT_EQ(authExpired, each.told);
    }

    // Another failure shows its own message, and the host is not told.
    control().failures.insert(DemoAssetControl::kBootstrap, 500);
    auto failed = started(inputs());
    ASSERT_TRUE(failed->error());
    EXPECT_FALSE(failed->authReported());
}

TEST_F(AssetControlWorkspaceControllerTest, AQuietRefreshRefillsEveryPageAndDropsAGoneSelection)
{
    auto controller = started(inputs());
    // Two further loads on top of the first page give the three pages that the quiet refresh must
    // fill again.
    awaitTask(controller->loadMore());
    awaitTask(controller->loadMore());
    const int loaded = controller->page()->items.size();
    ASSERT_GT(loaded, 100) << "three pages";
    const QString selected = controller->page()->items.at(1).id;
    awaitTask(controller->select(selected));
    controller->setChecked(selected, true);
    // Changed on the platform only; the controller still lists, selects and ticks the asset until
    // it refreshes.
    control().lifecycles.insert(selected, u"deactivated"_qs);

    // Switched on after the first three pages were loaded, so it affects just the refresh. The set
    // comparison below then proves that no asset is listed twice.
    control().overlapPages = true;
    awaitTask(controller->refreshQuietly(AssetControlLiveRefreshReason::structureChanged));
    const QStringList ids = idsOf(*controller->page());
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "no duplicates";
    // One fewer is allowed because the deactivated asset has left the active list.
    EXPECT_GE(ids.size(), loaded - 1);
    EXPECT_FALSE(ids.contains(selected));
    EXPECT_FALSE(controller->selectedId());
    EXPECT_FALSE(controller->detail());
    EXPECT_TRUE(controller->checked().isEmpty());
}

TEST_F(AssetControlWorkspaceControllerTest, CountsReloadOnlyWhenStaleOrOlderThanFiveMinutes)
{
    QDateTime now = QDateTime::currentDateTime();
    // The clock is a static member that reads now by reference, so moving the local variable moves
    // the controller's time without waiting.
    AssetControlWorkspaceController::clock = [&] { return now; };
    auto controller = started(inputs());
    ASSERT_TRUE(awaitCondition([&] { return controller->counts().has_value(); }));
    const int bootstraps = requests(DemoAssetControl::kBootstrap);

    // 100 seconds are within the five minutes, so a periodic refresh sends no new bootstrap
    // request.
    now = now.addSecs(100);
    awaitTask(controller->refreshQuietly(AssetControlLiveRefreshReason::periodic));
    EXPECT_EQ(requests(DemoAssetControl::kBootstrap), bootstraps);

    // 100 + 201 = 301 seconds since the start, one second past the limit.
    now = now.addSecs(201);
    awaitTask(controller->refreshQuietly(AssetControlLiveRefreshReason::periodic));
    EXPECT_EQ(requests(DemoAssetControl::kBootstrap), bootstraps + 1);

    // The clock has not moved since the last reload: a structure change makes the counts stale
    // whatever their age.
    awaitTask(controller->refreshQuietly(AssetControlLiveRefreshReason::structureChanged));
    EXPECT_EQ(requests(DemoAssetControl::kBootstrap), bootstraps + 2);
}

TEST_F(AssetControlWorkspaceControllerTest, AHiddenTabKeepsItsDataWhileTheBackgroundDropsIt)
{
    auto controller = started(inputs());
    const QString selected = controller->page()->items.at(3).id;
    awaitTask(controller->select(selected));
    controller->setChecked(selected, true);
    const int lists = requests(DemoAssetControl::kAssets);

    controller->setTabVisible(false);
    controller->setTabVisible(true);
    settle(*controller);
    // Resuming is not finished when the tab is shown again, so the request count is compared only
    // after the pause has ended.
    ASSERT_TRUE(awaitCondition([&] { return !controller->retainedPaused(); }));
    EXPECT_EQ(requests(DemoAssetControl::kAssets), lists) << "nothing reloads";
    EXPECT_EQ(controller->selectedId(), selected);
    EXPECT_TRUE(controller->checked().contains(selected));
    EXPECT_EQ(repositoriesMade, 1);

    // Going to the background drops the repository and the page at once. The selected id outlives
    // them and is loaded again on return, but the ticks do not come back.
    controller->setForeground(false);
    EXPECT_FALSE(controller->repository());
    EXPECT_FALSE(controller->page());
    controller->setForeground(true);
    settle(*controller);
    EXPECT_EQ(repositoriesMade, 2);
    EXPECT_EQ(controller->selectedId(), selected);
    ASSERT_TRUE(controller->detail());
    EXPECT_TRUE(controller->checked().isEmpty());
}

TEST_F(AssetControlWorkspaceControllerTest, TheSavedViewIsRestoredOncePerAccount)
{
    // The account has to match the one the controller works out for the signed-in manager, or the
    // saved view would not be found under it.
    const AccountScope account = *AccountScope::make(
        demo().origin(), DemoPlatformFixture::kDemoManagerId, demo().origin());
    AssetControlViewPreferences saved;
    saved.tableView = true;
    saved.status = u"all"_qs;
    saved.hierarchyWidth = 360;
    awaitTask(viewStore.save(account, saved));

    auto controller = started(inputs());
    EXPECT_TRUE(controller->tableView());
    EXPECT_EQ(controller->status(), AssetControlStatus::all);
    EXPECT_EQ(controller->hierarchyWidth(), 360);

    // Later start-ups keep the view in memory.
    saved.tableView = false;
    // The store now says cards while the running controller says table; starting again must not
    // read the store over the choice in memory.
    awaitTask(viewStore.save(account, saved));
    awaitTask(controller->initialize());
    settle(*controller);
    EXPECT_TRUE(controller->tableView());

    // A tab opened for a place keeps it but takes the saved layout.
    auto placed = started(inputs(managerClient()));
    // This new controller reads the store as it is now, hence no table. The saved status of all is
    // not taken over: a tab opened for a place stays on active.
    EXPECT_FALSE(placed->tableView());
    EXPECT_EQ(placed->scope(), managerClient());
    EXPECT_EQ(placed->status(), AssetControlStatus::active);
}

TEST(AssetControlWorkspaceLayoutTest, TheListWidthFollowsTheSplitWithinItsBounds)
{
    struct Case
    {
        double available;
        bool table;
        std::optional<double> split;
        double width;
    };
    // Without a split the list is 500 wide for cards and 700 for the table. At 1209 a split of 0.1
    // ends at the lower bound of 320 and 0.9 at 820; with only 500 available, even 0.9 yields 320.
    for (const Case &each :
         {Case {1209, false, {}, 500}, Case {1209, true, {}, 700}, Case {1209, false, 0.1, 320},
          Case {1209, false, 0.9, 820}, Case {500, false, 0.9, 320}}) {
        // Empty inputs are enough, since the width depends only on the layout values set here and
        // no platform is contacted.
        AssetControlWorkspaceController controller({});
        controller.setTableView(each.table);
        controller.setListSplit(each.split, false);
        EXPECT_DOUBLE_EQ(controller.listWidth(each.available), each.width)
            << each.available << " " << each.table;
    }
}

} // namespace
