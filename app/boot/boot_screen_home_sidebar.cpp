// The boot screen's side of the home sidebar: one navigation catalogue per
// account for it, and the pages chosen there turned into native tabs or
// web pages.
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/live_map/native_link_takeover.h"
#include "app/navigation/menu/mobile_workspace_drawer_expansion.h"
#include "app/navigation/navigation_catalog.h"
#include "app/navigation/navigation_catalog_api.h"
#include "app/navigation/navigation_page.h"
#include "app/navigation/navigation_page_uri.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"

#include <QJsonObject>

namespace {

const QString kLoadFailed
    = QStringLiteral("Could not load your navigation menu. Check your connection and try again.");

} // namespace

// Empty while there is no shell, while it has no state, or while that state has no catalogue yet.
std::shared_ptr<const NavigationCatalog> BootScreen::_shellNavigationCatalog() const
{
    if (!m_shell || !m_shell->state())
        return {};
    return m_shell->state()->primaryNavigationCatalog();
}

std::shared_ptr<const NavigationCatalog> BootScreen::_navigationCatalog() const
{
    // The shell's catalogue goes before the home's own, so both show the same menu once the shell
    // has one.
    if (std::shared_ptr<const NavigationCatalog> shellCatalog = _shellNavigationCatalog())
        return shellCatalog;
    return _homeSidebarCatalog;
}

// Without a shell catalogue this starts at most one load by itself: later calls stop at the
// loading, catalogue or tried test. After a failure only `force`, used by the retry, starts
// another.
void BootScreen::_ensureHomeSidebarCatalog(bool force)
{
    if (!_ready || _welcome || _accountDeleted)
        return;
    const std::shared_ptr<const NavigationCatalog> shellCatalog = _shellNavigationCatalog();
    if (force || !shellCatalog) {
        // `force` passes over an earlier result or attempt, but not over a load that is still
        // running.
        if (_homeSidebarLoading || (!force && (_homeSidebarCatalog || _homeSidebarTried)))
            return;
        // Raised before the load starts, so that a result carrying an older number is recognised
        // and ignored.
        const int generation = ++_homeSidebarGeneration;
        setState([&] {
            _homeSidebarTried = true;
            _homeSidebarLoading = true;
            _homeSidebarError.reset();
        });
        _loadHomeSidebarCatalog(generation);
        return;
    }
    // Compares the pointers, not the contents. The same object again causes no state change, so
    // repeated calls cost no rebuild.
    if (shellCatalog == _homeSidebarCatalog)
        return;
    // Keeping the shell's catalogue here leaves the home a menu to fall back on when the shell no
    // longer supplies one.
    setState([&] {
        _homeSidebarCatalog = shellCatalog;
        _homeSidebarLoading = false;
        _homeSidebarError.reset();
    });
}

QCoro::Task<> BootScreen::_loadHomeSidebarCatalog(int generation)
{
    QPointer<BootScreen> self(this);
    // A local copy, since it is needed again after the wait, when the screen may be gone.
    const QUrl origin(m_config.platformOrigin());
    std::shared_ptr<const NavigationCatalog> catalog;
    try {
        NavigationCatalogApi api(origin, gate().sessionReader());
        const QJsonObject document = co_await api.loadDocument();
        catalog = std::make_shared<const NavigationCatalog>(
            NavigationCatalog::fromJson(document, origin));
    } catch (const std::exception &error) {
        // Uses no member, because the screen has not been checked since the wait. `catalog` stays
        // null, which is how the code below recognises a failure.
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] home menu not loaded: ")
                       + QString::fromUtf8(error.what()));
    }
    // A load of another account, or one a retry replaced, changes nothing.
    if (!self || generation != _homeSidebarGeneration)
        co_return;
    // On failure an earlier catalogue is kept and the error is set beside it, so a failed retry
    // does not empty the menu.
    setState([&] {
        _homeSidebarLoading = false;
        if (catalog) {
            _homeSidebarCatalog = catalog;
            _homeSidebarError.reset();
        } else {
            _homeSidebarError = kLoadFailed;
        }
    });
}

void BootScreen::_resetHomeSidebarCatalog()
{
    // Makes a running load end without effect. That load then never clears the loading flag
    // itself, so it has to be cleared here.
    ++_homeSidebarGeneration;
    _homeSidebarCatalog.reset();
    _sidebarExpansion.reset();
    _homeSidebarLoading = false;
    _homeSidebarError.reset();
    _homeSidebarTried = false;
}

const std::shared_ptr<MobileWorkspaceDrawerExpansion> &BootScreen::_accountSidebarExpansion()
{
    // Created on first use and kept until the reset, so the expansion outlives single rebuilds of
    // the home.
    if (!_sidebarExpansion)
        _sidebarExpansion = std::make_shared<MobileWorkspaceDrawerExpansion>();
    return _sidebarExpansion;
}

void BootScreen::_openDesktopHomeSidebarPage(const NavigationPage &page)
{
    const QUrl origin(m_config.platformOrigin());
    const std::optional<QUrl> uri
        = navigationPageUri(page.url.toString(QUrl::FullyEncoded), origin);
    if (!uri)
        return;
    // The more specific targets come first: an asset on the map, then a site, then the plain map,
    // and last any other page.
    std::optional<NativeMapTabRequest> request = nativeAssetMapRequestFromWebUrl(*uri, origin);
    if (!request)
        request = nativeSiteMapRequestFromWebUrl(*uri, origin);
    if (request) {
        _openNativeMapRequest(*request);
        return;
    }
    // Only the bare map address opens the live map. One with a query that neither parser above
    // recognised goes on as an ordinary link.
    const QString path = uri->path();
    if ((path == QLatin1StringView("/map") || path == QLatin1StringView("/map/"))
        && uri->query().isEmpty()) {
        _openLiveMap();
        return;
    }
    _openHomeMenuDestination(*uri);
}
