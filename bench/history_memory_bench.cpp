// What a week of 200,000 records costs in memory once read: the records
// with their properties read once, at read, into the history's table,
// against each record's properties parsed on first use and kept as Qt's
// objects, the other way to read them only once. Bytes the allocator holds
// after the read less before it; the reply's bytes are the caller's, shared
// by the history, and the reader's buffers are made by a read before.
#include "app/history/records/asset_history.h"
#include "history_fixture.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <malloc.h>

#include <optional>
#include <vector>

namespace {

double allocatedMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1 << 20);
}

// The reader keeps its buffers for the next reply, sized for this one.
void warmReader()
{
    static const bool warm = [] {
        const AssetHistory history = AssetHistory::fromJson(historyWeekReply());
        return !history.records().empty();
    }();
    benchmark::DoNotOptimize(warm);
}

void BM_WeekReadWithItsPropertiesTable(benchmark::State &state)
{
    const QByteArray &reply = historyWeekReply();
    warmReader();
    double held = 0;
    std::size_t records = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = allocatedMiB();
        std::optional<AssetHistory> history(AssetHistory::fromJson(reply));
        held = allocatedMiB() - before;
        records = history->records().size();
        state.PauseTiming();
        history.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
    state.counters["history_MiB"] = held;
}
BENCHMARK(BM_WeekReadWithItsPropertiesTable)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same week, each record's properties parsed once when first used
// (here all of them, as opening the usage graph or the data list does) and
// kept beside the record.
void BM_WeekReadWithPropertiesKeptOnFirstUse(benchmark::State &state)
{
    const QByteArray &reply = historyWeekReply();
    warmReader();
    double held = 0;
    double kept = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = allocatedMiB();
        std::optional<AssetHistory> history(AssetHistory::fromJson(reply));
        const double read = allocatedMiB();
        std::vector<QJsonObject> parsed;
        parsed.reserve(history->records().size());
        for (const AssetHistoryRecord &record : history->records())
            parsed.push_back(record.properties());
        held = allocatedMiB() - before;
        kept = allocatedMiB() - read;
        state.PauseTiming();
        parsed.clear();
        history.reset();
        state.ResumeTiming();
    }
    state.counters["history_MiB"] = held;
    state.counters["kept_objects_MiB"] = kept;
}
BENCHMARK(BM_WeekReadWithPropertiesKeptOnFirstUse)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
