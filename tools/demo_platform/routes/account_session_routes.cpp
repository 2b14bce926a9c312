// The account check the app makes before any per-account work: which
// platform account the session belongs to.
#include "tools/demo_platform/routes/account_session_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonObject>

namespace {

// The session is looked up when this runs, which for a stalled request is after the wait, so a
// session that ended in the meantime gets the login redirect.
DemoResponse accountIdentity(const DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("website_user_id"), account->websiteUserId},
        {QStringLiteral("name"), account->name},
        {QStringLiteral("email"), account->email},
        {QStringLiteral("is_superuser"), account->isSuperuser},
        {QStringLiteral("is_isolated"), false},
    });
}

// The request is taken by value because the coroutine goes on after the call that started it has
// returned. The state is a plain pointer and must outlive the wait.
QCoro::Task<DemoResponse> answerAccountSession(DemoState *state, DemoRequest request)
{
    DemoAccountSessionKnobs &knobs = state->feature<DemoAccountSessionKnobs>();
    ++knobs.requests;
    knobs.lastCookie = request.header("Cookie");
    knobs.lastCacheControl = request.header("Cache-Control");
    // Copied after the counting and before the wait: a test can see the request in the knobs while
    // it stalls, and switches it changes meanwhile leave this answer as it was.
    const DemoAccountSessionKnobs settings = knobs;
    const bool waited = co_await state->delays().wait(settings.stall);
    if (!waited)
        co_return DemoResponse::error(503);
    // The order of the checks from here ranks the switches. With status 302 and a body both set,
    // the redirect wins.
    if (settings.dropConnection) {
        DemoResponse dropped;
        dropped.stream = DemoBodyStream {{}, std::chrono::milliseconds(0), qint64(100)};
        dropped.closeConnection = true;
        co_return dropped;
    }
    if (settings.status >= 300 && settings.status <= 399) {
        DemoResponse moved = loginRedirect(request);
        moved.status = settings.status;
        co_return moved;
    }
    if (settings.status != 0)
        co_return DemoResponse::error(settings.status);
    // No session is looked up for this answer, so a request that is not signed in gets it too.
    if (settings.body) {
        DemoResponse custom;
        custom.body = *settings.body;
        custom.setHeader("Content-Type", settings.contentType);
        co_return custom;
    }
    co_return accountIdentity(*state, request);
}

} // namespace

void registerAccountSessionRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    router.addAsync("GET", QStringLiteral("/app-session/"), [platform](DemoRequest request) {
        return answerAccountSession(platform, std::move(request));
    });
}
