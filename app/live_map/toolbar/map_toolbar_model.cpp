/*
 * Turns one MapToolbarInputs value into the toolbar's row of controls and the connection text.
 * Both functions read only their argument and keep nothing between calls, and controls() takes the
 * connection control's tooltip from connectionStatus().
 */
#include "app/live_map/toolbar/map_toolbar_model.h"

// The order of the tests is their priority. With allClientFavourites set, live is not looked at.
// An asset set or focused asset that is not live falls through to the later tests. A search client
// with hasError set, and no other flag, ends at "Reconnecting".
QString MapToolbar::connectionStatus(const MapToolbarInputs &in)
{
    if (in.allClientFavourites && in.favouritesLoading)
        return QStringLiteral("Refreshing favourites");
    if (in.allClientFavourites)
        return QStringLiteral("Favourites · refreshes every 15 seconds");
    if (in.assetSelectionShown && in.live)
        return QStringLiteral("Asset Control view · refreshes every 15 seconds");
    if (in.focusedAssetShown && in.live)
        return QStringLiteral("Asset location · refreshes every 15 seconds");
    if (in.searchClientShown && !in.loading && !in.hasError)
        return QStringLiteral("Filtered fleet · refreshes every 15 seconds");
    if (in.live)
        return QStringLiteral("Live");
    if (in.needsClientSelection)
        return QStringLiteral("Search fleet");
    if (in.switchingClient)
        return QStringLiteral("Loading client");
    if (in.loading)
        return QStringLiteral("Connecting");
    return QStringLiteral("Reconnecting");
}

// While switchingClient is set the first four controls are disabled; the connection dot stays
// enabled and refresh depends on loading alone.
QList<MapToolbarControl> MapToolbar::controls(const MapToolbarInputs &in)
{
    using K = MapToolbarControlKind;
    QList<MapToolbarControl> row;
    // Always in its place, so that the row does not move whenever the fleet
    // panel opens or closes: while the panel shows, it has nothing to open.
    row.append({K::fleetStatus, QStringLiteral("map-status-filter"), QStringLiteral("Fleet status"),
                QStringLiteral("filter_list"), !in.fleetPanelShown && !in.switchingClient,
                in.statusFilterCount});
    row.append({K::mapOptions, QStringLiteral("map-type-toggle"), QStringLiteral("Map options"),
                in.satellite ? QStringLiteral("satellite") : QStringLiteral("map"),
                !in.fleetCoversMap && !in.switchingClient, 0});
    row.append({K::search, QStringLiteral("map-search-toggle"), QStringLiteral("Search fleet"),
                QStringLiteral("search"), !in.switchingClient, 0});
    row.append(
        {K::savedViews, QStringLiteral("map-saved-views"), QStringLiteral("Saved map views"),
         in.preferencesError ? QStringLiteral("bookmark_remove") : QStringLiteral("bookmarks"),
         in.bootstrapLoaded && !in.switchingClient && !in.preferencesLoading, 0});
    row.append({K::connection, QStringLiteral("map-sync-status"), connectionStatus(in), QString(),
                true, 0});
    row.append({K::refresh, QStringLiteral("map-refresh-assets"), QStringLiteral("Refresh assets"),
                QStringLiteral("refresh"), !in.loading, 0});
    // The one control that can be absent is appended last, so the others keep their places without
    // it.
    if (in.syncIndicatorWanted)
        row.append({K::syncIndicator, QStringLiteral("map-preferences-sync"), QString(), QString(),
                    true, 0});
    return row;
}
