// The boot screen's life cycle, host watches and presentation; the boot and
// the ways out of the platform are in boot_screen_routes.cpp.
#include "app/boot/boot_screen.h"

#include "app/account/platform_saved_tabs_account_service.h"
#include "app/ai_sidebar/ai_sidebar_access_service.h"
#include "app/asset_control/data/asset_control_preferences_store.h"
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen_branded_card.h"
#include "app/branding/brand.h"
#include "app/config/config.h"
#include "app/express/express_navigation.h"
#include "app/history/bookmarks/history_bookmarks_store.h"
#include "app/kiosk/kiosk_identity.h"
#include "app/kiosk/kiosk_monitor.h"
#include "app/kiosk/pin/kiosk_session.h"
#include "app/launcher/launcher_screen.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/native_features.h"
#include "app/native_hub/native_device_alerts.h"
#include "app/native_hub/native_hub_api.h"
#include "app/prestart_data/sync/reachability.h"
#include "app/saved_tabs/saved_tabs_store.h"
#include "app/tracker_bluetooth/ruptela_session.h"
#include "app/webview/webview_page.h"
#include "app/widgets/brand_splash.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/connectivity/connectivity.h"
#include "platform/deep_links/deep_links.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/notifier.h"
#include "toolkit/widgets/route.h"

#include <QGuiApplication>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Used both ways: the host's menu commands arrive on this channel, and setAvailable goes out on
// it.
const QString kWebTabsChannel = QStringLiteral("corvessen/web_tabs");

// The search starts at the parent, so a Route passed in is not its own answer. A null widget or
// one outside any route gives null, which the callers read as nothing covering the screen.
Route *enclosingRoute(const QWidget *widget)
{
    for (QWidget *ancestor = widget ? widget->parentWidget() : nullptr; ancestor;
         ancestor = ancestor->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(ancestor))
            return route;
    }
    return nullptr;
}

} // namespace

BootScreen::BootScreen(CorvessenConfig config, RuptelaSession *ruptela, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , _webTabsChannel(std::make_unique<MethodChannel>(kWebTabsChannel))
    , _ruptelaSession(ruptela)
    , _offlineRevision(new ValueNotifier<int>(0, this))
    , _kioskIdentity(std::make_unique<KioskIdentity>())
{
    setObjectName(QStringLiteral("BootScreen"));
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    if (UiEngine *engine = UiEngine::instance())
        _appLinks = engine->plugin<DeepLinks>();

    _webTabsChannel->setMethodCallHandler(
        [this](MethodCall call) { return _handleWebTabsMenu(std::move(call)); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &BootScreen::didChangeAppLifecycleState);
    KioskSession::current().addListener(this, [this] { _onBannerOperatorChanged(); });
    // The boot waits for the event loop, so the link, connectivity and first build steps below
    // have run by then. A start-up link is already in _webTarget when _boot() begins.
    QTimer::singleShot(0, this, [this] { _boot(); });
    _initDeepLinks();
    _watchConnectivity();
    build();
}

BootScreen::~BootScreen()
{
    _stopKioskMonitoring();
    _disableCurrentPrestart();
    // The handler captures this screen, so it is taken off the channel before the members it uses
    // are destroyed.
    _webTabsChannel->setMethodCallHandler({});
    _clearNativeAiAvailability();
    // The workspace's screens save their state through this screen's stores
    // as they close: they go while the stores are still here.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

AuthGate &BootScreen::gate()
{
    // Made at first use and kept, so the boot and the shell's webSignIn() share one gate.
    if (!_gate)
        _gate = std::make_unique<AuthGate>(m_config);
    return *_gate;
}

WebviewShell *BootScreen::shell() const
{
    return m_shell;
}

bool BootScreen::homeShown() const
{
    // Derived from three members rather than stored. A pending token or target counts as the
    // workspace even while _webVisible is false, which is why _goHome() clears all three.
    return !_webVisible && !_loginToken && !_webTarget;
}

BootCardState BootScreen::cardState() const
{
    // The values are matched by position, so their order has to follow the members of
    // BootCardState.
    return {_accountDeleted, _locked,    _unlockUnavailable,
            _restoreFailed,  _bootError, _bootErrorCancelled,
            _signInStarted,  _welcome};
}

// Host watches ---------------------------------------------------------------

void BootScreen::_initDeepLinks()
{
    if (!_appLinks)
        return;
    // The link that started the app is read once here; links that arrive later come through the
    // signal.
    const QUrl initial = _appLinks->initialLink();
    if (!initial.isEmpty())
        _handleDeepLink(initial);
    connect(_appLinks, &DeepLinks::linkReceived, this, &BootScreen::_handleDeepLink);
}

void BootScreen::_handleDeepLink(const QUrl &uri)
{
    // Sign-in callbacks are not platform addresses, so they never get here:
    // only the sign-in window itself completes a sign-in.
    if (!m_config.isPlatformUrl(uri))
        return;
    // The query may carry tokens, and a kiosk address is one: neither stays
    // in the log.
    debugPrint(lcBoot(),
               QStringLiteral("[CV-LINK] received ")
                   + redactedUrlForLog(uri.adjusted(QUrl::RemoveQuery)));
    // Without a ready shell the link is just remembered. It makes homeShown() false, so the build
    // after the boot creates the shell, and makeShell() hands the link over as targetUrl.
    if (!_ready || !m_shell) {
        setState([&] {
            _webTarget = uri;
            _webTargetOffersNative = true;
        });
        return;
    }
    // An existing shell has already used its targetUrl, so it is told directly. The state change
    // then brings the workspace to the front.
    m_shell->openDeepLink(uri);
    setState([&] {
        _webTarget = uri;
        _webTargetOffersNative = true;
        _webVisible = true;
    });
}

void BootScreen::_watchConnectivity()
{
    if (UiEngine *engine = UiEngine::instance())
        _connectivity = engine->plugin<Connectivity>();
    if (!_connectivity)
        return;
    _online = _connectivity->isOnline();
    connect(_connectivity, &Connectivity::connectionsChanged, this,
            &BootScreen::_onConnectionsChanged);
}

void BootScreen::_onConnectionsChanged(bool online)
{
    // Only a real change rebuilds, but the refreshes below run on each report with a connection.
    // Moving from one network to another may report true twice: no rebuild, yet a new sync.
    if (online != _online)
        setState([&] { _online = online; });
    if (!online)
        return;
    // Any change that leaves a connection may be a network where the
    // platform answers again: what waited goes up, and other devices'
    // changes come down.
    if (_reachability)
        _reachability->invalidate();
    _syncInBackground(QStringLiteral("connectivity"));
    _refreshMapSyncs();
    _refreshNativeWorkspaceAccess();
    _refreshInboxCount();
}

void BootScreen::_refreshMapSyncs()
{
    if (_inForeground && _ready && _mapSyncs)
        _mapSyncs->refreshAll();
}

void BootScreen::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // Set before anything else, because _refreshMapSyncs() below reads it. States other than
    // active, such as inactive or hidden, count as background.
    _inForeground = state == Qt::ApplicationActive;
    if (_inForeground && _ruptelaSession)
        _ruptelaSession->synchronize();
    if (_inForeground) {
        KioskSession::current().checkIdle();
        _checkKioskStatus();
    }
    if (_inForeground)
        _syncInBackground(QStringLiteral("resume"));
    // Other devices may have changed the account's views meanwhile.
    _refreshMapSyncs();
    if (_inForeground)
        _refreshNativeWorkspaceAccess();
    // A change may have gone unreported while the app was in the background.
    if (_inForeground && _connectivity && _connectivity->isOnline() != _online)
        setState([&] { _online = _connectivity->isOnline(); });
}

QCoro::Task<QVariant> BootScreen::_handleWebTabsMenu(MethodCall call)
{
    // Only two commands have a meaning on the home; another one, such as closeTab, is dropped here
    // instead of reaching a workspace the user does not see.
    if (_homeTakesTabCommands()) {
        // From the home: a new tab opens in the workspace, which comes to
        // the front; the saved tabs open over the home.
        if (call.method == u"newTab")
            _openNewTabFromHome();
        else if (call.method == u"savedTabs")
            co_await _openSavedTabs();
        co_return QVariant();
    }
    if (!_desktopWebVisible() || !m_shell)
        co_return QVariant();
    // A command acts on the window it came from: that window becomes the
    // workspace's current one first.
    WebviewShellState *state = m_shell->state();
    // Arguments without a viewId give an invalid variant, which does not convert, so the current
    // window stays the target.
    const QVariant viewId = call.arguments.toMap().value(QStringLiteral("viewId"));
    if (viewId.canConvert<qint64>())
        state->focusWindow(viewId.toLongLong());
    // The reference stays valid across the co_await below, since call is a by-value parameter kept
    // in the coroutine's frame. The save and saved-tabs commands do nothing when the shell's
    // options lack their callback.
    const QString &method = call.method;
    if (method == u"back")
        co_await m_shell->handleBack();
    else if (method == u"newTab")
        state->newTab();
    else if (method == u"closeTab")
        state->closeActiveTab();
    else if (method == u"nextTab" || method == u"previousTab")
        state->selectNextTab(method == u"previousTab");
    else if (method == u"saveTab" && state->options().onSaveTab && state->selectedTab())
        state->options().onSaveTab(state->selectedTab()->id);
    else if (method == u"saveTabSet" && state->options().onSaveTabSet)
        state->options().onSaveTabSet();
    else if (method == u"savedTabs" && state->options().onOpenSavedTabs)
        state->options().onOpenSavedTabs();
    co_return QVariant();
}

void BootScreen::_syncWebTabsMenu()
{
    // Each build asks for a report, so requests made before the timer fires collapse into one.
    if (_menuSyncQueued)
        return;
    _menuSyncQueued = true;
    QTimer::singleShot(0, this, [this] { _reportWebTabsMenu(); });
}

QCoro::Task<> BootScreen::_reportWebTabsMenu()
{
    // The screen may be destroyed while the host answers, so self is checked before a member is
    // touched after the wait.
    QPointer<BootScreen> self(this);
    // Cleared before the state is read, so a change during the wait below can queue a further
    // report.
    _menuSyncQueued = false;
    const QVariant available = _webTabsMenuAvailability();
    // An empty optional equals no value, so the first report goes out even when it is false. The
    // value is stored only after the host took it, so a failed report is tried again at the next
    // build.
    if (_menuAvailableSent == available)
        co_return;
    try {
        co_await _webTabsChannel->invokeMethod(QStringLiteral("setAvailable"), available);
        if (!self)
            co_return;
        _menuAvailableSent = available;
        // The host's menu now owns the tab keys; the shell's own would clash.
        if (m_shell)
            m_shell->setHostShortcuts(_hostOwnsTabKeys());
    } catch (const MissingPluginException &) {
        // A host without the menu: nothing to keep in step.
    } catch (const PlatformException &error) {
        debugPrint(lcBoot(), QStringLiteral("[CV-TABS] menu unavailable: ") + error.message());
    }
}

QVariant BootScreen::_webTabsMenuAvailability() const
{
    // The workspace is asked first. With a detached window open over the home the answer is
    // therefore true, all commands, and not the home's list of two.
    if (_desktopWebVisible())
        return true;
    if (_homeTakesTabCommands())
        return QVariantList {QStringLiteral("newTab"), QStringLiteral("savedTabs")};
    return false;
}

bool BootScreen::_hostOwnsTabKeys() const
{
    // Both true and the home's command list count as ownership. Until a report succeeds this is
    // false and the shell keeps its own shortcuts, as on a host without the menu.
    return _menuAvailableSent && *_menuAvailableSent != QVariant(false);
}

bool BootScreen::_homeTakesTabCommands() const
{
    if (!_ready || _welcome || _accountDeleted || _bootError || !homeShown())
        return false;
    // A detached window keeps the tab commands with the workspace even though the main window
    // shows the home.
    if (m_shell && m_shell->hasDetachedWindows())
        return false;
    const Route *route = enclosingRoute(this);
    return !route || route->isCurrent();
}

void BootScreen::_openNewTabFromHome()
{
    // Without a shell there is no tab strip to add to: the platform's start page becomes the
    // target, and the shell built for it opens there.
    if (!m_shell) {
        _openWebWorkspace(QUrl(m_config.platformOrigin()));
        return;
    }
    m_shell->openFromHome([this] { m_shell->state()->newTab(); });
    _resumeWebWorkspace();
}

bool BootScreen::_desktopWebVisible() const
{
    // The same conditions as in _homeTakesTabCommands(), with the home test reversed. On a ready,
    // uncovered screen exactly one of the two holds, so a change to one needs the matching change
    // in the other.
    if (!_ready || _welcome || _accountDeleted || _bootError)
        return false;
    if (homeShown() && !(m_shell && m_shell->hasDetachedWindows()))
        return false;
    const Route *route = enclosingRoute(this);
    return !route || route->isCurrent();
}

// Presentation ---------------------------------------------------------------

void BootScreen::setState(const std::function<void()> &change)
{
    // The change applies at once and the rebuild follows on a later turn of the event loop. Three
    // calls in a row give one build, and callers must not expect a new shell or page right after
    // the call.
    change();
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before build(), so a setState() made during the build queues another one instead
        // of being lost.
        m_buildQueued = false;
        build();
    });
}

void BootScreen::build()
{
    _syncWebTabsMenu();
    // However the user reached the workspace, it records its recovery file.
    _activateNavigatedWorkspaceRecovery();
    // A card wins over everything, even over a ready session; the splash fills the time until
    // _ready.
    if (const auto card = bootCardFor(cardState(), Brand::current().displayName))
        showCard(*card);
    else if (!_ready)
        showSplash();
    else
        showWorkspace();
    Q_EMIT built();
}

void BootScreen::showCard(const BootCard &card)
{
    dropWorkspace();
    // An equal card keeps its page, so repeated builds do not replace the buttons under the user's
    // pointer.
    if (m_cardPage && m_shownCard == card) {
        m_pages->setCurrentWidget(m_cardPage);
        return;
    }
    // Deleted later, since a button of this very page may have led to the change. The new page's
    // callbacks copy their actions, because the card reference need not outlive this call.
    if (m_cardPage)
        m_cardPage->deleteLater();
    m_cardPage = new BrandedCard(
        card, [this, action = card.action] { runCardAction(action); },
        [this, action = card.secondaryAction] {
            if (action)
                runCardAction(*action);
        },
        this);
    m_shownCard = card;
    m_pages->addWidget(m_cardPage);
    m_pages->setCurrentWidget(m_cardPage);
}

void BootScreen::showSplash()
{
    dropWorkspace();
    // With no card remembered, the next showCard() makes a fresh page even for an equal card.
    m_shownCard.reset();
    if (!m_splash) {
        m_splash = new BrandSplash(std::nullopt, this);
        m_pages->addWidget(m_splash);
    }
    m_pages->setCurrentWidget(m_splash);
}

void BootScreen::showWorkspace()
{
    m_shownCard.reset();
    if (!m_workspace) {
        m_workspace = new QStackedWidget(this);
        m_launcher = new LauncherScreen(_launcherInputs());
        m_workspace->addWidget(new CVThemeHost(m_launcher, true));
        m_shellSlot = new QWidget;
        auto *slotLayout = new QVBoxLayout(m_shellSlot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        m_workspace->addWidget(new CVThemeHost(m_shellSlot, false));
        m_pages->addWidget(m_workspace);
    }
    const bool home = homeShown();
    // This flag is not lowered here: the shell is first built when the web is needed, and later
    // builds keep or recreate it even while the home shows.
    if (!home)
        _shellBuilt = true;
    // Queued so that the load starts outside this build. The flags stop a new request while one
    // runs or after one was tried.
    if (home && !_navigationCatalog() && !_homeSidebarLoading && !_homeSidebarTried)
        QTimer::singleShot(0, this, [this] { _ensureHomeSidebarCatalog(); });
    if (_shellBuilt && !m_shell) {
        // The shell's first platform page waits for a clearing of the last
        // account's site data, which would wipe what the page stores.
        if (primaryWebSiteDataClearing()) {
            // The slot stays empty for now. Once the clearing ends a new build comes through here
            // and makes the shell.
            _buildOnceSiteDataCleared();
        } else {
            m_shell = makeShell();
            m_shellSlot->layout()->addWidget(m_shell);
        }
    }
    // The indexes follow the order of the addWidget() calls above: 0 is the launcher, 1 the
    // shell's slot.
    m_workspace->setCurrentIndex(home ? 0 : 1);
    syncShellAccount();
    if (m_shell)
        m_shell->setActive(!home);
    m_launcher->setOffline(!_online);
    m_launcher->setInputs(_launcherInputs());
    m_pages->setCurrentWidget(m_workspace);
}

void BootScreen::dropWorkspace()
{
    if (!m_workspace)
        return;
    // A card or the splash replaces the signed-in workspace: its pages go
    // with it. Later, since a page may be what asked for the change.
    m_pages->removeWidget(m_workspace);
    m_workspace->hide();
    m_workspace->deleteLater();
    m_workspace = nullptr;
    m_launcher = nullptr;
    m_shellSlot = nullptr;
    // The QPointer would clear itself only at the actual deletion. Until then the next
    // showWorkspace() would take the dying shell for a usable one.
    m_shell = nullptr;
}

QCoro::Task<> BootScreen::_buildOnceSiteDataCleared()
{
    // The first caller raises the flag and waits; builds that come by meanwhile find it raised and
    // leave, so one rebuild follows and not one per build.
    if (std::exchange(_shellAwaitsClearing, true))
        co_return;
    QPointer<BootScreen> self(this);
    co_await primaryWebSiteDataCleared();
    if (!self)
        co_return;
    _shellAwaitsClearing = false;
    // The empty change serves to request a build.
    setState([] {});
}

WebviewShell *BootScreen::makeShell()
{
    // The callbacks below look m_shell up when they run; it is still null while this function
    // fills the options.
    WebviewShellOptions options;
    options.config = m_config;
    options.loginToken = _loginToken;
    options.targetUrl = _webTarget;
    // A link the app was asked to show may open its native screen.
    options.offerStartNative = _webTarget.has_value() && _webTargetOffersNative;
    options.onSignedIn = [this] { _onSessionEstablished(); };
    options.signIn = gate().webSignIn();
    options.onExchangeDone = [this] { _onExchangeFinishedWithoutTarget(); };
    options.onAppHome = [this] { _goHome(); };
    options.onAuthExpired = [this] { _onAuthExpired(); };
    options.onAccountDeleted = [this] { _onAccountDeleted(); };
    options.onLogout = [this] { _confirmLogout(); };
    options.openOfflinePrestarts = [this] { _openOfflinePrestarts(); };
    options.onExpressNavigation
        = [this](const QUrl &url) { _expressDestination = ExpressNavigation::destination(url); };
    // The home's catalogue saves the sidebar of the first window a read.
    options.primaryNavigationCatalog = _homeSidebarCatalog;
    options.primarySidebarExpansion = _accountSidebarExpansion();
    options.nativeFeatures = !homeShown();
    options.nativeTabs = _nativeFeatureTabs();
    _applyShellAccount(options);
    options.onSaveTab = [this](const QString &tabId) {
        if (m_shell)
            _saveTabs(m_shell->state()->captureTab(tabId));
    };
    options.onSaveTabSet = [this] {
        if (m_shell)
            _saveTabs(m_shell->state()->captureTabs());
    };
    options.onOpenSavedTabs = [this] { _openSavedTabs(); };
    options.onOpenNativeSearch = [this] { _openNativeSearch(); };
    options.openNativePrestart
        = [this](const PrestartLink &link) { return _openNativePrestart(link); };
    // One notifier serves successive shells: it belongs to this screen, so the count survives when
    // a shell is dropped.
    if (!_inboxCount)
        _inboxCount = new ValueNotifier<int>(0, this);
    options.unreadCount = _inboxCount;
    options.accountSyncIndicator
        = [this](QWidget *workspace) { return _accountSyncIndicator(workspace); };
    if (m_config.trainingPath())
        options.onOpenTrainingVideos = [this] { _openTrainingVideos(); };
    if (_corvessenMobile())
        options.onOpenMyAccount = [this](std::function<bool()> isCurrent) {
            _openMyAccount(NativeAccountSection::profile, std::move(isCurrent));
        };
    options.onTabCountChanged = [this](int count) {
        // An unchanged count is ignored, which spares a rebuild.
        if (count != _webTabCount)
            setState([&] { _webTabCount = count; });
    };
    auto *shell = new WebviewShell(std::move(options));
    // The host may have accepted the menu before this shell existed, and _reportWebTabsMenu()
    // informs just the shell of its own moment.
    shell->setHostShortcuts(_hostOwnsTabKeys());
    return shell;
}

std::shared_ptr<const NativeTabRegistry> BootScreen::_nativeFeatureTabs()
{
    // Map and saved-tabs builders go in whatever the account may do. The last two arguments depend
    // on its rights, so a change of rights needs a new registry.
    return nativeFeatureTabs([this] { return _liveMapTabContext(); },
                             [this](QWidget *parent, const NativeSavedTabsTabRequest &) {
                                 return _buildSavedTabsScreen(parent);
                             },
                             _maintenanceBuilder(), _assetControlBuilder());
}

void BootScreen::_applyShellAccount(WebviewShellOptions &options)
{
    // Used for a new shell and for updates of a running one. A field added here also belongs in
    // the comparison in syncShellAccount(), or its change will not reach an open shell.
    const std::optional<SavedTabsAccount> &account = _verifiedWorkspaceAccount;
    options.isSuperuser = account && account->isSuperuser;
    options.aiSidebarAllowed = _nativeAiAvailable;
    options.accountName = account ? std::optional(account->name) : std::nullopt;
    options.accountLabel = _shellAccountLabel();
    options.websiteUserId
        = _hubAccount ? std::optional(_hubAccount->websiteUserId()) : std::nullopt;
    // The page's own bell and the platform's notifications page serve where
    // the platform has no native inbox.
    options.onOpenNativeInbox = nullptr;
    // The callback was cleared first because syncShellAccount() starts from a copy of the current
    // options, which may still hold one from before the inbox was withdrawn.
    if (_nativeInboxAvailable)
        options.onOpenNativeInbox = [this] { _openNativeInbox(); };
}

std::optional<QString> BootScreen::_shellAccountLabel() const
{
    const QPointer<NativePreferencesSync> sync
        = _mapSyncs ? _mapSyncs->current().value() : QPointer<NativePreferencesSync>();
    // No label while the current sync is missing or belongs to another account, as may happen
    // between two verifications.
    if (!_verifiedWorkspaceAccount || !sync
        || sync->accountNamespace() != _verifiedWorkspaceAccount->accountNamespace())
        return std::nullopt;
    // An email of blanks trims to nothing, and the account's name is shown instead.
    const QString email = _verifiedWorkspaceAccount->email.value_or(QString()).trimmed();
    return email.isEmpty() ? _verifiedWorkspaceAccount->name : email;
}

void BootScreen::syncShellAccount()
{
    if (!m_shell)
        return;
    const WebviewShellOptions &current = m_shell->state()->options();
    // The builders of asset control and maintenance are in the list only
    // while the account may use them.
    const auto offered = [&current](const char *kind) {
        const NativeTabKind *found
            = current.nativeTabs ? current.nativeTabs->find(QLatin1StringView(kind)) : nullptr;
        return found && found->available();
    };
    // Compares what the shell's registry offers with what the account may use now; a difference in
    // either direction calls for a new registry.
    const bool tabsChanged
        = offered(NativeMaintenanceTabRequest::kind) != _nativeMaintenanceAvailable()
        || offered(NativeAssetControlTabRequest::kind) != _nativeAssetControlAvailable();
    WebviewShellOptions options = current;
    _applyShellAccount(options);
    // Callbacks cannot be compared, so for the inbox only its presence counts.
    const bool accountChanged = options.isSuperuser != current.isSuperuser
        || options.aiSidebarAllowed != current.aiSidebarAllowed
        || options.accountName != current.accountName
        || options.accountLabel != current.accountLabel
        || options.websiteUserId != current.websiteUserId
        || bool(options.onOpenNativeInbox) != bool(current.onOpenNativeInbox);
    // This runs on each workspace build, so the shell gets new options only when something
    // differs.
    if (!accountChanged && !tabsChanged)
        return;
    if (tabsChanged)
        options.nativeTabs = _nativeFeatureTabs();
    m_shell->setOptions(std::move(options));
}

void BootScreen::runCardAction(BootCardAction action)
{
    switch (action) {
    case BootCardAction::signInAfterAccountDeleted:
        // The flags behind the card are cleared before the boot starts, otherwise the next build
        // would show the same card again.
        setState([&] {
            _accountDeleted = false;
            _bootError.reset();
            _ready = false;
        });
        break;
    case BootCardAction::signInAfterError:
        setState([&] {
            _bootError.reset();
            _bootErrorCancelled = false;
            _ready = false;
        });
        break;
    case BootCardAction::signInFromWelcome:
        setState([&] { _welcome = false; });
        break;
    case BootCardAction::signInAfresh:
        _signInAfresh();
        // Signing in afresh goes its own way, so the _boot() call below must not run as well.
        return;
    case BootCardAction::unlockAgain:
    case BootCardAction::tryRestoreAgain:
        break;
    }
    // The argument is skipWelcome: the user has just pressed a button and is not to meet the
    // welcome card again.
    _boot(true);
}

void BootScreen::_openWebWorkspace(const QUrl &url)
{
    // Read before the state changes below, which make homeShown() false.
    const bool fromHome = homeShown();
    _noteUserNavigation();
    if (m_shell) {
        if (fromHome)
            m_shell->openFromHome([&] { m_shell->openTab(url); });
        else
            m_shell->openTab(url);
    }
    // With no shell yet, the next build makes one and opens the address as its target; with one,
    // the tab is already open and this just shows the workspace.
    setState([&] {
        _webTarget = url;
        _webTargetOffersNative = true;
        _webVisible = true;
    });
}

void BootScreen::_openWeb(const QUrl &uri)
{
    if (Navigator *navigator = Navigator::of(this, true))
        navigator->popUntil([](const Route *) { return false; });
    if (m_shell) {
        // The false passed to openTab() goes with _webTargetOffersNative = false below, so the
        // page stays a web page whether the shell exists already or is built later.
        if (homeShown())
            m_shell->openFromHome([&] { m_shell->openTab(uri, false); });
        else
            m_shell->openTab(uri, false);
    }
    setState([&] {
        _webTarget = uri;
        _webTargetOffersNative = false;
        _webVisible = true;
    });
}

void BootScreen::_resumeWebWorkspace()
{
    _noteUserNavigation();
    setState([&] {
        // A target left from an earlier link is dropped, so a shell built from here on does not
        // open it again.
        _webTarget.reset();
        _webVisible = true;
    });
}

void BootScreen::_goHome()
{
    setState([&] {
        // The three members homeShown() reads change together. The shell is kept, so its tabs are
        // there when the user returns.
        _webVisible = false;
        _webTarget.reset();
        _loginToken.reset();
    });
}

void BootScreen::_noteUserNavigation()
{
    // Start-up work notes this number when it begins and compares it later: begun at 4 and finding
    // 5, it knows the user has moved and gives way.
    ++_userNavigations;
    // What the user does wins over the start-up restore.
    if (_restorationTicket && m_shell)
        m_shell->state()->cancelWorkspaceRestoration();
    // Dropped even without a shell, so a restore still on its way no longer finds its ticket.
    _restorationTicket.reset();
}

void BootScreen::openRuptela()
{
    // The tap counts as a navigation, so it ends a start-up restore in progress.
    _noteUserNavigation();
}
