#pragma once

#include "app/live_map/canvas/map_basemap_picker.h"
#include "app/map_engines/native_map_metrics.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The map options menu's entries, worked out from the screen's state each
// time it opens, and the basemap choice the provider and view entries
// change.

enum class MapOptionAction {
    none,
    provider,
    road,
    satellite,
    style,
    circleSelection,
    layers,
    measurement,
    savedViews,
    findMe,
    goToPlace,
    watchlist,
    density,
    arrangement,
    edgeSnapping,
    mapFocus,
    resetPanels,
    streetView,
    fullScreen,
    keepAwake,
    geofences,
    drawGeofence,
    geofenceNotifications,
    deliveries,
    customerSites,
    shortcuts,
    attribution,
};

enum class MapOptionKind { heading, divider, item };

struct MapOptionEntry
{
    MapOptionKind kind = MapOptionKind::item;
    QString key;
    QString text;
    // An icon ligature; "" for none, "provider:<name>" for a provider's mark.
    QString icon;
    // None: no check column (a check box entry says its state in its icon).
    std::optional<bool> checked;
    bool enabled = true;
    MapOptionAction action = MapOptionAction::none;
    // The provider, style, density or arrangement name the action takes.
    QString value;
};

struct MapOptionsInputs
{
    MapBasemapChoice basemap;
    bool hasGoogleKey = false;
    // The host offers the Apple map (AppleMapLayer::hostOffersMap).
    bool hasAppleMap = true;
    // The sidebar layout (from 720 px): the workspace group shows.
    bool sidebarLayout = true;
    NativeMapDensity density = NativeMapDensity::compact;
    bool mapFocused = false;
    bool edgeSnapping = false;
    bool keepAwake = false;
    bool keepAwakeBusy = false;
    bool findingMe = false;
    bool savedViewsEnabled = false;
    bool supportsClientLayers = false;
    bool allClients = false;
    bool canManageGeofences = false;
    bool deliveriesCapable = false;
    bool customerSitesCapable = false;
    // The actions something on this screen can carry out; the others show
    // disabled rather than promise what nothing does.
    QSet<MapOptionAction> available;
};

namespace MapOptions {
QList<MapOptionEntry> entries(const MapOptionsInputs &inputs);
// The items only, for counting and finding by key.
QList<MapOptionEntry> items(const MapOptionsInputs &inputs);
} // namespace MapOptions

// The basemap as the menu changes it: the provider and the one before it
// (a failing Google map returns to it), whether Google is loading, the
// satellite view and the Mapbox style.
struct MapBasemapState
{
    MapProvider provider = MapProvider::mapbox;
    MapProvider previousProvider = MapProvider::mapbox;
    bool googleLoading = false;
    bool satellite = false;
    std::optional<QString> mapboxStyle;
    // Where the host offers no Apple map, that provider is never chosen.
    bool appleAvailable = true;

    MapBasemapChoice choice() const { return {provider, satellite, mapboxStyle}; }
    // Satellite on or off; the style goes. Always a change of view.
    void selectSatellite(bool on);
    // False when `choice` is the provider already, or not available
    // (nothing changes).
    bool selectProvider(MapProvider choice);
    // Mapbox in that style, satellite off.
    void selectStyle(const QString &styleId);
    // The Google map drew its first tiles: the wait ends. False unless
    // Google is shown and awaited.
    bool googleReady();
    // The Google map could not load: back to the provider before it. False
    // unless Google is shown.
    bool googleFailed();
};
