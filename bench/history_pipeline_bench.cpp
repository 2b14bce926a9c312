#include "app/history/records/asset_history.h"
#include "app/history/records/history_refuel_index.h"
#include "app/history/replay/history_events.h"
#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_replay_activity.h"
#include "history_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const HistoryBenchRatios
    kRatios({{"BM_HistoryPipeline", std::string("BM_SimdjsonWalkHistory"), "goal: at most 3x"}});

// What the history screen makes of a week's reply before it shows it: the
// records read and checked, their trips, summary trips and stops, the event
// index, the refuel index and the replay bands.
void BM_HistoryPipeline(benchmark::State &state)
{
    const QByteArray &reply = historyWeekReply();
    std::size_t records = 0;
    for (auto _ : state) {
        const AssetHistory history = AssetHistory::fromJson(reply);
        const HistoryEventIndex events(history);
        const HistoryRefuelIndex refuels(history);
        const HistoryReplayTimeline timeline = HistoryReplayTimeline::fromHistory(history);
        benchmark::DoNotOptimize(events.count(HistoryEventFilter::stops));
        benchmark::DoNotOptimize(refuels.events().size());
        benchmark::DoNotOptimize(timeline.bands().size());
        records = history.records().size();
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_HistoryPipeline)->Unit(benchmark::kMillisecond);

// One replay step over the week: two binary searches, whatever the
// history's size.
void BM_HistoryReplayAdvance(benchmark::State &state)
{
    HistoryReplayController replay(AssetHistory::fromJson(historyWeekReply()));
    replay.setSpeed(300);
    replay.setLoop(true);
    replay.play();
    replay.advance(std::chrono::milliseconds(100));
    for (auto _ : state) {
        replay.advance(std::chrono::milliseconds(100));
        benchmark::DoNotOptimize(replay.position());
    }
}
BENCHMARK(BM_HistoryReplayAdvance)->Unit(benchmark::kMicrosecond);

} // namespace
