#pragma once

#include "app/live_map/live_map_asset.h"
#include "app/live_map/tools/map_tools_json.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class LiveMapTools;
class NativeMapTools;

// A place chosen in the place search.
struct MapPlace
{
    QString label;
    LatLng point;
};

// The map tools' own sheets and dialogs. Each rebuilds whenever the map
// tools change, so a load that ends while it shows appears in it.

// "Customers & sites": the point of the site tapped, none when closed.
QCoro::Task<std::optional<LatLng>> showMapSitesSheet(QWidget *context, LiveMapTools &tools);
// "Delivery routes": the points to fit (a route's line or one stop), none
// when closed.
QCoro::Task<QList<LatLng>> showMapDeliveriesSheet(QWidget *context, LiveMapTools &tools);

// A Material icon ("business", "route") drawn in `colour`.
QIcon mapToolIcon(const QString &name, const QColor &colour, int size = 20);

// "<seq>. <label>" and "<type> · <status>[ · ETA <eta>][ · No mapped location]".
QString mapDeliveryStopTitle(const QJsonObject &stop);
QString mapDeliveryStopSubtitle(const QJsonObject &stop);
// "<customer> · <on_hire> on hire".
QString mapSiteSubtitle(const QJsonObject &site);

// What the geofence list was closed with.
struct MapZonesChoice
{
    bool draw = false;
    std::optional<MapGeofence> show;
};
// The geofences of the scope, each of which can be shown on the map; with
// `canManage` also "Draw new geofence".
QCoro::Task<MapZonesChoice> showMapZones(QWidget *context, NativeMapTools &tools, bool canManage);
// The geofence alerts of the scope, read only.
QCoro::Task<> showMapAlertsEditor(QWidget *context, NativeMapTools &tools,
                                  QList<LiveMapAsset> assets);
// A new geofence at `centre`: its name, then "Save geofence" (only with the
// right to manage geofences).
QCoro::Task<> showMapGeofenceEditor(QWidget *context, NativeMapTools &tools, LatLng centre,
                                    std::optional<QString> clientId, double radiusMetres);

// "-33.86, 151.2" (latitude first) as a point; none otherwise.
std::optional<LatLng> mapCoordinatesText(const QString &text);
// The place search: coordinates typed by the user.
QCoro::Task<std::optional<MapPlace>> showMapPlaceSearch(QWidget *context, QString mapboxToken);
