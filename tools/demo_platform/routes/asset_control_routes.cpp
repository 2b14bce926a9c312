// The native asset-control endpoints over the fixture fleet: the hierarchy
// of clients, customers and sites with its counts, the paged asset list,
// details, the editor and new-asset forms, bulk actions (all or nothing),
// the change log and device log, the statistics pages with their e-mail
// reports, and the change socket that every write pushes to.
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QWebSocket>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <variant>

namespace {

using Admitted = std::variant<const DemoAccount *, DemoResponse>;

// A client of the hierarchy: its account status and whether it has assets.
struct Client
{
    QString id;
    QString name;
    QString accountStatus;
};

struct Node
{
    QString type;
    QString id;
    QString name;
    QString parentType;
    QString parentId;
    bool active = true;
    QString accountStatus;
};

const QString kClosedClient = QStringLiteral("14");
const QStringList kLifecycles {QStringLiteral("active"), QStringLiteral("activation_ready"),
                               QStringLiteral("deactivated")};

DemoAssetControl &control(DemoState &state)
{
    return state.feature<DemoAssetControl>();
}

DemoFleet &fleetOf(DemoState &state)
{
    return state.feature<DemoFleet>();
}

QString customerOf(const QString &clientId)
{
    return QString::number(clientId.toInt() * 100 + 1);
}

QString accountStatusOf(const QString &clientId)
{
    if (clientId == kClosedClient)
        return QStringLiteral("4");
    return clientId == u"12" ? QStringLiteral("3") : QStringLiteral("0");
}

// Every node the account sees, parents before children: its clients (and
// a closed client without assets), each client's customer (the first
// client also a deactivated one), each customer's two depots, and a
// deactivated site under each kind of customer.
QList<Node> hierarchyOf(DemoState &state, const DemoAccount &account)
{
    DemoFleet &fleet = fleetOf(state);
    QList<Node> nodes;
    QStringList clients = fleet.visibleClients(account);
    clients.append(kClosedClient);
    for (const QString &client : clients) {
        const QString name = client == kClosedClient ? QStringLiteral("Westhill Freight (closed)")
                                                     : fleet.client(client)->name;
        nodes.append(
            {QStringLiteral("client"), client, name, {}, {}, true, accountStatusOf(client)});
        if (client == kClosedClient)
            continue;
        const QStringList assets = fleet.assetsOf({client});
        const QString customer = customerOf(client);
        nodes.append({QStringLiteral("customer"), customer,
                      fleet.asset(assets.value(0)).value("customer_name").toString(),
                      QStringLiteral("client"), client});
        const int number = client.toInt();
        nodes.append({QStringLiteral("site"), QString::number(number * 10 + 1),
                      QStringLiteral("North depot"), QStringLiteral("customer"), customer});
        nodes.append({QStringLiteral("site"), QString::number(number * 10 + 2),
                      QStringLiteral("South depot"), QStringLiteral("customer"), customer});
        if (client == DemoFleet::kManagerClientId) {
            nodes.append({QStringLiteral("site"), QString::number(number * 10 + 4),
                          QStringLiteral("Closed quarry"), QStringLiteral("customer"), customer,
                          false});
            const QString legacy = QString::number(number * 100 + 2);
            nodes.append({QStringLiteral("customer"), legacy, QStringLiteral("Legacy Works"),
                          QStringLiteral("client"), client, false});
            nodes.append({QStringLiteral("site"), QString::number(number * 10 + 3),
                          QStringLiteral("Old yard"), QStringLiteral("customer"), legacy, false});
        }
    }
    return nodes;
}

struct Visibility
{
    QStringList statuses {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                          QStringLiteral("3"), QStringLiteral("4")};
    bool customers = true;
    bool sites = true;
    bool given = false;

    bool full() const { return statuses.size() == 5 && customers && sites; }
    QJsonObject toJson() const
    {
        return {{"client_statuses", QJsonArray::fromStringList(statuses)},
                {"show_deactivated_customers", customers},
                {"show_deactivated_sites", sites}};
    }
};

// The request's visibility keys, or a 400 for keys that do not read.
std::variant<Visibility, DemoResponse> visibilityOf(const DemoRequest &request)
{
    Visibility visibility;
    const std::optional<QString> statuses = request.queryValue("client_statuses");
    const std::optional<QString> customers = request.queryValue("show_deactivated_customers");
    const std::optional<QString> sites = request.queryValue("show_deactivated_sites");
    if (!statuses && !customers && !sites)
        return visibility;
    if (!statuses || !customers || !sites)
        return DemoResponse::error(400, QStringLiteral("Give all three visibility keys."));
    visibility.given = true;
    visibility.statuses = statuses->isEmpty() ? QStringList() : statuses->split(u',');
    visibility.customers = *customers == u"1";
    visibility.sites = *sites == u"1";
    return visibility;
}

QList<Node> visibleNodes(const QList<Node> &nodes, const Visibility &visibility)
{
    QSet<QString> shown;
    QList<Node> visible;
    for (const Node &node : nodes) {
        bool passes = node.type == u"client" ? visibility.statuses.contains(node.accountStatus)
            : node.type == u"customer"       ? node.active || visibility.customers
                                             : node.active || visibility.sites;
        if (!node.parentType.isEmpty())
            passes = passes && shown.contains(node.parentType + u':' + node.parentId);
        if (!passes)
            continue;
        shown.insert(node.type + u':' + node.id);
        visible.append(node);
    }
    return visible;
}

QString lifecycleOf(DemoState &state, const QString &assetId)
{
    const DemoAssetControl &panel = control(state);
    if (panel.lifecycles.contains(assetId))
        return panel.lifecycles.value(assetId);
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    if (index % 10 == 7)
        return QStringLiteral("deactivated");
    if (index % 10 == 8)
        return QStringLiteral("activation_ready");
    return QStringLiteral("active");
}

QString revisionOf(const DemoAssetControl &panel, const QString &assetId)
{
    return QStringLiteral("r%1").arg(panel.revisions.value(assetId, 1));
}

std::optional<QJsonObject> createdAsset(DemoState &state, const QString &assetId)
{
    for (const QJsonObject &asset : control(state).createdAssets) {
        if (asset.value("id").toString() == assetId)
            return asset;
    }
    return std::nullopt;
}

// The fleet's record of an asset, or that of an asset made here.
QJsonObject platformAsset(DemoState &state, const QString &assetId)
{
    const QJsonObject fleetAsset = fleetOf(state).asset(assetId);
    if (!fleetAsset.isEmpty())
        return fleetAsset;
    return createdAsset(state, assetId).value_or(QJsonObject()).value("snapshot").toObject();
}

// Every asset-control asset the account sees, in fleet order, then those
// made here.
QStringList assetsOf(DemoState &state, const DemoAccount &account)
{
    DemoFleet &fleet = fleetOf(state);
    QStringList ids = fleet.assetsOf(fleet.visibleClients(account));
    for (const QJsonObject &asset : control(state).createdAssets) {
        if (fleet.mayView(account, asset.value("client_id").toString()))
            ids.append(asset.value("id").toString());
    }
    return ids;
}

QString clientIdOf(DemoState &state, const QString &assetId)
{
    const QJsonValue client = platformAsset(state, assetId).value("client_id");
    return client.isString() ? client.toString() : QString::number(client.toInteger());
}

QString siteIdOf(DemoState &state, const QString &assetId)
{
    const QJsonValue site = platformAsset(state, assetId).value("site_id");
    if (site.isNull() || site.isUndefined())
        return {};
    return site.isString() ? site.toString() : QString::number(site.toInteger());
}

QString customerIdOf(DemoState &state, const QString &assetId)
{
    const QString site = siteIdOf(state, assetId);
    if (site.endsWith(u'3'))
        return QString::number(clientIdOf(state, assetId).toInt() * 100 + 2);
    return site.isEmpty() ? QString() : customerOf(clientIdOf(state, assetId));
}

QJsonArray categoriesOf(const QJsonObject &asset)
{
    QJsonArray categories;
    for (const QJsonValue &category : asset.value("categories").toArray()) {
        const QJsonValue id = category.toObject().value("id");
        categories.append(
            QJsonObject {{"id", id.isString() ? id.toString() : QString::number(id.toInteger())},
                         {"name", category.toObject().value("name")}});
    }
    return categories;
}

// Every category of the fixture, as asset control lists them.
QJsonArray allCategories(DemoState &state)
{
    QJsonArray categories;
    QSet<QString> seen;
    for (const QString &id : fleetOf(state).assetIds()) {
        for (const QJsonValue &category : categoriesOf(fleetOf(state).asset(id))) {
            const QString key = category.toObject().value("id").toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            categories.append(category);
        }
        if (seen.size() >= 5)
            break;
    }
    return categories;
}

QString fieldText(const QJsonObject &asset, const QJsonObject &edits, const char *key)
{
    const QJsonValue edited = edits.value(QLatin1StringView(key));
    if (!edited.isUndefined())
        return edited.toString();
    return asset.value(QLatin1StringView(key)).toString();
}

QJsonObject capabilitiesOf(DemoState &state, const QString &assetId)
{
    const bool writable = !control(state).readOnlyAssets.contains(assetId);
    const QString lifecycle = lifecycleOf(state, assetId);
    QJsonArray editable {"reference", "name"};
    if (writable)
        editable = {"reference", "name",     "site_id",        "category_ids",
                    "installed", "mobility", "use_server_time"};
    return {{"editable_fields", editable},
            {"move", writable},
            {"activate", writable && lifecycle != u"active"},
            {"deactivate", writable && lifecycle != u"deactivated"},
            {"activation_ready", writable && lifecycle == u"deactivated"}};
}

QJsonObject reading(const QJsonValue &value, const char *unit)
{
    QJsonObject reading {{"unit", unit}};
    if (!value.isUndefined() && !value.isNull())
        reading.insert("value", value);
    return reading;
}

} // namespace

QJsonObject demoAssetControlEnvelope(qint64 websiteUserId, QJsonObject body)
{
    body.insert("version", 1);
    body.insert("website_user_id", QString::number(websiteUserId));
    return body;
}

QJsonObject demoAssetControlRow(DemoState &state, const QString &assetId)
{
    const DemoAssetControl &panel = control(state);
    const QJsonObject asset = platformAsset(state, assetId);
    const QJsonObject edits = panel.edits.value(assetId);
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    const QString serial = asset.value("serial_number").toString();
    QJsonObject row {
        {"id", assetId},
        {"client_id", clientIdOf(state, assetId)},
        {"subscription_status", QJsonObject {{"code", lifecycleOf(state, assetId)}, {"label", ""}}},
        {"snapshot", asset},
        {"reference", fieldText(asset, edits, "reference")},
        {"name", fieldText(asset, edits, "name")},
        {"client_name", asset.value("client_name")},
        {"customer_name", asset.value("customer_name")},
        {"site_name", asset.value("site_name")},
        {"serial_number", serial},
        {"revision", revisionOf(panel, assetId)},
        {"capabilities", capabilitiesOf(state, assetId)},
        {"categories", categoriesOf(asset)},
    };
    if (!siteIdOf(state, assetId).isEmpty()) {
        row.insert("site_id", siteIdOf(state, assetId));
        row.insert("customer_id", customerIdOf(state, assetId));
    }
    if (!serial.isEmpty()) {
        row.insert("imei", QStringLiteral("35%1").arg(100000000000LL + index * 7919LL));
        row.insert("tracker_label",
                   asset.value("model").toString() + QStringLiteral(" · ") + serial);
        const QJsonValue hours = asset.value("canbus_counters").toObject().value("Engine_Hours");
        row.insert("readings",
                   QJsonObject {{"engine_hours", reading(hours, "h")},
                                {"odometer_km", reading(12000.0 + index * 431.5, "km")}});
    }
    return row;
}

DemoAssetControl::~DemoAssetControl()
{
    dropSockets();
}

void DemoAssetControl::addSocket(QWebSocket *socket)
{
    m_sockets.removeIf([](const QPointer<QWebSocket> &open) { return !open; });
    m_sockets.append(socket);
}

void DemoAssetControl::push(const QJsonObject &change)
{
    const QString text = QString::fromUtf8(QJsonDocument(change).toJson(QJsonDocument::Compact));
    for (const QPointer<QWebSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->sendTextMessage(text);
    }
}

void DemoAssetControl::sendGarbageFrame()
{
    for (const QPointer<QWebSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->sendTextMessage(QStringLiteral("[not an object"));
    }
}

void DemoAssetControl::dropSockets()
{
    for (const QPointer<QWebSocket> &socket : std::exchange(m_sockets, {})) {
        if (socket)
            socket->abort();
    }
}

int DemoAssetControl::openSocketCount() const
{
    return int(
        std::count_if(m_sockets.begin(), m_sockets.end(), [](const QPointer<QWebSocket> &socket) {
            return socket && socket->isValid();
        }));
}

namespace {

DemoResponse enveloped(DemoState &state, const DemoAccount &account, QJsonObject body)
{
    const DemoAssetControl &panel = control(state);
    body = demoAssetControlEnvelope(account.websiteUserId, std::move(body));
    body.insert("version", panel.envelopeVersion);
    if (panel.envelopeUser)
        body.insert("website_user_id", *panel.envelopeUser);
    return DemoResponse::json(body);
}

// The session's account once the platform's checks have passed (a write
// also needs the CSRF pair), or the refusal.
Admitted admit(DemoState &state, const DemoRequest &request, const QString &route)
{
    DemoAssetControl &panel = control(state);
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

bool mayChange(DemoState &state, const DemoAccount &account, const QString &assetId)
{
    return fleetOf(state).mayView(account, clientIdOf(state, assetId));
}

// The asset of the path, or the refusal: 404 unknown, 403 not the
// account's.
std::variant<QString, DemoResponse> pathAsset(DemoState &state, const DemoAccount &account,
                                              const DemoRequest &request)
{
    const QString assetId = request.pathParameter("id");
    if (platformAsset(state, assetId).isEmpty())
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    if (!mayChange(state, account, assetId))
        return DemoResponse::error(403, QStringLiteral("This asset is not yours."));
    return assetId;
}

QJsonObject structureChange(DemoState &state, const QString &assetId, const char *action)
{
    QJsonObject ancestors {{"client", clientIdOf(state, assetId).toInt()}};
    if (!siteIdOf(state, assetId).isEmpty()) {
        ancestors.insert("customer", customerIdOf(state, assetId).toInt());
        ancestors.insert("site", siteIdOf(state, assetId).toInt());
    }
    return {
        {"entity", "asset"}, {"action", action}, {"id", assetId.toInt()}, {"ancestors", ancestors}};
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// One change-log entry of a write.
void recordChange(DemoState &state, const DemoAccount &account, const QString &assetId,
                  const QString &summary, const QJsonArray &rows)
{
    QList<QJsonObject> &entries = control(state).changeEntries[assetId];
    entries.append(QJsonObject {
        {"id", QStringLiteral("w%1-%2").arg(assetId).arg(entries.size() + 1)},
        {"actor", account.name},
        {"actor_kind", "person"},
        {"actor_kind_label", "Person"},
        {"source", "Asset Control"},
        {"summary", summary},
        {"action", "update"},
        {"object_label", "Asset"},
        {"object_type", "asset"},
        {"legacy", false},
        {"occurred_at", isoUtc(QDateTime::currentDateTimeUtc())},
        {"rows", rows},
        {"files", QJsonArray {}},
    });
}

QJsonObject changeRow(const QString &label, const QJsonValue &before, const QJsonValue &after)
{
    return {{"label", label},         {"before", before},         {"after", after},
            {"added", QJsonArray {}}, {"removed", QJsonArray {}}, {"is_list", false}};
}

// Writes `fields` to an asset as the platform would, and tells the socket.
void applyFields(DemoState &state, const DemoAccount &account, const QString &assetId,
                 const QJsonObject &fields)
{
    DemoAssetControl &panel = control(state);
    DemoFleet &fleet = fleetOf(state);
    const QJsonObject before = demoAssetControlRow(state, assetId);
    QJsonArray rows;
    QJsonObject &edits = panel.edits[assetId];
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        const QString key = field.key();
        if (key == u"category_ids") {
            QHash<QString, QString> names;
            for (const QJsonValue &category : allCategories(state))
                names.insert(category.toObject().value("id").toString(),
                             category.toObject().value("name").toString());
            QJsonArray categories;
            for (const QJsonValue &id : field.value().toArray())
                categories.append(QJsonObject {{"id", id.toString().toInt()},
                                               {"name", names.value(id.toString())}});
            fleet.updateAsset(assetId, {{"categories", categories}});
        } else if (key == u"site_id") {
            const QString site = field.value().toString();
            fleet.updateAsset(assetId,
                              {{"site_id", site.toInt()},
                               {"site_name",
                                site.endsWith(u'1') ? QStringLiteral("North depot")
                                                    : QStringLiteral("South depot")}});
        } else if (key == u"reference" || key == u"name") {
            edits.insert(key, field.value());
        } else {
            edits.insert(key, field.value());
        }
        rows.append(changeRow(key, before.value(key), field.value()));
    }
    panel.revisions[assetId] = panel.revisions.value(assetId, 1) + 1;
    recordChange(state, account, assetId, QStringLiteral("Asset details updated"), rows);
    panel.push(structureChange(state, assetId, "update"));
}

QJsonObject editorFields(DemoState &state, const QString &assetId)
{
    const QJsonObject row = demoAssetControlRow(state, assetId);
    const QJsonObject edits = control(state).edits.value(assetId);
    QJsonArray categoryIds;
    for (const QJsonValue &category : row.value("categories").toArray())
        categoryIds.append(category.toObject().value("id"));
    return {
        {"reference", row.value("reference")},
        {"name", row.value("name")},
        {"site_id", row.value("site_id").isString() ? row.value("site_id") : QJsonValue()},
        {"category_ids", categoryIds},
        {"installed",
         edits.value("installed").toBool(!row.value("serial_number").toString().isEmpty())},
        {"mobility", edits.contains("mobility") ? edits.value("mobility") : QJsonValue()},
        {"use_server_time", edits.value("use_server_time").toBool(false)},
    };
}

// The sites a selection may move to: the depots of its one client.
QJsonArray sitesFor(DemoState &state, const QStringList &assetIds)
{
    QSet<QString> clients;
    for (const QString &id : assetIds)
        clients.insert(clientIdOf(state, id));
    if (clients.size() != 1)
        return {};
    const QString client = *clients.begin();
    const QJsonObject first = platformAsset(state, assetIds.first());
    QJsonArray sites;
    for (const auto &[site, name] : {std::pair {1, "North depot"}, std::pair {2, "South depot"}})
        sites.append(QJsonObject {{"id", QString::number(client.toInt() * 10 + site)},
                                  {"name", QString::fromLatin1(name)},
                                  {"customer_name", first.value("customer_name")},
                                  {"client_name", first.value("client_name")}});
    return sites;
}

QJsonObject choices()
{
    return {{"mobility",
             QJsonArray {QJsonObject {{"value", "fixed"}, {"label", "Fixed plant"}},
                         QJsonObject {{"value", "mobile"}, {"label", "Mobile"}},
                         QJsonObject {{"value", "towed"}, {"label", "Towed"}}}}};
}

QJsonObject editorOf(DemoState &state, const QString &assetId)
{
    return {{"asset_id", assetId},
            {"revision", revisionOf(control(state), assetId)},
            {"fields", editorFields(state, assetId)},
            {"editable_fields", capabilitiesOf(state, assetId).value("editable_fields")},
            {"choices", choices()},
            {"sites", sitesFor(state, {assetId})},
            {"categories", allCategories(state)},
            {"capabilities", capabilitiesOf(state, assetId)}};
}

// --- Hierarchy reads ---

struct HierarchyRead
{
    const DemoAccount *account = nullptr;
    Visibility visibility;
};

std::variant<HierarchyRead, DemoResponse>
admitHierarchy(DemoState &state, const DemoRequest &request, const QString &route)
{
    Admitted admitted = admit(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    auto visibility = visibilityOf(request);
    if (auto *refusal = std::get_if<DemoResponse>(&visibility))
        return *refusal;
    if (control(state).refuseVisibilityKeys && std::get<Visibility>(visibility).given)
        return DemoResponse::error(400, QStringLiteral("Unknown query keys."));
    return HierarchyRead {std::get<const DemoAccount *>(admitted),
                          std::get<Visibility>(visibility)};
}

DemoResponse hierarchyReply(DemoState &state, const HierarchyRead &read, QJsonObject body)
{
    if (!control(state).refuseVisibilityKeys)
        body.insert("hierarchy_visibility", read.visibility.toJson());
    return enveloped(state, *read.account, std::move(body));
}

struct Counts
{
    int all = 0;
    QHash<QString, int> byLifecycle;

    void add(const QString &lifecycle)
    {
        ++all;
        ++byLifecycle[lifecycle];
    }
    QJsonObject toJson() const
    {
        QJsonObject json {{"all", all}};
        for (const QString &lifecycle : kLifecycles)
            json.insert(lifecycle, byLifecycle.value(lifecycle));
        return json;
    }
};

// The scope of a request ("scope", "id"), or the refusal: 400 for a bad
// one, 404 for one the account does not see.
std::variant<Node, DemoResponse> requestScope(DemoState &state, const DemoAccount &account,
                                              const DemoRequest &request)
{
    const QString type = request.queryValue("scope").value_or(QStringLiteral("all"));
    const std::optional<QString> id = request.queryValue("id");
    if (type == u"all")
        return id ? std::variant<Node, DemoResponse>(DemoResponse::error(400))
                  : Node {QStringLiteral("all"), {}, QStringLiteral("All assets")};
    for (const Node &node : hierarchyOf(state, account)) {
        if (node.type == type && id && node.id == *id)
            return node;
    }
    return DemoResponse::error(404, QStringLiteral("No such scope."));
}

QJsonObject scopeJson(const Node &node)
{
    QJsonObject json {{"type", node.type}, {"name", node.name}};
    if (node.type != u"all")
        json.insert("id", node.id);
    if (!node.parentType.isEmpty()) {
        json.insert("parent_type", node.parentType);
        json.insert("parent_id", node.parentId);
    }
    if (node.type == u"client") {
        json.insert("account_status", node.accountStatus);
        json.insert("account_status_known", true);
    } else if (node.type != u"all") {
        json.insert("is_active", node.active);
    }
    return json;
}

bool inScope(DemoState &state, const QString &assetId, const Node &scope)
{
    if (scope.type == u"client")
        return clientIdOf(state, assetId) == scope.id;
    if (scope.type == u"customer")
        return customerIdOf(state, assetId) == scope.id;
    if (scope.type == u"site")
        return siteIdOf(state, assetId) == scope.id;
    return true;
}

bool matchesSearch(const QJsonObject &row, const QString &search)
{
    if (search.isEmpty())
        return true;
    for (const char *key : {"reference", "name", "serial_number", "client_name", "site_name"}) {
        if (row.value(QLatin1StringView(key)).toString().contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool matchesCategory(const QJsonObject &row, const QString &category)
{
    const QJsonArray categories = row.value("categories").toArray();
    if (category == u"all")
        return true;
    if (category == u"uncategorised")
        return categories.isEmpty();
    return std::any_of(categories.begin(), categories.end(), [&category](const QJsonValue &entry) {
        return entry.toObject().value("id").toString() == category;
    });
}

// The rows of the scope and search, before the status and category filter.
QList<QJsonObject> scopedRows(DemoState &state, const DemoAccount &account, const Node &scope,
                              const QString &search)
{
    QList<QJsonObject> rows;
    for (const QString &id : assetsOf(state, account)) {
        if (!inScope(state, id, scope))
            continue;
        QJsonObject row = demoAssetControlRow(state, id);
        if (matchesSearch(row, search))
            rows.append(std::move(row));
    }
    return rows;
}

QString lifecycleOfRow(const QJsonObject &row)
{
    return row.value("subscription_status").toObject().value("code").toString();
}

DemoResponse bootstrap(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitHierarchy(state, request, DemoAssetControl::kBootstrap);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    const DemoAssetControl &panel = control(state);
    const bool counted = !panel.withoutScopeCounts;
    QHash<QString, Counts> counts;
    Counts fleet;
    for (const QString &id : assetsOf(state, *read.account)) {
        const QString lifecycle = lifecycleOf(state, id);
        fleet.add(lifecycle);
        counts[QStringLiteral("client:") + clientIdOf(state, id)].add(lifecycle);
        if (!siteIdOf(state, id).isEmpty()) {
            counts[QStringLiteral("customer:") + customerIdOf(state, id)].add(lifecycle);
            counts[QStringLiteral("site:") + siteIdOf(state, id)].add(lifecycle);
        }
    }
    QJsonArray scopes;
    for (const Node &node : visibleNodes(hierarchyOf(state, *read.account), read.visibility)) {
        QJsonObject scope = scopeJson(node);
        if (counted)
            scope.insert("asset_counts", counts.value(node.type + u':' + node.id).toJson());
        scopes.append(scope);
    }
    QJsonObject capabilities {
        {"management_v1", true},        {"sorting", true},
        {"categories", true},           {"summary", true},
        {"create_untracked", true},     {"history_v1", true},
        {"bluetooth_enrollment", true}, {"bulk_limit", 100},
    };
    if (!panel.refuseVisibilityKeys)
        capabilities.insert("hierarchy_visibility_v1", true);
    const std::optional<DemoState::Session> session
        = state.session(request.cookie(QStringLiteral("sessionid")).value_or(QString()));
    QJsonObject body {{"capabilities", capabilities},
                      {"scopes", scopes},
                      {"csrf_token", session ? session->csrfToken : QString()}};
    if (counted)
        body.insert("asset_counts", fleet.toJson());
    return hierarchyReply(state, read, body);
}

struct Filter
{
    Node scope;
    QString search;
    QString status;
    QString category;
};

std::variant<Filter, DemoResponse> filterOf(DemoState &state, const DemoAccount &account,
                                            const DemoRequest &request)
{
    auto scope = requestScope(state, account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&scope))
        return *refusal;
    Filter filter {std::get<Node>(scope), request.queryValue("q").value_or(QString()),
                   request.queryValue("status").value_or(QStringLiteral("active")),
                   request.queryValue("category").value_or(QStringLiteral("all"))};
    if (filter.status != u"all" && !kLifecycles.contains(filter.status))
        return DemoResponse::error(400, QStringLiteral("Unknown status."));
    return filter;
}

DemoResponse summary(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitHierarchy(state, request, DemoAssetControl::kSummary);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    auto filtered = filterOf(state, *read.account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&filtered))
        return *refusal;
    const Filter filter = std::get<Filter>(filtered);
    QHash<QString, int> counts;
    int total = 0;
    for (const QJsonObject &row : scopedRows(state, *read.account, filter.scope, filter.search)) {
        if (!matchesCategory(row, filter.category)
            || (filter.status != u"all" && lifecycleOfRow(row) != filter.status))
            continue;
        ++total;
        ++counts[lifecycleOfRow(row)];
        const bool tracked = !row.value("serial_number").toString().isEmpty();
        ++counts[tracked ? QStringLiteral("tracked") : QStringLiteral("not_tracked")];
        ++counts[tracked ? QStringLiteral("installed") : QStringLiteral("not_installed")];
    }
    QJsonObject totals {{"total", total}};
    for (const char *key : {"active", "activation_ready", "deactivated", "installed",
                            "not_installed", "tracked", "not_tracked"})
        totals.insert(QLatin1StringView(key), counts.value(QString::fromLatin1(key)));
    return hierarchyReply(state, read,
                          {{"summary", totals},
                           {"scope", scopeJson(filter.scope)},
                           {"query", filter.search.trimmed()},
                           {"status", filter.status},
                           {"category", filter.category}});
}

DemoResponse categories(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitHierarchy(state, request, DemoAssetControl::kCategories);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    auto filtered = filterOf(state, *read.account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&filtered))
        return *refusal;
    const Filter filter = std::get<Filter>(filtered);
    int all = 0;
    int uncategorised = 0;
    QList<QPair<QString, QString>> order;
    QHash<QString, int> counts;
    for (const QJsonObject &row : scopedRows(state, *read.account, filter.scope, filter.search)) {
        if (filter.status != u"all" && lifecycleOfRow(row) != filter.status)
            continue;
        ++all;
        const QJsonArray categories = row.value("categories").toArray();
        if (categories.isEmpty())
            ++uncategorised;
        for (const QJsonValue &category : categories) {
            const QString id = category.toObject().value("id").toString();
            if (!counts.contains(id))
                order.append({id, category.toObject().value("name").toString()});
            ++counts[id];
        }
    }
    QJsonArray items;
    for (const auto &[id, name] : order)
        items.append(QJsonObject {{"id", id}, {"name", name}, {"count", counts.value(id)}});
    return hierarchyReply(state, read,
                          {{"all_count", all},
                           {"uncategorised_count", uncategorised},
                           {"items", items},
                           {"scope", scopeJson(filter.scope)},
                           {"query", filter.search.trimmed()},
                           {"status", filter.status}});
}

QString sortKey(const QJsonObject &row, const QString &key)
{
    if (key == u"client")
        return row.value("client_name").toString();
    if (key == u"customer")
        return row.value("customer_name").toString();
    if (key == u"site")
        return row.value("site_name").toString();
    if (key == u"device")
        return row.value("tracker_label").toString();
    if (key == u"status")
        return lifecycleOfRow(row);
    return row.value(key).toString();
}

DemoResponse assets(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitHierarchy(state, request, DemoAssetControl::kAssets);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    auto filtered = filterOf(state, *read.account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&filtered))
        return *refusal;
    const Filter filter = std::get<Filter>(filtered);
    const QString sort = request.queryValue("sort").value_or(QStringLiteral("reference"));
    bool limitRead = false;
    const int limit = request.queryValue("limit").value_or(QStringLiteral("50")).toInt(&limitRead);
    const QString cursor = request.queryValue("cursor").value_or(QString());
    if (!limitRead || limit < 1 || limit > 100)
        return DemoResponse::error(400, QStringLiteral("limit must be 1 to 100."));
    if (!cursor.isEmpty() && !cursor.startsWith(u'o'))
        return DemoResponse::error(400, QStringLiteral("Unknown cursor."));

    Counts counts;
    QList<QJsonObject> matching;
    for (QJsonObject &row : scopedRows(state, *read.account, filter.scope, filter.search)) {
        if (!matchesCategory(row, filter.category))
            continue;
        counts.add(lifecycleOfRow(row));
        if (filter.status == u"all" || lifecycleOfRow(row) == filter.status)
            matching.append(std::move(row));
    }
    const QString key = sort.startsWith(u'-') ? sort.mid(1) : sort;
    std::stable_sort(
        matching.begin(), matching.end(), [&key](const QJsonObject &a, const QJsonObject &b) {
            return QString::compare(sortKey(a, key), sortKey(b, key), Qt::CaseInsensitive) < 0;
        });
    if (sort.startsWith(u'-'))
        std::reverse(matching.begin(), matching.end());
    const int offset = cursor.isEmpty() ? 0 : cursor.mid(1).toInt();
    QJsonArray items;
    for (int index = offset; index < std::min<int>(offset + limit, int(matching.size())); ++index)
        items.append(matching[index]);
    QJsonObject body {{"counts", counts.toJson()},        {"items", items},
                      {"scope", scopeJson(filter.scope)}, {"query", filter.search.trimmed()},
                      {"status", filter.status},          {"sort", sort},
                      {"category", filter.category},      {"total_matching", int(matching.size())}};
    const DemoAssetControl &panel = control(state);
    const int next = panel.overlapPages ? offset + limit - 1 : offset + limit;
    const QString firstNext = QStringLiteral("o%1").arg(panel.overlapPages ? limit - 1 : limit);
    std::optional<QString> named;
    if (offset + limit < matching.size())
        named = panel.repeatCursor && !cursor.isEmpty() ? cursor : QStringLiteral("o%1").arg(next);
    if (panel.cycleCursor && !cursor.isEmpty() && cursor != firstNext && !items.isEmpty())
        named = firstNext;
    if (named)
        body.insert("next_cursor", *named);
    return hierarchyReply(state, read, body);
}

QJsonArray actionsOf(DemoState &state, const QString &assetId)
{
    const auto link = [&assetId](const char *key, const char *label, const char *page) {
        return QJsonObject {{"key", key},
                            {"label", label},
                            {"path", QString::fromLatin1(page) + "?asset_id=" + assetId}};
    };
    QJsonArray actions {link("web", "Open in Asset Control", "/asset-control-2/")};
    if (platformAsset(state, assetId).contains("location")
        && lifecycleOf(state, assetId) == u"active")
        actions.append(link("map", "Show on map", "/map/"));
    if (!control(state).withoutSettings.contains(assetId))
        actions.append(link("settings", "Asset settings", "/asset_settings/"));
    actions.append(link("prestart", "Pre-starts", "/pre-start/"));
    return actions;
}

QJsonObject detailOf(DemoState &state, const QString &assetId)
{
    const QJsonObject asset = platformAsset(state, assetId);
    const QJsonObject location = asset.value("location").toObject();
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    const QJsonObject row = demoAssetControlRow(state, assetId);
    const QJsonObject stored = row.value("readings").toObject();
    QJsonObject fuel {{"unit", "%"}};
    QJsonObject voltage {{"unit", "V"}};
    if (!location.isEmpty()) {
        const QString observed = location.value("receive_time").toString();
        fuel
            = QJsonObject {{"unit", "%"}, {"value", (index * 11) % 100}, {"observed_at", observed}};
        voltage = QJsonObject {{"unit", "V"},
                               {"value", location.value("external_voltage").toDouble() / 1000.0},
                               {"observed_at", observed}};
    }
    return {{"item", row},
            {"readings",
             QJsonObject {{"engine_hours",
                           stored.value("engine_hours").toObject().isEmpty()
                               ? QJsonObject {{"unit", "h"}}
                               : stored.value("engine_hours").toObject()},
                          {"odometer_km",
                           stored.value("odometer_km").toObject().isEmpty()
                               ? QJsonObject {{"unit", "km"}}
                               : stored.value("odometer_km").toObject()},
                          {"fuel_percent", fuel},
                          {"supply_voltage", voltage}}},
            {"actions", actionsOf(state, assetId)}};
}

DemoResponse assetDetail(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitHierarchy(state, request, DemoAssetControl::kAssetDetail);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    auto asset = pathAsset(state, *read.account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&asset))
        return *refusal;
    return hierarchyReply(state, read, detailOf(state, std::get<QString>(asset)));
}

// --- Editing ---

DemoResponse editor(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kAssetEditor);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    auto asset = pathAsset(state, account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&asset))
        return *refusal;
    const QString assetId = std::get<QString>(asset);
    if (request.method == "GET")
        return enveloped(state, account, editorOf(state, assetId));
    const QJsonObject body = request.json().value_or(QJsonDocument()).object();
    const QJsonObject fields = body.value("fields").toObject();
    if (body.value("expected_revision").toString() != revisionOf(control(state), assetId))
        return DemoResponse::error(409, QStringLiteral("The asset changed."));
    const QJsonArray editable = capabilitiesOf(state, assetId).value("editable_fields").toArray();
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (!editable.contains(field.key()))
            return DemoResponse::error(403, QStringLiteral("This field is not yours to change."));
        if (field.key() == u"reference" && field.value().toString().trimmed().isEmpty())
            return DemoResponse::error(422, QStringLiteral("A reference is required."));
    }
    if (fields.isEmpty())
        return DemoResponse::error(400, QStringLiteral("No fields."));
    applyFields(state, account, assetId, fields);
    return enveloped(state, account, editorOf(state, assetId));
}

DemoResponse createForm(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kCreate);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const std::optional<QString> site = request.queryValue("site_id");
    const QString client = site ? QString::number(site->toInt() / 10) : DemoFleet::kManagerClientId;
    if (site && !fleetOf(state).mayView(account, client))
        return DemoResponse::error(403, QStringLiteral("This site is not yours."));
    const QStringList sample = fleetOf(state).assetsOf({client});
    const QJsonObject fields {{"reference", ""},
                              {"name", ""},
                              {"site_id", site ? QJsonValue(*site) : QJsonValue()},
                              {"category_ids", QJsonArray {}}};
    return enveloped(
        state, account,
        {{"fields", fields},
         {"editable_fields", QJsonArray {"reference", "name", "site_id", "category_ids"}},
         {"choices", QJsonObject {}},
         {"sites", sample.isEmpty() ? QJsonArray {} : sitesFor(state, {sample.first()})},
         {"revision", ""},
         {"categories", allCategories(state)},
         {"capabilities",
          QJsonObject {
              {"editable_fields", QJsonArray {"reference", "name", "site_id", "category_ids"}}}}});
}

DemoResponse create(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kCreate);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const QJsonObject fields
        = request.json().value_or(QJsonDocument()).object().value("fields").toObject();
    const QString site = fields.value("site_id").toString();
    const QString client = QString::number(site.toInt() / 10);
    if (!fleetOf(state).client(client) || (site.toInt() % 10 != 1 && site.toInt() % 10 != 2))
        return DemoResponse::error(400, QStringLiteral("Choose a site."));
    if (!fleetOf(state).mayView(account, client))
        return DemoResponse::error(403, QStringLiteral("This site is not yours."));
    const QString reference = fields.value("reference").toString().trimmed();
    if (reference.isEmpty())
        return DemoResponse::error(422, QStringLiteral("A reference is required."));
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (field.value().isNull())
            return DemoResponse::error(400, QStringLiteral("Fields may not be null."));
    }
    DemoAssetControl &panel = control(state);
    const QString id
        = QString::number(DemoFleet::kFirstAssetId + 50000 + panel.createdAssets.size());
    const QJsonObject sample = fleetOf(state).asset(fleetOf(state).assetsOf({client}).value(0));
    const QJsonObject snapshot {
        {"id", id.toInt()},
        {"name", fields.value("name").toString()},
        {"reference", reference},
        {"client_id", client.toInt()},
        {"client_name", sample.value("client_name")},
        {"customer_name", sample.value("customer_name")},
        {"site_id", site.toInt()},
        {"site_name",
         site.endsWith(u'1') ? QStringLiteral("North depot") : QStringLiteral("South depot")},
        {"status", 0},
        {"model", "no_tracker"},
        {"serial_number", ""},
        {"categories", QJsonArray {}},
    };
    panel.createdAssets.append({{"id", id}, {"client_id", client}, {"snapshot", snapshot}});
    panel.lifecycles.insert(id, QStringLiteral("activation_ready"));
    recordChange(state, account, id, QStringLiteral("Asset created"), {});
    panel.push(structureChange(state, id, "create"));
    QJsonObject body = detailOf(state, id);
    body.insert("asset_id", id);
    return enveloped(state, account, body);
}

// The assets of a bulk request with their expected revisions, or the
// refusal: 400 for a malformed list, 403 for an asset the account may not
// change, 409 for a stale revision. Nothing is changed before every asset
// passed.
std::variant<QStringList, DemoResponse> bulkAssets(DemoState &state, const DemoAccount &account,
                                                   const QJsonObject &body, bool forWrite)
{
    const DemoAssetControl &panel = control(state);
    const QJsonArray assets = body.value("assets").toArray();
    if (assets.isEmpty() || assets.size() > 100)
        return DemoResponse::error(400, QStringLiteral("Choose between 1 and 100 assets."));
    QStringList ids;
    for (const QJsonValue &entry : assets) {
        const QString id = entry.toObject().value("id").toString();
        if (platformAsset(state, id).isEmpty() || ids.contains(id))
            return DemoResponse::error(400, QStringLiteral("Unknown or repeated asset."));
        if (!mayChange(state, account, id) || (forWrite && panel.readOnlyAssets.contains(id)))
            return DemoResponse::error(403, QStringLiteral("You may not change this asset."));
        if (entry.toObject().value("expected_revision").toString() != revisionOf(panel, id))
            return DemoResponse::error(409, QStringLiteral("The asset changed."));
        ids.append(id);
    }
    return ids;
}

DemoResponse bulkOptions(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kBulkOptions);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    auto checked
        = bulkAssets(state, account, request.json().value_or(QJsonDocument()).object(), false);
    if (auto *refusal = std::get_if<DemoResponse>(&checked))
        return *refusal;
    const QStringList ids = std::get<QStringList>(checked);
    // What every selected asset permits.
    QJsonObject capabilities = capabilitiesOf(state, ids.first());
    QJsonArray editable = capabilities.value("editable_fields").toArray();
    for (const QString &id : ids) {
        const QJsonObject own = capabilitiesOf(state, id);
        for (const char *flag : {"move", "activate", "deactivate", "activation_ready"})
            capabilities.insert(QLatin1StringView(flag),
                                capabilities.value(QLatin1StringView(flag)).toBool()
                                    && own.value(QLatin1StringView(flag)).toBool());
        QJsonArray common;
        for (const QJsonValue &field : editable) {
            if (own.value("editable_fields").toArray().contains(field))
                common.append(field);
        }
        editable = common;
    }
    capabilities.insert("editable_fields", editable);
    return enveloped(
        state, account,
        {{"asset_ids", QJsonArray::fromStringList(ids)},
         {"sites", capabilities.value("move").toBool() ? sitesFor(state, ids) : QJsonArray {}},
         {"capabilities", capabilities},
         {"categories", allCategories(state)},
         {"editable_fields", editable},
         {"choices", choices()}});
}

DemoResponse bulk(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kBulk);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const QJsonObject body = request.json().value_or(QJsonDocument()).object();
    const QString operation = body.value("operation").toString();
    if (operation != u"edit" && operation != u"move" && operation != u"activate"
        && operation != u"deactivate" && operation != u"activation_ready")
        return DemoResponse::error(400, QStringLiteral("Unknown bulk operation."));
    auto checked = bulkAssets(state, account, body, true);
    if (auto *refusal = std::get_if<DemoResponse>(&checked))
        return *refusal;
    const QStringList ids = std::get<QStringList>(checked);
    QJsonObject fields = body.value("fields").toObject();
    if (operation == u"move") {
        const QString site = body.value("site_id").toString();
        const QJsonArray offered = sitesFor(state, ids);
        const bool known
            = std::any_of(offered.begin(), offered.end(), [&site](const QJsonValue &s) {
                  return s.toObject().value("id").toString() == site;
              });
        if (!known)
            return DemoResponse::error(400, QStringLiteral("This site is not available."));
        fields = {{"site_id", site}};
    } else if (operation == u"edit" && fields.isEmpty()) {
        return DemoResponse::error(400, QStringLiteral("Choose the changes to save."));
    }
    // Every asset must permit the action before any changes.
    for (const QString &id : ids) {
        const QJsonObject own = capabilitiesOf(state, id);
        const bool permitted = operation == u"edit"
            ? std::all_of(fields.begin(), fields.end(),
                          [&](const QJsonValueConstRef &) { return true; })
            : own.value(operation == u"move" ? QStringLiteral("move") : operation).toBool();
        if (!permitted)
            return DemoResponse::error(409, QStringLiteral("An asset cannot take this action."));
    }
    DemoAssetControl &panel = control(state);
    panel.bulkWrites.append(body);
    QJsonArray items;
    for (const QString &id : ids) {
        if (operation == u"edit" || operation == u"move") {
            applyFields(state, account, id, fields);
        } else {
            panel.lifecycles.insert(
                id, operation == u"activate" ? QStringLiteral("active") : operation);
            panel.revisions[id] = panel.revisions.value(id, 1) + 1;
            recordChange(state, account, id, QStringLiteral("Subscription changed"),
                         {changeRow(QStringLiteral("Subscription"), QJsonValue(), operation)});
            panel.push(structureChange(state, id, "update"));
        }
        items.append(demoAssetControlRow(state, id));
    }
    return enveloped(state, account,
                     {{"operation", operation},
                      {"applied_ids", QJsonArray::fromStringList(ids)},
                      {"items", items}});
}

// --- Histories ---

const QString kZone = QStringLiteral("Australia/Brisbane");

QDate localDay(const QString &time)
{
    return QDateTime::fromString(time, Qt::ISODate).toTimeZone(QTimeZone(kZone.toUtf8())).date();
}

bool inDays(const QString &time, const DemoRequest &request)
{
    const QDate day = localDay(time);
    const std::optional<QString> from = request.queryValue("date_from");
    const std::optional<QString> to = request.queryValue("date_to");
    return (!from || day >= QDate::fromString(*from, Qt::ISODate))
        && (!to || day <= QDate::fromString(*to, Qt::ISODate));
}

QJsonObject datesEcho(const DemoRequest &request)
{
    QJsonObject echo {{"timezone", kZone}};
    for (const char *key : {"date_from", "date_to"}) {
        if (const std::optional<QString> value = request.queryValue(QString::fromLatin1(key)))
            echo.insert(QLatin1StringView(key), *value);
    }
    return echo;
}

// The asset's change log, newest first: what the writes added, then a
// fixed past.
QList<QJsonObject> changeLogOf(DemoState &state, const QString &assetId)
{
    QList<QJsonObject> entries = control(state).changeEntries.value(assetId);
    std::reverse(entries.begin(), entries.end());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList actors {QStringLiteral("Dana Fleet"), QStringLiteral("System"),
                              QStringLiteral("Sam Workshop")};
    for (int index = 0; index < 40; ++index) {
        const bool system = index % 3 == 1;
        const bool categories = index % 4 == 0;
        QJsonObject row = changeRow(
            categories ? QStringLiteral("Categories") : QStringLiteral("Site"),
            categories ? QJsonValue(QJsonArray {"Excavators"}) : QJsonValue("North depot"),
            categories ? QJsonValue(QJsonArray {"Excavators", "Hire fleet"})
                       : QJsonValue("South depot"));
        if (categories) {
            row.insert("added", QJsonArray {"Hire fleet"});
            row.insert("is_list", true);
        }
        entries.append({
            {"id", QStringLiteral("c%1-%2").arg(assetId).arg(index)},
            {"actor", actors[index % 3]},
            {"actor_kind", system ? "system" : "person"},
            {"actor_kind_label", system ? "System" : "Person"},
            {"source", system ? "Telemetry sync" : "Asset Control"},
            {"summary",
             categories ? QStringLiteral("Categories changed")
                        : QStringLiteral("Moved to South depot")},
            {"action", "update"},
            {"object_label", categories ? "Categories" : "Site allocation"},
            {"object_type", categories ? "categories" : "allocation"},
            {"legacy", index >= 36},
            {"details_truncated", index == 5},
            {"occurred_at", isoUtc(now.addSecs(-3600 * 7 * (index + 1)))},
            {"rows", QJsonArray {row}},
            {"files",
             index % 9 == 2
                 ? QJsonArray {QJsonObject {{"name", "handover.pdf"}, {"event_id", "9001"}}}
                 : QJsonArray {}},
        });
    }
    return entries;
}

DemoResponse changes(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kChanges);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    auto asset = pathAsset(state, account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&asset))
        return *refusal;
    const QString assetId = std::get<QString>(asset);
    const int page = request.queryValue("page").value_or(QStringLiteral("1")).toInt();
    if (page < 1)
        return DemoResponse::error(400, QStringLiteral("Unknown page."));
    const QString who = request.queryValue("who").value_or(QString());
    const QString kind = request.queryValue("kind").value_or(QString());
    const QString what = request.queryValue("what").value_or(QString());
    const QString field = request.queryValue("field").value_or(QString());
    QList<QJsonObject> matching;
    for (const QJsonObject &entry : changeLogOf(state, assetId)) {
        const bool system = entry.value("actor_kind") == QJsonValue("system");
        if ((!who.isEmpty() && !entry.value("actor").toString().contains(who, Qt::CaseInsensitive))
            || (kind == u"people" && system) || (kind == u"system" && !system)
            || (!what.isEmpty() && entry.value("object_type").toString() != what)
            || (!field.isEmpty()
                && entry.value("rows")
                        .toArray()
                        .first()
                        .toObject()
                        .value("label")
                        .toString()
                        .toLower()
                    != field)
            || !inDays(entry.value("occurred_at").toString(), request))
            continue;
        matching.append(entry);
    }
    QJsonArray items;
    for (qsizetype index = (page - 1) * 25; index < std::min<qsizetype>(page * 25, matching.size());
         ++index)
        items.append(matching[index]);
    const bool more = page * 25 < matching.size();
    QJsonObject echo = datesEcho(request);
    echo.insert("page", page);
    echo.insert("who", who);
    echo.insert("kind", kind);
    echo.insert("what", what);
    echo.insert("field", field);
    QJsonObject body {
        {"asset_id", assetId},
        {"timezone", kZone},
        {"client_id", clientIdOf(state, assetId)},
        {"items", items},
        {"page", page},
        {"next_page", more ? QJsonValue(page + 1) : QJsonValue()},
        {"has_more", more},
        {"started_at", isoUtc(QDateTime::currentDateTimeUtc().addDays(-400))},
        {"field_choices",
         QJsonArray {QJsonObject {{"key", "site"}, {"label", "Site"}},
                     QJsonObject {{"key", "categories"}, {"label", "Categories"}}}},
        {"record_groups",
         QJsonArray {QJsonObject {{"key", "allocation"}, {"label", "Site allocation"}},
                     QJsonObject {{"key", "categories"}, {"label", "Categories"}}}},
        {"request", echo},
    };
    return enveloped(state, account, body);
}

QJsonArray deviceColumns()
{
    QJsonArray columns;
    for (auto [key, label, type, visible] :
         {std::tuple {"recorded_at", "Recorded", "datetime", true},
          std::tuple {"speed", "Speed (km/h)", "number", true},
          std::tuple {"ignition", "Ignition", "bool", true},
          std::tuple {"voltage", "Supply (V)", "number", true},
          std::tuple {"satellites", "Satellites", "number", false},
          std::tuple {"event", "Event", "text", true}})
        columns.append(QJsonObject {
            {"key", key}, {"label", label}, {"type", type}, {"default_visible", visible}});
    return columns;
}

DemoResponse deviceLog(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kDeviceLog);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    auto asset = pathAsset(state, account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&asset))
        return *refusal;
    const QString assetId = std::get<QString>(asset);
    const int limit = request.queryValue("limit").value_or(QStringLiteral("50")).toInt();
    const QString cursor = request.queryValue("cursor").value_or(QString());
    if (limit < 1 || limit > 100 || (!cursor.isEmpty() && !cursor.startsWith(u'd')))
        return DemoResponse::error(400, QStringLiteral("Unknown limit or cursor."));
    const QJsonObject platform = platformAsset(state, assetId);
    const QDateTime latest = QDateTime::fromString(
        platform.value("location").toObject().value("receive_time").toString(), Qt::ISODate);
    QList<QJsonObject> records;
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    for (int step = 0; latest.isValid() && step < 4 * 24 * 3; ++step) {
        const QString time = isoUtc(latest.addSecs(-900LL * step));
        if (!inDays(time, request))
            continue;
        const bool moving = (step + index) % 5 == 0;
        records.append({
            {"id", QString::number(800000000LL + index * 1000LL + step)},
            {"recorded_at", time},
            {"values",
             QJsonObject {{"recorded_at", time},
                          {"speed", moving ? 35 + step % 40 : 0},
                          {"ignition", moving},
                          {"voltage", 12.1 + (step % 9) / 10.0},
                          {"satellites", 6 + step % 8},
                          {"event", moving ? QJsonValue("Trip") : QJsonValue()}}},
            {"display_values", QJsonObject {{"ignition", moving ? "On" : "Off"}}},
            {"latitude", 0},
            {"longitude", 0},
        });
    }
    const int offset = cursor.isEmpty() ? 0 : cursor.mid(1).toInt();
    QJsonArray items;
    for (int at = offset; at < std::min<int>(offset + limit, int(records.size())); ++at)
        items.append(records[at]);
    const bool more = offset + limit < records.size();
    QJsonObject echo = datesEcho(request);
    echo.insert("limit", limit);
    QJsonObject body {
        {"asset_id", assetId},
        {"timezone", kZone},
        {"client_id", clientIdOf(state, assetId)},
        {"source",
         QJsonObject {{"backend", "telemetry"},
                      {"tracker_id", platform.value("serial_number").toString()},
                      {"ordering", "recorded_at_desc"},
                      {"corrections", "canonical_map_neighbours"},
                      {"live_mode", "manual"}}},
        {"has_more", more},
        {"columns", deviceColumns()},
        {"items", items},
        {"request", echo},
    };
    if (more)
        body.insert("next_cursor",
                    control(state).repeatCursor && !cursor.isEmpty()
                        ? cursor
                        : QStringLiteral("d%1").arg(offset + limit));
    return enveloped(state, account, body);
}

// --- Statistics pages ---

const QList<QPair<QString, QString>> kStatTiles {
    {QStringLiteral("activity"), QStringLiteral("Activity")},
    {QStringLiteral("utilisation"), QStringLiteral("Utilisation")},
    {QStringLiteral("trips"), QStringLiteral("Recent trips")},
    {QStringLiteral("faults"), QStringLiteral("Faults")},
    {QStringLiteral("speeding"), QStringLiteral("Speeding")},
    {QStringLiteral("driver_behaviour"), QStringLiteral("Driver behaviour")},
    {QStringLiteral("fuel"), QStringLiteral("Fuel use")},
};

std::variant<QPair<const DemoAccount *, QString>, DemoResponse>
admitStats(DemoState &state, const DemoRequest &request, const QString &route)
{
    DemoAssetControl &panel = control(state);
    if (const int status = panel.failures.value(route))
        return DemoResponse::html(htmlPage(QStringLiteral("Failure"), QStringLiteral("<p>No.</p>")),
                                  status);
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (request.method == "POST" && !DemoState::csrfMatches(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    const QString assetId = request.queryValue("id").value_or(QString());
    if (request.queryValue("scope") != QStringLiteral("asset")
        || platformAsset(state, assetId).isEmpty())
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    if (!mayChange(state, *account, assetId))
        return DemoResponse::error(403, QStringLiteral("This asset is not yours."));
    if (panel.cannedReplies.contains(route))
        return DemoResponse::html(QString::fromUtf8(panel.cannedReplies.value(route)));
    return QPair<const DemoAccount *, QString> {account, assetId};
}

DemoResponse statsPage(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitStats(state, request, DemoAssetControl::kStats);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const QString assetId = std::get<0>(admitted).second;
    QString html = QStringLiteral("<div class=\"ac2-stats\">");
    for (const auto &[key, title] : kStatTiles)
        html += QStringLiteral("<section class=\"ac2-stat-tile\" data-tile=\"%1\">"
                               "<div class=\"ac2-stat-tile__head\"><span>%2</span></div>"
                               "<div hx-get=\"%3?tile=%1&amp;scope=asset&amp;id=%4\" "
                               "hx-trigger=\"load\"></div></section>")
                    .arg(key, escapeHtml(title), DemoAssetControl::kStatsTile, assetId);
    html += QStringLiteral("</div>");
    return DemoResponse::html(html);
}

QString footOf(const QString &window, const QString &assetId, const QString &report)
{
    QString foot = QStringLiteral("<div class=\"ac2-tile-foot\"><select name=\"window\">");
    for (const auto &[value, label] :
         {std::pair {"7d", "Last 7 days"}, std::pair {"30d", "Last 30 days"},
          std::pair {"90d", "Last 90 days"}})
        foot += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                    .arg(QLatin1StringView(value),
                         window == QLatin1StringView(value) ? QStringLiteral(" selected")
                                                            : QString(),
                         QLatin1StringView(label));
    foot += QStringLiteral("</select>");
    if (!report.isEmpty())
        foot += QStringLiteral("<button hx-post=\"%1\" hx-vals='{\"window\": \"%2\", \"asset\": "
                               "\"%3\"}'>E-mail report</button>")
                    .arg(report, window, assetId);
    foot += QStringLiteral("<span class=\"ac2-chip ac2-chip--ok\" style=\"background: #e8f5ee; "
                           "color: #1e8449\">Tracker online</span>"
                           "<a class=\"ac2-chip\" href=\"/asset-control-2/?asset_id=%1\">Open "
                           "asset</a>"
                           "<div class=\"ac2-tile-foot__note\">Times in Australia/Brisbane. "
                           "<a href=\"/help/stats/\">About these figures</a></div></div>")
                .arg(assetId);
    return foot;
}

QString tileHtml(DemoState &state, const QString &key, const QString &assetId,
                 const DemoRequest &request)
{
    const QString window = request.queryValue("window").value_or(QStringLiteral("7d"));
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    if (key == u"activity")
        return QStringLiteral(
                   "<div class=\"ac2-tile-hero ac2-tile-hero--ok\"><div "
                   "class=\"ac2-tile-hero__num\">%1</div><div class=\"ac2-tile-hero__lbl\">Trips"
                   "<br>this week</div></div><div class=\"ac2-tile-kpis\">"
                   "<div class=\"ac2-tile-kpi ac2-tile-kpi--info\" title=\"Engine on time\"><span "
                   "class=\"ac2-tile-kpi__num\">%2 h</span><span "
                   "class=\"ac2-tile-kpi__lbl\">Engine hours</span></div>"
                   "<div class=\"ac2-tile-kpi ac2-tile-kpi--warn\"><span class=\"ac2-tile-kpi__num "
                   "ac2-tile-kpi__num--text\">Idle</span><span "
                   "class=\"ac2-tile-kpi__lbl\">Now</span></div></div>%3")
            .arg(12 + index % 20)
            .arg(30 + index % 12)
            .arg(footOf(window, assetId, {}));
    if (key == u"utilisation")
        return QStringLiteral(
                   "<div class=\"ac2-tile-bar\"><span class=\"ac2-tile-bar__seg "
                   "ac2-tile-bar__seg--ok\" style=\"width: 55.5%\"></span><span "
                   "class=\"ac2-tile-bar__seg ac2-tile-bar__seg--warn\" style=\"width: "
                   "20%\"></span></div>"
                   "<div class=\"ac2-dbx-row\"><span class=\"ac2-dbx-row__lbl\">Working</span>"
                   "<span class=\"ac2-dbx-row__count\">55%</span><div class=\"ac2-tile-bar\"><span "
                   "class=\"ac2-tile-bar__seg ac2-tile-bar__seg--ok\" style=\"width: 55%; "
                   "background: #1e8449\"></span></div></div>"
                   "<div class=\"ac2-dbx-row\"><span class=\"ac2-dbx-row__lbl\">Idle</span>"
                   "<span class=\"ac2-dbx-row__count\">20%</span><div class=\"ac2-tile-bar\"><span "
                   "class=\"ac2-tile-bar__seg ac2-tile-bar__seg--warn\" style=\"width: "
                   "20%\"></span></div></div>%1")
            .arg(footOf(window, assetId, {}));
    if (key == u"trips")
        return QStringLiteral(
            "<table><thead><tr><th>Started</th><th>Distance</th><th>Duration</th></tr></thead>"
            "<tbody><tr><td>Mon 08:10</td><td>42 km</td><td>1 h 5 min</td></tr>"
            "<tr><td>Tue 07:55</td><td>18 km</td><td>32 min</td></tr></tbody></table>");
    if (key == u"faults")
        return QStringLiteral("<div class=\"ac2-tile-empty\">No faults in this window.</div>");
    if (key == u"speeding") {
        const QString limit = request.queryValue("limit").value_or(QStringLiteral("80"));
        const bool rule = request.queryValue("limit_source") == QStringLiteral("rule");
        return QStringLiteral(
                   "<div class=\"ac2-spd-limit\"><input name=\"limit\" value=\"%1\"><span "
                   "class=\"ac2-spd-limit__note\"%2>%3</span></div>"
                   "<table><thead><tr><th>When</th><th>Speed</th><th class=\"ac2-spd-col--map\">Map"
                   "</th></tr></thead><tbody><tr class=\"ac2-tile-table__row--s1\"><td>Mon "
                   "09:12</td><td>104 km/h</td><td class=\"ac2-spd-col--map\">view</td></tr>"
                   "<tr class=\"ac2-tile-table__row--s3\"><td>Wed 14:40</td><td>84 km/h</td><td "
                   "class=\"ac2-spd-col--map\">view</td></tr></tbody></table>%4")
            .arg(limit, rule ? QStringLiteral(" title=\"From the site rule\"") : QString(),
                 rule ? QStringLiteral("Site rule") : QStringLiteral("Custom limit"),
                 footOf(window, assetId, DemoAssetControl::kSpeedingEmail));
    }
    if (key == u"driver_behaviour")
        return QStringLiteral(
                   "<div class=\"ac2-tile-kpis\"><div class=\"ac2-tile-kpi ac2-tile-kpi--danger\">"
                   "<span class=\"ac2-tile-kpi__num\">3</span><span "
                   "class=\"ac2-tile-kpi__lbl\">Harsh braking</span></div><div "
                   "class=\"ac2-tile-kpi ac2-tile-kpi--ok\"><span "
                   "class=\"ac2-tile-kpi__num\">92</span><span class=\"ac2-tile-kpi__lbl\">Score"
                   "</span></div></div>%1")
            .arg(footOf(window, assetId, DemoAssetControl::kDriverEmail));
    // Fuel: prepared on demand, ready after the loads the switch allows.
    DemoAssetControl &panel = control(state);
    if (panel.preparingTileLoads > 0) {
        --panel.preparingTileLoads;
        return QStringLiteral("<div class=\"ac2-tile-loading\">Preparing fuel figures…</div>"
                              "<div hx-get=\"%1?tile=fuel&amp;scope=asset&amp;id=%2&amp;window=%3"
                              "&amp;refresh=1\" hx-trigger=\"load delay:6s\"></div>")
            .arg(DemoAssetControl::kStatsTile, assetId, window);
    }
    return QStringLiteral(
               "<div class=\"ac2-tile-hero\"><div class=\"ac2-tile-hero__num\">%1 L</div>"
               "<div class=\"ac2-tile-hero__lbl\">Fuel used</div></div>")
        .arg(120 + index % 80);
}

DemoResponse statsTile(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitStats(state, request, DemoAssetControl::kStatsTile);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const QString key = request.queryValue("tile").value_or(QString());
    const bool known = std::any_of(kStatTiles.begin(), kStatTiles.end(),
                                   [&key](const auto &tile) { return tile.first == key; });
    if (!known)
        return DemoResponse::error(404, QStringLiteral("No such tile."));
    return DemoResponse::html(tileHtml(state, key, std::get<0>(admitted).second, request));
}

DemoResponse statsEmail(DemoState &state, const DemoRequest &request, const QString &route)
{
    auto admitted = admitStats(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<0>(admitted).first;
    QJsonObject sent {{"path", route}, {"asset_id", std::get<0>(admitted).second}};
    for (const auto &[key, value] : request.form.queryItems(QUrl::FullyDecoded))
        sent.insert(key, value);
    control(state).reportEmails.append(sent);
    return DemoResponse::html(
        QStringLiteral("<div class=\"ac2-tile-foot__note\">Report sent to %1.</div>")
            .arg(escapeHtml(account.email)));
}

// --- The change socket ---

bool sameOrigin(const QByteArray &origin, const DemoRequest &request)
{
    const QUrl url(QString::fromLatin1(origin));
    const QString host
        = url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
    return url.scheme() == u"https" && host == QString::fromLatin1(request.header("host"));
}

std::optional<DemoResponse> socketGate(DemoState &state, const DemoRequest &request)
{
    if (const int status = control(state).failures.value(DemoAssetControl::kChangeSocket))
        return DemoResponse::error(status);
    if (!state.sessionAccount(request))
        return DemoResponse::error(401);
    if (!sameOrigin(request.header("origin"), request))
        return DemoResponse::error(403, QStringLiteral("Origin not allowed."));
    return std::nullopt;
}

using Handler = DemoResponse (*)(DemoState &, const DemoRequest &);

// Every route answers through here, so that tests can hold a reply back.
QCoro::Task<DemoResponse> answerLater(DemoState *state, DemoRequest request, QString route,
                                      Handler handler)
{
    ++control(*state).requestCounts[route];
    const std::chrono::milliseconds stall = control(*state).stalls.value(route);
    if (stall.count() > 0)
        co_await QCoro::sleepFor(stall);
    co_return handler(*state, request);
}

void addRoute(Router &router, DemoState &state, const QByteArray &method, const QString &route,
              Handler handler)
{
    DemoState *platform = &state;
    router.addAsync(method, route, [platform, route, handler](DemoRequest request) {
        return answerLater(platform, std::move(request), route, handler);
    });
}

} // namespace

void registerAssetControlRoutes(Router &router, DemoState &state)
{
    addRoute(router, state, "GET", DemoAssetControl::kBootstrap, bootstrap);
    addRoute(router, state, "GET", DemoAssetControl::kSummary, summary);
    addRoute(router, state, "GET", DemoAssetControl::kCategories, categories);
    addRoute(router, state, "GET", DemoAssetControl::kAssets, assets);
    addRoute(router, state, "GET", DemoAssetControl::kAssetDetail, assetDetail);
    addRoute(router, state, "GET", DemoAssetControl::kAssetEditor, editor);
    addRoute(router, state, "POST", DemoAssetControl::kAssetEditor, editor);
    addRoute(router, state, "GET", DemoAssetControl::kCreate, createForm);
    addRoute(router, state, "POST", DemoAssetControl::kCreate, create);
    addRoute(router, state, "POST", DemoAssetControl::kBulkOptions, bulkOptions);
    addRoute(router, state, "POST", DemoAssetControl::kBulk, bulk);
    addRoute(router, state, "GET", DemoAssetControl::kChanges, changes);
    addRoute(router, state, "GET", DemoAssetControl::kDeviceLog, deviceLog);
    addRoute(router, state, "GET", DemoAssetControl::kStats, statsPage);
    addRoute(router, state, "GET", DemoAssetControl::kStatsTile, statsTile);
    addRoute(router, state, "POST", DemoAssetControl::kDriverEmail,
             [](DemoState &state, const DemoRequest &request) {
                 return statsEmail(state, request, DemoAssetControl::kDriverEmail);
             });
    addRoute(router, state, "POST", DemoAssetControl::kSpeedingEmail,
             [](DemoState &state, const DemoRequest &request) {
                 return statsEmail(state, request, DemoAssetControl::kSpeedingEmail);
             });
    router.addWebSocketRoute(
        DemoAssetControl::kChangeSocket,
        [&state](QWebSocket *socket, const DemoRequest &request) {
            if (!state.sessionAccount(request)) {
                socket->abort();
                return;
            }
            control(state).addSocket(socket);
        },
        [&state](const DemoRequest &request) { return socketGate(state, request); });
}
