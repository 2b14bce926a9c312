#pragma once

#include "app/webview/webview_page.h"
#include "app/webview/webview_shell_options.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_kind.h"
#include "app/workspace/saved_tabs_snapshot.h"
#include "app/workspace/webview_tab.h"
#include "app/workspace/webview_tab_info.h"
#include "app/workspace/workspace_layout_controller.h"
#include "app/workspace/workspace_tab_action.h"
#include "app/workspace/workspace_tab_snapshot.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

template<typename T> class Latch;

// What the header's back control shows for a tab.
struct WorkspaceBackPresentation
{
    QString label = QStringLiteral("Back");
    bool enabled = false;
    bool goesHome = false;
    bool withinTab = false;

    bool operator==(const WorkspaceBackPresentation &) const = default;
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
    WebviewTab *tab(const QString &id) const;
    // Any listed record with `id`, open or retained-closed, or null.
    WebviewTab *record(const QString &id) const;
    QList<WebviewTab *> visibleTabs() const;
    // Every listed record, open or retained-closed, in list order.
    QList<WebviewTab *> records() const;
    WebviewTab *selectedTab() const;
    void _addExpressDestination(std::shared_ptr<WebviewTab> tab);
    void selectTab(const QString &id);
    void closeTab(const QString &id);
    void tabAction(const QString &id, WorkspaceTabAction action);
    WebviewPageStatus tabStatus(const WebviewTab &tab, CVTheme theme) const;
    void refreshTab(const QString &id);
    void focusPane(qint64 viewId, const QString &paneId);
    // The summary of a tab for its pane's strip.
    WebviewTabInfo tabInfo(const WebviewTab &tab) const;
    // After the current frame, while the state lives (and the tab, when one
    // is named, is still listed): an empty state change, so views rebuild.
    void rebuildAfterFrame(const std::optional<QString> &tabId = std::nullopt);
    const QStringList &selectionHistoryIds() const { return m_selectionHistory; }
    const QList<WorkspaceTabSnapshot> &_recentlyClosedTabs() const { return m_recentlyClosed; }

    // --- Reopening ----------------------------------------------------------
    // The snapshot a closed tab is reopened from; none when it cannot be
    // brought back (closed, ended session, unsafe or no address, feature
    // gone).
    std::optional<WorkspaceTabSnapshot> _captureWorkspaceTab(const WebviewTab &tab) const;
    struct RestoreOutcome
    {
        // The tab that now shows the snapshot: new, or an equal one reused.
        std::optional<QString> tabId;
        QStringList messages;
    };
    // Opens one snapshot as a tab (selected); a snapshot that cannot be
    // opened any more gives a message instead.
    RestoreOutcome _restoreWorkspaceTab(const WorkspaceTabSnapshot &snapshot);

    // The one state change: every mutation runs inside it.
    void setState(const std::function<void()> &change);
    int revision() const { return m_revision; }

    // --- Windows and panes --------------------------------------------------
    // The main window's view id; additional windows are not offered here.
    static constexpr qint64 primaryViewId = 0;
    // The window's layout, made on first use with no tabs.
    WorkspaceLayoutController *layoutFor(qint64 viewId);
    qint64 currentViewId() const { return m_currentViewId; }
    // The open tab that is the selected tab of the window's focused pane.
    WebviewTab *shownTab(qint64 viewId) const;
    // Moves the tab alone into a new pane at `edge` of the target pane (its
    // own by default); splitting the only tab of its pane leaves a platform
    // home tab behind. True when a new pane was made.
    bool splitTab(const QString &id, WorkspaceSplitEdge edge,
                  const std::optional<QString> &targetPaneId = std::nullopt);
    // Joins all panes of the current window into one.
    void mergePanes();
    // Moves the tab to the end of another pane of its window, selected.
    void moveTabToPane(const QString &id, const QString &paneId);
    // A tab dropped on a pane (at an edge: split off there). Only drops
    // within the tab's own window are taken; false when nothing happened.
    bool dropTab(const QString &tabId, qint64 viewId, const QString &paneId,
                 std::optional<WorkspaceSplitEdge> edge = std::nullopt,
                 std::optional<int> index = std::nullopt);

    // --- Tab content and popups ---------------------------------------------
    // The page options of a web tab, callbacks wired back to this state.
    WebviewPageOptions pageOptionsFor(const WebviewTab &tab, bool shown);

    // --- User sessions ------------------------------------------------------
    const QHash<QString, QString> &endedSessionMessages() const { return m_endedSessions; }

    // --- Native tabs --------------------------------------------------------
    // The registered kind `name`, or null.
    const NativeTabKind *nativeTabKind(const QString &name) const;
    // Whether the kind is registered and has its screen.
    bool nativeTabAvailable(const QString &name) const;
    // Selects the open tab the request's kind reuses for it, or opens a new
    // tab titled with the request's title. False, and nothing opened, while
    // the kind is unavailable; the kind's format errors pass to the caller.
    // Features wrap this in their own open functions.
    bool openNativeTab(const NativeTabRequest &request);
    // A native tab's screen changed what it shows: the kind's update rule
    // decides what the tab keeps. Ignored for another kind's request.
    void updateNativeTabRequest(const QString &tabId, const NativeTabRequest &request);
    // A native tab's screen names what it shows: control characters become
    // spaces, the text is trimmed and cut to 180 code points; a title with
    // nothing left is ignored.
    void updateNativeTabTitle(const QString &tabId, const QString &title);
    void openDeepLink(const QUrl &url, bool offerNative = true);
    QCoro::Task<> handleBack();
    WorkspaceBackPresentation backPresentation(const WebviewTab *tab,
                                               bool inPageOnly = false) const;
    // A page of the signed-in user asked a kind that takes over its links
    // to show `request`: it opens beside the page. False when the tab is not
    // such a page, its session ended or the kind takes over no links.
    bool openNativeTabFromPage(const QString &tabId, const NativeTabRequest &request);

    // --- Saved tabs ---------------------------------------------------------
    // The open tabs of all windows that can be saved, in workspace order:
    // web tabs with a restorable address the saved-tab rule allows, of a
    // session that has not ended. Each capture makes new entry ids.
    SavedTabsSnapshot captureTabs() const;
    // One web tab; empty for a native or unknown tab.
    SavedTabsSnapshot captureTab(const QString &tabId) const;
    SavedTabsSnapshot captureSelectedTab() const;
    // A web tab is selected and its session has not ended.
    bool canSaveCurrentTab() const;
    struct SavedTabsRestoreOptions
    {
        // Every entry its own tab; an open tab serves at most one entry.
        bool preserveDuplicates = false;
        // Filled with the tab each entry became.
        QHash<QString, QString> *resolution = nullptr;
        std::optional<QString> selectedTabId;
        // Asked before each entry; false stops where it is, selecting nothing.
        std::function<bool()> stillCurrent;
    };
    // Opens the entries as tabs (a page already open for the same user is
    // reused), then selects the tab of `selectedTabId`, else the first.
    // Restores run one after another, each whatever became of the one before.
    QCoro::Task<SavedTabsRestoreResult> restoreSavedTabs(QList<SavedTabEntry> tabs,
                                                         std::optional<QString> selectedTabId);
    SavedTabsRestoreResult _restoreSavedTabs(const QList<SavedTabEntry> &tabs,
                                             SavedTabsRestoreOptions options);

Q_SIGNALS:
    // After every state change; views rebuild on it.
    void revisionChanged();
    // A short notice the shell shows in the current window.
    void workspaceMessage(const QString &text);

private:
    // The options a tab's page receives.
    WebviewShellOptions _optionsFor(const WebviewTab &tab) const;
    void _onPageChanged(const QString &tabId, const WebviewPageStatus &status);
    bool _openPopup(const QString &openerId, const WebviewPopupRequest &request);
    // An isolated profile's session ended: its tabs show `message` over
    // their pages. The primary profile's session is never ended here.
    void _endUserSession(const WebSessionProfile &profile, const QString &message);
    void _closeTabNow(const QString &id);
    bool _canRefreshTab(const WebviewTab &tab) const;
    // Drops closed records that no popup names as its opener any more, and
    // forgets isolated profiles no record uses; their content goes with them.
    void _collectClosedPages();
    // A short notice for the current window (the shell shows it).
    void _workspaceMessage(const QString &text);
    QCoro::Task<> _discardPopup(int windowId);
    // A link that opens the platform as another user. This build cannot keep
    // a separate web session per user, so it only says so.
    void _requestUserSession(const QUrl &url);
    // A page could not make its profile's session ready.
    void _sessionReadinessError(const WebSessionProfile &profile, const QString &message);
    void _returnToPreviousContext(const QString &tabId);
    // Closes the open tabs of `kinds`, forgets their closed ones and keeps a
    // tab to show.
    void _discardUnavailableNativeTabs(const QSet<QString> &kinds);
    bool _openNativeNotificationsFromWeb(const QString &tabId);
    void _syncWorkspace();
    void _recordSelection(const std::optional<QString> &previous);
    void _reportTabCount();
    void _listenWorkspaceLayout(qint64 viewId, WorkspaceLayoutController *layout);
    std::shared_ptr<WebviewTab> _makeHomeTab(const WebSessionProfile &profile);
    // An open tab of the signed-in user in the current window that shows
    // `url` or is on its way to it.
    const WebviewTab *_tabShowing(const QUrl &url) const;
    QCoro::Task<> _runCloseGuard(QString id, NativeCloseGuard guard);
    RestoreOutcome _restoreWebTab(const WorkspaceTabSnapshot &snapshot);
    RestoreOutcome _restoreNativeTab(const WorkspaceTabSnapshot &snapshot);
    void _setProfileTheme(const QString &tabId, CVTheme theme);
    std::optional<QString> _nativeIcon(const WebviewTab &tab) const;
    SavedTabsSnapshot _captureTabs(const QList<WebviewTab *> &tabs) const;

    WebviewShellOptions m_options;
    QList<std::shared_ptr<WebviewTab>> m_tabs;
    int m_tabCounter = 0;
    std::optional<QString> m_selectedTabId;
    qint64 m_currentViewId = 0;
    QStringList m_selectionHistory;
    bool m_openingFromHome = false;
    std::optional<QString> m_startupHomeTabId;
    QList<WorkspaceTabSnapshot> m_recentlyClosed;
    int m_lastReportedTabCount = -1;
    // Children of the state; the main window first.
    QMap<qint64, WorkspaceLayoutController *> m_layouts;
    bool m_mutating = false;
    int m_revision = 0;
    QHash<QString, QString> m_endedSessions;
    QHash<QString, CVTheme> m_profileThemes;
    bool m_backBusy = false;
    // The saved-tabs restore running now, for the next one to wait on.
    std::shared_ptr<Latch<void>> m_savedTabsRestore;
};
