/*
 * Puts a common front on the map endpoints: an optional delay, admission, and shaping of the
 * reply. A request registered through addMapEndpoint() first waits out its route's delay, then
 * reaches its handler. Admission gives either a finished reply to send as it is or a DemoCaller
 * holding the clients in scope, which the asset and scope helpers then work from. Delays, forced
 * failures, canned replies, slow bodies and the request log all sit in the DemoMapEndpoints
 * feature, keyed by the same route name.
 */
#include "tools/demo_platform/routes/map_endpoint_support.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Takes one to ten digits with no leading zero, so "42" passes while "0" and "042" do not.
bool isPositiveId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    return pattern.match(text).hasMatch();
}

bool isSameSite(const QByteArray &referer, const DemoRequest &request)
{
    const QUrl url(QString::fromLatin1(referer));
    // QUrl reports -1 when no port is written, and the host is then compared bare. A referer on
    // port 8443 needs a host header ending in ":8443".
    const QString host
        = url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
    return url.scheme() == u"https" && host == QString::fromLatin1(request.header("host"));
}

DemoResponse jsonError(const QString &message, int status)
{
    DemoResponse response = DemoResponse::json(QJsonObject {{"error", message}}, status);
    if (status == 429)
        response.setHeader("Retry-After", "7");
    return response;
}

// The request, route and handler are taken by value because the coroutine outlives the call that
// started it; references could dangle across the wait. `state` is a plain pointer and must outlive
// the wait.
QCoro::Task<DemoResponse> answerAfterDelay(DemoState *state, DemoRequest request, QString route,
                                           DemoEndpointHandler handler)
{
    const std::chrono::milliseconds delay = state->feature<DemoMapEndpoints>().delays.value(route);
    // A wait that reports false ends in a 503, and the handler does not run.
    const bool waited = co_await state->delays().wait(delay);
    if (!waited)
        co_return DemoResponse::error(503);
    co_return handler(*state, request);
}

} // namespace

void DemoMapEndpoints::record(const QString &route, const DemoRequest &request)
{
    // The count keeps rising while the list holds the newest 16: after 20 requests it has the 5th
    // to the 20th.
    constexpr qsizetype kRecent = 16;
    ++requestCounts[route];
    lastRequests.insert(route, request);
    QList<DemoRequest> &recent = recentRequests[route];
    recent.append(request);
    if (recent.size() > kRecent)
        recent.removeFirst();
}

DemoAdmission admitMapEndpoint(DemoState &state, const DemoRequest &request, const QString &route)
{
    DemoMapEndpoints &knobs = state.feature<DemoMapEndpoints>();
    // A forced failure comes before the session check, so it answers signed-out callers too and is
    // not recorded.
    if (const int status = knobs.failures.value(route))
        return jsonError(QStringLiteral("Demo failure %1").arg(status), status);
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (request.method == "POST") {
        if (!DemoState::csrfMatches(request))
            return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
        if (!isSameSite(request.header("referer"), request))
            return DemoResponse::error(403, QStringLiteral("Referer checking failed."));
    }
    // Requests turned away above leave no trace in the log, but one refused below for its client
    // is already counted.
    knobs.record(route, request);

    const DemoFleet &fleet = state.feature<DemoFleet>();
    DemoCaller caller {account, *request.cookie(QStringLiteral("sessionid")), {}, false};
    // The first matching case sets the scope: the express header outranks a named client, which
    // outranks a superuser's chosen client. Everyone else gets their home clients.
    if (request.header("x-corvessen-express") == "1") {
        caller.clients = fleet.visibleClients(*account);
        caller.allClients = true;
    } else if (request.hasHeader("x-corvessen-map-client")) {
        const QString id = QString::fromLatin1(request.header("x-corvessen-map-client"));
        if (!isPositiveId(id))
            return DemoResponse::error(400, QStringLiteral("Invalid map client."));
        if (!fleet.mayView(*account, id))
            return jsonError(QStringLiteral("This client is not available."), 403);
        caller.clients = {id};
    } else if (account->isSuperuser) {
        const QString chosen = fleet.chosenClients.value(caller.sessionKey);
        caller.clients = chosen.isEmpty() ? fleet.visibleClients(*account) : QStringList {chosen};
    } else {
        caller.clients = fleet.homeClients(*account);
    }
    // Looked up only after the scope is settled, so a canned reply still needs an admissible
    // caller and carries the scope header when it applies.
    if (knobs.cannedReplies.contains(route)) {
        const DemoMapEndpoints::Canned canned = knobs.cannedReplies.value(route);
        DemoResponse reply;
        reply.setHeader("Content-Type", canned.contentType);
        reply.body = canned.body;
        return withClientScope(reply, caller);
    }
    return caller;
}

DemoResponse withClientScope(DemoResponse response, const DemoCaller &caller)
{
    if (caller.allClients)
        response.setHeader("x-corvessen-express-scope", "all");
    return response;
}

bool callerSeesAsset(DemoState &state, const DemoCaller &caller, const QString &assetId)
{
    const DemoFleet &fleet = state.feature<DemoFleet>();
    // An unknown asset gives the same false as one belonging to a client out of scope.
    return !fleet.asset(assetId).isEmpty() && caller.clients.contains(fleet.clientOf(assetId));
}

DemoResponse shapedBody(DemoState &state, const QString &route, DemoResponse response)
{
    const auto pause = state.feature<DemoMapEndpoints>().slowBodies.find(route);
    if (pause == state.feature<DemoMapEndpoints>().slowBodies.end() || response.stream)
        return response;
    DemoBodyStream stream;
    stream.pause = *pause;
    stream.declaredLength = response.body.size();
    // Four pieces, or a few more for the remainder: 10 bytes go out as five pieces of 2. The
    // minimum of 1 keeps the loop advancing for bodies under 4 bytes.
    const qsizetype piece = std::max<qsizetype>(1, response.body.size() / 4);
    for (qsizetype at = 0; at < response.body.size(); at += piece)
        stream.pieces.append(response.body.mid(at, piece));
    response.stream = std::move(stream);
    // Cleared only after the length and pieces have been taken from it.
    response.body.clear();
    return response;
}

void addMapEndpoint(Router &router, DemoState &state, const QByteArray &method,
                    const QString &pattern, const QString &route, DemoEndpointHandler handler)
{
    // The router keeps the lambda after this call returns, so it holds copies of the route and
    // handler, and `state` must outlive its use.
    DemoState *platform = &state;
    router.addAsync(method, pattern, [platform, route, handler](DemoRequest request) {
        return answerAfterDelay(platform, std::move(request), route, handler);
    });
}
