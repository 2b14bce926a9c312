#include "app/live_map/canvas/fleet_marker_damage.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "tests/app/live_map/canvas/canvas_test_support.h"
#include "tests/support/event_counter.h"
#include "toolkit/map/tile_map_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using canvas_test::asset;

namespace {

// Three pictures; a stamp at x covers x-5..x+5 on a row.
const int kDot = 1;
const int kRing = 2;
const int kLabel = 3;

FleetMarkerStamp stamp(int x, const int *body, const int *label = nullptr)
{
    return {QPointF(x, 50), body, label, nullptr, QRect(x - 5, 45, 11, 11)};
}

QRegion regionOf(const QList<QRect> &rects)
{
    QRegion region;
    for (const QRect &rect : rects)
        region += rect;
    return region;
}

struct DamageCase
{
    const char *name;
    QList<FleetMarkerStamp> before;
    QList<FleetMarkerStamp> after;
    QList<QRect> expected;
};

} // namespace

TEST(FleetMarkerDamageTest, OnlyMarkersThatChangedTheirPixelsAreDamage)
{
    const QRect at10(5, 45, 11, 11);
    const QRect at14(9, 45, 11, 11);
    const QRect at30(25, 45, 11, 11);
    const QList<DamageCase> cases {
        {"nothing changed",
         {stamp(10, &kDot), stamp(30, &kDot)},
         {stamp(10, &kDot), stamp(30, &kDot)},
         {}},
        {"a marker moved",
         {stamp(10, &kDot), stamp(30, &kDot)},
         {stamp(14, &kDot), stamp(30, &kDot)},
         {at10, at14}},
        {"a marker changed its picture",
         {stamp(10, &kDot), stamp(30, &kDot)},
         {stamp(10, &kDot), stamp(30, &kRing)},
         {at30}},
        {"a label appeared", {stamp(10, &kDot)}, {stamp(10, &kDot, &kLabel)}, {at10}},
        {"a marker went", {stamp(10, &kDot), stamp(30, &kDot)}, {stamp(30, &kDot)}, {at10}},
        {"a marker came", {stamp(30, &kDot)}, {stamp(10, &kDot), stamp(30, &kDot)}, {at10}},
        // Overlapping markers that swap their order paint their overlap
        // the other way round: one of them paints again.
        {"two markers swapped",
         {stamp(10, &kDot), stamp(14, &kRing)},
         {stamp(14, &kRing), stamp(10, &kDot)},
         {at10}},
        {"a marker went to the front",
         {stamp(10, &kDot), stamp(14, &kRing), stamp(30, &kDot)},
         {stamp(14, &kRing), stamp(30, &kDot), stamp(10, &kDot)},
         {at10}},
        {"look-alikes at one point",
         {stamp(10, &kDot), stamp(10, &kDot)},
         {stamp(10, &kDot), stamp(10, &kDot)},
         {}},
        {"one of two look-alikes went",
         {stamp(10, &kDot), stamp(10, &kDot), stamp(30, &kDot)},
         {stamp(10, &kDot), stamp(30, &kDot)},
         {at10}},
    };
    for (const DamageCase &test : cases) {
        const QList<QRect> damage = fleetMarkerDamage(test.before, test.after);
        EXPECT_TRUE((regionOf(damage) ^ regionOf(test.expected)).isEmpty()) << test.name;
    }
}

namespace {

// The damage rule read plainly: each marker of the later frame keeps the
// first unmatched look-alike after the last one kept, else takes the first
// unmatched one and is damage; the earlier frame's unmatched markers are
// damage too.
QList<QRect> plainDamage(const QList<FleetMarkerStamp> &before,
                         const QList<FleetMarkerStamp> &after)
{
    std::vector<bool> taken(size_t(before.size()), false);
    const auto firstFree = [&](const FleetMarkerStamp &stamp, qsizetype from) {
        for (qsizetype index = from; index < before.size(); ++index) {
            if (!taken[size_t(index)] && before[index].paintsLike(stamp))
                return index;
        }
        return qsizetype(-1);
    };
    QList<QRect> damage;
    qsizetype lastKept = -1;
    for (const FleetMarkerStamp &stamp : after) {
        if (const qsizetype kept = firstFree(stamp, lastKept + 1); kept >= 0) {
            taken[size_t(kept)] = true;
            lastKept = kept;
            continue;
        }
        if (const qsizetype moved = firstFree(stamp, 0); moved >= 0)
            taken[size_t(moved)] = true;
        damage.append(stamp.bounds);
    }
    for (qsizetype index = 0; index < before.size(); ++index) {
        if (!taken[size_t(index)])
            damage.append(before[index].bounds);
    }
    return damage;
}

} // namespace

// Frames of many look-alikes (assets parked at one spot paint alike),
// reordered, thinned and grown at random: the damage is the rule's, marker
// for marker.
TEST(FleetMarkerDamageTest, ManyLookAlikesAreMatchedAsTheRuleSays)
{
    QRandomGenerator random(7);
    int serial = 0;
    // Each stamp has bounds of its own, so that the damage tells them apart;
    // a point that is not a number paints like nothing.
    const auto randomStamp = [&] {
        static const int *const bodies[] {&kDot, &kRing};
        const double x = random.bounded(8) == 0 ? std::nan("") : 10.0 * random.bounded(3);
        return FleetMarkerStamp {QPointF(x, 50), bodies[random.bounded(2)],
                                 random.bounded(4) == 0 ? &kLabel : nullptr, nullptr,
                                 QRect(serial++, 0, 1, 1)};
    };
    for (int round = 0; round < 400; ++round) {
        QList<FleetMarkerStamp> before;
        for (int count = random.bounded(60); count > 0; --count)
            before.append(randomStamp());
        QList<FleetMarkerStamp> after = before;
        for (int edits = random.bounded(6); edits > 0 && !after.isEmpty(); --edits) {
            const qsizetype at = random.bounded(int(after.size()));
            switch (random.bounded(4)) {
            case 0:
                after.removeAt(at);
                break;
            case 1:
                after.insert(at, randomStamp());
                break;
            case 2:
                after[at] = randomStamp();
                break;
            default:
                after.move(at, random.bounded(int(after.size())));
                break;
            }
        }
        ASSERT_EQ(fleetMarkerDamage(before, after), plainDamage(before, after)) << round;
    }
}

TEST(FleetMarkerDamageTest, TheRepaintRegionCoversTheDamageInWholeCellsOrTheWholeView)
{
    const QRect view(0, 0, 320, 320);
    EXPECT_TRUE(fleetMarkerDamageRegion({}, view).isEmpty());
    EXPECT_TRUE(fleetMarkerDamageRegion({QRect(400, 10, 10, 10)}, view).isEmpty())
        << "damage outside the view";

    const QList<QRect> damage {QRect(40, 40, 10, 10), QRect(60, 40, 10, 40),
                               QRect(300, 300, 40, 40)};
    const QRegion region = fleetMarkerDamageRegion(damage, view);
    EXPECT_TRUE((region ^ (QRegion(32, 32, 64, 64) + QRegion(288, 288, 32, 32))).isEmpty())
        << "cells of 32 px, cut at the view's edge";
    for (const QRect &rect : damage)
        EXPECT_TRUE(region.contains(rect.intersected(view)));

    // Most of the view damaged: all of it, as one rectangle.
    EXPECT_EQ(fleetMarkerDamageRegion({QRect(0, 0, 320, 200)}, view), QRegion(view));
}

// The canvas repaints only where markers changed, and what the window shows
// afterwards is what a repaint of everything would show.
TEST(FleetMarkerDamageTest, LiveUpdatesRepaintOnlyWhereMarkersChanged)
{
    QWidget window;
    window.resize(900, 600);
    auto *canvas = new LiveMapCanvas(&window);
    canvas->setGeometry(window.rect());
    // A see-through sibling over a side of the map where nothing moves, as
    // the floating panels lie over it: it paints whenever the map beneath
    // it does.
    auto *panel = new QWidget(&window);
    panel->setGeometry(0, 0, 200, 600);
    EventCounter panelPaints(panel, QEvent::Paint);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const LatLng centre {-27.47, 153.02};
    canvas->moveCamera({centre, 14});
    canvas->setLayers({.labels = true, .arrows = true, .clustering = false});
    QRandomGenerator random(11);
    QList<LiveMapAsset> assets;
    for (int i = 0; i < 40; ++i) {
        // The right two thirds of the view, clear of the panel.
        const LatLng at {centre.latitude + (random.generateDouble() - 0.5) * 0.03,
                         centre.longitude + random.generateDouble() * 0.025};
        assets.append(asset(u"a%1"_s.arg(i), at, i % 5 ? u"normal"_s : u"active"_s,
                            {{u"heading"_s, double(random.bounded(360))}}));
    }
    canvas->setAssets(assets, std::nullopt, canvas_test::now());
    QApplication::processEvents();
    QTest::qWait(50);

    const auto shown = [&] {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto rendered
        = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Grabbing the window paints every widget: only paints between grabs count.
    int repaintsUnderPanel = 0;
    for (int step = 0; step < 6; ++step) {
        const int paintsBefore = panelPaints.count;
        // A few assets move a little, as a live update moves them.
        for (int change = 0; change < 3; ++change) {
            const qsizetype index = random.bounded(int(assets.size()));
            const MapPosition from = *assets[index].mapPosition();
            assets[index]
                = asset(assets[index].id(), {from.latitude + 0.0008, from.longitude + 0.0004},
                        step % 2 ? u"active"_s : u"normal"_s,
                        {{u"heading"_s, double(random.bounded(360))}});
        }
        canvas->setAssets(assets, std::nullopt, canvas_test::now());
        QApplication::processEvents();
        QTest::qWait(20);
        repaintsUnderPanel += panelPaints.count - paintsBefore;
        ASSERT_EQ(shown(), rendered()) << "step " << step;
    }
    EXPECT_EQ(repaintsUnderPanel, 0) << "nothing changed under the panel";

    // A camera move repaints everything, the panel too.
    const int paintsBefore = panelPaints.count;
    canvas->moveCamera({centre, 13.5});
    QTRY_VERIFY(panelPaints.count > paintsBefore);
    EXPECT_EQ(shown(), rendered());
}
