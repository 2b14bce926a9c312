/*
 * Short builders for tests on the shape of live map assets: JSON from a literal, an asset at a
 * position, and the ids of a list in their order.
 */
#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace shape_test {

inline QJsonObject parse(const char *json)
{
    // Text that is not a JSON object gives an empty object, not a failure.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// An asset whose own GPS position is (latitude, longitude), with `extra`
// members merged over it.
inline LiveMapAsset assetAt(const QString &id, std::optional<double> latitude,
                            std::optional<double> longitude, const QJsonObject &extra = {})
{
    QJsonObject location;
    // A missing coordinate is left out, not written as null.
    if (latitude)
        location.insert(QStringLiteral("latitude"), *latitude);
    if (longitude)
        location.insert(QStringLiteral("longitude"), *longitude);
    QJsonObject json = extra;
    // Inserted last, so it replaces a "location" member in extra.
    json.insert(QStringLiteral("location"), location);
    return LiveMapAsset::fromJson(id, json);
}

template<class List> QStringList idsOf(const List &assets)
{
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    return ids;
}

} // namespace shape_test
