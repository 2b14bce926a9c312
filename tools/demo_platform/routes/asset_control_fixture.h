/*
 * Answers asset-control requests from two layers of demo state: the DemoFleet records, and a
 * DemoAssetControl overlay holding edits, lifecycles, revisions, change entries and assets made
 * here. A request passes admit first, then the asset or visibility check, and the first refusal
 * becomes the reply. Reads combine the fleet record with the overlay. applyFields sends site and
 * category changes to the fleet and other fields to the overlay, then raises the revision, logs
 * the change and pushes an event. Client, customer and site ids are tied by arithmetic, so
 * hierarchyOf, customerIdOf and sitesFor must keep the same numbering.
 */
#pragma once

// What the asset-control routes share: the fixture hierarchy, the reading
// of assets, the platform's checks and the writes every route makes.

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/asset_control_knobs.h"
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

namespace demo_asset_control {

using Admitted = std::variant<const DemoAccount *, DemoResponse>;

// A client of the hierarchy: its account status and whether it has assets.
struct Client
{
    QString id;
    QString name;
    QString accountStatus;
};

// One entry of the flat hierarchy list. The parent is named by type and id together, and both stay
// empty for a client, which is a root.
struct Node
{
    QString type;
    QString id;
    QString name;
    QString parentType;
    QString parentId;
    // Read for customers and sites; a client is judged by accountStatus instead.
    bool active = true;
    // Set for clients only, with a code from accountStatusOf.
    QString accountStatus;
};

// hierarchyOf adds this client for every account, after the clients the fleet lets it see. It
// never gets customers or sites.
inline const QString kClosedClient = QStringLiteral("14");
// The codes lifecycleOf derives by itself, and the keys Counts::toJson writes.
inline const QStringList kLifecycles {QStringLiteral("active"), QStringLiteral("activation_ready"),
                                      QStringLiteral("deactivated")};

// The overlay is returned by reference, so what a helper changes in it is seen by later requests
// on the same state.
inline DemoAssetControl &control(DemoState &state)
{
    return state.feature<DemoAssetControl>();
}

inline DemoFleet &fleetOf(DemoState &state)
{
    return state.feature<DemoFleet>();
}

// Client 12 has customer 1201. The suffix 2 is left for the deactivated customer, 1202 in that
// case, which customerIdOf relies on.
inline QString customerOf(const QString &clientId)
{
    return QString::number(clientId.toInt() * 100 + 1);
}

// Client 14 gets "4", client 12 gets "3" and the others "0". visibleNodes compares these codes
// with the request's client_statuses.
inline QString accountStatusOf(const QString &clientId)
{
    if (clientId == kClosedClient)
        return QStringLiteral("4");
    return clientId == u"12" ? QStringLiteral("3") : QStringLiteral("0");
}

// The many scopes a grown demo adds under a client: customers of four sites
// each, until the count is reached.
inline void appendExtraScopes(DemoState &state, const QString &client, QList<Node> &nodes)
{
    // The count covers customers and sites together, not customers alone.
    const int wanted = state.feature<DemoAssetControlKnobState>().extraScopes;
    // With 7 wanted, the first customer and its four sites make 5, the second customer makes 6 and
    // one site makes 7, so the last customer may have fewer than four.
    for (int made = 0, customer = 0; made < wanted; ++customer) {
        const QString customerId = QString::number(500000 + customer);
        nodes.append({QStringLiteral("customer"), customerId,
                      QStringLiteral("Contractor ") + QString::number(customer + 1),
                      QStringLiteral("client"), client});
        ++made;
        // Both loops test the count, so it is met exactly. Multiplying by four gives each customer
        // its own block of ids: customer 0 has 5000000 to 5000003 and customer 1 starts at
        // 5000004.
        for (int site = 0; site < 4 && made < wanted; ++site, ++made)
            nodes.append({QStringLiteral("site"), QString::number(5000000 + customer * 4 + site),
                          QStringLiteral("Yard ") + QString::number(customer * 4 + site + 1),
                          QStringLiteral("customer"), customerId});
    }
}

// Every node the account sees, parents before children: its clients (and
// a closed client without assets), each client's customer (the first
// client also a deactivated one), each customer's two depots, and a
// deactivated site under each kind of customer.
inline QList<Node> hierarchyOf(DemoState &state, const DemoAccount &account)
{
    DemoFleet &fleet = fleetOf(state);
    QList<Node> nodes;
    QStringList clients = fleet.visibleClients(account);
    // Appended last, so the closed client follows the open ones in the list.
    clients.append(kClosedClient);
    for (const QString &client : clients) {
        // The closed client's name is fixed here and not looked up; for the others the fleet's
        // client entry is dereferenced, so it must exist.
        const QString name = client == kClosedClient ? QStringLiteral("Westhill Freight (closed)")
                                                     : fleet.client(client)->name;
        nodes.append(
            {QStringLiteral("client"), client, name, {}, {}, true, accountStatusOf(client)});
        // Stops before the customer and depots are added, which leaves the closed client a node
        // without children.
        if (client == kClosedClient)
            continue;
        const QStringList assets = fleet.assetsOf({client});
        const QString customer = customerOf(client);
        // The customer's name is taken from the client's first asset. value(0) gives an empty id
        // instead of failing when the client has no assets.
        nodes.append({QStringLiteral("customer"), customer,
                      fleet.asset(assets.value(0)).value("customer_name").toString(),
                      QStringLiteral("client"), client});
        // Sites use the client number times ten plus a digit: client 12 has 121 and 122 below
        // customer 1201.
        const int number = client.toInt();
        nodes.append({QStringLiteral("site"), QString::number(number * 10 + 1),
                      QStringLiteral("North depot"), QStringLiteral("customer"), customer});
        nodes.append({QStringLiteral("site"), QString::number(number * 10 + 2),
                      QStringLiteral("South depot"), QStringLiteral("customer"), customer});
        // Only this client has deactivated nodes: a site ending in 4 below its active customer,
        // and a site ending in 3 below the deactivated one. The first is hidden by the site switch
        // alone, the second by either switch.
        if (client == DemoFleet::kManagerClientId) {
            nodes.append({QStringLiteral("site"), QString::number(number * 10 + 4),
                          QStringLiteral("Closed quarry"), QStringLiteral("customer"), customer,
                          false});
            const QString legacy = QString::number(number * 100 + 2);
            nodes.append({QStringLiteral("customer"), legacy, QStringLiteral("Legacy Works"),
                          QStringLiteral("client"), client, false});
            nodes.append({QStringLiteral("site"), QString::number(number * 10 + 3),
                          QStringLiteral("Old yard"), QStringLiteral("customer"), legacy, false});
            appendExtraScopes(state, client, nodes);
        }
    }
    return nodes;
}

// The hierarchy filter of a request. Its defaults hide nothing, so a request without the keys sees
// the whole hierarchy.
struct Visibility
{
    QStringList statuses {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                          QStringLiteral("3"), QStringLiteral("4")};
    bool customers = true;
    bool sites = true;
    // True once the request itself carried the keys, which tells an explicit "show everything"
    // from the defaults. admitHierarchy needs the difference.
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
inline std::variant<Visibility, DemoResponse> visibilityOf(const DemoRequest &request)
{
    Visibility visibility;
    const std::optional<QString> statuses = request.queryValue("client_statuses");
    const std::optional<QString> customers = request.queryValue("show_deactivated_customers");
    const std::optional<QString> sites = request.queryValue("show_deactivated_sites");
    // No keys at all is valid and means the defaults; one or two of the three is refused below, so
    // a partial filter is never filled in by guesswork.
    if (!statuses && !customers && !sites)
        return visibility;
    if (!statuses || !customers || !sites)
        return DemoResponse::error(400, QStringLiteral("Give all three visibility keys."));
    visibility.given = true;
    // A key that is present but empty means no client status passes, which empties the tree.
    // Splitting an empty string would instead give a list with one empty entry. "0,3" becomes the
    // two codes 0 and 3.
    visibility.statuses = statuses->isEmpty() ? QStringList() : statuses->split(u',');
    // Only "1" switches a flag on; any other text, "true" included, reads as off.
    visibility.customers = *customers == u"1";
    visibility.sites = *sites == u"1";
    return visibility;
}

// Filters in a single pass, which works only because the list has parents before children: a
// parent must already be in shown when its child is tested.
inline QList<Node> visibleNodes(const QList<Node> &nodes, const Visibility &visibility)
{
    QSet<QString> shown;
    QList<Node> visible;
    for (const Node &node : nodes) {
        // Clients pass by account status. Customers and sites pass when active, or when the switch
        // for deactivated ones of their kind is on.
        bool passes = node.type == u"client" ? visibility.statuses.contains(node.accountStatus)
            : node.type == u"customer"       ? node.active || visibility.customers
                                             : node.active || visibility.sites;
        // A node falls with its parent. Without "3" in the statuses, client 12 is dropped, then
        // customer 1201, then its sites, although those are active. The type is part of the key,
        // so equal ids of different kinds are not confused.
        if (!node.parentType.isEmpty())
            passes = passes && shown.contains(node.parentType + u':' + node.parentId);
        if (!passes)
            continue;
        shown.insert(node.type + u':' + node.id);
        visible.append(node);
    }
    return visible;
}

// A lifecycle set in the overlay wins; otherwise it follows from the asset's place in the fleet
// numbering, so an untouched demo gives the same answer each time.
inline QString lifecycleOf(DemoState &state, const QString &assetId)
{
    const DemoAssetControl &panel = control(state);
    if (panel.lifecycles.contains(assetId))
        return panel.lifecycles.value(assetId);
    // Counted from the first asset id: places 7, 17 and 27 are deactivated, 8, 18 and 28 are ready
    // for activation, and the rest are active.
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    if (index % 10 == 7)
        return QStringLiteral("deactivated");
    if (index % 10 == 8)
        return QStringLiteral("activation_ready");
    return QStringLiteral("active");
}

// An asset never written to reads "r1"; the first applyFields stores 2, which then reads "r2".
inline QString revisionOf(const DemoAssetControl &panel, const QString &assetId)
{
    return QStringLiteral("r%1").arg(panel.revisions.value(assetId, 1));
}

// Finds an asset by its id as text. The entry wraps the asset's record in "snapshot", which
// platformAsset unwraps, while assetsOf reads "client_id" from the entry itself.
inline std::optional<QJsonObject> createdAsset(DemoState &state, const QString &assetId)
{
    for (const QJsonObject &asset : control(state).createdAssets) {
        if (asset.value("id").toString() == assetId)
            return asset;
    }
    return std::nullopt;
}

// The fleet's record of an asset, or that of an asset made here.
inline QJsonObject platformAsset(DemoState &state, const QString &assetId)
{
    // The fleet is asked first, so its record wins over a created asset with the same id. An id in
    // neither gives an empty object, which pathAsset turns into 404.
    const QJsonObject fleetAsset = fleetOf(state).asset(assetId);
    if (!fleetAsset.isEmpty())
        return fleetAsset;
    return createdAsset(state, assetId).value_or(QJsonObject()).value("snapshot").toObject();
}

// Every asset-control asset the account sees, in fleet order, then those
// made here.
inline QStringList assetsOf(DemoState &state, const DemoAccount &account)
{
    DemoFleet &fleet = fleetOf(state);
    QStringList ids = fleet.assetsOf(fleet.visibleClients(account));
    // Created assets pass the same client check as the fleet's and keep the order they are stored
    // in.
    for (const QJsonObject &asset : control(state).createdAssets) {
        if (fleet.mayView(account, asset.value("client_id").toString()))
            ids.append(asset.value("id").toString());
    }
    return ids;
}

// Accepts the client id as text or as a number and returns text, so ids can be compared and put in
// sets. A record without the field reads as "0".
inline QString clientIdOf(DemoState &state, const QString &assetId)
{
    const QJsonValue client = platformAsset(state, assetId).value("client_id");
    return client.isString() ? client.toString() : QString::number(client.toInteger());
}

inline QString siteIdOf(DemoState &state, const QString &assetId)
{
    // Null and absent both mean no site and give an empty string. Without this test they would
    // become the site id "0".
    const QJsonValue site = platformAsset(state, assetId).value("site_id");
    if (site.isNull() || site.isUndefined())
        return {};
    return site.isString() ? site.toString() : QString::number(site.toInteger());
}

inline QString customerIdOf(DemoState &state, const QString &assetId)
{
    // The customer is not stored but worked out from the site id. For client 12, site 123 belongs
    // to the deactivated customer 1202, site 121 to 1201, and an asset without a site has no
    // customer.
    const QString site = siteIdOf(state, assetId);
    if (site.endsWith(u'3'))
        return QString::number(clientIdOf(state, assetId).toInt() * 100 + 2);
    return site.isEmpty() ? QString() : customerOf(clientIdOf(state, assetId));
}

// Sends ids as text whichever way the record holds them; applyFields stores them as numbers.
// matchesCategory and the name lookup in applyFields read them as text.
inline QJsonArray categoriesOf(const QJsonObject &asset)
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
inline QJsonArray allCategories(DemoState &state)
{
    QJsonArray categories;
    // Keeps the first appearance of each category id, so the list follows fleet order without
    // duplicates.
    QSet<QString> seen;
    for (const QString &id : fleetOf(state).assetIds()) {
        for (const QJsonValue &category : categoriesOf(fleetOf(state).asset(id))) {
            const QString key = category.toObject().value("id").toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            categories.append(category);
        }
        // Ends the scan of the fleet once five distinct categories are found. The test comes after
        // a whole asset, so none of that asset's categories are cut off.
        if (seen.size() >= 5)
            break;
    }
    return categories;
}

inline QString fieldText(const QJsonObject &asset, const QJsonObject &edits, const char *key)
{
    // An edit wins as soon as its key exists, so a field edited to empty text stays empty and does
    // not fall back to the asset's own value.
    const QJsonValue edited = edits.value(QLatin1StringView(key));
    if (!edited.isUndefined())
        return edited.toString();
    return asset.value(QLatin1StringView(key)).toString();
}

// Works out what may be done to the asset from its read-only mark and lifecycle. The result
// describes permissions; it does not enforce them.
inline QJsonObject capabilitiesOf(DemoState &state, const QString &assetId)
{
    const bool writable = !control(state).readOnlyAssets.contains(assetId);
    const QString lifecycle = lifecycleOf(state, assetId);
    // Reference and name stay editable even on a read-only asset; the longer list below replaces
    // this one when the asset is writable.
    QJsonArray editable {"reference", "name"};
    if (writable)
        editable = {"reference", "name",     "site_id",        "category_ids",
                    "installed", "mobility", "use_server_time"};
    // A writable deactivated asset offers activate and activation_ready but not deactivate. One
    // that is activation_ready offers activate and deactivate. A read-only asset offers none of
    // the four actions.
    return {{"editable_fields", editable},
            {"move", writable},
            {"activate", writable && lifecycle != u"active"},
            {"deactivate", writable && lifecycle != u"deactivated"},
            {"activation_ready", writable && lifecycle == u"deactivated"}};
}

inline QJsonObject reading(const QJsonValue &value, const char *unit)
{
    QJsonObject reading {{"unit", unit}};
    // A missing reading keeps its unit and has no "value" key, so it can be told from a reading of
    // zero.
    if (!value.isUndefined() && !value.isNull())
        reading.insert("value", value);
    return reading;
}

// Wraps a body in the common envelope. The overrides go in last because insert replaces a key
// already there: the version is always the overlay's, and the user id is replaced only when one is
// set.
inline DemoResponse enveloped(DemoState &state, const DemoAccount &account, QJsonObject body)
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
inline Admitted admit(DemoState &state, const DemoRequest &request, const QString &route)
{
    // The order of the checks matters: a forced failure answers even without a session, and a
    // canned reply is reached only by a request with a session and, for a POST, a matching CSRF
    // pair.
    DemoAssetControl &panel = control(state);
    // A route without an entry reads as 0, which means no failure.
    if (const int status = panel.failures.value(route))
        return DemoResponse::json(
            QJsonObject {{"error", QStringLiteral("Demo failure %1").arg(status)}}, status);
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (request.method == "POST" && !DemoState::csrfMatches(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    // The stored body goes out as it is, without the envelope. It travels in the variant's
    // response side, so callers return it just as they return a refusal.
    if (panel.cannedReplies.contains(route)) {
        DemoResponse canned;
        canned.setHeader("Content-Type", "application/json");
        canned.body = panel.cannedReplies.value(route);
        return canned;
    }
    return account;
}

// Follows the right to view the asset's client. The read-only mark is not looked at here but in
// capabilitiesOf.
inline bool mayChange(DemoState &state, const DemoAccount &account, const QString &assetId)
{
    return fleetOf(state).mayView(account, clientIdOf(state, assetId));
}

// The asset of the path, or the refusal: 404 unknown, 403 not the
// account's.
inline std::variant<QString, DemoResponse> pathAsset(DemoState &state, const DemoAccount &account,
                                                     const DemoRequest &request)
{
    const QString assetId = request.pathParameter("id");
    // Existence is tested before ownership, since the client of an unknown asset cannot be worked
    // out.
    if (platformAsset(state, assetId).isEmpty())
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    if (!mayChange(state, account, assetId))
        return DemoResponse::error(403, QStringLiteral("This asset is not yours."));
    return assetId;
}

// Builds the event pushed after a write. Ids go out as numbers here, unlike the text ids in the
// replies.
inline QJsonObject structureChange(DemoState &state, const QString &assetId, const char *action)
{
    QJsonObject ancestors {{"client", clientIdOf(state, assetId).toInt()}};
    // Customer and site are named only when there is a site. An asset of client 12 at site 121 has
    // ancestors 12, 1201 and 121; without a site only the client is given.
    if (!siteIdOf(state, assetId).isEmpty()) {
        ancestors.insert("customer", customerIdOf(state, assetId).toInt());
        ancestors.insert("site", siteIdOf(state, assetId).toInt());
    }
    return {
        {"entity", "asset"}, {"action", action}, {"id", assetId.toInt()}, {"ancestors", ancestors}};
}

inline QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// One change-log entry of a write.
inline void recordChange(DemoState &state, const DemoAccount &account, const QString &assetId,
                         const QString &summary, const QJsonArray &rows)
{
    // The first write to an asset creates its list. Entry ids count up per asset, as in "w5-1" and
    // then "w5-2" for asset 5, so they stay unique as long as entries are only appended.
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

// Describes a change of one value for another: the list parts are present but empty, and "is_list"
// is false.
inline QJsonObject changeRow(const QString &label, const QJsonValue &before,
                             const QJsonValue &after)
{
    return {{"label", label},         {"before", before},         {"after", after},
            {"added", QJsonArray {}}, {"removed", QJsonArray {}}, {"is_list", false}};
}

// Writes `fields` to an asset as the platform would, and tells the socket.
inline void applyFields(DemoState &state, const DemoAccount &account, const QString &assetId,
                        const QJsonObject &fields)
{
    DemoAssetControl &panel = control(state);
    DemoFleet &fleet = fleetOf(state);
    // Taken before any field is written, since the change rows need the old values; read later,
    // before and after would be the same.
    const QJsonObject before = demoAssetControlRow(state, assetId);
    QJsonArray rows;
    // Site and categories are written to the fleet record. Other fields land in this overlay,
    // where editorFields finds the ones it reads from edits.
    QJsonObject &edits = panel.edits[assetId];
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        const QString key = field.key();
        if (key == u"category_ids") {
            // The request carries only ids, while the record also holds names, so they are looked
            // up among the fixture's categories. An id not found there is stored with an empty
            // name.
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
            // The depot's name follows from the last digit of the site id: 121 is the North depot
            // and 122 the South depot.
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
        // Each field given makes a row labelled with its raw key, even when the new value equals
        // the old one.
        rows.append(changeRow(key, before.value(key), field.value()));
    }
    // Raised once per call, however many fields were written.
    panel.revisions[assetId] = panel.revisions.value(assetId, 1) + 1;
    recordChange(state, account, assetId, QStringLiteral("Asset details updated"), rows);
    // Pushed last, so a client that reads the asset again on this event finds the new revision and
    // change entry.
    panel.push(structureChange(state, assetId, "update"));
}

// The values the edit form starts from: the row as listed, plus the settings that exist only as
// edits.
inline QJsonObject editorFields(DemoState &state, const QString &assetId)
{
    const QJsonObject row = demoAssetControlRow(state, assetId);
    const QJsonObject edits = control(state).edits.value(assetId);
    QJsonArray categoryIds;
    for (const QJsonValue &category : row.value("categories").toArray())
        categoryIds.append(category.toObject().value("id"));
    // A site that is not text is sent as null, as is a mobility never edited. Until "installed" is
    // edited, an asset with a serial number counts as installed and one without does not; server
    // time starts as off.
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
inline QJsonArray sitesFor(DemoState &state, const QStringList &assetIds)
{
    // Uses the rule and numbering of demoAssignableSites, but looks assets up through
    // platformAsset, so assets made here can be part of the selection.
    QSet<QString> clients;
    for (const QString &id : assetIds)
        clients.insert(clientIdOf(state, id));
    // An empty selection ends here as well as a mixed one, so assetIds.first() below has an
    // element to read.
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

inline QJsonObject choices()
{
    return {{"mobility",
             QJsonArray {QJsonObject {{"value", "fixed"}, {"label", "Fixed plant"}},
                         QJsonObject {{"value", "mobile"}, {"label", "Mobile"}},
                         QJsonObject {{"value", "towed"}, {"label", "Towed"}}}}};
}

// Gathers all the edit form needs in one reply. Sites are those for a selection of this one asset,
// and "editable_fields" is copied from the capabilities so that the two agree.
inline QJsonObject editorOf(DemoState &state, const QString &assetId)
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
    // Points at the account admit returned and is not owned here. It is set whenever
    // admitHierarchy succeeds.
    const DemoAccount *account = nullptr;
    Visibility visibility;
};

// A read or write of one asset admitted: the account and the path's asset.
struct AssetRead
{
    const DemoAccount *account = nullptr;
    QString assetId;
};

// Runs the general checks, then the asset's. Each refusal is returned before the matching
// std::get, which would throw if the variant held a response.
inline std::variant<AssetRead, DemoResponse>
admitAsset(DemoState &state, const DemoRequest &request, const QString &route)
{
    Admitted admitted = admit(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount *account = std::get<const DemoAccount *>(admitted);
    auto asset = pathAsset(state, *account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&asset))
        return *refusal;
    return AssetRead {account, std::get<QString>(asset)};
}

// Runs the general checks before the query is read, so a request without a session is sent to log
// in and not told that its keys are wrong.
inline std::variant<HierarchyRead, DemoResponse>
admitHierarchy(DemoState &state, const DemoRequest &request, const QString &route)
{
    Admitted admitted = admit(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    auto visibility = visibilityOf(request);
    if (auto *refusal = std::get_if<DemoResponse>(&visibility))
        return *refusal;
    // Plays a platform that does not know the visibility keys: sending them is a 400, while
    // leaving them out still works with the defaults.
    if (control(state).refuseVisibilityKeys && std::get<Visibility>(visibility).given)
        return DemoResponse::error(400, QStringLiteral("Unknown query keys."));
    return HierarchyRead {std::get<const DemoAccount *>(admitted),
                          std::get<Visibility>(visibility)};
}

inline DemoResponse hierarchyReply(DemoState &state, const HierarchyRead &read, QJsonObject body)
{
    // The other half of refuseVisibilityKeys: such a platform does not mention visibility in its
    // reply either.
    if (!control(state).refuseVisibilityKeys)
        body.insert("hierarchy_visibility", read.visibility.toJson());
    return enveloped(state, *read.account, std::move(body));
}

// Tallies assets by lifecycle. After two active and one deactivated, all is 3, active 2,
// deactivated 1 and activation_ready 0.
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
        // Goes through the known codes and not the hash, so a lifecycle without assets is still
        // written, as 0.
        for (const QString &lifecycle : kLifecycles)
            json.insert(lifecycle, byLifecycle.value(lifecycle));
        return json;
    }
};

// The scope of a request ("scope", "id"), or the refusal: 400 for a bad
// one, 404 for one the account does not see.
inline std::variant<Node, DemoResponse> requestScope(DemoState &state, const DemoAccount &account,
                                                     const DemoRequest &request)
{
    // Without "scope" the whole account is meant. An "id" beside "all" contradicts it and gives
    // the 400.
    const QString type = request.queryValue("scope").value_or(QStringLiteral("all"));
    const std::optional<QString> id = request.queryValue("id");
    if (type == u"all")
        return id ? std::variant<Node, DemoResponse>(DemoResponse::error(400))
                  : Node {QStringLiteral("all"), {}, QStringLiteral("All assets")};
    // Searches the unfiltered hierarchy, so a scope hidden by the visibility keys can still be
    // opened. An unknown type, or a missing id, matches no node and ends in the 404.
    for (const Node &node : hierarchyOf(state, account)) {
        if (node.type == type && id && node.id == *id)
            return node;
    }
    return DemoResponse::error(404, QStringLiteral("No such scope."));
}

// Writes only what applies to the kind of node: "all" has no id, a client has no parent, and an
// account status stands in for "is_active" on clients.
inline QJsonObject scopeJson(const Node &node)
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

// Compares ids as text. An asset without a site has empty customer and site ids, so it shows up
// under its client and under "all" but under no customer or site.
inline bool inScope(DemoState &state, const QString &assetId, const Node &scope)
{
    if (scope.type == u"client")
        return clientIdOf(state, assetId) == scope.id;
    if (scope.type == u"customer")
        return customerIdOf(state, assetId) == scope.id;
    if (scope.type == u"site")
        return siteIdOf(state, assetId) == scope.id;
    return true;
}

// One field containing the text is enough, whatever the case: "depot" finds each asset at the
// North or South depot. An empty search matches every row.
inline bool matchesSearch(const QJsonObject &row, const QString &search)
{
    if (search.isEmpty())
        return true;
    for (const char *key : {"reference", "name", "serial_number", "client_name", "site_name"}) {
        if (row.value(QLatin1StringView(key)).toString().contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// "all" and "uncategorised" are reserved words, tested before ids. Any other value must equal a
// category id held as text, the form categoriesOf gives.
inline bool matchesCategory(const QJsonObject &row, const QString &category)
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
inline QList<QJsonObject> scopedRows(DemoState &state, const DemoAccount &account,
                                     const Node &scope, const QString &search)
{
    QList<QJsonObject> rows;
    for (const QString &id : assetsOf(state, account)) {
        // Scope is tested by id first, so rows are built only for assets inside it. The result
        // keeps the order of assetsOf.
        if (!inScope(state, id, scope))
            continue;
        QJsonObject row = demoAssetControlRow(state, id);
        if (matchesSearch(row, search))
            rows.append(std::move(row));
    }
    return rows;
}

// Takes the code from a finished row, so rows can be counted or filtered without going back to the
// state. A row without the status gives an empty string.
inline QString lifecycleOfRow(const QJsonObject &row)
{
    return row.value("subscription_status").toObject().value("code").toString();
}

// An asset's detail reply, also what a write answers with.
QJsonObject detailOf(DemoState &state, const QString &assetId);

// The routes, by job.
DemoResponse bootstrap(DemoState &state, const DemoRequest &request);
DemoResponse summary(DemoState &state, const DemoRequest &request);
DemoResponse categories(DemoState &state, const DemoRequest &request);
DemoResponse assets(DemoState &state, const DemoRequest &request);
DemoResponse assetDetail(DemoState &state, const DemoRequest &request);
DemoResponse editor(DemoState &state, const DemoRequest &request);
DemoResponse createForm(DemoState &state, const DemoRequest &request);
DemoResponse create(DemoState &state, const DemoRequest &request);
DemoResponse bulkOptions(DemoState &state, const DemoRequest &request);
DemoResponse bulk(DemoState &state, const DemoRequest &request);
DemoResponse changes(DemoState &state, const DemoRequest &request);
DemoResponse deviceLog(DemoState &state, const DemoRequest &request);
DemoResponse statsPage(DemoState &state, const DemoRequest &request);
DemoResponse statsTile(DemoState &state, const DemoRequest &request);
DemoResponse statsEmail(DemoState &state, const DemoRequest &request, const QString &route);
std::optional<DemoResponse> socketGate(DemoState &state, const DemoRequest &request);

} // namespace demo_asset_control
