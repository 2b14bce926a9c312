/*
 * Gives asset control tests a client signed in to the demo platform, along with ready ids and
 * scopes from its fleet. The client and the helpers work on the same demo state, so a test can
 * compare a reply with what the platform holds.
 */
#pragma once

#include "app/asset_control/data/native_asset_control_api.h"
#include "tests/app/platform_data/fleet_test_support.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"

#include <QJsonArray>

// Asset control against the demo platform, signed in as the demo manager
// unless a test says otherwise.
class AssetControlPlatformTest : public FleetPlatformTest
{
protected:
    static DemoAssetControl &control() { return demo().state().feature<DemoAssetControl>(); }

    std::unique_ptr<NativeAssetControlApi> client(qint64 websiteUserId
                                                  = DemoPlatformFixture::kDemoManagerId)
    {
        // One id serves both the sign-in and the client's own user id, so the two agree.
        return std::make_unique<NativeAssetControlApi>(signedInApi(websiteUserId),
                                                       QString::number(websiteUserId));
    }

    // Awaits the task and hands back its failure for inspection. A task that succeeds yields the
    // text "(no failure)", and other exception types pass through.
    template<typename T> static AssetControlException failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const AssetControlException &error) {
            return error;
        }
        return AssetControlException(QStringLiteral("(no failure)"));
    }

    static QString managerAsset(int index = 0)
    {
        // The index is not checked, so it must be below the number of the client's assets.
        return fleet().assetsOf({DemoFleet::kManagerClientId})[index];
    }
    static QString otherAsset() { return fleet().assetsOf({QStringLiteral("13")})[0]; }
    static AssetControlScope managerClient()
    {
        return AssetControlScope::of(QStringLiteral("client"), DemoFleet::kManagerClientId);
    }
};
