/*
 * Checks the saved form of a floating panel and the controller that changes it. A layout stores
 * its place as fractions from 0 to 1 of the room left around the panel and its size in pixels, so
 * the same layout can be resolved in any area. The controller tests first register a panel through
 * rectFor(), which supplies the area, the initial rectangle and the minimum size, then apply
 * gestures and read the result back through currentRect(), layouts() and the count of changed
 * signals. A gesture on a kind that was not registered does nothing, so registration has to come
 * first.
 */
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/map_preferences/map_view_format_exception.h"

#include "tests/support/qt_printers.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Kind = MapFloatingPanelKind;
using Edge = MapFloatingPanelResizeEdge;

// The origin is not zero, so arithmetic that forgets the area's offset fails. The far edges are at
// x = 1010 and y = 620.
const QRectF kControllerArea(10, 20, 1000, 600);
const QSizeF kMinimum(280, 200);

QJsonObject parse(const char *text)
{
    // Malformed text gives an empty object rather than an error, so a test's JSON has to be well
    // formed to exercise the field it targets.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A controller with the fleet registered at 360 x 500 in the top-left
// corner of the area.
struct Panels
{
    // The spy takes the controller's address and must stay declared after it. Both exist before
    // the constructor body runs, so the spy also sees the first registration.
    MapFloatingPanelsController controller;
    QSignalSpy spy {&controller, &MapFloatingPanelsController::changed};

    Panels() { registerPanel(Kind::fleet, QRectF(10, 20, 360, 500)); }

    QRectF registerPanel(Kind kind, const QRectF &initial)
    {
        return controller.rectFor(kind, kControllerArea, initial, kMinimum);
    }
    // The optional is dereferenced unchecked: the kind must have been registered before.
    QRectF rect(Kind kind = Kind::fleet) const { return *controller.currentRect(kind); }
    MapFloatingPanelLayout saved(Kind kind = Kind::fleet) const
    {
        // A kind without a saved entry reads as a default layout, not as a failure; tests that
        // care about absence look at layouts() itself.
        return controller.layouts().value(mapFloatingPanelKindName(kind));
    }
};

} // namespace

TEST(MapFloatingPanelLayoutTest, ReadingChecksEveryFieldAndWritingGivesAllSevenKeys)
{
    // The unknown key is skipped, and the absent collapsed, locked and order take false, false and
    // 0. Writing puts these defaults out explicitly, which makes seven keys from the four that
    // were read.
    const MapFloatingPanelLayout read
        = MapFloatingPanelLayout::fromJson(parse(R"({"horizontal":0,"vertical":1,"width":300,
                                                     "height":200,"extra":"ignored"})"));
    EXPECT_EQ(read, MapFloatingPanelLayout(0, 1, 300, 200));
    const QJsonObject written = read.toJson();
    EXPECT_EQ(written.keys().size(), 7);
    EXPECT_EQ(written.value(QStringLiteral("height")), QJsonValue(200.0));
    EXPECT_EQ(written.value(QStringLiteral("collapsed")), QJsonValue(false));
    EXPECT_EQ(written.value(QStringLiteral("order")), QJsonValue(0));
    EXPECT_EQ(MapFloatingPanelLayout::fromJson(written), read);

    // Each text breaks one rule: a required key is missing, a number lies outside its range, or a
    // type is wrong. Optional keys may be absent but not null, flags accept no numbers, and the
    // order must be a whole number from 0 to 1000000.
    const char *const invalid[] = {
        R"({"horizontal":0,"vertical":0,"width":300})",
        R"({"horizontal":0,"vertical":0,"width":0,"height":200})",
        R"({"horizontal":0,"vertical":0,"width":4096.5,"height":200})",
        R"({"horizontal":1.0001,"vertical":0,"width":300,"height":200})",
        R"({"horizontal":"0","vertical":0,"width":300,"height":200})",
        R"({"horizontal":0,"vertical":0,"width":300,"height":200,"collapsed":null})",
        R"({"horizontal":0,"vertical":0,"width":300,"height":200,"locked":1})",
        R"({"horizontal":0,"vertical":0,"width":300,"height":200,"order":null})",
        R"({"horizontal":0,"vertical":0,"width":300,"height":200,"order":2.5})",
        R"({"horizontal":0,"vertical":0,"width":300,"height":200,"order":1000001})",
        R"({"horizontal":0,"vertical":0,"width":300,"height":200,"order":-1})",
    };
    for (const char *text : invalid) {
        try {
            MapFloatingPanelLayout::fromJson(parse(text));
            // This records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << text;
        } catch (const MapViewFormatException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid saved map panel layout.")) << text;
        }
    }
    // The limits are inclusive: a fraction of 1, a width of 4096, a height of 1 and an order of
    // 1000000 all pass.
    const MapFloatingPanelLayout largest = MapFloatingPanelLayout::fromJson(
        parse(R"({"horizontal":1,"vertical":0.5,"width":4096,"height":1,"order":1000000})"));
    EXPECT_EQ(largest.order(), 1000000);
    MapFloatingPanelLayoutChange outside;
    // JSON has no way to write infinity, so this value goes through copyWith(), which has to apply
    // the same checks as reading.
    outside.width = std::numeric_limits<double>::infinity();
    EXPECT_THROW(largest.copyWith(outside), MapViewFormatException);
}

TEST(MapFloatingPanelLayoutTest, ResolvingKeepsThePanelInsideTheArea)
{
    struct Case
    {
        const char *name;
        MapFloatingPanelLayout layout;
        QRectF area;
        std::optional<QSizeF> maximum;
        QSizeF minimum;
        QRectF expected;
    };
    const QRectF area(0, 0, 1000, 600);
    // The place is the fraction times the free room. Centred: (1000 - 400) × 0.5 = 300 across and
    // (600 - 200) × 0.5 = 200 down. The collapsed panel counts as 36 high, so a vertical of 1 puts
    // it at 600 - 36 = 564. The area outranks the minimum, and a 0 in the maximum sets no limit in
    // that direction, which is why the height stays 500.
    const Case cases[] = {
        {"centred", MapFloatingPanelLayout(0.5, 0.5, 400, 200), area, std::nullopt, kMinimum,
         QRectF(300, 200, 400, 200)},
        {"minimum wins over a small size", MapFloatingPanelLayout(1, 1, 100, 100), area,
         std::nullopt, kMinimum, QRectF(720, 400, 280, 200)},
        {"area narrower than the minimum", MapFloatingPanelLayout(0, 0, 360, 520),
         QRectF(5, 5, 200, 300), std::nullopt, kMinimum, QRectF(5, 5, 200, 300)},
        {"maximum", MapFloatingPanelLayout(0, 0, 900, 500), area, QSizeF(400, 0), kMinimum,
         QRectF(0, 0, 400, 500)},
        {"collapsed keeps its place across", MapFloatingPanelLayout(1, 1, 300, 500, true), area,
         std::nullopt, kMinimum, QRectF(700, 564, 300, 36)},
        {"unusable area", MapFloatingPanelLayout(0.5, 0.5), QRectF(0, 0, 0, 600), std::nullopt,
         kMinimum, QRectF(0, 0, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.layout.resolve(c.area, c.maximum, c.minimum), c.expected) << c.name;
    // A collapsed panel in a short area is no taller than the area.
    EXPECT_EQ(MapFloatingPanelLayout(0, 0, 300, 300, true)
                  .resolve(QRectF(0, 0, 500, 20), std::nullopt, kMinimum, 44)
                  .height(),
              20);
}

TEST(MapFloatingPanelsControllerTest, APanelFollowsItsInitialPlaceUntilChanged)
{
    Panels panels;
    EXPECT_EQ(panels.rect(), QRectF(10, 20, 360, 500));
    // Asking about an unregistered kind is allowed: there is no rectangle, and it counts as
    // neither collapsed nor locked.
    EXPECT_FALSE(panels.controller.currentRect(Kind::details));
    EXPECT_FALSE(panels.controller.isCollapsed(Kind::details));
    EXPECT_FALSE(panels.controller.isLocked(Kind::legend));
    // Its owner moves the initial place: an unchanged panel goes with it,
    // and registering never notifies.
    panels.registerPanel(Kind::fleet, QRectF(10, 60, 300, 400));
    EXPECT_EQ(panels.rect(), QRectF(10, 60, 300, 400));
    // No entry is stored until something changes the panel, and that absence is what lets it keep
    // following its initial place.
    EXPECT_TRUE(panels.controller.layouts().isEmpty());
    EXPECT_EQ(panels.spy.count(), 0);
}

TEST(MapFloatingPanelsControllerTest, MovesStopAtTheEdgesAndSnapOnlyWhenAsked)
{
    Panels panels;
    // The free room is 640 × 100, so this offset is kept as the fractions 100 / 640 and 50 / 100.
    panels.controller.move(Kind::fleet, QPointF(100, 50));
    EXPECT_EQ(panels.rect(), QRectF(110, 70, 360, 500));
    EXPECT_EQ(panels.spy.count(), 1);
    // Beyond the far edges the panel stays flush with them.
    panels.controller.move(Kind::fleet, QPointF(5000, 5000));
    EXPECT_EQ(panels.saved().horizontal(), 1);
    EXPECT_EQ(panels.saved().vertical(), 1);
    // Flush with the far edges means 10 + 1000 - 360 = 650 and 20 + 600 - 500 = 120.
    EXPECT_EQ(panels.rect(), QRectF(650, 120, 360, 500));
    // Offsets that cannot move it change nothing.
    const int before = int(panels.spy.count());
    panels.controller.move(Kind::fleet, QPointF(0, 0));
    panels.controller.move(Kind::fleet, QPointF(std::numeric_limits<double>::quiet_NaN(), 1));
    panels.controller.move(Kind::details, QPointF(10, 10));
    EXPECT_EQ(panels.spy.count(), before);

    // 12 from the left edge, 40 from the top: without snapping nothing
    // happens at the end of the drag; with it the panel goes to the left.
    panels.controller.move(Kind::fleet, QPointF(-628, -80));
    // From (650, 120) the move gives 650 - 628 = 22 and 120 - 80 = 40. The gaps to the area are
    // then 12 on the left, within the snapping distance of 16, and 20 at the top, outside it.
    EXPECT_EQ(panels.rect().topLeft(), QPointF(22, 40));
    panels.controller.finishMove(Kind::fleet);
    EXPECT_EQ(panels.rect().topLeft(), QPointF(22, 40));
    panels.controller.setEdgeSnapping(true);
    panels.controller.finishMove(Kind::fleet);
    EXPECT_EQ(panels.rect().topLeft(), QPointF(10, 40)) << "left snapped, top 20 away stays";
    // Within 16 of the bottom it snaps down.
    panels.controller.move(Kind::fleet, QPointF(0, 70));
    panels.controller.finishMove(Kind::fleet);
    EXPECT_EQ(panels.rect().bottom(), kControllerArea.bottom());
}

TEST(MapFloatingPanelsControllerTest, ResizingKeepsTheOppositeEdgeAndTheLimits)
{
    Panels panels;
    panels.controller.move(Kind::fleet, QPointF(100, 0));
    const QRectF start = panels.rect();
    // Dragging the left edge has to change the width and the stored fraction together, because the
    // free room grows as the panel shrinks. The left goes from 110 to 130 and the width from 360
    // to 340, so the fraction changes from 100 / 640 to 120 / 660 and the right edge stays at 470.
    panels.controller.resize(Kind::fleet, QPointF(20, 0), Edge::left);
    EXPECT_EQ(panels.rect(), start.adjusted(20, 0, 0, 0));
    // Unlimited, the left edge would pass the right one. The width stops at 280 instead, which
    // puts the left at 190.
    panels.controller.resize(Kind::fleet, QPointF(500, 0), Edge::left);
    EXPECT_EQ(panels.rect().width(), kMinimum.width()) << "never below the minimum";
    EXPECT_EQ(panels.rect().right(), start.right());
    panels.controller.resize(Kind::fleet, QPointF(-5000, 0), Edge::left);
    EXPECT_EQ(panels.rect().left(), kControllerArea.left()) << "wider up to the area's edge";
    EXPECT_EQ(panels.rect().right(), start.right());
    panels.controller.resize(Kind::fleet, QPointF(30, 40), Edge::corner);
    EXPECT_EQ(panels.rect().bottomRight(), start.bottomRight() + QPointF(30, 40));
    // The top already lies on the area's edge at 20, so the drag has no room to use.
    panels.controller.resize(Kind::fleet, QPointF(0, -30), Edge::top);
    EXPECT_EQ(panels.rect().top(), kControllerArea.top()) << "the top stops at the area";
}

TEST(MapFloatingPanelsControllerTest, APanelFittedToItsBodyShowsNoSurfaceBelowIt)
{
    constexpr double header = 36;
    const QRectF initial(400, 100, 340, 550);
    struct Case
    {
        const char *name;
        double bodyHeight;
        std::optional<MapFloatingPanelLayout> saved;
        QRectF expected;
    };
    // The fitted height is the header plus the body, 36 + 200 = 236, and never more than the
    // initial height: 36 + 700 is cut to 550. At y = 100 that would end at 650, so the panel moves
    // up by 30 to 70. The fit only caps the height, so a saved 220 stays while a saved 550 comes
    // down to 236. With no rows the cap of 36 beats the minimum of 200.
    const Case cases[] = {
        {"unmoved, a few rows", 200, std::nullopt, QRectF(400, 100, 340, 236)},
        {"more rows than the default holds: its height, up into the area", 700, std::nullopt,
         QRectF(400, 70, 340, 550)},
        {"moved at the default's height", 200, MapFloatingPanelLayout(0.5, 0, 340, 550),
         QRectF(340, 20, 340, 236)},
        {"a user's lower size stays, the body scrolls", 200, MapFloatingPanelLayout(0, 0, 340, 220),
         QRectF(10, 20, 340, 220)},
        {"no rows: the header alone, the minimum giving way", 0, std::nullopt,
         QRectF(400, 100, 340, 36)},
    };
    for (const Case &c : cases) {
        // A new controller for each case keeps saved layouts and registrations from leaking into
        // the next one.
        MapFloatingPanelsController controller;
        // The layout is restored before the panel is registered; the controller has to hold it
        // until rectFor() asks.
        if (c.saved)
            controller.replaceLayouts({{QStringLiteral("layers"), *c.saved}});
        const MapPanelBodyFit fit = mapPanelFittedToBody(initial, header, c.bodyHeight);
        EXPECT_EQ(controller.rectFor(Kind::layers, kControllerArea, fit.initial, kMinimum, header,
                                     fit.maximum),
                  c.expected)
            << c.name;
        // currentRect() is given no sizes, so this shows that the header and the maximum were
        // remembered from rectFor().
        EXPECT_EQ(*controller.currentRect(Kind::layers), c.expected) << c.name;
    }

    // Dragging the bottom edge down stops where the body ends.
    MapFloatingPanelsController controller;
    const MapPanelBodyFit fit = mapPanelFittedToBody(initial, header, 200);
    controller.rectFor(Kind::layers, kControllerArea, fit.initial, kMinimum, header, fit.maximum);
    controller.resize(Kind::layers, QPointF(0, 300), Edge::bottom);
    EXPECT_EQ(controller.currentRect(Kind::layers)->height(), 236);
    // 236 - 30 = 206 is still above the minimum of 200, so the whole offset counts.
    controller.resize(Kind::layers, QPointF(0, -30), Edge::bottom);
    EXPECT_EQ(controller.currentRect(Kind::layers)->height(), 206);
}

TEST(MapFloatingPanelsControllerTest, LockedAndCollapsedPanelsRefuseWhatTheyMust)
{
    Panels panels;
    panels.controller.setLocked(Kind::fleet, true);
    EXPECT_TRUE(panels.controller.isLocked(Kind::fleet));
    const QRectF locked = panels.rect();
    panels.controller.setEdgeSnapping(true);
    const int before = int(panels.spy.count());
    panels.controller.move(Kind::fleet, QPointF(40, 40));
    panels.controller.resize(Kind::fleet, QPointF(40, 40), Edge::corner);
    panels.controller.finishMove(Kind::fleet);
    EXPECT_EQ(panels.rect(), locked);
    EXPECT_EQ(panels.spy.count(), before);
    // Docking, collapsing and resetting still work.
    panels.controller.dock(Kind::fleet, true);
    EXPECT_EQ(panels.rect().right(), kControllerArea.right());
    // Only the resolved height drops to 36. The layout keeps its 500, which the expanding below
    // relies on.
    panels.controller.setCollapsed(Kind::fleet, true);
    EXPECT_EQ(panels.rect(), QRectF(650, 20, 360, 36));
    panels.controller.setLocked(Kind::fleet, false);
    panels.controller.resize(Kind::fleet, QPointF(40, 40), Edge::corner);
    EXPECT_EQ(panels.rect().height(), 36) << "a collapsed panel is not resized";
    panels.controller.setCollapsed(Kind::fleet, false);
    EXPECT_EQ(panels.rect(), QRectF(650, 20, 360, 500)) << "expanding restores the height";
    panels.controller.reset(Kind::fleet);
    EXPECT_EQ(panels.rect(), QRectF(10, 20, 360, 500));
    // Reset removes the entry instead of storing the initial place, so the panel follows its
    // initial rectangle again.
    EXPECT_TRUE(panels.controller.layouts().isEmpty());
}

TEST(MapFloatingPanelsControllerTest, StackingOrderRaisesAndRenumbers)
{
    Panels panels;
    panels.registerPanel(Kind::details, QRectF(600, 20, 360, 500));
    // Given out of order on purpose: ordered() sorts from bottom to top, and kinds without a saved
    // order use their default one.
    const QList<Kind> all {Kind::controls, Kind::details, Kind::fleet};
    EXPECT_EQ(panels.controller.ordered(all),
              (QList<Kind> {Kind::fleet, Kind::details, Kind::controls}));
    // The controls are not registered here, yet their default order of 5 still counts as the top
    // to beat.
    panels.controller.bringToFront(Kind::fleet);
    EXPECT_EQ(panels.saved().order(), 6) << "one above the controls' 5";
    EXPECT_EQ(panels.controller.ordered(all).last(), Kind::fleet);
    const int before = int(panels.spy.count());
    panels.controller.bringToFront(Kind::fleet);
    panels.controller.bringToFront(Kind::legend);
    EXPECT_EQ(panels.spy.count(), before) << "the top one and an unregistered one stay";

    // At the largest order the next raise numbers the stack afresh.
    MapFloatingPanelLayouts full;
    full.insert(
        QStringLiteral("fleet"),
        MapFloatingPanelLayout(0, 0, 360, 500, false, false, MapFloatingPanelLayout::kMaxOrder));
    panels.controller.replaceLayouts(full);
    // One above the fleet would pass the largest order. The six kinds are therefore numbered 0 to
    // 5 by their present order, with the fleet last at 5, and the details then go on top with 6.
    panels.controller.bringToFront(Kind::details);
    const MapFloatingPanelLayouts renumbered = panels.controller.layouts();
    EXPECT_EQ(renumbered.value(QStringLiteral("details")).order(), 6);
    EXPECT_EQ(renumbered.value(QStringLiteral("fleet")).order(), 5) << "sixth of the six kinds";
    EXPECT_FALSE(renumbered.contains(QStringLiteral("legend"))) << "never registered";
}

TEST(MapFloatingPanelsControllerTest, ResetAllFocusAndRestoreNotifyOnlyOnChange)
{
    Panels panels;
    // With no saved entries there is nothing to drop, hence no signal.
    panels.controller.resetAll();
    EXPECT_EQ(panels.spy.count(), 0);
    panels.controller.move(Kind::fleet, QPointF(50, 0));
    const MapFloatingPanelLayouts moved = panels.controller.layouts();
    panels.controller.resetAll();
    EXPECT_EQ(panels.rect(), QRectF(10, 20, 360, 500));

    panels.spy.clear();
    // The second call brings equal layouts and stays silent, so the count ends at 1.
    panels.controller.replaceLayouts(moved);
    panels.controller.replaceLayouts(moved);
    EXPECT_EQ(panels.spy.count(), 1);
    EXPECT_EQ(panels.rect().left(), 60);
    MapFloatingPanelLayouts wrong = moved;
    // One unknown name refuses the whole set: the valid fleet entry is not taken over either, and
    // the previous layouts remain.
    wrong.insert(QStringLiteral("toolbar"), MapFloatingPanelLayout());
    EXPECT_THROW(panels.controller.replaceLayouts(wrong), MapViewFormatException);
    EXPECT_EQ(panels.controller.layouts(), moved);

    panels.spy.clear();
    panels.controller.setMapFocused(true);
    panels.controller.setMapFocused(true);
    // Snapping is off from the start, so this call changes nothing and does not add to the count.
    panels.controller.setEdgeSnapping(false);
    EXPECT_TRUE(panels.controller.mapFocused());
    EXPECT_EQ(panels.spy.count(), 1);
}
