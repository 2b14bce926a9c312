/*
 * Times how long the event loop goes without a timer tick, stores each result under its subject
 * and prints medians. The measuring loop gets one gap in milliseconds per iteration, hands it to
 * the benchmark library in seconds and adds it to a function-local static store. The table reads
 * that store, so it belongs after the runs.
 */
#include "bench/ui_stall_bench_meter.h"

#include "tests/support/async.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

// In the order the subjects first ran.
std::vector<std::pair<std::string, std::vector<double>>> &gaps()
{
    static std::vector<std::pair<std::string, std::vector<double>>> kept;
    return kept;
}

// An unknown subject gets an empty entry at the end. The reference holds only until another
// subject is added, since growth may move the entries.
std::vector<double> &gapsOf(const std::string &subject)
{
    for (auto &[name, values] : gaps()) {
        if (name == subject)
            return values;
    }
    gaps().push_back({subject, {}});
    return gaps().back().second;
}

// Takes a copy, so sorting leaves the stored run order alone. Sorted 4, 6, 8, 10 gives (6 + 8) / 2
// = 7; no values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

double longestGapWhile(benchmark::State &state, const std::function<QCoro::Task<void>()> &work,
                       std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticks.start();
    try {
        // The clock already runs, so whatever work() does before it first suspends counts too.
        awaitTask(work(), limit);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
    ticks.stop();
    // Counts a block that lasted to the end: ticks at 3 and 5 ms and an end at 25 ms give 20 ms.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

void measureGaps(benchmark::State &state, const std::string &subject,
                 const std::function<QCoro::Task<void>()> &work, std::chrono::milliseconds limit)
{
    measureGaps(state, subject, {}, work, limit);
}

void measureGaps(benchmark::State &state, const std::string &subject,
                 const std::function<QCoro::Task<void>()> &prepare,
                 const std::function<QCoro::Task<void>()> &work, std::chrono::milliseconds limit)
{
    for (auto _ : state) {
        // The shorter overload passes an empty function, which skips this step.
        if (prepare) {
            state.PauseTiming();
            awaitTask(prepare(), limit);
            state.ResumeTiming();
        }
        const double gap = longestGapWhile(state, work, limit);
        state.SetIterationTime(gap / 1000);
        gapsOf(subject).push_back(gap);
    }
}

void printGapTable()
{
    // Read before the loop, because a missing idle entry is added here, which could invalidate the
    // loop's iterators. Idle then counts as 0.
    const double idle = median(gapsOf(kIdleSubject));
    std::printf("\nLongest event-loop gap, median of each subject's runs, against the idle "
                "loop's median %.2f ms (goal: within %.1f ms of it)\n",
                idle, kFrameMs);
    std::printf("%-44s %5s %10s %10s %10s  %s\n", "subject", "runs", "gap ms", "idle ms", "over ms",
                "goal");
    for (const auto &[subject, values] : gaps()) {
        if (subject == kIdleSubject)
            continue;
        const double gap = median(values);
        std::printf("%-44s %5zu %10.2f %10.2f %10.2f  %s\n", subject.c_str(), values.size(), gap,
                    idle, gap - idle, gap - idle <= kFrameMs ? "within" : "OVER");
    }
    std::fflush(stdout);
}
