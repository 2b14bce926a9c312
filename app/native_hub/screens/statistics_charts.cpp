/*
 * Draws the report's charts with QPainter widgets: a bar or line series, a list of rate bars and a
 * weekday by hour heatmap. The series chart and the heatmap keep their inputs and the selection,
 * while a nested widget paints from them and turns a mouse release into an index. That index goes
 * back to the chart's select(), which stores it, tells the owner through onSelect and then renews
 * the caption. The rate bars take no taps and keep only a fraction each.
 */
#include "app/native_hub/screens/statistics_charts.h"

#include "app/native_hub/screens/native_hub_theme.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Monday comes first: the heatmap's row number is the index here, so its rows have to follow this
// order.
const char *const kWeekdays[] {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QLabel *smallLabel(const QWidget *context, const QString &text, QWidget *parent)
{
    QLabel *label = CV::small(context).label(text, parent);
    // Plain text keeps a label that holds markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

// An 8 px track filled to a fraction of its width.
class RateBar : public QWidget
{
public:
    // The fraction runs from 0 to 1 and is applied to the width at paint time, so the bar follows
    // a resize.
    RateBar(double fraction, QWidget *parent)
        : QWidget(parent)
        , m_fraction(fraction)
    {
        setFixedHeight(8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), CV::withAlpha(CV::ink(this), 0.12));
        painter.fillRect(QRectF(0, 0, width() * m_fraction, height()),
                         nativeNotificationAccent(this));
    }

private:
    double m_fraction;
};

// Ticks and two-digit hours over the heatmap's columns, each kept inside
// the strip.
class HourAxis : public QWidget
{
public:
    HourAxis(int height, QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(height);
        // A painter starts with its widget's font, so the metrics in paintEvent measure the same
        // font that is drawn.
        setFont(CV::small(parent).font());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetricsF metrics(font());
        const qreal w = width();
        const qreal h = height();
        for (const int hour : {0, 6, 12, 18, 23}) {
            // The half puts the tick at the middle of its column: on 240 px, hour 0 is at 5 and
            // hour 23 at 235.
            const qreal x = (hour + 0.5) / 24 * w;
            painter.fillRect(QRectF(x, h - 6, 1, 6), CV::ink(this));
            const QString text = twoDigits(hour);
            const qreal textWidth = metrics.horizontalAdvance(text);
            // Text is centred on its tick unless it would leave the strip: on 240 px, a 14 px wide
            // "23" starts at 226 instead of 228. The inner max keeps the upper bound from falling
            // below the lower one, which std::clamp does not allow.
            const qreal left = std::clamp(x - textWidth / 2, 0.0, std::max(0.0, w - textWidth));
            painter.setPen(CV::ink(this));
            // The y is the baseline, so taking off the descent leaves 2 px between the text and
            // the 6 px tick.
            painter.drawText(QPointF(left, h - 8 - metrics.descent()), text);
        }
    }
};

} // namespace

// The plot of a series chart: bars or a line over five grid lines.
class StatisticsSeriesChart::Plot : public QWidget
{
public:
    Plot(StatisticsSeriesChart *chart)
        : QWidget(chart)
        , m_chart(chart)
    {
        setFixedHeight(180);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_chart->select(indexAt(event->position().x(), width(), m_chart->m_inputs.points.size()));
    }

    void paintEvent(QPaintEvent *) override
    {
        const QList<StatisticsChartPoint> &points = m_chart->m_inputs.points;
        const qreal w = width();
        const qreal h = height();
        if (points.isEmpty() || w <= 0 || h <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = nativeNotificationAccent(this);
        double top = m_chart->m_inputs.maximum.value_or(0);
        // A given maximum wins over the points, so that two charts can share one scale; otherwise
        // the highest point sets it. scaleText() repeats this rule and has to stay in step.
        if (!m_chart->m_inputs.maximum) {
            for (const StatisticsChartPoint &point : points)
                top = std::max(top, point.value);
        }
        top = std::max(1.0, top);
        painter.setPen(QPen(CV::withAlpha(CV::ink(this), 0.16), 1));
        for (int line = 0; line <= 4; ++line) {
            // Five lines, kept 8 px from the top and bottom edges: at height 180 they lie at 8,
            // 49, 90, 131 and 172.
            const qreal y = 8 + (h - 16) * line / 4;
            painter.drawLine(QPointF(0, y), QPointF(w, y));
        }
        const qreal slot = w / points.size();
        // The y axis grows downwards: with height 180 and top 10, value 0 sits at 172, 5 at 90 and
        // 10 at 8.
        const auto yOf = [&](double value) { return (h - 8) - value / top * (h - 16); };
        const std::optional<int> selected = m_chart->selected();
        if (m_chart->m_inputs.bars) {
            painter.setPen(Qt::NoPen);
            for (qsizetype index = 0; index < points.size(); ++index) {
                // One pixel off each side leaves a 2 px gap between neighbouring bars.
                const QRectF bar(QPointF(slot * index + 1, yOf(points.at(index).value)),
                                 QPointF(slot * (index + 1) - 1, h - 8));
                painter.setBrush(CV::withAlpha(colour, selected == index ? 1.0 : 0.75));
                painter.drawRoundedRect(bar, 2, 2);
            }
            return;
        }
        QPainterPath path;
        for (qsizetype index = 0; index < points.size(); ++index) {
            // Points sit in the middle of their slot, and indexAt() maps a tap in that slot to the
            // same index.
            const QPointF at(slot * (index + 0.5), yOf(points.at(index).value));
            if (index == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        painter.setPen(QPen(colour, 2.5));
        painter.drawPath(path);
        // A path of one point has no segment to stroke, so a lone point gets its dot without being
        // selected.
        const std::optional<int> dot = points.size() == 1 ? std::optional<int>(0) : selected;
        if (!dot)
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(slot * (*dot + 0.5), yOf(points.at(*dot).value)), 4, 4);
    }

private:
    StatisticsSeriesChart *m_chart;
};

StatisticsSeriesChart::StatisticsSeriesChart(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (m_inputs.points.isEmpty()) {
        layout->addWidget(smallLabel(this, u"No values in this range."_s, this));
        // Without points there is no plot to tap, so no tap leads to select(), which needs both
        // the plot and the caption.
        return;
    }
    m_plot = new Plot(this);
    m_plot->setAccessibleName(m_inputs.label);
    m_plot->setAccessibleDescription(u"Peak: "_s + m_inputs.points.at(peak()).description);
    layout->addWidget(m_plot);
    auto *axis = new QHBoxLayout;
    axis->addWidget(smallLabel(this, m_inputs.points.first().label, this));
    axis->addStretch(1);
    axis->addWidget(smallLabel(this, m_inputs.points.last().label, this));
    layout->addLayout(axis);
    layout->addWidget(smallLabel(this, scaleText(), this));
    m_caption = smallLabel(this, caption(), this);
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);
}

int StatisticsSeriesChart::indexAt(qreal x, qreal width, qsizetype count)
{
    if (count <= 0 || width <= 0)
        return 0;
    // A release can land outside the widget after a drag, hence the clamp. With 7 points on 350
    // px, x 120 gives 2, -5 gives 0 and 350 gives 6.
    return int(std::clamp<qreal>(std::floor(x / width * count), 0, count - 1));
}

// Index of the highest point, the first one on a tie: values 3, 7, 7 give 1. An empty list also
// gives 0, so callers check for points before they index.
int StatisticsSeriesChart::peak() const
{
    int best = 0;
    for (int index = 1; index < m_inputs.points.size(); ++index) {
        if (m_inputs.points.at(index).value > m_inputs.points.at(best).value)
            best = index;
    }
    return best;
}

std::optional<int> StatisticsSeriesChart::selected() const
{
    if (!m_inputs.selected || m_inputs.points.isEmpty())
        return std::nullopt;
    // A selection can come from a longer series: index 20 against 7 points reads as the last one,
    // 6. The stored value stays as it is.
    return std::clamp(*m_inputs.selected, 0, int(m_inputs.points.size()) - 1);
}

QString StatisticsSeriesChart::scaleText() const
{
    double top = m_inputs.maximum.value_or(
        m_inputs.points.isEmpty() ? 0 : m_inputs.points.at(peak()).value);
    // The same floor as in the plot, so a series of zeros reads "0–1 events".
    top = std::max(1.0, top);
    return u"Scale: 0–"_s + QString::number(top, 'f', 0) + u" events"_s;
}

QString StatisticsSeriesChart::caption() const
{
    if (m_inputs.points.isEmpty())
        return u"No values in this range."_s;
    if (const std::optional<int> index = selected())
        return m_inputs.points.at(*index).description;
    return u"Peak: "_s + m_inputs.points.at(peak()).description + u". Tap the chart for a value."_s;
}

void StatisticsSeriesChart::select(int index)
{
    // This has to come first, as caption() and the repaint both read the selection back.
    m_inputs.selected = index;
    if (m_inputs.onSelect)
        m_inputs.onSelect(index);
    m_caption->setText(caption());
    m_plot->update();
}

StatisticsRateBars::StatisticsRateBars(QList<StatisticsChartPoint> points, QWidget *parent)
    : QWidget(parent)
{
    // The highest value fills its track and the others are relative to it: 8 and 2 give fractions
    // of 1.0 and 0.25. Starting at 1 avoids a division by zero when all values are 0.
    double top = 1.0;
    for (const StatisticsChartPoint &point : points)
        top = std::max(top, point.value);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const StatisticsChartPoint &point : points) {
        layout->addSpacing(4);
        layout->addWidget(smallLabel(this, point.description, this));
        auto *bar = new RateBar(point.value / top, this);
        bar->setAccessibleName(point.description);
        layout->addWidget(bar);
    }
}

// The heatmap's grid of 7 × 24 cells.
class StatisticsHeatmap::Grid : public QWidget
{
public:
    Grid(StatisticsHeatmap *map)
        : QWidget(map)
        , m_map(map)
    {
        // Seven whole rows, so the h / 7 used for painting equals the row height used for taps and
        // for the weekday labels.
        setFixedHeight(7 * map->rowHeight());
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(u"Weekday and hour event heatmap. Peak cell: "_s
                          + QString::number(map->peak()) + u" events."_s);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int row = std::clamp(int(event->position().y() / m_map->rowHeight()), 0, 6);
        // The column is the share of the width: x 250 of 480 px gives 12.5, so hour 12. The clamps
        // keep a release outside the grid on the nearest row and column.
        const int column = std::clamp(int(event->position().x() / width() * 24), 0, 23);
        m_map->select(row, column);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal w = width();
        const qreal h = height();
        const double top = std::max(1, m_map->peak());
        const QColor colour = nativeNotificationAccent(this);
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 24; ++column) {
                // The input must hold 7 rows of 24 counts, as at() does not accept an index beyond
                // the end.
                const int count = m_map->m_inputs.rows.at(row).at(column);
                // Empty cells keep an opacity of 0.07 so the grid stays visible. With a peak of
                // 10, a count of 5 gets 0.535 and 10 gets 1.
                painter.setBrush(CV::withAlpha(colour, 0.07 + 0.93 * count / top));
                painter.drawRoundedRect(QRectF(column * w / 24 + 1, row * h / 7 + 1,
                                               std::max(0.0, w / 24 - 2), std::max(0.0, h / 7 - 2)),
                                        2, 2);
            }
        }
    }

private:
    StatisticsHeatmap *m_map;
};

StatisticsHeatmap::StatisticsHeatmap(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *axis = new QHBoxLayout;
    axis->setSpacing(0);
    // Indents the hour axis by the width of the weekday labels, so that its columns line up with
    // the grid's. Both rows have zero spacing for the same reason.
    axis->addSpacing(labelWidth());
    axis->addWidget(new HourAxis(rowHeight(), this), 1);
    layout->addLayout(axis);
    auto *grid = new QHBoxLayout;
    grid->setSpacing(0);
    auto *labels = new QVBoxLayout;
    labels->setSpacing(0);
    for (const char *weekday : kWeekdays) {
        QLabel *name = smallLabel(this, QString::fromLatin1(weekday), this);
        name->setFixedSize(labelWidth(), rowHeight());
        name->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        labels->addWidget(name);
    }
    grid->addLayout(labels);
    grid->addWidget(new Grid(this), 1);
    layout->addLayout(grid);
    m_caption = smallLabel(this, caption(), this);
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);
}

int StatisticsHeatmap::peak() const
{
    int best = 0;
    // The result of max_element is dereferenced at once, so a row may not be empty.
    for (const auto &row : m_inputs.rows)
        best = std::max(best, *std::max_element(row.cbegin(), row.cend()));
    return best;
}

int StatisticsHeatmap::rowHeight() const
{
    // Grows with the text within limits: a scale of 1.5 gives 42 px, 3 gives 70, and anything
    // under 1 stays at 28.
    return qRound(28 * std::clamp(m_inputs.textScale, 1.0, 2.5));
}

int StatisticsHeatmap::labelWidth() const
{
    return qRound(40 * std::clamp(m_inputs.textScale, 1.0, 2.5));
}

QString StatisticsHeatmap::caption() const
{
    if (!m_inputs.selected)
        return u"Darker or brighter cells mean more events. Tap a cell for its count."_s;
    // Both numbers index directly, so a selection has to lie within 0 to 6 and 0 to 23, as the
    // grid's taps do. Row 2, column 7 reads "Wed 07:00" and then the count.
    const auto [row, column] = *m_inputs.selected;
    return QString::fromLatin1(kWeekdays[row]) + u' ' + twoDigits(column) + u":00 · "_s
        + QString::number(m_inputs.rows.at(row).at(column)) + u" events"_s;
}

void StatisticsHeatmap::select(int row, int column)
{
    m_inputs.selected = std::pair(row, column);
    if (m_inputs.onSelect)
        m_inputs.onSelect(row, column);
    // Only the caption changes: the grid paints counts and not the selection, so it needs no
    // repaint.
    m_caption->setText(caption());
}
