// What the whole program costs in memory, as a user runs it: the real
// Corvessen (with its private keyring, offscreen) against the demo platform
// program, signed in through its own sign-in window, with five platform tabs
// open and the live map of an account that sees 20,000, then 100,000 assets
// (spread as a real fleet is). Once the program is idle, the proportional
// set size of the program and of its web engine processes; beside it, the
// same program with the same tabs and no map (what the map adds is its own
// share) and a bare QtWebEngine program with one blank page
// (program_memory_bench_blank_page).
//
// The program is driven from outside through the web engine's remote
// debugging port (QTWEBENGINE_REMOTE_DEBUGGING): the sign-in form is filled
// in its window, and the tabs are opened from the platform page the sign-in
// landed on (behind the launcher by then), as its links would open them. The
// debugging server costs the program a few hundred KiB; the reference runs
// with it too.
#include "bench_ratios.h"
#include "process_memory.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/demo_platform_process.h"
#include "tests/support/test_main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr auto kStartLimit = 60s;
constexpr auto kLoadLimit = 120s;
constexpr auto kSettleFirst = 10s;
constexpr double kSettleShare = 0.01;
constexpr auto kSettleStep = 2s;
constexpr int kSettleReadings = 3;
constexpr auto kSettleLimit = 90s;

// The map's fleets: what the bench account sees.
constexpr std::array<int, 2> kFleets {20000, 100000};
constexpr const char *kWithoutMap = "BM_ProgramMemoryWithoutMap";
constexpr const char *kBlankPage = "BM_BlankWebPageMemory";
// The accessible name of the map's connection dot once its stream is live.
const QString kMapLive = QStringLiteral("Live Map connection: Live");
// The launcher's card that opens the map; the launcher shows once a sign-in
// is through.
const QString kLauncherCard = QStringLiteral("Live Map");

std::string withMapName(int assets)
{
    return "BM_ProgramMemory/assets:" + std::to_string(assets);
}

const QStringList kPages = {
    QStringLiteral("/apps/"),
    QStringLiteral("/guides/"),
    QStringLiteral("/settings/"),
    QStringLiteral("/users-2/"),
    QStringLiteral("/website-user-history/"),
};

// --- The program and the reference as processes ------------------------------

int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A program in a process group of its own, so that it goes with everything
// it started (the keyring wrapper's bus and daemon, the web processes). Its
// error output goes to a file, read for the lines it waits for.
class ProgramProcess
{
public:
    ProgramProcess(const QString &home, const QString &name)
        : m_debugPort(freePort())
        , m_log(home + u'/' + name + QStringLiteral(".log"))
        , m_presses(home + u'/' + name + QStringLiteral(".press"))
    {
        QFile::remove(m_log);
        QFile::remove(m_presses);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
                           QStringLiteral("127.0.0.1:%1").arg(m_debugPort));
        environment.insert(QStringLiteral("PROGRAM_MEMORY_BENCH_PRESS_FILE"), m_presses);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(m_log);
        m_process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
    }
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    ~ProgramProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const auto group = pid_t(m_process.processId());
        ::kill(-group, SIGTERM);
        if (!m_process.waitForFinished(5000))
            ::kill(-group, SIGKILL);
        m_process.waitForFinished(5000);
    }

    void setEnvironment(const QString &name, const QString &value)
    {
        QProcessEnvironment environment = m_process.processEnvironment();
        environment.insert(name, value);
        m_process.setProcessEnvironment(environment);
    }

    bool start(const QString &program, const QStringList &arguments)
    {
        m_process.start(program, arguments);
        return m_process.waitForStarted();
    }

    QByteArray output() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Waits until the program's error output holds `line`.
    bool waitForLine(const QByteArray &line, std::chrono::milliseconds limit)
    {
        return awaitCondition(
                   [&] {
                       return m_process.state() != QProcess::Running || output().contains(line);
                   },
                   limit)
            && output().contains(line);
    }

    // Has the driver plugin press the button labelled `label` once it shows,
    // and waits until it has.
    bool press(const QString &label, std::chrono::milliseconds limit)
    {
        return request(label) && waitForLine("pressed " + label.toUtf8() + '\n', limit);
    }

    // Waits until a button labelled `label` shows, without pressing it.
    bool awaitShown(const QString &label, std::chrono::milliseconds limit)
    {
        return request(QStringLiteral("await ") + label)
            && waitForLine("shown " + label.toUtf8() + '\n', limit);
    }

    // The process whose executable is `name`: the process itself or one
    // under it (under the keyring wrapper).
    std::optional<qint64> processNamed(const QString &name) const
    {
        QList<qint64> candidates = descendantsOf(m_process.processId());
        candidates.prepend(m_process.processId());
        for (const qint64 pid : candidates) {
            if (executableOf(pid).endsWith(u'/' + name))
                return pid;
        }
        return std::nullopt;
    }

    int debugPort() const { return m_debugPort; }

    // Waits until the program has ended (with it the profiler it runs under
    // has written its output), for at most `limit`.
    void awaitEnd(std::chrono::milliseconds limit)
    {
        awaitCondition([&] { return m_process.state() == QProcess::NotRunning; }, limit);
    }

private:
    // Hands the driver plugin its next line.
    bool request(const QString &line)
    {
        QFile file(m_presses);
        return file.open(QIODevice::Append) && file.write(line.toUtf8() + '\n') >= 0;
    }

    int m_debugPort;
    QString m_log;
    QString m_presses;
    QProcess m_process;
};

// Waits until the memory of `pid` and its web processes has settled: after
// kSettleFirst (the map has its fleet and has painted it by then), readings
// kSettleStep apart that stay within kSettleShare of each other for
// kSettleReadings in a row. The live stream keeps the program busy, so it
// never idles.
bool awaitSettled(qint64 pid)
{
    awaitCondition([] { return false; }, kSettleFirst);
    const QDeadlineTimer deadline(kSettleLimit);
    qint64 low = processMemoryOf(pid).totalKiB();
    qint64 high = low;
    int readings = 1;
    while (!deadline.hasExpired()) {
        awaitCondition([] { return false; }, kSettleStep);
        const qint64 now = processMemoryOf(pid).totalKiB();
        low = std::min(low, now);
        high = std::max(high, now);
        if (double(high - low) >= kSettleShare * double(high)) {
            low = high = now;
            readings = 1;
            continue;
        }
        if (++readings == kSettleReadings)
            return true;
    }
    return false;
}

// --- Remote debugging ---------------------------------------------------------

class DevTools
{
public:
    explicit DevTools(int port)
        : m_port(port)
    { }

    // The web engine's pages: their address and debugging socket.
    QJsonArray pages()
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(m_port)));
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        if (!awaitCondition([&] { return reply->isFinished(); }, 5s))
            return {};
        QJsonArray found;
        for (const QJsonValue &target : QJsonDocument::fromJson(reply->readAll()).array()) {
            if (target[u"type"].toString() == u"page")
                found.append(target);
        }
        return found;
    }

    // The first page whose address `wanted` takes.
    std::optional<QJsonObject> awaitPage(const std::function<bool(const QUrl &)> &wanted,
                                         std::chrono::milliseconds limit)
    {
        std::optional<QJsonObject> page;
        awaitCondition(
            [&] {
                for (const QJsonValue &target : pages()) {
                    if (wanted(QUrl(target[u"url"].toString())))
                        page = target.toObject();
                }
                return page.has_value();
            },
            limit);
        return page;
    }

    // Runs `expression` in `page` as if the user had just clicked there
    // (popups are allowed); its value, or nullopt when it did not answer.
    static std::optional<QJsonValue> evaluate(const QJsonObject &page, const QString &expression)
    {
        QWebSocket socket;
        socket.open(QUrl(page[u"webSocketDebuggerUrl"].toString()));
        if (!awaitCondition([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5s))
            return std::nullopt;
        std::optional<QJsonValue> result;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &message) {
            const QJsonObject answer = QJsonDocument::fromJson(message.toUtf8()).object();
            if (answer[u"id"].toInt() == 1)
                result = answer[u"result"][u"result"][u"value"];
        });
        const QJsonObject call {
            {u"id"_qs, 1},
            {u"method"_qs, u"Runtime.evaluate"_qs},
            {u"params"_qs,
             QJsonObject {{u"expression"_qs, expression},
                          {u"userGesture"_qs, true},
                          {u"returnByValue"_qs, true}}},
        };
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
        awaitCondition([&] { return result.has_value(); }, 10s);
        socket.close();
        return result;
    }

    // Waits until `page` says that `condition` (an expression) holds.
    static bool awaitTrue(const QJsonObject &page, const QString &condition,
                          std::chrono::milliseconds limit)
    {
        return awaitCondition([&] { return evaluate(page, condition).value_or(false).toBool(); },
                              limit);
    }

private:
    int m_port;
    QNetworkAccessManager m_network;
};

QString jsString(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact))
        .chopped(1)
        .mid(1);
}

// --- The run -------------------------------------------------------------------

// Named as the benchmarks that report them.
std::map<std::string, ProcessMemory> figures;

int fail(const QString &message)
{
    std::fprintf(stderr, "program_memory_bench: %s\n", qPrintable(message));
    return 1;
}

bool onPlatform(const QUrl &url, const QUrl &origin, const QString &path = {})
{
    return url.scheme() == origin.scheme() && url.host() == origin.host()
        && url.port() == origin.port() && (path.isEmpty() || url.path() == path);
}

// Signs in through the program's window, then opens the five pages from the
// page the sign-in landed on, and the live map from the launcher; true once
// they have loaded.
bool signInAndOpenTabs(ProgramProcess &program, DevTools &devTools, const QUrl &origin,
                       bool withMap, QString &error)
{
    if (!program.press(QStringLiteral("Sign In"), kStartLimit)) {
        error = QStringLiteral("no welcome card to sign in from");
        return false;
    }
    const auto signIn = devTools.awaitPage(
        [&](const QUrl &url) { return onPlatform(url, origin, QStringLiteral("/app-logout/")); },
        kStartLimit);
    if (!signIn) {
        error = QStringLiteral("no sign-in window");
        return false;
    }
    if (!DevTools::awaitTrue(*signIn, QStringLiteral("!!document.forms[0]"), kStartLimit)) {
        error = QStringLiteral("the sign-in form did not load");
        return false;
    }
    DevTools::evaluate(*signIn,
                       QStringLiteral("(() => { const form = document.forms[0];"
                                      " form.username.value = 'demo@corvessen.test';"
                                      " form.password.value = 'demo-password';"
                                      " form.submit(); return true; })()"));

    // The page the sign-in landed on, once its token has been exchanged and
    // the launcher shows in its place. Until then the platform's origin also
    // has the empty page in which a fresh sign-in clears the last session's
    // site data: it goes once that is done, and opens no tabs.
    if (!program.awaitShown(kLauncherCard, kLoadLimit)) {
        error = QStringLiteral("no launcher after the sign-in");
        return false;
    }
    const auto first = devTools.awaitPage(
        [&](const QUrl &url) {
            return onPlatform(url, origin) && url.path() != u"/app-logout/"
                && url.path() != u"/app-exchange/";
        },
        kLoadLimit);
    if (!first
        || !DevTools::awaitTrue(*first, QStringLiteral("document.readyState == 'complete'"),
                                kLoadLimit)) {
        error = QStringLiteral("no platform page after the sign-in");
        return false;
    }
    for (const QString &path : kPages) {
        const QString address = origin.resolved(QUrl(path)).toString();
        DevTools::evaluate(
            *first,
            QStringLiteral("window.open(%1, '_blank', 'noopener'), true").arg(jsString(address)));
    }
    // The map last, so that it is the tab on screen.
    if (withMap && !program.press(kLauncherCard, kLoadLimit)) {
        error = QStringLiteral("no Live Map card");
        return false;
    }
    for (const QString &path : kPages) {
        const auto page = devTools.awaitPage(
            [&](const QUrl &url) { return onPlatform(url, origin, path); }, kLoadLimit);
        if (!page
            || !DevTools::awaitTrue(*page, QStringLiteral("document.readyState == 'complete'"),
                                    kLoadLimit)) {
            error = QStringLiteral("the tab %1 did not load").arg(path);
            return false;
        }
    }
    // The map is live once its fleet is in: until then the program idles
    // while the platform writes the reply, which at 100,000 assets on a
    // busy machine outlasted the first settled readings.
    if (withMap && !program.press(kMapLive, kLoadLimit)) {
        error = QStringLiteral("the map did not go live with its fleet");
        return false;
    }
    return true;
}

std::optional<ProcessMemory> measureProgram(const QString &home, const QUrl &origin, bool withMap,
                                            QString &error)
{
    ProgramProcess program(home, QStringLiteral("Corvessen"));
    program.setEnvironment(QStringLiteral("CORVESSEN_DEMO_ORIGIN"), origin.toString());
    program.setEnvironment(QStringLiteral("QT_PLUGIN_PATH"),
                           QStringLiteral(CORVESSEN_BENCH_PLUGINS));
    program.setEnvironment(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                           QStringLiteral("programmemorybenchdriver"));
    program.setEnvironment(QStringLiteral("CORVESSEN_EXTRA_CA_CERTS"),
                           DemoPlatformFixture::caDirectory() + QStringLiteral("/ca.pem"));
    // A profiler to run the program under (e.g. "heaptrack -o /tmp/map-%r"),
    // its words split at spaces; %r is the run (its home's name, run-1,
    // run-2, ...), so that each run writes an output of its own.
    QStringList command = qEnvironmentVariable("PROGRAM_MEMORY_BENCH_PROFILER")
                              .replace(QStringLiteral("%r"), QFileInfo(home).fileName())
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A preloaded profiler that wraps dlopen makes the call from its own
    // library, whose search path lacks the program's: the program's library
    // would not be found.
    if (!command.isEmpty())
        program.setEnvironment(QStringLiteral("LD_LIBRARY_PATH"),
                               QStringLiteral(CORVESSEN_LIBRARY_DIRECTORY));
    command.append(QStringLiteral(CORVESSEN_EXECUTABLE));
    if (!program.start(QStringLiteral(CORVESSEN_KEYRING_WRAPPER),
                       QStringList {QStringLiteral("--home"), home} + command)) {
        error = QStringLiteral("Corvessen did not start");
        return std::nullopt;
    }
    DevTools devTools(program.debugPort());
    if (!signInAndOpenTabs(program, devTools, origin, withMap, error)) {
        // What the program said last.
        const QList<QByteArray> lines = program.output().split('\n');
        error += QStringLiteral("; Corvessen's last lines:\n")
            + QString::fromUtf8(lines.mid(std::max<qsizetype>(0, lines.size() - 30)).join('\n'));
        return std::nullopt;
    }
    const std::optional<qint64> app = program.processNamed(QStringLiteral("Corvessen"));
    if (!app) {
        error = QStringLiteral("no Corvessen process");
        return std::nullopt;
    }
    if (!awaitSettled(*app)) {
        error = QStringLiteral("Corvessen did not settle");
        return std::nullopt;
    }
    const ProcessMemory memory = processMemoryOf(*app);
    // To look at the settled program (its /proc/PID/smaps, perf): its
    // process stays this long, or until it is ended from outside (a
    // profiler's figures of the settled program are those it had when it
    // was killed).
    if (const int hold = qEnvironmentVariableIntValue("PROGRAM_MEMORY_BENCH_HOLD_SECONDS")) {
        std::fprintf(stderr, "program_memory_bench: Corvessen %lld stays for %d s\n", *app, hold);
        program.awaitEnd(std::chrono::seconds(hold));
    }
    return memory;
}

std::optional<ProcessMemory> measureReference(const QString &home, QString &error)
{
    ProgramProcess reference(home, QStringLiteral("blank-page"));
    if (!reference.start(QStringLiteral(CORVESSEN_BLANK_PAGE_EXECUTABLE), {})
        || !reference.waitForLine("blank page loaded", kStartLimit)) {
        error = QStringLiteral("the blank page did not load");
        return std::nullopt;
    }
    const std::optional<qint64> pid
        = reference.processNamed(QStringLiteral("program_memory_bench_blank_page"));
    if (!pid || !awaitSettled(*pid)) {
        error = QStringLiteral("the blank page did not settle");
        return std::nullopt;
    }
    return processMemoryOf(*pid);
}

void report(benchmark::State &state, const std::string &name)
{
    const auto found = figures.find(name);
    for (auto _ : state) {
        if (found == figures.end()) {
            state.SkipWithError("not measured");
            return;
        }
        state.SetIterationTime(double(found->second.totalKiB()) / 1024);
    }
    if (found == figures.end())
        return;
    const ProcessMemory &memory = found->second;
    state.counters["app_MiB"] = double(memory.appKiB) / 1024;
    state.counters["web_MiB"] = double(memory.webKiB) / 1024;
    state.counters["total_MiB"] = double(memory.totalKiB()) / 1024;
    state.counters["private_MiB"] = double(memory.privateKiB) / 1024;
    state.counters["web_processes"] = memory.webProcesses;
    state.counters["renderers"] = memory.renderers;
}

// The map's own share: the program with it less the program without it.
void reportMapShare(benchmark::State &state, const std::string &withMap)
{
    const auto with = figures.find(withMap);
    const auto without = figures.find(kWithoutMap);
    for (auto _ : state) {
        if (with == figures.end() || without == figures.end()) {
            state.SkipWithError("not measured");
            return;
        }
        state.SetIterationTime(double(with->second.totalKiB() - without->second.totalKiB()) / 1024);
    }
    if (with != figures.end() && without != figures.end())
        state.counters["app_MiB"] = double(with->second.appKiB - without->second.appKiB) / 1024;
}

// The demo platform with a fleet of which the bench account sees
// `visibleAssets` (one client of three), streaming slowly.
bool startPlatform(std::unique_ptr<DemoPlatformProcess> &platform, int visibleAssets,
                   QString &error)
{
    platform.reset();
    platform = std::make_unique<DemoPlatformProcess>();
    if (awaitTask(platform->startTrusted(60s,
                                         {QStringLiteral("--fleet-assets"),
                                          QString::number(visibleAssets * 3),
                                          QStringLiteral("--stream-rate"), QStringLiteral("10"),
                                          QStringLiteral("--realistic-fleet")}),
                  70s))
        return true;
    error = platform->errorString();
    return false;
}

// A home of its own for each run of the program: one signed in before
// starts signed in, without the sign-in this drives.
std::optional<QString> freshHome(const QString &parent, QString &error)
{
    static int runs = 0;
    const QString home = parent + QStringLiteral("/run-%1").arg(++runs);
    if (QDir().mkpath(home) && trustDemoCaInWebEngine(home))
        return home;
    error = QStringLiteral("cannot make a home for the program");
    return std::nullopt;
}

std::optional<ProcessMemory> measureProgramAnew(const QString &parent, const QUrl &origin,
                                                bool withMap, QString &error)
{
    const std::optional<QString> home = freshHome(parent, error);
    return home ? measureProgram(*home, origin, withMap, error) : std::nullopt;
}

bool measureAll(const QString &home, QString &error)
{
    std::unique_ptr<DemoPlatformProcess> platform;
    for (const int assets : kFleets) {
        if (!startPlatform(platform, assets, error))
            return false;
        const std::optional<ProcessMemory> withMap
            = measureProgramAnew(home, platform->origin(), true, error);
        if (!withMap)
            return false;
        figures[withMapName(assets)] = *withMap;
        // The program without the map does not depend on the fleet.
        if (!figures.contains(kWithoutMap)) {
            const std::optional<ProcessMemory> withoutMap
                = measureProgramAnew(home, platform->origin(), false, error);
            if (!withoutMap)
                return false;
            figures[kWithoutMap] = *withoutMap;
        }
    }
    platform.reset();
    const std::optional<ProcessMemory> reference = measureReference(home, error);
    if (!reference)
        return false;
    figures[kBlankPage] = *reference;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvessen-bench-XXXXXX"));
    if (!home.isValid() || !enterPrivateHome(home.path()))
        return fail(QStringLiteral("cannot make a private HOME"));
    benchmark::Initialize(&argc, argv);
    QCoreApplication application(argc, argv);
    if (!trustDemoCaInWebEngine(home.path()))
        return fail(QStringLiteral("cannot trust the demo CA in the web engine"));

    QString error;
    const bool measured = measureAll(home.path(), error);
    if (!measured)
        std::fprintf(stderr, "program_memory_bench: %s\n", qPrintable(error));

    // The figures are memory, reported as the "time" of one iteration: MiB.
    const auto registerMemory = [](const std::string &name, auto reportOf) {
        benchmark::RegisterBenchmark(name.c_str(), reportOf)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    };
    std::vector<BenchRatio> ratios;
    for (const int assets : kFleets) {
        const std::string name = withMapName(assets);
        registerMemory(name, [name](benchmark::State &state) { report(state, name); });
        const std::string share = "BM_MapShare/assets:" + std::to_string(assets);
        registerMemory(share, [name](benchmark::State &state) { reportMapShare(state, name); });
        ratios.push_back({name + "/iterations:1/manual_time",
                          std::string(kBlankPage) + "/iterations:1/manual_time",
                          "proportional set size"});
        // In the reporter's milliseconds: MiB are reported as seconds.
        const double goal = (assets == kFleets.front() ? 100 : 300) * 1000.0;
        ratios.push_back({share + "/iterations:1/manual_time", goal,
                          "the map's own share, MiB; goal: under 1x"});
    }
    registerMemory(kWithoutMap, [](benchmark::State &state) { report(state, kWithoutMap); });
    registerMemory(kBlankPage, [](benchmark::State &state) { report(state, kBlankPage); });
    BenchRatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
