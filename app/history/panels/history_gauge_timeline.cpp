#include "app/history/panels/history_gauge_timeline.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void mergeReading(LiveGaugeState &state, const AssetHistory &history, const QJsonObject &asset,
                  std::size_t index)
{
    const std::size_t locations = history.records().size();
    if (index >= locations) {
        state.mergeCanPayload(history.canRecords()[index - locations].asGaugePayload());
        return;
    }
    state.mergeAsset(QJsonObject {{u"analogue_inputs"_s, asset.value("analogue_inputs"_L1)},
                                  {u"location"_s, history.records()[index].properties()}});
}

} // namespace

LiveGaugeState historyGaugeStateAt(const AssetHistory &history, HistoryInstant moment,
                                   const QJsonObject &asset)
{
    struct Entry
    {
        HistoryInstant sortTime;
        std::size_t index;
    };
    std::vector<Entry> entries;
    const std::vector<AssetHistoryRecord> &records = history.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const HistoryInstant device = records[i].deviceTime();
        if (records[i].time() <= moment && device <= moment)
            entries.push_back({device, i});
    }
    const std::vector<AssetHistoryCanRecord> &can = history.canRecords();
    for (std::size_t i = 0; i < can.size(); ++i) {
        if (can[i].time() <= moment)
            entries.push_back({can[i].time(), records.size() + i});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.sortTime != b.sortTime ? a.sortTime < b.sortTime : a.index < b.index;
    });
    LiveGaugeState state;
    for (const Entry &entry : entries)
        mergeReading(state, history, asset, entry.index);
    return state;
}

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
    for (std::size_t i = 0; i < can.size(); ++i)
        m_entries.push_back({can[i].time(), can[i].time(), records.size() + i});
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        if (a.inForce != b.inForce)
            return a.inForce < b.inForce;
        return a.sortTime != b.sortTime ? a.sortTime < b.sortTime : a.index < b.index;
    });
}

const LiveGaugeState &HistoryGaugeTimeline::stateAt(HistoryInstant moment)
{
    const auto inForce = std::size_t(
        std::upper_bound(m_entries.begin(), m_entries.end(), moment,
                         [](HistoryInstant at, const Entry &entry) { return at < entry.inForce; })
        - m_entries.begin());
    if (!m_state || !m_moment || moment < *m_moment) {
        m_state = historyGaugeStateAt(m_history, moment, m_asset);
        m_merged = inForce;
    }
    m_moment = moment;
    for (; m_merged < inForce; ++m_merged)
        mergeReading(*m_state, m_history, m_asset, m_entries[m_merged].index);
    return *m_state;
}
