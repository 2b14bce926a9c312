#pragma once

// Every feature registers its routes from one file of its own under routes/;
// DemoPlatform calls each function below once, in this order.

class DemoState;
class Router;

// "/app-logout/", "/app-exchange/" and another site's sign-in page.
void registerSessionRoutes(Router &router, DemoState &state);
// "/" (the dashboard), "/apps/", "/login/" and the platform's other general
// pages.
void registerPagesRoutes(Router &router, DemoState &state);
// "/asset-control-2/", "/location-history/" and the other pages about assets.
void registerAssetPagesRoutes(Router &router, DemoState &state);
// "/map/", "/telematics/set-client/" and the live fleet stream.
void registerMapRoutes(Router &router, DemoState &state);
// "/map-view/…" fleet, asset, favourites and catalogue endpoints, "/profile/".
void registerFleetRoutes(Router &router, DemoState &state);
// Raster basemap tiles for the tile map view.
void registerTileRoutes(Router &router, DemoState &state);
// The updater's appcast feed and its signed download.
void registerUpdateRoutes(Router &router, DemoState &state);
// Pages that exercise the web workspace: popups, the page bridge, frames,
// the account-deleted page and a slow page.
void registerWorkspaceRoutes(Router &router, DemoState &state);
// "/map-view/native-preferences/": the account preference sync.
void registerPreferencesRoutes(Router &router, DemoState &state);
// "/asset_immobilisation/": the immobilisation page and its commands.
void registerImmobilisationRoutes(Router &router, DemoState &state);
// "/map-view/native-stats/", "/map-view/stats/tile/" and "/map-view/stats/bucket-ids/".
void registerMapStatsRoutes(Router &router, DemoState &state);
// History, analysis, map context, trips reports, camera files and requests,
// and pre-start images.
void registerHistoryRoutes(Router &router, DemoState &state);
// The stand-in for the Google Maps JavaScript API loader.
void registerGoogleMapsRoutes(Router &router, DemoState &state);
// "/map-view/native-watchlist-facts/".
void registerFleetPanelRoutes(Router &router, DemoState &state);
// "/native-asset-control/…", the asset statistics pages and the change
// socket "/ws/asset-control-2/nav/".
void registerAssetControlRoutes(Router &router, DemoState &state);
// "/app-session/": the signed-in account, with failure switches.
void registerAccountSessionRoutes(Router &router, DemoState &state);
// "/training-link/": the signed link to the training site.
void registerHomeRoutes(Router &router, DemoState &state);
// "/nav/menu/<slug>/": the apps' lazy navigation menus, and the pages only
// the navigation leads to.
void registerNavigationRoutes(Router &router, DemoState &state);
// "/chrome-test/<section>/": platform pages for the desktop chrome of
// workspace tabs.
void registerDesktopChromeRoutes(Router &router, DemoState &state);
