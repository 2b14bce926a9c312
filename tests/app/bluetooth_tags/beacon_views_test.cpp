/*
 * Runs the beacon history fetch, an asset's tag details and a receiver's detection list against
 * the demo platform, and checks both what they show and which requests they cause. The fixture
 * reads the platform's side directly: request counts from the fleet, recorded history requests
 * from DemoBeacons. Faults such as expired or repeatBeaconOffset are switched on before the view
 * is built. The views take the signed-in api as a plain pointer, so it is declared before them and
 * outlives them.
 */
#include "app/bluetooth_tags/asset_beacon_details.h"
#include "app/bluetooth_tags/beacon_requests.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/bluetooth_tags/receiver_bluetooth_assets.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/beacon_routes.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QString kBeacons = u"/map-view/beacons/"_s;
const QString kHistory = u"/map-view/beacon-history/"_s;
const QString kClient = DemoFleet::kManagerClientId;

class BeaconViewsTest : public EndpointsPlatformTest
{
protected:
    // Takes the platform's record directly instead of asking through the api, so building an asset
    // adds nothing to what the tests count.
    static LiveMapAsset asset(const QString &id)
    {
        return LiveMapAsset::fromJson(id, fleet().asset(id));
    }
    static DemoBeacons &beacons() { return demo().state().feature<DemoBeacons>(); }
    // A path that was not requested yet counts as 0, which the test of the hidden receiver view
    // relies on.
    static int beaconReads() { return fleet().requestCounts.value(kBeacons); }
};

} // namespace

TEST_F(BeaconViewsTest, aHistoryWithoutFixesTakesTheReceiversFixesOfThoseMinutes)
{
    auto api = signedInApi();
    // Tag 5024 (asset 1025) has no fixes; 5015 (asset 1016) has its own.
    const BeaconHistoryLoad unplaced
        = awaitTask(fetchBeaconHistory(api.get(), kClient, u"5024"_s, u"1025"_s));
    ASSERT_EQ(unplaced.history.size(), 10);
    EXPECT_EQ(unplaced.expected, QStringList {u"Receiver 1001"_s});
    for (const ToolReader &reading : unplaced.history)
        EXPECT_TRUE(reading.position()) << "its fix lies a minute earlier";
    ASSERT_EQ(beacons().historyRequests.size(), 1);
    // A reference into the recorded list: it is used only before the next fetch, which could
    // append to the list and move its elements.
    const DemoRequest &asked = beacons().historyRequests.first();
    EXPECT_EQ(asked.queryValue(u"asset_id"_s), u"1025");
    EXPECT_TRUE(asked.queryValue(u"start"_s)->endsWith(u"Z"));

    const BeaconHistoryLoad placed
        = awaitTask(fetchBeaconHistory(api.get(), kClient, u"5015"_s, u"1016"_s));
    EXPECT_TRUE(placed.history.first().position());
    // The count is cumulative, so still 1 means that the second fetch added no request to the one
    // made for tag 5024.
    EXPECT_EQ(beacons().historyRequests.size(), 1) << "a history with fixes asks for none";
    EXPECT_TRUE(
        awaitTask(fetchBeaconHistory(api.get(), kClient, u"77"_s, u"1016"_s)).history.isEmpty());
}

TEST_F(BeaconViewsTest, aFailedHistoryShowsItsRowAndTheReadersStayUsable)
{
    auto api = signedInApi();
    // Set before the details are built, because they start loading the history by themselves;
    // nothing in the test asks for it.
    beacons().expired = true;
    QList<MapPosition> focused;
    AssetBeaconDetails details(
        {.asset = asset(u"1016"_s),
         .api = api.get(),
         .clientId = kClient,
         .onFocusPoint = [&](const MapPosition &point) { focused.append(point); }});
    ASSERT_TRUE(awaitCondition(
        [&] { return details.findChild<QLabel *>(u"beacon-history-failed"_s) != nullptr; }));
    // The reader's row is there although the history failed, so it must not depend on that load.
    BeaconRow *reader = details.findChild<BeaconRow *>(u"beacon-reader-1001"_s);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->clickable());
    Q_EMIT reader->clicked();
    EXPECT_EQ(focused.size(), 1) << "without the live map a reader shows its point";
}

TEST_F(BeaconViewsTest, theHistoryGroupsVisitsAndSendsItsPinsToTheMap)
{
    auto api = signedInApi();
    QList<QList<BeaconMapSighting>> sent;
    QList<BeaconMapSighting> selected;
    AssetBeaconDetails details(
        {.asset = asset(u"1016"_s),
         .api = api.get(),
         .clientId = kClient,
         .selectedSightingId = std::nullopt,
         .showAllSightings = true,
         .onFocusPoint = [](const MapPosition &) {},
         .onSelectSighting = [&](const BeaconMapSighting &pin) { selected.append(pin); },
         .onShowAllSightings
         = [&](const QList<BeaconMapSighting> &pins, bool) { sent.append(pins); }});
    ASSERT_TRUE(awaitCondition([&] { return details.histories().first()->loaded(); }));
    BeaconHistory *history = details.histories().first();
    history->setExpanded(true);
    // The ten scans come from two receivers, and the list starts with visits, so there are 2 pins
    // until the raw scans are chosen.
    EXPECT_EQ(history->pins().size(), 2) << "two receivers, a visit each";
    QPushButton *scans = history->findChild<QPushButton *>(u"beacon-sightings-raw"_s);
    ASSERT_TRUE(scans);
    EXPECT_EQ(scans->text(), u"All scans (10)");
    scans->click();
    // With showAllSightings on, switching from visits to scans must send the new pins at once, or
    // the map would keep the numbers of the visits.
    ASSERT_EQ(sent.size(), 1) << "the map's numbering follows the list";
    EXPECT_EQ(sent.first().size(), 10);
    // Lets events queued by the switch run before a scan's row is looked up by its pin id.
    QCoreApplication::processEvents();
    BeaconRow *row = history->findChild<BeaconRow *>(u"beacon-sighting-"_s + sent.first()[2].id);
    ASSERT_TRUE(row);
    Q_EMIT row->clicked();
    EXPECT_EQ(sent.size(), 2) << "all pins are sent again before the selection";
    ASSERT_EQ(selected.size(), 1);
    // Pin numbers start at 1, so the pin at index 2 has number 3.
    EXPECT_EQ(selected.first().number, 3);
}

TEST_F(BeaconViewsTest, aReceiverReadsOnlyWhileItIsOnScreen)
{
    auto api = signedInApi();
    QList<QString> opened;
    ReceiverBluetoothAssets view(
        {.receiver = asset(u"1001"_s),
         .initialDetections = {},
         .api = api.get(),
         .onOpen = [&](const QString &id, const QString &,
                       const std::optional<MapPosition> &) { opened.append(id); },
         .interval = std::chrono::milliseconds(150)});
    // A condition that never holds makes this a plain wait with events running. 400 ms covers two
    // intervals of 150 ms, so a view that polled while hidden would be caught.
    awaitCondition([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(beaconReads(), 0) << "a hidden view reads nothing";
    view.setTickerEnabled(true);
    ASSERT_TRUE(awaitCondition([&] { return !view.loading() && !view.shown().isEmpty(); }));
    ASSERT_TRUE(awaitCondition([&] { return beaconReads() >= 3; })) << "read again on every tick";
    // Copied, because the next tick may replace the shown list.
    const QString first = view.shown().first().assetId;
    QList<BeaconRow *> rows = view.findChildren<BeaconRow *>(u"detected-asset-"_s + first);
    ASSERT_FALSE(rows.isEmpty());
    Q_EMIT rows.first()->clicked();
    EXPECT_EQ(opened, QStringList {first});
    view.setTickerEnabled(false);
    EXPECT_FALSE(view.polling());
    const int reads = beaconReads();
    awaitCondition([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(beaconReads(), reads) << "hidden again, it reads no more";
}

TEST_F(BeaconViewsTest, aPageThatDoesNotAdvanceEmptiesTheListAndOffersARetry)
{
    auto api = signedInApi();
    fleet().repeatBeaconOffset = true;
    const QList<BeaconDetection> initial
        = detectedBluetoothAssets(asset(u"1001"_s), {asset(u"1016"_s), asset(u"1046"_s)});
    ASSERT_FALSE(initial.isEmpty());
    // The interval of a minute keeps a tick from soon starting another read after the failed one,
    // which could blur the failed state.
    ReceiverBluetoothAssets view({.receiver = asset(u"1001"_s),
                                  .initialDetections = initial,
                                  .api = api.get(),
                                  .onOpen = {},
                                  .interval = std::chrono::seconds(60)});
    // Before the ticker is enabled the view shows the detections it was given; the failed read
    // must then clear even these.
    EXPECT_EQ(view.shown().size(), initial.size());
    view.setTickerEnabled(true);
    ASSERT_TRUE(awaitCondition([&] { return view.failed(); }));
    EXPECT_TRUE(view.shown().isEmpty());
    EXPECT_TRUE(view.findChild<QPushButton *>(u"receiver-bluetooth-retry"_s));
}
