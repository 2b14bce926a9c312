#pragma once

#include "app/map_preferences/map_view_preferences.h"
#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_asset_sort.h"
#include "app/platform_data/map_asset_status_filter.h"
#include "app/platform_data/map_power_filter.h"
#include "toolkit/map/map_camera.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the screen knows when a view is applied.
struct MapViewApplyContext
{
    bool bootstrapLoaded = false;
    bool switchingClient = false;
    // MapFleetScope::canChooseClient().
    bool canChooseClient = false;
    // The ids of the bootstrap's client choices.
    QStringList clientChoiceIds;
    bool superuser = false;
    bool assetSet = false;
    bool focusedAsset = false;
    std::optional<QString> selectedClientId;
    std::optional<QString> searchClientId;
    bool googleKeyConfigured = false;
};

// How the view's client is reached before the rest is applied.
enum class MapViewClientStep {
    none,
    // LiveMapController::selectClient through the screen's client choice,
    // keeping the search request.
    chooseClient,
    // Turn geofences, sites and deliveries off, then
    // LiveMapController::showSearchClient.
    showSearchClient,
    // The same, then LiveMapController::clearSearchClient.
    clearSearchClient,
};

// The controller after the client step's wait.
struct MapViewClientOutcome
{
    bool sessionExpired = false;
    bool hasError = false;
    std::optional<QString> selectedClientId;
    std::optional<QString> searchClientId;
};

// The screen's state after a view is applied, in the screen's own types.
struct MapViewAppliedState
{
    // The view's settings as they stand; the screen sets each, with the
    // multi-selection, the followed and selected asset, the bucket, cluster
    // and category filters, the tree node and the fleet list cleared.
    MapViewPreferences::Fields fields;
    // The provider to show: the view's, or "mapbox" when the view wants
    // Google and no key is configured (providerFellBack).
    QString provider;
    bool providerFellBack = false;
    LiveMapStatusSet statusFilters;
    MapPowerFilter powerFilter = MapPowerFilter::all;
    MapAssetSort assetSort = MapAssetSort::reference;
    MapAssetGrouping grouping = MapAssetGrouping::category;
    bool favouritesOnly = false;
    // Where the camera goes once the map is ready; none means fit all.
    std::optional<MapCamera> pendingCamera;
    bool cameraPlaced = false;
};

// The rules of applying a saved, remembered or requested view to the live
// map: the refusals before anything changes, the client step, and the state
// that follows. The screen runs the steps in this order:
//   1. refusal(); a refusal changes nothing.
//   2. Cancel the remember timer, bump the fleet request and application
//      generations, set the site filter and the applying flag.
//   3. clientStep(), wait for it, then clientRefusal() on the outcome (when
//      the application is still current).
//   4. appliedState(), set it, move the camera or fit all, then restart the
//      fleet (favourites across clients or the live fleet).
//   5. Finish: clear the applying flag when no newer application started.
class MapViewApplication
{
public:
    static const QString kWaitForMap;
    static const QString kClientUnavailable;
    static const QString kClientFailed;
    static const QString kProviderFallback;

    static std::optional<QString> refusal(const MapViewPreferences &view,
                                          const MapViewApplyContext &context);
    static MapViewClientStep clientStep(const MapViewPreferences &view,
                                        const MapViewApplyContext &context);
    static std::optional<QString> clientRefusal(MapViewClientStep step,
                                                const MapViewPreferences &view,
                                                const MapViewClientOutcome &outcome);
    static MapViewAppliedState appliedState(const MapViewPreferences &view,
                                            const MapViewApplyContext &context);

    static MapPowerFilter powerFilterFromName(const QString &name);
    static QString powerFilterName(MapPowerFilter filter);
    static MapAssetSort assetSortFromName(const QString &name);
    static QString assetSortName(MapAssetSort sort);
};
