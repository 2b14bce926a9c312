/*
 * Splits a list of assets into titled sections by category or by distance band, or leaves it as
 * one section. groupMapAssets() picks the way and hands over to byCategory() or byDistance(),
 * which keep the incoming order wherever their own sorting does not decide. Section ids are a
 * prefix and a key, and mapAssetMatchesCategoryGroup() and mapAssetDistanceGroupId() work with the
 * same ids for a single asset, so a change to the id format or the bands has to reach both sides.
 */
#include "app/platform_data/map_asset_grouping.h"

#include <GeographicLib/Geodesic.hpp>

#include <QHash>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Upper bounds of the distance bands; the band past the last has none.
constexpr std::array<double, 15> kBandBounds {
    50, 100, 200, 300, 400, 500, 1000, 2000, 5000, 10000, 50000, 100000, 250000, 500000, 1000000};
// Fifteen bounds make sixteen bands, numbered 0 to 15.
constexpr int kBandCount = int(kBandBounds.size()) + 1;

const QString kEnDash = QStringLiteral("\u2013");

// True also promises that the optional holds a value, which lets groupMapAssets() dereference the
// origin. The limits themselves, such as latitude 90, count as valid.
bool validPoint(const std::optional<LatLng> &point)
{
    return point && std::isfinite(point->latitude) && std::isfinite(point->longitude)
        && std::abs(point->latitude) <= 90 && std::abs(point->longitude) <= 180;
}

// The sphere of the Earth's mean radius: distances in lists are compared
// with the platform's, which measures on it rather than on the ellipsoid.
const GeographicLib::Geodesic &meanEarthSphere()
{
    static const GeographicLib::Geodesic sphere(6371008.8, 0);
    return sphere;
}

int distanceBand(double meters)
{
    // upper_bound finds the first bound greater than the distance, so a distance equal to a bound
    // belongs to the band above it: 49.9 gives band 0, 50 gives band 1, and 1000000 gives band 15.
    // Callers sort out negative and non-finite distances beforehand.
    const auto bound = std::upper_bound(kBandBounds.begin(), kBandBounds.end(), meters);
    return int(bound - kBandBounds.begin());
}

QString kilometres(double meters)
{
    // One decimal, dropped when it is zero: 1500 becomes "1.5" and 2000 becomes "2".
    // QString::number ignores the locale, so the separator is the point tested for below.
    QString text = QString::number(meters / 1000, 'f', 1);
    if (text.endsWith(u".0"_s))
        text.chop(2);
    return text;
}

QString bandTitle(int band)
{
    if (band == 0)
        return u"Under 50 m"_s;
    if (band == kBandCount - 1)
        return kilometres(kBandBounds.back()) + u" km+"_s;
    // Band n runs from bound n - 1 up to bound n; the first and last bands, which lack one of the
    // two, have returned above.
    const double lower = kBandBounds[band - 1];
    const double upper = kBandBounds[band];
    if (upper < 1000)
        return QString::number(qint64(lower)) + kEnDash + QString::number(qint64(upper)) + u" m"_s;
    if (lower >= 1000)
        return kilometres(lower) + kEnDash + kilometres(upper) + u" km"_s;
    // Only the band that crosses from metres to kilometres gets here, 500 to 1000, and each end
    // carries its own unit: "500 m–1 km".
    return formatMapAssetDistance(lower) + kEnDash + formatMapAssetDistance(upper);
}

QHash<QString, QString> categoryNames(const QJsonObject &metadata)
{
    QHash<QString, QString> names;
    const QJsonValue categories = metadata.value(u"categories"_s);
    if (!categories.isObject())
        return names;
    const QJsonObject object = categories.toObject();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        // Keys are normalised so that they can be compared with the ids the assets carry. An entry
        // with an unusable key, or with a missing or blank name, is skipped, and byCategory() then
        // falls back to a title made from the id.
        const std::optional<QString> id = normalizeMapCategoryId(QJsonValue(entry.key()));
        const QJsonValue name = entry.value().toObject().value(u"name"_s);
        if (!id || !name.isString() || name.toString().trimmed().isEmpty())
            continue;
        names.insert(*id, name.toString().trimmed());
    }
    return names;
}

QList<MapAssetGroup> byCategory(const QList<LiveMapAsset> &assets, const QJsonObject &metadata)
{
    struct Bucket
    {
        QString categoryId;
        MapAssetGroup group;
    };
    const QHash<QString, QString> names = categoryNames(metadata);
    QList<Bucket> buckets;
    // Holds positions in buckets rather than pointers, because appending to the list may move its
    // elements.
    QHash<QString, qsizetype> bucketOf;
    MapAssetGroup uncategorised {u"category:uncategorised"_s, u"Uncategorised"_s, {}};
    for (const LiveMapAsset &asset : assets) {
        if (asset.categoryIds().isEmpty())
            uncategorised.assets.append(asset);
        for (const QString &id : asset.categoryIds()) {
            auto found = bucketOf.constFind(id);
            if (found == bucketOf.constEnd()) {
                const QString title = names.value(id, u"Category #"_s + id);
                // The size before the append is the index the new bucket is about to get, so this
                // must come first.
                found = bucketOf.insert(id, buckets.size());
                buckets.append({id, {u"category:"_s + id, title, {}}});
            }
            buckets[*found].group.assets.append(asset);
        }
    }
    // Titles are compared without regard to case. Two categories may share a title, so the id,
    // unique per bucket, settles ties and keeps the section order the same from one call to the
    // next.
    std::sort(buckets.begin(), buckets.end(), [](const Bucket &a, const Bucket &b) {
        const int titles = QString::compare(a.group.title.toLower(), b.group.title.toLower());
        return titles != 0 ? titles < 0 : a.categoryId < b.categoryId;
    });
    QList<MapAssetGroup> groups;
    groups.reserve(buckets.size() + 1);
    for (Bucket &bucket : buckets)
        groups.append(std::move(bucket.group));
    if (!uncategorised.assets.isEmpty())
        groups.append(std::move(uncategorised));
    return groups;
}

QList<MapAssetGroup> byDistance(const QList<LiveMapAsset> &assets, const LatLng &origin)
{
    struct Placed
    {
        double meters;
        // The place in the input list, so that sorting moves small records and each asset is
        // copied just once, into its group.
        qsizetype index;
    };
    std::array<QList<Placed>, kBandCount> bands;
    MapAssetGroup noPosition {u"distance:no-position"_s, u"No GPS position"_s, {}};
    for (qsizetype index = 0; index < assets.size(); ++index) {
        const std::optional<double> meters = mapAssetDistanceMeters(assets[index], origin);
        // The same test as in mapAssetDistanceGroupId(), so both put an asset without a usable
        // distance in the no-position section.
        if (!meters || !std::isfinite(*meters) || *meters < 0) {
            noPosition.assets.append(assets[index]);
            continue;
        }
        bands[distanceBand(*meters)].append({*meters, index});
    }
    QList<MapAssetGroup> groups;
    for (int band = 0; band < kBandCount; ++band) {
        QList<Placed> &placed = bands[band];
        if (placed.isEmpty())
            continue;
        // Stable, so assets at equal distances stay in the order the caller sorted them.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed &a, const Placed &b) { return a.meters < b.meters; });
        // The id uses the band's number, not the section's position, so it stays the same when
        // empty bands are left out.
        MapAssetGroup group {u"distance:"_s + QString::number(band), bandTitle(band), {}};
        group.assets.reserve(placed.size());
        for (const Placed &each : placed)
            group.assets.append(assets[each.index]);
        groups.append(std::move(group));
    }
    if (!noPosition.assets.isEmpty())
        groups.append(std::move(noPosition));
    return groups;
}

} // namespace

QString mapAssetGroupingName(MapAssetGrouping grouping)
{
    switch (grouping) {
    case MapAssetGrouping::category:
        return u"category"_s;
    case MapAssetGrouping::distance:
        return u"distance"_s;
    case MapAssetGrouping::none:
        break;
    }
    return u"none"_s;
}

MapAssetGrouping mapAssetGroupingFromWire(const std::optional<QString> &text)
{
    // Category is not tried, being the result for whatever fails to match, an absent text
    // included.
    for (MapAssetGrouping grouping : {MapAssetGrouping::distance, MapAssetGrouping::none}) {
        if (text == mapAssetGroupingName(grouping))
            return grouping;
    }
    return MapAssetGrouping::category;
}

QList<MapAssetGroup> groupMapAssets(const QList<LiveMapAsset> &assets, MapAssetGrouping grouping,
                                    const QJsonObject &metadata,
                                    const std::optional<LatLng> &origin)
{
    // No assets give no sections at all, rather than one empty section.
    if (assets.isEmpty())
        return {};
    if (grouping == MapAssetGrouping::category)
        return byCategory(assets, metadata);
    if (grouping == MapAssetGrouping::distance && validPoint(origin))
        return byDistance(assets, *origin);
    return {{u"assets"_s, u"Assets"_s, assets}};
}

bool mapAssetMatchesCategoryGroup(const LiveMapAsset &asset, const QString &groupId)
{
    static const QString prefix = u"category:"_s;
    // Has to come before the prefix test, which this id would pass as well, leaving
    // "uncategorised" to be treated as a category id.
    if (groupId == u"category:uncategorised"_s)
        return asset.categoryIds().isEmpty();
    if (!groupId.startsWith(prefix))
        return false;
    // The rest of the id goes through the same normalisation as the metadata keys; if it yields
    // nothing, the asset does not match.
    const std::optional<QString> id
        = normalizeMapCategoryId(QJsonValue(groupId.mid(prefix.size())));
    return id && asset.categoryIds().contains(*id);
}

std::optional<double> mapAssetDistanceMeters(const LiveMapAsset &asset,
                                             const std::optional<LatLng> &origin)
{
    const std::optional<MapPosition> &position = asset.mapPosition();
    if (!validPoint(origin) || !position)
        return std::nullopt;
    // Geodesics are undefined past the poles: such a report has no place.
    if (!std::isfinite(position->latitude) || !std::isfinite(position->longitude)
        || std::abs(position->latitude) > 90)
        return std::nullopt;
    double meters = 0;
    // Longitude needs no range check, as GeographicLib reduces it to a full turn: 190 is measured
    // as -170.
    meanEarthSphere().Inverse(origin->latitude, origin->longitude, position->latitude,
                              position->longitude, meters);
    return meters;
}

QString mapAssetDistanceGroupId(std::optional<double> meters)
{
    if (!meters || !std::isfinite(*meters) || *meters < 0)
        return u"distance:no-position"_s;
    return u"distance:"_s + QString::number(distanceBand(*meters));
}

QString formatMapAssetDistance(double meters)
{
    // Comes first because a NaN or infinite value has no meaningful conversion to the integer used
    // below.
    if (!std::isfinite(meters) || meters < 0)
        return QStringLiteral("\u2014");
    if (meters < 1000)
        return QString::number(qint64(std::round(meters))) + u" m"_s;
    return kilometres(meters) + u" km"_s;
}
