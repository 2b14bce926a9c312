/*
 * Tests the sidebar at two levels: the pure calculation that turns a visibility flag and a width
 * into a geometry, and the widget that applies it to a real window. The widget tests share a
 * fixture that counts sidebar builds, dismissals and presses on the content. They set the
 * sidebar's state, show the window at a chosen width, then read the geometry of child widgets by
 * object name or click through the window and compare the counters.
 */
#include "app/navigation/workspace_native_sidebar_surface.h"

#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

TEST(WorkspaceNativeSidebarLayoutTest, DocksFrom760AndNarrowsTheOverlayBelow)
{
    struct Case
    {
        bool visible;
        qreal available;
        WorkspaceNativeSidebarGeometry geometry;
    };
    const WorkspaceNativeSidebarGeometry hidden;
    // Below 760 the width is the available width less 48, held between 180 and 264 and never wider
    // than the window: 300 gives 252, 200 would give 152 and is raised to 180, and 150 stays 150.
    // The last number is the room taken from the content, 264 when docked and 0 when floating.
    // Zero, negative, infinite and NaN widths give the hidden geometry.
    const Case cases[] = {
        {true, 1400, {true, true, 264, 264}},
        {true, 760, {true, true, 264, 264}},
        {true, 759, {true, false, 264, 0}},
        {true, 312, {true, false, 264, 0}},
        {true, 300, {true, false, 252, 0}},
        {true, 228, {true, false, 180, 0}},
        {true, 200, {true, false, 180, 0}},
        {true, 180, {true, false, 180, 0}},
        {true, 150, {true, false, 150, 0}},
        {false, 1400, hidden},
        {true, 0, hidden},
        {true, -5, hidden},
        {true, std::numeric_limits<qreal>::infinity(), hidden},
        {true, std::numeric_limits<qreal>::quiet_NaN(), hidden},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WorkspaceNativeSidebarLayout::compute(c.visible, c.available), c.geometry)
            << c.available;
    }
    // Equal geometries must hash alike; 900 is a docked width, so it computes the same four
    // values.
    EXPECT_EQ(qHash(WorkspaceNativeSidebarGeometry {true, true, 264, 264}),
              qHash(WorkspaceNativeSidebarLayout::compute(true, 900)));
}

namespace {

// A window's content that counts the presses it gets, so that a press that
// got through the scrim would show.
class PressCountingContent : public QLabel
{
public:
    PressCountingContent()
        : QLabel(u"Workspace content"_s)
    {
        setAlignment(Qt::AlignCenter);
        setStyleSheet(u"background: #dbe4f0; color: #1f2937; font-size: 18px;"_s);
    }

    int presses = 0;

protected:
    // The base class is not called, so the event stays accepted and the press ends here instead of
    // passing on to a parent widget.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// The callbacks capture this fixture's address, so it must stay where it was constructed for as
// long as the surface can call them.
struct SurfaceFixture
{
    SurfaceFixture()
    {
        content = new PressCountingContent;
        surface = std::make_unique<WorkspaceNativeSidebarSurface>(content, [this] {
            ++builds;
            auto *menu = new QLabel(u"Navigation menu"_s);
            menu->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            menu->setMargin(16);
            menu->setStyleSheet(u"background: white; color: #212529; font-size: 15px;"_s);
            return menu;
        });
        surface->setOnDismiss([this] { ++dismissals; });
    }

    // Gives null when no child has the name, which is how a test sees that the slot has not been
    // created.
    QWidget *named(const QString &name) const { return surface->findChild<QWidget *>(name); }

    void show(int width)
    {
        surface->resize(width, 480);
        surface->show();
        // Clicks go through windowHandle(), which exists once the window has been created, so the
        // fixture waits until the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
    }

    // Through the window, so that the press goes to whatever lies on top.
    void tapWindow(QPoint position)
    {
        QTest::mouseClick(surface->windowHandle(), Qt::LeftButton, {}, position);
        // Lets events that the click queued run before a test reads the counters.
        QCoreApplication::processEvents();
    }

    PressCountingContent *content = nullptr;
    std::unique_ptr<WorkspaceNativeSidebarSurface> surface;
    int builds = 0;
    int dismissals = 0;
};

} // namespace

TEST(WorkspaceNativeSidebarSurfaceTest, DocksBesideTheContentInAWideWindow)
{
    SurfaceFixture fixture;
    fixture.surface->setKeepAlive(true);
    fixture.surface->setSidebarVisible(true);
    fixture.show(760);

    QWidget *slot = fixture.named(u"workspace-native-sidebar-slot"_s);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->isVisible());
    EXPECT_EQ(slot->geometry(), QRect(0, 0, 264, 480));
    // The content gets what the docked sidebar leaves: 760 - 264 = 496.
    EXPECT_EQ(fixture.named(u"workspace-native-sidebar-content"_s)->geometry(),
              QRect(264, 0, 496, 480));
    EXPECT_FALSE(fixture.named(u"workspace-native-sidebar-scrim"_s)->isVisible());
    saveScreenshot(fixture.surface.get(), u"navigation_sidebar_docked"_s);

    fixture.tapWindow(QPoint(400, 100));
    EXPECT_EQ(fixture.content->presses, 1);
    EXPECT_EQ(fixture.dismissals, 0);
}

TEST(WorkspaceNativeSidebarSurfaceTest, FloatsOverAScrimThatClosesItInANarrowWindow)
{
    SurfaceFixture fixture;
    fixture.surface->setKeepAlive(true);
    fixture.surface->setSidebarVisible(true);
    fixture.surface->setTheme(CVTheme::dark);
    fixture.show(759);

    EXPECT_EQ(fixture.named(u"workspace-native-sidebar-slot"_s)->geometry(), QRect(0, 0, 264, 480));
    EXPECT_EQ(fixture.named(u"workspace-native-sidebar-content"_s)->geometry(),
              QRect(0, 0, 759, 480));
    QWidget *scrim = fixture.named(u"workspace-native-sidebar-scrim"_s);
    ASSERT_TRUE(scrim->isVisible());
    saveScreenshot(fixture.surface.get(), u"navigation_sidebar_overlay"_s);

    // The point lies right of the sidebar's edge at 264, so the scrim gets the press and not the
    // menu.
    fixture.tapWindow(QPoint(500, 200));
    EXPECT_EQ(fixture.dismissals, 1);
    EXPECT_EQ(fixture.content->presses, 0);

    // The dismiss callback just counts and does not hide the sidebar, so it is still open here and
    // the slot follows the new width: 300 - 48 = 252.
    fixture.surface->resize(300, 480);
    EXPECT_EQ(fixture.named(u"workspace-native-sidebar-slot"_s)->width(), 252);
}

TEST(WorkspaceNativeSidebarSurfaceTest, BuildsTheSidebarOnlyOnceKeptAliveAndKeepsItOffstage)
{
    SurfaceFixture fixture;
    fixture.surface->setSidebarVisible(false);
    fixture.show(900);
    EXPECT_EQ(fixture.builds, 0);
    EXPECT_EQ(fixture.surface->sidebar(), nullptr);
    EXPECT_EQ(fixture.named(u"workspace-native-sidebar-slot"_s), nullptr);

    fixture.surface->setKeepAlive(true);
    fixture.surface->setSidebarVisible(true);
    // A QPointer turns null when its widget is destroyed, so the check after hiding proves that
    // the sidebar survived, which a plain pointer could not show.
    QPointer<QWidget> sidebar = fixture.surface->sidebar();
    ASSERT_TRUE(sidebar);
    EXPECT_TRUE(sidebar->isVisible());

    fixture.surface->setSidebarVisible(false);
    EXPECT_TRUE(sidebar);
    EXPECT_FALSE(sidebar->isVisible());
    // The hidden slot keeps its 264 while the content takes the full 900, so hiding the menu does
    // not squeeze it to another width.
    EXPECT_EQ(fixture.named(u"workspace-native-sidebar-slot"_s)->width(), 264);
    EXPECT_EQ(fixture.named(u"workspace-native-sidebar-content"_s)->geometry(),
              QRect(0, 0, 900, 480));

    fixture.surface->setSidebarVisible(true);
    EXPECT_EQ(fixture.surface->sidebar(), sidebar.data());
    EXPECT_EQ(fixture.builds, 1);
}
