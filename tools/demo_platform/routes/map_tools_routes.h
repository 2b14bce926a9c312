#pragma once

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class DemoState;
class Router;
struct DemoCaller;
struct DemoResponse;

// The live map tools' data: the scope's context, customer sites, delivery
// routes, geofences and geofence alerts, made from the fixture fleet.
// Failures and delays come from the map endpoints' knobs (DemoMapEndpoints,
// keyed by these paths). Reached as DemoState::feature<DemoMapTools>().
struct DemoMapTools
{
    static inline const QString kSites = QStringLiteral("/scheduling/deliveries/sites-data/");
    static inline const QString kDeliveries = QStringLiteral("/scheduling/deliveries/map-data/");
    static inline const QString kGeofences = QStringLiteral("/api/geo-fences-map/");
    static inline const QString kNotifications = QStringLiteral("/api/geofence-notifications/");
    static inline const QString kCreateGeofence = QStringLiteral("/api/create-geofence/");

    // The capabilities the context grants.
    QSet<QString> capabilities {QStringLiteral("customer_sites"), QStringLiteral("deliveries"),
                                QStringLiteral("geofence_manage")};
    // Days without scheduled routes.
    QSet<QDate> quietDays;
    // Geofences created through the app, in order.
    QJsonArray createdGeofences;
};

// The scope context of "/map-view/native-context/" asked without an asset:
// capabilities and the statistics tiles.
DemoResponse demoMapToolsContext(DemoState &state, const DemoCaller &caller);

// The geofences of these clients as the map draws them, with the edits the
// app made.
QJsonArray demoGeofences(DemoState &state, const QStringList &clients);

// "/scheduling/deliveries/…", "/api/geo-fences-map/", "/api/geofence-notifications/"
// and "/api/create-geofence/".
void registerMapToolsRoutes(Router &router, DemoState &state);
