/*
 * Sorts a flat list of assets into a tree of clients, customers and sites. The constructor works
 * out three ids for each asset, finds or makes the branch for each level, and puts the asset on
 * its site branch. Client choices that received no asset are then added as empty branches. Last,
 * the mutable branches are turned recursively into sorted, shared nodes, which also fills the key
 * index that lookups use. Everything is built in the constructor, so the lookup only reads.
 */
#include "app/fleet_panel/map_fleet_tree.h"

#include "app/fleet_panel/map_fleet_asset_names.h"

#include "app/platform_data/map_platform_id.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace {

// A branch while the assets are placed.
struct Branch
{
    // Holds the full path from the client down, not just this level's id, so it is unique in the
    // whole tree.
    QString key;
    QString label;
    MapFleetTreeNodeType type = MapFleetTreeNodeType::client;
    std::optional<QString> id;
    bool isLoaded = true;
    // The hash below has no order of its own, so this list records its keys, each once, for
    // walking the children.
    QList<QString> childOrder;
    QHash<QString, std::shared_ptr<Branch>> children;
    QList<LiveMapAsset> assets;
};

// Returns the first value that is a string with visible characters, trimmed. Numbers, nulls and
// blank strings are passed over, and an empty result tells the caller to use its own fallback.
QString firstText(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &value : values) {
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return {};
}

QString idPart(const std::optional<QString> &id)
{
    // Assets lacking an id at some level share one "none" branch under the same parent.
    return id.value_or(QStringLiteral("none"));
}

// Finds the child with this key or makes it. The label function runs only when the branch is made,
// so the first asset placed there settles the label and later ones don't alter it.
Branch &childOf(Branch &parent, const QString &key, MapFleetTreeNodeType type,
                const std::optional<QString> &id, const std::function<QString()> &label)
{
    auto found = parent.children.find(key);
    if (found == parent.children.end()) {
        auto branch = std::make_shared<Branch>();
        branch->key = key;
        branch->label = label();
        branch->type = type;
        branch->id = id;
        found = parent.children.insert(key, branch);
        parent.childOrder.append(key);
    }
    // The branch lives on the heap behind a shared pointer, so this reference stays good when the
    // hash grows.
    return **found;
}

// Converts a branch and all below it, children first, and enters each node in the index. A node's
// assetIds cover its whole subtree, while its assets are just those placed directly on it.
std::shared_ptr<const MapFleetTreeNode>
toNode(const Branch &branch, QHash<QString, std::shared_ptr<const MapFleetTreeNode>> &index)
{
    auto node = std::make_shared<MapFleetTreeNode>();
    node->key = branch.key;
    node->label = branch.label;
    node->type = branch.type;
    node->id = branch.id;
    node->isLoaded = branch.isLoaded;
    node->assets = branch.assets;
    for (const LiveMapAsset &asset : branch.assets)
        node->assetIds.append(asset.id());
    QList<const Branch *> children;
    for (const QString &key : branch.childOrder)
        children.append(branch.children.value(key).get());
    // Labels are compared without case; when "Depot" and "depot" tie, the unique key decides, so
    // the order doesn't depend on the order of the assets.
    std::sort(children.begin(), children.end(), [](const Branch *a, const Branch *b) {
        const int byLabel = QString::compare(a->label.toLower(), b->label.toLower());
        return byLabel != 0 ? byLabel < 0 : a->key < b->key;
    });
    for (const Branch *child : children) {
        std::shared_ptr<const MapFleetTreeNode> made = toNode(*child, index);
        node->assetIds.append(made->assetIds);
        node->children.append(made);
    }
    index.insert(node->key, node);
    return node;
}

} // namespace

MapFleetTree::MapFleetTree(const QList<LiveMapAsset> &assets,
                           const QList<LiveMapClient> &clientChoices,
                           std::function<std::optional<QString>(const LiveMapAsset &)> clientName,
                           const std::optional<QJsonObject> &document,
                           const std::optional<QString> &selectedClientId)
{
    const QJsonObject metadata = document.value_or(QJsonObject());
    const QJsonValue clients = metadata.value(QLatin1StringView("clients"));
    const QJsonValue customers = metadata.value(QLatin1StringView("customers"));
    const QJsonValue sites = metadata.value(QLatin1StringView("sites"));
    QHash<QString, QString> choiceNames;
    for (const LiveMapClient &choice : clientChoices) {
        if (!isMapPlatformId(choice.id))
            continue;
        const QString name = choice.name.trimmed();
        // If a choice id occurs twice, the later name replaces the earlier one.
        choiceNames.insert(choice.id,
                           name.isEmpty() ? QStringLiteral("Client #") + choice.id : name);
    }
    const std::optional<QString> selected
        = selectedClientId ? mapPlatformId(*selectedClientId) : std::nullopt;

    Branch root;
    QSet<QString> placed;
    for (const LiveMapAsset &asset : assets) {
        // The first record of an id wins; a repeat would otherwise be listed and counted twice.
        if (placed.contains(asset.id()))
            continue;
        placed.insert(asset.id());
        // The members the record keeps, and the others read once per record:
        // a fleet's JSON built for every asset would hold each record twice.
        const std::optional<QString> siteId
            = mapPlatformId(asset.memberValue(LiveMapAssetMembers::siteId));
        const std::optional<QJsonObject> site = mapMetadataEntry(sites, siteId);
        // Missing ids are filled in from the site upwards, so the site has to be looked up first.
        // For an asset that has only site 7, where the entry for site 7 gives customer 3 and the
        // entry for customer 3 gives client 2, the site branch gets the key
        // "client:2/customer:3/site:7".
        std::optional<QString> customerId
            = mapPlatformId(mapFleetAssetOwnMembers(asset).customerId);
        if (!customerId && site)
            customerId = mapPlatformId(site->value(QLatin1StringView("customer_id")));
        const std::optional<QJsonObject> customer = mapMetadataEntry(customers, customerId);
        std::optional<QString> clientId
            = mapPlatformId(asset.memberValue(LiveMapAssetMembers::clientId));
        if (!clientId && customer)
            clientId = mapPlatformId(customer->value(QLatin1StringView("client_id")));
        // The selected client is the last resort, used when neither the asset nor its customer
        // entry gives one; with no selection the asset goes under "No client".
        if (!clientId)
            clientId = selected;

        const QString clientKey = QStringLiteral("client:") + idPart(clientId);
        Branch &client = childOf(root, clientKey, MapFleetTreeNodeType::client, clientId, [&] {
            const std::optional<QString> resolved = clientName ? clientName(asset) : std::nullopt;
            const std::optional<QJsonObject> entry = mapMetadataEntry(clients, clientId);
            // Names are tried in this order: the caller's resolver, the asset's own member, the
            // metadata document, the client choices. An id without a name in any of them shows as
            // "Client #" and the id.
            QString label
                = firstText({resolved ? QJsonValue(*resolved) : QJsonValue(),
                             asset.memberValue(LiveMapAssetMembers::clientName),
                             entry ? entry->value(QLatin1StringView("name")) : QJsonValue(),
                             clientId ? QJsonValue(choiceNames.value(*clientId)) : QJsonValue()});
            if (label.isEmpty())
                label = clientId ? QStringLiteral("Client #") + *clientId
                                 : QStringLiteral("No client");
            return label;
        });
        // The client key is part of the customer key, so one customer id seen under two clients
        // makes two separate branches.
        const QString customerKey = clientKey + QStringLiteral("/customer:") + idPart(customerId);
        Branch &customerBranch
            = childOf(client, customerKey, MapFleetTreeNodeType::customer, customerId, [&] {
                  QString label = firstText(
                      {mapFleetAssetOwnMembers(asset).customerName,
                       customer ? customer->value(QLatin1StringView("name")) : QJsonValue()});
                  if (label.isEmpty())
                      label = customerId ? QStringLiteral("Customer #") + *customerId
                                         : QStringLiteral("No customer");
                  return label;
              });
        const QString siteKey = customerKey + QStringLiteral("/site:") + idPart(siteId);
        Branch &siteBranch
            = childOf(customerBranch, siteKey, MapFleetTreeNodeType::site, siteId, [&] {
                  QString label
                      = firstText({asset.memberValue(LiveMapAssetMembers::siteName),
                                   site ? site->value(QLatin1StringView("name")) : QJsonValue()});
                  if (label.isEmpty())
                      label
                          = siteId ? QStringLiteral("Site #") + *siteId : QStringLiteral("No site");
                  return label;
              });
        siteBranch.assets.append(asset);
    }
    for (const LiveMapClient &choice : clientChoices) {
        if (!isMapPlatformId(choice.id))
            continue;
        const QString key = QStringLiteral("client:") + choice.id;
        // Skips clients that already hold assets, and also a choice listed twice.
        if (root.children.contains(key))
            continue;
        Branch &client = childOf(root, key, MapFleetTreeNodeType::client, choice.id,
                                 [&] { return choiceNames.value(choice.id); });
        // An empty client counts as loaded only if it is the selected one. With 5 selected and
        // choices 5 and 8 both without assets, 5 is known to be empty while 8 is marked as not
        // loaded. Without a selection, no client added here is loaded.
        client.isLoaded = selected == choice.id;
    }
    const std::shared_ptr<const MapFleetTreeNode> top = toNode(root, m_index);
    // The root merely gathers the clients and is not part of the tree shown, so its entry is taken
    // out again after the conversion has indexed it.
    m_index.remove(root.key);
    m_roots = top->children;
}

const MapFleetTreeNode *MapFleetTree::nodeForKey(const QString &key) const
{
    const auto found = m_index.constFind(key);
    // The pointer is borrowed: the index's shared pointer keeps the node alive, and an unknown key
    // gives null.
    return found == m_index.constEnd() ? nullptr : found->get();
}
