/*
 * Drives a whole live map screen on the demo platform and follows the Bluetooth tab's effects
 * across the inspector, the map's pins and banner, and the fleet list. SetUp opens a screen of the
 * full fleet; a test may call open() again for a smaller set, which replaces both screen and api.
 * openTab() then selects an asset and returns its Bluetooth page. Data, tabs and frames arrive
 * over time, so the tests wait for a state before they read it.
 */
#include "app/asset_inspector/asset_bluetooth_page.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/bluetooth_tags/asset_beacon_details.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/screen/live_map_bluetooth.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_details_panel.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_keep_awake.h"
#include "app/widgets/cv_theme.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kLimit = 15s;

// Ignores both arguments, so whatever basemap is chosen, the tiles come from the demo platform.
TileUrlTemplate demoTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + u"/tiles/standard/{z}/{x}/{y}.png"_s);
}

// Takes the session by value, so the coroutine keeps its own copy. Were the capturing lambda in
// open() itself a coroutine, its captures could be gone when it resumes.
QCoro::Task<std::optional<QString>> readSession(std::optional<QString> session)
{
    co_return session;
}

// A live map screen of the demo manager in a window of its own theme.
class BluetoothTabTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        demo().state().feature<DemoFleet>().setPushInterval(0ms);
        ASSERT_TRUE(cacheDir.isValid());
        // Attached before the first screen is made inside the window. The tests switch to dark
        // through this pointer.
        theme = CVThemeScope::attach(&window, CVThemeScopeData {});
        window.resize(1280, 800);
        window.show();
        open({});
    }

    // A screen of the whole fleet, or of the asset set `assetIds`.
    void open(std::optional<QStringList> assetIds)
    {
        // The screen goes first because it works with the api's plain pointer. On the first call
        // both pointers are null and the deletes do nothing.
        delete screen.data();
        delete api.data();
        const QString session = demo().signIn().key;
        api = new LiveMapApi(demo().origin(), [session] { return readSession(session); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        inputs.assetIds = std::move(assetIds);
        LiveMapScreenOptions options;
        options.basemap = &demoTiles;
        options.tileCacheParent = cacheDir.path();
        options.keepAwake = &keepAwake;
        screen = new LiveMapScreen(std::move(inputs), std::move(options), &window);
        screen->setGeometry(0, 0, 1280, 800);
        screen->show();
        // At least one visible asset is required, so open() cannot succeed with a set that matches
        // nothing. The state is streamed out to show which part was not reached.
        ASSERT_TRUE(awaitCondition(
            [&] { return screen->state().active() && !screen->state().visibleAssets().isEmpty(); },
            kLimit))
            << screen->state().active() << " " << screen->state().visibleAssets().size() << " "
            << screen->state().data().loading() << " "
            << screen->state().data().errorMessage().value_or(QString()).toStdString();
    }

    void TearDown() override
    {
        // Same order as in open(). The api has no parent that would delete it, and the screen has
        // to go before the members it points to, such as keepAwake.
        delete screen.data();
        delete api.data();
    }

    // Selects the asset and opens its Bluetooth tab.
    AssetBluetoothPage *openTab(const QString &assetId)
    {
        // The asset must already be loaded, as the result is dereferenced unchecked; open() has
        // waited for the first assets.
        screen->state()._select(*screen->state().data().assetById(assetId));
        NativeAssetInspector *inspector = screen->detailsPanel()->inspector();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns a page.
        EXPECT_TRUE(awaitCondition(
            [&] { return inspector->tabs().contains(NativeAssetInspectorTab::bluetooth); },
            kLimit));
        inspector->setCurrentTab(NativeAssetInspectorTab::bluetooth);
        // Gives null if the tab holds another kind of page, which is why callers assert the result
        // first.
        return qobject_cast<AssetBluetoothPage *>(
            inspector->page(NativeAssetInspectorTab::bluetooth));
    }

    QTemporaryDir cacheDir;
    UiEngine engine;
    MapKeepAwake keepAwake;
    // Declared after the cache folder, the engine and keepAwake, so it is destroyed before them.
    QWidget window;
    CVThemeScope *theme = nullptr;
    // These turn null when their object is deleted, so open() and TearDown can delete them without
    // keeping track.
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
};

} // namespace

TEST_F(BluetoothTabTest, aTagsVisitsShowAsNumberedPinsUntilCleared)
{
    // Asset 1016 carries tag 5015, heard now by receiver 1001.
    const LiveMapBluetooth &bluetooth = *screen->bluetooth();
    // The tags' markers follow the map's first frame with markers.
    EXPECT_TRUE(
        awaitCondition([&] { return !bluetooth.markers().assetMarkers().isEmpty(); }, kLimit))
        << "tagged assets get markers";
    AssetBluetoothPage *page = openTab(u"1016"_s);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->details());
    ASSERT_TRUE(
        awaitCondition([&] { return page->details()->histories().first()->loaded(); }, kLimit));
    BeaconHistory *history = page->details()->histories().first();
    auto *showAll = history->findChild<QPushButton *>(u"beacon-sightings-show-all"_s);
    ASSERT_TRUE(showAll);
    // The count is that of the visits, not the scans, and matches the two pins expected on the map
    // after the click.
    EXPECT_EQ(showAll->text(), u"Show all on map (2)");
    showAll->click();
    EXPECT_TRUE(bluetooth.sightings().showAll());
    EXPECT_EQ(bluetooth.pins().shownPins().size(), 2);
    EXPECT_TRUE(bluetooth.pins().hasPath());
    ASSERT_TRUE(awaitCondition([&] { return bluetooth.banner()->isVisible(); }, kLimit));
    history->setExpanded(true);
    // The button is found anew on each check instead of through `showAll`, so the test holds even
    // if expanding rebuilds it.
    ASSERT_TRUE(awaitCondition([&] {
        return history->findChild<QPushButton *>(u"beacon-sightings-show-all"_s)->text()
            == u"Hide from map";
    }));
    // Without a selection the highest number comes first, so of two pins this is number 2. It is
    // copied, because selecting it changes the layer's list.
    const BeaconMapSighting second = bluetooth.pins().shownPins().first();
    screen->bluetooth()->_selectBeaconSighting(second);
    EXPECT_EQ(bluetooth.sightings().selectedId(), second.id);
    // Gives the map time to draw before the picture is taken; no condition here tells when the
    // frame is complete.
    awaitTask(QCoro::sleepFor(800ms));
    saveScreenshot(&window, u"bluetooth-tab-pins-light"_s);
    CVThemeScopeData dark;
    dark.theme = CVTheme::dark;
    theme->setData(dark);
    ASSERT_TRUE(awaitCondition([&] { return screen->dark(); }));
    awaitTask(QCoro::sleepFor(800ms));
    saveScreenshot(&window, u"bluetooth-tab-pins-dark"_s);

    auto *clear = bluetooth.banner()->findChild<QPushButton *>(u"map-clear-beacon-sightings"_s);
    ASSERT_TRUE(clear);
    clear->click();
    // Clearing has to drop the selected pin along with the show-all state, since either alone
    // would keep something drawn.
    EXPECT_FALSE(bluetooth.sightings().drawn());
    EXPECT_TRUE(bluetooth.pins().shownPins().isEmpty());
    EXPECT_FALSE(bluetooth.banner()->isVisible());
}

TEST_F(BluetoothTabTest, aReceiverListsWhatItDetectsAndOpensItWithItsFix)
{
    // Held by QPointer so that the end of the test can tell whether the page was destroyed.
    const QPointer<AssetBluetoothPage> page = openTab(u"1001"_s);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->receiver());
    ASSERT_TRUE(page->discoveries());
    ASSERT_TRUE(awaitCondition([&] { return !page->receiver()->loading(); }, kLimit));
    ASSERT_FALSE(page->receiver()->shown().isEmpty());
    // The live fleet's own sightings keep a whole fleet's detections fresh.
    EXPECT_FALSE(page->receiver()->polling());
    // Copied, since the click destroys the page this detection comes from, and its id is still
    // needed afterwards.
    const BeaconDetection first = page->receiver()->shown().first();
    auto *row = page->receiver()->findChild<BeaconRow *>(u"detected-asset-"_s + first.assetId);
    ASSERT_TRUE(row);
    Q_EMIT row->clicked();
    EXPECT_EQ(screen->state().selectedId(), first.assetId);
    // Checked without a wait: the page must be gone when the signal returns, so neither `row` nor
    // the receiver may be used from here on.
    EXPECT_FALSE(page) << "another asset's inspector starts afresh";
}

// The first 20 assets of the manager have to include receiver 1001, because openTab() dereferences
// the asset it looks up.
TEST_F(BluetoothTabTest, aReceiverOnAMapOfAnAssetSetReadsItsOwnDetections)
{
    // No fleet-wide sightings refresh the detections of an asset set's map.
    open(demo().state().feature<DemoFleet>().assetsOf({DemoFleet::kManagerClientId}).mid(0, 20));
    const QPointer<AssetBluetoothPage> page = openTab(u"1001"_s);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->receiver());
    EXPECT_TRUE(page->receiver()->polling()) << "the shown tab reads again every minute";
    ASSERT_TRUE(awaitCondition([&] { return !page->receiver()->loading(); }, kLimit));
    EXPECT_FALSE(page->receiver()->shown().isEmpty());
}

TEST_F(BluetoothTabTest, anAssetTrackedOnlyByItsTagIsToldByItsTagEverywhere)
{
    // The demo fleet's assets without a tracker are heard by receivers.
    const QList<LiveMapAsset> &visible = screen->state().visibleAssets();
    const auto found = std::find_if(visible.cbegin(), visible.cend(),
                                    [](const LiveMapAsset &a) { return a.bluetoothOnly(); });
    ASSERT_NE(found, visible.cend());
    // Copied out of the visible list, which is only referenced here and may change while the test
    // waits.
    const LiveMapAsset asset = *found;
    const QString id = asset.id();
    FleetSidebarList *list = qobject_cast<FleetPanel *>(screen->fleetPanel())->list();
    // The list fills later than the screen's state; a negative row means that the asset is not
    // listed yet.
    ASSERT_TRUE(awaitCondition([&] { return list->rowOfKey(u"list-asset-"_s + id) >= 0; }, kLimit));
    const QString summary = list->rowText(list->rowOfKey(u"list-asset-"_s + id)).metadataLine;
    EXPECT_TRUE(summary.startsWith(u"Bluetooth · ")) << summary.toStdString();
    // An asset with its own tracker keeps its status line.
    const QString tracked = list->rowText(list->rowOfKey(u"list-asset-1001"_s)).metadataLine;
    EXPECT_FALSE(tracked.startsWith(u"Bluetooth")) << tracked.toStdString();

    screen->state()._select(asset);
    MapAssetDetailsPanel *details = screen->detailsPanel();
    ASSERT_TRUE(awaitCondition(
        [&] { return details->findChild<AssetBeaconSummary *>(u"asset-beacon-summary"_s); },
        kLimit));
    // Panel and sidebar must tell the tag's state in the same words.
    EXPECT_EQ(details->findChild<AssetBeaconSummary *>(u"asset-beacon-summary"_s)->text(), summary);
    // The label is kept until the end of the test, so the panel has to reuse it for the next asset
    // rather than make a new one.
    auto *mark = details->findChild<QLabel *>(u"asset-status-indicator"_s);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->accessibleName(), u"Bluetooth unit");
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(&window, u"bluetooth-only-asset-light"_s);
    CVThemeScopeData dark;
    dark.theme = CVTheme::dark;
    theme->setData(dark);
    ASSERT_TRUE(awaitCondition([&] { return screen->dark(); }));
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(&window, u"bluetooth-only-asset-dark"_s);
    // Looked up again instead of kept, so the check holds even if the theme change replaces the
    // summary.
    EXPECT_EQ(details->findChild<AssetBeaconSummary *>(u"asset-beacon-summary"_s)->text(), summary)
        << "the summary is drawn again in the new theme";

    // Another asset takes back its status dot and loses the summary.
    screen->state()._select(*screen->state().data().assetById(u"1001"_s));
    ASSERT_TRUE(
        awaitCondition([&] { return mark->accessibleName().startsWith(u"Status: "); }, kLimit));
    EXPECT_FALSE(details->findChild<AssetBeaconSummary *>(u"asset-beacon-summary"_s));
}
