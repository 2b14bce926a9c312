/*
 * Keeps a fleet of assets current: a load fetches a full list, then a live stream is merged into
 * it and listeners are told. Starting, pausing, refreshing, changing scope and losing the stream
 * all raise m_loadGeneration; coroutines and stream handlers carry the number they began with and
 * stop once _current() rejects it. A scope change resets the state, closes the socket, waits for
 * the closed latch and enters _load(), which picks the loader. A lost stream leads through
 * _connectionLost() to a delayed reload. Edits made in place must be followed by placeChanged()
 * and fleetChanged().
 */
#include "app/platform_data/live_map_controller.h"

#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/live_map_log.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QTimer>

#include <algorithm>

namespace {

// Released once every fleet socket closed before it has finished closing,
// so that a new stream never overlaps an old one.
using ClosedLatch = std::shared_ptr<Latch<>>;

// How many records ahead a load asks for: a record's first read waits on
// memory far more than on its work.
constexpr qsizetype kLoadPrefetchAhead = 8;

// Any reading of any of the asset's tags, not only the newest over them all:
// a receiver lists every asset it heard.
bool heardByReceiver(const LiveMapAsset &asset, const QString &receiverId)
{
    for (const TaggedTool &tag : asset.bluetoothBeacons()) {
        for (const ToolReader &reader : tag.readers()) {
            if (reader.assetId() == receiverId)
                return true;
        }
    }
    return false;
}

const QString kSingleAssetNoClients
    = QStringLiteral("This map is showing a single asset. Open Live Map to change clients.");
const QString kAssetSetNoClients = QStringLiteral("Clear the asset selection to change clients.");
const QString kChooseAvailableClient
    = QStringLiteral("Choose an available client before loading the map.");
const QString kClientGone
    = QStringLiteral("The selected client is no longer available. Choose another client.");
const QString kClientNotConfirmed
    = QStringLiteral("The platform did not confirm the selected client. Choose a client again.");
const QString kConnectionLost = QStringLiteral("Live connection lost. Reconnecting…");
const QString kUnexpectedUpdate
    = QStringLiteral("An unexpected live update arrived. Reconnecting…");
const QString kCouldNotConnect = QStringLiteral("Could not connect to Live Map. Try again.");
const QString kSearchElsewhere = QStringLiteral("Open Live Map to search another client.");
const QString kInvalidSearchClient = QStringLiteral("Choose a valid search client.");
const QString kSingleAssetNoAll
    = QStringLiteral("This map is showing a single asset. Open Live Map to view all assets.");
const QString kAssetSetNoAll = QStringLiteral("Clear the asset selection to view all assets.");

// Closes `socket` (when there is one) and finishes `next` once both that and
// `previous` are done; failures of the close are of no interest.
QCoro::Task<void> chainClose(ClosedLatch previous, std::unique_ptr<LiveMapSocket> socket,
                             ClosedLatch next)
{
    // QCoro tasks start eagerly, so the close begins as soon as it is created and does not wait
    // for `previous`; just the release of `next` waits for both. The coroutine frame owns
    // `socket`, which keeps it alive until its close has ended.
    std::optional<QCoro::Task<void>> closing;
    if (socket)
        closing.emplace(socket->close());
    co_await Latch<>::wait(previous);
    if (closing) {
        // A failed close must not skip complete(), or later loads would wait on the latch forever.
        try {
            co_await *closing;
        } catch (...) { }
    }
    next->complete();
}

const QLatin1StringView kBeaconsKey("bluetooth_beacons");

// Deleted later, since the timer may be the one whose timeout is running.
void discardTimer(QPointer<QTimer> &timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

} // namespace

// The closed latch starts out released because there is no socket yet, so the first load does not
// wait.
LiveMapController::LiveMapController(LiveMapApi *api, std::optional<QStringList> assetIds,
                                     std::optional<MapFavouriteRef> focusedAsset, Settings settings,
                                     QObject *parent)
    : ChangeNotifier(parent)
    , m_api(api)
    , m_settings(std::move(settings))
    , m_focusedAsset(std::move(focusedAsset))
    , m_backoff(m_settings.reconnectDelay, m_settings.stableStream)
    , m_connectionClosed(Latch<>::released())
{
    // An empty list is still a selection: the scope tests ask whether m_assetIds is set, not
    // whether it holds ids.
    if (assetIds) {
        assetIds->removeDuplicates();
        m_assetIds = std::move(assetIds);
    }
    if (m_focusedAsset && m_api)
        m_api->setMapClientScope(m_focusedAsset->clientId());
}

LiveMapController::~LiveMapController()
{
    dispose();
}

// --- What screens read ---

std::optional<LiveMapAsset> LiveMapController::assetById(const QString &id) const
{
    const qsizetype place = m_fleetIndex.find(id.toUtf8());
    if (place < 0)
        return std::nullopt;
    return m_fleet.at(place);
}

QList<LiveMapAsset> LiveMapController::heardBy(const QString &receiverId) const
{
    // The scan of the fleet is kept as indices for one receiver at a time. They stay usable
    // because replaceAssets(), which can move records, raises m_beaconRevision, and so does
    // merge() for an update that carries beacons. Asking for two receivers in turn scans again
    // each time.
    if (!m_heard || m_heard->beaconRevision != m_beaconRevision
        || m_heard->receiverId != receiverId) {
        HeardAssets heard {m_beaconRevision, receiverId, {}};
        for (qsizetype index = 0; index < m_fleet.size(); ++index) {
            const LiveMapAsset &asset = m_fleet.at(index);
            // The receiver is left out of its own list, even when it heard a tag of its own.
            if (asset.id() == receiverId)
                continue;
            if (heardByReceiver(asset, receiverId))
                heard.indices.push_back(index);
        }
        m_heard = std::move(heard);
    }
    QList<LiveMapAsset> assets;
    assets.reserve(qsizetype(m_heard->indices.size()));
    for (qsizetype index : m_heard->indices)
        assets.append(m_fleet.at(index));
    return assets;
}

std::optional<QString> LiveMapController::selectedClientId() const
{
    // The narrowest scope wins. A focused asset that names no client falls through to the client
    // found by search, and then to the chosen one.
    if (m_focusedAsset && m_focusedAsset->clientId())
        return m_focusedAsset->clientId();
    if (m_searchClientId)
        return m_searchClientId;
    return m_chosenClientId;
}

std::optional<LiveMapClient> LiveMapController::selectedClient() const
{
    const std::optional<QString> id = selectedClientId();
    if (!m_bootstrap || !id)
        return std::nullopt;
    // A client found by search need not be among the page's choices; selectedClientId() then has a
    // value while this returns nullopt.
    for (const LiveMapClient &client : m_bootstrap->clients) {
        if (client.id == *id)
            return client;
    }
    return std::nullopt;
}

bool LiveMapController::needsClientSelection() const
{
    // Before the first bootstrap it is unknown whether there is a choice to make, so the answer is
    // no until one arrives.
    if (m_assetIds || m_focusedAsset || m_searchClientId || m_allClients || !m_bootstrap)
        return false;
    const bool offersChoice = m_bootstrap->superuser || m_bootstrap->clients.size() > 1;
    return offersChoice && !m_chosenClientId;
}

// --- Life cycle ---

QCoro::Task<void> LiveMapController::start()
{
    if (m_disposed || m_running)
        co_return;
    // Must be set before the load, since _current() rejects everything while the controller is not
    // running.
    m_running = true;
    _startStaleSweep();
    co_await _load(++m_loadGeneration);
}

QCoro::Task<void> LiveMapController::resume()
{
    if (m_disposed || m_running)
        co_return;
    co_await start();
}

void LiveMapController::pause()
{
    if (m_disposed || !m_running)
        return;
    // The fleet and the chosen client are kept, so the last known assets can still be read while
    // paused and the next start() loads for the same client. Raising the generation makes a load
    // in flight give up at its next check.
    m_running = false;
    ++m_loadGeneration;
    _stopConnection();
    stopStaleSweep();
    m_loading = false;
    m_live = false;
    m_switchingClient = false;
    notify();
}

QCoro::Task<void> LiveMapController::refresh()
{
    if (m_disposed)
        co_return;
    // A refresh also wakes a paused controller. The generation is raised before the connection
    // stops, so work of the old load is already outdated when its socket goes.
    m_running = true;
    m_backoff.reset();
    const quint64 generation = ++m_loadGeneration;
    _stopConnection();
    _startStaleSweep();
    co_await _load(generation, true);
}

void LiveMapController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that notify() stays silent during the teardown below. It also makes a second
    // call, such as the destructor's after an explicit dispose(), return at once.
    m_disposed = true;
    m_running = false;
    m_allClients = false;
    // The all-clients mode is held by the api, so it has to be taken back here or it would outlast
    // this controller.
    if (m_api)
        m_api->setAllClientsMode(false);
    ++m_loadGeneration;
    _stopConnection();
    stopStaleSweep();
}

bool LiveMapController::_current(quint64 generation) const
{
    // Reads members, so a coroutine that has awaited must check its QPointer to the controller
    // before it calls this.
    return !m_disposed && m_running && generation == m_loadGeneration;
}

void LiveMapController::refuse(const QString &message)
{
    m_errorMessage = message;
    notify();
}

void LiveMapController::notify()
{
    if (!m_disposed)
        notifyListeners();
}

LiveMapApi &LiveMapController::api() const
{
    // Loaders call api() anew for each request and inside their try blocks, so an api that went
    // away during an await ends as an ordinary load failure.
    if (!m_api)
        throw LiveMapStateException(QStringLiteral("Live map API is closed."));
    return *m_api;
}

QCoro::Task<LiveMapBootstrap> LiveMapController::_bootstrap(bool force)
{
    // The flag serves one request. It is cleared before the request is made, so a failed attempt
    // does not force the next one as well.
    const bool forced = force || m_forceNextBootstrap;
    m_forceNextBootstrap = false;
    return api().bootstrap(forced);
}

void LiveMapController::setClientScope(const ClientScope &scope)
{
    m_allClients = scope.allClients;
    m_chosenClientId = scope.chosenClientId;
    m_searchClientId = scope.searchClientId;
    if (m_api) {
        // Only another client found by search scopes the api's requests; the
        // chosen client lives in the platform session instead.
        m_api->setMapClientScope(scope.searchClientId);
        m_api->setAllClientsMode(scope.allClients);
    }
}

quint64 LiveMapController::enterScope(const ClientScope &scope, bool loading)
{
    // Raised before any state changes: from here on, messages and replies of the old scope are
    // dropped. The socket itself stays open, so callers must stop the connection afterwards.
    const quint64 generation = ++m_loadGeneration;
    setClientScope(scope);
    resetForNewScope(loading);
    return generation;
}

// --- Client choice ---

QCoro::Task<void> LiveMapController::selectClient(QString clientId)
{
    if (m_disposed)
        co_return;
    if (m_focusedAsset || m_assetIds) {
        refuse(m_focusedAsset ? kSingleAssetNoClients : kAssetSetNoClients);
        co_return;
    }
    const bool offered = m_bootstrap && m_bootstrap->superuser
        && std::any_of(m_bootstrap->clients.cbegin(), m_bootstrap->clients.cend(),
                       [&](const LiveMapClient &client) { return client.id == clientId; });
    if (!offered) {
        refuse(kChooseAvailableClient);
        co_return;
    }
    // Works while paused too: the client is remembered, runSelectClient() closes the connection
    // and stops because _current() is false, and the load of the next start() asks the platform
    // for that client.
    const quint64 generation = enterScope({.chosenClientId = clientId}, m_running);
    m_switchingClient = m_running;
    notify();
    co_await runSelectClient(generation, std::move(clientId));
}

QCoro::Task<void> LiveMapController::runSelectClient(quint64 generation, QString clientId)
{
    // The controller can be destroyed during an await while this coroutine lives on, so `self` is
    // tested after each one before a member is touched.
    QPointer<LiveMapController> self(this);
    const ClosedLatch closed = _stopConnection();
    co_await Latch<>::wait(closed);
    if (!self || !_current(generation))
        co_return;
    std::optional<LiveMapBootstrap> confirmed;
    std::exception_ptr failure;
    try {
        confirmed = co_await api().selectClient(clientId);
        if (self && _current(generation))
            _validateClientScope(*confirmed, clientId);
    } catch (...) {
        // Kept until after the try, so that one check covers both outcomes: the failure of a
        // choice that has since been replaced is dropped without a message.
        failure = std::current_exception();
    }
    if (!self || !_current(generation))
        co_return;
    if (failure) {
        _clientChoiceFailed(failure);
        co_return;
    }
    m_bootstrap = confirmed;
    m_switchingClient = false;
    // Handing over the confirmed page spares the loader another bootstrap request.
    co_await _load(generation, false, confirmed);
}

QCoro::Task<void> LiveMapController::clearClientSelection()
{
    if (m_disposed || m_focusedAsset || m_assetIds)
        co_return;
    const bool offersChoice
        = m_bootstrap && (m_bootstrap->superuser || m_bootstrap->clients.size() > 1);
    // With a single client there is nothing to choose, so at most a search scope is left to clear.
    if (!offersChoice) {
        co_await clearSearchClient();
        co_return;
    }
    // No load follows. The chosen client is gone, so needsClientSelection() turns true and the map
    // waits for a choice.
    enterScope({}, false);
    notify();
    co_await Latch<>::wait(_stopConnection());
}

void LiveMapController::_validateClientScope(const LiveMapBootstrap &bootstrap,
                                             const QString &clientId)
{
    const bool listed
        = std::any_of(bootstrap.clients.cbegin(), bootstrap.clients.cend(),
                      [&](const LiveMapClient &client) { return client.id == clientId; });
    // An answer counts as confirmed only when all three agree. A page that names no selected
    // client fails too, since an empty optional differs from every id.
    if (!bootstrap.superuser || bootstrap.selectedClientId != clientId || !listed)
        throw LiveMapException(kClientNotConfirmed);
}

void LiveMapController::_clientChoiceFailed(std::exception_ptr error)
{
    // Forgetting the client makes needsClientSelection() ask again. No reconnect is planned on
    // this path, so a refused client is not tried over and over.
    m_chosenClientId.reset();
    m_switchingClient = false;
    emptyFleet();
    m_loading = false;
    m_live = false;
    _recordError(error);
    notify();
}

// --- Loads ---

QCoro::Task<void> LiveMapController::_load(quint64 generation, bool forceBootstrap,
                                           std::optional<LiveMapBootstrap> preparedBootstrap)
{
    if (!_current(generation))
        co_return;
    // The first scope that is set decides: with both an asset list and a focused asset, the list
    // is loaded. A prepared bootstrap is passed on to the normal fleet alone.
    if (m_assetIds)
        co_await _loadAssetSelection(generation, forceBootstrap);
    else if (m_focusedAsset)
        co_await _loadFocusedAsset(generation, forceBootstrap);
    else if (m_searchClientId)
        co_await _loadSearchClient(generation, forceBootstrap);
    else if (m_allClients)
        co_await _loadAllClients(generation, forceBootstrap);
    else
        co_await loadNormalFleet(generation, forceBootstrap, std::move(preparedBootstrap));
}

QCoro::Task<void> LiveMapController::loadNormalFleet(quint64 generation, bool forceBootstrap,
                                                     std::optional<LiveMapBootstrap> prepared)
{
    QPointer<LiveMapController> self(this);
    auto current = [&] { return self && _current(generation); };
    beginLoad(true);

    std::exception_ptr failure;
    try {
        // An old socket may still be closing after a refresh or a reconnect; nothing is requested
        // until it has gone.
        co_await Latch<>::wait(m_connectionClosed);
        if (!current())
            co_return;
        LiveMapBootstrap bootstrap;
        // A chosen client forces a new page, so that the comparison with selectedClientId below
        // does not rest on an earlier answer.
        if (prepared)
            bootstrap = *prepared;
        else
            bootstrap = co_await _bootstrap(forceBootstrap || m_chosenClientId.has_value());
        if (!current())
            co_return;
        m_bootstrap = bootstrap;

        if (bootstrap.superuser || bootstrap.clients.size() > 1) {
            const std::optional<QString> wanted
                = bootstrap.superuser ? m_chosenClientId : std::nullopt;
            // Not an error: the load ends before any asset is fetched. An account that is not a
            // superuser's but has several clients also ends here, whatever was chosen before.
            if (!wanted) {
                m_chosenClientId.reset();
                m_loading = false;
                m_switchingClient = false;
                notify();
                co_return;
            }
            const bool offered
                = std::any_of(bootstrap.clients.cbegin(), bootstrap.clients.cend(),
                              [&](const LiveMapClient &client) { return client.id == *wanted; });
            if (!offered) {
                _clientChoiceFailed(std::make_exception_ptr(LiveMapException(kClientGone)));
                co_return;
            }
            // The choice is posted only when the session is elsewhere. If "12" is wanted and the
            // page names "12", the fetch follows directly; if it names "7" or none,
            // selectClient("12") comes first.
            if (bootstrap.selectedClientId != wanted) {
                // Also tells the failure handling at the end that the choice failed rather than
                // the load, so the client is dropped instead of a reconnect being planned.
                m_switchingClient = true;
                notify();
                const LiveMapBootstrap confirmed = co_await api().selectClient(*wanted);
                if (!current())
                    co_return;
                _validateClientScope(confirmed, *wanted);
                m_bootstrap = confirmed;
                m_switchingClient = false;
            }
        } else {
            m_chosenClientId.reset();
            m_switchingClient = false;
        }
        notify();

        QList<LiveMapAsset> fetched = co_await fetchAssets(api());
        if (!current())
            co_return;
        // The assets are shown before the stream is connected, so a socket that fails still leaves
        // a filled map. Records already stale are demoted on the way in.
        replaceAssets(std::move(fetched), true, m_settings.clock());
        m_loading = false;
        notify();

        std::unique_ptr<LiveMapSocket> socket = co_await api().connectFleet();
        // A socket that arrives too late must still be closed. While the controller exists, the
        // close joins its latch chain, so the next load waits for it; otherwise no member may be
        // touched and the socket is closed on its own.
        if (!current()) {
            if (self)
                closeLater(std::move(socket));
            else
                chainClose(Latch<>::released(), std::move(socket), Latch<>::released());
            co_return;
        }
        openFleetStream(std::move(socket), generation);
        m_backoff.opened();
        m_live = true;
        m_errorMessage.reset();
        notify();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure of an outdated load is dropped: the newer load owns the error message and the
    // flags by now.
    if (!failure || !current())
        co_return;
    if (m_switchingClient) {
        _clientChoiceFailed(failure);
        co_return;
    }
    m_loading = false;
    _recordError(failure);
    notify();
    _scheduleReconnect(generation);
}

// --- Scope operations ---

QCoro::Task<void> LiveMapController::showSearchClient(QString clientId)
{
    if (m_disposed)
        co_return;
    // Search scopes are for accounts that are not superusers, and need a loaded bootstrap to know
    // that.
    if (m_focusedAsset || m_assetIds || !m_bootstrap || m_bootstrap->superuser) {
        refuse(kSearchElsewhere);
        co_return;
    }
    if (!detail::isNativeAssetIdentity(clientId)) {
        refuse(kInvalidSearchClient);
        co_return;
    }
    // The chosen client is carried along, so that clearSearchClient() can go back to it.
    const quint64 generation
        = enterScope({.chosenClientId = m_chosenClientId, .searchClientId = clientId}, m_running);
    notify();
    co_await loadOnceClosed(generation, true);
}

QCoro::Task<void> LiveMapController::clearSearchClient()
{
    if (m_disposed || !m_searchClientId)
        co_return;
    const quint64 generation = enterScope({.chosenClientId = m_chosenClientId}, m_running);
    notify();
    co_await loadOnceClosed(generation, true);
}

QCoro::Task<void> LiveMapController::showAllClients()
{
    if (m_disposed)
        co_return;
    if (m_focusedAsset || m_assetIds) {
        refuse(m_focusedAsset ? kSingleAssetNoAll : kAssetSetNoAll);
        co_return;
    }
    const quint64 generation = enterScope({.allClients = true}, m_running);
    notify();
    co_await loadOnceClosed(generation, false);
}

QCoro::Task<void> LiveMapController::clearFocusedAsset()
{
    if (m_disposed || !m_focusedAsset)
        co_return;
    co_await _clearIndependentScope();
}

QCoro::Task<void> LiveMapController::clearAssetSelection()
{
    if (m_disposed || !m_assetIds)
        co_return;
    co_await _clearIndependentScope();
}

QCoro::Task<void> LiveMapController::_clearIndependentScope()
{
    m_focusedAsset.reset();
    m_assetIds.reset();
    m_unavailableAssetIds.clear();
    const quint64 generation = enterScope({}, m_running);
    // A flag outlives this call where an argument would not: if the controller is paused, the load
    // below does not run, and the next start() still gets a new page.
    m_forceNextBootstrap = true;
    const ClosedLatch closed = _stopConnection();
    notify();
    QPointer<LiveMapController> self(this);
    co_await Latch<>::wait(closed);
    if (self && _current(generation))
        co_await _load(generation);
}

void LiveMapController::resetForNewScope(bool loading)
{
    emptyFleet();
    m_backoff.reset();
    m_loading = loading;
    m_live = false;
    // Must be cleared, as _scheduleReconnect() plans nothing while it is set.
    m_sessionExpired = false;
    m_switchingClient = false;
    m_errorMessage.reset();
}

QCoro::Task<void> LiveMapController::loadOnceClosed(quint64 generation, bool forceBootstrap)
{
    QPointer<LiveMapController> self(this);
    // _stopConnection() leaves the generation alone, so the number handed in is still current
    // after the wait unless something else has happened meanwhile.
    co_await Latch<>::wait(_stopConnection());
    if (self && _current(generation))
        co_await _load(generation, forceBootstrap);
}

// --- The stream ---

void LiveMapController::openFleetStream(std::unique_ptr<LiveMapSocket> socket, quint64 generation)
{
    // The handlers carry the generation, so what a replaced stream still delivers is ignored. An
    // end without an error is passed on as a null exception, which _connectionLost() turns into
    // its own message.
    m_socket = std::move(socket);
    m_socket->messages().listen(
        this, [this, generation](const LiveMapMessage &message) { merge(message, generation); },
        [this, generation](std::exception_ptr error) { _connectionLost(generation, error); },
        [this, generation] { _connectionLost(generation, nullptr); });
}

void LiveMapController::merge(const LiveMapMessage &message, quint64 generation)
{
    if (!_current(generation))
        return;
    const QDateTime now = m_settings.clock();
    bool changed = false;
    std::vector<qsizetype> &places = m_streamPlaces;
    places.clear();
    try {
        // What the entries read, the index and then their records, is
        // fetched for all of them before the first is merged: each lies
        // elsewhere in memory, and waiting for each in turn would cost the
        // stream more than the merges themselves.
        detail::readLiveUpdates(message, [this](std::string_view id, const LiveMapLiveUpdate &) {
            m_fleetIndex.prefetch(QByteArrayView(id.data(), id.size()));
        });
        // Exactly one place is stored per entry, -1 for an unknown id, so that the third reading
        // can pair entries and places by position.
        detail::readLiveUpdates(message, [&](std::string_view id, const LiveMapLiveUpdate &) {
            const qsizetype place = m_fleetIndex.find(QByteArrayView(id.data(), id.size()));
            places.push_back(place);
            if (place >= 0)
                m_fleet.at(place).prefetch();
        });
        std::size_t entry = 0;
        detail::readLiveUpdates(message, [&](std::string_view, const LiveMapLiveUpdate &update) {
            const qsizetype place = places[entry++];
            // The stream updates assets already loaded and never adds one; a new asset appears
            // with the next full load.
            if (place < 0)
                return;
            // Copies the list first while someone holds a copy of it.
            LiveMapAsset &asset = m_fleet[place];
            // Outdates the indices heardBy() keeps, since the receivers that heard this asset may
            // have changed.
            if (update.contains(kBeaconsKey))
                ++m_beaconRevision;
            asset.mergeLiveUpdateInPlace(update);
            // Runs after the merge because the merged record may itself be too old for the status
            // it now has.
            asset.demoteStaleInPlace(now);
            placeChanged(place);
            changed = true;
        });
    } catch (const LiveMapFormatException &) {
        // Entries merged before the exception stay in the fleet, so the revision has to move even
        // though the stream is given up.
        if (changed)
            fleetChanged(true);
        _connectionLost(generation, std::current_exception());
        return;
    }
    // Counts for messages that touch no known asset as well, since they too show that the stream
    // is alive.
    m_backoff.messageArrived();
    if (!changed)
        return;
    fleetChanged(true);
    _scheduleLiveNotify();
}

void LiveMapController::_connectionLost(quint64 generation, std::exception_ptr error)
{
    // A pending reload timer means the loss has been dealt with already.
    if (!_current(generation) || m_reloadTimer)
        return;
    // Outdates the lost stream's handlers, so an error followed by an end is handled once. The
    // reconnect below must therefore use the raised number, not the one passed in.
    ++m_loadGeneration;
    _stopConnection();
    m_backoff.lost();
    m_live = false;
    m_loading = false;
    if (error)
        _recordError(error);
    else
        m_errorMessage = kConnectionLost;
    notify();
    _scheduleReconnect(m_loadGeneration);
}

void LiveMapController::_scheduleReconnect(quint64 generation)
{
    // Once the session has expired, a retry with it would be turned away again, so none is
    // planned.
    if (!_current(generation) || m_sessionExpired || m_reloadTimer)
        return;
    startReloadTimer(m_backoff.next(), generation);
}

void LiveMapController::startReloadTimer(std::chrono::milliseconds delay, quint64 generation)
{
    cancelReloadTimer();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, generation] {
        timer->deleteLater();
        // Clearing the pointer before the load matters: while it is set, _connectionLost() and
        // _scheduleReconnect() return without doing anything. The task is not awaited; QCoro lets
        // it run on by itself.
        if (m_reloadTimer == timer)
            m_reloadTimer = nullptr;
        if (_current(generation))
            _load(generation);
    });
    m_reloadTimer = timer;
    timer->start(delay);
}

void LiveMapController::cancelReloadTimer()
{
    discardTimer(m_reloadTimer);
}

LiveMapController::ClosedLatch LiveMapController::_stopConnection()
{
    _cancelLiveNotify();
    cancelReloadTimer();
    // The listeners are cut off before the socket moves away, so its own closing is not taken for
    // a lost connection.
    if (m_socket)
        m_socket->messages().cancel();
    auto next = Latch<>::create();
    // Each latch waits for the one before, so the newest is released only when all earlier sockets
    // have closed. If this is called twice in a row, the second call has no socket, and its latch
    // simply follows the first.
    chainClose(m_connectionClosed, std::move(m_socket), next);
    m_connectionClosed = next;
    return next;
}

void LiveMapController::closeLater(std::unique_ptr<LiveMapSocket> socket)
{
    // Unlike _stopConnection(), this leaves the timers and the current stream alone: the socket
    // never became m_socket.
    auto next = Latch<>::create();
    chainClose(m_connectionClosed, std::move(socket), next);
    m_connectionClosed = next;
}

// --- Errors ---

void LiveMapController::_recordError(std::exception_ptr error)
{
    bool expired = false;
    try {
        // Rethrowing sorts the error by type, so `error` must not be null. A message from the
        // platform's own exceptions is shown as it is; other types get a fixed text.
        std::rethrow_exception(error);
    } catch (const LiveMapException &exception) {
        m_errorMessage = exception.message();
        expired = exception.sessionExpired();
    } catch (const LiveMapFormatException &) {
        m_errorMessage = kUnexpectedUpdate;
    } catch (...) {
        m_errorMessage = kCouldNotConnect;
    }
    m_sessionExpired = expired;
    if (!expired)
        return;
    // The fleet and the client choices belonged to the session that has ended. The error message
    // is kept, so listeners can tell why the map is empty.
    emptyFleet();
    m_bootstrap.reset();
    setClientScope({});
    m_switchingClient = false;
}

// --- Notifications ---

void LiveMapController::_scheduleLiveNotify()
{
    // The first change is told at once and later ones share a single notification at the
    // interval's end. While _flushLiveNotify() releases held messages, their merges land here too
    // and are merely marked, so a whole batch costs one notification.
    if (m_notifyTimer || m_flushingStream) {
        m_notifyPending = true;
        return;
    }
    m_notifyPending = false;
    notify();
    // What the stream sends until the interval ends would only be told at
    // its end: it waits in the stream and is merged then, all at once, so
    // that this thread wakes once for it instead of for every message.
    if (m_socket)
        m_socket->messages().hold();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        if (m_notifyTimer == timer)
            m_notifyTimer = nullptr;
        _flushLiveNotify();
    });
    m_notifyTimer = timer;
    timer->start(m_settings.liveNotifyInterval);
}

void LiveMapController::_flushLiveNotify()
{
    if (m_disposed || !m_running) {
        m_notifyPending = false;
        return;
    }
    if (m_socket) {
        // Releasing delivers the held messages right here, and what they set off can destroy the
        // controller; hence the check before the flag is touched.
        QPointer<LiveMapController> self(this);
        m_flushingStream = true;
        m_socket->messages().release();
        if (!self)
            return;
        m_flushingStream = false;
    }
    // If nothing changed, no new interval starts and the stream stays released, so the next change
    // is told without delay. A connection lost during the release has also cleared the mark.
    if (!m_notifyPending)
        return;
    m_notifyPending = false;
    // Starts the next interval and tells the listeners now.
    _scheduleLiveNotify();
}

void LiveMapController::_cancelLiveNotify()
{
    discardTimer(m_notifyTimer);
    m_notifyPending = false;
}

// --- Stale sweep and Bluetooth sightings ---

void LiveMapController::_startStaleSweep()
{
    // A running sweep keeps its rhythm: refresh() calls this each time, and restarting the timer
    // could put the sweep off again and again.
    if (m_staleSweepTimer)
        return;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &LiveMapController::staleSweepTick);
    m_staleSweepTimer = timer;
    timer->start(m_settings.staleSweepInterval);
}

void LiveMapController::stopStaleSweep()
{
    discardTimer(m_staleSweepTimer);
}

void LiveMapController::staleSweepTick()
{
    if (!m_running || m_disposed)
        return;
    const QDateTime now = m_settings.clock();
    bool changed = false;
    bool hasBeacons = false;
    // Read through const access: only a record that changes may copy the
    // list from its other holders.
    for (qsizetype index = 0; index < m_fleet.size(); ++index) {
        const LiveMapAsset &asset = m_fleet.at(index);
        hasBeacons = hasBeacons || !asset.bluetoothBeacons().isEmpty();
        // Time alone can change the effective status, without a message from the stream; the
        // stored status is brought into line only where the two differ.
        if (asset.effectiveStatus(now) == asset.status())
            continue;
        m_fleet[index].demoteStaleInPlace(now);
        placeChanged(index);
        changed = true;
    }
    // No stamp: nothing new has arrived, so m_updatedAt keeps the time of the last real data.
    if (changed)
        fleetChanged(false);
    if (changed || hasBeacons)
        notify();
    _refreshBeaconSightings(m_loadGeneration);
}

bool LiveMapController::isNormalScope() const
{
    return !m_focusedAsset && !m_assetIds && !m_searchClientId && !m_allClients;
}

// --- The fleet ---

void LiveMapController::replaceAssets(QList<LiveMapAsset> assets, bool stamp,
                                      const std::optional<QDateTime> &demoteAt)
{
    // A new list: holders of the old one keep it as it was. A large fleet's
    // records lie far apart in memory: each is demoted and placed in one
    // visit, and a later record of an id takes the earlier one's place.
    m_fleetIndex.reset(assets.size());
    // Counts the distinct ids placed so far. For ids a, b, a the third record has place 0 and
    // overwrites the first; `kept` stays 2, and the erase leaves the newer a and then b.
    qsizetype kept = 0;
    QByteArray scratch;
    for (qsizetype at = 0; at < assets.size(); ++at) {
        // A record is fetched 16 places ahead and its texts 8 ahead, because the texts can be
        // located only through a record that is already in memory.
        if (at + 2 * kLoadPrefetchAhead < assets.size())
            assets.at(at + 2 * kLoadPrefetchAhead).prefetch();
        if (at + kLoadPrefetchAhead < assets.size())
            assets.at(at + kLoadPrefetchAhead).prefetchTexts();
        LiveMapAsset &asset = assets[at];
        if (demoteAt)
            asset.demoteStaleInPlace(*demoteAt);
        const qsizetype place = m_fleetIndex.add(asset.idUtf8(scratch));
        if (place != at)
            assets[place] = std::move(asset);
        if (place == kept)
            ++kept;
    }
    assets.erase(assets.begin() + kept, assets.end());
    m_fleet = std::move(assets);
    // The indices kept by heardBy() refer to the old list and must not be read against this one.
    ++m_beaconRevision;
    fleetChanged(stamp);
    // Has to follow fleetChanged(), so that it is given the revision already raised for this list.
    m_changes.reset(m_revision);
}

void LiveMapController::emptyFleet()
{
    // Emptying is not news from the platform, so the update time is left as it was.
    replaceAssets({}, false);
}

void LiveMapController::fleetChanged(bool stamp)
{
    // Raised whether or not the time is stamped, since a demoted status is a change too.
    ++m_revision;
    if (stamp)
        m_updatedAt = m_settings.clock();
}
