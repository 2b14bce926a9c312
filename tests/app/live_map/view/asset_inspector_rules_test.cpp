#include "app/asset_inspector/native_asset_inspector.h"
#include "app/asset_inspector/recent_movement_menu.h"
#include "app/live_map/screen/recent_trail_controller.h"
#include "tests/app/live_map/view/view_test_support.h"

#include <gtest/gtest.h>

using view_test::asset;
using Tab = NativeAssetInspectorTab;

TEST(AssetInspectorRulesTest, TheTabsAreOfferedInTheirOrderWithBluetoothAndCamerasOnlyWhenWanted)
{
    struct Case
    {
        bool bluetooth;
        bool cameras;
        QList<Tab> tabs;
    };
    const Case cases[] = {
        {false, false, {Tab::overview, Tab::activity, Tab::insights}},
        {true, false, {Tab::overview, Tab::bluetooth, Tab::activity, Tab::insights}},
        {false, true, {Tab::overview, Tab::activity, Tab::cameras, Tab::insights}},
        {true, true, {Tab::overview, Tab::bluetooth, Tab::activity, Tab::cameras, Tab::insights}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nativeAssetInspectorTabs(c.bluetooth, c.cameras), c.tabs)
            << c.bluetooth << c.cameras;

    // A receiver page: a reader, a reader with history, or an asset that
    // heard any tag.
    EXPECT_FALSE(receiverPageWanted(asset("1"), 0));
    EXPECT_TRUE(receiverPageWanted(asset("1"), 2));
    EXPECT_TRUE(receiverPageWanted(asset("1", R"({"bluetooth_reader_capable": true})"), 0));
    EXPECT_TRUE(receiverPageWanted(asset("1", R"({"bluetooth_reader_has_history": true})"), 0));
}

TEST(AssetInspectorRulesTest, TheRecentMovementButtonAndMenuSayWhatTheTrailIsDoing)
{
    struct Case
    {
        const char *name;
        int minutes;
        bool loading;
        std::optional<QString> error;
        bool movement;
        const char *label;
        const char *value;
        const char *status;
        const char *refresh;
        bool refreshable;
        const char *badge;
    };
    const QString failure = RecentTrailController::kLoadFailed;
    const Case cases[] = {
        {"off", 0, false, std::nullopt, false, "Recent movement: Off", "",
         "Choose a time window to show recent movement.", "Refresh recent movement", false, ""},
        // An old error of a window now off is no failure.
        {"off after a failure", 0, false, failure, false, "Recent movement: Off", "",
         "Choose a time window to show recent movement.", "Refresh recent movement", false, ""},
        {"loading", 15, true, std::nullopt, false, "Recent movement: Last 15 minutes", "Loading",
         "Loading recent movement…", "Refresh recent movement", false, ""},
        {"failed", 30, false, failure, true, "Recent movement: Last 30 minutes",
         "Could not load. Open to retry.", "Could not load recent movement. Try again.",
         "Retry recent movement", true, ""},
        // A blank error is no failure.
        {"blank error", 30, false, QStringLiteral("  "), true, "Recent movement: Last 30 minutes",
         "", "Last 30 minutes · updates each minute", "Refresh recent movement", true, "30m"},
        {"movement", 60, false, std::nullopt, true, "Recent movement: Last 60 minutes", "",
         "Last 60 minutes · updates each minute", "Refresh recent movement", true, "60m"},
        {"no movement", 15, false, std::nullopt, false, "Recent movement: Last 15 minutes",
         "No GPS movement", "No movement with GPS positions in the last 15 minutes.",
         "Refresh recent movement", true, "15m"},
    };
    for (const Case &c : cases) {
        RecentMovementMenuInputs inputs;
        inputs.minutes = c.minutes;
        inputs.loading = c.loading;
        inputs.error = c.error;
        inputs.hasMovement = c.movement;
        EXPECT_EQ(inputs.label(), QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(inputs.semanticValue(), QString::fromUtf8(c.value)) << c.name;
        EXPECT_EQ(inputs.statusText(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(inputs.refreshText(), QString::fromUtf8(c.refresh)) << c.name;
        EXPECT_EQ(inputs.refreshSelectable(), c.refreshable) << c.name;
        EXPECT_EQ(inputs.badgeText(), QString::fromUtf8(c.badge)) << c.name;
    }
    EXPECT_EQ(RecentMovementMenuInputs::windows(), QList<int>({0, 15, 30, 60}));
}

TEST(AssetInspectorRulesTest, ATrailLoadIsKeyedByClientAssetAndWindow)
{
    EXPECT_EQ(RecentTrailController::keyFor(QStringLiteral("12"), QStringLiteral("345"), 15),
              QStringLiteral("12|345|15"));
    EXPECT_EQ(RecentTrailController::keyFor(std::nullopt, QStringLiteral("345"), 60),
              QStringLiteral("null|345|60"));
}
