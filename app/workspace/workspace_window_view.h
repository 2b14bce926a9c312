#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/notifier.h"

#include <functional>

class MobileWorkspaceDrawer;
class QShortcut;
struct WebviewTab;
class QWebEnginePage;
class WebviewShellHeader;
class WebviewShellState;
class WebviewTabsBar;
class WorkspaceAiSidebarSurface;
class WorkspaceNativeSidebarSurface;
class WorkspacePaneSurface;
struct WebviewTabsBarOptions;

// One window's drawing of the workspace state: the header in the window's
// title band (back, tab strips, native actions), the window's panes holding
// its tabs' retained content, and the window's keyboard shortcuts. The main
// window and every additional window show one each, for their own view id;
// every action first makes this window the current one. Everything is
// refreshed from the state after each of its changes.
class WorkspaceWindowView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kDividerThickness = 6;

    // `keeper` takes the tabs' contents back when this view goes first;
    // the shortcuts work wherever the focus is within `shortcutScope` (this
    // view by default).
    WorkspaceWindowView(WebviewShellState *state, qint64 viewId, QWidget *keeper,
                        QWidget *parent = nullptr, QWidget *shortcutScope = nullptr);
    ~WorkspaceWindowView() override;

    qint64 viewId() const { return m_viewId; }
    WebviewShellState *state() const { return m_state; }
    WebviewShellHeader *header() const { return m_header; }
    WorkspacePaneSurface *paneSurface() const { return m_surface; }
    // The native sidebar's surface around the panes, and its menu once built.
    WorkspaceNativeSidebarSurface *sidebarSurface() const { return m_sidebarSurface; }
    MobileWorkspaceDrawer *sidebar() const;
    // The AI sidebar's surface around the window's content.
    WorkspaceAiSidebarSurface *aiSidebarSurface() const { return m_aiSurface; }
    // The strip of a pane's header; null for a pane without one.
    WebviewTabsBar *paneTabsBar(const QString &paneId) const;
    WebviewTabsBar *integratedStrip() const { return m_integratedStrip; }

    // While the host's File menu takes the workspace keys (and sends them
    // back as commands), the view's own shortcuts step aside: two owners of
    // one key would leave it to neither.
    void setHostShortcuts(bool hostHandles);
    // The shown web tab's page; null while there is none.
    QWebEnginePage *page() const;
    void scheduleRefresh();
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshSidebar(const WebviewTab *shown, CVTheme theme);
    // Refreshes the header whenever the account's inbox count moves.
    void followUnreadCount(ValueNotifier<int> *count);
    void refreshAiSidebar(const WebviewTab *shown, CVTheme theme);
    void refreshStrips(int paneCount);
    WebviewTabsBarOptions stripOptions(const QString &paneId, bool integrated, bool controlsOnly,
                                       bool paneHeader, int paneCount);
    void installShortcuts(QWidget *scope);
    void updateShortcuts();
    void runBack();
    void focusThisWindow();
    void dragEnded(const QString &tabId, const QPointF &global, bool accepted);

    QPointer<WebviewShellState> m_state;
    QPointer<ValueNotifier<int>> m_unreadCount;
    qint64 m_viewId;
    WebviewShellHeader *m_header = nullptr;
    WorkspacePaneSurface *m_surface = nullptr;
    WorkspaceNativeSidebarSurface *m_sidebarSurface = nullptr;
    QPointer<MobileWorkspaceDrawer> m_sidebar;
    WorkspaceAiSidebarSurface *m_aiSurface = nullptr;
    // The header's strip: the focused pane's tabs, or only its controls
    // while the window is split.
    WebviewTabsBar *m_integratedStrip = nullptr;
    WebviewTabsBar *m_controlsStrip = nullptr;
    // One strip per pane header, kept while the pane exists so that it
    // keeps its scroll and drag state across refreshes.
    QHash<QString, QPointer<WebviewTabsBar>> m_paneStrips;
    QList<QShortcut *> m_shortcuts;
    bool m_hostShortcuts = false;
    bool m_refreshScheduled = false;
};
