/*
 * Exercises map overlays and widget layers on a TileMapWidget, and sprites, cluster badges and
 * antimeridian lines without one. The tests on MapLayersTest turn view pixels into positions
 * through the map's transform, place items there, then ask for hits, send taps or grab a frame and
 * check known pixels. The sprite tests paint into images in memory, two of them comparing the
 * whole result with what QPainter leaves by itself. The last test alone sets a basemap, so it has
 * to wait for tiles from the demo platform before it grabs a frame.
 */
#include "toolkit/map/circle_layer.h"
#include "toolkit/map/cluster_layer.h"
#include "toolkit/map/map_widget_layer.h"
#include "toolkit/map/marker_layer.h"
#include "toolkit/map/polygon_layer.h"
#include "toolkit/map/polyline_layer.h"
#include "toolkit/map/tile_map_widget.h"

#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

const QColor kRed(0xe5, 0x39, 0x35);

// A map of 400 x 300 on screen, looking at Brisbane at zoom 12, where a
// kilometre is about 30 pixels.
class MapLayersTest : public ::testing::Test
{
protected:
    // Qt holds back the resize event of a hidden widget until it is shown or grabbed. Showing the
    // map here lets a later resize() in a test reach it at once.
    MapLayersTest()
    {
        map.resize(400, 300);
        map.setCamera({{-27.47, 153.02}, 12});
        map.show();
    }

    // Turns a view pixel into the position under it, so a test can place items by pixel and probe
    // those same pixels. The answer depends on the current camera: call it before panning if the
    // item is meant to start at that pixel.
    LatLng at(double x, double y) const { return map.transform().toLatLng({x, y}); }

    TileMapWidget map;
};

// Sends press and release at one point, so the pointer never travels and the pair cannot count as
// a drag. sendEvent() delivers synchronously, so signals emitted by the handlers have arrived when
// this returns. The release reports no buttons held, because Qt gives the state after the event.
void tap(QWidget &widget, QPointF position)
{
    QMouseEvent press(QEvent::MouseButtonPress, position, widget.mapToGlobal(position),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, position, widget.mapToGlobal(position),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// A widget layer that fills itself with one colour and remembers what the
// map told it.
class SolidLayer : public MapWidgetLayer
{
public:
    QList<MapCamera> cameras;
    QList<QSizeF> sizes;

protected:
    // Adds one entry per call to both lists, so their length counts the notifications and last()
    // is the view the map most recently announced.
    void followMap(const MapTransform &transform) override
    {
        cameras.append(transform.camera());
        sizes.append(transform.viewSize());
    }
    // The fill is opaque and covers the whole layer, so a pixel of another colour in a grabbed
    // frame must have been painted above it.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::darkGreen); }
};

} // namespace

// Overlays are painted in the order they were added, so a hit has to be sought in the reverse
// order. The items are laid out to touch or lie close together, and the probes sit a few pixels
// either side of their edges to pin down how much slop each kind of item allows.
TEST_F(MapLayersTest, tapsFindTheTopmostItemOfTheTopmostLayer)
{
    MarkerLayer markers;
    const MapSprite pin = MapSprite::dot(kRed, Qt::white, 16);
    markers.setMarkers({{"m1", at(100, 100), pin}, {"m2", at(116, 100), pin}});
    ClusterLayer clusters;
    clusters.setClusters({{"c1", at(300, 80), 12}, {"c2", at(300, 200), 4200}});
    PolylineLayer lines;
    lines.setPolylines({{"trail", {at(20, 250), at(200, 250), at(200, 150)}, Qt::blue, 4}});
    PolygonLayer areas;
    areas.setPolygons({{"zone", {at(40, 160), at(160, 160), at(160, 230), at(40, 230)}}});
    CircleLayer circles;
    circles.setCircles({{"fence", at(330, 260), 1000}});

    // Painted first to last: areas and circles under lines under clusters
    // under markers.
    for (const MapOverlay *overlay :
         std::initializer_list<const MapOverlay *> {&areas, &circles, &lines, &clusters, &markers})
        map.addOverlay(overlay);

    // The radius is given in metres and its size in pixels depends on zoom and latitude, so the
    // probes are derived from the layer's own conversion, about 30 pixels here. The lower bound
    // makes sure that the probes 2 pixels inside and outside the rim really tell a hit from a
    // miss.
    const double fenceRadius
        = CircleLayer::radiusInView(circles.circles().first(), map.transform());
    ASSERT_GT(fenceRadius, 20);
    // A null overlay with an empty id stands for a miss. The slop shows in the numbers: m2 is
    // centred at x 116 with a radius of 8, yet 12 pixels away still hits and 14 does not. The 4
    // pixel trail reaches 2 pixels from its centre line, yet x 203, 3 pixels off, still hits.
    const struct
    {
        QPointF point;
        const MapOverlay *overlay;
        QString item;
    } cases[] = {
        {{100, 100}, &markers, "m1"},
        {{108, 100}, &markers, "m2"}, // over m1 as well: the later one wins
        {{128, 100}, &markers, "m2"}, // just outside the sprite, inside the slop
        {{130, 100}, nullptr, {}},
        {{300 + 14, 80}, &clusters, "c1"}, // a two-digit badge is 30 px wide
        {{300 + 17, 80}, nullptr, {}},
        {{300 + 21, 200}, &clusters, "c2"}, // a four-digit one 44 px
        {{110, 252}, &lines, "trail"},
        {{203, 200}, &lines, "trail"},
        {{110, 262}, nullptr, {}},
        {{100, 200}, &areas, "zone"},
        {{100, 250}, &lines, "trail"}, // the line runs along the area's edge
        {{330 + fenceRadius - 2, 260}, &circles, "fence"},
        {{330 + fenceRadius + 2, 260}, nullptr, {}},
    };
    for (const auto &[point, overlay, item] : cases) {
        const MapHit hit = map.hitAt(point);
        EXPECT_EQ(hit.overlay, overlay) << point.x() << ',' << point.y();
        EXPECT_EQ(hit.itemId, item) << point.x() << ',' << point.y();
    }

    // Of the three taps the middle one lands on nothing, and the list must hold just the other two
    // ids: itemTapped stays silent on a miss.
    QList<QString> tappedItems;
    QObject::connect(&map, &TileMapWidget::itemTapped,
                     [&](const MapHit &hit) { tappedItems.append(hit.itemId); });
    tap(map, {300, 80});
    tap(map, {130, 100});
    tap(map, {100, 100});
    EXPECT_EQ(tappedItems, (QList<QString> {"c1", "m1"}));
}

TEST_F(MapLayersTest, markersArePaintedFromTheirSpriteAboveWidgetLayersAndFollowTheCamera)
{
    // Not deleted here: adding the layer makes the map its parent, and a Qt parent deletes its
    // children.
    auto *layer = new SolidLayer;
    map.addWidgetLayer(layer);
    EXPECT_EQ(layer->parentWidget(), &map);
    EXPECT_EQ(layer->size(), map.size());
    // Adding a layer tells it the current view once, without waiting for the camera to move.
    ASSERT_EQ(layer->cameras.size(), 1);

    MarkerLayer markers;
    // Fill and outline share one colour, so the sampled centre is plain red whichever of them
    // covers it.
    markers.setMarkers({{"m1", at(100, 100), MapSprite::dot(kRed, kRed, 12, 0)}});
    map.addOverlay(&markers);

    QImage frame = map.grab().toImage();
    EXPECT_EQ(QColor(frame.pixel(100, 100)), kRed);
    EXPECT_EQ(QColor(frame.pixel(200, 200)), QColor(Qt::darkGreen));

    // Panning by (50, -20) moves the content by that much on screen, so the marker goes from (100,
    // 100) to (150, 80). Its old place must show the widget layer again.
    map.setCamera(map.transform().panned({50, -20}));
    EXPECT_EQ(layer->cameras.last(), map.camera());
    frame = map.grab().toImage();
    EXPECT_EQ(QColor(frame.pixel(150, 80)), kRed);
    EXPECT_EQ(QColor(frame.pixel(100, 100)), QColor(Qt::darkGreen));

    // A resize has to do two things: stretch the layer over the new area and announce the new view
    // size, although the camera was not set again.
    map.resize(500, 320);
    EXPECT_EQ(layer->size(), QSize(500, 320));
    EXPECT_EQ(layer->sizes.last(), QSizeF(500, 320));

    // The widget layer never takes the pointer: a tap reaches the map.
    // Neither the widget layer nor the overlays take the pointer: the map
    // does (childAt() leaves out widgets transparent for the mouse).
    EXPECT_EQ(map.childAt(150, 80), nullptr);
}

TEST(MapSpriteTest, isDrawnOncePerPixelRatioAndLandsOnWholePixels)
{
    int drawings = 0;
    const MapSprite sprite(QSizeF(10, 10), QPointF(5, 5), [&](QPainter &painter, const QSizeF &) {
        ++drawings;
        painter.fillRect(QRectF(0, 0, 10, 10), kRed);
    });
    // Copies share the drawn picture, which is why painting both the sprite and its copy below
    // counts as one drawing.
    const MapSprite copy = sprite;
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        // The anchor (5, 5) is taken off the point, so (20.4, 20.6) puts the corner at (15.4,
        // 15.6), which rounds to (15, 16). The copy covers 25 to 34 both ways and so touches none
        // of the pixels checked below. The block ends the painter before the image is read.
        QPainter painter(&target);
        sprite.paint(painter, {20.4, 20.6});
        copy.paint(painter, {30, 30});
    }
    EXPECT_EQ(drawings, 1);
    // Ratio 2 needs 20 x 20 device pixels for the 10 x 10 sprite, so the picture is drawn afresh
    // instead of being scaled up from the first one.
    EXPECT_EQ(sprite.image(2).size(), QSize(20, 20));
    EXPECT_EQ(drawings, 2);
    // Snapped to (15, 16): whole red pixels, no blended edge.
    EXPECT_EQ(QColor(target.pixel(15, 16)), kRed);
    // The last red pixel: ten pixels from (15, 16) end at (24, 25), and the white checks that
    // follow lie one pixel outside.
    EXPECT_EQ(QColor(target.pixel(24, 25)), kRed);
    EXPECT_EQ(QColor(target.pixel(14, 16)), QColor(Qt::white));
    EXPECT_EQ(QColor(target.pixel(25, 16)), QColor(Qt::white));
}

// A sprite keeps only its drawn pixels, and paints and gives back exactly
// the picture it drew, at either ratio.
TEST(MapSpriteTest, keepsItsDrawnPixelsAndPaintsTheWholePicture)
{
    // The ellipse spans about 9.3 to 17.3 across and 3.7 to 9.7 down, which leaves clear margins
    // of different widths on the four sides. A wrong offset for the kept pixels would therefore
    // shift the picture.
    const MapSprite sprite(QSizeF(20, 20), QPointF(4, 4), [](QPainter &painter, const QSizeF &) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 255, 128));
        painter.drawEllipse(QPointF(13.3, 6.7), 4, 3);
    });
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage drawn(QSize(20, 20) * ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            // The sprite's own drawing function does not ask for antialiasing, so the images can
            // match only if the sprite hands it a painter that already has it on.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 255, 128));
            painter.drawEllipse(QPointF(13.3, 6.7), 4, 3);
        }
        // Compares size as well as pixels, so the clear margins must be back in the returned
        // image.
        EXPECT_EQ(sprite.image(ratio), drawn);
        const auto onto = [&](const auto &paint) {
            QImage target(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(ratio);
            target.fill(Qt::white);
            QPainter painter(&target);
            paint(painter);
            painter.end();
            return target;
        };
        // The anchor (4, 4) leaves (6.2, 8.9), which snaps to (6, 9). At ratio 2 that is (12.4,
        // 17.8) in device pixels, snapped to (12, 18), which is (6, 9) again, so one reference
        // position serves both ratios.
        EXPECT_EQ(onto([&](QPainter &painter) {
                      sprite.paint(painter, {10.2, 12.9});
                  }),
                  onto([&](QPainter &painter) { painter.drawImage(QPointF(6, 9), drawn); }));
    }
}

// A picture of every alpha, with stretches of four wholly opaque and wholly
// clear pixels among them, premultiplied as a painter leaves it.
MapSprite noisySprite(QSize size, QPoint offset, quint32 seed)
{
    // The callback hands over finished pixels and their offset within the sprite, whose full size
    // is therefore image plus offset. It seeds its generator on each call, so drawing again gives
    // the same picture. It ignores the pixel ratio, so these sprites suit ratio 1.
    return MapSprite(
        QSizeF(size + QSize(offset.x(), offset.y())), QPointF(6.5, 4), [size, offset, seed](qreal) {
            std::mt19937 random(seed);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    // In row 0, x 0 to 3 gives 0 and is opaque, x 4 to 7 gives 1 and is clear, and
                    // the next three groups take random alphas. Each row shifts the pattern by one
                    // group.
                    const int stretch = (x / 4 + y) % 5;
                    const int alpha = stretch == 0 ? 255 : stretch == 1 ? 0 : int(random() % 256);
                    // setPixel() stores the value as it is in this format, so the colour has to be
                    // premultiplied first.
                    image.setPixel(x, y,
                                   qPremultiply(qRgba(int(random() % 256), int(random() % 256),
                                                      int(random() % 256), alpha)));
                }
            }
            return MapSprite::Drawn {image, offset};
        });
}

// Where the painter's state lets a sprite blend into the target's pixels
// itself, what it leaves is what the painter leaves, to the bit: at whole
// and half pixels, across every edge, moved, within a system clip and on
// opaque pixels. Where the state does not, the painter paints.
TEST(MapSpriteTest, blendsIntoTheTargetAsThePainterDoes)
{
    struct Case
    {
        const char *name;
        QImage::Format format;
        std::function<void(QPainter &)> set;
        // Whether targetOf() should offer pixels to blend into for this state, or leave the work
        // to the painter.
        bool blendsItself;
        // Set before painting starts, as a widget's paint event sets it.
        QRegion systemClip = {};
    };
    // Direct blending is expected for plain translation, even by parts of a pixel, and for a
    // system clip of one rectangle. A clip set on the painter turns it off even when it is a
    // single rectangle, as do opacity, scaling, smoothing, another composition mode and a straight
    // alpha format.
    const std::vector<Case> cases {
        {"plain", QImage::Format_ARGB32_Premultiplied, [](QPainter &) {}, true},
        {"opaque target", QImage::Format_RGB32, [](QPainter &) {}, true},
        {"moved", QImage::Format_ARGB32_Premultiplied,
         [](QPainter &painter) { painter.translate(7, -3); }, true},
        {"moved by parts of a pixel", QImage::Format_ARGB32_Premultiplied,
         [](QPainter &painter) { painter.translate(0.25, 0.375); }, true},
        {"system clip", QImage::Format_ARGB32_Premultiplied, [](QPainter &) {}, true,
         QRegion(QRect(9, 13, 30, 21))},
        {"system clip of two rectangles", QImage::Format_ARGB32_Premultiplied, [](QPainter &) {},
         false, QRegion(QRect(0, 0, 20, 20)) | QRegion(QRect(30, 30, 20, 20))},
        {"clip", QImage::Format_ARGB32_Premultiplied,
         [](QPainter &painter) { painter.setClipRect(QRect(5, 5, 30, 30)); }, false},
        {"half opacity", QImage::Format_ARGB32_Premultiplied,
         [](QPainter &painter) { painter.setOpacity(0.5); }, false},
        {"scaled", QImage::Format_ARGB32_Premultiplied,
         [](QPainter &painter) { painter.scale(2, 2); }, false},
        {"smooth", QImage::Format_ARGB32_Premultiplied,
         [](QPainter &painter) { painter.setRenderHint(QPainter::SmoothPixmapTransform); }, false},
        {"plus", QImage::Format_ARGB32_Premultiplied,
         [](QPainter &painter) { painter.setCompositionMode(QPainter::CompositionMode_Plus); },
         false},
        {"straight alpha", QImage::Format_ARGB32, [](QPainter &) {}, false},
    };
    // The widths 23, 4 and 41 leave 3, 0 and 1 pixels after whole groups of four. The anchor's x
    // of 6.5 turns a whole point into a half-pixel corner: 20 becomes 13.5, while 30.5 becomes 24.
    const std::vector<MapSprite> sprites {noisySprite({23, 17}, {2, 1}, 1),
                                          noisySprite({4, 3}, {0, 0}, 2),
                                          noisySprite({41, 9}, {5, 0}, 3)};
    // Among them, corners a part of a pixel past the right and bottom
    // edges, which the painter leaves out.
    const std::vector<QPointF> points {{20, 20},  {-3, 5},  {50, 44},   {30.5, 10.5}, {12.4, 7.6},
                                       {0, -12},  {58, 30}, {-40, -40}, {25, 47.5},   {3.5, 0.5},
                                       {45.2, 2}, {33, 33}, {63.5, 20}, {20, 52}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        QImage background(60, 50, each.format);
        std::mt19937 random(7);
        for (int y = 0; y < background.height(); ++y) {
            for (int x = 0; x < background.width(); ++x)
                background.setPixel(x, y,
                                    qPremultiply(qRgba(int(random() % 256), int(random() % 256),
                                                       int(random() % 256), int(random() % 256))));
        }
        // Both runs start from a deep copy of the same background and differ only in the paint
        // overload they call, so a differing pixel comes from the blending.
        const auto onto = [&](bool itself) {
            QImage target = background.copy();
            target.paintEngine()->setSystemClip(each.systemClip);
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            each.set(painter);
            // Taken after the case has changed the painter, since the answer depends on that
            // state, and then reused for every sprite. A later change of state would make it
            // stale.
            const MapSprite::Target pixels = MapSprite::targetOf(painter);
            EXPECT_EQ(pixels.blendBits != nullptr, each.blendsItself);
            for (const QPointF &point : points) {
                for (const MapSprite &sprite : sprites) {
                    if (itself)
                        sprite.paint(painter, pixels, point, 1);
                    else
                        sprite.paint(painter, point, 1);
                }
            }
            painter.end();
            return target;
        };
        const QImage painted = onto(false);
        const QImage blended = onto(true);
        // Guards the comparison below, which would also hold if neither run had painted anything.
        EXPECT_NE(painted, background);
        EXPECT_EQ(blended, painted);
    }
}

// The badge widens with the digits, from 30 for two to 44 for four. Beyond that the text is
// shortened, 12345 to 12k, and the diameter stays at 44.
TEST(ClusterLayerTest, countTextAndBadgeSizeGrowWithTheCount)
{
    const ClusterLayer layer;
    const struct
    {
        int count;
        QString text;
        double diameter;
    } cases[]
        = {{2, "2", 30}, {99, "99", 30}, {100, "100", 36}, {9999, "9999", 44}, {12345, "12k", 44}};
    for (const auto &[count, text, diameter] : cases) {
        EXPECT_EQ(ClusterLayer::countText(count), text);
        EXPECT_DOUBLE_EQ(layer.diameterFor(count), diameter) << count;
    }
}

TEST(PolylineLayerTest, aLineAcrossTheAntimeridianStaysShort)
{
    const MapTransform transform({{-17, 180}, 6}, QSizeF(400, 300));
    const QPolygonF path = transform.toView(QList<LatLng> {{-17, 179.5}, {-17, -179.5}});
    ASSERT_EQ(path.size(), 2);
    EXPECT_NEAR(path[1].x() - path[0].x(),
                transform.toView(LatLng {-17, 180.5}).x()
                    - transform.toView(LatLng {-17, 179.5}).x(),
                1e-6);
    EXPECT_LT(std::abs(path[1].x() - path[0].x()), 100);
}

class MapScreenshotTest : public DemoPlatformTest
{
};

TEST_F(MapScreenshotTest, fleetOfMarkersClustersAndATrailOverDemoTiles)
{
    TileMapWidget map;
    map.resize(900, 600);
    map.setCamera({{-27.47, 153.02}, 11});
    map.setBasemap(TileUrlTemplate(demo().origin().toString()
                                   + QStringLiteral("/tiles/standard/{z}/{x}/{y}.png")));
    map.setAttribution(QStringLiteral("Demo map tiles"));

    // A fixed seed repeats the same scatter in each run, which keeps the screenshots comparable.
    std::mt19937 random(7);
    std::normal_distribution<double> spread(0, 0.08);
    const MapSprite moving = MapSprite::dot(QColor(0x2e, 0x7d, 0x32), Qt::white, 12);
    const MapSprite parked = MapSprite::dot(QColor(0x15, 0x65, 0xc0), Qt::white, 12);
    QList<MapMarker> markers;
    for (int i = 0; i < 300; ++i)
        markers.append({QString::number(i),
                        {-27.47 + spread(random), 153.02 + spread(random)},
                        i % 3 == 0 ? moving : parked});
    MarkerLayer markerLayer;
    markerLayer.setMarkers(markers);
    ClusterLayer clusterLayer;
    clusterLayer.setClusters({{"north", {-27.36, 152.9}, 37},
                              {"south", {-27.58, 153.2}, 412},
                              {"west", {-27.5, 152.75}, 6}});
    QList<LatLng> trail;
    for (int i = 0; i <= 60; ++i)
        trail.append({-27.6 + i * 0.004, 152.9 + 0.1 * std::sin(i / 8.0) + i * 0.003});
    PolylineLayer trailLayer;
    trailLayer.setPolylines({{"trail", trail, QColor(0xd8, 0x43, 0x15), 4}});
    CircleLayer fences;
    fences.setCircles({{"depot", {-27.47, 153.02}, 2500}});

    // Here the clusters go on last and so cover the markers, the reverse of the order in the tap
    // test.
    map.addOverlay(&fences);
    map.addOverlay(&trailLayer);
    map.addOverlay(&markerLayer);
    map.addOverlay(&clusterLayer);
    // A frame grabbed while tiles are on their way would have gaps. Loading also ends when tiles
    // fail, so the corner pixel checked below has to show that something was drawn over the
    // background.
    ASSERT_TRUE(
        awaitCondition([&] { return !map.basemap().isLoading(); }, std::chrono::seconds(30)));
    const QImage frame = map.grab().toImage();
    EXPECT_NE(QColor(frame.pixel(5, 5)), map.backgroundColor());
    saveScreenshot(&map, QStringLiteral("map_view_fleet"));
}
