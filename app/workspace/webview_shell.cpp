#include "app/workspace/webview_shell.h"

#include "app/webview/webview_page.h"
#include "app/widgets/cv.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell_header.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab_content.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_pane_surface.h"
#include "toolkit/widgets/snack_bar_messenger.h"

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

// The header and strips of a window whose focused pane shows no tab.
WebviewPageStatus idleStatus(bool loading, CVTheme theme)
{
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
    auto *combo = qobject_cast<QComboBox *>(focus);
    return combo && combo->isEditable();
}

// The header actions of the kinds the workspace can show now.
QList<WebviewShellHeaderAction> headerActions(const WebviewShellOptions &options)
{
    QList<WebviewShellHeaderAction> actions;
    if (!options.nativeTabs)
        return actions;
    for (const NativeTabKind *kind : options.nativeTabs->kinds()) {
        if (kind->available() && kind->headerAction)
            actions.append({kind->name, kind->headerAction->icon, kind->headerAction->label});
    }
    return actions;
}

} // namespace

WebviewShell::WebviewShell(WebviewShellOptions options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WebviewShell"));
    m_header = new WebviewShellHeader(this);
    m_surface = new WorkspacePaneSurface(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_surface, 1);

    m_integratedStrip = new WebviewTabsBar({}, this);
    m_integratedStrip->setObjectName(QStringLiteral("workspace-strip-integrated"));
    m_controlsStrip = new WebviewTabsBar({}, this);
    m_controlsStrip->setObjectName(QStringLiteral("workspace-strip-controls"));
    m_controlsStrip->hide();

    // The state reports its changes from its constructor on: the first
    // refresh below catches up with those.
    m_state = new WebviewShellState(std::move(options), this);
    connect(m_state, &WebviewShellState::revisionChanged, this, &WebviewShell::scheduleRefresh);
    connect(m_state, &WebviewShellState::workspaceMessage, this, &WebviewShell::showMessage);

    m_surface->setDividerThickness(kDividerThickness);
    QPointer<WebviewShellState> state(m_state);
    m_surface->setTabBuilder([state](const QString &tabId, bool visible, bool) -> QWidget * {
        return state ? WebviewTabContent::build(state, tabId, visible) : nullptr;
    });
    m_surface->setHeaderBuilder([this](const QString &paneId) { return paneHeader(paneId); });
    m_surface->setOnFocusPane([state](const QString &paneId) {
        if (state)
            state->focusPane(kViewId, paneId);
    });
    m_surface->setOnDropTab([state](const QString &tabId, const QString &paneId,
                                    std::optional<WorkspaceSplitEdge> edge) {
        return state && state->dropTab(tabId, kViewId, paneId, edge);
    });

    m_header->onBack = [this] { runBack(); };
    m_header->onMerge = [state] {
        if (state)
            state->mergePanes();
    };
    m_header->onAppHome = [state] {
        if (state && state->options().onAppHome)
            state->options().onAppHome();
    };
    m_header->onAction = [state](const QString &kind) {
        const NativeTabKind *native = state ? state->nativeTabKind(kind) : nullptr;
        if (native && native->available() && native->headerAction)
            native->headerAction->open(*state);
    };

    installShortcuts();
    refresh();
}

WebviewShell::~WebviewShell()
{
    // The surface hands the tab contents back to this widget; they go with
    // the state's records below.
    delete m_surface;
    m_surface = nullptr;
}

WebviewTabsBar *WebviewShell::paneTabsBar(const QString &paneId) const
{
    return m_paneStrips.value(paneId);
}

void WebviewShell::setOptions(WebviewShellOptions options)
{
    m_state->setOptions(std::move(options));
    scheduleRefresh();
}

void WebviewShell::openTab(const QUrl &url, bool offerNative)
{
    m_state->openTab(url, offerNative);
}

void WebviewShell::openDeepLink(const QUrl &url, bool offerNative)
{
    m_state->openDeepLink(url, offerNative);
}

void WebviewShell::openFromHome(const std::function<void()> &action)
{
    m_state->openFromHome(action);
}

QCoro::Task<> WebviewShell::handleBack()
{
    QPointer<WebviewShellState> state(m_state);
    co_await state->handleBack();
}

bool WebviewShell::hasOpenTabs() const
{
    return m_state->hasOpenTabs();
}

void WebviewShell::setActive(bool active)
{
    if (m_state->options().nativeFeatures != active) {
        WebviewShellOptions options = m_state->options();
        options.nativeFeatures = active;
        m_state->setOptions(std::move(options));
    }
    QWidget *focus = QApplication::focusWidget();
    if (!active && focus && isAncestorOf(focus))
        focus->clearFocus();
}

QWebEnginePage *WebviewShell::page() const
{
    const WebviewTab *tab = m_state->shownTab(kViewId);
    return tab && tab->page ? tab->page->webPage() : nullptr;
}

void WebviewShell::scheduleRefresh()
{
    // Like a rebuild after the frame: many changes in one turn, one refresh.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshScheduled)
            refresh();
    });
}

void WebviewShell::refresh()
{
    m_refreshScheduled = false;
    WorkspaceLayoutController *layout = m_state->layoutFor(kViewId);
    const CVTheme theme = platformTheme().value().value_or(CV::of(this));
    const int paneCount = int(layout->panes().size());

    QStringList tabIds;
    for (const WebviewTab *record : m_state->records()) {
        if (record->viewId == kViewId)
            tabIds.append(record->id);
    }
    refreshStrips(paneCount);
    m_surface->setController(layout);
    m_surface->setTabIds(tabIds);
    m_surface->setShowPaneHeaders(paneCount >= 2);
    m_surface->rebuild();

    // Read after the rebuild: building a tab's content may change the state
    // and drop the record that was shown before it.
    const WebviewTab *shown = m_state->shownTab(kViewId);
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
    m_header->setModel(model);
    m_header->setTabStrip(paneCount >= 2 ? m_controlsStrip : m_integratedStrip);

    updateShortcuts();
}

void WebviewShell::setHostShortcuts(bool hostHandles)
{
    m_hostShortcuts = hostHandles;
    updateShortcuts();
}

void WebviewShell::updateShortcuts()
{
    const WebviewShellOptions &options = m_state->options();
    const QKeySequence saveTab(Qt::CTRL | Qt::Key_D);
    const QKeySequence saveSet(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    for (QShortcut *shortcut : std::as_const(m_shortcuts)) {
        bool enabled = !m_hostShortcuts;
        if (shortcut->key() == saveTab)
            enabled = enabled && options.onSaveTab;
        else if (shortcut->key() == saveSet)
            enabled = enabled && options.onSaveTabSet;
        shortcut->setEnabled(enabled);
    }
}

void WebviewShell::refreshStrips(int paneCount)
{
    WorkspaceLayoutController *layout = m_state->layoutFor(kViewId);
    const QString focused = layout->focusedPaneId();
    if (paneCount >= 2)
        m_controlsStrip->setOptions(stripOptions(focused, true, true, false, paneCount));
    else
        m_integratedStrip->setOptions(stripOptions(focused, true, false, false, paneCount));

    QSet<QString> panes;
    for (const WorkspacePanePtr &pane : layout->panes()) {
        if (paneCount < 2)
            break;
        panes.insert(pane->id());
        QPointer<WebviewTabsBar> &strip = m_paneStrips[pane->id()];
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
        if (it.value()) {
            it.value()->hide();
            it.value()->deleteLater();
        }
        it = m_paneStrips.erase(it);
    }
}

QWidget *WebviewShell::paneHeader(const QString &paneId)
{
    return m_paneStrips.value(paneId);
}

WebviewTabsBarOptions WebviewShell::stripOptions(const QString &paneId, bool integrated,
                                                 bool controlsOnly, bool paneHeader, int paneCount)
{
    const CVTheme theme = platformTheme().value().value_or(CV::of(this));
    const WorkspacePanePtr pane = m_state->layoutFor(kViewId)->paneById(paneId);
    const WebviewTab *selected
        = pane && pane->selectedTabId() ? m_state->tab(*pane->selectedTabId()) : nullptr;
    const WebviewPageStatus status
        = selected ? m_state->tabStatus(*selected, theme) : idleStatus(true, theme);
    const WebviewShellOptions &shellOptions = m_state->options();

    WebviewTabsBarOptions options;
    if (!controlsOnly && pane) {
        for (const QString &tabId : pane->tabIds()) {
            if (const WebviewTab *tab = m_state->tab(tabId))
                options.tabs.append(m_state->tabInfo(*tab));
        }
    }
    options.selectedId = selected ? selected->id : QString();
    options.backgroundColour = *status.topColor;
    options.foregroundColour = foregroundOn(status);
    options.theme = theme;
    options.integrated = integrated;
    options.showControls = !paneHeader;
    options.offerSplits = true;
    options.offerMoveToNewWindow = false;
    options.offerMoveToOtherPane = paneCount >= 2;
    options.offerMerge = paneCount >= 2;
    options.canReopen = m_state->canReopenClosedTab();

    QPointer<WebviewShellState> state(m_state);
    options.onSelect = [state](const QString &tabId) {
        if (state)
            state->selectTab(tabId);
    };
    options.onClose = [state](const QString &tabId) {
        if (state)
            state->closeTab(tabId);
    };
    options.onNewTab = [state, paneId] {
        if (!state)
            return;
        state->focusPane(kViewId, paneId);
        state->newTab();
    };
    options.onRefresh = [state](const QString &tabId) {
        if (state)
            state->refreshTab(tabId);
    };
    if (const auto save = shellOptions.onSaveTab)
        options.onSaveTab = [save](const QString &) { save(); };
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

    QPointer<WebviewShell> self(this);
    options.onDragStarted = [self](const QString &tabId) {
        if (self)
            self->m_draggedTabId = tabId;
    };
    options.onDragUpdate = [self](const QString &tabId, const QPointF &global) {
        if (self)
            self->dragUpdated(tabId, global);
    };
    options.onDragEnd = [self](const QString &tabId, const QPointF &global, bool accepted) {
        if (self)
            self->dragEnded(tabId, global, accepted);
    };
    options.onDragCancelled = [self](const QString &) {
        if (!self)
            return;
        self->m_draggedTabId.reset();
        self->m_surface->clearPreview();
    };
    if (!controlsOnly) {
        options.onDrop = [state, paneId](const QString &tabId, int index) {
            if (!state)
                return;
            // Taking the tab out first shifts the places after it.
            const WorkspacePanePtr target = state->layoutFor(kViewId)->paneById(paneId);
            const qsizetype from = target ? target->tabIds().indexOf(tabId) : -1;
            if (from >= 0 && from < index)
                --index;
            state->dropTab(tabId, kViewId, paneId, std::nullopt, index);
        };
    }
    return options;
}

bool WebviewShell::stripShowsInsertion() const
{
    if (m_integratedStrip->previewIndex() || m_controlsStrip->previewIndex())
        return true;
    return std::any_of(m_paneStrips.cbegin(), m_paneStrips.cend(),
                       [](const auto &strip) { return strip && strip->previewIndex(); });
}

void WebviewShell::dragUpdated(const QString &tabId, const QPointF &global)
{
    if (m_draggedTabId != tabId)
        return;
    if (stripShowsInsertion())
        m_surface->clearPreview();
    else
        m_surface->previewAt(tabId, global);
}

void WebviewShell::dragEnded(const QString &tabId, const QPointF &global, bool accepted)
{
    m_draggedTabId.reset();
    if (accepted)
        m_surface->clearPreview();
    else
        m_surface->dropAt(tabId, global);
}

void WebviewShell::installShortcuts()
{
    const auto bind = [this](const QKeySequence &keys, std::function<void()> action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        m_shortcuts.append(shortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    QPointer<WebviewShellState> state(m_state);
    bind(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { runBack(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), [this] {
        if (!typingInTextField())
            runBack();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_T), [state] {
        if (state)
            state->newTab();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_W), [state] {
        if (state)
            state->closeActiveTab();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), [state] {
        if (state)
            state->selectNextTab();
    });
    // Shift turns Tab into Backtab on the way in.
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        bind(QKeySequence(Qt::CTRL | Qt::SHIFT | key), [state] {
            if (state)
                state->selectNextTab(true);
        });
    }
    bind(QKeySequence(Qt::CTRL | Qt::Key_D), [state] {
        if (state && state->options().onSaveTab)
            state->options().onSaveTab();
    });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [state] {
        if (state && state->options().onSaveTabSet)
            state->options().onSaveTabSet();
    });
}

void WebviewShell::runBack()
{
    // Not awaited: a native screen's back step may ask the user first.
    m_state->handleBack();
}

void WebviewShell::showMessage(const QString &text)
{
    if (auto *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar({.message = text});
}
