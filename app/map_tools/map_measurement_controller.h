#pragma once

#include "toolkit/map/lat_lng.h"

#include <QList>
#include <QObject>

enum class MapMeasurementMode { distance, area };

// Both coordinates finite, the latitude within -90..90 and the longitude
// within -180..180, bounds included (0,0 is a point like any other).
bool mapPointValid(const LatLng &point);

// Haversine distance in metres on a sphere of the Earth's mean radius; the
// longitude difference is taken the short way round, across 180° if need be.
double mapDistanceMetres(const LatLng &from, const LatLng &to);

// The area in square metres of the spherical polygon through `points`
// (closed from the last point back to the first), the smaller of the two
// parts of the sphere it divides; 0 below three points.
double mapPolygonAreaSquareMetres(const QList<LatLng> &points);

// "5.00 m", "12.3 m", "2.35 km".
QString mapDistanceText(double metres);
// "500.0 m²", "2.50 ha", "2.50 km²".
QString mapAreaText(double squareMetres);

// The measuring tool: the points the user taps on the map, the length of
// the path through them and, in area mode, the area and perimeter of the
// polygon they enclose. Points can be dragged, undone and cleared; a
// finished measurement stays adjustable until it is closed. Emits changed()
// after every change of its points or state.
class MapMeasurementController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Measuring in `mode`, not finished, no points.
    void start(MapMeasurementMode mode = MapMeasurementMode::distance);
    // Appends a valid point while measuring, unless it repeats the last one.
    void add(const LatLng &point);
    // Replaces the point at `index` while measuring or finished.
    void move(qsizetype index, const LatLng &point);
    // Drops the last point while measuring.
    void undo();
    // Back to measuring with no points, in the same mode.
    void clear();
    // Keeps the measurement, when it can be finished.
    void finish();
    // Ends it and forgets the points.
    void close();

    MapMeasurementMode mode() const { return m_mode; }
    const QList<LatLng> &points() const { return m_points; }
    bool measuring() const { return m_measuring; }
    bool finished() const { return m_finished; }
    bool visible() const { return m_measuring || m_finished; }
    // Measuring with two points for a distance, or three different points
    // for an area.
    bool canFinish() const;
    // The path's length; in area mode the perimeter.
    double distance() const { return m_distance; }
    // Square metres enclosed in area mode; 0 otherwise.
    double area() const { return m_area; }

Q_SIGNALS:
    void changed();

private:
    void setPoints(QList<LatLng> points);

    MapMeasurementMode m_mode = MapMeasurementMode::distance;
    QList<LatLng> m_points;
    bool m_measuring = false;
    bool m_finished = false;
    double m_distance = 0;
    double m_area = 0;
};
