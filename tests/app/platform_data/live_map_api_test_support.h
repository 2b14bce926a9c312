#pragma once

#include "app/platform_data/live_map_api.h"

#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWebSocket>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// What the probe routes of these tests saw, and what they answer. Lives in
// the demo state, so every test starts from a fresh one.
struct FrameProbe
{
    // The probe answers only for the client frame's tests; the other tests of
    // the program reach the platform's own routes on the shared paths.
    bool active = false;
    QList<DemoRequest> requests;
    DemoResponse reply = DemoResponse::json(QJsonObject {{"ok", true}});
    // The reply waits this long (the request is recorded at once).
    std::chrono::milliseconds delay {0};
    // Runs when a request arrives, before the reply is made.
    std::function<void(const DemoRequest &)> onRequest;

    QList<DemoRequest> upgrades;
    QList<QPointer<QWebSocket>> sockets;
    std::optional<int> refuseUpgrade;
    // Sent the moment a socket opens, as a platform may right behind its
    // handshake.
    QStringList greeting;
};

// Paths the probe answers for GET and POST. The platform paths are among
// those whose client headers the client decides.
inline const QString kProbePath = QStringLiteral("/test/frame/");
inline const QString kScopedPath = QStringLiteral("/map-view/trips/");
inline const QString kScopedAllClientsPath = QStringLiteral("/map-view/native-stats/");
inline const QString kAllClientsOnlyPath = QStringLiteral("/map-view/stats/tile/");
inline const QString kDashcamRequestPath = QStringLiteral("/map-view/native-dashcam/request/");

// Registers the probe's HTTP and WebSocket routes once per process.
void installProbeRoutes(DemoPlatform &platform);

// The session the test's web view would hold; tests change it at will.
struct SessionBox
{
    std::optional<QString> value;
    int reads = 0;
    // Runs on every read, before the value is taken.
    std::function<void()> onRead;
};
SessionReader readerOf(std::shared_ptr<SessionBox> box);

// A test against the demo platform with one signed-in user and an api of
// its own.
class LiveMapApiTest : public DemoPlatformTest
{
protected:
    void SetUp() override;

    FrameProbe &probe() { return demo().state().feature<FrameProbe>(); }
    // Signs in `websiteUserId` and makes the box hold that session.
    DemoState::Session signInAs(qint64 websiteUserId);

    std::shared_ptr<SessionBox> session = std::make_shared<SessionBox>();
    DemoState::Session signedIn;
    std::unique_ptr<LiveMapApi> api;
};

// The exception of type E that `task` fails with within `limit`; a test
// failure and nullopt when it succeeds or fails otherwise.
template<typename E, typename T>
std::optional<E> failureOf(QCoro::Task<T> task,
                           std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    try {
        awaitTask(std::move(task), limit);
        ADD_FAILURE() << "the task succeeded";
    } catch (const E &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "the task failed otherwise: " << error.what();
    }
    return std::nullopt;
}
