#pragma once

#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/lat_lng.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace canvas_test {

// The instant every test asset was last updated, so statuses never go stale.
inline QDateTime now()
{
    return QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
}

// An asset with an own GPS position, a status code and optional members.
inline LiveMapAsset asset(const QString &id, const LatLng &at,
                          const QString &status = QStringLiteral("normal"), QJsonObject extra = {})
{
    QJsonObject location {{QStringLiteral("latitude"), at.latitude},
                          {QStringLiteral("longitude"), at.longitude}};
    if (extra.contains(QStringLiteral("heading")))
        location.insert(QStringLiteral("heading"), extra.take(QStringLiteral("heading")));
    if (extra.contains(QStringLiteral("speed")))
        location.insert(QStringLiteral("speed"), extra.take(QStringLiteral("speed")));
    location.insert(QStringLiteral("receive_time"), now().toString(Qt::ISODate));
    extra.insert(QStringLiteral("location"), location);
    extra.insert(QStringLiteral("status"), QJsonArray {status});
    if (!extra.contains(QStringLiteral("reference")))
        extra.insert(QStringLiteral("reference"), QStringLiteral("REF-") + id);
    return LiveMapAsset::fromJson(id, extra);
}

} // namespace canvas_test
