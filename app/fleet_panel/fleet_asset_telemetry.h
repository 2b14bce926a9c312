#pragma once

#include "app/platform_data/fleet_telemetry.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPainter;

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

// One chip as the widget and the fleet list's rows draw it: its size in
// `font`, its colour in the theme at `context` (the error colour when it
// warns, else muted), and the icon and text in `rect`.
QSize fleetTelemetryChipSize(const FleetTelemetryReading &reading, const QFont &font);
QColor fleetTelemetryChipColour(const FleetTelemetryReading &reading, const QWidget *context);
void paintFleetTelemetryChip(QPainter &painter, const QRect &rect,
                             const FleetTelemetryReading &reading, const QColor &colour,
                             const QFont &font);

// One reading: its icon (14), a gap of 4 and its text in the small label
// style, in the error colour when it warns, else muted. Its detail is its
// tooltip and accessible name.
class FleetTelemetryChip : public QWidget
{
    Q_OBJECT

public:
    FleetTelemetryChip(const QString &assetId, FleetTelemetryReading reading,
                       QWidget *parent = nullptr);

    const FleetTelemetryReading &reading() const { return m_reading; }
    QColor colour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FleetTelemetryReading m_reading;
};

// An asset's telemetry summary as a wrapping row of chips, in summary
// order. An asset without readings shows nothing and takes no space.
class FleetAssetTelemetry : public QWidget
{
    Q_OBJECT

public:
    explicit FleetAssetTelemetry(QWidget *parent = nullptr);

    void setAsset(const LiveMapAsset &asset);
    QList<FleetTelemetryChip *> chips() const { return m_chips; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QSize> chipSizes() const;
    void updateVisibility();
    void place();

    QList<FleetTelemetryChip *> m_chips;
};
