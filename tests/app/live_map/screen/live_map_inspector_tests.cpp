/*
 * Drives the details of a selected asset on the live map: the recent movement menu with its trail,
 * the inspector's pages, and the sheet of a narrow window. A choice in the menu sets the trail's
 * window, the trail controller loads the segments from the demo platform, and the canvas draws
 * them, so the tests check all of these places. The demo endpoints serve as the other end: tests
 * read the recorded requests there and add failures or delays before they start a load. The last
 * test uses the menu button alone, without a platform.
 */
#include "app/asset_inspector/activity/native_asset_activity_panel.h"
#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/asset_inspector_pages.h"
#include "app/asset_inspector/insights/native_asset_insights_panel.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/asset_inspector/recent_movement_menu.h"

#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/live_map/screen/recent_trail_controller.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_keep_awake.h"
#include "app/prestart/prestart_tab.h"
#include "app/workspace/native_tabs_scope.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidgetAction>

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Given to the waits that depend on the demo platform or on the details panel following a
// selection.
constexpr auto kInspectorLimit = 15s;
// The route the trail is loaded from, and the key under which the demo endpoints keep its
// requests, counts, failures and delays.
const QString kTrips = QStringLiteral("/map-view/trips/");

// Ignores its arguments and points the map at the demo platform's own tiles.
TileUrlTemplate demoTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png"));
}

// Takes the session by value, because a coroutine keeps its parameters in its own frame; a
// reference could outlive what it refers to.
QCoro::Task<std::optional<QString>> inspectorReadSession(std::optional<QString> session)
{
    co_return session;
}

// Searches the menu's own actions by object name and does not look into submenus. Null when there
// is no match, so a test that uses the result directly relies on the item being there.
QAction *menuItem(QMenu *menu, const QString &name)
{
    for (QAction *action : menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// The text sits in a label inside the menu and not in an action. A missing label gives an empty
// string, so a comparison fails instead of crashing.
QString menuText(QMenu *menu, const QString &name)
{
    const auto *label = menu->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// Opens the button's menu and picks the item as a user would; false when
// the item is missing or cannot be chosen.
bool pick(RecentMovementMenu *button, const QString &name)
{
    // Opens the menu first, because openMenu() has nothing to give before that.
    button->showMenu();
    QMenu *menu = button->openMenu();
    QAction *item = menu ? menuItem(menu, name) : nullptr;
    // Qt ignores trigger() on a disabled item, so without this check the function would report a
    // choice that was never made.
    if (!item || !item->isEnabled())
        return false;
    menu->hide();
    item->trigger();
    return true;
}

// A live map screen on the demo platform, signed in as the demo manager.
class LiveMapInspectorTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        demo().state().feature<DemoFleet>().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid());
        // Copied into the lambda below, so the API keeps answering with this session for the whole
        // test.
        const QString session = demo().signIn().key;
        api = new LiveMapApi(demo().origin(), [session] { return inspectorReadSession(session); });
        // No view store is given, unlike in the favourites tests; these tests work on the screen's
        // own state.
        LiveMapScreenInputs inputs;
        inputs.api = api;
        LiveMapScreenOptions options;
        options.basemap = &demoTiles;
        options.tileCacheParent = cacheDir.path();
        // The screen gets a plain pointer to a member of the fixture. It stays valid because
        // TearDown deletes the screen before the members go.
        options.keepAwake = &keepAwake;
        screen = new LiveMapScreen(std::move(inputs), std::move(options));
        screen->resize(1280, 800);
        screen->show();
    }

    void TearDown() override
    {
        // The screen goes before the API it was given. Both are deleted by hand, since a QPointer
        // owns nothing.
        delete screen.data();
        delete api.data();
    }

    // One object for all map routes of the demo platform, so a failure or delay set here affects
    // the requests made after it.
    static DemoMapEndpoints &endpoints() { return demo().state().feature<DemoMapEndpoints>(); }

    // Opens the details of the first asset with a tracker position.
    LiveMapAsset selectPositioned()
    {
        const bool loaded = awaitCondition(
            [&] { return screen->state().active() && !screen->state().visibleAssets().isEmpty(); },
            kInspectorLimit);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(loaded);
        LiveMapAsset chosen = screen->state().visibleAssets().first();
        for (const LiveMapAsset &asset : screen->state().visibleAssets()) {
            // An asset known only by Bluetooth has no movement menu, so it would be of no use to
            // the trail tests. If no asset fits, the first one in the list stays chosen.
            if (asset.hasPosition() && !asset.bluetoothOnly()) {
                chosen = asset;
                break;
            }
        }
        screen->state()._select(chosen);
        // Waits for the asset's id as well as for the panel, which may be visible already with the
        // details of another asset.
        EXPECT_TRUE(awaitCondition(
            [&] {
                return screen->detailsPanel()->isVisible()
                    && screen->detailsPanel()->assetId() == chosen.id();
            },
            kInspectorLimit));
        return chosen;
    }

    QTemporaryDir cacheDir;
    UiEngine engine;
    MapKeepAwake keepAwake;
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
};

} // namespace

// Takes one trail through its whole life: off, loaded, failed on reload, retried and off again.
// The request count taken before the failure is used again after the retry, so the order of the
// steps matters.
TEST_F(LiveMapInspectorTest, theTrailMenuLoadsRefreshesAndRetriesAFailedReload)
{
    const LiveMapAsset asset = selectPositioned();
    RecentTrailController &trail = screen->trail();
    RecentMovementMenu *button = screen->detailsPanel()->movementMenu();
    ASSERT_TRUE(button->isVisible());
    // A window of 0 minutes means the trail is off.
    EXPECT_EQ(button->inputs().minutes, 0);
    // Off: nothing to refresh.
    button->showMenu();
    ASSERT_TRUE(button->openMenu());
    EXPECT_FALSE(
        menuItem(button->openMenu(), QStringLiteral("recent-movement-refresh"))->isEnabled());
    EXPECT_EQ(menuText(button->openMenu(), QStringLiteral("recent-movement-status")),
              QStringLiteral("Choose a time window to show recent movement."));
    button->openMenu()->hide();

    ASSERT_TRUE(pick(button, QStringLiteral("recent-movement-option-15")));
    // Both parts are needed: not loading is also true of a trail that is off or has failed.
    ASSERT_TRUE(awaitCondition([&] { return !trail.loading() && !trail.segments().isEmpty(); },
                               kInspectorLimit))
        << trail.error().value_or(QString()).toStdString();
    EXPECT_TRUE(screen->canvas().overlayLayers().drawn().trail);
    EXPECT_EQ(button->inputs().badgeText(), QStringLiteral("15m"));
    // The last 15 minutes of this asset, in its client. The inspector asks
    // the same route for its day of activity, so the trail's request is one
    // of the recent ones, not always the last.
    const auto isTrailRequest = [&](const DemoRequest &asked) {
        // A missing or unreadable time gives an invalid QDateTime, for which secsTo() returns 0.
        // The window check then compares 0 with 900 seconds and fails, so such a request cannot
        // match.
        const auto time = [&](const char *key) {
            return QDateTime::fromString(
                asked.queryValue(QString::fromLatin1(key)).value_or(QString()), Qt::ISODateWithMs);
        };
        const QDateTime start = time("start_date_time");
        const QDateTime end = time("end_date_time");
        // The window is 15 * 60 = 900 seconds and may be off by one second, so 899 to 901 pass.
        // Its end must lie within a minute of now, which rules out the inspector's request for a
        // past period.
        return asked.queryValue(QStringLiteral("asset_id")) == asset.id()
            && qAbs(start.secsTo(end) - 15 * 60) <= 1
            && qAbs(end.secsTo(QDateTime::currentDateTimeUtc())) < 60;
    };
    const QList<DemoRequest> asked = endpoints().recentRequests.value(kTrips);
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), isTrailRequest));
    // The window travels with the view.
    const std::optional<MapViewPreferences> view = screen->state().hooks().captureView();
    // The captured view must carry the window, because applying a saved view is meant to bring it
    // back.
    ASSERT_TRUE(view);
    EXPECT_EQ(view->fields().trailMinutes, 15);

    // A reload starts from no trail, so that a line never outlives the load
    // that drew it; one that fails offers a retry.
    const int asks = endpoints().requestCounts.value(kTrips);
    // Set before the refresh, so that the reload is the request that gets the status 500.
    endpoints().failures.insert(kTrips, 500);
    ASSERT_TRUE(pick(button, QStringLiteral("recent-movement-refresh")));
    // Checked without waiting: the old trail has to be gone as soon as the reload is asked for,
    // while the answer is still on its way.
    EXPECT_TRUE(trail.segments().isEmpty());
    EXPECT_FALSE(screen->canvas().overlayLayers().drawn().trail);
    ASSERT_TRUE(awaitCondition([&] { return trail.error().has_value(); }, kInspectorLimit));
    // A failure has to end the loading as well, or the menu would stay busy and offer no retry.
    EXPECT_FALSE(trail.loading());
    EXPECT_TRUE(trail.segments().isEmpty());
    EXPECT_TRUE(button->inputs().failed());
    button->showMenu();
    // Refresh and retry are the same item with another text, so the test picks it by the same name
    // both times.
    EXPECT_EQ(menuItem(button->openMenu(), QStringLiteral("recent-movement-refresh"))->text(),
              QStringLiteral("Retry recent movement"));
    EXPECT_EQ(menuText(button->openMenu(), QStringLiteral("recent-movement-status")),
              QStringLiteral("Could not load recent movement. Try again."));
    button->openMenu()->hide();

    // The retry loads again and clears the failure.
    endpoints().failures.clear();
    // The same item as before, which now works as the retry.
    ASSERT_TRUE(pick(button, QStringLiteral("recent-movement-refresh")));
    ASSERT_TRUE(awaitCondition(
        [&] { return !trail.loading() && !trail.error() && !trail.segments().isEmpty(); },
        kInspectorLimit));
    // More than before, without an exact number, because the inspector asks the same route and
    // adds to the count.
    EXPECT_GT(endpoints().requestCounts.value(kTrips), asks);

    // Off clears the trail.
    ASSERT_TRUE(pick(button, QStringLiteral("recent-movement-option-0")));
    // The segments, the drawn layer and the menu's own minutes are checked apart, because the
    // trail can be cleared in one place and linger in another.
    ASSERT_TRUE(awaitCondition([&] { return trail.segments().isEmpty(); }, kInspectorLimit));
    EXPECT_FALSE(screen->canvas().overlayLayers().drawn().trail);
    EXPECT_EQ(button->inputs().minutes, 0);
}

// Selects a second asset while the trail of the first is still loading, and then tells by position
// whose trail was drawn.
TEST_F(LiveMapInspectorTest, aTrailThatArrivesAfterAnotherAssetWasSelectedIsNotDrawn)
{
    const LiveMapAsset first = selectPositioned();
    RecentTrailController &trail = screen->trail();
    // Holds the answers back for 600 ms, so that the first request is still open when the
    // selection changes.
    endpoints().delays.insert(kTrips, 600ms);
    ASSERT_TRUE(
        pick(screen->detailsPanel()->movementMenu(), QStringLiteral("recent-movement-option-30")));
    // If the load had already ended, the rest would not test a late answer.
    ASSERT_TRUE(trail.loading());
    std::optional<LiveMapAsset> second;
    for (const LiveMapAsset &asset : screen->state().visibleAssets()) {
        // The second asset must have a tracker position too: it needs a trail of its own, and the
        // distance below reads its coordinates.
        if (asset.id() != first.id() && asset.hasPosition() && !asset.bluetoothOnly()) {
            second = asset;
            break;
        }
    }
    ASSERT_TRUE(second);
    screen->state()._select(*second);
    // Nothing is picked in the menu again: the window of 30 minutes stays on and the new selection
    // loads with it.
    ASSERT_TRUE(awaitCondition([&] { return !trail.loading() && !trail.segments().isEmpty(); },
                               kInspectorLimit));
    // Both requests are in flight at once, so either may reach the platform
    // last. The demo trail ends near the asset's position (its last placed
    // report may be minutes old, by the time of day), and the two assets are
    // in different cities: the drawn trail is the second asset's.
    const LatLng point = trail.segments().last().last();
    // Measured in degrees, not in metres, which is enough to tell two cities apart. The
    // coordinates are read without a check, so both assets must have them.
    const auto distanceTo = [&](const LiveMapAsset &asset) {
        return std::hypot(point.latitude - *asset.latitude(), point.longitude - *asset.longitude());
    };
    // A difference of 0.05 degrees of latitude is about 5.5 km, which leaves room for the distance
    // driven since the last report.
    EXPECT_LT(distanceTo(*second), 0.05);
    EXPECT_LT(distanceTo(*second), distanceTo(first));
}

// A view brings its trail window and leaves no asset selected: the trail of
// the asset selected before goes with it.
TEST_F(LiveMapInspectorTest, applyingAViewTakesItsTrailWindowAndDropsTheOldTrail)
{
    // A trail of 15 minutes is drawn first, so that there is something to drop when the view is
    // applied.
    selectPositioned();
    RecentTrailController &trail = screen->trail();
    ASSERT_TRUE(
        pick(screen->detailsPanel()->movementMenu(), QStringLiteral("recent-movement-option-15")));
    ASSERT_TRUE(awaitCondition([&] { return !trail.loading() && !trail.segments().isEmpty(); },
                               kInspectorLimit));
    const std::optional<MapViewPreferences> current = screen->state().hooks().captureView();
    ASSERT_TRUE(current);
    // Starts from the captured view and changes the window alone, from 15 to 30, so that no other
    // difference can explain the result.
    MapViewPreferences::Fields fields = current->fields();
    fields.trailMinutes = 30;
    // An empty result means that the view was applied without an error.
    EXPECT_EQ(awaitTask(screen->state()._applyView(MapViewPreferences(fields))), std::nullopt);
    EXPECT_EQ(trail.minutes(), 30);
    EXPECT_FALSE(screen->state().selectedAsset());
    EXPECT_TRUE(trail.segments().isEmpty());
    // The window is on, but without a selected asset there is nothing to load, so no request may
    // be running.
    EXPECT_FALSE(trail.loading());
    EXPECT_FALSE(screen->canvas().overlayLayers().drawn().trail);
}

// Walks through the inspector's pages in the order a user would, because pages are built on their
// first visit: what has been visited by then decides which page widgets exist.
TEST_F(LiveMapInspectorTest, theInspectorShowsTheAssetsPagesUnderItsHeader)
{
    selectPositioned();
    ASSERT_TRUE(
        pick(screen->detailsPanel()->movementMenu(), QStringLiteral("recent-movement-option-60")));
    // The trail is waited for first, so that no load is still changing the details while the pages
    // are checked and pictured.
    ASSERT_TRUE(awaitCondition(
        [&] { return !screen->trail().loading() && !screen->trail().segments().isEmpty(); },
        kInspectorLimit));
    MapAssetDetailsPanel *details = screen->detailsPanel();
    NativeAssetInspector *inspector = details->inspector();
    ASSERT_TRUE(inspector->isVisible());
    EXPECT_TRUE(inspector->tabs().contains(NativeAssetInspectorTab::overview));
    EXPECT_TRUE(inspector->tabs().contains(NativeAssetInspectorTab::activity));
    // The tabs depend on the asset, so the test names those it needs and the place of the last
    // one, not the whole list.
    EXPECT_EQ(inspector->tabs().last(), NativeAssetInspectorTab::insights);
    EXPECT_EQ(inspector->currentTab(), NativeAssetInspectorTab::overview);
    EXPECT_TRUE(details->findChild<QWidget *>(QStringLiteral("live-gauges"))->isVisible());
    saveScreenshot(screen, QStringLiteral("inspector-overview"));

    inspector->tabButton(NativeAssetInspectorTab::activity)->click();
    EXPECT_EQ(inspector->currentTab(), NativeAssetInspectorTab::activity);
    // The activity page is built on this first visit, for this asset, and
    // is the only active page.
    auto *activity = details->findChild<NativeAssetActivityPanel *>();
    ASSERT_TRUE(activity);
    EXPECT_TRUE(activity->isVisible());
    EXPECT_TRUE(inspector->pageState(NativeAssetInspectorTab::activity)->active());
    EXPECT_FALSE(inspector->pageState(NativeAssetInspectorTab::overview)->active());
    EXPECT_FALSE(details->findChild<NativeAssetInsightsPanel *>()) << "not visited yet";
    // A recorded pre-start opens through the workspace's pre-start tabs.
    QList<NativePrestartTabRequest> prestarts;
    // Stands in for the workspace: it records the requests and returns true as if a tab had
    // opened.
    attachScope(screen,
                new NativePrestartTabsScope(
                    {.open = nativeScopeAction<bool(const NativePrestartTabRequest &)>(
                         [&](const NativePrestartTabRequest &request) {
                             prestarts.append(request);
                             return true;
                         })}));
    // The signal carries only the id of the pre-start. The asset's id in the recorded request has
    // to be added on the way, from the asset that is selected.
    Q_EMIT activity->openPrestartRequested(QStringLiteral("4321"));
    ASSERT_EQ(prestarts.size(), 1);
    EXPECT_EQ(prestarts[0].prestartId(), QStringLiteral("4321"));
    EXPECT_EQ(prestarts[0].assetId(), screen->state().selectedAsset()->id());
    saveScreenshot(screen, QStringLiteral("inspector-activity"));
    details->setDark(true);
    saveScreenshot(screen, QStringLiteral("inspector-activity-dark"));
    inspector->tabButton(NativeAssetInspectorTab::overview)->click();
    // Laid out again before the picture.
    // The pending layouts run before the picture.
    awaitCondition([] { return false; }, std::chrono::milliseconds(300));
    saveScreenshot(screen, QStringLiteral("inspector-overview-dark"));
    details->setDark(false);
    details->movementMenu()->showMenu();
    // The menu is a window of its own, so it is pictured by itself, and while it is still open.
    saveScreenshot(details->movementMenu()->openMenu(), QStringLiteral("recent-movement-menu"));
    details->movementMenu()->openMenu()->hide();

    // Another asset starts on its overview again.
    screen->state()._adjacentAsset(1);
    ASSERT_TRUE(
        awaitCondition([&] { return inspector->currentTab() == NativeAssetInspectorTab::overview; },
                       kInspectorLimit));
}

// Such an asset has no tracker behind it, so the parts that show tracker data must be hidden and
// the Bluetooth ones offered instead.
TEST_F(LiveMapInspectorTest, anAssetTrackedOnlyByBluetoothHasNoTrailMenuOrGauges)
{
    ASSERT_TRUE(awaitCondition(
        [&] { return screen->state().active() && !screen->state().visibleAssets().isEmpty(); },
        kInspectorLimit));
    std::optional<LiveMapAsset> tagOnly;
    for (const LiveMapAsset &asset : screen->state().visibleAssets()) {
        if (asset.bluetoothOnly()) {
            tagOnly = asset;
            break;
        }
    }
    // Without such an asset the test could not check anything, so it fails here and does not pass
    // silently.
    ASSERT_TRUE(tagOnly) << "the demo fleet has assets tracked only by their tags";
    screen->state()._select(*tagOnly);
    MapAssetDetailsPanel *details = screen->detailsPanel();
    ASSERT_TRUE(
        awaitCondition([&] { return details->assetId() == tagOnly->id(); }, kInspectorLimit));
    // isVisibleTo() asks whether the menu would show if the panel did. isVisible() would also be
    // false when the panel itself is not on the screen yet, and the check would then pass for the
    // wrong reason.
    EXPECT_FALSE(details->movementMenu()->isVisibleTo(details));
    EXPECT_FALSE(
        details->findChild<QWidget *>(QStringLiteral("live-gauges"))->isVisibleTo(details));
    EXPECT_TRUE(details->findChild<QPushButton *>(QStringLiteral("asset-bluetooth-history")));
    EXPECT_TRUE(details->inspector()->tabs().contains(NativeAssetInspectorTab::bluetooth));
}

TEST_F(LiveMapInspectorTest, theSheetsExpandControlDrawsTheDetailsUpAndBackDown)
{
    // Makes the window narrow before the selection, so that the details open as a sheet and not in
    // the layout of the fixture's 1280 pixels.
    screen->resize(600, 900);
    selectPositioned();
    auto *expand = screen->detailsPanel()->findChild<QPushButton *>(
        QStringLiteral("map-expand-asset-sheet"));
    ASSERT_TRUE(expand);
    ASSERT_TRUE(awaitCondition([&] { return expand->isVisible(); }, kInspectorLimit));
    EXPECT_EQ(expand->text(), QStringLiteral("Expand details"));
    expand->click();
    // The sheet does not reach its new height at once, so the test waits for the extent to pass
    // 0.7.
    ASSERT_TRUE(
        awaitCondition([&] { return screen->state().sheetExtent() > 0.7; }, kInspectorLimit));
    // Waited for separately, because the text can change later than the extent passes its mark.
    ASSERT_TRUE(awaitCondition([&] { return expand->text() == QStringLiteral("Show more map"); },
                               kInspectorLimit));
    saveScreenshot(screen, QStringLiteral("inspector-sheet-expanded"));
    expand->click();
    // The sheet must come back to its starting extent of 0.54, give or take 0.02: 0.55 passes and
    // 0.57 does not.
    ASSERT_TRUE(awaitCondition([&] { return qAbs(screen->state().sheetExtent() - 0.54) < 0.02; },
                               kInspectorLimit));
    EXPECT_EQ(expand->text(), QStringLiteral("Expand details"));
}

TEST(RecentMovementMenuTest, aMenuOpenedBeforeTheButtonWasDisabledClosesAndItsChoiceIsIgnored)
{
    RecentMovementMenu button;
    RecentMovementMenuInputs inputs;
    inputs.minutes = 15;
    button.setInputs(inputs);
    button.show();
    QSignalSpy chosen(&button, &RecentMovementMenu::minutesChosen);
    button.showMenu();
    // A QPointer, because the menu may be deleted when it closes; the pointer then turns null and
    // can still be tested.
    const QPointer<QMenu> menu = button.openMenu();
    ASSERT_TRUE(menu);
    // The window that is on is the one marked in the menu.
    EXPECT_TRUE(menuItem(menu, QStringLiteral("recent-movement-option-15"))->isChecked());

    inputs.enabled = false;
    button.setInputs(inputs);
    EXPECT_FALSE(button.isEnabled());
    // Triggered right after the button was disabled, with no wait between, so the item is still
    // there to be chosen. The button itself has to refuse the choice.
    menuItem(menu, QStringLiteral("recent-movement-option-30"))->trigger();
    EXPECT_EQ(chosen.count(), 0);
    // The menu may be hidden or deleted; either counts as closed.
    EXPECT_TRUE(awaitCondition([&] { return !menu || !menu->isVisible(); }));

    // Choosing the window already on still reports it.
    inputs.enabled = true;
    button.setInputs(inputs);
    ASSERT_TRUE(pick(&button, QStringLiteral("recent-movement-option-15")));
    // The spy was not cleared, so exactly one signal also shows that the refused choice of 30 did
    // not arrive late.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 15);
}
