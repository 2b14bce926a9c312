#pragma once

#include "app/fleet_panel/map_fleet_scope.h"
#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/live_map/view/map_view_capture.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/map_camera.h"

#include <QSet>
#include <QString>

#include <optional>

// What selecting an asset changes besides the selection itself (which also
// drops the immobilisation state, closes the fleet list, drops the cluster
// filter and resets the details sheet).
struct MapAssetSelectionChange
{
    // From the fleet: keep the way back (captureFleetOrigin).
    bool captureFleetOrigin = false;
    // Nothing was selected: forget an older way back.
    bool clearFleetOrigin = false;
    // The asset is outside the active tree node.
    bool clearTreeNode = false;
    // The asset is outside the category filter.
    bool clearCategoryFilter = false;
    // Another asset: its Bluetooth sightings go.
    bool clearSightings = false;
};

// Where the camera goes after a selection's frame.
struct MapSelectionCentre
{
    QString assetId;
    double zoom = 16;
    // Pass the receiver's fix only when centring on the selected asset.
    bool useReceiverFix = false;
};

// The way back to the fleet list from an asset picked in it: the view, the
// filters and the camera the user came from.
struct MapFleetOrigin
{
    QString accountNamespace;
    MapViewPreferences view;
    bool restoreFilters = false;
    std::optional<QString> followedId;
    quint64 followGeneration = 0;
    bool searchExpanded = false;
    // Given back only with `restoreFilters`.
    MapFleetLocalFilters filters;
    // Only when the map was ready.
    std::optional<MapCamera> camera;

    // The captured followed asset unless following changed since.
    std::optional<QString> followedToRestore(quint64 currentFollowGeneration,
                                             const std::optional<QString> &currentFollowedId) const;
};

// The screen's state a way back is captured from.
struct MapFleetOriginInput
{
    // The fleet list is open or the sidebar shows.
    bool fleetShown = false;
    MapViewCaptureInput view;
    std::optional<QString> selectedClientId;
    QString accountNamespace;
    std::optional<QString> followedId;
    quint64 followGeneration = 0;
    bool searchExpanded = false;
    MapFleetLocalFilters filters;
};

// Selecting an asset on the live map and the way back to the fleet.
class MapAssetSelection
{
public:
    static MapAssetSelectionChange select(const MapFleetScope &scope,
                                          const MapFleetFilters &filters, const MapTreeScope &tree,
                                          const LiveMapAsset &asset, bool fromFleet,
                                          const std::optional<QString> &selectedId);
    // After the frame: the followed asset at the current zoom when it still
    // exists, else the selected asset at zoom 16 (the current zoom while a
    // followed id is set).
    static std::optional<MapSelectionCentre> centreTarget(const std::optional<QString> &followedId,
                                                          bool followedExists,
                                                          const std::optional<QString> &selectedId,
                                                          bool selectedExists, double currentZoom);
    // The tab's one asset is selected once, after the first view is decided
    // and the fleet that holds it has loaded, and never after the user left
    // the single-asset view (`alreadySelected`).
    static bool selectsFocusedAsset(bool focusedTab, bool alreadySelected, bool viewReady,
                                    bool applyingView, bool fleetLoading, bool inFleet);
    // After the way back's frame: the captured camera returns only while the
    // list is open, nothing is followed and the map is ready.
    static std::optional<MapCamera> originCamera(const MapFleetOrigin &origin, bool mapReady,
                                                 bool fleetListOpen, bool following);
    // None unless the fleet was shown. The view is the captured view with
    // the fleet's own filters, client and search taken as they stand.
    static std::optional<MapFleetOrigin> captureFleetOrigin(const MapFleetOriginInput &input,
                                                            bool restoreFilters = false);
};
