#pragma once

#include "app/account/saved_tabs_account.h"
#include "app/saved_tabs/records/saved_tabs_document.h"
#include "app/storage/account_json_file.h"
#include "app/storage/account_store_exception.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class NativePreferencesSync;

// The store's failures, with the sentence a screen shows.
class SavedTabsStorageException : public AccountStoreException
{
public:
    using AccountStoreException::AccountStoreException;
};

// An account's saved tab sets, in one file under "saved_tabs" (the
// per-account JSON store: {"version", "origin", "website_user_id",
// "document"}, at most 2 MiB, 0600). With the account's preference sync
// every set is also an item of kind "tabset", so that sets follow the user
// to other devices; the start-up choice stays on this device.
//
// With a sync, ids become lowercase UUIDs (others are mapped to the same
// UUID v5 on every device). A load that merges more sets or tabs than a
// document may hold keeps the local sets first and leaves the rest on the
// account, so that the file written always reads again.
class SavedTabsStore
{
public:
    using SyncResolver
        = std::function<QPointer<NativePreferencesSync>(const SavedTabsAccount &account)>;

    static constexpr qint64 kSizeCap = 2097152;

    SavedTabsStore(SyncResolver resolver, SupportDirectoryProvider directory);

    // The account's document; with a sync, merged with the account's sets
    // and written back. Throws SavedTabsStorageException or the records'
    // format errors.
    QCoro::Task<SavedTabsDocument> load(SavedTabsAccount account);
    // Checks the document whole, writes it and, with a sync, queues the sets
    // that changed or went and starts a round.
    QCoro::Task<void> save(SavedTabsAccount account, SavedTabsDocument document);

    // The sync's id of a set id: a lowercase UUID stays, any other becomes
    // the UUID v5 of the namespace, "|legacy-tabset|" and the id.
    static QString syncSetId(const SavedTabsAccount &account, const QString &setId);
    // The same for a tab of a set: "|legacy-tab|", the old set id, "|" and
    // the tab id.
    static QString syncTabId(const SavedTabsAccount &account, const QString &setId,
                             const QString &tabId);
    static SavedTabsDocument normalised(const SavedTabsDocument &document,
                                        const SavedTabsAccount &account);

private:
    QCoro::Task<AccountJsonFile> file();
    static AccountScope scopeOf(const SavedTabsAccount &account);
    SavedTabsDocument read(const AccountJsonFile &file, const SavedTabsAccount &account) const;
    static void validated(const SavedTabsDocument &document, const SavedTabsAccount &account);
    static QByteArray encode(const SavedTabsAccount &account, const SavedTabsDocument &document);
    void write(const AccountJsonFile &file, const SavedTabsAccount &account,
               const SavedTabsDocument &document, const QPointer<NativePreferencesSync> &sync,
               bool withSync) const;
    QPointer<NativePreferencesSync> sync(const SavedTabsAccount &account) const;
    static void check(const SavedTabsAccount &account, const QPointer<NativePreferencesSync> &sync);

    SyncResolver m_resolver;
    SupportDirectoryProvider m_directory;
    std::optional<QString> m_supportDirectory;
};
