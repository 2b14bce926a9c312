#pragma once

#include "app/desktop/workspace_tab_action.h"
#include "app/webview/webview_page.h"
#include "app/webview/webview_shell_options.h"
#include "app/webview/webview_tab.h"
#include "app/webview/webview_tab_info.h"
#include "app/widgets/cv_theme.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class WorkspaceLayoutController;

// What the header's back control shows for a tab.
struct WorkspaceBackPresentation
{
    QString label = QStringLiteral("Back");
    bool enabled = false;
    bool goesHome = false;
    bool withinTab = false;
};

// The web workspace's one state: every tab of every window, the selection,
// the current window, the recently closed tabs and each window's pane
// layout. Every mutation goes through setState(), which reconciles the
// layouts with the tab list, records the selection history and emits
// revisionChanged() for the views to rebuild on.
class WebviewShellState : public QObject
{
    Q_OBJECT
public:
    explicit WebviewShellState(WebviewShellOptions options, QObject *parent = nullptr);
    ~WebviewShellState() override;

    const WebviewShellOptions &options() const { return m_options; }
    // The boot screen rebuilt the workspace with new options.
    void setOptions(WebviewShellOptions options);

    // --- Tabs ---------------------------------------------------------------
    void openTab(const QUrl &url, bool offerNative = true);
    // Runs `action` as an open from the native home: a fresh back trail.
    void openFromHome(const std::function<void()> &action);
    void newTab();
    void closeActiveTab();
    void selectNextTab(bool reverse = false);
    QCoro::Task<> reopenClosedTab();
    bool canReopenClosedTab() const;
    bool hasOpenTabs() const;
    int openTabCount() const;
    QList<WebviewTabInfo> searchableTabs() const;

    std::shared_ptr<WebviewTab> _makeTab(WebviewTabOptions options);
    // The open tab with `id`, or null.
    WebviewTab *_tab(const QString &id) const;
    // Any listed record with `id`, open or retained-closed, or null.
    WebviewTab *_record(const QString &id) const;
    QList<WebviewTab *> _visibleTabs() const;
    // Every listed record, open or retained-closed, in list order.
    QList<WebviewTab *> _records() const;
    WebviewTab *_selected() const;
    void _addExpressDestination(std::shared_ptr<WebviewTab> tab);
    void _selectTab(const QString &id);
    void _closeTab(const QString &id);
    void _closeTabNow(const QString &id);
    void _tabAction(const QString &id, WorkspaceTabAction action);
    WebviewPageStatus _tabStatus(const WebviewTab &tab, CVTheme theme) const;
    bool _canRefreshTab(const WebviewTab &tab) const;
    void _refreshTab(const QString &id);
    void _focusPane(qint64 viewId, const QString &paneId);
    WebviewTabInfo _tabInfo(const WebviewTab &tab) const;

    // The one state change: every mutation runs inside it.
    void setState(const std::function<void()> &change);
    int revision() const { return m_revision; }

    // --- Windows and panes --------------------------------------------------
    // The window's layout, made on first use with no tabs.
    WorkspaceLayoutController *layoutFor(qint64 viewId);
    qint64 currentViewId() const { return m_currentViewId; }
    // The open tab that is the selected tab of the window's focused pane.
    WebviewTab *shownTab(qint64 viewId) const;

    // --- Tab content and popups ---------------------------------------------
    // The options a tab's page receives.
    WebviewShellOptions _optionsFor(const WebviewTab &tab) const;
    // The page options of a web tab, callbacks wired back to this state.
    WebviewPageOptions _pageOptionsFor(const WebviewTab &tab, bool shown);
    void _onPageChanged(const QString &tabId, const WebviewPageStatus &status);
    bool _openPopup(const QString &openerId, const WebviewPopupRequest &request);
    QCoro::Task<> _discardPopup(int windowId);

    // --- Native tabs --------------------------------------------------------
    void openNativeMapTab(const std::optional<NativeMapTabRequest> &request = std::nullopt);
    bool openNativeHistoryTab(const NativeHistoryTabRequest &request);
    bool openNativePrestartTab(const NativePrestartTabRequest &request);
    bool openNativeMaintenanceTab(const std::optional<NativeMaintenanceTabRequest> &request = {});
    bool openNativeAssetControlTab(const std::optional<NativeAssetControlTabRequest> &request = {});
    void openDeepLink(const QUrl &url, bool offerNative = true);
    QCoro::Task<> handleBack();
    WorkspaceBackPresentation _backPresentation(const WebviewTab *tab,
                                                bool inPageOnly = false) const;
    void _returnToPreviousContext(const QString &tabId);
    void _discardUnavailableNativeTabs();
    bool _openNativeMapFromWeb(const QString &tabId, const NativeMapTabRequest &request);
    bool _openNativeNotificationsFromWeb(const QString &tabId);

Q_SIGNALS:
    // After every state change; views rebuild on it.
    void revisionChanged();

private:
    WebviewShellOptions m_options;
    QList<std::shared_ptr<WebviewTab>> m_tabs;
    int m_tabCounter = 0;
    std::optional<QString> m_selectedTabId;
    qint64 m_currentViewId = 0;
    QStringList m_selectionHistory;
    bool m_openingFromHome = false;
    std::optional<QString> m_startupHomeTabId;
    QList<QJsonObject> m_recentlyClosed;
    int m_lastReportedTabCount = -1;
    QHash<qint64, WorkspaceLayoutController *> m_layouts;
    bool m_mutating = false;
    int m_revision = 0;
    QHash<QString, QString> m_endedSessions;
    QHash<QString, CVTheme> m_profileThemes;
    bool m_backBusy = false;
};
