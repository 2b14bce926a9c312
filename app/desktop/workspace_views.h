#pragma once

#include "toolkit/engine/ui_engine.h"

class QWidget;
class WorkspaceWindows;

// The library's root over the engine's views: the main window's view shows
// the application root. (Additional windows get their content from the web
// workspace once it can detach tabs.)
class WorkspaceViews
{
public:
    WorkspaceViews() = delete;

    // Puts `app` into the main window's view, which takes it. False, and
    // `app` is deleted, when the engine has no such view.
    static bool run(const WorkspaceWindows &windows, QWidget *app,
                    UiEngine *engine = UiEngine::instance());
};
