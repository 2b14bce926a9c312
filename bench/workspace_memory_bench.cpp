// What the signed-in workspace costs in memory: 1 and 5 platform tabs of the
// demo platform, loaded offscreen, then the proportional set size (the sum of
// "Pss" in /proc/PID/smaps_rollup) of this process and of the web engine's
// processes under it. The demo platform runs as a program of its own, so its
// memory is not counted.
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/config/config.h"
#include "app/native_features.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "process_memory.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_process.h"
#include "tests/support/demo_sign_in.h"
#include "tests/support/test_main.h"
#include "toolkit/engine/ui_engine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr auto kLoadLimit = 60s;
// Renderers keep growing for a moment after a page reports it has loaded.
constexpr auto kSettleTime = 3s;

const QStringList kPages = {
    QStringLiteral("/apps/"),
    QStringLiteral("/guides/"),
    QStringLiteral("/settings/"),
    QStringLiteral("/users-2/"),
    QStringLiteral("/website-user-history/"),
};

// Reads the configuration, so the first call must come after main() has put the demo platform's
// origin into the environment.
QUrl platformUrl(const QString &path)
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin() + path);
}

// --- The workspace -----------------------------------------------------------

std::unique_ptr<WebviewShell> openWorkspace(int tabs)
{
    WebviewShellOptions options;
    options.config = CorvessenConfig::fromBuild();
    options.nativeTabs = nativeFeatureTabs();
    options.nativeFeatures = true;
    auto shell = std::make_unique<WebviewShell>(std::move(options));
    shell->resize(1280, 800);
    shell->show();
    // Starts at 1 because the shell's own first tab is counted as one of them. With 5 tabs,
    // indexes 1 to 4 open the first four pages; a seventh tab would come back to the first page,
    // as (6 - 1) % 5 = 0.
    for (int index = 1; index < tabs; ++index)
        shell->state()->openTab(platformUrl(kPages.at((index - 1) % kPages.size())));
    return shell;
}

// Tabs that are not alive are passed over, so they cannot hold up the wait. A live tab counts as
// loaded once it has stopped loading and is restorable; with no live tabs the answer is true.
bool everyTabLoaded(const WebviewShellState &state)
{
    for (const WebviewTab *tab : state.records()) {
        if (tab->alive && (tab->status.loading || !tab->status.restorable))
            return false;
    }
    return true;
}

// Each run builds a workspace, waits for its tabs, lets memory settle, takes one reading and tears
// the workspace down. The results are the counters; the reported time also contains the settling
// waits.
void BM_WorkspaceMemory(benchmark::State &state)
{
    const int tabs = int(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<WebviewShell> shell = openWorkspace(tabs);
        // On a timeout the early return destroys the shell and leaves the counters unset, so a
        // half-loaded workspace gives no figures.
        if (!awaitCondition([&] { return everyTabLoaded(*shell->state()); }, kLoadLimit)) {
            state.SkipWithError("the tabs did not load");
            return;
        }
        QTest::qWait(int(std::chrono::milliseconds(kSettleTime).count()));
        const ProcessMemory memory = processMemoryOf(QCoreApplication::applicationPid());
        // The readings are in KiB, so 204,800 becomes 200 MiB.
        state.counters["app_MiB"] = double(memory.appKiB) / 1024;
        state.counters["web_MiB"] = double(memory.webKiB) / 1024;
        state.counters["total_MiB"] = double(memory.appKiB + memory.webKiB) / 1024;
        state.counters["web_processes"] = memory.webProcesses;
        state.counters["renderers"] = memory.renderers;
        // Destroyed before the wait and not at the end of the scope, so that the processes have
        // that time to go.
        shell.reset();
        // The next run starts without this one's renderers.
        QTest::qWait(int(std::chrono::milliseconds(kSettleTime).count()));
    }
}
// A fixed single iteration keeps the library from repeating the run to steady its timing. Real
// time is used because the run is mostly waiting, which costs this process little CPU time.
BENCHMARK(BM_WorkspaceMemory)
    ->ArgName("tabs")
    ->Arg(1)
    ->Arg(5)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

int fail(const QString &message)
{
    std::fprintf(stderr, "workspace_memory_bench: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the directory is removed only after the engine, the
    // platform and the application are gone.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvessen-bench-XXXXXX"));
    if (!home.isValid() || !enterPrivateHome(home.path()))
        return fail(QStringLiteral("cannot make a private HOME"));
    // Qt requires this attribute to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Takes the benchmark flags out of the arguments before QApplication reads the rest.
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    if (!trustDemoCaInWebEngine(home.path()))
        return fail(QStringLiteral("cannot trust the demo CA in the web engine"));

    DemoPlatformProcess platform;
    if (!awaitTask(platform.startTrusted(), 30s))
        return fail(platform.errorString());
    // Read once, at the configuration's first use.
    qputenv("CORVESSEN_DEMO_ORIGIN", platform.origin().toString().toUtf8());

    UiEngine engine;
    const QList<QNetworkCookie> cookies = awaitTask(signInAsDemoUser(platform.origin()), 20s);
    if (cookies.isEmpty())
        return fail(QStringLiteral("the demo account could not sign in"));
    // Each cookie is stored before the next is sent, and all of them before a benchmark opens a
    // tab, so the pages load signed in.
    for (const QNetworkCookie &cookie : cookies) {
        if (!awaitTask(primaryCookieStore().setCookie(cookie, platformUrl(QStringLiteral("/")))))
            return fail(QStringLiteral("the web profile refused the session cookie"));
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
