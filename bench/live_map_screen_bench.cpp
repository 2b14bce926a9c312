// Opening a map tab on a large account: the demo platform, as a program of
// its own, serves an account that sees 20,000 assets, then one that sees
// 100,000; each iteration opens a
// live map screen offscreen at 1600 x 1000 and stops at its first painted
// frame with the fleet's markers. The figure runs from the moment the fleet
// reply's last piece reached the UI thread; the time from the screen's first
// showing (with the bootstrap and the platform's own work on the reply) is a
// counter beside it.
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "bench_demo_platform.h"
#include "bench_map_screen.h"
#include "bench_ratios.h"
#include "tests/support/async.h"
#include "toolkit/map/tile_map_widget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The demo manager sees one client of three.
constexpr int kClientsPerPlatform = 3;
constexpr int kVisibleAssets = 20000;
constexpr int kLargeVisibleAssets = 100000;
constexpr double kGoalMilliseconds = 500;
constexpr double kLargeGoalMilliseconds = 1000;
constexpr auto kOpenLimit = 120s;

QString g_cacheParent;
std::unique_ptr<DemoPlatformProcess> g_platform;

// The platform of the fleet size the running benchmark wants, started anew
// when another size is wanted; what failed, or nothing.
std::optional<QString> platformFor(int visibleAssets)
{
    static int serving = 0;
    if (g_platform && serving == visibleAssets)
        return std::nullopt;
    g_platform.reset();
    g_platform = std::make_unique<DemoPlatformProcess>();
    serving = visibleAssets;
    // The stream is not what this measures: a slow one stays out of the way.
    const QStringList grown {QStringLiteral("--fleet-assets"),
                             QString::number(visibleAssets * kClientsPerPlatform),
                             QStringLiteral("--stream-rate"), QStringLiteral("1")};
    return startBenchDemoPlatform(*g_platform, grown);
}

// Notes when the fleet reply last handed data to the UI thread: its end.
class FleetReplyWatch : public QObject
{
public:
    explicit FleetReplyWatch(const QElapsedTimer &clock)
        : m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~FleetReplyWatch() override { qApp->removeEventFilter(this); }

    std::optional<qint64> lastNanoseconds() const { return m_last; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall) {
            const auto *reply = qobject_cast<QNetworkReply *>(watched);
            if (reply && reply->url().path() == QStringLiteral("/map-view/last-location/"))
                m_last = m_clock.nsecsElapsed();
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    std::optional<qint64> m_last;
};

void BM_OpenMapTabUntilFirstPaintedMarkers(benchmark::State &state)
{
    const int visibleAssets = int(state.range(0));
    if (const std::optional<QString> failure = platformFor(visibleAssets)) {
        state.SkipWithError(failure->toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        BenchMapScreen bench(g_cacheParent);
        LiveMapScreen &screen = bench.screen;

        QElapsedTimer clock;
        clock.start();
        FleetReplyWatch watch(clock);
        screen.show();
        const bool shown = awaitCondition(
            [&] {
                return screen.state().data().assets().size() >= visibleAssets
                    && !screen.canvas().markers().isEmpty();
            },
            kOpenLimit);
        // The first frame with the markers.
        screen.map()->grab();
        const qint64 painted = clock.nsecsElapsed();
        if (!shown || !watch.lastNanoseconds()) {
            std::fprintf(stderr, "%lld assets\n",
                         static_cast<long long>(screen.state().data().assets().size()));
            state.SkipWithError("the screen did not show the fleet");
            return;
        }
        state.SetIterationTime(double(painted - *watch.lastNanoseconds()) / 1e9);
        state.counters["from_show_ms"] = double(painted) / 1e6;
        state.counters["assets"] = double(screen.state().data().assets().size());
        const QList<FleetMarker> &markers = screen.canvas().markers();
        state.counters["markers"] = double(markers.size());
        state.counters["clusters"]
            = double(std::count_if(markers.cbegin(), markers.cend(),
                                   [](const FleetMarker &m) { return m.members.size() > 1; }));
    }
}
BENCHMARK(BM_OpenMapTabUntilFirstPaintedMarkers)
    ->ArgName("assets")
    ->Arg(kVisibleAssets)
    ->Arg(kLargeVisibleAssets)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    if (!home.entered())
        return benchFailure("live_map_screen_bench", QStringLiteral("cannot make a private HOME"));
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    g_cacheParent = home.path();

    BenchRatioReporter reporter({
        {"BM_OpenMapTabUntilFirstPaintedMarkers/assets:20000/iterations:3/manual_time",
         kGoalMilliseconds, "goal: under 1x, 500 ms after the fleet reply arrived"},
        {"BM_OpenMapTabUntilFirstPaintedMarkers/assets:100000/iterations:3/manual_time",
         kLargeGoalMilliseconds, "goal: under 1x, 1 s after the fleet reply arrived"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_platform.reset();
    benchmark::Shutdown();
    return 0;
}
