// Keeping the workspace recovery file of the bound account up to date, and
// rebuilding windows, panes and tabs from it after a restart.
#include "app/workspace/webview_shell_state.h"

#include "app/config/environment_storage.h"
#include "app/storage/account_store_exception.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/recovery/workspace_session_store.h"
#include "app/workspace/workspace_exception.h"
#include "app/workspace/workspace_log.h"
#include "app/workspace/workspace_pane_surface.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Each request restarts this wait, so a burst of changes ends in one write: requests at 0, 300 and
// 600 ms lead to a save at 1350 ms.
constexpr auto kSaveDelay = 750ms;
constexpr auto kCheckpointInterval = 30s;
constexpr int kRestoredMaxPanes = 16;
// Written into the recovery file as the main window's id and compared again on restore. With
// another value, main windows in existing files would be rebuilt as separate windows.
const QString kPrimaryWindowId = QStringLiteral("primary");
const QString kRestoreFailed = QStringLiteral(
    "Your previous workspace could not be restored. Its local recovery file has been kept.");
const QString kSaveFailed = QStringLiteral(
    "Could not save workspace recovery on this device. Your open tabs are still available.");

QString limitMessage(int leftOut)
{
    const QString count = leftOut == 1 ? QStringLiteral("1 tab")
                                       : QString::number(leftOut) + QStringLiteral(" tabs");
    return count
        + QStringLiteral(" will not come back after a restart: the workspace keeps at most %1 tabs "
                         "in %2 windows.")
              .arg(WorkspaceSessionSnapshot::maxTabs)
              .arg(WorkspaceSessionSnapshot::maxWindows);
}

// Tabs that keep their place first: lower is more recently used.
QHash<QString, int> recencyRanks(const std::optional<QString> &selected,
                                 const QStringList &selectionHistory,
                                 const QList<WorkspaceWindowSnapshot> &windows)
{
    // Ranks count up from 0 and the first mention of an id wins. With "7" selected, history 3, 7,
    // 5 and open tabs 3, 5, 7, 8, 9, the result is 7=0, 5=1, 3=2, 9=3, 8=4.
    QHash<QString, int> ranks;
    const auto rank = [&ranks](const QString &id) {
        if (!ranks.contains(id))
            ranks.insert(id, int(ranks.size()));
    };
    if (selected)
        rank(*selected);
    // Read backwards because the latest selection stands at the end of the history.
    for (auto id = selectionHistory.crbegin(); id != selectionHistory.crend(); ++id)
        rank(*id);
    // Tabs never selected: the newest first.
    QList<const WorkspaceTabSnapshot *> rest;
    for (const WorkspaceWindowSnapshot &window : windows) {
        for (const WorkspaceTabSnapshot &tab : window.tabs)
            rest.append(&tab);
    }
    // Ids are compared as numbers, since as text "10" would sort before "9". An id that is no
    // number counts as 0, and the stable sort leaves equal ids in window order.
    std::stable_sort(rest.begin(), rest.end(), [](const auto *a, const auto *b) {
        return a->id.toLongLong() > b->id.toLongLong();
    });
    for (const WorkspaceTabSnapshot *tab : std::as_const(rest))
        rank(tab->id);
    return ranks;
}

} // namespace

// --- Binding ----------------------------------------------------------------

void WebviewShellState::setWorkspaceSupportDirectory(SupportDirectoryProvider directory)
{
    m_workspaceDirectory = std::move(directory);
    // The store took its directory provider when it was built, so it is dropped here and the next
    // _workspaceStore() call builds one with the new provider.
    m_workspaceStore.reset();
}

// Builds the store on first use and hands out the same one until setWorkspaceSupportDirectory()
// drops it. Without a provider set there, the environment's support directory is used.
WorkspaceSessionStore &WebviewShellState::_workspaceStore()
{
    if (!m_workspaceStore) {
        SupportDirectoryProvider directory = m_workspaceDirectory
            ? m_workspaceDirectory
            : SupportDirectoryProvider([] { return environmentSupportDirectory(); });
        // The kinds registered when the file is read or written: the boot
        // screen may hand the shell other options meanwhile.
        NativeRequestCheck kinds = [self = QPointer<WebviewShellState>(this)](
                                       const QString &kind, const QJsonValue &request) {
            // A shared pointer of its own keeps the registry alive through the check even if the
            // options are replaced meanwhile.
            const std::shared_ptr<const NativeTabRegistry> registry
                = self ? self->m_options.nativeTabs : nullptr;
            if (!registry)
                throw unknownWorkspaceTabKind();
            registry->checkStoredRequest(kind, request);
        };
        m_workspaceStore
            = std::make_unique<WorkspaceSessionStore>(std::move(directory), std::move(kinds));
    }
    return *m_workspaceStore;
}

// Coroutines note the generation before they suspend and ask here after they resume. Comparing
// accounts would not do: unbinding and binding the same account again must also end the older
// work.
bool WebviewShellState::_workspaceCurrent(int generation) const
{
    return m_workspaceGeneration == generation && m_workspaceAccount.has_value();
}

// Unbinds the account and puts the recovery state back to its start. Restore and activation both
// run it first, so it must also work when no account is bound.
void WebviewShellState::deactivateWorkspace()
{
    _deactivateAiSidebar();
    // Work suspended in a save or restore sees the changed number at its next _workspaceCurrent()
    // check and stops there.
    ++m_workspaceGeneration;
    if (m_workspaceSaveTimer)
        m_workspaceSaveTimer->stop();
    if (m_workspaceCheckpointTimer)
        m_workspaceCheckpointTimer->stop();
    // These tabs stay open but belong to the account being left, so they are marked to keep them
    // out of the next account's file. Tabs opened while no account was bound are not marked and
    // can still be saved for the account that follows.
    if (m_workspaceAccount) {
        for (const auto &tab : std::as_const(m_tabs))
            m_workspaceForeignTabs.insert(tab->id);
    }
    m_workspaceAccount.reset();
    m_workspaceRecoveryActive = false;
    m_workspaceRestoring = false;
    // The two "shown" flags limit each notice to once per binding, so the next account can get its
    // own.
    m_workspaceSaveFailureShown = false;
    m_workspaceLimitShown = false;
    m_workspaceKeepPrevious = false;
    m_recentlyClosed.clear();
    _forgetNavigationCatalogs();
}

// Starts saving for an account without reading its file first. While an account is bound this does
// not rebind: it ends a running restore of the same account and otherwise changes nothing, so
// switching accounts needs deactivateWorkspace() first.
void WebviewShellState::activateWorkspaceRecovery(const AccountScope &account)
{
    if (m_workspaceAccount) {
        if (m_workspaceRestoring
            && m_workspaceAccount->accountNamespace() == account.accountNamespace())
            cancelWorkspaceRestoration();
        return;
    }
    deactivateWorkspace();
    m_workspaceAccount = account;
    m_workspaceRecoveryActive = true;
    // Nothing was loaded from the file, so the first save asks the store to keep the previous
    // contents. The flag stays set until a save succeeds.
    m_workspaceKeepPrevious = true;
    _startWorkspaceCheckpoint();
    _scheduleWorkspaceSave();
}

// Gives up waiting for the restore and lets the workspace be saved as it stands. Tabs that already
// came back stay open.
void WebviewShellState::cancelWorkspaceRestoration()
{
    if (!m_workspaceRestoring || !m_workspaceAccount)
        return;
    // The account stays bound, so only the new generation tells the suspended restore to stop. It
    // then skips its own closing steps, which is why the restoring flag is cleared here.
    ++m_workspaceGeneration;
    m_workspaceRestoring = false;
    m_workspaceRecoveryActive = true;
    _startWorkspaceCheckpoint();
    _scheduleWorkspaceSave();
}

void WebviewShellState::_startWorkspaceCheckpoint()
{
    // The timer is created once and reused by later bindings; deactivateWorkspace() only stops it.
    // Its ticks go through _scheduleWorkspaceSave(), so they obey the same conditions as other
    // save requests.
    if (!m_workspaceCheckpointTimer) {
        m_workspaceCheckpointTimer = new QTimer(this);
        m_workspaceCheckpointTimer->setInterval(kCheckpointInterval);
        connect(m_workspaceCheckpointTimer, &QTimer::timeout, this,
                &WebviewShellState::_scheduleWorkspaceSave);
    }
    m_workspaceCheckpointTimer->start();
    // Leaving the foreground saves at once: the application may not come back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &WebviewShellState::_onApplicationStateChanged, Qt::UniqueConnection);
}

void WebviewShellState::_onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        flushWorkspace();
}

// --- Saving -----------------------------------------------------------------

void WebviewShellState::_scheduleWorkspaceSave()
{
    // During a restore the workspace is only partly rebuilt, and saving it would overwrite the
    // file being restored. After a failed restore recovery stays inactive, which leaves the file
    // as it was.
    if (!m_workspaceRecoveryActive || m_workspaceRestoring || !m_workspaceAccount)
        return;
    if (!m_workspaceSaveTimer) {
        m_workspaceSaveTimer = new QTimer(this);
        m_workspaceSaveTimer->setSingleShot(true);
        m_workspaceSaveTimer->setInterval(kSaveDelay);
        connect(m_workspaceSaveTimer, &QTimer::timeout, this, [this] { flushWorkspace(); });
    }
    m_workspaceSaveTimer->start();
}

// Saves now instead of waiting for the delay. Errors are logged and shown to the user unless
// failOnError is set, in which case they reach the caller.
QCoro::Task<> WebviewShellState::flushWorkspace(bool failOnError)
{
    // This save covers what the pending one would have written, so the delayed one is cancelled.
    if (m_workspaceSaveTimer)
        m_workspaceSaveTimer->stop();
    if (!m_workspaceAccount || !m_workspaceRecoveryActive || m_workspaceRestoring)
        co_return;
    QPointer<WebviewShellState> self(this);
    // Copied before the first suspension: the members may describe another account by the time the
    // coroutine resumes.
    const AccountScope account = *m_workspaceAccount;
    const int generation = m_workspaceGeneration;
    const bool keepPrevious = m_workspaceKeepPrevious;
    std::optional<QString> failure;
    try {
        const QMap<qint64, QRectF> geometry = co_await _captureWorkspaceGeometry();
        // The geometry was awaited, so the account may have changed. Going on would write the
        // present tabs into the file of the account copied above.
        if (!self || !_workspaceCurrent(generation))
            co_return;
        WorkspaceSessionSnapshot snapshot = _captureWorkspace(geometry);
        if (const auto keep = _workspaceWithinLimits(snapshot)) {
            const int all = snapshot.tabCount();
            // Nothing suspends between the two captures, so both see the same tabs. The difference
            // in their counts is the number left out: 45 captured and 40 kept gives "5 tabs".
            snapshot = _captureWorkspace(geometry, keep);
            if (!m_workspaceLimitShown) {
                m_workspaceLimitShown = true;
                _workspaceMessage(limitMessage(all - snapshot.tabCount()));
            }
        }
        WorkspaceSessionStore &store = _workspaceStore();
        const WorkspaceSessionStore::SaveOptions options {.keepPrevious = keepPrevious};
        co_await store.save(account, std::move(snapshot), options);
        // Cleared only after a successful save, so a failed first attempt still asks for the
        // previous contents on the next try. A newer binding's flag is left alone.
        if (self && _workspaceCurrent(generation))
            m_workspaceKeepPrevious = false;
    } catch (const std::exception &error) {
        if (failOnError)
            throw;
        failure = QString::fromUtf8(error.what());
    }
    // An error from an account no longer bound is dropped: its message would mean nothing to the
    // user now.
    if (!failure || !self || !_workspaceCurrent(generation))
        co_return;
    debugPrint(lcWorkspace(), QStringLiteral("[CV-WORKSPACE] save failed: ") + *failure);
    if (!m_workspaceSaveFailureShown) {
        m_workspaceSaveFailureShown = true;
        _workspaceMessage(kSaveFailed);
    }
}

// Forms the id stored for a window: view 3 becomes "window-3". The number belongs to this run, so
// a restore treats the id as a key and looks up the new view for it.
QString WebviewShellState::_workspaceWindowId(qint64 viewId) const
{
    if (viewId == primaryViewId)
        return kPrimaryWindowId;
    return QStringLiteral("window-") + QString::number(viewId);
}

// Builds the snapshot from the live layouts. Without keep it takes all windows; with keep, only
// the windows and tabs named there.
WorkspaceSessionSnapshot
WebviewShellState::_captureWorkspace(const QMap<qint64, QRectF> &geometry,
                                     const std::optional<WorkspaceKeep> &keep) const
{
    WorkspaceSessionSnapshot snapshot;
    for (auto entry = m_layouts.cbegin(); entry != m_layouts.cend(); ++entry) {
        WorkspaceWindowSnapshot window;
        window.id = _workspaceWindowId(entry.key());
        if (keep && !keep->windowIds.contains(window.id))
            continue;
        // Collects the ids that really go into the file. The layout is then written for these
        // alone, so its panes do not refer to tabs that were skipped.
        QSet<QString> written;
        for (const QString &id : entry.value()->tabIds()) {
            const WebviewTab *open = tab(id);
            if (!open || m_workspaceForeignTabs.contains(id)
                || (keep && !keep->tabIds.contains(id)))
                continue;
            if (auto captured = _captureWorkspaceTab(*open)) {
                written.insert(captured->id);
                window.tabs.append(std::move(*captured));
            }
        }
        window.layout = entry.value()->snapshot(written);
        if (geometry.contains(entry.key()))
            window.geometry = geometry.value(entry.key());
        snapshot.windows.append(std::move(window));
    }
    snapshot.activeWindow = _workspaceWindowId(m_currentViewId);
    // Tabs of an earlier account can be closed after the switch, so the closed list needs the same
    // filter as the open tabs.
    for (const WorkspaceTabSnapshot &closed : m_recentlyClosed) {
        if (!m_workspaceForeignTabs.contains(closed.id))
            snapshot.recentlyClosed.append(closed);
    }
    return snapshot;
}

// Returns nothing when the snapshot fits. Otherwise it picks windows first and then tabs from
// those windows only, so a dropped window loses all its tabs even if the tab limit has room.
std::optional<WebviewShellState::WorkspaceKeep>
WebviewShellState::_workspaceWithinLimits(const WorkspaceSessionSnapshot &all) const
{
    const int total = all.tabCount();
    if (total <= WorkspaceSessionSnapshot::maxTabs
        && all.windows.size() <= WorkspaceSessionSnapshot::maxWindows)
        return std::nullopt;
    const QHash<QString, int> ranks
        = recencyRanks(m_selectedTabId, m_selectionHistory, all.windows);
    // A window ranks as its most recently used tab. The active window gets -1, ahead of rank 0, so
    // the cut below cannot remove it; a window without tabs gets the largest int and goes last.
    const auto windowRank = [&](const WorkspaceWindowSnapshot &window) {
        if (window.id == all.activeWindow)
            return -1;
        int best = std::numeric_limits<int>::max();
        for (const WorkspaceTabSnapshot &tab : window.tabs)
            best = std::min(best, ranks.value(tab.id, best));
        return best;
    };
    QList<const WorkspaceWindowSnapshot *> windows;
    for (const WorkspaceWindowSnapshot &window : all.windows)
        windows.append(&window);
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const auto *a, const auto *b) { return windowRank(*a) < windowRank(*b); });
    windows.resize(std::min<qsizetype>(windows.size(), WorkspaceSessionSnapshot::maxWindows));

    // The active window's tabs first, then the others by recency.
    QList<QPair<int, QString>> candidates;
    WorkspaceKeep keep;
    for (const WorkspaceWindowSnapshot *window : std::as_const(windows)) {
        keep.windowIds.insert(window->id);
        const bool active = window->id == all.activeWindow;
        for (const WorkspaceTabSnapshot &tab : window->tabs)
            candidates.append({(active ? 0 : total) + ranks.value(tab.id), tab.id});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &candidate : std::as_const(candidates)) {
        if (keep.tabIds.size() == WorkspaceSessionSnapshot::maxTabs)
            break;
        keep.tabIds.insert(candidate.second);
    }
    return keep;
}

// --- Restoring --------------------------------------------------------------

QCoro::Task<WorkspaceRestoreResult> WebviewShellState::restoreWorkspace(AccountScope account)
{
    // The account is already bound, or its restore is still running, so a second call gets an
    // empty result and starts nothing.
    if (m_workspaceAccount && m_workspaceAccount->accountNamespace() == account.accountNamespace())
        co_return WorkspaceRestoreResult();
    deactivateWorkspace();
    m_workspaceAccount = account;
    // Read after deactivateWorkspace(), which has just raised it; an earlier value would make this
    // restore look outdated at once.
    const int generation = m_workspaceGeneration;
    // Holds back saves until the windows are rebuilt.
    m_workspaceRestoring = true;
    QPointer<WebviewShellState> self(this);

    WorkspaceRestoreResult result;
    bool unreadable = false;
    bool failed = false;
    try {
        result = co_await _restoreWorkspaceFile(account, generation);
    } catch (const WorkspaceFormatException &error) {
        // Unreadable contents and other errors are told apart because only the first allow the
        // file to be replaced further down.
        unreadable = true;
        debugPrint(lcWorkspace(), QStringLiteral("[CV-WORKSPACE] restore: ") + error.message());
    } catch (const WorkspaceArgumentException &error) {
        unreadable = true;
        debugPrint(lcWorkspace(), QStringLiteral("[CV-WORKSPACE] restore: ") + error.message());
    } catch (const std::exception &error) {
        failed = true;
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WORKSPACE] restore: ") + QString::fromUtf8(error.what()));
    }
    // A file that cannot be read would block recovery for good: one copy
    // goes aside and the current workspace is saved in its place. A file
    // that cannot be reached is left alone, and so is everything else.
    bool setAside = false;
    // The binding is checked first so that a restore which has been overtaken does not move a file
    // the newer one may be using.
    if (unreadable && self && _workspaceCurrent(generation)) {
        try {
            WorkspaceSessionStore &store = _workspaceStore();
            setAside = co_await store.setAside(account);
        } catch (const std::exception &) { }
    }
    if (!self)
        co_return WorkspaceRestoreResult();
    if (unreadable || failed)
        result = WorkspaceRestoreResult {.messages = {kRestoreFailed}};
    if (_workspaceCurrent(generation)) {
        m_workspaceRestoring = false;
        // Saving resumes only if the unreadable file was really put aside. If that failed, or the
        // file could not be reached, recovery stays inactive and later save requests do nothing.
        if (setAside)
            m_workspaceRecoveryActive = true;
        _startWorkspaceCheckpoint();
        setState([] {});
    }
    co_return result;
}

// Loads the file, reopens its tabs, then rebuilds the windows around them. Errors pass to
// restoreWorkspace(), which sorts them.
QCoro::Task<WorkspaceRestoreResult> WebviewShellState::_restoreWorkspaceFile(AccountScope account,
                                                                             int generation)
{
    QPointer<WebviewShellState> self(this);
    WorkspaceSessionStore &store = _workspaceStore();
    const WorkspaceSessionSnapshot snapshot = co_await store.load(account);
    if (!self || !_workspaceCurrent(generation))
        co_return WorkspaceRestoreResult();
    for (const WorkspaceTabSnapshot &closed : snapshot.recentlyClosed) {
        const NativeTabKind *kind = nativeTabKind(closed.kind);
        // Drops an entry only when its kind is registered, asks to be dropped and is unavailable.
        // Entries of an unregistered kind are kept.
        if (!kind || !kind->dropsWhenUnavailable || kind->available())
            m_recentlyClosed.append(closed);
    }
    QList<WorkspaceTabSnapshot> tabs;
    // Tabs of all windows are reopened first as one list; _recreateWorkspaceWindows() then moves
    // them to their places through the resolution map, which leads from stored id to live id.
    for (const WorkspaceWindowSnapshot &window : snapshot.windows)
        tabs.append(window.tabs);
    QHash<QString, QString> resolution;
    WorkspaceRestoreResult result = _restoreWorkspaceTabs(tabs, resolution);
    // With nothing restored, the startup tab may be the only one the user has, so it stays.
    if (result.restoredAny())
        _discardUnusedStartupHome(resolution);
    const QHash<QString, qint64> placed
        = co_await _recreateWorkspaceWindows(snapshot, resolution, generation);
    if (!self || !_workspaceCurrent(generation))
        co_return result;
    // The stored active window where it came back (under a view of this
    // run), or the main window when it did not. Never left to the host's
    // activation of the window, which may come before the restore ends.
    const qint64 active = placed.value(snapshot.activeWindow, primaryViewId);
    setState([&] {
        m_currentViewId = active;
        // If the focused pane has no selected tab, the earlier selection is kept.
        if (const auto selected = layoutFor(active)->focusedPane()->selectedTabId())
            m_selectedTabId = selected;
    });
    // Set last, so a restore that stops or throws before this point leaves recovery inactive here.
    m_workspaceRecoveryActive = true;
    co_return result;
}

WorkspaceRestoreResult
WebviewShellState::_restoreWorkspaceTabs(const QList<WorkspaceTabSnapshot> &snapshots,
                                         QHash<QString, QString> &resolution)
{
    WorkspaceRestoreResult result;
    for (const WorkspaceTabSnapshot &snapshot : snapshots) {
        QSet<QString> openBefore;
        for (const WebviewTab *open : visibleTabs())
            openBefore.insert(open->id);
        // Each stored tab gets a tab of its own, even when two show the same.
        QSet<QString> claimed;
        // If stored tab 4 took over open tab 1, the claimed set holds 1 when stored tab 9 is
        // handled, so 9 has to get a different tab.
        for (const QString &id : std::as_const(resolution))
            claimed.insert(id);
        const RestoreOutcome outcome = _restoreWorkspaceTab(snapshot, claimed);
        result.messages.append(outcome.messages);
        // The messages are kept, but the id stays out of the map, so rebuilding the windows skips
        // this tab.
        if (!outcome.tabId)
            continue;
        resolution.insert(snapshot.id, *outcome.tabId);
        if (openBefore.contains(*outcome.tabId)) {
            ++result.reused;
            continue;
        }
        ++result.opened;
        // Titled as it was until its page says otherwise.
        WebviewTab *restored = tab(*outcome.tabId);
        if (restored && restored->status.title.isEmpty())
            restored->status.title = snapshot.title;
    }
    return result;
}

// Closes the home tab opened at startup once restored tabs make it needless. It stays if a stored
// tab took it over, if its sign-in is unfinished, or if it has left the platform home.
void WebviewShellState::_discardUnusedStartupHome(const QHash<QString, QString> &resolution)
{
    // Taking the id out means only one restore can consider this tab, whatever is decided below.
    const std::optional<QString> homeId = std::exchange(m_startupHomeTabId, std::nullopt);
    WebviewTab *home = homeId ? tab(*homeId) : nullptr;
    if (!home)
        return;
    for (const QString &id : resolution) {
        if (id == home->id)
            return;
    }
    // A tab still signing in is the user's way into the platform.
    if (home->initialToken
        && !(home->page && !home->page->waitingForExchange() && home->status.restorable))
        return;
    // Either address pointing elsewhere means the tab is in use. An address that is not set does
    // not count against closing.
    const QUrl origin(m_options.config.platformOrigin());
    if ((home->targetUrl && !_isPlatformHome(*home->targetUrl, origin))
        || (home->status.url && !_isPlatformHome(*home->status.url, origin)))
        return;
    setState([&] {
        home->alive = false;
        ++home->generation;
        if (auto *layout = m_layouts.value(home->viewId))
            layout->removeTab(home->id);
        if (m_selectedTabId == home->id)
            m_selectedTabId.reset();
        _collectClosedPages();
    });
}

// Takes the snapshot and the map by value because the coroutine suspends while windows are made,
// and references could outlive the caller's objects.
QCoro::Task<QHash<QString, qint64>>
WebviewShellState::_recreateWorkspaceWindows(WorkspaceSessionSnapshot snapshot,
                                             QHash<QString, QString> resolution, int generation)
{
    QPointer<WebviewShellState> self(this);
    QHash<QString, qint64> placed;
    for (const WorkspaceWindowSnapshot &window : std::as_const(snapshot.windows)) {
        if (!self || !_workspaceCurrent(generation))
            co_return placed;
        QHash<QString, QString> tabMap;
        QStringList liveTabIds;
        for (const WorkspaceTabSnapshot &stored : window.tabs) {
            // Looked up again for each window: a tab may have been closed while an earlier window
            // was being made.
            const QString live = resolution.value(stored.id);
            if (live.isEmpty() || !tab(live))
                continue;
            tabMap.insert(stored.id, live);
            liveTabIds.append(live);
        }
        // A window without live tabs is neither made nor recorded as placed. If it was the active
        // one, the caller falls back to the main window.
        if (tabMap.isEmpty())
            continue;
        // Stays the main view if no window could be made, so those tabs join the main window
        // instead of being lost.
        qint64 target = primaryViewId;
        if (window.id != kPrimaryWindowId) {
            const std::optional<qint64> made
                = co_await _recreateWorkspaceWindow(window, liveTabIds, generation);
            if (!self || !_workspaceCurrent(generation))
                co_return placed;
            if (made)
                target = *made;
        }
        _placeRestoredWindow(window, tabMap, target);
        placed.insert(window.id, target);
        if (target != primaryViewId) {
            _showWindowContent(target);
            _showWindowSoon(target);
        }
    }
    co_return placed;
}

// Gives the target view its stored layout, or adds the tabs to the main layout when a separate
// window could not be made.
void WebviewShellState::_placeRestoredWindow(const WorkspaceWindowSnapshot &window,
                                             const QHash<QString, QString> &tabMap, qint64 target)
{
    std::unique_ptr<WorkspaceLayoutController> restored
        = WorkspaceLayoutController::fromSnapshot(window.layout, tabMap, kRestoredMaxPanes);
    QSet<QString> live;
    for (const QString &id : tabMap)
        live.insert(id);
    QPointer<WorkspaceLayoutController> replaced;
    setState([&] {
        if (target != primaryViewId || window.id == kPrimaryWindowId) {
            for (const QString &id : std::as_const(live)) {
                WebviewTab *moving = tab(id);
                // The tab's view id is what finds its old layout, so the tab is taken out there
                // before the id changes.
                if (auto *from = m_layouts.value(moving->viewId))
                    from->removeTab(id);
                moving->viewId = target;
            }
            // Tabs in the replaced layout that are not part of this window are carried over,
            // including those of a window that fell back to the main one earlier. They are added
            // unselected so the stored selection stands.
            if (auto *previous = m_layouts.value(target)) {
                for (const QString &id : previous->tabIds()) {
                    if (tab(id) && !live.contains(id))
                        restored->addTab(id, {.select = false});
                }
                // From here the old layout's signals must not reach this object, since its view
                // already has another layout.
                previous->disconnect(this);
                replaced = previous;
            }
            // The parent set on the next line takes over ownership from the unique pointer.
            WorkspaceLayoutController *layout = restored.release();
            layout->setParent(this);
            m_layouts.insert(target, layout);
            _listenWorkspaceLayout(target, layout);
        } else {
            // The stored pane arrangement is not used here: the main window keeps its own, and the
            // restored layout is destroyed on return.
            auto *main = layoutFor(primaryViewId);
            for (const QString &id : std::as_const(live)) {
                if (!main->paneForTab(id))
                    main->addTab(id, {.select = false});
                tab(id)->viewId = primaryViewId;
            }
        }
        // Each placed window becomes current in turn; _restoreWorkspaceFile() sets the final one
        // after the last.
        m_currentViewId = target;
        m_selectedTabId = layoutFor(target)->focusedPane()->selectedTabId();
    });
    if (!replaced)
        return;
    // The window's surface takes the new layout now, so nothing draws from
    // the one it replaced, which goes once this event has ended.
    if (WorkspacePaneSurface *surface = m_paneSurfaces.value(target))
        surface->setController(layoutFor(target));
    replaced->deleteLater();
}
