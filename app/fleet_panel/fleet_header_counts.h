#pragma once

#include "app/fleet_panel/fleet_candidate_cache.h"
#include "app/fleet_panel/fleet_status_counts.h"
#include "app/fleet_panel/map_fleet_scope.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What the fleet header counts over the panel's fleet at each refresh: the
// quick status chips over the status context, the visible ids the selection
// bar finds hidden assets with, and the category filter's title. A refresh
// that only took newer records of the same assets (the candidate cache says
// which) counts only those; anything else counts afresh.
class FleetHeaderCounts
{
public:
    // After the panel's refresh: `visible` are its candidates inside the tree
    // scope, `change` what changed of them. The chips are counted only while
    // `chipsShown`.
    void refreshed(const MapFleetScope &scope, const MapFleetFilters &filters,
                   const MapTreeScope &tree, const QList<LiveMapAsset> &visible,
                   const FleetCandidateChange &change, const QDateTime &now, bool chipsShown);

    // Whether the last refresh counted the chips.
    bool chipsCounted() const { return m_statuses.current(); }
    // The chips with `statusFilters` in force; none unless they were counted.
    QList<MapQuickStatusChip> quickChips(const QList<LiveMapStatus> &statusFilters) const;
    // The ids of `visible` as last refreshed.
    const QSet<QString> &visibleIds(const QList<LiveMapAsset> &visible) const;
    // The title the list heads the category group `groupKey` with, among
    // `candidates` as last refreshed under `metadata`; none without such a
    // group.
    std::optional<QString> groupTitle(const QString &groupKey,
                                      const QList<LiveMapAsset> &candidates,
                                      const QJsonObject &metadata) const;

private:
    FleetStatusCounts m_statuses;
    // The counts are of the visible assets (no status filter), whose places
    // the next stream refresh keeps.
    bool m_countedVisible = false;
    mutable std::optional<QSet<QString>> m_visibleIds;
    struct GroupTitle
    {
        QString groupKey;
        std::optional<QString> title;
    };
    mutable std::optional<GroupTitle> m_groupTitle;
};
