/*
 * Holds the tab records of a workspace and keeps them in step with the pane layouts of its
 * windows. Changes go through setState, which applies them, lets _syncWorkspace match layouts to
 * records, notes the selection history, and then announces a new revision and schedules a save. A
 * tab is only appended to m_tabs by its opener; the sync gives it a window and a pane. Closed tabs
 * can stay listed with alive unset, so lookups come in two sorts: tab() sees open ones and
 * record() sees both. Selecting a tab also changes the current window, since m_selectedTabId and
 * m_currentViewId describe one place together.
 */
#include "app/workspace/webview_shell_state.h"

#include "app/config/config.h"
#include "app/webview/navigation_policy.h"
#include "app/workspace/native_map_tab_toolbar_controller.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/workspace_pane_surface.h"

#include <QScopeGuard>
#include <QSet>
#include <QTimer>

namespace {

// The oldest selections are dropped beyond this many.
constexpr int kSelectionHistoryLimit = 100;

// The kinds that `before` could show and `after` cannot, among those whose
// tabs go with their screen.
QSet<QString> lostNativeKinds(const NativeTabRegistry *before, const NativeTabRegistry *after)
{
    QSet<QString> lost;
    if (!before)
        return lost;
    for (const NativeTabKind *kind : before->kinds()) {
        // A missing new registry counts as one that knows no kinds, so what the old one had
        // available is lost.
        const NativeTabKind *now = after ? after->find(kind->name) : nullptr;
        // A kind that was already unavailable before is not reported: nothing changes for it.
        if (kind->dropsWhenUnavailable && kind->available() && !(now && now->available()))
            lost.insert(kind->name);
    }
    return lost;
}

// An empty result means the action is not a split, which tabAction uses to go on to its other
// cases.
std::optional<WorkspaceSplitEdge> splitEdge(WorkspaceTabAction action)
{
    switch (action) {
    case WorkspaceTabAction::splitLeft:
        return WorkspaceSplitEdge::left;
    case WorkspaceTabAction::splitRight:
        return WorkspaceSplitEdge::right;
    case WorkspaceTabAction::splitAbove:
        return WorkspaceSplitEdge::top;
    case WorkspaceTabAction::splitBelow:
        return WorkspaceSplitEdge::bottom;
    default:
        return std::nullopt;
    }
}

} // namespace

// Builds the first tab before the windows start, so they have something to show. Steps that need
// the event loop, such as a switch link, are queued.
WebviewShellState::WebviewShellState(WebviewShellOptions options, QObject *parent,
                                     WorkspaceWindows *windows)
    : QObject(parent)
    , m_options(std::move(options))
    , m_windows(windows ? windows : &WorkspaceWindows::instance())
{
    const std::optional<QUrl> target = m_options.targetUrl;
    // A switch link is never loaded as the signed-in user: the first tab
    // shows the platform and the link goes its own way after the frame.
    const bool switchLink = !m_options.loginToken && target
        && NavigationPolicy(m_options.config).isIsolatedSwitchUrl(*target);
    WebviewTabOptions first;
    first.targetUrl = switchLink ? std::optional<QUrl>(_platformRoot()) : target;
    first.initialToken = m_options.loginToken;
    first.offerNative = m_options.offerStartNative;
    const auto tab = _makeTab(std::move(first));
    _adoptBootCatalog();
    setState([&] {
        m_tabs.append(tab);
        // Remembered only when no address was asked for, that is, when the tab shows the home page
        // by default. A switch link does not count, although its tab loads the same page.
        if (!target)
            m_startupHomeTabId = tab->id;
        m_selectedTabId = tab->id;
        m_currentViewId = primaryViewId;
    });
    // The address is copied into the lambda because target is gone once the constructor returns.
    if (switchLink)
        QTimer::singleShot(0, this, [this, url = *target] { _requestUserSession(url); });
    _registerUpdateCheckpoint();
    // Where the windows are is part of the workspace: a window moved or
    // resized is saved like any other change.
    m_windows->addListener(this, [this] { _scheduleWorkspaceSave(); });
    m_mapToolbar = new NativeMapTabToolbarController(this);
    // An empty change still reconciles, raises the revision and tells the views to rebuild.
    connect(m_mapToolbar, &ChangeNotifier::changed, this, [this] { setState([] {}); });
    _startWindows(this);
    _restoreAiSidebarPreferences();
}

QUrl WebviewShellState::_platformRoot() const
{
    return QUrl(m_options.config.platformOrigin());
}

// Cuts the ties to windows and layouts before the members go.
WebviewShellState::~WebviewShellState()
{
    _unregisterUpdateCheckpoint();
    m_mapToolbar->dispose();
    _disposeWindows();
    // The layouts are children of this object and are deleted after its members are gone. A change
    // they report by then must not reach the listener from _listenWorkspaceLayout.
    for (auto *layout : std::as_const(m_layouts))
        layout->disconnect(this);
    for (const auto &tab : std::as_const(m_tabs)) {
        // Content widgets are not deleted with their tab records, so they are handed to the event
        // loop here.
        if (tab->content)
            tab->content->deleteLater();
    }
}

// Replaces the options and undoes what was true only for the old ones: native tabs whose screen is
// gone and data read for another account.
void WebviewShellState::setOptions(WebviewShellOptions options)
{
    // The new options are in place before the helpers run, so these read the new values from
    // m_options and the old ones from previous.
    const WebviewShellOptions previous = std::exchange(m_options, std::move(options));
    const QSet<QString> lost
        = lostNativeKinds(previous.nativeTabs.get(), m_options.nativeTabs.get());
    if (!lost.isEmpty())
        _discardUnavailableNativeTabs(lost);
    // Another signed-in account: the primary catalogue was read for the one
    // before.
    if (_accountReplaced(previous, m_options)) {
        _clearPrimaryProfileCache();
        _clearPrimaryAccountRecord();
        _clearNavigationCatalog(WebSessionProfile::primary());
    }
    _adoptBootCatalog();
    _aiSidebarOptionsChanged(previous);
    // Every window's header and every page read the options: all of them
    // take the new ones, additional windows included.
    rebuildAfterFrame();
}

// Reports a change only between two known accounts. From Ann to Bob is a change; from empty to Ann
// is a late arrival, from Ann to empty a missing value, and spaces around a name do not count.
bool WebviewShellState::_accountReplaced(const WebviewShellOptions &before,
                                         const WebviewShellOptions &after)
{
    const auto replaced = [](const std::optional<QString> &was, const std::optional<QString> &is) {
        const QString a = was.value_or(QString()).trimmed();
        const QString b = is.value_or(QString()).trimmed();
        return !a.isEmpty() && !b.isEmpty() && a != b;
    };
    // Either field is enough, since one of them may be unset.
    return replaced(before.accountLabel, after.accountLabel)
        || replaced(before.accountName, after.accountName);
}

// --- State changes ----------------------------------------------------------

void WebviewShellState::setState(const std::function<void()> &change)
{
    // A change made from inside another one is part of it: the outer change
    // reconciles and reports once.
    if (m_mutating) {
        // Only the change itself runs here. Code in a nested change must not expect a new tab to
        // have its pane yet; the outer call sees to that.
        change();
        return;
    }
    // Taken before the change, as the history needs to know which tab was left.
    const std::optional<QString> previous = m_selectedTabId;
    {
        m_mutating = true;
        // Resets the flag even if the change throws. The block must also end before
        // _syncWorkspace, which returns at once while the flag is set.
        const auto reset = qScopeGuard([this] { m_mutating = false; });
        change();
    }
    // Reconciles before the signal goes out, so listeners find each open tab in a pane.
    _syncWorkspace();
    _recordSelection(previous);
    // Feedback waits for its own tab only while that tab is in front: the
    // user who picks another tab meanwhile has moved on, and it must not
    // come up later.
    if (_feedbackTabId && previous == _feedbackTabId && m_selectedTabId != _feedbackTabId)
        _feedbackTabId.reset();
    ++m_revision;
    Q_EMIT revisionChanged();
    _scheduleWorkspaceSave();
}

// Makes layouts and records agree: ids without an open tab leave their layout, open tabs without a
// place go to the current window, and the selected tab comes to the front of its pane.
void WebviewShellState::_syncWorkspace()
{
    if (m_mutating)
        return;
    {
        // Layouts report the edits made here; with the flag set, their listener ignores them and
        // does not start another state change.
        m_mutating = true;
        const auto reset = qScopeGuard([this] { m_mutating = false; });
        QSet<QString> placed;
        for (auto *layout : std::as_const(m_layouts)) {
            for (const QString &id : layout->tabIds()) {
                if (tab(id))
                    placed.insert(id);
                else
                    layout->removeTab(id);
            }
        }
        for (const auto &tab : std::as_const(m_tabs)) {
            if (!tab->alive || placed.contains(tab->id))
                continue;
            // The record's window must match the layout that receives it, because selection and
            // pane actions find the layout through viewId.
            tab->viewId = m_currentViewId;
            layoutFor(m_currentViewId)->addTab(tab->id, {.select = tab->id == m_selectedTabId});
            placed.insert(tab->id);
        }
        // Needed for a tab that was already placed, which the loop above passes over.
        if (const auto *selected = selectedTab())
            layoutFor(selected->viewId)->selectTab(selected->id);
        // Keys are pairs of window and pane. An entry goes when its strip, its layout or its pane
        // no longer exists.
        m_tabBars.removeIf([this](const auto &entry) {
            const auto *layout = m_layouts.value(entry.key().first);
            return !entry.value() || !layout || !layout->paneById(entry.key().second);
        });
    }
    _reportTabCount();
    // An additional window left without tabs is docked. Those already docking or serving as the
    // source of a detach are left out, since they may be empty for a moment during the move.
    for (const qint64 viewId : m_layouts.keys()) {
        if (viewId != primaryViewId && m_layouts.value(viewId)->tabIds().isEmpty()
            && !m_dockingViews.contains(viewId) && !m_detachSources.contains(viewId))
            _scheduleDock(viewId);
    }
}

// Adds the tab that was left, not the one entered. Tabs that have been closed are not added, nor
// are moves made on behalf of the home screen.
void WebviewShellState::_recordSelection(const std::optional<QString> &previous)
{
    // A restore's selections are its own placing of tabs, not where the
    // user has been.
    if (m_openingFromHome || m_workspaceRestoring || !previous || previous == m_selectedTabId
        || !tab(*previous))
        return;
    // Keeps the same tab from standing twice in a row.
    if (!m_selectionHistory.isEmpty() && m_selectionHistory.last() == *previous)
        return;
    m_selectionHistory.append(*previous);
    while (m_selectionHistory.size() > kSelectionHistoryLimit)
        m_selectionHistory.removeFirst();
}

void WebviewShellState::_reportTabCount()
{
    const int count = openTabCount();
    if (count == m_lastReportedTabCount)
        return;
    // Stored even without a handler, so one that is set later hears of the next change and not of
    // this count.
    m_lastReportedTabCount = count;
    if (!m_options.onTabCountChanged)
        return;
    // The boot screen rebuilds on the report, which it must not do while
    // the workspace is in the middle of its own change.
    QTimer::singleShot(0, this, [this] {
        // Counts again on delivery: if the number goes from 1 to 2 to 3 before the event loop
        // runs, the handler is called twice with 3. The handler is checked again too, as the
        // options may have changed meanwhile.
        if (m_options.onTabCountChanged)
            m_options.onTabCountChanged(openTabCount());
    });
}

// Requests a rebuild from the event loop. With an id it is dropped if the record is gone by then;
// a closed tab that is still listed is enough to go on.
void WebviewShellState::rebuildAfterFrame(const std::optional<QString> &tabId)
{
    QTimer::singleShot(0, this, [this, tabId] {
        if (tabId && !record(*tabId))
            return;
        setState([] {});
    });
}

void WebviewShellState::_workspaceMessage(const QString &text)
{
    Q_EMIT workspaceMessage(text);
}

// --- Tab records ------------------------------------------------------------

std::shared_ptr<WebviewTab> WebviewShellState::_makeTab(WebviewTabOptions options)
{
    auto tab = std::make_shared<WebviewTab>();
    // Fills only the options part of the record; status, page and the rest keep their defaults.
    static_cast<WebviewTabOptions &>(*tab) = std::move(options);
    // The counter moves on with each tab made here, so an id left in the history or in a delayed
    // call does not come to mean a newer tab.
    tab->id = QString::number(m_tabCounter++);
    return tab;
}

// Only the signed-in user's home page is offered a native screen; a tab of another user stays on
// the web.
std::shared_ptr<WebviewTab> WebviewShellState::_makeHomeTab(const WebSessionProfile &profile)
{
    WebviewTabOptions options;
    options.targetUrl = _platformRoot();
    options.offerNative = profile.isPrimary;
    options.profile = profile;
    return _makeTab(std::move(options));
}

// Finds open tabs only. The pointer belongs to m_tabs, so callers that go on to change state copy
// the id first.
WebviewTab *WebviewShellState::tab(const QString &id) const
{
    for (const auto &tab : m_tabs) {
        if (tab->alive && tab->id == id)
            return tab.get();
    }
    return nullptr;
}

// Also finds tabs that are closed but still listed, for example as the opener of a popup.
WebviewTab *WebviewShellState::record(const QString &id) const
{
    for (const auto &tab : m_tabs) {
        if (tab->id == id)
            return tab.get();
    }
    return nullptr;
}

QList<WebviewTab *> WebviewShellState::visibleTabs() const
{
    QList<WebviewTab *> open;
    for (const auto &tab : m_tabs) {
        if (tab->alive)
            open.append(tab.get());
    }
    return open;
}

QList<WebviewTab *> WebviewShellState::records() const
{
    QList<WebviewTab *> records;
    for (const auto &tab : m_tabs)
        records.append(tab.get());
    return records;
}

WebviewTab *WebviewShellState::selectedTab() const
{
    return m_selectedTabId ? tab(*m_selectedTabId) : nullptr;
}

bool WebviewShellState::hasOpenTabs() const
{
    return openTabCount() > 0;
}

// Counts open tabs, which can be fewer than the records in m_tabs.
int WebviewShellState::openTabCount() const
{
    return int(
        std::count_if(m_tabs.begin(), m_tabs.end(), [](const auto &tab) { return tab->alive; }));
}

// Must run inside setState, which then gives the tab its window and pane. The id is read before
// the pointer is moved away.
void WebviewShellState::_addExpressDestination(std::shared_ptr<WebviewTab> tab)
{
    m_selectedTabId = tab->id;
    m_tabs.append(std::move(tab));
}

// Removes the records of closed tabs together with their content, then lets go of user sessions
// that no remaining record uses.
void WebviewShellState::_collectClosedPages()
{
    // Collected beforehand, because after the removal nothing would tell which profiles have lost
    // their last tab.
    QList<WebSessionProfile> profiles;
    for (const auto &tab : std::as_const(m_tabs)) {
        if (!profiles.contains(tab->profile))
            profiles.append(tab->profile);
    }
    // A closed opener stays while a popup attached to its window is listed;
    // a chain of closed openers goes from the popup end.
    for (bool removed = true; removed;) {
        // Worked out anew in each pass. If A opened B and B opened C and all are closed, the first
        // pass removes C, the second B, the third A, and the fourth finds nothing and ends the
        // loop.
        QSet<QString> openers;
        for (const auto &tab : std::as_const(m_tabs)) {
            if (tab->parentId)
                openers.insert(*tab->parentId);
        }
        removed = m_tabs.removeIf([&](const std::shared_ptr<WebviewTab> &tab) {
            if (tab->alive || openers.contains(tab->id))
                return false;
            if (tab->content)
                tab->content->deleteLater();
            return true;
        }) > 0;
    }
    for (const auto &profile : std::as_const(profiles)) {
        const bool used = std::any_of(m_tabs.begin(), m_tabs.end(),
                                      [&](const auto &tab) { return tab->profile == profile; });
        // The primary session is kept even with no tabs; the others go with their last record,
        // closed openers included.
        if (profile.isPrimary || used)
            continue;
        m_endedSessions.remove(profile.id);
        m_profileThemes.remove(profile.id);
        _releaseUserSessionSoon(profile);
    }
}

// --- Opening and selecting --------------------------------------------------

void WebviewShellState::openTab(const QUrl &url, bool offerNative)
{
    // A switch link changes the user session and never becomes a tab of the signed-in user.
    if (NavigationPolicy(m_options.config).isIsolatedSwitchUrl(url)) {
        _requestUserSession(url);
        return;
    }
    // Home choices lead to pages, not to more tabs: a tab that already shows
    // the page is brought forward and loaded afresh, as a new one would be.
    if (m_openingFromHome) {
        if (const WebviewTab *showing = _tabShowing(url)) {
            // Copied because selecting runs a state change, after which the record should not be
            // relied on.
            const QString id = showing->id;
            selectTab(id);
            refreshTab(id);
            return;
        }
    }
    WebviewTabOptions options;
    options.targetUrl = url;
    options.offerNative = offerNative;
    auto tab = _makeTab(std::move(options));
    setState([&] { _addExpressDestination(tab); });
}

// Searches the current window only, among web tabs of the primary profile whose session has not
// ended.
const WebviewTab *WebviewShellState::_tabShowing(const QUrl &url) const
{
    const QUrl root = _platformRoot();
    const bool home = _isPlatformHome(url, root);
    for (const auto &tab : m_tabs) {
        if (!tab->alive || tab->isNative() || !tab->profile.isPrimary
            || tab->viewId != m_currentViewId || m_endedSessions.contains(tab->profile.id))
            continue;
        // A page that has not reported its address yet is judged by its target, and a tab without
        // a target counts as showing the platform's root.
        const QUrl shown = tab->status.url.value_or(tab->targetUrl.value_or(root));
        // Home addresses are matched by meaning, so different spellings of the home page find each
        // other; other addresses must be equal.
        if (home ? _isPlatformHome(shown, root) : shown == url)
            return tab.get();
    }
    return nullptr;
}

// Runs the action with the home flag set, which makes openTab reuse tabs and keeps selections out
// of the history. Only work done before the action returns is covered.
void WebviewShellState::openFromHome(const std::function<void()> &action)
{
    m_selectionHistory.clear();
    // The earlier value is put back, so a nested call does not end the outer one's mode.
    const bool previous = std::exchange(m_openingFromHome, true);
    const auto restore = qScopeGuard([this, previous] { m_openingFromHome = previous; });
    action();
}

void WebviewShellState::newTab()
{
    const WebviewTab *selected = selectedTab();
    // Stays with the user of the tab in front, so a new tab next to another user's page opens in
    // that user's session.
    auto tab = _makeHomeTab(selected ? selected->profile : WebSessionProfile::primary());
    setState([&] { _addExpressDestination(tab); });
}

void WebviewShellState::closeActiveTab()
{
    // Passes a copy of the id, which stays valid if closing removes the record it came from.
    if (const WebviewTab *selected = selectedTab())
        closeTab(QString(selected->id));
}

// Steps through the tabs of the focused pane in the current window, wrapping at both ends; other
// panes are not visited.
void WebviewShellState::selectNextTab(bool reverse)
{
    const auto *layout = m_layouts.value(m_currentViewId);
    if (!layout)
        return;
    QStringList ids;
    for (const QString &id : layout->focusedPane()->tabIds()) {
        if (tab(id))
            ids.append(id);
    }
    const qsizetype count = ids.size();
    if (count < 2)
        return;
    const qsizetype position = m_selectedTabId ? ids.indexOf(*m_selectedTabId) : -1;
    // The second remainder is needed because the first can be negative: with 3 tabs, going back
    // from position 0 gives -1, then 2. When the selection is not in this pane, position is -1 and
    // a forward step lands on 0.
    const qsizetype next = ((position + (reverse ? -1 : 1)) % count + count) % count;
    selectTab(ids.at(next));
}

void WebviewShellState::selectTab(const QString &id)
{
    const WebviewTab *tab = this->tab(id);
    if (!tab)
        return;
    // Both values are copied first, since the record must not be relied on once the state changes.
    const QString tabId = tab->id;
    const qint64 viewId = tab->viewId;
    setState([&] {
        m_selectedTabId = tabId;
        m_currentViewId = viewId;
    });
    if (m_windows->supported())
        _showWindowSoon(viewId);
}

void WebviewShellState::focusPane(qint64 viewId, const QString &paneId)
{
    auto *layout = m_layouts.value(viewId);
    const WorkspacePanePtr pane = layout ? layout->paneById(paneId) : nullptr;
    if (!pane || m_dockingViews.contains(viewId))
        return;
    // Clicking the pane that already has the focus would otherwise raise the revision and schedule
    // a save for nothing.
    if (viewId == m_currentViewId && layout->focusedPaneId() == paneId
        && m_selectedTabId == pane->selectedTabId())
        return;
    setState([&] {
        m_currentViewId = viewId;
        layout->focusPane(paneId);
        // May become empty: a pane without tabs leaves the workspace with no selected tab.
        m_selectedTabId = pane->selectedTabId();
    });
}

// Creates a window's layout on first use and starts listening to it, so the result is never null.
// Code that must not create one reads m_layouts directly.
WorkspaceLayoutController *WebviewShellState::layoutFor(qint64 viewId)
{
    if (auto *layout = m_layouts.value(viewId))
        return layout;
    auto *layout = new WorkspaceLayoutController({}, this);
    m_layouts.insert(viewId, layout);
    _listenWorkspaceLayout(viewId, layout);
    return layout;
}

void WebviewShellState::_listenWorkspaceLayout(qint64 viewId, WorkspaceLayoutController *layout)
{
    // Changes made outside a state change (a divider drag, a strip's own
    // move) still reach the views, and the current window's focused pane
    // decides the selection.
    layout->addListener(this, [this, viewId, layout] {
        // The state change under way reconciles and reports by itself.
        if (m_mutating)
            return;
        setState([&] {
            if (viewId == m_currentViewId)
                m_selectedTabId = layout->focusedPane()->selectedTabId();
        });
    });
}

// The tab in front in one given window, which differs from selectedTab() when another window is
// current. Null if the window has no layout or its focused pane no open tab.
WebviewTab *WebviewShellState::shownTab(qint64 viewId) const
{
    const auto *layout = m_layouts.value(viewId);
    if (!layout)
        return nullptr;
    const std::optional<QString> id = layout->focusedPane()->selectedTabId();
    return id ? tab(*id) : nullptr;
}

// --- Pane actions -----------------------------------------------------------

void WebviewShellState::tabAction(const QString &id, WorkspaceTabAction action)
{
    const WebviewTab *tab = this->tab(id);
    if (!tab)
        return;
    const QString tabId = tab->id;
    const qint64 viewId = tab->viewId;
    // The four split actions are settled here, so the switch below covers the others.
    if (const auto edge = splitEdge(action)) {
        splitTab(tabId, *edge);
        return;
    }
    switch (action) {
    case WorkspaceTabAction::moveToOtherPane: {
        auto *layout = layoutFor(viewId);
        const WorkspacePanePtr own = layout->paneForTab(tabId);
        // Takes the first pane that is not the tab's own, in the order the layout lists them.
        for (const WorkspacePanePtr &pane : layout->panes()) {
            if (pane != own) {
                moveTabToPane(tabId, pane->id());
                return;
            }
        }
        // With a single pane the tab moves to the primary window instead; in the primary window
        // itself nothing happens.
        if (viewId != primaryViewId)
            dropTab(tabId, primaryViewId, layoutFor(primaryViewId)->focusedPaneId());
        return;
    }
    case WorkspaceTabAction::mergePanes:
        setState([&] {
            // Merges the window of the tab that was acted on, which need not be the current one;
            // mergePanes() takes the current one.
            m_currentViewId = viewId;
            layoutFor(viewId)->mergeAll();
        });
        return;
    case WorkspaceTabAction::moveToNewWindow:
        // Not awaited: it reports its own failure.
        detachTab(tabId);
        return;
    default:
        return;
    }
}

// Moves the tab into a new pane at the given edge of the target pane, by default its own. Returns
// false if the tab is unknown or has no pane, or if the layout makes no new pane.
bool WebviewShellState::splitTab(const QString &id, WorkspaceSplitEdge edge,
                                 const std::optional<QString> &targetPaneId)
{
    const WebviewTab *tab = this->tab(id);
    if (!tab)
        return false;
    const QString tabId = tab->id;
    const qint64 viewId = tab->viewId;
    const WebSessionProfile profile = tab->profile;
    auto *layout = layoutFor(viewId);
    const WorkspacePanePtr own = layout->paneForTab(tabId);
    if (!own)
        return false;
    const QString target = targetPaneId.value_or(own->id());
    std::optional<QString> made;
    setState([&] {
        m_currentViewId = viewId;
        // The pane keeps something to show: the platform's home page.
        if (target == own->id() && own->tabIds().size() == 1) {
            auto home = _makeHomeTab(profile);
            // Set by hand because the tab is placed right here; _syncWorkspace fills in the window
            // only for tabs it places itself.
            home->viewId = viewId;
            m_tabs.append(home);
            // Added before the split, so that the pane holds two tabs when the first one leaves.
            // Not selected, as the moved tab keeps the focus.
            layout->addTab(home->id, {.paneId = target, .select = false});
        }
        made = layout->splitTab(tabId, edge, target);
        m_selectedTabId = tabId;
    });
    return made.has_value();
}

void WebviewShellState::mergePanes()
{
    setState([this] { layoutFor(m_currentViewId)->mergeAll(); });
}

// Moves within the tab's own window: the pane id is looked up in that window's layout.
void WebviewShellState::moveTabToPane(const QString &id, const QString &paneId)
{
    const WebviewTab *tab = this->tab(id);
    if (!tab)
        return;
    const QString tabId = tab->id;
    const qint64 viewId = tab->viewId;
    setState([&] {
        layoutFor(viewId)->moveTab(tabId, paneId);
        m_selectedTabId = tabId;
        m_currentViewId = viewId;
    });
}

// --- Status, refresh and summaries ------------------------------------------

WebviewPageStatus WebviewShellState::tabStatus(const WebviewTab &tab, CVTheme theme) const
{
    // Web tabs report what their page says, adapted to the theme. A native tab has no page, so the
    // values below are fixed: never loading, never failed and not restorable.
    if (!tab.isNative())
        return tab.status.inWorkspace(theme);
    WebviewPageStatus status;
    status.title = tab.status.title;
    status.loading = false;
    status.hasError = false;
    status.restorable = false;
    status.topColor = workspaceTopColour(theme);
    return status;
}

bool WebviewShellState::_canRefreshTab(const WebviewTab &tab) const
{
    if (tab.isNative() || m_endedSessions.contains(tab.profile.id))
        return false;
    // A tab whose page has not been created cannot be refreshed.
    return tab.page && tab.page->canRefresh();
}

void WebviewShellState::refreshTab(const QString &id)
{
    const WebviewTab *tab = this->tab(id);
    if (tab && _canRefreshTab(*tab))
        tab->page->refresh();
}

WebviewTabInfo WebviewShellState::tabInfo(const WebviewTab &tab) const
{
    // An ended session hides the loading mark, which its page might otherwise keep showing.
    const bool ended = m_endedSessions.contains(tab.profile.id);
    return WebviewTabInfo {
        .id = tab.id,
        .title = tab.status.title,
        .loading = !tab.isNative() && !ended && tab.status.loading,
        .profileLabel = tab.profile.label,
        .profileEmail = tab.profile.email,
        .profileColor = tab.profile.accentColor,
        .icon = _nativeIcon(tab),
        .isWeb = !tab.isNative(),
        .canRefresh = _canRefreshTab(tab),
    };
}

// Empty for web tabs and for native kinds the registry does not know.
std::optional<QString> WebviewShellState::_nativeIcon(const WebviewTab &tab) const
{
    const NativeTabKind *kind = tab.native ? nativeTabKind(tab.native->kind()) : nullptr;
    if (!kind)
        return std::nullopt;
    return kind->icon;
}

// Here loading and canRefresh are constants, not the tab's state; tabInfo gives the live values.
QList<WebviewTabInfo> WebviewShellState::searchableTabs() const
{
    QList<WebviewTabInfo> tabs;
    for (const WebviewTab *tab : visibleTabs()) {
        tabs.append(WebviewTabInfo {
            .id = tab->id,
            .title = tab->status.title,
            .loading = false,
            .profileLabel = tab->profile.label,
            .profileEmail = tab->profile.email,
            .profileColor = tab->profile.accentColor,
            .icon = _nativeIcon(*tab),
            .isWeb = !tab->isNative(),
            .canRefresh = true,
        });
    }
    return tabs;
}
