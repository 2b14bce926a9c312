#include "app/map_tools/map_measurement_controller.h"

#include <QString>

#include <cmath>
#include <numbers>

namespace {

constexpr double kEarthRadius = 6371008.8;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

double mapDistanceMetres(const LatLng &from, const LatLng &to)
{
    const double lat1 = radians(from.latitude);
    const double lat2 = radians(to.latitude);
    const double dLat = lat2 - lat1;
    const double dLng = radians(to.longitude - from.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

void MapMeasurementController::start(MapMeasurementMode mode)
{
    m_active = true;
    m_finished = false;
    m_mode = mode;
    m_points.clear();
    Q_EMIT changed();
}

void MapMeasurementController::close()
{
    if (!m_active && !m_finished && m_points.isEmpty())
        return;
    m_active = false;
    m_finished = false;
    m_points.clear();
    Q_EMIT changed();
}

bool MapMeasurementController::add(const LatLng &point)
{
    if (!m_active || m_finished || (!m_points.isEmpty() && m_points.last() == point))
        return false;
    if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude))
        return false;
    m_points.append(point);
    Q_EMIT changed();
    return true;
}

void MapMeasurementController::finish()
{
    if (!m_active)
        return;
    m_active = false;
    m_finished = true;
    Q_EMIT changed();
}

void MapMeasurementController::undo()
{
    if (m_points.isEmpty())
        return;
    m_points.removeLast();
    Q_EMIT changed();
}

double MapMeasurementController::distanceMetres() const
{
    double total = 0;
    for (qsizetype i = 1; i < m_points.size(); ++i)
        total += mapDistanceMetres(m_points.at(i - 1), m_points.at(i));
    return total;
}

double MapMeasurementController::areaSquareMetres() const
{
    if (m_points.size() < 3)
        return 0;
    // The spherical polygon's area from its edges' longitude spans.
    double sum = 0;
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const LatLng &a = m_points.at(i);
        const LatLng &b = m_points.at((i + 1) % m_points.size());
        sum += radians(b.longitude - a.longitude)
            * (2 + std::sin(radians(a.latitude)) + std::sin(radians(b.latitude)));
    }
    return std::abs(sum * kEarthRadius * kEarthRadius / 2);
}

QString mapDistanceText(double metres)
{
    if (metres < 1000)
        return QStringLiteral("%1 m").arg(qRound(metres));
    return QStringLiteral("%1 km").arg(metres / 1000, 0, 'f', metres < 100000 ? 2 : 1);
}

QString mapAreaText(double squareMetres)
{
    if (squareMetres < 1000000)
        return QStringLiteral("%1 ha").arg(squareMetres / 10000, 0, 'f', 2);
    return QStringLiteral("%1 km²").arg(squareMetres / 1000000, 0, 'f', 2);
}
