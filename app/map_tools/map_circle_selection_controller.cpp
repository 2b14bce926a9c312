/*
 * Keeps the state of a circle placed by two points and tells whether a point lies inside it. It is
 * idle, picking with or without a centre, or complete; start begins picking from any state, add
 * moves it forward and close returns it to idle. Views learn of changes through changed().
 */
#include "app/map_tools/map_circle_selection_controller.h"

#include "app/map_tools/map_measurement_controller.h"

void MapCircleSelectionController::start()
{
    m_picking = true;
    m_complete = false;
    m_centre.reset();
    m_radius = 0;
    Q_EMIT changed();
}

void MapCircleSelectionController::close()
{
    if (!visible())
        return;
    m_picking = false;
    m_complete = false;
    m_centre.reset();
    m_radius = 0;
    Q_EMIT changed();
}

bool MapCircleSelectionController::add(const LatLng &point)
{
    if (!m_picking || !mapPointValid(point))
        return false;
    if (!m_centre) {
        m_centre = point;
        Q_EMIT changed();
        return false;
    }
    const double radius = mapDistanceMetres(*m_centre, point);
    // A second point on the centre itself would give an empty circle, so picking goes on.
    if (radius == 0)
        return false;
    m_radius = radius;
    m_picking = false;
    m_complete = true;
    Q_EMIT changed();
    return true;
}

void MapCircleSelectionController::preview(const LatLng &point)
{
    if (!m_picking || !m_centre || !mapPointValid(point))
        return;
    const double radius = mapDistanceMetres(*m_centre, point);
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT changed();
}

bool MapCircleSelectionController::contains(const LatLng &point) const
{
    return m_complete && m_centre && mapPointValid(point)
        && mapDistanceMetres(*m_centre, point) <= m_radius + 1e-6;
}
