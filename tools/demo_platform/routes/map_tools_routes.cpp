// The live map tools' endpoints: customer sites, delivery routes, geofences
// and geofence alerts of the caller's clients, and the scope context.
#include "tools/demo_platform/routes/map_tools_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_stats_routes.h"
#include "tools/demo_platform/routes/map_tools_edit_routes.h"

#include <QJsonDocument>

#include <variant>

namespace {

// Builds the map tools' replies afresh for each request from the positions of the caller's assets,
// so the same fleet and clients give the same sites, runs and yards. Handlers first pass
// admitMapEndpoint(), which yields either a refusal to return or the caller whose clients bound
// the data. Created geofences are the one thing stored here: createGeofence() appends them to
// DemoMapTools, and demoGeofences() joins them to the generated yards and applies the edits kept
// by map_tools_edit_routes.cpp. The context reply lists these tile keys in this order, with titles
// from the statistics code.
const QStringList kTiles {
    "fleet_status",  "device_health", "battery_health", "trackers_not_installed",
    "active_faults", "low_fuel",      "engine_hours"};

// The first positioned assets of each client: sites and routes sit by them.
QList<QPair<QString, QJsonObject>> anchors(const DemoFleet &fleet, const QStringList &clients,
                                           int perClient)
{
    // Grouped by client in the order given, then in the order of assetsOf(). A client without
    // positioned assets adds nothing, so callers that number the results get no gaps.
    QList<QPair<QString, QJsonObject>> found;
    for (const QString &client : clients) {
        int taken = 0;
        for (const QString &id : fleet.assetsOf({client})) {
            const QJsonObject location = fleet.asset(id).value("location").toObject();
            // An asset without a latitude is passed over and does not use up one of the client's
            // places; once the quota is reached, the remaining assets are skipped.
            if (!location.contains("latitude") || taken == perClient)
                continue;
            found.append({client, location});
            ++taken;
        }
    }
    return found;
}

DemoResponse sites(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, DemoMapTools::kSites);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    QJsonArray list;
    // Counts on across clients, so site ids stay unique within a reply: with three sites each, the
    // second client's start at 4.
    int number = 0;
    for (const auto &[client, location] : anchors(state.feature<DemoFleet>(), caller.clients, 3)) {
        ++number;
        // on_hire cycles through 1, 2, 3 and 0, so site 4 has nothing on hire and site 5 has one.
        // The offset of 0.004 degrees, about 440 metres in latitude, keeps the site from lying
        // exactly on its asset.
        list.append(QJsonObject {{"site_id", number},
                                 {"site_name", QStringLiteral("Depot %1").arg(number)},
                                 {"customer", QStringLiteral("Customer %1").arg(client)},
                                 {"on_hire", number % 4},
                                 {"lat", location.value("latitude").toDouble() + 0.004},
                                 {"lng", location.value("longitude").toDouble() + 0.004}});
    }
    // A site the platform has not located is left out by the app.
    list.append(
        QJsonObject {{"site_id", 999}, {"site_name", "Unlocated yard"}, {"lat", 0}, {"lng", 0}});
    return withClientScope(DemoResponse::json(QJsonObject {{"sites", list}}), caller);
}

DemoResponse deliveries(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, DemoMapTools::kDeliveries);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // A missing date is read as empty text, which gives an invalid day and so the same 400 as a
    // malformed one.
    const QDate day = QDate::fromString(
        request.queryValue(QStringLiteral("date")).value_or(QString()), Qt::ISODate);
    if (!day.isValid())
        return DemoResponse::error(400, QStringLiteral("date must be YYYY-MM-DD."));
    QJsonArray groups;
    // A quiet day is a normal answer with an empty groups list, not an error.
    if (!state.feature<DemoMapTools>().quietDays.contains(day)) {
        int number = 0;
        for (const auto &[client, location] :
             anchors(state.feature<DemoFleet>(), caller.clients, 2)) {
            ++number;
            const double lat = location.value("latitude").toDouble();
            const double lng = location.value("longitude").toDouble();
            QJsonArray stops;
            QJsonArray line;
            // Three stops in a straight line away from the asset: stop 2 lies 0.02 degrees of
            // latitude and 0.016 of longitude from it. The first is done and has no eta; the
            // others are planned.
            for (int seq = 1; seq <= 3; ++seq) {
                const double stopLat = lat + seq * 0.01;
                const double stopLng = lng + seq * 0.008;
                QJsonObject stop {
                    {"seq", seq},         {"label", QStringLiteral("Drop %1").arg(seq)},
                    {"type", "delivery"}, {"status", seq == 1 ? "done" : "planned"},
                    {"lat", stopLat},     {"lng", stopLng}};
                // The number fills the second digit of the hour: stop 2 is due at 12:30 and stop 3
                // at 13:30.
                if (seq > 1)
                    stop.insert("eta", QStringLiteral("1%1:30").arg(seq));
                // Points of the line are longitude first, while the stops name their lat and lng;
                // both come from the same values, so the line runs through the stops.
                line.append(QJsonArray {stopLng, stopLat});
                stops.append(stop);
            }
            // This stop carries no coordinates and is left out of the line, so a run has four
            // stops but three line points.
            stops.append(QJsonObject {{"seq", 4},
                                      {"label", "Pick-up"},
                                      {"type", "collection"},
                                      {"status", "planned"},
                                      {"located", false}});
            // The trip name takes month and day, so 5 March gives "Run 0305". Colours alternate by
            // run number, starting with #1E88E5 for run 1.
            QJsonObject group {{"driver", QStringLiteral("Driver %1").arg(number)},
                               {"trip_name", QStringLiteral("Run %1").arg(day.toString("MMdd"))},
                               {"colour", number % 2 ? "#1E88E5" : "#E53935"},
                               {"stops", stops},
                               {"polyline", line}};
            groups.append(group);
        }
    }
    return withClientScope(DemoResponse::json(QJsonObject {{"groups", groups}}), caller);
}

DemoResponse geofences(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, DemoMapTools::kGeofences);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // demoGeofences() already has the edits and deletions applied, so nothing needs filtering
    // here.
    return withClientScope(
        DemoResponse::json(QJsonObject {{"geofences", demoGeofences(state, caller.clients)}}),
        caller);
}

DemoResponse notifications(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, DemoMapTools::kNotifications);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // The alert list is the one createAlert() and changeAlert() write, so their changes show in
    // the next reply. It is sent whole, whatever clients the caller has.
    const QJsonArray list = state.feature<DemoMapToolsEdits>().alerts;
    return withClientScope(DemoResponse::json(QJsonObject {{"notifications", list}}), caller);
}

DemoResponse createGeofence(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, DemoMapTools::kCreateGeofence);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    DemoMapTools &tools = state.feature<DemoMapTools>();
    // Checked before the body is read, so a caller without the capability gets this answer even
    // when the body is invalid.
    if (!tools.capabilities.contains(QStringLiteral("geofence_manage")))
        return DemoResponse::json(
            QJsonObject {{"ok", false}, {"error", "Editor access is required."}});
    const std::optional<QJsonDocument> body = request.json();
    // A body that is absent or not an object becomes an empty object and fails the name check
    // below.
    const QJsonObject geofence = body && body->isObject() ? body->object() : QJsonObject();
    if (geofence.value("name").toString().trimmed().isEmpty()
        || !geofence.value("radius").isDouble())
        return DemoResponse::json(
            QJsonObject {{"ok", false}, {"error", "A name and a radius are required."}});
    // The copy keeps all fields the caller sent; id and standalone are then set over any values of
    // those names in the body.
    QJsonObject stored = geofence;
    // The first created geofence gets 1000 and the next 1001, well above the generated yards,
    // which count from 1.
    stored.insert("id", 1000 + tools.createdGeofences.size());
    stored.insert("standalone", true);
    // demoGeofences() shows a created geofence only to callers who have its client, so one without
    // a client_id is given the caller's first.
    if (!stored.contains("client_id") && !caller.clients.isEmpty())
        stored.insert("client_id", caller.clients.first());
    tools.createdGeofences.append(stored);
    return DemoResponse::json(QJsonObject {{"ok", true}, {"id", stored.value("id")}});
}

} // namespace

// Joins one generated yard per client with the created geofences of those clients. Edits are
// applied last, so they reach both kinds.
QJsonArray demoGeofences(DemoState &state, const QStringList &clients)
{
    QJsonArray list;
    int number = 0;
    for (const auto &[client, location] : anchors(state.feature<DemoFleet>(), clients, 1)) {
        ++number;
        // Yards are numbered by their place in the client list, and the radius grows with the
        // number: 250 for yard 1, 500 for yard 2.
        list.append(QJsonObject {{"id", number},
                                 {"name", QStringLiteral("Yard %1").arg(number)},
                                 {"latitude", location.value("latitude").toDouble()},
                                 {"longitude", location.value("longitude").toDouble()},
                                 {"radius", 250 * number},
                                 {"standalone", true},
                                 {"linked_count", 0},
                                 {"client_id", client}});
    }
    for (const QJsonValue &created : state.feature<DemoMapTools>().createdGeofences) {
        // The client is read as text, so a created geofence whose client_id is not a JSON string
        // is not matched by its value.
        if (clients.contains(created.toObject().value("client_id").toString()))
            list.append(created);
    }
    return demoEditedGeofences(state, list);
}

DemoResponse demoMapToolsContext(DemoState &state, const DemoCaller &caller)
{
    const DemoMapTools &tools = state.feature<DemoMapTools>();
    QJsonObject capabilities;
    // All three names are sent with true or false, so a capability that is off is still present in
    // the reply.
    for (const QString &name : {QStringLiteral("customer_sites"), QStringLiteral("deliveries"),
                                QStringLiteral("geofence_manage")})
        capabilities.insert(name, tools.capabilities.contains(name));
    QJsonArray tiles;
    // Titles come from the same function as the statistics tiles, so a key added to kTiles needs a
    // title there or it is sent with an empty one.
    for (const QString &key : kTiles)
        tiles.append(QJsonObject {{"key", key}, {"title", demoStatsTileTitle(key)}});
    return withClientScope(DemoResponse::json(QJsonObject {{"capabilities", capabilities},
                                                           {"web_stats", false},
                                                           {"fleet_tiles", tiles}}),
                           caller);
}

void registerMapToolsRoutes(Router &router, DemoState &state)
{
    // These paths have no id in them, so each serves as both the address and the key for the
    // endpoint's knobs.
    addMapEndpoint(router, state, "GET", DemoMapTools::kSites, DemoMapTools::kSites, sites);
    addMapEndpoint(router, state, "GET", DemoMapTools::kDeliveries, DemoMapTools::kDeliveries,
                   deliveries);
    addMapEndpoint(router, state, "GET", DemoMapTools::kGeofences, DemoMapTools::kGeofences,
                   geofences);
    addMapEndpoint(router, state, "GET", DemoMapTools::kNotifications, DemoMapTools::kNotifications,
                   notifications);
    addMapEndpoint(router, state, "POST", DemoMapTools::kCreateGeofence,
                   DemoMapTools::kCreateGeofence, createGeofence);
}
