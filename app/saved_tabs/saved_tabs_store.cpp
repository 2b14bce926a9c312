#include "app/saved_tabs/saved_tabs_store.h"

#include "app/map_preferences/native_preference_entry.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/saved_tabs/records/saved_tabs_format_exception.h"
#include "app/storage/serial_file_chain.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QString kKind = QStringLiteral("tabset");
const QString kUnreadable
    = QStringLiteral("Your saved tabs file could not be read. The existing file has been kept.");
const QString kAccountChanged
    = QStringLiteral("Your saved tabs account changed. Open saved tabs again.");

bool isLowerUuid(const QString &id)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return uuid.match(id).hasMatch();
}

QString legacyUuid(const QString &name)
{
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return QUuid::createUuidV5(urlNamespace, name.toUtf8())
        .toString(QUuid::WithoutBraces)
        .toLower();
}

SavedTabsDocument copied(const SavedTabsDocument &document)
{
    return SavedTabsDocument::fromJson(QJsonDocument::fromJson(document.toJsonText()).object());
}

NativePreferenceEntry itemOf(const SavedTabSet &set)
{
    NativePreferenceEntry entry {kKind, set.id};
    entry.value = set.toJson();
    return entry;
}

// Local sets first, each in its synced form; then the account's other sets
// while the document's limits allow.
SavedTabsDocument merged(const SavedTabsDocument &local, QList<SavedTabSet> synced)
{
    SavedTabsDocument result;
    for (const SavedTabSet &set : local.sets) {
        const auto found = std::find_if(synced.begin(), synced.end(),
                                        [&](const SavedTabSet &s) { return s.id == set.id; });
        if (found == synced.end())
            continue;
        result.sets.append(*found);
        synced.erase(found);
    }
    qsizetype tabs = result.totalTabs();
    for (const SavedTabSet &set : std::as_const(synced)) {
        if (result.sets.size() >= SavedTabsDocument::kMaxSets
            || tabs + set.tabs.size() > SavedTabsDocument::kMaxTotalTabs)
            continue;
        result.sets.append(set);
        tabs += set.tabs.size();
    }
    if (local.startupSetId && result.set(*local.startupSetId))
        result.startupSetId = local.startupSetId;
    return result;
}

} // namespace

SavedTabsStore::SavedTabsStore(SyncResolver resolver, SupportDirectoryProvider directory)
    : m_resolver(std::move(resolver))
    , m_directory(std::move(directory))
{ }

QString SavedTabsStore::syncSetId(const SavedTabsAccount &account, const QString &setId)
{
    if (isLowerUuid(setId))
        return setId;
    return legacyUuid(account.accountNamespace() + QStringLiteral("|legacy-tabset|") + setId);
}

QString SavedTabsStore::syncTabId(const SavedTabsAccount &account, const QString &setId,
                                  const QString &tabId)
{
    if (isLowerUuid(tabId))
        return tabId;
    return legacyUuid(account.accountNamespace() + QStringLiteral("|legacy-tab|") + setId
                      + QLatin1Char('|') + tabId);
}

SavedTabsDocument SavedTabsStore::normalised(const SavedTabsDocument &document,
                                             const SavedTabsAccount &account)
{
    SavedTabsDocument result = document;
    for (SavedTabSet &set : result.sets) {
        const QString oldSetId = set.id;
        for (SavedTabEntry &tab : set.tabs)
            tab.id = syncTabId(account, oldSetId, tab.id);
        if (set.selectedTabId)
            set.selectedTabId = syncTabId(account, oldSetId, *set.selectedTabId);
        set.id = syncSetId(account, oldSetId);
    }
    if (result.startupSetId)
        result.startupSetId = syncSetId(account, *result.startupSetId);
    return result;
}

QCoro::Task<AccountJsonFile> SavedTabsStore::file()
{
    if (!m_supportDirectory) {
        SupportDirectoryProvider directory = m_directory;
        QString found = co_await directory();
        m_supportDirectory = found;
    }
    AccountJsonFile located({QStringLiteral("saved_tabs"), kSizeCap, kUnreadable,
                             QStringLiteral("Your saved tabs could not be read."),
                             QStringLiteral("The saved tabs file is too large."),
                             QStringLiteral("Your saved tabs could not be saved.")},
                            *m_supportDirectory);
    co_return located;
}

AccountScope SavedTabsStore::scopeOf(const SavedTabsAccount &account)
{
    const std::optional<AccountScope> scope = account.scope();
    if (!scope)
        throw SavedTabsStorageException(QStringLiteral("Invalid saved tabs account."));
    return *scope;
}

SavedTabsDocument SavedTabsStore::read(const AccountJsonFile &file,
                                       const SavedTabsAccount &account) const
{
    std::optional<QJsonObject> object;
    try {
        object = file.read(scopeOf(account));
    } catch (const AccountStoreException &error) {
        throw SavedTabsStorageException(error.message());
    }
    if (!object)
        return SavedTabsDocument();
    try {
        if (!object->value(u"document").isObject())
            throw SavedTabsFormatException(kUnreadable);
        SavedTabsDocument document
            = SavedTabsDocument::fromJson(object->value(u"document").toObject());
        validated(document, account);
        return document;
    } catch (const SavedTabsFormatException &) {
        throw SavedTabsStorageException(kUnreadable);
    }
}

void SavedTabsStore::validated(const SavedTabsDocument &document, const SavedTabsAccount &account)
{
    for (const SavedTabSet &set : document.sets) {
        for (const SavedTabEntry &tab : set.tabs) {
            if (!savedTabUrlIsAllowed(tab.url, account.origin))
                throw SavedTabsFormatException(
                    QStringLiteral("This page cannot be saved as a tab."));
        }
    }
}

QByteArray SavedTabsStore::encode(const SavedTabsAccount &account,
                                  const SavedTabsDocument &document)
{
    const QByteArray text = AccountJsonFile::encode(
        scopeOf(account), {{QStringLiteral("document"), document.toJsonText()}});
    if (text.size() > kSizeCap)
        throw SavedTabsStorageException(QStringLiteral("The saved tabs file is too large."));
    return text;
}

void SavedTabsStore::write(const AccountJsonFile &file, const SavedTabsAccount &account,
                           const SavedTabsDocument &document,
                           const QPointer<NativePreferencesSync> &sync, bool withSync) const
{
    if (withSync)
        check(account, sync);
    const QByteArray text = encode(account, document);
    try {
        file.write(scopeOf(account), text);
    } catch (const AccountStoreException &error) {
        throw SavedTabsStorageException(error.message());
    }
}

QPointer<NativePreferencesSync> SavedTabsStore::sync(const SavedTabsAccount &account) const
{
    QPointer<NativePreferencesSync> found = m_resolver ? m_resolver(account) : nullptr;
    if (found)
        check(account, found);
    return found;
}

void SavedTabsStore::check(const SavedTabsAccount &account,
                           const QPointer<NativePreferencesSync> &sync)
{
    if (!sync || sync->isClosed() || sync->accountNamespace() != account.accountNamespace())
        throw SavedTabsStorageException(kAccountChanged);
}

QCoro::Task<SavedTabsDocument> SavedTabsStore::load(SavedTabsAccount account)
{
    const AccountJsonFile target = co_await file();
    const QString path = target.path(scopeOf(account));
    SavedTabsDocument local;
    {
        const auto turn = co_await SerialFileChain::turn(path);
        local = read(target, account);
    }
    QPointer<NativePreferencesSync> synced = sync(account);
    if (!synced)
        co_return local;
    QList<NativePreferenceEntry> legacy;
    for (const SavedTabSet &set : normalised(local, account).sets)
        legacy.append(itemOf(set));
    co_await synced->importLegacyBatch(legacy);
    check(account, synced);
    co_await synced->refresh();
    check(account, synced);
    const QList<NativePreferenceEntry> entries = co_await synced->entries(kKind);
    QList<SavedTabSet> accountSets;
    for (const NativePreferenceEntry &entry : entries) {
        if (entry.value)
            accountSets.append(SavedTabSet::fromJson(*entry.value));
    }
    const auto turn = co_await SerialFileChain::turn(path);
    check(account, synced);
    SavedTabsDocument result = merged(normalised(read(target, account), account), accountSets);
    validated(result, account);
    write(target, account, result, synced, true);
    co_return result;
}

QCoro::Task<void> SavedTabsStore::save(SavedTabsAccount account, SavedTabsDocument document)
{
    SavedTabsDocument copy = copied(document);
    validated(copy, account);
    QPointer<NativePreferencesSync> synced = sync(account);
    if (synced)
        copy = normalised(copy, account);
    encode(account, copy);
    const AccountJsonFile target = co_await file();
    bool queued = false;
    {
        const auto turn = co_await SerialFileChain::turn(target.path(scopeOf(account)));
        const SavedTabsDocument old = read(target, account);
        if (!synced) {
            write(target, account, copy, nullptr, false);
            co_return;
        }
        check(account, synced);
        const QList<SavedTabSet> oldSets = normalised(old, account).sets;
        QHash<QString, QByteArray> before;
        for (const SavedTabSet &set : oldSets)
            before.insert(set.id, set.toJsonText());
        QList<NativePreferenceEntry> changes;
        QSet<QString> kept;
        for (const SavedTabSet &set : std::as_const(copy.sets)) {
            kept.insert(set.id);
            if (before.value(set.id) != set.toJsonText())
                changes.append(itemOf(set));
        }
        for (const SavedTabSet &set : oldSets) {
            if (!kept.contains(set.id))
                changes.append(NativePreferenceEntry {kKind, set.id});
        }
        if (!changes.isEmpty()) {
            co_await synced->applyChanges(changes);
            queued = true;
        }
        write(target, account, copy, synced, true);
    }
    if (queued && synced)
        synced->refresh();
}
