#pragma once

#include "app/fleet_panel/map_fleet_header_filters.h"
#include "app/platform_data/live_map_asset.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <cstdint>
#include <utility>
#include <vector>

// The quick status chips' counts over the status context (the fleet after
// every filter but the status one), kept from one refresh to the next. A
// second of the stream brings newer records of some thousands of assets:
// only they, and the records whose statuses aged since (gone stale), are
// counted again; the whole context only when it changed otherwise, when the
// local day turned (pre-starts count on their day) or the clock went back.
class FleetStatusCounts
{
public:
    // Counts `context` afresh at `now`.
    void recount(const QList<LiveMapAsset> &context, const QDateTime &now);
    // `context` holds the assets last counted in the same places, with
    // newer records at `replaced`.
    void update(const QList<LiveMapAsset> &context, const QList<qsizetype> &replaced,
                const QDateTime &now);
    // Forgets the counts: the next update counts afresh.
    void invalidate();
    bool current() const { return m_current; }

    // The chips the counts give with `statusFilters` in force.
    QList<MapQuickStatusChip> chips(const QList<LiveMapStatus> &statusFilters) const;

private:
    // When the statuses of `asset`, worked out at `now`, change next with
    // no newer record: when it goes stale, or never.
    static qint64 agesAt(const LiveMapAsset &asset, qint64 now);
    void count(qsizetype place, const LiveMapAsset &asset, const QDateTime &now);
    // Puts the place's next ageing on the heap.
    void watch(qsizetype place);
    void rebuildAgeing();

    bool m_current = false;
    QDateTime m_countedAt;
    QDate m_day;
    QList<int> m_counts;
    // Per place of the context: the groups its asset counts in, and when
    // that may change.
    std::vector<unsigned> m_groups;
    std::vector<qint64> m_agesAt;
    // A min-heap of (agesAt, place); entries whose place has aged or been
    // counted again since are skipped.
    std::vector<std::pair<qint64, qsizetype>> m_ageing;
};
