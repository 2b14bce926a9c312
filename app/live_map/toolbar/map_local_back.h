#pragma once

#include <QString>

#include <optional>

// The live map's local back: the transient states a back action closes one
// at a time, in order, before the user leaves the map. Each label names the
// step the next back action takes; the screen acts on the label.

struct MapLocalBackInputs
{
    bool searchFocused = false;
    // An on-screen keyboard covers part of the window.
    bool keyboardInset = false;
    bool searchExpanded = false;
    // The fleet panel is brought over what it hides: the map in the narrow
    // layout, the asset's details where the wide layout has no room for both.
    bool fleetListOpen = false;
    // The wide layout's sidebar shows.
    bool sidebarVisible = false;
    bool drawingGeofence = false;
    bool circleSelectionActive = false;
    bool measurementActive = false;
    bool layersPanelOpen = false;
    bool assetSelected = false;
    // A way back to the fleet list the details were opened from.
    bool fleetOrigin = false;
    bool mapMenuOpen = false;
};

namespace MapLocalBack {
inline const QString kHideKeyboard = QStringLiteral("Hide keyboard");
inline const QString kCloseSearch = QStringLiteral("Close search");
inline const QString kCancelPlacement = QStringLiteral("Cancel placement");
inline const QString kCloseCircleSelection = QStringLiteral("Close circle selection");
inline const QString kCloseMeasurement = QStringLiteral("Close measurement");
inline const QString kCloseMapLayers = QStringLiteral("Close map layers");
inline const QString kBackToMap = QStringLiteral("Back to map");
inline const QString kBackToAssets = QStringLiteral("Back to assets");
inline const QString kCloseMapOptions = QStringLiteral("Close map options");

// The label of a state of the screen, first that holds; none at the end.
std::optional<QString> persistentLabel(const MapLocalBackInputs &inputs);
// "Close map options" while the menu is open, else the persistent label.
std::optional<QString> label(const MapLocalBackInputs &inputs);
} // namespace MapLocalBack
