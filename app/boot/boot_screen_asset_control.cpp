// The boot screen's side of native asset control: who is offered it and
// the one factory of its client, which the live map's category and site
// editing use as well.
#include "app/account/saved_tabs_account_exception.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/auth/auth_gate.h"
#include "app/boot/boot_screen.h"
#include "app/live_map/screen/live_map_tab_builders.h"

namespace {

const QString kSignIn = QStringLiteral("Sign in again to open Asset Control.");
const QString kSessionChanged
    = QStringLiteral("Your session changed or expired. Reopen Asset Control.");

bool rolloutAllows(const std::optional<SavedTabsAccount> &account, const CorvessenConfig &config)
{
    return account
        && nativeAssetControlRolloutAllowed(true, account->isSuperuser, account->email,
                                            config.nativeTestAccounts());
}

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

bool BootScreen::_nativeAssetControlAvailable() const
{
    return rolloutAllows(_verifiedWorkspaceAccount, m_config) && _ready && !_welcome
        && !_accountDeleted;
}

bool BootScreen::_assetControlRolloutChanges(const SavedTabsAccount &account) const
{
    return rolloutAllows(_verifiedWorkspaceAccount, m_config) != rolloutAllows(account, m_config);
}

QCoro::Task<std::unique_ptr<NativeAssetControlApi>>
BootScreen::_createAssetControlRepository(QPointer<BootScreen> self)
{
    if (!self)
        throw AssetControlException(kSessionChanged,
                                    {.sessionExpired = true, .accountChanged = true});
    const int epoch = self->_accountEpoch;
    const SessionReader readSession = self->gate().sessionReader();
    const std::optional<QString> cookie = co_await readSession();
    if (!cookie || cookie->isEmpty())
        throw AssetControlException(kSignIn, {.sessionExpired = true});

    std::optional<AccountScope> account;
    std::exception_ptr failure;
    try {
        account = co_await _verifyMapAccountOf(self);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::optional<QString> now = co_await readSession();
        const bool current = self && self->_accountEpoch == epoch;
        if (current && now == cookie) {
            if (asksForSignIn(failure))
                throw AssetControlException(kSignIn, {.sessionExpired = true});
            std::rethrow_exception(failure);
        }
        const bool signedOut = current && (!now || now->isEmpty());
        throw AssetControlException(kSessionChanged,
                                    {.sessionExpired = true, .accountChanged = !signedOut});
    }
    if (!self || self->_accountEpoch != epoch)
        throw AssetControlException(QStringLiteral("Your account changed. Reopen Asset Control."),
                                    {.sessionExpired = true, .accountChanged = true});
    const std::optional<QString> again = co_await readSession();
    if (again != cookie) {
        const bool present = again && !again->isEmpty();
        throw AssetControlException(kSessionChanged,
                                    {.sessionExpired = true, .accountChanged = present});
    }
    if (!self || !self->_nativeAssetControlAvailable())
        throw AssetControlException(
            QStringLiteral(
                "Native Asset Control is currently available to approved test accounts only."),
            {.statusCode = 403});
    auto client = std::make_unique<NativeAssetControlApi>(
        createPinnedLiveMapApi(self->_liveMapTabContextBase(), cookie),
        QString::number(account->websiteUserId()));
    co_return client;
}

QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>>
BootScreen::_createMapAssetControl(QPointer<BootScreen> self)
{
    std::unique_ptr<MapCategoryEditingRepository> made
        = co_await _createAssetControlRepository(self);
    co_return made;
}
