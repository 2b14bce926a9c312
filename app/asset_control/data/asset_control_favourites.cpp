/*
 * Holds one scope's starred assets in memory and writes star changes through the preferences
 * store. start() binds the account's sync and loads; later reads come from refresh(), from a sync
 * that reports Synced, or after a toggle that interrupted a load or failed. An await can outlast
 * the object or its turn, so the coroutines hold a QPointer and compare generation counters before
 * they touch members again. Loads and toggles exclude each other: a toggle cancels a running load,
 * and a refresh waits for pending toggles. The free function at the end pages through the assets
 * to turn stars into list rows.
 */
#include "app/asset_control/data/asset_control_favourites.h"

#include "app/asset_control/data/native_asset_control_api.h"
#include "app/map_preferences/native_preferences_sync.h"

#include <QHash>

namespace {

// Shown for errors that carry no message of their own. Such a failure leaves m_refs as it was,
// which is what the text promises.
const QString kFavouritesFailed
    = QStringLiteral("Could not load or save favourites. Your saved stars have been kept.");

} // namespace

AssetControlFavourites::AssetControlFavourites(
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync, Failure onFailure,
    MapViewScope scope, MapViewPreferencesStore *store, AccountCheck verifyAccount, QObject *parent)
    : ChangeNotifier(parent)
    , m_accountSync(accountSync)
    , m_onFailure(std::move(onFailure))
    , m_scope(std::move(scope))
    , m_store(store)
    , m_verifyAccount(std::move(verifyAccount))
{
    // Listens to the holder for the object's whole life, even before start(); the handler ignores
    // changes until then.
    if (m_accountSync)
        m_holderConnection = m_accountSync->addListener(this, [this] { _accountSyncChanged(); });
}

AssetControlFavourites::~AssetControlFavourites() = default;

QCoro::Task<void> AssetControlFavourites::start()
{
    if (m_disposed || m_started)
        co_return;
    m_started = true;
    // A new generation cuts off work begun before an earlier pause().
    ++m_startGeneration;
    _bindSync();
    co_await refresh();
}

// Hands over to a coroutine that holds a QPointer, and touches no member once that has been
// awaited.
QCoro::Task<void> AssetControlFavourites::refresh(bool cached)
{
    co_await _refresh(this, cached);
}

// For loads: a newer load, a toggle or a pause makes this false, and the load must then leave the
// state alone.
bool AssetControlFavourites::_loadCurrent(quint64 start, quint64 load) const
{
    return m_started && !m_disposed && m_startGeneration == start && m_loadGeneration == load;
}

// For toggles: the load generation is left out because toggles of other assets raise it too and
// may run at the same time.
bool AssetControlFavourites::_toggleCurrent(quint64 start) const
{
    return m_started && !m_disposed && m_startGeneration == start;
}

QCoro::Task<void> AssetControlFavourites::_refresh(QPointer<AssetControlFavourites> self,
                                                   bool cached)
{
    if (!self || !self->m_started || self->m_disposed)
        co_return;
    // A read now could miss a star still being written, so it is put off; the last pending toggle
    // starts it, as a cached read.
    if (!self->m_pending.isEmpty()) {
        self->m_refreshAfterPending = true;
        co_return;
    }
    const quint64 start = self->m_startGeneration;
    const quint64 load = ++self->m_loadGeneration;
    self->m_loading = true;
    // Cleared before the read, so a sync that arrives during it sets the flag again and gets a
    // read of its own.
    self->m_syncedReadPending = false;
    self->notifyListeners();
    const auto current = [&self, start, load] { return self && self->_loadCurrent(start, load); };
    std::exception_ptr failure;
    try {
        // Check, store and scope are copied to locals so that an await does not depend on members
        // of an object that may be gone when it resumes.
        const AccountCheck check = self->m_verifyAccount;
        co_await check();
        if (current()) {
            MapViewPreferencesStore *store = self->m_store;
            const MapViewScope scope = self->m_scope;
            QList<MapFavouriteRef> read;
            if (cached)
                read = co_await store->loadCachedAllFavourites(scope);
            else
                read = co_await store->loadAllFavourites(scope);
            if (current()) {
                // The account is checked again after the read, so that refs read across an account
                // switch are not published.
                co_await check();
                if (current()) {
                    self->m_refs = QSet<MapFavouriteRef>(read.begin(), read.end());
                    self->m_loaded = true;
                    self->m_failure.reset();
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The handling stands outside the catch block because C++ allows no co_await inside one.
    if (failure && current()) {
        const AssetControlException error = co_await self->_verifiedFailure(failure);
        if (current())
            self->_reportFailure(error);
    }
    // Whatever made this load stale has already set m_loading for itself, so it must not be
    // cleared here. This also covers a failure that has just paused the object.
    if (!current())
        co_return;
    self->m_loading = false;
    self->notifyListeners();
    self->_drainSyncedRead();
}

QCoro::Task<bool> AssetControlFavourites::toggle(AssetControlAsset asset)
{
    const bool stored = co_await _toggle(this, std::move(asset));
    co_return stored;
}

QCoro::Task<bool> AssetControlFavourites::_toggle(QPointer<AssetControlFavourites> self,
                                                  AssetControlAsset asset)
{
    // Refused until the stars are loaded, since adding and removing can't be told apart without
    // them, and while the same asset is still being written. False means nothing was stored.
    if (!self || !self->m_started || self->m_disposed || !self->m_loaded
        || self->m_pending.contains(asset.id))
        co_return false;
    const quint64 start = self->m_startGeneration;
    // Gathers the refs that make the asset a favourite, by the same test as isFavourite(). With
    // both an account-wide star and one for its client, the two are removed together, or the asset
    // would stay starred. With none, one ref for the asset's client is added.
    QList<MapFavouriteRef> changes;
    for (const MapFavouriteRef &ref : std::as_const(self->m_refs)) {
        if (ref.assetId() == asset.id && (!ref.clientId() || ref.clientId() == asset.clientId))
            changes.append(ref);
    }
    const bool adding = changes.isEmpty();
    if (adding)
        changes.append(MapFavouriteRef(asset.id, asset.clientId));
    // Cancels a running load, whose result could undo this change. If there was one, a read is due
    // once no toggle is pending.
    ++self->m_loadGeneration;
    if (self->m_loading)
        self->m_refreshAfterPending = true;
    self->m_loading = false;
    self->m_pending.insert(asset.id);
    self->notifyListeners();

    const auto current = [&self, start] { return self && self->_toggleCurrent(start); };
    bool stored = false;
    std::exception_ptr failure;
    try {
        const AccountCheck check = self->m_verifyAccount;
        co_await check();
        bool going = current();
        // Writes go one at a time with an account check after each, and stop as soon as the object
        // is paused, disposed or gone.
        for (const MapFavouriteRef &ref : changes) {
            if (!going)
                break;
            MapViewPreferencesStore *store = self->m_store;
            const MapViewScope scope = self->m_scope;
            co_await store->setFavourite(scope, ref.assetId(), ref.clientId(), adding);
            going = current();
            if (going) {
                co_await check();
                going = current();
            }
        }
        // Memory changes only after all the writes went through, so a toggle cut short leaves
        // m_refs untouched.
        if (going) {
            for (const MapFavouriteRef &ref : changes) {
                if (adding)
                    self->m_refs.insert(ref);
                else
                    self->m_refs.remove(ref);
            }
            self->m_failure.reset();
            stored = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && current()) {
        const AssetControlException error = co_await self->_verifiedFailure(failure);
        if (current()) {
            // Some of several writes may have reached the store before the failure, so it is read
            // again.
            self->m_refreshAfterPending = true;
            self->_reportFailure(error);
        }
    }
    if (!self)
        co_return false;
    // Done on failure and after a pause too; an id left behind would block its toggles and hold
    // back refreshes for good.
    self->m_pending.remove(asset.id);
    if (self->m_disposed)
        co_return stored;
    self->notifyListeners();
    if (self->m_started && self->m_pending.isEmpty() && self->m_refreshAfterPending) {
        self->m_refreshAfterPending = false;
        // The returned task is dropped on purpose: QCoro tasks start at once and run on without an
        // owner.
        self->refresh(true);
    } else {
        self->_drainSyncedRead();
    }
    co_return stored;
}

// A ref without a client id stars the asset for whichever client it has; one with a client id must
// match the asset's.
bool AssetControlFavourites::isFavourite(const AssetControlAsset &asset) const
{
    for (const MapFavouriteRef &ref : m_refs) {
        if (ref.assetId() == asset.id && (!ref.clientId() || ref.clientId() == asset.clientId))
            return true;
    }
    return false;
}

// Raising both generations makes running loads and toggles stale. The stars and the pending ids
// stay: isFavourite() still answers, and each toggle removes its own id as it ends. Clearing
// m_boundSync lets the next start() connect again.
void AssetControlFavourites::pause()
{
    if (m_disposed)
        return;
    m_started = false;
    ++m_startGeneration;
    ++m_loadGeneration;
    m_loading = false;
    QObject::disconnect(m_syncConnection);
    m_boundSync = nullptr;
    notifyListeners();
}

void AssetControlFavourites::dispose()
{
    if (m_disposed)
        return;
    // Comes before the flag is set, because pause() does nothing once disposed. Its notification
    // is the last one listeners get.
    pause();
    m_disposed = true;
    QObject::disconnect(m_holderConnection);
    QObject::disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

// Returns whether the binding changed, a change to none included. A sync of another account or a
// closed one counts as none.
bool AssetControlFavourites::_bindSync()
{
    NativePreferencesSync *candidate = m_accountSync ? m_accountSync->value().data() : nullptr;
    if (candidate
        && (candidate->accountNamespace() != m_scope.accountNamespace() || candidate->isClosed()))
        candidate = nullptr;
    if (candidate == m_boundSync)
        return false;
    QObject::disconnect(m_syncConnection);
    m_boundSync = candidate;
    if (candidate)
        m_syncConnection = connect(candidate, &NativePreferencesSync::statusChanged, this,
                                   [this] { _syncChanged(); });
    return true;
}

void AssetControlFavourites::_accountSyncChanged()
{
    if (!m_started || m_disposed)
        return;
    // Only a real change of sync asks for a read; a notification with the same one does not.
    if (_bindSync()) {
        m_syncedReadPending = true;
        _drainSyncedRead();
    }
}

void AssetControlFavourites::_syncChanged()
{
    if (m_boundSync && m_boundSync->status().state == NativePreferencesSyncState::Synced) {
        m_syncedReadPending = true;
        _drainSyncedRead();
    }
}

// Runs the read a sync asked for once no load or toggle is in the way. Several syncs in the
// meantime lead to one read, since they share a flag.
void AssetControlFavourites::_drainSyncedRead()
{
    if (!m_disposed && m_started && m_syncedReadPending && !m_loading && m_pending.isEmpty())
        refresh(true);
}

QCoro::Task<AssetControlException>
AssetControlFavourites::_verifiedFailure(std::exception_ptr error)
{
    // The account check runs again first: if it throws, its error replaces the original, so a
    // changed account is reported as such and not as a storage failure. After the await only
    // locals are used, as the object may be gone.
    std::exception_ptr reported = error;
    try {
        const AccountCheck check = m_verifyAccount;
        co_await check();
    } catch (...) {
        reported = std::current_exception();
    }
    try {
        std::rethrow_exception(reported);
    } catch (const AssetControlException &failure) {
        co_return failure;
    } catch (...) {
        co_return AssetControlException(kFavouritesFailed);
    }
}

void AssetControlFavourites::_reportFailure(const AssetControlException &error)
{
    m_failure = error;
    // The stars belong to an account that no longer applies, so they are dropped and the object is
    // paused. Other failures keep them.
    if (error.accountChanged() || error.sessionExpired()) {
        m_refs.clear();
        m_loaded = false;
        pause();
    }
    // Called last, with the state already settled, so the callback can read it or act on this
    // object.
    if (m_onFailure)
        m_onFailure(error);
}

// Pages through the scope's assets and keeps the starred ones. The client is held by reference and
// must outlive the task; isCurrent is asked after each await, and an empty one counts as not
// current.
QCoro::Task<AssetControlFavouriteQuery> loadAssetControlFavouriteQuery(
    bool categoriesSupported, bool sortingSupported, QSet<MapFavouriteRef> refs,
    std::function<bool()> isCurrent, QString search, NativeAssetControlApi &client,
    AssetControlScope scope, QString sort, AssetControlHierarchyVisibility visibility)
{
    const AssetControlScope asked = AssetControlScope::of(scope.type, scope.id);
    const QString text = assetControlSearchText(search);
    // Without sorting support the order is fixed to reference, and the pages must report that same
    // key.
    const QString sortKey = assetControlSort(sortingSupported ? sort : QStringLiteral("reference"));
    // The client ids of each starred asset; "" stands for the whole account.
    QHash<QString, QSet<QString>> clientsByAsset;
    for (const MapFavouriteRef &ref : refs)
        clientsByAsset[ref.assetId()].insert(ref.clientId().value_or(QString()));
    const auto checkCurrent = [&isCurrent] {
        if (!isCurrent || !isCurrent())
            throw AssetControlException(
                QStringLiteral("The favourite view changed. Refresh to update the list."));
    };
    checkCurrent();
    QList<AssetControlAsset> matches;
    // Without stars no request is made and the query is built from an empty list.
    if (!clientsByAsset.isEmpty()) {
        co_await client.verifyAccount();
        checkCurrent();
        const bool extended = categoriesSupported || sortingSupported;
        QHash<QString, qsizetype> positions;
        QSet<QString> seen;
        QSet<QString> cursors;
        std::optional<QString> cursor;
        while (true) {
            AssetControlPage page;
            if (extended)
                page = co_await client.listFiltered(QStringLiteral("all"), cursor, text, asked,
                                                    sortKey, AssetControlStatus::all, visibility,
                                                    100);
            else
                page = co_await client.list(cursor, asked, AssetControlStatus::all, visibility, 100,
                                            text);
            checkCurrent();
            // The page must echo what was asked, so an answer to another query is not mixed in. An
            // empty page that promises more is refused as well.
            if (page.scope != asked || page.query != text || page.status != AssetControlStatus::all
                || page.category != u"all" || page.sort != sortKey
                || (page.nextCursor && page.items.isEmpty()))
                AssetControlJson::fail("Invalid favourite asset page.");
            std::optional<qint64> expected = page.totalMatching;
            // The lifecycle count ignores the search text, so it can stand in for a missing total
            // only when there is none.
            if (!expected && text.isEmpty())
                expected = page.counts.of(AssetControlStatus::all);
            for (const AssetControlAsset &asset : page.items) {
                if (asset.status == AssetControlStatus::all)
                    AssetControlJson::fail("Invalid favourite asset lifecycle.");
                // Counts each asset before the star filter, and once per id, so that the number
                // can be compared with the page total.
                seen.insert(asset.id);
                const auto clients = clientsByAsset.constFind(asset.id);
                if (clients == clientsByAsset.constEnd()
                    || (!clients->contains(QString())
                        && !clients->contains(asset.clientId.value_or(QString()))))
                    continue;
                const auto position = positions.constFind(asset.id);
                if (position != positions.constEnd()) {
                    // An asset that moved between pages while loading keeps its first place but
                    // takes the newer values.
                    matches[*position] = asset;
                } else {
                    positions.insert(asset.id, matches.size());
                    matches.append(asset);
                }
            }
            // A repeated cursor would make the loop go round for ever.
            if (page.nextCursor && cursors.contains(*page.nextCursor))
                AssetControlJson::fail("Repeated favourite asset page.");
            if (expected && seen.size() > *expected)
                AssetControlJson::fail("Invalid favourite asset page total.");
            const bool allSeen
                = std::all_of(clientsByAsset.keyBegin(), clientsByAsset.keyEnd(),
                              [&seen](const QString &id) { return seen.contains(id); });
            // Stops early: with 250 assets and every starred id on the first page of 100, the
            // other two pages are not fetched. An id counts as seen even if its client did not
            // match.
            if (allSeen)
                break;
            if (!page.nextCursor) {
                // At the last page the distinct ids must add up to the total; fewer means assets
                // moved between pages during the walk, and a star could have been missed.
                if (expected && seen.size() != *expected)
                    AssetControlJson::fail("The favourite asset view changed while loading.");
                break;
            }
            cursors.insert(*page.nextCursor);
            cursor = page.nextCursor;
        }
        co_await client.verifyAccount();
        checkCurrent();
    }
    co_return AssetControlFavouriteQuery::build(matches, QStringLiteral("all"), text, asked,
                                                sortKey, AssetControlStatus::all);
}
