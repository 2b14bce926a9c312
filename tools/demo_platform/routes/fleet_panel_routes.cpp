// The fleet panel's endpoints: live readings for watchlists, the
// asset-control editor data and bulk writes its category editing uses, and
// the asset detail the map offers an asset's settings from.
#include "tools/demo_platform/routes/fleet_panel_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/asset_assignment_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <variant>

namespace {

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// The session's account once the platform's checks have passed (a write
// also needs the CSRF pair), or the refusal.
std::variant<const DemoAccount *, DemoResponse> admit(DemoState &state, const DemoRequest &request,
                                                      const QString &route)
{
    DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    if (const int status = panel.failures.value(route))
        return DemoResponse::json(
            QJsonObject {{"error", QStringLiteral("Demo failure %1").arg(status)}}, status);
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (request.method == "POST" && !DemoState::csrfMatches(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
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
    if (location.isEmpty()) {
        facts.insert("fresh", false);
        return facts;
    }
    const QDateTime observed
        = QDateTime::fromString(location.value("receive_time").toString(), Qt::ISODateWithMs);
    const bool ignition = location.value("ignition_input_status").toBool();
    const bool moving = location.value("movement_trip_status").toBool();
    facts.insert("fresh",
                 observed.isValid() && observed.secsTo(QDateTime::currentDateTimeUtc()) < 900);
    if (observed.isValid())
        facts.insert("observed_at", isoUtc(observed));
    facts.insert("ignition", ignition);
    facts.insert("movement", moving);
    facts.insert("idling", ignition && !moving);
    if (ignition && !moving && observed.isValid())
        facts.insert("idle_since", isoUtc(observed.addSecs(-60 * (5 + index % 40))));
    facts.insert("speed", location.value("speed").toDouble());
    facts.insert("voltage", 12.0 + (index % 30) / 10.0);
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
    if (!ids.isArray() || ids.toArray().size() > 500)
        return DemoResponse::error(400, QStringLiteral("asset_ids must list up to 500 assets."));
    const QString client = QString::fromLatin1(request.header("x-corvessen-map-client"));
    panel.watchlistRequests.append({client, body->object()});
    if (!client.isEmpty() && !fleet.mayView(account, client))
        return DemoResponse::json(QJsonObject {{"error", "This client is not available."}}, 403);

    QJsonArray assets;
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

QString revisionOf(const DemoFleetPanel &panel, const QString &assetId)
{
    return QStringLiteral("r%1").arg(panel.revisions.value(assetId, 1));
}

QJsonArray categoryIdsOf(const QJsonObject &asset)
{
    QJsonArray ids;
    for (const QJsonValue &category : asset.value("categories").toArray())
        ids.append(QString::number(category.toObject().value("id").toInteger()));
    return ids;
}

// Every category of the fixture, as asset control lists them.
QJsonArray allCategories(const DemoFleet &fleet)
{
    QJsonArray categories;
    QSet<int> seen;
    for (const QString &id : fleet.assetIds()) {
        for (const QJsonValue &category : fleet.asset(id).value("categories").toArray()) {
            const int categoryId = category.toObject().value("id").toInt();
            if (seen.contains(categoryId))
                continue;
            seen.insert(categoryId);
            categories.append(QJsonObject {{"id", QString::number(categoryId)},
                                           {"name", category.toObject().value("name")}});
        }
        if (seen.size() >= 5)
            break;
    }
    return categories;
}

QJsonArray editableFieldsOf(const DemoFleetPanel &panel, const QString &assetId)
{
    QJsonArray fields {"name"};
    if (!panel.readOnlyAssets.contains(assetId))
        fields.append("category_ids");
    return fields;
}

DemoResponse assetEditor(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, DemoFleetPanel::kAssetEditor);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const QString assetId = request.pathParameter("id");
    const QJsonObject asset = fleet.asset(assetId);
    if (asset.isEmpty())
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    if (!fleet.mayView(account, fleet.clientOf(assetId)))
        return DemoResponse::error(403, QStringLiteral("This asset is not yours to edit."));
    return DemoResponse::json(QJsonObject {
        {"asset_id", assetId},
        {"revision", revisionOf(panel, assetId)},
        {"fields",
         QJsonObject {{"name", asset.value("name")},
                      {"category_ids", categoryIdsOf(asset)},
                      {"site_id", QString::number(asset.value("site_id").toInteger())}}},
        {"editable_fields", editableFieldsOf(panel, assetId)},
        {"categories", allCategories(fleet)},
        {"capabilities", QJsonObject {{"move", !panel.readOnlyAssets.contains(assetId)}}},
    });
}

// One asset's record with the links to its pages: its asset-control page,
// its map while it reports, and its settings unless a test took them away.
DemoResponse assetDetail(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, DemoFleetPanel::kAssetDetail);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const QString assetId = request.pathParameter("id");
    const QJsonObject asset = fleet.asset(assetId);
    if (asset.isEmpty())
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    if (!fleet.mayView(account, fleet.clientOf(assetId)))
        return DemoResponse::error(403, QStringLiteral("This asset is not yours to see."));
    const auto link = [&assetId](const char *key, const char *label, const char *page) {
        return QJsonObject {{"key", key},
                            {"label", label},
                            {"path", QString::fromLatin1(page) + "?asset_id=" + assetId}};
    };
    QJsonArray actions {link("web", "Open in Asset Control", "/asset-control-2/")};
    if (asset.contains("location"))
        actions.append(link("map", "Show on map", "/map/"));
    if (!panel.withoutSettings.contains(assetId))
        actions.append(link("settings", "Asset settings", "/asset_settings/"));
    // No meter has been read.
    const auto reading = [](const char *unit) { return QJsonObject {{"unit", unit}}; };
    return DemoResponse::json(QJsonObject {
        {"item",
         QJsonObject {{"id", assetId},
                      {"client_id", fleet.clientOf(assetId)},
                      {"reference", asset.value("reference")},
                      {"name", asset.value("name")},
                      {"subscription_status", QJsonObject {{"code", "active"}, {"label", ""}}},
                      {"revision", revisionOf(panel, assetId)}}},
        {"readings",
         QJsonObject {{"engine_hours", reading("h")},
                      {"odometer_km", reading("km")},
                      {"fuel_percent", reading("%")},
                      {"supply_voltage", reading("V")}}},
        {"actions", actions},
    });
}

// The assets of a bulk request with their expected revisions, or the
// refusal: 400 for a malformed list, 403 for an asset the account may not
// change, 409 for a stale revision.
std::variant<QStringList, DemoResponse> bulkAssets(DemoState &state, const DemoAccount &account,
                                                   const QJsonObject &body, bool forWrite)
{
    const DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    const DemoFleet &fleet = state.feature<DemoFleet>();
    const QJsonArray assets = body.value("assets").toArray();
    if (assets.isEmpty() || assets.size() > 100)
        return DemoResponse::error(400, QStringLiteral("Choose between 1 and 100 assets."));
    QStringList ids;
    for (const QJsonValue &entry : assets) {
        const QString id = entry.toObject().value("id").toString();
        if (fleet.asset(id).isEmpty() || ids.contains(id))
            return DemoResponse::error(400, QStringLiteral("Unknown or repeated asset."));
        if (!fleet.mayView(account, fleet.clientOf(id))
            || (forWrite && panel.readOnlyAssets.contains(id)))
            return DemoResponse::error(403, QStringLiteral("You may not change this asset."));
        if (entry.toObject().value("expected_revision").toString() != revisionOf(panel, id))
            return DemoResponse::error(409, QStringLiteral("The asset changed."));
        ids.append(id);
    }
    return ids;
}

DemoResponse bulkOptions(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, DemoFleetPanel::kBulkOptions);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const std::optional<QJsonDocument> body = request.json();
    auto checked = bulkAssets(state, *std::get<const DemoAccount *>(admitted),
                              body ? body->object() : QJsonObject(), false);
    if (auto *refusal = std::get_if<DemoResponse>(&checked))
        return *refusal;
    const QStringList ids = std::get<QStringList>(checked);
    const DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    QJsonArray editable {"name"};
    const bool writable = std::none_of(ids.begin(), ids.end(), [&panel](const QString &id) {
        return panel.readOnlyAssets.contains(id);
    });
    if (writable)
        editable.append("category_ids");
    return DemoResponse::json(
        QJsonObject {{"asset_ids", QJsonArray::fromStringList(ids)},
                     {"categories", allCategories(state.feature<DemoFleet>())},
                     {"editable_fields", editable},
                     {"sites", demoAssignableSites(state.feature<DemoFleet>(), ids)},
                     {"capabilities", QJsonObject {{"move", writable}}}});
}

DemoResponse bulk(DemoState &state, const DemoRequest &request)
{
    auto admitted = admit(state, request, DemoFleetPanel::kBulk);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const std::optional<QJsonDocument> body = request.json();
    const QJsonObject object = body ? body->object() : QJsonObject();
    const bool move = object.value("operation") == QJsonValue("move");
    if (!move
        && (object.value("operation") != QJsonValue("edit")
            || !object.value("fields").toObject().value("category_ids").isArray()))
        return DemoResponse::error(
            400, QStringLiteral("Only category edits and site moves are supported."));
    auto checked = bulkAssets(state, *std::get<const DemoAccount *>(admitted), object, true);
    if (auto *refusal = std::get_if<DemoResponse>(&checked))
        return *refusal;
    if (move)
        return demoMoveAssets(state, std::get<QStringList>(checked), object);
    DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    DemoFleet &fleet = state.feature<DemoFleet>();
    panel.bulkWrites.append(object);
    QHash<QString, QString> names;
    for (const QJsonValue &category : allCategories(fleet))
        names.insert(category.toObject().value("id").toString(),
                     category.toObject().value("name").toString());
    QJsonArray categories;
    for (const QJsonValue &id : object.value("fields").toObject().value("category_ids").toArray())
        categories.append(
            QJsonObject {{"id", id.toString().toInt()}, {"name", names.value(id.toString())}});
    QJsonArray items;
    const QStringList ids = std::get<QStringList>(checked);
    for (const QString &id : ids) {
        fleet.updateAsset(id, QJsonObject {{"categories", categories}});
        panel.revisions[id] = panel.revisions.value(id, 1) + 1;
        items.append(QJsonObject {{"id", id}, {"categories", categories}});
    }
    return DemoResponse::json(QJsonObject {
        {"operation", "edit"}, {"applied_ids", QJsonArray::fromStringList(ids)}, {"items", items}});
}

} // namespace

void registerFleetPanelRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    router.add("POST", DemoFleetPanel::kWatchlistFacts, [platform](const DemoRequest &request) {
        return watchlistFacts(*platform, request);
    });
    router.add("GET", DemoFleetPanel::kAssetEditor,
               [platform](const DemoRequest &request) { return assetEditor(*platform, request); });
    router.add("GET", DemoFleetPanel::kAssetDetail,
               [platform](const DemoRequest &request) { return assetDetail(*platform, request); });
    router.add("POST", DemoFleetPanel::kBulkOptions,
               [platform](const DemoRequest &request) { return bulkOptions(*platform, request); });
    router.add("POST", DemoFleetPanel::kBulk,
               [platform](const DemoRequest &request) { return bulk(*platform, request); });
}
