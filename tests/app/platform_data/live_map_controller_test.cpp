/*
 * Drives the live map controller against the demo platform and checks what it holds and what it
 * tells its listeners as loads, stream messages, polls, sweeps and failures arrive. The fixture
 * builds controllers with short timings and records notifications, error messages and reconnect
 * attempts, while the demo counts requests and open streams. Network replies and timers come
 * through the event loop, so their effects are awaited with awaitCondition, whereas direct calls
 * to merge() or replaceAssets() can be checked at once. Counters run on through a test, so later
 * steps compare with a value taken just before. The last test exercises the id index by itself.
 */
#include "app/platform_data/live_map_controller.h"
#include "tests/app/platform_data/fleet_test_support.h"
#include "tools/demo_platform/routes/map_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const QString kLastLocationRoute = QStringLiteral("/map-view/last-location/");
const QString kNativeAssetRoute = QStringLiteral("/map-view/native-asset/");
const QString kNativeFavouritesRoute = QStringLiteral("/map-view/native-favourites/");
const QString kBeacons = QStringLiteral("/map-view/beacons/");
const QString kFleetStream = QStringLiteral("/ws/map/asset/data-stream/");
const QString kUnexpectedUpdate
    = QStringLiteral("An unexpected live update arrived. Reconnecting…");

// Lets the event loop run for the given time, so sockets and timers go on working. The tests use
// it to show that nothing more happens, which no condition could signal.
void wait(std::chrono::milliseconds duration)
{
    awaitTask(QCoro::sleepFor(duration));
}

QJsonObject update(const QString &assetId, double latitude, const QString &status)
{
    // Five seconds ahead of now, so the report is later than a time stamp taken up to this moment
    // and is not passed over as old.
    const QString now = QDateTime::currentDateTimeUtc().addSecs(5).toString(Qt::ISODateWithMs);
    return {{assetId,
             QJsonObject {{"status", status},
                          {"location",
                           QJsonObject {{"latitude", latitude},
                                        {"longitude", 150.0},
                                        {"record_time_device", now},
                                        {"receive_time", now}}}}}};
}

int countWithBeacons(const LiveMapController &controller)
{
    const QList<LiveMapAsset> &assets = controller.assets();
    return static_cast<int>(
        std::count_if(assets.cbegin(), assets.cend(),
                      [](const LiveMapAsset &a) { return !a.bluetoothBeacons().isEmpty(); }));
}

} // namespace

// A controller on the demo platform with short timings, and what it told.
class LiveMapControllerTest : public FleetPlatformTest
{
protected:
    LiveMapControllerSettings fastSettings()
    {
        LiveMapControllerSettings settings;
        // Captures a copy of the shared pointer and not the fixture, so the list lives for as long
        // as a controller holds this function.
        settings.reconnectDelay = [attempts = m_attempts](int attempt) {
            attempts->push_back(attempt);
            // Doubles from 20 ms and stops growing at attempt 5: attempt 0 waits 20 ms, attempt 3
            // waits 160 ms, and from attempt 5 on each wait is 640 ms.
            return std::chrono::milliseconds(20 << std::min(attempt, 5));
        };
        settings.pollInterval = 100ms;
        return settings;
    }

    std::unique_ptr<LiveMapController>
    makeController(LiveMapApi *api, std::optional<QStringList> assetIds = {},
                   std::optional<MapFavouriteRef> focused = {},
                   std::optional<LiveMapControllerSettings> settings = {})
    {
        auto controller = std::make_unique<LiveMapController>(
            api, std::move(assetIds), std::move(focused), settings.value_or(fastSettings()));
        // The raw pointer stays valid after the return, because moving the unique_ptr to the
        // caller does not move the controller itself.
        LiveMapController *observed = controller.get();
        controller->addListener(observed, [this, observed] {
            ++m_notifications;
            // Messages are collected as they are told, since a reconnect may clear an error before
            // the test looks. The same text can be added more than once, so tests ask whether the
            // list contains it.
            if (observed->errorMessage())
                m_messages.append(*observed->errorMessage());
        });
        return controller;
    }

    const std::vector<int> &attempts() const { return *m_attempts; }

    // Shared with each settings object from fastSettings(), so two controllers in one test write
    // their attempts to the same list.
    std::shared_ptr<std::vector<int>> m_attempts = std::make_shared<std::vector<int>>();
    int m_notifications = 0;
    QStringList m_messages;
};

TEST_F(LiveMapControllerTest, LoadsTheFleetAndFollowsTheStream)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    auto first = controller->start();
    // Started while the first call is still running. The two counts of 1 below show that it joins
    // that load instead of beginning its own.
    auto second = controller->start();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(demo().state().feature<DemoMapPage>().requestCounts.value("/map/"), 1);
    EXPECT_EQ(fleet().requestCounts.value(kLastLocationRoute), 1);

    EXPECT_TRUE(controller->live());
    EXPECT_FALSE(controller->loading());
    EXPECT_FALSE(controller->needsClientSelection());
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    EXPECT_TRUE(controller->updatedAt().has_value());
    EXPECT_EQ(controller->assets().size(), 100);
    // The platform may register the stream a little after start() ends. A message pushed before
    // that would reach nobody.
    ASSERT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 1; }));

    const quint64 revision = controller->revision();
    fleet().pushToStreams(update("1004", -27.1, "transporting"));
    ASSERT_TRUE(awaitCondition([&] { return controller->assetById("1004")->latitude() == -27.1; }));
    EXPECT_EQ(controller->assetById("1004")->status(), LiveMapStatus::transporting);
    // One message raises the revision by one, even though it changes several fields of the asset.
    EXPECT_EQ(controller->revision(), revision + 1);

    controller->dispose();
    // Disposing twice is allowed and must do no harm.
    controller->dispose();
    const int notified = m_notifications;
    fleet().pushToStreams(update("1004", -27.2, "active"));
    // Gives a message that is still on its way time to arrive, so that an unchanged count means
    // something.
    wait(100ms);
    EXPECT_EQ(m_notifications, notified);
    EXPECT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 0; }));
}

// The fleet changes in place, yet a copy of it taken before an update keeps
// the records it had: only the merged record stops being shared, which is
// how holders learn what changed.
TEST_F(LiveMapControllerTest, AHeldFleetKeepsItsRecordsWhileTheStreamMerges)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    ASSERT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 1; }));
    // A copy, not a reference. QList shares its storage until one side changes, so the copy is
    // cheap and keeps the records as they were, while the reference taken later shows the fleet as
    // it is now.
    const QList<LiveMapAsset> held = controller->assets();
    const auto found = std::find_if(held.cbegin(), held.cend(),
                                    [](const LiveMapAsset &asset) { return asset.id() == "1004"; });
    ASSERT_NE(found, held.cend());
    // Kept as a position, so that the same place can be compared in both lists.
    const qsizetype merged = found - held.cbegin();
    const std::optional<double> latitude = held[merged].latitude();

    fleet().pushToStreams(update("1004", -27.3, "transporting"));
    ASSERT_TRUE(awaitCondition([&] { return controller->assetById("1004")->latitude() == -27.3; }));
    const QList<LiveMapAsset> &now = controller->assets();
    ASSERT_EQ(now.size(), held.size());
    for (qsizetype at = 0; at < now.size(); ++at) {
        EXPECT_EQ(now[at].id(), held[at].id()) << at;
        // One comparison covers both directions: at the merged place the two records must no
        // longer share their data, and at the others they must.
        EXPECT_EQ(now[at].sharesDataWith(held[at]), at != merged) << at;
    }
    EXPECT_EQ(held[merged].latitude(), latitude);
    controller->dispose();
}

// The tags a receiver heard are searched for again only when tags may have
// moved, and always come as the records are now.
TEST_F(LiveMapControllerTest, TheAssetsAReceiverHeardFollowTheStream)
{
    const auto ids = [](const QList<LiveMapAsset> &assets) {
        QStringList ids;
        for (const LiveMapAsset &asset : assets)
            ids.append(asset.id());
        return ids;
    };
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    ASSERT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 1; }));
    // Every reading of every tag counts, not only an asset's newest.
    const auto heardByScan = [&](const QString &receiverId) {
        QStringList heard;
        for (const LiveMapAsset &asset : controller->assets()) {
            for (const TaggedTool &tag : asset.bluetoothBeacons()) {
                // This scan is the slow, plain answer that heardBy() is compared with. It goes
                // through each reader of a tag, so a receiver that is not the newest reader still
                // counts.
                const bool read = std::any_of(
                    tag.readers().cbegin(), tag.readers().cend(),
                    [&](const ToolReader &reader) { return reader.assetId() == receiverId; });
                // Leaves out the receiver itself and takes an asset once even if several of its
                // tags were heard. The order is that of the fleet, which heardBy() has to match.
                if (read && asset.id() != receiverId && !heard.contains(asset.id()))
                    heard.append(asset.id());
            }
        }
        return heard;
    };
    const QList<LiveMapAsset> &assets = controller->assets();
    // At least two heard assets are needed, so that one remains to be found after the first has
    // lost its tags.
    const auto receiver = std::find_if(assets.cbegin(), assets.cend(), [&](const LiveMapAsset &a) {
        return heardByScan(a.id()).size() >= 2;
    });
    ASSERT_NE(receiver, assets.cend()) << "the demo fleet has a receiver that heard tags";
    // The id is copied because the iterator points into the controller's own list, which the
    // merges below change.
    const QString receiverId = receiver->id();
    const QStringList heard = heardByScan(receiverId);
    EXPECT_EQ(ids(controller->heardBy(receiverId)), heard);
    // Another receiver is searched for afresh.
    EXPECT_EQ(ids(controller->heardBy(heard.first())), heardByScan(heard.first()));
    // Returning to the first receiver must give its own assets again, and not those found for the
    // one asked about in between.
    EXPECT_EQ(ids(controller->heardBy(receiverId)), heard);

    // A report moves a heard asset: it stays heard, where it is now.
    fleet().pushToStreams(update(heard.first(), -27.3, "active"));
    ASSERT_TRUE(awaitCondition([&] {
        // Polls heardBy() and not assetById(), because the point is that its answer carries the
        // moved record and not one remembered from the earlier search.
        const QList<LiveMapAsset> now = controller->heardBy(receiverId);
        return !now.isEmpty() && now.first().latitude() == -27.3;
    }));
    EXPECT_EQ(ids(controller->heardBy(receiverId)), heard);

    // Its tags are gone: it is heard no more.
    fleet().pushToStreams({{heard.first(), QJsonObject {{"bluetooth_beacons", QJsonArray()}}}});
    ASSERT_TRUE(awaitCondition(
        [&] { return controller->assetById(heard.first())->bluetoothBeacons().isEmpty(); }));
    EXPECT_EQ(ids(controller->heardBy(receiverId)), heardByScan(receiverId));
    // The line above compares with a fresh scan, and this one with the earlier list less its first
    // entry, so the expectation does not rest on the scan alone.
    EXPECT_EQ(ids(controller->heardBy(receiverId)), heard.mid(1));
    controller->dispose();
}

TEST_F(LiveMapControllerTest, ADroppedStreamReconnectsWithBackOffAndResumes)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    ASSERT_TRUE(controller->live());

    fleet().dropStreams();
    ASSERT_TRUE(awaitCondition([&] { return !attempts().empty(); }));
    // Both sides have to agree: the controller says it is live, and the platform has exactly one
    // stream open.
    ASSERT_TRUE(
        awaitCondition([&] { return controller->live() && fleet().openStreamCount() == 1; }));
    EXPECT_EQ(attempts(), (std::vector<int> {0}));
    EXPECT_EQ(controller->assets().size(), 100);
    // Shows that the new stream feeds the fleet that was kept. The message also marks this stream
    // as having worked, so the next drop starts its waits at 0 again.
    fleet().pushToStreams(update("1001", -27.3, "active"));
    ASSERT_TRUE(awaitCondition([&] { return controller->assetById("1001")->latitude() == -27.3; }));

    // Consecutive failures back off further; a success starts again at 0.
    fleet().streamRefusal = 503;
    // The refusal is set before the drop, so that the first reconnect already meets it.
    fleet().dropStreams();
    ASSERT_TRUE(awaitCondition([&] { return attempts().size() >= 5; }));
    // The first 0 belongs to the drop further up. The second drop adds 0, and the refused
    // reconnects after it add 1, 2 and 3.
    EXPECT_EQ(std::vector<int>(attempts().begin(), attempts().begin() + 5),
              (std::vector<int> {0, 0, 1, 2, 3}));
    EXPECT_FALSE(controller->live());
    EXPECT_EQ(controller->assets().size(), 100) << "a failed reload keeps the fleet";
    EXPECT_TRUE(m_messages.contains(QStringLiteral("Live connection unavailable. Reconnecting…")));

    // A stream that carried a message has worked: the next failure waits
    // as little as the first.
    fleet().streamRefusal.reset();
    // Allows more time, because the wait already running may be one of the longer ones and a
    // reload follows it.
    ASSERT_TRUE(awaitCondition([&] { return controller->live(); }, 10s));
    fleet().pushToStreams(update("1001", -27.4, "active"));
    ASSERT_TRUE(awaitCondition([&] { return controller->assetById("1001")->latitude() == -27.4; }));
    // The list holds the attempts of the whole test, so the next one is recognised by the list
    // growing past this size.
    const std::size_t before = attempts().size();
    fleet().dropStreams();
    ASSERT_TRUE(awaitCondition([&] { return attempts().size() > before; }));
    EXPECT_EQ(attempts().back(), 0);
}

// A balancer that lets the upgrade through and drops it at once: the
// handshake alone proves nothing, so the waits keep growing, and each costs
// one fetch of the fleet, not one a second.
TEST_F(LiveMapControllerTest, AStreamDroppedOnItsUpgradeBacksOffWithOneFetchPerStep)
{
    fleet().dropStreamsOnUpgrade = true;
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    ASSERT_TRUE(awaitCondition([&] { return attempts().size() >= 5; }, 10s));
    // Stops further attempts, so that the counters compared below no longer move.
    controller->pause();

    EXPECT_EQ(std::vector<int>(attempts().begin(), attempts().begin() + 5),
              (std::vector<int> {0, 1, 2, 3, 4}));
    const int fetches = fleet().requestArrivals.value(kLastLocationRoute);
    const int upgrades = fleet().requestCounts.value(kFleetStream);
    // One fetch belongs to the start and one to each recorded wait, hence the one added here. With
    // five attempts there may be at most six fetches.
    EXPECT_LE(fetches, int(attempts().size()) + 1);
    EXPECT_GE(upgrades, 5);
    // Each upgrade comes after a fetch of the fleet, so there cannot be more upgrades than
    // fetches.
    EXPECT_LE(upgrades, fetches);
    EXPECT_EQ(controller->assets().size(), 100) << "the fleet shown stays";
}

// A stream that stayed open a while has worked, message or not.
TEST_F(LiveMapControllerTest, AStreamThatStayedOpenAWhileStartsTheBackOffAgain)
{
    LiveMapControllerSettings settings = fastSettings();
    // With a limit of zero, a stream counts as stable from the moment it opens. No message is
    // pushed in this test, so the open time alone must bring the attempts back to 0.
    settings.stableStream = 0ms;
    auto api = signedInApi();
    auto controller = makeController(api.get(), {}, {}, settings);
    awaitTask(controller->start());
    for (int drop = 0; drop < 3; ++drop) {
        // A drop before the platform has registered the stream would hit nothing, and the expected
        // attempt would not come.
        ASSERT_TRUE(
            awaitCondition([&] { return controller->live() && fleet().openStreamCount() == 1; }));
        fleet().dropStreams();
        ASSERT_TRUE(awaitCondition([&] { return attempts().size() == std::size_t(drop + 1); }));
    }
    // Without the reset the three drops would give 0, 1, 2, as in the test above.
    EXPECT_EQ(attempts(), (std::vector<int> {0, 0, 0}));
}

TEST_F(LiveMapControllerTest, MalformedEntriesAreIgnoredWithoutLosingTheStream)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    ASSERT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 1; }));
    const quint64 revision = controller->revision();
    const int notified = m_notifications;

    // Unknown ids and values that are not objects change nothing.
    fleet().sendRawToStreams(R"({"999": {"status": "active"}, "1001": 5, "1004": [1]})");
    // A valid update sent after the odd one on the same stream. Once it shows, the earlier frame
    // must have been handled too, so there is no need to wait for something that does not happen.
    fleet().pushToStreams(update("1007", -27.4, "active"));
    ASSERT_TRUE(awaitCondition([&] { return controller->assetById("1007")->latitude() == -27.4; }));
    // One more and not two: the ignored frame raised neither the revision nor the number of
    // notifications.
    EXPECT_EQ(controller->revision(), revision + 1);
    EXPECT_EQ(m_notifications, notified + 1);
    EXPECT_TRUE(attempts().empty());
    EXPECT_TRUE(controller->live());
    EXPECT_EQ(fleet().requestCounts.value(kFleetStream), 1);

    // A frame that is not a JSON object is a broken stream: reconnect.
    fleet().sendRawToStreams("not json");
    // Looks in the collected messages, since the error may already be gone from the controller
    // once the stream is back.
    ASSERT_TRUE(awaitCondition([&] { return m_messages.contains(kUnexpectedUpdate); }));
    ASSERT_TRUE(
        awaitCondition([&] { return controller->live() && fleet().openStreamCount() == 1; }));
    // One stream from the start and one more after the broken frame.
    EXPECT_EQ(fleet().requestCounts.value(kFleetStream), 2);
}

TEST_F(LiveMapControllerTest, AnExpiredSessionEmptiesTheFleetAndStopsReconnecting)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    ASSERT_TRUE(controller->live());

    // The platform ends the session: the stream is refused with 401, and
    // the reload after it finds the session gone.
    demo().state().endSession(**session());
    fleet().dropStreams();
    ASSERT_TRUE(awaitCondition([&] { return controller->sessionExpired(); }));
    EXPECT_TRUE(controller->assets().isEmpty());
    EXPECT_FALSE(controller->live());
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("Your session has expired. Sign in again."));
    // The bootstrap goes with the session, since its token and clients belong to it.
    EXPECT_EQ(controller->bootstrap(), std::nullopt);
    const int loads = fleet().requestArrivals.value(kLastLocationRoute);
    const std::size_t tries = attempts().size();
    // Long enough for a reconnect that was still planned to fall due, as the first wait is 20 ms.
    wait(300ms);
    EXPECT_EQ(fleet().requestArrivals.value(kLastLocationRoute), loads);
    EXPECT_EQ(attempts().size(), tries);
}

TEST_F(LiveMapControllerTest, StreamNotificationsAreThrottled)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    const int notified = m_notifications;
    // The ten merges run without returning to the event loop, so the throttle's timer cannot fire
    // between them. The first is told at once and the other nine are held back.
    for (int i = 0; i < 10; ++i)
        controller->merge(
            detail::decodeLiveMapMessage(
                QStringLiteral(R"({"1001": {"speed_limit": %1}})").arg(i).toUtf8(), true),
            controller->loadGeneration());
    EXPECT_EQ(m_notifications, notified + 1);
    // The held-back notification follows once the throttle's interval ends.
    EXPECT_TRUE(awaitCondition([&] { return m_notifications == notified + 2; }));
    // Shows that the nine held-back merges led to one notification and that no further one
    // follows.
    wait(100ms);
    EXPECT_EQ(m_notifications, notified + 2);
    // The last value arrived: throttling delays the telling and loses none of the data.
    EXPECT_EQ(controller->assetById("1001")->json().value("speed_limit").toInt(), 9);
}

// What the stream sends while the interval runs waits for its end, when it
// is merged and told in one notification, in the order it came.
TEST_F(LiveMapControllerTest, StreamMessagesWithinTheIntervalAreToldTogetherAtItsEnd)
{
    auto api = signedInApi();
    LiveMapControllerSettings settings = fastSettings();
    // Long, so that what is sent after the first notification arrives
    // within the interval however loaded the machine is (and longer still
    // in the slower sanitized builds).
    settings.liveNotifyInterval = detail::scaledLimit(3s);
    // Outlives the controller, which may still tell its listeners as it goes.
    QList<std::optional<double>> told;
    auto controller = makeController(api.get(), {}, {}, settings);
    // Runs beside the fixture's own listener and notes which latitude a listener would see at each
    // notification.
    controller->addListener(controller.get(), [&] {
        if (const std::optional<LiveMapAsset> asset = controller->assetById("1004"))
            told.append(asset->latitude());
    });
    awaitTask(controller->start());
    ASSERT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 1; }));
    const int notified = m_notifications;
    const quint64 revision = controller->revision();
    // Drops what the loading itself told, so the list begins with the first pushed message.
    told.clear();

    fleet().pushToStreams(update("1004", -27.0, "active"));
    // The first message is told at once and begins the interval. The others must not be sent
    // before that, or they could be told together with it.
    ASSERT_TRUE(awaitCondition([&] { return m_notifications == notified + 1; }));
    // Sends -27.1 to -27.5 in steps of a tenth. All five should arrive while the interval is still
    // running.
    for (int step = 1; step <= 5; ++step)
        fleet().pushToStreams(update("1004", -27.0 - step / 10.0, "active"));
    ASSERT_TRUE(awaitCondition([&] { return m_notifications == notified + 2; }));
    // Listeners see the first and the last position. The four in between were merged but not told
    // one by one.
    EXPECT_EQ(told, (QList<std::optional<double>> {-27.0, -27.5}));
    // The revision counts messages and not notifications: one at first and five at the end of the
    // interval make six.
    EXPECT_EQ(controller->revision(), revision + 6);
    controller->dispose();
}

// Holders catch up on the places the stream and the sweep changed since the
// revision they saw; a new fleet leaves them nothing to catch up on.
TEST_F(LiveMapControllerTest, TheFleetTellsWhichPlacesChangedSinceARevision)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    // Gives the position of an asset in the fleet, or the fleet's size when the id is not there.
    const auto placeOf = [&](const QString &id) {
        const QList<LiveMapAsset> &assets = controller->assets();
        return qsizetype(std::find_if(assets.cbegin(), assets.cend(),
                                      [&](const LiveMapAsset &asset) { return asset.id() == id; })
                         - assets.cbegin());
    };
    // Merges directly, without the stream, so the revision can be read right after the call.
    const auto merge = [&](const char *text) {
        controller->merge(detail::decodeLiveMapMessage(QByteArray(text), true),
                          controller->loadGeneration());
    };
    const quint64 start = controller->revision();
    // An empty list means that nothing changed. It differs from no value, which is expected below
    // once the fleet has been replaced.
    EXPECT_EQ(controller->changedPlacesSince(start), std::vector<qsizetype> {});
    // The unknown id is skipped and adds no place.
    merge(R"({"1004": {"speed_limit": 1}, "no-such-asset": {"speed_limit": 1}})");
    const quint64 middle = controller->revision();
    merge(R"({"1001": {"speed_limit": 2}, "1004": {"speed_limit": 3}})");
    std::vector<qsizetype> both {placeOf("1001"), placeOf("1004")};
    // The places are expected in ascending order, and the test does not assume which of the two
    // assets comes first in the fleet.
    std::sort(both.begin(), both.end());
    // 1004 changed in both merges since the start but is listed once.
    EXPECT_EQ(controller->changedPlacesSince(start), both);
    EXPECT_EQ(controller->changedPlacesSince(middle), both);
    EXPECT_EQ(controller->changedPlacesSince(controller->revision()), std::vector<qsizetype> {});

    QList<LiveMapAsset> reversed = controller->assets();
    std::reverse(reversed.begin(), reversed.end());
    controller->replaceAssets(reversed, false);
    // The same assets now stand at other places, so the old positions no longer mean anything. No
    // value tells the holder to read the whole fleet again.
    EXPECT_EQ(controller->changedPlacesSince(middle), std::nullopt);
    EXPECT_EQ(controller->changedPlacesSince(controller->revision()), std::vector<qsizetype> {});
}

TEST_F(LiveMapControllerTest, ARepeatedIdKeepsItsFirstPlaceWithTheLaterRecord)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    const QList<LiveMapAsset> loaded = controller->assets();
    ASSERT_GE(loaded.size(), 3);
    const LiveMapAsset newer = loaded[0].merge(QJsonObject {{"speed_limit", 9}});
    // Four entries with three ids. The third repeats the first, so its record moves to place 0 and
    // the last entry ends up at place 2 instead of 3.
    controller->replaceAssets({loaded[0], loaded[1], newer, loaded[2]}, false);

    const QList<LiveMapAsset> &fleet = controller->assets();
    ASSERT_EQ(fleet.size(), 3);
    EXPECT_EQ(fleet[0].id(), loaded[0].id());
    EXPECT_EQ(fleet[0].json().value(QLatin1String("speed_limit")).toInt(), 9);
    EXPECT_EQ(fleet[1].id(), loaded[1].id());
    EXPECT_EQ(fleet[2].id(), loaded[2].id());
    // The stream finds each id where the list holds it.
    const quint64 before = controller->revision();
    const QByteArray message = "{\"" + loaded[2].id().toUtf8() + "\": {\"speed_limit\": 4}}";
    controller->merge(detail::decodeLiveMapMessage(message, true), controller->loadGeneration());
    // The answer is the place in the fleet, 2, and not the entry's position in the list that was
    // handed in, 3.
    EXPECT_EQ(controller->changedPlacesSince(before), std::vector<qsizetype> {2});
}

TEST_F(LiveMapControllerTest, PauseDuringALoadDropsItsResult)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    // Holds back the reply for 300 ms, so that the pause falls between the request and its answer.
    fleet().delays.insert(kLastLocationRoute, 300ms);
    auto loading = controller->start();
    // Waits until the request has reached the platform. Pausing earlier might stop it from being
    // sent, and the test would then prove nothing about a late reply.
    ASSERT_TRUE(
        awaitCondition([] { return fleet().requestArrivals.value(kLastLocationRoute) == 1; }));
    controller->pause();
    // The task of a load that was paused still ends, so whoever awaits it is not left hanging.
    awaitTask(std::move(loading));
    EXPECT_TRUE(controller->assets().isEmpty());
    EXPECT_FALSE(controller->loading());
    EXPECT_FALSE(controller->live());
    wait(100ms);
    // Counts arrivals, so even a stream request that was not answered would show here.
    EXPECT_EQ(fleet().requestArrivals.value(kFleetStream), 0);

    // Resuming loads the fleet afresh, since the result of the paused load was dropped.
    awaitTask(controller->resume());
    EXPECT_TRUE(controller->live());
    EXPECT_EQ(controller->assets().size(), 100);
}

TEST_F(LiveMapControllerTest, ASuperuserChoosesAClientFirst)
{
    auto api = signedInApi(DemoPlatformFixture::kDemoAdminId);
    auto controller = makeController(api.get());
    // For a superuser without a chosen client, start() ends without a fleet and without an error.
    // The controller then waits for a choice.
    awaitTask(controller->start());
    EXPECT_TRUE(controller->needsClientSelection());
    EXPECT_FALSE(controller->loading());
    EXPECT_TRUE(controller->assets().isEmpty());

    // An id that is not among the offered clients is reported as a message on the controller. The
    // task itself ends normally.
    awaitTask(controller->selectClient("99"));
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("Choose an available client before loading the map."));

    awaitTask(controller->selectClient("12"));
    EXPECT_TRUE(controller->live());
    EXPECT_FALSE(controller->switchingClient());
    EXPECT_EQ(controller->selectedClient()->name, QStringLiteral("Southbank Civil"));
    ASSERT_EQ(controller->assets().size(), 100);
    EXPECT_EQ(controller->assets().first().clientId(), QStringLiteral("12"));

    awaitTask(controller->clearClientSelection());
    EXPECT_TRUE(controller->needsClientSelection());
    EXPECT_TRUE(controller->assets().isEmpty());
    // Clearing the choice also closes the stream, which would otherwise go on sending assets of
    // client 12.
    EXPECT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 0; }));

    demo().state().feature<DemoMapPage>().ignoreClientChoice = true;
    awaitTask(controller->selectClient("13"));
    // When the platform does not confirm the choice, the controller falls back to no client and
    // shows no assets under a client that was not set.
    EXPECT_EQ(controller->chosenClientId(), std::nullopt);
    EXPECT_TRUE(controller->assets().isEmpty());
    EXPECT_FALSE(controller->errorMessage()->isEmpty());
    EXPECT_TRUE(controller->needsClientSelection());
}

TEST_F(LiveMapControllerTest, TheSweepDemotesStaleAssetsAndRefreshesBeacons)
{
    QDateTime now = QDateTime::currentDateTime();
    LiveMapControllerSettings settings = fastSettings();
    // Reads the test's variable by reference, so changing it moves the controller's time. The
    // variable is declared before the controller and therefore outlives it.
    settings.clock = [&now] { return now; };
    settings.staleSweepInterval = 50ms;
    // Pages of five, together with more than five tagged assets, make the sweep read several
    // pages.
    fleet().beaconPageSize = 5;
    auto api = signedInApi();
    auto controller = makeController(api.get(), {}, {}, settings);
    awaitTask(controller->start());
    const int tagged = countWithBeacons(*controller);
    ASSERT_GT(tagged, 5);

    // 1016 carries a tag on the platform; the next sweep learns it is gone.
    ASSERT_FALSE(controller->assetById("1016")->bluetoothBeacons().isEmpty());
    fleet().updateAsset("1016", {{"bluetooth_beacons", QJsonArray {}}});
    ASSERT_TRUE(awaitCondition(
        [&] { return controller->assetById("1016")->bluetoothBeacons().isEmpty(); }));
    // One fewer and no more: the assets on the other pages must not lose their tags because they
    // were missing from the page being read.
    EXPECT_EQ(countWithBeacons(*controller), tagged - 1);
    EXPECT_GE(fleet().requestCounts.value(kBeacons), 3);

    // A page that names its own offset again is not believed.
    fleet().repeatBeaconOffset = true;
    fleet().updateAsset("1046", {{"bluetooth_beacons", QJsonArray {}}});
    const int pages = fleet().requestCounts.value(kBeacons);
    // Several further requests give the sweep the chance to take in the change before the next
    // line says that it did not.
    ASSERT_TRUE(awaitCondition([&] { return fleet().requestCounts.value(kBeacons) > pages + 2; }));
    // The listing could not be read to its end, so an asset missing from it is no proof that its
    // tag is gone, and the tag stays.
    EXPECT_FALSE(controller->assetById("1046")->bluetoothBeacons().isEmpty());

    // Being refused access differs from an incomplete listing: here the controller removes the
    // beacons of the whole fleet.
    fleet().failures.insert(kBeacons, 403);
    ASSERT_TRUE(awaitCondition([&] { return countWithBeacons(*controller) == 0; }));

    const qsizetype trips
        = std::count_if(controller->assets().cbegin(), controller->assets().cend(),
                        [](const LiveMapAsset &a) { return a.status() == LiveMapStatus::active; });
    // Without an active asset at this point, the check at the end would hold without showing
    // anything.
    ASSERT_GT(trips, 0);
    // An hour passes on the controller's clock without a new report being pushed, so the next
    // sweep finds the active assets out of date.
    now = now.addSecs(3600);
    ASSERT_TRUE(awaitCondition([&] {
        const QList<LiveMapAsset> &assets = controller->assets();
        return std::none_of(assets.cbegin(), assets.cend(), [](const LiveMapAsset &a) {
            return a.status() == LiveMapStatus::active;
        });
    }));
}

TEST_F(LiveMapControllerTest, AFocusedAssetIsPolledInItsOwnClient)
{
    auto api = signedInApi();
    auto controller = makeController(api.get(), {}, MapFavouriteRef("1002"));
    awaitTask(controller->start());
    ASSERT_EQ(controller->assets().size(), 1);
    EXPECT_TRUE(controller->live());
    // The client comes from the asset and not from the user's own choice. The API's scope on the
    // next line has to follow it, as the requests are made for that client.
    EXPECT_EQ(controller->selectedClientId(), QStringLiteral("12"));
    EXPECT_EQ(api->mapClientScope(), QStringLiteral("12"));
    // A third request shows that the asset is polled again and again, and not just loaded once.
    ASSERT_TRUE(awaitCondition([] { return fleet().requestCounts.value(kNativeAssetRoute) >= 3; }));

    awaitTask(controller->selectClient("11"));
    EXPECT_EQ(
        controller->errorMessage(),
        QStringLiteral("This map is showing a single asset. Open Live Map to change clients."));

    fleet().failures.insert(kNativeAssetRoute, 500);
    // A failed poll empties the map of a single asset, whereas a fleet on the stream is kept
    // through failed reloads. The client and the API's scope are given up with it.
    ASSERT_TRUE(awaitCondition([&] { return controller->assets().isEmpty(); }));
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Could not load map data (HTTP 500)."));
    EXPECT_EQ(controller->chosenClientId(), std::nullopt);
    EXPECT_EQ(api->mapClientScope(), std::nullopt);
    // Failed polls go through the same growing waits as a broken stream, and the controller keeps
    // trying.
    ASSERT_TRUE(awaitCondition([&] { return attempts().size() >= 2; }));

    // The failure is still set for the single-asset route. The whole fleet is loaded through
    // another route, so leaving the focus works at once.
    awaitTask(controller->clearFocusedAsset());
    EXPECT_TRUE(controller->live());
    EXPECT_EQ(controller->assets().size(), 100);
    EXPECT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 1; }));
}

TEST_F(LiveMapControllerTest, AnAssetSetMarksWhatThePlatformCannotShow)
{
    auto manager = signedInApi();
    auto controller
        = makeController(manager.get(), QStringList {"1001", "1001", "999999", "1003", "1004"});
    awaitTask(controller->start());
    // Five ids were given and 1001 was among them twice, so four remain.
    EXPECT_EQ(controller->assetIds()->size(), 4);
    EXPECT_TRUE(controller->live());
    QStringList loaded;
    for (const LiveMapAsset &asset : controller->assets())
        loaded.append(asset.id());
    loaded.sort();
    EXPECT_EQ(loaded, (QStringList {"1001", "1004"}));
    // Covers both an id that does not exist and one that this user may not see. The superuser
    // below does get 1003.
    EXPECT_EQ(controller->unavailableAssetIds(), (QSet<QString> {"999999", "1003"}));
    const int reads = fleet().requestCounts.value(kNativeAssetRoute);
    // Asset sets are polled as well, so the reads go on without a stream.
    ASSERT_TRUE(awaitCondition(
        [&] { return fleet().requestCounts.value(kNativeAssetRoute) >= reads + 4; }));

    awaitTask(controller->showAllClients());
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("Clear the asset selection to view all assets."));

    // The second controller has its own API and session, so the first one can go on polling beside
    // it.
    auto admin = signedInApi(DemoPlatformFixture::kDemoAdminId);
    auto staff = makeController(admin.get(), QStringList {"1001", "1003", "999999"});
    awaitTask(staff->start());
    EXPECT_EQ(staff->assets().size(), 2);
    EXPECT_EQ(staff->unavailableAssetIds(), (QSet<QString> {"999999"}));

    // A snapshot that names an asset twice cannot be trusted.
    const QJsonObject data {{"client_id", "11"}};
    QJsonObject twice {{"asset_id", "1001"},
                       {"client_name", "A"},
                       {"data", data},
                       {"requested_client_id", QJsonValue()},
                       {"client_id", "11"}};
    cannedJson(kNativeFavouritesRoute,
               compactJson({{"version", 1},
                            {"assets", QJsonArray {twice, twice}},
                            {"unavailable", QJsonArray {}}}));
    // The superuser's set is read through the favourites route, which now gives the prepared
    // reply, while the ordinary user's set was read asset by asset.
    awaitTask(staff->refresh());
    // The whole reply is dropped, and what was shown before goes with it, including the list of
    // unavailable ids.
    EXPECT_TRUE(staff->assets().isEmpty());
    EXPECT_TRUE(staff->unavailableAssetIds().isEmpty());
    EXPECT_EQ(staff->errorMessage(),
              QStringLiteral("The platform returned invalid favourite asset data."));
}

TEST_F(LiveMapControllerTest, ASearchClientIsPolledAndMustStayInItsClient)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    // The cases are a leading zero, eleven digits, 2147483648, which is one more than a signed
    // 32-bit number can hold, and text that is no number.
    for (const char *invalid : {"012", "12345678901", "2147483648", "x"}) {
        awaitTask(controller->showSearchClient(QString::fromLatin1(invalid)));
        EXPECT_EQ(controller->errorMessage(), QStringLiteral("Choose a valid search client."))
            << invalid;
    }

    awaitTask(controller->showSearchClient("12"));
    EXPECT_EQ(controller->searchClientId(), QStringLiteral("12"));
    // A search client is polled, so the map is not live, and the stream of the user's own client
    // has to close.
    EXPECT_FALSE(controller->live());
    ASSERT_EQ(controller->assets().size(), 100);
    EXPECT_EQ(controller->assets().last().clientId(), QStringLiteral("12"));
    EXPECT_TRUE(awaitCondition([] { return fleet().openStreamCount() == 0; }));
    const int loads = fleet().requestCounts.value(kLastLocationRoute);
    ASSERT_TRUE(awaitCondition(
        [&] { return fleet().requestCounts.value(kLastLocationRoute) >= loads + 2; }));

    cannedJson(kLastLocationRoute, R"({"7": {"name": "No client"}})");
    ASSERT_TRUE(awaitCondition([&] { return controller->assets().size() == 1; }));
    // A record that names no client takes over the id of the client that was searched for.
    EXPECT_EQ(controller->assets().first().clientId(), QStringLiteral("12"));

    cannedJson(kLastLocationRoute, R"({"7": {"client_id": 13}})");
    // A record that names another client means the answer no longer fits the search, so the map is
    // emptied and none of it is shown under client 12.
    ASSERT_TRUE(awaitCondition([&] { return controller->assets().isEmpty(); }));
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("The search client changed. Search for it again."));

    // The prepared reply has to go first, as the user's own fleet is loaded through the same
    // route.
    fleet().cannedReplies.clear();
    awaitTask(controller->clearSearchClient());
    EXPECT_TRUE(controller->live());
    EXPECT_EQ(controller->assets().first().clientId(), QStringLiteral("11"));

    auto admin = signedInApi(DemoPlatformFixture::kDemoAdminId);
    auto staff = makeController(admin.get());
    awaitTask(staff->start());
    // This superuser has not chosen a client, so there is no open map to search from.
    awaitTask(staff->showSearchClient("12"));
    EXPECT_EQ(staff->errorMessage(), QStringLiteral("Open Live Map to search another client."));
}

TEST_F(LiveMapControllerTest, AllClientsArePolledUntilTheSessionExpires)
{
    auto api = signedInApi();
    auto controller = makeController(api.get());
    awaitTask(controller->start());
    awaitTask(controller->showAllClients());
    EXPECT_TRUE(controller->allClients());
    // The controller and the API each keep this mode, and both have to leave it when the session
    // ends.
    EXPECT_TRUE(api->allClientsMode());
    EXPECT_TRUE(controller->live());
    EXPECT_EQ(controller->assets().size(), 200);
    const int loads = fleet().requestCounts.value(kLastLocationRoute);
    ASSERT_TRUE(awaitCondition(
        [&] { return fleet().requestCounts.value(kLastLocationRoute) >= loads + 2; }));

    // The next poll is answered with 401, which ends the session for the controller just as a
    // refused stream does.
    fleet().failures.insert(kLastLocationRoute, 401);
    ASSERT_TRUE(awaitCondition([&] { return controller->sessionExpired(); }));
    EXPECT_TRUE(controller->assets().isEmpty());
    EXPECT_FALSE(controller->allClients());
    EXPECT_FALSE(api->allClientsMode());
    const int after = fleet().requestArrivals.value(kLastLocationRoute);
    // Three poll intervals of 100 ms, so polling that was still running would show up in the
    // count.
    wait(300ms);
    EXPECT_EQ(fleet().requestArrivals.value(kLastLocationRoute), after);
}

// The index gives every id its first place, whatever the room it was reset
// with, and finds nothing it was not given: not a prefix, not an extension.
TEST(LiveMapFleetIndexTest, FindsEachIdAtItsFirstPlace)
{
    // The numbers are prefixes and extensions of one another, as in 10, 100, 1001 and 10010, so
    // comparing a part of an id would find the wrong place.
    std::vector<QByteArray> ids {"", "1001", "1002", "10", "100", "10010", "Grüße", "a\0b"};
    // A QByteArray made from a plain literal ends at the first zero byte and would hold just "a".
    // Giving the length keeps all three bytes.
    ids.back() = QByteArray("a\0b", 3);
    // Thousands of further ids push the index far past the smaller rooms below, so it has to grow
    // while keeping the places already given.
    for (int i = 0; i < 3000; ++i)
        ids.push_back("asset-" + QByteArray::number(i * 7919));
    // The rooms are none at all, far too little, and exactly enough.
    for (const qsizetype room : {qsizetype(0), qsizetype(5), qsizetype(ids.size())}) {
        LiveMapFleetIndex index;
        index.reset(room);
        EXPECT_EQ(index.find("1001"), -1);
        for (std::size_t place = 0; place < ids.size(); ++place)
            ASSERT_EQ(index.add(ids[place]), qsizetype(place)) << room << ' ' << place;
        // Repeats keep the place of the first.
        EXPECT_EQ(index.add("1002"), 2);
        // A repeat returns the earlier place and takes up no new one, here for the last id of the
        // list.
        EXPECT_EQ(index.add(ids.back()), qsizetype(ids.size()) - 1);
        // Looks up the ids again after the repeats, so a place that was overwritten would be
        // noticed.
        for (std::size_t place = 0; place < ids.size(); ++place)
            EXPECT_EQ(index.find(ids[place]), qsizetype(place)) << room << ' ' << place;
        for (const QByteArray &missing : {QByteArray("1"), QByteArray("10011"), QByteArray("a"),
                                          QByteArray("asset-"), QByteArray("asset-7919 ")})
            EXPECT_EQ(index.find(missing), -1) << room << ' ' << missing.constData();
        // The index can be used again after a reset: the earlier ids are forgotten, even the empty
        // one, and places count from 0.
        index.reset(0);
        EXPECT_EQ(index.find(""), -1);
        EXPECT_EQ(index.add("1001"), 0);
    }
}
