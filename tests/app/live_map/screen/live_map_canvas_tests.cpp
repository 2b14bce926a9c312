// What the canvas does for the user on the running screen: the map's context
// menu, the markers' tooltips, the chrome over the map (the follow banner,
// the way back to the sidebar) and the fleet list's distances.
#include "app/fleet_panel/fleet_freshness.h"
#include "app/live_map/canvas/map_canvas_actions.h"
#include "app/live_map/screen/live_map_map_chrome.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"
#include "tests/app/live_map/screen/live_map_tools_fixture.h"

#include <QClipboard>
#include <QMenu>
#include <QUrlQuery>

using namespace live_map_screen_fixture;

namespace {

// The match is on the whole text as the action stores it, and the first hit wins. The result is
// null when no entry carries that text, so a caller must have a hit before it triggers the action.
QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Empty parts are kept: an empty tooltip gives one line and a trailing newline gives an extra one.
// The size checks on the result therefore also catch blank lines.
QStringList linesOf(const QString &text)
{
    return text.split(u'\n');
}

} // namespace

TEST_F(LiveMapScreenTest, theMapsContextMenuCopiesCoordinatesAndOpensDirections)
{
    // Declared before the options because the hook writes to it by reference. The hook keeps each
    // link for inspection instead of launching it, and its true tells the screen that the link was
    // opened.
    QList<QUrl> opened;
    LiveMapScreenOptions screenOptions = options();
    screenOptions.openUrl = [&](const QUrl &url) {
        opened.append(url);
        return true;
    };
    open(screenOptions);
    // The expected size is counted from the demo fleet's own data, so the test follows that data
    // when assets are added or removed.
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    // Waiting for the active state matters because an inactive screen shows no context menu, as
    // the end of this test checks.
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }));
    // Open sea, where no marker answers the click.
    screen->canvas().moveCamera({{-32, 100}, 6});
    const QPointF centre = QRectF(screen->map()->rect()).center();
    // The expected position is read back from the map's transform after the camera move, not taken
    // from the camera's numbers, so it belongs to exactly the pixel that is clicked. Both the
    // clipboard and the link are compared with it.
    const LatLng point = screen->map()->transform().toLatLng(centre);

    // The click is given twice, in the map's own coordinates and in global ones. Both describe the
    // same pixel.
    screen->canvas().secondaryTapAt(centre, screen->mapToGlobal(centre.toPoint()));
    QMenu *menu = screen->canvas().contextMenu();
    ASSERT_TRUE(menu);
    saveScreenshot(screen.data(), QStringLiteral("live-map-context-menu"));
    ASSERT_TRUE(menuEntry(menu, QStringLiteral("Copy coordinates")));
    menuEntry(menu, QStringLiteral("Copy coordinates"))->trigger();
    // The expectation goes through the same formatting function, so this checks which point was
    // copied and not how coordinates are written.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), mapCoordinatesText(point));
    EXPECT_TRUE(screen->shownMessage().contains(QStringLiteral("Coordinates copied.")))
        << screen->shownMessage().toStdString();
    menu->close();

    screen->canvas().secondaryTapAt(centre, screen->mapToGlobal(centre.toPoint()));
    // The menu is fetched again after the second click, because the pointer from before belongs to
    // the menu that was just closed.
    menu = screen->canvas().contextMenu();
    ASSERT_TRUE(menu);
    menuEntry(menu, QStringLiteral("Directions here"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("www.google.com"));
    EXPECT_EQ(opened[0].path(), QStringLiteral("/maps/dir/"));
    const QStringList destination
        = QUrlQuery(opened[0]).queryItemValue(QStringLiteral("destination")).split(u',');
    // Both parts are indexed below, so a link without exactly one comma in its destination has to
    // stop the test here.
    ASSERT_EQ(destination.size(), 2) << opened[0].toString().toStdString();
    // A billionth of a degree is about a tenth of a millimetre on the ground. The link must
    // therefore carry the position practically unrounded, latitude first.
    EXPECT_NEAR(destination[0].toDouble(), point.latitude, 1e-9);
    EXPECT_NEAR(destination[1].toDouble(), point.longitude, 1e-9);
    menu->close();

    // A menu left open while the tab is hidden closes, and a hidden map
    // opens none.
    screen->canvas().secondaryTapAt(centre, screen->mapToGlobal(centre.toPoint()));
    // The guarded pointer turns null if closing also deletes the menu, so the check below can
    // accept either a deleted menu or one that is merely hidden.
    QPointer<QMenu> left = screen->canvas().contextMenu();
    ASSERT_TRUE(left);
    screen->hide();
    ASSERT_TRUE(awaitCondition([&] { return !screen->state().active(); }));
    EXPECT_TRUE(!left || !left->isVisible());
    // The global point is arbitrary, since no menu should appear there. A null menu and an
    // invisible one both count as none.
    screen->canvas().secondaryTapAt(centre, QPoint(10, 10));
    EXPECT_TRUE(!screen->canvas().contextMenu() || !screen->canvas().contextMenu()->isVisible());
}

TEST_F(LiveMapScreenTest, aFollowedAssetsBannerStopsTheFollowingAndAHiddenSidebarComesBack)
{
    open();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    LiveMapScreenState &state = screen->state();
    // The asset is chosen for having a position, which the camera move below dereferences without
    // a further check. It is held as a copy, so later fleet updates do not change it under the
    // test.
    const LiveMapAsset asset = positionedAsset(*screen);
    // Outside the account favourites and all clients, the tooltip's second
    // line is the age of the last report alone.
    screen->canvas().moveCamera(
        {{asset.mapPosition()->latitude, asset.mapPosition()->longitude}, 18});
    // The marker has to be on the map before its tooltip is asked for by key.
    ASSERT_TRUE(awaitCondition([&] { return markerOf(*screen, asset.id()).has_value(); }));
    const QStringList tooltip = linesOf(screen->canvas().tooltipFor(u"asset-"_qs + asset.id()));
    ASSERT_EQ(tooltip.size(), 2);
    // The age comes from the same function the expectation names, taken against the current UTC
    // time. What is checked is the make-up of the line: nothing, such as a client's name, may
    // precede it.
    EXPECT_EQ(tooltip[1],
              u"Updated "_qs
                  + FleetFreshness::age(asset.lastUpdated(), QDateTime::currentDateTimeUtc()));

    state._select(asset);
    state._toggleFollow(asset);
    LiveMapMapChrome *chrome = screen->mapChrome();
    ASSERT_TRUE(awaitCondition([&] { return chrome->followBanner()->isVisible(); }));
    EXPECT_EQ(followBannerText(*screen), u"Following "_qs + asset.reference());
    // Panels and fits keep clear of it.
    EXPECT_TRUE(screen->geometry().inputs().fixedOverlayRects.contains(
        QRectF(chrome->followBanner()->geometry())));
    saveScreenshot(screen.data(), QStringLiteral("live-map-follow-banner"));
    chrome->followBanner()
        ->findChild<QAbstractButton *>(QStringLiteral("map-stop-following"))
        ->click();
    // The click is delivered synchronously, so the followed asset can be checked at once, while
    // the banner's disappearance is waited for.
    EXPECT_FALSE(state.followedId());
    ASSERT_TRUE(awaitCondition([&] { return !chrome->followBanner()->isVisible(); }));

    // Hiding the sidebar leaves a way back to it.
    state._closeDetails();
    // These two checks fix the starting point. Without them the button found later could have been
    // visible all along.
    ASSERT_TRUE(screen->geometry().sidebarVisible());
    EXPECT_FALSE(chrome->showSidebarButton()->isVisible());
    screen->toolbar()->_hideFleetSidebar();
    ASSERT_TRUE(awaitCondition([&] { return chrome->showSidebarButton()->isVisible(); }));
    // The button is looked up by type alone, so this takes the first one inside the chrome widget.
    chrome->showSidebarButton()->findChild<QAbstractButton *>()->click();
    EXPECT_FALSE(state.sidebarCollapsed());
    ASSERT_TRUE(awaitCondition([&] { return screen->fleetPanel()->isVisible(); }));
    EXPECT_FALSE(chrome->showSidebarButton()->isVisible());
}

TEST_F(LiveMapScreenTest, theAccountsFavouritesOfEveryClientNameTheClientInTheTooltip)
{
    MapViewPreferencesStore &store = keepViews();
    const AccountScope scope = accountScope(DemoPlatformFixture::kDemoAdminId);
    const QString theirs = fleet().assetsOf({DemoFleet::kSearchableClientId}).first();
    // The star is stored, and the write awaited, before the screen exists, so the screen can find
    // it when it first loads favourites.
    awaitTask(store.setFavourite(scope, theirs, DemoFleet::kSearchableClientId, true));
    *slot = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.viewStore = &store;
    // The screen must be verified as the same scope the star was saved under, since the store
    // keeps favourites by account scope.
    inputs.verifyAccount = [scope] { return verifiedAs(scope); };
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(awaitCondition([&] { return markerOf(*screen, theirs).has_value(); }, kFleetLimit));
    const QStringList tooltip = linesOf(screen->canvas().tooltipFor(u"asset-"_qs + theirs));
    ASSERT_EQ(tooltip.size(), 2);
    // Only the start is compared because the age after it depends on when the test runs. The
    // client's name comes before the age here, unlike in the tooltip of the manager's own fleet.
    EXPECT_TRUE(tooltip[1].startsWith(u"Southbank Civil · Updated "_qs))
        << tooltip[1].toStdString();
}

TEST_F(LiveMapToolsTest, distanceGroupingMeasuresFromTheDeviceAndSaysWhenItCannotFindIt)
{
    ASSERT_TRUE(ready());
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }, kLimit));
    auto *panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
    FleetSidebarList *list = panel->list();
    location = QVariantMap {{QStringLiteral("latitude"), -27.47},
                            {QStringLiteral("longitude"), 153.02},
                            {QStringLiteral("accuracy"), 12}};
    // The device's answer is set before the grouping changes, so it is ready when the list starts
    // to measure. Its accuracy of 12 returns in the refresh button's tooltip as ±12 m.
    panel->setAssetGrouping(MapAssetGrouping::distance);
    // The row is searched anew at each use because headings, regrouping and the error row shift
    // the indexes. It is -1 while no untagged asset is listed.
    const auto firstAssetRow = [&]() -> int {
        // A tagged asset's row tells its tags instead of its distance.
        for (int row = 0; row < list->rows().size(); ++row) {
            const FleetListRow &entry = list->rows().at(row);
            if (entry.kind == FleetListRow::Kind::asset
                && entry.asset->bluetoothBeacons().isEmpty())
                return row;
        }
        return -1;
    };
    ASSERT_TRUE(awaitCondition(
        [&] {
            const int row = firstAssetRow();
            return row >= 0 && list->rowText(row).metadataLine.contains(u" away · ");
        },
        kLimit))
        << list->rowText(firstAssetRow()).metadataLine.toStdString();
    auto *refresh = panel->header()->findChild<QAbstractButton *>(u"map-distance-refresh"_qs);
    ASSERT_TRUE(refresh && refresh->isVisible());
    EXPECT_TRUE(refresh->toolTip().contains(u"My location updated just now · accuracy ±12 m"))
        << refresh->toolTip().toStdString();
    saveScreenshot(navigator, u"live-map-distance-grouping"_qs);

    // The device cannot say where it is: the list says so first, with a
    // retry, and keeps measuring from where it was.
    location = QVariantMap {{QStringLiteral("latitude"), 91}, {QStringLiteral("longitude"), 10}};
    // The answer now has a latitude of 91, beyond the limit of 90, so it is no usable position
    // even though the device did reply.
    refresh->click();
    // Index 0 means the error stands above everything else in the list; an absent key gives a
    // negative index.
    ASSERT_TRUE(
        awaitCondition([&] { return list->rowOfKey(u"map-distance-error"_qs) == 0; }, kLimit));
    QWidget *error = list->findChild<QWidget *>(u"map-distance-error"_qs);
    ASSERT_TRUE(error);
    QStringList texts;
    for (QLabel *label : error->findChildren<QLabel *>())
        texts.append(label->text());
    // The whole list is compared, so an additional label in the error row, or another order, fails
    // as well.
    EXPECT_EQ(texts,
              (QStringList {LiveMapTools::kLocationFailed,
                            u"Distances still use your previous location."_qs}));
    EXPECT_TRUE(list->rowText(firstAssetRow()).metadataLine.contains(u" away · "));
    location
        = QVariantMap {{QStringLiteral("latitude"), -27.5}, {QStringLiteral("longitude"), 153.0}};
    error->findChild<QAbstractButton *>(u"map-distance-retry"_qs)->click();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Both numbers are exact in binary floating point, so they can be compared without a
            // tolerance. This reading has no accuracy, which shows that a position is accepted
            // without one.
            return tools().myLocation() == LatLng {-27.5, 153.0};
        },
        kLimit));
    EXPECT_LT(list->rowOfKey(u"map-distance-error"_qs), 0);
}

TEST_F(LiveMapScreenTest, anAssetControlViewWithoutAvailableAssetsSaysSoOnTheListAndTheMap)
{
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    // The view names a single asset id for which the test expects no available asset, so the set
    // is not empty but its result is.
    inputs.assetIds = QStringList {QStringLiteral("4242")};
    inputs.assetSetLabel = QStringLiteral("Gone");
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    const QString expected = QStringLiteral("No available assets from this Asset Control view.");
    FleetSidebarList *list = qobject_cast<FleetPanel *>(screen->fleetPanel())->list();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // The widget is looked up on every poll, since it may not exist until the load has
            // finished. Both lookups tolerate null until then.
            auto *empty = list->findChild<QWidget *>(QStringLiteral("map-empty-fleet"));
            QLabel *line = empty ? empty->findChild<QLabel *>() : nullptr;
            return line && line->text() == expected;
        },
        kFleetLimit));
    // The map's message has its own wait because it need not appear in the same moment as the
    // list's line.
    EXPECT_TRUE(awaitCondition([&] { return screen->shownMessage().contains(expected); }))
        << screen->shownMessage().toStdString();
    EXPECT_FALSE(
        screen->findChild<QWidget *>(QStringLiteral("map-dismiss-no-positions"))->isVisible())
        << "only assets without a position may be dismissed";
}
