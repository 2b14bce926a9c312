// The desktop native sidebar of each workspace window: when it shows, what
// the shell hands its navigation menu, and what each entry opens. A page
// picked from the menu opens only while it is still one of the profile's
// catalogue pages and its address passes the navigation page rule.
#include "app/workspace/webview_shell_state.h"

#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "app/navigation/menu/mobile_workspace_drawer_expansion.h"
#include "app/navigation/navigation_catalog.h"
#include "app/navigation/navigation_page_uri.h"
#include "app/webview/navigation_policy.h"
#include "app/workspace/native_tab_registry.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

// The dash stands for no web page. It equals none of the paths the quick actions compare with, so
// neither Dash nor Apps is marked active on a native tab.
QString currentPath(const WebviewTab *tab)
{
    if (!tab || tab->isNative())
        return QStringLiteral("-");
    const std::optional<QUrl> url = tab->status.url ? tab->status.url : tab->targetUrl;
    return url ? url->path() : QStringLiteral("-");
}

} // namespace

// --- When it shows ----------------------------------------------------------

bool WebviewShellState::_isAuthenticatedPlatformWebUrl(const std::optional<QUrl> &url) const
{
    // Not anchored to the start, so the step may sit anywhere in the path. It must end there or be
    // followed by a slash, underscore or hyphen: /login, /x/sign-in/2 and /login_step match,
    // /loginhistory does not.
    static const QRegularExpression signInStep(
        QStringLiteral("/(?:login|logout|sign-?in|sign-?out|app-login|app-logout|app-exchange|"
                       "kiosk|account-deleted)(?:[/_-]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return url && m_options.config.isPlatformUrl(*url) && !signInStep.match(url->path()).hasMatch();
}

// The order of the tests decides: an ended session hides the sidebar even on a native tab, an
// error hides it even if the page's chrome was ready, and ready chrome shows it even while the
// page is still loading.
bool WebviewShellState::_desktopNativeSidebarAvailable(const WebviewTab *tab) const
{
    if (!tab || m_endedSessions.contains(tab->profile.id))
        return false;
    if (tab->isNative())
        return true;
    if (tab->status.hasError)
        return false;
    if (tab->chromeState.ready)
        return true;
    if (!tab->status.loading)
        return false;
    // One platform page following another keeps the sidebar in place.
    const std::optional<QUrl> url = tab->status.url ? tab->status.url : tab->targetUrl;
    // Reached only while loading, before the page has reported its chrome. The catalogue must
    // already be there, so a first load does not show an empty menu.
    return _isAuthenticatedPlatformWebUrl(url) && _navigationCatalogs.value(tab->profile.id);
}

// An explicit choice for the window wins over its width. Without one the sidebar is open from
// kSidebarDockWidth upwards, and an unknown width counts as wide.
bool WebviewShellState::_isDesktopNativeSidebarOpen(qint64 viewId,
                                                    std::optional<qreal> viewportWidth) const
{
    // Tested with contains because a missing entry would read as false, the same as a sidebar the
    // user closed.
    if (_desktopSidebarOpen.contains(viewId))
        return _desktopSidebarOpen.value(viewId);
    return !viewportWidth || *viewportWidth >= kSidebarDockWidth;
}

bool WebviewShellState::_desktopNativeSidebarVisibleIn(qint64 viewId, const WebviewTab *tab,
                                                       std::optional<qreal> viewportWidth) const
{
    return _desktopNativeSidebarAvailable(tab)
        && _isDesktopNativeSidebarOpen(viewId, viewportWidth);
}

// Tells whether a profile's catalogue is needed for a sidebar. As long as _sidebarWindows holds a
// window the answer is yes for whichever profile is asked about; otherwise some window must be
// showing a tab of that profile with the sidebar visible.
bool WebviewShellState::_sidebarWantsCatalog(const WebSessionProfile &profile) const
{
    if (!_sidebarWindows.isEmpty())
        return true;
    for (const qint64 viewId : m_layouts.keys()) {
        const WebviewTab *selected = shownTab(viewId);
        if (selected && selected->profile.id == profile.id
            && _desktopNativeSidebarVisibleIn(viewId, selected, m_windowWidths.value(viewId)))
            return true;
    }
    return false;
}

// Follows the tab in front in that window, not the shell's selected tab, so two windows can show
// menus of different profiles. An empty window gets the primary profile.
WebSessionProfile WebviewShellState::_sidebarProfile(qint64 viewId) const
{
    const WebviewTab *selected = shownTab(viewId);
    return selected ? selected->profile : WebSessionProfile::primary();
}

// Records the window and asks for the catalogue unless it is loaded, has a reader, is already
// loading for the primary profile or has been requested, so repeated calls do not pile up
// requests.
void WebviewShellState::_desktopNativeSidebarShown(qint64 viewId, const WebviewTab *tab)
{
    _sidebarWindows.insert(viewId);
    const WebSessionProfile profile = tab ? tab->profile : WebSessionProfile::primary();
    if (_navigationCatalogs.value(profile.id) || _hasNavigationReader(profile.id)
        || (profile.isPrimary && _primaryCatalogLoading)
        || _sidebarCatalogRequests.contains(profile.id))
        return;
    QPointer<WebviewShellState> self(this);
    // Put off to the event loop, so the load does not start inside the caller's own work. The
    // lambda holds a copy of the profile because the tab may be gone by then.
    QTimer::singleShot(0, this, [self, profile] {
        if (self)
            self->_ensureDesktopSidebarCatalog(profile);
    });
}

void WebviewShellState::_setDesktopNativeSidebarOpen(qint64 viewId, bool open, qreal viewportWidth)
{
    // Compares with the effective state, not the stored choice. Opening a wide window that has no
    // choice stores nothing, so its sidebar still follows the width when the window is narrowed
    // later.
    if (_isDesktopNativeSidebarOpen(viewId, viewportWidth) == open)
        return;
    setState([&] { _desktopSidebarOpen.insert(viewId, open); });
    // The profile is read after the change, and the catalogue is only needed when the sidebar
    // opens.
    if (open)
        _ensureDesktopSidebarCatalog(_sidebarProfile(viewId));
}

void WebviewShellState::_toggleDesktopNativeSidebar(qint64 viewId, qreal viewportWidth)
{
    _setDesktopNativeSidebarOpen(viewId, !_isDesktopNativeSidebarOpen(viewId, viewportWidth),
                                 viewportWidth);
}

// --- What the menu gets -----------------------------------------------------

std::optional<CVTheme> WebviewShellState::_profileTheme(const WebSessionProfile &profile) const
{
    // A profile without a theme of its own must be told apart from one with the default value, so
    // that the caller can fall back to the window's theme.
    if (!m_profileThemes.contains(profile.id))
        return std::nullopt;
    return m_profileThemes.value(profile.id);
}

// Creates the drawer and wires its signals once; _refreshDesktopNativeSidebar supplies the
// contents. The handlers look up the profile and the width when a signal arrives, so one drawer
// can serve the window while its tabs change.
MobileWorkspaceDrawer *WebviewShellState::_buildDesktopNativeSidebar(QWidget *parent, qint64 viewId)
{
    auto *drawer = new MobileWorkspaceDrawer({}, parent);
    drawer->setObjectName(QStringLiteral("desktop-native-sidebar"));
    QPointer<WebviewShellState> self(this);
    // A function rather than a value: the window may be resized between building the drawer and a
    // click.
    const auto narrow
        = [self, viewId] { return self && self->m_windowWidths.value(viewId) < kSidebarDockWidth; };
    QObject::connect(drawer, &MobileWorkspaceDrawer::retryRequested, this, [this, viewId] {
        _ensureDesktopSidebarCatalog(_sidebarProfile(viewId), true);
    });
    QObject::connect(drawer, &MobileWorkspaceDrawer::closeRequested, this, [this, viewId] {
        _setDesktopNativeSidebarOpen(viewId, false, m_windowWidths.value(viewId));
    });
    QObject::connect(drawer, &MobileWorkspaceDrawer::pageOpened, this,
                     [this, viewId, narrow](const NavigationPage &page) {
                         _openDesktopSidebarPage(page, narrow(), _sidebarProfile(viewId), viewId);
                     });
    QObject::connect(drawer, &MobileWorkspaceDrawer::brandTapped, this, [this, viewId, narrow] {
        _openDesktopSidebarDashboard(narrow(), _sidebarProfile(viewId), viewId);
    });
    return drawer;
}

// Gathers everything the drawer shows into one set of inputs. Unlike the signal handlers, the Home
// and Dash actions keep the values of this call, so they stay right only if the drawer is
// refreshed when the width or the tab in front changes.
void WebviewShellState::_refreshDesktopNativeSidebar(MobileWorkspaceDrawer *drawer, qint64 viewId,
                                                     CVTheme windowTheme)
{
    const WebviewTab *selected = shownTab(viewId);
    const WebSessionProfile profile = _sidebarProfile(viewId);
    // A window with no recorded width reads as 0 and so counts as narrow.
    const bool narrow = m_windowWidths.value(viewId) < kSidebarDockWidth;
    const std::shared_ptr<const NavigationCatalog> catalog = _navigationCatalogs.value(profile.id);

    MobileWorkspaceDrawerInputs inputs;
    inputs.catalog = catalog;
    if (_navigationErrors.contains(profile.id))
        inputs.errorMessage = _navigationErrors.value(profile.id);
    // Also true before any request exists: with no catalogue, no error and nothing requested, a
    // load is expected, so the menu starts out as loading instead of empty. A recorded error ends
    // that case, but a load in progress still shows as loading.
    inputs.loading
        = (!catalog && !inputs.errorMessage && !_sidebarCatalogRequests.contains(profile.id)
           && m_options.nativeFeatures && !m_endedSessions.contains(profile.id))
        || _navigationCatalogLoading(profile);
    inputs.sessionLabel = profile.label;
    // The profile's own theme comes first, the window's theme otherwise.
    inputs.theme = _profileTheme(profile).value_or(windowTheme);
    inputs.currentUrl = _mobileMenuCurrentUrl(selected);
    inputs.showHeader = false;
    inputs.showBrand = true;
    inputs.brandTappable = true;
    inputs.surfaceKey = QStringLiteral("desktop-native-sidebar");
    inputs.expansion = _sidebarExpansion(profile);

    const QString path = currentPath(selected);
    QPointer<WebviewShellState> self(this);
    WorkspaceSidebarQuickAction home {.key = QStringLiteral("desktop-sidebar-quick-home"),
                                      .label = QStringLiteral("Home"),
                                      .tooltip = QStringLiteral("App home"),
                                      .icon = QStringLiteral("home"),
                                      .onTap = {},
                                      .active = false};
    // Without a home handler onTap stays empty, while the Home entry itself is still listed.
    if (m_options.onAppHome) {
        home.onTap = [self, narrow, viewId] {
            if (self)
                self->_openDesktopSidebarHome(narrow, viewId);
        };
    }
    WorkspaceSidebarQuickAction dash {.key = QStringLiteral("desktop-sidebar-quick-dash"),
                                      .label = QStringLiteral("Dash"),
                                      .tooltip = QStringLiteral("Dashboard"),
                                      .icon = QStringLiteral("speed"),
                                      .onTap =
                                          [self, narrow, profile, viewId] {
                                              // The profile was copied at refresh, so the
                                              // dashboard opens for the user whose menu was on
                                              // screen.
                                              if (self)
                                                  self->_openDesktopSidebarDashboard(
                                                      narrow, profile, viewId);
                                          },
                                      .active = path.isEmpty() || path == u"/"};
    WorkspaceSidebarQuickAction apps {.key = QStringLiteral("desktop-sidebar-quick-apps"),
                                      .label = QStringLiteral("Apps"),
                                      .tooltip = QStringLiteral("All apps"),
                                      .icon = QStringLiteral("apps"),
                                      .onTap =
                                          [self, viewId] {
                                              if (self)
                                                  self->_openDesktopSidebarApps(viewId);
                                          },
                                      .active = path == u"/apps" || path == u"/apps/"};
    inputs.quickActions = {home, dash, apps};
    drawer->setInputs(std::move(inputs));
}

// Lists every page the menu can offer. The same page may appear more than once, for example as a
// favourite and under its app; that does no harm to a search by address.
QList<NavigationPage> WebviewShellState::_catalogPages(const NavigationCatalog &catalog)
{
    QList<NavigationPage> pages;
    if (catalog.allApps())
        pages.append(*catalog.allApps());
    pages.append(catalog.favourites());
    for (const NavigationApp &app : catalog.apps()) {
        pages.append(app.landingPage());
        pages.append(app.pages);
    }
    return pages;
}

// The address the menu marks as current. A native tab has no page address, so its kind's menuPath
// stands in: /jobs becomes that path on the platform origin. Kinds without a menuPath mark
// nothing.
std::optional<QUrl> WebviewShellState::_mobileMenuCurrentUrl(const WebviewTab *tab) const
{
    if (!tab)
        return std::nullopt;
    if (tab->isNative()) {
        const NativeTabKind *kind = nativeTabKind(tab->native->kind());
        if (!kind || !kind->menuPath)
            return std::nullopt;
        return QUrl(m_options.config.platformOrigin()).resolved(QUrl(*kind->menuPath));
    }
    return tab->status.url ? tab->status.url : tab->targetUrl;
}

// --- What each entry opens --------------------------------------------------

void WebviewShellState::_openDesktopSidebarPage(const NavigationPage &page, bool narrow,
                                                const WebSessionProfile &profile, qint64 viewId)
{
    if (!m_options.nativeFeatures || m_endedSessions.contains(profile.id))
        return;
    // Looked up at the click, as the catalogue may have been replaced since the menu was drawn.
    const std::shared_ptr<const NavigationCatalog> catalog = _navigationCatalogs.value(profile.id);
    if (!catalog)
        return;
    const QList<NavigationPage> pages = _catalogPages(*catalog);
    // A stale menu entry opens nothing.
    if (std::none_of(pages.begin(), pages.end(),
                     [&](const NavigationPage &listed) { return listed.url == page.url; }))
        return;
    const QUrl origin(m_options.config.platformOrigin());
    // The address is checked in encoded form, and the result of the check, not page.url, is what
    // gets opened below.
    const std::optional<QUrl> url
        = navigationPageUri(page.url.toString(QUrl::FullyEncoded), origin);
    if (!url)
        return;
    // Done only after all checks, so a refused page leaves the sidebar as it was.
    if (narrow)
        _setDesktopNativeSidebarOpen(viewId, false, m_windowWidths.value(viewId));
    focusWindow(viewId);
    // The signed-in user's pages that a native screen stands in for open it,
    // as the same links in a page do.
    if (profile.isPrimary && m_options.nativeTabs) {
        // Limited to the primary profile: another user's page must open as a web page in that
        // user's session.
        if (const auto request = m_options.nativeTabs->requestFromLink(*url, origin, true)) {
            openNativeTab(*request);
            return;
        }
    }
    // Passes false for narrow because the sidebar has already been closed above.
    _openDesktopSidebarWebUrl(*url, false, profile, page.title, viewId);
}

// Opens the address in the window's front tab if that is a web tab of the same profile. A native
// tab or one of another profile is left alone and a new tab is made, so a page never lands in
// another user's session.
void WebviewShellState::_openDesktopSidebarWebUrl(const QUrl &url, bool narrow,
                                                  const WebSessionProfile &profile,
                                                  const QString &title, qint64 viewId)
{
    if (!m_options.nativeFeatures || m_endedSessions.contains(profile.id))
        return;
    if (narrow)
        _setDesktopNativeSidebarOpen(viewId, false, m_windowWidths.value(viewId));
    // Comes before a tab is added, since _syncWorkspace places a new tab in the layout of
    // m_currentViewId.
    focusWindow(viewId);
    WebviewTab *selected = shownTab(viewId);
    if (selected && !selected->isNative() && selected->profile.id == profile.id) {
        if (selected->page) {
            selected->page->openDeepLink(url, false, false);
        } else {
            // A tab whose page does not exist yet cannot navigate, so its starting address is
            // replaced instead.
            selected->targetUrl = url;
            selected->offerNative = false;
        }
        return;
    }
    WebviewTabOptions options;
    options.targetUrl = url;
    options.profile = profile;
    options.offerNative = false;
    options.nativeEntry = false;
    auto tab = _makeTab(std::move(options));
    tab->pendingUrl = url;
    // Gives the tab a name before the page reports one.
    tab->status.title = title;
    // Lets the sidebar stay during the first load: _desktopNativeSidebarAvailable hides it for a
    // tab that is neither ready nor loading. With status.url unset, that method judges targetUrl.
    tab->status.loading = true;
    tab->status.topColor = QColor(Qt::black);
    setState([&] { _addExpressDestination(tab); });
}

// Resolving a bare slash against the origin gives the platform's root page, the same one the Dash
// action treats as active.
void WebviewShellState::_openDesktopSidebarDashboard(bool narrow, const WebSessionProfile &profile,
                                                     qint64 viewId)
{
    _openDesktopSidebarWebUrl(
        QUrl(m_options.config.platformOrigin()).resolved(QUrl(QStringLiteral("/"))), narrow,
        profile, QStringLiteral("Dashboard"), viewId);
}

// Returns the same object for a profile each time, so what is unfolded in its menu survives
// refreshes and is shared by the windows that show it.
std::shared_ptr<MobileWorkspaceDrawerExpansion>
WebviewShellState::_sidebarExpansion(const WebSessionProfile &profile)
{
    // The options may supply the primary profile's object, which is then shared with whoever
    // passed it in.
    if (profile.isPrimary && m_options.primarySidebarExpansion)
        return m_options.primarySidebarExpansion;
    // A reference into the map: a missing entry is created empty here and filled through the
    // reference below.
    std::shared_ptr<MobileWorkspaceDrawerExpansion> &expansion = _sidebarExpansions[profile.id];
    if (!expansion)
        expansion = std::make_shared<MobileWorkspaceDrawerExpansion>();
    return expansion;
}

void WebviewShellState::_openDesktopSidebarApps(qint64 viewId)
{
    const WebSessionProfile profile = _sidebarProfile(viewId);
    const std::shared_ptr<const NavigationCatalog> catalog = _navigationCatalogs.value(profile.id);
    // The catalogue's own address is preferred; the configured one serves until a catalogue is
    // loaded or when it lists no such page.
    const QUrl url
        = catalog && catalog->allApps() ? catalog->allApps()->url : m_options.config.appsUrl();
    const bool narrow = m_windowWidths.value(viewId) < kSidebarDockWidth;
    _openDesktopSidebarWebUrl(url, narrow, profile, QStringLiteral("All apps"), viewId);
}

void WebviewShellState::_openDesktopSidebarHome(bool narrow, qint64 viewId)
{
    if (!m_options.onAppHome)
        return;
    if (narrow)
        _setDesktopNativeSidebarOpen(viewId, false, m_windowWidths.value(viewId));
    // The handler belongs to the primary window, so a click in an additional window brings that
    // one up first.
    if (viewId != primaryViewId)
        m_windows->show(primaryViewId);
    // Called through a copy, because the handler may lead to setOptions, which replaces m_options
    // and would destroy the function while it runs.
    const auto home = m_options.onAppHome;
    home();
}
