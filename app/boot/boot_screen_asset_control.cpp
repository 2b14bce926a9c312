// The boot screen's side of native asset control: who is offered it, the
// one factory of its client, which the live map's category and site
// editing use as well, and the asset-control tabs.
#include "app/account/saved_tabs_account_exception.h"
#include "app/asset_control/data/asset_control_preferences_store.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/workspace/asset_control_workspace_tab.h"
#include "app/auth/auth_gate.h"
#include "app/boot/boot_screen.h"
#include "app/config/environment_storage.h"
#include "app/gauges/live_gauges_panel.h"
#include "app/history/native_history_workspace.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/native_hub/native_hub_action.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/route.h"

#include <QJsonObject>

#include <qcoro/qcorosignal.h>

namespace {

// Decides whether the verified account is offered native asset control, builds its repository
// client and wires the tabs' callbacks to the boot screen. The factory checks session, account and
// rollout around its waits before it hands out a client tied to one cookie. The tab inputs are a
// bundle of closures that hold the screen weakly, and those that act on the screen mostly compare
// the account epoch taken when the bundle was built. A tab left over from an earlier account
// therefore cannot steer the screen for the next one through them.
const QString kSignIn = QStringLiteral("Sign in again to open Asset Control.");
const QString kSessionChanged
    = QStringLiteral("Your session changed or expired. Reopen Asset Control.");

// Without a verified account the answer is no; otherwise it rests on the superuser flag, the email
// and the configured test accounts.
bool rolloutAllows(const std::optional<SavedTabsAccount> &account, const CorvessenConfig &config)
{
    return account
        && nativeAssetControlRolloutAllowed(true, account->isSuperuser, account->email,
                                            config.nativeTestAccounts());
}

// Rethrows the stored exception to sort it by type: a 401 from the saved tabs or an expired live
// map session asks for sign-in. Any other failure gives false, so the factory passes it on as it
// was.
bool asksForSignIn(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SavedTabsAccountException &error) {
        return error.statusCode() == 401;
    } catch (const LiveMapException &error) {
        return error.sessionExpired();
    } catch (...) {
        return false;
    }
}

} // namespace

// The rollout test fails without an account, so a true result also guarantees that
// _verifiedWorkspaceAccount holds a value. The settings code dereferences it on that strength;
// keep the account part of this condition.
bool BootScreen::_nativeAssetControlAvailable() const
{
    return rolloutAllows(_verifiedWorkspaceAccount, m_config) && _ready && !_welcome
        && !_accountDeleted;
}

// Compares the two verdicts, not the accounts: going from one allowed account to another gives
// false, from an allowed one to a refused one true.
bool BootScreen::_assetControlRolloutChanges(const SavedTabsAccount &account) const
{
    return rolloutAllows(_verifiedWorkspaceAccount, m_config) != rolloutAllows(account, m_config);
}

// Takes a weak pointer because the screen can be destroyed during any wait; self must be tested
// again after each one before it is used. Failures leave as exceptions, so a returned client has
// passed every check.
QCoro::Task<std::unique_ptr<NativeAssetControlApi>>
BootScreen::_createAssetControlRepository(QPointer<BootScreen> self)
{
    if (!self)
        throw AssetControlException(kSessionChanged,
                                    {.sessionExpired = true, .accountChanged = true});
    // Taken before the first wait, so that an account switch during any later one shows up as a
    // different number.
    const int epoch = self->_accountEpoch;
    // A local copy of the reader lets the later reads run without going through the screen, which
    // may be gone by then.
    const SessionReader readSession = self->gate().sessionReader();
    const std::optional<QString> cookie = co_await readSession();
    if (!cookie || cookie->isEmpty())
        throw AssetControlException(kSignIn, {.sessionExpired = true});

    std::optional<AccountScope> account;
    // The failure is kept and handled after the handler, because C++ does not allow co_await
    // inside a catch block.
    std::exception_ptr failure;
    try {
        account = co_await _verifyMapAccountOf(self);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Reads the session again to tell a real verification failure from one caused by the
        // session changing underneath it.
        const std::optional<QString> now = co_await readSession();
        const bool current = self && self->_accountEpoch == epoch;
        // Same screen, epoch and cookie: the failure belongs to this session and is reported as
        // such.
        if (current && now == cookie) {
            if (asksForSignIn(failure))
                throw AssetControlException(kSignIn, {.sessionExpired = true});
            std::rethrow_exception(failure);
        }
        // With the account epoch unchanged, a cookie that went from "a" to nothing counts as
        // signed out and accountChanged is false. From "a" to "b", or with the screen gone or the
        // epoch moved on, it is true.
        const bool signedOut = current && (!now || now->isEmpty());
        throw AssetControlException(kSessionChanged,
                                    {.sessionExpired = true, .accountChanged = !signedOut});
    }
    if (!self || self->_accountEpoch != epoch)
        throw AssetControlException(QStringLiteral("Your account changed. Reopen Asset Control."),
                                    {.sessionExpired = true, .accountChanged = true});
    // Verification can succeed while the session is being replaced, so the cookie is compared once
    // more before a client is tied to it. If it was "a" and is now "b", accountChanged is true; if
    // it is now empty, false.
    const std::optional<QString> again = co_await readSession();
    if (again != cookie) {
        const bool present = again && !again->isEmpty();
        throw AssetControlException(kSessionChanged,
                                    {.sessionExpired = true, .accountChanged = present});
    }
    // Asked after the last wait, so the verdict reflects the screen's state at the moment the
    // client is built.
    if (!self || !self->_nativeAssetControlAvailable())
        throw AssetControlException(
            QStringLiteral(
                "Native Asset Control is currently available to approved test accounts only."),
            {.statusCode = 403});
    // The account is set here: a verification that threw has already left through the failure
    // branch. The client gets the very cookie that was compared above, not a fresh read.
    auto client = std::make_unique<NativeAssetControlApi>(
        createPinnedLiveMapApi(self->_liveMapTabContextBase(), cookie),
        QString::number(account->websiteUserId()));
    co_return client;
}

// Hands out the factory's client through the category editing interface. The named local converts
// the pointer to its base type, and the factory's exceptions pass through to the caller.
QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>>
BootScreen::_createMapAssetControl(QPointer<BootScreen> self)
{
    std::unique_ptr<MapCategoryEditingRepository> made
        = co_await _createAssetControlRepository(self);
    co_return made;
}

// The same conversion for the asset-control tabs, so both uses go through one set of checks.
QCoro::Task<std::unique_ptr<AssetControlRepository>>
BootScreen::_createAssetControlWorkspaceRepository(QPointer<BootScreen> self)
{
    std::unique_ptr<AssetControlRepository> made = co_await _createAssetControlRepository(self);
    co_return made;
}

QCoro::Task<bool> BootScreen::_openAssetControl(std::optional<NativeAssetControlTabRequest> request)
{
    // Passed as a function, not a value, so that availability can be asked again at the time of
    // opening.
    std::function<bool()> available = [this] { return _nativeAssetControlAvailable(); };
    std::function<bool(WebviewShellState &)> open
        = [request](WebviewShellState &state) { return openNativeAssetControlTab(state, request); };
    co_return co_await _openNativeWorkspaceTab(std::move(available), std::move(open));
}

QCoro::Task<> BootScreen::_openAssetControlHistory(QPointer<BootScreen> self,
                                                   NativeHistoryTabRequest request)
{
    if (!self)
        co_return;
    self->_noteUserNavigation();
    // Both the screen and the workspace state may be gone after this wait, hence the two weak
    // pointers and the test of each.
    const QPointer<WebviewShellState> state = co_await self->_showWorkspace();
    if (!self || !state)
        co_return;
    try {
        // A request the tab cannot take is shown as a message instead of being lost in a task
        // nobody awaits.
        openNativeHistoryTab(*state, request);
    } catch (const AppException &error) {
        self->_savedTabsMessage(error.message());
    }
}

// The task lasts as long as the settings page does, so a caller that awaits it resumes once the
// page has been closed. The epoch comes from the caller and dates from when the tab's inputs were
// built.
QCoro::Task<> BootScreen::_openAssetControlSettings(QPointer<BootScreen> self, QUrl address,
                                                    int epoch)
{
    if (!self)
        co_return;
    const std::function<bool()> wanted
        = [self, epoch] { return self && self->_accountEpoch == epoch; };
    co_await self->_openAssetWebSettings(address, epoch, wanted);
    if (!self)
        co_return;
    // The route is null when opening was refused, and the task then ends at once. If a settings
    // page was already open, this is that page, and the wait is for its end.
    const QPointer<Route> route = self->_assetWebSettingsRoute;
    // Waiting on the destroyed signal needs no result from the page and covers any way in which
    // the route goes.
    if (route)
        co_await qCoro(route.data(), &QObject::destroyed);
}

AssetControlPreferencesStore &BootScreen::_assetControlPreferences()
{
    // Built on first use and kept by the screen afterwards; callers get a reference and must not
    // outlive the screen with it.
    if (!_assetControlViews)
        _assetControlViews = std::make_unique<AssetControlPreferencesStore>(
            [] { return environmentSupportDirectory(); });
    return *_assetControlViews;
}

namespace {

QString assetLabel(const AssetControlAsset &asset)
{
    // The reference wins over the name: reference "T-12" with name "Truck" gives "T-12", and an
    // empty reference gives "Truck".
    return asset.reference.isEmpty() ? asset.name : asset.reference;
}

// A tag without a tracker has only its Bluetooth sightings for a history.
bool bluetoothOnly(const AssetControlAsset &asset)
{
    // Goes through the live map's own asset type, so that both places follow one rule.
    return LiveMapAsset::fromJson(asset.id, asset.snapshot()).bluetoothOnly();
}

// The account's namespace for the history view's saved settings.
QCoro::Task<std::optional<QString>> historyNamespace(MapAccountVerifier verify)
{
    // An empty verifier cannot be called, so the namespace is simply absent; a failed verification
    // passes on as an exception.
    if (!verify)
        co_return std::nullopt;
    const MapViewScope scope = co_await verify();
    std::optional<QString> space = scope.accountNamespace();
    co_return space;
}

} // namespace

AssetControlWorkspaceInputs BootScreen::_assetControlInputs()
{
    AssetControlWorkspaceInputs inputs;
    QPointer<BootScreen> self(this);
    const int epoch = _accountEpoch;
    // Guards the callbacks below. The weak pointer is tested first, since reading the epoch needs
    // a living screen.
    const auto current = [self, epoch] { return self && self->_accountEpoch == epoch; };
    // No epoch test is needed here: the factory takes the epoch at each call and makes its own
    // checks.
    inputs.createRepository = [self] { return _createAssetControlWorkspaceRepository(self); };
    inputs.onAuthExpired = [self, current] {
        if (current())
            self->_onAuthExpired();
    };
    inputs.onOpenMap = [self, current](const AssetControlAsset &asset) {
        if (!current())
            return;
        NativeMapTabRequest request;
        request.assetId = asset.id;
        request.clientId = asset.clientId;
        request.assetLabel = assetLabel(asset);
        self->_openNativeMapRequest(std::move(request));
    };
    inputs.onOpenMapAssets = [self, current](const QStringList &ids, const QString &label) {
        if (!current())
            return;
        NativeMapTabRequest request;
        request.assetIds = ids;
        request.assetLabel = label;
        self->_openNativeMapRequest(std::move(request));
    };
    inputs.onOpenPrestart = [self, current](const AssetControlAsset &asset) {
        if (!current())
            return;
        const NativeHubAction action = NativeHubAction::fromJson(
            QJsonObject {{QStringLiteral("kind"), QStringLiteral("prestart")},
                         {QStringLiteral("asset_id"), asset.id}});
        self->_openNativeHubAction(action, assetLabel(asset));
    };
    // Shared by both history callbacks. The catch covers building the request, which happens
    // before the coroutine starts; errors in opening the tab are reported inside it.
    const auto history
        = [self, current](const AssetControlAsset &asset, QDate day, bool bluetooth) {
              if (!current())
                  return;
              try {
                  _openAssetControlHistory(
                      self,
                      NativeHistoryTabRequest(asset.id, assetLabel(asset), asset.clientId, day,
                                              {.bluetoothHistory = bluetooth}));
              } catch (const AppException &error) {
                  self->_savedTabsMessage(error.message());
              }
          };
    inputs.onOpenHistory
        = [history](const AssetControlAsset &asset, const std::optional<QDateTime> &time) {
              // A given time is reduced to its day, so 3 May 14:20 opens 3 May; without one the
              // history opens on today.
              history(asset, time ? time->date() : QDate::currentDate(), bluetoothOnly(asset));
          };
    inputs.onOpenBluetoothHistory
        = [history](const AssetControlAsset &asset) { history(asset, QDate::currentDate(), true); };
    const QUrl origin(m_config.platformOrigin());
    inputs.onOpenWebPath = [self, current, origin](const QString &path) {
        if (!current())
            return;
        // Only the platform's own pages: a path naming another host or
        // scheme is not followed.
        const QUrl address = origin.resolved(QUrl(path));
        // "/assets/5" resolves onto the origin and passes, while "//other.example/x" brings its
        // own host and is dropped. Using 443 as the default port makes an address with ":443"
        // written out equal to one without it.
        if (address.scheme() != origin.scheme() || address.host() != origin.host()
            || address.port(443) != origin.port(443))
            return;
        self->_openWebWorkspace(address);
    };
    // Passes the epoch on instead of testing it here, because the caller expects a task back; the
    // coroutine makes the test.
    inputs.onOpenWebSettings = [self, epoch](QUrl address) {
        return _openAssetControlSettings(self, std::move(address), epoch);
    };
    inputs.gaugesBuilder = [](LiveMapApi &api, const LiveMapAsset &asset, QWidget *parent) {
        auto *panel = new LiveGaugesPanel(&api, asset,
                                          {.maxColumns = 8,
                                           .tilesOnly = true,
                                           .accented = true,
                                           .dense = true,
                                           .showCustomiseLabel = true,
                                           .editorAsDialog = true},
                                          parent);
        // The asset's id makes the name distinct per asset: id "7" gives "asset-control-gauges-7".
        panel->setObjectName(QStringLiteral("asset-control-gauges-") + asset.id());
        return panel;
    };
    // The asset page's history tab: the desktop history view of the asset,
    // today, with no way out of its own (the page's tabs lead on).
    inputs.historyBuilder
        = [self, current](const AssetControlAsset &asset, QWidget *parent) -> QWidget * {
        // A blank widget stands in for the history, so the page gets a widget to place even when
        // the account has moved on.
        if (!current())
            return new QWidget(parent);
        const LiveMapTabContext context = self->_liveMapTabContext();
        NativeHistoryWorkspaceInputs history;
        // The context is captured by value, so an API made later still uses the one from when the
        // view was built.
        history.createApi = [context] { return createPinnedLiveMapApi(context); };
        history.onAuthExpired = context.onAuthExpired;
        history.accountNamespace
            = [verify = context.verifyAccount] { return historyNamespace(verify); };
        history.accountSync = context.accountSync;
        history.bookmarks = context.bookmarks;
        if (!context.screen.mapboxApiHost.isEmpty())
            history.mapboxOrigin = QUrl(QStringLiteral("https://") + context.screen.mapboxApiHost);
        try {
            NativeHistoryTabRequest request(asset.id, assetLabel(asset), asset.clientId,
                                            QDate::currentDate(),
                                            {.bluetoothHistory = bluetoothOnly(asset)});
            return new NativeHistoryWorkspace(std::move(request), std::move(history), parent);
        } catch (const AppException &) {
            // An asset the history cannot name has no history view.
            return new QWidget(parent);
        }
    };
    inputs.latestPrestart
        = [self](const QString &assetId) { return _latestAssetPrestart(self, assetId); };
    // Servicing leads to native maintenance only where the account has it.
    if (_nativeMaintenanceAvailable())
        inputs.onOpenMaintenance = [self, current](const AssetControlAsset &asset) {
            if (!current())
                return;
            // Names the asset's client but not the asset, so maintenance opens on the service
            // section for that client. Whether this callback exists at all is settled when the
            // inputs are built, not at the click.
            NativeMaintenanceTabRequest request;
            request.section = MaintenanceSection::service;
            request.clientId = asset.clientId;
            self->_openMaintenance(std::move(request));
        };
    // The stores are lent as plain pointers and stay the screen's, so the workspace must not use
    // them after the screen is gone.
    inputs.viewStore = &_assetControlPreferences();
    inputs.mapPreferencesStore = &_mapPreferencesStore();
    inputs.verifyAccount = [self] { return _verifyMapAccountOf(self); };
    // This is the address of the sync current at this moment; a later change of the current one
    // does not reach inputs already built.
    inputs.preferencesSync = &_mapAccountSyncs().current();
    return inputs;
}

NativeScreenBuilder<NativeAssetControlTabRequest> BootScreen::_assetControlBuilder()
{
    // An empty builder means no native tab is offered. Otherwise the inputs are made when the
    // builder asks for them, and so carry the epoch of that moment.
    if (!_nativeAssetControlAvailable())
        return {};
    return assetControlTabBuilder([this] { return _assetControlInputs(); });
}
