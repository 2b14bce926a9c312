// The boot screen's part in the workspace's account: verifying who is signed
// in, the start-up restore of that account's last workspace or else its
// start-up tab set, recording a workspace the user reached without one, and
// saving and opening tab sets.
#include "app/boot/boot_screen.h"

#include "app/account/platform_saved_tabs_account_service.h"
#include "app/account/saved_tabs_account_exception.h"
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/config/environment_storage.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/platform_data/live_map_exception.h"
#include "app/saved_tabs/saved_tabs_save_flow.h"
#include "app/saved_tabs/saved_tabs_screen.h"
#include "app/saved_tabs/saved_tabs_startup.h"
#include "app/saved_tabs/saved_tabs_store.h"
#include "app/saved_tabs/saved_tabs_tab.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

// Runs as coroutines on the boot screen that resolve the signed-in account first and touch tabs or
// the shell afterwards. Start-up, saving, opening and the map go through one of two verifying
// methods, which record the account and bind the services that depend on it. A coroutine can
// outlive the screen or the account, so after a wait the code tests a QPointer to the screen and
// compares _accountEpoch, which a reset raises, with the value it started from. Failures travel as
// exceptions up to the method that words or logs them.
void showMessage(QWidget *screen, const QString &text)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(screen))
        messenger->showSnackBar({text, {}, {}, std::chrono::seconds(8)});
}

// The end of the current frame: what was queued before it has run.
QCoro::Task<> endOfFrame()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Tells whether start-up may still put something on screen. Callers pass the epoch and navigation
// count they read at their start: if they began with 4 and 2 and the user's count is now 3, the
// answer is false. It is asked again after waits, because either number can move during one.
bool BootScreen::_startupIdle(int epoch, int navigations) const
{
    if (epoch != _accountEpoch || navigations != _userNavigations)
        return false;
    // An open or requested web page, or a sign-in token still waiting for its exchange, takes
    // precedence over start-up tabs.
    if (_webVisible || _webTarget || _loginToken)
        return false;
    // The nearest enclosing route decides: if another route covers it, start-up holds back. A
    // screen with no Route above it counts as uncovered.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(ancestor))
            return route->isCurrent();
    }
    return true;
}

// Returns true only when a restored workspace has been put on screen. On false, the caller goes on
// to the start-up tab set, whose own stillWanted test stops it if the user has moved on.
QCoro::Task<bool> BootScreen::_restoreStartupWorkspace(AccountScope account, int epoch,
                                                       int navigations)
{
    QPointer<BootScreen> self(this);
    // The shell is built hidden behind the home, so that the restore has
    // somewhere to go.
    setState([&] { _shellBuilt = true; });
    co_await endOfFrame();
    if (!self || !_startupIdle(epoch, navigations))
        co_return false;
    // Restored pages must not load into a web profile that is still being cleared of the last
    // user's data. The wait may be long enough for the user to act, hence the second idle test.
    co_await primaryWebSiteDataCleared();
    if (!self || !_startupIdle(epoch, navigations))
        co_return false;
    // If the frame passed without producing a shell, build() is called directly to create it.
    // Without a shell there is nowhere to restore to, so the method gives up.
    if (!m_shell) {
        build();
        if (!m_shell)
            co_return false;
    }
    // While _restorationTicket is set, _activateNavigatedWorkspaceRecovery does nothing, so
    // recording cannot begin in the middle of a restore.
    const int ticket = ++_restorationTickets;
    _restorationTicket = ticket;
    QPointer<WebviewShellState> state = m_shell->state();
    WorkspaceRestoreResult result;
    // A failed restore is logged and leaves the result as it was constructed, so the ticket below
    // is still released.
    try {
        result = co_await state->restoreWorkspace(account);
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-WORKSPACE] start-up restore: ")
                       + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return false;
    // Only the restore that owns the ticket may release it. If restore 1 is overtaken by an
    // account reset and restore 2 has begun, the ticket holds 2, and the late end of 1 leaves it
    // alone.
    if (_restorationTicket == ticket)
        _restorationTicket.reset();
    // The user may have opened something during the restore; making the workspace visible now
    // would replace their choice.
    if (!_startupIdle(epoch, navigations))
        co_return false;
    if (!result.restoredAny()) {
        // A file that could not be read says so once; the start-up tab set
        // may still open.
        if (!result.messages.isEmpty())
            showMessage(this, result.messages.join(QLatin1Char('\n')));
        co_return false;
    }
    setState([&] {
        _webTarget.reset();
        _webVisible = true;
    });
    if (!result.messages.isEmpty())
        showMessage(this,
                    QStringLiteral("Some workspace tabs could not open: ")
                        + result.messages.join(QStringLiteral("; ")));
    co_return true;
}

// Starts recording the workspace for an account that was verified after the user had already
// navigated. The work is queued on the event loop, and the flag folds repeated calls into one
// queued run.
void BootScreen::_activateNavigatedWorkspaceRecovery()
{
    if (_recoveryActivationQueued || !_verifiedWorkspaceAccount)
        return;
    if (!_savedTabsAvailable() || _restorationTicket)
        return;
    // A sign-in's exchange alone is no navigation of the user's: it lands on
    // the platform's home and the start-up restore follows it. Recording
    // the workspace now would overwrite the last run's tabs with that page.
    if (!_webVisible && !_webTarget)
        return;
    // The epoch and namespace are captured now and compared when the timer fires, so a run queued
    // for one account cannot start recording for another.
    const int epoch = _accountEpoch;
    const QString accountNamespace = _verifiedWorkspaceAccount->accountNamespace();
    _recoveryActivationQueued = true;
    // With the screen as its context, the timer does not call the lambda once the screen is
    // destroyed.
    QTimer::singleShot(0, this, [this, epoch, accountNamespace] {
        // Lowered before the checks, so that a run which is dropped does not block later requests.
        _recoveryActivationQueued = false;
        if (epoch != _accountEpoch || _restorationTicket || !m_shell || !_verifiedWorkspaceAccount
            || _verifiedWorkspaceAccount->accountNamespace() != accountNamespace)
            return;
        if (const std::optional<AccountScope> scope = _verifiedWorkspaceAccount->scope())
            m_shell->state()->activateWorkspaceRecovery(*scope);
    });
}

// True does not prove that the account is still the same: a sign-out raises _accountEpoch at once,
// but its callers lower _ready only after its waits. Code that waits therefore compares the epoch
// as well.
bool BootScreen::_savedTabsAvailable() const
{
    // The handset enrolling anew for whoever signed in is no reason to hold
    // the account's tabs back: they belong to the web session, not to it.
    return _ready && !_welcome && !_bootError && !_accountDeleted;
}

void BootScreen::_savedTabsMessage(const QString &text)
{
    showMessage(this, text);
}

PlatformSavedTabsAccountService &BootScreen::_savedTabsAccounts()
{
    if (!_savedTabsAccountService)
        _savedTabsAccountService = std::make_unique<PlatformSavedTabsAccountService>(
            QUrl(m_config.platformOrigin()), gate().sessionReader());
    return *_savedTabsAccountService;
}

// Creates the store on first use. Its resolver looks up the preference sync at call time and
// yields a null pointer when the syncs are gone or the account has no scope.
SavedTabsStore &BootScreen::_savedTabsStore()
{
    if (!_savedTabs) {
        QPointer<LiveMapAccountSyncs> syncs(&_mapAccountSyncs());
        _savedTabs = std::make_unique<SavedTabsStore>(
            [syncs](const SavedTabsAccount &account) {
                const std::optional<AccountScope> scope = account.scope();
                return syncs && scope ? syncs->resolve(*scope) : QPointer<NativePreferencesSync>();
            },
            [] { return environmentSupportDirectory(); });
    }
    return *_savedTabs;
}

// Resolves the account between two reads of the session and accepts it only if both reads agree.
// Throws when nobody usable is signed in or anything changed meanwhile; on success the account's
// syncs, recovery, AI availability and hub have been set up.
QCoro::Task<SavedTabsAccount> BootScreen::_verifySavedTabsAccount(int epoch)
{
    if (!_savedTabsAvailable())
        throw SavedTabsAccountException(QStringLiteral("Sign in to use saved tabs."));
    QPointer<BootScreen> self(this);
    const SessionReader readSession = gate().sessionReader();
    const std::optional<QString> before = co_await readSession();
    if (!self)
        throw SavedTabsAccountException(
            QStringLiteral("Your account changed. Open saved tabs again."));
    const SavedTabsAccount account = co_await _savedTabsAccounts().resolve();
    const std::optional<QString> after = co_await readSession();
    // If the session was A before the request and B after it, the resolved account could belong to
    // either, so the answer is discarded. The epoch catches a reset that happened during the
    // waits.
    if (!self || !before || before->isEmpty() || after != before || !_savedTabsAvailable()
        || _accountEpoch != epoch)
        throw SavedTabsAccountException(
            QStringLiteral("Your account changed. Open saved tabs again."));
    // Must come first: it throws for a different primary account, so none of the bindings below is
    // made in that call.
    _acceptPrimaryWorkspace(account.accountNamespace());
    _setVerifiedWorkspaceAccount(account);
    const std::optional<AccountScope> scope = account.scope();
    if (!scope)
        throw SavedTabsAccountException(QStringLiteral("Invalid map preferences account."));
    _mapAccountSyncs().ensure(*scope, *before);
    _activateNavigatedWorkspaceRecovery();
    _ensureNativeAiAvailability(*before, account.accountNamespace());
    _bindNativeHub(*scope, *before);
    co_return account;
}

// Accepts the first account seen in an epoch, or the same one again. For a different one it tears
// the old workspace down, adopts the new namespace and throws. With A recorded and B resolved, the
// current request fails, and the next verification finds B and passes.
void BootScreen::_acceptPrimaryWorkspace(const QString &accountNamespace)
{
    if (!_primaryWorkspaceNamespace || *_primaryWorkspaceNamespace == accountNamespace) {
        _primaryWorkspaceNamespace = accountNamespace;
        return;
    }
    // The session cookie is kept because it already belongs to the new account. The reset also
    // clears _primaryWorkspaceNamespace, so the new value has to be assigned after it.
    _resetSavedTabs(PrimaryCookies::KeepSession);
    _primaryWorkspaceNamespace = accountNamespace;
    setState([&] {
        _webVisible = false;
        _webTarget.reset();
        _loginToken.reset();
    });
    // The reset has lowered _startupTabsTried, so this queued call can run start-up for the new
    // account under the new epoch.
    QTimer::singleShot(0, this, [this] { _maybeOpenStartupTabs(); });
    throw SavedTabsAccountException(
        QStringLiteral("Your primary account changed. Open the requested feature again."));
}

// Compares the new account with the stored one before overwriting it. setState is used only when
// rights or the offer of a native screen change; otherwise the value is replaced without a
// rebuild.
void BootScreen::_setVerifiedWorkspaceAccount(const SavedTabsAccount &account)
{
    const SavedTabsAccountChange change
        = SavedTabsAccountChange::between(_verifiedWorkspaceAccount, account);
    // A tracker link must not carry over from one account to another.
    if (change.otherAccount)
        _endRuptela();
    // Both native screens are also offered by e-mail, which rights do not show.
    if (!change.rightsChanged && !_maintenanceOfferChanges(account)
        && !_assetControlRolloutChanges(account))
        _verifiedWorkspaceAccount = account;
    else
        setState([&] { _verifiedWorkspaceAccount = account; });
    syncShellAccount();
}

// Tries the recorded workspace first and the start-up tab set second, at most once until
// _resetSavedTabs allows another try.
QCoro::Task<> BootScreen::_maybeOpenStartupTabs()
{
    if (!_savedTabsAvailable() || _startupTabsTried)
        co_return;
    // Raised before the first wait, so that a second call arriving during verification returns at
    // once.
    _startupTabsTried = true;
    QPointer<BootScreen> self(this);
    const int epoch = _accountEpoch;
    const int navigations = _userNavigations;
    try {
        const SavedTabsAccount account = co_await _verifySavedTabsAccount(epoch);
        if (!self || !_startupIdle(epoch, navigations))
            co_return;
        // Dereferencing the scope relies on the verification, which throws for an account without
        // one.
        const bool recovered
            = co_await _restoreStartupWorkspace(*account.scope(), epoch, navigations);
        if (!self || recovered)
            co_return;
        SavedTabsStartup startup;
        startup.store = &_savedTabsStore();
        // Handed along so that the test can be repeated later, just before the tabs open, and not
        // only here.
        startup.stillWanted
            = [self, epoch, navigations] { return self && self->_startupIdle(epoch, navigations); };
        startup.restoreTabs
            = [self](SavedTabsAccount owner, QList<SavedTabEntry> tabs,
                     std::optional<QString> selected, std::function<bool()> stillWanted) {
                  return _restoreTabsOf(self, std::move(owner), std::move(tabs),
                                        std::move(selected), std::move(stillWanted));
              };
        // Errors from here are logged without a message on screen, since the user asked for
        // nothing.
        co_await openStartupTabSet(true, account, std::move(startup));
    } catch (const std::exception &error) {
        debugPrint(lcBoot(), QStringLiteral("[CV-BOOT] start-up tabs: ") + errorText(error));
    }
}

// Static entry for callbacks that may outlive the screen. It takes the guarded pointer as a
// parameter, so the coroutine keeps its own copy and does not depend on the lambda that called it.
QCoro::Task<> BootScreen::_restoreTabsOf(QPointer<BootScreen> self, SavedTabsAccount account,
                                         QList<SavedTabEntry> tabs,
                                         std::optional<QString> selectedTabId,
                                         std::function<bool()> stillWanted)
{
    if (!self)
        co_return;
    co_await self->_restoreTabs(std::move(account), std::move(tabs), std::move(selectedTabId),
                                std::move(stillWanted));
}

// Lets one tab set open at a time; a second request throws, so its caller has something to report.
QCoro::Task<> BootScreen::_restoreTabs(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                                       std::optional<QString> selectedTabId,
                                       std::function<bool()> stillWanted)
{
    if (_openingTabSet)
        throw SavedTabsAccountException(QStringLiteral("A tab set is already opening."));
    _openingTabSet = true;
    QPointer<BootScreen> self(this);
    // The exception is held back until the flag is lowered; otherwise one failed set would block
    // later ones. The flag is a member, so it is touched only while the screen exists.
    std::exception_ptr failure;
    try {
        co_await _openTabSet(std::move(account), std::move(tabs), std::move(selectedTabId),
                             std::move(stillWanted));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        _openingTabSet = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Verifies afresh, because the account passed in may have been captured long before, when a
// saved-tabs screen was built.
QCoro::Task<> BootScreen::_openTabSet(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                                      std::optional<QString> selectedTabId,
                                      std::function<bool()> stillWanted)
{
    QPointer<BootScreen> self(this);
    const int epoch = _accountEpoch;
    const SavedTabsAccount verified = co_await _verifySavedTabsAccount(epoch);
    if (!self)
        co_return;
    if (verified.accountNamespace() != account.accountNamespace())
        throw SavedTabsAccountException(
            QStringLiteral("Your account changed. Open saved tabs again."));
    // An empty function means the request has no withdrawal test, as with tabs opened from the
    // saved-tabs screen.
    if (stillWanted && !stillWanted())
        co_return;
    QPointer<WebviewShellState> state = co_await _presentWorkspace(epoch);
    // An account change ends the request quietly; a missing shell state under the same account is
    // an error the user should see.
    if (!self || _accountEpoch != epoch)
        co_return;
    if (!state)
        throw SavedTabsAccountException(QStringLiteral("The web workspace could not be opened."));
    const SavedTabsRestoreResult result
        = co_await state->restoreSavedTabs(std::move(tabs), std::move(selectedTabId));
    if (!self || _accountEpoch != epoch || result.messages.isEmpty())
        co_return;
    // If nothing opened, the messages become an exception. If two tabs opened and a third failed,
    // the two stay and the third's message is shown.
    if (!result.restoredAny())
        throw SavedTabsAccountException(result.messages.join(QLatin1Char('\n')));
    _savedTabsMessage(QStringLiteral("Some tabs could not open: ")
                      + result.messages.join(QStringLiteral("; ")));
}

QCoro::Task<SavedTabsAccount> BootScreen::_verifySavedTabsAccountOf(QPointer<BootScreen> self,
                                                                    int epoch)
{
    if (!self)
        throw SavedTabsAccountException(QStringLiteral("Sign in to use saved tabs."));
    co_return co_await self->_verifySavedTabsAccount(epoch);
}

// Captures are saved one at a time, and a request made during a running save is dropped. The epoch
// is fixed at the start and passed to the verification too, so an account change makes the save
// fail instead of filing tabs under the new account.
QCoro::Task<> BootScreen::_saveTabs(SavedTabsSnapshot snapshot)
{
    if (_savingTabs || !_savedTabsAvailable())
        co_return;
    if (snapshot.entries.isEmpty()) {
        _savedTabsMessage(QStringLiteral(
            "This page has no reusable address. Save the page that opens it instead."));
        co_return;
    }
    _savingTabs = true;
    QPointer<BootScreen> self(this);
    const int epoch = _accountEpoch;
    SavedTabsSaveFlow flow;
    flow.verifyAccount = [self, epoch] { return _verifySavedTabsAccountOf(self, epoch); };
    flow.store = &_savedTabsStore();
    flow.origin = QUrl(m_config.platformOrigin());
    flow.stillCurrent = [self, epoch] { return self && self->_accountEpoch == epoch; };
    // A dialog closing after an account reset reports under an old epoch and is ignored, so it
    // cannot disturb the flag of a later save.
    flow.dialogShown = [self, epoch](bool shown) {
        if (self && self->_accountEpoch == epoch)
            self->_saveTabsDialogOpen = shown;
    };
    // Over the window the command came from.
    QWidget *context = m_shell ? m_shell->workspaceContext() : this;
    std::optional<QString> message;
    try {
        message = co_await saveCapturedTabs(context, std::move(snapshot), std::move(flow));
    } catch (const std::exception &error) {
        // A failure the flow does not word itself must not leave the save
        // marked running, which would refuse every later save unseen.
        message = errorText(error);
    }
    if (!self)
        co_return;
    // Lowered on success and failure alike; no message from the flow means there is nothing to
    // show.
    _savingTabs = false;
    if (message)
        _savedTabsMessage(*message);
}

// Verifies the account, brings the workspace forward and opens the saved-tabs tab in it. Unlike at
// start-up, a failure is shown, because the user asked for this.
QCoro::Task<> BootScreen::_openSavedTabs()
{
    _noteUserNavigation();
    if (!_savedTabsAvailable())
        co_return;
    QPointer<BootScreen> self(this);
    try {
        // The returned account is not needed here: the call leaves it in
        // _verifiedWorkspaceAccount, from which _buildSavedTabsScreen works.
        co_await _verifySavedTabsAccount(_accountEpoch);
    } catch (const std::exception &error) {
        if (self)
            _savedTabsMessage(errorText(error));
        co_return;
    }
    if (!self)
        co_return;
    setState([&] {
        _webTarget.reset();
        _webVisible = true;
        _shellBuilt = true;
    });
    co_await endOfFrame();
    if (!self)
        co_return;
    co_await primaryWebSiteDataCleared();
    if (!self)
        co_return;
    if (!m_shell)
        build();
    if (m_shell)
        openNativeSavedTabsTab(*m_shell->state());
}

// Returns null until an account has been verified. The callbacks keep a copy of the account shown,
// and _openTabSet refuses them if someone else has signed in by the time a tab is chosen.
QWidget *BootScreen::_buildSavedTabsScreen(QWidget *parent)
{
    if (!_verifiedWorkspaceAccount)
        return nullptr;
    QPointer<BootScreen> self(this);
    SavedTabsScreenInputs inputs;
    inputs.account = *_verifiedWorkspaceAccount;
    inputs.store = &_savedTabsStore();
    inputs.openTab = [self, account = inputs.account](SavedTabEntry entry) {
        // Copied before the entry is moved into the list, since the id also names the tab to
        // select.
        const QString id = entry.id;
        return _restoreTabsOf(self, account, {std::move(entry)}, id, {});
    };
    inputs.openSet = [self, account = inputs.account](SavedTabSet set) {
        return _restoreTabsOf(self, account, std::move(set.tabs), set.selectedTabId, {});
    };
    return new SavedTabsScreen(std::move(inputs), &_mapAccountSyncs().current(), parent);
}

// The map's counterpart of _verifySavedTabsAccount, with the same double read of the session but a
// fallback for finding the account. State failures use the map's exception type, while resolver
// errors other than 404 and 405 pass through unchanged.
QCoro::Task<AccountScope> BootScreen::_verifyMapAccount()
{
    const QString accountChanged = QStringLiteral("Your account changed. Reopen the map.");
    QPointer<BootScreen> self(this);
    const int epoch = _accountEpoch;
    const SessionReader readSession = gate().sessionReader();
    const std::optional<QString> session = co_await readSession();
    if (!session || session->isEmpty())
        throw LiveMapStateException(QStringLiteral("Sign in to sync your map settings."));
    if (!self)
        throw LiveMapStateException(accountChanged);
    std::optional<SavedTabsAccount> account;
    bool profileFallback = false;
    try {
        account = co_await _savedTabsAccounts().resolve();
    } catch (const SavedTabsAccountException &error) {
        // A platform without the account endpoint: its profile page says who
        // is signed in.
        const std::optional<int> status = error.statusCode();
        // An error without a status, such as an empty optional, differs from both numbers and is
        // rethrown; only 404 and 405 lead to the profile page.
        if (status != 404 && status != 405)
            throw;
        // Only a flag is set here because C++ does not allow co_await inside a catch handler.
        profileFallback = true;
    }
    if (!self)
        throw LiveMapStateException(accountChanged);
    std::optional<AccountScope> scope;
    if (profileFallback) {
        scope = co_await verifyMapAccountByProfile(_liveMapTabContextBase());
        // The profile yields just a scope, so an account is put together from it with a general
        // label, giving the steps below the same type on both paths.
        if (self && scope)
            account = SavedTabsAccount {scope->origin(), scope->websiteUserId(),
                                        QStringLiteral("My account"), std::nullopt, false};
    } else {
        scope = account->scope();
    }
    if (!scope)
        throw LiveMapFormatException(QStringLiteral("Invalid map preferences account."));
    const std::optional<QString> after = co_await readSession();
    // If the screen vanished during the fallback, account is still empty; this check throws before
    // it is dereferenced below.
    if (!self || after != session || _accountEpoch != epoch || !_ready || _welcome
        || _accountDeleted)
        throw LiveMapStateException(accountChanged);
    _acceptPrimaryWorkspace(account->accountNamespace());
    _setVerifiedWorkspaceAccount(*account);
    _mapAccountSyncs().ensure(*scope, *session);
    _activateNavigatedWorkspaceRecovery();
    _ensureNativeAiAvailability(*session, account->accountNamespace());
    _bindNativeHub(*scope, *session);
    co_return *scope;
}

// Static form for callers that hold only a guarded pointer: a vanished screen becomes an exception
// instead of a call on a dead object.
QCoro::Task<AccountScope> BootScreen::_verifyMapAccountOf(QPointer<BootScreen> self)
{
    if (!self)
        throw LiveMapStateException(QStringLiteral("Your account changed. Reopen the map."));
    co_return co_await self->_verifyMapAccount();
}
