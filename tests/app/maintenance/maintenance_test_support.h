#pragma once

#include "app/maintenance/data/native_maintenance_api.h"
#include "app/platform_data/live_map_api.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/maintenance_routes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

// The web view's session as a test holds it; tests change it at will.
using MaintenanceSessionBox = std::shared_ptr<std::optional<QString>>;

inline QCoro::Task<std::optional<QString>> readMaintenanceSessionBox(MaintenanceSessionBox box)
{
    const std::optional<QString> value = *box;
    co_return value;
}

// How long a test waits for a reply or for a screen to settle.
inline constexpr std::chrono::seconds kMaintenanceWait {8};

// The demo client whose maintenance records the tests read.
inline const QString kMaintenanceClient = demoMaintenanceClientId();

// The workspace's support folder, as its input hands it out.
inline QCoro::Task<QString> supportPath(QString path)
{
    co_return path;
}

// The workspace's repository, as its input makes it.
inline QCoro::Task<std::unique_ptr<MaintenanceRepository>>
madeRepository(std::unique_ptr<NativeMaintenanceApi> api)
{
    std::unique_ptr<MaintenanceRepository> made = std::move(api);
    co_return made;
}

// A test against the demo platform's maintenance routes, signed in as the
// demo account.
class MaintenanceDemoTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        signedIn = demo().signIn(DemoPlatformFixture::kDemoManagerId);
        *session = signedIn.key;
    }

    DemoMaintenance &knobs() { return demo().state().feature<DemoMaintenance>(); }

    std::unique_ptr<LiveMapApi> platformClient(std::chrono::milliseconds timeout
                                               = std::chrono::seconds(10))
    {
        MaintenanceSessionBox box = session;
        auto api = std::make_unique<LiveMapApi>(demo().origin(),
                                                [box] { return readMaintenanceSessionBox(box); });
        api->setTimeouts({timeout, timeout, timeout});
        return api;
    }

    std::unique_ptr<NativeMaintenanceApi> makeApi(std::chrono::milliseconds timeout
                                                  = std::chrono::seconds(10))
    {
        return std::make_unique<NativeMaintenanceApi>(platformClient(timeout),
                                                      QStringLiteral("101"));
    }

    MaintenanceSessionBox session = std::make_shared<std::optional<QString>>();
    DemoState::Session signedIn;
};

// The MaintenanceException `task` fails with; a test failure otherwise.
template<typename T> MaintenanceException maintenanceFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), std::chrono::seconds(8));
    } catch (const MaintenanceException &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "failed otherwise: " << error.what();
        return MaintenanceException(QStringLiteral("other"));
    }
    ADD_FAILURE() << "the task succeeded";
    return MaintenanceException(QStringLiteral("success"));
}
