#pragma once

#include "toolkit/map/lat_lng.h"

#include <QObject>

#include <optional>

// Selecting assets inside a circle: the first tap sets the centre, the
// second (at a distance) the radius and completes it. Emits changed().
class MapCircleSelectionController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Picking, no centre, radius 0.
    void start();
    void close();
    // True only when this point completed the circle.
    bool add(const LatLng &point);
    // Completed, and within the radius (plus a micrometre).
    bool contains(const LatLng &point) const;

    bool picking() const { return m_picking; }
    bool complete() const { return m_complete; }
    const std::optional<LatLng> &centre() const { return m_centre; }
    double radiusMetres() const { return m_radius; }

Q_SIGNALS:
    void changed();

private:
    bool m_picking = false;
    bool m_complete = false;
    std::optional<LatLng> m_centre;
    double m_radius = 0;
};
