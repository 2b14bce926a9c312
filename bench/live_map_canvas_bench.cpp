// A frame of the live map with the demo platform's fleet grown to 20,000
// and to 100,000 assets, spread as a real fleet is, painted offscreen at 1600 x 1000: the marker
// layer plans the frame (culling, grouping, label placement, sprites) and paints it, as it does on
// every camera move; the label and cluster pictures it keeps are counted in KiB. The reference
// draws an antialiased shape per asset instead, which is what the cached sprites save.
#include "app/live_map/canvas/fleet_marker_overlay.h"
#include "app/live_map/canvas/fleet_marker_plan.h"
#include "bench_ratios.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFleetSize = 20000;
constexpr int kLargeFleetSize = 100000;
const QSize kFrame(1600, 1000);
const LatLng kBrisbane {-27.4698, 153.0251};

struct Fleet
{
    QList<LiveMapAsset> markerList;
    FleetMarkerFactsList facts;
};

Fleet makeFleet(int size)
{
    DemoFleet demo;
    demo.setPushInterval(std::chrono::milliseconds(0));
    demo.regenerate(size, DemoFleetSpread::Realistic);
    QList<LiveMapAsset> assets;
    for (const QString &id : demo.assetIds())
        assets.append(LiveMapAsset::fromJson(id, demo.asset(id)));
    Fleet made;
    made.markerList = fleetMarkerList(assets, std::nullopt);
    made.facts = fleetMarkerFacts(made.markerList, QDateTime::currentDateTimeUtc());
    return made;
}

const Fleet &fleet(int size = kFleetSize)
{
    static const Fleet fleet = makeFleet(kFleetSize);
    if (size == kFleetSize)
        return fleet;
    static const Fleet large = makeFleet(kLargeFleetSize);
    return large;
}

FleetMarkerOptions options(const Fleet &fleet)
{
    FleetMarkerOptions made;
    made.labels = true;
    made.arrows = true;
    made.clustering = true;
    made.selectedId = fleet.markerList[fleet.markerList.size() / 2].id();
    return made;
}

// The camera steps of a drag at `zoom` over Brisbane, the densest city:
// each a few pixels on from the last.
std::vector<MapTransform> dragAt(double zoom)
{
    const MapTransform start({kBrisbane, zoom}, QSizeF(kFrame));
    std::vector<MapTransform> drag;
    for (int step = 0; step < 16; ++step) {
        const QPointF centre(kFrame.width() / 2.0 + 7 * step, kFrame.height() / 2.0 + 3 * step);
        drag.emplace_back(MapCamera {start.toLatLng(centre), start.camera().zoom}, QSizeF(kFrame));
    }
    return drag;
}

// Plans and paints one frame at `zoom` of a fleet of `assets`, as the
// canvas does while the map is dragged: planned in the storage of the one
// before with the list's tree kept between plans.
void BM_LiveMapFrame(benchmark::State &state)
{
    const Fleet &shown = fleet(int(state.range(1)));
    const std::vector<MapTransform> drag = dragAt(double(state.range(0)));
    const FleetMarkerOptions frameOptions = options(shown);
    FleetMarkerOverlay overlay;
    FleetMarkerIndex index;
    QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
    qsizetype markers = 0;
    const auto paintFrame = [&](const MapTransform &transform) {
        QList<FleetMarker> plan = planFleetMarkers(shown.markerList, shown.facts, transform,
                                                   frameOptions, &index, overlay.takeMarkers());
        markers = plan.size();
        overlay.setMarkers(std::move(plan), frameOptions, true, Qt::white);
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), QColor(0xe8, 0xe6, 0xe1));
        painter.setRenderHint(QPainter::Antialiasing);
        overlay.paint(painter, transform);
        benchmark::DoNotOptimize(frame.constBits());
    };
    // One untimed pass over the drag first: a drag starts on a map that has
    // its tree and its pictures, which the fleet's reply paid for once.
    for (const MapTransform &transform : drag)
        paintFrame(transform);
    std::size_t step = 0;
    for (auto _ : state)
        paintFrame(drag[step++ % drag.size()]);
    // LIVE_MAP_CANVAS_BENCH_FRAMES names a folder to keep the last frame of
    // each run in, to look at what was timed.
    if (const QString folder = qEnvironmentVariable("LIVE_MAP_CANVAS_BENCH_FRAMES");
        !folder.isEmpty())
        frame.save(folder + u"/zoom"_s + QString::number(state.range(0)) + u"-fleet"_s
                   + QString::number(state.range(1)) + u"-step"_s
                   + QString::number(step % drag.size()) + u".png"_s);
    state.counters["markers"] = double(markers);
    state.counters["labelKB"] = double(overlay.sprites().bytes().labels) / 1024;
    state.counters["clusterKB"] = double(overlay.sprites().bytes().clusters) / 1024;
    state.counters["assets"] = double(shown.markerList.size());
}
BENCHMARK(BM_LiveMapFrame)
    ->ArgNames({"zoom", "fleet"})
    ->ArgsProduct({{6, 12, 15}, {kFleetSize, kLargeFleetSize}})
    ->Unit(benchmark::kMillisecond);

// The plan of the same frames alone (culling, grouping, labels), without
// the pictures and their paint: what of the frame the fleet's size costs.
void BM_LiveMapPlan(benchmark::State &state)
{
    const Fleet &shown = fleet(int(state.range(1)));
    const std::vector<MapTransform> drag = dragAt(double(state.range(0)));
    const FleetMarkerOptions frameOptions = options(shown);
    FleetMarkerIndex index;
    QList<FleetMarker> plan;
    for (const MapTransform &transform : drag)
        plan = planFleetMarkers(shown.markerList, shown.facts, transform, frameOptions, &index,
                                std::move(plan));
    std::size_t step = 0;
    for (auto _ : state) {
        plan = planFleetMarkers(shown.markerList, shown.facts, drag[step++ % drag.size()],
                                frameOptions, &index, std::move(plan));
        benchmark::DoNotOptimize(plan.constData());
    }
    state.counters["markers"] = double(plan.size());
}
BENCHMARK(BM_LiveMapPlan)
    ->ArgNames({"zoom", "fleet"})
    ->ArgsProduct({{6, 12, 15}, {kFleetSize, kLargeFleetSize}})
    ->Unit(benchmark::kMillisecond);

// The reference: every asset in view drawn as an antialiased dot on every
// frame, without grouping or labels.
void BM_AntialiasedShapePerAsset(benchmark::State &state)
{
    const MapTransform transform({kBrisbane, 12}, QSizeF(kFrame));
    QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), QColor(0xe8, 0xe6, 0xe1));
        painter.setRenderHint(QPainter::Antialiasing);
        for (const FleetMarkerFacts &facts : fleet().facts) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(QColor(0x2e, 0x7d, 0x32));
            painter.drawEllipse(transform.worldToView(facts.world), 9, 9);
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_AntialiasedShapePerAsset)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<BenchRatio> ratios {{"BM_LiveMapFrame/zoom:12/fleet:20000",
                                     std::string("BM_AntialiasedShapePerAsset"),
                                     "an antialiased shape per asset; goal: well under 0.1x"}};
    // A quarter of a 60 Hz frame at the large fleet, half of one at the other.
    for (const auto &[size, goal] :
         {std::pair {kFleetSize, 8.0}, std::pair {kLargeFleetSize, 4.0}}) {
        const std::string fleetArg = "/fleet:" + std::to_string(size);
        const std::string perFrame = " (" + std::to_string(int(goal)) + " ms per frame)";
        ratios.push_back(
            {"BM_LiveMapFrame/zoom:6" + fleetArg, goal, "whole fleet; goal: under 1x" + perFrame});
        ratios.push_back(
            {"BM_LiveMapFrame/zoom:12" + fleetArg, goal, "one city; goal: under 1x" + perFrame});
        ratios.push_back({"BM_LiveMapFrame/zoom:15" + fleetArg, goal,
                          "streets, labels placed; goal: under 1x" + perFrame});
    }
    runBenchmarksWithRatios(&argc, argv, std::move(ratios));
}
