#pragma once

#include "app/asset_control/records/asset_control_view_preferences.h"
#include "app/storage/account_json_file.h"
#include "app/storage/account_scope.h"
#include "toolkit/foundation/app_exception.h"

#include <qcoro/qcorotask.h>

#include <optional>

// A saved asset-control view that could not be read or written; the
// message is for people.
class AssetControlPreferencesException : public AppException
{
public:
    using AppException::AppException;
};

// Each account's saved asset-control view, one file per account under
// "asset_control_views" (the per-account JSON store, capped at 32 KiB).
// Loads and saves of one file run one after another in call order. A file
// that cannot be taken (over the cap, not JSON, another account's, an
// invalid view) is reported by load and kept; the next save moves it aside
// once and writes a fresh one.
class AssetControlPreferencesStore
{
public:
    static constexpr qint64 kSizeCap = 32768;

    explicit AssetControlPreferencesStore(SupportDirectoryProvider directory);

    // None when the account has no saved view.
    QCoro::Task<std::optional<AssetControlViewPreferences>> load(AccountScope scope);
    QCoro::Task<void> save(AccountScope scope, AssetControlViewPreferences preferences);

private:
    QCoro::Task<AccountJsonFile> file();
    static std::optional<AssetControlViewPreferences> read(const AccountJsonFile &file,
                                                           const AccountScope &scope);

    SupportDirectoryProvider m_directory;
    std::optional<QString> m_supportDirectory;
};
