/*
 * Turns the failure of an asynchronous platform call into a value a test can compare, and signs a
 * website user in to a demo platform. signedInApi() puts the new session key in a shared slot and
 * gives the api a callback that reads this slot. A test that writes through session() therefore
 * changes the key that the latest api reads next, even while a call is running.
 */
#pragma once

#include "app/platform_data/live_map_api.h"
#include "tests/app/platform_data/session_slot_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The failure a task ends with: the message of the system's exception, or a
// marker that it did not fail.
template<typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), std::chrono::seconds(20));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// Returns the whole exception, so a test can check its status code as well as its message. Other
// exception types pass through to the test.
template<typename T> LiveMapException liveMapFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), std::chrono::seconds(20));
    } catch (const LiveMapException &error) {
        return error;
    }
    return LiveMapException(QStringLiteral("(no failure)"));
}

// A platform test with a still fleet and a signed-in api.
class EndpointsPlatformTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(std::chrono::milliseconds(0));
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }
    static DemoMapEndpoints &knobs() { return demo().state().feature<DemoMapEndpoints>(); }

    std::unique_ptr<LiveMapApi> signedInApi(qint64 websiteUserId
                                            = DemoPlatformFixture::kDemoManagerId)
    {
        m_platformSession = demo().signIn(websiteUserId);
        m_session = std::make_shared<std::optional<QString>>(m_platformSession.key);
        // The callback holds its own pointer to the slot. A second signedInApi() points m_session
        // at a new slot, and the earlier api goes on reading the key it was made with.
        SessionSlot slot = m_session;
        return std::make_unique<LiveMapApi>(demo().origin(),
                                            [slot] { return readSessionSlot(slot); });
    }

    const SessionSlot &session() const { return m_session; }
    const DemoState::Session &platformSession() const { return m_platformSession; }

    // The first asset of a client of the fixture fleet.
    static QString assetOf(const QString &clientId) { return fleet().assetsOf({clientId}).first(); }

private:
    SessionSlot m_session;
    DemoState::Session m_platformSession;
};
