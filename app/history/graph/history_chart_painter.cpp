#include "app/history/graph/history_chart_painter.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kPiecePoints = 8;

} // namespace

void paintHistoryChart(QPainter &painter, const QSizeF &size, const HistoryChartPaint &chart)
{
    if (!chart.series || chart.series->count() == 0 || size.width() <= 0 || size.height() <= 0)
        return;
    const double width = size.width();
    const double height = size.height();
    const double range = std::max(chart.maximum - chart.minimum, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor grid = chart.grid;
    grid.setAlphaF(grid.alphaF() * 0.45f);
    painter.setPen(QPen(grid, 0.6));
    for (int i = 0; i <= 4; ++i) {
        const double y = height * i / 4;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
    }
    const int columns = std::max(1, int(std::ceil(width)));
    const qint64 span = std::max<qint64>((chart.end - chart.start).count(), 1);
    const auto points = chart.series->drawingPoints(columns, chart.start, span);
    const auto position = [&](const HistoryChartPoint &point) {
        const double fraction
            = std::clamp(double((point.time - chart.start).count()) / double(span), 0.0, 1.0);
        return QPointF(fraction * width,
                       (height - 8) - (*point.value - chart.minimum) / range * (height - 16));
    };
    // Each run between gaps is drawn as polylines of a few points: the raster
    // engine strokes those far faster than one path of many subpaths, and
    // than one long polyline, whose down-sampled zigzag it fills as one
    // shape of thousands of crossing edges (80 ms for a week's speed).
    QPen line(chart.line, 2);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    QPolygonF run;
    int valued = 0;
    std::optional<QPointF> lone;
    const auto stroke = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    for (const HistoryChartPoint &point : *points) {
        if (!point.value) {
            stroke();
            continue;
        }
        const QPointF at = position(point);
        ++valued;
        lone = at;
        run << at;
        // The round caps at the shared point join the pieces as the round
        // join would.
        if (run.size() >= kPiecePoints) {
            stroke();
            run << at;
        }
    }
    stroke();
    if (valued == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(chart.line);
        painter.drawEllipse(*lone, 3, 3);
    }
    if (chart.cursor && *chart.cursor >= chart.start && *chart.cursor <= chart.end) {
        QColor cursor = chart.line;
        cursor.setAlphaF(0.6f);
        painter.setPen(QPen(cursor, 1));
        const double x
            = std::clamp(double((*chart.cursor - chart.start).count()) / double(span), 0.0, 1.0)
            * width;
        painter.drawLine(QPointF(x, 0), QPointF(x, height));
    }
    painter.restore();
}
