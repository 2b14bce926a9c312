#include "app/asset_control/views/asset_control_fleet_table.h"
#include "app/asset_control/workspace/asset_control_card_list.h"
#include "app/asset_control/workspace/asset_control_workspace_tab.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_registry.h"
#include "tests/app/asset_control_workspace/asset_control_workspace_test_support.h"
#include "tests/app/support/workspace_shell_test.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The workspace in a native tab of a signed-in workspace window.
class AssetControlScreenTest : public WorkspaceShellTest
{
protected:
    void SetUp() override
    {
        WorkspaceShellTest::SetUp();
        fixture.SetUp();
    }

    void TearDown() override
    {
        WorkspaceShellTest::TearDown();
        platformTheme().setValue(std::nullopt);
    }

    void open(std::optional<NativeAssetControlTabRequest> request = {}, int width = 1400,
              bool loads = true)
    {
        auto registry = std::make_shared<NativeTabRegistry>();
        registerAssetControlTabs(*registry,
                                 assetControlTabBuilder([this] { return fixture.inputs(); }));
        WebviewShellOptions options = shellOptions(std::nullopt);
        options.onAppHome = [] {};
        options.nativeTabs = registry;
        showShell(std::move(options), width);
        ASSERT_TRUE(openNativeAssetControlTab(state(), request));
        ASSERT_TRUE(awaitCondition([&] { return workspace() && workspace()->isVisible(); }));
        if (!loads)
            return;
        ASSERT_TRUE(awaitCondition([&] {
            return fixture.settled(workspace()->controller()) && workspace()->controller().page();
        }));
    }

    AssetControlWorkspace *workspace() const
    {
        return navigator ? navigator->findChild<AssetControlWorkspace *>() : nullptr;
    }
    QLineEdit *search() const
    {
        return workspace()->findChild<QLineEdit *>(QStringLiteral("asset-control-search"));
    }
    const NativeAssetControlTabRequest *request() const
    {
        const WebviewTab *tab = state().selectedTab();
        return tab && tab->native ? tab->native->as<NativeAssetControlTabRequest>() : nullptr;
    }
    void clickCard(int index)
    {
        AssetControlCardList *cards = workspace()->cards();
        const QString id = cards->inputs().assets.at(index).id;
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->cardRect(id).center());
    }

    // Borrowed for its client factory and stores.
    struct Fixture : AssetControlWorkspaceTest
    {
        void TestBody() override { }
        using AssetControlWorkspaceTest::inputs;
        using AssetControlWorkspaceTest::managerAsset;
        using AssetControlWorkspaceTest::managerClient;
        using AssetControlWorkspaceTest::requests;
        using AssetControlWorkspaceTest::settled;
        using AssetControlWorkspaceTest::SetUp;
    } fixture;
};

TEST_F(AssetControlScreenTest, ATabShowsTheFleetAndFollowsTheSelection)
{
    open();
    AssetControlWorkspaceController &controller = workspace()->controller();
    ASSERT_FALSE(workspace()->cards()->inputs().assets.isEmpty());
    saveScreenshot(navigator, QStringLiteral("asset-control-wide-light"));

    clickCard(2);
    const QString chosen = controller.page()->items.at(2).id;
    ASSERT_TRUE(awaitCondition(
        [&] { return controller.detail() && controller.detail()->asset.id == chosen; }));
    ASSERT_TRUE(request());
    EXPECT_EQ(request()->assetId, chosen) << "the tab reopens there";

    // Keys: down selects the next asset, space ticks it, escape unticks.
    workspace()->setFocus();
    QTest::keyClick(workspace(), Qt::Key_Down);
    const QString next = controller.page()->items.at(3).id;
    EXPECT_EQ(controller.selectedId(), next);
    QTest::keyClick(workspace(), Qt::Key_Space);
    EXPECT_TRUE(controller.checked().contains(next));
    QTest::keyClick(workspace(), Qt::Key_Escape);
    EXPECT_TRUE(controller.checked().isEmpty());

    // Space in the search field types.
    search()->setFocus();
    QTest::keyClicks(search(), u"a b"_qs);
    EXPECT_EQ(search()->text(), u"a b"_qs);

    controller.searchChanged({});
    ASSERT_TRUE(awaitCondition([&] { return fixture.settled(controller) && controller.page(); }));
    controller.setTableView(true);
    ASSERT_TRUE(awaitCondition([&] { return workspace()->table()->isVisible(); }));
    platformTheme().setValue(CVTheme::dark);
    QTest::qWait(50);
    saveScreenshot(navigator, QStringLiteral("asset-control-table-dark"));
}

TEST_F(AssetControlScreenTest, ATabOpensAtItsScopeAndAssetAndKeepsItWhenHiddenAndShown)
{
    const QString asset = fixture.managerAsset(4);
    open(NativeAssetControlTabRequest {u"client"_qs, DemoFleet::kManagerClientId, asset}, 900);
    AssetControlWorkspaceController &controller = workspace()->controller();
    EXPECT_EQ(controller.scope(), fixture.managerClient());
    EXPECT_EQ(controller.selectedId(), asset);
    EXPECT_TRUE(controller.detailOpen()) << "narrow: the detail replaces the list";
    EXPECT_FALSE(workspace()->cards()->isVisible());
    saveScreenshot(navigator, QStringLiteral("asset-control-narrow-detail"));
    // Back returns to the list.
    workspace()->findChild<QPushButton *>(QStringLiteral("asset-control-back"))->click();
    EXPECT_FALSE(controller.detailOpen());
    EXPECT_TRUE(workspace()->cards()->isVisible());
    awaitTask(controller.select(asset));

    const int lists = fixture.requests(DemoAssetControl::kAssets);
    workspace()->hide();
    workspace()->show();
    ASSERT_TRUE(awaitCondition([&] { return !controller.retainedPaused(); }));
    EXPECT_EQ(fixture.requests(DemoAssetControl::kAssets), lists);
    EXPECT_EQ(controller.selectedId(), asset);
}

TEST_F(AssetControlScreenTest, AFailedStartShowsThePageFailureWithItsWaysOut)
{
    DemoAssetControl &control = demo().state().feature<DemoAssetControl>();
    control.failures.insert(DemoAssetControl::kBootstrap, 500);
    open({}, 1400, false);
    AssetControlWorkspaceController &controller = workspace()->controller();
    ASSERT_TRUE(awaitCondition([&] { return controller.error().has_value(); }));
    auto *failure = workspace()->findChild<QWidget *>(QStringLiteral("asset-control-failure"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isVisible());
    const auto button = [&](const QString &text) {
        for (QPushButton *each : failure->findChildren<QPushButton *>())
            if (each->text() == text)
                return each;
        return static_cast<QPushButton *>(nullptr);
    };
    EXPECT_TRUE(button(u"Try again"_qs)->isVisible());
    EXPECT_TRUE(button(u"Open web Asset Control"_qs)->isVisible());
    saveScreenshot(navigator, QStringLiteral("asset-control-page-failure"));

    // Try again once the platform answers.
    control.failures.clear();
    button(u"Try again"_qs)->click();
    ASSERT_TRUE(awaitCondition([&] { return controller.page().has_value(); }));
    EXPECT_FALSE(failure->isVisible());
}

} // namespace
