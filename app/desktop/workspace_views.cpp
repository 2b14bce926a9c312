/*
 * Fills the engine's views with widgets and uses serial numbers to tell which are out of date.
 * run() fills the main view, then creates the object, whose constructor syncs once and again on
 * each notification from the windows service.
 */
#include "app/desktop/workspace_views.h"

#include "app/desktop/workspace_windows.h"
#include "toolkit/engine/engine_view.h"

#include <QWidget>

namespace {

// Which registration an additional view shows now.
const char *const kShownSerial = "corvessenWorkspaceContentSerial";

} // namespace

bool WorkspaceViews::run(WorkspaceWindows &windows, QWidget *app, UiEngine *engine)
{
    EngineView *primary = engine ? engine->view(windows.primaryViewId()) : nullptr;
    if (!primary && engine && !engine->views().isEmpty())
        primary = engine->views().first();
    if (!primary) {
        delete app;
        return false;
    }
    primary->setObjectName(QStringLiteral("workspace-view-") + QString::number(primary->viewId()));
    primary->setContent(app);
    // Lives as long as the engine.
    new WorkspaceViews(windows, *engine);
    return true;
}

WorkspaceViews::WorkspaceViews(WorkspaceWindows &windows, UiEngine &engine)
    : QObject(&engine)
    , m_windows(&windows)
    , m_engine(&engine)
{
    windows.addListener(this, [this] { sync(); });
    sync();
}

void WorkspaceViews::sync()
{
    if (!m_windows || !m_engine)
        return;
    for (ViewId viewId : m_windows->contentOrder()) {
        EngineView *view = m_engine->view(viewId);
        const int serial = m_windows->contentSerial(viewId);
        // An unset property reads as 0 and serials start at 1, so a new view is filled; one
        // showing 1 is filled again when its serial becomes 2.
        if (!view || view->property(kShownSerial).toInt() == serial)
            continue;
        const WorkspaceWindows::Content content = m_windows->content(viewId);
        view->setObjectName(QStringLiteral("workspace-view-") + QString::number(viewId));
        // Stored before the content is made, so a nested sync() does not build it twice.
        view->setProperty(kShownSerial, serial);
        view->setContent(content ? content() : nullptr);
    }
}
