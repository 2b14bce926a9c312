/*
 * Reads an asset's display names and a few further JSON members, and keeps them with the record
 * through derived(), each set under its own slot. readMapFleetAssetNames() does the reading for
 * the kept and the unkept path alike, so both give the same names and flags. Comparing two records
 * goes by member slots and builds no names.
 */
#include "app/fleet_panel/map_fleet_asset_names.h"

#include "app/platform_data/map_platform_id.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// A member newly read for the names belongs both here and in kSourceSlots; left out of the latter,
// mapFleetAssetNamesReadAlike() would miss a change to it.
const QLatin1StringView kSources[] {
    QLatin1StringView("reference"),   QLatin1StringView("asset_reference"),
    QLatin1StringView("name"),        QLatin1StringView("asset_name"),
    QLatin1StringView("site_name"),   QLatin1StringView("site_id"),
    QLatin1StringView("client_name"), QLatin1StringView("client_id"),
};

// The same members as kSources.
constexpr LiveMapAssetMembers::Slot kSourceSlots[] {
    LiveMapAssetMembers::reference,  LiveMapAssetMembers::assetReference,
    LiveMapAssetMembers::name,       LiveMapAssetMembers::assetName,
    LiveMapAssetMembers::siteName,   LiveMapAssetMembers::siteId,
    LiveMapAssetMembers::clientName, LiveMapAssetMembers::clientId,
};

// These have to match the members that mapFleetAssetOwnMembers() reads.
const QLatin1StringView kOwnMemberSources[] {
    QLatin1StringView("customer_id"),
    QLatin1StringView("customer_name"),
    QLatin1StringView("category_name"),
    QLatin1StringView("categories"),
};

// A platform id as a string shared with the other rows of the same site or
// client, instead of two strings of its own for every row.
std::optional<QString> sharedId(const QJsonValue &value)
{
    const std::optional<QString> id = mapPlatformId(value);
    // Ids are at most ten ASCII digits.
    std::array<char, 10> digits {};
    // No id stays none, and one too long for the buffer is returned unshared instead of being
    // written past its end.
    if (!id || id->size() > qsizetype(digits.size()))
        return id;
    std::transform(id->cbegin(), id->cend(), digits.begin(),
                   [](QChar digit) { return char(digit.unicode()); });
    // The buffer has no terminator, so the view carries the length: "4821" fills four of the ten
    // places and only those are passed on.
    return LiveMapAssetMembers::sharedText(
        std::string_view(digits.data(), std::size_t(id->size())));
}

} // namespace

MapFleetAssetNames readMapFleetAssetNames(const LiveMapAsset &asset)
{
    MapFleetAssetNames names {
        .reference = asset.reference(),
        .name = asset.name(),
        .siteName = asset.siteName(),
        .clientName = asset.clientName(),
        .siteId = sharedId(asset.memberValue(LiveMapAssetMembers::siteId)),
        .clientId = sharedId(asset.memberValue(LiveMapAssetMembers::clientId)),
    };
    const QString reference = names.reference.trimmed();
    const QString name = names.name.trimmed();
    // Both sides are trimmed first: reference "TR-12 " with name "TR-12" gives no name line, while
    // name "Van" does. With either one blank there is none. The stored strings themselves stay
    // untrimmed.
    names.nameLine = !reference.isEmpty() && !name.isEmpty() && name != reference;
    names.ownClientName = !names.clientName.trimmed().isEmpty();
    // An absent site name and a blank one both count as having none.
    names.ownSiteName = names.siteName && !names.siteName->trimmed().isEmpty();
    return names;
}

const MapFleetAssetNames &mapFleetAssetNames(const LiveMapAsset &asset)
{
    return asset.derived<MapFleetAssetNames>(
        LiveMapAsset::DerivedSlot::fleetAssetNames,
        [&asset] { return readMapFleetAssetNames(asset); }, kSources);
}

bool mapFleetAssetNamesReadAlike(const LiveMapAsset &a, const LiveMapAsset &b)
{
    return a.sameMembers(kSourceSlots, b);
}

const MapFleetAssetOwnMembers &mapFleetAssetOwnMembers(const LiveMapAsset &asset)
{
    return asset.derived<MapFleetAssetOwnMembers>(
        LiveMapAsset::DerivedSlot::fleetAssetOwnMembers,
        [&asset] {
            // The values stay as QJsonValue, neither trimmed nor turned into platform ids as the
            // names' ids are, so readers have to check their type.
            return MapFleetAssetOwnMembers {
                .customerId = asset.memberOnce(QLatin1String("customer_id")),
                .customerName = asset.memberOnce(QLatin1String("customer_name")),
                .categoryName = asset.memberOnce(QLatin1String("category_name")),
                .categories = asset.memberOnce(QLatin1String("categories")),
            };
        },
        kOwnMemberSources);
}
