/*
 * Checks how a view id leads to its window and which window may be the parent of a dialog: a
 * hidden one is passed over for the main window, and if that is hidden too there is none.
 */
#include "tests/host/workspace_fixture.h"
#include "toolkit/engine/window_registry.h"

using WindowRegistryTest = WorkspaceFixture;

TEST_F(WindowRegistryTest, findsWindowsByViewAndNeverOffersAHiddenOneForADialog)
{
    MainWindow *other = openWindow();
    const ViewId otherId = other->workspaceViewIdentifier();

    EXPECT_EQ(WindowRegistry::windowForView(engine, otherId), other);
    EXPECT_EQ(WindowRegistry::mainWindow(engine), mainWindow.get());
    EXPECT_EQ(WindowRegistry::viewIdOfWindow(engine, other), otherId);
    EXPECT_EQ(WindowRegistry::activeWorkspaceWindow(engine), other);
    // View 0 is the main window's, so it is chosen although the other window is active.
    EXPECT_EQ(WindowRegistry::dialogParent(engine, 0), mainWindow.get());

    other->hide();
    activate(*mainWindow);
    EXPECT_EQ(WindowRegistry::dialogParent(engine, otherId), mainWindow.get());

    mainWindow->hide();
    EXPECT_EQ(WindowRegistry::dialogParent(engine, otherId), nullptr);
    EXPECT_EQ(WindowRegistry::windowForView(engine, 4242), nullptr);
}
