// Painting a fleet on the tile map view: 20,000 markers and clusters in a
// 1600 x 1000 frame. The map copies cached sprites; the reference draws an
// antialiased shape per item, which is what the sprites save.
#include "bench_ratios.h"

#include "toolkit/map/cluster_layer.h"
#include "toolkit/map/marker_layer.h"
#include "toolkit/map/tile_map_widget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <random>

namespace {

constexpr int kMarkers = 17000;
constexpr int kClusters = 3000;
const QSize kFrame(1600, 1000);
const MapCamera kCamera {{-27.47, 153.02}, 9};

struct Fleet
{
    QList<MapMarker> markers;
    QList<MapCluster> clusters;
};

// Spread over the whole frame, a few per cent beyond its edges.
const Fleet &fleet()
{
    static const Fleet fleet = [] {
        Fleet made;
        const MapTransform transform(kCamera, QSizeF(kFrame));
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(-40, kFrame.width() + 40);
        std::uniform_real_distribution<double> y(-40, kFrame.height() + 40);
        const QList<MapSprite> sprites {
            MapSprite::dot(QColor(0x2e, 0x7d, 0x32), Qt::white, 12),
            MapSprite::dot(QColor(0x15, 0x65, 0xc0), Qt::white, 12),
            MapSprite::dot(QColor(0xc6, 0x28, 0x28), Qt::white, 12),
        };
        for (int i = 0; i < kMarkers; ++i)
            made.markers.append({QString::number(i), transform.toLatLng({x(random), y(random)}),
                                 sprites[i % sprites.size()]});
        for (int i = 0; i < kClusters; ++i)
            made.clusters.append({QString::number(i), transform.toLatLng({x(random), y(random)}),
                                  2 + (i * 37) % 400});
        return made;
    }();
    return fleet;
}

// The same frame as the map paints it on screen, into its backing store.
void BM_MapViewRepaint(benchmark::State &state)
{
    TileMapWidget map;
    map.resize(kFrame);
    map.setCamera(kCamera);
    MarkerLayer markers;
    markers.setMarkers(fleet().markers);
    ClusterLayer clusters;
    clusters.setClusters(fleet().clusters);
    map.addOverlay(&markers);
    map.addOverlay(&clusters);
    map.show();
    QApplication::processEvents();
    for (auto _ : state)
        map.repaint();
}
BENCHMARK(BM_MapViewRepaint)->Unit(benchmark::kMillisecond);

// The frame painted by the map's layers into an image: its background, then
// the markers and clusters.
void BM_MapLayersPaint(benchmark::State &state)
{
    const MapTransform transform(kCamera, QSizeF(kFrame));
    MarkerLayer markers;
    markers.setMarkers(fleet().markers);
    ClusterLayer clusters;
    clusters.setClusters(fleet().clusters);
    QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // As the map paints its background and overlays.
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), QColor(0xe8, 0xe6, 0xe1));
        painter.setRenderHint(QPainter::Antialiasing);
        markers.paint(painter, transform);
        clusters.paint(painter, transform);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_MapLayersPaint)->Unit(benchmark::kMillisecond);

// The reference: the same items, each drawn as an antialiased shape (and a
// cluster's count as text) on every frame.
void BM_AntialiasedShapePerItem(benchmark::State &state)
{
    const MapTransform transform(kCamera, QSizeF(kFrame));
    QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    for (auto _ : state) {
        frame.fill(QColor(0xe8, 0xe6, 0xe1));
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        for (const MapMarker &marker : fleet().markers) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(QColor(0x15, 0x65, 0xc0));
            painter.drawEllipse(transform.toView(marker.position), 6, 6);
        }
        for (const MapCluster &cluster : fleet().clusters) {
            const QPointF point = transform.toView(cluster.position);
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(QColor(0x1f, 0x6f, 0xd1));
            painter.drawEllipse(point, 15, 15);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(point.x() - 15, point.y() - 15, 30, 30), Qt::AlignCenter,
                             ClusterLayer::countText(cluster.count));
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_AntialiasedShapePerItem)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    runBenchmarksWithRatios(&argc, argv,
                            {{"BM_MapLayersPaint", std::string("BM_AntialiasedShapePerItem"),
                              "an antialiased shape per item; goal: well under 0.1x"},
                             {"BM_MapLayersPaint", 8.0, "goal: under 1x (8 ms per frame)"},
                             {"BM_MapViewRepaint", 8.0, "on screen; goal: under 1x (8 ms)"}});
}
