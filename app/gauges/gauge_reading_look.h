#pragma once

#include "app/gauges/model/gauge_value.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

// The texts and colours every gauge view shows for a reading: its states,
// its value with separators and unit, its source, timestamps and accent.

// "No reading", "Held reading", "Outdated reading", then "Tracker fault" or
// "Warning reading", each when it applies.
QStringList gaugeReadingStates(const GaugeValue &value, HistoryInstant now);
// gaugeDisplayValue() with thousands separators on numbers: 12,345.
QString gaugeSeparatedValue(const GaugeValue &value);
// The value, then the unit when there is a reading and a unit.
QString gaugeValueWithUnit(const QString &value, const GaugeValue &reading);
// "CAN", "Counter", "Tracker", "Meter"; "CAN bus" in the details.
QString gaugeSourceLabel(GaugeSource source, bool details = false);
// "01/03/2024 10:00:00 AEST" in local time.
QString gaugeNumericTimestamp(HistoryInstant time);
// "1 Mar 2024, 10:00:00 AEST" in local time.
QString gaugeNamedTimestamp(HistoryInstant time);

// The warning colour of the tiles: dark amber on light paper, light amber
// on dark or glass.
QColor gaugeWarningColour(const QWidget *context);
// The accent of a gauge, from words in its key; lighter on dark themes.
QColor gaugeTint(const QWidget *context, const GaugeValue &value);
// The compact panel's warning colour, in every theme.
inline constexpr QRgb kCompactWarning = 0xB9770E;
