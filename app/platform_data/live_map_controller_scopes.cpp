// The loads of the scopes beside the normal fleet: a focused asset, an asset
// set, another client found by search, and all clients.

#include "app/platform_data/live_map_controller.h"

#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/map_json.h"

#include <algorithm>

namespace {

const QString kSearchClientChanged
    = QStringLiteral("The search client changed. Search for it again.");
const QString kInvalidSelection = QStringLiteral("Invalid asset selection snapshot.");
const QString kInvalidUnavailable = QStringLiteral("Invalid unavailable asset.");
const QString kIncompleteSelection = QStringLiteral("Incomplete asset selection snapshot.");
constexpr qsizetype kFavouritesSelectionBatch = 10000;
constexpr qsizetype kSelectionFetchesAtOnce = 8;

QList<MapFavouriteRef> accountReferences(const QStringList &assetIds)
{
    QList<MapFavouriteRef> references;
    references.reserve(assetIds.size());
    for (const QString &id : assetIds)
        references.append(MapFavouriteRef(id));
    return references;
}

// One single-asset read of an asset set, as it settled.
struct SettledFetch
{
    QString requestedId;
    // Once settled, exactly one of asset and error is set.
    std::optional<LiveMapAsset> asset;
    std::exception_ptr error;
};

// Turns one fetch into a stored outcome, so that a failure does not surface at the co_await and
// cut short the wait for the rest of its batch. The parameters are taken by value because the
// coroutine outlives the call that starts it. Outcomes are appended in order of completion, not of
// request, which is why each carries its requested id.
QCoro::Task<void> settleFetch(QPointer<LiveMapApi> api, QString assetId,
                              std::shared_ptr<std::vector<SettledFetch>> settled)
{
    SettledFetch outcome {assetId, std::nullopt, nullptr};
    try {
        if (!api)
            throw LiveMapStateException(QStringLiteral("Live map API is closed."));
        outcome.asset = co_await fetchAsset(*api, MapFavouriteRef(assetId));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    settled->push_back(std::move(outcome));
}

// Tells an asset that is refused or gone, which the selection can list as unavailable, from a
// failure of the whole load. An expired session is excluded even with status 403, since it says
// nothing about the single asset.
bool isUnavailableInSelection(const std::exception_ptr &error)
{
    const std::optional<LiveMapException> exception = asLiveMapException(error);
    return exception && !exception->sessionExpired()
        && (exception->statusCode() == 403 || exception->statusCode() == 404);
}

QJsonObject clientPatch(const QString &clientId)
{
    return {{QStringLiteral("client_id"), clientId}};
}

} // namespace

// Loads the one focused asset as a fleet of one. m_focusedAsset must be set on entry; it is copied
// because the member may change while the coroutine is suspended. Each resumption checks the
// generation before it writes to the controller.
QCoro::Task<void> LiveMapController::_loadFocusedAsset(quint64 generation, bool forceBootstrap)
{
    QPointer<LiveMapController> self(this);
    auto current = [&] { return self && _current(generation); };
    const MapFavouriteRef reference = *m_focusedAsset;
    beginLoad(true);

    std::exception_ptr failure;
    try {
        const LiveMapBootstrap bootstrap = co_await _bootstrap(forceBootstrap);
        if (!current())
            co_return;
        m_bootstrap = bootstrap;
        const LiveMapAsset asset = co_await fetchAsset(api(), reference);
        if (!current())
            co_return;
        // A reference without a client takes over the client of the fetched asset. This comes
        // after the fetch, which is what reveals the client, and before finishPolledLoad notifies.
        if (!reference.clientId()) {
            api().setMapClientScope(asset.clientId());
            m_chosenClientId = asset.clientId();
        }
        QList<LiveMapAsset> fleet;
        fleet.append(asset.demoteStale(m_settings.clock()));
        replaceAssets(std::move(fleet), true);
        finishPolledLoad(generation, m_settings.pollInterval);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !current())
        co_return;
    // The fleet and the adopted client scope are undone before failLoad notifies, so observers do
    // not see the failure beside the old asset. A client named by the reference itself is left in
    // place.
    emptyFleet();
    if (!reference.clientId()) {
        m_chosenClientId.reset();
        if (m_api)
            m_api->setMapClientScope(std::nullopt);
    }
    failLoad(generation, failure);
}

// Loads a set of assets in one of two ways, depending on the bootstrap's superuser flag, and
// gathers the results in locals. Nothing reaches the fleet until every wanted id is accounted for,
// so a partly read set is not shown. An empty set still reads the bootstrap, but runs neither
// batch loop and starts no poll timer.
QCoro::Task<void> LiveMapController::_loadAssetSelection(quint64 generation, bool forceBootstrap)
{
    QPointer<LiveMapController> self(this);
    auto current = [&] { return self && _current(generation); };
    const QStringList wanted = *m_assetIds;
    beginLoad(m_fleet.isEmpty() && !wanted.isEmpty());

    std::exception_ptr failure;
    try {
        const LiveMapBootstrap bootstrap = co_await _bootstrap(forceBootstrap);
        if (!current())
            co_return;
        m_bootstrap = bootstrap;

        QList<LiveMapAsset> loaded;
        QSet<QString> loadedIds;
        QSet<QString> unavailable;
        std::chrono::milliseconds interval = m_settings.pollInterval;
        if (bootstrap.superuser) {
            // With 25000 wanted ids this makes three requests in sequence, for 10000, 10000 and
            // 5000 ids.
            for (qsizetype start = 0; start < wanted.size(); start += kFavouritesSelectionBatch) {
                const QStringList batch = wanted.mid(start, kFavouritesSelectionBatch);
                const QSet<QString> batchIds(batch.cbegin(), batch.cend());
                const MapFavouritesSnapshot snapshot
                    = co_await fetchFavourites(api(), accountReferences(batch));
                if (!current())
                    co_return;
                const QDateTime now = m_settings.clock();
                for (const MapFavouriteAsset &entry : snapshot.assets()) {
                    const QString &id = entry.asset.id();
                    const std::optional<QString> owner = detail::jsonScalarText(
                        entry.asset.json().value(QLatin1String("client_id")));
                    // An entry must belong to this batch, agree with its own reference and client
                    // id, and not have been loaded already. One bad entry rejects the whole
                    // selection, because the rest of the reply cannot be relied on to match the
                    // request.
                    if (!batchIds.contains(id) || entry.reference.assetId() != id
                        || entry.reference.clientId() || owner != entry.clientId
                        || loadedIds.contains(id))
                        throw LiveMapFormatException(kInvalidSelection);
                    loaded.append(entry.asset.demoteStale(now));
                    loadedIds.insert(id);
                }
                for (const MapFavouriteRef &reference : snapshot.unavailable()) {
                    if (!batchIds.contains(reference.assetId()) || reference.clientId())
                        throw LiveMapFormatException(kInvalidUnavailable);
                    unavailable.insert(reference.assetId());
                }
                // The slowest rate asked for wins: with a poll interval of 30 s and snapshots
                // asking for 20 s and 60 s, the next poll comes after 60 s.
                interval
                    = std::max<std::chrono::milliseconds>(interval, snapshot.refreshInterval());
            }
        } else {
            for (qsizetype start = 0; start < wanted.size(); start += kSelectionFetchesAtOnce) {
                const QStringList batch = wanted.mid(start, kSelectionFetchesAtOnce);
                auto settled = std::make_shared<std::vector<SettledFetch>>();
                std::vector<QCoro::Task<void>> fetches;
                // QCoro tasks start when they are created, so the fetches of a batch run side by
                // side and the loop below only waits for them. For 20 ids the batches hold 8, 8
                // and 4.
                for (const QString &id : batch)
                    fetches.push_back(settleFetch(m_api, id, settled));
                for (QCoro::Task<void> &fetch : fetches)
                    co_await fetch;
                if (!current())
                    co_return;
                const QDateTime now = m_settings.clock();
                for (const SettledFetch &outcome : *settled) {
                    if (outcome.error && isUnavailableInSelection(outcome.error)) {
                        unavailable.insert(outcome.requestedId);
                        continue;
                    }
                    // An error other than a refused or missing asset fails the whole selection,
                    // even if other fetches of the batch succeeded.
                    if (outcome.error)
                        std::rethrow_exception(outcome.error);
                    if (outcome.asset->id() != outcome.requestedId)
                        throw LiveMapFormatException(kInvalidSelection);
                    loaded.append(outcome.asset->demoteStale(now));
                    loadedIds.insert(outcome.requestedId);
                }
            }
        }
        // Loaded and unavailable ids must together be exactly the wanted ones, with no id in both.
        // For wanted a, b and c, loaded a and b with c unavailable passes; without c in either set
        // the load fails.
        const QSet<QString> wantedIds(wanted.cbegin(), wanted.cend());
        if (loadedIds.intersects(unavailable) || (loadedIds + unavailable) != wantedIds)
            throw LiveMapFormatException(kIncompleteSelection);

        replaceAssets(std::move(loaded), true);
        // Set before finishPolledLoad, whose notification lets observers read the new fleet and
        // the unavailable ids together.
        m_unavailableAssetIds = unavailable;
        finishPolledLoad(generation,
                         wanted.isEmpty() ? std::nullopt : std::make_optional(interval));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !current())
        co_return;
    emptyFleet();
    m_unavailableAssetIds.clear();
    failLoad(generation, failure);
}

// Reads the bootstrap and the fleet, at the same time when a bootstrap is already held and a fresh
// one is forced, otherwise one after the other. Only the sequential path stores m_bootstrap here;
// readPolledScope stores it for both. If the load is superseded between the two reads, an empty
// fleet is returned, so the caller must check the generation before using it.
QCoro::Task<std::pair<LiveMapBootstrap, QList<LiveMapAsset>>>
LiveMapController::bootstrapAndFleet(quint64 generation, bool forceBootstrap, bool notifyBetween)
{
    QPointer<LiveMapController> self(this);
    if (forceBootstrap && m_bootstrap) {
        QCoro::Task<LiveMapBootstrap> bootstrapRead = _bootstrap(true);
        QCoro::Task<QList<LiveMapAsset>> fleetRead = fetchAssets(api());
        std::exception_ptr failure;
        std::optional<LiveMapBootstrap> bootstrap;
        std::optional<QList<LiveMapAsset>> fleet;
        try {
            bootstrap = co_await bootstrapRead;
        } catch (...) {
            failure = std::current_exception();
        }
        // The fleet read is awaited even when the bootstrap failed, so that it does not run on
        // unobserved. If both fail, the bootstrap's error is the one reported.
        try {
            fleet = co_await fleetRead;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
        co_return std::make_pair(std::move(*bootstrap), std::move(*fleet));
    }
    LiveMapBootstrap bootstrap = co_await _bootstrap(forceBootstrap);
    if (!self || !_current(generation))
        co_return std::make_pair(std::move(bootstrap), QList<LiveMapAsset>());
    m_bootstrap = bootstrap;
    if (notifyBetween)
        notify();
    QList<LiveMapAsset> fleet = co_await fetchAssets(api());
    co_return std::make_pair(std::move(bootstrap), std::move(fleet));
}

// The shared read of the search-client and all-clients loads. It waits for the connection latch
// before sending requests, and returns no fleet when the load was superseded, so callers test the
// generation before they dereference the result.
QCoro::Task<std::optional<QList<LiveMapAsset>>>
LiveMapController::readPolledScope(quint64 generation, bool forceBootstrap, bool notifyBetween)
{
    QPointer<LiveMapController> self(this);
    std::optional<QList<LiveMapAsset>> fleet;
    co_await Latch<>::wait(m_connectionClosed);
    if (!self || !_current(generation))
        co_return fleet;
    std::pair<LiveMapBootstrap, QList<LiveMapAsset>> read
        = co_await bootstrapAndFleet(generation, forceBootstrap, notifyBetween);
    if (!self || !_current(generation))
        co_return fleet;
    m_bootstrap = read.first;
    fleet = std::move(read.second);
    co_return fleet;
}

// In these scopes a plain 401 counts as an expired session. The error is rebuilt with that flag
// before failLoad records it; the new exception keeps the message and status, and its other
// details take their defaults.
void LiveMapController::failPolledScope(quint64 generation, std::exception_ptr error)
{
    emptyFleet();
    const std::optional<LiveMapException> exception = asLiveMapException(error);
    if (exception && exception->statusCode() == 401) {
        error = std::make_exception_ptr(
            LiveMapException(exception->message(), {.statusCode = 401, .sessionExpired = true}));
    }
    failLoad(generation, error);
}

// keepLive can only preserve the live state, not switch it on: a controller that was not live
// stays so.
void LiveMapController::beginLoad(bool loading, bool keepLive)
{
    m_loading = loading;
    m_live = keepLive && m_live;
    m_sessionExpired = false;
    m_errorMessage.reset();
    notify();
}

// The state is complete before observers are notified. Without nextPoll no timer starts, so the
// scope is not polled again from here.
void LiveMapController::finishPolledLoad(quint64 generation,
                                         std::optional<std::chrono::milliseconds> nextPoll)
{
    m_loading = false;
    m_live = true;
    m_backoff.reset();
    notify();
    if (nextPoll)
        startReloadTimer(*nextPoll, generation);
}

// The error is recorded before the notification, so observers find it together with the cleared
// flags; the reconnect is scheduled last.
void LiveMapController::failLoad(quint64 generation, std::exception_ptr error)
{
    m_loading = false;
    m_live = false;
    _recordError(error);
    notify();
    _scheduleReconnect(generation);
}

QCoro::Task<void> LiveMapController::_loadSearchClient(quint64 generation, bool forceBootstrap)
{
    QPointer<LiveMapController> self(this);
    auto current = [&] { return self && _current(generation); };
    beginLoad(m_fleet.isEmpty());

    std::exception_ptr failure;
    try {
        const std::optional<QList<LiveMapAsset>> read
            = co_await readPolledScope(generation, forceBootstrap, false);
        if (!current())
            co_return;
        const QList<LiveMapAsset> &fetched = *read;
        const QString searchClient = *m_searchClientId;
        // An asset without a client id is accepted and stamped with the searched client below.
        // With client 7 searched, assets of client 7 or of none pass, while a single asset of
        // client 9 fails the whole load.
        for (const LiveMapAsset &asset : fetched) {
            if (asset.clientId() && asset.clientId() != searchClient)
                throw LiveMapException(kSearchClientChanged);
        }
        const QDateTime now = m_settings.clock();
        QList<LiveMapAsset> fleet;
        fleet.reserve(fetched.size());
        for (const LiveMapAsset &asset : fetched)
            fleet.append(asset.merge(clientPatch(searchClient)).demoteStale(now));
        replaceAssets(std::move(fleet), true);
        // finishPolledLoad is not used here because it would set m_live; this scope polls but
        // stays not live, as beginLoad left it.
        m_loading = false;
        m_backoff.reset();
        notify();
        startReloadTimer(m_settings.pollInterval, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && current())
        failPolledScope(generation, failure);
}

// Passes true for notifyBetween, so in the sequential read observers are told of the bootstrap
// before the fleet arrives.
QCoro::Task<void> LiveMapController::_loadAllClients(quint64 generation, bool forceBootstrap)
{
    QPointer<LiveMapController> self(this);
    auto current = [&] { return self && _current(generation); };
    // A routine poll of a shown fleet stays live while it reads.
    beginLoad(m_fleet.isEmpty(), !m_fleet.isEmpty() && !forceBootstrap);

    std::exception_ptr failure;
    try {
        std::optional<QList<LiveMapAsset>> read
            = co_await readPolledScope(generation, forceBootstrap, true);
        if (!current())
            co_return;
        replaceAssets(std::move(*read), true, m_settings.clock());
        m_errorMessage.reset();
        finishPolledLoad(generation, m_settings.pollInterval);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && current())
        failPolledScope(generation, failure);
}
