#include "bench_demo_platform.h"

#include "app/platform_data/live_map_bootstrap.h"
#include "tests/support/async.h"
#include "tests/support/demo_sign_in.h"
#include "tests/support/test_main.h"
#include "toolkit/map/tile_url_template.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace std::chrono_literals;

BenchHome::BenchHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/corvessen-bench-XXXXXX"))
{
    m_entered = m_dir.isValid() && enterPrivateHome(m_dir.path());
}

BenchDemoSession &benchDemoSession()
{
    static BenchDemoSession session;
    return session;
}

std::optional<QString> startBenchDemoPlatform(DemoPlatformProcess &platform,
                                              const QStringList &arguments)
{
    if (!awaitTask(platform.startTrusted(60s, arguments), 70s))
        return platform.errorString();
    BenchDemoSession &demo = benchDemoSession();
    demo.origin = platform.origin();
    demo.session = demoSessionKey(awaitTask(signInAsDemoUser(demo.origin), 20s));
    if (!demo.session)
        return QStringLiteral("the demo account could not sign in");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> readBenchSession()
{
    std::optional<QString> session = benchDemoSession().session;
    co_return session;
}

TileUrlTemplate benchDemoBasemap(const QString &style, const LiveMapBootstrap &)
{
    const QString demoStyle
        = style.startsWith(u"dark") ? QStringLiteral("dark") : QStringLiteral("standard");
    return TileUrlTemplate(benchDemoSession().origin.toString() + QStringLiteral("/tiles/")
                           + demoStyle + QStringLiteral("/{z}/{x}/{y}.png"));
}

namespace {

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

double threadCpuWhileRunning(std::chrono::milliseconds wall)
{
    const double before = threadCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(wall, &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuSeconds() - before;
}

void reportCoreShare(benchmark::State &state, double cpuSeconds, std::chrono::milliseconds wall)
{
    state.SetIterationTime(cpuSeconds);
    state.counters["core_share_pct"]
        = 100 * cpuSeconds / std::chrono::duration<double>(wall).count();
}

int benchFailure(const char *program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    return 1;
}
