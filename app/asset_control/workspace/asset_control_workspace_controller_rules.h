#pragma once

// What the parts of the workspace controller share: its fixed messages and
// small rules about scopes, failures and clients.

#include "app/asset_control/data/asset_control_repository.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_records.h"

#include <algorithm>
#include <memory>

namespace AssetControlWorkspaceRules {

inline const QString kGenericFailure
    = QStringLiteral("Asset Control could not load. Check your connection and try again.");
inline const QString kScopeGone
    = QStringLiteral("This client, customer or site is no longer available.");
inline const QString kOutOfScope
    = QStringLiteral("This asset is no longer in the selected scope. Refresh the list.");
inline const QString kSignInAgain = QStringLiteral("Sign in again to open Asset Control.");
inline const QString kAccountChanged
    = QStringLiteral("Your account changed. Reopen Asset Control.");

inline bool goneStatus(const AssetControlException &error)
{
    return error.statusCode() == 403 || error.statusCode() == 404;
}

inline bool containsScope(const QList<AssetControlScope> &scopes, const AssetControlScope &scope)
{
    return std::any_of(scopes.begin(), scopes.end(),
                       [&](const AssetControlScope &each) { return each == scope; });
}

inline bool isAll(const AssetControlScope &scope)
{
    return scope == AssetControlScope::all();
}

// Closes and deletes a client at once: what it still waits for fails as
// closed. The reader borrows the client, so it goes first.
inline void retire(std::unique_ptr<AssetControlRepository> repository,
                   std::unique_ptr<NativeAssetControlHistoryApi> history = {})
{
    history.reset();
    if (repository)
        repository->close();
}

inline QList<AssetControlStatus> countedStatuses()
{
    return {AssetControlStatus::all, AssetControlStatus::active,
            AssetControlStatus::activationReady, AssetControlStatus::deactivated};
}

} // namespace AssetControlWorkspaceRules
