/*
 * Keeps a list that is already on show in step with the server without the user asking, and looks
 * after the counts, favourites and live updates that go with it. A refresh gathers everything into
 * locals across several waits and writes it to the controller in one go at the end. Since the
 * controller, session, list or client can change during a wait, each operation notes generation
 * numbers and pointers first and drops its result when they no longer match. Hierarchy counts are
 * loaded after the list, from the server or, in favourites mode, from a cached favourites query. A
 * live update and a change of favourites both lead back into these paths.
 */
#include "app/asset_control/workspace/asset_control_workspace_controller.h"

#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/data/asset_control_hierarchy_load.h"
#include "app/asset_control/data/asset_control_preferences_store.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_json.h"
#include "app/asset_control/workspace/asset_control_workspace_controller_rules.h"

#include <QJsonValue>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using namespace AssetControlWorkspaceRules;

// Background refresh.

QCoro::Task<void>
AssetControlWorkspaceController::refreshQuietly(AssetControlLiveRefreshReason reason)
{
    co_await _refreshQuietly(reason);
}

// The pending flag is raised before the checks, so a change that arrives while the screen is
// inactive or paused is remembered. It is lowered before the refresh starts, because
// _refreshQuietly raises it again when it is too busy to follow the change.
QCoro::Task<void> AssetControlWorkspaceController::followStructureChange()
{
    _structureRefreshPending = true;
    if (!active() || _retainedPaused)
        co_return;
    _structureRefreshPending = false;
    co_await _refreshQuietly(AssetControlLiveRefreshReason::structureChanged);
}

// Works in the order verify, bootstrap if due, first page, further pages, selected asset, then
// store. A failure before the store step leaves the rows on show, except when the server answers
// that access is gone.
QCoro::Task<void>
AssetControlWorkspaceController::_refreshQuietly(AssetControlLiveRefreshReason reason)
{
    // Marked ahead of the early returns below, so even a refresh that is skipped makes the next
    // periodic one reload the counts.
    if (reason == AssetControlLiveRefreshReason::structureChanged) {
        _countsStale = true;
        _favouriteCountsStale = true;
    }
    if (!_repository || !_page)
        co_return;
    // A change of structure that cannot be followed now is followed when
    // the dialog closes or the screen resumes.
    if (!active() || _retainedPaused || _initializing || _listLoading || _loadingMore || _refreshing
        || _dialogOpen) {
        if (reason == AssetControlLiveRefreshReason::structureChanged)
            _structureRefreshPending = true;
        co_return;
    }
    // The controller can be destroyed during any wait, so self is tested before a member is read
    // again.
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 list = _listGeneration;
    // Left out of current() on purpose of scope: opening another asset does not cancel the list
    // refresh, it only stops this run from writing the detail at the end.
    const quint64 detail = _detailGeneration;
    const std::optional<QString> selected = _selectedId;
    AssetControlRepository *repository = _repository.get();
    const auto current = [&] {
        return self && _current(session) && !_retainedPaused && _listGeneration == list
            && _repository.get() == repository;
    };
    // Blocks a second refresh while this one waits, as the guard above tests it.
    _refreshing = true;
    _changed();
    try {
        co_await _verifyRepository();
        if (!current())
            co_return;
        const bool favourites = _favouritesOnly;
        const bool loading = favourites ? _favouriteCountsLoading : _countsLoading;
        const bool stale = favourites ? _favouriteCountsStale : _countsStale;
        const bool loaded = favourites ? _favouriteCounts.has_value() : _counts.has_value();
        const std::optional<QDateTime> at = favourites ? _favouriteCountsLoadedAt : _countsLoadedAt;
        // Reasons other than periodic reload the bootstrap and counts each time. A periodic run
        // does so only when no count load is running and the counts are stale, absent or over 300
        // seconds old: at 300 seconds they are kept, at 301 they are reloaded.
        bool reload = true;
        if (reason == AssetControlLiveRefreshReason::periodic)
            reload = !loading && (stale || !loaded || !at || at->secsTo(clock()) > 300);
        if (favourites) {
            // The list below must come from a new query, so finished results go even when the
            // counts are kept.
            _favouriteQueries.clear();
            if (reload) {
                // Loads still running see another generation and will not store their result. They
                // also will not lower the loading flag, so it is lowered here; otherwise the next
                // count load would return at once.
                ++_favouritesGeneration;
                _favouriteQueriesInFlight.clear();
                _favouriteCountsLoading = false;
            }
        }
        std::optional<AssetControlBootstrap> bootstrap;
        if (reload) {
            AssetControlBootstrap fresh = co_await repository->bootstrap(_visibility);
            if (!current())
                co_return;
            // The selected scope no longer exists for this account. The 403 sends this to the
            // handler below, which treats it like the server's own refusal.
            if (!isAll(_scope) && !containsScope(fresh.scopes, _scope))
                throw AssetControlException(kScopeGone, {.statusCode = 403});
            // The scope still exists but the visibility setting hides it. The view falls back to
            // all scopes and starts an ordinary list load, and this refresh ends because its rows
            // would belong to the old scope.
            if (!isAll(_scope) && !containsScope(_visibility.visibleScopes(fresh.scopes), _scope)) {
                _bootstrap = fresh;
                _scope = AssetControlScope::all();
                _category = QStringLiteral("all");
                _selectedId.reset();
                _detail.reset();
                _detailOpen = false;
                _refreshing = false;
                _changed();
                _saveViewPreferences();
                _destination();
                _loadList(std::nullopt);
                co_return;
            }
            bootstrap = fresh;
        }
        // A copy, since the rows and counts of the page on show are still needed after the waits.
        const AssetControlPage old = *_page;
        AssetControlPage first = co_await _queryList(std::nullopt, old);
        if (!current())
            co_return;
        // A changed status count shows that the hierarchy counts are out of date too. If active
        // goes from 12 to 11, the counts are reloaded although they may be only a minute old.
        if (!reload) {
            for (AssetControlStatus status : countedStatuses())
                if (first.counts.of(status) != old.counts.of(status)) {
                    reload = true;
                    break;
                }
            if (reload) {
                AssetControlBootstrap fresh = co_await repository->bootstrap(_visibility);
                if (!current())
                    co_return;
                bootstrap = fresh;
            }
        }
        QList<AssetControlAsset> items = first.items;
        // Rows can move between pages while they are fetched, so ids keep an asset from being
        // listed twice.
        QSet<QString> ids;
        for (const AssetControlAsset &asset : items)
            ids.insert(asset.id);
        AssetControlPage last = first;
        QSet<QString> cursors;
        // Fetches as many rows as the user had already loaded, so the list does not shrink under
        // them. With 120 rows on show and pages of 50, the total goes 50, 100, 150 and stops. It
        // ends sooner when there is no further cursor.
        while (items.size() < old.items.size() && last.nextCursor) {
            const QString cursor = *last.nextCursor;
            // A server that hands out the same cursor again would keep this loop running without
            // end.
            if (cursors.contains(cursor))
                throw AssetControlFormatException(QStringLiteral("Repeated asset page."));
            cursors.insert(cursor);
            AssetControlPage next = co_await _queryList(cursor, old);
            if (!current())
                co_return;
            if (next.items.isEmpty())
                throw AssetControlFormatException(QStringLiteral("Invalid asset page."));
            for (const AssetControlAsset &asset : next.items)
                if (!ids.contains(asset.id)) {
                    ids.insert(asset.id);
                    items.append(asset);
                }
            last = next;
        }
        bool selectionGone = false;
        std::optional<AssetControlDetail> reloaded;
        // A detail load already under way brings its own result, so the selected asset is not
        // fetched a second time.
        if (selected && !_detailLoading) {
            try {
                AssetControlDetail loadedDetail
                    = co_await repository->detail(*selected, _visibility);
                if (!current())
                    co_return;
                const AssetControlAsset &asset = loadedDetail.asset;
                // The asset may still exist and yet no longer belong in this view: moved to
                // another scope, given another status, or removed from the favourites.
                selectionGone = asset.id != *selected || !matchesScope(asset)
                    || (_status != AssetControlStatus::all && asset.status != _status)
                    || (_favouritesOnly && _favourites && !_favourites->isFavourite(asset));
                if (!selectionGone)
                    reloaded = loadedDetail;
            } catch (const AssetControlException &error) {
                // Only a 403 or 404 means that this one asset is gone. An expired session or any
                // other failure ends the whole refresh instead of closing the detail.
                if (error.sessionExpired() || !goneStatus(error))
                    throw;
                selectionGone = true;
            }
            if (!current())
                co_return;
        }
        // No waits from here to the end, so the bootstrap, rows, checks and selection change
        // together.
        if (bootstrap)
            _bootstrap = bootstrap;
        // Takes its cursor from the last page fetched, so loading more continues after the joined
        // rows.
        AssetControlPage kept = last;
        kept.items = items;
        _page = kept;
        _loadedCursors = cursors;
        // Checks on assets that are no longer listed are dropped, so an action on the checked rows
        // cannot include one the user can't see.
        QSet<QString> checked;
        for (const QString &id : std::as_const(_checked))
            if (ids.contains(id))
                checked.insert(id);
        _checked = checked;
        _listLoadedAt = clock();
        _listError.reset();
        // The user may have selected or closed an asset during the waits; their newer choice wins.
        if (_detailGeneration == detail && _selectedId == selected) {
            if (selectionGone) {
                _selectedId.reset();
                _detail.reset();
                _detailOpen = false;
            } else if (reloaded) {
                _detail = reloaded;
            }
        }
        _refreshing = false;
        _changed();
        // Neither this nor the count load is awaited, so the new rows show first.
        _loadMetadata(session, list, true);
        if (reload)
            loadHierarchyCounts();
        _destination();
    } catch (...) {
        // A failure that belongs to an earlier session, list or client says nothing about the
        // present one.
        if (!current())
            co_return;
        _refreshing = false;
        const std::exception_ptr failure = std::current_exception();
        // Rethrown to sort it by type. Session errors are tried first, then loss of access, which
        // clears the page and shows the message. Other failures are swallowed, and the old rows
        // stay.
        try {
            std::rethrow_exception(failure);
        } catch (const AssetControlException &error) {
            if (sessionError(error))
                co_return;
            if (goneStatus(error)) {
                _page.reset();
                _detail.reset();
                _bootstrap.reset();
                _counts.reset();
                _selectedId.reset();
                _checked.clear();
                _error = error.message();
                _changed();
                _destination();
                co_return;
            }
        } catch (...) { }
        _changed();
    }
}

QCoro::Task<void> AssetControlWorkspaceController::loadHierarchyCounts()
{
    co_await _loadHierarchyCounts();
}

QCoro::Task<void> AssetControlWorkspaceController::_loadHierarchyCounts()
{
    if (_favouritesOnly) {
        co_await _loadFavouriteHierarchyCounts();
        co_return;
    }
    NativeAssetControlApi *api = client();
    if (_countsLoading || !api || !_bootstrap || !active())
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    // The new number marks this load as the latest; an older one that finishes late can neither
    // store its counts nor lower the loading flag.
    const quint64 counts = ++_countsGeneration;
    const AssetControlBootstrap bootstrap = *_bootstrap;
    // Captured by value, unlike in the refresh, because it is handed to the loader.
    const auto current = [self, session, counts, api] {
        return self && self->_current(session) && self->_countsGeneration == counts
            && self->client() == api;
    };
    _countsLoading = true;
    try {
        AssetControlHierarchyCounts loaded
            = co_await loadAssetControlHierarchyCounts(*api, bootstrap, current, _visibility);
        if (current()) {
            _counts = loaded;
            _countsLoadedAt = clock();
            // If the scopes changed during the load, the counts are shown but stay stale, so the
            // next periodic refresh fetches them again.
            _countsStale = !(_bootstrap && _bootstrap->scopes == bootstrap.scopes);
            _changed();
        }
    } catch (const AssetControlException &error) {
        if (current()) {
            _countsStale = true;
            sessionError(error);
        }
    } catch (...) {
        if (current())
            _countsStale = true;
    }
    if (self && _countsGeneration == counts)
        _countsLoading = false;
}

// Counts locally: one query for the favourites in all scopes is grouped by scope. It goes through
// _queryFavourites, so a result already cached or in flight under the same key is reused.
QCoro::Task<void> AssetControlWorkspaceController::_loadFavouriteHierarchyCounts()
{
    if (!_repository || !_bootstrap || !active() || !_favouritesOnly || _favouriteCountsLoading)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 favourites = _favouritesGeneration;
    const QList<AssetControlScope> scopes = _bootstrap->scopes;
    _favouriteCountsLoading = true;
    try {
        AssetControlFavouriteQuery found = co_await _queryFavourites(
            QString(), AssetControlScope::all(), QStringLiteral("reference"));
        if (self && _current(session) && _favouritesGeneration == favourites) {
            _favouriteCounts = assetControlFavouriteHierarchyCounts(found.assets, scopes);
            _favouriteCountsLoadedAt = clock();
            _favouriteCountsStale = !(_bootstrap && _bootstrap->scopes == scopes);
            _changed();
        }
    } catch (const AssetControlException &error) {
        if (self && _current(session) && _favouritesGeneration == favourites) {
            _favouriteCountsStale = true;
            sessionError(error);
        }
    } catch (...) {
        if (self && _current(session) && _favouritesGeneration == favourites)
            _favouriteCountsStale = true;
    }
    if (self && _sessionGeneration == session && _favouritesGeneration == favourites)
        _favouriteCountsLoading = false;
}

// Trimming lets "pump" and " pump " share one entry. Visibility is part of the key because it
// changes which assets a query may return.
AssetControlFavouriteQueryKey
AssetControlWorkspaceController::_favouriteQueryKey(const AssetControlScope &scope,
                                                    const QString &query, const QString &sort) const
{
    return {query.trimmed(), scope.key(), sort, _visibility};
}

// Answers from the cache, then from an identical query in flight, and only then from the server.
QCoro::Task<AssetControlFavouriteQuery>
AssetControlWorkspaceController::_queryFavourites(QString query, AssetControlScope scope,
                                                  QString sort)
{
    if (!_favourites)
        throw AssetControlException(
            QStringLiteral("Favourites are not available for this account."));
    QPointer<AssetControlWorkspaceController> self(this);
    if (!_favourites->loaded()) {
        co_await _favourites->refresh();
        if (!self)
            throw AssetControlException(kAccountChanged,
                                        {.sessionExpired = true, .accountChanged = true});
        // Tested again, since the favourites object may have been replaced or its load may have
        // failed during the wait.
        if (!_favourites || !_favourites->loaded()) {
            if (_favourites && _favourites->failure())
                throw AssetControlException(*_favourites->failure());
            throw AssetControlException(
                QStringLiteral("Could not load your favourites. Try again."));
        }
    }
    NativeAssetControlApi *api = client();
    if (!api)
        throw AssetControlException(
            QStringLiteral("Favourites are not available for this account."));
    // Read after the favourites have loaded. Their arrival can raise the generation through
    // _favouritesChanged, and a number taken earlier would make this query look outdated.
    const quint64 session = _sessionGeneration;
    const quint64 favourites = _favouritesGeneration;
    const AssetControlFavouriteQueryKey key = _favouriteQueryKey(scope, query, sort);
    if (const auto found = _favouriteQueries.constFind(key);
        found != _favouriteQueries.constEnd()) {
        AssetControlFavouriteQuery cached = *found;
        co_return cached;
    }
    if (const auto running = _favouriteQueriesInFlight.value(key)) {
        AssetControlFavouriteQuery shared
            = co_await Latch<AssetControlFavouriteQuery>::wait(running);
        co_return shared;
    }
    // Registered before the first wait of the load, so a second caller with the same key finds it.
    auto latch = Latch<AssetControlFavouriteQuery>::create();
    _favouriteQueriesInFlight.insert(key, latch);
    AssetControlFavourites *owner = _favourites.get();
    const auto current = [self, session, favourites, api, owner] {
        return self && self->_current(session) && self->_favouritesGeneration == favourites
            && self->client() == api && self->_favourites.get() == owner;
    };
    try {
        AssetControlFavouriteQuery found = co_await loadAssetControlFavouriteQuery(
            _bootstrap && _bootstrap->features.categories,
            _bootstrap && _bootstrap->features.sorting, owner->refs(), current, key.query, *api,
            scope, sort, key.visibility);
        // The map may have been cleared and a newer load entered under this key, so only this
        // load's own latch is removed. An outdated result still goes to its callers but is not
        // cached.
        if (self && _favouriteQueriesInFlight.value(key) == latch) {
            _favouriteQueriesInFlight.remove(key);
            if (current())
                _favouriteQueries.insert(key, found);
        }
        latch->complete(found);
        co_return found;
    } catch (...) {
        if (self && _favouriteQueriesInFlight.value(key) == latch)
            _favouriteQueriesInFlight.remove(key);
        // Both outcomes settle the latch; callers waiting on it would otherwise not resume.
        latch->fail(std::current_exception());
        throw;
    }
}

QCoro::Task<void> AssetControlWorkspaceController::_startFavourites(quint64 session)
{
    NativeAssetControlApi *api = client();
    if (!api || !m_inputs.verifyAccount || !m_inputs.mapPreferencesStore)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const MapViewScope scope = co_await m_inputs.verifyAccount();
    if (!self || !_current(session) || client() != api)
        co_return;
    // The verified account must match the client's origin and user id. Without this, one account's
    // favourites could be opened with another account's client.
    const std::optional<AccountScope> expected = AccountScope::make(
        api->platform().origin(), scope.websiteUserId(), api->platform().origin());
    if (!expected || !(*expected == scope)
        || QString::number(scope.websiteUserId()) != api->websiteUserId())
        throw AssetControlException(kAccountChanged,
                                    {.sessionExpired = true, .accountChanged = true});
    auto favourites = std::make_unique<AssetControlFavourites>(
        m_inputs.preferencesSync,
        [self, api](const AssetControlException &error) {
            if (self && self->client() == api)
                self->sessionError(error);
        },
        scope, m_inputs.mapPreferencesStore,
        [self, api]() -> QCoro::Task<void> {
            if (!self || self->client() != api)
                throw AssetControlException(kAccountChanged,
                                            {.sessionExpired = true, .accountChanged = true});
            return self->_verifyRepository();
        });
    connect(favourites.get(), &ChangeNotifier::changed, this, [this] { _favouritesChanged(); });
    // Stored before start(), because _favouritesChanged ignores notifications while _favourites is
    // empty.
    _favourites = std::move(favourites);
    AssetControlFavourites *started = _favourites.get();
    co_await started->start();
}

// Raising the generation shuts out running loads, and clearing the in-flight map makes later
// callers start anew instead of joining them. The loading flag is lowered here since an outdated
// load leaves it alone.
void AssetControlWorkspaceController::_dropFavouriteQueries()
{
    ++_favouritesGeneration;
    _favouriteQueries.clear();
    _favouriteQueriesInFlight.clear();
    _favouriteCounts.reset();
    _favouriteCountsLoadedAt.reset();
    _favouriteCountsLoading = false;
}

void AssetControlWorkspaceController::_favouritesChanged()
{
    if (!_favourites)
        return;
    // The notifier also fires when the set of favourites is the same; cached queries are dropped
    // only when the references differ.
    if (_favourites->refs() != _favouriteRefs) {
        _favouriteRefs = _favourites->refs();
        _dropFavouriteQueries();
        if (_favouritesOnly) {
            // Noted for later, as a paused or inactive screen does not load its list.
            if (_retainedPaused || !active())
                _listReloadPending = true;
            else if (!_initializing && !_dialogOpen)
                _loadList(std::nullopt);
        }
    }
    _changed();
}

void AssetControlWorkspaceController::_startLiveUpdates(bool refresh)
{
    NativeAssetControlApi *api = client();
    if (!api || !active() || _retainedPaused)
        return;
    // Built once and kept; later calls only start it again.
    if (!_liveUpdates) {
        QPointer<AssetControlWorkspaceController> self(this);
        _liveUpdates = std::make_unique<AssetControlLiveUpdates>(
            &api->platform(), [api]() -> QCoro::Task<void> { return api->verifyAccount(); },
            [self](AssetControlLiveRefreshReason reason) -> QCoro::Task<void> {
                // An update can arrive after the controller is gone, and the caller still needs a
                // task to await, so it gets one that finishes at once.
                if (!self)
                    return []() -> QCoro::Task<void> { co_return; }();
                return self->refreshQuietly(reason);
            },
            [self, api](const AssetControlException &error) {
                if (self && self->client() == api)
                    self->sessionError(error);
            },
            m_inputs.liveTiming);
        // The header's live status follows the connection.
        _liveUpdates->addListener(this, [this] { _changed(); });
        _changed();
    }
    _liveUpdates->start(refresh);
}

void AssetControlWorkspaceController::_startClock()
{
    _clock.start();
}
