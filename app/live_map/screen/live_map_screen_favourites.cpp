// The live map screen's stars: which favourites the fleet's mode uses (the
// selected client's scope, every client's reference of an asset, or every
// favourite of the account), starring and unstarring, the favourites switch,
// and the favourites of every client, which the map shows in place of the
// paused live fleet.
#include "app/live_map/screen/live_map_screen_state.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/platform_data/live_map_log.h"
#include "app/platform_data/map_favourites_controller.h"
#include "toolkit/foundation/app_exception.h"

#include <QJsonObject>
#include <QTimer>

#include <algorithm>

namespace {

const QString kFavouritesLoading
    = QStringLiteral("Your favourites are still loading. Try again shortly.");
const QString kFavouriteFailed = QStringLiteral("Could not save that favourite. Please try again.");
const QString kLoadFailed = QStringLiteral("Could not load your favourites.");
const QString kRefreshFailed = QStringLiteral("Could not refresh your favourites.");

// Turns an id that could not be stored into "no client", which the star code treats as the
// account's own scope.
std::optional<QString> validClient(const std::optional<QString> &client)
{
    if (client && MapFavouriteRef::isValidId(*client))
        return client;
    return std::nullopt;
}

} // namespace

// Says whether the account could show favourites across clients, whatever the switch says. An
// ordinary user with one client cannot, nor can a tab narrowed to one asset or an asset set.
bool LiveMapScreenState::accountFavouritesAvailable() const
{
    const std::optional<LiveMapBootstrap> &bootstrap = _data->bootstrap();
    return !_data->focusedAsset() && !_data->assetIds() && bootstrap
        && (bootstrap->superuser || bootstrap->clients.size() >= 2);
}

// m_favouritesOnly alone does not tell: for an ordinary user with one client it can be on while
// the live fleet remains the map's source.
bool LiveMapScreenState::allClientFavourites() const
{
    return m_favouritesOnly && accountFavouritesAvailable();
}

// The live fleet then mixes clients, so stars are matched by reference and not by the selected
// client's id set. The first test keeps the three star modes exclusive.
bool LiveMapScreenState::accountWideFavourites() const
{
    return !allClientFavourites() && (_data->assetIds().has_value() || _data->allClients());
}

// Once the hook is set its answer is final: if it finds no client, the asset's own client id is
// not tried.
std::optional<QString> LiveMapScreenState::resolvedAssetClientId(const LiveMapAsset &asset) const
{
    if (m_hooks.resolvedAssetClientId)
        return validClient(m_hooks.resolvedAssetClientId(asset));
    return validClient(asset.clientId());
}

// With references (A, no client), (A, c1) and (A, c2), asset A of client c1 gets the first two.
// The list is a copy, so a caller can keep it over a wait while m_favouriteRefs changes.
QList<MapFavouriteRef> LiveMapScreenState::selectionFavouriteRefs(const LiveMapAsset &asset) const
{
    // An asset whose client cannot be found matches the account's stars only.
    const std::optional<QString> client = resolvedAssetClientId(asset);
    QList<MapFavouriteRef> refs;
    for (const MapFavouriteRef &ref : std::as_const(m_favouriteRefs)) {
        if (ref.assetId() == asset.id() && (!ref.clientId() || ref.clientId() == client))
            refs.append(ref);
    }
    return refs;
}

// Tests the modes in the same order as _toggleFavourite, so the star shown and the star toggled
// come from the same source.
bool LiveMapScreenState::isFavourite(const LiveMapAsset &asset) const
{
    if (allClientFavourites()) {
        return std::any_of(m_favouriteRefs.cbegin(), m_favouriteRefs.cend(),
                           [&](const MapFavouriteRef &ref) { return ref.assetId() == asset.id(); });
    }
    if (accountWideFavourites())
        return !selectionFavouriteRefs(asset).isEmpty();
    // The id set counts only for the client it was read for. Two absent clients compare equal,
    // which covers the account's own scope.
    return m_favouritesClientId == _data->selectedClientId() && m_favouriteIds.contains(asset.id());
}

// A toggle derives its direction from the current stars, so editing waits until those are loaded.
// The pending set allows one save per asset at a time.
bool LiveMapScreenState::canEditFavourite(const LiveMapAsset &asset) const
{
    if (!m_accountScope || !m_inputs.viewStore || m_pendingFavourites.contains(asset.id()))
        return false;
    if (allClientFavourites() || accountWideFavourites())
        return m_favouriteRefsLoaded;
    return m_favouritesLoaded && m_favouritesClientId == _data->selectedClientId();
}

// Clears the stars of one client's scope and leaves m_favouriteRefs, which belong to the whole
// account. m_favouritesClientId stays as it was, so the loaded, loading and error marks must all
// go or the same client would not be read again.
void LiveMapScreenState::forgetScopeFavourites()
{
    m_favouriteIds.clear();
    m_pendingFavourites.clear();
    m_favouritesLoaded = false;
    m_favouritesLoading = false;
    m_favouritesError.reset();
    // Outdates a running read and also a running save: _toggleScopeFavourite compares this number
    // before it undoes a star or settles it.
    ++m_favouritesGeneration;
    ++m_starsRevision;
}

// Reads whichever stars the current mode needs. It may be called freely: what is loaded, loading
// or failed for the same scope is not read again, and only _retryFavourites or a forgotten scope
// lifts a failure.
QCoro::Task<> LiveMapScreenState::_loadFavourites()
{
    if (m_disposed || !m_accountScope || !m_inputs.viewStore || !_data->bootstrap()
        || _data->switchingClient())
        co_return;
    if (_data->needsClientSelection() && !allClientFavourites())
        co_return;
    if (allClientFavourites() || accountWideFavourites()) {
        // A failed read waits for "Retry favourites" too.
        if (!m_favouriteRefsLoaded && m_favouritesError)
            co_return;
        co_await _loadAllFavouriteRefs();
        co_return;
    }
    const std::optional<QString> client = _data->selectedClientId();
    // A failed scope waits for "Retry favourites".
    if (m_favouritesClientId == client
        && (m_favouritesLoaded || m_favouritesLoading || m_favouritesError))
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const quint64 generation = ++m_favouritesGeneration;
    // Client and loading mark are set before the wait, so a second call for the same client stops
    // at the test above.
    m_favouritesClientId = client;
    m_favouritesLoading = true;
    const MapViewScope scope = *m_accountScope;
    std::optional<QStringList> ids;
    try {
        ids = co_await m_inputs.viewStore->loadFavourites(scope, client);
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "favourites:" << error.message();
    }
    if (!self || m_disposed || generation != m_favouritesGeneration)
        co_return;
    m_favouritesLoading = false;
    // No value means the read failed; an empty list is a good answer and means no stars.
    if (!ids) {
        m_favouritesError = kLoadFailed;
        Q_EMIT changed();
        co_return;
    }
    if (_data->selectedClientId() != client)
        co_return;
    m_favouriteIds = QSet<QString>(ids->cbegin(), ids->cend());
    m_favouritesLoaded = true;
    m_favouritesError.reset();
    ++m_starsRevision;
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    Q_EMIT changed();
    // A fleet of favourites only is fitted once they are known.
    _scheduleCameraStep();
}

// Reads the references of the whole account, one read at a time. Without force a loaded list is
// kept, and the call at most starts the favourites fleet if that is shown but not running.
QCoro::Task<> LiveMapScreenState::_loadAllFavouriteRefs(bool force)
{
    if (m_disposed || !m_accountScope || !m_inputs.viewStore)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    if (!force && m_favouriteRefsLoaded) {
        if (allClientFavourites() && m_active && !_allFavourites->running())
            co_await _allFavourites->start();
        co_return;
    }
    const MapViewScope scope = *m_accountScope;
    // A caller that finds a read under way waits for it. Without force that result will do; with
    // force it may predate the caller's change, so another read follows.
    if (const std::shared_ptr<Latch<>> running = m_allFavouriteRefsLoad) {
        co_await Latch<>::wait(running);
        // A forced caller always sees a load that started after it asked.
        if (force && self && !m_disposed && m_accountScope == scope)
            co_await _loadAllFavouriteRefs(true);
        co_return;
    }
    co_await runAllFavouriteRefsLoad(scope);
}

QCoro::Task<> LiveMapScreenState::runAllFavouriteRefsLoad(MapViewScope scope)
{
    QPointer<LiveMapScreenState> self(this);
    const std::shared_ptr<Latch<>> load = Latch<>::create();
    m_allFavouriteRefsLoad = load;
    m_favouriteRefsLoading = true;
    const quint64 generation = ++m_favouriteRefsGeneration;
    std::optional<QList<MapFavouriteRef>> refs;
    try {
        refs = co_await m_inputs.viewStore->loadAllFavourites(scope);
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "favourites:" << error.message();
    }
    // Completed ahead of the exits below, so waiting callers are released also when the read
    // failed or the screen is gone.
    load->complete();
    if (!self || m_disposed || generation != m_favouriteRefsGeneration)
        co_return;
    m_allFavouriteRefsLoad.reset();
    m_favouriteRefsLoading = false;
    // The account changed during the read. The loading mark is already off, but the stars of the
    // other account are not taken over.
    if (!(m_accountScope == scope)) {
        Q_EMIT changed();
        co_return;
    }
    if (!refs) {
        // The stars shown stay as they were; the fleet header offers a retry.
        m_favouritesError = kLoadFailed;
        Q_EMIT changed();
        co_return;
    }
    m_favouriteRefs = *refs;
    m_favouriteRefsLoaded = true;
    m_favouritesError.reset();
    ++m_starsRevision;
    // Handed on before changed() goes out, so listeners find the favourites fleet working from the
    // same references as the stars.
    _allFavourites->setRefs(m_favouriteRefs);
    Q_EMIT changed();
    // In other modes the references are only kept; the fleet behind them starts when the user
    // switches to it.
    if (allClientFavourites() && m_active)
        co_await _allFavourites->start();
}

// The error has to go first, because _loadFavourites takes a remembered error as a reason not to
// read.
QCoro::Task<> LiveMapScreenState::_retryFavourites()
{
    if (m_disposed)
        co_return;
    m_favouritesError.reset();
    Q_EMIT changed();
    if (allClientFavourites()) {
        // The list refreshes again once every reference is read anew.
        _allFavourites->pause();
        QCoro::Task<> refs = _loadAllFavouriteRefs(true);
        co_await std::move(refs);
        co_return;
    }
    QCoro::Task<> favourites = _loadFavourites();
    co_await std::move(favourites);
}

QCoro::Task<> LiveMapScreenState::_toggleFavourite(LiveMapAsset asset)
{
    if (m_disposed)
        co_return;
    if (allClientFavourites())
        co_await _removeAllClientFavourite(asset);
    else if (accountWideFavourites())
        co_await _toggleSelectionFavourite(asset);
    else
        co_await _toggleScopeFavourite(asset);
}

// Stars or unstars within the selected client's scope. The change is shown before it is stored, so
// the steps after the wait must either confirm it or take it back.
QCoro::Task<> LiveMapScreenState::_toggleScopeFavourite(LiveMapAsset asset)
{
    const QString assetId = asset.id();
    // Tested apart from canEditFavourite, which also refuses a pending asset. A second click
    // during a save is thus ignored quietly and does not bring up the "still loading" message.
    if (m_pendingFavourites.contains(assetId))
        co_return;
    if (!canEditFavourite(asset)) {
        Q_EMIT message(kFavouritesLoading);
        co_return;
    }
    QPointer<LiveMapScreenState> self(this);
    const std::optional<QString> client = _data->selectedClientId();
    const quint64 generation = m_favouritesGeneration;
    // Read before the set is changed, since isFavourite looks at that very set.
    const bool adding = !isFavourite(asset);
    const MapViewScope scope = *m_accountScope;
    // Lets _readSyncedFavourites notice that a star changed while it was reading.
    ++m_favouriteEdits;
    // The star changes at once; a failed save puts it back.
    if (adding)
        m_favouriteIds.insert(assetId);
    else
        m_favouriteIds.remove(assetId);
    m_pendingFavourites.insert(assetId);
    ++m_starsRevision;
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    Q_EMIT changed();
    bool failed = false;
    try {
        co_await m_inputs.viewStore->setFavourite(scope, assetId, client, adding);
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "favourite:" << error.message();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    // Another client's scope, or a reload of this one, replaced the stars.
    const bool sameScope
        = _data->selectedClientId() == client && m_favouritesGeneration == generation;
    // The store now differs from the account's reference list, so the next use of that list reads
    // it again.
    if (!failed)
        m_favouriteRefsLoaded = false;
    if (failed && sameScope) {
        if (adding)
            m_favouriteIds.remove(assetId);
        else
            m_favouriteIds.insert(assetId);
        if (m_hooks.refreshStats)
            m_hooks.refreshStats(false);
        Q_EMIT message(kFavouriteFailed);
    }
    if (sameScope)
        favouriteChangeSettled(assetId);
}

// The asset counts as starred if either its client's star or the account's exists, so removing
// takes both away. Adding creates one reference, for the asset's client or, where none is found,
// for the account.
QCoro::Task<> LiveMapScreenState::_toggleSelectionFavourite(LiveMapAsset asset)
{
    if (!canEditFavourite(asset))
        co_return;
    QList<MapFavouriteRef> refs = selectionFavouriteRefs(asset);
    const bool adding = refs.isEmpty();
    if (adding) {
        // An asset whose id cannot be a favourite changes nothing.
        if (!MapFavouriteRef::isValidId(asset.id()))
            co_return;
        refs.append(MapFavouriteRef(asset.id(), resolvedAssetClientId(asset)));
    }
    co_await saveFavouriteRefs(asset, refs, adding);
}

// Collects the asset's references under all clients. Removing just one would leave the asset in
// the list, as isFavourite matches by asset id alone in this mode.
QCoro::Task<> LiveMapScreenState::_removeAllClientFavourite(LiveMapAsset asset)
{
    if (!canEditFavourite(asset))
        co_return;
    QList<MapFavouriteRef> refs;
    for (const MapFavouriteRef &ref : std::as_const(m_favouriteRefs)) {
        if (ref.assetId() == asset.id())
            refs.append(ref);
    }
    // A star in this list can only go: every asset it shows is a favourite.
    if (refs.isEmpty())
        co_return;
    co_await saveFavouriteRefs(asset, refs, false);
}

// Writes the references one after another and, unlike _toggleScopeFavourite, changes the star only
// afterwards. Until then the pending mark keeps the asset from being edited again. The caller must
// have checked canEditFavourite, which guarantees the account scope and the store used here.
QCoro::Task<> LiveMapScreenState::saveFavouriteRefs(LiveMapAsset asset, QList<MapFavouriteRef> refs,
                                                    bool adding)
{
    QPointer<LiveMapScreenState> self(this);
    const QString assetId = asset.id();
    const MapViewScope scope = *m_accountScope;
    MapViewPreferencesStore *store = m_inputs.viewStore;
    ++m_favouriteEdits;
    m_pendingFavourites.insert(assetId);
    ++m_starsRevision;
    Q_EMIT changed();
    bool failed = false;
    try {
        // The first failure ends the loop. If the second of three removals fails, the first is
        // already stored and the third was not tried, so neither the old list nor the new one fits
        // the store.
        for (const MapFavouriteRef &ref : std::as_const(refs)) {
            co_await store->setFavourite(scope, ref.assetId(), ref.clientId(), adding);
            if (!self || m_disposed)
                co_return;
        }
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "favourite:" << error.message();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    // Under another account the local lists belong to someone else and are left alone; the asset
    // is still settled below.
    const bool sameScope = m_accountScope == scope;
    if (failed) {
        Q_EMIT message(kFavouriteFailed);
        // What the store holds after a partial save is read back.
        _loadAllFavouriteRefs(true);
    } else if (sameScope) {
        // The star changes once every write succeeded.
        if (adding) {
            m_favouriteRefs.append(refs);
        } else {
            m_favouriteRefs.removeIf(
                [&](const MapFavouriteRef &ref) { return refs.contains(ref); });
            // The selected client's id set is kept in step, so the star is gone there too when the
            // user returns to that client. With no client selected this matches the account's own
            // reference.
            const std::optional<QString> client = _data->selectedClientId();
            if (std::any_of(refs.cbegin(), refs.cend(),
                            [&](const MapFavouriteRef &ref) { return ref.clientId() == client; }))
                m_favouriteIds.remove(assetId);
        }
        _allFavourites->setRefs(m_favouriteRefs);
        if (m_hooks.refreshStats)
            m_hooks.refreshStats(false);
    }
    favouriteChangeSettled(assetId);
}

// The pending mark must go before the synced read is tried, as that read refuses to run while a
// save is pending.
void LiveMapScreenState::favouriteChangeSettled(const QString &assetId)
{
    m_pendingFavourites.remove(assetId);
    ++m_starsRevision;
    Q_EMIT changed();
    // A synced re-read that waited for this star runs once it has settled.
    if (m_syncedFavouritesDue)
        QTimer::singleShot(0, this, [this] { _readSyncedFavourites(); });
}

// Only marks the read as due and tries it. If the screen is paused or a star is being saved, the
// mark remains for a later attempt.
void LiveMapScreenState::_favouritesSynced()
{
    if (m_disposed)
        return;
    m_syncedFavouritesDue = true;
    _readSyncedFavourites();
}

// Replaces the local stars with the store's synced ones, provided nothing local moved in the
// meantime. One read runs at a time, and none while a save is pending.
QCoro::Task<> LiveMapScreenState::_readSyncedFavourites()
{
    if (m_disposed || !m_active || !m_syncedFavouritesDue || m_syncedFavouritesReading
        || !m_accountScope || !m_inputs.viewStore || !m_pendingFavourites.isEmpty())
        co_return;
    QPointer<LiveMapScreenState> self(this);
    m_syncedFavouritesReading = true;
    // Cleared before the read, so a sync that arrives during it can mark the next one as due.
    m_syncedFavouritesDue = false;
    const quint64 generation = ++m_syncedFavouritesGeneration;
    // Compared after the wait: with 5 noted here and 6 found later, a star was changed during the
    // read, even if its save has already finished.
    const quint64 edits = m_favouriteEdits;
    const std::optional<QString> client = _data->selectedClientId();
    const MapViewScope scope = *m_accountScope;
    QList<MapFavouriteRef> refs;
    bool failed = false;
    try {
        refs = co_await m_inputs.viewStore->loadCachedAllFavourites(scope);
    } catch (const AppException &error) {
        qCWarning(lcLiveMap) << "synced favourites:" << error.message();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    m_syncedFavouritesReading = false;
    if (generation != m_syncedFavouritesGeneration || !(m_accountScope == scope))
        co_return;
    // A star changed meanwhile, the client changed or the screen paused:
    // the read is stale, so it is due again and never overwrites the newer
    // local change.
    if (!m_active || edits != m_favouriteEdits || !m_pendingFavourites.isEmpty()
        || _data->selectedClientId() != client) {
        m_syncedFavouritesDue = true;
        // Reads again at once if the screen allows it. With a save pending or the screen paused
        // the call returns straight away and the due mark stays, to be picked up by
        // favouriteChangeSettled in the first case.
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
    // The selected client's scope is among them (the account's without one).
    m_favouriteIds.clear();
    // With c1 selected, references (A, c1), (B, no client) and (C, c2) leave only A in the set.
    // With no client selected they leave only B.
    for (const MapFavouriteRef &ref : std::as_const(refs)) {
        if (ref.clientId() == client)
            m_favouriteIds.insert(ref.assetId());
    }
    m_favouritesClientId = client;
    m_favouritesLoaded = true;
    m_favouritesError.reset();
    ++m_starsRevision;
    _allFavourites->setRefs(refs);
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    Q_EMIT changed();
}

const QList<MapFavouriteAsset> &LiveMapScreenState::favouriteEntries() const
{
    return _allFavourites->entries();
}

const QList<LiveMapAsset> &LiveMapScreenState::shownAssets() const
{
    return allClientFavourites() ? _allFavourites->assets() : _data->assets();
}

// For example 12 from the controller and 3 from the favourites give 15. Switching between the two
// raises the second to 4, so a reader comparing the sum sees 16 and rebuilds its list.
quint64 LiveMapScreenState::shownRevision() const
{
    // Either source changing, or the switch between them, is a new list.
    return _data->revision() + m_favouritesRevision;
}

// setRefs also reaches the favourites fleet while the live fleet is shown; its changes then must
// not raise the revision of a list that did not change.
void LiveMapScreenState::_allFavouritesChanged()
{
    if (m_disposed || !allClientFavourites())
        return;
    ++m_favouritesRevision;
    _changed();
}

// Switches between a client's live fleet and the favourites. Where the account can show favourites
// across clients this swaps the source of the map's assets; elsewhere it only narrows the live
// fleet, which keeps running. The options say whether the old client view and the live fleet come
// back on leaving.
QCoro::Task<> LiveMapScreenState::_setFavouritesOnly(bool value, FavouritesSwitch options)
{
    if (m_disposed)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // Must come before the comparison below, as returning to the normal fleet sets
    // m_favouritesOnly itself and may already have reached the wanted value.
    if (_data->focusedAsset()) {
        co_await _releaseFocusedAsset();
        if (!self || m_disposed || !m_active)
            co_return;
    }
    if (value == m_favouritesOnly)
        co_return;
    const bool available = accountFavouritesAvailable();
    // Copied before the waits below, during which the member can be reset.
    const std::optional<MapViewPreferences> remembered = m_favouritesBaseView;
    const bool clientSelected = _data->selectedClientId().has_value();
    // Without a client to go back to, every asset shows instead.
    if (!value && available && options.resumeFleet && !clientSelected
        && (!options.restoreView || !remembered || !remembered->clientId())
        && m_hooks.showAllAssets) {
        co_await m_hooks.showAllAssets();
        co_return;
    }
    if (value) {
        // _clearFleetSearchFilter already holds a request number and would find itself outdated if
        // another were taken here.
        if (!options.preserveSearchRequest)
            _nextFleetRequest();
        if (m_hooks.setFleetSearchFilter)
            m_hooks.setFleetSearchFilter(std::nullopt);
    }
    const bool fromAllClients = available && value && _data->allClients();
    if (available && value) {
        // Captured before the reset below, so the view still has the filters the user had set.
        // Coming from all clients there is no single client to return to, and nothing is kept.
        m_favouritesBaseView = std::nullopt;
        if (clientSelected && !fromAllClients && m_hooks.captureView)
            m_favouritesBaseView = m_hooks.captureView();
    }
    ++m_immobilisationGeneration;
    if (m_hooks.invalidateTrail)
        m_hooks.invalidateTrail();
    // Where the switch only narrows the live fleet these flags are all false, so the user's
    // filters and tools stay.
    LiveMapScopeReset reset;
    reset.layerScope = fromAllClients;
    reset.filters = available;
    reset.layersPanel = available;
    reset.tools = available && value;
    reset.searchText = value && available;
    reset.statusFilters = value && available;
    resetScope(reset);
    // From here on allClientFavourites() answers for the new mode, so this must precede the loads
    // below, which ask it what to start.
    m_favouritesOnly = value;
    ++m_favouritesRevision;
    ++m_starsRevision;
    if (available) {
        clearSelectionAndFollowing();
        m_fleetOrigin.reset();
        m_cameraPlaced = false;
    }
    Q_EMIT changed();
    // Same live fleet, shown in full or narrowed: nothing has to be paused, loaded or fitted
    // again.
    if (!available) {
        _viewChanged();
        co_return;
    }
    if (value) {
        if (fromAllClients) {
            co_await _data->clearClientSelection();
            if (!self || m_disposed)
                co_return;
        }
        _data->pause();
        // Forced, because stars may have changed in a client's scope since the references were
        // last read.
        co_await _loadAllFavouriteRefs(true);
        if (!self || m_disposed)
            co_return;
        if (allClientFavourites() && m_active)
            co_await _allFavourites->start();
    } else {
        _allFavourites->pause();
        if (options.restoreView && remembered) {
            // The client view comes back with the fleet's presentation as it
            // is now.
            QJsonObject json = remembered->toJson();
            if (const std::optional<MapViewPreferences> current
                = m_hooks.captureView ? m_hooks.captureView() : std::nullopt) {
                const QJsonObject presentation
                    = MapViewCapture::fleetPresentation(current->fields());
                for (auto it = presentation.begin(); it != presentation.end(); ++it)
                    json.insert(it.key(), it.value());
            }
            std::optional<MapViewPreferences> merged;
            try {
                merged = MapViewPreferences::fromJson(json);
            } catch (const MapViewFormatException &error) {
                // A merge that does not parse is dropped: no view is applied, but the live fleet
                // still resumes below.
                qCWarning(lcLiveMap) << "client view:" << error.message();
            }
            if (merged)
                co_await _applyView(*merged);
            if (!self || m_disposed)
                co_return;
        }
        // Used once. Entering the favourites again captures a new one.
        m_favouritesBaseView.reset();
        // The search passes resumeFleet as false and loads the fleet it needs itself.
        if (m_active && options.resumeFleet)
            co_await _data->resume();
    }
    if (!self || m_disposed)
        co_return;
    if (m_hooks.refreshStats)
        m_hooks.refreshStats(false);
    _viewChanged();
    _scheduleCameraStep();
}

// True only when the account is known to have no favourites. While something is loading, or after
// a failure, an empty list proves nothing and the welcome would be wrong.
bool LiveMapScreenState::_emptyFavourites() const
{
    return allClientFavourites() && m_favouriteRefsLoaded && m_favouriteRefs.isEmpty()
        && !_allFavourites->loading() && !_allFavourites->error() && !m_favouritesError
        && !m_preferencesMessage;
}
