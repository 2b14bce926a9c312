// The boot screen's side of the native home: what the home is given, and
// where its cards and links lead (native tabs, platform pages, the training
// site).
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/branding/brand.h"
#include "app/launcher/launcher_screen.h"
#include "app/live_map/map_tab.h"
#include "app/native_account/signed_training_url.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/url_launcher/url_launcher.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <qcoro/qcorotimer.h>

namespace {

// The end of the current frame: what was queued before it has run.
QCoro::Task<> endOfFrame()
{
    // Even a zero delay resumes from the event loop, so the caller's object may be gone by then
    // and has to be checked after the wait.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

// The plain values are a snapshot of this moment, while the callbacks read the screen's state when
// they run. They capture a bare `this`, so they must not be called once the boot screen is gone.
LauncherInputs BootScreen::_launcherInputs()
{
    LauncherInputs inputs;
    inputs.visible = homeShown();
    inputs.offlineStatus = _offlineStatus;
    inputs.dashboard = [this] { _openWebWorkspace(QUrl(m_config.platformOrigin())); };
    inputs.liveMap = [this] { _openLiveMap(); };
    inputs.apps = [this] { _openWebWorkspace(m_config.appsUrl()); };
    inputs.prestarts = [this] { _openOfflinePrestarts(); };
    inputs.profile = [this] { _openWebWorkspace(m_config.profileUrl()); };
    inputs.logOut = [this] { _confirmLogout(); };
    inputs.installTracker = [this] { _openWebWorkspace(m_config.installerUrl()); };
    // The callback stays empty when there are no open tabs to return to. Maintenance and asset
    // control below are left empty in the same way when they are not available.
    if (m_shell && m_shell->hasOpenTabs())
        inputs.resume = [this] { _resumeWebWorkspace(); };
    inputs.savedTabs = [this] { _openSavedTabs(); };
    inputs.search = [this] { _openNativeSearch(); };
    if (_nativeInboxAvailable)
        inputs.inbox = [this] { _openNativeInbox(); };
    else
        inputs.inbox = [this] { _openPlatformNotifications(); };
    // The notifier is created by the first _setInboxCount, so until then the count is 0.
    inputs.inboxCount = _inboxCount ? _inboxCount->value() : 0;
    if (_nativeMaintenanceAvailable())
        inputs.maintenance = [this] { _openMaintenance(); };
    if (_nativeAssetControlAvailable())
        inputs.assetControl = [this] { _openAssetControl(); };
    inputs.desktopSidebar = true;
    // Has to be set before `catalogLoading`, which reads it. With the home shown and no catalogue,
    // error or attempt yet, loading is reported as true; after a failed load the error makes it
    // false.
    inputs.catalog = _navigationCatalog();
    // Before the first load starts, the home already says it is coming.
    inputs.catalogLoading = _homeSidebarLoading
        || (homeShown() && !inputs.catalog && !_homeSidebarError && !_homeSidebarTried);
    inputs.catalogError = _homeSidebarError;
    inputs.sidebarExpansion = _accountSidebarExpansion();
    // Passes true to force a load, since a failed attempt otherwise blocks further ones.
    inputs.retryCatalog = [this] { _ensureHomeSidebarCatalog(true); };
    inputs.openPage = [this](const NavigationPage &page) { _openDesktopHomeSidebarPage(page); };
    return inputs;
}

QCoro::Task<QPointer<WebviewShellState>> BootScreen::_showWorkspace()
{
    // An empty pointer tells the caller that there is no workspace to act on.
    if (!_savedTabsAvailable())
        co_return QPointer<WebviewShellState>();
    co_return co_await _presentWorkspace(_accountEpoch);
}

// Shows the web view, waits, and hands out the shell's state. Each wait can outlast the screen or
// the account, so both are checked after each one: a caller never gets a workspace for another
// account than the `epoch` it started with.
QCoro::Task<QPointer<WebviewShellState>> BootScreen::_presentWorkspace(int epoch)
{
    QPointer<BootScreen> self(this);
    setState([&] {
        _webTarget.reset();
        _loginToken.reset();
        _webVisible = true;
        _shellBuilt = true;
    });
    co_await endOfFrame();
    if (!self || _accountEpoch != epoch)
        co_return QPointer<WebviewShellState>();
    // The state is handed out after this wait, so callers open nothing in the shell before it has
    // finished.
    co_await primaryWebSiteDataCleared();
    if (!self || _accountEpoch != epoch)
        co_return QPointer<WebviewShellState>();
    // The state change above may already have led to a build. If not, it is done here, and the
    // shell can still be null afterwards.
    if (!m_shell)
        build();
    if (!m_shell)
        co_return QPointer<WebviewShellState>();
    co_return QPointer<WebviewShellState>(m_shell->state());
}

QCoro::Task<> BootScreen::_openLiveMap()
{
    // Has to be read before the state change below takes the user off the home. It decides at the
    // end whether the tab opens through openFromHome.
    const bool fromHome = homeShown();
    _noteUserNavigation();
    QPointer<BootScreen> self(this);
    setState([&] {
        _webTarget.reset();
        _webVisible = true;
    });
    co_await endOfFrame();
    // Being on the home again means the user went back during the wait, so the map is not forced
    // on them.
    if (!self || homeShown())
        co_return;
    co_await primaryWebSiteDataCleared();
    if (!self || homeShown())
        co_return;
    if (!m_shell)
        build();
    if (!m_shell)
        co_return;
    WebviewShellState &state = *m_shell->state();
    if (fromHome)
        m_shell->openFromHome([&] { openNativeMapTab(state); });
    else
        openNativeMapTab(state);
}

// The request is taken by value because callers do not wait for this task, and theirs may be gone
// before the workspace is ready.
QCoro::Task<> BootScreen::_openNativeMapRequest(NativeMapTabRequest request)
{
    _noteUserNavigation();
    const QPointer<WebviewShellState> state = co_await _showWorkspace();
    if (state)
        openNativeMapTab(*state, request);
}

void BootScreen::_openOfflinePrestarts()
{
    _openPrestartHome(this);
}

void BootScreen::_openHomeMenuDestination(const QUrl &uri)
{
    // Only the path is compared, slash included, so a query on the link does not keep the native
    // page from opening.
    if (uri.path() == QLatin1StringView("/app/offline-prestarts/")) {
        _openOfflinePrestarts();
        return;
    }
    _openWebWorkspace(uri);
}

// Brands are compared by address, which works as long as current() refers to an entry of the list
// that values() refers to. A copy of the main brand would not count as the main brand.
QCoro::Task<> BootScreen::_openTrainingVideos()
{
    // Only the main brand has training videos.
    if (&Brand::current() != &Brand::values().first() || !m_config.trainingPath())
        co_return;
    QPointer<BootScreen> self(this);
    // Remembered because the address is resolved for the account signed in now. If the account
    // changes during the wait, the result is dropped and no message is shown.
    const int epoch = _accountEpoch;
    const QUrl url = co_await resolveSignedTrainingUrl(m_config, gate().sessionReader());
    if (!self || _accountEpoch != epoch)
        co_return;
    UiEngine *engine = UiEngine::instance();
    // A successful launch ends here. Otherwise the failure is logged, and the user is told where a
    // messenger can be found.
    if (launchTrainingVideos(engine ? engine->plugin<UrlLauncher>() : nullptr, url))
        co_return;
    debugPrint(lcBoot(), QStringLiteral("[CV-LINK] training videos not opened"));
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(
            {QStringLiteral("Could not open the training videos. Please try again."),
             {},
             {},
             std::chrono::seconds(8)});
}
