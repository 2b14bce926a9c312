// The boot screen's side of the maintenance tabs: who is offered them, the
// server client made for the verified account, and the ways into them.
#include "app/auth/auth_gate.h"
#include "app/boot/boot_screen.h"
#include "app/config/environment_storage.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/maintenance/data/maintenance_access.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"

// Holds native maintenance behind one test: an account that canUseNativeMaintenance accepts, on a
// ready screen that is not in its welcome state, with the account not deleted. Opening a tab first
// verifies the account again, then applies that test, shows the workspace and opens the tab. The
// tab gets its repository through the context, and that path verifies once more before it makes a
// client for one session and one website user. The account epoch, noted before the waits, tells
// whether the account changed meanwhile.
bool BootScreen::_nativeMaintenanceAvailable() const
{
    const SavedTabsAccount *account
        = _verifiedWorkspaceAccount ? &*_verifiedWorkspaceAccount : nullptr;
    return canUseNativeMaintenance(account, m_config.nativeTestAccounts()) && _ready && !_welcome
        && !_accountDeleted;
}

// Tells whether taking on this account would add or remove the offer. Readiness and deletion are
// left out, as they don't depend on which account is compared.
bool BootScreen::_maintenanceOfferChanges(const SavedTabsAccount &account) const
{
    const SavedTabsAccount *before
        = _verifiedWorkspaceAccount ? &*_verifiedWorkspaceAccount : nullptr;
    return canUseNativeMaintenance(before, m_config.nativeTestAccounts())
        != canUseNativeMaintenance(&account, m_config.nativeTestAccounts());
}

QCoro::Task<bool> BootScreen::_refreshNativeWorkspaceAccess()
{
    if (!_ready || _welcome)
        co_return false;
    QPointer<BootScreen> self(this);
    const int epoch = _accountEpoch;
    try {
        co_await _verifyMapAccount();
    } catch (const std::exception &) {
        // A failure that arrives late belongs to the account it was started for. If it began at
        // epoch 6 and the counter now reads 7, the newer verified account is left alone.
        if (self && _accountEpoch == epoch)
            setState([&] { _verifiedWorkspaceAccount.reset(); });
        co_return false;
    }
    co_return self &&_accountEpoch == epoch;
}

QCoro::Task<bool> BootScreen::_openMaintenance(std::optional<NativeMaintenanceTabRequest> request)
{
    std::function<bool()> available = [this] { return _nativeMaintenanceAvailable(); };
    std::function<bool(WebviewShellState &)> open
        = [request](WebviewShellState &state) { return openNativeMaintenanceTab(state, request); };
    co_return co_await _openNativeWorkspaceTab(std::move(available), std::move(open));
}

// Opens a native feature's tab once the account's access is fresh and the
// feature still offered, from the home as a home step.
QCoro::Task<bool> BootScreen::_openNativeWorkspaceTab(std::function<bool()> available,
                                                      std::function<bool(WebviewShellState &)> open)
{
    QPointer<BootScreen> self(this);
    // Read before the waits, since showing the workspace changes what is on screen and the
    // starting point could no longer be told.
    const bool fromHome = !_webVisible && !_loginToken && !_webTarget;
    const bool refreshed = co_await _refreshNativeWorkspaceAccess();
    // The order matters: self is tested before available(), which in _openMaintenance captures a
    // raw this. Availability is asked after the refresh, so it judges the account as just
    // verified.
    if (!refreshed || !self || !available())
        co_return false;
    _noteUserNavigation();
    const QPointer<WebviewShellState> state = co_await _showWorkspace();
    if (!self || !state || !m_shell)
        co_return false;
    bool opened = false;
    // openFromHome has to run the callback before it returns, because opened is a local taken by
    // reference and read straight after.
    if (fromHome)
        m_shell->openFromHome([&] { opened = open(*state); });
    else
        opened = open(*state);
    co_return opened;
}

MaintenanceTabContext BootScreen::_maintenanceTabContext()
{
    MaintenanceTabContext context;
    QPointer<BootScreen> self(this);
    const int epoch = _accountEpoch;
    context.createRepository = [self] { return _createMaintenanceRepositoryOf(self); };
    context.onSessionExpired = [self, epoch] {
        if (self && self->_accountEpoch == epoch)
            self->_onAuthExpired();
    };
    context.platformOrigin = QUrl(m_config.platformOrigin());
    context.supportDirectory = [] { return environmentSupportDirectory(); };
    return context;
}

QCoro::Task<std::unique_ptr<MaintenanceRepository>>
BootScreen::_createMaintenanceRepositoryOf(QPointer<BootScreen> self)
{
    const QString accountChanged = QStringLiteral("Your account changed. Reopen Maintenance.");
    if (!self)
        throw MaintenanceException(accountChanged, {.sessionExpired = true});
    const int epoch = self->_accountEpoch;
    const SessionReader readSession = self->gate().sessionReader();
    const std::optional<QString> session = co_await readSession();
    if (!session || session->isEmpty())
        throw MaintenanceException(QStringLiteral("Sign in again to open Maintenance."),
                                   {.sessionExpired = true});
    if (!self)
        throw MaintenanceException(accountChanged, {.sessionExpired = true});
    const AccountScope account = co_await self->_verifyMapAccount();
    if (!self)
        throw MaintenanceException(accountChanged, {.sessionExpired = true});
    // The session is read again because verification waits. If the two reads differ, the verified
    // account can't be tied to the first session, so no repository is made even when the epoch
    // still matches.
    const std::optional<QString> again = co_await readSession();
    if (!self || self->_accountEpoch != epoch || again != session)
        throw MaintenanceException(accountChanged, {.sessionExpired = true});
    if (!self->_nativeMaintenanceAvailable())
        throw MaintenanceException(
            QStringLiteral("Native Maintenance is currently available to test accounts only."),
            {.statusCode = 403});
    std::unique_ptr<MaintenanceRepository> made = std::make_unique<NativeMaintenanceApi>(
        createPinnedLiveMapApi(self->_liveMapTabContextBase(), *session),
        QString::number(account.websiteUserId()));
    co_return made;
}

NativeScreenBuilder<NativeMaintenanceTabRequest> BootScreen::_maintenanceBuilder()
{
    if (!_nativeMaintenanceAvailable())
        return {};
    return maintenanceTabBuilder([this] { return _maintenanceTabContext(); });
}
