#pragma once

#include "toolkit/engine/ui_engine.h"

#include <optional>

class QWidget;

// Finds the host's windows for services that only know the engine view a call
// came from. Every workspace window is the top-level widget around one engine
// view, so the engine's own view table is the registry: no window has to sign
// up, and a closed window simply stops being found.
class WindowRegistry
{
public:
    // The window that shows engine view `viewId`, visible or not; null when
    // that view is gone or not in a window.
    static QWidget *windowForView(const UiEngine &engine, ViewId viewId);

    // The main window (the one showing view 0), or null once it is gone.
    static QWidget *mainWindow(const UiEngine &engine);

    // The application's active window when it shows an engine view, else null.
    static QWidget *activeWorkspaceWindow(const UiEngine &engine);

    // The window a dialog or sheet should attach to. Never a hidden window: the
    // window of `viewId` when visible, else the active workspace window, else
    // the main window, else any visible workspace window; null when no
    // workspace window is visible, and the caller then shows the dialog on its
    // own.
    static QWidget *dialogParent(const UiEngine &engine,
                                 std::optional<ViewId> viewId = std::nullopt);

    // The view id of the workspace window `window`, or none when it shows no
    // engine view.
    static std::optional<ViewId> viewIdOfWindow(const UiEngine &engine, const QWidget *window);
};
