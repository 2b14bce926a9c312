/*
 * Holds a latitude and longitude pair that compares by exact value and prints to a debug stream
 * with the stream's settings restored.
 */
#pragma once

#include <QDebug>

// A geographic position in degrees (WGS 84).
struct LatLng
{
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const LatLng &, const LatLng &) = default;
};

inline QDebug operator<<(QDebug debug, const LatLng &point)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "LatLng(" << point.latitude << ", " << point.longitude << ')';
    return debug;
}
