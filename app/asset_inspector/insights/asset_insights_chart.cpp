/*
 * Draws per-day values as stacked bars or as a single line, and lists daily utilisation in a
 * table. The chart widget paints its data in one pass and lays one transparent DayTarget per day
 * on top, which supplies the tooltip, keyboard focus and accessible text. Painting and target
 * layout use the same inset and the same day count, so each target covers the column of its day;
 * change one and the other must follow. The table is filled once on construction and sized to show
 * all its rows without vertical scrolling.
 */
#include "app/asset_inspector/insights/asset_insights_chart.h"

#include "app/asset_inspector/insights/native_asset_insights.h"
#include "app/widgets/cv.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kInset = 4;
constexpr int kChartHeight = 140;

// One day of a chart: a focusable target whose tooltip holds the exact
// values. The tooltip shows after the pointer rests 200 ms, stays 5 s after
// a tap or a key, and goes 100 ms after the pointer leaves.
class DayTarget : public QWidget
{
public:
    DayTarget(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(text);
        m_rest.setSingleShot(true);
        m_rest.setInterval(200);
        m_leave.setSingleShot(true);
        m_leave.setInterval(100);
        connect(&m_rest, &QTimer::timeout, this, [this] { showTip(); });
        connect(&m_leave, &QTimer::timeout, this, [] { QToolTip::hideText(); });
    }

protected:
    bool event(QEvent *event) override
    {
        // The rest timer decides when the tooltip shows, not the platform's delay.
        if (event->type() == QEvent::ToolTip)
            return true;
        return QWidget::event(event);
    }
    // Cancelling the pending hide keeps the tooltip up when the pointer comes back within 100 ms.
    void enterEvent(QEnterEvent *) override
    {
        m_leave.stop();
        m_rest.start();
    }
    // Stopping the rest timer means that a pointer merely passing over, for less than 200 ms,
    // opens nothing.
    void leaveEvent(QEvent *) override
    {
        m_rest.stop();
        m_leave.start();
    }
    void mousePressEvent(QMouseEvent *) override { showTip(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space) {
            showTip();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Repaints because the focus frame is drawn only while this widget has the focus;
    // focusOutEvent() does the same to remove it.
    void focusInEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(
            QPen(CV::materialTheme(CV::of(this), CV::glassIsRenderable(this)).primary, 2));
        // The pen is 2 wide and centred on the rectangle's edge, so an inset of 1 keeps the whole
        // frame inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    // A hide still pending from an earlier leave would close the new tooltip at once, so it is
    // stopped first.
    void showTip()
    {
        m_leave.stop();
        // Plain text: its lines are short (a date and one value per series).
        QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), m_text, this, {}, 5000);
    }

    QString m_text;
    QTimer m_rest;
    QTimer m_leave;
};

// Gives the value at the top grid line: the fixed maximum if there is one, otherwise the largest
// daily sum, with 1 as the floor. Days of 30 + 15 and 20 + 40 give 60. The floor keeps a chart
// without rows, or with zeros throughout, from dividing by zero.
qreal scaleTop(const AssetInsightsChartData &data)
{
    if (data.maxValue)
        return *data.maxValue;
    qreal top = 1;
    for (const AssetInsightsChartRow &row : data.rows) {
        qreal sum = 0;
        for (const std::optional<double> &value : row.values)
            sum += value.value_or(0);
        top = std::max(top, sum);
    }
    return top;
}

} // namespace

void paintAssetInsightsChart(QPainter &painter, QSizeF size, const AssetInsightsChartData &data,
                             const QColor &grid)
{
    // Takes the inset off both sides. A height of 140 gives a bottom of 136 and a plot height of
    // 132; a size of 8 or less leaves no plot and nothing is drawn.
    const qreal right = std::max<qreal>(0, size.width() - 8) + kInset;
    const qreal bottom = std::max<qreal>(0, size.height() - 8) + kInset;
    if (right <= kInset || bottom <= kInset || data.to < data.from)
        return;
    const qreal plotW = right - kInset;
    const qreal plotH = bottom - kInset;
    const qreal top = scaleTop(data);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(grid, 1));
    // Five lines divide the plot into quarters. At a plot height of 132 they lie at 136, 103, 70,
    // 37 and 4.
    for (int i = 0; i <= 4; ++i) {
        const qreal y = bottom - plotH * i / 4;
        painter.drawLine(QPointF(kInset, y), QPointF(right, y));
    }
    // Both end days count, hence the + 1, and each day is centred in its slot. With a plot width
    // of 140 and seven days, the first centre is at 14, the second at 34 and the last at 134.
    const qreal slots = qreal(data.from.daysTo(data.to) + 1);
    const auto centre
        = [&](QDate day) { return kInset + plotW * (qreal(data.from.daysTo(day)) + 0.5) / slots; };
    painter.setPen(Qt::NoPen);
    if (!data.line) {
        // Bars fill 70 % of a slot, between 1 and 20 wide: a slot of 20 gives a bar of 14. The
        // lower limit keeps long periods visible.
        const qreal bar = std::clamp(plotW / slots * 0.7, 1.0, 20.0);
        for (const AssetInsightsChartRow &row : data.rows) {
            qreal y = bottom;
            // Stacks upwards in series order, moving y to the top of each piece. Missing values
            // take up no height, and series without a colour are not drawn.
            for (qsizetype i = 0; i < row.values.size() && i < data.colors.size(); ++i) {
                if (!row.values.at(i))
                    continue;
                const qreal height = plotH * *row.values.at(i) / top;
                painter.fillRect(QRectF(centre(row.date) - bar / 2, y - height, bar, height),
                                 data.colors.at(i));
                y -= height;
            }
        }
        painter.restore();
        return;
    }
    // A line chart shows the first series only.
    const QColor colour = data.colors.value(0);
    std::optional<std::pair<QDate, QPointF>> previous;
    QList<QPointF> points;
    painter.setPen(QPen(colour, 2));
    for (const AssetInsightsChartRow &row : data.rows) {
        const std::optional<double> value = row.values.value(0);
        // A day without a value breaks the line, so a gap in the data does not look like a
        // measured trend.
        if (!value) {
            previous.reset();
            continue;
        }
        const qreal t = std::clamp(*value / top, 0.0, 1.0);
        const QPointF point(centre(row.date), bottom - plotH * t);
        // Joins neighbouring days only, which relies on rows in ascending date order. With values
        // on the 3rd, 4th and 6th, the first two are joined and the 6th stands alone.
        if (previous && previous->first.daysTo(row.date) == 1)
            painter.drawLine(previous->second, point);
        previous = std::pair(row.date, point);
        points.append(point);
    }
    // Dots come after all the lines so that they lie on top, and they keep a day without
    // neighbours visible.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const QPointF &point : points)
        painter.drawEllipse(point, 3, 3);
    painter.restore();
}

AssetInsightsChart::AssetInsightsChart(AssetInsightsChartData data, QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
{
    setAccessibleName(m_data.description);
    // A reversed period collapses the widget and creates no targets, which resizeEvent() then has
    // to allow for.
    if (m_data.to < m_data.from) {
        setFixedSize(0, 0);
        return;
    }
    setFixedHeight(kChartHeight);
    // The pointers refer to rows in m_data and are used only within this constructor. If a date
    // occurs twice, the later row supplies the tooltip.
    QHash<QDate, const AssetInsightsChartRow *> byDay;
    for (const AssetInsightsChartRow &row : m_data.rows)
        byDay.insert(row.date, &row);
    // Covers every day of the period, not just those with rows; a day without one passes a null
    // pointer to the text function.
    for (QDate day = m_data.from; day <= m_data.to; day = day.addDays(1)) {
        const QString text
            = insightsDayTargetText(day, byDay.value(day), m_data.labels, m_data.formatValue);
        m_targets.append(new DayTarget(text, this));
    }
}

void AssetInsightsChart::resizeEvent(QResizeEvent *)
{
    if (m_targets.isEmpty())
        return;
    const qreal inner = std::max<qreal>(0, width() - 2 * kInset);
    const qreal each = inner / m_targets.size();
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        // Both edges are rounded from the exact position, so neighbours meet without gaps and
        // rounding errors do not add up. At a width of 108 with seven days, the edges run 4, 18,
        // 32, 46, 61, giving widths of 14, 14, 14 and 15.
        const int left = int(kInset + each * i);
        const int next = int(kInset + each * (i + 1));
        m_targets.at(i)->setGeometry(left, int(kInset), std::max(0, next - left),
                                     std::max(0, height() - int(2 * kInset)));
    }
}

void AssetInsightsChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor grid = CV::materialTheme(CV::of(this), CV::glassIsRenderable(this)).divider;
    paintAssetInsightsChart(painter, size(), m_data, grid);
}

// Month and day are not padded: 5 March 2024 gives "asset-utilisation-day-2024-3-5".
QString AssetUtilisationTable::rowKey(QDate day)
{
    return u"asset-utilisation-day-%1-%2-%3"_s.arg(day.year()).arg(day.month()).arg(day.day());
}

AssetUtilisationTable::AssetUtilisationTable(const QList<AssetUtilisationDay> &days,
                                             qreal textScale, QWidget *parent)
    : QTableWidget(int(days.size()), 6, parent)
{
    setObjectName(u"asset-utilisation-table"_s);
    horizontalScrollBar()->setObjectName(u"asset-utilisation-table-scroll"_s);
    const struct
    {
        QString label;
        int width;
        bool numeric;
    } columns[] = {
        {u"Date"_s, 100, false},   {u"Operating"_s, 90, true},
        {u"Idling"_s, 80, true},   {u"Movement without ignition"_s, 156, true},
        {u"Source"_s, 220, false}, {u"Updated (local time)"_s, 154, false},
    };
    const int spacing = 20;
    for (int column = 0; column < 6; ++column) {
        auto *header = new QTableWidgetItem(columns[column].label);
        // A label wider than its column takes a second line of the heading.
        header->setData(Qt::TextAlignmentRole,
                        int(Qt::AlignVCenter | Qt::TextWordWrap
                            | (columns[column].numeric ? Qt::AlignRight : Qt::AlignLeft)));
        setHorizontalHeaderItem(column, header);
        // The width scales with the text but the spacing does not: at a scale of 1.5 the date
        // column is 150 + 20 = 170 wide.
        setColumnWidth(column, int(columns[column].width * textScale) + spacing);
    }
    // Reverses a copy without sorting, so the days must come in oldest first for the newest to end
    // up at the top.
    QList<AssetUtilisationDay> newestFirst = days;
    std::reverse(newestFirst.begin(), newestFirst.end());
    for (int row = 0; row < newestFirst.size(); ++row) {
        const AssetUtilisationDay &day = newestFirst.at(row);
        const QString cells[] = {
            insightsDate(day.date),
            assetInsightsDuration(day.operatingMinutes),
            assetInsightsDuration(day.idleMinutes),
            assetInsightsDuration(day.movingMinutes),
            day.source == AssetUtilisationSource::liveReconstruction
                ? u"Current day reconstructed from telemetry"_s
                : u"Daily platform summary"_s,
            day.updatedAt ? insightsLocalTime(*day.updatedAt) : u"\u2014"_s,
        };
        for (int column = 0; column < 6; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Enabled alone leaves out the selectable and editable flags, so the cells are
            // read-only.
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignVCenter
                                   | (columns[column].numeric ? Qt::AlignRight : Qt::AlignLeft));
            setItem(row, column, item);
        }
        // The vertical header is hidden below, so this key is not seen, but it lets a row be
        // identified by its date.
        auto *key = new QTableWidgetItem(rowKey(day.date));
        setVerticalHeaderItem(row, key);
    }
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(int(56 * textScale));
    verticalHeader()->setDefaultSectionSize(int(56 * textScale));
    horizontalHeader()->setFixedHeight(int(56 * textScale));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(true);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    // Has to follow the column widths and cell texts, since both decide how the text wraps. Rows
    // that need more than the minimum height grow here.
    resizeRowsToContents();
    // Adds up the heading, the horizontal scroll bar, some spare room and the real row heights.
    // With vertical scrolling switched off, anything left out of this sum would cut off the last
    // rows.
    int height = horizontalHeader()->height() + horizontalScrollBar()->sizeHint().height() + 12;
    for (int row = 0; row < rowCount(); ++row)
        height += rowHeight(row);
    setFixedHeight(height + 2 * frameWidth());
}
