#pragma once

#include "app/webview/webview_shell_options.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QShortcut;
class QWebEnginePage;
class WebviewShellHeader;
class WebviewShellState;
class WebviewTabsBar;
class WorkspacePaneSurface;
struct WebviewTabsBarOptions;

// The web workspace of the main window (view 0): owns the one workspace
// state and draws it, with the header in the window's title band (back, tab
// strips, native actions), the panes below it holding every tab's retained
// content, and the workspace's keyboard shortcuts. Everything on screen is
// refreshed from the state after each of its changes.
class WebviewShell : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kViewId = 0;
    static constexpr double kDividerThickness = 6;

    explicit WebviewShell(WebviewShellOptions options, QWidget *parent = nullptr);
    ~WebviewShell() override;

    WebviewShellState *state() const { return m_state; }
    WebviewShellHeader *header() const { return m_header; }
    WorkspacePaneSurface *paneSurface() const { return m_surface; }
    // The strip of a pane's header; null for a pane without one.
    WebviewTabsBar *paneTabsBar(const QString &paneId) const;

    // The boot screen rebuilt the workspace with new options.
    void setOptions(WebviewShellOptions options);
    void openTab(const QUrl &url, bool offerNative = true);
    void openDeepLink(const QUrl &url, bool offerNative = true);
    // Runs `action` as an open from the native home: a fresh back trail.
    void openFromHome(const std::function<void()> &action);
    QCoro::Task<> handleBack();
    bool hasOpenTabs() const;
    // Whether a workspace layout lives in a window other than the main one.
    bool hasDetachedWindows() const { return false; }
    // In front of the native home (native take-overs on, keyboard focus
    // allowed) or behind it.
    void setActive(bool active);

    // While the host's File menu takes the workspace keys (and sends them
    // back as commands), the shell's own shortcuts step aside: two owners of
    // one key would leave it to neither.
    void setHostShortcuts(bool hostHandles);

    // The shown web tab's page; null while there is none (a native tab, or a
    // page still setting itself up).
    QWebEnginePage *page() const;

private:
    void scheduleRefresh();
    void refresh();
    void refreshStrips(int paneCount);
    WebviewTabsBarOptions stripOptions(const QString &paneId, bool integrated, bool controlsOnly,
                                       bool paneHeader, int paneCount);
    QWidget *paneHeader(const QString &paneId);
    void installShortcuts();
    void runBack();
    void showMessage(const QString &text);
    bool stripShowsInsertion() const;
    void dragUpdated(const QString &tabId, const QPointF &global);
    void dragEnded(const QString &tabId, const QPointF &global, bool accepted);

    WebviewShellState *m_state = nullptr;
    WebviewShellHeader *m_header = nullptr;
    WorkspacePaneSurface *m_surface = nullptr;
    // The header's strip: the focused pane's tabs, or only its controls
    // while the window is split.
    WebviewTabsBar *m_integratedStrip = nullptr;
    WebviewTabsBar *m_controlsStrip = nullptr;
    // One strip per pane header, kept while the pane exists so that it
    // keeps its scroll and drag state across refreshes.
    QHash<QString, QPointer<WebviewTabsBar>> m_paneStrips;
    void updateShortcuts();

    std::optional<QString> m_draggedTabId;
    QList<QShortcut *> m_shortcuts;
    bool m_hostShortcuts = false;
    bool m_refreshScheduled = false;
};
