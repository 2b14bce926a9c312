#pragma once

#include "app/map_tools/map_tools_json.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class NativeMapTools;

// What the geofence list was closed with: start drawing a new circle, or
// bring one into view.
struct MapZonesChoice
{
    bool draw = false;
    std::optional<MapGeofence> show;
};

// "Geofences": the scope's circles, searchable, each shown on the map,
// opened in the editor or (with "geofence_manage") deleted; also "Draw new
// geofence". The editor opens over the list, which stays. `clientId` is the
// map's selected client, for the editor.
QCoro::Task<MapZonesChoice> showMapZones(QWidget *context, NativeMapTools &tools,
                                         std::optional<QString> clientId);

// Asks "Delete geofence?" and deletes the circle when the user agrees.
QCoro::Task<> mapDeleteGeofence(QWidget *context, NativeMapTools &tools, MapGeofence geofence);
