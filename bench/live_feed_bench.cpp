// What the live stream costs the app: the demo platform, as a program of its
// own, streams 5,000 asset updates a second to an account that sees 20,000
// assets, and each benchmark follows it for 10 s of wall time. The figure of
// each is the CPU time the app's thread spent in those 10 s: first the
// platform client's socket and frame decode alone (the reference), then the
// real live fleet controller on top of it.
#include "app/live_map/live_map_api.h"
#include "app/live_map/live_map_controller.h"
#include "app/live_map/live_map_live_update.h"
#include "app/live_map/live_map_socket.h"
#include "bench_demo_platform.h"
#include "bench_ratios.h"
#include "tests/support/async.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The demo manager sees one client of three: a fleet of 60,000 streaming
// 15,000 updates a second gives it 20,000 assets and 5,000 updates a second.
constexpr int kPlatformAssets = 60000;
constexpr int kPlatformUpdatesPerSecond = 15000;
constexpr auto kFollowTime = 10s;
constexpr double kWallSeconds = std::chrono::duration<double>(kFollowTime).count();
constexpr double kGoalMilliseconds = 1000; // 10% of one core for 10 s

void BM_StreamSocketAlone(benchmark::State &state)
{
    for (auto _ : state) {
        LiveMapApi api(benchDemoSession().origin, &readBenchSession);
        std::unique_ptr<LiveMapSocket> socket = awaitTask(api.connectFleet(), 20s);
        qint64 updates = 0;
        QObject receiver;
        qint64 errors = 0;
        socket->messages().listen(
            &receiver,
            [&](const LiveMapMessage &message) {
                detail::readLiveUpdates(
                    message, [&](std::string_view, const LiveMapLiveUpdate &) { ++updates; });
            },
            [&](std::exception_ptr) { ++errors; });
        reportCoreShare(state, threadCpuWhileRunning(kFollowTime), kFollowTime);
        state.counters["updates_per_s"] = double(updates) / kWallSeconds;
        state.counters["errors"] = double(errors);
        awaitTask(socket->close(), 5s);
    }
}
BENCHMARK(BM_StreamSocketAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LiveFleetController(benchmark::State &state)
{
    for (auto _ : state) {
        LiveMapApi api(benchDemoSession().origin, &readBenchSession);
        LiveMapController controller(&api);
        awaitTask(controller.start(), 60s);
        if (!controller.live() || controller.assets().size() < 20000) {
            state.SkipWithError("the controller did not load the fleet");
            return;
        }
        const quint64 revision = controller.revision();
        const double cpu = threadCpuWhileRunning(kFollowTime);
        state.counters["assets"] = double(controller.assets().size());
        state.counters["notifications"] = double(controller.revision() - revision);
        reportCoreShare(state, cpu, kFollowTime);
        controller.dispose();
    }
}
BENCHMARK(BM_LiveFleetController)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    if (!home.entered())
        return benchFailure("live_feed_bench", QStringLiteral("cannot make a private HOME"));
    benchmark::Initialize(&argc, argv);
    QCoreApplication application(argc, argv);

    DemoPlatformProcess platform;
    const QStringList grown {QStringLiteral("--fleet-assets"), QString::number(kPlatformAssets),
                             QStringLiteral("--stream-rate"),
                             QString::number(kPlatformUpdatesPerSecond)};
    if (const std::optional<QString> failure = startBenchDemoPlatform(platform, grown))
        return benchFailure("live_feed_bench", *failure);

    BenchRatioReporter reporter({
        {"BM_LiveFleetController/iterations:1/manual_time",
         "BM_StreamSocketAlone/iterations:1/manual_time", "socket and decode alone: 1x"},
        {"BM_LiveFleetController/iterations:1/manual_time", kGoalMilliseconds,
         "goal: under 1x, 10% of one core"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
