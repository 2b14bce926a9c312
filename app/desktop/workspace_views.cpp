#include "app/desktop/workspace_views.h"

#include "app/desktop/workspace_windows.h"
#include "toolkit/engine/engine_view.h"

#include <QWidget>

bool WorkspaceViews::run(const WorkspaceWindows &windows, QWidget *app, UiEngine *engine)
{
    EngineView *primary = engine ? engine->view(windows.primaryViewId()) : nullptr;
    if (!primary) {
        delete app;
        return false;
    }
    primary->setContent(app);
    return true;
}
