#include "app/asset_control/workspace/asset_control_workspace_controller.h"

#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/data/asset_control_hierarchy_load.h"
#include "app/asset_control/data/asset_control_preferences_store.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_json.h"

#include <QJsonValue>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kGenericFailure
    = QStringLiteral("Asset Control could not load. Check your connection and try again.");
const QString kScopeGone = QStringLiteral("This client, customer or site is no longer available.");
const QString kOutOfScope
    = QStringLiteral("This asset is no longer in the selected scope. Refresh the list.");
const QString kAccountChanged = QStringLiteral("Your account changed. Reopen Asset Control.");

bool goneStatus(const AssetControlException &error)
{
    return error.statusCode() == 403 || error.statusCode() == 404;
}

bool containsScope(const QList<AssetControlScope> &scopes, const AssetControlScope &scope)
{
    return std::any_of(scopes.begin(), scopes.end(),
                       [&](const AssetControlScope &each) { return each == scope; });
}

bool isAll(const AssetControlScope &scope)
{
    return scope == AssetControlScope::all();
}

// Closes and deletes a client at once: what it still waits for fails as
// closed. The reader borrows the client, so it goes first.
void retire(std::unique_ptr<AssetControlRepository> repository,
            std::unique_ptr<NativeAssetControlHistoryApi> history = {})
{
    history.reset();
    if (repository)
        repository->close();
}

QList<AssetControlStatus> countedStatuses()
{
    return {AssetControlStatus::all, AssetControlStatus::active,
            AssetControlStatus::activationReady, AssetControlStatus::deactivated};
}

} // namespace

std::function<QDateTime()> AssetControlWorkspaceController::clock
    = [] { return QDateTime::currentDateTime(); };

size_t qHash(const AssetControlFavouriteQueryKey &key, size_t seed)
{
    return qHashMulti(seed, key.query, key.scopeKey, key.sort, key.visibility);
}

AssetControlWorkspaceController::AssetControlWorkspaceController(AssetControlWorkspaceInputs inputs,
                                                                 QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , _columns(assetControlDefaultFleetColumns())
{
    _scope = m_inputs.initialScope;
    _selectedId = m_inputs.initialAssetId;
    _detailOpen = m_inputs.initialAssetId.has_value();
    _revealDestinationHierarchy = m_inputs.initialAssetId || !isAll(m_inputs.initialScope);
    _initialAssetStatusPending = m_inputs.initialAssetId.has_value();
    _clock.setInterval(60s);
    connect(&_clock, &QTimer::timeout, this, [this] {
        if (active())
            _changed();
    });
    _pageRefresh.setInterval(10s);
    connect(&_pageRefresh, &QTimer::timeout, this, [this] { _refreshDetailQuietly(); });
    _searchDelay.setSingleShot(true);
    _searchDelay.setInterval(300ms);
    connect(&_searchDelay, &QTimer::timeout, this, [this] {
        if (active())
            _loadList(std::nullopt);
    });
}

AssetControlWorkspaceController::~AssetControlWorkspaceController()
{
    _suspend();
}

NativeAssetControlApi *AssetControlWorkspaceController::client() const
{
    return dynamic_cast<NativeAssetControlApi *>(_repository.get());
}

bool AssetControlWorkspaceController::management() const
{
    return _bootstrap && _bootstrap->features.management && client();
}

AssetControlHierarchyMode AssetControlWorkspaceController::effectiveMode() const
{
    if (_hierarchyMode == AssetControlHierarchyMode::categories
        && !(_bootstrap && _bootstrap->features.categories))
        return AssetControlHierarchyMode::tree;
    return _hierarchyMode;
}

QString AssetControlWorkspaceController::scopeLabel() const
{
    if (isAll(_scope))
        return _favouritesOnly ? QStringLiteral("Favourites") : QStringLiteral("All assets");
    if (_bootstrap)
        for (const AssetControlScope &scope : _bootstrap->scopes)
            if (scope == _scope)
                return scope.label();
    return _scope.label();
}

bool AssetControlWorkspaceController::matchesScope(const AssetControlAsset &asset) const
{
    if (_scope.type == QLatin1String("client"))
        return asset.clientId == _scope.id;
    if (_scope.type == QLatin1String("customer"))
        return asset.customerId == _scope.id;
    if (_scope.type == QLatin1String("site"))
        return asset.siteId == _scope.id;
    return true;
}

double AssetControlWorkspaceController::listWidth(double available) const
{
    const double inner = available - 9;
    const double split = _listSplit.value_or(_tableView ? 7.0 / 12 : 5.0 / 12);
    return std::clamp(inner * split, 320.0, std::max(320.0, inner - 380));
}

bool AssetControlWorkspaceController::_current(quint64 session) const
{
    return active() && _sessionGeneration == session;
}

QString AssetControlWorkspaceController::_failureText(std::exception_ptr failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        return error.message();
    } catch (...) {
        return kGenericFailure;
    }
}

QString AssetControlWorkspaceController::_requestSort() const
{
    return _bootstrap && _bootstrap->features.sorting ? _sort : QStringLiteral("reference");
}

QString AssetControlWorkspaceController::_requestCategory() const
{
    return _bootstrap && _bootstrap->features.categories ? _category : QStringLiteral("all");
}

// Start-up.

QCoro::Task<void> AssetControlWorkspaceController::initialize(std::optional<QString> selectId)
{
    co_await _initialize(std::move(selectId));
}

QCoro::Task<void> AssetControlWorkspaceController::_initialize(std::optional<QString> selectId)
{
    if (!active() || !m_inputs.createRepository)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    _suspend();
    const quint64 session = _sessionGeneration;
    _selectedId = selectId;
    _initializing = true;
    _error.reset();
    _changed();
    try {
        std::unique_ptr<AssetControlRepository> made = co_await m_inputs.createRepository();
        if (!self || !_current(session)) {
            retire(std::move(made));
            co_return;
        }
        _repository = std::move(made);
        _setEditorVisibility(AssetControlEditorVisibility::active);
        AssetControlRepository *repository = _repository.get();
        AssetControlBootstrap bootstrap = co_await repository->bootstrap({});
        if (!self || !_current(session))
            co_return;
        _bootstrap = bootstrap;
        if (NativeAssetControlApi *api = client())
            _historyApi = std::make_unique<NativeAssetControlHistoryApi>(*api);
        _changed();
        co_await _restoreViewPreferences(session);
        if (!self || !_current(session))
            co_return;
        _visibility = bootstrap.features.hierarchyVisibility && !_revealDestinationHierarchy
            ? _savedVisibility
            : AssetControlHierarchyVisibility {};
        if (!_visibility.isFull()) {
            AssetControlBootstrap visible = co_await repository->bootstrap(_visibility);
            if (!self || !_current(session))
                co_return;
            _bootstrap = visible;
            _changed();
        }
        if (!isAll(_scope) && containsScope(_bootstrap->scopes, _scope)
            && !containsScope(_visibility.visibleScopes(_bootstrap->scopes), _scope)) {
            _scope = AssetControlScope::all();
            _category = QStringLiteral("all");
            _selectedId.reset();
            _detailOpen = false;
            _changed();
            _saveViewPreferences();
            _destination();
        }
        co_await _startFavourites(session);
        if (!self || !_current(session))
            co_return;
        _initializing = false;
        _changed();
        _startClock();
        loadHierarchyCounts();
        if (!isAll(_scope) && !containsScope(_bootstrap->scopes, _scope)) {
            _selectedId.reset();
            _detail.reset();
            _detailOpen = false;
            _listError = kScopeGone;
            _changed();
            _destination();
            co_return;
        }
        co_await _loadList(_selectedId);
        if (!self || !_current(session))
            co_return;
        _startLiveUpdates(false);
    } catch (...) {
        if (self && _current(session))
            _fail(std::current_exception());
    }
}

void AssetControlWorkspaceController::_fail(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        if (sessionError(error))
            return;
    } catch (...) { }
    _initializing = false;
    _error = _failureText(failure);
    _changed();
}

bool AssetControlWorkspaceController::sessionError(const AssetControlException &error)
{
    if (!error.sessionExpired())
        return false;
    _suspend();
    _initializing = false;
    _error = error.message();
    _selectedId.reset();
    _detailOpen = false;
    _category = QStringLiteral("all");
    _scope = AssetControlScope::all();
    _searchText.clear();
    _changed();
    _destination();
    if (!_authReported && !error.accountChanged()) {
        _authReported = true;
        if (m_inputs.onAuthExpired)
            m_inputs.onAuthExpired();
    }
    return true;
}

void AssetControlWorkspaceController::_destination()
{
    if (m_inputs.onDestination)
        m_inputs.onDestination(_scope, _selectedId);
}

QCoro::Task<void> AssetControlWorkspaceController::_verifyRepository()
{
    if (!_repository)
        throw AssetControlException(kAccountChanged,
                                    {.sessionExpired = true, .accountChanged = true});
    co_await _repository->verifyAccount();
}

// The list.

QCoro::Task<void> AssetControlWorkspaceController::loadList(std::optional<QString> selectId)
{
    co_await _loadList(std::move(selectId));
}

QCoro::Task<void> AssetControlWorkspaceController::_loadList(std::optional<QString> selectId)
{
    if (!_repository || !active())
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 list = ++_listGeneration;
    ++_detailGeneration;
    _loadedCursors.clear();
    _checked.clear();
    Q_EMIT listReset();
    _refreshing = false;
    _listLoading = true;
    _detailLoading = selectId.has_value();
    _loadingMore = false;
    _listError.reset();
    _detailError.reset();
    _page.reset();
    _detail.reset();
    _selectedId = selectId;
    _changed();
    _destination();
    _loadMetadata(session, list, false);
    try {
        AssetControlPage page = co_await _queryList(std::nullopt, std::nullopt);
        if (!self || !_current(session) || _listGeneration != list)
            co_return;
        _page = page;
        _listLoadedAt = clock();
        _listLoading = false;
        _changed();
        if (_favouritesOnly)
            _loadMetadata(session, list, true);
        std::optional<QString> target = _selectedId;
        const bool automatic = !target && _wide && !page.items.isEmpty();
        if (automatic)
            target = page.items.first().id;
        if (!target) {
            _detailLoading = false;
            _changed();
            _destination();
            co_return;
        }
        const bool reveal = automatic ? false : (_wide ? _showInspector : true);
        co_await _select(*target, reveal);
    } catch (...) {
        if (!self || _sessionGeneration != session || _listGeneration != list)
            co_return;
        const std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const AssetControlException &error) {
            if (sessionError(error))
                co_return;
        } catch (...) { }
        _listLoading = false;
        _detailLoading = false;
        _detailOpen = false;
        _listError = _failureText(failure);
        _changed();
        _destination();
    }
}

QCoro::Task<AssetControlPage>
AssetControlWorkspaceController::_queryList(std::optional<QString> cursor,
                                            std::optional<AssetControlPage> filters)
{
    const AssetControlScope scope = filters ? filters->scope : _scope;
    const QString query = filters ? filters->query : this->query();
    const AssetControlStatus status = filters ? filters->status : _status;
    const bool sorting = _bootstrap && _bootstrap->features.sorting;
    const bool categories = _bootstrap && _bootstrap->features.categories;
    const QString sort = !sorting ? QStringLiteral("reference") : filters ? filters->sort : _sort;
    const QString category = !categories ? QStringLiteral("all")
        : filters                        ? filters->category
                                         : _category;
    const AssetControlHierarchyVisibility visibility = _visibility;
    if (_favouritesOnly) {
        AssetControlFavouriteQuery found = co_await _queryFavourites(query, scope, sort);
        AssetControlPage page = found.filter(category, status).page;
        co_return page;
    }
    AssetControlRepository *repository = _repository.get();
    if (sorting || categories) {
        AssetControlPage page = co_await repository->listFiltered(category, cursor, query, scope,
                                                                  sort, status, visibility);
        co_return page;
    }
    AssetControlPage page = co_await repository->list(cursor, scope, status, visibility, 50, query);
    co_return page;
}

QCoro::Task<void> AssetControlWorkspaceController::loadMore()
{
    if (!_repository || !_page || !_page->nextCursor || _loadingMore || _listLoading || !active()
        || _favouritesOnly)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 list = ++_listGeneration;
    const QString cursor = *_page->nextCursor;
    if (_loadedCursors.contains(cursor))
        co_return;
    _loadedCursors.insert(cursor);
    _loadingMore = true;
    _changed();
    try {
        AssetControlPage next = co_await _queryList(cursor, _page);
        if (!self || !_current(session) || _listGeneration != list || !_page)
            co_return;
        QSet<QString> kept;
        for (const AssetControlAsset &asset : _page->items)
            kept.insert(asset.id);
        for (const AssetControlAsset &asset : next.items)
            if (!kept.contains(asset.id)) {
                _page->items.append(asset);
                kept.insert(asset.id);
            }
        _page->nextCursor = next.nextCursor;
        _page->counts = next.counts;
        _page->totalMatching = next.totalMatching;
        _loadingMore = false;
        _changed();
    } catch (...) {
        if (!self || _sessionGeneration != session || _listGeneration != list)
            co_return;
        _loadedCursors.remove(cursor);
        _loadingMore = false;
        const std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const AssetControlException &error) {
            if (sessionError(error))
                co_return;
        } catch (...) { }
        if (showMessage)
            showMessage(_failureText(failure));
        _changed();
    }
}

QCoro::Task<void> AssetControlWorkspaceController::_loadMetadata(quint64 session, quint64 list,
                                                                 bool quiet)
{
    if (_favouritesOnly) {
        _summary.reset();
        _metadataError.reset();
        const auto found
            = _favouriteQueries.constFind(_favouriteQueryKey(_scope, query(), _requestSort()));
        if (found == _favouriteQueries.constEnd())
            _categories.reset();
        else
            _categories = found->filter(_category, _status).categories;
        _changed();
        co_return;
    }
    if (!quiet) {
        _categories.reset();
        _summary.reset();
        _metadataError.reset();
        _changed();
    }
    if (!client() || !_bootstrap)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    QCoro::Task<void> categories = _loadCategories(session, list);
    QCoro::Task<void> summary = _loadSummary(session, list);
    co_await std::move(categories);
    if (!self)
        co_return;
    co_await std::move(summary);
}

// A count or category read that failed says so in the summary line, unless
// the session failed (handled as such) or the list has moved on.
void AssetControlWorkspaceController::_countsFailed(quint64 session, quint64 list,
                                                    std::exception_ptr failure)
{
    if (!_current(session) || _listGeneration != list)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        if (sessionError(error))
            return;
    } catch (...) { }
    _metadataError = QStringLiteral("Fleet counts could not refresh.");
    _changed();
}

QCoro::Task<void> AssetControlWorkspaceController::_loadCategories(quint64 session, quint64 list)
{
    if (!_bootstrap->features.categories)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    try {
        AssetControlCategories categories
            = co_await _repository->categories(_scope, _status, _visibility, query());
        if (self && _current(session) && _listGeneration == list) {
            _categories = categories;
            _changed();
        }
    } catch (...) {
        if (self)
            _countsFailed(session, list, std::current_exception());
    }
}

QCoro::Task<void> AssetControlWorkspaceController::_loadSummary(quint64 session, quint64 list)
{
    if (!_bootstrap->features.summary)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    try {
        AssetControlSummary summary = co_await _repository->summary(_requestCategory(), query(),
                                                                    _scope, _status, _visibility);
        if (self && _current(session) && _listGeneration == list) {
            _summary = summary;
            _changed();
        }
    } catch (...) {
        if (self)
            _countsFailed(session, list, std::current_exception());
    }
}

// Selection.

QCoro::Task<void> AssetControlWorkspaceController::select(QString assetId, bool reveal)
{
    co_await _select(std::move(assetId), reveal);
}

QCoro::Task<void> AssetControlWorkspaceController::_select(QString assetId, bool reveal)
{
    if (!_repository || !active())
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 detail = ++_detailGeneration;
    _selectedId = assetId;
    if (reveal) {
        _detailOpen = true;
        _showInspector = true;
    }
    _detail.reset();
    _detailError.reset();
    _detailLoading = true;
    _changed();
    if (reveal)
        _saveViewPreferences();
    _destination();
    try {
        AssetControlDetail loaded = co_await _repository->detail(assetId, _visibility);
        if (!self || !_current(session) || _detailGeneration != detail)
            co_return;
        const AssetControlAsset &asset = loaded.asset;
        if (_initialAssetStatusPending && assetId == m_inputs.initialAssetId && asset.id == assetId
            && matchesScope(asset)) {
            _initialAssetStatusPending = false;
            if (_status != AssetControlStatus::all && _status != asset.status) {
                _status = asset.status;
                _changed();
                co_await _loadList(assetId);
                co_return;
            }
        }
        if (asset.id != assetId || !matchesScope(asset)
            || (_status != AssetControlStatus::all && _status != asset.status))
            throw AssetControlException(kOutOfScope);
        _detail = loaded;
        _detailLoading = false;
        _changed();
        _syncPageRefresh();
    } catch (...) {
        if (!self || _sessionGeneration != session || _detailGeneration != detail)
            co_return;
        const std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const AssetControlException &error) {
            if (sessionError(error))
                co_return;
        } catch (...) { }
        _detailLoading = false;
        _detailError = _failureText(failure);
        _changed();
    }
}

void AssetControlWorkspaceController::closeDetail()
{
    ++_detailGeneration;
    _detailOpen = false;
    _changed();
    _destination();
}

void AssetControlWorkspaceController::openAssetPage()
{
    if (!_selectedId)
        return;
    _assetPageOpen = true;
    _changed();
    _syncPageRefresh();
}

void AssetControlWorkspaceController::closeAssetPage()
{
    _assetPageOpen = false;
    _changed();
    _syncPageRefresh();
}

void AssetControlWorkspaceController::_syncPageRefresh()
{
    if (_assetPageOpen && _selectedId && active() && !_initializing) {
        if (!_pageRefresh.isActive())
            _pageRefresh.start();
        return;
    }
    _pageRefresh.stop();
}

QCoro::Task<void> AssetControlWorkspaceController::_refreshDetailQuietly()
{
    if (!_repository || !_selectedId || !_assetPageOpen || !active() || _detailLoading
        || _dialogOpen)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 detail = _detailGeneration;
    const QString selected = *_selectedId;
    try {
        AssetControlDetail loaded = co_await _repository->detail(selected, _visibility);
        if (self && _current(session) && _detailGeneration == detail && _selectedId == selected
            && loaded.asset.id == selected) {
            _detail = loaded;
            _changed();
        }
    } catch (const AssetControlException &error) {
        if (!self || _sessionGeneration != session || sessionError(error))
            co_return;
        if (_detailGeneration != detail || _selectedId != selected || !goneStatus(error))
            co_return;
        _selectedId.reset();
        _detail.reset();
        _detailOpen = false;
        _changed();
        _destination();
        _initialize(std::nullopt);
    } catch (...) { }
}

// Background refresh.

QCoro::Task<void>
AssetControlWorkspaceController::refreshQuietly(AssetControlLiveRefreshReason reason)
{
    co_await _refreshQuietly(reason);
}

QCoro::Task<void>
AssetControlWorkspaceController::_refreshQuietly(AssetControlLiveRefreshReason reason)
{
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
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 list = _listGeneration;
    const quint64 detail = _detailGeneration;
    const std::optional<QString> selected = _selectedId;
    AssetControlRepository *repository = _repository.get();
    const auto current = [&] {
        return self && _current(session) && !_retainedPaused && _listGeneration == list
            && _repository.get() == repository;
    };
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
        bool reload = true;
        if (reason == AssetControlLiveRefreshReason::periodic)
            reload = !loading && (stale || !loaded || !at || at->secsTo(clock()) > 300);
        if (favourites) {
            _favouriteQueries.clear();
            if (reload) {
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
            if (!isAll(_scope) && !containsScope(fresh.scopes, _scope))
                throw AssetControlException(kScopeGone, {.statusCode = 403});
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
        const AssetControlPage old = *_page;
        AssetControlPage first = co_await _queryList(std::nullopt, old);
        if (!current())
            co_return;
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
        QSet<QString> ids;
        for (const AssetControlAsset &asset : items)
            ids.insert(asset.id);
        AssetControlPage last = first;
        QSet<QString> cursors;
        while (items.size() < old.items.size() && last.nextCursor) {
            const QString cursor = *last.nextCursor;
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
        if (selected && !_detailLoading) {
            try {
                AssetControlDetail loadedDetail
                    = co_await repository->detail(*selected, _visibility);
                if (!current())
                    co_return;
                const AssetControlAsset &asset = loadedDetail.asset;
                selectionGone = asset.id != *selected || !matchesScope(asset)
                    || (_status != AssetControlStatus::all && asset.status != _status)
                    || (_favouritesOnly && _favourites && !_favourites->isFavourite(asset));
                if (!selectionGone)
                    reloaded = loadedDetail;
            } catch (const AssetControlException &error) {
                if (error.sessionExpired() || !goneStatus(error))
                    throw;
                selectionGone = true;
            }
            if (!current())
                co_return;
        }
        if (bootstrap)
            _bootstrap = bootstrap;
        AssetControlPage kept = last;
        kept.items = items;
        _page = kept;
        _loadedCursors = cursors;
        QSet<QString> checked;
        for (const QString &id : std::as_const(_checked))
            if (ids.contains(id))
                checked.insert(id);
        _checked = checked;
        _listLoadedAt = clock();
        _listError.reset();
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
        _loadMetadata(session, list, true);
        if (reload)
            loadHierarchyCounts();
        _destination();
    } catch (...) {
        if (!current())
            co_return;
        _refreshing = false;
        const std::exception_ptr failure = std::current_exception();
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
    const quint64 counts = ++_countsGeneration;
    const AssetControlBootstrap bootstrap = *_bootstrap;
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

AssetControlFavouriteQueryKey
AssetControlWorkspaceController::_favouriteQueryKey(const AssetControlScope &scope,
                                                    const QString &query, const QString &sort) const
{
    return {query.trimmed(), scope.key(), sort, _visibility};
}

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
    _favourites = std::move(favourites);
    AssetControlFavourites *started = _favourites.get();
    co_await started->start();
}

void AssetControlWorkspaceController::_favouritesChanged()
{
    if (!_favourites)
        return;
    if (_favourites->refs() != _favouriteRefs) {
        _favouriteRefs = _favourites->refs();
        ++_favouritesGeneration;
        _favouriteQueries.clear();
        _favouriteQueriesInFlight.clear();
        _favouriteCounts.reset();
        _favouriteCountsLoadedAt.reset();
        _favouriteCountsLoading = false;
        if (_favouritesOnly) {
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
    if (!_liveUpdates) {
        QPointer<AssetControlWorkspaceController> self(this);
        _liveUpdates = std::make_unique<AssetControlLiveUpdates>(
            &api->platform(), [api]() -> QCoro::Task<void> { return api->verifyAccount(); },
            [self](AssetControlLiveRefreshReason reason) -> QCoro::Task<void> {
                if (!self)
                    return []() -> QCoro::Task<void> { co_return; }();
                return self->_refreshQuietly(reason);
            },
            [self, api](const AssetControlException &error) {
                if (self && self->client() == api)
                    self->sessionError(error);
            },
            m_inputs.liveTiming);
    }
    _liveUpdates->start(refresh);
}

void AssetControlWorkspaceController::_startClock()
{
    _clock.start();
}

// Life cycle.

void AssetControlWorkspaceController::setTabVisible(bool visible)
{
    const bool wasActive = active() && _dependenciesSeen;
    _tickerEnabled = visible;
    if (!_dependenciesSeen) {
        _dependenciesSeen = true;
        if (active())
            _initialize(m_inputs.initialAssetId);
        return;
    }
    _activityChanged(wasActive);
}

void AssetControlWorkspaceController::setForeground(bool foreground)
{
    const bool wasActive = active();
    _foreground = foreground;
    if (!_dependenciesSeen)
        return;
    if (active() && !wasActive) {
        _resume();
        return;
    }
    if (!_foreground && !_dialogOpen) {
        _suspend();
        _changed();
        return;
    }
    if (wasActive && !active())
        _pause();
}

void AssetControlWorkspaceController::_activityChanged(bool wasActive)
{
    if (active() && !wasActive)
        _resume();
    else if (wasActive && !active())
        _pause();
}

void AssetControlWorkspaceController::_resume()
{
    QTimer::singleShot(0, this, [this] {
        if (active())
            _destination();
    });
    if (_dialogOpen) {
        _reinitialiseAfterDialog = true;
        _setEditorVisibility(AssetControlEditorVisibility::active, true);
        return;
    }
    if (!_repository || !_bootstrap || !_page) {
        _initialize(_selectedId);
        return;
    }
    _resumeRetained();
}

void AssetControlWorkspaceController::_pause()
{
    if (_dialogOpen) {
        _reinitialiseAfterDialog = true;
        _setEditorVisibility(AssetControlEditorVisibility::hidden);
        return;
    }
    if (_foreground)
        _pauseRetained();
    else
        _suspend();
    _changed();
}

void AssetControlWorkspaceController::_pauseRetained()
{
    ++_lifecycleGeneration;
    _retainedPaused = true;
    _listReloadPending = _listLoading || !_page;
    _detailReloadPending = _detailLoading;
    ++_listGeneration;
    ++_detailGeneration;
    ++_countsGeneration;
    ++_favouritesGeneration;
    _countsLoading = false;
    _favouriteCountsLoading = false;
    _favouriteQueries.clear();
    _favouriteQueriesInFlight.clear();
    _cancelSearchDelay();
    _clock.stop();
    _pageRefresh.stop();
    if (_liveUpdates)
        _liveUpdates->pause();
    if (_favourites)
        _favourites->pause();
    _refreshing = false;
    _loadingMore = false;
    _detailLoading = false;
    _listLoading = false;
}

QCoro::Task<void> AssetControlWorkspaceController::_resumeRetained()
{
    if (!_repository)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 lifecycle = ++_lifecycleGeneration;
    AssetControlRepository *repository = _repository.get();
    const auto current = [&] {
        return self && _current(session) && _lifecycleGeneration == lifecycle
            && _repository.get() == repository;
    };
    _changed();
    try {
        co_await _verifyRepository();
        if (!current())
            co_return;
        if (_favourites) {
            AssetControlFavourites *favourites = _favourites.get();
            co_await favourites->start();
            if (!current())
                co_return;
        }
        _retainedPaused = false;
        _changed();
        _startClock();
        if (_listReloadPending) {
            _listReloadPending = false;
            co_await _loadList(_selectedId);
        } else if (_detailReloadPending && _selectedId) {
            _detailReloadPending = false;
            co_await _select(*_selectedId, false);
        }
        if (!current())
            co_return;
        _syncPageRefresh();
        if (_structureRefreshPending) {
            _structureRefreshPending = false;
            co_await _refreshQuietly(AssetControlLiveRefreshReason::structureChanged);
            if (!current())
                co_return;
        }
        _startLiveUpdates(true);
        if (!_counts)
            loadHierarchyCounts();
    } catch (...) {
        if (!current())
            co_return;
        const std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const AssetControlException &error) {
            if (sessionError(error))
                co_return;
        } catch (...) { }
        _suspend();
        _initializing = false;
        _error = _failureText(failure);
        _changed();
    }
}

void AssetControlWorkspaceController::_suspend()
{
    ++_lifecycleGeneration;
    ++_countsGeneration;
    _refreshing = false;
    _retainedPaused = false;
    _structureRefreshPending = false;
    _detailReloadPending = false;
    _listReloadPending = false;
    if (_liveUpdates)
        _liveUpdates->dispose();
    _liveUpdates.reset();
    if (_favourites) {
        disconnect(_favourites.get(), nullptr, this, nullptr);
        _favourites->dispose();
    }
    _favourites.reset();
    _favouriteRefs.clear();
    ++_favouritesGeneration;
    _favouriteQueries.clear();
    _favouriteQueriesInFlight.clear();
    _favouriteCounts.reset();
    _favouriteCountsLoadedAt.reset();
    _favouriteCountsLoading = false;
    _favouriteCountsStale = false;
    _counts.reset();
    _countsLoadedAt.reset();
    _countsStale = false;
    _countsLoading = false;
    _pageRefresh.stop();
    _preferencesScope.reset();
    _setEditorVisibility(AssetControlEditorVisibility::closed);
    _checked.clear();
    _categories.reset();
    _summary.reset();
    _metadataError.reset();
    ++_sessionGeneration;
    ++_listGeneration;
    ++_detailGeneration;
    _cancelSearchDelay();
    _clock.stop();
    retire(std::move(_repository), std::move(_historyApi));
    _bootstrap.reset();
    _page.reset();
    _detail.reset();
    _detailError.reset();
    _listError.reset();
    _error.reset();
    _initializing = true;
    _loadingMore = false;
    _detailLoading = false;
    _listLoading = false;
}

void AssetControlWorkspaceController::_setEditorVisibility(AssetControlEditorVisibility value,
                                                           bool reverify)
{
    ++_editorVisibilityGeneration;
    if (reverify && value == AssetControlEditorVisibility::active)
        _editorVisibility.setValue(AssetControlEditorVisibility::hidden);
    _editorVisibility.setValue(value);
}

void AssetControlWorkspaceController::_cancelSearchDelay()
{
    _searchDelay.stop();
}

void AssetControlWorkspaceController::setWide(bool wide)
{
    _wide = wide;
}

// Dialogs.

void AssetControlWorkspaceController::dialogOpened()
{
    _dialogOpen = true;
    _reinitialiseAfterDialog = false;
    _setEditorVisibility(AssetControlEditorVisibility::active);
    _changed();
}

QCoro::Task<void> AssetControlWorkspaceController::dialogClosed(bool saved,
                                                                std::optional<QString> selectId)
{
    _dialogOpen = false;
    const bool reinitialise = std::exchange(_reinitialiseAfterDialog, false);
    _changed();
    if (saved || reinitialise || !_repository) {
        co_await _initialize(saved ? selectId : _selectedId);
        co_return;
    }
    // The account may have changed while the dialog was open: a fresh
    // client checks it, and is closed at once.
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    try {
        std::unique_ptr<AssetControlRepository> probe = co_await m_inputs.createRepository();
        retire(std::move(probe));
        if (!self || !_current(session))
            co_return;
        if (std::exchange(_structureRefreshPending, false))
            co_await _refreshQuietly(AssetControlLiveRefreshReason::structureChanged);
    } catch (...) {
        if (self && _current(session))
            _fail(std::current_exception());
    }
}

// The saved view.

void AssetControlWorkspaceController::_saveViewPreferences()
{
    if (!_preferencesScope || !active() || !m_inputs.viewStore)
        return;
    AssetControlViewPreferences view;
    view.sort = _sort;
    view.category = _category;
    view.status = assetControlStatusWire(_status);
    view.scopeType = _scope.type;
    view.scopeId = _scope.id;
    view.tableView = _tableView;
    view.showInspector = _showInspector;
    view.hierarchyVisible = _hierarchyVisible;
    view.compactCards = _compactCards;
    view.compactTable = _compactTable;
    view.favouritesOnly = _favouritesOnly;
    view.hierarchyVisibility = _savedVisibility;
    view.tableColumns = _columns;
    if (_hierarchyWidth != kDefaultHierarchyWidth)
        view.hierarchyWidth = _hierarchyWidth;
    view.hierarchyMode = assetControlHierarchyModeName(_hierarchyMode);
    view.listSplit = _listSplit;
    if (_pageListWidth != kDefaultPageListWidth)
        view.pageListWidth = _pageListWidth;
    const AccountScope scope = *_preferencesScope;
    QPointer<AssetControlWorkspaceController> self(this);
    [](QPointer<AssetControlWorkspaceController> self, AssetControlPreferencesStore *store,
       AccountScope scope, AssetControlViewPreferences view) -> QCoro::Task<void> {
        try {
            co_await store->save(scope, view);
        } catch (...) {
            if (!self || !self->_preferencesScope
                || self->_preferencesScope->accountNamespace() != scope.accountNamespace()
                || self->_saveFailureReported)
                co_return;
            self->_saveFailureReported = true;
            if (self->showMessage)
                self->showMessage(QStringLiteral("Fleet view settings could not be saved."));
        }
    }(self, m_inputs.viewStore, scope, view);
}

QCoro::Task<void> AssetControlWorkspaceController::_restoreViewPreferences(quint64 session)
{
    NativeAssetControlApi *api = client();
    if (!api || !m_inputs.viewStore)
        co_return;
    bool idOk = false;
    const qint64 userId = api->websiteUserId().toLongLong(&idOk);
    const std::optional<AccountScope> scope = idOk
        ? AccountScope::make(api->platform().origin(), userId, api->platform().origin())
        : std::nullopt;
    if (!scope)
        co_return;
    if (_restoredNamespace && *_restoredNamespace != scope->accountNamespace())
        throw AssetControlException(kAccountChanged,
                                    {.sessionExpired = true, .accountChanged = true});
    _preferencesScope = scope;
    if (_restoredNamespace == scope->accountNamespace())
        co_return;
    _favouritesOnly = false;
    QPointer<AssetControlWorkspaceController> self(this);
    std::optional<AssetControlViewPreferences> saved;
    try {
        saved = co_await m_inputs.viewStore->load(*scope);
    } catch (...) {
        saved.reset();
    }
    if (!self || !_current(session))
        co_return;
    _restoredNamespace = scope->accountNamespace();
    if (!saved)
        co_return;
    const AssetControlFeatures features = _bootstrap->features;
    _savedVisibility = saved->hierarchyVisibility;
    _visibility = _revealDestinationHierarchy || !features.hierarchyVisibility
        ? AssetControlHierarchyVisibility {}
        : _savedVisibility;
    AssetControlScope chosen = _scope;
    QString category = QStringLiteral("all");
    AssetControlStatus status = assetControlStatusFromJson(QJsonValue(saved->status));
    if (!_revealDestinationHierarchy) {
        chosen = AssetControlScope::of(saved->scopeType, saved->scopeId);
        if (!isAll(chosen) && !containsScope(_visibility.visibleScopes(_bootstrap->scopes), chosen))
            chosen = AssetControlScope::all();
        category = saved->category;
        if (!features.categories)
            category = QStringLiteral("all");
        else if (category != QLatin1String("all") && category != QLatin1String("uncategorised")) {
            try {
                AssetControlCategories found
                    = co_await _repository->categories(chosen, status, _visibility);
                if (!self || !_current(session))
                    co_return;
                if (std::none_of(
                        found.items.begin(), found.items.end(),
                        [&](const AssetControlCategory &each) { return each.id == category; }))
                    category = QStringLiteral("all");
            } catch (const AssetControlException &error) {
                if (error.sessionExpired())
                    throw;
                category = QStringLiteral("all");
            } catch (...) {
                category = QStringLiteral("all");
            }
            if (!self || !_current(session))
                co_return;
        }
    }
    _sort = features.sorting ? saved->sort : QStringLiteral("reference");
    _tableView = saved->tableView;
    _showInspector = saved->showInspector || m_inputs.initialAssetId.has_value();
    _hierarchyVisible = saved->hierarchyVisible;
    _hierarchyWidth = saved->hierarchyWidth.value_or(kDefaultHierarchyWidth);
    _hierarchyMode = assetControlHierarchyModeNamed(saved->hierarchyMode);
    _listSplit = saved->listSplit;
    _pageListWidth = saved->pageListWidth.value_or(kDefaultPageListWidth);
    _compactCards = saved->compactCards;
    _compactTable = saved->compactTable;
    _columns = saved->tableColumns;
    if (!_revealDestinationHierarchy) {
        _scope = chosen;
        _category = category;
        _status = status;
        _favouritesOnly = saved->favouritesOnly;
    }
    _changed();
}

// Filters and view.

void AssetControlWorkspaceController::changeScope(const AssetControlScope &scope,
                                                  bool preserveCategory)
{
    if (scope == _scope)
        return;
    _cancelSearchDelay();
    _scope = scope;
    if (!preserveCategory)
        _category = QStringLiteral("all");
    _detailOpen = false;
    _changed();
    _saveViewPreferences();
    _loadList(std::nullopt);
}

void AssetControlWorkspaceController::changeStatus(AssetControlStatus status)
{
    if (status == _status)
        return;
    _cancelSearchDelay();
    _status = status;
    _detailOpen = false;
    _changed();
    _saveViewPreferences();
    _loadList(std::nullopt);
}

void AssetControlWorkspaceController::changeCategory(const QString &category)
{
    if (category == _category)
        return;
    _cancelSearchDelay();
    _category = assetControlCategoryFilter(category);
    _detailOpen = false;
    _changed();
    _saveViewPreferences();
    _loadList(std::nullopt);
}

void AssetControlWorkspaceController::changeSort(const QString &sort)
{
    if (_bootstrap && _bootstrap->features.sorting)
        _sort = assetControlSort(sort);
    _changed();
    _saveViewPreferences();
    _loadList(std::nullopt);
}

QCoro::Task<void> AssetControlWorkspaceController::changeFavouritesOnly(bool on)
{
    if (on == _favouritesOnly)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    if (on) {
        AssetControlFavourites *favourites = _favourites.get();
        if (!favourites)
            co_return;
        co_await favourites->refresh();
        if (!self || !active() || _favourites.get() != favourites || !favourites->loaded())
            co_return;
    }
    _cancelSearchDelay();
    _favouritesOnly = on;
    _detailOpen = false;
    if (on) {
        ++_favouritesGeneration;
        _favouriteQueries.clear();
        _favouriteQueriesInFlight.clear();
        _favouriteCounts.reset();
        _favouriteCountsLoadedAt.reset();
        _favouriteCountsLoading = false;
    }
    _changed();
    _saveViewPreferences();
    _loadList(std::nullopt);
    if (on)
        _loadFavouriteHierarchyCounts();
}

void AssetControlWorkspaceController::changeHierarchyVisibility(
    const AssetControlHierarchyVisibility &visibility)
{
    if (!active() || !_bootstrap || !_bootstrap->features.hierarchyVisibility
        || visibility == _visibility)
        return;
    _cancelSearchDelay();
    _revealDestinationHierarchy = false;
    _visibility = visibility;
    _savedVisibility = visibility;
    if (!isAll(_scope) && !containsScope(visibility.visibleScopes(_bootstrap->scopes), _scope)) {
        _scope = AssetControlScope::all();
        _category = QStringLiteral("all");
    }
    _selectedId.reset();
    _detail.reset();
    _detailOpen = false;
    _changed();
    _saveViewPreferences();
    _destination();
    _initialize(std::nullopt);
}

void AssetControlWorkspaceController::clearFilters()
{
    _cancelSearchDelay();
    _searchText.clear();
    _revealDestinationHierarchy = false;
    const bool restart = !_visibility.isFull();
    _visibility = {};
    _savedVisibility = {};
    _scope = AssetControlScope::all();
    _category = QStringLiteral("all");
    _status = AssetControlStatus::active;
    _favouritesOnly = false;
    _detailOpen = false;
    _changed();
    _saveViewPreferences();
    if (restart)
        _initialize(std::nullopt);
    else
        _loadList(std::nullopt);
}

void AssetControlWorkspaceController::searchChanged(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar each : text)
        if (each.category() != QChar::Other_Control)
            cleaned.append(each);
    if (cleaned == _searchText)
        return;
    _cancelSearchDelay();
    _searchText = cleaned;
    ++_listGeneration;
    ++_detailGeneration;
    _checked.clear();
    _page.reset();
    _detail.reset();
    _selectedId.reset();
    _summary.reset();
    _categories.reset();
    _listLoading = true;
    _changed();
    _destination();
    _searchDelay.start();
}

void AssetControlWorkspaceController::_viewChanged()
{
    _changed();
    _saveViewPreferences();
}

void AssetControlWorkspaceController::setTableView(bool on)
{
    _tableView = on;
    _viewChanged();
}

void AssetControlWorkspaceController::setShowInspector(bool on)
{
    _showInspector = on;
    _viewChanged();
}

void AssetControlWorkspaceController::setHierarchyVisible(bool on)
{
    _hierarchyVisible = on;
    _viewChanged();
}

void AssetControlWorkspaceController::setCompactCards(bool on)
{
    _compactCards = on;
    _viewChanged();
}

void AssetControlWorkspaceController::setCompactTable(bool on)
{
    _compactTable = on;
    _viewChanged();
}

void AssetControlWorkspaceController::setHierarchyMode(AssetControlHierarchyMode mode)
{
    _hierarchyMode = mode;
    _viewChanged();
}

void AssetControlWorkspaceController::setHierarchyWidth(double width, bool save)
{
    _hierarchyWidth = std::max(220.0, width);
    _changed();
    if (save)
        _saveViewPreferences();
}

void AssetControlWorkspaceController::setListSplit(std::optional<double> split, bool save)
{
    _listSplit = split;
    _changed();
    if (save)
        _saveViewPreferences();
}

void AssetControlWorkspaceController::setPageListWidth(double width, bool save)
{
    _pageListWidth = width;
    _changed();
    if (save)
        _saveViewPreferences();
}

void AssetControlWorkspaceController::setColumns(QList<AssetControlFleetColumn> columns)
{
    _columns = std::move(columns);
    _changed();
    _saveViewPreferences();
}

void AssetControlWorkspaceController::setChecked(const QString &id, bool on)
{
    if (on)
        _checked.insert(id);
    else
        _checked.remove(id);
    _changed();
}

void AssetControlWorkspaceController::setAllChecked(bool on)
{
    _checked.clear();
    if (on && _page)
        for (const AssetControlAsset &asset : _page->items)
            _checked.insert(asset.id);
    _changed();
}

void AssetControlWorkspaceController::clearChecked()
{
    setAllChecked(false);
}

QList<AssetControlAsset> AssetControlWorkspaceController::checkedAssets() const
{
    QList<AssetControlAsset> assets;
    if (_page)
        for (const AssetControlAsset &asset : _page->items)
            if (_checked.contains(asset.id))
                assets.append(asset);
    return assets;
}
