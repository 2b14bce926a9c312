/*
 * Keeps a running count per quick group by applying, for one place at a time, the difference
 * between the group bits stored for it and its new ones. update() first counts the replaced
 * places, then those whose time on the m_ageing heap has come. m_groups and m_agesAt run parallel
 * to the context, so a place must mean the same asset from one call to the next.
 */
#include "app/fleet_panel/fleet_status_counts.h"

#include "app/platform_data/map_asset_status_filter.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::max();

using AgeingEntry = std::pair<qint64, qsizetype>;

// The soonest first.
constexpr std::greater<AgeingEntry> kLater;

} // namespace

void FleetStatusCounts::recount(const QList<LiveMapAsset> &context, const QDateTime &now)
{
    // count() works by difference, so the totals and the stored bits have to start from zero
    // together.
    m_counts = QList<int>(MapFleetHeaderFilters::quickGroups().size(), 0);
    m_groups.assign(std::size_t(context.size()), 0);
    m_agesAt.assign(std::size_t(context.size()), kNever);
    m_ageing.clear();
    for (qsizetype place = 0; place < context.size(); ++place)
        count(place, context.at(place), now);
    rebuildAgeing();
    m_countedAt = now;
    m_day = now.toLocalTime().date();
    m_current = true;
}

void FleetStatusCounts::update(const QList<LiveMapAsset> &context, const QList<qsizetype> &replaced,
                               const QDateTime &now)
{
    // A clock that went back could make a stale record fresh again, and a stale record has no heap
    // entry that would bring it up for counting.
    if (!m_current || std::size_t(context.size()) != m_groups.size() || now < m_countedAt
        || now.toLocalTime().date() != m_day) {
        recount(context, now);
        return;
    }
    for (qsizetype place : replaced) {
        count(place, context.at(place), now);
        watch(place);
    }
    const qint64 at = now.toMSecsSinceEpoch();
    while (!m_ageing.empty() && m_ageing.front().first <= at) {
        std::pop_heap(m_ageing.begin(), m_ageing.end(), kLater);
        const auto [due, place] = m_ageing.back();
        m_ageing.pop_back();
        // A place due at 1000 whose newer record is due at 5000 has two entries: the first no
        // longer matches m_agesAt and is dropped, the second counts.
        if (m_agesAt[std::size_t(place)] != due)
            continue;
        count(place, context.at(place), now);
        watch(place);
    }
    // Each newer record leaves its old entry behind.
    if (m_ageing.size() > 2 * m_groups.size() + 64)
        rebuildAgeing();
    m_countedAt = now;
}

void FleetStatusCounts::invalidate()
{
    m_current = false;
    m_groups.clear();
    m_agesAt.clear();
    m_ageing.clear();
}

QList<MapQuickStatusChip> FleetStatusCounts::chips(const QList<LiveMapStatus> &statusFilters) const
{
    return MapFleetHeaderFilters::quickChips(m_counts, statusFilters);
}

qint64 FleetStatusCounts::agesAt(const LiveMapAsset &asset, qint64 now)
{
    // A record is stale from its update time plus the fallback age on, and
    // stays so; one without a (valid) time never is.
    const std::optional<QDateTime> &updated = asset.lastUpdated();
    if (!updated || !updated->isValid())
        return kNever;
    const qint64 stale = updated->toMSecsSinceEpoch()
        + std::chrono::milliseconds(LiveMapAsset::kStatusFallbackAge).count();
    // A record due exactly now gets kNever; otherwise update(), which pops entries due up to now,
    // would push it back without end.
    return stale > now ? stale : kNever;
}

void FleetStatusCounts::count(qsizetype place, const LiveMapAsset &asset, const QDateTime &now)
{
    const std::size_t at = std::size_t(place);
    const unsigned groups = MapFleetHeaderFilters::quickGroupsOf(mapAssetStatuses(asset, now));
    for (qsizetype group = 0; group < m_counts.size(); ++group) {
        const unsigned bit = 1u << group;
        // Going from bits 011 to 110 takes one from group 0, leaves group 1 alone and adds one to
        // group 2.
        m_counts[group] += int(bool(groups & bit)) - int(bool(m_groups[at] & bit));
    }
    m_groups[at] = groups;
    m_agesAt[at] = agesAt(asset, now.toMSecsSinceEpoch());
}

void FleetStatusCounts::watch(qsizetype place)
{
    const qint64 ages = m_agesAt[std::size_t(place)];
    if (ages == kNever)
        return;
    m_ageing.emplace_back(ages, place);
    std::push_heap(m_ageing.begin(), m_ageing.end(), kLater);
}

void FleetStatusCounts::rebuildAgeing()
{
    m_ageing.clear();
    for (std::size_t at = 0; at < m_agesAt.size(); ++at) {
        if (m_agesAt[at] != kNever)
            m_ageing.emplace_back(m_agesAt[at], qsizetype(at));
    }
    std::make_heap(m_ageing.begin(), m_ageing.end(), kLater);
}
