#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_bootstrap.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

enum class MapFleetTreeNodeType { client, customer, site };

// One branch of the fleet tree. Keys name one node in the whole tree:
// "client:12", "client:12/customer:none", "client:12/customer:none/site:7".
struct MapFleetTreeNode
{
    QString key;
    QString label;
    MapFleetTreeNodeType type = MapFleetTreeNodeType::client;
    // None for a "none" group.
    std::optional<QString> id;
    // False only for a client branch that exists because the user may choose
    // that client, whose fleet is not loaded.
    bool isLoaded = true;
    // Sorted by label (case-insensitive), then key.
    QList<std::shared_ptr<const MapFleetTreeNode>> children;
    // Only sites have assets, in arrival order.
    QList<LiveMapAsset> assets;
    // The node's own assets, then its children's, in child order.
    QStringList assetIds;
};

// The fleet as clients, their customers and their sites, built from the
// assets, the user's client choices and the all-other-data document
// ("clients", "customers" and "sites").
class MapFleetTree
{
public:
    MapFleetTree(const QList<LiveMapAsset> &assets, const QList<LiveMapClient> &clientChoices,
                 std::function<std::optional<QString>(const LiveMapAsset &)> clientName,
                 const std::optional<QJsonObject> &document,
                 const std::optional<QString> &selectedClientId);

    const QList<std::shared_ptr<const MapFleetTreeNode>> &roots() const { return m_roots; }
    const MapFleetTreeNode *nodeForKey(const QString &key) const;

private:
    QList<std::shared_ptr<const MapFleetTreeNode>> m_roots;
    QHash<QString, std::shared_ptr<const MapFleetTreeNode>> m_index;
};
