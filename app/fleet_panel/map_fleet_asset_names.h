#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QJsonValue>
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
    // What the list's row lines take from them, trimmed: a name line under
    // the reference (a name that is not the reference), and the asset's own
    // client and site names. The list sizes each row the stream changes by
    // them.
    bool nameLine = false;
    bool ownClientName = false;
    bool ownSiteName = false;
};

const MapFleetAssetNames &mapFleetAssetNames(const LiveMapAsset &asset);
// Whether both records hold the same values of the members the names are
// read from, told without reading the names: the list compares every record
// a refresh replaces with the one before, and names read to compare them
// stayed with a whole fleet's records. False may still be the same names.
bool mapFleetAssetNamesReadAlike(const LiveMapAsset &a, const LiveMapAsset &b);
// The same names read afresh and held nowhere: the list sizes every row of
// the fleet by them, and holding them for the rows that never show kept
// some 200 bytes per asset.
MapFleetAssetNames readMapFleetAssetNames(const LiveMapAsset &asset);

// The members of an asset that the fleet's scope and tree read beside the
// record's own, as its JSON holds them, read once per record: each read on
// its own scans the asset's text, and building the JSON instead kept
// 5.6 KB per asset.
struct MapFleetAssetOwnMembers
{
    QJsonValue customerId;
    QJsonValue customerName;
    QJsonValue categoryName;
    QJsonValue categories;
};

const MapFleetAssetOwnMembers &mapFleetAssetOwnMembers(const LiveMapAsset &asset);
