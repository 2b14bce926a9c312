#pragma once

#include "app/history/records/asset_history.h"

#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The kinds of record the history screen can narrow its route, markers and
// lists to; every list of them keeps this order.
enum class HistoryEventFilter : std::uint8_t { ignition, stops, speeding, noGps };

inline constexpr std::array<HistoryEventFilter, 4> historyEventFilters
    = {HistoryEventFilter::ignition, HistoryEventFilter::stops, HistoryEventFilter::speeding,
       HistoryEventFilter::noGps};

// The pictures a filter's chip shows; how each is drawn is the chip's.
enum class HistoryEventIcon { ignitionKey, stopSign, speedometer, gpsOff };

// "ignition", "stops", "speeding", "noGps": the value's name in keys.
QString historyEventFilterName(HistoryEventFilter filter);
QString historyEventFilterLabel(HistoryEventFilter filter);
HistoryEventIcon historyEventFilterIcon(HistoryEventFilter filter);
QRgb historyEventFilterColour(HistoryEventFilter filter);

// A set of filters, as small as a byte; `values()` lists them in filter
// order.
class HistoryEventFilters
{
public:
    constexpr HistoryEventFilters() = default;
    constexpr HistoryEventFilters(std::initializer_list<HistoryEventFilter> filters)
    {
        for (const HistoryEventFilter filter : filters)
            insert(filter);
    }

    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr bool contains(HistoryEventFilter filter) const { return (m_bits & bit(filter)) != 0; }
    constexpr bool intersects(HistoryEventFilters other) const
    {
        return (m_bits & other.m_bits) != 0;
    }
    constexpr void insert(HistoryEventFilter filter) { m_bits |= bit(filter); }
    constexpr void remove(HistoryEventFilter filter)
    {
        m_bits &= static_cast<std::uint8_t>(~bit(filter));
    }
    // This set with `filter` added when it was missing, removed when present.
    constexpr HistoryEventFilters toggled(HistoryEventFilter filter) const
    {
        HistoryEventFilters result = *this;
        result.m_bits ^= bit(filter);
        return result;
    }
    // The names of the filters in the set, in filter order, joined by ",".
    QString key() const;

    // The set's filters in filter order.
    std::vector<HistoryEventFilter> values() const;
    friend bool operator==(HistoryEventFilters, HistoryEventFilters) = default;

private:
    static constexpr std::uint8_t bit(HistoryEventFilter filter)
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(filter));
    }

    std::uint8_t m_bits = 0;
};

// Whether a record's position came from a GPS fix: it has a position and its
// "fix_status" is none of 0, 1 and 5 (text or number).
bool historyRecordHasGpsFix(const AssetHistoryRecord &record);

// An ignition change: reason "1" (on) or "3" (off), or an ignition flag
// other than that of the record before it (positioned or not).
bool historyRecordIsIgnitionEvent(const AssetHistoryRecord &record,
                                  const AssetHistoryRecord *previous);

// The filters each record of one history falls under, classified once when
// the history arrives; counts and membership are then look-ups. The index
// knows records by identity and keeps its history.
class HistoryEventIndex
{
public:
    explicit HistoryEventIndex(AssetHistory history);

    // Records with `filter`; 0 when none.
    int count(HistoryEventFilter filter) const
    {
        return m_counts[static_cast<std::size_t>(filter)];
    }
    // Every record when `filters` is empty; otherwise records of this
    // history with at least one of them. False for a record of another
    // history.
    bool matches(const AssetHistoryRecord &record, HistoryEventFilters filters) const;
    // The record's filters; empty for a record of another history.
    HistoryEventFilters filtersOf(const AssetHistoryRecord &record) const;

private:
    AssetHistory m_history;
    std::vector<HistoryEventFilters> m_filters;
    std::array<int, historyEventFilters.size()> m_counts {};
};
