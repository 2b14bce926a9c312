#include "app/live_map/view/map_asset_selection.h"

#include <algorithm>

std::optional<QString>
MapFleetOrigin::followedToRestore(quint64 currentFollowGeneration,
                                  const std::optional<QString> &currentFollowedId) const
{
    return currentFollowGeneration == followGeneration ? followedId : currentFollowedId;
}

MapAssetSelectionChange MapAssetSelection::select(const MapFleetScope &scope,
                                                  const MapFleetFilters &filters,
                                                  const MapTreeScope &tree,
                                                  const LiveMapAsset &asset, bool fromFleet,
                                                  const std::optional<QString> &selectedId)
{
    MapAssetSelectionChange change;
    change.captureFleetOrigin = fromFleet;
    change.clearFleetOrigin = !fromFleet && !selectedId;
    if (scope.activeTreeNodeKey(tree)) {
        const QList<LiveMapAsset> visible = scope.visible(filters, tree);
        change.clearTreeNode
            = std::none_of(visible.cbegin(), visible.cend(),
                           [&](const LiveMapAsset &shown) { return shown.id() == asset.id(); });
    }
    change.clearCategoryFilter = !scope.matchesCategoryFilter(asset, filters.categoryFilterKey);
    change.clearSightings = selectedId != asset.id();
    return change;
}

std::optional<MapSelectionCentre>
MapAssetSelection::centreTarget(const std::optional<QString> &followedId, bool followedExists,
                                const std::optional<QString> &selectedId, bool selectedExists,
                                double currentZoom)
{
    const double zoom = followedId ? currentZoom : 16;
    if (followedId && followedExists)
        return MapSelectionCentre {*followedId, zoom, false};
    if (selectedId && selectedExists)
        return MapSelectionCentre {*selectedId, zoom, true};
    return std::nullopt;
}

std::optional<MapFleetOrigin>
MapAssetSelection::captureFleetOrigin(const MapFleetOriginInput &input, bool restoreFilters)
{
    if (!input.fleetShown)
        return std::nullopt;
    const MapViewPreferences::Fields &state = input.view.state;
    MapViewPreferences::Fields fields = MapViewCapture::capture(input.view).fields();
    fields.clientId = input.selectedClientId;
    // As typed, but a typed tab or an overlong text still has to make a
    // valid view.
    fields.search = MapViewCapture::sanitisedSearch(state.search);
    fields.statuses = state.statuses;
    fields.power = state.power;
    fields.sort = state.sort;
    fields.grouping = state.grouping;
    fields.collapsedAssetGroups = state.collapsedAssetGroups;
    fields.statsMode = state.statsMode;
    fields.favouritesOnly = state.favouritesOnly;
    return MapFleetOrigin {
        .accountNamespace = input.accountNamespace,
        .view = MapViewPreferences(fields),
        .restoreFilters = restoreFilters,
        .followedId = input.followedId,
        .followGeneration = input.followGeneration,
        .searchExpanded = input.searchExpanded,
        .filters = input.filters,
        .camera = input.view.camera,
    };
}

bool MapAssetSelection::selectsFocusedAsset(bool focusedTab, bool alreadySelected, bool viewReady,
                                            bool applyingView, bool fleetLoading, bool inFleet)
{
    return focusedTab && !alreadySelected && viewReady && !applyingView && !fleetLoading && inFleet;
}

std::optional<MapCamera> MapAssetSelection::originCamera(const MapFleetOrigin &origin,
                                                         bool mapReady, bool fleetListOpen,
                                                         bool following)
{
    if (!mapReady || !fleetListOpen || following)
        return std::nullopt;
    return origin.camera;
}
