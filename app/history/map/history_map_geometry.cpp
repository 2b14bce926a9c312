/*
 * Tells which coordinates can be drawn and turns a tap into the route record or speeding stretch
 * nearest to it. Both searches project their coordinates through a function the caller passes in,
 * then measure with the same point-to-piece distance, so tap and projection must share one pixel
 * space. Nothing is kept between calls, and a tap with nothing in reach yields no value.
 */
#include "app/history/map/history_map_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Distances stay squared throughout, which spares a square root per piece: 14 px is compared as
// 196.
constexpr double kRouteTapSquared = 14.0 * 14.0;
constexpr double kSpeedingTapSquared = 12.0 * 12.0;

double squaredLength(const QPointF &vector)
{
    return QPointF::dotProduct(vector, vector);
}

} // namespace

bool HistoryMapPosition::drawable() const
{
    if (!latitude || !longitude)
        return false;
    const double lat = *latitude;
    const double lng = *longitude;
    if (!std::isfinite(lat) || !std::isfinite(lng) || std::abs(lat) > 90 || std::abs(lng) > 180)
        return false;
    // Both coordinates must be near zero to be refused, so a point on the equator at longitude 30
    // still counts.
    return !(std::abs(lat) < 1e-10 && std::abs(lng) < 1e-10);
}

double historySquaredDistanceToPiece(const QPointF &point, const QPointF &from, const QPointF &to)
{
    const QPointF piece = to - from;
    const double length = squaredLength(piece);
    // A piece of no length would divide by zero, so it is measured from its start. From (0,0) to
    // (10,0), the point (13,4) gives 1.3, clamped to 1, and a squared distance of 9 + 16 = 25.
    const double along = length > 0
        ? std::clamp(QPointF::dotProduct(point - from, piece) / length, 0.0, 1.0)
        : 0.0;
    return squaredLength(point - (from + piece * along));
}

std::optional<int> nearestHistoryRouteRecord(const QPointF &tap,
                                             const QList<HistoryMapPosition> &positions,
                                             const QList<HistoryRouteSegment> &segments,
                                             const std::function<QPointF(const LatLng &)> &project)
{
    double best = kRouteTapSquared;
    // Starting at infinity lets a piece at exactly the limit through the tie branch below, which
    // makes the 14 px inclusive.
    double bestEnd = std::numeric_limits<double>::infinity();
    std::optional<int> result;
    for (const HistoryRouteSegment &segment : segments) {
        for (qsizetype j = 0; j < segment.size(); ++j) {
            const int first = segment[j];
            const int second = j + 1 < segment.size() ? segment[j + 1] : first;
            const HistoryMapPosition &a = positions[first];
            const HistoryMapPosition &b = positions[second];
            if (!a.drawable() || !b.drawable())
                continue;
            const QPointF pa = project(a.point());
            const QPointF pb = project(b.point());
            const double d = historySquaredDistanceToPiece(tap, pa, pb);
            const double da = squaredLength(tap - pa);
            const double db = squaredLength(tap - pb);
            const double e = std::min(da, db);
            if (d < best || (d == best && e < bestEnd)) {
                // A tap equally far from both ends takes the first.
                result = db < da ? second : first;
                best = d;
                bestEnd = e;
            }
        }
    }
    return result;
}

std::optional<int>
nearestHistorySpeedingStretch(const QPointF &tap, const QList<QList<QList<LatLng>>> &stretches,
                              const std::function<QPointF(const LatLng &)> &project)
{
    double best = kSpeedingTapSquared;
    std::optional<int> result;
    for (qsizetype s = 0; s < stretches.size(); ++s) {
        for (const QList<LatLng> &line : stretches[s]) {
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                const double d
                    = historySquaredDistanceToPiece(tap, project(line[i]), project(line[i + 1]));
                if (d <= best) {
                    best = d;
                    result = int(s);
                }
            }
        }
    }
    return result;
}
