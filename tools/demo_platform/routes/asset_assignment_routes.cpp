// Site moves of the asset-control bulk endpoint, and the sites a selection
// may move to.
#include "tools/demo_platform/routes/asset_assignment_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <QSet>

QJsonArray demoAssignableSites(const DemoFleet &fleet, const QStringList &assetIds)
{
    // The set folds duplicate clients, so any number of assets of one client counts once.
    QSet<QString> clients;
    for (const QString &id : assetIds)
        clients.insert(fleet.clientOf(id));
    // An empty selection leaves the set empty and returns here too, which keeps the
    // clients.begin() and assetIds.first() below valid.
    if (clients.size() != 1)
        return {};
    const QString clientId = *clients.begin();
    const QJsonObject first = fleet.asset(assetIds.first());
    const int number = clientId.toInt();
    QJsonArray sites;
    // Site ids come from the client number: client 12 offers 121 and 122, the same ids hierarchyOf
    // builds.
    for (const auto &[site, name] : {std::pair {1, "North depot"}, std::pair {2, "South depot"}})
        sites.append(QJsonObject {{"id", QString::number(number * 10 + site)},
                                  {"name", QString::fromLatin1(name)},
                                  {"customer_name", first.value("customer_name")},
                                  {"client_name", first.value("client_name")}});
    return sites;
}

DemoResponse demoMoveAssets(DemoState &state, const QStringList &assetIds, const QJsonObject &body)
{
    DemoFleet &fleet = state.feature<DemoFleet>();
    DemoFleetPanel &panel = state.feature<DemoFleetPanel>();
    const QString siteId = body.value("site_id").toString();
    QJsonObject site;
    // The offer is computed afresh from the selection. A missing or foreign site id, or assets of
    // two clients, leaves site empty and gives the 400 before anything is written.
    for (const QJsonValue &offered : demoAssignableSites(fleet, assetIds)) {
        if (offered.toObject().value("id").toString() == siteId)
            site = offered.toObject();
    }
    if (site.isEmpty())
        return DemoResponse::error(400, QStringLiteral("This site is not available."));
    panel.bulkWrites.append(body);
    QJsonArray items;
    for (const QString &id : assetIds) {
        // The fleet keeps the site id as a number, while the reply below sends it as text.
        fleet.updateAsset(
            id, QJsonObject {{"site_id", siteId.toInt()}, {"site_name", site.value("name")}});
        // An asset without an entry counts as revision 1, so its first move makes it 2.
        panel.revisions[id] = panel.revisions.value(id, 1) + 1;
        items.append(QJsonObject {
            {"id", id}, {"site_id", siteId}, {"categories", fleet.asset(id).value("categories")}});
    }
    return DemoResponse::json(QJsonObject {{"operation", "move"},
                                           {"applied_ids", QJsonArray::fromStringList(assetIds)},
                                           {"items", items}});
}
