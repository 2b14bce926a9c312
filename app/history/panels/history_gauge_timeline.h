#pragma once

#include "app/gauges/model/live_gauge_state.h"
#include "app/history/records/asset_history.h"

#include <QJsonValue>

#include <optional>
#include <vector>

// The live gauges' state built from the readings of a history known at
// `moment`: every location record whose record and device times are both
// not after it, and every CAN record not after it, merged by device or
// record time (location records first at equal times).
LiveGaugeState historyGaugeStateAt(const AssetHistory &history, HistoryInstant moment,
                                   const QJsonObject &asset);

// The gauges of a replay: while the moment moves forward, the readings that
// came into force since are merged into the one state; a move back builds
// it again, so a replay costs what its records cost.
class HistoryGaugeTimeline
{
public:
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

    AssetHistory m_history;
    QJsonObject m_asset;
    std::vector<Entry> m_entries;
    std::optional<LiveGaugeState> m_state;
    std::optional<HistoryInstant> m_moment;
    std::size_t m_merged = 0;
};
