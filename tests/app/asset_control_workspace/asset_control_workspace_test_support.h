/*
 * Builds controllers for tests and records what they call back. inputs() wires the callbacks to
 * counters and a list in the fixture and lends out its stores by pointer; started() turns such
 * inputs into a controller, shows it and waits until it is idle. Tests can then compare the
 * counters, the destinations and the per-route request counts with what they expect.
 */
#pragma once

#include "app/asset_control/data/asset_control_preferences_store.h"
#include "app/asset_control/workspace/asset_control_workspace_controller.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "tests/app/asset_control/asset_control_test_support.h"

#include <QTemporaryDir>

// A workspace controller over the demo platform, signed in as the demo
// manager, with its saved views and favourites in a temporary folder.
class AssetControlWorkspaceTest : public AssetControlPlatformTest
{
protected:
    // These helpers are coroutines that take their argument by value, so it lives in the coroutine
    // frame. A capturing lambda that was itself a coroutine would lose its captures once the
    // lambda object was gone.
    static QCoro::Task<QString> pathOf(QString path) { co_return path; }
    static QCoro::Task<std::unique_ptr<AssetControlRepository>>
    ready(std::unique_ptr<AssetControlRepository> made)
    {
        co_return made;
    }
    static QCoro::Task<MapViewScope> scopeOf(MapViewScope scope) { co_return scope; }

    void TearDown() override
    {
        // The clock is static, so a replacement set by one test would otherwise carry over into
        // the next.
        AssetControlWorkspaceController::clock = [] { return QDateTime::currentDateTime(); };
        AssetControlPlatformTest::TearDown();
    }

    // The result holds this and pointers to members, so a controller built from it must not
    // outlive the fixture.
    AssetControlWorkspaceInputs inputs(AssetControlScope scope = AssetControlScope::all(),
                                       std::optional<QString> assetId = std::nullopt)
    {
        AssetControlWorkspaceInputs made;
        made.createRepository = [this] {
            ++repositoriesMade;
            std::unique_ptr<AssetControlRepository> api = client();
            return ready(std::move(api));
        };
        made.initialScope = std::move(scope);
        made.initialAssetId = std::move(assetId);
        made.onAuthExpired = [this] { ++authExpired; };
        made.onDestination = [this](const AssetControlScope &at, const std::optional<QString> &id) {
            // A missing id is stored as an empty string, so the two look alike in the list.
            destinations.append({at.key(), id.value_or(QString())});
        };
        made.viewStore = &viewStore;
        made.mapPreferencesStore = &mapStore;
        made.verifyAccount = [] {
            return scopeOf(*AccountScope::make(demo().origin(), DemoPlatformFixture::kDemoManagerId,
                                               demo().origin()));
        };
        made.preferencesSync = &syncs;
        return made;
    }

    // Started wide and visible, and settled.
    std::unique_ptr<AssetControlWorkspaceController> started(AssetControlWorkspaceInputs given,
                                                             bool wide = true)
    {
        auto controller = std::make_unique<AssetControlWorkspaceController>(std::move(given));
        controller->setWide(wide);
        controller->setTabVisible(true);
        settle(*controller);
        return controller;
    }

    static bool settled(const AssetControlWorkspaceController &controller)
    {
        // Only these four flags count, so a controller that has not begun any work also reads as
        // settled.
        return !controller.initializing() && !controller.listLoading()
            && !controller.detailLoading() && !controller.refreshing();
    }
    static void settle(const AssetControlWorkspaceController &controller)
    {
        // ASSERT_TRUE needs a void function and leaves only this one: after a timeout, started()
        // still returns its controller.
        ASSERT_TRUE(awaitCondition([&] { return settled(controller); }));
    }
    static int requests(const QString &route) { return control().requestCounts.value(route); }

    // Declared before the stores because their initialisers read its path; it is also destroyed
    // after them.
    QTemporaryDir folder;
    AssetControlPreferencesStore viewStore {[path = folder.path()] { return pathOf(path); }};
    MapViewPreferencesStore mapStore {
        demo().origin(), [](const MapViewScope &) { return QPointer<NativePreferencesSync>(); },
        [path = folder.path()] { return pathOf(path); }};
    ValueNotifier<QPointer<NativePreferencesSync>> syncs;
    int repositoriesMade = 0;
    int authExpired = 0;
    QList<QPair<QString, QString>> destinations;
};
