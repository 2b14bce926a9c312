#include "app/live_map/live_map_controller.h"
#include "app/live_map/live_map_fleet_endpoints.h"
#include "app/live_map/map_asset_sort.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr int kFleetSize = 20000;
constexpr int kStreamUpdates = 5000;

const QDateTime kMadeAt = QDateTime::currentDateTimeUtc();

QString isoTime(const QDateTime &time)
{
    return time.toOffsetFromUtc(10 * 3600).toString(Qt::ISODate);
}

// An asset as the platform describes it, of the usual size.
QJsonObject platformAsset(int index)
{
    const QDateTime reported = kMadeAt.addSecs(-(index % 900));
    QJsonObject asset {
        {"id", index + 1},
        {"name", QStringLiteral("Isuzu NPR #%1").arg(index)},
        {"reference", QStringLiteral("NW-%1").arg(index, 5, 10, QLatin1Char('0'))},
        {"client_id", 11 + index % 3},
        {"client_name", QStringLiteral("Client %1").arg(index % 3)},
        {"site_id", 100 + index % 7},
        {"site_name", index % 2 ? QStringLiteral("North depot") : QStringLiteral("south depot")},
        {"serial_number", QStringLiteral("86%1").arg(1000000 + index)},
        {"status",
         index % 4 ? QJsonValue("normal") : QJsonValue(QJsonArray {"active", "green_flashing"})},
        {"categories",
         QJsonArray {QJsonObject {{"id", index % 5 + 1}, {"name", "Heavy vehicles"}}}},
        {"location",
         QJsonObject {
             {"latitude", -27.4 + (index % 1000) * 0.001},
             {"longitude", 153.0 + (index % 997) * 0.001},
             {"heading", index % 360},
             {"speed", index % 90},
             {"address", QStringLiteral("%1 Depot Road, Brisbane QLD").arg(index % 400)},
             {"record_time", isoTime(reported)},
             {"record_time_device", isoTime(reported.addSecs(-2))},
             {"receive_time", reported.toString(Qt::ISODateWithMs)},
             {"ignition_input_status", index % 4 == 0},
             {"movement_trip_status", false},
         }},
    };
    if (index % 50 == 7) {
        asset.insert("bluetooth_beacons",
                     QJsonArray {QJsonObject {{"id", 5000 + index},
                                              {"asset_id", index + 1},
                                              {"name", "Chainsaw"},
                                              {"readers", QJsonArray {}}}});
    }
    return asset;
}

// The reply of "/map-view/last-location/": asset id -> asset.
QByteArray fleetReply(int count)
{
    QByteArray body = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += '"' + QByteArray::number(i + 1) + "\":";
        body += QJsonDocument(platformAsset(i)).toJson(QJsonDocument::Compact);
    }
    return body + '}';
}

QList<LiveMapAsset> fleet(int count)
{
    LiveMapResponse response;
    response.status = 200;
    response.body = fleetReply(count);
    return detail::decodeFleetReply(response);
}

void BM_DecodeFleetReply(benchmark::State &state)
{
    LiveMapResponse response;
    response.status = 200;
    response.body = fleetReply(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(detail::decodeFleetReply(response));
    state.SetBytesProcessed(state.iterations() * response.body.size());
}
BENCHMARK(BM_DecodeFleetReply)->Arg(kFleetSize)->Unit(benchmark::kMillisecond);

QCoro::Task<std::optional<QString>> signedOut()
{
    co_return std::nullopt;
}

// Stream messages of one asset each, every one newer than the last.
QList<QJsonObject> streamUpdates(int count, int fleetSize)
{
    QList<QJsonObject> updates;
    updates.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString time = isoTime(kMadeAt.addSecs(i + 1));
        const QJsonObject location {{"latitude", -27.0 - i * 1e-5},
                                    {"longitude", 153.0},
                                    {"speed", i % 100},
                                    {"record_time_device", time},
                                    {"receive_time", time}};
        const QJsonObject message {{QString::number((i * 7919) % fleetSize + 1),
                                    QJsonObject {{"location", location}, {"status", "active"}}}};
        // Through text, as each frame of the stream arrives.
        const QByteArray frame = QJsonDocument(message).toJson(QJsonDocument::Compact);
        updates.append(QJsonDocument::fromJson(frame).object());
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
    LiveMapResponse response;
    response.status = 200;
    response.body = fleetReply(kFleetSize);
    for (auto _ : state) {
        state.PauseTiming();
        controller.replaceAssets(detail::decodeFleetReply(response), true);
        const QList<QJsonObject> updates = streamUpdates(int(state.range(0)), kFleetSize);
        state.ResumeTiming();
        for (const QJsonObject &update : updates)
            controller.merge(update, controller.loadGeneration());
        benchmark::DoNotOptimize(controller.assets());
    }
    state.counters["notifications"]
        = benchmark::Counter(notifications, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ApplyStreamUpdates)->Arg(kStreamUpdates)->Unit(benchmark::kMillisecond);

void BM_SortFleet(benchmark::State &state)
{
    const auto sort = static_cast<MapAssetSort>(state.range(0));
    const QList<LiveMapAsset> assets = fleet(kFleetSize);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
