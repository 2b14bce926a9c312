// How the user gets into the platform and how they leave it: the boot with
// its three routes, the session expiry, the log-out, and the retirement of
// the previous person's handset credential after a new sign-in.
#include "app/auth/auth_gate.h"
#include "app/auth/primary_web_profile.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_route.h"
#include "app/boot/boot_screen.h"
#include "app/kiosk/kiosk_identity.h"
#include "app/launcher/launcher_screen.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/native_account/screens/native_account_share.h"
#include "app/prestart/online/current_prestart_session.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/tracker_bluetooth/ruptela_session.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QTimer>

namespace {

QString failureText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppException *>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

// Clears the boot's busy mark on every way out, while the screen exists.
class BootBusyScope
{
public:
    explicit BootBusyScope(QPointer<BootScreen> screen, bool &busy)
        : m_screen(std::move(screen))
        , m_busy(busy)
    {
        m_busy = true;
    }
    ~BootBusyScope()
    {
        if (m_screen)
            m_busy = false;
    }
    BootBusyScope(const BootBusyScope &) = delete;
    BootBusyScope &operator=(const BootBusyScope &) = delete;

private:
    QPointer<BootScreen> m_screen;
    bool &m_busy;
};

} // namespace

QCoro::Task<> BootScreen::_boot(bool skipWelcome)
{
    if (_bootBusy) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] re-entered while auth in flight - skipping"));
        co_return;
    }
    QPointer<BootScreen> self(this);
    BootBusyScope busy(self, _bootBusy);
    setState([&] {
        _locked = false;
        _unlockUnavailable = false;
        _restoreFailed = false;
    });
    debugPrint(lcBoot(), QStringLiteral("[CV-BOOT] _boot() called"));
    co_await _kioskIdentity->activate();
    if (!self)
        co_return;
    _kioskActivated = true;
    co_await _forgetKioskLeftovers();
    if (!self)
        co_return;

    bool firstRun = false;
    std::optional<QString> failure;
    try {
        const bool signedInBefore = co_await gate().hasLoggedInBefore();
        if (!self)
            co_return;
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] hasLoggedInBefore = %1")
                       .arg(signedInBefore ? u"true" : u"false"));
        firstRun = !signedInBefore;

        switch (chooseBootRoute(signedInBefore, skipWelcome)) {
        case BootRoute::welcome:
            setState([&] { _welcome = true; });
            co_return;
        case BootRoute::resumeSession: {
            if (!co_await gate().unlockWithBiometric()) {
                if (self) {
                    setState([&] {
                        _locked = true;
                        _unlockUnavailable = !gate().canUnlockLocally();
                    });
                }
                co_return;
            }
            if (!self)
                co_return;
            const bool restored = co_await gate().restoreSessionCookie();
            if (!self)
                co_return;
            if (restored) {
                setState([&] { _ready = true; });
                _signedIn = true;
                _webSessionReady = true;
                _configureCurrentPrestart();
                _loadOfflineStatus();
                _maybeOpenStartupTabs();
                _syncInBackground(QStringLiteral("cold-start"));
                co_return;
            }
            // Signed out meanwhile, nothing saved, or the saved cookie expired.
            co_await _signInRoute();
            co_return;
        }
        case BootRoute::signIn:
            co_await _signInRoute();
            co_return;
        case BootRoute::kiosk:
            co_return;
        }
    } catch (const AuthSessionRecoveryException &) {
        if (self)
            setState([&] { _restoreFailed = true; });
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!failure)
        co_return;
    debugPrint(lcBoot(), QStringLiteral("[CV-BOOT] _boot error: ") + *failure);
    if (!self)
        co_return;
    const bool cancelled = isSignInCancellation(*failure);
    if (cancelled && firstRun) {
        setState([&] { _welcome = true; });
        co_return;
    }
    setState([&] {
        _bootError = failure;
        _bootErrorCancelled = cancelled;
    });
}

QCoro::Task<> BootScreen::_signInRoute()
{
    QPointer<BootScreen> self(this);
    debugPrint(lcBoot(), QStringLiteral("[CV-BOOT] calling startLogin()"));
    _signInStarted = true;
    const QString token = co_await gate().startLogin();
    debugPrint(lcBoot(),
               QStringLiteral("[CV-BOOT] startLogin returned, token len=%1").arg(token.size()));
    if (!self)
        co_return;
    co_await gate().markLoggedIn();
    if (!self)
        co_return;
    // Whoever used the web profile last (a session that expired while the
    // app was closed leaves all of it) is gone before the exchange, which the
    // shell starts only once the clearing is done.
    clearPrimaryWebData(QUrl(m_config.platformOrigin()), PrimaryCookies::Drop);
    co_await _retirePersonalCredential();
    if (!self)
        co_return;
    setState([&] {
        _loginToken = token;
        _ready = true;
    });
    _signedIn = true;
    _webSessionReady = false;
    _syncInBackground(QStringLiteral("cold-start-after-login"));
}

void BootScreen::_onSessionEstablished()
{
    _webSessionReady = true;
    _configureCurrentPrestart();
    // The first platform page of a new sign-in has loaded.
    QTimer::singleShot(0, this, [this] { _maybeOpenStartupTabs(); });
    if (_enrolmentWanted)
        _syncInBackground(QStringLiteral("signed-in"));
}

void BootScreen::_onExchangeFinishedWithoutTarget()
{
    setState([&] {
        _loginToken.reset();
        _webVisible = false;
    });
}

void BootScreen::_resetSavedTabs(PrimaryCookies cookies)
{
    // A new account epoch: the workspace of the account that left goes, and
    // the next one starts with a fresh shell.
    ++_accountEpoch;
    // So does what it left on this machine: the platform's cache and site
    // storage in the web profile, and the documents handed to other
    // applications.
    clearPrimaryWebData(QUrl(m_config.platformOrigin()), cookies);
    removeNativeAccountSharedFiles();
    _closeNativeAccount();
    _closeAssetWebSettings();
    _clearNativeHub();
    _endRuptela();
    _raiseOfflineRevision();
    _closePrestartRoutes();
    if (m_shell) {
        m_shell->state()->deactivateWorkspace();
        // Later: a page of the shell may be what reported the expiry.
        m_shell->hide();
        m_shell->deleteLater();
    }
    m_shell = nullptr;
    setState([&] {
        _shellBuilt = false;
        _webTabCount = 0;
    });
    _primaryWorkspaceNamespace.reset();
    _verifiedWorkspaceAccount.reset();
    _clearNativeAiAvailability();
    _resetHomeSidebarCatalog();
    _restorationTicket.reset();
    if (_mapSyncs)
        _mapSyncs->clear();
    _startupTabsTried = false;
    // The save dialog would file the tabs under an account that has left.
    if (std::exchange(_saveTabsDialogOpen, false)) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popUntil([](const Route *) { return false; });
    }
}

void BootScreen::_endRuptela()
{
    // No owner, no link: the next account starts without the last one's
    // tracker.
    if (_ruptelaSession)
        _ruptelaSession->setOwner(std::nullopt);
}

QCoro::Task<> BootScreen::_signOut()
{
    QPointer<BootScreen> self(this);
    _resetSavedTabs(PrimaryCookies::Drop);
    _disableCurrentPrestart();
    // Both steps run even when the first fails: a sign-out never stops
    // half-way with a session left behind.
    std::optional<QString> failure;
    try {
        co_await gate().clearLoggedIn();
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    try {
        co_await gate().clearSessionCookie();
    } catch (const std::exception &error) {
        failure = failure.value_or(failureText(error));
    }
    if (!self || !failure)
        co_return;
    debugPrint(lcBoot(), QStringLiteral("[CV-BOOT] sign-out incomplete: ") + *failure);
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this)) {
        messenger->showSnackBar(
            {QStringLiteral("You are signed out, but your saved sign-in could not be removed "
                            "from this device. ")
                 + *failure,
             {},
             {},
             std::chrono::seconds(8)});
    }
}

QCoro::Task<> BootScreen::_onAuthExpired()
{
    QPointer<BootScreen> self(this);
    if (co_await _expiryFollowsPasswordChange())
        co_return;
    if (!self)
        co_return;
    co_await _signOut();
    if (!self)
        co_return;
    // The tabs go with the session: say why before the sign-in window opens.
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this)) {
        messenger->showSnackBar({QStringLiteral("Your session ended. Sign in again to continue."),
                                 {},
                                 {},
                                 std::chrono::seconds(10)});
    }
    setState([&] {
        _loginToken.reset();
        _ready = false;
        _bootError.reset();
        _locked = false;
        _restoreFailed = false;
    });
    co_await _boot(true);
}

QCoro::Task<> BootScreen::_onAccountDeleted()
{
    QPointer<BootScreen> self(this);
    co_await _signOut();
    if (!self)
        co_return;
    // The account-deleted card instead of a new boot: signing in again is
    // the user's choice.
    setState([&] {
        _forgetSignedInState();
        _accountDeleted = true;
    });
}

QCoro::Task<> BootScreen::_confirmLogout()
{
    QPointer<BootScreen> self(this);
    _noteUserNavigation();
    bool confirmed = false;
    try {
        confirmed = co_await confirmLogout(this, _offlineStatus.pendingCount);
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] log-out not confirmed: ") + failureText(error));
    }
    if (!confirmed || !self)
        co_return;
    co_await _signOut();
    if (!self)
        co_return;
    setState([&] { _forgetSignedInState(); });
    co_await _boot();
}

void BootScreen::_forgetSignedInState()
{
    _loginToken.reset();
    _webTarget.reset();
    _webVisible = false;
    _ready = false;
    _bootError.reset();
    // No account's preference sync outlives its sign-in.
    if (_mapSyncs)
        _mapSyncs->clear();
}

QCoro::Task<> BootScreen::_signInAfresh()
{
    QPointer<BootScreen> self(this);
    // The saved sign-in is given up exactly as a log-out gives it up; the
    // platform's own sign-in decides who comes in next.
    co_await _signOut();
    if (!self)
        co_return;
    setState([&] {
        _forgetSignedInState();
        _locked = false;
        _unlockUnavailable = false;
    });
    co_await _boot(true);
}

QCoro::Task<> BootScreen::_retirePersonalCredential()
{
    QPointer<BootScreen> self(this);
    if (_enrolmentInFlight && !_enrolmentInFlight->isDone()) {
        _enrolmentWanted = true;
        _retireAfterEnrolment(_enrolmentInFlight);
        co_return;
    }
    try {
        const HandsetIdentity identity = _identity();
        const std::optional<QString> token = co_await identity.token();
        if (!token)
            co_return;
        // A kiosk's credential belongs to the device, not to a person.
        const bool kiosk = co_await identity.isKioskToken();
        if (kiosk)
            co_return;
        co_await identity.markRetiring();
        if (!self)
            co_return;
        _enrolmentWanted = true;
        ++_offlineGeneration;
        _raiseOfflineRevision();
        _offlineCoordinator.reset();
        const OfflineStores stores = co_await _offlineStores();
        stores.cache->clear();
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] could not retire the previous sign-in: ")
                       + failureText(error));
    }
}
