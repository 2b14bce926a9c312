// The signed-in user's account controls of the workspace: what its pages
// report about the account, the account button of native tabs and where each
// of its rows leads, sending feedback from a page that offers it, and the
// theme and client choices, read from and changed through a platform page of
// the same user (an open web tab, else a page loaded hidden in the dialog).
#include "app/workspace/webview_shell_state.h"

#include "app/profile/profile_popup_route.h"
#include "app/profile/profile_preference_picker.h"
#include "app/profile/profile_preference_scripts.h"
#include "app/profile/profile_preferences.h"
#include "app/profile/profile_settings_exception.h"
#include "app/profile/profile_theme_surface.h"
#include "app/widgets/cv.h"
#include "app/workspace/profile_preferences_loader.h"
#include "app/workspace/workspace_log.h"
#include "toolkit/widgets/navigator.h"

#include <qcoro/qcorotimer.h>

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

// One theme or client request: what it was asked for, where it reads, and
// what it tells the state.
struct ProfilePreferenceRequest
{
    // "client" or "theme". It selects the page to load, the picker to show and the way a change is
    // confirmed.
    QString kind;
    QString tabId;
    // The widget the request was made from. Once it is destroyed the request no longer counts as
    // current.
    QPointer<QWidget> hostContext;
    WebSessionProfile profile;
    // Colours the dialog and the hidden page. Unlike activeTheme it always has a value, falling
    // back to the theme of the host widget.
    CVTheme theme = CVTheme::light;
    // The theme in force for the profile, when one is known: the picker
    // marks it, whatever the page it reads from still selects.
    std::optional<CVTheme> activeTheme;
    // Open web tabs of the profile, in order; past the last, the hidden page.
    QStringList sources;
    // Moves on only when a client request finds no clients in a tab. With two sources, 0 and 1
    // read the tabs and 2 means the hidden page.
    qsizetype current = 0;
    std::function<void(CVTheme theme)> onThemeChanged;
    std::function<void()> onClientChanged;
    // This and onClientsLoaded are set for the primary profile only, so they must be tested before
    // a call.
    std::function<void(const QString &label)> onClientSelected;
    std::function<void(bool hasClients, const QString &label)> onClientsLoaded;

    std::optional<QString> currentSource() const
    {
        // With no open tab of the profile the list is empty, 0 < 0 fails, and the hidden page is
        // used at once.
        if (current < sources.size())
            return sources.at(current);
        return std::nullopt;
    }
};

// The page one read came from, and the preferences it gave.
struct ProfilePreferenceRead
{
    std::optional<ProfilePreferences> preferences;
    // Empty when the hidden page in the dialog was read, which changes how a chosen client is
    // confirmed.
    std::optional<QString> sourceId;
    QPointer<ProfilePreferencesLoader> dialog;
    QPointer<WebviewPage> page;
    // Kept along with the token because they tell different things: a reload keeps the engine page
    // and changes the token, while a replaced page changes both what is held here and the source.
    QPointer<QWebEnginePage> controller;
    QString documentToken;
};

namespace {

constexpr auto kPoll = 100ms;
constexpr auto kPageLimit = 20s;
constexpr auto kScriptLimit = 20s;
const QString kProfileUnavailable = QStringLiteral("Profile settings are unavailable.");
const QString kUserChanged = QStringLiteral("The selected user has changed.");
const QString kPageChanged = QStringLiteral("The selected page has changed.");

// Thrown inside the loading coroutine, so the message reaches whoever awaits it.
[[noreturn]] void fail(const QString &message)
{
    throw ProfileSettingsException(message);
}

QUrl rootOf(const CorvessenConfig &config)
{
    return QUrl(config.platformOrigin() + QStringLiteral("/"));
}

} // namespace

// --- What pages report about the account -------------------------------------

void WebviewShellState::_notePrimaryProfileChrome(const WebviewTab &tab,
                                                  const DesktopWebChromeState &state)
{
    // A page that is not ready has nothing reliable to report, and other users' pages must not
    // change the primary account's record.
    if (!tab.profile.isPrimary || !state.ready)
        return;
    // An empty name leaves the last known one in place, so the button does not lose its label
    // between pages.
    if (!state.userName.isEmpty())
        _primaryUserName = state.userName;
    // Follows the latest ready report, unlike the two values below, which keep what an earlier
    // page told when this one brings nothing.
    _primaryFeedback = state.feedback;
    if (state.usersPermissions)
        _primaryUsersPermissions = state.usersPermissions;
    if (state.systemSettings)
        _primarySystemSettings = state.systemSettings;
    // Three cases: true, false and not known. When it is not known, neither branch runs and the
    // remembered client stays.
    if (state.hasClients == true) {
        _primaryHasClients = true;
        if (!state.clientLabel.isEmpty())
            _primaryClientLabel = state.clientLabel;
    } else if (state.hasClients == false) {
        // The account's own pages carry no client selector.
        const QString path = QUrl(state.url).path();
        // A report of no clients from "/profile/" is therefore ignored, and the label learned on
        // another page survives a visit there.
        if (path != u"/profile/" && path != u"/account/delete/") {
            _primaryHasClients = false;
            _primaryClientLabel.clear();
        }
    }
    // Set by _openDesktopFeedback for the tab it opened. Reports from other tabs end here and
    // leave the wait in place.
    if (_feedbackTabId != tab.id)
        return;
    // Reset before acting, so that a second ready report of the same tab does not send the action
    // again.
    _feedbackTabId.reset();
    if (state.feedback)
        _performFeedbackIn(this, tab.id);
}

// Goes back to "not known" rather than false. The account button tests for != false, so its rows
// stay on offer until a page says otherwise.
void WebviewShellState::_clearPrimaryAccountRecord()
{
    _primaryUserName.clear();
    _primaryHasClients.reset();
    _primaryClientLabel.clear();
    _primaryUsersPermissions.reset();
    _primarySystemSettings.reset();
    _primaryFeedback.reset();
    _feedbackTabId.reset();
}

QString WebviewShellState::_desktopNativeAccountName() const
{
    // Trimmed first, so a configured name of spaces only counts as none and the next source is
    // asked.
    const QString configured = m_options.accountName.value_or(QString()).trimmed();
    if (!configured.isEmpty())
        return configured;
    if (!_primaryUserName.isEmpty())
        return _primaryUserName;
    // Reached when no ready report has given a name; a visible tab may still hold one in its own
    // state.
    for (const WebviewTab *tab : visibleTabs()) {
        if (tab->profile.isPrimary && !tab->chromeState.userName.isEmpty())
            return tab->chromeState.userName;
    }
    return QStringLiteral("Account");
}

// --- The account button of native tabs ---------------------------------------

std::optional<DesktopNativeProfileButtonInputs>
WebviewShellState::_desktopNativeProfileInputs(qint64 viewId, CVTheme theme,
                                               const QColor &foreground, QWidget *hostContext)
{
    // The button belongs to native tabs. An empty result means that this window has none to show.
    const WebviewTab *shown = shownTab(viewId);
    if (!shown || !shown->isNative() || m_endedSessions.contains(shown->profile.id))
        return std::nullopt;
    // The callbacks may run long after this call, so they hold a guarded pointer and the tab's id,
    // and look the tab up again when they run.
    const QPointer<WebviewShellState> self(this);
    const QString tabId = shown->id;
    const QPointer<QWidget> context(hostContext);
    const auto preference = [self, tabId, context](const QString &kind) {
        return [self, tabId, context, kind] {
            if (self)
                self->_showMobileProfilePreference(tabId, kind, context);
        };
    };
    // Takes the config's getter rather than its result, so the address is worked out when the row
    // is chosen, not when the button is built.
    const auto page = [self, tabId](QUrl (CorvessenConfig::*address)() const) {
        return [self, tabId, address] {
            if (self)
                self->_openMobileProfilePage(tabId, (self->m_options.config.*address)());
        };
    };

    DesktopNativeProfileButtonInputs inputs;
    inputs.accountName = _desktopNativeAccountName();
    inputs.foreground = foreground;
    inputs.theme = theme;
    inputs.accent = shown->profile.accentColor;
    inputs.clientLabel = _primaryClientLabel;
    // Comparing an optional with false gives true both for "yes" and for "not known"; only a
    // definite "no" turns the client row off. The rows below use the same test.
    inputs.clientsKnown = _primaryHasClients != false;
    inputs.beforeOpen = [self, viewId] {
        if (!self)
            return;
        // The rows act only for the selected tab, as _profileActionCurrent checks, so the window
        // takes the focus before the menu opens.
        self->focusWindow(viewId);
        // The menu drops over the window's right edge, where the panel lies.
        if (self->_ai._aiSidebarOpen && self->_ai._aiSidebarWindow == viewId)
            self->_hideAiSidebar();
    };
    if (_primaryHasClients != false)
        inputs.client = preference(QStringLiteral("client"));
    inputs.themeAction = preference(QStringLiteral("theme"));
    inputs.profile = [self, tabId] {
        if (self)
            self->_openMobileProfile(tabId);
    };
    if (_primaryUsersPermissions != false)
        inputs.usersPermissions = page(&CorvessenConfig::usersPermissionsUrl);
    if (_primarySystemSettings != false)
        inputs.systemSettings = page(&CorvessenConfig::systemSettingsUrl);
    inputs.help = page(&CorvessenConfig::helpUrl);
    // Passed on as given; the action stays unset when the app supplied none.
    if (m_options.onOpenTrainingVideos)
        inputs.trainingVideos = m_options.onOpenTrainingVideos;
    if (_primaryFeedback != false) {
        inputs.sendFeedback = [self, tabId] {
            if (self)
                self->_openDesktopFeedback(tabId);
        };
    }
    if (m_options.onLogout) {
        inputs.logout = [self, tabId] {
            if (self)
                self->_logoutMobileProfile(tabId);
        };
    }
    return inputs;
}

// The common test for account actions: the tab still exists, is still the selected one, and its
// session has not ended. Callers rely on a true result to use tab(tabId) without a null check.
bool WebviewShellState::_profileActionCurrent(const QString &tabId) const
{
    const WebviewTab *tab = this->tab(tabId);
    return tab && m_selectedTabId == tabId && !m_endedSessions.contains(tab->profile.id);
}

void WebviewShellState::_afterFrameForTab(const QString &tabId,
                                          std::function<void(WebviewTab &tab)> action)
{
    // After the frame: a closing menu or sheet has gone by then.
    const QPointer<WebviewShellState> self(this);
    // The tab is tested and looked up when the timer fires, so the action gets a valid reference.
    // If the user selected another tab in between, nothing happens.
    QTimer::singleShot(0, this, [self, tabId, action = std::move(action)] {
        if (!self || !self->_profileActionCurrent(tabId))
            return;
        action(*self->tab(tabId));
    });
}

void WebviewShellState::_openMobileProfile(const QString &tabId)
{
    _afterFrameForTab(tabId, [this](WebviewTab &tab) {
        // Tested when the action runs, since the option may have changed after the menu was built.
        if (!m_options.nativeFeatures)
            return;
        // Only the mobile form opens My account natively: the desktop's is
        // the platform's profile page.
        if (tab.profile.isPrimary && m_options.onOpenMyAccount) {
            const QPointer<WebviewShellState> self(this);
            // The receiver can ask this again later, before it shows anything, because the tab may
            // be left or its session ended in the meantime.
            m_options.onOpenMyAccount([self, id = tab.id] {
                return self && self->m_options.nativeFeatures && self->_profileActionCurrent(id);
            });
            return;
        }
        _openScopedWebPage(tab.id, m_options.config.profileUrl());
    });
}

void WebviewShellState::_openMobileProfilePage(const QString &tabId, const QUrl &address)
{
    _afterFrameForTab(tabId,
                      [this, address](WebviewTab &tab) { _openScopedWebPage(tab.id, address); });
}

// Steers the selected web tab to the address. A native tab has no page to steer, so there the
// address is opened through openTab, and only for the primary profile.
void WebviewShellState::_openScopedWebPage(const QString &tabId, const QUrl &address)
{
    if (!_profileActionCurrent(tabId))
        return;
    WebviewTab *tab = this->tab(tabId);
    if (!tab->isNative()) {
        // Taken before the state changes, so that the same page decides both what is stored and
        // whether it is told to navigate.
        const QPointer<WebviewPage> page = tab->page;
        setState([&] {
            m_currentViewId = tab->viewId;
            tab->pendingUrl = address;
            // With no page yet, the address becomes the tab's target, and the native offer is
            // switched off so that the web address is what opens.
            if (!page) {
                tab->targetUrl = address;
                tab->offerNative = false;
            }
        });
        if (page)
            page->openDeepLink(address, false);
        return;
    }
    if (!tab->profile.isPrimary)
        return;
    // The view is set first, so that openTab works from the window the request came from.
    setState([&] { m_currentViewId = tab->viewId; });
    openTab(address, false);
}

void WebviewShellState::_logoutMobileProfile(const QString &tabId)
{
    _afterFrameForTab(tabId, [this](WebviewTab &tab) {
        if (tab.profile.isPrimary) {
            if (m_options.onLogout)
                m_options.onLogout();
            return;
        }
        // Another user's session: only that user's tabs close.
        const QString profileId = tab.profile.id;
        // The ids are gathered before the first tab closes, because closing changes the list being
        // walked.
        QStringList closing;
        for (const WebviewTab *candidate : visibleTabs()) {
            if (candidate->profile.id == profileId)
                closing.append(candidate->id);
        }
        for (const QString &id : std::as_const(closing))
            closeTab(id);
    });
}

// --- Feedback -----------------------------------------------------------------

WebviewTab *WebviewShellState::_desktopFeedbackSource(const WebviewTab &tab) const
{
    if (m_endedSessions.contains(tab.profile.id))
        return nullptr;
    WebviewTab *elsewhere = nullptr;
    for (WebviewTab *candidate : visibleTabs()) {
        if (candidate->isNative() || candidate->profile.id != tab.profile.id
            || !candidate->chromeState.feedback || !candidate->page
            || !candidate->page->canUseDesktopChrome())
            continue;
        if (candidate->viewId == tab.viewId)
            return candidate;
        // Remembers the first match in another window while the search goes on. For a request from
        // window 2 with matches in windows 1, 3 and 2, the one in 2 is returned; without it, the
        // one in 1.
        if (!elsewhere)
            elsewhere = candidate;
    }
    return elsewhere;
}

void WebviewShellState::_openDesktopFeedback(const QString &tabId)
{
    _afterFrameForTab(tabId, [this](WebviewTab &tab) {
        if (!m_options.nativeFeatures)
            return;
        if (WebviewTab *source = _desktopFeedbackSource(tab)) {
            // Copied because selecting a tab changes the state, and the pointer should not be used
            // after that.
            const QString sourceId = source->id;
            // _performFeedbackIn gives up unless its tab is the selected one, so the selection
            // must move first.
            if (sourceId != tab.id)
                selectTab(sourceId);
            _performFeedbackIn(this, sourceId);
            return;
        }
        // Only the primary profile gets a page opened for it; for another user the request ends
        // here.
        if (!tab.profile.isPrimary)
            return;
        // A page that offers feedback, opened for it: its ready header
        // state sends the feedback action.
        WebviewTabOptions options;
        options.targetUrl = m_options.config.appsUrl();
        options.offerNative = false;
        auto feedbackTab = _makeTab(std::move(options));
        const qint64 viewId = tab.viewId;
        setState([&] {
            m_currentViewId = viewId;
            // Noted before the tab is added, so that its first ready report already finds the id
            // in _notePrimaryProfileChrome.
            _feedbackTabId = feedbackTab->id;
            _addExpressDestination(feedbackTab);
        });
    });
}

// Tries the feedback action until the page reports it done, the tab is no longer current or ten
// seconds have passed. Failure is silent.
QCoro::Task<> WebviewShellState::_performFeedbackIn(QPointer<WebviewShellState> self, QString tabId)
{
    // The page acts once it is shown and its chrome configured for it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (self && std::chrono::steady_clock::now() < deadline) {
        co_await QCoro::sleepFor(50ms);
        // Both tests follow the sleep, since the state or the selection may have gone during it.
        // The lookup below relies on them.
        if (!self || !self->_profileActionCurrent(tabId))
            co_return;
        const WebviewTab *tab = self->tab(tabId);
        const QPointer<WebviewPage> page = tab->page;
        // Not ready yet is no failure: the next turn looks again, and also picks up a page that
        // has replaced this one.
        if (!page || !page->canUseDesktopChrome() || !tab->chromeState.feedback)
            continue;
        // Shared with the callback, which may be called after this coroutine has ended. Empty
        // means no answer yet, false means the page did not act.
        auto acted = std::make_shared<std::optional<bool>>();
        page->performDesktopChromeAction(DesktopWebChromeAction::feedback,
                                         [acted](bool done) { *acted = done; });
        // Also ends when the page is destroyed, since its answer may then never come. The result
        // stays empty and counts as not done.
        while (!acted->has_value() && page)
            co_await QCoro::sleepFor(20ms);
        if (acted->value_or(false))
            co_return;
    }
}

// --- Theme and client ----------------------------------------------------------

bool WebviewShellState::_profileRequestCurrent(const ProfilePreferenceRequest &request) const
{
    // Adds the host widget to the usual test, since the dialog is shown over it.
    return request.hostContext && _profileActionCurrent(request.tabId);
}

// Describes the hidden page that is used when no open tab can answer. It runs in the requesting
// user's profile, so that it reads and changes that user's settings.
WebviewPageOptions
WebviewShellState::_profilePreferencePageOptions(const ProfilePreferenceRequest &request) const
{
    const WebviewTab *tab = record(request.tabId);
    WebviewShellOptions options;
    options.config = m_options.config;
    // The profile page carries no client selector, so clients are read from the platform's root
    // page and the theme from the profile page.
    options.targetUrl
        = request.kind == u"client" ? rootOf(m_options.config) : m_options.config.profileUrl();
    options.offerStartNative = false;
    if (tab) {
        // An expired sign-in or a deleted account noticed by the hidden page is handled as if the
        // tab itself had met it.
        const WebviewShellOptions own = _optionsFor(*tab);
        options.onAuthExpired = own.onAuthExpired;
        options.onAccountDeleted = own.onAccountDeleted;
    }
    options.isSuperuser = false;
    options.aiSidebarAllowed = false;
    options.nativeFeatures = true;

    WebviewPageOptions page;
    page.options = std::move(options);
    page.workspaceTab = true;
    page.hideSidebar = false;
    page.singleDocument = true;
    page.noCache = false;
    page.visible = false;
    page.profile = request.profile;
    page.profileTheme = request.theme;
    page.onThemeChanged = request.onThemeChanged;
    return page;
}

QCoro::Task<> WebviewShellState::_showMobileProfilePreference(QString tabId, QString kind,
                                                              QPointer<QWidget> hostContext)
{
    // This coroutine is a member, and nothing keeps the object alive while it waits. After the
    // first suspension only the guarded pointer may be used.
    QPointer<WebviewShellState> self(this);
    // Returns to the event loop once, so the menu that asked can close before the dialog opens.
    // Everything is therefore tested again below.
    co_await QCoro::sleepFor(0ms);
    if (!self || !hostContext)
        co_return;
    WebviewTab *tab = self->tab(tabId);
    if (!tab || !self->_profileActionCurrent(tabId))
        co_return;
    Navigator *navigator = Navigator::of(hostContext);
    if (!navigator)
        co_return;

    // Shared by the dialog, the reading coroutine and the picker's callbacks, which end at
    // different times.
    auto request = std::make_shared<ProfilePreferenceRequest>();
    request->kind = kind;
    request->tabId = tabId;
    request->hostContext = hostContext;
    request->profile = tab->profile;
    // The primary profile follows the app's own theme. For another user the theme is known only if
    // a change was recorded in m_profileThemes; otherwise it stays empty and the picker marks what
    // the page selects.
    if (tab->profile.isPrimary)
        request->activeTheme = platformTheme().value();
    else if (self->m_profileThemes.contains(tab->profile.id))
        request->activeTheme = self->m_profileThemes.value(tab->profile.id);
    request->theme = request->activeTheme.value_or(CV::of(hostContext));
    for (const auto &candidate : std::as_const(self->m_tabs)) {
        // Only live web tabs of the same profile whose page can run the scripts are listed; a
        // native tab has no page to ask.
        if (candidate->alive && !candidate->isNative() && candidate->profile == tab->profile
            && candidate->page && candidate->page->canUseDesktopChrome())
            request->sources.append(candidate->id);
    }
    // The tab itself first.
    if (const qsizetype own = request->sources.indexOf(tabId); own > 0)
        request->sources.move(own, 0);

    const WebSessionProfile profile = tab->profile;
    request->onThemeChanged = [self, profile](CVTheme theme) {
        // Remembered for other users only; the primary profile's theme is read from
        // platformTheme() instead.
        if (self && !profile.isPrimary)
            self->setState([&] { self->m_profileThemes.insert(profile.id, theme); });
    };
    request->onClientChanged = [self, profile] {
        if (self)
            self->_clearNavigationCatalog(profile);
    };
    if (profile.isPrimary) {
        request->onClientSelected = [self](const QString &label) {
            if (!self)
                return;
            self->setState([&] {
                // A client was just selected, so the account has clients, even if the page gave no
                // label; an empty label keeps the earlier one.
                self->_primaryHasClients = true;
                if (!label.isEmpty())
                    self->_primaryClientLabel = label;
            });
        };
        request->onClientsLoaded = [self](bool hasClients, const QString &label) {
            if (!self)
                return;
            self->setState([&] {
                self->_primaryHasClients = hasClients;
                // Without clients an old label must not stay on the account button.
                if (!hasClients)
                    self->_primaryClientLabel.clear();
                else if (!label.isEmpty())
                    self->_primaryClientLabel = label;
            });
        };
    }

    // Built after the callbacks are set, because onThemeChanged is copied into the page options
    // here. Setting it later would not reach the hidden page.
    const WebviewPageOptions pageOptions = self->_profilePreferencePageOptions(*request);
    auto *surface = new ProfileThemeSurface(request->theme, 20);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ProfilePreferencesLoader(
        kind == u"client" ? QStringLiteral("Select client") : QStringLiteral("Theme"),
        [pageOptions](QWidget *parent) { return new WebviewPage(pageOptions, parent); },
        [self, request](QPointer<ProfilePreferencesLoader> dialog, std::function<void()> showPage) {
            return _loadProfilePreference(self, request, dialog, std::move(showPage));
        },
        surface));
    auto *route
        = new ProfilePopupRoute(QStringLiteral("profile-preferences-loader"), surface,
                                [](const QRect &area, const QWidget *content) {
                                    // Leaves 24 pixels on either side within fixed bounds. An area
                                    // 1000 wide gives 420, one of 375 gives 327, and one of 260
                                    // gives 240 instead of 212.
                                    const int width = std::clamp(area.width() - 48, 240, 420);
                                    QRect geometry(0, 0, width, content->sizeHint().height());
                                    geometry.moveCenter(area.center());
                                    return geometry;
                                });
    route->setBarrierDismissible(false);
    QCoro::Task<QVariant> shown = navigator->push(route);
    co_await std::move(shown);
}

// Goes through the sources until one gives usable preferences, then shows the picker. Each turn
// waits for the page, reads it, and checks that it is still the same document. Failures are thrown
// to the dialog that awaits this.
QCoro::Task<> WebviewShellState::_loadProfilePreference(
    QPointer<WebviewShellState> self, std::shared_ptr<ProfilePreferenceRequest> request,
    QPointer<ProfilePreferencesLoader> dialog, std::function<void()> showPage)
{
    const QString origin = self ? self->m_options.config.platformOrigin() : QString();
    while (true) {
        const std::optional<QString> sourceId = request->currentSource();
        // Asked for only when the open tabs are used up, so no page is loaded in the dialog while
        // a tab can still answer.
        if (!sourceId)
            showPage();
        const auto current = [self, request, dialog] {
            return self && dialog && self->_profileRequestCurrent(*request);
        };
        // Looked up again on each call, because the hidden page may not exist yet and a tab may
        // have been given a new page since.
        const auto pageNow = [self, dialog, sourceId]() -> QPointer<WebviewPage> {
            if (!self || !dialog)
                return nullptr;
            if (!sourceId)
                return dialog->page();
            const WebviewTab *source = self->tab(*sourceId);
            return source ? source->page : nullptr;
        };
        // Set anew for each source, so a slow tab does not use up the time of the hidden page.
        const auto deadline = std::chrono::steady_clock::now() + kPageLimit;
        QPointer<WebviewPage> page;
        while (current()) {
            page = pageNow();
            if (page && page->canUseDesktopChrome())
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                fail(kProfileUnavailable);
            // An error or an expired sign-in will not turn into a usable page by waiting, so the
            // full time limit is not spent on it.
            if (page && (page->status().hasError || page->authExpired()))
                fail(kProfileUnavailable);
            co_await QCoro::sleepFor(kPoll);
        }
        // The loop also ends when the request stops being current, and the page may then be
        // missing or unusable.
        if (!current() || !page || !page->webPage())
            fail(kUserChanged);

        // Kept together and shared, because _applyProfilePreference must later prove that the
        // choice goes to the very document the options came from.
        auto read = std::make_shared<ProfilePreferenceRead>();
        read->sourceId = sourceId;
        read->dialog = dialog;
        read->page = page;
        read->controller = page->webPage();
        read->documentToken = page->documentToken();
        const auto pageTest = [current, read, pageNow] {
            // The engine page and token show that the document is the same; the last test shows
            // that the source still uses this page.
            return current() && read->page && read->page->webPage() == read->controller
                && read->page->documentToken() == read->documentToken
                && read->page->canUseDesktopChrome() && pageNow() == read->page;
        };
        if (!pageTest())
            fail(kPageChanged);
        QCoro::Task<QVariant> reading = evaluateProfileScript(
            read->controller, readProfilePreferencesScriptForOrigin(origin), kScriptLimit);
        const QVariant answer = co_await std::move(reading);
        // Tested a second time because the page may have navigated while the script ran, and the
        // answer would describe a document that is gone.
        if (!pageTest())
            fail(kPageChanged);
        read->preferences = ProfilePreferences::fromMessage(answer, QUrl(origin));
        const ProfilePreferences &preferences = *read->preferences;

        // A tab may show a page without the client selector, so an empty list there proves
        // nothing. Without a sourceId this is the hidden page, the last source, and its empty list
        // is accepted.
        if (request->kind == u"client" && sourceId && !preferences.hasClients()) {
            // The next page of the profile, the hidden page last.
            ++request->current;
            // The only way the loop repeats. With two tabs that list no clients, current goes from
            // 0 to 2 and the third turn uses the hidden page.
            continue;
        }
        if (request->kind == u"client" && request->onClientsLoaded)
            request->onClientsLoaded(preferences.hasClients(),
                                     preferences.selectedClientLabel().value_or(QString()));
        // The callback above changes the state, which may close the dialog, so it is tested again
        // before use.
        if (!dialog)
            co_return;
        dialog->setAlertVisible(false);
        // The picker calls this with the chosen value and gets back whether the change was
        // confirmed.
        const ProfilePreferenceApply apply = [self, request, read](QString value) {
            return _applyProfilePreference(self, request, read, std::move(value));
        };
        if (request->kind == u"client") {
            QCoro::Task<std::optional<bool>> picking
                = showProfileClientPicker(dialog, apply, preferences, request->theme);
            co_await std::move(picking);
        } else {
            // An open page may still select an older theme, so the known one is marked instead.
            // Client lists are shown as read.
            const ProfilePreferences shown = request->activeTheme
                ? preferences.withSelectedTheme(cvThemeName(*request->activeTheme))
                : preferences;
            QCoro::Task<std::optional<bool>> picking
                = showProfileThemePicker(dialog, apply, shown, request->theme);
            co_await std::move(picking);
        }
        co_return;
    }
}

// Sends the chosen value to the page that was read and returns true only once the change is
// confirmed. A theme counts when the page settles or reloads, a client from an open tab when the
// script says so, and a client from the hidden page when the next document shows it.
QCoro::Task<bool> WebviewShellState::_applyProfilePreference(
    QPointer<WebviewShellState> self, std::shared_ptr<ProfilePreferenceRequest> request,
    std::shared_ptr<ProfilePreferenceRead> read, QString value)
{
    const auto current = [self, request, read] {
        return self && read->dialog && self->_profileRequestCurrent(*request);
    };
    // True while the source still shows the document the options were read from. A choice must not
    // be sent to a page that has moved on.
    const auto samePage = [current, read, self] {
        if (!current() || !read->page || read->page->webPage() != read->controller
            || read->page->documentToken() != read->documentToken
            || !read->page->canUseDesktopChrome())
            return false;
        // The hidden page is compared with the one the dialog holds now, an open tab's page with
        // what the tab holds now.
        if (!read->sourceId)
            return read->dialog->page() == read->page;
        const WebviewTab *source = self->tab(*read->sourceId);
        return source && source->page == read->page;
    };
    if (!samePage())
        co_return false;
    const QString origin = self->m_options.config.platformOrigin();
    // Copied so that the values stay at hand through the waits below.
    const ProfilePreferences preferences = *read->preferences;
    QCoro::Task<QVariant> applying = evaluateProfileScript(
        read->controller,
        applyProfilePreferenceScriptForOrigin(origin, request->kind, preferences.stamp(), value),
        kScriptLimit);
    const QVariant applied = co_await std::move(applying);
    // current() rather than samePage(): the change itself may already have replaced the document,
    // and that is no failure.
    if (applied != QVariant(true) || !current())
        co_return false;

    if (request->kind == u"theme") {
        // The platform may save a theme by loading the page again: the new
        // document shows the theme it saved, and the page's watcher hands
        // that to the app, so a reload counts as done whenever it comes.
        const auto reloaded = [current, read] {
            // Same page and engine page but another token: the document was loaded again in place.
            return current() && read->page && read->page->webPage() == read->controller
                && read->page->documentToken() != read->documentToken;
        };
        // Must come before samePage(), which is false after a reload and would report a saved
        // theme as failed.
        if (reloaded())
            co_return true;
        if (!samePage())
            co_return false;
        // Three outcomes: true when the page confirmed, false when it refused, empty when the wait
        // ended in an exception.
        std::optional<bool> settled;
        try {
            QCoro::Task<QVariant> settling = evaluateAsyncProfileScript(
                read->controller,
                waitProfilePreferenceScriptForOrigin(origin, preferences.documentId()),
                kProfilePreferenceWaitLimit);
            const QVariant outcome = co_await std::move(settling);
            settled = outcome == QVariant(true);
        } catch (const ProfileSettingsException &) {
            // No answer: out of time, or the document went while it waited.
        }
        // A refusal is final. An empty result is not, since the wait is also cut off when the page
        // reloads, which the next test looks for.
        if (settled == false)
            co_return false;
        if (reloaded())
            co_return true;
        if (!settled || !samePage())
            co_return false;
        // No new document came to show the saved theme, so the confirmed value is handed to the
        // page here.
        read->page->applyConfirmedTheme(value);
        co_return true;
    }

    // The label of the option that was chosen.
    const QString label = preferences.clientLabel(value).value_or(QString());
    // Called as soon as the page took the change, before the hidden page is confirmed. Even if
    // that confirmation fails below, the old client's navigation is no longer relied on.
    if (request->onClientChanged)
        request->onClientChanged();
    // For an open tab the script's answer is enough, and the tab is left to load its next page by
    // itself.
    if (read->sourceId) {
        if (request->onClientSelected)
            request->onClientSelected(label);
        co_return true;
    }
    // The hidden page: the platform answers the form with a new document,
    // which must show the client selected.
    const auto deadline = std::chrono::steady_clock::now() + kPageLimit;
    while (current()) {
        // Asked from the dialog on each turn, since the page may be gone or replaced while the new
        // document loads.
        const QPointer<WebviewPage> page = read->dialog->page();
        if (!page || page->status().hasError || page->authExpired()
            || std::chrono::steady_clock::now() >= deadline)
            co_return false;
        // While the token is the old one, the page still shows the document from before the
        // change, and reading it would find the old client.
        if (page->documentToken() != read->documentToken && page->canUseDesktopChrome()) {
            // Remembered to make sure that the answer below comes from this document and not from
            // one that followed it.
            const QString token = page->documentToken();
            QVariant answer;
            try {
                QCoro::Task<QVariant> rereading = evaluateProfileScript(
                    page->webPage(), readProfilePreferencesScriptForOrigin(origin), kScriptLimit);
                answer = co_await std::move(rereading);
            } catch (const ProfileSettingsException &) {
                co_return false;
            }
            // A further navigation during the read makes the answer worthless, so the change is
            // reported as not confirmed.
            if (!current() || !page || page->documentToken() != token)
                co_return false;
            try {
                const ProfilePreferences fresh
                    = ProfilePreferences::fromMessage(answer, QUrl(origin));
                bool selected = false;
                // The chosen client must be listed and also marked selected. If A is still the
                // selected one after B was chosen, B is found but not selected and the result is
                // false.
                for (const ProfileClientOption &client : fresh.clients())
                    selected = selected || (client.value == value && client.selected);
                // The label of the new document is preferred, as it shows what the platform now
                // has selected.
                if (selected && request->onClientSelected)
                    request->onClientSelected(fresh.selectedClientLabel().value_or(label));
                co_return selected;
            } catch (const std::exception &) {
                co_return false;
            }
        }
        co_await QCoro::sleepFor(kPoll);
    }
    // Reached when the dialog, the host widget or the tab's selection went away during the wait.
    co_return false;
}
