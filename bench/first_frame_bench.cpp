// How long the program takes to put its first frame on screen, against a bare
// Qt window with one label started the same way: each is a fresh process of
// this machine's display (Xvfb, or the offscreen platform that scripts/bench
// sets), timed from its start to the line it prints once its first frame has
// been painted. The bare window is this program itself, run with
// --bare-window.
#include "bench_ratios.h"
#include "host/first_frame.h"
#include "tests/support/test_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRuns = 5;
constexpr int kLimitMs = 30000;
const QByteArray kMarker = QByteArrayLiteral("first frame shown");

int bareWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Bare window"));
    label.resize(1280, 800);
    label.show();
    afterFirstFrame(label, [] {
        std::fprintf(stderr, "%s\n", kMarker.constData());
        std::fflush(stderr);
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

// Seconds from the start of `program` to its marker line on standard error;
// negative when it never prints it.
double secondsToFirstFrame(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("corvessen.host.debug=true"));
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    const QDeadlineTimer deadline(kLimitMs);
    double seconds = -1;
    QByteArray seen;
    while (seconds < 0 && !deadline.hasExpired()
           && process.waitForReadyRead(deadline.remainingTime())) {
        seen += process.readAllStandardError();
        if (seen.contains(kMarker))
            seconds = double(clock.nsecsElapsed()) / 1e9;
    }
    process.kill();
    process.waitForFinished(5000);
    return seconds;
}

void timeFirstFrame(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    for (auto _ : state) {
        const double seconds = secondsToFirstFrame(program, arguments);
        if (seconds < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_BareQtWindow(benchmark::State &state)
{
    timeFirstFrame(state, QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--bare-window")});
}

void BM_CorvessenWindow(benchmark::State &state)
{
    timeFirstFrame(state, QStringLiteral(CORVESSEN_EXECUTABLE), {});
}

BENCHMARK(BM_BareQtWindow)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorvessenWindow)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare-window") == 0)
        return bareWindow(argc, argv);

    // The program under test starts with its own empty settings, keyring
    // and web data, as on a fresh machine.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvessen-bench-XXXXXX"));
    if (!home.isValid() || !enterPrivateHome(home.path())) {
        std::fprintf(stderr, "first_frame_bench: cannot make a private HOME\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    QCoreApplication application(argc, argv);
    BenchRatioReporter reporter(
        {{"BM_CorvessenWindow/iterations:1/repeats:5/manual_time_median",
          "BM_BareQtWindow/iterations:1/repeats:5/manual_time_median", "goal: at most 1.3x"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
