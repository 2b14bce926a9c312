// The screen's views: the remembered view saved and restored, the fleet
// panel's modes kept with it, and the favourites of every client a plain
// map starts on.
#include "tests/app/live_map/screen/live_map_screen_fixture.h"

using namespace live_map_screen_fixture;

// Opens live map screens on a view store and checks what each opening writes to it or takes from
// it. The screens get the store, the account scope and a verifyAccount callback for that scope.
// Where saving is tested, the order is fixed: wait until rememberedMaySave() holds, make a change,
// let the quiet interval pass, await rememberedSaved(), then load the document from the store. A
// screen is deleted before the client and the store it uses, because it may save once more on its
// way out.
TEST_F(LiveMapScreenTest, theRememberedViewIsSavedAfterTheLastChangeAndNeverForAFocusedTab)
{
    MapViewPreferencesStore &store = keepViews();
    const AccountScope scope = accountScope();
    struct Case
    {
        const char *name;
        std::optional<MapFavouriteRef> focusedAsset;
        bool saved;
    };
    const QString focused = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    const Case cases[] = {
        {"plain map", std::nullopt, true},
        {"focused asset", MapFavouriteRef(focused, DemoFleet::kManagerClientId), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a remembered view that names no client. The document therefore
        // exists even where nothing is saved, and a client in it afterwards can only come from
        // this case's capture.
        awaitTask(store.saveRemembered(scope, MapViewPreferences()));
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.viewStore = &store;
        inputs.focusedAsset = c.focusedAsset;
        inputs.verifyAccount = [scope] { return verifiedAs(scope); };
        screen = new LiveMapScreen(std::move(inputs), options());
        int captures = 0;
        MapViewPreferences view(DemoFleet::kManagerClientId);
        // Only the test's capture: the screen's other parts do nothing.
        LiveMapScreenHooks &hooks = screen->state().hooks();
        hooks = {};
        // Refers to locals of the loop body, which is sound because the screen is deleted at the
        // end of the same pass. The returned view names a client, the mark looked for in the store
        // below.
        hooks.captureView = [&]() -> std::optional<MapViewPreferences> {
            ++captures;
            return view;
        };
        screen->show();
        // Nothing is saved while the fleet loads.
        ASSERT_TRUE(awaitCondition(
            [&] {
                const LiveMapController &data = screen->state().data();
                // Both cases have to reach this point, the focused one included, so
                // rememberedMaySave() alone is not what keeps a focused tab from saving.
                return screen->state().rememberedMaySave() && data.bootstrap() && !data.loading();
            },
            kFleetLimit));

        // Three quick changes make one save, after the quiet interval.
        for (int i = 0; i < 3; ++i)
            screen->state()._viewChanged();
        // Two waits are needed: the first outlasts the quiet interval so that the save has begun,
        // the second lasts until it is finished. Awaiting rememberedSaved() straight after the
        // changes could find no save to wait for.
        awaitTask(QCoro::sleepFor(800ms));
        awaitTask(screen->state().rememberedSaved());
        // Three changes lead to a single capture for the plain map. The focused tab's view is not
        // even captured.
        EXPECT_EQ(captures, c.saved ? 1 : 0);
        const MapViewDocument document = awaitTask(store.load(scope));
        ASSERT_TRUE(document.remembered());
        EXPECT_EQ(document.remembered()->clientId().has_value(), c.saved);
        delete screen.data();
        delete api.data();
    }
}

TEST_F(LiveMapScreenTest, movingTheMapRemembersItsCameraForTheAccount)
{
    MapViewPreferencesStore &store = keepViews();
    const AccountScope scope = accountScope();
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.viewStore = &store;
    inputs.verifyAccount = [scope] { return verifiedAs(scope); };
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(awaitCondition(
        [&] {
            return screen->state().rememberedMaySave() && !screen->canvas().markers().isEmpty();
        },
        kFleetLimit));

    // The camera is set on the map widget and _viewChanged is not called here, so a stored camera
    // shows that the screen noticed the move by itself.
    screen->map()->setCamera({LatLng {-27.47, 153.02}, 11});
    awaitTask(QCoro::sleepFor(800ms));
    awaitTask(screen->state().rememberedSaved());
    const MapViewDocument document = awaitTask(store.load(scope));
    ASSERT_TRUE(document.remembered());
    const MapViewPreferences::Fields &saved = document.remembered()->fields();
    // The camera's fields are optional, so all three must be present before they are dereferenced.
    ASSERT_TRUE(saved.centerLat && saved.centerLng && saved.zoom);
    // A millionth of a degree of latitude is about 11 centimetres, which leaves room for rounding
    // in the map's projection.
    EXPECT_NEAR(*saved.centerLat, -27.47, 1e-6);
    EXPECT_NEAR(*saved.centerLng, 153.02, 1e-6);
    EXPECT_DOUBLE_EQ(*saved.zoom, 11);
    // The screen saves once more as it goes: before its store does.
    delete screen.data();
}

TEST_F(LiveMapScreenTest, theFleetPanelsModesAreSavedWithTheViewAndComeBack)
{
    MapViewPreferencesStore &store = keepViews();
    const AccountScope scope = accountScope();
    // Opens a screen and returns its fleet panel, or null if it does not settle in time, which is
    // why callers assert the result. Without an initial view the screen falls back on the
    // remembered one. The previous screen must be gone before the next call, since its client is
    // deleted first.
    const auto openWith = [&](std::optional<MapViewPreferences> initialView) {
        // Each opening has a client of its own, as a tab has.
        delete api.data();
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.viewStore = &store;
        inputs.verifyAccount = [scope] { return verifiedAs(scope); };
        inputs.initialView = std::move(initialView);
        screen = new LiveMapScreen(std::move(inputs), options());
        screen->resize(1280, 800);
        screen->show();
        const bool ready = awaitCondition(
            [&] {
                // Markers alone are not enough: while a view is still being applied, the panel's
                // modes may yet change under the checks.
                return screen->state().rememberedMaySave() && !screen->state().applyingView()
                    && !screen->canvas().markers().isEmpty();
            },
            kFleetLimit);
        return ready ? qobject_cast<FleetPanel *>(screen->fleetPanel()) : nullptr;
    };
    // Reads the panel through captureView, so the checks see the modes in the form in which they
    // are saved.
    const auto panelView = [](const FleetPanel *panel) {
        MapViewPreferences::Fields fields;
        panel->captureView(fields);
        return fields;
    };

    // The table sorted by name, downwards, and a collapsed list group.
    FleetPanel *panel = openWith(std::nullopt);
    ASSERT_TRUE(panel);
    panel->header()->findChild<CVIconButton *>(QStringLiteral("map-fleet-table-view"))->click();
    ASSERT_TRUE(panel->table());
    Q_EMIT panel->table()->sortRequested(QStringLiteral("name"));
    // The first request sorts by name, the second for the same column turns the direction round,
    // hence the descending order expected below.
    Q_EMIT panel->table()->sortRequested(QStringLiteral("name"));
    // The list follows the map's first frame with markers.
    const auto firstHeader = [&] {
        const auto &rows = panel->list()->rows();
        // The iterator points into the list's own rows and is good only until they change.
        return std::find_if(rows.cbegin(), rows.cend(), [](const FleetListRow &row) {
            return row.kind == FleetListRow::Kind::header;
        });
    };
    ASSERT_TRUE(
        awaitCondition([&] { return firstHeader() != panel->list()->rows().cend(); }, kFleetLimit));
    // Copied before the group is toggled, since collapsing it changes the rows the iterator points
    // into.
    const QString group = firstHeader()->groupKey;
    panel->list()->toggleGroup(group);
    awaitTask(QCoro::sleepFor(800ms));
    awaitTask(screen->state().rememberedSaved());
    const MapViewDocument document = awaitTask(store.load(scope));
    ASSERT_TRUE(document.remembered());
    const MapViewPreferences saved = *document.remembered();
    EXPECT_TRUE(saved.fields().fleetTable);
    EXPECT_EQ(saved.fields().fleetSort, QStringLiteral("name"));
    EXPECT_FALSE(saved.fields().fleetSortAscending);
    EXPECT_EQ(saved.fields().collapsedAssetGroups, QStringList {group});
    delete screen.data();

    // The remembered view brings the presentation back, not the groups.
    panel = openWith(std::nullopt);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->state().tableView);
    EXPECT_EQ(panelView(panel).fleetSort, QStringLiteral("name"));
    EXPECT_FALSE(panelView(panel).fleetSortAscending);
    // The group was in the saved document, as checked above, so an empty list here means that a
    // remembered view leaves it out on purpose when restored.
    EXPECT_TRUE(panel->list()->collapsedGroups().keys().isEmpty());
    delete screen.data();

    // A tab's own view brings all of it back, the Status view too.
    MapViewPreferences::Fields tabView = saved.fields();
    // Starts from the fields saved earlier, so sort and collapsed group come from the first screen
    // and only these three are new.
    tabView.statsMode = true;
    tabView.statuses = {QStringLiteral("active")};
    tabView.detailsWidth = 600;
    panel = openWith(MapViewPreferences(tabView));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->state().statisticsMode);
    EXPECT_EQ(panel->list()->collapsedGroups().keys(), QStringList {group});
    EXPECT_EQ(panelView(panel).statuses, QStringList {QStringLiteral("active")});
    EXPECT_EQ(panelView(panel).fleetSort, QStringLiteral("name"));
    // A saved details width holds within half the window less the sidebar.
    screen->state()._select(positionedAsset(*screen));
    ASSERT_TRUE(awaitCondition([&] { return screen->detailsPanel()->isVisible(); }));
    // The saved 600 is wider than allowed: the window is 1280 and the sidebar 328, so the limit is
    // 952 / 2 = 476.
    EXPECT_EQ(screen->detailsPanel()->width(), (1280 - 328) / 2);
    delete screen.data();
}

TEST_F(LiveMapScreenTest, aSuperusersPlainMapStartsOnTheFavouritesOfEveryClient)
{
    MapViewPreferencesStore &store = keepViews();
    const AccountScope scope = accountScope(DemoPlatformFixture::kDemoAdminId);
    const QString mine = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    const QString theirs = fleet().assetsOf({DemoFleet::kSearchableClientId}).first();
    // Both favourites are stored under the administrator's scope before the screen is made, one
    // for each of two clients, so that the screen finds them as it starts.
    awaitTask(store.setFavourite(scope, mine, DemoFleet::kManagerClientId, true));
    awaitTask(store.setFavourite(scope, theirs, DemoFleet::kSearchableClientId, true));
    *slot = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;

    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.viewStore = &store;
    inputs.verifyAccount = [scope] { return verifiedAs(scope); };
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    LiveMapScreenState &state = screen->state();
    // Sorted, as is the expected list, because only the set of assets matters and not the order
    // they are shown in.
    const auto shownIds = [&] {
        QStringList ids;
        for (const LiveMapAsset &asset : state.visibleAssets())
            ids.append(asset.id());
        ids.sort();
        return ids;
    };
    QStringList starred {mine, theirs};
    starred.sort();
    ASSERT_TRUE(awaitCondition([&] { return shownIds() == starred; }, kFleetLimit))
        << shownIds().join(u',').toStdString();
    EXPECT_TRUE(state.allClientFavourites());
    EXPECT_FALSE(state.data().running()) << "the live fleet waits while favourites show";
    // Checked on the demo's side too: no stream is open there, so the pause is more than a flag in
    // the client.
    EXPECT_EQ(fleet().openStreamCount(), 0);
    ASSERT_TRUE(awaitCondition([&] { return shownAssets(*screen) == 2; }));

    // The panel lists what the map shows, and says how to leave it.
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    // The panel is polled separately from the state, as it may take up the new assets a moment
    // later.
    ASSERT_TRUE(awaitCondition([&] {
        QStringList listed = idsOf(panel->visibleAssets());
        listed.sort();
        return listed == starred;
    })) << idsOf(panel->visibleAssets()).join(u',').toStdString();
    auto *chip = panel->header()->findChild<QWidget *>(QStringLiteral("map-active-favourites"));
    auto *toggle
        = panel->header()->findChild<QPushButton *>(QStringLiteral("map-favourites-filter"));
    ASSERT_TRUE(chip && toggle);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(toggle->isVisible() && toggle->isChecked());
    EXPECT_EQ(chip->findChild<QLabel *>()->text(), QStringLiteral("Favourites · All clients"));
    // How fresh the favourites are, not the paused live fleet.
    ASSERT_TRUE(awaitCondition([&] {
        return panel->freshnessStrip()->content().text.startsWith(QStringLiteral("Favourites"));
    })) << panel->freshnessStrip()->content().text.toStdString();
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-favourites-all-clients"));

    // Leaving them without a client to go back to shows every client.
    chip->findChild<CVIconButton *>(QStringLiteral("map-active-favourites-clear"))->click();
    ASSERT_TRUE(awaitCondition([&] { return !state.allClientFavourites(); }));
    ASSERT_TRUE(awaitCondition(
        [&] { return state.data().allClients() && state.visibleAssets().size() > 2; }, kFleetLimit))
        << state.data().assets().size();
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() > 2; }));
    // The same two widgets are read again after the change: the header hides the chip and unchecks
    // the switch instead of building new ones, and these pointers depend on that.
    EXPECT_FALSE(chip->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-favourites-left"));
    // And back in through the switch.
    toggle->click();
    ASSERT_TRUE(awaitCondition([&] { return state.allClientFavourites(); }));
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() == 2; }, kFleetLimit));
    // The screen saves once more as it goes: before its store does.
    delete screen.data();
}
