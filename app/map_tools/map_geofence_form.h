#pragma once

#include "app/map_tools/map_tools_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The fields of the geofence editor, for a new circle or an existing one,
// with their checks and the body a save sends. Texts are as typed.
struct MapGeofenceForm
{
    static const QString kNameMissing;
    static const QString kRadiusInvalid;
    static const QString kLatitudeInvalid;
    static const QString kCoordinatesInvalid;
    static const QString kClientMissing;

    // Why each field cannot be saved; none where it can.
    struct Errors
    {
        std::optional<QString> name;
        std::optional<QString> radius;
        std::optional<QString> latitude;
        std::optional<QString> longitude;
        std::optional<QString> client;

        bool any() const { return name || radius || latitude || longitude || client; }
    };

    QString name;
    QString radius;
    QString latitude;
    QString longitude;
    // The alert that owns (or will own) the circle; none: standalone.
    std::optional<QString> notificationId;
    std::optional<QString> clientId;
    // The circle being edited; none for a new one.
    std::optional<MapGeofence> zone;

    // Centre with 6 decimals, the radius rounded; the client of the zone,
    // else the map's client unless it is "0".
    static MapGeofenceForm start(const LatLng &centre, std::optional<QString> mapClientId,
                                 double radiusMetres, std::optional<MapGeofence> zone);

    // `canManage`: a new circle's owner must be chosen (an alert or a
    // client).
    Errors check(bool canManage) const;
    // Name, centre and radius; a new circle also its owning alert, else its
    // client.
    QJsonObject body() const;
};

// "<radius> m radius · Standalone" (or "Alert-owned").
QString mapGeofenceSummary(const MapGeofence &geofence);
// "Watched by <n> linked alerts", none without linked alerts.
std::optional<QString> mapGeofenceWatchers(const MapGeofence &geofence);
// "Delete “<name>”? " and what the deletion does to its alerts.
QString mapGeofenceDeleteMessage(const MapGeofence &geofence);
// Whether a geofence's name holds the search text (trimmed, any case).
bool mapGeofenceMatches(const MapGeofence &geofence, const QString &query);
