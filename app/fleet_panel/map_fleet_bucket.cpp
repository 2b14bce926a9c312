/*
 * Builds a bucket from JSON against a set of known asset ids, with intersect passing a bucket's
 * own fields back through fromJson so that narrowing follows the same rules as loading.
 */
#include "app/fleet_panel/map_fleet_bucket.h"

#include "app/platform_data/map_json.h"

#include <QJsonArray>

#include <cmath>

MapFleetBucket MapFleetBucket::fromJson(const QJsonObject &json, const QSet<QString> &knownIds)
{
    MapFleetBucket bucket;
    const QJsonValue label = json.value(QLatin1StringView("label"));
    const QJsonValue metric = json.value(QLatin1StringView("metric"));
    // Only an absent label falls back to the metric; an explicit null counts as present.
    bucket.m_label = detail::jsonText(label.isUndefined() ? metric : label);
    bucket.m_tile = detail::jsonText(json.value(QLatin1StringView("tile")));
    bucket.m_metric = detail::jsonText(metric);
    // Anything but a literal false, a missing key included, means resolved.
    bucket.m_resolved = json.value(QLatin1StringView("resolved")) != QJsonValue(false);
    const std::optional<double> count = detail::jsonNumber(json.value(QLatin1StringView("count")));
    double reported = count ? std::trunc(*count) : 0;
    // With 10 known ids, 12.7 becomes 10 and -3 becomes 0; clamping comes before the cast to int.
    reported = std::clamp(reported, 0.0, double(knownIds.size()));
    bucket.m_reportedCount = int(reported);
    QSet<QString> seen;
    for (const QJsonValue &id : json.value(QLatin1StringView("ids")).toArray()) {
        const QString text = detail::jsonText(id);
        if (!knownIds.contains(text) || seen.contains(text))
            continue;
        seen.insert(text);
        bucket.m_ids.append(text);
    }
    return bucket;
}

MapFleetBucket MapFleetBucket::intersect(const QSet<QString> &knownIds) const
{
    // Ids dropped by an earlier cut are gone from m_ids, so a wider set does not bring them back.
    return fromJson({{QStringLiteral("label"), m_label},
                     {QStringLiteral("tile"), m_tile},
                     {QStringLiteral("metric"), m_metric},
                     {QStringLiteral("ids"), QJsonArray::fromStringList(m_ids)},
                     {QStringLiteral("count"), m_reportedCount},
                     {QStringLiteral("resolved"), m_resolved}},
                    knownIds);
}
