/*
 * Decides which assets the fleet panel shows. filter() splits the search text once, then puts each
 * asset through passes() and keeps the given order. An asset must get through every filter that is
 * set, and the search text comes last. The name helpers look ids up in the metadata, and the
 * search matches the names they find along with the asset itself.
 */
#include "app/fleet_panel/fleet_candidates.h"

#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_fleet_asset_facts.h"
#include "app/platform_data/map_platform_id.h"

using namespace Qt::StringLiterals;

namespace {

// Gives an empty string when there is no entry, so that callers can fall back or skip with
// isEmpty().
QString metadataName(const QJsonObject &metadata, QLatin1StringView container,
                     const std::optional<QString> &id)
{
    const std::optional<QJsonObject> entry = mapMetadataEntry(metadata.value(container), id);
    return entry ? mapMetadataName(*entry) : QString();
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// As the fleet panel's filters: the id is made only for a set there is.
bool inSet(const std::optional<QSet<QString>> &set, const LiveMapAsset &asset)
{
    // No set lets every asset through; a set that is empty lets none through.
    return !set || set->contains(asset.id());
}

} // namespace

// Rows ask these of every asset the stream changes: the ids are read from
// the members the record keeps at hand, not from its JSON.
QString FleetCandidates::siteName(const LiveMapAsset &asset, const QJsonObject &metadata)
{
    const QString named = metadataName(
        metadata, "sites"_L1, mapPlatformId(asset.memberValue(LiveMapAssetMembers::siteId)));
    if (!named.isEmpty())
        return named;
    return asset.siteName().value_or(QString()).trimmed();
}

// Only the asset's own name is trimmed; a name from the metadata is returned as found.
QString FleetCandidates::clientName(const LiveMapAsset &asset, const QJsonObject &metadata)
{
    const QString named = metadataName(
        metadata, "clients"_L1, mapPlatformId(asset.memberValue(LiveMapAssetMembers::clientId)));
    return named.isEmpty() ? asset.clientName().trimmed() : named;
}

QStringList FleetCandidates::categoryNames(const LiveMapAsset &asset, const QJsonObject &metadata)
{
    QStringList names;
    for (const QString &id : mapFleetAssetFacts(asset).categoryIds) {
        const QString name = metadataName(metadata, "categories"_L1, id);
        // Ids without a name are dropped, so the result can be shorter than the asset's category
        // ids and its indexes need not match theirs.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool FleetCandidates::passes(const LiveMapAsset &asset, const FleetCandidateFilters &filters,
                             const QStringList &terms, const QDateTime &now)
{
    if (filters.categoryGroup && !mapAssetMatchesCategoryGroup(asset, *filters.categoryGroup))
        return false;
    if (filters.searchFilter
        && !filters.searchFilter->matches(asset, filters.metadata, filters.clientInForce))
        return false;
    if (filters.favourite && !filters.favourite(asset))
        return false;
    // Comparing the whole optional turns away both false and unknown without reading an empty
    // value.
    if (filters.watchlist && filters.watchlist(asset) != std::optional<bool>(true))
        return false;
    if (!inSet(filters.selectedOnly, asset))
        return false;
    if (!filters.skipStatuses && !mapAssetMatchesStatuses(asset, filters.statuses, now))
        return false;
    if (!inSet(filters.clusterAssetIds, asset) || !inSet(filters.bucketAssetIds, asset))
        return false;
    if (!mapPowerFilterMatches(filters.power, asset))
        return false;
    // The name lookups below are spared for assets that failed earlier and when there is nothing
    // to search for.
    if (terms.isEmpty())
        return true;
    const MapFleetAssetFacts &facts = mapFleetAssetFacts(asset);
    return asset.matchesSearchTerms(
        terms, categoryNames(asset, filters.metadata),
        nonEmpty(clientName(asset, filters.metadata)),
        nonEmpty(metadataName(filters.metadata, "customers"_L1, facts.customerId)),
        nonEmpty(siteName(asset, filters.metadata)));
}

QList<LiveMapAsset> FleetCandidates::filter(const QList<LiveMapAsset> &assets,
                                            const FleetCandidateFilters &filters,
                                            const QDateTime &now)
{
    // The terms are the same for all assets, so they are made once here and handed to each
    // passes() call.
    const QStringList terms = LiveMapAsset::searchTerms(filters.searchText);
    QList<LiveMapAsset> kept;
    for (const LiveMapAsset &asset : assets) {
        if (passes(asset, filters, terms, now))
            kept.append(asset);
    }
    return kept;
}
