/*
 * Runs the favourites controller against a fake fleet platform and checks what it publishes
 * through its listener, entries, assets and error. A controller takes references through setRefs
 * at any time, but refresh has no effect until start has been awaited. The second test steers the
 * replies through the fixture's failures and delays, so its steps build on one another and must
 * stay in order.
 */
#include "app/platform_data/map_favourites_controller.h"
#include "tests/app/platform_data/fleet_test_support.h"

#include <gtest/gtest.h>

namespace {

// Key under which the second test plants status codes and a delay for the favourites endpoint.
const QString kNativeFavourites = QStringLiteral("/map-view/native-favourites/");

QStringList assetIdsOf(const MapFavouritesController &controller)
{
    QStringList ids;
    for (const LiveMapAsset &asset : controller.assets())
        ids.append(asset.id());
    return ids;
}

} // namespace

class MapFavouritesControllerTest : public FleetPlatformTest
{
};

TEST_F(MapFavouritesControllerTest, ResolvesTheReferencesWhileRunning)
{
    auto api = signedInApi();
    MapFavouritesController controller(api.get());
    int notifications = 0;
    controller.addListener(&controller, [&notifications] { ++notifications; });

    // Both references name asset 1001, one for the account and one for client 11, so two entries
    // but a single asset are expected below.
    controller.setRefs({MapFavouriteRef(QStringLiteral("1001")),
                        MapFavouriteRef(QStringLiteral("1001"), QStringLiteral("11"))});
    EXPECT_EQ(notifications, 1);
    awaitTask(controller.refresh());
    EXPECT_EQ(notifications, 1) << "an idle controller does not refresh";

    awaitTask(controller.start());
    EXPECT_TRUE(controller.running());
    EXPECT_FALSE(controller.loading());
    EXPECT_EQ(controller.entries().size(), 2);
    EXPECT_EQ(assetIdsOf(controller), QStringList {QStringLiteral("1001")});
    EXPECT_EQ(controller.entryForAsset(QStringLiteral("1001"))->reference,
              MapFavouriteRef(QStringLiteral("1001")));
    EXPECT_TRUE(controller.lastRefreshed());

    // Starting may notify more than once, so the count so far is the baseline.
    const int before = notifications;
    controller.setRefs({MapFavouriteRef(QStringLiteral("1001"), QStringLiteral("11")),
                        MapFavouriteRef(QStringLiteral("1001"))});
    EXPECT_EQ(notifications, before) << "the same set in another order changes nothing";

    // setRefs gives no task to await, so the test polls until the list is empty and loading has
    // ended.
    controller.setRefs({});
    EXPECT_TRUE(
        awaitCondition([&] { return controller.entries().isEmpty() && !controller.loading(); }));
    EXPECT_EQ(controller.refreshInterval(), std::chrono::seconds(15));
}

TEST_F(MapFavouritesControllerTest, FailuresKeepOrEmptyTheListAndLateResultsAreDropped)
{
    // A superuser's favourites come from the favourites endpoint itself.
    auto api = signedInApi(DemoPlatformFixture::kDemoAdminId);
    MapFavouritesController controller(api.get());
    controller.setRefs({MapFavouriteRef(QStringLiteral("1001"))});
    awaitTask(controller.start());
    ASSERT_EQ(controller.entries().size(), 1);

    fleet().failures.insert(kNativeFavourites, 500);
    awaitTask(controller.refresh());
    EXPECT_TRUE(controller.error());
    EXPECT_EQ(controller.entries().size(), 1) << "a passing failure keeps what was shown";

    // Unlike the 500 above, a 404 empties the list. The last step relies on that: a late reply
    // wrongly applied would bring one entry back.
    fleet().failures.insert(kNativeFavourites, 404);
    awaitTask(controller.refresh());
    EXPECT_TRUE(controller.entries().isEmpty());

    fleet().failures.clear();
    fleet().delays.insert(kNativeFavourites, std::chrono::milliseconds(200));
    auto late = controller.refresh();
    // The refresh is already waiting out its 200 ms delay, so the pause lands before the reply
    // does.
    controller.pause();
    awaitTask(std::move(late));
    EXPECT_TRUE(controller.entries().isEmpty()) << "a result after pause changes nothing";
    EXPECT_FALSE(controller.loading());
}
