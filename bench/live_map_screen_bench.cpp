// Opening a map tab on a large account: the demo platform, as a program of
// its own, serves an account that sees 20,000 assets; each iteration opens a
// live map screen offscreen at 1600 x 1000 and stops at its first painted
// frame with the fleet's markers. The figure runs from the screen's first
// showing, so it holds the bootstrap and fleet requests as well as what
// follows the fleet reply: an upper bound of the time after the reply.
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
#include <QTemporaryDir>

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
        screen.show();
        const bool shown = awaitCondition(
            [&] {
                return screen.state().data().assets().size() >= kVisibleAssets
                    && !screen.fleetMarkers().markers().markers().isEmpty();
            },
            kOpenLimit);
        // The first frame with the markers.
        screen.map()->grab();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (!shown) {
            state.SkipWithError("the screen did not show the fleet");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["assets"] = double(screen.state().data().assets().size());
        state.counters["markers"] = double(screen.fleetMarkers().markers().markers().size());
        state.counters["clusters"] = double(screen.fleetMarkers().clusters().clusters().size());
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

std::optional<QString> sessionKey(const QList<QNetworkCookie> &cookies)
{
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() == "sessionid")
            return QString::fromUtf8(cookie.value());
    }
    return std::nullopt;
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
    const QStringList grown {QStringLiteral("--fleet-assets"), QString::number(kPlatformAssets)};
    if (!awaitTask(platform.startTrusted(60s, grown), 70s))
        return fail(platform.errorString());
    g_origin = platform.origin();
    g_session = sessionKey(awaitTask(signInAsDemoUser(g_origin), 20s));
    if (!g_session)
        return fail(QStringLiteral("the demo account could not sign in"));
    BenchRatioReporter reporter({
        {"BM_OpenMapTabUntilFirstPaintedMarkers/iterations:3/manual_time", kGoalMilliseconds,
         "goal: under 1x, 500 ms after the fleet reply (this figure also holds the requests)"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
