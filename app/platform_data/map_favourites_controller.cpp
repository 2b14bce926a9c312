/*
 * Polls the platform for the referenced favourites, one single-shot timer per round, and ages what
 * it holds in between. Each refresh takes a new generation number and, after its await, drops its
 * result unless that number is still current; pausing, disposing and changing the references raise
 * it too. A valid reply replaces the entries as a whole. The list of distinct assets is built from
 * them on demand, so code that changes the entries must reset that cache. Nothing is fetched until
 * start() has run.
 */
#include "app/platform_data/map_favourites_controller.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_fleet_endpoints.h"

#include <QHash>

namespace {

const QString kConflicting
    = QStringLiteral("The platform returned conflicting favourite asset data.");
const QString kCouldNotRefresh = QStringLiteral("Could not refresh favourites. Try again.");

} // namespace

MapFavouritesController::MapFavouritesController(LiveMapApi *api, QObject *parent)
    : ChangeNotifier(parent)
    , m_api(api)
{
    // Single-shot: the next round is timed from the end of the last, so a slow reply does not let
    // timed requests pile up.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_sweepTimer.setInterval(kSweepInterval);
    connect(&m_sweepTimer, &QTimer::timeout, this, &MapFavouritesController::sweep);
}

MapFavouritesController::~MapFavouritesController()
{
    dispose();
}

bool MapFavouritesController::isCurrent(int generation) const
{
    return !m_disposed && m_running && generation == m_generation;
}

QCoro::Task<void> MapFavouritesController::start()
{
    if (m_disposed || m_running)
        co_return;
    // Set before refresh(), which returns at once when not running.
    m_running = true;
    m_sweepTimer.start();
    co_await refresh();
}

void MapFavouritesController::pause()
{
    if (m_disposed)
        return;
    m_running = false;
    // A fetch in flight then fails isCurrent(), so it can neither fill the entries nor restart the
    // timer.
    ++m_generation;
    m_refreshTimer.stop();
    m_sweepTimer.stop();
    // The dropped refresh returns before it would clear this flag itself.
    m_loading = false;
    notifyListeners();
}

void MapFavouritesController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_running = false;
    ++m_generation;
    m_refreshTimer.stop();
    m_sweepTimer.stop();
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

QCoro::Task<void> MapFavouritesController::refresh()
{
    if (m_disposed || !m_running)
        co_return;
    m_refreshTimer.stop();
    const int generation = ++m_generation;
    m_loading = !m_refs.isEmpty();
    m_error.reset();
    m_sessionExpired = false;
    notifyListeners();

    // The controller may be destroyed during the await: until this pointer has been tested, the
    // code after it may touch locals alone.
    QPointer<MapFavouritesController> self(this);
    std::optional<MapFavouritesSnapshot> snapshot;
    std::optional<LiveMapException> platformError;
    bool otherError = false;
    // Without references no request is made; the empty snapshot clears the old entries along the
    // usual path.
    if (m_refs.isEmpty()) {
        snapshot.emplace();
    } else {
        try {
            QPointer<LiveMapApi> api = m_api;
            if (!api)
                throw LiveMapStateException(QStringLiteral("Live map API is closed."));
            // A copy in the coroutine's frame, since setRefs() may replace m_refs while the fetch
            // is suspended.
            QList<MapFavouriteRef> refs = m_refs;
            MapFavouritesSnapshot fetched = co_await fetchFavourites(*api, refs);
            snapshot.emplace(std::move(fetched));
        } catch (const LiveMapException &error) {
            platformError = error;
        } catch (const std::exception &) {
            otherError = true;
        }
    }
    if (!self || !isCurrent(generation))
        co_return;
    if (snapshot) {
        const QSet<MapFavouriteRef> refs(m_refs.cbegin(), m_refs.cend());
        QHash<QString, std::optional<QString>> clients;
        for (const MapFavouriteAsset &entry : snapshot->assets()) {
            const QString id = entry.asset.id();
            // Two references may name one asset, such as "account:7" and "1:7", but must agree on
            // its client: client 1 and then client 2 for asset 7 rejects the whole reply, and so
            // does an entry that was not asked for.
            const bool conflicting = clients.contains(id) && clients.value(id) != entry.clientId;
            if (!refs.contains(entry.reference) || conflicting) {
                platformError = LiveMapException(kConflicting);
                break;
            }
            clients.insert(id, entry.clientId);
        }
        if (!platformError)
            apply(*snapshot);
    }
    if (platformError) {
        m_error = platformError->message();
        m_sessionExpired = platformError->sessionExpired();
        const std::optional<int> status = platformError->statusCode();
        // These outcomes clear what is shown; other failures leave the last entries in place
        // beside the error.
        if (m_sessionExpired || status == 403 || status == 404) {
            m_entries.clear();
            m_assets.reset();
            m_unavailable.clear();
        }
    } else if (otherError) {
        m_error = kCouldNotRefresh;
    }
    m_loading = false;
    notifyListeners();
    // Other failures are retried after the last known interval; an expired session stops the timer
    // until another refresh() is started.
    if (!m_sessionExpired && !m_refs.isEmpty())
        m_refreshTimer.start(m_refreshInterval);
}

void MapFavouritesController::apply(const MapFavouritesSnapshot &snapshot)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_entries.clear();
    for (const MapFavouriteAsset &entry : snapshot.assets())
        m_entries.append(
            {entry.reference, entry.asset.demoteStale(now), entry.clientId, entry.clientName});
    m_assets.reset();
    m_unavailable
        = QList<MapFavouriteRef>(snapshot.unavailable().cbegin(), snapshot.unavailable().cend());
    m_refreshInterval = snapshot.refreshInterval();
    m_lastRefreshed = QDateTime::currentDateTime();
}

void MapFavouritesController::setRefs(const QList<MapFavouriteRef> &refs)
{
    QList<MapFavouriteRef> unique;
    QSet<MapFavouriteRef> seen;
    for (const MapFavouriteRef &ref : refs) {
        if (!seen.contains(ref)) {
            seen.insert(ref);
            unique.append(ref);
        }
    }
    // Compared as sets: a list that differs only in order or repeats changes nothing, and m_refs
    // keeps its former order.
    if (m_disposed || seen == QSet<MapFavouriteRef>(m_refs.cbegin(), m_refs.cend()))
        return;
    m_refs = unique;
    ++m_generation;
    // Entries of the references that remain stay visible until the new reply replaces them.
    m_entries.removeIf(
        [&](const MapFavouriteAsset &entry) { return !seen.contains(entry.reference); });
    m_assets.reset();
    m_unavailable.removeIf([&](const MapFavouriteRef &ref) { return !seen.contains(ref); });
    if (m_running) {
        // Not awaited: refresh() runs up to its first suspension at once and notifies on the way,
        // so this branch needs no notification of its own.
        refresh();
        return;
    }
    notifyListeners();
}

void MapFavouritesController::sweep()
{
    if (m_disposed || !m_running)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (MapFavouriteAsset &entry : m_entries)
        entry.asset = entry.asset.demoteStale(now);
    // The cached list holds its own copies of the records and would still show them as they were
    // before ageing.
    m_assets.reset();
    notifyListeners();
}

const QList<LiveMapAsset> &MapFavouritesController::assets() const
{
    if (m_assets)
        return *m_assets;
    QList<LiveMapAsset> list;
    // Maps an asset id to its position in the list: entries for 7, 9 and 7 give two assets, the
    // second 7 overwriting position 0.
    QHash<QString, qsizetype> index;
    for (const MapFavouriteAsset &entry : m_entries) {
        const auto found = index.constFind(entry.asset.id());
        if (found != index.cend()) {
            list[found.value()] = entry.asset;
            continue;
        }
        index.insert(entry.asset.id(), list.size());
        list.append(entry.asset);
    }
    m_assets = std::move(list);
    return *m_assets;
}

// Returns the first match, whereas assets() keeps the last entry's record for a repeated id.
const std::optional<MapFavouriteAsset>
MapFavouritesController::entryForAsset(const QString &assetId) const
{
    for (const MapFavouriteAsset &entry : m_entries) {
        if (entry.asset.id() == assetId)
            return entry;
    }
    return std::nullopt;
}

std::optional<LiveMapAsset> MapFavouritesController::assetById(const QString &assetId) const
{
    const std::optional<MapFavouriteAsset> entry = entryForAsset(assetId);
    return entry ? std::optional(entry->asset) : std::nullopt;
}
