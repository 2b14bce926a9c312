// The workspace's side of the AI sidebar: whether AI may be offered, which
// window shows the panel, opening and closing it, its mode and width with
// their keychain entries, and what the panel reports.
#include "app/workspace/webview_shell_state.h"

#include "app/ai_sidebar/ai_sidebar_access_service.h"
#include "app/ai_sidebar/ai_sidebar_log.h"
#include "app/ai_sidebar/workspace_ai_sidebar_surface.h"
#include "app/auth/auth_gate.h"
#include "app/prestart/link/prestart_link.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/workspace_log.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// The kind of the native maintenance tab, whose window asks for the
// maintenance assistant.
const QString kMaintenanceKind = QStringLiteral("maintenance");

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// Whether the platform still knows the session; none when it cannot tell.
QCoro::Task<std::optional<bool>> platformSessionSignedIn(CorvessenConfig config,
                                                         SessionReader reader)
{
    AiSidebarAccessService service(QUrl(config.platformOrigin()), std::move(reader));
    const std::optional<bool> signedIn = co_await service.checkSignedIn();
    co_return signedIn;
}

} // namespace

bool WebviewShellState::_canUseNativeAi() const
{
    if (_ai._aiUnavailable)
        return false;
    return m_options.aiSidebarAllowed || _ai._aiAvailable;
}

bool WebviewShellState::_aiSidebarVisibleIn(qint64 viewId, const WebviewTab *tab) const
{
    return _ai._aiSidebarOpen && viewId == _ai._aiSidebarWindow && _canUseNativeAi()
        && (!tab || tab->profile.isPrimary);
}

void WebviewShellState::_toggleNativeAiSidebar(qint64 viewId)
{
    if (!_canUseNativeAi())
        return;
    if (_ai._aiSidebarOpen && _ai._aiSidebarWindow == viewId) {
        _hideAiSidebar();
        return;
    }
    const WebviewTab *selected = shownTab(viewId);
    const bool maintenance
        = selected && selected->native && selected->native->kind() == kMaintenanceKind;
    setState([&] {
        _ai._aiSidebarStarted = true;
        _ai._aiSidebarOpen = true;
        _ai._aiSidebarWindow = viewId;
        _ai._aiSidebarAgent = maintenance ? AiSidebarAgent::maintenance : AiSidebarAgent::fleet;
    });
}

void WebviewShellState::_hideAiSidebar()
{
    if (!_ai._aiSidebarOpen)
        return;
    setState([&] { _ai._aiSidebarOpen = false; });
}

void WebviewShellState::setAiSidebarMode(AiSidebarMode mode)
{
    _ai._aiSidebarAdjusted = true;
    if (mode != _ai._aiSidebarMode) {
        setState([&] { _ai._aiSidebarMode = mode; });
        _saveAiSidebarPreferences();
    }
    if (!_ai.panel)
        return;
    // The panel's own mode first: a dock command it sends again once its page
    // answers must carry this mode, not the one it had before this refresh.
    _ai.panel->setMode(mode);
    _ai.panel->setDocked(mode == AiSidebarMode::push);
}

void WebviewShellState::_setAiSidebarWidth(qreal width)
{
    const qreal clamped = AiSidebarPreferences::clampWidth(width);
    _ai._aiSidebarAdjusted = true;
    if (std::abs(clamped - _ai._aiSidebarWidth) >= 0.5)
        setState([&] { _ai._aiSidebarWidth = clamped; });
}

void WebviewShellState::_commitAiSidebarWidth(qreal width)
{
    _setAiSidebarWidth(width);
    _saveAiSidebarPreferences();
    if (_ai.panel)
        _ai.panel->setWidth(_ai._aiSidebarWidth);
}

void WebviewShellState::_resetAiSidebarWidth()
{
    _commitAiSidebarWidth(AiSidebarPreferences::kDefaultWidth);
}

void WebviewShellState::_onAiSidebarDockedChanged(bool docked)
{
    const AiSidebarMode mode = docked ? AiSidebarMode::push : AiSidebarMode::overlay;
    _ai._aiSidebarAdjusted = true;
    if (mode == _ai._aiSidebarMode)
        return;
    setState([&] { _ai._aiSidebarMode = mode; });
    _saveAiSidebarPreferences();
    if (_ai.panel)
        _ai.panel->setMode(mode);
}

void WebviewShellState::_onAiSidebarSavedWidthReported(qreal width)
{
    // The user's own width of this run wins over the page's memory.
    if (_ai._aiSidebarAdjusted)
        return;
    const qreal clamped = AiSidebarPreferences::clampWidth(width);
    if (std::abs(clamped - _ai._aiSidebarWidth) >= 1)
        setState([&] { _ai._aiSidebarWidth = clamped; });
}

void WebviewShellState::_onAiSidebarReviewExpandedChanged(bool expanded)
{
    if (expanded != _ai._aiReviewExpanded)
        setState([&] { _ai._aiReviewExpanded = expanded; });
}

void WebviewShellState::_onAiSidebarAvailabilityChanged(bool available)
{
    if (available) {
        if (!_ai._aiAvailable || _ai._aiUnavailable)
            setState([&] {
                _ai._aiAvailable = true;
                _ai._aiUnavailable = false;
            });
        return;
    }
    if (!_ai._aiUnavailable || _ai._aiSidebarOpen)
        setState([&] {
            _ai._aiUnavailable = true;
            _ai._aiSidebarOpen = false;
        });
}

void WebviewShellState::_openAiSidebarLink(const QUrl &url)
{
    if (m_options.config.isPlatformUrl(url)) {
        // The chat stands where no page has shown anything yet: a link
        // opens a native screen only when it names what to show (an
        // asset's or a site's map), and the new web tab offers native
        // screens only for the pre-start links it takes over itself.
        const std::shared_ptr<const NativeTabRegistry> registry = m_options.nativeTabs;
        const std::optional<NativeTabRequest> request
            = registry ? registry->requestFromLink(url, _platformRoot(), false) : std::nullopt;
        if (request && openNativeTab(*request))
            return;
        const QString host = m_options.config.universalLinkHost();
        openTab(url,
                PrestartLink::fromUri(url, host, QUrl(m_options.config.platformOrigin()).port(443))
                    .has_value());
        return;
    }
    if (!isWebScheme(url))
        return;
    if (!QDesktopServices::openUrl(url))
        debugPrint(lcAiSidebar(), QStringLiteral("[CV-AI] the browser did not open a link"));
}

WorkspaceAiSidebarInputs WebviewShellState::_aiSidebarInputs(qint64 viewId, const WebviewTab *tab,
                                                             CVTheme theme) const
{
    WorkspaceAiSidebarInputs inputs;
    inputs.open = _aiSidebarVisibleIn(viewId, tab);
    inputs.hostsSidebar
        = _ai._aiSidebarStarted && viewId == _ai._aiSidebarWindow && _canUseNativeAi();
    inputs.mode = _ai._aiSidebarMode;
    inputs.width = _ai._aiSidebarWidth;
    inputs.reviewExpanded = _ai._aiReviewExpanded;
    inputs.theme = theme;
    return inputs;
}

AiSidebarWebView *WebviewShellState::_aiSidebarPanelFor(qint64 viewId, const WebviewTab *tab,
                                                        CVTheme theme)
{
    if (!_ai._aiSidebarStarted || viewId != _ai._aiSidebarWindow || !_canUseNativeAi())
        return nullptr;
    QPointer<WebviewShellState> self(this);
    AiSidebarWebViewCallbacks callbacks;
    callbacks.onHide = [self] {
        if (self)
            self->_hideAiSidebar();
    };
    callbacks.onDockedChanged = [self](bool docked) {
        if (self)
            self->_onAiSidebarDockedChanged(docked);
    };
    callbacks.onSavedWidthReported = [self](qreal width) {
        if (self)
            self->_onAiSidebarSavedWidthReported(width);
    };
    callbacks.onReviewExpandedChanged = [self](bool expanded) {
        if (self)
            self->_onAiSidebarReviewExpandedChanged(expanded);
    };
    callbacks.onAvailabilityChanged = [self](bool available) {
        if (self)
            self->_onAiSidebarAvailabilityChanged(available);
    };
    callbacks.onOpenLink = [self](const QUrl &url) {
        if (self)
            self->_openAiSidebarLink(url);
    };
    callbacks.onAuthExpired = [self] {
        if (self && self->m_options.onAuthExpired)
            self->m_options.onAuthExpired();
    };
    callbacks.onAccountDeleted = [self] {
        if (self)
            self->_onAiSidebarAccountDeleted();
    };
    callbacks.onToggleMode = [self] {
        if (self)
            self->setAiSidebarMode(self->_ai._aiSidebarMode == AiSidebarMode::push
                                       ? AiSidebarMode::overlay
                                       : AiSidebarMode::push);
    };
    if (!_ai.panel)
        _ai.panel = new AiSidebarWebView(m_options.config, _ai._aiSidebarAgent, callbacks);
    else
        _ai.panel->setCallbacks(callbacks);
    AiSidebarWebView *panel = _ai.panel;
    panel->setTheme(theme);
    panel->setMode(_ai._aiSidebarMode);
    panel->setWantOpen(_aiSidebarVisibleIn(viewId, tab), _ai._aiSidebarAgent);
    return panel;
}

AiSidebarPreferencesStore &WebviewShellState::_aiSidebarPreferenceStore()
{
    if (!_ai._aiSidebarPreferences)
        _ai._aiSidebarPreferences = std::make_unique<AiSidebarPreferencesStore>();
    return *_ai._aiSidebarPreferences;
}

void WebviewShellState::_saveAiSidebarPreferences()
{
    _aiSidebarPreferenceStore().save({_ai._aiSidebarMode, _ai._aiSidebarWidth});
}

void WebviewShellState::_restoreAiSidebarPreferences()
{
    QPointer<WebviewShellState> self(this);
    auto restore = [](QPointer<WebviewShellState> self) -> QCoro::Task<> {
        const AiSidebarPreferences stored = co_await self->_aiSidebarPreferenceStore().load();
        if (!self || self->_ai._aiSidebarAdjusted)
            co_return;
        self->setState([&] {
            self->_ai._aiSidebarMode = stored.mode;
            self->_ai._aiSidebarWidth = stored.width;
        });
    };
    restore(self);
}

void WebviewShellState::_aiSidebarOptionsChanged(const WebviewShellOptions &previous)
{
    if (previous.nativeFeatures && !m_options.nativeFeatures && _ai._aiSidebarOpen) {
        setState([&] { _ai._aiSidebarOpen = false; });
        if (_ai.panel)
            _ai.panel->hidePanel();
    }
    if (!previous.aiSidebarAllowed && m_options.aiSidebarAllowed && _ai._aiUnavailable)
        setState([&] { _ai._aiUnavailable = false; });
    if (previous.aiSidebarAllowed && !m_options.aiSidebarAllowed && !_ai._aiAvailable)
        setState([&] {
            _ai._aiSidebarOpen = false;
            _ai._aiSidebarStarted = false;
            _ai._aiReviewExpanded = false;
        });
}

void WebviewShellState::_deactivateAiSidebar()
{
    setState([&] {
        _ai._aiSidebarOpen = false;
        _ai._aiSidebarStarted = false;
        _ai._aiReviewExpanded = false;
        _ai._aiAvailable = false;
        _ai._aiUnavailable = false;
        _ai._aiSidebarAgent = AiSidebarAgent::fleet;
    });
    // The next account's panel starts afresh.
    if (_ai.panel)
        _ai.panel->deleteLater();
    _ai.panel = nullptr;
}

void WebviewShellState::_onAiSidebarAccountDeleted()
{
    if (_ai.confirmingAccountDeleted)
        return;
    _ai.confirmingAccountDeleted = true;
    SessionReader reader = m_options.signIn.readSessionCookie;
    if (!reader)
        reader = AuthGate(m_options.config).sessionReader();
    auto confirm = [](QPointer<WebviewShellState> self, CorvessenConfig config,
                      SessionReader reader) -> QCoro::Task<> {
        const std::optional<bool> signedIn
            = co_await platformSessionSignedIn(std::move(config), std::move(reader));
        if (!self)
            co_return;
        self->_ai.confirmingAccountDeleted = false;
        // Only a session the platform has ended is a deleted account; a page
        // that merely went to the address signs out as an expired session.
        const bool deleted = signedIn.has_value() && !*signedIn;
        debugPrint(lcAiSidebar(),
                   deleted ? QStringLiteral("[CV-AI] account deletion confirmed")
                           : QStringLiteral("[CV-AI] account deletion not confirmed: "
                                            "handled as an expired session"));
        const std::function<void()> next
            = deleted ? self->m_options.onAccountDeleted : self->m_options.onAuthExpired;
        if (next)
            next();
    };
    confirm(this, m_options.config, std::move(reader));
}
