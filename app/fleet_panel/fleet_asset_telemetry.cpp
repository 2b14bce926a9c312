/*
 * Measures, places and paints the telemetry chips of a fleet row, each an icon followed by its
 * text. The line count is taken from the layout itself, so counted and placed lines agree. Sizing
 * and painting use the same icon and gap constants, which leaves the text the width it was
 * measured with; change them together.
 */
#include "app/fleet_panel/fleet_asset_telemetry.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>

namespace {

constexpr int kTelemetryIconSize = 14;
constexpr int kIconGap = 4;
constexpr int kChipGap = 12;
constexpr int kTelemetryLineGap = 4;
constexpr int kTopGap = 4;

} // namespace

QString fleetTelemetryIconName(FleetTelemetryReading::Icon icon)
{
    switch (icon) {
    case FleetTelemetryReading::Icon::fuelPump:
        return QStringLiteral("local_gas_station");
    case FleetTelemetryReading::Icon::powerPlug:
        return QStringLiteral("power");
    case FleetTelemetryReading::Icon::battery:
        return QStringLiteral("battery_std");
    case FleetTelemetryReading::Icon::signalBars:
        return QStringLiteral("signal_cellular_alt");
    case FleetTelemetryReading::Icon::satellite:
        return QStringLiteral("satellite_alt");
    }
    return {};
}

QList<QRect> layoutFleetTelemetryChips(const QList<QSize> &chips, int width)
{
    QList<QRect> placed;
    int x = 0;
    int y = kTopGap;
    int lineHeight = 0;
    for (const QSize &chip : chips) {
        // With width 100, a chip 50 wide puts the next at x = 62, and one 40 wide would end at
        // 102, so it wraps. The x > 0 test lets a chip wider than the row stay on its line instead
        // of leaving an empty line before it.
        if (x > 0 && x + chip.width() > width) {
            x = 0;
            y += lineHeight + kTelemetryLineGap;
            lineHeight = 0;
        }
        placed.append(QRect(QPoint(x, y), chip));
        x += chip.width() + kChipGap;
        // The tallest chip so far sets how far the next line moves down.
        lineHeight = std::max(lineHeight, chip.height());
    }
    return placed;
}

int fleetTelemetryChipLines(const QList<QSize> &chips, int width)
{
    int lines = 0;
    // Tops start at kTopGap, so -1 equals none of them and the first chip counts as a new line.
    int lastTop = -1;
    for (const QRect &rect : layoutFleetTelemetryChips(chips, width)) {
        if (rect.top() != lastTop)
            ++lines;
        lastTop = rect.top();
    }
    return lines;
}

int fleetTelemetryChipsHeight(int lines, int lineHeight)
{
    // Without lines the top gap goes too, so a row without readings gains no height.
    if (lines <= 0)
        return 0;
    // Gaps stand only between lines: three lines of 16 take 4 + 48 + 2 * 4 = 60.
    return kTopGap + lines * lineHeight + (lines - 1) * kTelemetryLineGap;
}

QSize fleetTelemetryChipSize(const FleetTelemetryReading &reading, const QFont &font)
{
    const QFontMetrics metrics(font);
    // The height is at least the icon's, so a small font does not make the chip shorter than its
    // icon.
    return {kTelemetryIconSize + kIconGap + metrics.horizontalAdvance(reading.text()),
            std::max(kTelemetryIconSize, metrics.height())};
}

QColor fleetTelemetryChipColour(const FleetTelemetryReading &reading, const QWidget *context)
{
    if (reading.warning)
        return CV::materialTheme(CV::of(context)).error;
    return CV::muted(context);
}

void paintFleetTelemetryChip(QPainter &painter, const QRect &rect,
                             const FleetTelemetryReading &reading, const QColor &colour,
                             const QFont &font)
{
    // Dividing by 2.0 keeps half pixels: in a chip 17 high, the icon of 14 sits 1.5 below the top.
    const QRectF icon(rect.left(), rect.top() + (rect.height() - kTelemetryIconSize) / 2.0,
                      kTelemetryIconSize, kTelemetryIconSize);
    paintCVIcon(painter, icon, fleetTelemetryIconName(reading.icon), colour, kTelemetryIconSize);
    painter.setFont(font);
    painter.setPen(colour);
    // The text starts 14 + 4 = 18 from the left edge, past the icon and its gap, and takes the
    // remaining width.
    painter.drawText(QRect(rect.left() + kTelemetryIconSize + kIconGap, rect.top(),
                           rect.width() - kTelemetryIconSize - kIconGap, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, reading.text());
}
