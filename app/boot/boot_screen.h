#pragma once

#include "app/account/saved_tabs_account.h"
#include "app/asset_control/asset_control_tab.h"
#include "app/auth/primary_web_profile.h"
#include "app/boot/boot_screen_cards.h"
#include "app/config/config.h"
#include "app/express/express_destination.h"
#include "app/launcher/offline_status.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/native_account/native_account_section.h"
#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/native_hub_route_guard.h"
#include "app/prestart/link/prestart_link.h"
#include "app/prestart_data/api/handset_identity.h"
#include "app/prestart_data/api/upload_outcome.h"
#include "app/prestart_data/sync/handset_credential.h"
#include "app/saved_tabs/records/saved_tab_entry.h"
#include "app/storage/account_scope.h"
#include "app/workspace/saved_tabs_snapshot.h"
#include "toolkit/engine/method_channel.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AuthGate;
class BrandSplash;
class CVThemeHost;
class Connectivity;
class DeepLinks;
class LauncherScreen;
class MaintenanceRepository;
class MobileWorkspaceDrawerExpansion;
class NativeTabRegistry;
class NavigationCatalog;
struct NavigationPage;
struct LauncherInputs;
struct NativeMapTabRequest;
class WebviewShellState;
class PlatformSavedTabsAccountService;
class SavedTabsStore;
class LiveMapAccountSyncs;
class MapViewPreferencesStore;
class HistoryBookmarksStore;
class NativeHubAction;
class NativeHubApi;
class NativeDeviceAlerts;
struct NativeHubLocalResult;
struct NativeAccountScreenInputs;
struct NativeHubSelection;
class LiveMapApi;
class QTimer;
template<class T> class ValueNotifier;
struct LiveMapTabContext;
class Navigator;
class Route;
class QStackedLayout;
class QStackedWidget;
class RuptelaSession;
class WebviewShell;
struct WebviewShellOptions;
class AiSidebarAccessService;
class AssetCache;
struct CachedAsset;
class CorvessenApi;
class MapCategoryEditingRepository;
class NativeAssetControlApi;
class NativeHistoryTabRequest;
class AssetControlPreferencesStore;
class AssetControlRepository;
struct AssetControlWorkspaceInputs;
class OfflineCoordinator;
class CurrentPrestartRouteObserver;
class CurrentPrestartSession;
class KioskIdentity;
struct KioskMonitor;
class OnlinePrestartApi;
struct OnlinePrestartEntryContext;
struct PrestartGateInputs;
class CompletedPrestartsApi;
class OutboundQueue;
class Reachability;
template<typename T> class Latch;

// The home of the root application, alive as long as it. It signs the user in
// (or resumes the saved sign-in), shows a branded card, the brand splash or,
// once signed in, the native home and the web workspace, and moves between
// them. The boot itself runs after the first frame.
//
// Member names follow the boot screen's state as the rest of the system
// knows it; private members with a leading underscore are that state.
class BootScreen : public QWidget
{
    Q_OBJECT
public:
    // `ruptela` is the root application's tracker link, which the screen
    // re-synchronises on return to the foreground and releases when the
    // user's session ends.
    explicit BootScreen(CorvessenConfig config, RuptelaSession *ruptela = nullptr,
                        QWidget *parent = nullptr);
    ~BootScreen() override;

    // What the screen shows, for the frames around it.
    std::optional<BootCard> shownCard() const { return m_shownCard; }
    bool isReady() const { return _ready; }
    bool homeShown() const;
    LauncherScreen *launcher() const { return m_launcher; }
    WebviewShell *shell() const;

    // The tracker banner was tapped.
    void openRuptela();

    // The application's mobile form, the only one that opens My account
    // natively. The desktop never has it; tests force it.
    void forceMobileForm(bool forced);

    // The online pre-start (boot_screen_prestart.cpp): the root's current
    // pre-start tracker and route observer, which the boot configures after
    // every sync and follows with the application's life cycle; the one
    // client of the live pre-start API; what the entry screens are handed;
    // and the banner's two actions.
    void setCurrentPrestart(CurrentPrestartSession *session,
                            CurrentPrestartRouteObserver *routeObserver);
    std::shared_ptr<OnlinePrestartApi> onlinePrestartApi();
    OnlinePrestartEntryContext onlinePrestartContext();
    QCoro::Task<> viewCurrentPrestart();
    QCoro::Task<> signOutCurrentPrestart();

    // The platform answered the native inbox for the bound account, and a
    // count of it is being read.
    bool nativeInboxAvailable() const;
    bool inboxCountRefreshing() const { return _inboxCountRefreshing; }

    // The express section of the platform page the workspace last navigated
    // to; the desktop shows no express bar, so nothing else follows it.
    std::optional<ExpressDestination> expressDestination() const { return _expressDestination; }

Q_SIGNALS:
    // After every rebuild.
    void built();

private:
    // Life cycle and host watches.
    AuthGate &gate();
    void _initDeepLinks();
    void _handleDeepLink(const QUrl &uri);
    void _watchConnectivity();
    void _onConnectionsChanged(bool online);
    // Every account's preference sync asks the platform for changes, while
    // the app is in front.
    void _refreshMapSyncs();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    QCoro::Task<QVariant> _handleWebTabsMenu(MethodCall call);
    void _syncWebTabsMenu();
    QCoro::Task<> _reportWebTabsMenu();
    bool _desktopWebVisible() const;
    // What the host's File menu may do now: every tab command while the
    // workspace shows, a new tab and the saved tabs on the home, else none.
    QVariant _webTabsMenuAvailability() const;
    bool _homeTakesTabCommands() const;
    bool _hostOwnsTabKeys() const;
    void _openNewTabFromHome();

    // The boot and the ways out of the platform.
    QCoro::Task<> _boot(bool skipWelcome = false);
    QCoro::Task<> _signInRoute();
    QCoro::Task<> _onAuthExpired();
    QCoro::Task<> _onAccountDeleted();
    QCoro::Task<> _confirmLogout();
    // After a sign-out: no token, no web target, no boot result.
    void _forgetSignedInState();
    QCoro::Task<> _signInAfresh();
    QCoro::Task<> _signOut();
    QCoro::Task<> _retirePersonalCredential();
    void _onSessionEstablished();
    void _onExchangeFinishedWithoutTarget();
    void _resetSavedTabs(PrimaryCookies cookies);
    void _endRuptela();

    // Workspace recovery at start-up (boot_screen_recovery.cpp).
    // Brings the verified account's last workspace back behind the home and
    // shows it. False when there is nothing to recover: no shell, nothing
    // restored, or the user went elsewhere meanwhile; the start-up tab set
    // may then open.
    QCoro::Task<bool> _restoreStartupWorkspace(AccountScope account, int epoch, int navigations);
    // The start-up work may go on: the user has not moved since it began.
    bool _startupIdle(int epoch, int navigations) const;
    // The user reached the workspace without a start-up restore: it starts
    // recording the verified account's recovery file after the frame.
    void _activateNavigatedWorkspaceRecovery();

    // The workspace's account and its saved tab sets
    // (boot_screen_recovery.cpp). Saved tabs need a signed-in, ready home.
    bool _savedTabsAvailable() const;
    void _savedTabsMessage(const QString &text);
    PlatformSavedTabsAccountService &_savedTabsAccounts();
    SavedTabsStore &_savedTabsStore();
    // Asks the platform who is signed in, binds the primary workspace, the
    // account's preference sync and its recovery file to that account.
    QCoro::Task<SavedTabsAccount> _verifySavedTabsAccount(int epoch);
    static QCoro::Task<SavedTabsAccount> _verifySavedTabsAccountOf(QPointer<BootScreen> self,
                                                                   int epoch);
    // The same for the map, with the profile page as the fallback of a
    // platform without the account endpoint.
    QCoro::Task<AccountScope> _verifyMapAccount();
    static QCoro::Task<AccountScope> _verifyMapAccountOf(QPointer<BootScreen> self);
    // Another account than the primary workspace's resets everything and
    // throws.
    void _acceptPrimaryWorkspace(const QString &accountNamespace);
    // Keeps the account a verification confirmed: another account's tracker
    // link goes, and other rights build the screens again.
    void _setVerifiedWorkspaceAccount(const SavedTabsAccount &account);
    // Once per account epoch: the last workspace, else the start-up set.
    QCoro::Task<> _maybeOpenStartupTabs();
    // Builds again once no clearing of site data runs, for the shell that
    // waited for it.
    QCoro::Task<> _buildOnceSiteDataCleared();
    QCoro::Task<> _restoreTabs(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                               std::optional<QString> selectedTabId,
                               std::function<bool()> stillWanted);
    static QCoro::Task<> _restoreTabsOf(QPointer<BootScreen> self, SavedTabsAccount account,
                                        QList<SavedTabEntry> tabs,
                                        std::optional<QString> selectedTabId,
                                        std::function<bool()> stillWanted);
    QCoro::Task<> _openTabSet(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                              std::optional<QString> selectedTabId,
                              std::function<bool()> stillWanted);
    QCoro::Task<> _saveTabs(SavedTabsSnapshot snapshot);
    QCoro::Task<> _openSavedTabs();
    QWidget *_buildSavedTabsScreen(QWidget *parent);

    // Whether the verified account may use the AI sidebar
    // (boot_screen_ai_access.cpp): asked once per account and session after
    // each verification; a result of an older question is dropped.
    void _ensureNativeAiAvailability(const QString &session, const QString &accountNamespace);
    void _clearNativeAiAvailability();

    // Presentation.
    void setState(const std::function<void()> &change);
    void build();
    void showCard(const BootCard &card);
    void showSplash();
    void showWorkspace();
    void dropWorkspace();
    WebviewShell *makeShell();
    // The native features for the account as verified now.
    std::shared_ptr<const NativeTabRegistry> _nativeFeatureTabs();
    // The shell's options that follow the verified account, its bound hub
    // and its preference sync.
    void _applyShellAccount(WebviewShellOptions &options);
    std::optional<QString> _shellAccountLabel() const;
    void syncShellAccount();
    void runCardAction(BootCardAction action);
    void _openWebWorkspace(const QUrl &url);
    // A platform page that a native screen leaves for: every route above the
    // first closes, and the page opens in a tab that no native screen takes
    // over.
    void _openWeb(const QUrl &uri);
    void _resumeWebWorkspace();
    // Shows the web workspace; after the frame, its state, or none when
    // saved tabs are unavailable or the account changed meanwhile.
    QCoro::Task<QPointer<WebviewShellState>> _showWorkspace();
    // Shows the web workspace and builds it if needed; after the frame, its
    // state, or none when the account epoch moved from `epoch` or no
    // workspace could be built.
    QCoro::Task<QPointer<WebviewShellState>> _presentWorkspace(int epoch);
    void _goHome();
    void _noteUserNavigation();
    BootCardState cardState() const;

    // The native home and where it leads (boot_screen_home.cpp).
    LauncherInputs _launcherInputs();
    QCoro::Task<> _openLiveMap();
    QCoro::Task<> _openNativeMapRequest(NativeMapTabRequest request);
    void _openOfflinePrestarts();
    void _openHomeMenuDestination(const QUrl &uri);
    QCoro::Task<> _openTrainingVideos();

    // The offline pre-start data: its stores, the handset's credential and
    // enrolment, the background sync and the home's counts
    // (boot_screen_offline.cpp).
    struct OfflineStores
    {
        std::shared_ptr<AssetCache> cache;
        std::shared_ptr<OutboundQueue> queue;
    };
    // Opened once; callers during the opening wait for it.
    QCoro::Task<OfflineStores> _offlineStores();
    QCoro::Task<OfflineStores> _openOfflineStores(std::shared_ptr<Latch<void>> opened);
    HandsetIdentity &_identity();
    QCoro::Task<HandsetUse> _handsetUse();
    // One at a time: a second caller gets the running one's result. None
    // without the web view's session and CSRF cookies.
    QCoro::Task<std::optional<ApiResult>> _enrol();
    static QCoro::Task<> _runEnrolment(QPointer<BootScreen> self,
                                       std::shared_ptr<Latch<std::optional<ApiResult>>> done);
    QCoro::Task<bool> _enrolForSignedInPerson();
    QCoro::Task<> _syncInBackground(QString reason);
    QCoro::Task<std::optional<QString>> _syncNow(bool force);
    QCoro::Task<std::optional<QString>> _runSyncNow(bool force);
    QCoro::Task<std::optional<QString>> _refreshOfflineData();
    QCoro::Task<> _loadOfflineStatus();
    QCoro::Task<> _retireAfterEnrolment(std::shared_ptr<Latch<std::optional<ApiResult>>> running);
    // The current pre-start tracker follows the signed-in user while the
    // web session is ready, the app is in front and the handset credential
    // is of full use (boot_screen_prestart.cpp); a log-out, an expiry, the
    // account's deletion and the screen's end switch it off until the next
    // sign-in.
    QCoro::Task<> _configureCurrentPrestart();
    void _disableCurrentPrestart();
    // The online submissions whose receipt never came, settled with the
    // platform; a failure is logged.
    QCoro::Task<> _settleOnlineReceipts(std::shared_ptr<OutboundQueue> queue);
    // The pre-start pages of the account that left close with it.
    void _closePrestartRoutes();
    void _raiseOfflineRevision();
    // Kiosk mode on this host (boot_screen_kiosk.cpp): the device is never
    // made a kiosk; every boot clears what an earlier binding left, and the
    // current pre-start follows the PIN-signed-in operator.
    QCoro::Task<> _forgetKioskLeftovers();
    QCoro::Task<> _checkKioskStatus();
    void _openKioskLockScreen();
    void _onBannerOperatorChanged();
    void _stopKioskMonitoring();
    // A platform pre-start link as the native checklist; false leaves it to
    // the platform's page (boot_screen_prestart.cpp).
    QCoro::Task<bool> _openNativePrestart(PrestartLink link);
    static QCoro::Task<bool> _prestartHandsetReady(QPointer<BootScreen> self);
    // The asset of a link as the platform's eligibility names it, written
    // into the cache; none when the platform does not know it.
    static QCoro::Task<std::optional<CachedAsset>>
    _repairFromEligibility(QPointer<BootScreen> self, std::shared_ptr<AssetCache> cache,
                           std::optional<qint64> assetId, std::optional<QString> serial);
    // The pre-start home over the window, and what the gate before a
    // checklist is given (boot_screen_prestart.cpp).
    static QCoro::Task<> _openPrestartHome(QPointer<BootScreen> self);
    PrestartGateInputs _prestartGate(const OfflineStores &stores, const QString &supportDirectory,
                                     std::function<bool()> current,
                                     std::shared_ptr<OnlinePrestartApi> liveApi);
    // The online pre-start client while the platform offers native live
    // pre-starts (its last sync said so); none otherwise.
    static QCoro::Task<std::shared_ptr<OnlinePrestartApi>>
    _nativeLiveApi(QPointer<BootScreen> self);
    static QCoro::Task<bool> _hasSignal(QPointer<BootScreen> self);
    static QCoro::Task<QSet<qint64>> _favouriteAssetIds(QPointer<BootScreen> self,
                                                        std::function<bool()> current,
                                                        qint64 websiteUserId);
    // The completed pre-starts client of one opened home, made on its
    // first use.
    static QCoro::Task<CompletedPrestartsApi>
    _completedHistoryClient(QPointer<BootScreen> self, std::function<bool()> current,
                            std::shared_ptr<std::optional<CompletedPrestartsApi>> made,
                            std::optional<qint64> hubUser);
    // The latest pre-start of an asset as the platform records it; none
    // without a verified account or an asset id.
    static QCoro::Task<std::optional<QJsonObject>> _latestAssetPrestart(QPointer<BootScreen> self,
                                                                        QString assetId);

    // The home sidebar's catalogue (boot_screen_home_sidebar.cpp): the
    // shell's own for the signed-in user's pages when it has one, else one
    // read here over HTTP, once per account unless the user retries.
    std::shared_ptr<const NavigationCatalog> _navigationCatalog() const;
    std::shared_ptr<const NavigationCatalog> _shellNavigationCatalog() const;
    void _ensureHomeSidebarCatalog(bool force = false);
    QCoro::Task<> _loadHomeSidebarCatalog(int generation);
    void _openDesktopHomeSidebarPage(const NavigationPage &page);
    // Part of the account reset: a load still running is dropped.
    void _resetHomeSidebarCatalog();
    const std::shared_ptr<MobileWorkspaceDrawerExpansion> &_accountSidebarExpansion();

    // The map tabs' share: what a map tab borrows from the signed-in account.
    LiveMapTabContext _liveMapTabContext();
    LiveMapTabContext _liveMapTabContextBase();
    MapViewPreferencesStore &_mapPreferencesStore();
    HistoryBookmarksStore &_historyBookmarksStore();
    LiveMapAccountSyncs &_mapAccountSyncs();
    // The workspace header's indicator of the account's sync, and its scope
    // over `workspace`.
    QWidget *_accountSyncIndicator(QWidget *workspace);
    // A hit's action chosen in the map's search, run as the notifications
    // hub runs its own while the account of `epoch` is still signed in
    // (boot_screen_hub_actions.cpp).
    QCoro::Task<> _openMapSearchAction(NativeHubAction action, QString label, int epoch);
    QCoro::Task<> _openNativeHubAction(NativeHubAction action, QString label,
                                       std::optional<QDateTime> time = std::nullopt);

    // The notifications hub of the verified account (boot_screen_hub.cpp):
    // bound on each verification, its inbox count polled every minute, on
    // resuming and on reconnection, and its inbox and search opened over the
    // window in use, one page at a time; what the user chose there is
    // carried out once the account was checked again.
    struct HubResult;
    NativeDeviceAlerts &_nativeDeviceAlerts();
    void _bindNativeHub(const AccountScope &account, const QString &session);
    void _clearNativeHub();
    QCoro::Task<> _refreshInboxCount();
    void _openNativeInbox(std::optional<NativeNotificationTarget> target = std::nullopt);
    void _openNativeSearch();
    QCoro::Task<> _openNativeHub(bool inbox,
                                 std::optional<NativeNotificationTarget> target = std::nullopt);
    // A notification while a hub page is opening or open: the inbox turns to
    // it, or the search gives way to the inbox.
    void _turnHubRouteTo(const NativeNotificationTarget &target);
    void _releaseHubRoute(const NativeHubRouteGuard::Token &token);
    QCoro::Task<> _carryOutHubResult(HubResult result, int epoch, QString accountNamespace);
    QWidget *_inboxScreen(const std::optional<NativeNotificationTarget> &target,
                          const std::shared_ptr<HubResult> &result);
    QWidget *_searchScreen(QList<NativeHubLocalResult> local,
                           const std::shared_ptr<HubResult> &result);
    // The open tabs and saved map views the search offers first.
    QCoro::Task<QList<NativeHubLocalResult>> _hubLocalResults();
    void _closeHubRoute();
    void _setInboxCount(int count);
    // The platform answered the native inbox; the workspace takes the
    // page's bell over only then, and the home's Inbox opens it.
    void _setNativeInboxAvailable(bool available);
    // The home's Inbox where the platform has no native inbox: its own
    // notifications page in the web workspace.
    void _openPlatformNotifications();

    // My account (boot_screen_account.cpp): the native account screens
    // over the window in use, in the mobile form only; one opening at a
    // time, closed by the account's reset and by a provider's connect link.
    struct NativeAccountOpening;
    bool _corvessenMobile() const;
    QCoro::Task<> _openMyAccount(NativeAccountSection initialSection
                                 = NativeAccountSection::profile,
                                 std::function<bool()> isOriginCurrent = {});
    void _closeNativeAccount();
    bool _nativeAccountCurrent(const std::shared_ptr<NativeAccountOpening> &opening) const;
    NativeAccountScreenInputs
    _nativeAccountInputs(const std::shared_ptr<NativeAccountOpening> &opening,
                         NativeAccountSection initialSection);
    static QCoro::Task<> _nativeAccountShown(QPointer<BootScreen> self,
                                             std::shared_ptr<NativeAccountOpening> opening,
                                             QCoro::Task<QVariant> shown);
    QCoro::Task<bool> _expiryFollowsPasswordChange();
    static QCoro::Task<bool> _acceptRotatedSession(QPointer<BootScreen> self,
                                                   std::shared_ptr<NativeAccountOpening> opening,
                                                   QString before, QString after);
    static QCoro::Task<> _refreshDeviceBinding(QPointer<BootScreen> self,
                                               std::shared_ptr<NativeAccountOpening> opening);
    static QCoro::Task<> _setUpNativeDeviceAlerts(QPointer<BootScreen> self,
                                                  std::shared_ptr<NativeAccountOpening> opening);
    static QCoro::Task<QString> _testNativePush(QPointer<BootScreen> self,
                                                std::shared_ptr<NativeAccountOpening> opening);
    static QCoro::Task<> _openNativeAccountLink(QPointer<BootScreen> self,
                                                std::shared_ptr<NativeAccountOpening> opening,
                                                QUrl url);
    static QCoro::Task<> _nativeAccountDeleted(QPointer<BootScreen> self,
                                               std::shared_ptr<NativeAccountOpening> opening);
    static QCoro::Task<bool>
    _beforeNativeAccountDeletion(QPointer<BootScreen> self,
                                 std::shared_ptr<NativeAccountOpening> opening);

    // Whether the verified account is offered native asset control
    // (boot_screen_asset_control.cpp), and whether `account` would get
    // another answer.
    bool _nativeAssetControlAvailable() const;
    bool _assetControlRolloutChanges(const SavedTabsAccount &account) const;
    // The asset-control client of the signed-in account, for every screen
    // that edits assets natively: fails with AssetControlException when
    // there is no session, the account or session changes while it is
    // checked, or the account is not offered native asset control.
    static QCoro::Task<std::unique_ptr<NativeAssetControlApi>>
    _createAssetControlRepository(QPointer<BootScreen> self);
    // The same client for the map's category and site editing.
    static QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>>
    _createMapAssetControl(QPointer<BootScreen> self);
    // An asset's settings page over the whole window
    // (boot_screen_asset_settings.cpp): for the verified account while it may
    // use native asset control, one at a time, closed by the account's reset.
    // The map's way there: nothing once the map's `current` fails or the
    // account changed; a failure is told in a snack bar.
    static QCoro::Task<> _openMapAssetSettings(QPointer<BootScreen> self, QUrl address, int epoch,
                                               std::function<bool()> current);
    // Throws the address's format error, and the account check's failures;
    // opens nothing once `wanted` fails or the account or session changed.
    QCoro::Task<> _openAssetWebSettings(QUrl address, int epoch, std::function<bool()> wanted);
    // Forgets the page once its route has gone.
    static QCoro::Task<> _assetWebSettingsShown(QPointer<BootScreen> self, Route *route,
                                                QCoro::Task<QVariant> pushed);
    // The page told of an end of the account: sign in again (or the deleted
    // account's way out) while the account and session are the ones it
    // opened for.
    static QCoro::Task<> _assetWebSettingsEnded(QPointer<BootScreen> self, int epoch,
                                                QString accountNamespace, QString session,
                                                bool deleted);
    void _closeAssetWebSettings();
    // The asset-control tabs (boot_screen_asset_control.cpp): opened from the
    // home card and the workspace header while the account is offered them;
    // each tab makes its client for the account verified when it asks.
    QCoro::Task<bool> _openAssetControl(std::optional<NativeAssetControlTabRequest> request = {});
    AssetControlWorkspaceInputs _assetControlInputs();
    static QCoro::Task<std::unique_ptr<AssetControlRepository>>
    _createAssetControlWorkspaceRepository(QPointer<BootScreen> self);
    static QCoro::Task<> _openAssetControlHistory(QPointer<BootScreen> self,
                                                  NativeHistoryTabRequest request);
    // An asset's settings page for a workspace: completes once it closed.
    static QCoro::Task<> _openAssetControlSettings(QPointer<BootScreen> self, QUrl address,
                                                   int epoch);
    AssetControlPreferencesStore &_assetControlPreferences();
    // None while asset control is not available.
    NativeScreenBuilder<NativeAssetControlTabRequest> _assetControlBuilder();

    // The maintenance tabs (boot_screen_maintenance.cpp): offered while the
    // verified account may use them; each tab's server client is made for
    // the account verified when it asks.
    bool _nativeMaintenanceAvailable() const;
    bool _maintenanceOfferChanges(const SavedTabsAccount &account) const;
    // Re-verifies the account; false when that failed (the native screens
    // are withdrawn until the next verification) or the account changed.
    QCoro::Task<bool> _refreshNativeWorkspaceAccess();
    // Opens or selects a maintenance tab (work orders by default); false
    // when maintenance is not available or no workspace could show.
    QCoro::Task<bool> _openMaintenance(std::optional<NativeMaintenanceTabRequest> request = {});
    QCoro::Task<bool> _openNativeWorkspaceTab(std::function<bool()> available,
                                              std::function<bool(WebviewShellState &)> open);
    MaintenanceTabContext _maintenanceTabContext();
    static QCoro::Task<std::unique_ptr<MaintenanceRepository>>
    _createMaintenanceRepositoryOf(QPointer<BootScreen> self);
    // None while maintenance is not available.
    NativeScreenBuilder<NativeMaintenanceTabRequest> _maintenanceBuilder();

    CorvessenConfig m_config;

    // Sign-in and presentation.
    std::unique_ptr<AuthGate> _gate;
    bool _bootBusy = false;
    bool _ready = false;
    bool _welcome = false;
    bool _locked = false;
    bool _unlockUnavailable = false;
    bool _restoreFailed = false;
    bool _accountDeleted = false;
    std::optional<QString> _bootError;
    bool _bootErrorCancelled = false;
    bool _signInStarted = false;
    std::optional<QString> _loginToken;
    std::optional<QUrl> _webTarget;
    // The shell may take `_webTarget` over with a native tab.
    bool _webTargetOffersNative = true;
    bool _webVisible = false;
    bool _shellBuilt = false;
    bool _shellAwaitsClearing = false;
    int _webTabCount = 0;
    int _userNavigations = 0;
    bool _menuSyncQueued = false;
    std::optional<QVariant> _menuAvailableSent;
    std::optional<ExpressDestination> _expressDestination;

    // The open asset settings page's route and the navigator holding it, and
    // whether one is on its way.
    QPointer<Route> _assetWebSettingsRoute;
    QPointer<Navigator> _assetWebSettingsNavigator;
    bool _assetWebSettingsOpening = false;

    // The notifications hub: its client over a platform client pinned to the
    // account's session, the account it serves, the polling timer, the badge
    // count the header and the home show, and the hub page shown.
    std::unique_ptr<LiveMapApi> _hubPlatform;
    std::unique_ptr<NativeHubApi> _nativeHub;
    QString _hubAccountKey;
    // Raised by every unbinding and by the inbox's own counts: a poll that
    // started before either is dropped.
    int _hubGeneration = 0;
    QTimer *_inboxCountTimer = nullptr;
    ValueNotifier<int> *_inboxCount = nullptr;
    bool _inboxCountRefreshing = false;
    bool _nativeInboxAvailable = false;
    QPointer<Route> _hubRoute;
    bool _hubRouteIsInbox = false;
    NativeHubRouteGuard _hubRouteGuard;
    // A notification that waits for the hub page shown to go.
    std::optional<NativeNotificationTarget> _pendingInboxTarget;
    std::optional<AccountScope> _hubAccount;
    // This device's alerts: the host's notifications channel, bound to the
    // hub's account.
    std::unique_ptr<NativeDeviceAlerts> _deviceAlerts;

    // My account while it is open.
    bool _mobileFormForced = false;
    std::shared_ptr<NativeAccountOpening> _nativeAccount;

    // Host watches.
    QPointer<DeepLinks> _appLinks;
    QPointer<Connectivity> _connectivity;
    // The machine has a connection, as last reported; the native home says
    // so when it has none.
    bool _online = true;
    bool _inForeground = true;
    std::unique_ptr<MethodChannel> _webTabsChannel;

    QPointer<RuptelaSession> _ruptelaSession;

    // Map views, favourites and the remembered view per account; made at
    // first use. The preference sync of each account verified since the
    // last reset.
    std::unique_ptr<MapViewPreferencesStore> _mapPreferences;
    std::unique_ptr<HistoryBookmarksStore> _mapBookmarks;
    std::unique_ptr<AssetControlPreferencesStore> _assetControlViews;
    LiveMapAccountSyncs *_mapSyncs = nullptr;

    // Account and offline state.
    int _accountEpoch = 0;
    bool _signedIn = false;
    bool _webSessionReady = false;
    std::optional<HandsetIdentity> _handsetIdentity;
    bool _enrolmentWanted = false;
    int _offlineGeneration = 0;
    // Raised by every account reset and credential retirement: open
    // pre-start screens reload or drop their work.
    ValueNotifier<int> *_offlineRevision = nullptr;
    bool _kioskActivated = false;
    std::unique_ptr<KioskIdentity> _kioskIdentity;
    // The kiosk's start page and its monitor: never known, never made here.
    std::optional<QUrl> _kioskStartUrl;
    std::unique_ptr<KioskMonitor> _kioskMonitor;
    QPointer<QTimer> _kioskTimer;
    bool _syncRunning = false;
    OfflineStatus _offlineStatus;
    std::shared_ptr<AssetCache> _assetCache;
    std::shared_ptr<OutboundQueue> _outboundQueue;
    std::shared_ptr<CorvessenApi> _handsetApi;
    std::shared_ptr<Reachability> _reachability;
    std::shared_ptr<OfflineCoordinator> _offlineCoordinator;
    std::shared_ptr<Latch<void>> _offlineStoresOpening;
    std::shared_ptr<Latch<std::optional<ApiResult>>> _enrolmentInFlight;
    // Where the checklist keeps its photos: the only files the drain sends.
    QString _prestartPhotosFolder;
    // The online pre-start: see setCurrentPrestart().
    QPointer<CurrentPrestartSession> _currentPrestart;
    QPointer<CurrentPrestartRouteObserver> _prestartRoutes;
    std::shared_ptr<OnlinePrestartApi> _onlinePrestartApi;
    int _currentPrestartGeneration = 0;
    int _currentPrestartAccountGeneration = 0;
    std::optional<QString> _lastHandsetToken;
    bool _openingCurrentPrestart = false;
    // The start-up restore in progress; a user navigation clears it.
    int _restorationTickets = 0;
    std::optional<int> _restorationTicket;
    bool _recoveryActivationQueued = false;
    std::optional<SavedTabsAccount> _verifiedWorkspaceAccount;
    std::optional<QString> _primaryWorkspaceNamespace;
    bool _startupTabsTried = false;
    bool _savingTabs = false;
    bool _openingTabSet = false;
    // The save-tabs dialog is shown (over the boot screen's navigator).
    bool _saveTabsDialogOpen = false;
    std::unique_ptr<PlatformSavedTabsAccountService> _savedTabsAccountService;
    std::unique_ptr<SavedTabsStore> _savedTabs;

    // The home sidebar's catalogue and its load; a load whose generation is
    // no longer current is dropped.
    std::shared_ptr<const NavigationCatalog> _homeSidebarCatalog;
    // The account's open menu groups, shared by the home's sidebar and the
    // workspace's; made afresh for every account.
    std::shared_ptr<MobileWorkspaceDrawerExpansion> _sidebarExpansion;
    bool _homeSidebarLoading = false;
    std::optional<QString> _homeSidebarError;
    bool _homeSidebarTried = false;
    int _homeSidebarGeneration = 0;

    // The AI sidebar's access check.
    std::unique_ptr<AiSidebarAccessService> _aiAccessService;
    int _aiAccessGeneration = 0;
    bool _aiAccessRunning = false;
    bool _aiAccessDecided = false;
    bool _nativeAiAvailable = false;
    std::optional<QString> _aiAccessNamespace;
    std::optional<QString> _aiAccessSession;

    // What is on screen.
    QStackedLayout *m_pages = nullptr;
    QWidget *m_cardPage = nullptr;
    std::optional<BootCard> m_shownCard;
    BrandSplash *m_splash = nullptr;
    QStackedWidget *m_workspace = nullptr;
    LauncherScreen *m_launcher = nullptr;
    QPointer<WebviewShell> m_shell;
    // Holds the shell; empty until it is first built.
    QWidget *m_shellSlot = nullptr;
    bool m_buildQueued = false;
};
