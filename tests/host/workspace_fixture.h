/*
 * Gives the tests built on it one engine, the library's end of the windows channel and a main
 * window that is shown and active. The helpers make further windows by channel calls and find them
 * by the view id in the reply, so they take the same path as the library. A derived SetUp has to
 * call this one first.
 */
#pragma once

#include "host/main_window.h"
#include "host/workspace_windows_host.h"
#include "tests/host/library_side.h"
#include "toolkit/engine/engine_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QWindow>

#include <memory>

// A running main window with the library's ends of its channels.
class WorkspaceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("CorvessenMainWindow"));
        mainWindow = std::make_unique<MainWindow>(engine);
        mainWindow->installMenus(engine);
        mainWindow->show();
        activate(*mainWindow);
    }

    void TearDown() override
    {
        // The window goes first, so that settings stored up to its destruction are removed as
        // well.
        mainWindow.reset();
        QSettings().remove(QStringLiteral("CorvessenMainWindow"));
    }

    WorkspaceWindowsHost &host() const { return *mainWindow->workspaceWindows(); }

    static void activate(QWidget &window)
    {
        window.activateWindow();
        ASSERT_TRUE(awaitCondition([&window] { return window.isActiveWindow(); }));
    }

    // Makes an additional window through the channel, as the library does.
    MainWindow *createWindow(const QVariantMap &arguments = {})
    {
        const QVariantMap state = windows.call(QStringLiteral("create"), arguments).toMap();
        return host().windowForViewId(state.value(QStringLiteral("viewId")).toLongLong());
    }

    // Makes, shows and activates an additional window.
    MainWindow *openWindow(const QVariantMap &arguments = {})
    {
        MainWindow *window = createWindow(arguments);
        windows.call(QStringLiteral("show"), viewIdMap(window->workspaceViewIdentifier()));
        // ASSERT_TRUE returns without a value, which this function cannot do, hence the lambda.
        // After a failed wait the window is still returned.
        [&] { ASSERT_TRUE(awaitCondition([window] { return window->isActiveWindow(); })); }();
        return window;
    }

    static QVariantMap viewIdMap(ViewId viewId) { return {{QStringLiteral("viewId"), viewId}}; }

    UiEngine engine;
    LibrarySide windows {QStringLiteral("corvessen/workspace_windows"), engine};
    // Declared after the engine, so it is destroyed before it even without the reset in TearDown.
    std::unique_ptr<MainWindow> mainWindow;
};
