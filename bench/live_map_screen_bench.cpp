// Opening a map tab on a large account: the demo platform, as a program of
// its own, serves an account that sees 20,000 assets, then one that sees
// 100,000; each iteration opens a
// live map screen offscreen at 1600 x 1000 and stops once the map has
// painted its first frame with the fleet's markers. The figure runs from the moment the fleet
// reply's last piece reached the UI thread; the time from the screen's first
// showing (with the bootstrap and the platform's own work on the reply) is a
// counter beside it.
//
// The floor, measured in the same run on the same fleet: a simdjson walk of
// the same reply, building nothing, plus one frame of the same view (the
// opened screen's camera moved by a pixel and painted: the markers planned
// and drawn over the tiles).
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "bench_demo_platform.h"
#include "bench_map_screen.h"
#include "bench_ratios.h"
#include "simdjson_walk.h"
#include "tests/support/async.h"
#include "toolkit/map/tile_map_widget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The demo manager sees one client of three.
constexpr int kClientsPerPlatform = 3;
constexpr int kVisibleAssets = 20000;
constexpr int kLargeVisibleAssets = 100000;
constexpr auto kOpenLimit = 120s;
const QString kFleetPath = QStringLiteral("/map-view/last-location/");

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
    const QStringList grown {
        QStringLiteral("--fleet-assets"), QString::number(visibleAssets * kClientsPerPlatform),
        QStringLiteral("--stream-rate"), QStringLiteral("1"), QStringLiteral("--realistic-fleet")};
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

// Notes when the map first finished painting a frame with the fleet's
// markers: the frame a user sees.
class MarkerFrameWatch : public QObject
{
public:
    MarkerFrameWatch(LiveMapScreen &screen, const QElapsedTimer &clock)
        : m_screen(screen)
        , m_clock(clock)
    {
        m_screen.map()->installEventFilter(this);
    }
    ~MarkerFrameWatch() override { m_screen.map()->removeEventFilter(this); }

    std::optional<qint64> paintedNanoseconds() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painted || m_screen.canvas().markers().isEmpty())
            return false;
        // The paint itself belongs to the figure: it runs here, and the
        // event goes no further.
        watched->event(event);
        m_painted = m_clock.nsecsElapsed();
        return true;
    }

private:
    LiveMapScreen &m_screen;
    const QElapsedTimer &m_clock;
    std::optional<qint64> m_painted;
};

// Opens `bench`'s screen and waits for its first painted frame with the
// markers; the nanoseconds from the end of the fleet reply to that frame and
// from the showing, or nothing.
struct OpenedScreen
{
    qint64 fromReplyNs = 0;
    qint64 fromShowNs = 0;
};

std::optional<OpenedScreen> openUntilPainted(BenchMapScreen &bench, int visibleAssets)
{
    LiveMapScreen &screen = bench.screen;
    QElapsedTimer clock;
    clock.start();
    FleetReplyWatch watch(clock);
    MarkerFrameWatch frame(screen, clock);
    screen.show();
    const bool shown = awaitCondition(
        [&] {
            return screen.state().data().assets().size() >= visibleAssets
                && frame.paintedNanoseconds();
        },
        kOpenLimit);
    if (!shown || !watch.lastNanoseconds()) {
        std::fprintf(stderr, "%lld assets\n",
                     static_cast<long long>(screen.state().data().assets().size()));
        return std::nullopt;
    }
    const qint64 painted = *frame.paintedNanoseconds();
    // For a profiler's time filter (perf record -k mono): the measured
    // window on the monotonic clock, in seconds.
    if (qEnvironmentVariableIsSet("LIVE_MAP_SCREEN_BENCH_WINDOWS")) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double end = double(now.tv_sec) + double(now.tv_nsec) / 1e9
            - double(clock.nsecsElapsed() - painted) / 1e9;
        std::fprintf(stderr, "window %.6f,%.6f\n",
                     end - double(painted - *watch.lastNanoseconds()) / 1e9, end);
    }
    return OpenedScreen {painted - *watch.lastNanoseconds(), painted};
}

void countMarkers(benchmark::State &state, LiveMapScreen &screen)
{
    state.counters["assets"] = double(screen.state().data().assets().size());
    const QList<FleetMarker> &markers = screen.canvas().markers();
    state.counters["markers"] = double(markers.size());
    state.counters["clusters"]
        = double(std::count_if(markers.cbegin(), markers.cend(),
                               [](const FleetMarker &m) { return m.members.size() > 1; }));
}

void BM_OpenMapTabUntilFirstPaintedMarkers(benchmark::State &state)
{
    const int visibleAssets = int(state.range(0));
    if (const std::optional<QString> failure = platformFor(visibleAssets)) {
        state.SkipWithError(failure->toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        BenchMapScreen bench(g_cacheParent);
        const std::optional<OpenedScreen> opened = openUntilPainted(bench, visibleAssets);
        if (!opened) {
            state.SkipWithError("the screen did not show the fleet");
            return;
        }
        state.SetIterationTime(double(opened->fromReplyNs) / 1e9);
        state.counters["from_show_ms"] = double(opened->fromShowNs) / 1e6;
        countMarkers(state, bench.screen);
    }
}

// The fleet reply's bytes as the platform sends them to the bench account,
// with room behind them for simdjson.
QCoro::Task<QByteArray> fetchFleetReply()
{
    LiveMapApi api(benchDemoSession().origin, &readBenchSession);
    const LiveMapBootstrap bootstrap = co_await api.bootstrap();
    LiveMapRequestOptions options;
    options.body = QJsonObject {
        {QStringLiteral("asset_id"), QStringLiteral("0")},
        {QStringLiteral("load_model"), QStringLiteral("0")},
        {QStringLiteral("search_text"), QJsonValue::Null},
        {QStringLiteral("show_active_assets"), true},
    };
    options.csrf = bootstrap.csrfToken;
    options.maxBytes = qint64(1) << 30;
    LiveMapResponse response = co_await api.request("POST", kFleetPath, std::move(options));
    QByteArray body = std::move(response.body);
    body.reserve(body.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    co_return body;
}

// One frame of the opened view: the camera a pixel over, the markers planned
// for it and the map painted.
qint64 oneFrameNs(LiveMapScreen &screen)
{
    TileMapWidget &map = *screen.map();
    const MapCamera camera = map.camera();
    const LatLng nudged
        = map.transform().toLatLng(QPointF(map.width() / 2.0 + 1, map.height() / 2.0));
    QElapsedTimer clock;
    clock.start();
    screen.canvas().moveCamera({nudged, camera.zoom});
    map.grab();
    return clock.nsecsElapsed();
}

void BM_FirstPaintFloor(benchmark::State &state)
{
    const int visibleAssets = int(state.range(0));
    if (const std::optional<QString> failure = platformFor(visibleAssets)) {
        state.SkipWithError(failure->toUtf8().constData());
        return;
    }
    const QByteArray reply = awaitTask(fetchFleetReply(), kOpenLimit);
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        BenchMapScreen bench(g_cacheParent);
        if (!openUntilPainted(bench, visibleAssets)) {
            state.SkipWithError("the screen did not show the fleet");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        if (simdjsonWalkDocument(parser, reply)) {
            state.SkipWithError("simdjson refused the fleet reply");
            return;
        }
        const qint64 walkNs = clock.nsecsElapsed();
        const qint64 frameNs = oneFrameNs(bench.screen);
        state.SetIterationTime(double(walkNs + frameNs) / 1e9);
        state.counters["walk_ms"] = double(walkNs) / 1e6;
        state.counters["frame_ms"] = double(frameNs) / 1e6;
        state.counters["reply_MiB"] = double(reply.size()) / (1024 * 1024);
        countMarkers(state, bench.screen);
    }
}

// Each size's floor right after it, so that each platform starts once.
void registerBenchmarks()
{
    for (const int assets : {kVisibleAssets, kLargeVisibleAssets}) {
        benchmark::RegisterBenchmark("BM_OpenMapTabUntilFirstPaintedMarkers",
                                     BM_OpenMapTabUntilFirstPaintedMarkers)
            ->ArgName("assets")
            ->Arg(assets)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FirstPaintFloor", BM_FirstPaintFloor)
            ->ArgName("assets")
            ->Arg(assets)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    if (!home.entered())
        return benchFailure("live_map_screen_bench", QStringLiteral("cannot make a private HOME"));
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    g_cacheParent = home.path();

    registerBenchmarks();
    std::vector<BenchRatio> ratios;
    for (const char *suffix : {"", "_median"}) {
        for (const int assets : {kVisibleAssets, kLargeVisibleAssets}) {
            const std::string arg
                = "/assets:" + std::to_string(assets) + "/iterations:3/manual_time";
            ratios.push_back({"BM_OpenMapTabUntilFirstPaintedMarkers" + arg + suffix,
                              "BM_FirstPaintFloor" + arg + suffix,
                              "a simdjson walk of the reply plus one frame; goal: at most 3x"});
        }
    }
    BenchRatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_platform.reset();
    benchmark::Shutdown();
    return 0;
}
