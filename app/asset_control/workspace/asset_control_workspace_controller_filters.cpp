/*
 * Applies the user's filter and view choices to the workspace state and decides how much has to
 * load again. A filter change typically stops the search delay, updates the fields, calls
 * _changed() so that views redraw, saves the view and starts _loadList; a change of hierarchy
 * visibility goes through _initialize instead. Display settings need only the redraw and the save.
 * Ticked assets are held as ids in _checked, kept to those on the loaded page. Loads are started
 * here without being awaited, so these methods return before the new data is there.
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

// Filters and view.

void AssetControlWorkspaceController::changeScope(const AssetControlScope &scope,
                                                  bool preserveCategory)
{
    if (scope == _scope)
        return;
    // Stops a delayed search load, since the list is loaded right away below. The typed text stays
    // in _searchText.
    _cancelSearchDelay();
    _scope = scope;
    // A category chosen in one scope may not exist in the next, so it falls back to all unless the
    // caller keeps it.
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

// A new order does not change which assets match, so the selection is handed to the load and the
// detail stays open, unlike in the filter changes.
void AssetControlWorkspaceController::changeSort(const QString &sort)
{
    if (!_bootstrap || !_bootstrap->features.sorting)
        return;
    // Normalised before the comparison, so a value that maps to the current sort causes no reload.
    const QString normalised = assetControlSort(sort);
    if (normalised == _sort)
        return;
    _sort = normalised;
    _changed();
    _saveViewPreferences();
    _loadList(_selectedId);
}

QCoro::Task<void> AssetControlWorkspaceController::changeFavouritesOnly(bool on)
{
    if (on == _favouritesOnly)
        co_return;
    QPointer<AssetControlWorkspaceController> self(this);
    // Turning the filter on needs up-to-date favourites, so _favouritesOnly stays false until they
    // are refreshed and loaded. Turning it off needs no wait.
    if (on) {
        AssetControlFavourites *favourites = _favourites.get();
        if (!favourites)
            co_return;
        co_await favourites->refresh();
        // During the wait the controller may have gone, the tab may have been hidden or _suspend
        // may have dropped these favourites. self is tested first because the other checks read
        // members.
        if (!self || !active() || _favourites.get() != favourites || !favourites->loaded())
            co_return;
    }
    _cancelSearchDelay();
    _favouritesOnly = on;
    _detailOpen = false;
    if (on)
        _dropFavouriteQueries();
    _changed();
    _saveViewPreferences();
    _loadList(std::nullopt);
    if (on)
        _loadFavouriteHierarchyCounts();
}

// Restarts through _initialize rather than reloading only the list, and clears the selection
// first, since the selected asset may lie in a part that is now hidden.
void AssetControlWorkspaceController::changeHierarchyVisibility(
    const AssetControlHierarchyVisibility &visibility)
{
    if (!active() || !_bootstrap || !_bootstrap->features.hierarchyVisibility
        || visibility == _visibility)
        return;
    _cancelSearchDelay();
    // An explicit choice ends the override for the tab's destination, under which
    // _restoreViewPreferences applies the full hierarchy.
    _revealDestinationHierarchy = false;
    _visibility = visibility;
    _savedVisibility = visibility;
    // A scope that the new visibility hides cannot stay chosen, so it becomes all assets and its
    // category is reset with it.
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
    // Read before the visibility is reset below: only a narrowed hierarchy needs the full restart,
    // otherwise a list load is enough.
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

// Empties the page, the detail and the selection at once and leaves the loading to _searchDelay,
// so that results of the old text do not stand under the new one.
void AssetControlWorkspaceController::searchChanged(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    // Control characters such as tabs and line breaks are dropped: a pasted AB, tab, 12 becomes
    // AB12. Input that adds nothing else leaves the text equal and starts no load.
    for (QChar each : text)
        if (each.category() != QChar::Other_Control)
            cleaned.append(each);
    if (cleaned == _searchText)
        return;
    _cancelSearchDelay();
    _searchText = cleaned;
    // Lists and details still in flight carry the old numbers and drop their results when they
    // arrive.
    ++_listGeneration;
    ++_detailGeneration;
    _checked.clear();
    _cancelMapPreparation();
    _refreshing = false;
    _page.reset();
    _detail.reset();
    _selectedId.reset();
    _summary.reset();
    _categories.reset();
    _detailError.reset();
    _listError.reset();
    // Shows loading during the delay too. It also makes _pauseRetained count a search not yet sent
    // as a pending list load.
    _listLoading = true;
    _detailLoading = false;
    _detailOpen = false;
    _changed();
    _destination();
    _searchDelay.start();
}

// Sets and saves the filters but starts no load itself, and leaves the hierarchy visibility as it
// is.
void AssetControlWorkspaceController::showAllAssets()
{
    _cancelSearchDelay();
    _searchText.clear();
    _scope = AssetControlScope::all();
    _category = QStringLiteral("all");
    _status = AssetControlStatus::all;
    // A new asset is nobody's favourite yet.
    _favouritesOnly = false;
    _changed();
    _saveViewPreferences();
}

// Shared end of the view toggles: they change how the loaded data is shown, so no list load
// follows.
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
    // The width has a floor but no ceiling: 180 becomes 220, while 500 stays 500. With save false
    // it is applied without being stored.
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

// Builds the new set from the page rather than from ids: with a and b loaded, asking for a and x
// ticks only a. Without a page the result is empty.
void AssetControlWorkspaceController::setChecked(const QSet<QString> &ids)
{
    QSet<QString> loaded;
    if (_page)
        for (const AssetControlAsset &asset : _page->items)
            if (ids.contains(asset.id))
                loaded.insert(asset.id);
    if (loaded == _checked)
        return;
    _checked = std::move(loaded);
    _changed();
}

void AssetControlWorkspaceController::setChecked(const QString &id, bool on)
{
    // Works on a copy, so that the overload taking a set can still compare the result with
    // _checked and skip the redraw when nothing changed.
    QSet<QString> ids = _checked;
    if (on)
        ids.insert(id);
    else
        ids.remove(id);
    setChecked(ids);
}

void AssetControlWorkspaceController::setAllChecked(bool on)
{
    QSet<QString> ids;
    if (on && _page)
        for (const AssetControlAsset &asset : _page->items)
            ids.insert(asset.id);
    setChecked(ids);
}

void AssetControlWorkspaceController::clearChecked()
{
    setAllChecked(false);
}

QList<AssetControlAsset> AssetControlWorkspaceController::checkedAssets() const
{
    // Walks the page rather than _checked, because a QSet has no dependable order.
    QList<AssetControlAsset> assets;
    if (_page)
        for (const AssetControlAsset &asset : _page->items)
            if (_checked.contains(asset.id))
                assets.append(asset);
    return assets;
}
