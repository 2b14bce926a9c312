#include "app/fleet_panel/map_fleet_asset_names.h"

#include "app/platform_data/map_platform_id.h"

namespace {

const QLatin1StringView kSources[] {
    QLatin1StringView("reference"),   QLatin1StringView("asset_reference"),
    QLatin1StringView("name"),        QLatin1StringView("asset_name"),
    QLatin1StringView("site_name"),   QLatin1StringView("site_id"),
    QLatin1StringView("client_name"), QLatin1StringView("client_id"),
};

MapFleetAssetNames readNames(const LiveMapAsset &asset)
{
    MapFleetAssetNames names {
        .reference = asset.reference(),
        .name = asset.name(),
        .siteName = asset.siteName(),
        .clientName = asset.clientName(),
        .siteId = mapPlatformId(asset.memberValue(LiveMapAssetMembers::siteId)),
        .clientId = mapPlatformId(asset.memberValue(LiveMapAssetMembers::clientId)),
    };
    const QString reference = names.reference.trimmed();
    const QString name = names.name.trimmed();
    names.nameLine = !reference.isEmpty() && !name.isEmpty() && name != reference;
    names.ownClientName = !names.clientName.trimmed().isEmpty();
    names.ownSiteName = names.siteName && !names.siteName->trimmed().isEmpty();
    return names;
}

} // namespace

const MapFleetAssetNames &mapFleetAssetNames(const LiveMapAsset &asset)
{
    return asset.derived<MapFleetAssetNames>(
        LiveMapAsset::DerivedSlot::fleetAssetNames, [&asset] { return readNames(asset); },
        kSources);
}
