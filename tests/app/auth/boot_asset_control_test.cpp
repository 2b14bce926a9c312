// The boot screen's one asset-control client factory, reached as the live
// map's category editing reaches it: the client it makes reads the
// platform with the signed-in account's session.
#include "app/asset_control/asset_control_tab.h"
#include "app/asset_control/workspace/asset_control_workspace.h"
#include "app/live_map/actions/map_asset_actions_controller.h"
#include "app/live_map/actions/map_category_picker.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/webview/web_settings_screen.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/account_session_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

using namespace auth_test;
using namespace std::chrono_literals;

namespace {

class BootAssetControlTest : public BootFlowTest
{
protected:
    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    // The home's card opened, once the tab lists the fleet.
    AssetControlWorkspace *openFromHome()
    {
        awaitCondition([&] { return launcherCard(QStringLiteral("Asset Control")) != nullptr; },
                       kPageLimit);
        if (CVCard *card = launcherCard(QStringLiteral("Asset Control")))
            tap(card);
        return shownWorkspace();
    }

    AssetControlWorkspace *shownWorkspace() const
    {
        AssetControlWorkspace *workspace = nullptr;
        awaitCondition(
            [&] {
                workspace = app->findChild<AssetControlWorkspace *>();
                return workspace && workspace->isVisible() && workspace->controller().page()
                    && !workspace->controller().page()->items.isEmpty();
            },
            kPageLimit);
        return workspace;
    }

    // Whether a workspace recovery file under `folder` holds `text`.
    static bool recorded(const QString &folder, const QString &text)
    {
        QDirIterator files(folder, {QStringLiteral("*.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                return true;
        }
        return false;
    }

    // The asset `wanted` of the tab's page (the first when empty), selected
    // and with its details read.
    static std::optional<AssetControlAsset> select(AssetControlWorkspaceController &controller,
                                                   const QString &wanted = {})
    {
        const auto &items = controller.page()->items;
        const auto item = wanted.isEmpty()
            ? items.cbegin()
            : std::find_if(items.cbegin(), items.cend(),
                           [&](const auto &listed) { return listed.id == wanted; });
        if (item == items.cend())
            return std::nullopt;
        const QString id = item->id;
        controller.select(id);
        if (!awaitCondition(
                [&] { return controller.detail() && controller.detail()->asset.id == id; },
                kPageLimit))
            return std::nullopt;
        return controller.detail()->asset;
    }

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
    ASSERT_TRUE(openFromHome());
    EXPECT_FALSE(boot()->homeShown());
    const WebviewTab *tab = boot()->shell()->state()->selectedTab();
    ASSERT_TRUE(tab && tab->native);
    EXPECT_TRUE(tab->native->as<NativeAssetControlTabRequest>());
}

// A restart brings the tab back at the scope and asset it showed: the
// tab's request follows them into the workspace's recovery file.
TEST_F(BootAssetControlTest, aRestartReopensTheTabAtItsScopeAndAsset)
{
    QTemporaryDir folder;
    engine.registerPlugin(new TemporaryDirectories(folder.path()));
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    AssetControlWorkspace *workspace = openFromHome();
    ASSERT_TRUE(workspace);
    AssetControlWorkspaceController &controller = workspace->controller();
    std::optional<AssetControlScope> client;
    for (const AssetControlScope &scope : controller.bootstrap()->scopes)
        if (!client && scope.type == u"client" && scope.isActive)
            client = scope;
    ASSERT_TRUE(client);
    controller.changeScope(*client);
    ASSERT_TRUE(awaitCondition(
        [&] {
            return controller.page() && !controller.listLoading()
                && !controller.page()->items.isEmpty();
        },
        kPageLimit));
    const QString asset = controller.page()->items.last().id;
    controller.select(asset);
    ASSERT_TRUE(awaitCondition(
        [&] { return recorded(folder.path(), QStringLiteral("\"asset_id\":\"") + asset); },
        kPageLimit))
        << "the tab's request was not recorded";

    closeApp();
    startApp();
    AssetControlWorkspace *restored = shownWorkspace();
    ASSERT_TRUE(restored) << shownTitle().toStdString();
    ASSERT_TRUE(
        awaitCondition([&] { return restored->controller().selectedId() == asset; }, kPageLimit));
    EXPECT_EQ(restored->controller().scope().type, client->type);
    EXPECT_EQ(restored->controller().scope().id, client->id);
}

// Servicing on an asset's page leads to native maintenance: the service
// section for the asset's client, which lists that asset's services under
// the name asset control gives it (the second asset's service is due).
TEST_F(BootAssetControlTest, servicingOpensMaintenanceForTheAssetsClient)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    AssetControlWorkspace *workspace = openFromHome();
    ASSERT_TRUE(workspace);
    const QString serviced = demoMaintenanceAssetId(2);
    const std::optional<AssetControlAsset> asset = select(workspace->controller(), serviced);
    ASSERT_TRUE(asset) << "asset control lists the asset maintenance services";
    workspace->controller().openAssetPage();
    QPushButton *servicing = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            servicing
                = workspace->findChild<QPushButton *>(QStringLiteral("asset-control-servicing"));
            return servicing && servicing->isVisible();
        },
        kPageLimit));
    servicing->click();
    const NativeMaintenanceTabRequest *request = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            const WebviewTab *tab = boot()->shell()->state()->selectedTab();
            request = tab && tab->native ? tab->native->as<NativeMaintenanceTabRequest>() : nullptr;
            return request != nullptr;
        },
        kPageLimit));
    EXPECT_EQ(request->section, MaintenanceSection::service);
    EXPECT_EQ(request->clientId, asset->clientId);
    MaintenanceWorkspaceController *maintenance = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            const auto *shown = app->findChild<MaintenanceWorkspace *>();
            maintenance = shown && shown->isVisible() ? shown->controller() : nullptr;
            return maintenance && (maintenance->bootstrapError() || maintenance->page());
        },
        kPageLimit));
    ASSERT_FALSE(maintenance->bootstrapError()) << maintenance->bootstrapError()->toStdString();
    EXPECT_EQ(maintenance->bootstrap()->selectedClientId, asset->clientId);
    const auto listed = std::find_if(
        maintenance->bootstrap()->assets.cbegin(), maintenance->bootstrap()->assets.cend(),
        [&](const MaintenanceChoice &choice) { return choice.id == asset->id; });
    ASSERT_NE(listed, maintenance->bootstrap()->assets.cend());
    EXPECT_EQ(listed->label, asset->name);
    const QList<MaintenanceRecord> &services = maintenance->page()->items;
    EXPECT_TRUE(std::any_of(services.cbegin(), services.cend(), [&](const MaintenanceRecord &row) {
        return row.assetId == asset->id && row.subtitle == asset->name;
    })) << "the asset's services are listed under its name";
}

// An asset's settings page checks the account around each of its waits: a
// check that finds the account no longer offered native asset control
// opens nothing, and nothing reads the account it withdrew.
TEST_F(BootAssetControlTest, anAssetsSettingsStayClosedOnceTheCheckWithdrewAssetControl)
{
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    AssetControlWorkspace *workspace = openFromHome();
    ASSERT_TRUE(workspace);
    const std::optional<AssetControlAsset> asset = select(workspace->controller());
    ASSERT_TRUE(asset);
    const auto open = workspace->controller().inputs().onOpenWebSettings;
    ASSERT_TRUE(open);
    // The same account, now without the rights the rollout asks for.
    demo().state().feature<DemoAccountSessionKnobs>().body
        = QJsonDocument(
              QJsonObject {{QStringLiteral("website_user_id"), 101},
                           {QStringLiteral("name"), QStringLiteral("Demo Manager")},
                           {QStringLiteral("email"), QStringLiteral("moved@corvessen.test")},
                           {QStringLiteral("is_superuser"), false},
                           {QStringLiteral("is_isolated"), false}})
              .toJson();
    awaitTask(open(QUrl(QStringLiteral("/asset_settings/?asset_id=") + asset->id)), kPageLimit);
    EXPECT_FALSE(app->findChild<WebSettingsScreen *>());
}

} // namespace
