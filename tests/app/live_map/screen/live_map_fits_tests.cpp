// The fleet panel's filters and multi-selection as they move the map: fits
// that frame what the filters show, the selection's buttons, and taps on
// markers in selection mode.
#include "app/fleet_panel/fleet_selection_bar.h"
#include "app/live_map/view/map_camera_fit.h"
#include "app/native_hub/native_hub_action.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"

#include <QTest>

using namespace live_map_screen_fixture;

namespace {

// The result is not checked for null, so the screen's panel must be a FleetPanel. The reference is
// good for as long as the screen lives.
FleetPanel &panelOf(LiveMapScreen &screen)
{
    return *qobject_cast<FleetPanel *>(screen.fleetPanel());
}

// A status some positioned assets have and others do not, whose assets
// alone frame another camera than the whole fleet.
std::optional<LiveMapStatus> narrowingStatus(LiveMapScreen &screen)
{
    // Works out the camera for the whole fleet, then for the assets of one status after another,
    // and gives the first status whose camera differs. Without such a status, a fit that ignored
    // the filter would look the same as one that obeyed it.
    const QList<LiveMapAsset> &assets = screen.state().data().assets();
    // The same map size and padding the tests use for their expected camera, so that both
    // calculations agree.
    const MapCameraFit fit(QSizeF(screen.map()->size()), screen.geometry().cameraPadding());
    const std::optional<MapCamera> whole = fit.fitAll(assets);
    // One time for all statuses, so that an asset cannot change its status halfway through the
    // search.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (LiveMapStatus status : allLiveMapStatuses()) {
        QList<LiveMapAsset> some;
        for (const LiveMapAsset &asset : assets) {
            if (asset.hasMapPosition() && mapAssetMatchesStatuses(asset, {status}, now))
                some.append(asset);
        }
        const std::optional<MapCamera> narrowed = fit.fitAll(some);
        // Either fit can give no camera, so both must exist before they are compared.
        if (narrowed && whole && !sameCamera(*narrowed, *whole))
            return status;
    }
    return std::nullopt;
}

// Finds a button by its object name, at any depth below the root. Null when there is none, so
// callers that use the result directly rely on the name being there.
QAbstractButton *button(QWidget *root, const QString &key)
{
    return root->findChild<QAbstractButton *>(key);
}

} // namespace

// Goes through three steps: a filter set on a hidden screen is refused, one set on a visible
// screen moves the camera, and "Fit all" brings that camera back after the map was moved.
TEST_F(LiveMapScreenTest, fitAllAfterAStatusFilterFramesOnlyTheShownMarkers)
{
    open();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    FleetPanel &panel = panelOf(*screen);
    LiveMapScreenState &state = screen->state();
    const std::optional<LiveMapStatus> status = narrowingStatus(*screen);
    ASSERT_TRUE(status) << "the demo fleet mixes statuses across the map";

    // Hidden, the screen takes no filter.
    screen->hide();
    // The state learns of the hiding a little later, so the filter is tried only once the state is
    // inactive.
    ASSERT_TRUE(awaitCondition([&] { return !state.active(); }));
    panel.setStatusFilters({*status});
    // Refused and not put off: the filter has to be set again below, after the screen is shown.
    EXPECT_TRUE(panel.statusFilters().isEmpty());
    screen->show();
    ASSERT_TRUE(awaitCondition([&] { return state.active(); }));

    panel.setStatusFilters({*status});
    ASSERT_EQ(panel.statusFilters(), QList<LiveMapStatus> {*status});
    const QList<LiveMapAsset> shown = panel.mapAssets(state.shownAssets());
    // Strictly fewer, or the checks below could pass with a filter that removed nothing.
    ASSERT_LT(shown.size(), state.shownAssets().size());
    // The filter's own fit after the frame, and "Fit all" after the user
    // moved away, both frame the shown assets alone.
    const MapCameraFit fit(QSizeF(screen->map()->size()), screen->geometry().cameraPadding());
    // Worked out here from the shown assets and not read from the map. It holds only while the map
    // keeps its size.
    const MapCamera expected = *fit.fitAll(shown);
    ASSERT_TRUE(awaitCondition([&] { return sameCamera(screen->map()->camera(), expected); }));
    // Far from the expected camera, so that the wait after the click cannot pass on the position
    // the filter left behind.
    screen->canvas().moveCamera({{-40, 120}, 3});
    QAbstractButton *fitAll = button(screen.data(), QStringLiteral("map-fit-all"));
    ASSERT_TRUE(fitAll && fitAll->isVisible());
    fitAll->click();
    EXPECT_TRUE(awaitCondition([&] { return sameCamera(screen->map()->camera(), expected); }));
    // Equal cameras could still be wrong together, so the positions are also checked against the
    // map's own rectangle. Assets without a position are skipped.
    for (const LiveMapAsset &asset : shown) {
        if (const std::optional<MapPosition> &at = asset.mapPosition()) {
            EXPECT_TRUE(screen->map()->rect().contains(
                onMap(*screen, at->latitude, at->longitude).toPoint()))
                << asset.id().toStdString();
        }
    }
    // The markers are the filter's too.
    EXPECT_EQ(shownAssets(*screen), int(std::count_if(shown.cbegin(), shown.cend(), [](auto &a) {
                  return a.hasPosition();
              })));
}

// Follows one selection from the first tap to "Select all". The steps build on each other: the
// second tap empties the selection only because the first one filled it.
TEST_F(LiveMapScreenTest, inSelectionModeAMarkerTapSelectsItsAssetAndTheSelectionsButtonsAct)
{
    open();
    const int fleetSize = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    ASSERT_TRUE(fleetShown(*screen, fleetSize));
    FleetPanel &panel = panelOf(*screen);
    // What the selection counts as shown is the list, which follows the
    // map's first frame with markers.
    ASSERT_TRUE(awaitCondition([&] { return !panel.list()->rows().isEmpty(); }));
    LiveMapScreenState &state = screen->state();
    // Close in, where the demo's assets stand alone.
    const LiveMapAsset asset = positionedAsset(*screen);
    const MapPosition at = *asset.mapPosition();
    screen->canvas().moveCamera({{at.latitude, at.longitude}, 18});
    // The tap below needs the asset to have a marker at the new camera, so the test waits for it
    // first.
    ASSERT_TRUE(awaitCondition([&] { return markerOf(*screen, asset.id()).has_value(); }));

    button(screen.data(), QStringLiteral("map-select-assets"))->click();
    ASSERT_TRUE(panel.multiSelection().selectionMode());
    // The position is turned into a point on the widget only now, after the camera has moved; a
    // point worked out earlier would miss the marker.
    QTest::mouseClick(screen->map(), Qt::LeftButton, {},
                      onMap(*screen, at.latitude, at.longitude).toPoint());
    EXPECT_TRUE(panel.multiSelection().contains(asset.id()));
    EXPECT_FALSE(state.selectedId()) << "a tap in selection mode opens no details";
    // Clusters are passed over, so an asset inside one counts as not highlighted. The close zoom
    // keeps this one on a marker of its own.
    const auto highlighted = [&] {
        for (const FleetMarker &marker : screen->canvas().markers()) {
            if (!marker.isCluster() && marker.first().id() == asset.id())
                return marker.highlighted;
        }
        return false;
    };
    EXPECT_TRUE(highlighted());
    FleetSelectionBar *bar = panel.header()->selectionBar();
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("map-selection-summary"))->text(),
              QStringLiteral("1 selected"));
    // The sidebar's "Select" button ends select mode: the bar has no second
    // "Done".
    EXPECT_TRUE(button(bar, QStringLiteral("map-selection-done"))->isHidden());

    // Following, then "Show only selected" with another asset's details
    // open: the following stops and those details close.
    const LiveMapAsset other = positionedAsset(*screen, 1);
    // Selected through the state and not by a tap, which in selection mode would add the asset to
    // the selection instead.
    state._select(other);
    state._toggleFollow(other);
    // Makes sure something is being followed, or the check that the following stopped would prove
    // nothing.
    ASSERT_EQ(state.followedId(), std::optional<QString>(other.id()));
    QAbstractButton *onlySelected = button(bar, QStringLiteral("map-show-only-selected"));
    ASSERT_TRUE(onlySelected->isEnabled());
    onlySelected->click();
    EXPECT_TRUE(panel.multiSelection().selectedOnly());
    EXPECT_FALSE(state.followedId());
    EXPECT_FALSE(state.selectedId());
    // The asset whose details were open is gone as well, because it was never part of the
    // selection.
    EXPECT_EQ(idsOf(panel.mapAssets(state.shownAssets())), QStringList {asset.id()});

    // A second tap takes it out again, which ends showing only the
    // selection; "Select all" takes every visible asset.
    QTest::mouseClick(screen->map(), Qt::LeftButton, {},
                      onMap(*screen, at.latitude, at.longitude).toPoint());
    EXPECT_TRUE(panel.multiSelection().isEmpty());
    EXPECT_FALSE(panel.multiSelection().selectedOnly());
    EXPECT_FALSE(highlighted());
    // These three act on selected assets, so an empty selection turns them off.
    for (const char *key : {"map-fit-selected", "map-show-only-selected", "map-clear-selection"})
        EXPECT_FALSE(button(bar, QString::fromLatin1(key))->isEnabled()) << key;
    // "Select all" takes what is visible, so the list must first grow back from one asset to the
    // whole fleet.
    ASSERT_TRUE(awaitCondition([&] { return panel.visibleAssets().size() == fleetSize; }));
    button(bar, QStringLiteral("map-select-all-assets"))->click();
    EXPECT_EQ(panel.multiSelection().selectedAssetIds().size(), fleetSize);
    // With everything selected there is nothing left to add, so the button turns itself off.
    EXPECT_FALSE(button(bar, QStringLiteral("map-select-all-assets"))->isEnabled());
    saveScreenshot(screen.data(), QStringLiteral("live-map-selection-mode"));
}

// Builds the screen by hand because it needs its own openSearchAction, which records the calls
// instead of opening a tab.
TEST_F(LiveMapScreenTest, aSearchHitsHistoryGoesThroughTheWorkspacesOpenerWhileTheMapShows)
{
    // Keeps the calls in order, each as the action and its label.
    QList<std::pair<NativeHubAction, QString>> asked;
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
    LiveMapScreenInputs inputs;
    inputs.api = api;
    inputs.openSearchAction = [&](const NativeHubAction &action, const QString &label) {
        asked.append({action, label});
    };
    screen = new LiveMapScreen(std::move(inputs), options());
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(awaitCondition([&] { return screen->state().active(); }));
    FleetPanel &panel = panelOf(*screen);
    const NativeHubAction history = NativeHubAction::fromJson(
        QJsonObject {{"kind", "history"}, {"asset_id", "901"}, {"client_id", "12"}});
    const NativeHubAction web
        = NativeHubAction::fromJson(QJsonObject {{"kind", "web"}, {"path", "/apps/"}});
    // Sent before the history action, so that a web action let through by mistake would make two
    // entries and take the first place.
    Q_EMIT panel.searchActionChosen(web, QStringLiteral("Assets"));
    Q_EMIT panel.searchActionChosen(history, QStringLiteral("Tipper 9"));
    ASSERT_EQ(asked.size(), 1) << "only history and pre-start leave the map";
    // The opener must get the action and the label unchanged.
    EXPECT_EQ(asked[0].first, history);
    EXPECT_EQ(asked[0].second, QStringLiteral("Tipper 9"));
    screen->hide();
    ASSERT_TRUE(awaitCondition([&] { return !screen->state().active(); }));
    Q_EMIT panel.searchActionChosen(history, QStringLiteral("Tipper 9"));
    // The list was not emptied, so a count that stays at 1 means the last signal was dropped.
    EXPECT_EQ(asked.size(), 1) << "a hidden map opens nothing";
}
