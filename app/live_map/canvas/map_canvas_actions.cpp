/*
 * Decides what a tap on the map or on a marker means, writes the tooltip and menu texts, and
 * measures the radius of a drawn geofence. Everything here is a free function of its arguments, so
 * the caller carries out the returned actions and keeps the modes and the selection. A marker tap
 * goes through the active tool first and reaches the marker's own behaviour only when no tool
 * claims it. The radius comes from an ellipsoidal distance, with a spherical one to fall back on.
 */
#include "app/live_map/canvas/map_canvas_actions.h"

#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/live_map_status.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

const QString kDot = u" · "_s;
constexpr double kClusterFitBelowZoom = 14;
constexpr int kMinGeofenceRadius = 1;
constexpr int kMaxGeofenceRadius = 500000;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

LatLng normalised(const LatLng &point)
{
    return {point.latitude, mapNormalLongitude(point.longitude)};
}

} // namespace

// Shifts the range to start at 0, wraps it and shifts back: 190 becomes 370, then 10, then -170.
// Exactly 180 comes out as -180.
double mapNormalLongitude(double longitude)
{
    if (!std::isfinite(longitude))
        return longitude;
    double wrapped = std::fmod(longitude + 180, 360);
    // fmod keeps the sign of its first operand: -190 gives -10 here, which has to become 350 to
    // end as 170.
    if (wrapped < 0)
        wrapped += 360;
    return wrapped - 180;
}

// The order of the tests settles which mode wins when several are on. Selection mode plays no part
// on the bare map, so on its own it leaves the kind at none. Only a measured point has its
// longitude wrapped; the other kinds keep the point as tapped.
MapTapAction mapTapAction(const MapCanvasMode &mode, const LatLng &point)
{
    MapTapAction action;
    action.point = point;
    if (mode.circlePicking)
        action.kind = MapTapAction::Kind::circlePoint;
    else if (mode.measuring) {
        action.kind = MapTapAction::Kind::measurePoint;
        action.point = normalised(point);
    } else if (mode.geofenceDrawing)
        action.kind = MapTapAction::Kind::drawPoint;
    return action;
}

// Geofence drawing is not looked at here, so with that mode alone the result is none and
// markerTapAction goes on to the marker's own action.
MapTapAction markerToolAction(const MapCanvasMode &mode, const LatLng &point,
                              const QStringList &assetIds, const QSet<QString> &selectedIds)
{
    MapTapAction action;
    action.point = point;
    action.assetIds = assetIds;
    if (mode.circlePicking) {
        action.kind = MapTapAction::Kind::circlePoint;
    } else if (mode.measuring) {
        action.kind = MapTapAction::Kind::measurePoint;
        action.point = normalised(point);
    } else if (mode.selectionMode) {
        action.kind = MapTapAction::Kind::toggleSelection;
        // A marker is removed only as a whole: with A and B on it and only A selected, this is
        // false and the tap adds both. An empty id list counts as all selected.
        action.remove = std::all_of(assetIds.cbegin(), assetIds.cend(),
                                    [&](const QString &id) { return selectedIds.contains(id); });
    }
    return action;
}

MapTapAction markerTapAction(const MapCanvasMode &mode, const FleetMarker &marker, double zoom,
                             const QSet<QString> &selectedIds)
{
    const QList<LiveMapAsset> assets = marker.assets();
    QStringList ids;
    for (const LiveMapAsset &asset : assets)
        ids.append(asset.id());
    MapTapAction action = markerToolAction(mode, marker.position, ids, selectedIds);
    // Even a result of none already carries the point and the asset ids, so the code below only
    // has to set the kind and the points.
    if (action.kind != MapTapAction::Kind::none)
        return action;
    if (!marker.isCluster()) {
        action.kind = MapTapAction::Kind::select;
        return action;
    }
    // Every position is compared with the first asset's. An asset without a position adds no point
    // and also rules out a single spot.
    const std::optional<MapPosition> first = marker.first().mapPosition();
    bool oneSpot = true;
    for (const LiveMapAsset &asset : assets) {
        const std::optional<MapPosition> position = asset.mapPosition();
        if (position)
            action.points.append({position->latitude, position->longitude});
        if (!position || !first || !(*position == *first))
            oneSpot = false;
    }
    // Zooming in cannot part assets that share one spot, so those are listed instead. Two assets
    // at different positions are fitted at zoom 12 but listed at zoom 14, as the limit itself no
    // longer fits. The points are filled in either way.
    action.kind = zoom < kClusterFitBelowZoom && !oneSpot ? MapTapAction::Kind::fitCluster
                                                          : MapTapAction::Kind::showClusterAssets;
    return action;
}

QString mapAssetMarkerTooltip(const LiveMapAsset &asset, const QDateTime &now,
                              const std::optional<QString> &clientName,
                              const std::optional<QString> &age)
{
    QStringList first {mapAssetTitle(asset), liveMapStatusLabel(asset.effectiveStatus(now))};
    const std::optional<double> speed = asset.speed();
    // An unknown or zero speed leaves this part out; 41.6 is shown as "42 km/h".
    if (speed && *speed > 0)
        first.append(QString::number(std::llround(*speed)) + u" km/h"_s);
    QStringList second;
    if (clientName && !clientName->isEmpty())
        second.append(*clientName);
    if (age)
        second.append(u"Updated "_s + *age);
    QString text = first.join(kDot);
    if (!second.isEmpty())
        text += u'\n' + second.join(kDot);
    return text;
}

// The separate label list records the order of first appearance, which the hash does not keep.
QString mapClusterTooltip(const QList<LiveMapAsset> &assets, const QDateTime &now)
{
    QStringList labels;
    QHash<QString, int> counts;
    for (const LiveMapAsset &asset : assets) {
        const QString &label = liveMapStatusLabel(asset.effectiveStatus(now));
        if (!counts.contains(label))
            labels.append(label);
        ++counts[label];
    }
    // A stable sort leaves equal counts in order of appearance, so the text does not shuffle
    // between calls. Counts of 2, 5, 2 and 1 become 5, 2, 2, and the last status is dropped.
    std::stable_sort(labels.begin(), labels.end(), [&](const QString &a, const QString &b) {
        return counts.value(a) > counts.value(b);
    });
    QStringList parts;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, labels.size()); ++i)
        parts.append(QString::number(counts.value(labels[i])) + u' ' + labels[i]);
    return QString::number(assets.size()) + u" grouped assets\n"_s + parts.join(kDot);
}

QString mapCoordinatesText(const LatLng &point)
{
    return QString::number(point.latitude, 'f', 6) + u", "_s
        + QString::number(mapNormalLongitude(point.longitude), 'f', 6);
}

QList<MapContextMenuItem> mapContextMenuItems(const LatLng &point, bool canManageGeofences)
{
    QList<MapContextMenuItem> items {
        {mapCoordinatesText(point), QString(), false},
        {u"Copy coordinates"_s, u"copy"_s},
        {u"Directions here"_s, u"directions"_s},
        {u"Street View here"_s, u"street"_s},
    };
    if (canManageGeofences)
        items.append({u"Create geofence here"_s, u"geofence"_s});
    return items;
}

// Lambda, the longitude difference on the auxiliary sphere, starts at the real difference and is
// corrected until it settles; the distance is then taken from the last pass's sigma.
std::optional<double> mapEllipsoidalDistance(const LatLng &from, const LatLng &to)
{
    // Vincenty's inverse formula on the WGS-84 ellipsoid.
    constexpr double a = 6378137.0;
    constexpr double f = 1 / 298.257223563;
    constexpr double b = a * (1 - f);
    // The difference needs no wrapping, because lambda enters only through its sine and cosine:
    // from 179 to -179 gives -358 degrees, which acts as 2.
    const double L = radians(to.longitude - from.longitude);
    const double U1 = std::atan((1 - f) * std::tan(radians(from.latitude)));
    const double U2 = std::atan((1 - f) * std::tan(radians(to.latitude)));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
    double lambda = L;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double sinSigma
            = std::hypot(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda);
        // Coinciding points end here, before the division by sinSigma below.
        if (sinSigma == 0)
            return 0.0;
        const double cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        const double sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        const double cosSqAlpha = 1 - sinAlpha * sinAlpha;
        // cosSqAlpha is 0 for a line along the equator, where the quotient would divide by zero;
        // the term is taken as 0 instead.
        const double cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;
        const double C = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
        const double previous = lambda;
        lambda = L
            + (1 - C) * f * sinAlpha
                * (sigma
                   + C * sinSigma
                       * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        // This has to come before the convergence test: a comparison with NaN is false, so NaN
        // would pass for a settled value.
        if (!std::isfinite(lambda))
            return std::nullopt;
        // The tolerance is in radians. Until it is met the series below is skipped, and after 200
        // passes the function returns none.
        if (std::abs(lambda - previous) > 1e-12)
            continue;
        const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
        const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
        const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
        const double deltaSigma = B * sinSigma
            * (cos2SigmaM
               + B / 4
                   * (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)
                      - B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma)
                          * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
        const double distance = b * A * (sigma - deltaSigma);
        if (!std::isfinite(distance))
            return std::nullopt;
        return distance;
    }
    return std::nullopt;
}

double mapGreatCircleDistance(const LatLng &from, const LatLng &to)
{
    constexpr double kMeanEarthRadius = 6371008.8;
    const double dLat = radians(to.latitude - from.latitude);
    const double dLng = radians(to.longitude - from.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(radians(from.latitude)) * std::cos(radians(to.latitude)) * std::sin(dLng / 2)
            * std::sin(dLng / 2);
    // Rounding can push the root slightly above 1 for opposite points, where asin has no result,
    // hence the cap.
    return 2 * kMeanEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

int mapDrawnGeofenceRadius(const LatLng &centre, const LatLng &point)
{
    double distance
        = mapEllipsoidalDistance(centre, point).value_or(mapGreatCircleDistance(centre, point));
    if (!std::isfinite(distance))
        distance = 0;
    const double rounded = std::round(distance);
    // The clamp comes before the conversion, so the value always fits an int. A distance of 0.3 m
    // rounds to 0 and becomes 1, 1234.6 gives 1235, and 600 km is cut to 500000.
    return int(std::clamp(rounded, double(kMinGeofenceRadius), double(kMaxGeofenceRadius)));
}
