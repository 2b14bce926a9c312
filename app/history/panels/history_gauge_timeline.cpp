/*
 * Merges a history's location and CAN readings into one list ordered by when each comes into
 * force, and replays that list to answer how the gauges stood at a moment. The constructor sorts
 * the readings and saves checkpoints in a single pass. After that, stateAt counts the readings in
 * force and brings one cached state to that count, using the same merge step. Since stateAt
 * changes the cached state, calls on one timeline must not overlap, and the reference it returns
 * shows the next moment after the next call.
 */
#include "app/history/panels/history_gauge_timeline.h"

#include <algorithm>

using namespace Qt::StringLiterals;

HistoryGaugeTimeline::HistoryGaugeTimeline(AssetHistory history, QJsonObject asset)
    : m_history(std::move(history))
    , m_asset(std::move(asset))
{
    const std::vector<AssetHistoryRecord> &records = m_history.records();
    const std::vector<AssetHistoryCanRecord> &can = m_history.canRecords();
    m_entries.reserve(records.size() + can.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const HistoryInstant device = records[i].deviceTime();
        m_entries.push_back({std::max(records[i].time(), device), device, i});
    }
    // CAN indexes continue after the location indexes: with 100 location records, index 103 means
    // CAN record 3, which merge undoes by subtracting.
    for (std::size_t i = 0; i < can.size(); ++i)
        m_entries.push_back({can[i].time(), can[i].time(), records.size() + i});
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        if (a.inForce != b.inForce)
            return a.inForce < b.inForce;
        return a.sortTime != b.sortTime ? a.sortTime < b.sortTime : a.index < b.index;
    });
    LiveGaugeState state;
    m_checkpoints.reserve(m_entries.size() / kCheckpointEvery + 1);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (i % kCheckpointEvery == 0)
            m_checkpoints.push_back(state);
        merge(state, m_entries[i]);
    }
    // The loop saves a state before each multiple of 512, so a total of exactly 0 or 512 still
    // lacks its last checkpoint, which stateAt can ask for.
    if (m_entries.size() % kCheckpointEvery == 0)
        m_checkpoints.push_back(state);
}

void HistoryGaugeTimeline::merge(LiveGaugeState &state, const Entry &entry) const
{
    const std::size_t locations = m_history.records().size();
    if (entry.index >= locations) {
        state.mergeCanPayload(m_history.canRecords()[entry.index - locations].asGaugePayload());
        return;
    }
    state.mergeAsset(QJsonObject {{u"analogue_inputs"_s, m_asset.value("analogue_inputs"_L1)},
                                  {u"location"_s, m_history.records()[entry.index].properties()}});
}

const LiveGaugeState &HistoryGaugeTimeline::stateAt(HistoryInstant moment)
{
    const auto inForce = std::size_t(
        std::upper_bound(m_entries.begin(), m_entries.end(), moment,
                         [](HistoryInstant at, const Entry &entry) { return at < entry.inForce; })
        - m_entries.begin());
    // Back, or further on than the next checkpoint: from the checkpoint
    // before the moment.
    if (!m_state || inForce < m_merged || inForce - m_merged > kCheckpointEvery) {
        const std::size_t checkpoint = inForce / kCheckpointEvery;
        m_state = m_checkpoints[checkpoint];
        m_merged = checkpoint * kCheckpointEvery;
    }
    // With 1300 readings in force and no cached state, this starts from checkpoint 2 (1024 merged)
    // and does 276 merges.
    for (; m_merged < inForce; ++m_merged)
        merge(*m_state, m_entries[m_merged]);
    return *m_state;
}
