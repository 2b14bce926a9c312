#pragma once

#include "app/live_map/live_map_asset.h"

#include <QString>

#include <optional>

// The names the fleet list shows of an asset and orders it by, read once
// per record: the stream's reports set none of them, and reading them from
// the record makes a string of each, for thousands of rows a second.
struct MapFleetAssetNames
{
    // As LiveMapAsset::reference(), name(), siteName() and clientName().
    QString reference;
    QString name;
    std::optional<QString> siteName;
    QString clientName;
    // "site_id" and "client_id" as platform ids (mapPlatformId()).
    std::optional<QString> siteId;
    std::optional<QString> clientId;
};

const MapFleetAssetNames &mapFleetAssetNames(const LiveMapAsset &asset);
