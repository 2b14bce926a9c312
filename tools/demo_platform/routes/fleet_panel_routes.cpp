// The fleet panel's live readings for watchlists.
#include "tools/demo_platform/routes/fleet_panel_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <variant>

namespace {

// Answers the watchlist's request for live readings with values worked out from the demo fleet's
// last reports. A POST goes through admit, which applies the test switches, the session and the
// CSRF check, and then watchlistFacts validates the list, records the request and filters it by
// client. The readings of each asset that remains come from readingsOf. The switches and the
// record of requests live in DemoFleetPanel, while the assets and viewing rights come from
// DemoFleet.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// The session's account once the platform's checks have passed (a write
// also needs the CSRF pair), or the refusal.
std::variant<const DemoAccount *, DemoResponse> admit(DemoState &state, const DemoRequest &request,
                                                      const QString &route)
{
    // A forced failure is looked up first, so it answers even a request without a session. A route
    // without an entry gives 0, which counts as no failure.
    DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    if (const int status = panel.failures.value(route))
        return DemoResponse::json(
            QJsonObject {{"error", QStringLiteral("Demo failure %1").arg(status)}}, status);
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (request.method == "POST" && !DemoState::csrfMatches(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    // A canned body replaces the computed reply once the session and CSRF checks have passed. It
    // leaves before watchlistFacts records anything, so such a request does not appear in
    // watchlistRequests.
    if (panel.cannedReplies.contains(route)) {
        DemoResponse canned;
        canned.setHeader("Content-Type", "application/json");
        canned.body = panel.cannedReplies.value(route);
        return canned;
    }
    return account;
}

// One asset's readings as the platform derives them from its last report.
QJsonObject readingsOf(const QString &id, const QJsonObject &asset, int index)
{
    QJsonObject facts {{"asset_id", id}};
    const QJsonObject location = asset.value("location").toObject();
    // An asset that has not reported a location gets just its id and "fresh" false.
    if (location.isEmpty()) {
        facts.insert("fresh", false);
        return facts;
    }
    const QDateTime observed
        = QDateTime::fromString(location.value("receive_time").toString(), Qt::ISODateWithMs);
    const bool ignition = location.value("ignition_input_status").toBool();
    const bool moving = location.value("movement_trip_status").toBool();
    // A report counts as fresh while it is less than 900 seconds old, so one of exactly 15 minutes
    // is stale. An unreadable time is not fresh and gives no "observed_at".
    facts.insert("fresh",
                 observed.isValid() && observed.secsTo(QDateTime::currentDateTimeUtc()) < 900);
    if (observed.isValid())
        facts.insert("observed_at", isoUtc(observed));
    facts.insert("ignition", ignition);
    facts.insert("movement", moving);
    facts.insert("idling", ignition && !moving);
    // The idle start lies 5 to 44 minutes before the report: index 11 gives 5 + 11 = 16 minutes.
    if (ignition && !moving && observed.isValid())
        facts.insert("idle_since", isoUtc(observed.addSecs(-60 * (5 + index % 40))));
    facts.insert("speed", location.value("speed").toDouble());
    facts.insert("voltage", 12.0 + (index % 30) / 10.0);
    // Every third asset reports fuel and CAN data. Index 15 gives 15 * 7 % 100 = 5 percent.
    if (index % 3 == 0) {
        facts.insert("fuel_percent", double(index * 7 % 100));
        facts.insert("can", QJsonObject {{"fresh", true}, {"recorded_at", isoUtc(observed)}});
    }
    return facts;
}

DemoResponse watchlistFacts(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, DemoFleetPanel::kWatchlistFacts);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    const DemoFleet &fleet = state.feature<DemoFleet>();

    const std::optional<QJsonDocument> body = request.json();
    const QJsonValue ids
        = body && body->isObject() ? body->object().value("asset_ids") : QJsonValue();
    // A missing body or one that is not an object leaves ids undefined and ends here too, so the
    // code below may dereference body.
    if (!ids.isArray() || ids.toArray().size() > 500)
        return DemoResponse::error(400, QStringLiteral("asset_ids must list up to 500 assets."));
    const QString client = QString::fromLatin1(request.header("x-corvessen-map-client"));
    // The request is recorded before the client check, so tests also see those refused with 403.
    panel.watchlistRequests.append({client, body->object()});
    if (!client.isEmpty() && !fleet.mayView(account, client))
        return DemoResponse::json(QJsonObject {{"error", "This client is not available."}}, 403);

    QJsonArray assets;
    // Readings keep the order of the request, and a repeated id is answered twice. Unknown ids and
    // assets of another client are left out without an error; without a client header no asset
    // matches, so the list is empty.
    for (const QJsonValue &id : ids.toArray()) {
        const QString assetId = id.toString();
        const qsizetype index = fleet.assetIds().indexOf(assetId);
        if (index < 0 || fleet.clientOf(assetId) != client || !fleet.mayView(account, client))
            continue;
        assets.append(readingsOf(assetId, fleet.asset(assetId), int(index)));
    }
    return DemoResponse::json(QJsonObject {
        {"version", 1},
        {"website_user_id", QString::number(account.websiteUserId)},
        {"observed_at", isoUtc(QDateTime::currentDateTimeUtc())},
        {"freshness_minutes", panel.freshnessMinutes},
        {"assets", assets},
    });
}

} // namespace

void registerFleetPanelRoutes(Router &router, DemoState &state)
{
    // The handler keeps this pointer, so the state must outlive the router.
    DemoState *platform = &state;
    router.add("POST", DemoFleetPanel::kWatchlistFacts, [platform](const DemoRequest &request) {
        return watchlistFacts(*platform, request);
    });
}
