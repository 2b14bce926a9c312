/*
 * Drives the share sheet's controller against the demo platform, with a real signed-in share
 * client underneath and only the hooks for confirming, copying and session expiry replaced. Each
 * test runs the controller's tasks to their end, then compares its state with what the platform
 * recorded. Links must be loaded by a refresh before one can be generated, so the tests begin with
 * refreshed(). Failures are injected per route and show up in the controller's state, not as
 * exceptions from its tasks.
 */
#include "app/asset_inspector/asset_share_sheet_controller.h"
#include "app/asset_inspector/native_asset_share_api.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"

namespace {

using namespace std::chrono_literals;

// Stands in for the confirmation dialog: the coroutine finishes with the given answer without
// waiting for anything.
QCoro::Task<bool> answer(bool yes)
{
    co_return yes;
}

// The share sheet's state over a real share client of the demo manager's
// first asset.
class AssetShareSheetControllerTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        EndpointsPlatformTest::SetUp();
        api = signedInApi();
        const QString assetId = assetOf(DemoFleet::kManagerClientId);
        auto share = std::make_shared<NativeAssetShareApi>(
            *api, LiveMapAsset::fromJson(assetId, fleet().asset(assetId)), std::nullopt,
            [] { return true; });
        AssetShareSheetController::Hooks hooks;
        // Reads confirmRevoke when the question is asked, so a test can change the answer between
        // two revokes.
        hooks.confirm = [this](AssetShareLink) { return answer(confirmRevoke); };
        hooks.clipboard = [this](const QString &text) {
            clipboard = text;
            return true;
        };
        hooks.onSessionExpired = [this] { ++expiries; };
        controller = std::make_unique<AssetShareSheetController>(share, std::move(hooks));
    }

    // Returns void because ASSERT_TRUE needs that. Its failure ends this helper only, not the test
    // that called it.
    void refreshed()
    {
        awaitTask(controller->_refresh());
        ASSERT_TRUE(controller->linksLoaded());
    }

    // Declared before the controller because the share client is built on it: members are
    // destroyed in reverse order, so the controller goes first.
    std::unique_ptr<LiveMapApi> api;
    std::unique_ptr<AssetShareSheetController> controller;
    bool confirmRevoke = true;
    QString clipboard;
    int expiries = 0;
};

} // namespace

TEST_F(AssetShareSheetControllerTest, GenerateCopyAndRevokeFollowTheLinkThrough)
{
    EXPECT_FALSE(controller->canGenerate()) << "nothing is generated before the list is known";
    refreshed();
    EXPECT_TRUE(controller->links().isEmpty());
    controller->setWindow(AssetShareWindow::day);
    controller->setLabel(u"   "_qs);
    awaitTask(controller->_generate());
    ASSERT_TRUE(controller->created().has_value());
    ASSERT_EQ(controller->links().size(), 1);
    const DemoShareLink &made = demo().state().feature<DemoAssetTracker>().links.first();
    EXPECT_EQ(made.label, QString()) << "a label of spaces is sent empty";
    const AssetShareLink link = controller->links().first();
    // The day window spans 24 x 3600 = 86400 seconds.
    EXPECT_EQ(link.windowEnd.toSecsSinceEpoch() - link.windowStart.toSecsSinceEpoch(), 86400);

    controller->_copy(controller->created()->url.toString());
    EXPECT_EQ(clipboard, controller->created()->url.toString());
    EXPECT_EQ(controller->copiedUrl(), clipboard);

    // "Cancel" changes nothing; "Revoke link" marks it at once.
    confirmRevoke = false;
    // The answer is no, so the task ends normally and the link stays as it was.
    awaitTask(controller->_revoke(link));
    EXPECT_FALSE(controller->links().first().revoked);
    confirmRevoke = true;
    awaitTask(controller->_revoke(link));
    EXPECT_TRUE(controller->links().first().revoked);
    EXPECT_FALSE(controller->created().has_value()) << "the created card of that link goes";
    EXPECT_FALSE(controller->copiedUrl().has_value());
}

TEST_F(AssetShareSheetControllerTest, FailuresClearTheLinksAndSomeBlockTheSheet)
{
    refreshed();
    // A custom window that ends before it starts is refused before sending.
    controller->setWindow(AssetShareWindow::custom);
    // Sixty seconds before the start, so the window has a negative length.
    controller->setCustomEnd(controller->customStart().addSecs(-60));
    awaitTask(controller->_generate());
    EXPECT_EQ(controller->noticeText(), u"The end of the window must be after the start."_qs);
    // Looks at what the platform received: the refusal came before any create request.
    EXPECT_TRUE(demo().state().feature<DemoAssetTracker>().createdBodies.isEmpty());

    // A create that fails may still have created the link.
    controller->setWindow(AssetShareWindow::week);
    knobs().failures.insert(u"/share-link/create/"_qs, 500);
    awaitTask(controller->_generate());
    // A status of 500 does not tell whether the link was made. Generating stays closed until a
    // refresh shows the real list, as trying again blindly could leave two links.
    EXPECT_TRUE(controller->createUncertain());
    EXPECT_FALSE(controller->canGenerate());
    knobs().failures.clear();
    refreshed();
    EXPECT_TRUE(controller->canGenerate()) << "a good refresh allows generating again";

    // Leaving the screen forgets the links.
    controller->setVisible(false);
    EXPECT_FALSE(controller->linksLoaded());
    EXPECT_EQ(controller->noticeText(),
              u"Refresh existing links to continue after returning to this asset."_qs);
    EXPECT_FALSE(controller->canAct());
    controller->setVisible(true);
    // Coming back is enough to act again, with no refresh in between; otherwise the user could not
    // start the refresh the notice asks for.
    EXPECT_TRUE(controller->canAct());

    // A refusal for lack of permission blocks the sheet for good.
    knobs().failures.insert(u"/share-link/list/"_qs, 403);
    awaitTask(controller->_refresh());
    EXPECT_TRUE(controller->blocked());
    EXPECT_FALSE(controller->canAct());
    EXPECT_EQ(controller->noticeText(), u"You do not have permission to share this asset."_qs);
    // Lack of permission is not an expired session, so the opener's hook stays silent.
    EXPECT_EQ(expiries, 0);
}

TEST_F(AssetShareSheetControllerTest, AnExpiredSessionBlocksAndTellsTheOpener)
{
    refreshed();
    knobs().failures.insert(u"/share-link/list/"_qs, 401);
    awaitTask(controller->_refresh());
    EXPECT_TRUE(controller->blocked());
    // A 401 blocks the sheet as a 403 does, but also calls the hook, exactly once.
    EXPECT_EQ(expiries, 1);
}
