// How long the program takes to put its first frame on screen, against a bare
// Qt window with one label started the same way: each is a fresh process of
// this machine's display (Xvfb, or the offscreen platform that scripts/bench
// sets), timed from its start to the line it prints once its first frame has
// been painted. The bare window is a program of its own that links Qt Widgets
// only (first_frame_bare_window). FIRST_FRAME_BENCH_PROGRAM names another
// build's program to time in place of this build's.
//
// On a shared machine the load changes from one second to the next, so the
// two programs run in turns (bare, app, app, bare, ...) and every figure is
// the median of several runs; the benchmarks then report those runs. The
// median of the pairs' own ratios follows the table: load that hits a pair
// hits both of its runs.
#include "bench_ratios.h"
#include "tests/support/test_main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 11;
constexpr int kLimitMs = 30000;
const QByteArray kMarker = QByteArrayLiteral("first frame shown");

struct FirstFrame
{
    // From the program's start to its marker line; negative when it never
    // printed it.
    double seconds = -1;
    // What its threads ran on a processor in that time: the machine's load
    // stretches the wall time, this much less.
    double cpuSeconds = 0;
};

// Processor time of the live threads of process `pid` so far, from the
// scheduler's own account.
double cpuSecondsOf(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double seconds = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return seconds;
}

FirstFrame firstFrameOf(const QString &program)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("corvessen.host.debug=true"));
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    const QDeadlineTimer deadline(kLimitMs);
    FirstFrame frame;
    QByteArray seen;
    while (frame.seconds < 0 && !deadline.hasExpired()
           && process.waitForReadyRead(deadline.remainingTime())) {
        seen += process.readAllStandardError();
        if (seen.contains(kMarker)) {
            frame.seconds = double(clock.nsecsElapsed()) / 1e9;
            frame.cpuSeconds = cpuSecondsOf(process.processId());
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return frame;
}

struct FirstFrameRuns
{
    std::vector<FirstFrame> bare;
    std::vector<FirstFrame> app;
};

FirstFrameRuns runs;

// Runs both programs `count` times in turns, each pair in the other order
// than the one before, so that neither always follows the other's exit. A
// first pair, not counted, brings both and their libraries into the page
// cache. False when either never shows its first frame.
bool measureInTurns(int count)
{
    const QString bare = QString::fromUtf8(CORVESSEN_BARE_WINDOW_EXECUTABLE);
    // Another build's program, to compare two builds in the same way.
    const QString app = qEnvironmentVariable("FIRST_FRAME_BENCH_PROGRAM",
                                             QString::fromUtf8(CORVESSEN_EXECUTABLE));
    for (int pair = -1; pair < count; ++pair) {
        const bool bareFirst = pair % 2 != 0;
        const FirstFrame first = firstFrameOf(bareFirst ? bare : app);
        const FirstFrame second = firstFrameOf(bareFirst ? app : bare);
        if (first.seconds < 0 || second.seconds < 0)
            return false;
        if (pair < 0)
            continue;
        runs.bare.push_back(bareFirst ? first : second);
        runs.app.push_back(bareFirst ? second : first);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printPairedRatio()
{
    std::vector<double> ratios;
    for (std::size_t pair = 0; pair < runs.app.size(); ++pair)
        ratios.push_back(runs.app[pair].seconds / runs.bare[pair].seconds);
    std::printf("paired ratio BM_CorvessenWindow / BM_BareQtWindow: median of %zu pairs = %.2fx"
                " (goal: at most 1.1x)\n",
                ratios.size(), median(ratios));
    std::fflush(stdout);
}

// Registers a benchmark that reports the measured runs, one repetition each:
// their wall time or their processor time.
void registerRuns(const char *name, const std::vector<FirstFrame> &frames,
                  double FirstFrame::*figure)
{
    benchmark::RegisterBenchmark(
        name,
        [&frames, figure, next = std::size_t(0)](benchmark::State &state) mutable {
            for (auto _ : state) {
                if (next >= frames.size()) {
                    state.SkipWithError("no first frame");
                    return;
                }
                state.SetIterationTime(frames[next++].*figure);
            }
        })
        ->Iterations(1)
        ->Repetitions(kRuns)
        ->ReportAggregatesOnly()
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

std::string medianName(const char *benchmark)
{
    return std::string(benchmark) + "/iterations:1/repeats:" + std::to_string(kRuns)
        + "/manual_time_median";
}

} // namespace

int main(int argc, char **argv)
{
    // The program under test starts with its own empty settings, keyring
    // and web data, as on a fresh machine.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvessen-bench-XXXXXX"));
    if (!home.isValid() || !enterPrivateHome(home.path())) {
        std::fprintf(stderr, "first_frame_bench: cannot make a private HOME\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    QCoreApplication application(argc, argv);
    if (!measureInTurns(kRuns))
        std::fprintf(stderr, "first_frame_bench: a program showed no first frame\n");
    registerRuns("BM_BareQtWindow", runs.bare, &FirstFrame::seconds);
    registerRuns("BM_CorvessenWindow", runs.app, &FirstFrame::seconds);
    registerRuns("BM_BareQtWindowCpu", runs.bare, &FirstFrame::cpuSeconds);
    registerRuns("BM_CorvessenWindowCpu", runs.app, &FirstFrame::cpuSeconds);
    BenchRatioReporter reporter(
        {{medianName("BM_CorvessenWindow"), medianName("BM_BareQtWindow"), "goal: at most 1.1x"},
         {medianName("BM_CorvessenWindowCpu"), medianName("BM_BareQtWindowCpu"),
          "processor time, for the reader"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (runs.app.size() == std::size_t(kRuns))
        printPairedRatio();
    return 0;
}
