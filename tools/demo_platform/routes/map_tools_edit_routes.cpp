// The map tools' writes: geofences changed or deleted, geofence alerts made,
// changed or deleted, their recipients, and the map provider's forward
// geocoding over a small made-up gazetteer.
#include "tools/demo_platform/routes/map_tools_edit_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_routes.h"
#include "tools/demo_platform/routes/map_tools_routes.h"

#include <QSet>

#include <algorithm>
#include <variant>

namespace {

// Keeps geofence and alert edits in the state's DemoMapToolsEdits and answers address searches
// from a fixed table plus the fleet's own addresses. The geofence and alert handlers run inside
// admitted(), which settles whether the caller may enter before any work is done and adds the
// client scope to the reply. Geofence edits are stored beside the geofences, and
// demoEditedGeofences() lays them over a list when it is read. Alerts are changed in place, in the
// same array that notifications() serves. The address search stays outside admitted(): it checks
// the map token and handles failures, recording and canned replies itself.
struct Place
{
    const char *address;
    double latitude;
    double longitude;
};

// Searched from top to bottom, so this order is also the order of the answers. Several entries
// share a street name, so "hay street" finds two of them and "hay perth" one.
const Place kGazetteer[] = {
    {"1 George Street, Sydney NSW 2000, Australia", -33.8612, 151.2101},
    {"200 George Street, Sydney NSW 2000, Australia", -33.8634, 151.2084},
    {"George Street, Brisbane City QLD 4000, Australia", -27.4718, 153.0245},
    {"1 Collins Street, Melbourne VIC 3000, Australia", -37.8140, 144.9733},
    {"Port Botany Terminal, Banksmeadow NSW 2019, Australia", -33.9690, 151.2150},
    {"Hay Street, Perth WA 6000, Australia", -31.9546, 115.8582},
    {"Hay Street, Haymarket NSW 2000, Australia", -33.8797, 151.2040},
};

// Builds a GeoJSON point, whose coordinates run longitude first, the reverse of this function's
// parameters. The name is the address up to its first comma: "1 George Street, Sydney NSW 2000,
// Australia" is named "1 George Street".
QJsonObject feature(const QString &address, double latitude, double longitude)
{
    return QJsonObject {
        {"type", "Feature"},
        {"geometry",
         QJsonObject {{"type", "Point"}, {"coordinates", QJsonArray {longitude, latitude}}}},
        {"properties",
         QJsonObject {{"full_address", address}, {"name", address.section(u',', 0, 0)}}}};
}

DemoResponse confirmed(const QJsonObject &extra = {})
{
    QJsonObject reply = extra;
    // Set after the extra fields are copied, so an "ok" among them could not replace it.
    reply.insert("ok", true);
    return DemoResponse::json(reply);
}

// The refusal is told by "ok" and "error" in the body; no status is passed here, unlike the
// failures in geocode().
DemoResponse refused(const QString &error)
{
    return DemoResponse::json(QJsonObject {{"ok", false}, {"error", error}});
}

bool mayManage(DemoState &state)
{
    // The same capability set gates createGeofence() and is reported by demoMapToolsContext(), so
    // one change to it affects all three.
    return state.feature<DemoMapTools>().capabilities.contains(QStringLiteral("geofence_manage"));
}

// A missing body, invalid JSON or a JSON array all become an empty object, so the handlers' own
// field checks turn them down.
QJsonObject bodyOf(const DemoRequest &request)
{
    const std::optional<QJsonDocument> body = request.json();
    return body && body->isObject() ? body->object() : QJsonObject();
}

// Runs the handler at once, on this call's stack, which is why the handlers may capture the state
// and request by reference. Refusals made by the handler are wrapped in the client scope as well;
// a refusal from the admission is returned as it is.
template<typename Handler>
DemoResponse admitted(DemoState &state, const DemoRequest &request, const QString &route,
                      Handler handler)
{
    auto admission = admitMapEndpoint(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admission))
        return *refusal;
    return withClientScope(handler(std::get<DemoCaller>(admission)),
                           std::get<DemoCaller>(admission));
}

DemoResponse updateGeofence(DemoState &state, const DemoRequest &request)
{
    return admitted(state, request, DemoMapToolsEdits::kUpdateGeofence, [&](const DemoCaller &) {
        if (!mayManage(state))
            return refused(QStringLiteral("Editor access is required."));
        const QJsonObject body = bodyOf(request);
        // The radius must be a JSON number, so "250" in quotes is refused. A body that names
        // client_id or set_notification_id is refused whole rather than stripped of them, so an
        // update cannot move a geofence to another client.
        if (body.value("name").toString().trimmed().isEmpty() || !body.value("radius").isDouble()
            || body.contains("client_id") || body.contains("set_notification_id"))
            return refused(QStringLiteral("A name, a centre and a radius only."));
        // operator[] makes an empty entry on the first edit of an id, and the reference lets the
        // loop below write straight into the stored one.
        QJsonObject &changes
            = state.feature<DemoMapToolsEdits>().geofenceChanges[request.pathParameter("id")];
        // Merged key by key: if one update sends a name and a radius and a later one the same name
        // with radius 300, the radius becomes 300 and other fields from the first update stay.
        for (const QString &key : body.keys())
            changes.insert(key, body.value(key));
        return confirmed();
    });
}

DemoResponse deleteGeofence(DemoState &state, const DemoRequest &request)
{
    return admitted(state, request, DemoMapToolsEdits::kDeleteGeofence, [&](const DemoCaller &) {
        if (!mayManage(state))
            return refused(QStringLiteral("Editor access is required."));
        // Only the id is noted, as text. The geofence itself stays where it is kept and is dropped
        // when demoEditedGeofences() builds the list; deleting it twice changes nothing.
        state.feature<DemoMapToolsEdits>().deletedGeofences.insert(request.pathParameter("id"));
        return confirmed();
    });
}

DemoResponse recipients(DemoState &state, const DemoRequest &request)
{
    return admitted(state, request, DemoMapToolsEdits::kRecipients, [&](const DemoCaller &) {
        return DemoResponse::json(
            QJsonObject {{"recipients", state.feature<DemoMapToolsEdits>().recipients}});
    });
}

// Both creating and updating build the stored alert here, so the two have the same shape. The body
// must have passed alertProblem() first. zoneCount is the number of zones the alert has apart from
// the linked geofences, which are added on top.
QJsonObject alertFrom(const QJsonObject &body, const QJsonValue &id, int zoneCount)
{
    QJsonObject targets;
    // Renames the request's keys for the stored form: "client_ids" becomes "clients" within
    // targets, "site_ids" becomes "sites", and so on.
    for (const QString &kind : {QStringLiteral("client"), QStringLiteral("customer"),
                                QStringLiteral("site"), QStringLiteral("asset")})
        targets.insert(kind + u's', body.value(kind + QStringLiteral("_ids")));
    const QJsonArray linked = body.value("linked_geofence_ids").toArray();
    return QJsonObject {{"id", id},
                        {"name", body.value("name")},
                        {"zone_count", zoneCount + linked.size()},
                        {"emails", body.value("emails")},
                        {"targets", targets},
                        {"linked_geofence_ids", linked}};
}

// The reason a body cannot be an alert, or empty.
QString alertProblem(const QJsonObject &body)
{
    if (body.value("name").toString().trimmed().isEmpty())
        return QStringLiteral("An alert needs a name.");
    for (const QString &key : {QStringLiteral("emails"), QStringLiteral("linked_geofence_ids"),
                               QStringLiteral("client_ids"), QStringLiteral("customer_ids"),
                               QStringLiteral("site_ids"), QStringLiteral("asset_ids")}) {
        // A missing key reads as undefined and is refused too, so a client must send every list,
        // though each may be empty.
        if (!body.value(key).isArray())
            return key + QStringLiteral(" must be a list.");
    }
    return {};
}

DemoResponse createAlert(DemoState &state, const DemoRequest &request)
{
    return admitted(state, request, DemoMapToolsEdits::kCreateAlert, [&](const DemoCaller &) {
        const QJsonObject body = bodyOf(request);
        if (!mayManage(state))
            return refused(QStringLiteral("Editor access is required."));
        if (const QString problem = alertProblem(body); !problem.isEmpty())
            return refused(problem);
        // Must be a reference: the append has to reach the stored array that notifications()
        // reads.
        QJsonArray &alerts = state.feature<DemoMapToolsEdits>().alerts;
        const int id = 100 + int(alerts.size());
        // A new alert starts with no zones of its own, so two linked geofences give a zone_count
        // of 2.
        alerts.append(alertFrom(body, id, 0));
        return confirmed(QJsonObject {{"id", id}});
    });
}

// Serves both update and delete, which share the search by id. The route is passed in because each
// has its own key for the endpoint knobs.
DemoResponse changeAlert(DemoState &state, const DemoRequest &request, const QString &route,
                         bool remove)
{
    return admitted(state, request, route, [&](const DemoCaller &) {
        if (!mayManage(state))
            return refused(QStringLiteral("Editor access is required."));
        const QJsonObject body = bodyOf(request);
        // The problem is worked out in both cases but counts only for an update, so a delete may
        // come without a body.
        if (const QString problem = alertProblem(body); !remove && !problem.isEmpty())
            return refused(problem);
        QJsonArray &alerts = state.feature<DemoMapToolsEdits>().alerts;
        for (qsizetype index = 0; index < alerts.size(); ++index) {
            const QJsonObject alert = alerts.at(index).toObject();
            // Stored ids are numbers while the path gives text, so both are compared as text: 1
            // matches "1".
            if (alert.value("id").toVariant().toString() != request.pathParameter("id"))
                continue;
            if (remove) {
                // Removing shifts the later indexes, which does no harm because the function
                // returns before the loop goes on.
                alerts.removeAt(index);
            } else {
                // Takes the old links out of the count so that alertFrom() can add the new ones
                // without counting any twice. The starting alert has zone_count 1 and one link, so
                // it owns 0; updated with three links it gets 3. The floor of 0 covers an alert
                // with more links than zones.
                const int owned = alert.value("zone_count").toInt()
                    - int(alert.value("linked_geofence_ids").toArray().size());
                alerts.replace(index, alertFrom(body, alert.value("id"), std::max(0, owned)));
            }
            return confirmed();
        }
        return refused(QStringLiteral("No such alert."));
    });
}

DemoResponse geocode(DemoState &state, const DemoRequest &request)
{
    DemoMapEndpoints &knobs = state.feature<DemoMapEndpoints>();
    const QString route = DemoMapToolsEdits::kGeocoding;
    // An absent route reads as 0, which means no failure. This comes before the recording, so a
    // failed request is not recorded here.
    if (const int status = knobs.failures.value(route))
        return DemoResponse::json(QJsonObject {{"message", "Demo failure"}}, status);
    knobs.record(route, request);
    // A canned reply goes out before the token is looked at, so it also answers requests with a
    // wrong token.
    if (knobs.cannedReplies.contains(route)) {
        const DemoMapEndpoints::Canned canned = knobs.cannedReplies.value(route);
        DemoResponse reply;
        reply.setHeader("Content-Type", canned.contentType);
        reply.body = canned.body;
        return reply;
    }
    // A request with no token compares unequal as well and gets the 401.
    if (request.queryValue(QStringLiteral("access_token")) != DemoMapPage::kMapboxToken)
        return DemoResponse::json(QJsonObject {{"message", "Not Authorized - Invalid Token"}}, 401);
    const QStringList words = request.queryValue(QStringLiteral("q"))
                                  .value_or(QString())
                                  .toLower()
                                  .split(u' ', Qt::SkipEmptyParts);
    // Five results when no limit is given; text that is not a number becomes 0, which yields an
    // empty list.
    const int limit
        = request.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("5")).toInt();
    // Every word must occur somewhere in the address, in any order and also inside a longer word:
    // "bris george" finds the Brisbane entry. The empty check is needed because all_of is true for
    // no words, and a blank query would otherwise match every address.
    const auto matches = [&words](const QString &address) {
        const QString lower = address.toLower();
        return !words.isEmpty()
            && std::all_of(words.cbegin(), words.cend(),
                           [&lower](const QString &word) { return lower.contains(word); });
    };
    QJsonArray features;
    for (const Place &place : kGazetteer) {
        const QString address = QString::fromUtf8(place.address);
        if (matches(address) && features.size() < limit)
            features.append(feature(address, place.latitude, place.longitude));
    }
    // The addresses the fleet's assets report from are places too.
    const DemoFleet &fleet = state.feature<DemoFleet>();
    // Several assets can report the same address; it is listed once, with the position of the
    // first asset that matched.
    QSet<QString> found;
    for (const QString &id : fleet.assetIds()) {
        if (features.size() >= limit)
            break;
        const QJsonObject location = fleet.asset(id).value("location").toObject();
        const QString address = location.value("address").toString();
        if (address.isEmpty() || found.contains(address) || !matches(address))
            continue;
        found.insert(address);
        // The country is added after matching, so a fleet address is searched as the asset reports
        // it.
        features.append(feature(address + QStringLiteral(", Australia"),
                                location.value("latitude").toDouble(),
                                location.value("longitude").toDouble()));
    }
    return DemoResponse::json(QJsonObject {{"type", "FeatureCollection"}, {"features", features}});
}

} // namespace

// Returns a new list and leaves the input alone, so the edits must be applied again each time
// geofences are read. Deletion is tested first and wins over any stored changes.
QJsonArray demoEditedGeofences(DemoState &state, const QJsonArray &geofences)
{
    const DemoMapToolsEdits &edits = state.feature<DemoMapToolsEdits>();
    QJsonArray edited;
    for (const QJsonValue &value : geofences) {
        QJsonObject geofence = value.toObject();
        // Ids are turned into text because the edits are keyed by the path parameter: the numeric
        // id 1000 is looked up as "1000".
        const QString id = geofence.value("id").toVariant().toString();
        if (edits.deletedGeofences.contains(id))
            continue;
        const QJsonObject changes = edits.geofenceChanges.value(id);
        // Replaces fields of the same name and adds those the geofence did not have; the rest keep
        // their values.
        for (const QString &key : changes.keys())
            geofence.insert(key, changes.value(key));
        edited.append(geofence);
    }
    return edited;
}

void registerMapToolsEditRoutes(Router &router, DemoState &state)
{
    // The path holds the <id> placeholder, while the route key after it does not, so one knob
    // setting covers the endpoint for all ids.
    addMapEndpoint(router, state, "POST", QStringLiteral("/api/update-geofence/<id>/"),
                   DemoMapToolsEdits::kUpdateGeofence, updateGeofence);
    addMapEndpoint(router, state, "POST", QStringLiteral("/api/delete-geofence/<id>/"),
                   DemoMapToolsEdits::kDeleteGeofence, deleteGeofence);
    addMapEndpoint(router, state, "GET", DemoMapToolsEdits::kRecipients,
                   DemoMapToolsEdits::kRecipients, recipients);
    addMapEndpoint(router, state, "POST", DemoMapToolsEdits::kCreateAlert,
                   DemoMapToolsEdits::kCreateAlert, createAlert);
    addMapEndpoint(router, state, "POST", QStringLiteral("/api/geofence-notification/<id>/update/"),
                   DemoMapToolsEdits::kUpdateAlert,
                   [](DemoState &demo, const DemoRequest &request) {
                       return changeAlert(demo, request, DemoMapToolsEdits::kUpdateAlert, false);
                   });
    addMapEndpoint(router, state, "POST", QStringLiteral("/api/geofence-notification/<id>/delete/"),
                   DemoMapToolsEdits::kDeleteAlert,
                   [](DemoState &demo, const DemoRequest &request) {
                       return changeAlert(demo, request, DemoMapToolsEdits::kDeleteAlert, true);
                   });
    addMapEndpoint(router, state, "GET", DemoMapToolsEdits::kGeocoding,
                   DemoMapToolsEdits::kGeocoding, geocode);
}
