#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/live_map_socket.h"
#include "app/platform_data/map_asset_sort.h"
#include "app/platform_data/map_fleet_asset_facts.h"
#include "bench_ratios.h"
#include "process_memory.h"
#include "simdjson_walk.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

namespace od = simdjson::ondemand;

constexpr int kFleetSize = 20000;
constexpr int kBeaconTools = 500;
constexpr int kStreamUpdates = 5000;
constexpr int kStreamFramesPerSecond = 100;

// The demo platform's fleet, grown to the size of a large account.
DemoFleet &demoFleet()
{
    static DemoFleet *fleet = [] {
        auto *made = new DemoFleet;
        made->setPushInterval(std::chrono::milliseconds(0));
        made->regenerate(kFleetSize, DemoFleetSpread::Realistic);
        return made;
    }();
    return *fleet;
}

// With room behind it for simdjson, as the request frame reads replies.
QByteArray replyBody(const QByteArray &json)
{
    QByteArray body;
    body.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    body.append(json);
    return body;
}

// The reply of "/map-view/last-location/": asset id -> asset, in fleet order.
QByteArray fleetReply()
{
    QByteArray json = "{";
    for (const QString &id : demoFleet().assetIds()) {
        if (json.size() > 1)
            json += ',';
        json += '"' + id.toUtf8() + "\":";
        json += QJsonDocument(demoFleet().asset(id)).toJson(QJsonDocument::Compact);
    }
    return replyBody(json + '}');
}

// A "/map-view/beacons/" page of the fleet's first tags.
QByteArray beaconPage(int tools)
{
    QJsonArray page;
    for (const QString &id : demoFleet().assetIds()) {
        for (const QJsonValue &tag : demoFleet().asset(id).value("bluetooth_beacons").toArray()) {
            if (page.size() < tools)
                page.append(tag);
        }
    }
    const QJsonObject reply {{"tools", page}, {"next_offset", tools}};
    return replyBody(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

LiveMapResponse response(QByteArray body)
{
    LiveMapResponse reply;
    reply.status = 200;
    reply.body = std::move(body);
    return reply;
}

void simdjsonWalk(benchmark::State &state, const QList<QByteArray> &bodies)
{
    od::parser parser;
    qint64 bytes = 0;
    for (const QByteArray &body : bodies)
        bytes += body.size();
    for (auto _ : state) {
        for (const QByteArray &body : bodies) {
            if (simdjsonWalkDocument(parser, body)) {
                state.SkipWithError("simdjson refused the reply");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Drops a decoded result outside the timed part: the references build
// nothing, so they have nothing to tear down either.
template<class Result> void dropUntimed(benchmark::State &state, Result &result)
{
    state.PauseTiming();
    result = {};
    state.ResumeTiming();
}

void BM_DecodeFleetReply(benchmark::State &state)
{
    const LiveMapResponse reply = response(fleetReply());
    for (auto _ : state) {
        QList<LiveMapAsset> assets = detail::decodeFleetReply(reply);
        benchmark::DoNotOptimize(assets);
        dropUntimed(state, assets);
    }
    state.SetBytesProcessed(state.iterations() * reply.body.size());
}
BENCHMARK(BM_DecodeFleetReply)->Unit(benchmark::kMillisecond);

void BM_SimdjsonWalkFleet(benchmark::State &state)
{
    simdjsonWalk(state, {fleetReply()});
}
BENCHMARK(BM_SimdjsonWalkFleet)->Unit(benchmark::kMillisecond);

// The processor time this thread has spent, in milliseconds: on a loaded
// machine the wall clock also counts the turns of other programs.
double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The two above in turns, one of each per iteration, the first of the two
// alternating: this machine's speed swings by a fifth within seconds, and
// two benchmarks run one after the other meet two different machines. Each
// decode here also meets its records' memory as the walk left it, not warm
// from the decode before, as a fleet's load meets it. The time is the
// decode's; "ratio" is the median of each pair's decode against its walk,
// "floor_ms" the walk's median, both in processor time.
void BM_DecodeAgainstWalkFleet(benchmark::State &state)
{
    const LiveMapResponse reply = response(fleetReply());
    od::parser parser;
    bool refused = false;
    const auto walk = [&] {
        const double start = threadMilliseconds();
        refused = refused || simdjsonWalkDocument(parser, reply.body);
        return threadMilliseconds() - start;
    };
    const auto decode = [&] {
        const double start = threadMilliseconds();
        QList<LiveMapAsset> assets = detail::decodeFleetReply(reply);
        benchmark::DoNotOptimize(assets);
        const double taken = threadMilliseconds() - start;
        assets = {};
        return taken;
    };
    std::vector<double> ratios;
    std::vector<double> floors;
    for (auto _ : state) {
        const bool walkFirst = ratios.size() % 2 == 0;
        const double walked = walkFirst ? walk() : 0;
        const double decoded = decode();
        floors.push_back(walkFirst ? walked : walk());
        ratios.push_back(decoded / floors.back());
        state.SetIterationTime(decoded * 1e-3);
    }
    if (refused)
        state.SkipWithError("simdjson refused the reply");
    state.counters["ratio"] = median(ratios);
    state.counters["floor_ms"] = median(floors);
}
BENCHMARK(BM_DecodeAgainstWalkFleet)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_QJsonFromJsonFleet(benchmark::State &state)
{
    const QByteArray body = fleetReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_QJsonFromJsonFleet)->Unit(benchmark::kMillisecond);

void BM_DecodeBeaconPage(benchmark::State &state)
{
    const QByteArray body = beaconPage(kBeaconTools);
    for (auto _ : state) {
        std::optional<detail::BeaconPage> page = detail::readBeaconPage(body);
        benchmark::DoNotOptimize(page);
        dropUntimed(state, page);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_DecodeBeaconPage)->Unit(benchmark::kMicrosecond);

void BM_SimdjsonWalkBeaconPage(benchmark::State &state)
{
    simdjsonWalk(state, {beaconPage(kBeaconTools)});
}
BENCHMARK(BM_SimdjsonWalkBeaconPage)->Unit(benchmark::kMicrosecond);

// One second of the stream as the demo platform sends it: frames of 50
// assets each, every asset with its whole location.
QList<QString> streamFrames()
{
    constexpr int kAssetsPerFrame = kStreamUpdates / kStreamFramesPerSecond;
    const QStringList &ids = demoFleet().assetIds();
    QList<QString> frames;
    for (int frame = 0; frame < kStreamFramesPerSecond; ++frame) {
        QJsonObject message;
        for (int i = 0; i < kAssetsPerFrame; ++i) {
            const QString &id = ids[((frame * kAssetsPerFrame + i) * 7919) % ids.size()];
            message.insert(id,
                           QJsonObject {{"location", demoFleet().asset(id).value("location")},
                                        {"status", "active"}});
        }
        frames.append(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    return frames;
}

// What the socket does with each text frame on arrival.
void BM_DecodeStreamFrames(benchmark::State &state)
{
    const QList<QString> frames = streamFrames();
    for (auto _ : state) {
        for (const QString &frame : frames)
            benchmark::DoNotOptimize(detail::decodeLiveMapText(frame));
    }
}
BENCHMARK(BM_DecodeStreamFrames)->Unit(benchmark::kMillisecond);

// What the controller's merge reads of each message, building nothing else.
void BM_ReadStreamFrames(benchmark::State &state)
{
    QList<LiveMapMessage> messages;
    for (const QString &frame : streamFrames())
        messages.append(detail::decodeLiveMapText(frame));
    qint64 entries = 0;
    for (auto _ : state) {
        for (const LiveMapMessage &message : messages)
            detail::readLiveUpdates(
                message, [&entries](std::string_view, const LiveMapLiveUpdate &) { ++entries; });
    }
    benchmark::DoNotOptimize(entries);
}
BENCHMARK(BM_ReadStreamFrames)->Unit(benchmark::kMillisecond);

void BM_SimdjsonWalkStreamFrames(benchmark::State &state)
{
    QList<QByteArray> bodies;
    for (const QString &frame : streamFrames())
        bodies.append(replyBody(frame.toUtf8()));
    simdjsonWalk(state, bodies);
}
BENCHMARK(BM_SimdjsonWalkStreamFrames)->Unit(benchmark::kMillisecond);

QCoro::Task<std::optional<QString>> signedOut()
{
    co_return std::nullopt;
}

// Stream messages of one asset each, every one newer than the last, as the
// stream's frames decode them.
QList<LiveMapMessage> streamUpdates(int count)
{
    const QStringList &ids = demoFleet().assetIds();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QList<LiveMapMessage> updates;
    updates.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString time = start.addMSecs(i + 1).toString(Qt::ISODateWithMs);
        const QJsonObject location {{"latitude", -27.0 - i * 1e-5},
                                    {"longitude", 153.0},
                                    {"speed", i % 100},
                                    {"record_time_device", time},
                                    {"receive_time", time}};
        const QJsonObject message {{ids[(i * 7919) % ids.size()],
                                    QJsonObject {{"location", location}, {"status", "active"}}}};
        const QByteArray frame = QJsonDocument(message).toJson(QJsonDocument::Compact);
        updates.append(detail::decodeLiveMapMessage(frame, true));
    }
    return updates;
}

// A running controller whose fleet is set directly (its load finds no
// session and stops, leaving it running without a stream). Every round
// starts from a freshly decoded fleet and fresh messages, as the stream
// brings them: nothing is derived or cached before it is timed.
void BM_ApplyStreamUpdates(benchmark::State &state)
{
    LiveMapApi api(QUrl(QStringLiteral("https://127.0.0.1:9")), [] { return signedOut(); });
    LiveMapController controller(&api);
    int notifications = 0;
    controller.addListener(&controller, [&notifications] { ++notifications; });
    auto start = controller.start();
    while (controller.loading())
        QCoreApplication::processEvents();
    const LiveMapResponse reply = response(fleetReply());
    for (auto _ : state) {
        state.PauseTiming();
        controller.replaceAssets(detail::decodeFleetReply(reply), true);
        const QList<LiveMapMessage> updates = streamUpdates(int(state.range(0)));
        state.ResumeTiming();
        for (const LiveMapMessage &update : updates)
            controller.merge(update, controller.loadGeneration());
        benchmark::DoNotOptimize(controller.assets());
    }
    state.counters["per_update_us"] = benchmark::Counter(
        double(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["notifications"]
        = benchmark::Counter(notifications, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ApplyStreamUpdates)->Arg(kStreamUpdates)->Unit(benchmark::kMillisecond);

// What the screen reads of every record between two notifications: its
// marker, its row and what the fleet panel derives from it.
void readAsTheScreen(const LiveMapAsset &asset, const QDateTime &now)
{
    benchmark::DoNotOptimize(asset.mapPosition());
    benchmark::DoNotOptimize(asset.heading());
    benchmark::DoNotOptimize(asset.effectiveStatus(now));
    benchmark::DoNotOptimize(asset.name());
    benchmark::DoNotOptimize(asset.reference());
    benchmark::DoNotOptimize(asset.lastUpdated());
    benchmark::DoNotOptimize(asset.categoryIds());
    benchmark::DoNotOptimize(asset.searchText());
    benchmark::DoNotOptimize(mapFleetAssetFacts(asset));
}

// The stream's merges into records that a snapshot of the fleet still
// shares (shared:1), as the screen's lists and markers hold them between two
// notifications: each merge gives its record data of its own first. The
// records were read as the screen reads them, so that what they derive is
// copied or forgotten too, and dropping the snapshot afterwards is timed
// with the merges, as the screen pays for it too. The reference is the same
// merges into records nothing else holds (shared:0).
void BM_MergeIntoSharedRecords(benchmark::State &state)
{
    const LiveMapResponse reply = response(fleetReply());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qsizetype fleetSize = demoFleet().assetIds().size();
    for (auto _ : state) {
        state.PauseTiming();
        QList<LiveMapAsset> fleet = detail::decodeFleetReply(reply);
        for (const LiveMapAsset &asset : std::as_const(fleet))
            readAsTheScreen(asset, now);
        // A list of its own, whose records share their data with the fleet's.
        auto snapshot = std::make_unique<QList<LiveMapAsset>>();
        if (state.range(1))
            *snapshot = QList<LiveMapAsset>(fleet.cbegin(), fleet.cend());
        const QList<LiveMapMessage> updates = streamUpdates(int(state.range(0)));
        state.ResumeTiming();
        for (qsizetype i = 0; i < updates.size(); ++i) {
            // The asset that streamUpdates() sends the i-th update for.
            LiveMapAsset &asset = fleet[(i * 7919) % fleetSize];
            detail::readLiveUpdates(updates[i],
                                    [&](std::string_view, const LiveMapLiveUpdate &entry) {
                                        asset.mergeLiveUpdateInPlace(entry);
                                        asset.demoteStaleInPlace(now);
                                    });
        }
        snapshot.reset();
        benchmark::DoNotOptimize(fleet);
        dropUntimed(state, fleet);
    }
    state.counters["per_update_us"] = benchmark::Counter(
        double(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeIntoSharedRecords)
    ->ArgNames({"", "shared"})
    ->Args({kStreamUpdates, 1})
    ->Args({kStreamUpdates, 0})
    ->Unit(benchmark::kMillisecond);

// The memory in use, in bytes: the heap's, and what the heap holds from the
// system beside the process's anonymous memory, so that memory mapped
// outside the heap (a large reply's record blocks) counts too.
struct MemoryInUse
{
    qint64 heap = 0;
    qint64 heapFromSystem = 0;
    qint64 anonymous = 0;

    static MemoryInUse now()
    {
        const struct mallinfo2 info = mallinfo2();
        return {qint64(info.uordblks + info.hblkhd), qint64(info.arena + info.hblkhd),
                rollupKiB(QCoreApplication::applicationPid(), "Anonymous") * 1024};
    }
    qint64 grownSince(const MemoryInUse &before) const
    {
        const qint64 outsideHeap
            = (anonymous - before.anonymous) - (heapFromSystem - before.heapFromSystem);
        return heap - before.heap + std::max<qint64>(outsideHeap, 0);
    }
};

// What the records of a decoded fleet hold in memory beside the reply
// they view, per asset: as decoded (read:0), and once read as the screen
// reads them (read:1). Memory, reported as the "time" of an iteration, one
// millisecond a byte, against the reply's own bytes per asset.
void BM_FleetRecordHeap(benchmark::State &state)
{
    const LiveMapResponse reply = response(fleetReply());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The parser's room, which it keeps, is not the records'.
    benchmark::DoNotOptimize(detail::decodeFleetReply(reply));
    for (auto _ : state) {
        const MemoryInUse before = MemoryInUse::now();
        const QList<LiveMapAsset> fleet = detail::decodeFleetReply(reply);
        if (state.range(0)) {
            for (const LiveMapAsset &asset : fleet)
                readAsTheScreen(asset, now);
        }
        state.SetIterationTime(double(MemoryInUse::now().grownSince(before)) / double(fleet.size())
                               * 1e-3);
    }
}
BENCHMARK(BM_FleetRecordHeap)
    ->ArgName("read")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FleetReplyBytes(benchmark::State &state)
{
    const LiveMapResponse reply = response(fleetReply());
    const auto assets = double(demoFleet().assetIds().size());
    for (auto _ : state)
        state.SetIterationTime(double(reply.body.size()) / assets * 1e-3);
}
BENCHMARK(BM_FleetReplyBytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SortFleet(benchmark::State &state)
{
    const auto sort = static_cast<MapAssetSort>(state.range(0));
    const QList<LiveMapAsset> assets = detail::decodeFleetReply(response(fleetReply()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        QList<LiveMapAsset> sorted = assets;
        sortMapAssets(sorted, sort, now);
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortFleet)
    ->ArgName("sort")
    ->DenseRange(int(MapAssetSort::reference), int(MapAssetSort::site))
    ->Unit(benchmark::kMillisecond);

// The first sort of a fleet just decoded, which the list pays after every
// fleet reply: nothing derived from the records yet, their texts still
// parts of the reply.
void BM_SortFleetFirst(benchmark::State &state)
{
    const auto sort = static_cast<MapAssetSort>(state.range(0));
    const LiveMapResponse reply = response(fleetReply());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        state.PauseTiming();
        QList<LiveMapAsset> assets = detail::decodeFleetReply(reply);
        state.ResumeTiming();
        sortMapAssets(assets, sort, now);
        benchmark::DoNotOptimize(assets);
        dropUntimed(state, assets);
    }
}
BENCHMARK(BM_SortFleetFirst)
    ->ArgName("sort")
    ->DenseRange(int(MapAssetSort::reference), int(MapAssetSort::site))
    ->Unit(benchmark::kMillisecond);

// The first read of a fleet just decoded of where its tagged assets are,
// which fitting the map to the fleet pays after every fleet reply: each
// tagged asset's beacons read from their text in the reply.
void BM_LocateBeaconsFirst(benchmark::State &state)
{
    const LiveMapResponse reply = response(fleetReply());
    qint64 located = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<LiveMapAsset> assets = detail::decodeFleetReply(reply);
        state.ResumeTiming();
        located = 0;
        for (const LiveMapAsset &asset : assets)
            located += asset.locatedBeacon() ? 1 : 0;
        benchmark::DoNotOptimize(located);
        dropUntimed(state, assets);
    }
    state.counters["located"] = double(located);
}
BENCHMARK(BM_LocateBeaconsFirst)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::vector<BenchRatio> ratios {
        {"BM_DecodeFleetReply", std::string("BM_SimdjsonWalkFleet"), "goal: at most 1.15x"},
        {"BM_DecodeFleetReply", std::string("BM_QJsonFromJsonFleet"), "Qt's parse alone"},
        {"BM_DecodeBeaconPage", std::string("BM_SimdjsonWalkBeaconPage"), "goal: at most 1.5x"},
        {"BM_DecodeStreamFrames", std::string("BM_SimdjsonWalkStreamFrames"),
         "the check on arrival"},
        {"BM_ReadStreamFrames", std::string("BM_SimdjsonWalkStreamFrames"), "the merge's read"},
        // 5,000 updates a second in under 10% of a core: 100 ms of work per 5,000.
        {"BM_ApplyStreamUpdates/5000", 100.0, "goal: under 1x"},
        {"BM_FleetRecordHeap/read:0/iterations:1/manual_time",
         std::string("BM_FleetReplyBytes/iterations:1/manual_time"),
         "the records' memory as decoded against the reply, bytes per asset"},
        {"BM_FleetRecordHeap/read:1/iterations:1/manual_time",
         std::string("BM_FleetReplyBytes/iterations:1/manual_time"),
         "the same once read as the screen reads them"},
        {"BM_MergeIntoSharedRecords/5000/shared:1",
         std::string("BM_MergeIntoSharedRecords/5000/shared:0"), "the copies that sharing costs"},
    };
    for (int sort = int(MapAssetSort::reference); sort <= int(MapAssetSort::site); ++sort) {
        ratios.push_back({"BM_SortFleet/sort:" + std::to_string(sort), 15.0, "goal: under 1x"});
        ratios.push_back({"BM_SortFleetFirst/sort:" + std::to_string(sort),
                          "BM_SortFleet/sort:" + std::to_string(sort),
                          "the first sort against a later one"});
    }
    runBenchmarksWithRatios(&argc, argv, std::move(ratios));
    return 0;
}
