#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the fleet table and the fleet search read of an asset's JSON on
// every sort and keystroke, read once per record: Qt's JSON objects find a
// member by walking them, which thousands of assets cannot afford.
struct MapFleetAssetFacts
{
    // Platform ids of "site_id", "customer_id", "client_id"; none when the
    // member is no id.
    std::optional<QString> siteId;
    std::optional<QString> customerId;
    std::optional<QString> clientId;
    // "categories" (ids or objects with "id") as ids, each once.
    QStringList categoryIds;
    // The same ids as numbers (0 for none), for tallies that run on every
    // keystroke; the asset's own id too, when it is a platform id.
    int siteNo = 0;
    int customerNo = 0;
    int clientNo = 0;
    QList<int> categoryNos;
    int assetNo = 0;

    // The table's own texts of the asset.
    QString clientName;
    // "category_name", else the names or "#" ids of "categories".
    QString categoryText;
    std::optional<QString> address;
    // "ignition_input_status" and "movement_trip_status" as flags.
    std::optional<bool> ignition;
    std::optional<bool> movement;
};

const MapFleetAssetFacts &mapFleetAssetFacts(const LiveMapAsset &asset);
