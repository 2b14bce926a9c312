#pragma once

#include "toolkit/map/lat_lng.h"

#include <QObject>

#include <optional>

// Selecting assets inside a circle: the first tap sets the centre, the
// pointer previews the radius, and the second tap (away from the centre)
// fixes the radius and completes the circle. Emits changed().
class MapCircleSelectionController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Picking, no centre, radius 0.
    void start();
    void close();
    // True only when this valid point completed the circle.
    bool add(const LatLng &point);
    // While picking with a centre: the radius follows `point`; tells only
    // when the radius changed.
    void preview(const LatLng &point);
    // Completed, and a valid point within the radius (plus a micrometre, so
    // that the rim counts in).
    bool contains(const LatLng &point) const;

    bool picking() const { return m_picking; }
    bool complete() const { return m_complete; }
    bool visible() const { return m_picking || m_complete; }
    const std::optional<LatLng> &centre() const { return m_centre; }
    double radius() const { return m_radius; }

Q_SIGNALS:
    void changed();

private:
    bool m_picking = false;
    bool m_complete = false;
    std::optional<LatLng> m_centre;
    double m_radius = 0;
};
