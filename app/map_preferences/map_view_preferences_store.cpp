/*
 * Keeps each account's map views, favourites and remembered view in one file and reconciles them
 * with the account's sync. Every change runs through mutate(), which holds the file path's turn
 * from reading the document to writing it, so that two changes to one file follow each other
 * instead of overwriting each other. Loads run through loadDocument(), which reads the file,
 * offers its items to the sync, takes the sync's entries back and stores the merged document
 * through mutate() with syncing off. The store may be destroyed while a coroutine waits, so
 * mutate() and loadDocument() copy the thread pool pointer and the shared open flag before their
 * first wait and test the flag before they use members again.
 */
#include "app/map_preferences/map_view_preferences_store.h"

#include "app/map_preferences/native_preference_rules.h"
#include "app/map_preferences/native_preferences_exception.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_log.h"
#include "app/storage/ordered_json.h"
#include "app/storage/serial_file_chain.h"
#include "toolkit/foundation/background_task.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QString kUnverifiedSync = QStringLiteral("Your map sync account could not be verified.");
const QString kStoreClosed = QStringLiteral("Map preferences are closed.");
const QString kView = QStringLiteral("view");
const QString kFavourite = QStringLiteral("favourite");

// An absent client is written as an explicit null; loadDocument reads a client_id that is not a
// text as no client.
QJsonObject favouriteValue(const QString &assetId, const std::optional<QString> &clientId)
{
    return {{QStringLiteral("asset_id"), assetId},
            {QStringLiteral("client_id"), clientId ? QJsonValue(*clientId) : QJsonValue()}};
}

// An absent value makes a deletion, so `deleted` and the value agree in every entry built here.
NativePreferenceEntry entryOf(const QString &kind, const QString &key,
                              std::optional<QJsonObject> value)
{
    NativePreferenceEntry entry {kind, key};
    entry.deleted = !value.has_value();
    entry.value = std::move(value);
    return entry;
}

// The way back from a favourites scope key to its client. Any key but "account" loses its first
// seven characters, so this must change together with the key format of mapFavouritesKey. A key
// with nothing after those seven gives an empty client id, not an absent one.
std::optional<QString> clientOfScopeKey(const QString &scopeKey)
{
    return scopeKey == u"account" ? std::nullopt : std::optional(scopeKey.mid(7));
}

// Scope key "account" and asset "42" give "account:42". loadDocument and setFavourite both build
// their keys here, so that a favourite offered from the file and a later change to it name the
// same item.
QString favouriteEntryKey(const QString &scopeKey, const QString &assetId)
{
    return scopeKey + QLatin1Char(':') + assetId;
}

// The last write wins for one item, at the place of its first.
void putChange(QList<NativePreferenceEntry> &changes, NativePreferenceEntry change)
{
    // itemKey() decides what counts as the same item: A, B and then a new A leave the new A
    // followed by B, so that a batch holds one entry for an item.
    for (NativePreferenceEntry &existing : changes) {
        if (existing.itemKey() == change.itemKey()) {
            existing = std::move(change);
            return;
        }
    }
    changes.append(std::move(change));
}

// Adds a device-local item to the legacy batch when the sync can carry it,
// so that one it refuses (a client id that is no platform id, say) never
// costs the others their upload.
void offerLegacy(QList<NativePreferenceEntry> &legacy, const NativePreferenceEntry &entry,
                 const MapViewScope &scope)
{
    try {
        // The value is dereferenced without a test, so callers must pass an entry that holds one,
        // not a deletion. Validation comes before putChange, which keeps a refused entry out of
        // the batch.
        NativePreferenceRules::validateValue(entry.kind, entry.key, false, *entry.value,
                                             scope.origin());
        putChange(legacy, entry);
    } catch (const NativePreferencesFormatException &error) {
        // Only the format exception is absorbed here; any other exception ends the load.
        debugPrint(lcLiveMap(),
                   QStringLiteral("[CV-SYNC] A saved map %1 cannot sync: %2")
                       .arg(entry.kind, error.message()));
    }
}

} // namespace

// The pool is borrowed, not owned. Running coroutines keep its pointer after the store has gone,
// so it must outlive them as well as the store.
MapViewPreferencesStore::MapViewPreferencesStore(QUrl platformOrigin, SyncResolver resolver,
                                                 SupportDirectoryProvider directory,
                                                 QThreadPool *fileThreads)
    : m_platformOrigin(std::move(platformOrigin))
    , m_resolver(std::move(resolver))
    , m_directory(std::move(directory))
    , m_fileThreads(fileThreads ? fileThreads : &backgroundWorkers())
{ }

// Work in flight is neither cancelled nor waited for. It shares ownership of the flag and can
// therefore still read it once the members are gone.
MapViewPreferencesStore::~MapViewPreferencesStore()
{
    *m_open = false;
}

// Callers pass their own copy of the pointer, because m_open goes with the store. The flag is a
// plain bool without a lock, so the store has to be destroyed on the thread its coroutines resume
// on.
void MapViewPreferencesStore::requireOpen(const std::shared_ptr<const bool> &open)
{
    if (!*open)
        throw MapViewStorageException(kStoreClosed);
}

// Yields a scope only when AccountScope accepts the origin and user together with the platform
// origin; a refusal becomes the format exception.
MapViewScope MapViewPreferencesStore::scope(const QUrl &origin, qint64 websiteUserId) const
{
    const std::optional<AccountScope> made
        = AccountScope::make(origin, websiteUserId, m_platformOrigin);
    if (!made)
        throw MapViewFormatException(QStringLiteral("Invalid map preferences account."));
    return *made;
}

// The result depends on nothing but the account and the id, so each load offers a view under the
// same key instead of adding a duplicate. The account namespace in the hashed name keeps equal ids
// of two accounts apart.
QString MapViewPreferencesStore::syncViewId(const MapViewScope &scope, const QString &id)
{
    if (NativePreferenceRules::isUuid(id))
        return id;
    // The standard UUID namespace for URLs. Another namespace, or another wording of the name
    // below, would give every view with a non-UUID id a new key, and the sync would take it for a
    // different view.
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    const QString name = scope.accountNamespace() + QStringLiteral("|legacy-view|") + id;
    return QUuid::createUuidV5(urlNamespace, name.toUtf8())
        .toString(QUuid::WithoutBraces)
        .toLower();
}

QCoro::Task<AccountJsonFile> MapViewPreferencesStore::file()
{
    // The directory is asked for until one answer has been stored. Two first calls that overlap
    // each ask the provider, and the one that finishes last leaves its answer.
    if (!m_supportDirectory) {
        const std::shared_ptr<const bool> open = m_open;
        // Called through a local copy, so that the provider's function object outlives a store
        // destroyed during the wait.
        SupportDirectoryProvider directory = m_directory;
        QString found = co_await directory();
        // Must come before the assignment below, which writes to a member.
        requireOpen(open);
        m_supportDirectory = found;
    }
    AccountJsonFile located({QStringLiteral("map_views"), kSizeCap,
                             QStringLiteral("Your saved map views could not be read. The existing "
                                            "data has been kept."),
                             QStringLiteral("Your map preferences could not be read."),
                             QStringLiteral("Your saved map views are too large."),
                             QStringLiteral("Your map preferences could not be saved.")},
                            *m_supportDirectory);
    co_return located;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::read(QThreadPool *threads,
                                                           AccountJsonFile file, MapViewScope scope)
{
    // The file and scope are captured by value, so the work on the pool thread borrows nothing
    // from the store or from this coroutine's frame.
    QCoro::Task<MapViewDocument> reading
        = runInBackground(*threads, [file, scope] { return readNow(file, scope); });
    MapViewDocument document = co_await std::move(reading);
    co_return document;
}

QCoro::Task<void> MapViewPreferencesStore::write(QThreadPool *threads, AccountJsonFile file,
                                                 MapViewScope scope, QByteArray text)
{
    QCoro::Task<void> writing = runInBackground(*threads, [file, scope, text] {
        try {
            file.write(scope, text);
        } catch (const AccountStoreException &error) {
            // Rethrown as the store's own type, so that a failed write reaches the callers of
            // mutate() like its other storage failures.
            throw MapViewStorageException(error.message());
        }
    });
    co_await std::move(writing);
}

// Runs on a pool thread and touches no member of the store. An absent file and an unreadable one
// differ: the first gives an empty document, the second throws.
MapViewDocument MapViewPreferencesStore::readNow(const AccountJsonFile &file,
                                                 const MapViewScope &scope)
{
    std::optional<QJsonObject> object;
    try {
        object = file.read(scope);
    } catch (const AccountStoreException &error) {
        throw MapViewStorageException(error.message());
    }
    if (!object)
        return MapViewDocument();
    try {
        // This message does not reach the caller: the handler below catches the exception and puts
        // the general "unreadable" sentence in its place.
        if (!object->value(u"document").isObject())
            throw MapViewFormatException(QStringLiteral("Invalid saved map view collection."));
        return MapViewDocument::fromJson(object->value(u"document").toObject());
    } catch (const MapViewFormatException &) {
        // The throw also ends mutate() before its write, so a file that cannot be understood is
        // not replaced by a new document.
        throw MapViewStorageException(file.settings().unreadable);
    }
}

// Having no resolver, or a resolver that returns null, is a valid state and means the account
// works from the file alone. A sync that is there but closed, or that belongs to another account,
// throws.
QPointer<NativePreferencesSync>
MapViewPreferencesStore::checkedSync(const MapViewScope &scope) const
{
    QPointer<NativePreferencesSync> sync = m_resolver ? m_resolver(scope) : nullptr;
    if (sync)
        checkSync(sync, scope);
    return sync;
}

// Here null is a failure, unlike in checkedSync: callers use this once they had a sync, and a
// QPointer turns null when its object is destroyed. It is repeated after waits because the sync
// can close or go during any of them.
void MapViewPreferencesStore::checkSync(const QPointer<NativePreferencesSync> &sync,
                                        const MapViewScope &scope)
{
    if (!sync || sync->isClosed() || sync->accountNamespace() != scope.accountNamespace())
        throw MapViewStorageException(kUnverifiedSync);
}

// The form of a view that the sync sees: its id is the sync's key, not the local id, and its
// preferences hold the synced keys alone. A change to a device-only setting therefore leaves this
// object as it was.
QJsonObject MapViewPreferencesStore::wireView(const MapViewScope &scope, const MapSavedView &view)
{
    const QJsonObject all = view.preferences.toJson();
    QJsonObject synced;
    for (const QString &key : MapViewPreferences::syncedViewKeys()) {
        if (all.contains(key))
            synced.insert(key, all.value(key));
    }
    return {{QStringLiteral("id"), syncViewId(scope, view.id)},
            {QStringLiteral("name"), view.name},
            {QStringLiteral("preferences"), synced}};
}

// Compares the views of two documents in their wire form and adds the forced changes. Favourites
// are not compared, so a change to them reaches the sync only through `forced`.
QList<NativePreferenceEntry> MapViewPreferencesStore::syncChangesBetween(
    const MapViewScope &scope, const MapViewDocument &before, const MapViewDocument &after,
    const QList<NativePreferenceEntry> &forced)
{
    const auto wireViews = [&](const MapViewDocument &document) {
        QList<QPair<QString, QJsonObject>> views;
        QHash<QString, qsizetype> index;
        for (const MapSavedView &view : document.views()) {
            const QJsonObject wire = wireView(scope, view);
            const QString id = wire.value(u"id").toString();
            // Two local ids can lead to one sync key, such as a legacy id and the UUID derived
            // from it. The later view then replaces the earlier one at the earlier one's place.
            if (index.contains(id)) {
                views[index.value(id)].second = wire;
                continue;
            }
            index.insert(id, views.size());
            views.append({id, wire});
        }
        return views;
    };
    const auto old = wireViews(before);
    QHash<QString, QByteArray> oldText;
    for (const auto &[id, wire] : old)
        oldText.insert(id, compactJson(wire));
    QList<NativePreferenceEntry> changes;
    QSet<QString> kept;
    for (const auto &[id, wire] : wireViews(after)) {
        kept.insert(id);
        // An unknown id gives an empty text, which differs from any wire text, so a new view
        // counts as changed. Renaming one view among ten yields one entry; altering a device-only
        // setting yields none.
        if (oldText.value(id) != compactJson(wire))
            putChange(changes, entryOf(kView, id, wire));
    }
    // A view in the old document but not in the new one becomes a deletion.
    for (const auto &[id, wire] : old) {
        if (!kept.contains(id))
            putChange(changes, entryOf(kView, id, std::nullopt));
    }
    // Added last, so that a forced change replaces the compared one for the same item.
    for (const NativePreferenceEntry &change : forced)
        putChange(changes, change);
    return changes;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::mutate(MapViewScope scope, Change change,
                                                             QList<NativePreferenceEntry> forced,
                                                             bool syncChanges)
{
    // Taken before the first wait: a change may still run when the store
    // goes, and reads nothing of it after its waits.
    QThreadPool *threads = m_fileThreads;
    const std::shared_ptr<const bool> open = m_open;
    const AccountJsonFile target = co_await file();
    // file() may have waited, and checkedSync reads the resolver, a member.
    requireOpen(open);
    QPointer<NativePreferencesSync> sync = syncChanges ? checkedSync(scope) : nullptr;
    // A sync that goes meanwhile fails the change rather than skipping it.
    const bool synced = !sync.isNull();
    std::optional<MapViewDocument> after;
    bool sent = false;
    {
        // Held until the end of this block, so no other holder of this path's turn can write
        // between the read and the write below, even while the sync is awaited.
        const auto turn = co_await SerialFileChain::turn(target.path(scope));
        const MapViewDocument before = co_await read(threads, target, scope);
        // The change gets the document just read and must build on it, not on a copy taken
        // earlier. If it throws, as create() does at its limit, neither the sync nor the file has
        // been touched.
        after = change(before);
        const QByteArray text
            = AccountJsonFile::encode(scope, {{QStringLiteral("document"), after->toJsonText()}});
        // Measured on the encoded text: 524288 bytes still pass, 524289 do not. The test stands
        // before the sync step, so that a change too large for the file is not sent to the
        // account's other devices.
        if (text.size() > kSizeCap)
            throw MapViewStorageException(target.settings().tooLarge);
        if (synced) {
            // The turn and the read were waits, so the sync picked before them is tested again.
            checkSync(sync, scope);
            const QList<NativePreferenceEntry> changes
                = syncChangesBetween(scope, before, *after, forced);
            // The sync holds the change before the file does: a change it
            // refuses leaves the file as it was, and one it took stays queued
            // even when the save below fails.
            if (!changes.isEmpty()) {
                co_await sync->applyChanges(changes);
                sent = true;
            }
            // Taking the changes was a wait too. If the sync was lost in it, the change fails here
            // and the file keeps its former content.
            checkSync(sync, scope);
        }
        co_await write(threads, target, scope, text);
    }
    // Started outside the turn and not awaited, so the caller has its document without waiting for
    // the refresh and does not learn how it ends. The pointer is tested again because the write
    // was a wait.
    if (sent && sync)
        sync->refresh();
    MapViewDocument result = *after;
    co_return result;
}

// Without a sync the file's document is returned as read and nothing is written. With one, the
// result is the merged document that mutate() has stored.
QCoro::Task<MapViewDocument> MapViewPreferencesStore::loadDocument(MapViewScope scope, bool refresh)
{
    QThreadPool *threads = m_fileThreads;
    const std::shared_ptr<const bool> open = m_open;
    const AccountJsonFile target = co_await file();
    MapViewDocument document = MapViewDocument();
    {
        // The turn ends with this block. mutate() takes the turn of the same path at the end of
        // the load and would otherwise wait for its own caller; other changes can also proceed
        // during the sync's waits.
        const auto turn = co_await SerialFileChain::turn(target.path(scope));
        document = co_await read(threads, target, scope);
    }
    requireOpen(open);
    QPointer<NativePreferencesSync> sync = checkedSync(scope);
    if (!sync)
        co_return document;
    QList<NativePreferenceEntry> legacy;
    // Views are offered in wire form under their sync key, the same form and key that later
    // changes use.
    for (const MapSavedView &view : document.views())
        offerLegacy(legacy, entryOf(kView, syncViewId(scope, view.id), wireView(scope, view)),
                    scope);
    for (const auto &[scopeKey, assets] : document.favourites()) {
        for (const QString &asset : assets)
            offerLegacy(legacy,
                        entryOf(kFavourite, favouriteEntryKey(scopeKey, asset),
                                favouriteValue(asset, clientOfScopeKey(scopeKey))),
                        scope);
    }
    co_await sync->importLegacyBatch(legacy);
    // Awaited, unlike the refresh in mutate(), so that the entries read below include what it
    // brought. If the sync went during the import, this is skipped and the check after it throws.
    if (refresh && sync)
        co_await sync->refresh();
    checkSync(sync, scope);
    const QList<NativePreferenceEntry> views = co_await sync->entries(kView);
    // The account may sign out while the views are read, and its sync go.
    checkSync(sync, scope);
    const QList<NativePreferenceEntry> favourites = co_await sync->entries(kFavourite);
    checkSync(sync, scope);

    MapViewDocument::Favourites lists;
    // Groups the flat entries by client, in the order they come: asset A without client, B of
    // client X, then C without client give the account list A, C and the list of X with B.
    for (const NativePreferenceEntry &entry : favourites) {
        const QJsonValue client = entry.value->value(u"client_id");
        const QString scopeKey
            = mapFavouritesKey(client.isString() ? std::optional(client.toString()) : std::nullopt);
        auto found = std::find_if(lists.begin(), lists.end(),
                                  [&](const auto &list) { return list.first == scopeKey; });
        // insert() returns the iterator to use from here on, as growing the list can invalidate
        // the earlier one.
        if (found == lists.end())
            found = lists.insert(lists.end(), {scopeKey, {}});
        found->second.append(entry.value->value(u"asset_id").toString());
    }
    // Runs later, inside mutate(), on the file as it is then. The remembered view and the
    // device-only settings therefore include what was saved during the waits above, while views
    // and favourites come from the entries captured here; a view deleted on another device
    // disappears from this file too.
    const Change rebuild = [scope, views, lists](const MapViewDocument &current) {
        QList<MapSavedView> saved;
        for (const NativePreferenceEntry &entry : views) {
            // Three layers, each over the last: the defaults, the device-only settings of the
            // matching local view, then the synced settings. Starting from a full set of keys lets
            // fromJson find those it requires even when the entry lacks some.
            QJsonObject json = MapViewPreferences().toJson();
            for (const MapSavedView &local : current.views()) {
                // Compared through syncViewId, because the file may still hold a legacy id while
                // the entry's key is the UUID derived from it.
                if (syncViewId(scope, local.id) != entry.key)
                    continue;
                const QJsonObject localJson = local.preferences.toJson();
                for (auto it = localJson.begin(); it != localJson.end(); ++it) {
                    if (!MapViewPreferences::syncedViewKeys().contains(it.key()))
                        json.insert(it.key(), it.value());
                }
            }
            const QJsonObject synced = entry.value->value(u"preferences").toObject();
            for (auto it = synced.begin(); it != synced.end(); ++it)
                json.insert(it.key(), it.value());
            // The view takes the id in the entry's value. A legacy id can thus change with a load,
            // so callers should rename or remove with the ids of the document they were last
            // given. Preferences that fromJson refuses throw here, before the file is written.
            saved.append(MapSavedView::make(entry.value->value(u"id").toString(),
                                            entry.value->value(u"name").toString(),
                                            MapViewPreferences::fromJson(json)));
        }
        return MapViewDocument(current.remembered(), saved, lists);
    };
    // Checked here because the call below has syncing off and tests no sync itself; an account
    // that signed out meanwhile must not have these entries stored.
    checkSync(sync, scope);
    requireOpen(open);
    const QList<NativePreferenceEntry> noForcedChanges;
    // Syncing is off because the views and favourites have just come from the sync and need not be
    // sent back.
    MapViewDocument merged = co_await mutate(scope, rebuild, noForcedChanges, false);
    co_return merged;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::load(MapViewScope scope)
{
    MapViewDocument document = co_await loadDocument(scope, true);
    co_return document;
}

// Leaves out the refresh and takes what the sync already holds. It still offers the file's items
// and stores the merged document.
QCoro::Task<MapViewDocument> MapViewPreferencesStore::loadCached(MapViewScope scope)
{
    MapViewDocument document = co_await loadDocument(scope, false);
    co_return document;
}

// Costs a full load, with its refresh and file write when there is a sync, even though one list is
// returned.
QCoro::Task<QStringList> MapViewPreferencesStore::loadFavourites(MapViewScope scope,
                                                                 std::optional<QString> clientId)
{
    const QString key = mapFavouritesKey(clientId);
    const MapViewDocument document = co_await load(scope);
    QStringList assets = document.favouritesOf(key);
    co_return assets;
}

// One pair that MapFavouriteRef refuses fails the whole list, as a format exception and not as a
// storage exception.
QList<MapFavouriteRef> MapViewPreferencesStore::referencesOf(const MapViewDocument &document)
{
    QList<MapFavouriteRef> references;
    try {
        for (const auto &[scopeKey, assets] : document.favourites()) {
            for (const QString &asset : assets)
                references.append(MapFavouriteRef(asset, clientOfScopeKey(scopeKey)));
        }
    } catch (const LiveMapFormatException &error) {
        throw MapViewFormatException(error.message());
    }
    return references;
}

QCoro::Task<QList<MapFavouriteRef>> MapViewPreferencesStore::loadAllFavourites(MapViewScope scope)
{
    const MapViewDocument document = co_await load(scope);
    QList<MapFavouriteRef> references = referencesOf(document);
    co_return references;
}

QCoro::Task<QList<MapFavouriteRef>>
MapViewPreferencesStore::loadCachedAllFavourites(MapViewScope scope)
{
    const MapViewDocument document = co_await loadCached(scope);
    QList<MapFavouriteRef> references = referencesOf(document);
    co_return references;
}

QCoro::Task<void> MapViewPreferencesStore::setFavourite(MapViewScope scope, QString assetId,
                                                        std::optional<QString> clientId,
                                                        bool favourite)
{
    const QString key = mapFavouritesKey(clientId);
    // Tested before the first wait, so a bad id fails without reading the file or reaching the
    // sync.
    if (!NativePreferenceRules::isValidText(assetId, 128))
        throw MapViewFormatException(QStringLiteral("Invalid favourites asset."));
    // Passed as a forced change, since the comparison in mutate() covers views alone. It is sent
    // even when the file already agrees with it.
    const NativePreferenceEntry forced
        = entryOf(kFavourite, favouriteEntryKey(key, assetId),
                  favourite ? std::optional(favouriteValue(assetId, clientId)) : std::nullopt);
    const Change change = [key, assetId, favourite](const MapViewDocument &current) {
        MapViewDocument::Favourites lists = current.favourites();
        auto found = std::find_if(lists.begin(), lists.end(),
                                  [&](const auto &list) { return list.first == key; });
        if (found == lists.end())
            found = lists.insert(lists.end(), {key, {}});
        // Removing first keeps an asset from standing twice in its list, and moves one that is
        // marked again to the end: A, B, C with A marked again become B, C, A.
        found->second.removeAll(assetId);
        if (favourite)
            found->second.append(assetId);
        return MapViewDocument(current.remembered(), current.views(), lists);
    };
    const QList<NativePreferenceEntry> forcedChanges {forced};
    co_await mutate(scope, change, forcedChanges);
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::create(MapViewScope scope, QString name,
                                                             MapViewPreferences preferences)
{
    // The id is made once, outside the change. It is a lowercase UUID, so syncViewId keeps it and
    // the local id equals the sync's key.
    const MapSavedView view
        = MapSavedView::make(QUuid::createUuid().toString(QUuid::WithoutBraces), name, preferences);
    const Change change = [view](const MapViewDocument &current) {
        // Counted under the file's turn: with one place left and two views created at once, the
        // first takes the place, and the second reads the full list and throws.
        if (current.views().size() >= MapViewDocument::kMaxViews)
            throw MapViewStorageException(QStringLiteral("You can save up to 100 map views."));
        QList<MapSavedView> views = current.views();
        views.append(view);
        return MapViewDocument(current.remembered(), views, current.favourites());
    };
    MapViewDocument document = co_await mutate(scope, change);
    co_return document;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::rename(MapViewScope scope, QString viewId,
                                                             QString name)
{
    const Change change = [viewId, name](const MapViewDocument &current) {
        QList<MapSavedView> views = current.views();
        for (MapSavedView &view : views) {
            if (view.id != viewId)
                continue;
            // Keeps the id, the place in the list and the preferences as just read, so a rename
            // does not undo another change to the view.
            view = MapSavedView::make(view.id, name, view.preferences);
            return MapViewDocument(current.remembered(), views, current.favourites());
        }
        // Reached when no id matches, for instance after a load removed the view; nothing is then
        // sent or written.
        throw MapViewStorageException(QStringLiteral("This saved map view no longer exists."));
    };
    MapViewDocument document = co_await mutate(scope, change);
    co_return document;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::remove(MapViewScope scope, QString viewId)
{
    // Sends the deletion even when the file no longer holds the view, so removing an unknown id is
    // not an error here, unlike in rename(). If the comparison finds the same deletion, the two
    // become one entry.
    const NativePreferenceEntry forced = entryOf(kView, syncViewId(scope, viewId), std::nullopt);
    const Change change = [viewId](const MapViewDocument &current) {
        QList<MapSavedView> views = current.views();
        views.removeIf([&](const MapSavedView &view) { return view.id == viewId; });
        return MapViewDocument(current.remembered(), views, current.favourites());
    };
    const QList<NativePreferenceEntry> forcedChanges {forced};
    MapViewDocument document = co_await mutate(scope, change, forcedChanges);
    co_return document;
}

QCoro::Task<void> MapViewPreferencesStore::saveRemembered(MapViewScope scope,
                                                          MapViewPreferences preferences)
{
    // Replaces the remembered view alone. Saved views and favourites are passed on as just read,
    // so frequent saves do not undo changes made to them in between.
    const Change change = [preferences](const MapViewDocument &current) {
        return MapViewDocument(preferences, current.views(), current.favourites());
    };
    // The account's sync is checked as for every change, once: it carries
    // nothing of the remembered view, so one that closes while the file is
    // written (the app quitting as a map tab saves its last view) must not
    // cost the view.
    checkedSync(scope);
    co_await mutate(scope, change, {}, false);
}
