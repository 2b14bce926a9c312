#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_status.h"

#include <QDateTime>

#include <cstdint>
#include <initializer_list>

// A set of statuses, one bit each: filtering a whole fleet by status asks
// it once per asset.
class LiveMapStatusSet
{
public:
    LiveMapStatusSet() = default;
    LiveMapStatusSet(std::initializer_list<LiveMapStatus> statuses);

    bool isEmpty() const { return m_bits == 0; }
    bool contains(LiveMapStatus status) const { return m_bits & bit(status); }
    bool intersects(const LiveMapStatusSet &other) const { return m_bits & other.m_bits; }
    void insert(LiveMapStatus status) { m_bits |= bit(status); }
    void remove(LiveMapStatus status) { m_bits &= ~bit(status); }

    friend bool operator==(const LiveMapStatusSet &, const LiveMapStatusSet &) = default;

private:
    static std::uint32_t bit(LiveMapStatus status) { return std::uint32_t(1) << int(status); }

    std::uint32_t m_bits = 0;
};

// The statuses an asset counts under when the fleet is filtered by status:
// its effective status at `now`, plus a pre-start started on the local
// calendar day of `now` (standing or in use), a failed last pre-start, and
// an overdue or due service.
LiveMapStatusSet mapAssetStatuses(const LiveMapAsset &asset,
                                  const QDateTime &now = QDateTime::currentDateTimeUtc());

// True when nothing is selected, or when the asset counts under a selected
// status.
bool mapAssetMatchesStatuses(const LiveMapAsset &asset, const LiveMapStatusSet &selected,
                             const QDateTime &now = QDateTime::currentDateTimeUtc());
