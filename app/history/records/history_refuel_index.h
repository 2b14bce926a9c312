#pragma once

#include "app/history/records/asset_history.h"

#include <optional>
#include <vector>

// One refuel found in the CAN fuel readings.
struct HistoryRefuelEvent
{
    // The rise's first reading among the fuel readings (not among all CAN
    // records).
    int readingIndex = 0;
    // The level before refuelling.
    HistoryInstant startTime;
    // The level after refuelling: the time windows and displays use.
    HistoryInstant endTime;
    double litresBefore = 0;
    double litresAfter = 0;
    double litresAdded = 0;
    // The positioned record nearest in time to endTime; it belongs to the
    // index's history.
    const AssetHistoryRecord *nearestRecord = nullptr;
};

// The refuels of one history, found once from its CAN fuel levels.
class HistoryRefuelIndex
{
public:
    explicit HistoryRefuelIndex(AssetHistory history);

    // In time order.
    const std::vector<HistoryRefuelEvent> &events() const { return m_events; }
    // A whole multiple of 10 litres, when the readings tell.
    std::optional<double> tankCapacityLitres() const { return m_tankCapacityLitres; }
    // The events whose endTime lies in `window` (both ends included); none
    // for a window whose end is not after its start.
    std::vector<HistoryRefuelEvent> inWindow(const AssetHistoryWindow &window) const;

private:
    AssetHistory m_history;
    std::vector<HistoryRefuelEvent> m_events;
    std::optional<double> m_tankCapacityLitres;
};
