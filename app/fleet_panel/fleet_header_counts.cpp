/*
 * Keeps the header's counts between refreshes so that a stream of newer records costs little.
 * refreshed() must run first after each change: it drops or updates what is cached, and the const
 * getters then answer from it. The ids and the group title are filled in when first asked for.
 */
#include "app/fleet_panel/fleet_header_counts.h"

#include "app/platform_data/map_asset_grouping.h"

#include <utility>

void FleetHeaderCounts::refreshed(const MapFleetScope &scope, const MapFleetFilters &filters,
                                  const MapTreeScope &tree, const QList<LiveMapAsset> &visible,
                                  const FleetCandidateChange &change, const QDateTime &now,
                                  bool chipsShown)
{
    // Newer records keep their ids and categories: the ids and the groups
    // stand.
    if (change.full) {
        m_visibleIds.reset();
        m_groupTitle.reset();
    }
    if (!chipsShown) {
        // Marks the counts as not current, so quickChips() returns nothing rather than old
        // numbers.
        m_statuses.invalidate();
        return;
    }
    // An incremental update needs the previous count to be over the visible assets too; after a
    // status filter is lifted, the counts start afresh.
    const bool countedVisible = std::exchange(m_countedVisible, filters.statusFilters.isEmpty());
    if (m_countedVisible) {
        // Without a status filter the context is what the panel shows.
        if (change.full || !countedVisible)
            m_statuses.recount(visible, now);
        else
            m_statuses.update(visible, change.replaced, now);
        return;
    }
    // A status filter narrows `visible`, so the chips are counted over the scope's status context
    // instead. Counting does not depend on order, so none is asked for.
    MapFleetFilters counted = filters;
    counted.ordered = false;
    m_statuses.recount(scope.statusContext(counted, tree), now);
}

QList<MapQuickStatusChip>
FleetHeaderCounts::quickChips(const QList<LiveMapStatus> &statusFilters) const
{
    if (!m_statuses.current())
        return {};
    return m_statuses.chips(statusFilters);
}

const QSet<QString> &FleetHeaderCounts::visibleIds(const QList<LiveMapAsset> &visible) const
{
    // While the cache stands, `visible` is not looked at again.
    if (!m_visibleIds) {
        QSet<QString> ids;
        ids.reserve(visible.size());
        for (const LiveMapAsset &asset : visible)
            ids.insert(asset.id());
        m_visibleIds = std::move(ids);
    }
    return *m_visibleIds;
}

std::optional<QString> FleetHeaderCounts::groupTitle(const QString &groupKey,
                                                     const QList<LiveMapAsset> &candidates,
                                                     const QJsonObject &metadata) const
{
    // One key is remembered, along with a missing title, so a key without a group is not searched
    // for again. Candidates and metadata are not compared: a change in them must arrive as a full
    // refresh.
    if (m_groupTitle && m_groupTitle->groupKey == groupKey)
        return m_groupTitle->title;
    std::optional<QString> title;
    for (const MapAssetGroup &group :
         groupMapAssets(candidates, MapAssetGrouping::category, metadata)) {
        if (group.id == groupKey) {
            title = group.title;
            break;
        }
    }
    m_groupTitle = GroupTitle {groupKey, title};
    return title;
}
