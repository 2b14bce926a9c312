/*
 * Gives platform tests a signed-in LiveMapApi and control over the demo fleet's pushes and canned
 * replies. Signing in stores the session key in a slot that the fixture and the api share, so
 * session() is filled only once signedInApi() has run.
 */
#pragma once

#include "app/platform_data/live_map_api.h"
#include "tests/app/platform_data/session_slot_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>

// A platform test whose fleet stays still unless the test pushes updates.
class FleetPlatformTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        fleet().setPushInterval(std::chrono::milliseconds(0));
    }

    static DemoFleet &fleet() { return demo().state().feature<DemoFleet>(); }

    // An api signed in as `websiteUserId` on the demo platform.
    std::unique_ptr<LiveMapApi> signedInApi(qint64 websiteUserId
                                            = DemoPlatformFixture::kDemoManagerId)
    {
        const DemoState::Session session = demo().signIn(websiteUserId);
        m_session = std::make_shared<std::optional<QString>>(session.key);
        // The callback owns a copy of the slot, not a pointer to the fixture. Signing in again
        // puts a new slot into m_session, while an earlier api goes on reading its own.
        SessionSlot slot = m_session;
        return std::make_unique<LiveMapApi>(demo().origin(),
                                            [slot] { return readSessionSlot(slot); });
    }

    const SessionSlot &session() const { return m_session; }

    static void cannedJson(const QString &route, const QByteArray &json, int status = 200)
    {
        // The reply is kept under its route, with the JSON content type fixed here and a status of
        // 200 unless the test names another.
        fleet().cannedReplies.insert(route, {status, "application/json", json});
    }

private:
    SessionSlot m_session;
};

inline QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
