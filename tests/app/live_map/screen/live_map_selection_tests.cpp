// The screen's selection: the details of a picked asset and the way back,
// stepping, starring and acting from the details, following, and the
// narrow layout's list and sheet.
#include "app/live_map/screen/live_map_map_chrome.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"

#include <QTest>

using namespace live_map_screen_fixture;

// Picks an asset through the list's own signal, steps once, then presses Escape, comparing the
// camera with a copy taken before the pick. The pick, the step and the way back share one screen,
// so each part starts from the state the one before it left.
TEST_F(LiveMapScreenTest, anAssetPickedFromTheListOpensItsDetailsAndBackReturnsToTheListAndCamera)
{
    open();
    // Narrower than side by side: the details take the fleet list's place.
    screen->resize(1000, 700);
    // The expected count is read from the demo fleet for the manager's client, so the wait follows
    // the demo data and no number has to be kept in step with it.
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    LiveMapScreenState &state = screen->state();
    // The camera has to be placed before it is copied. A copy taken earlier could hold a view the
    // screen was still about to leave, and the comparison after Escape would then fail.
    ASSERT_TRUE(awaitCondition([&] { return state.cameraPlaced(); }));
    const MapCamera before = screen->map()->camera();
    ASSERT_TRUE(screen->fleetPanel()->isVisible());

    const LiveMapAsset picked = positionedAsset(*screen);
    // Emitting the list's signal is what makes this a pick from the list, and the way back is
    // labelled for it. A tap on a marker, as in the following test further down, gives "Back to
    // map" instead.
    Q_EMIT screen->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(picked);
    MapAssetDetailsPanel *details = screen->detailsPanel();
    // The panel, the zoom and the position are awaited together because they need not settle in
    // the same turn. The asset's point is worked out again on each poll, since it depends on where
    // the camera is by then.
    ASSERT_TRUE(awaitCondition([&] {
        const QPointF shown
            = onMap(*screen, picked.mapPosition()->latitude, picked.mapPosition()->longitude);
        // The zoom is compared exactly, so a camera still on its way, at 15.9 for example, keeps
        // the wait going.
        return details->isVisible() && screen->map()->camera().zoom == 16
            && screen->canvas().rect().contains(shown.toPoint());
    }));
    EXPECT_EQ(details->assetId(), picked.id());
    EXPECT_FALSE(screen->fleetPanel()->isVisible());
    // The asset sits in the room the details leave, not under them.
    const QPointF shown
        = onMap(*screen, picked.mapPosition()->latitude, picked.mapPosition()->longitude);
    // Mapping the panel's own origin (0, 0) to the screen gives its left edge in the screen's
    // coordinates. The asset has to lie left of that edge, which also fixes the details on the
    // right at this width.
    EXPECT_LT(shown.x(), details->mapTo(screen.data(), QPoint()).x());
    EXPECT_TRUE(shownTexts(details).contains(picked.reference()))
        << picked.reference().toStdString();
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to assets"));

    // The next asset in the list's order, then back to where the user was.
    const QList<LiveMapAsset> order = state.navigationAssets();
    // The list's order is searched by id, because the picked asset came from positionedAsset and
    // its place in the order is not known here.
    const auto at = std::find_if(order.cbegin(), order.cend(),
                                 [&](const LiveMapAsset &a) { return a.id() == picked.id(); });
    // The picked asset needs a successor for the step to have somewhere to go. The end is tested
    // before at + 1 is formed, and the assertion stops the test before the dereference below.
    ASSERT_TRUE(at != order.cend() && at + 1 != order.cend());
    const LiveMapAsset next = *(at + 1);
    details->findChild<CVIconButton *>(QStringLiteral("map-next-asset"))->click();
    ASSERT_TRUE(awaitCondition([&] { return details->assetId() == next.id(); }));
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to assets"))
        << "stepping from asset to asset keeps the way back";

    // One Escape has to undo both the pick and the step. The details close rather than going back
    // to the first asset, and the camera returns to the view saved before the pick, not to the one
    // the first asset was shown in.
    pressEscape(screen->map());
    ASSERT_TRUE(awaitCondition([&] {
        return !details->isVisible() && screen->fleetPanel()->isVisible()
            && sameCamera(screen->map()->camera(), before);
    }));
    EXPECT_FALSE(state.selectedId());
    EXPECT_EQ(state._localBackLabel(), std::nullopt)
        << "the sidebar is part of the map: the next back leaves it";
}

// A pick from the list goes back to the list as it was; a pick from the
// search gives the search back, with the asset followed before it unless
// the user changed what is followed since.
TEST_F(LiveMapScreenTest, theWayBackGivesBackTheListOrTheSearchAnAssetWasPickedFrom)
{
    open();
    ASSERT_TRUE(fleetShown(*screen, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    LiveMapScreenState &state = screen->state();
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    QLineEdit *search = panel->header()->searchField()->edit();
    MapToolbarController *toolbar = screen->toolbar();
    // The followed and the picked asset have to differ. Were they the same, the third case below
    // could not tell a follow that was given back from one the user had changed.
    const LiveMapAsset followed = positionedAsset(*screen);
    const LiveMapAsset picked = positionedAsset(*screen, 1);
    const QString query = picked.reference();
    // Each row names what is done and what the way back must leave. In the second row the asset is
    // picked from the search with the follow untouched, so followed.id() and the typed query are
    // both expected again.
    const struct
    {
        const char *name;
        bool fromSearch;
        bool followPickedMeanwhile;
        QString followedAfter;
        QString searchAfter;
    } cases[] = {
        {"a pick from the list", false, false, followed.id(), QString()},
        {"a pick from the search", true, false, followed.id(), query},
        {"a pick from the search, then following changed", true, true, picked.id(), query},
    };
    // The cases run on one screen, so each pass first clears the search, folds it, closes any
    // details and restores the follow before it picks.
    for (const auto &c : cases) {
        search->clear();
        toolbar->setSearchExpanded(false);
        if (state.selectedId())
            state._closeDetails();
        // The call toggles, so it is made just when another asset or none is followed. On the
        // second pass the first case has left the right asset followed, and a further call would
        // stop following it.
        if (state.followedId() != followed.id())
            state._toggleFollow(followed);
        if (c.fromSearch) {
            // The search is opened and filled before the choice is signalled, so that there is a
            // text and an open field for the way back to restore.
            toolbar->_openSearch();
            search->setText(query);
            Q_EMIT panel->searchFilterChosen(MapFleetSearchFilter(QStringLiteral("asset"),
                                                                  picked.id(), picked.reference(),
                                                                  DemoFleet::kManagerClientId));
        } else {
            Q_EMIT panel->list()->assetOpened(picked);
        }
        // The selection is awaited before the label is read and before the follow is changed. The
        // third case depends on this: its change has to come after the pick to count as made
        // meanwhile.
        ASSERT_TRUE(awaitCondition([&] { return state.selectedId() == picked.id(); })) << c.name;
        EXPECT_EQ(state._localBackLabel(), LiveMapScreenState::kBackToAssets) << c.name;
        // Following moves from the first asset to the picked one while the details are open. Going
        // back must then leave picked.id() followed instead of restoring the follow from before
        // the search.
        if (c.followPickedMeanwhile)
            state._toggleFollow(picked);

        // Back is a task whose result says whether there was something to go back from, so a false
        // result fails the case here, before the state is looked at.
        ASSERT_TRUE(awaitTask(state._handleLocalBack())) << c.name;
        ASSERT_TRUE(awaitCondition([&] { return !state.selectedId() && state.fleetListOpen(); }))
            << c.name;
        EXPECT_EQ(state.followedId(), c.followedAfter) << c.name;
        EXPECT_EQ(search->text(), c.searchAfter) << c.name;
        // The field is open again just for the picks that came from the search; after a pick from
        // the list it has to stay folded, as the start of the pass left it.
        EXPECT_EQ(toolbar->searchExpanded(), c.fromSearch) << c.name;
        EXPECT_FALSE(panel->fleetSearchFilter()) << c.name << ": the asset's filter goes";
        if (c.fromSearch && !c.followPickedMeanwhile)
            saveScreenshot(screen, QStringLiteral("live-map-way-back-to-the-search"));
    }
}

// Opens the second asset of the order the panel shows, steps to the third, then narrows the panel
// with the details still open. The counter is read after each change, as position and total
// together or as the total alone.
TEST_F(LiveMapScreenTest, theDetailsCounterStepsThroughTheFleetInThePanelsOrder)
{
    open();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    ASSERT_TRUE(panel);
    // The list groups by category: its order is not the fleet's own.
    ASSERT_TRUE(awaitCondition([&] { return panel->shownOrder().size() == fleetSize; }));
    const QList<LiveMapAsset> order = panel->shownOrder();
    // This guards the test itself: if the two orders were equal, a counter that followed the
    // fleet's own order would pass the checks below as well.
    ASSERT_NE(idsOf(order), idsOf(screen->state().visibleAssets()));

    MapAssetDetailsPanel *details = screen->detailsPanel();
    auto *counter = screen->findChild<QLabel *>(QStringLiteral("map-asset-counter"));
    // The order counts from 0 and the counter from 1, so the asset at index 1 reads "2 / N" and
    // the next one, at index 2, reads "3 / N". The fleet therefore needs at least three assets.
    Q_EMIT panel->list()->assetOpened(order.at(1));
    ASSERT_TRUE(awaitCondition([&] { return details->assetId() == order.at(1).id(); }));
    EXPECT_EQ(counter->text(), QStringLiteral("2 / %1").arg(fleetSize));
    details->findChild<CVIconButton *>(QStringLiteral("map-next-asset"))->click();
    ASSERT_TRUE(awaitCondition([&] { return details->assetId() == order.at(2).id(); }));
    EXPECT_EQ(counter->text(), QStringLiteral("3 / %1").arg(fleetSize));

    // Narrowing the panel narrows what the details count; an asset left
    // outside reads as such.
    const QString reference = order.at(2).reference();
    // Searching for the open asset's own reference shortens the list. Other assets may match the
    // same text, so the new total is read from the panel and not assumed to be 1.
    panel->header()->searchField()->edit()->setText(reference);
    ASSERT_TRUE(awaitCondition([&] { return panel->visibleAssets().size() < fleetSize; }));
    const qsizetype narrowed = panel->visibleAssets().size();
    // Just the end of the text is compared, because the position in front of the total depends on
    // which assets match. With four matches, for example, the text has to end in " / 4".
    ASSERT_TRUE(awaitCondition([&] {
        return counter->text().endsWith(QStringLiteral(" / ") + QString::number(narrowed));
    })) << counter->text().toStdString();
    // With no match the details stay on their asset, which now has no position in an empty list: a
    // dash stands for the position and 0 for the total.
    panel->header()->searchField()->edit()->setText(QStringLiteral("no asset is called this"));
    ASSERT_TRUE(awaitCondition([&] { return counter->text() == QStringLiteral("– / 0"); }))
        << counter->text().toStdString();
}

// Builds the screen by hand inside a window, with callbacks that record what the screen asks of
// its surroundings. Each header button is then clicked and checked against those records, or
// against the favourites store for the star.
TEST_F(LiveMapScreenTest, theDetailsHeaderStarsTheAssetAndOpensItsHistoryAndDirections)
{
    MapViewPreferencesStore &store = keepViews();
    const AccountScope scope = accountScope();
    // The workspace around the map: its history tabs and the browser.
    QWidget window;
    QList<NativeHistoryTabRequest> histories;
    // The window is the scope's parent and so deletes it, which is why no pointer is kept.
    // Returning true tells the caller that the history request was taken.
    new NativeHistoryTabsScope({.open = nativeScopeAction<bool(const NativeHistoryTabRequest &)>(
                                    [&](const NativeHistoryTabRequest &request) {
                                        histories.append(request);
                                        return true;
                                    })},
                               &window);
    QList<QUrl> opened;
    // The callback below holds this flag by reference, so the test can make the browser fail later
    // on without building a second screen.
    bool browserWorks = true;
    LiveMapScreenOptions screenOptions = options();
    screenOptions.openUrl = [&](const QUrl &url) {
        opened.append(url);
        return browserWorks;
    };
    QStringList immobilisations;
    // The callback records the id just when the state belongs to the same asset and allows
    // immobilising. The check on the list further down thus covers both arguments, not merely that
    // a call was made.
    screenOptions.openImmobilisation
        = [&](const LiveMapAsset &asset, const LiveMapImmobilisation &state) {
              if (state.assetId() == asset.id() && state.canImmobilise())
                  immobilisations.append(asset.id());
          };
    // The lambda takes its own copy of the slot, so it reads the session at the time of the call
    // and does not depend on the fixture object.
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.viewStore = &store;
    inputs.verifyAccount = [scope] { return verifiedAs(scope); };
    screen = new LiveMapScreen(std::move(inputs), screenOptions, &window);
    window.resize(1280, 800);
    screen->setGeometry(0, 0, 1280, 800);
    window.show();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    const LiveMapAsset asset = positionedAsset(*screen);
    screen->state()._select(asset);
    MapAssetDetailsPanel *details = screen->detailsPanel();
    ASSERT_TRUE(awaitCondition([&] { return details->isVisible(); }));
    // Buttons are looked up by object name at each use, so no pointer is kept across the changes
    // the clicks cause.
    const auto button = [&](const char *key) {
        return details->findChild<CVIconButton *>(QString::fromLatin1(key));
    };

    // The star, once the account's favourites are known.
    ASSERT_TRUE(
        awaitCondition([&] { return button("asset-favourite")->isEnabled(); }, kFleetLimit));
    EXPECT_EQ(button("asset-favourite")->toolTip(), QStringLiteral("Add to favourites"));
    button("asset-favourite")->click();
    // The new tooltip alone is not enough: the button must also be enabled again before the store
    // is read and before the star is clicked another time.
    ASSERT_TRUE(awaitCondition([&] {
        return button("asset-favourite")->toolTip() == QStringLiteral("Remove from favourites")
            && button("asset-favourite")->isEnabled();
    }));
    const QList<MapFavouriteRef> stored = awaitTask(store.loadAllFavourites(scope));
    // A user of one client stars in the account's own scope.
    EXPECT_EQ(stored, (QList<MapFavouriteRef> {MapFavouriteRef(asset.id())}));

    // The asset can be immobilised: the workspace's sheet is offered.
    ASSERT_TRUE(awaitCondition([&] { return button("asset-immobiliser")->isVisible(); }));
    button("asset-immobiliser")->click();
    EXPECT_EQ(immobilisations, QStringList {asset.id()});
    // Seven buttons fit beside the title; a narrower panel puts them below.
    // The details fill their floating frame, which the user sizes.
    MapFloatingPanel *frame = screen->floatingPanels()->panel(MapFloatingPanelKind::details);
    ASSERT_TRUE(frame);
    // The width alone changes and the height is passed through, so the one-row check depends on a
    // single measure. Going from 420 to 300 and back to 420 shows that the header regroups in both
    // directions.
    const auto frameWidth = [&](int width) { frame->resize(width, frame->height()); };
    frameWidth(420);
    EXPECT_TRUE(details->headerInOneRow());
    frameWidth(300);
    EXPECT_FALSE(details->headerInOneRow());
    frameWidth(420);
    EXPECT_TRUE(details->headerInOneRow());
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(&window, QStringLiteral("live-map-details-header-actions"));
    // The star is taken off again and the store checked to be empty, so the click on the list's
    // row below starts from an asset without a star.
    button("asset-favourite")->click();
    ASSERT_TRUE(awaitCondition([&] {
        return button("asset-favourite")->toolTip() == QStringLiteral("Add to favourites")
            && button("asset-favourite")->isEnabled();
    }));
    EXPECT_TRUE(awaitTask(store.loadAllFavourites(scope)).isEmpty());
    // The list's row carries the same star.
    FleetSidebarList *list = qobject_cast<FleetPanel *>(screen->fleetPanel())->list();
    // The row is found by its key, the asset's id behind a fixed prefix. The click goes to the
    // list and the result is read from the details' button, which shows that both follow the same
    // favourites.
    list->click(list->rowOfKey(QStringLiteral("list-asset-") + asset.id()),
                FleetSidebarList::Zone::favourite);
    ASSERT_TRUE(awaitCondition([&] {
        return button("asset-favourite")->toolTip() == QStringLiteral("Remove from favourites");
    }));
    EXPECT_TRUE(screen->state().isFavourite(asset));

    // History in a new tab, then its trips and stops.
    EXPECT_EQ(button("asset-history")->toolTip(), QStringLiteral("Open history in new tab"));
    button("asset-history")->click();
    details->findChild<QPushButton *>(QStringLiteral("asset-trips-and-stops"))->click();
    // The size is asserted before the elements are read. The order follows the clicks: index 0
    // comes from the history button and index 1 from trips and stops, and they differ in the panel
    // they start on.
    ASSERT_EQ(histories.size(), 2);
    EXPECT_EQ(histories[0].assetId(), asset.id());
    EXPECT_EQ(histories[0].assetLabel(), mapAssetTitle(asset));
    EXPECT_EQ(histories[0].clientId(), std::optional<QString>(DemoFleet::kManagerClientId));
    EXPECT_EQ(histories[0].initialPanel(), HistoryPanelType::gauges);
    EXPECT_EQ(histories[1].initialPanel(), HistoryPanelType::tripsAndStops);

    // Directions to where the asset is, and a browser that will not open.
    button("asset-directions")->click();
    ASSERT_EQ(opened.size(), 1);
    const MapPosition &at = *asset.mapPosition();
    // The shortest form that reads back as the same number is used for both coordinates, so -42.88
    // stays "-42.88" and is not padded or rounded to a fixed number of digits.
    EXPECT_EQ(opened[0].toString(),
              QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=%1,%2")
                  .arg(QString::number(at.latitude, 'g', QLocale::FloatingPointShortest),
                       QString::number(at.longitude, 'g', QLocale::FloatingPointShortest)));
    // The address is still handed to the callback, which now reports failure. The message has to
    // come from that false result.
    browserWorks = false;
    button("asset-directions")->click();
    EXPECT_TRUE(screen->shownMessage().contains(QStringLiteral("Could not open directions.")))
        << screen->shownMessage().toStdString();
    // The screen's callbacks refer to locals declared after the window, and those are destroyed
    // before it. Deleting the screen here ends its use of them while they still exist, instead of
    // leaving it to the window.
    delete screen.data();
}

// Follows an asset opened from its marker, moves it through the stream, then stops following and
// moves it again. The first move has to shift the camera and the second has to leave it alone.
TEST_F(LiveMapScreenTest, aFollowedAssetStaysInViewAsItMovesUntilTheUserMovesTheMap)
{
    open();
    const QStringList visible = fleet().assetsOf({DemoFleet::kManagerClientId});
    ASSERT_TRUE(fleetShown(*screen, int(visible.size())));
    // The moves below are pushed to the streams, so the screen has to be live before the first of
    // them is sent.
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));
    LiveMapScreenState &state = screen->state();

    // A tap on an asset's own marker (not a cluster's) opens it.
    const auto single
        = std::find_if(screen->canvas().markers().cbegin(), screen->canvas().markers().cend(),
                       [](const FleetMarker &m) { return m.members.size() == 1; });
    ASSERT_NE(single, screen->canvas().markers().cend());
    // A marker's members are indexes into its list, so the single member is first turned into the
    // asset it stands for.
    const LiveMapAsset asset = single->list[single->members.first()];
    const LatLng marker = single->position;
    QTest::mouseClick(screen->map(), Qt::LeftButton, {},
                      onMap(*screen, marker.latitude, marker.longitude).toPoint());
    ASSERT_TRUE(awaitCondition([&] { return screen->detailsPanel()->assetId() == asset.id(); }));
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to map")) << "not picked from the list";

    auto *follow
        = screen->detailsPanel()->findChild<CVIconButton *>(QStringLiteral("asset-follow-toggle"));
    follow->click();
    EXPECT_EQ(state.followedId(), asset.id());
    EXPECT_EQ(follow->toolTip(), QStringLiteral("Stop following asset"));
    // The zoom is read after following has begun, so the later comparison is about the move alone
    // and not about what the button did.
    const double zoom = screen->map()->camera().zoom;

    fleet().pushToStreams(moved(asset.id(), -42.88, 147.33));
    // The asset need not be at the very centre: a centre within 2 degrees of latitude will do,
    // provided its point is on the canvas. The wait has the longer limit because the move comes by
    // way of the stream.
    ASSERT_TRUE(awaitCondition(
        [&] {
            const LatLng centre = screen->map()->camera().center;
            const QPointF shown = onMap(*screen, -42.88, 147.33);
            return qAbs(centre.latitude - -42.88) < 2
                && screen->canvas().rect().contains(shown.toPoint());
        },
        kFleetLimit));
    EXPECT_DOUBLE_EQ(screen->map()->camera().zoom, zoom) << "following keeps the user's zoom";

    // Closing the details keeps following; stopping it leaves the camera.
    screen->detailsPanel()
        ->findChild<CVIconButton *>(QStringLiteral("asset-details-close"))
        ->click();
    EXPECT_FALSE(state.selectedId());
    EXPECT_EQ(state.followedId(), asset.id());
    state._stopFollowing();
    const MapCamera still = screen->map()->camera();
    fleet().pushToStreams(moved(asset.id(), -12.46, 130.84));
    // The new position has to reach the data first. Without this wait the camera check would also
    // pass if the update had simply not arrived yet. Inside the lambda, moved is the asset and
    // hides the fixture's function of that name.
    ASSERT_TRUE(awaitCondition([&] {
        const auto moved = state.data().assetById(asset.id());
        return moved && moved->latitude() && qAbs(*moved->latitude() - -12.46) < 1e-6;
    }));
    // A short pause gives a camera move that should not happen the time to start before the views
    // are compared.
    awaitTask(QCoro::sleepFor(50ms));
    EXPECT_TRUE(sameCamera(screen->map()->camera(), still));
}

TEST_F(LiveMapScreenTest, theDetailsAreSetAgainOnlyWhenTheOpenAssetsRecordChanges)
{
    // The ages' own clock stays out of the way.
    LiveMapScreenOptions quiet = options();
    quiet.timings.ageTick = 1h;
    open(std::move(quiet));
    const QStringList visible = fleet().assetsOf({DemoFleet::kManagerClientId});
    ASSERT_TRUE(fleetShown(*screen, int(visible.size())));
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kFleetLimit));
    LiveMapScreenState &state = screen->state();
    // From here on open is the asset whose details are shown and hides the fixture's function of
    // the same name, which was called above.
    const LiveMapAsset open = positionedAsset(*screen);
    const LiveMapAsset other = positionedAsset(*screen, 1);
    state._select(open);
    ASSERT_TRUE(awaitCondition([&] { return screen->detailsPanel()->assetId() == open.id(); }));

    // A text the details would overwrite if they were set again: what each
    // notification of the stream left it at is noted as it is told.
    auto *status
        = screen->detailsPanel()->findChild<QLabel *>(QStringLiteral("asset-details-status"));
    ASSERT_TRUE(status);
    status->setText(QStringLiteral("untouched"));
    QStringList seen;
    // Qt runs the slots of a signal in the order they were connected, so this late one reads the
    // label after those connected before it. The screen is the context object, so the connection
    // ends with it.
    QObject::connect(&state, &LiveMapScreenState::changed, screen,
                     [&] { seen.append(status->text()); });

    fleet().pushToStreams(moved(other.id(), -42.88, 147.33));
    // At least one notification must have come, since a check over an empty list would pass
    // without having shown anything.
    ASSERT_TRUE(awaitCondition([&] { return !seen.isEmpty(); }, kFleetLimit));
    // The update may reach the screen in more than one notification.
    EXPECT_TRUE(std::ranges::all_of(seen, [](const QString &text) { return text == u"untouched"; }))
        << "another asset's update leaves the details as they are: "
        << seen.join(u", ").toStdString();

    fleet().pushToStreams(moved(open.id(), -12.46, 130.84));
    // The list cannot be empty here because of the wait above, so reading its last entry is
    // allowed. The last one counts, as an earlier notification may still have found the text
    // untouched.
    ASSERT_TRUE(
        awaitCondition([&] { return seen.last() != QStringLiteral("untouched"); }, kFleetLimit));
    const std::optional<LiveMapAsset> updated = state.data().assetById(open.id());
    ASSERT_TRUE(updated);
    // The expected status is worked out from the updated record at the current time, because the
    // status depends on the time as well as on the record.
    EXPECT_EQ(status->text(),
              QStringLiteral("Status: ")
                  + liveMapStatusLabel(updated->effectiveStatus(QDateTime::currentDateTimeUtc())));
    const auto *reported
        = screen->detailsPanel()->findChild<QLabel *>(QStringLiteral("asset-details-reported"));
    EXPECT_EQ(reported->text(), QStringLiteral("Last report: just now"));
}

// Whoever reads the visible fleet once (the legend, the details' steps) must
// not leave the screen holding it: kept past a fleet change, that list would
// keep alive every record the stream replaces from then on.
TEST_F(LiveMapScreenTest, theVisibleFleetReadOnceIsLetGoWhenTheFleetChanges)
{
    open();
    ASSERT_TRUE(fleetShown(*screen, int(fleet().assetsOf({DemoFleet::kManagerClientId}).size())));
    LiveMapScreenState &state = screen->state();
    ASSERT_TRUE(awaitCondition([&] { return state.data().live(); }, kFleetLimit));
    const QString movedId = positionedAsset(*screen).id();
    // Copies of a QList share their data until one is changed, and isDetached() turns true once no
    // other copy shares it. Holding one const copy therefore shows whether the screen still holds
    // the same list.
    const QList<LiveMapAsset> read = state.visibleAssets();
    ASSERT_FALSE(read.isDetached()) << "the screen keeps the list it sorted";

    fleet().pushToStreams(moved(movedId, -12.46, 130.84));
    EXPECT_TRUE(awaitCondition([&] { return read.isDetached(); }, kFleetLimit));
    EXPECT_TRUE(std::ranges::any_of(state.visibleAssets(), [&](const LiveMapAsset &asset) {
        return asset.id() == movedId && asset.latitude() && qAbs(*asset.latitude() - -12.46) < 1e-6;
    })) << "read again, it holds the newer record";
}

// Goes through the narrow layout on a 600 by 800 screen: the list over the map, the sheet in both
// themes, the sheet's drag limits and the way back. The fixed size is what the pixel values below
// are worked out from.
TEST_F(LiveMapScreenTest, aNarrowWindowShowsTheListOverTheMapAndTheDetailsInASheet)
{
    open();
    // In a window of its own theme, to be seen in both.
    QWidget window;
    CVThemeScope *theme = CVThemeScope::attach(&window, CVThemeScopeData {});
    // Giving a widget a new parent hides it in Qt, so the screen has to be shown again below as
    // well as the window.
    screen->setParent(&window);
    window.resize(600, 800);
    screen->setGeometry(0, 0, 600, 800);
    window.show();
    screen->show();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    LiveMapScreenState &state = screen->state();
    EXPECT_FALSE(screen->fleetPanel()->isVisible());
    ASSERT_TRUE(screen->attributionRow()->isVisible());

    auto *toggle = screen->findChild<QPushButton *>(QStringLiteral("map-list-toggle"));
    ASSERT_TRUE(toggle && toggle->isVisible());
    toggle->click();
    ASSERT_TRUE(screen->fleetPanel()->isVisible());
    EXPECT_EQ(screen->fleetPanel()->width(), 600);
    EXPECT_FALSE(screen->attributionRow()->isVisible()) << "the list covers the map";
    EXPECT_EQ(state._localBackLabel(), QStringLiteral("Back to map"));

    const LiveMapAsset picked = positionedAsset(*screen, 1);
    Q_EMIT screen->fleetPanel()->findChild<FleetSidebarList *>()->assetOpened(picked);
    MapAssetDetailsPanel *sheet = screen->detailsPanel();
    ASSERT_TRUE(awaitCondition([&] { return sheet->isVisible(); }));
    EXPECT_FALSE(screen->fleetPanel()->isVisible());
    // 0.54 of 800 is 432, so the sheet starts at y 368 and reaches the bottom edge over the full
    // width.
    EXPECT_EQ(sheet->geometry(), QRect(0, 800 - 432, 600, 432)) << "0.54 of the height";
    // QRect's bottom is the last row inside the rectangle. The sheet starts at 368, so a last row
    // of 359 leaves the 8 rows from 360 to 367 free between the two.
    EXPECT_EQ(screen->attributionRow()->geometry().bottom(), 800 - 432 - 8 - 1);
    // The asset shows above the sheet.
    ASSERT_TRUE(awaitCondition([&] {
        const QPointF shown
            = onMap(*screen, picked.mapPosition()->latitude, picked.mapPosition()->longitude);
        return shown.y() < sheet->geometry().top() && shown.y() > 0;
    }));
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-narrow-details-light"));
    CVThemeScopeData dark;
    dark.theme = CVTheme::dark;
    theme->setData(dark);
    ASSERT_TRUE(awaitCondition([&] { return screen->dark(); }));
    awaitTask(QCoro::sleepFor(1000ms));
    saveScreenshot(screen, QStringLiteral("live-map-narrow-details-dark"));

    // Dragging the handle resizes the sheet; a drag of a few pixels does not.
    QWidget *handle = sheet->findChild<QWidget *>(QStringLiteral("asset-sheet-handle"));
    ASSERT_TRUE(handle && handle->isVisible());
    // The target is given in the screen's coordinates and turned into the handle's at each call,
    // because the handle moves with the sheet. Sending the event straight to the handle needs no
    // real pointer.
    const auto dragTo = [&](int y) {
        const QPointF global = screen->mapToGlobal(QPointF(300, y));
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    };
    // The sheet's top is at 368 and this goes to 364. Four pixels are too few to count as a drag,
    // so the height stays 432 instead of becoming 436.
    dragTo(800 - 436);
    EXPECT_EQ(sheet->height(), 432);
    dragTo(800 - 600);
    EXPECT_EQ(sheet->geometry(), QRect(0, 200, 600, 600));
    // A drag to the very top asks for a height of 800. The limit is read from the screen's
    // geometry, as it may lie below 0.92, and 736, which is 0.92 of 800, is checked separately as
    // the upper bound.
    dragTo(0);
    EXPECT_EQ(sheet->height(), int(800 * screen->geometry().sheetMaxExtent()))
        << "0.92 of the height at most, clear of the toolbar";
    EXPECT_LE(sheet->height(), 736);

    // Back from the sheet returns to the list the asset came from.
    pressEscape(screen->map());
    ASSERT_TRUE(awaitCondition([&] { return screen->fleetPanel()->isVisible(); }));
    EXPECT_FALSE(sheet->isVisible());
}

// The stream's ticks mostly leave the screen's layout as it was, and it is
// not laid out again for them; a tick that renames the followed asset
// changes what its banner reads.
TEST_F(LiveMapScreenTest, theFollowBannerReadsTheNameTheStreamGivesTheFollowedAsset)
{
    open();
    LiveMapScreenState &state = screen->state();
    const QStringList visible = fleet().assetsOf({DemoFleet::kManagerClientId});
    ASSERT_TRUE(fleetShown(*screen, int(visible.size())));
    ASSERT_TRUE(awaitCondition([&] { return state.data().live(); }, kFleetLimit));
    const std::optional<LiveMapAsset> asset = state.data().assetById(visible.first());
    ASSERT_TRUE(asset);
    state._toggleFollow(*asset);
    ASSERT_TRUE(awaitCondition(
        [&] { return followBannerText(*screen) == LiveMapMapChrome::followText(*asset); }));

    const QString renamed = QStringLiteral("Renamed on the road");
    // The update carries the reference alone. The expected text is built from the new name,
    // because the local copy of the asset still has the old one and followText would give the old
    // banner.
    fleet().pushToStreams({{asset->id(), QJsonObject {{"reference", renamed}}}});
    EXPECT_TRUE(awaitCondition(
        [&] { return followBannerText(*screen) == QStringLiteral("Following ") + renamed; },
        kFleetLimit))
        << followBannerText(*screen).toStdString();
}
