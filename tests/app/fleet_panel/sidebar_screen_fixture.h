#pragma once

#include "app/fleet_panel/fleet_panel.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

inline QCoro::Task<std::optional<QString>> readSlot(std::shared_ptr<std::optional<QString>> slot)
{
    std::optional<QString> value = *slot;
    co_return value;
}

// The demo platform's own tiles stand in for Mapbox.
inline TileUrlTemplate demoBasemap(const QString &style, const LiveMapBootstrap &)
{
    const QString demoStyle
        = style.startsWith(u"dark") ? QStringLiteral("dark") : QStringLiteral("standard");
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString()
                           + QStringLiteral("/tiles/") + demoStyle
                           + QStringLiteral("/{z}/{x}/{y}.png"));
}

// A live map screen on the demo platform's fleet, signed in as the demo
// manager, in a theme host as in a tab, with its fleet panel.
class SidebarScreenTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(std::chrono::milliseconds(0));
        ASSERT_TRUE(cacheDir.isValid());
        *slot = demo().signIn().key;
    }
    void TearDown() override
    {
        host.reset();
        delete api.data();
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    // Opens the screen with `inputs` and a new api for the signed-in key.
    FleetPanel *openScreen(LiveMapScreenInputs inputs = {})
    {
        api = new LiveMapApi(demo().origin(), [slot = slot] { return readSlot(slot); });
        inputs.api = api;
        LiveMapScreenOptions options;
        options.basemap = &demoBasemap;
        options.tileCacheParent = cacheDir.path();
        screen = new LiveMapScreen(std::move(inputs), std::move(options));
        // The app's theme reaches the screen through its host, as in a tab.
        host = std::make_unique<CVThemeHost>(screen);
        host->resize(1280, 800);
        host->show();
        panel = qobject_cast<FleetPanel *>(screen->fleetPanel());
        return panel;
    }

    QTemporaryDir cacheDir;
    std::shared_ptr<std::optional<QString>> slot = std::make_shared<std::optional<QString>>();
    QPointer<LiveMapApi> api;
    QPointer<LiveMapScreen> screen;
    std::unique_ptr<CVThemeHost> host;
    FleetPanel *panel = nullptr;
};
