/*
 * Moves the workspace between running, paused and closed down as the tab and the application
 * change, and keeps the view settings across that. setTabVisible and setForeground lead to _resume
 * and _pause: a hidden tab keeps its client and loaded data through _pauseRetained, while an
 * application in the background gives them up through _suspend and later starts again with
 * _initialize. An open dialog holds this back until it closes. Steps that wait compare generations
 * afterwards, and pausing or suspending moves these so that late results are dropped.
 * _saveViewPreferences stores nothing until _restoreViewPreferences has set the account's scope.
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

// Life cycle.

void AssetControlWorkspaceController::setTabVisible(bool visible)
{
    const bool wasActive = active() && _dependenciesSeen;
    _tickerEnabled = visible;
    // The first notice starts the workspace at the asset the tab was opened with. If the tab is
    // hidden at that time nothing loads, and a later notice starts it through _resume.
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
    // Before the first tab notice the foreground state is only recorded; setTabVisible reads it
    // through active().
    if (!_dependenciesSeen)
        return;
    if (active() && !wasActive) {
        _resume();
        return;
    }
    // Does not ask for wasActive: a hidden tab still holds its client from _pauseRetained, and
    // that has to go as well when the application leaves the foreground.
    if (!_foreground && !_dialogOpen) {
        _suspend();
        _changed();
        return;
    }
    // Reached when the application leaves the foreground with a dialog open; _pause then only
    // notes the restart and hides the editor.
    if (wasActive && !active())
        _pause();
}

// Acts only on a real change, so a repeated notice neither pauses nor resumes twice.
void AssetControlWorkspaceController::_activityChanged(bool wasActive)
{
    if (active() && !wasActive)
        _resume();
    else if (wasActive && !active())
        _pause();
}

void AssetControlWorkspaceController::_resume()
{
    // Runs from the event loop, after the current notice has been handled, and asks again because
    // the tab may be hidden by then. With this as context the call is dropped if the controller is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (active())
            _destination();
    });
    // Reloading under an open dialog would pull the data away from it, so the restart waits for
    // dialogClosed or dialogFailed.
    if (_dialogOpen) {
        _reinitialiseAfterDialog = true;
        _setEditorVisibility(AssetControlEditorVisibility::active, true);
        return;
    }
    // The retained path needs the client, the bootstrap and a page. With one of them gone, as
    // after _suspend or a search cleared the page, everything is loaded afresh.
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
    // Still in the foreground means that only the tab was hidden, so the data is worth keeping.
    if (_foreground)
        _pauseRetained();
    else
        _suspend();
    _changed();
}

// Stops all activity but keeps the client, the bootstrap, the page and the counts. The session
// generation stays as it is, so _resumeRetained can carry on with the same session.
void AssetControlWorkspaceController::_pauseRetained()
{
    ++_lifecycleGeneration;
    _retainedPaused = true;
    // Must be read before the loading flags are cleared below. The loads in flight lose their
    // results to the new generations, so they are noted here and repeated on resume; a search
    // stopped in its delay counts too, as searchChanged sets _listLoading.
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

// Checks the account before anything is shown as running again: _retainedPaused stays true until
// the client is verified and the favourites have started.
QCoro::Task<void> AssetControlWorkspaceController::_resumeRetained()
{
    if (!_repository)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    const quint64 lifecycle = ++_lifecycleGeneration;
    AssetControlRepository *repository = _repository.get();
    // Asked after the waits. A further pause or resume moves _lifecycleGeneration, so only the
    // latest resume goes on.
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
        // The list load is given the selection, so the detail is read on its own only when the
        // list was complete.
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
            // Cleared before the wait, so a change noted during the refresh stays pending.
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
        if (sessionError(failure))
            co_return;
        // _suspend clears _error and sets _initializing, so both are set after it; otherwise the
        // screen would show loading instead of the message.
        _suspend();
        _initializing = false;
        _error = _failureText(failure);
        _changed();
    }
}

// Gives up everything tied to the client but keeps the filters, the selected id and
// _restoredNamespace, from which the next start continues. It leaves changed() to its callers, who
// may still have state to set.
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
        // Disconnected before dispose(), so that signals sent while the favourites shut down do
        // not reach a half-cleared controller.
        disconnect(_favourites.get(), nullptr, this, nullptr);
        _favourites->dispose();
    }
    _favourites.reset();
    _favouriteRefs.clear();
    _dropFavouriteQueries();
    _favouriteCountsStale = false;
    _counts.reset();
    _countsLoadedAt.reset();
    _countsStale = false;
    _countsLoading = false;
    _pageRefresh.stop();
    // Without this scope _saveViewPreferences does nothing, so the cleared state cannot be saved
    // before the account is known again.
    _preferencesScope.reset();
    _setEditorVisibility(AssetControlEditorVisibility::closed);
    _checked.clear();
    _categories.reset();
    _summary.reset();
    _metadataError.reset();
    // Moved before the client is handed to retire below, so a request that ends because of it
    // already finds itself out of date.
    ++_sessionGeneration;
    ++_listGeneration;
    ++_detailGeneration;
    _cancelSearchDelay();
    _cancelMapPreparation();
    _clock.stop();
    retire(std::move(_repository), std::move(_historyApi));
    _bootstrap.reset();
    _page.reset();
    _detail.reset();
    _detailError.reset();
    _listError.reset();
    _error.reset();
    // The next thing to happen is a start, so views see loading rather than an empty workspace.
    _initializing = true;
    _loadingMore = false;
    _detailLoading = false;
    _listLoading = false;
}

// The new generation outdates an editor check still in flight.
void AssetControlWorkspaceController::_setEditorVisibility(AssetControlEditorVisibility value,
                                                           bool reverify)
{
    ++_editorVisibilityGeneration;
    // A step through hidden makes active a new value even when it was active before, so the editor
    // gets a change to react to.
    if (reverify && value == AssetControlEditorVisibility::active)
        _editorVisibility.setValue(AssetControlEditorVisibility::hidden);
    _editorVisibility.setValue(value);
}

void AssetControlWorkspaceController::_cancelSearchDelay()
{
    _searchDelay.stop();
}

// Only stores the value; it sends no changed().
void AssetControlWorkspaceController::setWide(bool wide)
{
    _wide = wide;
}

// Dialogs.

void AssetControlWorkspaceController::dialogOpened()
{
    _dialogOpen = true;
    _reinitialiseAfterDialog = false;
    // Lets dialogClosed tell whether the session ended while the dialog was open.
    _dialogSession = _sessionGeneration;
    _setEditorVisibility(AssetControlEditorVisibility::active);
    _changed();
}

void AssetControlWorkspaceController::dialogFailed()
{
    _dialogOpen = false;
    _changed();
    // Read and cleared in one step, so a held-back resume runs once.
    if (std::exchange(_reinitialiseAfterDialog, false))
        _initialize(_selectedId);
}

QCoro::Task<void> AssetControlWorkspaceController::dialogClosed(bool saved,
                                                                std::optional<QString> selectId)
{
    _dialogOpen = false;
    const bool reinitialise = std::exchange(_reinitialiseAfterDialog, false);
    _changed();
    // The session moved and left an error, so a restart here would wipe the message that the user
    // still has to see.
    if (_error && _sessionGeneration != _dialogSession)
        co_return;
    if (saved || reinitialise || !_repository) {
        // After a save the caller's id is selected, even when it is none; otherwise the restart
        // keeps the current selection.
        co_await _initialize(saved ? selectId : _selectedId);
        co_return;
    }
    // The account may have changed while the dialog was open: a fresh
    // client checks it, and is closed at once.
    QPointer<AssetControlWorkspaceController> self(this);
    const quint64 session = _sessionGeneration;
    try {
        std::unique_ptr<AssetControlRepository> probe = co_await m_inputs.createRepository();
        // Handed over before the check below, so the extra client is given up even when the
        // controller has gone or moved on.
        retire(std::move(probe));
        if (!self || !_current(session))
            co_return;
        // A structure change held back by the dialog is caught up here. On the restart path above,
        // the full load takes its place.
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
    // The saved visibility, not the one in use: for a tab opened at a destination _visibility may
    // be full, and storing that would erase the user's choice.
    view.hierarchyVisibility = _savedVisibility;
    view.tableColumns = _columns;
    // Default widths are left out: 280 is not written, 300 is. On restore a missing width becomes
    // the default again.
    if (_hierarchyWidth != kDefaultHierarchyWidth)
        view.hierarchyWidth = _hierarchyWidth;
    view.hierarchyMode = assetControlHierarchyModeName(_hierarchyMode);
    view.listSplit = _listSplit;
    if (_pageListWidth != kDefaultPageListWidth)
        view.pageListWidth = _pageListWidth;
    const AccountScope scope = *_preferencesScope;
    QPointer<AssetControlWorkspaceController> self(this);
    // Everything is passed as a parameter rather than captured: the lambda object is gone after
    // this statement, while parameters live on in the coroutine. The save can therefore outlast
    // the controller.
    [](QPointer<AssetControlWorkspaceController> self, AssetControlPreferencesStore *store,
       AccountScope scope, AssetControlViewPreferences view) -> QCoro::Task<void> {
        try {
            co_await store->save(scope, view);
        } catch (...) {
            // The message is shown only if the same account is still in use, and the flag keeps
            // repeated failures from repeating it.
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

// Needs a loaded _bootstrap. Reads the stored view once per account and fits it to what the
// platform offers now.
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
    // A restart that finds another account must not take over the first one's filters, so it ends
    // as an expired session.
    if (_restoredNamespace && *_restoredNamespace != scope->accountNamespace())
        throw AssetControlException(kAccountChanged,
                                    {.sessionExpired = true, .accountChanged = true});
    _preferencesScope = scope;
    // On a restart for the same account the settings in memory are newer than the start-up
    // defaults, so they are kept.
    if (_restoredNamespace == scope->accountNamespace())
        co_return;
    _favouritesOnly = false;
    QPointer<AssetControlWorkspaceController> self(this);
    std::optional<AssetControlViewPreferences> saved;
    try {
        saved = co_await m_inputs.viewStore->load(*scope);
    } catch (...) {
        // A view that cannot be read counts as none saved; it does not stop the start.
        saved.reset();
    }
    if (!self || !_current(session))
        co_return;
    // Set only after the check above, so a restore abandoned during the load is tried again at the
    // next start.
    _restoredNamespace = scope->accountNamespace();
    if (!saved)
        co_return;
    const AssetControlFeatures features = _bootstrap->features;
    _savedVisibility = saved->hierarchyVisibility;
    // The stored choice stays in _savedVisibility even where it is not applied, so the next save
    // writes it back unchanged.
    _visibility = _revealDestinationHierarchy || !features.hierarchyVisibility
        ? AssetControlHierarchyVisibility {}
        : _savedVisibility;
    AssetControlScope chosen = _scope;
    QString category = QStringLiteral("all");
    AssetControlStatus status = assetControlStatusFromJson(QJsonValue(saved->status));
    if (!_revealDestinationHierarchy) {
        chosen = AssetControlScope::of(saved->scopeType, saved->scopeId);
        // A stored scope that has gone or is hidden now would lead nowhere, so all assets are
        // shown.
        if (!isAll(chosen) && !containsScope(_visibility.visibleScopes(_bootstrap->scopes), chosen))
            chosen = AssetControlScope::all();
        category = saved->category;
        // The two built-in values need no lookup. Another id is looked for among the categories of
        // the restored scope, status and visibility, and becomes all when it is not found or the
        // request fails; only an expired session is passed on.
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
            // Asked again because a failed request skips the check inside the try block.
            if (!self || !_current(session))
                co_return;
        }
    }
    _sort = features.sorting ? saved->sort : QStringLiteral("reference");
    _tableView = saved->tableView;
    // A tab opened at an asset shows the inspector whatever was saved, so that the asset is
    // visible.
    _showInspector = saved->showInspector || m_inputs.initialAssetId.has_value();
    _hierarchyVisible = saved->hierarchyVisible;
    _hierarchyWidth = saved->hierarchyWidth.value_or(kDefaultHierarchyWidth);
    _hierarchyMode = assetControlHierarchyModeNamed(saved->hierarchyMode);
    _listSplit = saved->listSplit;
    _pageListWidth = saved->pageListWidth.value_or(kDefaultPageListWidth);
    _compactCards = saved->compactCards;
    _compactTable = saved->compactTable;
    _columns = saved->tableColumns;
    // Assigned after the last wait, so a dropped restore leaves these filters alone. A tab with a
    // destination keeps its own scope, category and status.
    if (!_revealDestinationHierarchy) {
        _scope = chosen;
        _category = category;
        _status = status;
        _favouritesOnly = saved->favouritesOnly;
    }
    _changed();
}
