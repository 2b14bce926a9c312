// Native tabs of the workspace state: opening them (reusing a tab where the
// kind allows), their request and title updates, the workspace back action
// across native and web tabs, deep links, dropping tabs whose feature went
// away, and the platform links that native screens take over.
#include "app/workspace/webview_shell_state.h"

#include "app/config/config.h"
#include "app/webview/navigation_policy.h"
#include "app/workspace/native_tab_registry.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QScopeGuard>
#include <QTimer>

namespace {

// Counted in code points, not in QString's UTF-16 units.
constexpr int kNativeTitleLimit = 180;

bool isControl(char32_t codePoint)
{
    // Covers the range below the space, DEL and the block after it: 0x09 (tab) and 0x85 are
    // controls, 0xA0 (no-break space) is not.
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// Control characters become spaces, the text is trimmed and cut to its first
// code points.
QString nativeTitle(const QString &title)
{
    // Working on UCS-4 means that the cut cannot split a surrogate pair. The order matters too:
    // controls become spaces before trimming, so those at the ends disappear. A newline, "Map", a
    // tab and "A" give "Map A", and a title of controls alone becomes empty.
    QList<uint> codePoints = title.toUcs4();
    for (uint &codePoint : codePoints) {
        if (isControl(codePoint))
            codePoint = ' ';
    }
    const QString trimmed = QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.data()),
                                              codePoints.size())
                                .trimmed();
    const QList<uint> kept = trimmed.toUcs4().mid(0, kNativeTitleLimit);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.data()), kept.size());
}

WebviewPageStatus nativeStatus(const QString &title)
{
    WebviewPageStatus status;
    status.title = title;
    // A native screen has no page load to wait for, so its tab does not show as loading.
    status.loading = false;
    return status;
}

WebviewTabOptions nativeTabOptions()
{
    WebviewTabOptions options;
    options.offerNative = false;
    // Native tabs belong to the primary profile, so they share the fate of its session in the
    // checks against ended sessions.
    options.profile = WebSessionProfile::primary();
    return options;
}

// The route of `root` that holds `widget`, or null.
const Route *routeHolding(const Navigator *root, const QWidget *widget)
{
    // The walk starts at the widget itself and goes up through its parents. Routes of nested
    // navigators, such as a tab's own, are passed over until one belongs to `root`.
    for (; widget; widget = widget->parentWidget()) {
        auto *route = qobject_cast<const Route *>(widget);
        if (route && route->navigator() == root)
            return route;
    }
    return nullptr;
}

// The tab that back returns to: the newest previously selected tab that is
// still open, is not `tab` and whose session has not ended.
WebviewTab *previousBackTab(const WebviewShellState &state, const WebviewTab *tab)
{
    const QStringList &history = state.selectionHistoryIds();
    // The newest entry is last, so the search runs backwards. With a history of A, B, C and C as
    // `tab`, the answer is B, or A if B has been closed; closed tabs stay in the history but no
    // longer resolve.
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        WebviewTab *candidate = state.tab(*it);
        if (!candidate || candidate == tab
            || state.endedSessionMessages().contains(candidate->profile.id))
            continue;
        return candidate;
    }
    return nullptr;
}

} // namespace

const NativeTabKind *WebviewShellState::nativeTabKind(const QString &name) const
{
    // Null both when the workspace has no registry and when the registry does not know the name.
    return m_options.nativeTabs ? m_options.nativeTabs->find(name) : nullptr;
}

bool WebviewShellState::nativeTabAvailable(const QString &name) const
{
    const NativeTabKind *kind = nativeTabKind(name);
    return kind && kind->available();
}

bool WebviewShellState::openNativeTab(const NativeTabRequest &given)
{
    const NativeTabKind *kind = nativeTabKind(given.kind());
    // A request without a value opens only for kinds that allow it. This refusal, like an unknown
    // or unavailable kind, changes no state.
    if (!kind || !kind->available() || (!given.hasValue() && !kind->allowsNoRequest))
        return false;
    // Passing the request through the kind's own JSON reader gives it the canonical form, so the
    // reuse check below compares like with like.
    const NativeTabRequest request
        = kind->canonicalOnOpen && given.hasValue() ? kind->fromJson(given.json()) : given;
    // Only visible tabs are candidates, and the first one the kind accepts is selected instead of
    // opening a second. A kind without `reuses` gets a new tab each time.
    if (kind->reuses) {
        for (WebviewTab *tab : visibleTabs()) {
            if (tab->native && tab->native->kind() == kind->name && kind->reuses(*tab, request)) {
                selectTab(tab->id);
                return true;
            }
        }
    }
    WebviewTabOptions options = nativeTabOptions();
    options.native = request;
    auto tab = _makeTab(std::move(options));
    // The title is set before the tab is added, so the tab is never listed without it.
    tab->status = nativeStatus(request.title());
    setState([&] { _addExpressDestination(tab); });
    return true;
}

// The state change stands in for scheduling a save of the workspace, which
// every state change does.
void WebviewShellState::updateNativeTabRequest(const QString &tabId,
                                               const NativeTabRequest &request)
{
    WebviewTab *tab = this->tab(tabId);
    // An update never changes a tab's kind: a request of another kind is ignored, as is one for a
    // closed or web tab.
    if (!tab || !tab->native || tab->native->kind() != request.kind())
        return;
    const NativeTabKind *kind = nativeTabKind(request.kind());
    if (!kind || !kind->update)
        return;
    // The kind merges the new request with the tab's present one and may decline by returning
    // nothing.
    const std::optional<NativeTabRequest> next = kind->update(*tab->native, request);
    // An equal request ends here, which avoids a needless state change. A tab that has no value
    // yet takes the result without the comparison.
    if (!next || (tab->native->hasValue() && tab->native->sameRequest(*next)))
        return;
    const bool retitle = kind->updateRetitles;
    // `next` is a local taken by reference, so this relies on setState running the function before
    // it returns.
    setState([tab, &next, retitle] {
        tab->native = *next;
        if (retitle)
            tab->status.title = next->title();
    });
}

void WebviewShellState::updateNativeTabTitle(const QString &tabId, const QString &title)
{
    const WebviewTab *tab = this->tab(tabId);
    const QString cut = nativeTitle(title);
    // An empty title, also one that held only spaces or controls, leaves the tab's present title
    // as it is.
    if (!tab || !tab->isNative() || cut.isEmpty())
        return;
    _onPageChanged(tabId, nativeStatus(cut));
}

void WebviewShellState::openDeepLink(const QUrl &url, bool offerNative)
{
    // The start-up home tab stays: the link was meant to land beside it.
    m_startupHomeTabId.reset();
    // Decided before a tab is looked for, because such a link asks for a user session and is not
    // loaded into an existing page.
    if (NavigationPolicy(m_options.config).isIsolatedSwitchUrl(url)) {
        _requestUserSession(url);
        return;
    }
    // A link may land only in a web tab of the primary profile, never in a native tab or another
    // session's tab.
    const auto isTarget
        = [](const WebviewTab *tab) { return tab && tab->profile.isPrimary && !tab->isNative(); };
    // The selected tab is preferred; otherwise the first suitable visible one is used, and with
    // none the link gets a new tab.
    WebviewTab *target = selectedTab();
    if (!isTarget(target)) {
        target = nullptr;
        for (WebviewTab *tab : visibleTabs()) {
            if (isTarget(tab)) {
                target = tab;
                break;
            }
        }
    }
    if (!target) {
        openTab(url, offerNative);
        return;
    }
    const QString id = target->id;
    if (!m_selectedTabId || *m_selectedTabId != id)
        selectTab(id);
    // Selecting a tab can change the workspace, so the pointer from before is not used again; the
    // tab is looked up by its id.
    target = tab(id);
    if (!target)
        return;
    if (target->page) {
        target->page->openDeepLink(url, offerNative);
        return;
    }
    // The page loads it when it is built.
    setState([target, &url, offerNative] {
        target->targetUrl = url;
        target->offerNative = offerNative;
    });
}

QCoro::Task<> WebviewShellState::handleBack()
{
    // A step can wait for a page or a handler. Pressing back again in that time is ignored, not
    // queued.
    if (m_backBusy)
        co_return;
    m_backBusy = true;
    // The state may be destroyed while the coroutine is suspended, so what runs after a wait goes
    // through this pointer.
    QPointer<WebviewShellState> self(this);
    // Cleared however the step ends, so that a failed step never blocks back.
    const auto clearBusy = qScopeGuard([self] {
        if (self)
            self->m_backBusy = false;
    });

    // A dialog, sheet or page above the workspace goes first.
    if (WebviewTab *shown = shownTab(m_currentViewId); shown && shown->content) {
        Navigator *root = Navigator::of(shown->content, true);
        const Route *workspace = root ? routeHolding(root, shown->content) : nullptr;
        // When the route holding the workspace is not the current one, something lies above it.
        // That is asked to close and the step ends there, whether or not it agrees, so one press
        // never also moves the workspace.
        if (workspace && !workspace->isCurrent()) {
            root->requestPop();
            co_return;
        }
    }

    WebviewTab *tab = selectedTab();
    if (!tab)
        co_return;
    const QString id = tab->id;
    // The page of an ended session is not asked; back leaves the tab directly.
    if (m_endedSessions.contains(tab->profile.id)) {
        _returnToPreviousContext(id);
        co_return;
    }
    if (!tab->isNative()) {
        if (!tab->page) {
            _returnToPreviousContext(id);
            co_return;
        }
        // A built web page takes over the whole step, including what happens when it has no
        // history left.
        co_await tab->page->handlePop();
        co_return;
    }

    if (tab->backAction && tab->backAction->handler) {
        // The handler is copied out of the tab before the wait, since the tab or its action may be
        // gone by the time the handler finishes.
        const auto handler = tab->backAction->handler;
        QCoro::Task<bool> step = (*handler)();
        const bool handled = co_await std::move(step);
        if (!self || handled)
            co_return;
    }
    // The selection is read again after the wait: if another tab was selected meanwhile, that tab
    // must not receive this back step.
    WebviewTab *selected = self->selectedTab();
    if (!selected || selected->id != id)
        co_return;
    // The page's own steps back (a photo it shows full screen) come first;
    // a dialog of the tab decides as its Escape does: one that is saving
    // stays, and the step ends there.
    if (selected->navigator && selected->navigator->requestPop())
        co_return;
    self->_returnToPreviousContext(id);
}

WorkspaceBackPresentation WebviewShellState::backPresentation(const WebviewTab *tab,
                                                              bool inPageOnly) const
{
    const bool ended = tab && m_endedSessions.contains(tab->profile.id);
    const bool live = tab && !ended;
    const bool native = live && tab->isNative();
    // A native tab can step back in two ways: its own navigator has a page to pop, or the tab
    // itself reports canGoBack.
    const bool nativeCanPop = native && tab->navigator && tab->navigator->canPop();
    const bool handlesBack = nativeCanPop || (native && tab->canGoBack);

    // The cases run from the most specific to the most general, and the first match wins. A tab's
    // own action goes first because its label should show even when the navigator could also pop.
    if (live && tab->backAction)
        return {tab->backAction->label, true, false, nativeCanPop || tab->backAction->persistent};
    if (handlesBack)
        return {QStringLiteral("Back"), true, false, true};
    if (live && !tab->isNative()) {
        // A page not built yet may still go back; only a built page knows.
        const std::optional<bool> pageCanGoBack
            = tab->page ? std::optional<bool>(tab->page->status().canGoBack) : std::nullopt;
        const bool canGoBack
            = inPageOnly ? pageCanGoBack.value_or(false) : pageCanGoBack.value_or(true);
        if (canGoBack)
            return {QStringLiteral("Back"), true, false, true};
    }
    // The cases below lead out of the tab, so a caller interested only in the page stops here with
    // back disabled.
    if (inPageOnly)
        return {QStringLiteral("Back"), false, false, false};
    // For a previous tab titled "Inbox" the label reads "Back to Inbox".
    if (const WebviewTab *previous = previousBackTab(*this, tab))
        return {QStringLiteral("Back to ") + previous->status.title, true, false, false};
    if (m_options.onAppHome)
        return {QStringLiteral("Home"), true, true, false};
    return {QStringLiteral("Back"), false, false, false};
}

void WebviewShellState::_returnToPreviousContext(const QString &tabId)
{
    WebviewTab *tab = this->tab(tabId);
    // Only the selected tab can be left. A call for a tab that has lost the selection since must
    // not move the user.
    if (!tab || m_selectedTabId != tabId)
        return;
    if (const WebviewTab *previous = previousBackTab(*this, tab)) {
        const QString previousId = previous->id;
        // The history is cut just before the tab returned to. From A, B, C, going back to B leaves
        // A, so the next back leads to A and does not bounce between two tabs.
        m_selectionHistory = m_selectionHistory.mid(0, m_selectionHistory.lastIndexOf(previousId));
        const bool wasOpeningFromHome = m_openingFromHome;
        m_openingFromHome = true;
        // The earlier value is put back when the method ends, so a caller that had already set the
        // flag keeps it.
        const auto restore
            = qScopeGuard([this, wasOpeningFromHome] { m_openingFromHome = wasOpeningFromHome; });
        selectTab(previousId);
        return;
    }
    // No tab is left to return to, so the remaining entries are useless: they name tabs that are
    // closed, ended or the current one.
    m_selectionHistory.clear();
    if (m_options.onAppHome)
        m_options.onAppHome();
}

void WebviewShellState::_discardUnavailableNativeTabs(const QSet<QString> &kinds)
{
    const auto unavailable
        = [&](const WebviewTab &tab) { return tab.native && kinds.contains(tab.native->kind()); };
    const auto unavailableSnapshot
        = [&](const WorkspaceTabSnapshot &snapshot) { return kinds.contains(snapshot.kind); };
    setState([&] {
        for (const auto &tab : std::as_const(m_tabs)) {
            if (!unavailable(*tab))
                continue;
            // Each tab is marked dead and loses its close guard before it leaves the list, so no
            // guard can hold up the removal. The content goes through deleteLater because it may
            // still be in use during this state change.
            tab->alive = false;
            tab->closeGuard.reset();
            tab->guardReadinessOwner.reset();
            tab->guardReadiness = nullptr;
            if (tab->content)
                tab->content->deleteLater();
        }
        m_tabs.removeIf([&](const auto &tab) { return unavailable(*tab); });
        // Closed tabs of these kinds are forgotten as well, or reopening one would bring back a
        // screen whose feature is gone.
        m_recentlyClosed.removeIf(unavailableSnapshot);
        // Listed after the removal, so the selection can fall only on a surviving tab. It moves
        // only if the selected tab was among those dropped.
        const QList<WebviewTab *> open = visibleTabs();
        if (!selectedTab() && !open.isEmpty()) {
            m_selectedTabId = open.first()->id;
            m_currentViewId = open.first()->viewId;
        }
        // Without an app home to show, the workspace must not be left empty, so it gets a new home
        // tab.
        if (open.isEmpty() && !m_options.onAppHome) {
            auto home = _makeHomeTab(WebSessionProfile::primary());
            m_tabs.append(home);
            m_selectedTabId = home->id;
        }
    });
    QTimer::singleShot(0, this, [this] {
        // Checked again on the next turn of the event loop: a tab opened in the meantime keeps the
        // workspace in place.
        if (!hasOpenTabs() && m_options.onAppHome)
            m_options.onAppHome();
    });
}

bool WebviewShellState::openNativeTabFromPage(const QString &tabId, const NativeTabRequest &request)
{
    WebviewTab *tab = this->tab(tabId);
    const NativeTabKind *kind = nativeTabKind(request.kind());
    // Only kinds that can be requested from a link may be opened by a page, and only by a page of
    // the primary profile while its session lasts. False tells the caller that no native screen
    // took over.
    if (!tab || !tab->profile.isPrimary || !kind || !kind->requestFromLink
        || m_endedSessions.contains(WebSessionProfile::primary().id))
        return false;
    // The screen opens beside the page that asked for it.
    m_currentViewId = tab->viewId;
    openNativeTab(request);
    return true;
}

bool WebviewShellState::_openNativeNotificationsFromWeb(const QString &tabId)
{
    WebviewTab *tab = this->tab(tabId);
    // The asking tab must be the selected one, so a page in the background cannot bring up the
    // inbox.
    if (!m_options.nativeFeatures || !tab || !tab->profile.isPrimary || m_selectedTabId != tabId
        || m_endedSessions.contains(WebSessionProfile::primary().id)
        || !m_options.onOpenNativeInbox)
        return false;
    m_options.onOpenNativeInbox();
    return true;
}
