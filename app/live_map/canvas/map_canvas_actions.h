#pragma once

#include "app/live_map/canvas/fleet_marker_plan.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/lat_lng.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What a tap on the live map means in each of its modes, the texts of the
// markers' tooltips and of the map's context menu, and the radius of a
// geofence drawn with two clicks: the canvas's decisions, without widgets.

// What the map is doing when the user taps it. Circle picking comes first,
// then measuring, then selection mode or geofence drawing.
struct MapCanvasMode
{
    bool circlePicking = false;
    bool measuring = false;
    bool selectionMode = false;
    bool geofenceDrawing = false;
};

// The outcome of a tap on a marker or on the bare map.
struct MapTapAction
{
    enum class Kind {
        none,
        // Feed `point` to the circle selection.
        circlePoint,
        // Add `point` (longitude normalised) to the measurement.
        measurePoint,
        // Put `point` into the geofence being drawn.
        drawPoint,
        // Add `assetIds` to the selected ids, or remove them all when all
        // are selected already (`remove`).
        toggleSelection,
        // Fit the camera to `points` (maximum zoom 15, minimum 0, zoom not
        // rounded), with the screen's camera padding.
        fitCluster,
        // Limit the fleet to `assetIds` and show the fleet list.
        showClusterAssets,
        // Select the one asset `assetIds.first()`.
        select,
    };
    Kind kind = Kind::none;
    LatLng point;
    QStringList assetIds;
    QList<LatLng> points;
    bool remove = false;
};

// Into -180 <= longitude < 180.
double mapNormalLongitude(double longitude);

MapTapAction mapTapAction(const MapCanvasMode &mode, const LatLng &point);
// What the active tool or selection mode makes of a tap on a marker of
// `assetIds` standing at `point`, whichever layer draws it: the circle
// selection, then the measurement take the point, selection mode toggles
// the assets. None when neither runs, and the marker acts as its own.
MapTapAction markerToolAction(const MapCanvasMode &mode, const LatLng &point,
                              const QStringList &assetIds, const QSet<QString> &selectedIds);
// A tap on `marker` while the camera is at `zoom`; `selectedIds` are the
// ids chosen so far.
MapTapAction markerTapAction(const MapCanvasMode &mode, const FleetMarker &marker, double zoom,
                             const QSet<QString> &selectedIds);

// "<title> · <status> · 42 km/h", then on a second line the client's name
// (when `clientName` is given and not empty) and "Updated <age>", joined
// by " · ". `age` is the screen's age text of the last update; none leaves
// the "Updated" part out.
QString mapAssetMarkerTooltip(const LiveMapAsset &asset, const QDateTime &now,
                              const std::optional<QString> &clientName,
                              const std::optional<QString> &age);
// "<n> grouped assets" and, below, the three largest status counts
// ("5 Normal · 2 Immobilised").
QString mapClusterTooltip(const QList<LiveMapAsset> &assets, const QDateTime &now);

// "-27.470000, 153.020000" with the longitude normalised.
QString mapCoordinatesText(const LatLng &point);

// The map's context menu entries, in order; the first is the inactive
// coordinates line. Values: "copy", "directions", "street", "geofence".
struct MapContextMenuItem
{
    QString text;
    QString value;
    bool enabled = true;
};
QList<MapContextMenuItem> mapContextMenuItems(const LatLng &point, bool canManageGeofences);

// The ellipsoidal (WGS-84, Vincenty) distance in metres; none when the
// iteration does not converge (nearly antipodal points).
std::optional<double> mapEllipsoidalDistance(const LatLng &from, const LatLng &to);
// The great-circle distance on the mean Earth sphere, in metres.
double mapGreatCircleDistance(const LatLng &from, const LatLng &to);
// The radius of a geofence drawn from `centre` to `point`: the ellipsoidal
// distance, or the great-circle one where that does not converge, rounded
// to whole metres and kept to 1..500,000.
int mapDrawnGeofenceRadius(const LatLng &centre, const LatLng &point);
