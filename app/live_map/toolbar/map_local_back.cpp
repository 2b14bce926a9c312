#include "app/live_map/toolbar/map_local_back.h"

std::optional<QString> MapLocalBack::persistentLabel(const MapLocalBackInputs &in)
{
    if (in.searchFocused && in.keyboardInset)
        return kHideKeyboard;
    if (in.searchExpanded && (in.fleetListOpen || in.sidebarVisible))
        return kCloseSearch;
    if (in.drawingGeofence)
        return kCancelPlacement;
    if (in.circleSelectionActive)
        return kCloseCircleSelection;
    if (in.measurementActive)
        return kCloseMeasurement;
    if (in.layersPanelOpen)
        return kCloseMapLayers;
    if (in.fleetListOpen)
        return kBackToMap;
    if (in.assetSelected)
        return in.fleetOrigin ? kBackToAssets : kBackToMap;
    // The wide layout's fleet sidebar is part of the map, not a state back
    // closes: with nothing else open, back leaves the map.
    return std::nullopt;
}

std::optional<QString> MapLocalBack::label(const MapLocalBackInputs &inputs)
{
    if (inputs.mapMenuOpen)
        return kCloseMapOptions;
    return persistentLabel(inputs);
}
