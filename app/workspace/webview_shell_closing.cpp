#include "app/workspace/webview_shell_state.h"

#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/workspace_log.h"
#include "toolkit/foundation/app_exception.h"

// Closed tabs are kept as snapshots, never as live records: a snapshot
// outlives its page and its session, and reopening reads it back as it would
// read a saved tab.

namespace {

constexpr int kRecentlyClosedLimit = 20;

} // namespace

void WebviewShellState::closeTab(const QString &id)
{
    WebviewTab *tab = this->tab(id);
    if (!tab || tab->closing)
        return;
    if (!tab->closeGuard) {
        _closeTabNow(QString(id));
        return;
    }
    tab->closing = true;
    // Not awaited: the guard may ask the user, and the tab stays usable.
    _runCloseGuard(tab->id, tab->closeGuard);
}

QCoro::Task<> WebviewShellState::_runCloseGuard(QString id, NativeCloseGuard guard)
{
    QPointer<WebviewShellState> self(this);
    bool allowed = false;
    try {
        allowed = co_await (*guard)();
    } catch (...) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-MAINTENANCE] Close confirmation did not complete."));
    }
    if (!self)
        co_return;
    WebviewTab *tab = this->record(id);
    if (!tab)
        co_return;
    tab->closing = false;
    if (allowed && tab->alive)
        _closeTabNow(id);
}

void WebviewShellState::_closeTabNow(const QString &id)
{
    const QList<WebviewTab *> open = visibleTabs();
    const qsizetype position = std::find_if(open.begin(), open.end(),
                                            [&](const WebviewTab *tab) { return tab->id == id; })
        - open.begin();
    if (position == open.size())
        return;
    // Held so that the record outlives its removal from the list below.
    std::shared_ptr<WebviewTab> tab;
    for (const auto &record : std::as_const(m_tabs)) {
        if (record.get() == open.at(position))
            tab = record;
    }
    const std::optional<WorkspaceTabSnapshot> snapshot = _captureWorkspaceTab(*tab);
    setState([&] {
        if (snapshot) {
            m_recentlyClosed.prepend(*snapshot);
            while (m_recentlyClosed.size() > kRecentlyClosedLimit)
                m_recentlyClosed.removeLast();
        }
        tab->alive = false;
        ++tab->generation;
        if (auto *layout = m_layouts.value(tab->viewId))
            layout->removeTab(tab->id);
        if (m_selectedTabId == tab->id) {
            const QList<WebviewTab *> remaining = visibleTabs();
            if (const WebviewTab *next = shownTab(m_currentViewId))
                m_selectedTabId = next->id;
            else if (remaining.isEmpty())
                m_selectedTabId.reset();
            else
                m_selectedTabId = remaining.at(std::min(position, remaining.size() - 1))->id;
        }
        _collectClosedPages();
        if (!hasOpenTabs() && !m_options.onAppHome)
            _addExpressDestination(_makeHomeTab(WebSessionProfile::primary()));
    });
    if (!hasOpenTabs() && m_options.onAppHome) {
        const auto home = m_options.onAppHome;
        home();
    }
}

bool WebviewShellState::canReopenClosedTab() const
{
    // A restore places its own tabs first; a reopened one would land among
    // them.
    return !m_recentlyClosed.isEmpty() && !m_workspaceRestoring;
}

QCoro::Task<> WebviewShellState::reopenClosedTab()
{
    if (!canReopenClosedTab())
        co_return;
    const WorkspaceTabSnapshot snapshot = m_recentlyClosed.first();
    const RestoreOutcome outcome = _restoreWorkspaceTab(snapshot);
    if (outcome.tabId) {
        const QString tabId = *outcome.tabId;
        setState([&] {
            const auto entry = std::find_if(
                m_recentlyClosed.begin(), m_recentlyClosed.end(),
                [&](const WorkspaceTabSnapshot &closed) { return closed.id == snapshot.id; });
            if (entry != m_recentlyClosed.end())
                m_recentlyClosed.erase(entry);
            selectTab(tabId);
        });
    }
    if (!outcome.messages.isEmpty())
        _workspaceMessage(outcome.messages.join(QLatin1Char('\n')));
}

std::optional<WorkspaceTabSnapshot>
WebviewShellState::_captureWorkspaceTab(const WebviewTab &tab) const
{
    if (!tab.alive || m_endedSessions.contains(tab.profile.id))
        return std::nullopt;
    const NativeTabKind *kind = tab.native ? nativeTabKind(tab.native->kind()) : nullptr;
    if (kind && kind->dropsWhenUnavailable && !kind->available())
        return std::nullopt;
    WorkspaceTabSnapshot snapshot;
    snapshot.id = tab.id;
    snapshot.title = WorkspaceTabSnapshot::savedTitle(tab.status.title);
    if (!tab.isNative()) {
        std::optional<QUrl> address = tab.pendingUrl ? tab.pendingUrl : tab.savedUrl;
        // Only a page first reached by a plain GET may be opened again by
        // its address.
        const bool plainGet = !tab.initialRequest
            && (!tab.initialNavigationMethod
                || *tab.initialNavigationMethod == QLatin1String("GET"));
        if (!address && plainGet)
            address = tab.targetUrl;
        if (!address || !isSaveableTabUrl(*address, QUrl(m_options.config.platformOrigin())))
            return std::nullopt;
        WorkspaceSavedPage page {.url = *address};
        if (!tab.profile.isPrimary) {
            page.targetWebsiteUserId = tab.profile.websiteUserId;
            page.userName = tab.profile.label;
            page.colour = tab.profile.accentColor.rgba();
        }
        snapshot.page = page;
        return snapshot;
    }
    snapshot.kind = tab.native->kind();
    if (tab.native->hasValue())
        snapshot.request = tab.native->json();
    return snapshot;
}

WebviewShellState::RestoreOutcome
WebviewShellState::_restoreWorkspaceTab(const WorkspaceTabSnapshot &snapshot,
                                        const QSet<QString> &claimed)
{
    if (snapshot.kind == QLatin1String(WorkspaceTabSnapshot::webKind))
        return _restoreWebTab(snapshot, claimed);
    return _restoreNativeTab(snapshot, claimed);
}

WebviewShellState::RestoreOutcome
WebviewShellState::_restoreWebTab(const WorkspaceTabSnapshot &snapshot,
                                  const QSet<QString> &claimed)
{
    if (!snapshot.page
        || !isSaveableTabUrl(snapshot.page->url, QUrl(m_options.config.platformOrigin())))
        return {std::nullopt,
                {snapshot.title + QStringLiteral(": this page address cannot be reopened.")}};
    const WorkspaceSavedPage &page = *snapshot.page;
    if (page.targetWebsiteUserId) {
        return {std::nullopt,
                {page.userName.value_or(snapshot.title)
                 + QStringLiteral(": This build does not support isolated user sessions.")}};
    }
    const QString address = page.url.toString();
    for (const WebviewTab *open : visibleTabs()) {
        if (open->profile.isPrimary && open->status.restorable && open->status.url
            && open->status.url->toString() == address && !claimed.contains(open->id))
            return {open->id, {}};
    }
    WebviewTabOptions options;
    options.targetUrl = page.url;
    options.offerNative = false;
    auto tab = _makeTab(std::move(options));
    setState([&] { _addExpressDestination(tab); });
    return {tab->id, {}};
}

WebviewShellState::RestoreOutcome
WebviewShellState::_restoreNativeTab(const WorkspaceTabSnapshot &snapshot,
                                     const QSet<QString> &claimed)
{
    const NativeTabKind *kind = nativeTabKind(snapshot.kind);
    if (!kind || !kind->available())
        return {std::nullopt,
                {snapshot.title + QStringLiteral(": this native view is unavailable.")}};
    WebviewTabOptions options;
    options.offerNative = false;
    try {
        options.native = !snapshot.request && kind->allowsNoRequest
            ? NativeTabRequest(kind->name, snapshot.title)
            : kind->fromJson(snapshot.request.value_or(QJsonObject()));
    } catch (const AppException &error) {
        return {std::nullopt, {snapshot.title + QStringLiteral(": ") + error.message()}};
    }
    if (kind->restoreReusesEqualTab) {
        for (const WebviewTab *open : visibleTabs()) {
            if (open->native && open->native->kind() == kind->name
                && open->native->sameRequest(*options.native) && !claimed.contains(open->id))
                return {open->id, {}};
        }
    }
    auto tab = _makeTab(std::move(options));
    tab->status.title = snapshot.title;
    tab->status.loading = false;
    setState([&] { _addExpressDestination(tab); });
    return {tab->id, {}};
}
