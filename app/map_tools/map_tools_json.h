#pragma once

#include "toolkit/map/lat_lng.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Readers of the map tools' platform data (sites, delivery routes,
// geofences, location answers). They never throw: a value that cannot be
// used counts as absent, so one bad entry never hides the others.

// A JSON number, or a text that reads completely as a finite number.
std::optional<double> mapNumber(const QJsonValue &value);

// A point from platform data: none when either value is not a number,
// |latitude| > 90, |longitude| > 180, or both are exactly 0.
std::optional<LatLng> mapPoint(const QJsonValue &latitude, const QJsonValue &longitude);

// "#1E88E5" or "1e88e5" as an opaque colour; anything else is #2196F3.
QColor mapColour(const QJsonValue &value);

// The objects of a list, in order; anything but a list gives none.
QList<QJsonObject> mapObjects(const QJsonValue &value);

// [longitude, latitude] pairs as points, leaving out pairs that give none.
QList<LatLng> mapLine(const QJsonValue &value);

// One delivery route of a day.
struct MapDeliveryGroup
{
    // "<driver> · <trip name>" ("Unassigned", "Trip" when missing).
    QString label;
    QColor colour;
    QList<QJsonObject> stops;
    QList<LatLng> line;
    // The line follows the roads; otherwise it is the planned stop order.
    bool followsRoads = false;

    static MapDeliveryGroup fromJson(const QJsonObject &json);
};

// A circle geofence.
struct MapGeofence
{
    QString id;
    QString name;
    LatLng centre;
    double radius = 0;
    QJsonObject raw;

    // None when its centre is not a map point.
    static std::optional<MapGeofence> fromJson(const QJsonObject &json);

    // "linked_count" truncated toward zero; 0 when it is not a number.
    int linkedCount() const;
    // The alert that owns the circle, none for a standalone one.
    std::optional<QString> notificationId() const;
    // "standalone" is exactly true.
    bool standalone() const;
};

// The located sites of a "/scheduling/deliveries/sites-data/" reply.
QList<QJsonObject> mapLocatedSites(const QJsonObject &reply);
// The delivery routes of a "/scheduling/deliveries/map-data/" reply.
QList<MapDeliveryGroup> mapDeliveryGroups(const QJsonObject &reply);
// The located geofences with a radius above 0 of a "/api/geo-fences-map/"
// reply.
QList<MapGeofence> mapGeofences(const QJsonObject &reply);

// The text of a value as the platform's pages show it: texts as they are,
// numbers without a trailing ".0", none as empty.
QString mapText(const QJsonValue &value);

// A list's elements as text; anything else gives none.
QStringList mapStrings(const QJsonValue &value);

// Choices keyed by id, with their labels, in the object's key order: an
// entry's "name" (its id when absent or null) for an object entry, else the
// entry as text. Anything but an object gives none.
using MapChoices = QList<std::pair<QString, QString>>;
// The choices of an object's text, in the object's order, the platform's:
// each key with the entry's "name" (the key without one) or its text.
MapChoices mapChoices(QByteArrayView objectText);
