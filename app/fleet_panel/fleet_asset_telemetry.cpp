#include "app/fleet_panel/fleet_asset_telemetry.h"

#include "app/fleet_panel/map_fleet_table_model.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QPainter>

namespace {

constexpr int kIconSize = 14;
constexpr int kIconGap = 4;
constexpr int kChipGap = 12;
constexpr int kLineGap = 4;
constexpr int kTopGap = 4;

QFont chipFont(const QWidget *context)
{
    return CV::small(context).font(context->font());
}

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
        if (x > 0 && x + chip.width() > width) {
            x = 0;
            y += lineHeight + kLineGap;
            lineHeight = 0;
        }
        placed.append(QRect(QPoint(x, y), chip));
        x += chip.width() + kChipGap;
        lineHeight = std::max(lineHeight, chip.height());
    }
    return placed;
}

int fleetTelemetryChipLines(const QList<QSize> &chips, int width)
{
    int lines = 0;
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
    if (lines <= 0)
        return 0;
    return kTopGap + lines * lineHeight + (lines - 1) * kLineGap;
}

QSize fleetTelemetryChipSize(const FleetTelemetryReading &reading, const QFont &font)
{
    const QFontMetrics metrics(font);
    return {kIconSize + kIconGap + metrics.horizontalAdvance(reading.text),
            std::max(kIconSize, metrics.height())};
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
    const QRectF icon(rect.left(), rect.top() + (rect.height() - kIconSize) / 2.0, kIconSize,
                      kIconSize);
    paintCVIcon(painter, icon, fleetTelemetryIconName(reading.icon), colour, kIconSize);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(rect.left() + kIconSize + kIconGap, rect.top(),
                           rect.width() - kIconSize - kIconGap, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, reading.text);
}

FleetTelemetryChip::FleetTelemetryChip(const QString &assetId, FleetTelemetryReading reading,
                                       QWidget *parent)
    : QWidget(parent)
    , m_reading(std::move(reading))
{
    setObjectName(QStringLiteral("fleet-telemetry-") + assetId + u'-' + m_reading.key);
    setToolTip(plainTextTooltip(m_reading.detail));
    setAccessibleName(m_reading.detail);
}

QColor FleetTelemetryChip::colour() const
{
    return fleetTelemetryChipColour(m_reading, this);
}

QSize FleetTelemetryChip::sizeHint() const
{
    return fleetTelemetryChipSize(m_reading, chipFont(this));
}

void FleetTelemetryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFleetTelemetryChip(painter, rect(), m_reading, colour(), chipFont(this));
}

FleetAssetTelemetry::FleetAssetTelemetry(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateVisibility();
}

void FleetAssetTelemetry::updateVisibility()
{
    if (m_chips.isEmpty())
        return hide();
    // Not placed yet: it shows with the parent it is given, not as a window.
    if (isWindow())
        return setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    show();
}

void FleetAssetTelemetry::setAsset(const LiveMapAsset &asset)
{
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const FleetTelemetryReading &reading : mapFleetAssetTelemetry(asset).readings()) {
        auto *chip = new FleetTelemetryChip(asset.id(), reading, this);
        chip->show();
        m_chips.append(chip);
    }
    updateVisibility();
    place();
    updateGeometry();
}

QList<QSize> FleetAssetTelemetry::chipSizes() const
{
    QList<QSize> sizes;
    for (const FleetTelemetryChip *chip : m_chips)
        sizes.append(chip->sizeHint());
    return sizes;
}

int FleetAssetTelemetry::heightForWidth(int width) const
{
    if (m_chips.isEmpty())
        return 0;
    int bottom = 0;
    for (const QRect &rect : layoutFleetTelemetryChips(chipSizes(), width))
        bottom = std::max(bottom, rect.bottom() + 1);
    return bottom;
}

QSize FleetAssetTelemetry::sizeHint() const
{
    if (m_chips.isEmpty())
        return {0, 0};
    int width = 0;
    for (const QSize &size : chipSizes())
        width += size.width() + kChipGap;
    width -= kChipGap;
    return {width, heightForWidth(width)};
}

QSize FleetAssetTelemetry::minimumSizeHint() const
{
    return {0, 0};
}

void FleetAssetTelemetry::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FleetAssetTelemetry::place()
{
    const QList<QRect> rects = layoutFleetTelemetryChips(chipSizes(), width());
    for (qsizetype at = 0; at < m_chips.size(); ++at)
        m_chips[at]->setGeometry(rects[at]);
}
