#pragma once

#include "app/desktop/workspace_windows.h"
#include "app/profile/desktop_native_profile_button.h"
#include "app/webview/webview_page.h"
#include "app/webview/webview_shell_options.h"
#include "app/widgets/cv_theme.h"
#include "app/workspace/native_tab_kind.h"
#include "app/workspace/recovery/workspace_restore_result.h"
#include "app/workspace/recovery/workspace_session_store.h"
#include "app/workspace/saved_tabs_snapshot.h"
#include "app/workspace/webview_shell_ai_sidebar.h"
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

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MobileBottomNavigationPreference;
class MobileWorkspaceDrawer;
struct MobileMenuRequest;
class ProfilePreferencesLoader;
struct ProfilePreferenceRequest;
struct ProfilePreferenceRead;
class NativeMapTabToolbarController;
class MobileWorkspaceDrawerExpansion;
class NavigationCatalog;
class PlatformWebSessionService;
struct DuoToolbarAction;
struct MobileWorkspaceTabsInputs;
struct NavigationPage;
class WebviewTabsBar;
class WorkspacePaneSurface;
struct WorkspaceAiSidebarInputs;

// A drop recorded while a tab is dragged, carried out when the drag ends
// over the window it names.
struct WorkspacePendingDrop
{
    QString tabId;
    qint64 viewId = 0;
    QString paneId;
    std::optional<WorkspaceSplitEdge> edge;
    std::optional<int> index;
};
class QTimer;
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
    // `windows`: the windows service of the engine (the process's by default).
    explicit WebviewShellState(WebviewShellOptions options, QObject *parent = nullptr,
                               WorkspaceWindows *windows = nullptr);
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
    // opened any more gives a message instead. An equal open tab is reused
    // unless it is among `claimed`.
    RestoreOutcome _restoreWorkspaceTab(const WorkspaceTabSnapshot &snapshot,
                                        const QSet<QString> &claimed = {});

    // The one state change: every mutation runs inside it.
    void setState(const std::function<void()> &change);
    int revision() const { return m_revision; }

    // --- Windows and panes --------------------------------------------------
    // The main window's view id.
    static constexpr qint64 primaryViewId = 0;
    WorkspaceWindows &windows() const { return *m_windows; }
    // The window's layout, made on first use with no tabs.
    WorkspaceLayoutController *layoutFor(qint64 viewId);
    // Every window's layout, the main window first.
    const QMap<qint64, WorkspaceLayoutController *> &layouts() const { return m_layouts; }
    // Takes `layout` as the window's (replacing and disposing any other).
    void _setLayout(qint64 viewId, std::unique_ptr<WorkspaceLayoutController> layout);
    qint64 currentViewId() const { return m_currentViewId; }
    // The open tab that is the selected tab of the window's focused pane.
    WebviewTab *shownTab(qint64 viewId) const;
    WebviewTab *_windowSelection(qint64 viewId) const { return shownTab(viewId); }
    // Whether a layout lives in a window other than the main one.
    bool hasDetachedWindows() const;
    // Moves the tab alone into a new pane at `edge` of the target pane (its
    // own by default); splitting the only tab of its pane leaves a platform
    // home tab behind. True when a new pane was made.
    bool splitTab(const QString &id, WorkspaceSplitEdge edge,
                  const std::optional<QString> &targetPaneId = std::nullopt);
    // Joins all panes of the current window into one.
    void mergePanes();
    // Moves the tab to the end of another pane of its window, selected.
    void moveTabToPane(const QString &id, const QString &paneId);
    // A tab dropped on a pane of any window (at an edge: split off there).
    // During a drag with host support the drop is only recorded; into another
    // window the move starts and completes later. False when nothing was
    // taken.
    bool dropTab(const QString &tabId, qint64 viewId, const QString &paneId,
                 std::optional<WorkspaceSplitEdge> edge = std::nullopt,
                 std::optional<int> index = std::nullopt);
    // Moves an open tab into a pane of another window.
    QCoro::Task<> _transferTab(QString tabId, qint64 viewId, QString paneId,
                               std::optional<WorkspaceSplitEdge> edge, std::optional<int> index);
    // Moves the tab into a new window (at `screenPosition`, in the host's
    // screen coordinates); true when it lives there now.
    QCoro::Task<bool> detachTab(QString tabId, std::optional<QPointF> screenPosition = {});
    // Returns an additional window's tabs to the main window and closes it.
    QCoro::Task<> dockWindow(qint64 viewId);
    // Makes the window current, with its focused pane's tab selected.
    void focusWindow(qint64 viewId);
    // A press the host reported at a point of a window's content.
    void _pointerDown(qint64 viewId, const QPointF &position);
    bool isDocking(qint64 viewId) const { return m_dockingViews.contains(viewId); }
    bool isTransferring(const QString &tabId) const { return m_transferringTabs.contains(tabId); }
    // Registers the shell's workspace for an additional window with the
    // windows service, so that the window shows it.
    void _showWindowContent(qint64 viewId);
    // How the shell draws one additional window; without one (no shell), an
    // empty area.
    void setWindowContentBuilder(std::function<QWidget *(qint64 viewId)> builder);
    // The widgets that draw each window, registered by the shell: the pane
    // surface of a window and the tab strips of its panes.
    void _registerPaneSurface(qint64 viewId, WorkspacePaneSurface *surface);
    void _registerTabBar(qint64 viewId, const QString &paneId, WebviewTabsBar *bar);
    WorkspacePaneSurface *paneSurface(qint64 viewId) const;
    QList<WebviewTabsBar *> tabBars(qint64 viewId) const;

    // --- Tab dragging -------------------------------------------------------
    void _dragStarted(const QString &tabId);
    void _dragMoved(const QString &tabId, qint64 viewId, const QPointF &global);
    QCoro::Task<> _endDrag(QString tabId, qint64 sourceViewId, QPointF global, bool accepted);
    void _clearDrag();
    const std::optional<QString> &_draggedTabId() const { return m_draggedTabId; }
    const std::optional<WorkspacePendingDrop> &_pendingDrop() const { return m_pendingDrop; }

    // --- Tab content and popups ---------------------------------------------
    // The page options of a web tab, callbacks wired back to this state.
    WebviewPageOptions pageOptionsFor(const WebviewTab &tab, bool shown);

    // --- User sessions ------------------------------------------------------
    const QHash<QString, QString> &endedSessionMessages() const { return m_endedSessions; }
    // How the workspace asks before it opens another platform user
    // (webview_shell_user_sessions.cpp); without one, the answer is no.
    void setUserSessionAsk(CVAsk ask) { m_userSessionAsk = std::move(ask); }
    PlatformWebSessionService &_sessions();

    // Where a live-map tab's toolbar docks in its pane's tab strip; strips
    // rebuild when it changes.
    NativeMapTabToolbarController &nativeMapToolbar() const { return *m_mapToolbar; }

    // --- Compact layout (webview_shell_compact.cpp) -------------------------
    // The bottom-navigation switch: the shell's own, made on first use with
    // the stored choice read back.
    MobileBottomNavigationPreference &_bottomNavigationPref();
    void _setBottomNavigation(bool enabled);
    // What the tab switcher lists and offers, for a host `hostWidth` wide.
    MobileWorkspaceTabsInputs _mobileTabsInputs(qreal hostWidth);
    // The host toolbar's description of a window.
    struct DuoToolbarDescription
    {
        QString title;
        QString identity;
        bool dark = false;
        QList<DuoToolbarAction> actions;
    };
    DuoToolbarDescription _duoDescription(qint64 viewId) const;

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

    // --- Navigation catalogue ------------------------------------------------
    // One catalogue per web profile, read from a page of the profile (its
    // navigation catalogue script) or, for the signed-in user's own profile
    // when no page can be read, from the platform's apps page over HTTP.
    static const QString kNavigationCatalogError;
    // The signed-in user's catalogue, or none: the native home shows it.
    std::shared_ptr<const NavigationCatalog> primaryNavigationCatalog() const;
    std::shared_ptr<const NavigationCatalog> navigationCatalog(const QString &profileId) const;
    // kNavigationCatalogError after a failed read, beside any catalogue.
    std::optional<QString> navigationError(const QString &profileId) const;
    // A page read of the profile's catalogue is running.
    bool _hasNavigationReader(const QString &profileId) const;
    // A page read, or for the primary profile an HTTP read, is running.
    bool _navigationCatalogLoading(const WebSessionProfile &profile) const;
    // Makes sure a catalogue is on its way for the desktop sidebar; `force`
    // reads again whatever is there (the sidebar's "Try again").
    void _ensureDesktopSidebarCatalog(const WebSessionProfile &profile, bool force = false);
    // Forgets everything about the profile's catalogue; a sidebar on show
    // asks again.
    void _clearNavigationCatalog(const WebSessionProfile &profile);

    // --- Compact menu catalogue (webview_shell_menu_catalog.cpp) ------------
    // How long a profile's catalogue counts as fresh, how long the compact
    // menu waits for a load, and how long a page read may take. Tests
    // shorten them.
    struct NavigationTimings
    {
        std::chrono::milliseconds freshness = std::chrono::seconds(60);
        std::chrono::milliseconds menuTimeout = std::chrono::seconds(30);
        std::chrono::milliseconds pageRead = std::chrono::seconds(30);
    };
    void _setNavigationTimings(NavigationTimings timings) { m_navigationTimings = timings; }
    // The compact menu opens for the selected tab's profile (the signed-in
    // user's when nothing is selected): its request becomes the current one
    // and loads (a read without a catalogue, else a refresh when the
    // catalogue is no longer fresh). None while a menu is open, without
    // native features, or for an ended session.
    std::shared_ptr<MobileMenuRequest> _openMobileMenuRequest();
    // The menu closed: its request ends without error and is forgotten.
    void _closeMobileMenuRequest(const std::shared_ptr<MobileMenuRequest> &request);
    const std::shared_ptr<MobileMenuRequest> &_mobileMenu() const { return _mobileMenuRequest; }
    // Starts the request's load; `freshDocument` (the menu's retry, a due
    // refresh) abandons a running page read and reads a new probe document.
    void _startMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest> &request,
                                 bool freshDocument = false);
    // Starts a read for the request: from a readable tab of its profile,
    // else from a new probe tab.
    void _prepareMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest> &request);
    // Ends the current request if it is for the profile and still loading.
    void _finishMobileMenuCatalog(const QString &profileId,
                                  std::optional<QString> error = std::nullopt);
    // Reads again from a new probe document when the catalogue is no
    // longer fresh and the application is in front.
    void _refreshMobileMenuIfDue(const std::shared_ptr<MobileMenuRequest> &request);
    // The probe's page is ready for its chrome: it is read in its place.
    void _mobileMenuProbeReady(const QString &probeTabId);
    // The probe's page failed to load: the request ends with the error.
    void _mobileMenuProbeFailed(const QString &probeTabId);
    // A freshness timer of the profile runs.
    bool _navigationCatalogFresh(const QString &profileId) const
    {
        return _navigationRefreshTimers.contains(profileId);
    }
    void _scheduleNavigationRefresh(const QString &profileId);
    void _cancelNavigationRefreshTimers();
    // The application came to the front or left it.
    void _applicationStateChanged(Qt::ApplicationState state);

    // --- Desktop native sidebar ---------------------------------------------
    // Windows at least this wide show the sidebar docked, and open unless
    // the user closed it.
    static constexpr qreal kSidebarDockWidth = 760;
    // A platform page behind the sign-in: not a sign-in, exchange, kiosk or
    // account-deleted page.
    bool _isAuthenticatedPlatformWebUrl(const std::optional<QUrl> &url) const;
    bool _desktopNativeSidebarAvailable(const WebviewTab *tab) const;
    // The user's choice for the window, else open unless `viewportWidth` is
    // given and narrower than kSidebarDockWidth.
    bool _isDesktopNativeSidebarOpen(qint64 viewId, std::optional<qreal> viewportWidth) const;
    bool _desktopNativeSidebarVisibleIn(qint64 viewId, const WebviewTab *tab,
                                        std::optional<qreal> viewportWidth) const;
    void _setDesktopNativeSidebarOpen(qint64 viewId, bool open, qreal viewportWidth);
    void _toggleDesktopNativeSidebar(qint64 viewId, qreal viewportWidth);
    // A window drew its sidebar: it stays built from now on, and a catalogue
    // nobody asked for yet is asked for after the frame.
    void _desktopNativeSidebarShown(qint64 viewId, const WebviewTab *tab);
    // The sidebar of the window has been shown and stays built.
    bool _sidebarBuiltIn(qint64 viewId) const { return _sidebarWindows.contains(viewId); }
    // The window's current width, as its view last reported it.
    void _setWindowWidth(qint64 viewId, qreal width) { m_windowWidths.insert(viewId, width); }
    // The navigation menu of a window's sidebar, wired to this state; the
    // view refreshes it with _refreshDesktopNativeSidebar on every change.
    MobileWorkspaceDrawer *_buildDesktopNativeSidebar(QWidget *parent, qint64 viewId);
    void _refreshDesktopNativeSidebar(MobileWorkspaceDrawer *drawer, qint64 viewId,
                                      CVTheme windowTheme);
    void _openDesktopSidebarPage(const NavigationPage &page, bool narrow,
                                 const WebSessionProfile &profile, qint64 viewId);
    void _openDesktopSidebarWebUrl(const QUrl &url, bool narrow, const WebSessionProfile &profile,
                                   const QString &title, qint64 viewId);
    void _openDesktopSidebarDashboard(bool narrow, const WebSessionProfile &profile, qint64 viewId);
    // The profile's all-apps page, from the sidebar's Apps and from the
    // header's navigation button where the page has no menu of its own.
    void _openDesktopSidebarApps(qint64 viewId);
    void _openDesktopSidebarHome(bool narrow, qint64 viewId);
    // Every page of the catalogue a menu may open, in the order a page
    // picked from a menu is looked up.
    static QList<NavigationPage> _catalogPages(const NavigationCatalog &catalog);
    // The platform page a tab shows or stands in for, to mark in a menu.
    std::optional<QUrl> _mobileMenuCurrentUrl(const WebviewTab *tab) const;

    // --- AI sidebar (webview_shell_ai_sidebar.cpp) ---------------------------
    const WebviewShellAiSidebarState &aiSidebar() const { return _ai; }
    AiSidebarWebView *aiSidebarPanel() const { return _ai.panel; }
    bool _canUseNativeAi() const;
    // Open, held by the window, AI offered, and no tab or a tab of the
    // signed-in user's own profile selected there.
    bool _aiSidebarVisibleIn(qint64 viewId, const WebviewTab *tab) const;
    void _toggleNativeAiSidebar(qint64 viewId);
    void _hideAiSidebar();
    void setAiSidebarMode(AiSidebarMode mode);
    void _setAiSidebarWidth(qreal width);
    void _commitAiSidebarWidth(qreal width);
    void _resetAiSidebarWidth();
    void _onAiSidebarDockedChanged(bool docked);
    void _onAiSidebarSavedWidthReported(qreal width);
    void _onAiSidebarReviewExpandedChanged(bool expanded);
    void _onAiSidebarAvailabilityChanged(bool available);
    void _openAiSidebarLink(const QUrl &url);
    // What a window's AI surface shows, and the panel when the window holds
    // it (built on first use).
    WorkspaceAiSidebarInputs _aiSidebarInputs(qint64 viewId, const WebviewTab *tab,
                                              CVTheme theme) const;
    AiSidebarWebView *_aiSidebarPanelFor(qint64 viewId, const WebviewTab *tab, CVTheme theme);
    void _restoreAiSidebarPreferences();
    void _saveAiSidebarPreferences();
    AiSidebarPreferencesStore &_aiSidebarPreferenceStore();
    // The shell's options changed or the workspace went inactive.
    void _aiSidebarOptionsChanged(const WebviewShellOptions &previous);
    void _deactivateAiSidebar();
    // The panel reached the account-deleted page: the platform's account
    // check decides between the account-deleted and the expired path.
    void _onAiSidebarAccountDeleted();

    // --- Workspace recovery -------------------------------------------------
    // Binds the account's recovery file and rebuilds its windows, panes and
    // tabs from it; saving starts once it is done. Nothing happens for the
    // account already bound. A file that cannot be read is set aside as
    // ".corrupt" and saving starts afresh; one that cannot be reached stays
    // untouched and nothing is saved for this binding.
    QCoro::Task<WorkspaceRestoreResult> restoreWorkspace(AccountScope account);
    // Binds the account without a restore: the next save replaces its file,
    // whose last version is kept as ".previous". For the bound account while
    // its restore runs, the restore is cancelled instead.
    void activateWorkspaceRecovery(const AccountScope &account);
    // The running restore stops at its next step; what it opened stays and
    // saving starts.
    void cancelWorkspaceRestoration();
    // Unbinds the account: no more saves, closed tabs forgotten. The tabs
    // stay open but are never written to another account's file.
    void deactivateWorkspace();
    // Saves the workspace now. Failures are shown once per binding, or
    // passed on with `failOnError`.
    QCoro::Task<> flushWorkspace(bool failOnError = false);
    bool workspaceRecoveryActive() const { return m_workspaceRecoveryActive; }
    // Where recovery files go: the application-support directory unless set.
    void setWorkspaceSupportDirectory(SupportDirectoryProvider directory);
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

    // --- Account, profile and feedback (webview_shell_profile.cpp) ----------
    // The name on a native tab's account button: the configured account
    // name, else the last one a page of the signed-in user reported, else
    // one a visible tab of that user shows, else "Account".
    QString _desktopNativeAccountName() const;
    // The account button of a window whose shown tab is a native tab of a
    // live session, wired to this state; none otherwise. Dialogs open over
    // `hostContext`'s navigator.
    std::optional<DesktopNativeProfileButtonInputs>
    _desktopNativeProfileInputs(qint64 viewId, CVTheme theme, const QColor &foreground,
                                QWidget *hostContext);
    // Reads the "theme" or "client" choices from a page of the tab's
    // profile (an open web tab, else a hidden page) and shows the picker;
    // completes when the dialog has closed.
    QCoro::Task<> _showMobileProfilePreference(QString tabId, QString kind,
                                               QPointer<QWidget> hostContext);
    void _openMobileProfile(const QString &tabId);
    void _openMobileProfilePage(const QString &tabId, const QUrl &address);
    // Opens an account page where the tab lives: in the web tab itself, or
    // beside a native tab of the signed-in user.
    void _openScopedWebPage(const QString &tabId, const QUrl &address);
    void _logoutMobileProfile(const QString &tabId);
    void _openDesktopFeedback(const QString &tabId);
    // A visible web tab of the tab's profile whose page offers feedback,
    // preferring the tab's own window.
    WebviewTab *_desktopFeedbackSource(const WebviewTab &tab) const;
    // What the signed-in user's pages reported about the account.
    const QString &primaryClientLabel() const { return _primaryClientLabel; }
    std::optional<bool> primaryHasClients() const { return _primaryHasClients; }

Q_SIGNALS:
    // After every state change; views rebuild on it.
    void revisionChanged();
    // A short notice the shell shows in the current window.
    void workspaceMessage(const QString &text);
    // A notice shown for `milliseconds`.
    void workspaceMessageFor(const QString &text, int milliseconds);

private:
    // The platform's home page, with or without the dashboard scope the
    // native entry adds. A page passes through it on its way to a restored
    // address.
    static bool _isPlatformHome(const QUrl &url, const QUrl &origin);
    QUrl _platformRoot() const;
    // The options a tab's page receives.
    WebviewShellOptions _optionsFor(const WebviewTab &tab) const;
    // The boot screen now names another signed-in account: its label, or
    // else its name, went from one account's to another's.
    static bool _accountReplaced(const WebviewShellOptions &before,
                                 const WebviewShellOptions &after);
    void _onPageChanged(const QString &tabId, const WebviewPageStatus &status);
    void _onDesktopChromeChanged(const QString &tabId, const DesktopWebChromeState &state);

    // Account and profile (webview_shell_profile.cpp).
    void _notePrimaryProfileChrome(const WebviewTab &tab, const DesktopWebChromeState &state);
    void _clearPrimaryAccountRecord();
    // The tab is open, selected and of a live session.
    bool _profileActionCurrent(const QString &tabId) const;
    // After the current frame, `action` with the tab while it stays current.
    void _afterFrameForTab(const QString &tabId, std::function<void(WebviewTab &tab)> action);
    static QCoro::Task<> _performFeedbackIn(QPointer<WebviewShellState> self, QString tabId);
    static QCoro::Task<> _loadProfilePreference(QPointer<WebviewShellState> self,
                                                std::shared_ptr<ProfilePreferenceRequest> request,
                                                QPointer<ProfilePreferencesLoader> dialog,
                                                std::function<void()> showPage);
    static QCoro::Task<bool>
    _applyProfilePreference(QPointer<WebviewShellState> self,
                            std::shared_ptr<ProfilePreferenceRequest> request,
                            std::shared_ptr<ProfilePreferenceRead> read, QString value);
    bool _profileRequestCurrent(const ProfilePreferenceRequest &request) const;
    WebviewPageOptions _profilePreferencePageOptions(const ProfilePreferenceRequest &request) const;

    // Navigation catalogue (webview_shell_navigation.cpp).
    struct NavigationReader
    {
        QString tabId;
        int generation = 0;

        bool operator==(const NavigationReader &) const = default;
    };
    static QCoro::Task<> _loadNavigationCatalog(QPointer<WebviewShellState> self, QString tabId);
    static QCoro::Task<> _loadDesktopSidebarCatalogViaHttp(QPointer<WebviewShellState> self,
                                                           int generation);
    // The listed open tab with `id`, or the open compact menu's probe.
    WebviewTab *_navigationSourceTab(const QString &id) const;
    void _cancelNavigationRefresh(const QString &profileId);
    // Ends the open menu's request at once, whatever it is doing.
    void _endMobileMenuRequest(std::optional<QString> error);
    bool _isNavigationSource(const WebviewTab &tab) const;
    bool _canReadNavigationCatalog(const WebviewTab &tab) const;
    // A page of the tab's profile became ready: it reads the profile's
    // catalogue when a sidebar wants one.
    void _onNavigationSourceReady(const QString &tabId, int generation);
    bool _sidebarWantsCatalog(const WebSessionProfile &profile) const;
    void _adoptBootCatalog();
    void _clearPrimaryProfileCache();
    // The account changed or the workspace was unbound: every catalogue and
    // read goes.
    void _forgetNavigationCatalogs();
    QString _navigationCatalogScript() const;
    // The web profile a window's sidebar shows: its selected tab's, else
    // the signed-in user's.
    WebSessionProfile _sidebarProfile(qint64 viewId) const;
    // Which groups of a profile's menu are open, shared by its sidebars in
    // every window (and, for the signed-in user, with the home's).
    std::shared_ptr<MobileWorkspaceDrawerExpansion>
    _sidebarExpansion(const WebSessionProfile &profile);
    std::optional<CVTheme> _profileTheme(const WebSessionProfile &profile) const;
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
    // A link that opens the platform as another user: asks, then opens a
    // session of that user's own where the host can keep one.
    void _requestUserSession(const QUrl &url, const std::optional<QString> &label = std::nullopt);
    static QCoro::Task<> _openUserSession(QPointer<WebviewShellState> self, qint64 userId,
                                          std::optional<QString> label);
    // The profile's last tab went: after the frame, unless a tab of it is
    // back, the host may drop its session.
    void _releaseUserSessionSoon(const WebSessionProfile &profile);
    // Update checkpoint (webview_shell_updates.cpp).
    void _registerUpdateCheckpoint();
    void _unregisterUpdateCheckpoint();
    bool _canPrepareUpdate() const;
    static QCoro::Task<bool> _prepareUpdate(QPointer<WebviewShellState> self);
    // A page could not make its profile's session ready.
    void _sessionReadinessError(const WebSessionProfile &profile, const QString &message);
    void _returnToPreviousContext(const QString &tabId);
    // Closes the open tabs of `kinds`, forgets their closed ones and keeps a
    // tab to show.
    void _discardUnavailableNativeTabs(const QSet<QString> &kinds);
    bool _openNativeNotificationsFromWeb(const QString &tabId);
    void _syncWorkspace();
    void _installWindowHandlers();
    void _disposeWindows();
    static QCoro::Task<> _startWindows(QPointer<WebviewShellState> self);
    static QCoro::Task<> _dockFromHost(QPointer<WebviewShellState> self, qint64 viewId);
    static QCoro::Task<> _flushFromHost(QPointer<WebviewShellState> self, bool failOnError);
    QCoro::Task<> _prepareTabTransfer(QString tabId, qint64 targetViewId);
    // The host takes a window's platform views out ahead of a move; when
    // the move does not happen, those still shown there take them back.
    void _reclaimPlatformViews(qint64 viewId);
    bool _beginTransfer(const QString &tabId);
    void _finishTransfer(const QString &tabId);
    QCoro::Task<> _waitForTransfers(qint64 viewId);
    void _scheduleDock(qint64 viewId);
    void _disposeLayout(qint64 viewId);
    void _showWindowSoon(qint64 viewId);
    bool _previewTabBar(qint64 viewId, const QString &tabId, const QPointF &global);
    void _clearTabBarPreviews(qint64 viewId);
    bool _dropOnTabBar(qint64 viewId, const QString &tabId, const QPointF &global);
    QCoro::Task<> _previewOtherWindow();
    // A point of a window's content on the screen, and back.
    std::optional<QPointF> _toGlobal(qint64 viewId, const QPointF &local) const;
    std::optional<QPointF> _toLocal(qint64 viewId, const QPointF &global) const;
    void _recordSelection(const std::optional<QString> &previous);
    void _reportTabCount();
    void _listenWorkspaceLayout(qint64 viewId, WorkspaceLayoutController *layout);
    std::shared_ptr<WebviewTab> _makeHomeTab(const WebSessionProfile &profile);
    // An open tab of the signed-in user in the current window that shows
    // `url` or is on its way to it.
    const WebviewTab *_tabShowing(const QUrl &url) const;
    QCoro::Task<> _runCloseGuard(QString id, NativeCloseGuard guard);
    RestoreOutcome _restoreWebTab(const WorkspaceTabSnapshot &snapshot,
                                  const QSet<QString> &claimed);
    RestoreOutcome _restoreNativeTab(const WorkspaceTabSnapshot &snapshot,
                                     const QSet<QString> &claimed);
    void _setProfileTheme(const QString &tabId, CVTheme theme);
    std::optional<QString> _nativeIcon(const WebviewTab &tab) const;
    SavedTabsSnapshot _captureTabs(const QList<WebviewTab *> &tabs) const;

    // Workspace recovery (webview_shell_recovery.cpp).
    WorkspaceSessionStore &_workspaceStore();
    bool _workspaceCurrent(int generation) const;
    void _scheduleWorkspaceSave();
    void _startWorkspaceCheckpoint();
    void _onApplicationStateChanged(Qt::ApplicationState state);
    QString _workspaceWindowId(qint64 viewId) const;
    // The windows and tabs a save keeps.
    struct WorkspaceKeep
    {
        QSet<QString> windowIds;
        QSet<QString> tabIds;
    };
    // Every window and restorable tab, or only those in `keep`.
    WorkspaceSessionSnapshot _captureWorkspace(const QMap<qint64, QRectF> &geometry,
                                               const std::optional<WorkspaceKeep> &keep = {}) const;
    // What fits the file's limits: the current window first, then the most
    // recently used tabs and windows. None when everything fits.
    std::optional<WorkspaceKeep> _workspaceWithinLimits(const WorkspaceSessionSnapshot &all) const;
    QCoro::Task<QMap<qint64, QRectF>> _captureWorkspaceGeometry();
    QCoro::Task<WorkspaceRestoreResult> _restoreWorkspaceFile(AccountScope account, int generation);
    WorkspaceRestoreResult _restoreWorkspaceTabs(const QList<WorkspaceTabSnapshot> &snapshots,
                                                 QHash<QString, QString> &resolution);
    void _discardUnusedStartupHome(const QHash<QString, QString> &resolution);
    // Where each stored window's tabs went: the view of the window made for
    // them, or the main window's.
    QCoro::Task<QHash<QString, qint64>>
    _recreateWorkspaceWindows(WorkspaceSessionSnapshot snapshot, QHash<QString, QString> resolution,
                              int generation);
    void _placeRestoredWindow(const WorkspaceWindowSnapshot &window,
                              const QHash<QString, QString> &tabMap, qint64 target);
    // An additional window for a stored one, with its tabs prepared to move
    // in; none when it cannot be made (its tabs then join the main window)
    // or the restore of `generation` ended meanwhile. A window made in vain
    // is closed again.
    QCoro::Task<std::optional<qint64>> _recreateWorkspaceWindow(WorkspaceWindowSnapshot window,
                                                                QStringList liveTabIds,
                                                                int generation);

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

    // Windows: the service, what each window draws with, and the moves and
    // docks in progress.
    QPointer<WorkspaceWindows> m_windows;
    std::function<QWidget *(qint64)> m_windowContentBuilder;
    QHash<qint64, QPointer<WorkspacePaneSurface>> m_paneSurfaces;
    QHash<QPair<qint64, QString>, QPointer<WebviewTabsBar>> m_tabBars;
    QSet<qint64> m_dockingViews;
    QSet<qint64> m_detachSources;
    QSet<QString> m_transferringTabs;
    QHash<QString, std::shared_ptr<ChangeNotifier>> m_transferSignals;
    bool m_detaching = false;

    // The running tab drag.
    std::optional<QString> m_draggedTabId;
    std::optional<WorkspacePendingDrop> m_pendingDrop;
    struct PointerPreview
    {
        QPointF global;
        qint64 sourceViewId = 0;
        QString tabId;
    };
    std::optional<PointerPreview> m_pointerPreview;
    bool m_pointerPreviewRunning = false;
    // Workspace recovery.
    std::unique_ptr<WorkspaceSessionStore> m_workspaceStore;
    SupportDirectoryProvider m_workspaceDirectory;
    std::optional<AccountScope> m_workspaceAccount;
    QTimer *m_workspaceSaveTimer = nullptr;
    QTimer *m_workspaceCheckpointTimer = nullptr;
    int m_workspaceGeneration = 0;
    bool m_workspaceRestoring = false;
    bool m_workspaceRecoveryActive = false;
    bool m_workspaceSaveFailureShown = false;
    bool m_workspaceLimitShown = false;
    // The first save of a binding made without a restore keeps the file it
    // replaces.
    bool m_workspaceKeepPrevious = false;
    // Tabs that were open when the last account was unbound: never written
    // to the next account's file.
    QSet<QString> m_workspaceForeignTabs;
    // The saved-tabs restore running now, for the next one to wait on.
    std::shared_ptr<Latch<void>> m_savedTabsRestore;

    // Navigation catalogues, by profile id.
    QHash<QString, std::shared_ptr<const NavigationCatalog>> _navigationCatalogs;
    QHash<QString, std::shared_ptr<MobileWorkspaceDrawerExpansion>> _sidebarExpansions;
    QHash<QString, NavigationReader> _navigationReaders;
    QHash<QString, QString> _navigationErrors;
    // Profiles the desktop sidebar has asked for: a failed or empty read is
    // not asked for again on every change.
    QSet<QString> _sidebarCatalogRequests;
    bool _primaryCatalogLoading = false;
    int _primaryCatalogGeneration = 0;
    // Profiles whose catalogue is fresh: each one's one-shot timer.
    QHash<QString, QTimer *> _navigationRefreshTimers;
    NavigationTimings m_navigationTimings;
    std::shared_ptr<MobileMenuRequest> _mobileMenuRequest;
    // The last lifecycle state the application reported, if any.
    std::optional<Qt::ApplicationState> m_reportedApplicationState;
    // The desktop sidebar: each window's explicit open state, the windows
    // whose sidebar has been shown (it stays built there) and their widths.
    QHash<qint64, bool> _desktopSidebarOpen;
    QSet<qint64> _sidebarWindows;
    QHash<qint64, qreal> m_windowWidths;
    // The AI sidebar.
    WebviewShellAiSidebarState _ai;

    // What the signed-in user's pages reported about the account; unset
    // until one reported it.
    QString _primaryUserName;
    std::optional<bool> _primaryHasClients;
    QString _primaryClientLabel;
    std::optional<bool> _primaryUsersPermissions;
    std::optional<bool> _primarySystemSettings;
    std::optional<bool> _primaryFeedback;
    // A tab opened only so that feedback can be sent from it.
    std::optional<QString> _feedbackTabId;

    // User sessions: the service, what asks the user, and the users whose
    // request is running.
    PlatformWebSessionService *m_sessions = nullptr;
    CVAsk m_userSessionAsk;
    QSet<qint64> m_pendingUserSessions;
    NativeMapTabToolbarController *m_mapToolbar = nullptr;
    // The compact layout's bottom-navigation switch, made on first use.
    MobileBottomNavigationPreference *m_bottomNavigation = nullptr;
};
