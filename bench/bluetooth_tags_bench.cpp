// Bluetooth tags: a tag's sightings grouped into visits beside a plain stable
// sort of their times, and the Bluetooth asset markers of a large fleet.
#include "app/bluetooth_tags/bluetooth_map_layers.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/tagged_tool.h"
#include "bench/bench_ratios.h"

#include <QGuiApplication>
#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace {

const QDateTime kNow = QDateTime::currentDateTimeUtc();

// A tag's week: visits of ten readings a minute apart, each at one of five
// receivers, handed over in no order.
QList<ToolReader> readings(int count)
{
    QList<ToolReader> list;
    list.reserve(count);
    for (int at = 0; at < count; ++at) {
        const int visit = at / 10;
        const int receiver = (visit * 7) % 5;
        const qint64 ago = qint64(visit) * 3600 + (at % 10) * 60;
        list.append(*ToolReader::fromJson({
            {"asset_id", 1000 + receiver},
            {"name", QStringLiteral("Receiver %1").arg(receiver)},
            {"latitude", -27.47 + receiver * 0.01 + (at % 3) * 0.0002},
            {"longitude", 153.02},
            {"observed_at", kNow.addSecs(-ago).toString(Qt::ISODateWithMs)},
            {"rssi_dbm", -60 - at % 30},
        }));
    }
    // Shuffled the same way on every run.
    for (int at = count - 1; at > 0; --at)
        list.swapItemsAt(at, (at * 7919) % (at + 1));
    return list;
}

// A fleet whose assets carry tags as the demo fleet's do: one in ten with
// a tracker of its own, one in twenty-five with the tag alone; each tag
// heard by one of a hundred receivers.
QList<LiveMapAsset> taggedFleet(int count)
{
    QList<LiveMapAsset> fleet;
    fleet.reserve(count);
    for (int at = 0; at < count; ++at) {
        const int id = 10000 + at;
        const double latitude = -27.0 - (at % 400) * 0.01;
        const double longitude = 150.0 + (at / 400) * 0.01;
        const QString observed = kNow.addSecs(-(at % 900)).toString(Qt::ISODateWithMs);
        const QJsonObject reader {{"asset_id", 1 + at % 100},
                                  {"name", QStringLiteral("Receiver %1").arg(at % 100)},
                                  {"latitude", latitude},
                                  {"longitude", longitude},
                                  {"observed_at", observed},
                                  {"state", "recent"},
                                  {"fresh_until", kNow.addSecs(600).toString(Qt::ISODateWithMs)},
                                  {"rssi_dbm", -60 - at % 30}};
        QJsonObject asset {
            {"name", QStringLiteral("Asset %1").arg(id)},
            {"bluetooth_beacons",
             QJsonArray {QJsonObject {{"id", id},
                                      {"name", "Tag"},
                                      {"asset_id", id},
                                      {"readers", QJsonArray {reader}},
                                      {"position",
                                       QJsonObject {{"latitude", latitude},
                                                    {"longitude", longitude},
                                                    {"reader_asset_id", 1 + at % 100},
                                                    {"reader_name", "Receiver"},
                                                    {"observed_at", observed}}}}}},
        };
        const bool tagOnly = at % 25 == 24;
        if (!tagOnly)
            asset.insert("location",
                         QJsonObject {{"latitude", latitude + 0.001}, {"longitude", longitude}});
        if (!tagOnly && at % 10 != 5)
            asset.remove("bluetooth_beacons");
        fleet.append(LiveMapAsset::fromJson(QString::number(id), asset));
    }
    // What a screen has read before it draws.
    for (const LiveMapAsset &asset : fleet)
        benchmark::DoNotOptimize(asset.locatedBeacon());
    return fleet;
}

void BM_GroupBeaconSightings(benchmark::State &state)
{
    const QList<ToolReader> list = readings(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(groupBeaconSightings(list));
}
BENCHMARK(BM_GroupBeaconSightings)->Unit(benchmark::kMillisecond);

void BM_StableSortOfTheirTimes(benchmark::State &state)
{
    const QList<ToolReader> list = readings(10000);
    for (auto _ : state) {
        std::vector<QDateTime> times;
        times.reserve(std::size_t(list.size()));
        for (const ToolReader &reading : list)
            times.push_back(*reading.observedAt());
        std::stable_sort(times.begin(), times.end(), std::greater<>());
        benchmark::DoNotOptimize(times.data());
    }
}
BENCHMARK(BM_StableSortOfTheirTimes)->Unit(benchmark::kMillisecond);

// What the map does with a new fleet: its tag-located assets, then their
// markers, with a tagged asset selected.
void BM_BluetoothAssetMarkers(benchmark::State &state)
{
    const QList<LiveMapAsset> fleet = taggedFleet(20000);
    const std::optional<QString> selected = fleet[5].id();
    for (auto _ : state) {
        const QList<LiveMapAsset> located = bluetoothLocatedAssets(fleet, std::nullopt);
        benchmark::DoNotOptimize(bluetoothAssetMarkers(located, selected, kNow));
    }
}
BENCHMARK(BM_BluetoothAssetMarkers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    runBenchmarksWithRatios(
        &argc, argv,
        {{"BM_GroupBeaconSightings", std::string("BM_StableSortOfTheirTimes"),
          "10,000 readings grouped against a sort of their times"},
         {"BM_GroupBeaconSightings", 10.0, "goal: under 1x (10 ms)"},
         {"BM_BluetoothAssetMarkers", 5.0, "20,000 assets, goal: under 1x (5 ms)"}});
}
