/*
 * Answers each lookup from the engine's current views and keeps no state of its own. A view counts
 * as being in a window only when it has a parent widget. The dialog lookup builds on the others,
 * trying their windows in turn until one shows on screen.
 */
#include "toolkit/engine/window_registry.h"

#include "toolkit/engine/engine_view.h"

#include <QApplication>
#include <QWidget>

namespace {

// Qt still reports a minimized window as visible, hence the separate test.
bool showsOnScreen(const QWidget *window)
{
    return window && window->isVisible() && !window->isMinimized();
}

} // namespace

QWidget *WindowRegistry::windowForView(const UiEngine &engine, ViewId viewId)
{
    const EngineView *view = engine.view(viewId);
    // A widget without a parent is its own window(), so without this check a loose view would pass
    // for a workspace window.
    if (!view || !view->parentWidget())
        return nullptr;
    return view->window();
}

QWidget *WindowRegistry::mainWindow(const UiEngine &engine)
{
    return windowForView(engine, 0);
}

QWidget *WindowRegistry::activeWorkspaceWindow(const UiEngine &engine)
{
    QWidget *active = QApplication::activeWindow();
    return viewIdOfWindow(engine, active) ? active : nullptr;
}

QWidget *WindowRegistry::dialogParent(const UiEngine &engine, std::optional<ViewId> viewId)
{
    // An id whose window is gone, hidden or minimized falls through to the next candidate.
    if (viewId) {
        if (QWidget *asked = windowForView(engine, *viewId); showsOnScreen(asked))
            return asked;
    }
    if (QWidget *active = activeWorkspaceWindow(engine); showsOnScreen(active))
        return active;
    if (QWidget *main = mainWindow(engine); showsOnScreen(main))
        return main;
    for (const EngineView *view : engine.views()) {
        if (QWidget *window = view->parentWidget() ? view->window() : nullptr;
            showsOnScreen(window))
            return window;
    }
    return nullptr;
}

std::optional<ViewId> WindowRegistry::viewIdOfWindow(const UiEngine &engine, const QWidget *window)
{
    if (!window)
        return std::nullopt;
    for (const EngineView *view : engine.views()) {
        if (view->parentWidget() && view->window() == window)
            return view->viewId();
    }
    return std::nullopt;
}
