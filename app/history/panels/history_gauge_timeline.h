#pragma once

#include "app/gauges/model/live_gauge_state.h"
#include "app/history/records/asset_history.h"

#include <QJsonObject>

#include <optional>
#include <vector>

// The gauges of a replay over one history: the state built from the
// readings in force at a moment (every location record whose record and
// device times are both not after it, and every CAN record not after it),
// merged in the order they came into force (location records first at
// equal times). The merged state is kept at every kCheckpointEvery
// readings, in one pass over the whole history when the timeline is made:
// make it off the UI thread. A moment then costs at most that many merges
// from the checkpoint before it, whichever way the replay moves.
class HistoryGaugeTimeline
{
public:
    static constexpr std::size_t kCheckpointEvery = 512;

    HistoryGaugeTimeline(AssetHistory history, QJsonObject asset);

    const AssetHistory &history() const { return m_history; }
    const QJsonObject &asset() const { return m_asset; }
    const LiveGaugeState &stateAt(HistoryInstant moment);
    // How many readings the state holds.
    std::size_t merged() const { return m_merged; }

private:
    struct Entry
    {
        // When the reading comes into force.
        HistoryInstant inForce;
        HistoryInstant sortTime;
        std::size_t index;
    };

    void merge(LiveGaugeState &state, const Entry &entry) const;

    AssetHistory m_history;
    QJsonObject m_asset;
    std::vector<Entry> m_entries;
    // The state with the first i * kCheckpointEvery readings merged.
    std::vector<LiveGaugeState> m_checkpoints;
    std::optional<LiveGaugeState> m_state;
    std::size_t m_merged = 0;
};
