#include "app/workspace/webview_shell_state.h"

#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/webview/navigation_policy.h"
#include "app/webview/webview_popup_windows.h"
#include "app/workspace/native_tab_registry.h"

#include <QTimer>

// --- Page options and page reports ------------------------------------------

WebviewShellOptions WebviewShellState::_optionsFor(const WebviewTab &tab) const
{
    WebviewShellOptions options;
    options.config = m_options.config;
    options.loginToken = tab.initialToken;
    options.targetUrl = tab.targetUrl;
    options.offerStartNative = tab.offerNative;
    options.onAppHome = m_options.onAppHome;
    options.nativeFeatures = m_options.nativeFeatures;
    if (tab.profile.isPrimary) {
        options.onExchangeDone = m_options.onExchangeDone;
        options.onSignedIn = m_options.onSignedIn;
        options.signIn = m_options.signIn;
        // The catalogue of an expired sign-in goes before the boot screen
        // hears of it.
        const QPointer<WebviewShellState> state(const_cast<WebviewShellState *>(this));
        options.onAuthExpired = [state] {
            // The state change below rebuilds the page's options, and with
            // them this function: nothing of it is used after that.
            const QPointer<WebviewShellState> self = state;
            if (!self)
                return;
            const auto expired = self->m_options.onAuthExpired;
            self->_clearPrimaryProfileCache();
            self->_clearPrimaryAccountRecord();
            self->_clearNavigationCatalog(WebSessionProfile::primary());
            if (expired)
                expired();
        };
        options.onAccountDeleted = m_options.onAccountDeleted;
        options.openOfflinePrestarts = m_options.openOfflinePrestarts;
        options.openNativePrestart = m_options.openNativePrestart;
        options.onLogout = m_options.onLogout;
        options.enrolKiosk = m_options.enrolKiosk;
        options.onKioskEnrolled = m_options.onKioskEnrolled;
        options.onKioskRevoked = m_options.onKioskRevoked;
        options.onNavigationStarted = m_options.onNavigationStarted;
        options.onExpressNavigation = m_options.onExpressNavigation;
        options.websiteUserId = m_options.websiteUserId;
        return options;
    }
    // Another user's pages never act on the signed-in account: their
    // sign-out events end only that user's session.
    const QPointer<WebviewShellState> self(const_cast<WebviewShellState *>(this));
    const WebSessionProfile profile = tab.profile;
    options.onAuthExpired = [self, profile] {
        if (self)
            self->_endUserSession(profile,
                                  QStringLiteral("This user session has ended. Open the "
                                                 "user again from your own Users page."));
    };
    options.onAccountDeleted = [self, profile] {
        if (self)
            self->_endUserSession(profile, QStringLiteral("This user account has been deleted."));
    };
    return options;
}

WebviewPageOptions WebviewShellState::pageOptionsFor(const WebviewTab &tab, bool shown)
{
    WebviewPageOptions page;
    page.options = _optionsFor(tab);
    page.workspaceTab = true;
    page.hideSidebar = true;
    page.navigationCatalogScript = _navigationCatalogScript();
    page.nativeEntry = tab.nativeEntry;
    page.visible = shown && !m_endedSessions.contains(tab.profile.id);
    page.windowId = tab.windowId;
    page.profile = tab.profile;
    if (m_profileThemes.contains(tab.profile.id))
        page.profileTheme = m_profileThemes.value(tab.profile.id);
    page.initialRequest = tab.initialRequest;
    page.initialNavigationMethod = tab.initialNavigationMethod;

    // The page may outlive its record and the state: every callback finds
    // both again by id.
    const QPointer<WebviewShellState> self(this);
    const QString id = tab.id;
    page.onFocused = [self, id] {
        const WebviewTab *tab = self ? self->tab(id) : nullptr;
        auto *layout = tab ? self->m_layouts.value(tab->viewId) : nullptr;
        const WorkspacePanePtr pane = layout ? layout->paneForTab(id) : nullptr;
        if (pane && pane->selectedTabId() == id)
            self->focusPane(tab->viewId, pane->id());
    };
    page.onPageChanged = [self, id](const WebviewPageStatus &status) {
        if (self)
            self->_onPageChanged(id, status);
    };
    page.onDesktopChromeChanged = [self, id](const DesktopWebChromeState &state) {
        if (self)
            self->_onDesktopChromeChanged(id, state);
    };
    page.onOpenPopup = [self, id](const WebviewPopupRequest &request) {
        return self && self->_openPopup(id, request);
    };
    const std::shared_ptr<const NativeTabRegistry> registry = m_options.nativeTabs;
    if (tab.profile.isPrimary && registry && registry->takesOverLinks()) {
        page.nativeLinkRequest
            = [registry, origin = _platformRoot()](const QUrl &url, bool committed) {
                  return registry->requestFromLink(url, origin, committed);
              };
        page.onOpenNativeTab = [self, id](const NativeTabRequest &request) {
            return self && self->openNativeTabFromPage(id, request);
        };
    }
    if (tab.profile.isPrimary && m_options.onOpenNativeInbox) {
        page.onOpenNativeNotifications
            = [self, id] { return self && self->_openNativeNotificationsFromWeb(id); };
    }
    page.onCloseTab = [self, id] {
        if (self)
            self->closeTab(id);
    };
    page.onBackExhausted = [self, id] {
        if (self)
            self->_returnToPreviousContext(id);
    };
    page.onThemeChanged = [self, id](CVTheme theme) {
        if (self)
            self->_setProfileTheme(id, theme);
    };
    page.onOpenIsolatedUser = [self](const QUrl &url, const std::optional<QString> &label) {
        if (self)
            self->_requestUserSession(url, label);
    };
    const WebSessionProfile profile = tab.profile;
    page.onSessionError = [self, profile](const QString &message) {
        if (self)
            self->_sessionReadinessError(profile, message);
    };
    return page;
}

void WebviewShellState::_setProfileTheme(const QString &tabId, CVTheme theme)
{
    const WebviewTab *tab = this->record(tabId);
    // The primary profile's theme is the application's, set by its pages.
    if (!tab || tab->profile.isPrimary)
        return;
    const QString profileId = tab->profile.id;
    if (m_profileThemes.contains(profileId) && m_profileThemes.value(profileId) == theme)
        return;
    setState([&] { m_profileThemes.insert(profileId, theme); });
}

void WebviewShellState::_onPageChanged(const QString &tabId, const WebviewPageStatus &status)
{
    WebviewTab *tab = this->record(tabId);
    if (!tab || tab->status == status)
        return;
    tab->status = status;
    if (status.restorable && status.url && isSaveableTabUrl(*status.url, _platformRoot())) {
        const QUrl &url = *status.url;
        // A page that passes through the platform's home page on its way to
        // a pending address keeps that address as the one to save.
        if (!tab->pendingUrl) {
            tab->savedUrl = url;
        } else if (url == *tab->pendingUrl || !_isPlatformHome(url, _platformRoot())) {
            tab->savedUrl = url;
            tab->pendingUrl.reset();
        }
    }
    // Pages report from inside their own updates.
    rebuildAfterFrame(tabId);
}

void WebviewShellState::_onDesktopChromeChanged(const QString &tabId,
                                                const DesktopWebChromeState &state)
{
    // Only a navigation source speaks for its profile: a closed tab's page
    // may live on (an opener kept for its popup). The compact menu reads its
    // probe on the menu's own terms, so the probe's reports are not taken.
    WebviewTab *tab = this->tab(tabId);
    if (!tab || !_isNavigationSource(*tab) || tab->chromeState == state)
        return;
    tab->chromeState = state;
    _notePrimaryProfileChrome(*tab, state);
    // A read of the previous document's navigation must not land.
    if (!state.ready) {
        ++tab->generation;
        tab->catalogReading = false;
    }
    // Pages report from inside their own updates.
    rebuildAfterFrame(tabId);
    if (!state.ready)
        return;
    const int generation = tab->generation;
    QTimer::singleShot(0, this,
                       [this, tabId, generation] { _onNavigationSourceReady(tabId, generation); });
}

bool WebviewShellState::_openPopup(const QString &openerId, const WebviewPopupRequest &request)
{
    const WebviewTab *opener = record(openerId);
    if (!opener)
        return false;
    const QString method = request.method ? request.method->toUpper() : QStringLiteral("GET");
    const QPointer<WebviewPage> openerPage = opener->page;
    if (request.url && method == QLatin1String("GET") && openerPage
        && openerPage->openNativeLink(*request.url)) {
        _discardPopup(request.windowId);
        return true;
    }
    if (request.url && NavigationPolicy(m_options.config).isIsolatedSwitchUrl(*request.url)) {
        _discardPopup(request.windowId);
        _requestUserSession(*request.url);
        return true;
    }
    opener = record(openerId);
    if (!opener)
        return false;
    WebviewTabOptions options;
    options.windowId = request.windowId;
    options.parentId = openerId;
    options.offerNative = false;
    options.profile = opener->profile;
    options.initialNavigationMethod = method;
    auto popup = _makeTab(std::move(options));
    const qint64 viewId = opener->viewId;
    setState([&] {
        m_currentViewId = viewId;
        _addExpressDestination(popup);
    });
    return true;
}

QCoro::Task<> WebviewShellState::_discardPopup(int windowId)
{
    // The window waits in the registry until a popup tab adopts it; this
    // build's host keeps no popup windows of its own. Gone only after the
    // opener's engine has finished handing the new window over: this runs
    // inside that call.
    WebviewPopupWindows &windows = WebviewPopupWindows::instance();
    QTimer::singleShot(0, &windows,
                       [windowId] { WebviewPopupWindows::instance().discard(windowId); });
    co_return;
}

// --- User sessions ----------------------------------------------------------

void WebviewShellState::_endUserSession(const WebSessionProfile &profile, const QString &message)
{
    if (profile.isPrimary || m_endedSessions.value(profile.id) == message)
        return;
    const QString profileId = profile.id;
    setState([&] { m_endedSessions.insert(profileId, message); });
    _clearNavigationCatalog(profile);
}

void WebviewShellState::_sessionReadinessError(const WebSessionProfile &profile,
                                               const QString &message)
{
    // The primary profile's session hand-off is not kept on this build, so
    // only another user's session can end here.
    if (!profile.isPrimary)
        _endUserSession(profile, message);
}

// The platform's home page, with or without the dashboard scope the native
// entry adds. A page passes through it on its way to a restored address.
bool WebviewShellState::_isPlatformHome(const QUrl &url, const QUrl &origin)
{
    if (url.scheme() != origin.scheme() || url.authority() != origin.authority())
        return false;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return false;
    if (url.hasFragment())
        return false;
    return !url.hasQuery() || url.query() == QLatin1String("app_dashboard_scope=all");
}
