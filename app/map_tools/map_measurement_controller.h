#pragma once

#include "toolkit/map/lat_lng.h"

#include <QList>
#include <QObject>

enum class MapMeasurementMode { distance, area };

// Haversine distance in metres on a sphere of the Earth's mean radius.
double mapDistanceMetres(const LatLng &from, const LatLng &to);

// The measuring tool: the points the user taps on the map, and the length
// of the line through them (or the area they enclose). Emits changed().
class MapMeasurementController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Active, not finished, no points.
    void start(MapMeasurementMode mode = MapMeasurementMode::distance);
    // Ends it and forgets the points.
    void close();
    // Appends `point` while measuring, unless it repeats the last one.
    bool add(const LatLng &point);
    void finish();
    void undo();

    bool active() const { return m_active; }
    bool finished() const { return m_finished; }
    bool visible() const { return m_active || m_finished; }
    MapMeasurementMode mode() const { return m_mode; }
    const QList<LatLng> &points() const { return m_points; }
    double distanceMetres() const;
    // Square metres of the closed polygon; 0 below three points.
    double areaSquareMetres() const;

Q_SIGNALS:
    void changed();

private:
    bool m_active = false;
    bool m_finished = false;
    MapMeasurementMode m_mode = MapMeasurementMode::distance;
    QList<LatLng> m_points;
};

// "850 m", "12.4 km"; "0.5 ha", "3.2 km²".
QString mapDistanceText(double metres);
QString mapAreaText(double squareMetres);
