/*
 * Loads and saves one account's Asset Control view through the per-account JSON file store. Both
 * calls resolve the file description, wait for their turn on that file's path, and only then touch
 * the disk, so a load cannot see a save halfway through. They share a private read that separates
 * a file whose content cannot be taken from one that could not be reached. Load reports the first
 * kind and leaves the file alone, while save moves it aside and goes on to write.
 */
#include "app/asset_control/data/asset_control_preferences_store.h"

#include "app/asset_control/records/asset_control_exception.h"
#include "app/storage/account_store_exception.h"
#include "app/storage/ordered_json.h"
#include "app/storage/serial_file_chain.h"

namespace {

const QString kUnreadable = QStringLiteral(
    "Saved Asset Control view settings could not be read. The existing data has been kept.");

AccountJsonFile::Settings settings()
{
    return {
        .folder = QStringLiteral("asset_control_views"),
        .sizeCap = AssetControlPreferencesStore::kSizeCap,
        .unreadable = kUnreadable,
        .readFailed = QStringLiteral("Saved Asset Control view settings could not be read."),
        .tooLarge = QStringLiteral("Asset Control view settings could not be saved."),
        .saveFailed = QStringLiteral("Asset Control view settings could not be saved."),
    };
}

} // namespace

AssetControlPreferencesStore::AssetControlPreferencesStore(SupportDirectoryProvider directory)
    : m_directory(std::move(directory))
{ }

QCoro::Task<AccountJsonFile> AssetControlPreferencesStore::file()
{
    // The directory is kept once it is known, so later calls build the file description without
    // asking the provider again.
    if (!m_supportDirectory)
        m_supportDirectory = co_await m_directory();
    co_return AccountJsonFile(settings(), *m_supportDirectory);
}

std::optional<AssetControlViewPreferences>
AssetControlPreferencesStore::read(const AccountJsonFile &file, const AccountScope &scope)
{
    std::optional<QJsonObject> document;
    try {
        document = file.read(scope);
    } catch (const AccountFileUnreadableException &) {
        // Passed on unchanged, ahead of the broader handler below, because load and save each
        // answer an unreadable file in their own way.
        throw;
    } catch (const AccountStoreException &error) {
        throw AssetControlPreferencesException(error.message());
    }
    if (!document)
        return std::nullopt;
    const QJsonValue preferences = document->value(u"preferences");
    if (!preferences.isObject())
        throw AccountFileUnreadableException(kUnreadable);
    try {
        return AssetControlViewPreferences::fromJson(preferences.toObject());
    } catch (const AssetControlFormatException &) {
        throw AccountFileUnreadableException(kUnreadable);
    }
}

QCoro::Task<std::optional<AssetControlViewPreferences>>
AssetControlPreferencesStore::load(AccountScope scope)
{
    const AccountJsonFile store = co_await file();
    // Held until the coroutine ends, so the whole read falls within this call's turn.
    const auto turn = co_await SerialFileChain::turn(store.path(scope));
    std::optional<AssetControlViewPreferences> view;
    try {
        view = read(store, scope);
    } catch (const AccountFileUnreadableException &) {
        throw AssetControlPreferencesException(kUnreadable);
    }
    co_return view;
}

QCoro::Task<void> AssetControlPreferencesStore::save(AccountScope scope,
                                                     AssetControlViewPreferences preferences)
{
    OrderedJsonMembers members;
    for (const auto &[key, value] : preferences.toJsonMembers())
        members.append({key, compactJson(value)});
    const QByteArray text = AccountJsonFile::encode(
        scope, {{QStringLiteral("preferences"), orderedJsonObject(members)}});
    const AccountJsonFile store = co_await file();
    const auto turn = co_await SerialFileChain::turn(store.path(scope));
    try {
        // The result is dropped: the read only finds out whether the present file may be replaced.
        // A missing file passes, and any failure other than unreadable content ends the save
        // before anything is written.
        read(store, scope);
    } catch (const AccountFileUnreadableException &) {
        // Kept once under another name: one bad file must not stop every
        // later save.
        if (!store.setAside(scope))
            throw AssetControlPreferencesException(kUnreadable);
    }
    try {
        store.write(scope, text);
    } catch (const AccountStoreException &error) {
        throw AssetControlPreferencesException(error.message());
    }
}
