#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"
#include "tools/demo_platform/router.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class DemoState;
struct DemoAccount;

// Switches that make the map-side endpoints (immobilisation, statistics,
// history, analysis, exports, camera and pre-start media) misbehave, keyed by
// route path ("/map-view/trips/"; every camera file shares
// "/map-view/native-dashcam/media/"). Reached as
// DemoState::feature<DemoMapEndpoints>().
struct DemoMapEndpoints
{
    // The route answers this status (a JSON {"error"}; 429 with
    // "Retry-After: 7").
    QHash<QString, int> failures;
    // The route waits this long before it answers.
    QHash<QString, std::chrono::milliseconds> delays;
    // The route's body is larger than its client accepts (a camera file
    // announces 200 MiB, a pre-start image sends 21 MiB).
    QSet<QString> oversize;
    // The route's body arrives in pieces with this pause between them.
    QHash<QString, std::chrono::milliseconds> slowBodies;
    // The reply the route gives once the request passed the platform's checks.
    struct Canned
    {
        QByteArray contentType;
        QByteArray body;
    };
    QHash<QString, Canned> cannedReplies;

    // Requests that passed the platform's checks, by route path, the last
    // of them, and the last few oldest first (several clients of one screen
    // may ask the same route at once).
    QHash<QString, int> requestCounts;
    QHash<QString, DemoRequest> lastRequests;
    QHash<QString, QList<DemoRequest>> recentRequests;

    void record(const QString &route, const DemoRequest &request);
};

// Who asks, and about which clients, once the platform's checks passed.
struct DemoCaller
{
    const DemoAccount *account = nullptr;
    QString sessionKey;
    // The clients the request is about.
    QStringList clients;
    // The all-clients header asked for every client the account sees.
    bool allClients = false;
};

using DemoAdmission = std::variant<DemoCaller, DemoResponse>;

// The platform's checks for one of these routes: a session (else the login
// page), the CSRF pair and a same-site referer for writes, the route's
// failure knob, and the client scope of the client or all-clients header
// (the session's own clients without either).
DemoAdmission admitMapEndpoint(DemoState &state, const DemoRequest &request, const QString &route);

// `response` with the header that confirms an all-clients answer, when asked.
DemoResponse withClientScope(DemoResponse response, const DemoCaller &caller);

// Whether the asset exists and belongs to one of the caller's clients.
bool callerSeesAsset(DemoState &state, const DemoCaller &caller, const QString &assetId);

// `body` as the route's knobs want it sent: in pieces when slow.
DemoResponse shapedBody(DemoState &state, const QString &route, DemoResponse response);

// Registers an answer that first honours the route's delay knob.
using DemoEndpointHandler = std::function<DemoResponse(DemoState &, const DemoRequest &)>;
void addMapEndpoint(Router &router, DemoState &state, const QByteArray &method,
                    const QString &pattern, const QString &route, DemoEndpointHandler handler);
