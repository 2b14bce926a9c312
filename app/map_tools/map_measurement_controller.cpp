/*
 * Measures distances and areas on a spherical Earth, formats them as text and holds the state of
 * one measurement. Edits build a new point list and hand it to setPoints, which stores it, works
 * out the length and area for the current mode and emits changed() last, so a listener finds
 * figures that match the points. The mode and the state flags are set before that call, because
 * setPoints reads the mode and its listeners may read the flags. Edits that the current state does
 * not allow return without a signal.
 */
#include "app/map_tools/map_measurement_controller.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEarthRadius = 6371008.8;
constexpr double kEarthDiameter = 12742017.6;
// 4πR² for the radius above.
constexpr double kSphereArea = 510065880972871.9;

// The longitude step from `from` to `to` the short way round, in degrees
// within -180..180.
double longitudeStep(double from, double to)
{
    double shifted = std::fmod(to - from + 180, 360);
    // fmod keeps the sign of its first argument, so a negative result is lifted by a full turn.
    // From 170 to -170 it is -160, lifted to 200, a step of 20 and not -340. Points exactly 180
    // apart give -180.
    if (shifted < 0)
        shifted += 360;
    return shifted - 180;
}

} // namespace

bool mapPointValid(const LatLng &point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude)
        && std::abs(point.latitude) <= 90 && std::abs(point.longitude) <= 180;
}

double mapDistanceMetres(const LatLng &from, const LatLng &to)
{
    const double lat1 = from.latitude * kRadiansPerDegree;
    const double lat2 = to.latitude * kRadiansPerDegree;
    const double dLng = longitudeStep(from.longitude, to.longitude) * kRadiansPerDegree;
    const double sinLat = std::sin((lat2 - lat1) / 2);
    const double sinLng = std::sin(dLng / 2);
    // Rounding can push the sum just past 1 for nearly opposite points, and asin would then return
    // NaN.
    const double h
        = std::clamp(sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLng * sinLng, 0.0, 1.0);
    return kEarthDiameter * std::asin(std::sqrt(h));
}

double mapPolygonAreaSquareMetres(const QList<LatLng> &points)
{
    const qsizetype n = points.size();
    if (n < 3)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const LatLng &a = points.at(i);
        const LatLng &b = points.at((i + 1) % n);
        // The 2 cancels out unless the ring circles a pole, since the steps of other rings add up
        // to zero. A ring on the equator through 0, 120 and -120 has three steps of 120°, which
        // sum to 4π and give 2πR², half the sphere.
        sum += longitudeStep(a.longitude, b.longitude) * kRadiansPerDegree
            * (2 + std::sin(a.latitude * kRadiansPerDegree)
               + std::sin(b.latitude * kRadiansPerDegree));
    }
    // The ring parts the sphere in two: the user means the smaller part.
    const double area = std::fmod(std::abs(sum) * kEarthRadius * kEarthRadius / 2, kSphereArea);
    return std::min(area, kSphereArea - area);
}

QString mapDistanceText(double metres)
{
    if (metres >= 1000)
        return QString::number(metres / 1000, 'f', 2) + QStringLiteral(" km");
    return QString::number(metres, 'f', metres < 10 ? 2 : 1) + QStringLiteral(" m");
}

QString mapAreaText(double squareMetres)
{
    if (squareMetres >= 1000000)
        return QString::number(squareMetres / 1000000, 'f', 2) + QStringLiteral(" km²");
    if (squareMetres >= 10000)
        return QString::number(squareMetres / 10000, 'f', 2) + QStringLiteral(" ha");
    return QString::number(squareMetres, 'f', 1) + QStringLiteral(" m²");
}

void MapMeasurementController::start(MapMeasurementMode mode)
{
    m_mode = mode;
    m_measuring = true;
    m_finished = false;
    setPoints({});
}

void MapMeasurementController::add(const LatLng &point)
{
    // Only the last point is compared, so a tap back on the first one is kept as a new point.
    if (!m_measuring || !mapPointValid(point) || (!m_points.isEmpty() && m_points.last() == point))
        return;
    QList<LatLng> points = m_points;
    points.append(point);
    setPoints(std::move(points));
}

void MapMeasurementController::move(qsizetype index, const LatLng &point)
{
    if (!visible() || index < 0 || index >= m_points.size() || !mapPointValid(point)
        || m_points.at(index) == point)
        return;
    QList<LatLng> points = m_points;
    points[index] = point;
    setPoints(std::move(points));
}

void MapMeasurementController::undo()
{
    if (!m_measuring || m_points.isEmpty())
        return;
    QList<LatLng> points = m_points;
    points.removeLast();
    setPoints(std::move(points));
}

void MapMeasurementController::clear()
{
    if (!visible())
        return;
    m_measuring = true;
    m_finished = false;
    setPoints({});
}

void MapMeasurementController::finish()
{
    if (!canFinish())
        return;
    m_measuring = false;
    m_finished = true;
    // The points have not changed, so the stored figures still hold and only the signal is needed.
    Q_EMIT changed();
}

void MapMeasurementController::close()
{
    if (!visible() && m_points.isEmpty())
        return;
    m_measuring = false;
    m_finished = false;
    setPoints({});
}

bool MapMeasurementController::canFinish() const
{
    if (!m_measuring)
        return false;
    if (m_mode == MapMeasurementMode::distance)
        return m_points.size() >= 2;
    // Points may repeat: A, B, A has three entries but two places, so it cannot be finished as an
    // area.
    QList<LatLng> distinct;
    for (const LatLng &point : m_points) {
        if (!distinct.contains(point))
            distinct.append(point);
        if (distinct.size() >= 3)
            return true;
    }
    return false;
}

void MapMeasurementController::setPoints(QList<LatLng> points)
{
    m_points = std::move(points);
    double distance = 0;
    for (qsizetype i = 1; i < m_points.size(); ++i)
        distance += mapDistanceMetres(m_points.at(i - 1), m_points.at(i));
    const bool area = m_mode == MapMeasurementMode::area;
    // The closing edge makes this a perimeter. Two points 100 m apart give 200 m, there and back.
    if (area && m_points.size() >= 2)
        distance += mapDistanceMetres(m_points.last(), m_points.first());
    m_distance = distance;
    m_area = area ? mapPolygonAreaSquareMetres(m_points) : 0;
    Q_EMIT changed();
}
