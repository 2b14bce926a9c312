/*
 * Turns the map service's JSON replies into an address text or a fuel station, with malformed or
 * unsuitable parts read as no answer. The station reader walks the features, hands each object to
 * candidateOf for filtering and measuring, and keeps the nearest one within reach. The address
 * reader looks at the first feature alone. Both rely on usableActivityText to decide whether a
 * string can be shown, and no state survives between calls.
 */
#include "app/asset_inspector/activity/asset_activity_location_reply.h"

#include "app/asset_inspector/activity/asset_activity_item.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxUsableText = 1000;
constexpr qsizetype kMaxStationName = 200;
constexpr int kMaxStationFeatures = 100;
constexpr double kEarthDiameterMetres = 12'742'000;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// Haversine formula, degrees in and metres out. One degree of latitude along a meridian gives
// about 111,195 m.
double greatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double dLatitude = radians(latitude2 - latitude1);
    const double dLongitude = radians(longitude2 - longitude1);
    double h = std::pow(std::sin(dLatitude / 2), 2)
        + std::cos(radians(latitude1)) * std::cos(radians(latitude2))
            * std::pow(std::sin(dLongitude / 2), 2);
    // Rounding can push h slightly outside 0 to 1, for example for opposite points, and asin would
    // then return NaN.
    h = std::clamp(h, 0.0, 1.0);
    return kEarthDiameterMetres * std::asin(std::sqrt(h));
}

std::optional<AssetActivityStation> candidateOf(const QJsonObject &feature, double latitude,
                                                double longitude)
{
    const QJsonValue properties = feature.value(u"properties");
    const QJsonValue geometry = feature.value(u"geometry");
    if (!properties.isObject() || !geometry.isObject())
        return std::nullopt;
    const QJsonObject fields = properties.toObject();
    const QJsonObject shape = geometry.toObject();
    if (shape.value(u"type") != QJsonValue(u"Point"_s))
        return std::nullopt;
    const QJsonValue categories = fields.value(u"poi_category_ids");
    if (!categories.isArray() || !categories.toArray().contains(QJsonValue(u"gas_station"_s)))
        return std::nullopt;
    const QJsonValue status = fields.value(u"operational_status");
    // A missing status counts as open, and so does null or another non-string, because toString()
    // then gives an empty text. A substring is enough and case is ignored, so "Temporarily Closed"
    // is rejected.
    if (!status.isUndefined() && status.toString().toLower().contains(u"closed"_s))
        return std::nullopt;
    const QJsonValue name = fields.value(u"name");
    const std::optional<QString> usable = detail::usableActivityText(name);
    // The length limit applies to the name as received, blanks included, although the trimmed text
    // is what gets returned.
    if (!usable || name.toString().size() > kMaxStationName)
        return std::nullopt;
    const QJsonArray coordinates = shape.value(u"coordinates").toArray();
    if (coordinates.size() < 2 || !coordinates.at(0).isDouble() || !coordinates.at(1).isDouble())
        return std::nullopt;
    AssetActivityLocation place;
    // GeoJSON positions put longitude first and latitude second.
    place.longitude = coordinates.at(0).toDouble();
    place.latitude = coordinates.at(1).toDouble();
    if (!place.hasPosition())
        return std::nullopt;
    return AssetActivityStation {
        *usable, greatCircleMetres(latitude, longitude, *place.latitude, *place.longitude)};
}

} // namespace

std::optional<QString> detail::usableActivityText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > kMaxUsableText || text.trimmed().isEmpty())
        return std::nullopt;
    return text.trimmed();
}

std::optional<QString> detail::readActivityAddressReply(const QJsonObject &reply)
{
    const QJsonArray features = reply.value(u"features").toArray();
    if (features.isEmpty() || !features.first().isObject())
        return std::nullopt;
    const QJsonValue properties = features.first().toObject().value(u"properties");
    if (!properties.isObject())
        return std::nullopt;
    const QJsonObject fields = properties.toObject();
    if (const auto full = detail::usableActivityText(fields.value(u"full_address")))
        return full;
    QStringList parts;
    // Either part may be missing: "Depot" and "Leeds" give "Depot, Leeds", while one part alone
    // stands without a separator.
    for (const char16_t *key : {u"name", u"place_formatted"}) {
        if (const auto part = detail::usableActivityText(fields.value(QStringView(key))))
            parts.append(*part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u", "_s);
}

std::optional<AssetActivityStation>
detail::readActivityStationReply(const QJsonObject &reply, double latitude, double longitude)
{
    std::optional<AssetActivityStation> best;
    int seen = 0;
    for (const QJsonValue &feature : reply.value(u"features").toArray()) {
        if (!feature.isObject())
            continue;
        // The test comes before the increment, so 100 objects are examined and the next one ends
        // the loop. Entries that are not objects were skipped above and do not count.
        if (seen++ == kMaxStationFeatures)
            break;
        const auto candidate = candidateOf(feature.toObject(), latitude, longitude);
        // The reach is inclusive, and the strict comparison keeps the earlier feature when two are
        // equally near.
        if (candidate && candidate->distanceMetres <= detail::kActivityStationReachMetres
            && (!best || candidate->distanceMetres < best->distanceMetres))
            best = candidate;
    }
    return best;
}
