/*
 * Reads the map tools' JSON replies into typed values and tolerates bad entries: a malformed item
 * is skipped or given a default while its neighbours still load. mapNumber, mapPoint, mapText and
 * mapObjects do the checked reading, and the readers of sites, groups and geofences are built on
 * them. A MapGeofence keeps its source object in raw, from which its other methods read on demand.
 * mapChoices works from the text itself, because QJsonObject does not keep the order of members.
 */
#include "app/map_tools/map_tools_json.h"

#include "app/storage/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Takes a number or its text, so 12.5 and " 12.5 " give the same value; null, booleans and empty
// text give none.
std::optional<double> mapNumber(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Text such as "nan" or "inf" converts without an error, so it has to be caught here.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The limits themselves are allowed, and only both zeros together are refused: 0, 10 on the
// equator stays a point. parseMapCoordinates, by contrast, accepts a typed 0, 0.
std::optional<LatLng> mapPoint(const QJsonValue &latitude, const QJsonValue &longitude)
{
    const std::optional<double> lat = mapNumber(latitude);
    const std::optional<double> lng = mapNumber(longitude);
    if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180)
        return std::nullopt;
    // 0,0 is what a tracker without a fix reports, never a real place.
    if (*lat == 0 && *lng == 0)
        return std::nullopt;
    return LatLng {*lat, *lng};
}

// "#FF8000" gives 255, 128, 0. A short form such as "#F80", a colour name or a missing value falls
// back to the blue below.
QColor mapColour(const QJsonValue &value)
{
    static const QRegularExpression sixHex(QStringLiteral("^[0-9a-fA-F]{6}$"));
    QString text = mapText(value);
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    if (!sixHex.match(text).hasMatch())
        return QColor(0x21, 0x96, 0xF3);
    return QColor(text.mid(0, 2).toInt(nullptr, 16), text.mid(2, 2).toInt(nullptr, 16),
                  text.mid(4, 2).toInt(nullptr, 16));
}

QList<QJsonObject> mapObjects(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &item : list) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    return objects;
}

QList<LatLng> mapLine(const QJsonValue &value)
{
    QList<LatLng> line;
    const QJsonArray pairs = value.toArray();
    for (const QJsonValue &pair : pairs) {
        const QJsonArray lngLat = pair.toArray();
        if (lngLat.size() < 2)
            continue;
        // Pairs come longitude first, hence the swapped arguments. An unusable pair is left out,
        // and the line then joins the points on either side of it.
        if (const std::optional<LatLng> point = mapPoint(lngLat.at(1), lngLat.at(0)))
            line.append(*point);
    }
    return line;
}

QString mapText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // With 15 significant digits an id of 1234567 stays "1234567"; the default of six would give
    // "1.23457e+06".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

MapDeliveryGroup MapDeliveryGroup::fromJson(const QJsonObject &json)
{
    MapDeliveryGroup group;
    const QString driver = json.value(u"driver").isUndefined() || json.value(u"driver").isNull()
        ? QStringLiteral("Unassigned")
        : mapText(json.value(u"driver"));
    const QString trip = json.value(u"trip_name").isUndefined() || json.value(u"trip_name").isNull()
        ? QStringLiteral("Trip")
        : mapText(json.value(u"trip_name"));
    group.label = driver + QStringLiteral(" · ") + trip;
    group.colour = mapColour(json.value(u"colour"));
    group.stops = mapObjects(json.value(u"stops"));
    const QJsonValue roads = json.value(u"road_geometry");
    group.followsRoads = roads.isArray();
    // The presence of "road_geometry" decides, even when it is null: the line is then empty and
    // "polyline" is not read.
    group.line = mapLine(json.contains(u"road_geometry") ? roads : json.value(u"polyline"));
    return group;
}

std::optional<MapGeofence> MapGeofence::fromJson(const QJsonObject &json)
{
    const std::optional<LatLng> centre
        = mapPoint(json.value(u"latitude"), json.value(u"longitude"));
    if (!centre)
        return std::nullopt;
    MapGeofence geofence;
    geofence.id = mapText(json.value(u"id"));
    const QJsonValue name = json.value(u"name");
    geofence.name
        = name.isUndefined() || name.isNull() ? QStringLiteral("Geofence") : mapText(name);
    geofence.centre = *centre;
    // An unreadable radius becomes 0, which mapGeofences filters out; code that calls fromJson
    // directly has to check for it.
    geofence.radius = mapNumber(json.value(u"radius")).value_or(0);
    geofence.raw = json;
    return geofence;
}

int MapGeofence::linkedCount() const
{
    const QJsonValue count = raw.value(u"linked_count");
    if (!count.isDouble() || !std::isfinite(count.toDouble()))
        return 0;
    // Clamped before the cast, because converting a double beyond int's range is undefined: 3.9
    // gives 3 and 5e12 gives 1000000000.
    return int(std::clamp(std::trunc(count.toDouble()), -1e9, 1e9));
}

// An empty string counts as an id and differs from none, which stands for an absent or null
// member.
std::optional<QString> MapGeofence::notificationId() const
{
    const QJsonValue owner = raw.value(u"notification_id");
    if (owner.isUndefined() || owner.isNull())
        return std::nullopt;
    return mapText(owner);
}

bool MapGeofence::standalone() const
{
    // Only a JSON true counts; 1 or "true" does not.
    return raw.value(u"standalone") == QJsonValue(true);
}

QList<QJsonObject> mapLocatedSites(const QJsonObject &reply)
{
    QList<QJsonObject> sites;
    for (const QJsonObject &site : mapObjects(reply.value(u"sites"))) {
        // The point serves as a filter only. The site is kept as raw JSON, so its users read the
        // coordinates again.
        if (mapPoint(site.value(u"lat"), site.value(u"lng")))
            sites.append(site);
    }
    return sites;
}

// Unlike sites and geofences, a group is kept even when it has no stops and no line.
QList<MapDeliveryGroup> mapDeliveryGroups(const QJsonObject &reply)
{
    QList<MapDeliveryGroup> groups;
    for (const QJsonObject &group : mapObjects(reply.value(u"groups")))
        groups.append(MapDeliveryGroup::fromJson(group));
    return groups;
}

QList<MapGeofence> mapGeofences(const QJsonObject &reply)
{
    QList<MapGeofence> geofences;
    for (const QJsonObject &json : mapObjects(reply.value(u"geofences"))) {
        std::optional<MapGeofence> geofence = MapGeofence::fromJson(json);
        // A circle without area cannot be drawn or watched.
        if (geofence && geofence->radius > 0)
            geofences.append(std::move(*geofence));
    }
    return geofences;
}

// Each item yields one text, empty for null, so positions match those in the array.
QStringList mapStrings(const QJsonValue &value)
{
    QStringList texts;
    for (const QJsonValue &item : value.toArray())
        texts.append(mapText(item));
    return texts;
}

MapChoices mapChoices(QByteArrayView objectText)
{
    MapChoices choices;
    const std::optional<OrderedJsonMembers> members = orderedJsonMembers(objectText);
    if (!members)
        return choices;
    for (const auto &[key, text] : *members) {
        // QJsonDocument parses only an object or an array at the top level, so a bare value such
        // as "North" is wrapped in one. If the text does not parse, at(0) is undefined and the
        // label comes out empty.
        const QJsonValue value = QJsonDocument::fromJson("[" + text + "]").array().at(0);
        QString label;
        if (value.isObject()) {
            const QJsonValue name = value.toObject().value(u"name");
            // {"7": {"name": "North"}} gives key 7 with label North, and {"7": {}} falls back to
            // the label 7.
            label = name.isUndefined() || name.isNull() ? key : mapText(name);
        } else {
            label = mapText(value);
        }
        choices.append({key, label});
    }
    return choices;
}
