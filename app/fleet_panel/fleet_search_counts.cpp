/*
 * Keeps one set of asset counts and rebuilds it only when the inputs differ from those it was
 * built from. The key and the counts are set and dropped together, so a key never stands for
 * counts that are gone. counts() returns a pointer into the cache, to be used before the next call
 * that rebuilds or drops it. The static helpers touch no cached state.
 */
#include "app/fleet_panel/fleet_search_counts.h"

const MapFleetSearchAssetCounts *FleetSearchCounts::counts(const FleetSearchCountsInputs &inputs,
                                                           const QList<LiveMapAsset> &assets)
{
    if (inputs.unavailable) {
        invalidate();
        return nullptr;
    }
    if (m_counts && m_key == inputs)
        return &*m_counts;
    const std::optional<QString> scoped
        = inputs.allClients ? std::nullopt : inputs.selectedClientId;
    m_counts.emplace(assets, inputs.allClients, knownClientIds(inputs), inputs.metadata,
                     inputs.toolsLoading, scoped);
    m_key = inputs;
    ++m_builds;
    return &*m_counts;
}

void FleetSearchCounts::invalidate()
{
    m_counts.reset();
    m_key.reset();
}

QStringList FleetSearchCounts::knownClientIds(const FleetSearchCountsInputs &inputs)
{
    if (inputs.selectedClientId)
        return {*inputs.selectedClientId};
    QStringList ids;
    // With bootstrap id A, no choice and tools clients A and B, the result is A, B: A is not
    // repeated.
    if (!inputs.canChooseClient && inputs.bootstrapClientIds.size() == 1)
        ids.append(inputs.bootstrapClientIds.first());
    for (const QString &id : inputs.toolsClients.keys()) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QList<MapFleetLocalEntity> FleetSearchCounts::localEntities(const FleetSearchCountsInputs &inputs,
                                                            const QString &searchText)
{
    if (inputs.unavailable)
        return {};
    const std::optional<QString> scoped
        = inputs.allClients ? std::nullopt : inputs.selectedClientId;
    return MapFleetSearchFilter::matchingHierarchy(inputs.metadata, searchText, scoped);
}
