/*
 * Drives real floating panels inside a 1000 x 700 map widget: mouse events and clicks go to child
 * widgets found by name, and the resulting geometry, visibility and menus are read back. Layout,
 * lock state and stacking order live in a MapFloatingPanelsController, while place() turns them
 * into a widget geometry for a given area and initial rectangle. Host calls place() again on each
 * change the controller signals. The tests of panels fitted to their body have no such link and
 * must call place() themselves before reading a height.
 */
#include "app/live_map/panels/map_floating_panel.h"
#include "app/live_map/panels/map_floating_panel_resize_handle.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/widgets/cv_icon_button.h"
#include "tests/support/async.h"
#include "tests/support/mouse.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Kind = MapFloatingPanelKind;

// Same size as the map widget and starting at its origin, so area coordinates equal the panel's
// position in its parent.
const QRectF kArea(0, 0, 1000, 700);

// A map-sized host with one panel in it, re-placed whenever the controller
// changes as the screen does.
struct Host
{
    QWidget map;
    MapFloatingPanelsController controller;
    MapFloatingPanel *panel = nullptr;
    QWidget *body = new QWidget;

    explicit Host(Kind kind = Kind::fleet, QSizeF size = {360, 500})
    {
        map.resize(1000, 700);
        // The map is the panel's parent and deletes it, so Host never does.
        panel = new MapFloatingPanel(controller, kind, &map);
        MapFloatingPanelInputs inputs;
        inputs.title = QStringLiteral("Fleet");
        inputs.titleDetail = QStringLiteral("3 assets");
        inputs.minimumSize = QSizeF(100, 100);
        panel->setInputs(std::move(inputs));
        panel->setBody(body);
        const QRectF initial(QPointF(20, 20), size);
        panel->place(kArea, initial);
        // The initial rectangle is copied into the lambda because it is local to the constructor.
        // All objects live in one thread, so the call is direct: the panel has its new geometry by
        // the time the controller's signal returns. With the panel as context, the connection ends
        // when the panel is destroyed.
        QObject::connect(&controller, &MapFloatingPanelsController::changed, panel,
                         [this, initial] { panel->place(kArea, initial); });
        // isVisible() is true only once the ancestors are shown, so the visibility checks in the
        // tests rely on this.
        map.show();
    }

    // Gives null when no descendant has both this object name and the type T.
    template<typename T = QWidget> T *part(const QString &name) const
    {
        return panel->findChild<T *>(name);
    }
};

} // namespace

TEST(MapFloatingPanelTest, NarrowPanelsMoveLockThenCollapseIntoTheMenu)
{
    struct Case
    {
        double width;
        bool collapseShown;
        bool lockShown;
        QStringList values;
    };
    // Each button that loses its place in the header turns up at the front of the menu: at 200 the
    // lock, at 160 also collapse. Left, right and reset are in the menu at each width.
    const Case cases[] = {
        {360,
         true,
         true,
         {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("reset")}},
        {200,
         true,
         false,
         {QStringLiteral("lock"), QStringLiteral("left"), QStringLiteral("right"),
          QStringLiteral("reset")}},
        {160,
         false,
         false,
         {QStringLiteral("collapse"), QStringLiteral("lock"), QStringLiteral("left"),
          QStringLiteral("right"), QStringLiteral("reset")}},
    };
    for (const Case &c : cases) {
        Host host(Kind::fleet, QSizeF(c.width, 400));
        EXPECT_EQ(host.panel->width(), c.width);
        EXPECT_EQ(host.part(QStringLiteral("map-panel-collapse-fleet"))->isVisible(),
                  c.collapseShown);
        EXPECT_EQ(host.part(QStringLiteral("map-panel-lock-fleet"))->isVisible(), c.lockShown);
        QMenu *menu = host.panel->openOptionsMenu();
        QStringList values;
        for (const QAction *action : menu->actions()) {
            // Separators are actions too and would add entries to the list that is compared.
            if (!action->isSeparator())
                values.append(action->data().toString());
        }
        menu->close();
        EXPECT_EQ(values, c.values) << c.width;
    }
    Host hiding;
    MapFloatingPanelInputs inputs = hiding.panel->inputs();
    bool hidden = false;
    // The lists above contain no hide entry, as onHide was not set; setting it adds one as the
    // last action.
    inputs.onHide = [&hidden] { hidden = true; };
    hiding.panel->setInputs(inputs);
    QMenu *menu = hiding.panel->openOptionsMenu();
    ASSERT_EQ(menu->actions().last()->text(), QStringLiteral("Hide asset sidebar"));
    menu->actions().last()->trigger();
    EXPECT_TRUE(hidden);
    menu->close();
}

TEST(MapFloatingPanelTest, DraggingTheTitleMovesThePanelUnlessLocked)
{
    Host host;
    QWidget *drag = host.part(QStringLiteral("map-panel-drag-fleet"));
    ASSERT_TRUE(drag && drag->isVisible());
    sendLeftMouse(drag, QEvent::MouseButtonPress, QPoint(40, 10));
    sendLeftMouse(drag, QEvent::MouseMove, QPoint(140, 60));
    sendLeftMouse(drag, QEvent::MouseButtonRelease, QPoint(140, 60));
    // The pointer went 100 right and 50 down, so the panel goes from 20, 20 to 120, 70 and keeps
    // its size.
    EXPECT_EQ(host.panel->geometry(), QRect(120, 70, 360, 500));
    // The position is mapped to the panel because the body need not be its direct child. The
    // header takes 36 of the 500, which leaves 464.
    EXPECT_EQ(QRect(host.body->mapTo(host.panel, QPoint()), host.body->size()),
              QRect(0, 36, 360, 464))
        << "the body under the header";

    host.part<CVIconButton>(QStringLiteral("map-panel-lock-fleet"))->click();
    ASSERT_TRUE(host.controller.isLocked(Kind::fleet));
    EXPECT_FALSE(host.part(QStringLiteral("map-panel-resize-corner-fleet"))->isVisible());
    // This drag goes 40 left and 10 up, so a panel that still moved would fail the check below.
    sendLeftMouse(drag, QEvent::MouseButtonPress, QPoint(40, 10));
    sendLeftMouse(drag, QEvent::MouseMove, QPoint(0, 0));
    sendLeftMouse(drag, QEvent::MouseButtonRelease, QPoint(0, 0));
    EXPECT_EQ(host.panel->geometry(), QRect(120, 70, 360, 500));
}

TEST(MapFloatingPanelTest, CornerGripResizesAndCollapseHidesBodyAndGrips)
{
    Host host;
    auto *corner
        = host.part<MapFloatingPanelResizeHandle>(QStringLiteral("map-panel-resize-corner-fleet"));
    ASSERT_TRUE(corner && corner->isVisible());
    sendLeftMouse(corner, QEvent::MouseButtonPress, QPoint(4, 4));
    sendLeftMouse(corner, QEvent::MouseMove, QPoint(44, 24));
    sendLeftMouse(corner, QEvent::MouseButtonRelease, QPoint(44, 24));
    // The grip moved by 40, 20, which is added to 360 x 500 while the top left corner stays where
    // it was.
    EXPECT_EQ(host.panel->geometry(), QRect(20, 20, 400, 520));

    host.part<CVIconButton>(QStringLiteral("map-panel-collapse-fleet"))->click();
    // Collapsed, the panel is just its header, 36 high, at the width the user gave it.
    EXPECT_EQ(host.panel->geometry(), QRect(20, 20, 400, 36));
    EXPECT_FALSE(host.body->isVisible());
    EXPECT_FALSE(corner->isVisible());
    host.part<CVIconButton>(QStringLiteral("map-panel-collapse-fleet"))->click();
    EXPECT_EQ(host.panel->geometry(), QRect(20, 20, 400, 520)) << "the former size";
    EXPECT_TRUE(host.body->isVisible());
}

TEST(MapFloatingPanelTest, APressAnywhereRaisesThePanel)
{
    Host host;
    // Owned by the map like the first panel, and registered with the same controller, which is
    // what gives the two a common order.
    auto *other = new MapFloatingPanel(host.controller, Kind::details, &host.map);
    other->place(kArea, QRectF(600, 20, 360, 500));
    // The topmost panel is last in the order. Checking this before the press shows that the press
    // caused the change.
    ASSERT_EQ(host.controller.ordered({Kind::fleet, Kind::details}).last(), Kind::details);
    // Sent to the body rather than the header or frame: a click on the content must raise the
    // panel as well.
    sendLeftMouse(host.body, QEvent::MouseButtonPress, QPoint(10, 10));
    sendLeftMouse(host.body, QEvent::MouseButtonRelease, QPoint(10, 10));
    EXPECT_EQ(host.controller.ordered({Kind::fleet, Kind::details}).last(), Kind::fleet);
}

// The fleet panel takes its preferred width when its content changes; in a
// panel that width would spill past the frame and clip its right side.
TEST(MapFloatingPanelTest, ABodyThatResizesItselfStillFillsThePanel)
{
    Host host;
    const QRect filled = host.body->geometry();
    ASSERT_EQ(filled.width(), 360);
    host.body->resize(480, 300);
    // No event loop turn comes between the resize and this check, so the panel must restore the
    // geometry during the resize itself.
    EXPECT_EQ(host.body->geometry(), filled);
}

TEST(MapFloatingPanelTest, APanelFittedToItsBodyFollowsItsRowsAndScrollsWhatTheAreaCannotHold)
{
    QWidget map;
    map.resize(1000, 700);
    MapFloatingPanelsController controller;
    auto *panel = new MapFloatingPanel(controller, Kind::layers, &map);
    MapFloatingPanelInputs inputs;
    inputs.title = QStringLiteral("Map layers");
    panel->setInputs(std::move(inputs));
    // From here the height comes from the body, and the height of the initial rectangle becomes an
    // upper limit.
    panel->fitToBody();
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    const auto addRows = [rows](int count) {
        for (int i = 0; i < count; ++i) {
            auto *row = new QWidget;
            row->setFixedHeight(40);
            rows->addWidget(row);
        }
    };
    addRows(3);
    // Stretch below the rows, as the tools' panels have, adds no height.
    rows->addStretch(1);
    panel->setBody(body);
    const QRectF initial(20, 20, 340, 550);
    panel->place(kArea, initial);
    map.show();
    const int header = panel->headerHeight();
    EXPECT_TRUE(panel->isAncestorOf(body));
    // Three rows of 40 with the layout's margins and spacing stay well below the limit of 550, so
    // nothing is cut off.
    EXPECT_EQ(panel->height(), header + body->sizeHint().height());
    EXPECT_LT(panel->height(), 550);

    // More rows: the panel tells, and placed again it grows up to its
    // default height.
    QSignalSpy changed(panel, &MapFloatingPanel::bodyHeightChanged);
    addRows(20);
    // The layout handles added rows through posted events, so the signal needs the event loop to
    // run. The panel does not grow by itself; the place() call after this does it.
    ASSERT_TRUE(awaitCondition([&] { return changed.count() > 0; }));
    panel->place(kArea, initial);
    // The 23 rows need at least 23 * 40 = 920, so the limit of 550 decides.
    EXPECT_EQ(panel->height(), 550);

    // A short area: as high as the area, and the body scrolls.
    panel->place(QRectF(0, 0, 1000, 200), initial);
    // The initial top of 20 does not reduce the height: the panel may use the whole area of 200.
    EXPECT_EQ(panel->height(), 200);
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("map-panel-scroll-layers"));
    ASSERT_TRUE(scroll);
    // The scroll range is worked out after the new size has been laid out, hence the wait.
    ASSERT_TRUE(awaitCondition([&] { return scroll->verticalScrollBar()->maximum() > 0; }));

    // Given back, the body leaves the frame whole.
    panel->setBody(nullptr);
    EXPECT_FALSE(panel->isAncestorOf(body));
    EXPECT_EQ(scroll->widget(), nullptr);
    // Taken out of the panel, the body has no parent left to delete it.
    delete body;
}

// A press raises a panel and a drag moves it; either stores its height as
// it was. The measuring panel then gains its perimeter row and would scroll
// its buttons away.
TEST(MapFloatingPanelTest, AFittedPanelGrowsWithItsBodyAfterAMoveButKeepsAUsersLowerSize)
{
    QWidget map;
    map.resize(1000, 700);
    MapFloatingPanelsController controller;
    auto *panel = new MapFloatingPanel(controller, Kind::measurement, &map);
    MapFloatingPanelInputs inputs;
    inputs.title = QStringLiteral("Measure");
    inputs.minimumSize = QSizeF(200, 100);
    panel->setInputs(std::move(inputs));
    panel->fitToBody();
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    // Without margins and spacing the body is exactly 40 per row, so the heights below can be read
    // as row counts.
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto addRow = [rows] {
        auto *row = new QWidget;
        row->setFixedHeight(40);
        rows->addWidget(row);
    };
    for (int i = 0; i < 3; ++i)
        addRow();
    panel->setBody(body);
    const QRectF initial(20, 20, 320, 360);
    // New rows show on the next turn of the event loop.
    const auto placed = [&] {
        QApplication::processEvents();
        panel->place(kArea, initial);
        return panel->height() - panel->headerHeight();
    };
    // Saved by an earlier run, between the first rows' height and the next.
    controller.replaceLayouts({{QStringLiteral("measurement"),
                                MapFloatingPanelLayout(0, 0, 320, panel->headerHeight() + 150)}});
    map.show();
    ASSERT_EQ(placed(), 120);
    addRow();
    EXPECT_EQ(placed(), 160) << "grown past the saved height";

    // Low in the area, where a saved height decides the top.
    controller.move(Kind::measurement, QPointF(30, 300));
    ASSERT_EQ(placed(), 160);
    // Kept to show that growing and shrinking move the bottom edge only; the top must not jump
    // when a row comes or goes.
    const QPoint top = panel->pos();
    addRow();
    EXPECT_EQ(placed(), 200) << "grown with its new row";
    EXPECT_EQ(panel->pos(), top);
    // Deleting the widget also takes it out of the layout. The last item is the newest row, since
    // this layout has no stretch at its end.
    delete rows->itemAt(rows->count() - 1)->widget();
    EXPECT_EQ(placed(), 160) << "shrunk with it";
    EXPECT_EQ(panel->pos(), top);

    // A resize by the user differs from a move: 160 - 30 = 130 is below what the rows need and is
    // kept from then on, even when a fifth row raises the need to 200.
    controller.resize(Kind::measurement, QPointF(0, -30), MapFloatingPanelResizeEdge::bottom);
    EXPECT_EQ(placed(), 130);
    addRow();
    EXPECT_EQ(placed(), 130) << "the user's size stays, and the body scrolls";
}

TEST(MapFloatingPanelTest, AHeaderAccessoryIsCentredWhereThereIsRoomAndNarrowsTheButtonsFirst)
{
    struct Case
    {
        double width;
        int buttons;
        bool centred;
    };
    // Compact density: buttons of 36; an accessory that prefers 112.
    const QList<Case> cases {{500, 4, true}, {240, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        Host host(Kind::details, QSizeF(c.width, 400));
        // The guarded pointer turns null if the panel deletes the accessory, which is what the
        // later check looks for.
        QPointer<QWidget> accessory = new QWidget;
        MapFloatingPanelInputs inputs = host.panel->inputs();
        inputs.title = QStringLiteral("Asset");
        inputs.headerAccessory = accessory;
        host.panel->setInputs(inputs);
        const MapFloatingPanel::HeaderPlan plan = host.panel->headerPlan();
        EXPECT_EQ(plan.buttons, c.buttons);
        QWidget *box = host.part(QStringLiteral("map-panel-header-accessory-details"));
        ASSERT_TRUE(box && box->isVisible());
        EXPECT_TRUE(box->isAncestorOf(accessory));
        EXPECT_EQ(accessory->size(), box->size());
        const int buttonsLeft = int(c.width) - c.buttons * 36;
        // QRect::right() is x + width - 1, so 1 is added to get the true edge, which must stay 8
        // clear of the buttons.
        EXPECT_LE(box->geometry().right() + 1, buttonsLeft - 8);
        EXPECT_GE(box->x(), 64) << "the title keeps its room";
        if (c.centred) {
            EXPECT_EQ(box->width(), 112);
            // For an even width QRect::center() rounds down: a box from 194 to 305 gives 249, and
            // adding 1 gives the middle, 250.
            EXPECT_EQ(box->geometry().center().x() + 1, int(c.width) / 2);
            // The rest of the header drags the panel too.
            QWidget *strip = host.part(QStringLiteral("map-panel-drag-space-details"));
            ASSERT_TRUE(strip && strip->isVisible());
            const QPoint before = host.panel->pos();
            sendLeftMouse(strip, QEvent::MouseButtonPress, QPoint(2, 2));
            sendLeftMouse(strip, QEvent::MouseMove, QPoint(-18, 12));
            sendLeftMouse(strip, QEvent::MouseButtonRelease, QPoint(-18, 12));
            // From 2, 2 to -18, 12 is 20 left and 10 down, even though the pointer ends outside
            // the strip.
            EXPECT_EQ(host.panel->pos(), before + QPoint(-20, 10));
        }
        // Handed in no more, it stays its owner's to take back.
        inputs.headerAccessory = nullptr;
        host.panel->setInputs(inputs);
        EXPECT_FALSE(box->isVisible());
        ASSERT_TRUE(accessory);
        // The box is hidden but the accessory is still alive, so the test detaches it and deletes
        // it itself.
        accessory->setParent(nullptr);
        delete accessory.data();
    }
}
