#pragma once

#include "app/platform_data/fleet_telemetry.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>

class QPainter;
class QWidget;

// The Material icon of a reading.
QString fleetTelemetryIconName(FleetTelemetryReading::Icon icon);

// Where chips of the given sizes go in a row of `width` that wraps: 12 apart,
// wrapped lines 4 apart, the first line 4 from the top. A chip wider than
// the row gets a line of its own.
QList<QRect> layoutFleetTelemetryChips(const QList<QSize> &chips, int width);
// How many lines those chips take in that width (0 for none).
int fleetTelemetryChipLines(const QList<QSize> &chips, int width);
// The height of `lines` lines of chips of one line height, the gap above
// the first included (0 for none).
int fleetTelemetryChipsHeight(int lines, int lineHeight);

// One chip as the fleet list's rows draw it: its icon (14), a gap of 4 and
// its text, its size in `font`, its colour in the theme at `context` (the
// error colour when it warns, else muted), and the icon and text in `rect`.
QSize fleetTelemetryChipSize(const FleetTelemetryReading &reading, const QFont &font);
QColor fleetTelemetryChipColour(const FleetTelemetryReading &reading, const QWidget *context);
void paintFleetTelemetryChip(QPainter &painter, const QRect &rect,
                             const FleetTelemetryReading &reading, const QColor &colour,
                             const QFont &font);
