#pragma once

#include "app/map_preferences/map_view_preferences.h"
#include "toolkit/map/map_camera.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What the screen's state holds of a map view at one moment.
struct MapViewCaptureInput
{
    // Every setting as the screen shows it; the search as typed and no
    // camera (the camera is below).
    MapViewPreferences::Fields state;
    // Only once the map is ready.
    std::optional<MapCamera> camera;
    // The favourites across clients are shown, and the client view to go
    // back to (kept while they are shown).
    bool allClientFavourites = false;
    std::optional<MapViewPreferences> favouritesBaseView;
};

// The live map's view in and out of MapViewPreferences: the capture that
// the workspace tab, the remembered view and the saved views get, and the
// views a tab starts from.
class MapViewCapture
{
public:
    static constexpr qsizetype kMaxSearch = 500;

    // Whole characters (a surrogate pair stays together), each control
    // character as a space, cut before the one that would pass 500 UTF-16
    // units.
    static QString sanitisedSearch(const QString &text);
    // Into [-180, 180).
    static double normalLongitude(double degrees);

    // The view of the screen. While the favourites across clients are shown
    // over a base view, the base view with "favourites only" on and the
    // current fleet presentation, nothing else.
    static MapViewPreferences capture(const MapViewCaptureInput &input);
    // The keys of the fleet's presentation: layers drawn on it, the table,
    // the tree, the columns, density, edge snapping and the watchlist.
    static QJsonObject fleetPresentation(const MapViewPreferences::Fields &state);

    // The view a tab opened for one asset or an asset set starts with: the
    // asset's client (none for a set), no filters, no watchlist, the details
    // panel expanded and no camera. Other tabs take the view unchanged.
    static MapViewPreferences initialMapView(const MapViewPreferences &view, bool focusedAsset,
                                             bool assetSet,
                                             const std::optional<QString> &focusedClientId);
    // The remembered view as a plain tab restores it: its presentation, but
    // no client, filters or camera; "favourites only" when the account's
    // favourites across clients are available.
    static MapViewPreferences rememberedStart(const MapViewPreferences &view,
                                              bool accountFavouritesAvailable);
};
