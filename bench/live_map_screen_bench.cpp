// Opening a map tab on a large account: the demo platform, as a program of
// its own, serves an account that sees 20,000 assets; each iteration opens a
// live map screen offscreen at 1600 x 1000 and stops at its first painted
// frame with the fleet's markers. The figure runs from the moment the fleet
// reply's last piece reached the UI thread; the time from the screen's first
// showing (with the bootstrap and the platform's own work on the reply) is a
// counter beside it.
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/live_map_api.h"
#include "app/live_map/map_keep_awake.h"
#include "app/live_map/screen/live_map_screen.h"
#include "bench_ratios.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_process.h"
#include "tests/support/demo_sign_in.h"
#include "tests/support/test_main.h"
#include "toolkit/map/tile_map_widget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The demo manager sees one client of three.
constexpr int kPlatformAssets = 60000;
constexpr int kVisibleAssets = 20000;
constexpr double kGoalMilliseconds = 500;
constexpr auto kOpenLimit = 60s;

std::optional<QString> g_session;
QUrl g_origin;
QString g_cacheParent;

QCoro::Task<std::optional<QString>> readSession()
{
    std::optional<QString> session = g_session;
    co_return session;
}

TileUrlTemplate demoBasemap(const QString &style, const LiveMapBootstrap &)
{
    const QString demoStyle
        = style.startsWith(u"dark") ? QStringLiteral("dark") : QStringLiteral("standard");
    return TileUrlTemplate(g_origin.toString() + QStringLiteral("/tiles/") + demoStyle
                           + QStringLiteral("/{z}/{x}/{y}.png"));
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
    for (auto _ : state) {
        LiveMapApi api(g_origin, &readSession);
        LiveMapScreenInputs inputs;
        inputs.api = &api;
        LiveMapScreenOptions options;
        options.basemap = &demoBasemap;
        options.tileCacheParent = g_cacheParent;
        MapKeepAwake keepAwake;
        options.keepAwake = &keepAwake;
        LiveMapScreen screen(std::move(inputs), options);
        screen.resize(1600, 1000);

        QElapsedTimer clock;
        clock.start();
        FleetReplyWatch watch(clock);
        screen.show();
        const bool shown = awaitCondition(
            [&] {
                return screen.state().data().assets().size() >= kVisibleAssets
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
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int fail(const QString &message)
{
    std::fprintf(stderr, "live_map_screen_bench: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvessen-bench-XXXXXX"));
    if (!home.isValid() || !enterPrivateHome(home.path()))
        return fail(QStringLiteral("cannot make a private HOME"));
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    g_cacheParent = home.path();
    DemoPlatformProcess platform;
    // The stream is not what this measures: a slow one stays out of the way.
    const QStringList grown {QStringLiteral("--fleet-assets"), QString::number(kPlatformAssets),
                             QStringLiteral("--stream-rate"), QStringLiteral("1")};
    if (!awaitTask(platform.startTrusted(60s, grown), 70s))
        return fail(platform.errorString());
    g_origin = platform.origin();
    g_session = demoSessionKey(awaitTask(signInAsDemoUser(g_origin), 20s));
    if (!g_session)
        return fail(QStringLiteral("the demo account could not sign in"));
    BenchRatioReporter reporter({
        {"BM_OpenMapTabUntilFirstPaintedMarkers/iterations:3/manual_time", kGoalMilliseconds,
         "goal: under 1x, 500 ms after the fleet reply arrived"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
