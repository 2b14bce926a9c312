/*
 * Puts a recording probe in front of some of the demo platform's routes. While the probe is
 * active, a request to one of these paths is recorded and answered from the probe's fields;
 * otherwise it goes to the handler the platform had there. A test's set-up installs the routes,
 * switches the probe on, signs a user in and builds an api that reads its session from a shared
 * box, so tests steer both sides by changing plain fields.
 */
#include "tests/app/platform_data/live_map_api_test_support.h"

namespace {

QCoro::Task<DemoResponse> answer(DemoState *state, DemoRequest request,
                                 Router::AsyncHandler platformRoute)
{
    FrameProbe &probe = state->feature<FrameProbe>();
    if (!probe.active) {
        if (platformRoute)
            co_return co_await platformRoute(std::move(request));
        co_return DemoResponse::error(404);
    }
    probe.requests.append(request);
    if (probe.onRequest)
        probe.onRequest(request);
    const std::chrono::milliseconds delay = probe.delay;
    DemoResponse reply = probe.reply;
    // The reply and its delay were copied above, so a test that changes the probe during the wait
    // alters later replies only. A wait that does not run its course answers 503.
    const bool waited = co_await state->delays().wait(delay);
    if (!waited)
        co_return DemoResponse::error(503);
    co_return reply;
}

QCoro::Task<std::optional<QString>> read(std::shared_ptr<SessionBox> box)
{
    ++box->reads;
    if (box->onRead)
        box->onRead();
    // Copied: co_return would move from the box itself.
    const std::optional<QString> value = box->value;
    co_return value;
}

} // namespace

void installProbeRoutes(DemoPlatform &platform)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    DemoState *state = &platform.state();
    for (const QString &path : {kProbePath, kScopedPath, kScopedAllClientsPath, kAllClientsOnlyPath,
                                kDashcamRequestPath}) {
        for (const char *method : {"GET", "POST"}) {
            // Fetched before addAsync() registers the probe on the same method and path, so that
            // an inactive probe still has the platform's handler to pass the request to. Where
            // there was none, answer() gives 404.
            Router::AsyncHandler platformRoute = platform.router().handler(method, path);
            platform.router().addAsync(method, path, [state, platformRoute](DemoRequest request) {
                return answer(state, std::move(request), platformRoute);
            });
        }
    }
    const auto open = [state](QWebSocket *socket, const DemoRequest &request) {
        FrameProbe &probe = state->feature<FrameProbe>();
        probe.upgrades.append(request);
        probe.sockets.append(socket);
        for (const QString &message : std::as_const(probe.greeting))
            socket->sendTextMessage(message);
    };
    const auto gate = [state](const DemoRequest &) -> std::optional<DemoResponse> {
        const FrameProbe &probe = state->feature<FrameProbe>();
        if (probe.refuseUpgrade)
            return DemoResponse::error(*probe.refuseUpgrade);
        return std::nullopt;
    };
    platform.router().addWebSocketRoute(QStringLiteral("/ws/asset-view/canbus-stream/<id>/"), open,
                                        gate);
    platform.router().addWebSocketRoute(QStringLiteral("/ws/asset-control-2/nav/"), open, gate);
}

SessionReader readerOf(std::shared_ptr<SessionBox> box)
{
    return [box] { return read(box); };
}

void LiveMapApiTest::SetUp()
{
    DemoPlatformTest::SetUp();
    installProbeRoutes(demo().platform());
    probe().active = true;
    signInAs(DemoPlatformFixture::kDemoManagerId);
    api = std::make_unique<LiveMapApi>(demo().origin(), readerOf(session));
}

DemoState::Session LiveMapApiTest::signInAs(qint64 websiteUserId)
{
    signedIn = demo().signIn(websiteUserId);
    session->value = signedIn.key;
    return signedIn;
}
