// What the live stream costs a whole map screen: the demo platform, as a
// program of its own, streams 5,000 asset updates a second to an account
// that sees 20,000 assets spread as a real fleet is, and each benchmark follows it for 10 s of wall
// time once the fleet is in. The figure of each is the CPU time the app's
// thread spent in those 10 s: first the live fleet controller alone (the
// reference), then a live map screen at 1600 x 1000, offscreen, with its
// markers, fleet list and an asset's details open, refreshing after the
// stream's throttle. Each also shows the whole process's CPU time as a share
// of a core: the stream's socket and decode run on a thread of their own.
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_controller.h"
#include "bench_demo_platform.h"
#include "bench_map_screen.h"
#include "bench_ratios.h"
#include "tests/support/async.h"
#include "toolkit/map/tile_layer.h"
#include "toolkit/map/tile_map_widget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace std::chrono_literals;

namespace {

// The demo manager sees one client of three: a fleet of 60,000 streaming
// 15,000 updates a second gives it 20,000 assets and 5,000 updates a second.
constexpr int kPlatformAssets = 60000;
constexpr int kPlatformUpdatesPerSecond = 15000;
constexpr int kVisibleAssets = 20000;
constexpr auto kFollowTime = 10s;
constexpr double kGoalMilliseconds = 300; // 3% of one core for 10 s

QString g_cacheParent;

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The app thread's CPU time over the follow, with the whole process's beside
// it.
double followStream(benchmark::State &state)
{
    const double processBefore = processCpuSeconds();
    const double cpu = threadCpuWhileRunning(kFollowTime);
    state.counters["process_share_pct"] = 100 * (processCpuSeconds() - processBefore)
        / std::chrono::duration<double>(kFollowTime).count();
    return cpu;
}

// How much of the map the screen repaints: its paints, those of the whole
// map, and the painted area in whole maps.
class MapPaintMeter : public QObject
{
public:
    explicit MapPaintMeter(QWidget *map)
        : m_map(map)
    {
        map->installEventFilter(this);
    }

    int paints = 0;
    int wholePaints = 0;
    double maps = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_map && event->type() == QEvent::Paint) {
            const QRegion &region = static_cast<QPaintEvent *>(event)->region();
            qint64 area = 0;
            for (const QRect &rect : region)
                area += qint64(rect.width()) * rect.height();
            const qint64 whole = qint64(m_map->width()) * m_map->height();
            ++paints;
            wholePaints += area >= whole ? 1 : 0;
            maps += whole > 0 ? double(area) / double(whole) : 0;
        }
        return false;
    }

private:
    QWidget *m_map;
};

void BM_LiveFleetControllerAlone(benchmark::State &state)
{
    for (auto _ : state) {
        LiveMapApi api(benchDemoSession().origin, &readBenchSession);
        LiveMapController controller(&api);
        awaitTask(controller.start(), 60s);
        if (!controller.live() || controller.assets().size() < kVisibleAssets) {
            state.SkipWithError("the controller did not load the fleet");
            return;
        }
        const quint64 revision = controller.revision();
        const double cpu = followStream(state);
        state.counters["notifications"] = double(controller.revision() - revision);
        reportCoreShare(state, cpu, kFollowTime);
        controller.dispose();
    }
}
BENCHMARK(BM_LiveFleetControllerAlone)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WholeMapScreen(benchmark::State &state)
{
    for (auto _ : state) {
        BenchMapScreen bench(g_cacheParent);
        LiveMapScreen &screen = bench.screen;
        screen.show();
        LiveMapScreenState &screenState = screen.state();
        const bool loaded = awaitCondition(
            [&] {
                const LiveMapController &data = screenState.data();
                return data.live() && data.assets().size() >= kVisibleAssets
                    && screenState.cameraPlaced() && !screen.canvas().markers().isEmpty();
            },
            60s);
        if (!loaded) {
            state.SkipWithError("the screen did not show the fleet");
            return;
        }
        // An asset's details open, as a user watching the fleet would have.
        // Opening it moves the camera: the tiles of the new view load before
        // the stream is followed, since loading them is not what this measures.
        screenState._select(screenState.visibleAssets().first());
        awaitCondition([&] { return !screen.map()->basemap().isLoading(); }, 30s);
        awaitTask(QCoro::sleepFor(1s));
        awaitCondition([&] { return !screen.map()->basemap().isLoading(); }, 30s);
        const quint64 revision = screenState.data().revision();
        int painted = 0;
        QObject::connect(&screen, &LiveMapScreen::markersChanged, &screen, [&] { ++painted; });
        MapPaintMeter meter(screen.map());
        const double cpu = followStream(state);
        state.counters["notifications"] = double(screenState.data().revision() - revision);
        state.counters["marker_plans"] = double(painted);
        state.counters["map_paints"] = double(meter.paints);
        state.counters["whole_map_paints"] = double(meter.wholePaints);
        state.counters["maps_painted"] = meter.maps;
        reportCoreShare(state, cpu, kFollowTime);
    }
}
BENCHMARK(BM_WholeMapScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    if (!home.entered())
        return benchFailure("live_map_screen_stream_bench",
                            QStringLiteral("cannot make a private HOME"));
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    g_cacheParent = home.path();

    DemoPlatformProcess platform;
    const QStringList grown {QStringLiteral("--fleet-assets"), QString::number(kPlatformAssets),
                             QStringLiteral("--stream-rate"),
                             QString::number(kPlatformUpdatesPerSecond),
                             QStringLiteral("--realistic-fleet")};
    if (const std::optional<QString> failure = startBenchDemoPlatform(platform, grown))
        return benchFailure("live_map_screen_stream_bench", *failure);

    BenchRatioReporter reporter({
        {"BM_WholeMapScreen/iterations:1/manual_time",
         "BM_LiveFleetControllerAlone/iterations:1/manual_time", "controller alone: 1x"},
        {"BM_WholeMapScreen/iterations:1/manual_time", kGoalMilliseconds,
         "goal: under 1x, 3% of one core"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
