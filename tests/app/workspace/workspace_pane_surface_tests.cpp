/*
 * Drives a pane surface with real widgets and mouse and key events, and checks where tab contents,
 * headers, dividers and drop previews end up. The controller holds the layout and the surface
 * draws it: a test changes the controller, or sends an event that makes the surface do so, then
 * calls rebuild() and reads lastGeometry() or the widgets. Points passed to the drag and focus
 * calls are global, so they are mapped from the surface first. Two plain tests check the geometry
 * of drop edges without a window.
 */
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_pane_surface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using Edge = std::optional<WorkspaceSplitEdge>;

struct Drop
{
    QString tabId;
    QString paneId;
    Edge edge;
};

// One window of 800 by 500 holding a surface over a controller with the
// tabs "a", "b" and "c" in one pane. Tab contents are labels made once per
// tab, as the workspace keeps them; pressed panes get the focus.
class PaneSurfaceFixture : public ::testing::Test
{
protected:
    // The builders and callbacks are in place before the first rebuild(), which needs them for the
    // widgets. The window has to be shown, as isVisible() is false for a child of a hidden window,
    // and active, as the divider test asks for keyboard focus.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        surface = new WorkspacePaneSurface;
        layout->addWidget(surface);
        surface->setController(&controller);
        surface->setTabIds({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        surface->setTabBuilder([this](const QString &tabId, bool, bool) { return content(tabId); });
        surface->setHeaderBuilder([this](const QString &paneId) {
            // A reference into the hash, so a new label is stored at once. The QPointer turns null
            // if the label is deleted, and the next call then makes another.
            QPointer<QWidget> &header = headers[paneId];
            if (!header)
                header = new QLabel(paneId);
            return header.data();
        });
        surface->setOnFocusPane([this](const QString &paneId) {
            focusRequests.append(paneId);
            controller.focusPane(paneId);
        });
        surface->setOnDropTab([this](const QString &tabId, const QString &paneId, Edge edge) {
            // Reports the drop as taken but moves nothing, so the layout after a drop is the one
            // before it.
            drops.append({tabId, paneId, edge});
            return true;
        });
        window->show();
        QApplication::setActiveWindow(window.get());
        surface->rebuild();
    }

    QWidget *content(const QString &tabId)
    {
        QPointer<QWidget> &widget = contents[tabId];
        if (!widget) {
            widget = new QLabel(tabId);
            ++builds;
        }
        return widget;
    }

    // Splits "c" off to the right: pane "firstPane" keeps "a" and "b".
    QString splitC()
    {
        // Read before the split, because the split focuses the new pane.
        firstPane = controller.focusedPaneId();
        const auto pane
            = controller.splitTab(QStringLiteral("c"), WorkspaceSplitEdge::right, firstPane);
        surface->setShowPaneHeaders(true);
        surface->rebuild();
        return pane.value_or(QString());
    }

    QPointF global(const QPointF &local) const { return surface->mapToGlobal(local); }

    // The rectangle of the slot that holds the content, in the surface's coordinates. There is no
    // null check, so the tab must be one the surface holds.
    QRect shownRect(const QString &tabId) const { return surface->retainedTab(tabId)->geometry(); }

    // Declared before the window so that it is destroyed after it: the surface in the window holds
    // a pointer to it.
    WorkspaceLayoutController controller {
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
    std::unique_ptr<QWidget> window;
    WorkspacePaneSurface *surface = nullptr;
    QHash<QString, QPointer<QWidget>> contents;
    QHash<QString, QPointer<QWidget>> headers;
    int builds = 0;
    QStringList focusRequests;
    QList<Drop> drops;
    QString firstPane;
};

TEST_F(PaneSurfaceFixture, onePaneFillsTheSurfaceWithoutHeaderBorderOrDivider)
{
    EXPECT_TRUE(surface->retainedTab(QStringLiteral("a"))->isVisible());
    EXPECT_EQ(shownRect(QStringLiteral("a")), surface->rect());
    EXPECT_FALSE(surface->retainedTab(QStringLiteral("b"))->isVisible());
    // Never shown yet: hidden at the size of the whole surface.
    EXPECT_EQ(shownRect(QStringLiteral("b")), surface->rect());
    EXPECT_EQ(surface->paneHeader(controller.focusedPaneId()), nullptr);
    EXPECT_EQ(surface->findChildren<WorkspaceDividerHandle *>().size(), 0);
    // The border of a focused pane is a child widget found by its object name; a lone pane has
    // none, though it is focused.
    EXPECT_EQ(surface->findChild<QWidget *>(QStringLiteral("workspace-focus-")
                                            + controller.focusedPaneId()),
              nullptr);
}

TEST_F(PaneSurfaceFixture, twoPanesShowTheirSelectedTabsUnderTheirHeaders)
{
    const QString second = splitC();

    const QRectF left = *surface->lastGeometry().paneRect(firstPane);
    const QRectF right = *surface->lastGeometry().paneRect(second);
    EXPECT_TRUE(surface->retainedTab(QStringLiteral("a"))->isVisible());
    EXPECT_TRUE(surface->retainedTab(QStringLiteral("c"))->isVisible());
    EXPECT_FALSE(surface->retainedTab(QStringLiteral("b"))->isVisible());
    EXPECT_EQ(shownRect(QStringLiteral("a")).top(), 44);
    EXPECT_EQ(shownRect(QStringLiteral("a")).width(), qRound(left.width()));
    EXPECT_EQ(shownRect(QStringLiteral("c")).left(), qRound(right.left()));
    EXPECT_EQ(surface->paneHeader(second), headers.value(second));
    EXPECT_EQ(surface->paneHeader(second)->geometry(),
              QRect(qRound(right.left()), 0, qRound(right.width()), 44));
    ASSERT_NE(surface->dividerHandle(surface->lastGeometry().dividers.first().splitId), nullptr);
    EXPECT_NE(surface->findChild<QWidget *>(QStringLiteral("workspace-focus-") + second), nullptr);

    QPointer<WorkspaceDividerHandle> divider
        = surface->dividerHandle(surface->lastGeometry().dividers.first().splitId);
    controller.mergeAll();
    surface->setShowPaneHeaders(false);
    surface->rebuild();
    // Widgets given to deleteLater() go only when their DeferredDelete event is delivered, and
    // processEvents() called from a test does not deliver those, so they are sent here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The header may be deleted or merely hidden; the divider handle has to be gone.
    EXPECT_FALSE(headers.value(second) && headers.value(second)->isVisible());
    EXPECT_FALSE(divider);
}

TEST_F(PaneSurfaceFixture, hiddenTabsKeepTheirWidgetAcrossSelectionAndMoves)
{
    const QString second = splitC();
    QPointer<QWidget> a = contents.value(QStringLiteral("a"));
    const QRect aShown = shownRect(QStringLiteral("a"));

    controller.selectTab(QStringLiteral("b"));
    surface->rebuild();
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isVisible());
    // Hidden where it was last shown, so showing it again needs no layout.
    EXPECT_EQ(shownRect(QStringLiteral("a")), aShown);
    EXPECT_EQ(a->size(), aShown.size());

    controller.moveTab(QStringLiteral("a"), second);
    surface->rebuild();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->parentWidget(), surface->retainedTab(QStringLiteral("a")));
    EXPECT_EQ(shownRect(QStringLiteral("a")).left(),
              qRound(surface->lastGeometry().paneRect(second)->left()));
    // One build for each of the three tabs, with none added by the selection or the move.
    EXPECT_EQ(builds, 3);

    // A tab leaving the window gives its content back instead of deleting it.
    surface->setTabIds({QStringLiteral("b"), QStringLiteral("c")});
    surface->rebuild();
    ASSERT_TRUE(a);
    EXPECT_EQ(surface->retainedTab(QStringLiteral("a")), nullptr);
    EXPECT_FALSE(a->isVisible());
}

TEST_F(PaneSurfaceFixture, controllerChangesRebuildOnTheNextTurn)
{
    controller.selectTab(QStringLiteral("c"));
    // The controller tells the surface of the change, but the rebuild waits for the event loop, so
    // nothing has moved yet. A direct rebuild() skips that wait.
    EXPECT_FALSE(surface->retainedTab(QStringLiteral("c"))->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(surface->retainedTab(QStringLiteral("c"))->isVisible());
    EXPECT_FALSE(surface->retainedTab(QStringLiteral("a"))->isVisible());
}

TEST_F(PaneSurfaceFixture, dividerDragFollowsThePointerWithinTheClamp)
{
    // Wide enough that the clamp, not the minimum pane width, stops a drag.
    window->resize(2000, 500);
    QApplication::processEvents();
    splitC();
    // A copy, as a rebuild renews the geometry it comes from; the split id stays the same and
    // finds the handle again.
    const WorkspaceDivider divider = surface->lastGeometry().dividers.first();
    WorkspaceDividerHandle *handle = surface->dividerHandle(divider.splitId);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->accessibleName(), QStringLiteral("Resize panes horizontally"));
    EXPECT_EQ(handle->ratioText(), QStringLiteral("50 percent"));

    // Sends one move with the left button held and returns the ratio after the rebuild. The handle
    // is looked up and the local point worked out anew on each call, because the strip moves with
    // the ratio.
    const auto dragTo = [&](double x) {
        WorkspaceDividerHandle *current = surface->dividerHandle(divider.splitId);
        const QPointF local = current->mapFromGlobal(global(QPointF(x, 200)));
        // A move names no button as its cause; the held one is in the button set, as Qt reports a
        // drag.
        QMouseEvent move(QEvent::MouseMove, local, global(QPointF(x, 200)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(current, &move);
        surface->rebuild();
        return surface->lastGeometry().dividers.first().ratio;
    };
    QTest::mousePress(handle, Qt::LeftButton);
    EXPECT_TRUE(handle->hasFocus());
    // The strip's centre follows the pointer: (x - 3) / 1994.
    EXPECT_NEAR(dragTo(600 + 3), 600.0 / 1994, 1e-9);
    // Beyond the surface still resizes, up to the clamp.
    EXPECT_DOUBLE_EQ(dragTo(2000), WorkspaceLayoutController::maximumSplitRatio);
    // (-300 - 3) / 1994 is about -0.15, which the clamp raises to the minimum. The move to 2000
    // gives 1997 / 1994, just over 1, and is cut to the maximum.
    EXPECT_DOUBLE_EQ(dragTo(-300), WorkspaceLayoutController::minimumSplitRatio);

    QTest::mouseDClick(surface->dividerHandle(divider.splitId), Qt::LeftButton);
    surface->rebuild();
    EXPECT_DOUBLE_EQ(surface->lastGeometry().dividers.first().ratio, 0.5);
}

TEST_F(PaneSurfaceFixture, dividerKeysFollowItsAxis)
{
    window->resize(800, 600);
    QApplication::processEvents();
    const QString pane = controller.focusedPaneId();
    controller.splitTab(QStringLiteral("c"), WorkspaceSplitEdge::bottom, pane);
    surface->rebuild();
    const QString splitId = surface->lastGeometry().dividers.first().splitId;
    WorkspaceDividerHandle *handle = surface->dividerHandle(splitId);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->accessibleName(), QStringLiteral("Resize panes vertically"));
    const auto ratioAfter = [&](Qt::Key key) {
        QTest::keyClick(surface->dividerHandle(splitId), key);
        surface->rebuild();
        return surface->lastGeometry().dividers.first().ratio;
    };

    // The steps of assistive technology.
    surface->dividerHandle(splitId)->stepRatio(0.05);
    surface->rebuild();
    EXPECT_NEAR(surface->lastGeometry().dividers.first().ratio, 0.55, 1e-9);
    // Back to one half, where the key checks below start.
    surface->dividerHandle(splitId)->stepRatio(-0.05);
    surface->rebuild();

    EXPECT_DOUBLE_EQ(ratioAfter(Qt::Key_Left), 0.5);
    EXPECT_DOUBLE_EQ(ratioAfter(Qt::Key_Right), 0.5);
    // Keys along the axis move by 0.02, from 0.50 to 0.52 and back; those across it change
    // nothing.
    EXPECT_NEAR(ratioAfter(Qt::Key_Down), 0.52, 1e-9);
    EXPECT_NEAR(ratioAfter(Qt::Key_Up), 0.50, 1e-9);
}

TEST_F(PaneSurfaceFixture, aPressInAPaneFocusesIt)
{
    const QString second = splitC();
    // The split left the focus on the new pane; only so does the next press prove a change.
    ASSERT_EQ(controller.focusedPaneId(), second);

    // The press lands on the page's own widget, deep inside the slot.
    QTest::mouseClick(contents.value(QStringLiteral("a")), Qt::LeftButton);
    EXPECT_EQ(controller.focusedPaneId(), firstPane);

    // A press in a header focuses its pane and still reaches the header.
    QTest::mouseClick(headers.value(second), Qt::LeftButton);
    EXPECT_EQ(controller.focusedPaneId(), second);

    const WorkspaceDivider divider = surface->lastGeometry().dividers.first();
    focusRequests.clear();
    QTest::mouseClick(surface->dividerHandle(divider.splitId), Qt::LeftButton);
    EXPECT_TRUE(focusRequests.isEmpty());
}

TEST(WorkspaceDropEdge, picksTheNearerEdgeOutsideTheMiddleHalf)
{
    // With this size the offsets from the centre are nx = (x - 200) / 200 and ny = (y - 100) /
    // 100.
    const QRectF content(0, 0, 400, 200);
    struct Case
    {
        QPointF point;
        Edge edge;
    };
    // At x = 101, nx is -0.495 and the point is still in the middle; at x = 100 it counts as the
    // left edge. For (120, 40), nx is -0.4 and ny is -0.6, so only the top is reached. In the last
    // row both are 0.5, and the sign of nx picks the right edge.
    const Case cases[] = {
        {{200, 100}, std::nullopt},
        {{101, 100}, std::nullopt},
        {{100, 100}, WorkspaceSplitEdge::left}, // |nx| exactly 0.5
        {{300, 100}, WorkspaceSplitEdge::right},
        {{120, 40}, WorkspaceSplitEdge::top},
        {{200, 160}, WorkspaceSplitEdge::bottom},
        {{100, 50}, WorkspaceSplitEdge::left}, // |nx| = |ny| = 0.5: left or right wins
        {{300, 150}, WorkspaceSplitEdge::right},
    };
    for (const Case &c : cases)
        EXPECT_EQ(workspaceDropEdge(content, c.point), c.edge) << c.point.x() << "," << c.point.y();
}

TEST(WorkspaceDropEdge, previewTakesTheHalfTheDropWouldFill)
{
    // An origin other than zero shows that the preview keeps the offset of the content: the lower
    // half begins at 20 + 100 = 120.
    const QRectF content(10, 20, 400, 200);
    EXPECT_EQ(workspaceDropPreviewRect(content, WorkspaceSplitEdge::left),
              QRectF(10, 20, 200, 200));
    EXPECT_EQ(workspaceDropPreviewRect(content, WorkspaceSplitEdge::bottom),
              QRectF(10, 120, 400, 100));
    EXPECT_EQ(workspaceDropPreviewRect(content, std::nullopt), content);
    EXPECT_EQ(workspaceDropLabel(WorkspaceSplitEdge::top), QStringLiteral("Split above"));
    EXPECT_EQ(workspaceDropLabel(std::nullopt), QStringLiteral("Move to pane"));
}

TEST_F(PaneSurfaceFixture, headersAreNoDropTargetButFocusTheirPane)
{
    const QString second = splitC();
    const QRectF right = *surface->lastGeometry().paneRect(second);
    const QPointF inHeader = global(QPointF(right.center().x(), 20));

    EXPECT_FALSE(surface->targetAt(QStringLiteral("a"), inHeader));
    EXPECT_FALSE(surface->targetAt(QString(), global(right.center())));
    const auto middle = surface->targetAt(QStringLiteral("a"), global(right.center()));
    ASSERT_TRUE(middle);
    EXPECT_EQ(*middle, (WorkspaceDropTarget {second, std::nullopt}));

    controller.focusPane(firstPane);
    EXPECT_TRUE(surface->focusAt(inHeader));
    EXPECT_EQ(controller.focusedPaneId(), second);
    EXPECT_FALSE(surface->focusAt(global(QPointF(2000, 20))));
}

TEST_F(PaneSurfaceFixture, aDraggedTabPreviewsAndDropsOnTheEdgeUnderThePointer)
{
    // Where a strip's drag reports the pointer.
    const QPointF nearRight = global(QPointF(780, 250));

    // nx is (780 - 400) / 400 = 0.95 and ny is 0, so the right edge is the target.
    EXPECT_TRUE(surface->previewAt(QStringLiteral("b"), nearRight));
    ASSERT_TRUE(surface->preview());
    EXPECT_EQ(surface->preview()->edge, Edge(WorkspaceSplitEdge::right));
    auto *preview = surface->findChild<QWidget *>(QStringLiteral("workspace-drop-preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The right half begins at x = 400; the preview is drawn 6 pixels in from each side of it,
    // which gives 406, 6, 388 and 488.
    EXPECT_EQ(preview->geometry(), QRect(400 + 6, 6, 400 - 12, 500 - 12));

    EXPECT_TRUE(surface->previewAt(QStringLiteral("b"), global(QPointF(400, 250))));
    EXPECT_EQ(surface->preview()->edge, std::nullopt);
    EXPECT_EQ(preview->geometry(), QRect(6, 6, 800 - 12, 500 - 12));

    // The preview last stood on the middle, yet the drop names the right edge: the target comes
    // from the point of the drop, not from the preview before it.
    EXPECT_TRUE(surface->dropAt(QStringLiteral("b"), nearRight));
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops.first().tabId, QStringLiteral("b"));
    EXPECT_EQ(drops.first().paneId, controller.focusedPaneId());
    EXPECT_EQ(drops.first().edge, Edge(WorkspaceSplitEdge::right));
    EXPECT_FALSE(surface->preview());
    EXPECT_FALSE(preview->isVisible());

    // Outside every pane: no target, and the preview goes.
    EXPECT_TRUE(surface->previewAt(QStringLiteral("b"), nearRight));
    EXPECT_FALSE(surface->previewAt(QStringLiteral("b"), global(QPointF(900, 250))));
    EXPECT_FALSE(surface->preview());
    EXPECT_FALSE(surface->dropAt(QStringLiteral("b"), global(QPointF(900, 250))));
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(PaneSurfaceFixture, aSurfaceThatCannotBeSeenClaimsNoPoint)
{
    const QPointF centre = global(QPointF(400, 250));
    // The point is on the surface while it shows, so the refusals below come from the hiding
    // alone.
    ASSERT_TRUE(surface->localPosition(centre));

    // Behind another page of a stack, as the workspace is behind the home.
    auto *stack = new QStackedWidget;
    auto *front = new QLabel(QStringLiteral("home"));
    stack->addWidget(front);
    // The stack takes the surface out of the window's layout and, as the first widget added is the
    // current one, hides it behind the label.
    stack->addWidget(surface);
    window->layout()->addWidget(stack);
    // Qt shows and lays out a widget added to a visible parent in queued events, so these have to
    // run first.
    QApplication::processEvents();
    const QPointF hidden = surface->mapToGlobal(QPointF(400, 250));
    EXPECT_FALSE(surface->localPosition(hidden));
    EXPECT_FALSE(surface->previewAt(QStringLiteral("a"), hidden));
    EXPECT_FALSE(surface->dropAt(QStringLiteral("a"), hidden));
    EXPECT_FALSE(surface->focusAt(hidden));
    EXPECT_TRUE(drops.isEmpty());

    stack->setCurrentWidget(surface);
    EXPECT_TRUE(surface->localPosition(surface->mapToGlobal(QPointF(400, 250))));
}

TEST_F(PaneSurfaceFixture, destroyingTheSurfaceHandsTheContentsBack)
{
    QPointer<QWidget> a = contents.value(QStringLiteral("a"));
    QPointer<QWidget> b = contents.value(QStringLiteral("b"));
    delete surface;
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    // The content passes to the surface's former parent, so the window deletes it in the end.
    EXPECT_EQ(a->parentWidget(), window.get());
}

} // namespace
