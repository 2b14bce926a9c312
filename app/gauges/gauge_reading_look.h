#pragma once

#include "app/gauges/model/gauge_value.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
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

// The views' text at a pixel size and weight, made once: tiles repaint by
// the dozen on every rebuild.
const QFont &gaugeFont(int pixelSize, int weight);
const QFontMetricsF &gaugeFontMetrics(int pixelSize, int weight);
// One line of text with its baseline at `baseline`, in the painter's pen,
// laid out once per text and font (tiles draw the same texts on every
// rebuild).
// The advance of that line, measured once with it.
qreal gaugeTextWidth(const QString &text, int pixelSize, int weight);
// The line cut with an ellipsis to `width`, cut once per text and width.
QString gaugeElidedText(const QString &text, int pixelSize, int weight, qreal width);
void paintGaugeText(QPainter &painter, const QPointF &baseline, const QString &text, int pixelSize,
                    int weight);
// A Material icon centred in `rect`, from a picture made once per name,
// colour and size (icon ligatures are slow to shape).
void paintGaugeIcon(QPainter &painter, const QRectF &rect, const QString &name,
                    const QColor &colour, int pixelSize);
