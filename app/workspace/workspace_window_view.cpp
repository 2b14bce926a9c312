/*
 * Draws one workspace window, with its header, split panes, tab strips and two sidebars, from a
 * state object shared between windows. State, theme and width changes queue a refresh, which runs
 * on a later event loop turn, reads the state afresh and pushes models and options into the
 * widgets. User input takes the opposite path: header, strip and shortcut callbacks call the
 * state, and its change signal leads back to a refresh. Within a refresh the strips come first,
 * then the panes, then the header and sidebars, because each step uses what the one before it
 * made.
 */
#include "app/workspace/workspace_window_view.h"

#include "app/ai_sidebar/workspace_ai_sidebar_surface.h"
#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "app/navigation/workspace_native_sidebar_surface.h"
#include "app/profile/desktop_native_profile_button.h"
#include "app/webview/webview_page.h"
#include "app/widgets/cv.h"
#include "app/workspace/native_map_tab_toolbar_controller.h"
#include "app/workspace/native_map_tab_toolbar_scope.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab_content.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_pane_surface.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace {

// The header action of an additional window that docks it.
const QString kDockAction = QStringLiteral("workspace-dock-window");

// The header and strips of a window whose focused pane shows no tab.
WebviewPageStatus idleStatus(bool loading, CVTheme theme)
{
    // The header passes false here, while a strip whose pane has no selected tab passes true.
    WebviewPageStatus status;
    status.loading = loading;
    return status.inWorkspace(theme);
}

QColor foregroundOn(const WebviewPageStatus &status)
{
    return status.isDark() ? QColor(Qt::white) : QColor(Qt::black);
}

// Option+Left moves the caret there; it goes back only outside text.
bool typingInTextField()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus))
        return true;
    // A combo box that only offers a list has no caret to move, so it does not count as typing.
    auto *combo = qobject_cast<QComboBox *>(focus);
    return combo && combo->isEditable();
}

// The header actions of the kinds the workspace can show now.
// Every kind's button, available or not: one that comes or goes with the
// account's access would move all those before it.
QList<WebviewShellHeaderAction> headerActions(const WebviewShellOptions &options)
{
    QList<WebviewShellHeaderAction> actions;
    if (!options.nativeTabs)
        return actions;
    // Kinds without a header action are left out. Availability travels with the entry, and
    // onAction asks for it again at the click, since it can change after the header was drawn.
    for (const NativeTabKind *kind : options.nativeTabs->kinds()) {
        if (kind->headerAction)
            actions.append({kind->name, kind->headerAction->icon, kind->headerAction->label, false,
                            kind->available()});
    }
    return actions;
}

} // namespace

// Nests the surfaces: the panes sit in the native sidebar's surface, that one in the AI sidebar's,
// which fills the space below the header. The refresh at the end is a direct call and uses the
// header, strips, surfaces and shortcuts, so it has to stay last. The state must exist here,
// although later code copes with losing it.
WorkspaceWindowView::WorkspaceWindowView(WebviewShellState *state, qint64 viewId, QWidget *keeper,
                                         QWidget *parent, QWidget *shortcutScope)
    : QWidget(parent)
    , m_state(state)
    , m_viewId(viewId)
{
    setObjectName(QStringLiteral("workspace-window-") + QString::number(viewId));
    m_header = new WebviewShellHeader(this);
    m_surface = new WorkspacePaneSurface(this);
    // Set before any tab content is built: the keeper is where the contents go when the surface is
    // deleted.
    m_surface->setContentKeeper(keeper);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    // The sidebar is made by this callback, not by the constructor. Until the surface has called
    // it, m_sidebar is unset, which refreshSidebar() allows for.
    m_sidebarSurface = new WorkspaceNativeSidebarSurface(
        m_surface,
        [this]() -> QWidget * {
            if (!m_state)
                return nullptr;
            m_sidebar = m_state->_buildDesktopNativeSidebar(this, m_viewId);
            return m_sidebar;
        },
        this);
    m_sidebarSurface->setOnDismiss([this] {
        if (m_state)
            m_state->_setDesktopNativeSidebarOpen(m_viewId, false, width());
    });
    m_aiSurface = new WorkspaceAiSidebarSurface(m_sidebarSurface, this);
    // Unlike the native sidebar's calls, these carry no view id: the AI sidebar's width is handed
    // to the state without naming a window.
    m_aiSurface->onWidthChanged = [this](qreal width) {
        if (m_state)
            m_state->_setAiSidebarWidth(width);
    };
    m_aiSurface->onWidthCommitted = [this](qreal width) {
        if (m_state)
            m_state->_commitAiSidebarWidth(width);
    };
    m_aiSurface->onWidthReset = [this] {
        if (m_state)
            m_state->_resetAiSidebarWidth();
    };
    layout->addWidget(m_aiSurface, 1);

    // Both wait hidden until the header takes one: a window that opens with
    // several panes never shows the integrated strip, which would otherwise
    // lie over its header.
    m_integratedStrip = new WebviewTabsBar({}, this);
    m_integratedStrip->setObjectName(QStringLiteral("workspace-strip-integrated"));
    m_integratedStrip->hide();
    m_controlsStrip = new WebviewTabsBar({}, this);
    m_controlsStrip->setObjectName(QStringLiteral("workspace-strip-controls"));
    m_controlsStrip->hide();

    // The header shows the account's sync for the screens of this window.
    if (const auto &indicator = state->options().accountSyncIndicator)
        m_header->setAccountSyncIndicator(indicator(this));

    connect(state, &WebviewShellState::revisionChanged, this,
            &WorkspaceWindowView::scheduleRefresh);
    // The header, the strips and both sidebars take their colours from the
    // theme at each refresh, not while painting: a theme chosen anywhere (the
    // account menu, a page) must refresh them as well.
    connect(&platformTheme(), &ChangeNotifier::changed, this,
            &WorkspaceWindowView::scheduleRefresh);
    new CVThemeDependency(this, [this] { scheduleRefresh(); });
    state->_registerPaneSurface(viewId, m_surface);

    m_surface->setDividerThickness(kDividerThickness);
    // Becomes null once the state is destroyed. The tab builder then returns no widget and a drop
    // is refused.
    QPointer<WebviewShellState> guarded(state);
    m_surface->setTabBuilder([guarded](const QString &tabId, bool visible, bool) -> QWidget * {
        return guarded ? WebviewTabContent::build(guarded, tabId, visible) : nullptr;
    });
    // Only looks up an existing strip. refreshStrips() has to make it before the surface rebuilds,
    // or the lookup gives null.
    m_surface->setHeaderBuilder([this](const QString &paneId) { return paneTabsBar(paneId); });
    m_surface->setOnFocusPane([guarded, viewId](const QString &paneId) {
        if (guarded)
            guarded->focusPane(viewId, paneId);
    });
    m_surface->setOnDropTab([guarded, viewId](const QString &tabId, const QString &paneId,
                                              std::optional<WorkspaceSplitEdge> edge) {
        return guarded && guarded->dropTab(tabId, viewId, paneId, edge);
    });

    m_header->onBack = [this] { runBack(); };
    m_header->onToggleSidebar = [this] {
        if (!m_state)
            return;
        focusThisWindow();
        m_state->_toggleDesktopNativeSidebar(m_viewId, width());
    };
    m_header->onMerge = [this] {
        if (!m_state)
            return;
        // mergePanes() takes no view id and works on the current window, so this one must become
        // current first. The other header actions focus for the same reason.
        focusThisWindow();
        m_state->mergePanes();
    };
    m_header->onAppHome = [this] {
        if (!m_state || !m_state->options().onAppHome)
            return;
        // App home belongs to the primary window: an additional window brings that one up instead
        // of focusing itself.
        if (m_viewId != WebviewShellState::primaryViewId)
            m_state->windows().show(WebviewShellState::primaryViewId);
        m_state->options().onAppHome();
    };
    m_header->onChromeAction = [this](DesktopWebChromeAction action) {
        if (!m_state)
            return;
        focusThisWindow();
        const WebviewTab *shown = m_state ? m_state->shownTab(m_viewId) : nullptr;
        // The page's own AI action closes the native panel that shows here.
        if (action == DesktopWebChromeAction::ai && m_state->_aiSidebarVisibleIn(m_viewId, shown)) {
            m_state->_hideAiSidebar();
            return;
        }
        // Without a shown tab, or when the tab has no page, the action is dropped.
        if (shown && shown->page)
            shown->page->performDesktopChromeAction(action);
    };
    m_header->onAllApps = [this] {
        if (!m_state)
            return;
        focusThisWindow();
        m_state->_openDesktopSidebarApps(m_viewId);
    };
    m_header->onNativeAi = [this] {
        if (!m_state)
            return;
        focusThisWindow();
        m_state->_toggleNativeAiSidebar(m_viewId);
    };
    m_header->onSearch = [this] {
        if (!m_state || !m_state->options().onOpenNativeSearch)
            return;
        focusThisWindow();
        m_state->options().onOpenNativeSearch();
    };
    m_header->onInbox = [this] {
        if (!m_state || !m_state->options().onOpenNativeInbox)
            return;
        focusThisWindow();
        m_state->options().onOpenNativeInbox();
    };
    m_header->onAction = [this](const QString &kind) {
        if (!m_state)
            return;
        // The dock button shares the kind field with the native kinds, so no kind may be
        // registered under this name. Docking takes this window's layout away, hence no focusing
        // first and nothing after it.
        if (kind == kDockAction) {
            m_state->dockWindow(m_viewId);
            return;
        }
        focusThisWindow();
        const NativeTabKind *native = m_state->nativeTabKind(kind);
        if (native && native->available() && native->headerAction)
            native->headerAction->open(*m_state);
    };

    // Without a scope of its own the view catches the keys only while focus is inside it.
    installShortcuts(shortcutScope ? shortcutScope : this);
    refresh();
}

// Deletes the pane surface by hand while this object's members still exist. Left to QWidget's
// destructor it would go after them, though its header builder reads m_paneStrips.
WorkspaceWindowView::~WorkspaceWindowView()
{
    // The surface hands the tab contents to the keeper; they go with the
    // state's records.
    delete m_surface;
    m_surface = nullptr;
}

// Null until the sidebar surface has asked for its sidebar.
MobileWorkspaceDrawer *WorkspaceWindowView::sidebar() const
{
    return m_sidebar;
}

// Null for an unknown pane, and also while the window has a single pane, whose tabs sit in the
// integrated strip.
WebviewTabsBar *WorkspaceWindowView::paneTabsBar(const QString &paneId) const
{
    return m_paneStrips.value(paneId);
}

// The web page of the tab shown in this window, or null when no tab is shown or it has no page.
QWebEnginePage *WorkspaceWindowView::page() const
{
    const WebviewTab *tab = m_state ? m_state->shownTab(m_viewId) : nullptr;
    return tab && tab->page ? tab->page->webPage() : nullptr;
}

void WorkspaceWindowView::focusThisWindow()
{
    if (m_state)
        m_state->focusWindow(m_viewId);
}

void WorkspaceWindowView::scheduleRefresh()
{
    // Like a rebuild after the frame: many changes in one turn, one refresh.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Runs once control is back in the event loop, and not at all if this window is deleted
    // before. A direct refresh() in between clears the flag, so the waiting timer finds it false
    // and does nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshScheduled)
            refresh();
    });
}

void WorkspaceWindowView::refresh()
{
    // Cleared first, not last: a state change made while drawing can then queue another refresh
    // instead of being swallowed.
    m_refreshScheduled = false;
    // A docked window's layout is gone: nothing here to draw any more.
    if (!m_state
        || (m_viewId != WebviewShellState::primaryViewId && !m_state->layouts().contains(m_viewId)))
        return;
    WorkspaceLayoutController *layout = m_state->layoutFor(m_viewId);
    const CVTheme theme = platformTheme().value().value_or(CV::of(this));
    const int paneCount = int(layout->panes().size());

    // Gathers the tabs of this window across its panes, in the order of the state's records.
    QStringList tabIds;
    for (const WebviewTab *record : m_state->records()) {
        if (record->viewId == m_viewId)
            tabIds.append(record->id);
    }
    // The strips come before rebuild(), which gets them through the header builder. Pane headers
    // start at two panes; a single pane shows its tabs in the window header.
    refreshStrips(paneCount);
    m_surface->setController(layout);
    m_surface->setTabIds(tabIds);
    m_surface->setShowPaneHeaders(paneCount >= 2);
    m_surface->rebuild();
    if (!m_state)
        return;

    // Read after the rebuild: building a tab's content may change the state
    // and drop the record that was shown before it.
    const WebviewTab *shown = m_state->shownTab(m_viewId);
    const WebviewPageStatus status
        = shown ? m_state->tabStatus(*shown, theme) : idleStatus(false, theme);
    const WebviewShellOptions &options = m_state->options();
    WebviewShellHeaderModel model;
    model.background = *status.topColor;
    model.foreground = foregroundOn(status);
    model.back = m_state->backPresentation(shown);
    model.paneCount = paneCount;
    model.title = shown ? status.title : QStringLiteral("Workspace");
    model.appHome = bool(options.onAppHome);
    model.actions = headerActions(options);
    if (m_viewId != WebviewShellState::primaryViewId)
        model.actions.append({.kind = kDockAction,
                              .icon = QStringLiteral("web_asset"),
                              .label = QStringLiteral("Return tabs to main window"),
                              .trailing = true});
    // A tab whose profile has an ended-session message does not count as open, which turns off the
    // page actions and All apps.
    const bool sessionOpen = shown && !m_state->endedSessionMessages().contains(shown->profile.id);
    model.chrome.active = sessionOpen;
    model.chrome.native = shown && shown->isNative();
    if (shown && !shown->isNative()) {
        // While the page loads or shows an error, the model keeps its default chrome state, so the
        // last page's buttons do not linger. The accent colour is set either way.
        if (!shown->status.loading && !shown->status.hasError)
            model.chrome.state = shown->chromeState;
        model.chrome.accent = shown->profile.accentColor;
    }
    model.theme = theme;
    // Must be set before allApps, which is worked out from this, the session and the chrome state.
    model.sidebarAvailable = m_state->_desktopNativeSidebarAvailable(shown);
    // Where the native sidebar stands in for the page's own menu, the
    // navigation button opens All apps, as the sidebar's Apps does.
    model.chrome.allApps = sessionOpen && model.sidebarAvailable && !model.chrome.state.navigation;
    model.chrome.nativeAi = model.chrome.native && m_state->_canUseNativeAi();
    // The page's own notifications give way once there is a native inbox to open.
    model.chrome.notificationsAllowed = !options.onOpenNativeInbox;
    model.chrome.aiPanelOpen = m_state->_aiSidebarVisibleIn(m_viewId, shown);
    // Needs the foreground set above. Without inputs the button keeps its earlier ones, and a
    // native tab's chrome goes inactive even when its session is open.
    const std::optional<DesktopNativeProfileButtonInputs> profileInputs
        = m_state->_desktopNativeProfileInputs(m_viewId, theme, model.foreground, this);
    if (profileInputs)
        m_header->nativeProfileButton()->setInputs(*profileInputs);
    else if (model.chrome.native)
        model.chrome.active = false;
    model.accountLabel = options.accountLabel.value_or(QString());
    model.search = bool(options.onOpenNativeSearch);
    model.inbox = bool(options.onOpenNativeInbox);
    model.unreadCount = options.unreadCount ? options.unreadCount->value() : 0;
    followUnreadCount(options.unreadCount);
    model.sidebarVisible = m_state->_desktopNativeSidebarVisibleIn(m_viewId, shown, width());
    m_header->setModel(model);
    refreshSidebar(shown, theme);
    refreshAiSidebar(shown, theme);
    // The choice must match the one in refreshStrips(), which gave new options to this strip only.
    // From two panes up the header carries just the controls, as the tabs are in the pane strips.
    m_header->setTabStrip(paneCount >= 2 ? m_controlsStrip : m_integratedStrip);

    updateShortcuts();
}

void WorkspaceWindowView::followUnreadCount(ValueNotifier<int> *count)
{
    // Called at each refresh, so the same counter must not be connected again: after ten refreshes
    // one change would otherwise redraw ten times.
    if (count == m_unreadCount)
        return;
    // Cuts all links from the old counter to this window, so it no longer causes refreshes here.
    if (m_unreadCount)
        disconnect(m_unreadCount, nullptr, this, nullptr);
    m_unreadCount = count;
    // Goes straight to refresh(), not through the queue, so a new count shows at once.
    if (count)
        connect(count, &ChangeNotifier::changed, this, &WorkspaceWindowView::refresh);
}

void WorkspaceWindowView::refreshSidebar(const WebviewTab *shown, CVTheme theme)
{
    // The state gets the present width before the visibility and sidebar calls that follow.
    m_state->_setWindowWidth(m_viewId, width());
    const bool visible = m_state->_desktopNativeSidebarVisibleIn(m_viewId, shown, width());
    if (visible)
        m_state->_desktopNativeSidebarShown(m_viewId, shown);
    m_sidebarSurface->setTheme(theme);
    m_sidebarSurface->setKeepAlive(m_state->_sidebarBuiltIn(m_viewId));
    m_sidebarSurface->setSidebarVisible(visible);
    // Tested after the surface calls, because the builder callback can set m_sidebar during them.
    // The sidebar takes its theme from here, apart from the surface's own.
    if (m_sidebar)
        m_state->_refreshDesktopNativeSidebar(m_sidebar, m_viewId, theme);
}

void WorkspaceWindowView::refreshAiSidebar(const WebviewTab *shown, CVTheme theme)
{
    // The panel is taken into this window only while it holds it.
    AiSidebarWebView *panel = m_state->_aiSidebarPanelFor(m_viewId, shown, theme);
    // There are three cases. A panel meant for this window is taken in. With none, the surface
    // keeps what it holds if that is still the state's present panel, and lets go of any other,
    // which is out of date. The inputs are set in each case.
    if (panel)
        m_aiSurface->setSidebar(panel);
    else if (m_aiSurface->sidebar() && m_aiSurface->sidebar() != m_state->aiSidebarPanel())
        m_aiSurface->setSidebar(nullptr);
    m_aiSurface->setInputs(m_state->_aiSidebarInputs(m_viewId, shown, theme));
}

void WorkspaceWindowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The default open state and the narrow form follow the width.
    scheduleRefresh();
}

void WorkspaceWindowView::setHostShortcuts(bool hostHandles)
{
    // Kept in a member because each refresh works out the enabled shortcuts again. While the host
    // handles the keys, all of this window's are off.
    m_hostShortcuts = hostHandles;
    updateShortcuts();
}

void WorkspaceWindowView::updateShortcuts()
{
    if (!m_state)
        return;
    const WebviewShellOptions &options = m_state->options();
    const QKeySequence saveTab(Qt::CTRL | Qt::Key_D);
    const QKeySequence saveSet(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    // Shortcuts are recognised by their keys, so the two save sequences must stay equal to those
    // in installShortcuts(). They also need their handler: with no onSaveTab, Ctrl+D is disabled
    // and the key goes on to the focused widget.
    for (QShortcut *shortcut : std::as_const(m_shortcuts)) {
        bool enabled = !m_hostShortcuts;
        if (shortcut->key() == saveTab)
            enabled = enabled && options.onSaveTab;
        else if (shortcut->key() == saveSet)
            enabled = enabled && options.onSaveTabSet;
        shortcut->setEnabled(enabled);
    }
}

// Brings the strips in line with the layout in three steps: options for the strips in use, removal
// of strips whose pane is gone, then registration of those that take drops.
void WorkspaceWindowView::refreshStrips(int paneCount)
{
    WorkspaceLayoutController *layout = m_state->layoutFor(m_viewId);
    const QString focused = layout->focusedPaneId();
    if (paneCount >= 2)
        m_controlsStrip->setOptions(stripOptions(focused, true, true, false, paneCount));
    else
        m_integratedStrip->setOptions(stripOptions(focused, true, false, false, paneCount));

    // Stays empty below two panes, so the sweep that follows clears every pane strip: going from
    // two panes to one removes both.
    QSet<QString> panes;
    for (const WorkspacePanePtr &pane : layout->panes()) {
        if (paneCount < 2)
            break;
        panes.insert(pane->id());
        QPointer<WebviewTabsBar> &strip = m_paneStrips[pane->id()];
        // Null for a new pane and also for a strip that was destroyed elsewhere; both get a fresh
        // one. It starts hidden, as it has no place until the surface builds the pane headers.
        if (!strip) {
            strip = new WebviewTabsBar({}, this);
            strip->setObjectName(QStringLiteral("workspace-strip-") + pane->id());
            strip->hide();
        }
        strip->setOptions(stripOptions(pane->id(), false, false, true, paneCount));
    }
    for (auto it = m_paneStrips.begin(); it != m_paneStrips.end();) {
        if (it.value() && panes.contains(it.key())) {
            ++it;
            continue;
        }
        // Taken off the register before it goes, so that no drag is sent to a dying strip.
        m_state->_registerTabBar(m_viewId, it.key(), nullptr);
        if (it.value()) {
            // Deleted later, since one of the strip's own callbacks may still be running. Hidden
            // now, so it does not stay on screen until then.
            it.value()->hide();
            it.value()->deleteLater();
        }
        it = m_paneStrips.erase(it);
    }
    // The strips that take drops, by pane, for drags from any window.
    if (paneCount < 2) {
        // Has to follow the sweep, which may just have registered null under this same pane id.
        m_state->_registerTabBar(m_viewId, focused, m_integratedStrip);
        return;
    }
    // The controls strip is not among these: it holds no tabs and takes no drops.
    for (auto it = m_paneStrips.cbegin(); it != m_paneStrips.cend(); ++it)
        m_state->_registerTabBar(m_viewId, it.key(), it.value());
}

// Serves three kinds of strip. The integrated one has tabs, controls and drops; the controls strip
// has controls alone; a pane's strip has tabs and drops without controls. Colours come from the
// pane's selected tab, so each pane's strip can look different.
WebviewTabsBarOptions WorkspaceWindowView::stripOptions(const QString &paneId, bool integrated,
                                                        bool controlsOnly, bool paneHeader,
                                                        int paneCount)
{
    const CVTheme theme = platformTheme().value().value_or(CV::of(this));
    const WorkspacePanePtr pane = m_state->layoutFor(m_viewId)->paneById(paneId);
    const WebviewTab *selected
        = pane && pane->selectedTabId() ? m_state->tab(*pane->selectedTabId()) : nullptr;
    const WebviewPageStatus status
        = selected ? m_state->tabStatus(*selected, theme) : idleStatus(true, theme);
    const WebviewShellOptions &shellOptions = m_state->options();
    const bool additional = m_viewId != WebviewShellState::primaryViewId;

    WebviewTabsBarOptions options;
    // An id without a record is skipped, so the strip can show fewer tabs than the pane lists.
    if (!controlsOnly && pane) {
        for (const QString &tabId : pane->tabIds()) {
            if (const WebviewTab *tab = m_state->tab(tabId))
                options.tabs.append(m_state->tabInfo(*tab));
        }
        dockNativeMapTabToolbar(options.tabs, *m_state, selected ? selected->id : QString());
    }
    options.selectedId = selected ? selected->id : QString();
    options.backgroundColour = *status.topColor;
    options.foregroundColour = foregroundOn(status);
    options.theme = theme;
    options.integrated = integrated;
    options.showControls = !paneHeader;
    options.offerSplits = true;
    options.offerMoveToNewWindow = m_state->windows().supported();
    // With one pane in the primary window there is no other pane to move to. An additional window
    // with one pane still offers it, since the primary window has panes of its own.
    options.offerMoveToOtherPane = paneCount >= 2 || additional;
    options.offerMerge = paneCount >= 2;
    options.canReopen = m_state->canReopenClosedTab();

    // The callbacks copy the ids and hold a guarded state, not the pane itself, which may be gone
    // by the time they run.
    QPointer<WebviewShellState> state(m_state);
    const qint64 viewId = m_viewId;
    options.onSelect = [state](const QString &tabId) {
        if (state)
            state->selectTab(tabId);
    };
    options.onClose = [state](const QString &tabId) {
        if (state)
            state->closeTab(tabId);
    };
    options.onNewTab = [state, viewId, paneId] {
        if (!state)
            return;
        // newTab() takes no pane, so the strip's pane is focused first; otherwise the tab could
        // open in a different one.
        state->focusPane(viewId, paneId);
        state->newTab();
    };
    options.onRefresh = [state](const QString &tabId) {
        if (state)
            state->refreshTab(tabId);
    };
    options.onSaveTab = shellOptions.onSaveTab;
    options.onSaveSet = shellOptions.onSaveTabSet;
    options.onOpenSavedTabs = shellOptions.onOpenSavedTabs;
    options.onTabAction = [state](const QString &tabId, WorkspaceTabAction action) {
        if (state)
            state->tabAction(tabId, action);
    };
    options.onReopen = [state] {
        if (state)
            state->reopenClosedTab();
    };
    options.onReposition = [state] {
        if (state)
            state->nativeMapToolbar().reposition();
    };

    // A drag reports its start and moves, then an end or a cancel. Only the end passes through
    // this window, because its panes must be asked about a drop that no strip took.
    QPointer<WorkspaceWindowView> self(this);
    options.onDragStarted = [state](const QString &tabId) {
        if (state)
            state->_dragStarted(tabId);
    };
    options.onDragUpdate = [state, viewId](const QString &tabId, const QPointF &global) {
        if (state)
            state->_dragMoved(tabId, viewId, global);
    };
    options.onDragEnd = [self](const QString &tabId, const QPointF &global, bool accepted) {
        if (self)
            self->dragEnded(tabId, global, accepted);
    };
    options.onDragCancelled = [state](const QString &) {
        if (state)
            state->_clearDrag();
    };
    // Without onDrop the controls strip offers no place for a tab.
    if (!controlsOnly) {
        options.onDrop = [state, viewId, paneId](const QString &tabId, int index) {
            if (!state)
                return;
            // Taking the tab out first shifts the places after it.
            const WorkspacePanePtr target = state->layouts().contains(viewId)
                ? state->layoutFor(viewId)->paneById(paneId)
                : nullptr;
            // With tabs A, B, C, dropping A before C comes in as index 2; A stands at 0, so the
            // index becomes 1 and the order B, A, C. Moving C to index 0 needs no change, and a
            // tab from another pane gives -1 and keeps its index.
            const qsizetype from = target ? target->tabIds().indexOf(tabId) : -1;
            if (from >= 0 && from < index)
                --index;
            // No edge is given: a drop on a strip puts the tab among the pane's tabs and splits
            // nothing.
            state->dropTab(tabId, viewId, paneId, std::nullopt, index);
        };
    }
    return options;
}

void WorkspaceWindowView::dragEnded(const QString &tabId, const QPointF &global, bool accepted)
{
    if (!m_state)
        return;
    // The panes of this window take what no strip took, as a drop target
    // of the drag would; the drag's end then confirms where it landed.
    if (!accepted && m_state->_draggedTabId() == tabId)
        accepted = m_surface->dropAt(tabId, global);
    // Called whether or not the drop was taken; the flag tells the state which it was.
    m_state->_endDrag(tabId, m_viewId, global, accepted);
}

void WorkspaceWindowView::installShortcuts(QWidget *scope)
{
    // The shortcut is a child of the scope, which can outlive this view, so it is removed when the
    // view is destroyed. Listing it in m_shortcuts lets updateShortcuts() switch it.
    const auto bind = [this, scope](const QKeySequence &keys, std::function<void()> action) {
        auto *shortcut = new QShortcut(keys, scope);
        connect(this, &QObject::destroyed, shortcut, &QObject::deleteLater);
        // Fires only while focus is in the scope or a child of it, so windows with the same keys
        // do not answer for each other.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        m_shortcuts.append(shortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    // Each acts on this window: it becomes the current one first.
    const auto inThisWindow = [this](void (WebviewShellState::*action)()) {
        return [this, action] {
            if (!m_state)
                return;
            focusThisWindow();
            (m_state->*action)();
        };
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { runBack(); });
    // The bracket shortcut goes back even while typing; this one must leave the key's caret
    // movement alone.
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), [this] {
        if (!typingInTextField())
            runBack();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_T), inThisWindow(&WebviewShellState::newTab));
    bind(QKeySequence(Qt::CTRL | Qt::Key_W), inThisWindow(&WebviewShellState::closeActiveTab));
    // Written out because selectNextTab() takes a direction, which the helper's plain member
    // pointer cannot carry.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] {
        if (!m_state)
            return;
        focusThisWindow();
        m_state->selectNextTab();
    });
    // Shift turns Tab into Backtab on the way in.
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        bind(QKeySequence(Qt::CTRL | Qt::SHIFT | key), [this] {
            if (!m_state)
                return;
            focusThisWindow();
            m_state->selectNextTab(true);
        });
    }
    bind(QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        if (!m_state || !m_state->options().onSaveTab)
            return;
        focusThisWindow();
        // Read after focusing, since selectedTab() is asked without a view id.
        if (const WebviewTab *selected = m_state->selectedTab())
            m_state->options().onSaveTab(selected->id);
    });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [this] {
        if (m_state && m_state->options().onSaveTabSet)
            m_state->options().onSaveTabSet();
    });
}

// The shared way back for the header button and both shortcuts.
void WorkspaceWindowView::runBack()
{
    if (!m_state)
        return;
    focusThisWindow();
    // Not awaited: a native screen's back step may ask the user first.
    m_state->handleBack();
}
