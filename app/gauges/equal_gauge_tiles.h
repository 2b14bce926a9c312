#pragma once

#include "app/gauges/model/gauge_value.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>

class GaugeDetailsFollower;
class GaugeTile;
class QPainter;

// How the tiles fill a width: columns of equal tiles 10 apart.
struct GaugeTileGrid
{
    int columns = 1;
    qreal tileWidth = 0;
    qreal tileHeight = 0;

    // `width` none: unbounded, counted as 700.
    static GaugeTileGrid of(std::optional<qreal> width, qreal scale, int maxColumns, bool dense,
                            bool accented);
    qreal heightFor(int tiles) const;
};

// The theme's colours and sizes a tile is painted with, read once per
// build.
struct GaugeTilePalette
{
    QColor ink;
    QColor muted;
    QColor border;
    QColor brand;
    QColor warning;
    bool light = true;
    qreal scale = 1;
    bool dense = false;
    bool accented = false;

    static GaugeTilePalette of(const QWidget *context, bool dense, bool accented);
};

// Paints one tile of `value` at `now` into `rect`: icon, label and state
// icon, the dial or the value with its range bar, and the footer.
void paintGaugeTile(QPainter &painter, const QRectF &rect, const GaugeValue &value,
                    HistoryInstant now, const GaugeTilePalette &palette,
                    std::optional<QColor> tint);

// The dial: a half-circle track (none: drawn already), the value arc and
// the needle, in `area`. Nothing when the area leaves no positive radius.
void paintGaugeDial(QPainter &painter, const QRectF &area, qreal fraction, const QColor &colour,
                    const std::optional<QColor> &track, const QColor &needle);

// Where a reading sits on its dial, 0..1, when it has a range and a value.
std::optional<qreal> gaugeFraction(const GaugeValue &value);

// An asset's readings as a grid of equal tiles; a tap opens the reading's
// details, which follow new data while open. Holds no timer: ages are
// measured at the `now` it is given.
class EqualGaugeTiles : public QWidget
{
    Q_OBJECT

public:
    explicit EqualGaugeTiles(QWidget *parent = nullptr);

    void setInputs(QList<GaugeValue> values, HistoryInstant now, int maxColumns, bool dense,
                   bool accented);
    const QList<GaugeValue> &values() const { return m_values; }
    GaugeTileGrid grid() const;
    GaugeDetailsFollower *details() const { return m_details; }
    void showDetails(const GaugeValue &value);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeTiles();
    qreal scale() const;

    QList<GaugeValue> m_values;
    HistoryInstant m_now;
    int m_maxColumns = 3;
    bool m_dense = false;
    bool m_accented = false;
    QList<GaugeTile *> m_tiles;
    GaugeDetailsFollower *m_details = nullptr;
};
