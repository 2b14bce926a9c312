// What the live stream costs the app: the demo platform, as a program of its
// own, streams 5,000 asset updates a second to an account that sees 20,000
// assets, and each benchmark follows it for 10 s of wall time. The figure of
// each is the CPU time the app's thread spent in those 10 s: first the
// platform client's stream alone, its decoded messages handed to the app's
// thread (the reference; the socket, TLS and decode run on a thread of the
// socket's own), then the real live fleet controller on top of it. The next one replays the same
// stream without a socket, for a steadier figure of the decode and merge;
// the last ones read its report times, against Qt's own reading.
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/live_map_socket.h"
#include "app/platform_data/map_json.h"
#include "bench_demo_platform.h"
#include "bench_ratios.h"
#include "tests/support/async.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <memory>
#include <vector>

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

// A fleet like the demo platform's, and its stream: 100 frames a second of
// 50 assets each, every asset's report a whole new location. The first 4 s
// reach every asset once, untimed, so that the 10 s timed after them merge
// into records that have been merged into before, as a screen's do.
constexpr int kOfflineFleet = 20000;
constexpr int kFramesPerSecond = 100;
constexpr int kAssetsPerFrame = 50;
constexpr int kWarmFrames = kOfflineFleet / kAssetsPerFrame;
constexpr int kTimedFrames = kFramesPerSecond * 10;
// The screen catches up on the changed records about every 120 ms.
constexpr int kFramesPerRefresh = 12;

QCoro::Task<std::optional<QString>> signedOut()
{
    co_return std::nullopt;
}

QByteArray offlineAssetId(int index)
{
    return QByteArray::number(100000 + index);
}

QJsonObject offlineLocation(int index, int tick, const QDateTime &at)
{
    const double step = ((tick % 7) - 3) * 0.0004;
    const QString local = at.toOffsetFromUtc(10 * 3600).toString(Qt::ISODate);
    return {
        {"latitude", -27.4 + (index % 100) * 0.002 + step},
        {"longitude", 153.0 + (index % 97) * 0.002 - step},
        {"heading", (index * 29 + tick * 15) % 360},
        {"speed", 20 + tick % 60},
        {"address", QStringLiteral("%1 Depot Road, Eagle Farm").arg(index)},
        {"record_time", local},
        {"record_time_device", local},
        {"receive_time", at.toUTC().toString(Qt::ISODateWithMs)},
        {"ignition_input_status", true},
        {"movement_trip_status", true},
        {"output_1_status", 0},
        {"external_voltage", 12400 + index % 2000},
        {"battery_voltage", 3.6},
        {"cellular_quality", index % 101},
        {"satellites", index % 16},
        {"fix_status", 3},
    };
}

LiveMapResponse offlineFleetReply(const QDateTime &at)
{
    QByteArray json = "{";
    for (int index = 0; index < kOfflineFleet; ++index) {
        const QJsonObject asset {
            {"id", 100000 + index},
            {"name", QStringLiteral("FMB920 #%1").arg(index)},
            {"reference", QStringLiteral("AC-%1").arg(index, 5, 10, QLatin1Char('0'))},
            {"client_id", 1},
            {"client_name", "Acme Hire"},
            {"site_id", 11},
            {"site_name", "North depot"},
            {"categories", QJsonArray {QJsonObject {{"id", index % 5 + 1}, {"name", "Trucks"}}}},
            {"status", "normal"},
            {"model", "FMB920"},
            {"serial_number", QString::number(8600000 + index)},
            {"location", offlineLocation(index, 0, at.addSecs(-600))},
        };
        if (json.size() > 1)
            json += ',';
        json += '"' + offlineAssetId(index) + "\":";
        json += QJsonDocument(asset).toJson(QJsonDocument::Compact);
    }
    json += '}';
    LiveMapResponse reply;
    reply.status = 200;
    reply.body.reserve(json.size() + 64);
    reply.body.append(json);
    return reply;
}

// The frames as the socket receives them, in UTF-16.
std::vector<QString> offlineFrames(const QDateTime &start)
{
    std::vector<QString> frames;
    frames.reserve(kWarmFrames + kTimedFrames);
    int next = 0;
    for (int frame = 0; frame < kWarmFrames + kTimedFrames; ++frame) {
        const QDateTime at = start.addMSecs(qint64(frame) * 1000 / kFramesPerSecond);
        QJsonObject message;
        for (int i = 0; i < kAssetsPerFrame; ++i) {
            const int index = (next++ * 7919) % kOfflineFleet;
            message.insert(QString::fromLatin1(offlineAssetId(index)),
                           QJsonObject {{"location", offlineLocation(index, frame, at)},
                                        {"status", "active"}});
        }
        frames.push_back(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    return frames;
}

// What a screen reads of the records that changed since its last refresh,
// which it then holds until its next one.
class OfflineScreen
{
public:
    explicit OfflineScreen(const LiveMapController &controller)
        : m_controller(controller)
        , m_held(controller.assets().cbegin(), controller.assets().cend())
        , m_seen(controller.revision())
    { }

    void refresh(const QDateTime &now)
    {
        const std::vector<qsizetype> changed = m_controller.changedPlacesSince(m_seen).value();
        for (const qsizetype place : changed) {
            const LiveMapAsset &asset = m_controller.assets().at(place);
            m_held[std::size_t(place)] = asset;
            benchmark::DoNotOptimize(asset.mapPosition());
            benchmark::DoNotOptimize(asset.heading());
            benchmark::DoNotOptimize(asset.effectiveStatus(now));
            benchmark::DoNotOptimize(asset.lastUpdated());
        }
        m_seen = m_controller.revision();
    }

private:
    const LiveMapController &m_controller;
    std::vector<LiveMapAsset> m_held;
    quint64 m_seen;
};

// The frames decoded and merged as the socket and the controller do, with
// the screen's refreshes between them.
class OfflineStream
{
public:
    OfflineStream(LiveMapController &controller, const QDateTime &start)
        : m_controller(controller)
        , m_start(start)
        , m_frames(offlineFrames(start))
    { }

    void follow(std::size_t from, std::size_t to, OfflineScreen &screen)
    {
        for (std::size_t frame = from; frame < to; ++frame) {
            m_controller.merge(m_decoder.decodeText(m_frames[frame]),
                               m_controller.loadGeneration());
            if ((frame + 1) % kFramesPerRefresh == 0)
                screen.refresh(m_start.addMSecs(qint64(frame) * 1000 / kFramesPerSecond));
        }
    }

private:
    LiveMapController &m_controller;
    QDateTime m_start;
    std::vector<QString> m_frames;
    // The socket's own, as it decodes its frames.
    detail::LiveMessageDecoder m_decoder;
};

// A new fleet, each of whose records the stream then reaches once; not
// inlined, so that profiles tell it from the timed part.
[[gnu::noinline]] std::unique_ptr<OfflineScreen>
offlineWarmUp(LiveMapController &controller, const LiveMapResponse &reply, OfflineStream &stream)
{
    controller.replaceAssets(detail::decodeFleetReply(reply), true);
    auto screen = std::make_unique<OfflineScreen>(controller);
    stream.follow(0, kWarmFrames, *screen);
    benchmark::ClobberMemory();
    return screen;
}

// The stream's decode and merge into a fleet whose changed records a screen
// holds and reads until its next refresh, as the map's markers and list do:
// each merge gives its record data of its own, and the screen lets the old
// data go at its next refresh.
void BM_FollowStreamOffline(benchmark::State &state)
{
    LiveMapApi api(QUrl(QStringLiteral("https://127.0.0.1:9")), [] { return signedOut(); });
    LiveMapController controller(&api);
    auto started = controller.start();
    while (controller.loading())
        QCoreApplication::processEvents();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const LiveMapResponse reply = offlineFleetReply(start);
    OfflineStream stream(controller, start);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<OfflineScreen> screen = offlineWarmUp(controller, reply, stream);
        state.ResumeTiming();
        stream.follow(kWarmFrames, kWarmFrames + kTimedFrames, *screen);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["per_update_us"] = benchmark::Counter(
        double(kTimedFrames) * kAssetsPerFrame,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FollowStreamOffline)->Unit(benchmark::kMillisecond);

// The report times of a stream's updates, in the platform's form with its
// offset ("2026-12-30T23:33:20.125+10:00"), as UTF-8 from the update's text.
std::vector<QByteArray> reportTimes()
{
    std::vector<QByteArray> times;
    const QDateTime start = QDateTime::currentDateTimeUtc().toOffsetFromUtc(10 * 3600);
    for (int i = 0; i < 1000; ++i)
        times.push_back(start.addMSecs(qint64(i) * 7919).toString(Qt::ISODateWithMs).toUtf8());
    return times;
}

// The reference: Qt's own ISO reading of the same times from UTF-16.
void BM_ReportTimesByQt(benchmark::State &state)
{
    std::vector<QString> times;
    for (const QByteArray &time : reportTimes())
        times.push_back(QString::fromUtf8(time));
    for (auto _ : state) {
        for (const QString &time : times)
            benchmark::DoNotOptimize(QDateTime::fromString(time, Qt::ISODateWithMs).toUTC());
    }
}
BENCHMARK(BM_ReportTimesByQt)->Unit(benchmark::kMicrosecond);

// What the merge reads of each update's times.
void BM_ReportTimes(benchmark::State &state)
{
    const std::vector<QByteArray> times = reportTimes();
    for (auto _ : state) {
        for (const QByteArray &time : times)
            benchmark::DoNotOptimize(
                detail::parseUtf8IsoDateTime(std::string_view(time.data(), time.size()), true));
    }
}
BENCHMARK(BM_ReportTimes)->Unit(benchmark::kMicrosecond);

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
                             QString::number(kPlatformUpdatesPerSecond),
                             QStringLiteral("--realistic-fleet")};
    if (const std::optional<QString> failure = startBenchDemoPlatform(platform, grown))
        return benchFailure("live_feed_bench", *failure);

    BenchRatioReporter reporter({
        {"BM_LiveFleetController/iterations:1/manual_time",
         "BM_StreamSocketAlone/iterations:1/manual_time", "the stream alone: 1x"},
        {"BM_LiveFleetController/iterations:1/manual_time", kGoalMilliseconds,
         "goal: under 1x, 10% of one core"},
        {"BM_ReportTimes", "BM_ReportTimesByQt", "Qt's ISO reading: 1x"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
