// The boot screen's one asset-control client factory, reached as the live
// map's category editing reaches it: the client it makes reads the
// platform with the signed-in account's session.
#include "app/asset_control/asset_control_tab.h"
#include "app/asset_control/workspace/asset_control_workspace.h"
#include "app/live_map/actions/map_asset_actions_controller.h"
#include "app/live_map/actions/map_category_picker.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/support/async.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

class BootAssetControlTest : public BootFlowTest
{
protected:
    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    // The live map opened from the home, once it lists `asset`.
    LiveMapScreen *openMap(const QString &asset)
    {
        // The home offers native asset control once the account is
        // confirmed; a map opened before that edits nothing natively.
        awaitCondition([&] { return launcherCard(QStringLiteral("Asset Control")) != nullptr; },
                       kPageLimit);
        tap(launcherCard(QStringLiteral("Live Map")));
        LiveMapScreen *screen = nullptr;
        awaitCondition(
            [&] {
                screen = app->findChild<LiveMapScreen *>();
                return screen && screen->isVisible()
                    && screen->state().data().assetById(asset).has_value();
            },
            kPageLimit);
        return screen;
    }
};

TEST_F(BootAssetControlTest, theMapsCategoryEditingReadsWithTheAccountsSession)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    const QString asset = fleet().assetsOf({DemoFleet::kManagerClientId}).value(0);
    ASSERT_FALSE(asset.isEmpty());
    LiveMapScreen *screen = openMap(asset);
    ASSERT_TRUE(screen);
    MapAssetActionsController *controller = MapAssetActionsController::of(screen);
    ASSERT_TRUE(controller);
    ASSERT_TRUE(awaitCondition([&] { return controller->_categoryActionsAvailable(); }));

    // The picker (on the map's window) lists the platform's categories only once the factory's
    // client has read the asset-control hierarchy and the asset's rows.
    QCoro::Task<> editing = controller->_setAssetCategories({asset});
    MapCategoryPicker *picker = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            picker = screen->window()->findChild<MapCategoryPicker *>();
            return picker && picker->isVisible();
        },
        kPageLimit))
        << screen->shownMessage().toStdString();
    bool listed = false;
    for (const QCheckBox *box : picker->findChildren<QCheckBox *>())
        listed = listed || box->objectName().startsWith(u"map-category-");
    EXPECT_TRUE(listed);
    picker->findChild<QPushButton *>(QStringLiteral("map-category-cancel"))->click();
    awaitTask(std::move(editing), kPageLimit);
    EXPECT_FALSE(controller->categoryContextOpen());
    // The map tab stays open: the app is torn down with it, as on quitting.
}

// The home's card, offered once the account may use native asset
// control, opens the asset-control tab with the account's fleet.
TEST_F(BootAssetControlTest, theHomeCardOpensTheAssetControlTabWithTheFleet)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    ASSERT_TRUE(awaitCondition(
        [&] { return launcherCard(QStringLiteral("Asset Control")) != nullptr; }, kPageLimit));
    tap(launcherCard(QStringLiteral("Asset Control")));
    AssetControlWorkspace *workspace = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            workspace = app->findChild<AssetControlWorkspace *>();
            return workspace && workspace->isVisible() && workspace->controller().page()
                && !workspace->controller().page()->items.isEmpty();
        },
        kPageLimit));
    EXPECT_FALSE(boot()->homeShown());
    const WebviewTab *tab = boot()->shell()->state()->selectedTab();
    ASSERT_TRUE(tab && tab->native);
    EXPECT_TRUE(tab->native->as<NativeAssetControlTabRequest>());
}

} // namespace
