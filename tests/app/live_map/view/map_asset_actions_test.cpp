#include "app/live_map/view/map_asset_actions.h"
#include "tests/app/live_map/view/view_test_support.h"

#include <gtest/gtest.h>

using view_test::asset;

TEST(MapAssetActionsTest, DirectionsGoToThePointInItsShortestDecimals)
{
    EXPECT_EQ(
        MapAssetActions::directionsUrl(QStringLiteral("www.google.com"), -33.8688, 151.2093)
            .toString(),
        QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=-33.8688,151.2093"));
    EXPECT_EQ(
        MapAssetActions::directionsUrl(QStringLiteral("maps.example"), 0.1 + 0.2, 10).toString(),
        QStringLiteral("https://maps.example/maps/dir/?api=1&destination=0.30000000000000004,10"));
}

TEST(MapAssetActionsTest, HistoryOpensOnTheDayAskedForElseTheLastRecordNeverLater)
{
    const QDateTime now(QDate(2026, 3, 9), QTime(12, 0));
    const LiveMapAsset recorded = asset("7", R"({"reference": "Truck 7",
                         "location": {"record_time": "2026-03-02T10:00:00+00:00"}})");
    const LiveMapAsset ahead
        = asset("8", R"({"location": {"record_time": "2026-04-01T10:00:00+00:00"}})");
    struct Case
    {
        const char *name;
        LiveMapAsset asset;
        std::optional<QDateTime> time;
        QDate day;
    };
    const Case cases[] = {
        {"time asked for", recorded, now.addDays(-5), QDate(2026, 3, 4)},
        {"last record", recorded, std::nullopt,
         QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC).toLocalTime().date()},
        {"no record", asset("9"), std::nullopt, QDate(2026, 3, 9)},
        {"record after today", ahead, std::nullopt, QDate(2026, 3, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapAssetActions::historyDay(c.asset, c.time, now), c.day);
    }

    const NativeHistoryTabRequest request = MapAssetActions::historyRequest(
        recorded, QStringLiteral("11"), {.initialPanel = HistoryPanelType::tripsAndStops},
        std::nullopt, now);
    EXPECT_EQ(request.assetLabel(), QStringLiteral("Truck 7"));
    EXPECT_EQ(request.clientId(), std::optional<QString>(QStringLiteral("11")));
    EXPECT_EQ(request.initialPanel(), HistoryPanelType::tripsAndStops);
    EXPECT_FALSE(request.bluetoothHistory());
}
