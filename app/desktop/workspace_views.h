#pragma once

#include "toolkit/engine/ui_engine.h"

#include <QObject>
#include <QPointer>

class QWidget;
class WorkspaceWindows;

// The library's root over the engine's views: the main window's view shows
// the application root, and every additional view the content the workspace
// registered for it (WorkspaceWindows::setContent), made once the view exists
// and made again whenever the registration is renewed.
class WorkspaceViews : public QObject
{
    Q_OBJECT
public:
    // Puts `app` into the main window's view, which takes it, and keeps the
    // additional views in step with the windows' contents from then on.
    // False, and `app` is deleted, when the engine has no view to show it.
    static bool run(WorkspaceWindows &windows, QWidget *app,
                    UiEngine *engine = UiEngine::instance());

    WorkspaceViews(WorkspaceWindows &windows, UiEngine &engine);

    // Shows each registered content in its view, in the order registered;
    // contents of views that do not exist (yet) wait.
    void sync();

private:
    QPointer<WorkspaceWindows> m_windows;
    QPointer<UiEngine> m_engine;
};
