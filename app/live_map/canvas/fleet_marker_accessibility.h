#pragma once

#include <QString>

class LiveMapCanvas;
struct FleetMarker;
class QDateTime;

// What assistive technology reads of one marker of the map: "<reference or
// name>, <status>" for an asset, "<n> grouped assets" with its alerts for a
// cluster.
QString fleetMarkerAccessibleLabel(const FleetMarker &marker, const QDateTime &now);

// The canvas's map, painted in one pass, offers its markers to assistive
// technology as buttons of its own: each named by its label, placed where
// it is drawn, and pressed as a tap on it. Installed once per process.
void installFleetMarkerAccessibility();
