/*
 * Runs the toolbar as a real widget over a map and drives it with mouse events, button clicks and
 * its menu. These gestures change the shared controller, its changed signal makes the host call
 * place(), and place() gives the bar its new geometry. A test that alters the host's area or
 * initial rectangle sends no such signal and has to call place() itself.
 */
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/panels/map_floating_toolbar.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_wrap_layout.h"
#include "tests/support/mouse.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using Kind = MapFloatingPanelKind;

const QRectF kToolbarArea(12, 60, 1000, 640);
// The right edge at 960 and the top at 80 are what an unmoved bar is aligned to; the width of 560
// is only its upper limit.
const QRectF kInitial(400, 80, 560, 48);

// Controls of a fixed natural width, as the screen's strip has.
class FixedControls : public QWidget
{
public:
    explicit FixedControls(int width)
        : m_width(width)
    { }
    // The bar takes its height from this 44, not from the 48 of the initial rectangle.
    QSize sizeHint() const override { return QSize(m_width, 44); }

private:
    int m_width;
};

// A map with the bar over it, placed again with its initial rectangle
// whenever the controller changes, as the screen does.
struct ToolbarHost
{
    QWidget map;
    MapFloatingPanelsController controller;
    MapFloatingToolbar *bar = nullptr;
    QRectF initial = kInitial;
    QRectF area = kToolbarArea;

    explicit ToolbarHost(int controlsWidth)
    {
        map.resize(1100, 760);
        // The map is the bar's Qt parent and deletes it, so the host keeps a plain pointer.
        bar = new MapFloatingToolbar(controller, new FixedControls(controlsWidth), false, &map);
        // With the bar as context, the connection ends when the bar is destroyed. place() runs
        // inside this signal and must not emit it again, or the two would call each other without
        // end.
        QObject::connect(&controller, &MapFloatingPanelsController::changed, bar,
                         [this] { place(); });
        place();
        map.show();
    }

    bool place() { return bar->place(area, initial); }
    // The bar's width for content of `controlsWidth`: the handle, the lock
    // and the options beside it, and the side insets.
    int contentWidth() const { return bar->contentSize().width(); }
    template<typename T = QWidget> T *part(const QString &name) const
    {
        // An unknown object name gives null, so callers assert the result before using it.
        return bar->findChild<T *>(name);
    }
};

} // namespace

TEST(MapFloatingToolbarTest, SizesToItsContentWithinTheMinimumAndTheInitialWidth)
{
    struct Case
    {
        int controls;
        QRectF area;
        double width;
    };
    // The limits apply in a fixed rank: the minimum of 240 widens small content, the initial width
    // caps large content, and the area beats even the minimum, as the 200 shows.
    const QList<Case> cases {
        {300, kToolbarArea, 0}, // 0: the content's natural width
        {20, kToolbarArea, 240}, // never under the minimum
        {900, kToolbarArea, 560}, // never over the initial width
        {300, QRectF(0, 0, 200, 600), 200}, // never over the area
    };
    for (const Case &c : cases) {
        ToolbarHost host(c.controls);
        host.area = c.area;
        ASSERT_TRUE(host.place());
        const double expected = c.width > 0 ? c.width : host.contentWidth();
        EXPECT_EQ(host.bar->width(), qRound(expected)) << c.controls;
        if (c.area == kToolbarArea) {
            // Its right edge and top are the initial rectangle's.
            EXPECT_EQ(host.bar->geometry().right() + 1, qRound(kInitial.right()));
            EXPECT_EQ(host.bar->y(), qRound(kInitial.top()));
        }
        EXPECT_EQ(host.bar->height(), 44);
    }
    ToolbarHost unusable(300);
    // An area without width cannot hold a bar; place() reports that by returning false.
    unusable.area = QRectF(0, 0, 0, 100);
    EXPECT_FALSE(unusable.place());
}

TEST(MapFloatingToolbarTest, FollowsItsInitialRectangleUntilMovedAndRestoresASavedPlace)
{
    ToolbarHost host(300);
    const int width = host.bar->width();
    host.initial = QRectF(300, 100, 560, 48);
    ASSERT_TRUE(host.place());
    // 300 + 560 = 860: the bar is narrower than the initial rectangle and lines up with its right
    // edge.
    EXPECT_EQ(host.bar->geometry().right() + 1, 860);
    EXPECT_EQ(host.bar->y(), 100);

    auto *handle = host.part<QLabel>(QStringLiteral("map-controls-drag"));
    ASSERT_TRUE(handle);
    sendLeftMouse(handle, QEvent::MouseButtonPress, QPoint(5, 5));
    // The pointer goes 100 to the left and 50 down from the press, which takes the right edge from
    // 860 to 760 and the top from 100 to 150.
    sendLeftMouse(handle, QEvent::MouseMove, QPoint(5 - 100, 5 + 50));
    sendLeftMouse(handle, QEvent::MouseButtonRelease, QPoint(5 - 100, 5 + 50));
    EXPECT_EQ(host.bar->geometry().right() + 1, 760);
    EXPECT_EQ(host.bar->y(), 150);
    EXPECT_EQ(host.bar->width(), width) << "a drag moves it, never resizes it";
    // A copy is kept because the reset below removes the entry; it later stands in for a saved
    // view.
    const MapFloatingPanelLayouts saved = host.controller.layouts();
    ASSERT_TRUE(saved.contains(QStringLiteral("controls")));

    // A new initial rectangle no longer moves a bar the user placed.
    host.initial = QRectF(250, 90, 560, 48);
    host.place();
    EXPECT_EQ(host.bar->geometry().right() + 1, 760);

    // Reset brings it back to the initial place; a restored view moves it
    // to where it was saved.
    host.controller.reset(Kind::controls);
    // The initial rectangle changed while the bar was placed by hand, and the reset uses the
    // newest one: 250 + 560 = 810.
    EXPECT_EQ(host.bar->geometry().right() + 1, 810);
    EXPECT_EQ(host.bar->y(), 90);
    host.controller.replaceLayouts(saved);
    EXPECT_EQ(host.bar->y(), 150);
    EXPECT_EQ(host.bar->width(), width);
}

TEST(MapFloatingToolbarTest, ALockedBarIgnoresDragsButDocksAndResets)
{
    ToolbarHost host(300);
    auto *lock = host.part<CVIconButton>(QStringLiteral("map-controls-lock"));
    auto *handle = host.part<QLabel>(QStringLiteral("map-controls-drag"));
    ASSERT_TRUE(lock && handle);
    EXPECT_EQ(lock->toolTip(), QStringLiteral("Lock map controls"));
    lock->click();
    EXPECT_TRUE(host.controller.isLocked(Kind::controls));
    EXPECT_EQ(lock->toolTip(), QStringLiteral("Unlock map controls"));
    EXPECT_EQ(handle->toolTip(), QStringLiteral("Unlock map controls to move them"));
    const QRect before = host.bar->geometry();
    sendLeftMouse(handle, QEvent::MouseButtonPress, QPoint(5, 5));
    sendLeftMouse(handle, QEvent::MouseMove, QPoint(-200, 5));
    sendLeftMouse(handle, QEvent::MouseButtonRelease, QPoint(-200, 5));
    EXPECT_EQ(host.bar->geometry(), before);

    QMenu *menu = host.bar->openOptionsMenu();
    QStringList values;
    for (QAction *action : menu->actions()) {
        // Separators carry no value, so they are left out before the values are compared.
        if (!action->isSeparator())
            values.append(action->data().toString());
    }
    EXPECT_EQ(
        values,
        (QStringList {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("reset")}));
    // The first entry is "left", as the list above has just confirmed. Docking also takes the bar
    // to the top of the area, from y = 80 to 60.
    menu->actions().first()->trigger();
    EXPECT_EQ(host.bar->pos(), kToolbarArea.topLeft().toPoint()) << "docked left although locked";
    menu->close();
    host.controller.reset(Kind::controls);
    EXPECT_EQ(host.bar->geometry().right() + 1, qRound(kInitial.right()));
}

TEST(MapFloatingToolbarTest, ControlsWrapOntoRowsAndScrollWhatTheBarCannotHold)
{
    // Nine 36 px controls (compact density) in the bar's flow.
    const auto wrapping = [] {
        auto *controls = new QWidget;
        auto *flow = new CVWrapLayout(0, 0, controls);
        // Each row is exactly as high as a control, so the bar's height is a plain multiple of 36.
        flow->setRunHeight(36);
        for (int i = 0; i < 9; ++i) {
            auto *control = new QWidget;
            control->setFixedSize(36, 36);
            flow->addWidget(control);
        }
        return controls;
    };
    struct Case
    {
        QRectF area;
        double initialWidth;
        int width;
        int height;
        bool scrolls;
    };
    // The insets, handle, lock and options take 8 + 3 × 36 = 116 px: a bar
    // 300 wide holds five controls a row.
    const QList<Case> cases {
        {kToolbarArea, 560, 116 + 9 * 36, 36, false},
        {kToolbarArea, 300, 300, 2 * 36, false},
        {QRectF(0, 0, 300, 60), 300, 300, 60, true},
    };
    // All nine fit in one row at 116 + 324 = 440, below the 560 allowed. At 300 wide, 184 px
    // remain for controls, which is five a row and so two rows or 72 px. The last area is only 60
    // high, and the missing 12 px have to be scrolled.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.initialWidth);
        QWidget map;
        map.resize(1100, 760);
        MapFloatingPanelsController controller;
        MapFloatingToolbar bar(controller, wrapping(), false, &map);
        map.show();
        ASSERT_TRUE(bar.place(c.area, QRectF(c.area.left(), c.area.top(), c.initialWidth, 48)));
        // Layout work is partly queued in the event loop; the sizes and the scroll range are read
        // only after it has run.
        QApplication::processEvents();
        EXPECT_EQ(bar.width(), c.width);
        EXPECT_EQ(bar.height(), c.height);
        auto *scroll = bar.findChild<QScrollArea *>(QStringLiteral("map-controls-scroll"));
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls);
    }
}
