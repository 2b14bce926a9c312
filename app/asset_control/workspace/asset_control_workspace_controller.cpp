/*
 * Drives an asset workspace: it opens a repository, loads a bootstrap, then an asset list, then
 * the detail of a selected asset, and calls _changed when its state moves. The longer operations
 * are coroutines that take a snapshot of a generation number before they wait and drop their
 * result if it has moved on. Session, list, detail and map preparation have separate numbers, so a
 * new selection can replace an older one without disturbing the list. Failures go through
 * sessionError first, because an expired session resets the whole workspace, while other errors
 * end up as text beside the list or detail. Work must start with initialize, since the loaders
 * return at once without a repository.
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
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_immobilisation_endpoints.h"
#include "toolkit/foundation/app_exception.h"

#include <QJsonValue>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using namespace AssetControlWorkspaceRules;

// Shared by all controllers and replaceable; _loadList stamps _listLoadedAt through it rather than
// asking the system directly.
std::function<QDateTime()> AssetControlWorkspaceController::clock
    = [] { return QDateTime::currentDateTime(); };

// Equal keys must give equal hashes, so a field may be mixed in here only if the key's equality
// compares it too.
size_t qHash(const AssetControlFavouriteQueryKey &key, size_t seed)
{
    return qHashMulti(seed, key.query, key.scopeKey, key.sort, key.visibility);
}

// Only sets state and wires the timers; nothing is fetched until initialize runs. The body reads
// m_inputs because inputs has already been moved from.
AssetControlWorkspaceController::AssetControlWorkspaceController(AssetControlWorkspaceInputs inputs,
                                                                 QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , _columns(assetControlDefaultFleetColumns())
{
    _scope = m_inputs.initialScope;
    _selectedId = m_inputs.initialAssetId;
    _detailOpen = m_inputs.initialAssetId.has_value();
    // A caller that names an asset or a scope must be able to see it, so this flag makes
    // _initialize pass over the saved hierarchy visibility, which might hide it.
    _revealDestinationHierarchy = m_inputs.initialAssetId || !isAll(m_inputs.initialScope);
    // Lets _select change the status filter once to suit the initial asset, instead of rejecting
    // it as out of scope.
    _initialAssetStatusPending = m_inputs.initialAssetId.has_value();
    _clock.setInterval(60s);
    // The tick changes no state itself; it only announces a change once a minute.
    connect(&_clock, &QTimer::timeout, this, [this] {
        if (active())
            _changed();
    });
    _pageRefresh.setInterval(10s);
    connect(&_pageRefresh, &QTimer::timeout, this, [this] { _refreshDetailQuietly(); });
    // Starting a single-shot timer again restarts its wait, so a burst leads to one load: starts
    // at 0, 100 and 200 ms fire once, at 500 ms. The load passes no id and so clears the
    // selection.
    _searchDelay.setSingleShot(true);
    _searchDelay.setInterval(300ms);
    connect(&_searchDelay, &QTimer::timeout, this, [this] {
        if (active())
            _loadList(std::nullopt);
    });
}

// Coroutines still waiting can outlive this object. Their QPointer is then null, which is why they
// test self before they touch a member.
AssetControlWorkspaceController::~AssetControlWorkspaceController()
{
    _suspend();
}

// Null both before a repository exists and when the repository is of another kind, so callers must
// test the result.
NativeAssetControlApi *AssetControlWorkspaceController::client() const
{
    return dynamic_cast<NativeAssetControlApi *>(_repository.get());
}

bool AssetControlWorkspaceController::management() const
{
    return _bootstrap && _bootstrap->features.management && client();
}

// Falls back to the tree without altering _hierarchyMode, so the chosen mode takes effect again
// once a bootstrap offers categories.
AssetControlHierarchyMode AssetControlWorkspaceController::effectiveMode() const
{
    if (_hierarchyMode == AssetControlHierarchyMode::categories
        && !(_bootstrap && _bootstrap->features.categories))
        return AssetControlHierarchyMode::tree;
    return _hierarchyMode;
}

// Uses the scope's own label when the bootstrap has not arrived or does not list the scope.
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

// A scope of type "site" with id "42" gives "/asset-control-2/?scope=site&id=42"; the all scope,
// or one with no id, gives the bare page.
QString AssetControlWorkspaceController::webPath() const
{
    const QString page = QStringLiteral("/asset-control-2/");
    if (isAll(_scope) || !_scope.id)
        return page;
    return page + QStringLiteral("?scope=") + _scope.type + QStringLiteral("&id=") + *_scope.id;
}

// A scope type other than these three accepts any asset. _select relies on this test to refuse a
// detail from outside the current scope.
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

// The list gets its share of the inner width, at least 320, while 380 is kept for the other side
// if there is room. With 1209 available, inner is 1200 and the table takes about 700, the plain
// list about 500. With 609, inner is 600 and 5/12 gives 250, which is raised to 320.
double AssetControlWorkspaceController::listWidth(double available) const
{
    const double inner = available - 9;
    const double split = _listSplit.value_or(_tableView ? 7.0 / 12 : 5.0 / 12);
    // The inner max matters on narrow windows: at an inner width of 600 the upper bound would be
    // 220, below the lower one, and std::clamp is undefined for such bounds.
    return std::clamp(inner * split, 320.0, std::max(320.0, inner - 380));
}

// The test to make after a co_await, before results are stored: the workspace may have become
// inactive or started another session during the wait.
bool AssetControlWorkspaceController::_current(quint64 session) const
{
    return active() && _sessionGeneration == session;
}

// Only an AssetControlException has its own message shown; any other failure gives the general
// text.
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

// Matches the sort that _queryList uses when it has no filters, so that _loadMetadata looks up a
// favourite query under the sort it was requested with.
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
    // Ends earlier work before the session number is read, so the number taken below belongs to
    // this start.
    _suspend();
    const quint64 session = _sessionGeneration;
    _selectedId = selectId;
    _initializing = true;
    _error.reset();
    _changed();
    try {
        std::unique_ptr<AssetControlRepository> made = co_await m_inputs.createRepository();
        // A repository that arrives too late is handed to retire instead of being installed over
        // the state of a newer session.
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
        // The saved visibility applies only if the platform supports it and no particular
        // destination was asked for; otherwise the full hierarchy is used.
        _visibility = bootstrap.features.hierarchyVisibility && !_revealDestinationHierarchy
            ? _savedVisibility
            : AssetControlHierarchyVisibility {};
        // The first bootstrap was read without a visibility, because its features decide whether
        // one may be used. A narrowed visibility therefore needs a second read.
        if (!_visibility.isFull()) {
            AssetControlBootstrap visible = co_await repository->bootstrap(_visibility);
            if (!self || !_current(session))
                co_return;
            _bootstrap = visible;
            _changed();
        }
        // Covers a scope that exists but is hidden by the visibility: the workspace moves to all
        // assets and carries on. A scope absent from the bootstrap is dealt with further down,
        // where the start stops with an error.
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
        // No list is loaded for a scope the bootstrap does not contain. The scope itself is kept
        // and only the selection and detail are cleared.
        if (!isAll(_scope) && !containsScope(_bootstrap->scopes, _scope)) {
            _selectedId.reset();
            _detail.reset();
            _detailOpen = false;
            _listError = kScopeGone;
            _changed();
            _destination();
            co_return;
        }
        // Passes _selectedId rather than selectId, since the fallback to all assets may have
        // cleared the selection in the meantime.
        co_await _loadList(_selectedId);
        if (!self || !_current(session))
            co_return;
        _startLiveUpdates(false);
    } catch (...) {
        if (self && _current(session))
            _fail(std::current_exception());
    }
}

// An expired session has already set its own error and state in sessionError, so nothing may be
// overwritten here.
void AssetControlWorkspaceController::_fail(std::exception_ptr failure)
{
    if (sessionError(failure))
        return;
    _initializing = false;
    _error = _failureText(failure);
    _changed();
}

// Returns true when the failure ended the session and has been fully handled; callers must then
// return without writing their own error.
bool AssetControlWorkspaceController::sessionError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        return sessionError(error);
    } catch (...) {
        return false;
    }
}

// Clears scope, category, selection and search, so nothing chosen under the ended session is
// carried on, and reports the new destination.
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
    // The flag is set before the callback, so several requests failing together, or a call back
    // into this object, report the expiry once. A changed account shows its message but does not
    // ask for a new sign-in here.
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

// A missing repository is reported as a changed account, so callers handle it through sessionError
// like any other ended session.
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

// Replaces the list and selection from the start. Page, detail, ticks and cursors are cleared
// before the request, so nothing from the previous filters remains on screen during the wait.
QCoro::Task<void> AssetControlWorkspaceController::_loadList(std::optional<QString> selectId)
{
    if (!_repository || !active())
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 list = ++_listGeneration;
    // Raised as well so that a detail read still in flight for the old list cannot fill the panel.
    ++_detailGeneration;
    _loadedCursors.clear();
    _checked.clear();
    Q_EMIT listReset();
    _cancelMapPreparation();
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
    // Not awaited: a QCoro task starts running at once, so counts and categories load alongside
    // the page and a slow count does not hold up the list.
    _loadMetadata(session, list, false);
    try {
        AssetControlPage page = co_await _queryList(std::nullopt, std::nullopt);
        if (!self || !_current(session) || _listGeneration != list)
            co_return;
        _page = page;
        _listLoadedAt = clock();
        _listLoading = false;
        _changed();
        // For favourites the categories come from a stored query, which may not have existed at
        // the earlier call, so they are worked out again now.
        if (_favouritesOnly)
            _loadMetadata(session, list, true);
        // Reads the member, not the argument, because the user may have selected another asset
        // while the page was loading.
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
        // Selecting the first row automatically never opens the inspector. For a requested asset,
        // the wide layout follows the _showInspector setting and the narrow one always reveals it.
        const bool reveal = automatic ? false : (_wide ? _showInspector : true);
        co_await _select(*target, reveal);
    } catch (...) {
        // Compares the numbers without asking active(), unlike the success path, so a failure
        // under the same session is still recorded when the workspace is inactive.
        if (!self || _sessionGeneration != session || _listGeneration != list)
            co_return;
        const std::exception_ptr failure = std::current_exception();
        if (sessionError(failure))
            co_return;
        _listLoading = false;
        _detailLoading = false;
        _detailOpen = false;
        _listError = _failureText(failure);
        _changed();
        _destination();
    }
}

// With filters given, scope, query, status, sort and category come from that earlier page, so
// openMapView keeps following its list even if the live filters change. Visibility is taken from
// the current state in both cases.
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
    // Favourites ignore the cursor: the stored result is narrowed by category and status here,
    // which is why loadMore does nothing in this mode.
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
    const QString cursor = *_page->nextCursor;
    // A platform that hands out a cursor again would page in a circle.
    if (_loadedCursors.contains(cursor)) {
        _listError = QStringLiteral("Refresh the list to load more assets.");
        _changed();
        co_return;
    }
    // Recorded before the request and removed again if it fails, so the same page can be retried.
    // If "a" leads to "b" and "b" back to "a", the next call stops at the check above.
    _loadedCursors.insert(cursor);
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    // Raising the list number also makes an openMapView run in progress give up, since the list it
    // started from is changing.
    const quint64 list = ++_listGeneration;
    _refreshing = false;
    _loadingMore = true;
    _listError.reset();
    _changed();
    try {
        AssetControlPage next = co_await _queryList(cursor, std::nullopt);
        if (!self || !_current(session) || _listGeneration != list || !_page)
            co_return;
        // Appends only ids not yet present, keeping the earlier copy and its place: 50 loaded
        // assets and a page of 50 with 2 repeats give 98. The merged page takes its cursor and
        // other fields from the newer response.
        QList<AssetControlAsset> items = _page->items;
        QSet<QString> kept;
        for (const AssetControlAsset &asset : items)
            kept.insert(asset.id);
        for (const AssetControlAsset &asset : next.items)
            if (!kept.contains(asset.id)) {
                items.append(asset);
                kept.insert(asset.id);
            }
        next.items = std::move(items);
        _page = std::move(next);
        _loadingMore = false;
        _changed();
        // The counts in flight were dropped with the old generation.
        _loadMetadata(session, list, true);
    } catch (...) {
        if (!self || _sessionGeneration != session || _listGeneration != list)
            co_return;
        const std::exception_ptr failure = std::current_exception();
        if (sessionError(failure))
            co_return;
        _loadedCursors.remove(cursor);
        _loadingMore = false;
        _listError = _failureText(failure);
        _changed();
    }
}

namespace {

const QString kMapFailure
    = QStringLiteral("Could not prepare this map. Refresh the asset list and try again.");

bool sameFilters(const AssetControlPage &page, const AssetControlPage &loaded)
{
    return page.scope == loaded.scope && page.query == loaded.query && page.status == loaded.status
        && page.sort == loaded.sort && page.category == loaded.category;
}

// seen is shared across pages, so an asset that turns up on two pages is added once, at its first
// position.
void addActive(QStringList &ids, QSet<QString> &seen, const QList<AssetControlAsset> &assets)
{
    for (const AssetControlAsset &asset : assets)
        if (asset.status == AssetControlStatus::active && !seen.contains(asset.id)) {
            seen.insert(asset.id);
            ids.append(asset.id);
        }
}

} // namespace

// Raising the number stops a running preparation from delivering its result; the flag is cleared
// here because that run will no longer do so.
void AssetControlWorkspaceController::_cancelMapPreparation()
{
    ++_mapPreparationGeneration;
    _mapPreparing = false;
}

// Follows the list's cursors to the end, gathers the active assets and hands their ids to the map.
// The account is verified before and after, so ids collected across an account change are not
// delivered.
QCoro::Task<void> AssetControlWorkspaceController::openMapView()
{
    if (!_repository || !_page || !active() || _initializing || _listLoading || _loadingMore
        || _mapPreparing || _page->items.isEmpty() || !m_inputs.onOpenMapAssets)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 list = _listGeneration;
    const quint64 preparation = ++_mapPreparationGeneration;
    const AssetControlRepository *repository = _repository.get();
    const auto current = [&] {
        // self comes first because the members after it cannot be read once the controller is
        // gone.
        return self && active() && _sessionGeneration == session && _listGeneration == list
            && _mapPreparationGeneration == preparation && _repository.get() == repository;
    };
    const QString title = QStringLiteral("Asset Control: ") + scopeLabel();
    // A copy, since _page can be replaced while this coroutine waits; the title above is fixed
    // early for the same reason.
    const AssetControlPage loaded = *_page;
    _mapPreparing = true;
    _changed();
    std::exception_ptr failure;
    try {
        co_await _verifyRepository();
        QStringList ids;
        QSet<QString> seen;
        addActive(ids, seen, loaded.items);
        std::optional<QString> cursor = current() ? loaded.nextCursor : std::nullopt;
        QSet<QString> requested;
        // Ends when a page has no cursor. A repeated cursor, an empty page or a page under other
        // filters throws, so the loop cannot circle or mix two lists, and a partial set is never
        // opened.
        while (cursor) {
            if (requested.contains(*cursor))
                throw AssetControlFormatException(QStringLiteral("Repeated asset page."));
            requested.insert(*cursor);
            const AssetControlPage next = co_await _queryList(cursor, loaded);
            if (!current())
                break;
            if (!sameFilters(next, loaded) || next.items.isEmpty())
                throw AssetControlFormatException(
                    QStringLiteral("The asset response scope differs."));
            addActive(ids, seen, next.items);
            cursor = next.nextCursor;
        }
        if (current())
            co_await _verifyRepository();
        if (current()) {
            if (ids.isEmpty()) {
                if (showMessage)
                    showMessage(
                        QStringLiteral("No active assets in this view can be shown on the map."));
            } else {
                m_inputs.onOpenMapAssets(ids, title);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && current() && !sessionError(failure) && showMessage) {
        try {
            std::rethrow_exception(failure);
        } catch (const AssetControlFormatException &) {
            showMessage(kMapFailure);
        } catch (const AssetControlException &error) {
            showMessage(error.message());
        } catch (...) {
            showMessage(kMapFailure);
        }
    }
    // Looser than current() on purpose: loadMore changes the list number without cancelling the
    // preparation, and the flag must still be cleared then. A newer preparation keeps its own
    // flag.
    if (self && _mapPreparationGeneration == preparation) {
        _mapPreparing = false;
        _changed();
    }
}

// A quiet run leaves the old counts visible until new ones arrive; otherwise they are cleared
// first. Favourites get no summary, and their categories are worked out from the stored query
// without a request.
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
    // Both tasks are started before either is awaited, so the two requests overlap. Each catches
    // its own failures, and one failing does not stop the other.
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
    if (sessionError(failure))
        return;
    _metadataError = QStringLiteral("Fleet counts could not refresh.");
    _changed();
}

// Expects _bootstrap and _repository to be set, which _loadMetadata checks before calling.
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
        // A linked asset may have a status the filter excludes. The filter is switched to that
        // status and the list reloaded, which selects the asset again. Clearing the flag first
        // means this happens once; the second pass meets a matching status.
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
        // Thrown into the handler below, so a detail that does not fit the filters is shown as a
        // detail error and the list stays as it is.
        if (asset.id != assetId || !matchesScope(asset)
            || (_status != AssetControlStatus::all && _status != asset.status))
            throw AssetControlException(kOutOfScope);
        _detail = loaded;
        _detailLoading = false;
        _changed();
        _syncPageRefresh();
        if (_assetPageOpen)
            _checkImmobilisation(_detail->asset);
    } catch (...) {
        if (!self || _sessionGeneration != session || _detailGeneration != detail)
            co_return;
        const std::exception_ptr failure = std::current_exception();
        if (sessionError(failure))
            co_return;
        _detailLoading = false;
        _detailError = _failureText(failure);
        _changed();
    }
}

// The new number makes a detail read in flight discard its answer. The selection is kept.
void AssetControlWorkspaceController::closeDetail()
{
    ++_detailGeneration;
    _detailOpen = false;
    _changed();
    _destination();
}

// If the detail is not loaded yet, no check starts here; _select makes it when the detail arrives,
// because _assetPageOpen is then set.
void AssetControlWorkspaceController::openAssetPage()
{
    if (!_selectedId)
        return;
    if (_detail && _detail->asset.id == _selectedId)
        _checkImmobilisation(_detail->asset);
    _assetPageOpen = true;
    _changed();
    _syncPageRefresh();
}

std::optional<LiveMapImmobilisation>
AssetControlWorkspaceController::immobilisation(const QString &assetId) const
{
    const auto found = _immobilisations.constFind(assetId);
    if (found == _immobilisations.cend())
        return std::nullopt;
    return *found;
}

void AssetControlWorkspaceController::setImmobilisation(const LiveMapImmobilisation &state)
{
    _immobilisations.insert(state.assetId(), state);
    _changed();
}

// Takes the asset by value, since _detail may be replaced while the request is waiting.
QCoro::Task<void> AssetControlWorkspaceController::_checkImmobilisation(AssetControlAsset asset)
{
    NativeAssetControlApi *api = client();
    if (!api || asset.status != AssetControlStatus::active)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    std::optional<LiveMapImmobilisation> state;
    try {
        LiveMapApi &platform = api->platform();
        const LiveMapContext context = platform.mapClientContext(asset.clientId);
        state = co_await fetchImmobilisation(platform, asset.id, context);
    } catch (const LiveMapException &error) {
        // Translated into an AssetControlException so that an expired sign-in found by the map
        // service ends the session in the same way as any other.
        if (self && _sessionGeneration == session && error.sessionExpired())
            sessionError(AssetControlException(kSignInAgain, {.sessionExpired = true}));
        co_return;
    } catch (const AppException &) {
        // The header then offers neither command.
        co_return;
    }
    // None: the platform does not let this user command the asset.
    if (!self || _sessionGeneration != session || !state)
        co_return;
    // Stored under the asset's own id, so the result remains correct even if the user has selected
    // another asset meanwhile.
    _immobilisations.insert(asset.id, *state);
    _changed();
}

void AssetControlWorkspaceController::closeAssetPage()
{
    _assetPageOpen = false;
    _changed();
    _syncPageRefresh();
}

// Can be called after any relevant change. A running timer is left alone, because starting it
// again would push the next refresh back by a full interval.
void AssetControlWorkspaceController::_syncPageRefresh()
{
    if (_assetPageOpen && _selectedId && active() && !_initializing) {
        if (!_pageRefresh.isActive())
            _pageRefresh.start();
        return;
    }
    _pageRefresh.stop();
}

QCoro::Task<void> AssetControlWorkspaceController::refreshDetailQuietly()
{
    co_await _refreshDetailQuietly();
}

// Reads the detail number without raising it, so a background refresh gives way to a selection and
// never cancels one. It shows no loading state, and failures other than an ended session or a gone
// asset are ignored.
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
        // The session is examined before the selection, so an expiry is handled even if the user
        // has moved to another asset.
        if (!self || _sessionGeneration != session || sessionError(error))
            co_return;
        if (_detailGeneration != detail || _selectedId != selected || !goneStatus(error))
            co_return;
        _selectedId.reset();
        _detail.reset();
        _detailOpen = false;
        _changed();
        _destination();
        // The selected asset is gone, so the workspace starts afresh with no selection instead of
        // keeping a list that may still show it.
        _initialize(std::nullopt);
    } catch (...) { }
}
