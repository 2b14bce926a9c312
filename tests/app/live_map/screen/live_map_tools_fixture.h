#pragma once

// A live map screen over the demo platform, with the map files channel
// answered, for the tests of the map tools.

#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/map_keep_awake.h"
#include "tests/app/live_map/screen/screen_test_inputs.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>

#include <chrono>

namespace live_map_tools_fixture {

constexpr auto kLimit = std::chrono::seconds(20);

inline TileUrlTemplate demoTiles(const QString &, const LiveMapBootstrap &)
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png"));
}

// A live map screen as the first page of a navigator, so that its sheets
// and dialogs have somewhere to go; the host answers the map files channel.
class LiveMapToolsTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        demo().state().feature<DemoFleet>().setPushInterval(std::chrono::milliseconds(0));
        ASSERT_TRUE(cacheDir.isValid());
        *slot = demo().signIn().key;
        host.setMethodCallHandler(
            [this](MethodCall call) { return answer(this, std::move(call)); });
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSession(slot); });
        LiveMapScreenInputs inputs;
        inputs.api = api;
        LiveMapScreenOptions options;
        options.basemap = &demoTiles;
        options.tileCacheParent = cacheDir.path();
        options.keepAwake = &keepAwake;
        screen = new LiveMapScreen(std::move(inputs), options);
        // Addresses are looked up on the demo, as the basemap is.
        screen->tools().geocodingEndpoint = demo().origin();
        navigator = new Navigator;
        root = navigator->push(new Route(QStringLiteral("/"), screen));
        navigator->resize(1280, 800);
        navigator->show();
    }

    static QCoro::Task<QVariant> answer(LiveMapToolsTest *test, MethodCall call)
    {
        if (call.method == u"getLocation")
            co_return test->location;
        co_return QVariant();
    }

    void TearDown() override
    {
        delete navigator.data();
        delete api.data();
        QObject drain;
        try {
            awaitTask(keepAwake.release(&drain));
        } catch (const AppException &) { }
    }

    LiveMapTools &tools() { return screen->tools(); }

    // The fleet is in and the tools know their scope.
    bool ready()
    {
        return awaitCondition(
            [&] {
                return !screen->state().data().assets().isEmpty() && tools().mapTools().context();
            },
            kLimit);
    }

    QWidget *topDialog() const
    {
        return navigator->routes().size() > 1 ? navigator->currentRoute() : nullptr;
    }

    QTemporaryDir cacheDir;
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    UiEngine engine;
    MethodChannel host {MapKeepAwake::kChannelName, MethodChannel::Side::Host, &engine};
    MapKeepAwake keepAwake;
    QVariant location;
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    QPointer<Navigator> navigator;
    QCoro::Task<QVariant> root;
};

} // namespace live_map_tools_fixture

using live_map_tools_fixture::kLimit;
using live_map_tools_fixture::LiveMapToolsTest;
