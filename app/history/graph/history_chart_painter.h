#pragma once

#include "app/history/graph/history_chart_series.h"

#include <QColor>
#include <QSizeF>

#include <optional>

class QPainter;

// What one chart of the usage graph draws: a series over a window, mapped
// so that `minimum` lies 8 px above the bottom and `minimum` + the range
// (at least 1) 8 px below the top; values outside stay unclamped.
struct HistoryChartPaint
{
    std::shared_ptr<const HistoryChartSeries> series;
    HistoryInstant start;
    HistoryInstant end;
    std::optional<HistoryInstant> cursor;
    double minimum = 0;
    double maximum = 1;
    QColor line;
    QColor grid;
};

// The grid, the down-sampled line broken at gaps, a dot for a lone reading
// and the cursor line. Draws nothing for a series without readings or an
// empty size.
void paintHistoryChart(QPainter &painter, const QSizeF &size, const HistoryChartPaint &chart);
