/*
 * Drives the tile layer and the map widget as an application would: through tile requests, mouse
 * and wheel events and grabbed frames. The tests on TileMapTest fetch tiles from the demo platform
 * and wait until loading ends; the others set no basemap, so they need no server. Pointer tests
 * first note the position under a pixel, send events, then convert that position back to see where
 * it has moved on screen.
 */
#include "toolkit/map/map_overlay.h"
#include "toolkit/map/tile_layer.h"
#include "toolkit/map/tile_map_widget.h"

#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

TileUrlTemplate demoTiles(const QString &style = QStringLiteral("standard"))
{
    return TileUrlTemplate(DemoPlatformFixture::instance().origin().toString() + "/tiles/" + style
                           + "/{z}/{x}/{y}.png");
}

// Events are delivered synchronously, so the camera and any signals are up to date on return. The
// buttons argument is the state after the event, which is why a release has to pass NoButton
// instead of the default.
void sendMouse(QWidget &widget, QEvent::Type type, QPointF position,
               Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, position, widget.mapToGlobal(position), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A round marker that takes clicks within its radius.
class PinOverlay : public MapOverlay
{
public:
    explicit PinOverlay(LatLng position)
        : m_position(position)
    { }

    // The pin keeps a position, not a pixel, and converts it on each call, so it follows the
    // camera without being told of changes.
    void paint(QPainter &painter, const MapTransform &transform) const override
    {
        painter.setBrush(Qt::red);
        painter.drawEllipse(transform.toView(m_position), 8, 8);
    }
    bool hitTest(const QPointF &point, const MapTransform &transform) const override
    {
        const QPointF offset = point - transform.toView(m_position);
        // Compares squared lengths, 64 being the square of the painted radius of 8, so the
        // clickable area matches the drawn circle.
        return QPointF::dotProduct(offset, offset) <= 64;
    }

private:
    LatLng m_position;
};

void expectNearPoint(const QPointF &actual, const QPointF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

} // namespace

class TileMapTest : public DemoPlatformTest
{
};

TEST_F(TileMapTest, layerLoadsWantedTilesOverTlsAndDoesNotAskAgainForOneThatFailed)
{
    TileLayer layer;
    layer.setUrlTemplate(demoTiles());
    QSet<QString> ready;
    QObject::connect(&layer, &TileLayer::tileReady, [&](const TileId &tile) {
        ready.insert(QStringLiteral("%1/%2/%3").arg(tile.zoom).arg(tile.x).arg(tile.y));
    });

    // The demo platform has no level 21, so that tile fails with 404.
    layer.request({{1, 0, 0}, {1, 1, 1}, {21, 0, 0}});
    // Loading ends when each tile has either arrived or failed. tileReady is emitted just for
    // those that arrived, so the tile from level 21 is missing from the set.
    ASSERT_TRUE(awaitCondition([&] { return !layer.isLoading(); }));
    EXPECT_EQ(ready, (QSet<QString> {"1/0/0", "1/1/1"}));
    EXPECT_EQ(layer.image({1, 1, 1}).size(), QSize(256, 256));
    EXPECT_TRUE(layer.image({21, 0, 0}).isNull());

    // One tile is held and the other has just failed, so neither starts a download. A request that
    // did start one would show in isLoading() at once, before the event loop runs.
    layer.request({{21, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(layer.isLoading());

    // A reload asks again for both, the failed one without its pause; the
    // held tile shows until its new copy is in.
    ready.clear();
    layer.reload();
    layer.request({{21, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(layer.isLoading());
    EXPECT_FALSE(layer.image({1, 0, 0}).isNull());
    ASSERT_TRUE(awaitCondition([&] { return !layer.isLoading(); }));
    EXPECT_EQ(ready, QSet<QString> {"1/0/0"});
    layer.request({{1, 0, 0}});
    EXPECT_FALSE(layer.isLoading()) << "reloaded once";

    // The held images belong to the old style, so changing the template drops them instead of
    // showing them under the new one.
    layer.setUrlTemplate(demoTiles(QStringLiteral("dark")));
    EXPECT_TRUE(layer.image({1, 0, 0}).isNull());
}

TEST_F(TileMapTest, widgetDrawsTilesWhereTheyBelongAndACoarserOneUntilTheFinerArrives)
{
    TileMapWidget map;
    map.resize(256, 256);
    map.setCamera({{0, 0}, 1});
    map.setBasemap(demoTiles());
    ASSERT_TRUE(awaitCondition([&] { return !map.basemap().isLoading(); }));

    // At zoom 1 the view's top-left quarter is the lower-right quarter of
    // the north-western tile.
    const QImage northWest = map.basemap().image({1, 0, 0});
    ASSERT_FALSE(northWest.isNull());
    const QImage frame = map.grab().toImage();
    // Tiles are drawn unscaled at a whole zoom, so the pixels must match exactly. The three points
    // stay below 128 both ways, within the part of the view this tile covers.
    for (const QPoint point : {QPoint(10, 10), QPoint(100, 37), QPoint(5, 120)})
        EXPECT_EQ(frame.pixel(point), northWest.pixel(point + QPoint(128, 128))) << point.x();

    map.setCamera({{0, 0}, 2});
    // Makes sure the finer tiles are still under way, so that the colours checked below have to
    // come from the level 1 tiles, stretched to twice their size.
    ASSERT_TRUE(map.basemap().isLoading());
    const QImage stretched = map.grab().toImage();
    EXPECT_NE(QColor(stretched.pixel(10, 10)), map.backgroundColor());
    EXPECT_NE(QColor(stretched.pixel(200, 240)), map.backgroundColor());
}

TEST(TileMapWidgetTest, dragPansWheelZoomsAroundThePointerAndAClickFindsTheOverlay)
{
    TileMapWidget map;
    map.resize(400, 300);
    map.setCamera({{-27.47, 153.02}, 5});
    const LatLng grabbed = map.transform().toLatLng({100, 100});

    // Two moves make up the drag, to check that the steps add up: the grabbed position travels by
    // (50, 30) in total and ends under the pointer where the button is released.
    sendMouse(map, QEvent::MouseButtonPress, {100, 100});
    sendMouse(map, QEvent::MouseMove, {130, 110});
    sendMouse(map, QEvent::MouseMove, {150, 130});
    sendMouse(map, QEvent::MouseButtonRelease, {150, 130}, Qt::NoButton);
    expectNearPoint(map.transform().toView(grabbed), {150, 130});

    const LatLng underPointer = map.transform().toLatLng({200, 50});
    // Qt counts a usual wheel notch as 120, so 240 is two notches. They take the zoom from 5 to 6,
    // half a level each.
    QWheelEvent wheel({200, 50}, map.mapToGlobal(QPointF(200, 50)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    EXPECT_DOUBLE_EQ(map.camera().zoom, 6);
    expectNearPoint(map.transform().toView(underPointer), {200, 50});

    // Placed after the drag and the zoom, since the pixel (300, 200) has to be read with the
    // camera the clicks will meet.
    const PinOverlay pin(map.transform().toLatLng({300, 200}));
    map.addOverlay(&pin);
    QList<const MapOverlay *> tappedOverlays;
    QObject::connect(&map, &TileMapWidget::tapped,
                     [&](const LatLng &, const MapOverlay *overlay) { tappedOverlays << overlay; });
    // The first click is (3, -2) off the pin's centre, and 9 + 4 = 13 is within 64. The second
    // hits nothing, yet tapped is still emitted, with a null overlay.
    for (const QPointF point : {QPointF(303, 198), QPointF(50, 50)}) {
        sendMouse(map, QEvent::MouseButtonPress, point);
        sendMouse(map, QEvent::MouseButtonRelease, point, Qt::NoButton);
    }
    EXPECT_EQ(tappedOverlays, (QList<const MapOverlay *> {&pin, nullptr}));
}

TEST(TileMapWidgetTest, displayOnlyMapLeavesPointerEventsToItsParent)
{
    TileMapWidget map;
    map.resize(400, 300);
    map.setCamera({{0, 0}, 4});
    map.setInteractive(false);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), map.mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event is marked accepted beforehand, so finding it not accepted shows that the map
    // turned it down. Qt then offers such an event to the parent widget.
    press.setAccepted(true);
    QApplication::sendEvent(&map, &press);
    EXPECT_FALSE(press.isAccepted());
    sendMouse(map, QEvent::MouseMove, {80, 90});
    EXPECT_EQ(map.camera(), (MapCamera {{0, 0}, 4}));
}

TEST(TileMapWidgetTest, keepsTheAttributionInsideItsInsets)
{
    TileMapWidget map;
    map.resize(400, 300);
    // Without a text there is no box at all.
    EXPECT_TRUE(map.attributionRect().isEmpty());
    map.setAttribution(QStringLiteral("Demo map tiles"));
    // The margins are left, top, right and bottom, so the box must end 12 pixels before the right
    // edge and 30 above the bottom one. The width check rules out an empty box sitting at that
    // corner.
    map.setAttributionInsets(QMarginsF(40, 0, 12, 30));
    const QRectF box = map.attributionRect();
    EXPECT_DOUBLE_EQ(box.right(), 400 - 12);
    EXPECT_DOUBLE_EQ(box.bottom(), 300 - 30);
    EXPECT_GT(box.width(), 20);
}
