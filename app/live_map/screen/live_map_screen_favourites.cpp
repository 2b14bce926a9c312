// The live map screen's stars: which assets are favourites and starring or
// unstarring one; and the favourites of every client, which the map shows in
// place of the paused live fleet.
#include "app/live_map/screen/live_map_screen_state.h"
#include "app/platform_data/live_map_log.h"
#include "app/platform_data/map_favourites_controller.h"
#include "toolkit/foundation/app_exception.h"

#include <QTimer>

#include <algorithm>

namespace {

const QString kFavouritesLoading
    = QStringLiteral("Your favourites are still loading. Try again shortly.");
const QString kFavouriteFailed = QStringLiteral("Could not save that favourite. Please try again.");
const QString kRefreshFailed = QStringLiteral("Could not refresh your favourites.");

// The client a reference of the asset names: its own, when it is an id.
std::optional<QString> favouriteClientOf(const LiveMapAsset &asset)
{
    const std::optional<QString> client = asset.clientId();
    if (client && MapFavouriteRef::isValidId(*client))
        return client;
    return std::nullopt;
}

} // namespace

bool LiveMapScreenState::isFavourite(const LiveMapAsset &asset) const
{
    const bool anyClient = allClientFavourites();
    const std::optional<QString> client = favouriteClientOf(asset);
    return std::any_of(m_favouriteRefs.cbegin(), m_favouriteRefs.cend(),
                       [&](const MapFavouriteRef &ref) {
                           return ref.assetId() == asset.id()
                               && (anyClient || !ref.clientId() || ref.clientId() == client);
                       });
}

bool LiveMapScreenState::canEditFavourite(const LiveMapAsset &asset) const
{
    return m_accountScope && m_inputs.viewStore && m_favouriteRefsLoaded
        && !m_pendingFavourites.contains(asset.id());
}

QCoro::Task<> LiveMapScreenState::_toggleFavourite(LiveMapAsset asset)
{
    if (m_disposed || m_pendingFavourites.contains(asset.id()))
        co_return;
    if (!canEditFavourite(asset)) {
        Q_EMIT message(kFavouritesLoading);
        co_return;
    }
    const bool anyClient = allClientFavourites();
    const std::optional<QString> client = favouriteClientOf(asset);
    QList<MapFavouriteRef> changes;
    for (const MapFavouriteRef &ref : std::as_const(m_favouriteRefs)) {
        if (ref.assetId() == asset.id()
            && (anyClient || !ref.clientId() || ref.clientId() == client))
            changes.append(ref);
    }
    const bool adding = changes.isEmpty();
    // In the favourites of every client a star can only go.
    if (adding && anyClient)
        co_return;
    if (adding)
        changes.append(MapFavouriteRef(asset.id(), client));

    QPointer<LiveMapScreenState> self(this);
    const MapViewScope scope = *m_accountScope;
    MapViewPreferencesStore *store = m_inputs.viewStore;
    const QString assetId = asset.id();
    m_pendingFavourites.insert(assetId);
    ++m_favouriteEdits;
    ++m_starsRevision;
    Q_EMIT changed();
    bool failed = false;
    try {
        for (const MapFavouriteRef &ref : std::as_const(changes)) {
            co_await store->setFavourite(scope, ref.assetId(), ref.clientId(), adding);
            if (!self || m_disposed)
                co_return;
        }
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "favourite:" << error.what();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    m_pendingFavourites.remove(assetId);
    ++m_starsRevision;
    // A synced re-read that waited for this star runs once it has settled.
    QTimer::singleShot(0, this, [this] { _readSyncedFavourites(); });
    if (!(m_accountScope && *m_accountScope == scope)) {
        Q_EMIT changed();
        co_return;
    }
    if (failed) {
        Q_EMIT message(kFavouriteFailed);
        // What the store holds after a partial save is read back.
        _loadAllFavouriteRefs();
        Q_EMIT changed();
        co_return;
    }
    if (adding)
        m_favouriteRefs.append(changes);
    else
        m_favouriteRefs.removeIf([&](const MapFavouriteRef &ref) { return changes.contains(ref); });
    _allFavourites->setRefs(m_favouriteRefs);
    Q_EMIT changed();
}

void LiveMapScreenState::_favouritesSynced()
{
    if (m_disposed)
        return;
    m_syncedFavouritesDue = true;
    _readSyncedFavourites();
}

QCoro::Task<> LiveMapScreenState::_readSyncedFavourites()
{
    if (m_disposed || !m_active || !m_syncedFavouritesDue || m_syncedFavouritesReading
        || !m_accountScope || !m_inputs.viewStore || !m_pendingFavourites.isEmpty())
        co_return;
    QPointer<LiveMapScreenState> self(this);
    m_syncedFavouritesReading = true;
    m_syncedFavouritesDue = false;
    const quint64 generation = ++m_syncedFavouritesGeneration;
    const quint64 edits = m_favouriteEdits;
    const MapViewScope scope = *m_accountScope;
    QList<MapFavouriteRef> refs;
    bool failed = false;
    try {
        refs = co_await m_inputs.viewStore->loadCachedAllFavourites(scope);
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "synced favourites:" << error.what();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    m_syncedFavouritesReading = false;
    if (generation != m_syncedFavouritesGeneration || !(m_accountScope && *m_accountScope == scope))
        co_return;
    // A star changed meanwhile, or the screen paused: the read is stale, so
    // it is due again and never overwrites the newer local change.
    if (!m_active || edits != m_favouriteEdits || !m_pendingFavourites.isEmpty()) {
        m_syncedFavouritesDue = true;
        _readSyncedFavourites();
        co_return;
    }
    if (failed) {
        m_favouritesError = kRefreshFailed;
        Q_EMIT changed();
        co_return;
    }
    m_favouriteRefs = refs;
    m_favouriteRefsLoaded = true;
    m_favouritesError.reset();
    ++m_starsRevision;
    _allFavourites->setRefs(refs);
    Q_EMIT changed();
}

bool LiveMapScreenState::accountFavouritesAvailable() const
{
    const std::optional<LiveMapBootstrap> &bootstrap = _data->bootstrap();
    return !_data->focusedAsset() && !_data->assetIds() && bootstrap
        && (bootstrap->superuser || bootstrap->clients.size() >= 2);
}

bool LiveMapScreenState::allClientFavourites() const
{
    return m_favouritesOnly && accountFavouritesAvailable();
}

const QList<MapFavouriteAsset> &LiveMapScreenState::favouriteEntries() const
{
    return _allFavourites->entries();
}

const QList<LiveMapAsset> &LiveMapScreenState::shownAssets() const
{
    return allClientFavourites() ? _allFavourites->assets() : _data->assets();
}

quint64 LiveMapScreenState::shownRevision() const
{
    // Either source changing, or the switch between them, is a new list.
    return _data->revision() + m_favouritesRevision;
}

void LiveMapScreenState::_allFavouritesChanged()
{
    if (m_disposed || !allClientFavourites())
        return;
    ++m_favouritesRevision;
    _changed();
}

QCoro::Task<> LiveMapScreenState::_loadAllFavouriteRefs()
{
    if (m_disposed || !m_accountScope || !m_inputs.viewStore)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const quint64 generation = ++m_favouriteRefsGeneration;
    const MapViewScope scope = *m_accountScope;
    m_favouriteRefsLoading = true;
    QList<MapFavouriteRef> refs;
    bool failed = false;
    try {
        refs = co_await m_inputs.viewStore->loadAllFavourites(scope);
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "favourites:" << error.what();
        failed = true;
    }
    if (!self || m_disposed || generation != m_favouriteRefsGeneration
        || !(m_accountScope && *m_accountScope == scope))
        co_return;
    m_favouriteRefsLoading = false;
    if (failed) {
        // The stars shown stay as they were; the fleet header offers a retry.
        m_favouritesError = QStringLiteral("Could not load your favourites.");
        Q_EMIT changed();
        co_return;
    }
    m_favouritesError.reset();
    m_favouriteRefs = refs;
    m_favouriteRefsLoaded = true;
    ++m_starsRevision;
    _allFavourites->setRefs(refs);
    Q_EMIT changed();
    if (allClientFavourites() && m_active)
        co_await _allFavourites->start();
}

void LiveMapScreenState::_retryFavourites()
{
    if (m_disposed)
        return;
    m_favouritesError.reset();
    _allFavourites->pause();
    Q_EMIT changed();
    _loadAllFavouriteRefs();
}

QCoro::Task<> LiveMapScreenState::_setFavouritesOnly(bool value)
{
    if (m_disposed || value == m_favouritesOnly)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const bool available = accountFavouritesAvailable();
    const bool fromAllClients = available && value && _data->allClients();
    if (available && value) {
        const std::optional<MapViewPreferences> view
            = m_hooks.captureView ? m_hooks.captureView() : std::nullopt;
        m_favouritesBaseView = _data->selectedClientId() && !fromAllClients ? view : std::nullopt;
    }
    m_favouritesOnly = value;
    ++m_starsRevision;
    if (available) {
        m_selectedId.reset();
        m_followedId.reset();
        ++m_followGeneration;
        m_fleetOrigin.reset();
        m_cameraPlaced = false;
    }
    ++m_favouritesRevision;
    Q_EMIT changed();
    if (!available) {
        _viewChanged();
        co_return;
    }
    if (value) {
        if (fromAllClients)
            co_await _data->clearClientSelection();
        if (!self || m_disposed)
            co_return;
        _data->pause();
        co_await _loadAllFavouriteRefs();
    } else {
        _allFavourites->pause();
        const bool clientView = _data->selectedClientId()
            || (m_favouritesBaseView && m_favouritesBaseView->clientId());
        m_favouritesBaseView.reset();
        // Without a client to go back to, every client's assets show.
        if (!clientView)
            co_await _data->showAllClients();
        if (self && !m_disposed && m_active)
            co_await _data->resume();
    }
    if (!self || m_disposed)
        co_return;
    _viewChanged();
    _scheduleCameraStep();
}

bool LiveMapScreenState::_emptyFavourites() const
{
    return allClientFavourites() && m_favouriteRefsLoaded && m_favouriteRefs.isEmpty()
        && !_allFavourites->loading() && !_allFavourites->error() && !m_favouritesError
        && !m_preferencesMessage;
}
