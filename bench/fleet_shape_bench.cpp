#include "app/platform_data/asset_cluster.h"
#include "app/platform_data/asset_cluster_tree.h"
#include "app/platform_data/recent_trail.h"
#include "bench_ratios.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/web_mercator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kFleetSize = 20000;
constexpr int kTrailPoints = 50000;
const QSizeF kViewSize(1600, 1000);
// A fleet spread over a region the size of a state, its centre in view.
const LatLng kCentre {-33.5, 150.5};
// The whole region, a city, and a suburb.
constexpr int kZooms[] = {6, 10, 14};

// Positions cluster around a few depots, as real fleets do, with the rest
// spread out.
const QList<LiveMapAsset> &fleet()
{
    static const QList<LiveMapAsset> assets = [] {
        QRandomGenerator random(20000);
        QList<LiveMapAsset> made;
        made.reserve(kFleetSize);
        for (int at = 0; at < kFleetSize; ++at) {
            const bool atDepot = at % 3 != 0;
            const double spread = atDepot ? 0.05 : 3.0;
            const double depot = atDepot ? double(at % 12) * 0.4 - 2.2 : 0;
            const QJsonObject location {
                {u"latitude"_s,
                 kCentre.latitude + depot / 2 + (random.bounded(2 * spread) - spread)},
                {u"longitude"_s,
                 kCentre.longitude + depot + (random.bounded(2 * spread) - spread)}};
            made.append(LiveMapAsset::fromJson(QString::number(at), {{u"location"_s, location}}));
        }
        return made;
    }();
    return assets;
}

// The view point of a position: the camera's centre in the middle of the view.
struct ViewProjection
{
    double zoom;
    QPointF origin;

    explicit ViewProjection(double zoom)
        : zoom(zoom)
        , origin(WebMercator::project(kCentre, zoom)
                 - QPointF(kViewSize.width() / 2, kViewSize.height() / 2))
    { }

    QPointF operator()(const LatLng &point) const
    {
        return WebMercator::project(point, zoom) - origin;
    }
};

AssetProjection assetProjection(double zoom)
{
    return [view = ViewProjection(zoom)](const LiveMapAsset &asset) {
        return view({*asset.latitude(), *asset.longitude()});
    };
}

// The reference: projecting every asset once, which any marker layer does.
void BM_ProjectFleet(benchmark::State &state)
{
    const AssetProjection project = assetProjection(double(state.range(0)));
    for (auto _ : state) {
        for (const LiveMapAsset &asset : fleet())
            benchmark::DoNotOptimize(project(asset));
    }
}
BENCHMARK(BM_ProjectFleet)
    ->ArgName("zoom")
    ->Arg(kZooms[0])
    ->Arg(kZooms[1])
    ->Arg(kZooms[2])
    ->Unit(benchmark::kMillisecond);

void BM_ClusterFleet(benchmark::State &state)
{
    const AssetProjection project = assetProjection(double(state.range(0)));
    AssetClusterOptions options;
    options.viewport = QRectF(QPointF(0, 0), kViewSize);
    options.selectedAssetId = u"17"_s;
    qsizetype clusters = 0;
    for (auto _ : state) {
        const QList<AssetCluster> made = clusterAssets(fleet(), project, options);
        clusters = made.size();
        benchmark::DoNotOptimize(made);
    }
    state.counters["clusters"] = double(clusters);
}
BENCHMARK(BM_ClusterFleet)
    ->ArgName("zoom")
    ->Arg(kZooms[0])
    ->Arg(kZooms[1])
    ->Arg(kZooms[2])
    ->Unit(benchmark::kMillisecond);

// The fleet's world points at zoom 0, made once per fleet change as the
// map's marker layer makes them: a camera change then only scales and
// moves them.
const std::vector<QPointF> &fleetWorldPoints()
{
    static const std::vector<QPointF> points = [] {
        std::vector<QPointF> made;
        made.reserve(std::size_t(fleet().size()));
        for (const LiveMapAsset &asset : fleet())
            made.push_back(WebMercator::project({*asset.latitude(), *asset.longitude()}, 0));
        return made;
    }();
    return points;
}

// The same pass over the fleet's points laid out beside its records and
// projected for the camera once, told by index in the storage of the last
// answer: what the pass itself costs, without a record read. (The live
// map's marker layer asks its tree of the fleet's points instead.)
void BM_ClusterFleetPoints(benchmark::State &state)
{
    const MapTransform transform({kCentre, double(state.range(0))}, kViewSize);
    std::vector<QPointF> points;
    std::vector<std::uint8_t> single;
    points.reserve(fleetWorldPoints().size());
    for (const QPointF &world : fleetWorldPoints()) {
        points.push_back(transform.worldToView(world));
        single.push_back(0);
    }
    // Asset 17 stays a marker of its own, as the selected one does in
    // BM_ClusterFleet.
    single[17] = 1;
    const QRectF viewport(QPointF(0, 0), kViewSize);
    AssetClusterMembership made;
    for (auto _ : state) {
        made = clusterPointIndices(points, single, true, viewport, std::move(made));
        benchmark::DoNotOptimize(made.clusters.data());
    }
    state.counters["clusters"] = double(made.clusters.size());
}
BENCHMARK(BM_ClusterFleetPoints)
    ->ArgName("zoom")
    ->Arg(kZooms[0])
    ->Arg(kZooms[1])
    ->Arg(kZooms[2])
    ->Unit(benchmark::kMillisecond);

// The live map's tree of the fleet's points, built for each new fleet and
// again once it took too many moves: part of the time from a fleet's
// reply to its first markers.
void BM_BuildClusterTree(benchmark::State &state)
{
    const std::vector<QPointF> &points = fleetWorldPoints();
    std::vector<std::uint8_t> kinds;
    kinds.reserve(points.size());
    for (std::size_t place = 0; place < points.size(); ++place)
        kinds.push_back(std::uint8_t(place % kAssetClusterKinds));
    AssetClusterTree tree;
    for (auto _ : state) {
        tree.build(points, kinds);
        benchmark::DoNotOptimize(tree.size());
    }
}
BENCHMARK(BM_BuildClusterTree)->Unit(benchmark::kMillisecond);

// A week of reports every 12 s from a vehicle wandering around the
// centre, with a lost fix now and then and a night's stop.
const std::vector<AssetHistoryRecord> &trailRecords()
{
    static const std::vector<AssetHistoryRecord> records = [] {
        QRandomGenerator random(50000);
        std::vector<AssetHistoryRecord> made;
        made.reserve(kTrailPoints);
        const HistoryInstant start = std::chrono::sys_days {std::chrono::year_month_day {
            std::chrono::year(2024), std::chrono::May, std::chrono::day(1)}};
        double latitude = kCentre.latitude;
        double longitude = kCentre.longitude;
        double heading = 0;
        for (int at = 0; at < kTrailPoints; ++at) {
            heading += random.bounded(0.6) - 0.3;
            latitude += std::cos(heading) * 0.0002;
            longitude += std::sin(heading) * 0.0002;
            // Back towards the centre when it strays too far.
            if (std::hypot(latitude - kCentre.latitude, longitude - kCentre.longitude) > 0.3)
                heading += 3.14159;
            const auto gap = at % 5000 == 4999 ? 8h : 0h;
            const QJsonObject properties {
                {u"fix_status"_s, random.bounded(200) == 0 ? u"0"_s : u"1"_s}};
            made.emplace_back(start + at * 12s + gap * (at / 5000 + 1), latitude, longitude,
                              properties);
        }
        return made;
    }();
    return records;
}

const HistoryInstant kTrailEnd = std::chrono::sys_days {
    std::chrono::year_month_day {std::chrono::year(2024), std::chrono::June, std::chrono::day(1)}};

// The reference: projecting every trail point once.
void BM_ProjectTrail(benchmark::State &state)
{
    const ViewProjection project(state.range(0));
    for (auto _ : state) {
        for (const AssetHistoryRecord &record : trailRecords())
            benchmark::DoNotOptimize(project({*record.latitude(), *record.longitude()}));
    }
}
BENCHMARK(BM_ProjectTrail)->ArgName("zoom")->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond);

// From the history's records to the polylines to paint.
void BM_TrailPolylines(benchmark::State &state)
{
    const ViewProjection view(state.range(0));
    const TrailProjection project = [&view](const LatLng &point) { return view(point); };
    const QRectF viewport(QPointF(0, 0), kViewSize);
    qsizetype points = 0;
    for (auto _ : state) {
        const QList<RecentTrailSegment> segments
            = recentTrailSegments(trailRecords(), HistoryInstant {}, kTrailEnd);
        const QList<QPolygonF> polylines = recentTrailPolylines(segments, project, viewport);
        points = 0;
        for (const QPolygonF &polyline : polylines)
            points += polyline.size();
        benchmark::DoNotOptimize(polylines);
    }
    state.counters["points drawn"] = double(points);
}
BENCHMARK(BM_TrailPolylines)->ArgName("zoom")->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::vector<BenchRatio> ratios;
    for (int zoom : kZooms) {
        const std::string suffix = "/zoom:" + std::to_string(zoom);
        ratios.push_back({"BM_ClusterFleet" + suffix, 2.0, "goal: under 1x"});
        ratios.push_back(
            {"BM_ClusterFleet" + suffix, "BM_ProjectFleet" + suffix, "the projection alone"});
        ratios.push_back({"BM_ClusterFleetPoints" + suffix, 2.0, "goal: under 1x"});
    }
    ratios.push_back({"BM_BuildClusterTree", "BM_ProjectFleet/zoom:" + std::to_string(kZooms[0]),
                      "the projection alone"});
    for (int zoom : {10, 14}) {
        const std::string suffix = "/zoom:" + std::to_string(zoom);
        ratios.push_back({"BM_TrailPolylines" + suffix, 5.0, "goal: under 1x"});
        ratios.push_back(
            {"BM_TrailPolylines" + suffix, "BM_ProjectTrail" + suffix, "the projection alone"});
    }
    runBenchmarksWithRatios(&argc, argv, std::move(ratios));
    return 0;
}
