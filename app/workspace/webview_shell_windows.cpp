/*
 * Moves tabs among the panes and windows of one workspace, and opens, fills and closes the extra
 * windows through the windows service. Layouts, pane surfaces and tab bars are all kept under a
 * window's view id, and each tab record names the view it belongs to. Moves between windows are
 * coroutines: they mark the tab or window as busy, wait for the host, look everything up again,
 * and then change layouts and records together in one setState. A drag ends in dropTab, in a drop
 * on another window's bar or surface, or in detachTab. After a wait the workspace may be gone, so
 * members are touched again only behind a check of the QPointer.
 */
#include "app/workspace/webview_shell_state.h"

#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/workspace_log.h"
#include "app/workspace/workspace_pane_surface.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/platform_view.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>

#include <qcoro/qcorosignal.h>

// Tabs move between panes and windows here. Every window shows the one
// state; a tab's retained content goes with its record from one window's
// pane surface to the next, so its page keeps running while it moves.

namespace {

const QString kWindowSuffix = QStringLiteral(" — Corvessen");

// The cast comes first because an application exception carries its message as a QString; for
// other exceptions the bytes of what() are read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

// Callers start this without awaiting it, so a failure has no one to reach and ends in the log.
// The pointer is passed by value and so lives in the coroutine's own frame, whatever becomes of
// the caller.
QCoro::Task<> showQuietly(QPointer<WorkspaceWindows> windows, ViewId viewId)
{
    if (!windows)
        co_return;
    try {
        co_await windows->show(viewId);
    } catch (const std::exception &error) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WINDOW] could not show a window: ") + errorText(error));
    }
}

// Like showQuietly, this is started and left to run. It needs only the windows service, so it can
// still close a window once the workspace that opened it is gone.
QCoro::Task<> closeQuietly(QPointer<WorkspaceWindows> windows, ViewId viewId)
{
    if (!windows)
        co_return;
    try {
        co_await windows->close(viewId);
    } catch (const std::exception &error) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WINDOW] could not close a window: ") + errorText(error));
    }
}

} // namespace

// --- The windows service ------------------------------------------------------

QCoro::Task<> WebviewShellState::_startWindows(QPointer<WebviewShellState> self)
{
    // Copied before the wait because self may be null afterwards. The caller must pass a live
    // workspace, since self is read here unchecked. A failed start is only logged, and the
    // handlers are still installed if both objects remain.
    QPointer<WorkspaceWindows> windows = self->m_windows;
    try {
        co_await windows->initialize();
    } catch (const std::exception &error) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WORKSPACE] windows did not start: ") + errorText(error));
    }
    if (!self || !windows)
        co_return;
    self->_installWindowHandlers();
    // The tab menus offer new windows from now on.
    if (windows->supported())
        self->rebuildAfterFrame();
}

void WebviewShellState::_installWindowHandlers()
{
    WorkspaceWindows &windows = *m_windows;
    // The first workspace keeps them (a kiosk enrolment page made later
    // shows no windows of its own).
    if (windows.handlerOwner && windows.handlerOwner != this)
        return;
    // The handlers hold a guarded pointer and not this, because the service may call them after
    // the workspace has gone; each then does nothing. _disposeWindows takes them out again, but
    // only while handlerOwner still names this workspace.
    const QPointer<WebviewShellState> self(this);
    windows.onCloseRequested = [self](ViewId viewId) { return _dockFromHost(self, viewId); };
    windows.onFlush = [self](bool failOnError) { return _flushFromHost(self, failOnError); };
    windows.onActivated = [self](ViewId viewId) {
        if (self)
            self->focusWindow(viewId);
    };
    windows.onPointerDown = [self](ViewId viewId, QPointF position) {
        if (self)
            self->_pointerDown(viewId, position);
    };
    windows.handlerOwner = this;
}

// A static coroutine with the pointer as a parameter, so the frame keeps its own copy. The handler
// that started it can be replaced or cleared while the docking is still waiting.
QCoro::Task<> WebviewShellState::_dockFromHost(QPointer<WebviewShellState> self, qint64 viewId)
{
    if (self)
        co_await self->dockWindow(viewId);
}

QCoro::Task<> WebviewShellState::_flushFromHost(QPointer<WebviewShellState> self, bool failOnError)
{
    if (self)
        co_await self->flushWorkspace(failOnError);
}

// The result is empty both when extra windows are unsupported and when the host fails to answer,
// so an empty map means that no places are known, not that there are no windows. Nothing of the
// workspace is read after the wait.
QCoro::Task<QMap<qint64, QRectF>> WebviewShellState::_captureWorkspaceGeometry()
{
    QMap<qint64, QRectF> geometry;
    // Without additional windows the main window keeps the frame its host
    // gives it.
    if (!m_windows || !m_windows->supported())
        co_return geometry;
    const QPointer<WorkspaceWindows> windows(m_windows);
    try {
        geometry = co_await windows->captureGeometry();
    } catch (const std::exception &error) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WORKSPACE] window places not captured: ")
                       + errorText(error));
    }
    co_return geometry;
}

QCoro::Task<std::optional<qint64>>
WebviewShellState::_recreateWorkspaceWindow(WorkspaceWindowSnapshot window, QStringList liveTabIds,
                                            int generation)
{
    // Without additional windows a stored window's tabs join the main
    // window.
    if (!m_windows || !m_windows->supported())
        co_return std::nullopt;
    // This only makes the window and has the host ready the tabs' platform views for it. Tab
    // records and layouts are not changed here, so the returned id tells the caller that the
    // window can take its tabs, and nullopt that it cannot.
    const QPointer<WebviewShellState> self(this);
    const QPointer<WorkspaceWindows> windows(m_windows);
    // Tests self first, so the generation is never asked of a workspace that has gone. It is
    // called again after each wait, since a newer generation can begin while the host works.
    const auto restoring = [&] { return self && _workspaceCurrent(generation); };
    const std::optional<QPointF> position
        = window.geometry ? std::optional<QPointF>(window.geometry->topLeft()) : std::nullopt;
    // Position and size fall back separately: a stored place at (100, 50) with size 0 x 0 still
    // opens at (100, 50), but in the default size. With no stored geometry, the position is left
    // out as well.
    const QSizeF size = window.geometry && !window.geometry->size().isEmpty()
        ? window.geometry->size()
        : WorkspaceWindows::kDefaultSize;
    std::optional<qint64> made;
    // The windows the host took platform views out of for the move.
    QSet<qint64> prepared;
    std::optional<QString> failure;
    try {
        const WorkspaceWindowInfo info
            = co_await windows->create(position, QStringLiteral("Corvessen"), size);
        // Noted before anything else can throw, so the branch below knows which window to close if
        // waiting for its view or preparing a tab fails.
        made = info.viewId;
        if (restoring())
            co_await windows->waitForView(info.viewId);
        for (const QString &tabId : std::as_const(liveTabIds)) {
            if (!restoring())
                break;
            // The source view is recorded before the wait. If the preparation throws halfway, this
            // window is then also among those whose platform views are reclaimed.
            if (const WebviewTab *moving = tab(tabId))
                prepared.insert(moving->viewId);
            co_await _prepareTabTransfer(tabId, info.viewId);
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // A window that could not take its tabs, or that the restore no longer
    // wants, goes before anyone sees it; the tabs stay where they are.
    if (failure || !restoring()) {
        if (made)
            closeQuietly(windows, *made);
        if (self) {
            for (const qint64 viewId : std::as_const(prepared))
                _reclaimPlatformViews(viewId);
        }
        if (failure)
            debugPrint(lcWorkspace(),
                       QStringLiteral("[CV-WORKSPACE] window not restored: ") + *failure);
        co_return std::nullopt;
    }
    co_return made;
}

// Handlers that belong to another workspace are left in place. The main window is not closed here;
// for the others closing is only started, as this function cannot wait.
void WebviewShellState::_disposeWindows()
{
    if (!m_windows)
        return;
    if (m_windows->handlerOwner == this) {
        m_windows->onCloseRequested = {};
        m_windows->onFlush = {};
        m_windows->onActivated = {};
        m_windows->onPointerDown = {};
        m_windows->handlerOwner.clear();
    }
    for (const qint64 viewId : m_layouts.keys()) {
        if (viewId != primaryViewId)
            closeQuietly(m_windows, viewId);
    }
}

void WebviewShellState::setWindowContentBuilder(std::function<QWidget *(qint64)> builder)
{
    m_windowContentBuilder = std::move(builder);
}

void WebviewShellState::_showWindowContent(qint64 viewId)
{
    // The builder is read when the callback runs, so one set after this call is still used.
    // Without a workspace or a builder the window gets an empty widget in place of a null one.
    const QPointer<WebviewShellState> self(this);
    m_windows->setContent(viewId, [self, viewId]() -> QWidget * {
        if (self && self->m_windowContentBuilder)
            return self->m_windowContentBuilder(viewId);
        return new QWidget;
    });
}

void WebviewShellState::_showWindowSoon(qint64 viewId)
{
    // Runs on a later turn of the event loop, after the state change that led here has returned.
    // With this as the context object, the timer drops the call if the workspace is destroyed
    // first, which is why the raw pointer can be captured.
    QTimer::singleShot(0, this, [this, viewId] { showQuietly(m_windows, viewId); });
}

void WebviewShellState::_registerPaneSurface(qint64 viewId, WorkspacePaneSurface *surface)
{
    m_paneSurfaces.insert(viewId, surface);
}

// A null bar takes the entry out. The key joins window and pane, because a pane id alone does not
// say which window's bar is meant.
void WebviewShellState::_registerTabBar(qint64 viewId, const QString &paneId, WebviewTabsBar *bar)
{
    if (bar)
        m_tabBars.insert({viewId, paneId}, bar);
    else
        m_tabBars.remove({viewId, paneId});
}

WorkspacePaneSurface *WebviewShellState::paneSurface(qint64 viewId) const
{
    return m_paneSurfaces.value(viewId);
}

QList<WebviewTabsBar *> WebviewShellState::tabBars(qint64 viewId) const
{
    QList<WebviewTabsBar *> bars;
    for (auto it = m_tabBars.cbegin(); it != m_tabBars.cend(); ++it) {
        if (it.key().first == viewId && it.value())
            bars.append(it.value());
    }
    return bars;
}

// Gives no value when there is no engine or the view has gone, as may happen while a window
// closes. Callers treat that as no position and must not put (0, 0) in its place.
std::optional<QPointF> WebviewShellState::_toGlobal(qint64 viewId, const QPointF &local) const
{
    UiEngine *engine = m_windows->engine();
    const EngineView *view = engine ? engine->view(viewId) : nullptr;
    if (!view)
        return std::nullopt;
    return view->mapToGlobal(local);
}

std::optional<QPointF> WebviewShellState::_toLocal(qint64 viewId, const QPointF &global) const
{
    UiEngine *engine = m_windows->engine();
    const EngineView *view = engine ? engine->view(viewId) : nullptr;
    if (!view)
        return std::nullopt;
    return view->mapFromGlobal(global);
}

// --- Layouts of the windows ---------------------------------------------------

bool WebviewShellState::hasDetachedWindows() const
{
    return std::any_of(m_layouts.keyBegin(), m_layouts.keyEnd(),
                       [](qint64 viewId) { return viewId != primaryViewId; });
}

void WebviewShellState::_setLayout(qint64 viewId, std::unique_ptr<WorkspaceLayoutController> layout)
{
    // The old layout must go before the new one is stored, as both use the same key. This also
    // drops the window's registered surface and tab bars, so these have to be registered after the
    // layout is set. The new layout is then owned through its QObject parent.
    _disposeLayout(viewId);
    WorkspaceLayoutController *taken = layout.release();
    taken->setParent(this);
    m_layouts.insert(viewId, taken);
    _listenWorkspaceLayout(viewId, taken);
}

void WebviewShellState::_disposeLayout(qint64 viewId)
{
    // The object lives on until the event loop deletes it, so code further up the stack may still
    // use its pointer. It is disconnected first, or it could go on reporting changes for a window
    // that no longer has an entry.
    if (WorkspaceLayoutController *layout = m_layouts.take(viewId)) {
        layout->disconnect(this);
        layout->deleteLater();
    }
    m_paneSurfaces.remove(viewId);
    _desktopSidebarOpen.remove(viewId);
    _sidebarWindows.remove(viewId);
    m_windowWidths.remove(viewId);
    m_tabBars.removeIf([viewId](const auto &entry) { return entry.key().first == viewId; });
    // The AI sidebar follows the tabs to the main window.
    if (_ai._aiSidebarWindow == viewId)
        _ai._aiSidebarWindow = primaryViewId;
}

void WebviewShellState::_scheduleDock(qint64 viewId)
{
    // The conditions are tested when the timer fires, not when it is set, because a tab may have
    // arrived meanwhile. A window that a tab is being detached from is left alone even when empty,
    // since a failed detach puts the tab back there. dockWindow itself turns the main window away.
    QTimer::singleShot(0, this, [this, viewId] {
        const WorkspaceLayoutController *layout = m_layouts.value(viewId);
        if (!layout || !layout->tabIds().isEmpty() || m_dockingViews.contains(viewId)
            || m_detachSources.contains(viewId))
            return;
        dockWindow(viewId);
    });
}

// --- Focus ----------------------------------------------------------------------

void WebviewShellState::focusWindow(qint64 viewId)
{
    if (!m_layouts.contains(viewId))
        return;
    // The tabs of a window being docked are on their way to the main window, so focus goes there.
    // The redirect has to come before the shown tab is looked up, or the selection would be taken
    // from the closing window.
    if (m_dockingViews.contains(viewId))
        viewId = primaryViewId;
    const WebviewTab *shown = shownTab(viewId);
    const std::optional<QString> selected
        = shown ? std::optional<QString>(shown->id) : std::nullopt;
    if (viewId == m_currentViewId && selected == m_selectedTabId)
        return;
    setState([&] {
        m_currentViewId = viewId;
        m_selectedTabId = selected;
    });
}

void WebviewShellState::_pointerDown(qint64 viewId, const QPointF &position)
{
    if (!m_layouts.contains(viewId))
        return;
    // The window takes focus first and the pane under the pointer second, so the pane's choice is
    // the last to apply. The position arrives in the view's own coordinates, while the surface
    // expects global ones.
    if (viewId != m_currentViewId)
        focusWindow(viewId);
    WorkspacePaneSurface *surface = m_paneSurfaces.value(viewId);
    const std::optional<QPointF> global = _toGlobal(viewId, position);
    if (surface && global)
        surface->focusAt(*global);
}

// --- Drops and transfers --------------------------------------------------------

bool WebviewShellState::dropTab(const QString &tabId, qint64 viewId, const QString &paneId,
                                std::optional<WorkspaceSplitEdge> edge, std::optional<int> index)
{
    // True means the drop was taken, not that the tab has moved: it may be parked until the drag
    // ends, or a transfer may just have been started. False leaves the state as it was, except
    // that a split's own result is passed on.
    const WebviewTab *tab = this->tab(tabId);
    auto *layout = m_layouts.value(viewId);
    if (!tab || !layout || !layout->paneById(paneId) || m_dockingViews.contains(viewId))
        return false;
    const QString id = tab->id;
    // The drag's end decides: a window in front of this one may take it.
    if (m_draggedTabId == id && m_windows->supported()) {
        // A later drop in the same drag replaces this one. _endDrag takes it out and clears
        // m_draggedTabId before it calls dropTab again, so the second call passes this branch and
        // carries the move out.
        m_pendingDrop = WorkspacePendingDrop {id, viewId, paneId, edge, index};
        return true;
    }
    if (tab->viewId != viewId) {
        _transferTab(id, viewId, paneId, edge, index);
        return true;
    }
    if (edge)
        return splitTab(id, *edge, paneId);
    setState([&] {
        m_currentViewId = viewId;
        m_selectedTabId = id;
        layout->moveTab(id, paneId, index);
    });
    return true;
}

// Lets one move at a time have a tab. Every call that returns true must be matched by
// _finishTransfer while the workspace lives; otherwise the tab refuses later moves and a docking
// of its window waits without end.
bool WebviewShellState::_beginTransfer(const QString &tabId)
{
    if (m_transferringTabs.contains(tabId))
        return false;
    m_transferringTabs.insert(tabId);
    m_transferSignals.insert(tabId, std::make_shared<ChangeNotifier>());
    return true;
}

void WebviewShellState::_finishTransfer(const QString &tabId)
{
    m_transferringTabs.remove(tabId);
    // The entry is taken out before listeners are told, because _waitForTransfers searches the map
    // again when it wakes and must not find the finished move. The local pointer keeps the
    // notifier alive through the call.
    if (const std::shared_ptr<ChangeNotifier> signal = m_transferSignals.take(tabId))
        signal->notifyListeners();
}

QCoro::Task<> WebviewShellState::_waitForTransfers(qint64 viewId)
{
    QPointer<WebviewShellState> self(this);
    // Waits for one moving tab, then searches again from the start. With A and B both leaving, the
    // end of A's move leads to a second wait on B, and the loop ends when no tab of this window
    // has a signal. Tabs on their way in still carry their old view id and are not waited for;
    // _transferTab turns them back by checking m_dockingViews.
    for (;;) {
        std::shared_ptr<ChangeNotifier> signal;
        for (const auto &record : std::as_const(m_tabs)) {
            if (record->viewId == viewId && m_transferSignals.contains(record->id)) {
                signal = m_transferSignals.value(record->id);
                break;
            }
        }
        if (!signal)
            co_return;
        // The local copy keeps the signal alive until this resumes.
        co_await qCoro(signal.get(), &ChangeNotifier::changed);
        if (!self)
            co_return;
    }
}

QCoro::Task<> WebviewShellState::_prepareTabTransfer(QString tabId, qint64 targetViewId)
{
    const WebviewTab *tab = this->tab(tabId);
    if (!tab || tab->viewId == targetViewId)
        co_return;
    const qint64 sourceViewId = tab->viewId;
    std::optional<QRectF> sourceRect;
    UiEngine *engine = m_windows->engine();
    const EngineView *view = engine ? engine->view(sourceViewId) : nullptr;
    const WorkspacePaneSurface *surface = m_paneSurfaces.value(sourceViewId);
    const WorkspaceRetainedTab *slot = surface ? surface->retainedTab(tabId) : nullptr;
    // mapTo needs the view to be an ancestor of the slot, hence that test. A slot at (200, 80)
    // measuring 800 x 600 gives just that rectangle in the view's coordinates. A tab with no
    // content or no area sends no rectangle, but the host is still asked.
    if (view && slot && slot->content() && slot->width() > 0 && slot->height() > 0
        && view->isAncestorOf(slot))
        sourceRect = QRectF(QPointF(slot->mapTo(view, QPoint(0, 0))), QSizeF(slot->size()));
    // A web page here is a widget of the library, not a host view: only the
    // host's views inside the tab's area (a native map) need taking out.
    co_await m_windows->prepareTransfer(sourceViewId, sourceRect, targetViewId);
}

void WebviewShellState::_reclaimPlatformViews(qint64 viewId)
{
    UiEngine *engine = m_windows ? m_windows->engine() : nullptr;
    EngineView *view = engine ? engine->view(viewId) : nullptr;
    if (!view)
        return;
    // A platform view takes its widget back when it is shown; those hidden
    // now do so once their tab shows again.
    const QList<PlatformView *> platformViews = view->findChildren<PlatformView *>();
    // Used when a prepared move is given up. Views that already hold their widget are skipped, as
    // are hidden ones. The event is made by hand because a view that is already visible would get
    // no new show event; sendEvent delivers it before returning, so it can live on the stack.
    for (PlatformView *platformView : platformViews) {
        const QWidget *hosted = platformView->hostedWidget();
        if (!hosted || hosted->parentWidget() == platformView || !platformView->isVisible())
            continue;
        QShowEvent shown;
        QCoreApplication::sendEvent(platformView, &shown);
    }
}

QCoro::Task<> WebviewShellState::_transferTab(QString tabId, qint64 viewId, QString paneId,
                                              std::optional<WorkspaceSplitEdge> edge,
                                              std::optional<int> index)
{
    // The docking test comes first so that a refused move does not leave the tab marked as moving.
    if (m_dockingViews.contains(viewId) || !_beginTransfer(tabId))
        co_return;
    QPointer<WebviewShellState> self(this);
    try {
        co_await _prepareTabTransfer(tabId, viewId);
        if (!self)
            co_return;
        // Tab, layout and pane are looked up again because any of them may have gone during the
        // wait, or the target may have begun to dock. In that case records and layouts stay as
        // they are.
        WebviewTab *tab = this->tab(tabId);
        WorkspaceLayoutController *target = m_layouts.value(viewId);
        if (tab && target && target->paneById(paneId) && !m_dockingViews.contains(viewId)) {
            const qint64 sourceViewId = tab->viewId;
            setState([&] {
                if (auto *source = m_layouts.value(sourceViewId))
                    source->removeTab(tabId);
                tab->viewId = viewId;
                // The tab has to be in the target pane before it can be split off to an edge. The
                // record's view id changes in the same setState as both layouts, so no rebuild
                // sees the tab in two windows or in none.
                target->addTab(tabId, {.index = index, .paneId = paneId, .select = true});
                if (edge)
                    target->splitTab(tabId, *edge, paneId);
                m_currentViewId = viewId;
                m_selectedTabId = tabId;
            });
            _showWindowSoon(viewId);
        } else {
            rebuildAfterFrame();
        }
    } catch (const std::exception &error) {
        if (self)
            _workspaceMessage(QStringLiteral("Could not move this tab. ") + errorText(error));
    }
    if (self)
        _finishTransfer(tabId);
}

QCoro::Task<bool> WebviewShellState::detachTab(QString tabId, std::optional<QPointF> screenPosition)
{
    if (!m_windows->supported() || m_detaching)
        co_return false;
    const WebviewTab *tab = this->tab(tabId);
    if (!tab || !_beginTransfer(tabId))
        co_return false;
    QPointer<WebviewShellState> self(this);
    QPointer<WorkspaceWindows> windows(m_windows);
    const qint64 sourceViewId = tab->viewId;
    const WorkspacePanePtr sourcePane = layoutFor(sourceViewId)->paneForTab(tabId);
    const std::optional<QString> sourcePaneId
        = sourcePane ? std::optional<QString>(sourcePane->id()) : std::nullopt;
    const QString title = tab->status.title.trimmed().isEmpty() ? QStringLiteral("Corvessen")
                                                                : tab->status.title + kWindowSuffix;
    // m_detaching holds back a second detach until this one ends, and the source mark keeps
    // _scheduleDock from closing a window that has just lost its last tab. Both are cleared at the
    // end, on success and on failure alike.
    m_detaching = true;
    m_detachSources.insert(sourceViewId);

    std::optional<WorkspaceWindowInfo> created;
    std::optional<QString> failure;
    bool detached = false;
    try {
        co_await windows->initialize();
        if (self && this->tab(tabId)) {
            const WorkspaceWindowInfo info
                = co_await windows->create(screenPosition, title, WorkspaceWindows::kDefaultSize);
            // Two results steer the clean-up: created is set as soon as the host has made the
            // window, and detached only once the tab is in it and its showing is arranged. Created
            // without detached means a window to close, also when the tab or the workspace
            // vanished without an error.
            created = info;
            if (self && this->tab(tabId))
                co_await windows->waitForView(info.viewId);
            if (self && this->tab(tabId))
                co_await _prepareTabTransfer(tabId, info.viewId);
            if (self && this->tab(tabId)) {
                const qint64 newViewId = info.viewId;
                setState([&] {
                    WebviewTab *moving = this->tab(tabId);
                    layoutFor(moving->viewId)->removeTab(tabId);
                    moving->viewId = newViewId;
                    layoutFor(newViewId)->addTab(tabId, {.select = true});
                    m_currentViewId = newViewId;
                    m_selectedTabId = tabId;
                });
                _showWindowContent(newViewId);
                _showWindowSoon(newViewId);
                detached = true;
            }
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // The tab goes back where it was when it had already changed window.
    // Whatever the host says to that, the clean-up below runs: a window
    // left marked as moving would never take a tab again.
    if (failure && self && created && this->tab(tabId)
        && this->tab(tabId)->viewId == created->viewId) {
        try {
            co_await _prepareTabTransfer(tabId, sourceViewId);
        } catch (const std::exception &error) {
            debugPrint(lcWorkspace(),
                       QStringLiteral("[CV-WINDOW] platform views not handed back: ")
                           + errorText(error));
        }
        if (self && this->tab(tabId)) {
            setState([&] {
                WebviewTab *moving = this->tab(tabId);
                if (auto *layout = m_layouts.value(moving->viewId))
                    layout->removeTab(tabId);
                moving->viewId = sourceViewId;
                WorkspaceLayoutController *source = layoutFor(sourceViewId);
                // Only the pane's id was kept, since the pane may have closed when the tab left
                // it. If it is gone, the tab is added without naming a pane.
                const bool paneLeft = sourcePaneId && source->paneById(*sourcePaneId);
                source->addTab(tabId,
                               {.paneId = paneLeft ? sourcePaneId : std::nullopt, .select = true});
                m_currentViewId = sourceViewId;
                m_selectedTabId = tabId;
            });
        }
    }
    if (failure && self)
        _workspaceMessage(QStringLiteral("Could not move this tab to a new window. ") + *failure);
    if (created && !detached)
        closeQuietly(windows, created->viewId);
    if (self) {
        // The marks go before _finishTransfer wakes a docking that may be waiting for this tab. By
        // then the tab's record names the window it ended up in.
        m_detaching = false;
        m_detachSources.remove(sourceViewId);
        _finishTransfer(tabId);
        rebuildAfterFrame();
    }
    co_return detached;
}

QCoro::Task<> WebviewShellState::dockWindow(qint64 viewId)
{
    if (viewId == primaryViewId || m_dockingViews.contains(viewId))
        co_return;
    QPointer<WebviewShellState> self(this);
    QPointer<WorkspaceWindows> windows(m_windows);
    // Set before the first wait: from here on, drops and transfers into the window are refused and
    // focus goes to the main window. The mark is also lifted after an error, so docking can be
    // tried again.
    m_dockingViews.insert(viewId);
    try {
        co_await _waitForTransfers(viewId);
        if (!self)
            co_return;
        const bool hadOpenTab = std::any_of(m_tabs.cbegin(), m_tabs.cend(), [&](const auto &tab) {
            return tab->alive && tab->viewId == viewId;
        });
        UiEngine *engine = windows->engine();
        const EngineView *view = engine ? engine->view(viewId) : nullptr;
        if (m_paneSurfaces.value(viewId) && view) {
            // The whole window moves, so the area runs from (0, 0) to the view's full size, unlike
            // the single tab's rectangle in _prepareTabTransfer.
            co_await windows->prepareTransfer(viewId, QRectF(QPointF(), QSizeF(view->size())),
                                              primaryViewId);
            if (!self)
                co_return;
        }
        setState([&] {
            std::optional<QString> noted;
            // The selection is read before the layout is disposed of, so that the same tab can be
            // selected in the main window.
            if (const auto *layout = m_layouts.value(viewId))
                noted = layout->focusedPane()->selectedTabId();
            WorkspaceLayoutController *main = layoutFor(primaryViewId);
            // In the order the window showed them.
            if (const auto *layout = m_layouts.value(viewId)) {
                for (const QString &id : layout->tabIds()) {
                    if (this->tab(id))
                        main->addTab(id, {.select = false});
                }
            }
            // Catches records that the layout did not list. If the layout shows B, A and the
            // records are A, B, C, the main window gets B, A and then C. The paneForTab test keeps
            // A and B from being added twice. Closed tabs change their view id too, so no record
            // points at the window that is going.
            for (const auto &tab : std::as_const(m_tabs)) {
                if (tab->viewId != viewId)
                    continue;
                tab->viewId = primaryViewId;
                if (tab->alive && !main->paneForTab(tab->id))
                    main->addTab(tab->id, {.select = false});
            }
            // An empty window that was not the current one closes without touching the user's
            // selection.
            if (hadOpenTab || m_currentViewId == viewId) {
                m_currentViewId = primaryViewId;
                if (noted && this->tab(*noted))
                    m_selectedTabId = noted;
                else
                    m_selectedTabId = main->focusedPane()->selectedTabId();
            }
            _disposeLayout(viewId);
        });
        co_await windows->close(viewId);
        if (self && hadOpenTab)
            co_await windows->show(primaryViewId);
    } catch (const std::exception &error) {
        if (self) {
            rebuildAfterFrame();
            _workspaceMessage(QStringLiteral("Could not return these tabs to the main window. ")
                              + errorText(error));
        }
    }
    if (self)
        m_dockingViews.remove(viewId);
}

// --- Dragging a tab ---------------------------------------------------------------

void WebviewShellState::_dragStarted(const QString &tabId)
{
    m_draggedTabId = tabId;
    m_pendingDrop.reset();
}

void WebviewShellState::_dragMoved(const QString &tabId, qint64 viewId, const QPointF &global)
{
    if (m_draggedTabId != tabId)
        return;
    if (WorkspacePaneSurface *surface = m_paneSurfaces.value(viewId)) {
        // The source window is previewed at once, without asking the host, and its bars come
        // before the panes. Windows elsewhere have to wait for the host's answer.
        if (_previewTabBar(viewId, tabId, global))
            surface->clearPreview();
        else
            surface->previewAt(tabId, global);
    }
    if (!m_windows->supported())
        return;
    // Holds only the newest position. If three moves arrive during one host query, the first two
    // are overwritten and the third is looked up next. The running flag keeps this to a single
    // loop.
    m_pointerPreview = PointerPreview {global, viewId, tabId};
    if (!m_pointerPreviewRunning)
        _previewOtherWindow();
}

bool WebviewShellState::_previewTabBar(qint64 viewId, const QString &tabId, const QPointF &global)
{
    bool shown = false;
    for (WebviewTabsBar *bar : tabBars(viewId))
        shown = bar->previewAt(tabId, global) || shown;
    return shown;
}

void WebviewShellState::_clearTabBarPreviews(qint64 viewId)
{
    for (WebviewTabsBar *bar : tabBars(viewId))
        bar->clearPreview();
}

bool WebviewShellState::_dropOnTabBar(qint64 viewId, const QString &tabId, const QPointF &global)
{
    for (WebviewTabsBar *bar : tabBars(viewId)) {
        if (bar->dropAt(tabId, global))
            return true;
    }
    return false;
}

QCoro::Task<> WebviewShellState::_previewOtherWindow()
{
    QPointer<WebviewShellState> self(this);
    QPointer<WorkspaceWindows> windows(m_windows);
    m_pointerPreviewRunning = true;
    try {
        while (self && m_pointerPreview) {
            // Emptying the slot is what ends the loop when no newer move has come. A request left
            // from a finished drag is dropped by the tab id test that follows.
            const PointerPreview request = *std::exchange(m_pointerPreview, std::nullopt);
            const std::optional<QPointF> local = _toLocal(request.sourceViewId, request.global);
            if (m_draggedTabId != request.tabId || !local)
                continue;
            const std::optional<WorkspacePointerLocation> location
                = co_await windows->locatePointer(*local, request.sourceViewId);
            if (!self)
                co_return;
            // The answer is out of date if the drag ended or a newer position arrived during the
            // query, and drawing it would show a preview in the wrong place.
            if (m_draggedTabId != request.tabId || m_pointerPreview)
                continue;
            // Goes over every registered surface, so windows the pointer has left lose their
            // preview in the same pass that draws the new one.
            for (const qint64 viewId : m_paneSurfaces.keys()) {
                WorkspacePaneSurface *surface = m_paneSurfaces.value(viewId);
                if (!surface)
                    continue;
                const bool here = location && location->viewId == viewId && location->localPosition;
                const std::optional<QPointF> global
                    = here ? _toGlobal(viewId, *location->localPosition) : std::nullopt;
                if (!global) {
                    _clearTabBarPreviews(viewId);
                    surface->clearPreview();
                } else if (_previewTabBar(viewId, request.tabId, *global)) {
                    surface->clearPreview();
                } else {
                    surface->previewAt(request.tabId, *global);
                }
            }
        }
    } catch (const std::exception &error) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WINDOW] pointer query failed: ") + errorText(error));
    }
    // Also reached after a failed query, so the next move of the drag can start the loop again.
    if (self)
        m_pointerPreviewRunning = false;
}

QCoro::Task<> WebviewShellState::_endDrag(QString tabId, qint64 sourceViewId, QPointF global,
                                          bool accepted)
{
    // Taken before _clearDrag, which would discard it. The drag is cleared before the wait, so
    // previews vanish at once and a new drag can begin while the host is being asked.
    const std::optional<WorkspacePendingDrop> pending = std::exchange(m_pendingDrop, std::nullopt);
    _clearDrag();
    if (!tab(tabId))
        co_return;
    QPointer<WebviewShellState> self(this);
    QPointer<WorkspaceWindows> windows(m_windows);
    const std::optional<QPointF> local = _toLocal(sourceViewId, global);
    std::optional<WorkspacePointerLocation> location;
    try {
        if (local)
            location = co_await windows->locatePointer(*local, sourceViewId);
    } catch (const std::exception &error) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WINDOW] pointer query failed: ") + errorText(error));
        // Without an answer it is not known which window lies under the pointer, so the tab stays
        // where it is.
        co_return;
    }
    if (!self || !tab(tabId))
        co_return;

    if (location && location->viewId) {
        const qint64 viewId = *location->viewId;
        if (m_dockingViews.contains(viewId) || !m_layouts.contains(viewId))
            co_return;
        // A drop the source window's bars recorded holds only where the host
        // confirms that window is the one under the pointer.
        if (viewId == sourceViewId && accepted) {
            if (pending && pending->tabId == tabId && pending->viewId == sourceViewId)
                dropTab(tabId, pending->viewId, pending->paneId, pending->edge, pending->index);
            co_return;
        }
        const std::optional<QPointF> there
            = location->localPosition ? _toGlobal(viewId, *location->localPosition) : std::nullopt;
        // Tab bars get the drop before the panes, in the same order as the previews. A release
        // over the source window that no target accepted also comes through here.
        if (!there || _dropOnTabBar(viewId, tabId, *there))
            co_return;
        if (WorkspacePaneSurface *surface = m_paneSurfaces.value(viewId))
            surface->dropAt(tabId, *there);
        co_return;
    }
    if (accepted || !local)
        co_return;
    // Released outside every workspace window: outside the source window's
    // own area (not merely over another application in front of it), it
    // opens in a new window there.
    UiEngine *engine = windows->engine();
    const EngineView *view = engine ? engine->view(sourceViewId) : nullptr;
    const WorkspacePaneSurface *surface = m_paneSurfaces.value(sourceViewId);
    // In a view of 1200 x 800, a release at (1300, 400) lies outside and opens a window, while one
    // at (600, 400) leaves the tab alone. A source with no surface or no width opens none.
    if (!view || QRectF(QPointF(), QSizeF(view->size())).contains(*local) || !surface
        || surface->width() <= 0)
        co_return;
    std::optional<QPointF> screenPosition;
    if (location)
        screenPosition = location->screenPosition;
    co_await detachTab(tabId, screenPosition);
}

void WebviewShellState::_clearDrag()
{
    m_draggedTabId.reset();
    m_pendingDrop.reset();
    // Covers all windows, because the preview may have been drawn in one other than the drag's
    // source.
    for (const auto &surface : std::as_const(m_paneSurfaces)) {
        if (surface)
            surface->clearPreview();
    }
    for (const auto &bar : std::as_const(m_tabBars)) {
        if (bar)
            bar->clearPreview();
    }
}
