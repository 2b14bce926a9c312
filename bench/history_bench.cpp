// Reading an asset's history: a week of reports every 3 s, read, checked and
// turned into trips, summary trips, stops and refuels, against simdjson
// walking the same bytes. Other files of this program add the derivations
// and the replay over the same reply (history_fixture.h).
#include "app/history/records/asset_history.h"
#include "app/history/records/history_refuel_index.h"
#include "history_fixture.h"
#include "simdjson_walk.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QApplication>

#include <optional>

namespace {

namespace od = simdjson::ondemand;

void BM_SimdjsonWalkHistory(benchmark::State &state)
{
    const QByteArray &body = historyWeekReply();
    od::parser parser;
    for (auto _ : state) {
        od::document document;
        od::value top;
        if (parser.iterate(body.constData(), std::size_t(body.size()), std::size_t(body.capacity()))
                .get(document)
            || document.get_value().get(top) || simdjsonWalk(top)) {
            state.SkipWithError("simdjson refused the reply");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_SimdjsonWalkHistory)->Unit(benchmark::kMillisecond);

// What the history screen does with a reply before it shows anything of
// the history's own.
void BM_ReadHistory(benchmark::State &state)
{
    const QByteArray &body = historyWeekReply();
    std::size_t records = 0;
    for (auto _ : state) {
        std::optional<AssetHistory> history = AssetHistory::fromJson(body);
        std::optional<HistoryRefuelIndex> refuels(std::in_place, *history);
        records = history->records().size();
        benchmark::DoNotOptimize(refuels->events().data());
        // Freeing the reply's records is not part of reading it.
        state.PauseTiming();
        refuels.reset();
        history.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_ReadHistory)->Unit(benchmark::kMillisecond);

const HistoryBenchRatios kRatios({
    {"BM_ReadHistory", std::string("BM_SimdjsonWalkHistory"), "goal: at most 2x"},
});

} // namespace

int main(int argc, char **argv)
{
    // The replay's screen and map paint offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    runBenchmarksWithRatios(&argc, argv, historyBenchRatios());
    return 0;
}
