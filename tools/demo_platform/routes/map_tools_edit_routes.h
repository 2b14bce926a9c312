#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

class DemoState;
class Router;

// The writes of the map tools: geofence updates and deletions, geofence
// alerts with their recipients, and the map provider's forward geocoding.
// Failures and delays come from the map endpoints' knobs
// (DemoMapEndpoints, keyed by the route paths below). Reached as
// DemoState::feature<DemoMapToolsEdits>().
struct DemoMapToolsEdits
{
    static inline const QString kUpdateGeofence = QStringLiteral("/api/update-geofence/");
    static inline const QString kDeleteGeofence = QStringLiteral("/api/delete-geofence/");
    static inline const QString kRecipients
        = QStringLiteral("/api/geofence-notification-recipients/");
    static inline const QString kCreateAlert = QStringLiteral("/api/geofence-notification/create/");
    static inline const QString kUpdateAlert = QStringLiteral("/api/geofence-notification/update/");
    static inline const QString kDeleteAlert = QStringLiteral("/api/geofence-notification/delete/");
    // Reached without a platform session, with the map token.
    static inline const QString kGeocoding = QStringLiteral("/search/geocode/v6/forward");

    // Fields written over geofences, and the geofences deleted, by id.
    QHash<QString, QJsonObject> geofenceChanges;
    QSet<QString> deletedGeofences;
    // The alerts; one to start with.
    QJsonArray alerts {QJsonObject {{"id", 1},
                                    {"name", "Depot arrivals"},
                                    {"zone_count", 1},
                                    {"emails", QJsonArray {"dispatch@corvessen.test"}},
                                    {"targets", QJsonObject {}},
                                    {"linked_geofence_ids", QJsonArray {"1"}}}};
    QJsonArray recipients {
        QJsonObject {{"email", "dispatch@corvessen.test"}, {"name", "Dispatch"}, {"phone", ""}},
        QJsonObject {{"email", "alex@corvessen.test"},
                     {"name", "Alex Manager"},
                     {"phone", "+61 400 000 000"}}};
};

// `geofences` with the changes and deletions made through the app.
QJsonArray demoEditedGeofences(DemoState &state, const QJsonArray &geofences);

void registerMapToolsEditRoutes(Router &router, DemoState &state);
