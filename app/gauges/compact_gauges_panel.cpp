/*
 * Arranges gauge readings as a card with one or two cells a line. setInputs stores the readings,
 * the instant and the layout; rebuild turns them into lines and fills the cells in list order. The
 * cells survive as long as the arrangement is unchanged, so new values alone cause repaints, not
 * new widgets, and a resize rebuilds just when it crosses the two-column width. Each cell keeps
 * its own copy of its reading and hands it to the panel on a tap, which passes it to the details
 * follower.
 */
#include "app/gauges/compact_gauges_panel.h"

#include "app/gauges/gauge_details_sheet.h"
#include "app/gauges/gauge_reading_look.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Callers ask for this text just when the reading is held or stale, so one that isn't held must be
// outdated. Held and fresh gives "Held reading. Tap for details."
QString clockMessage(const GaugeValue &value, HistoryInstant now)
{
    const bool stale = value.isStale(now);
    const QString kind = value.held ? (stale ? u"Held and outdated"_s : u"Held"_s) : u"Outdated"_s;
    return kind + u" reading. Tap for details."_s;
}

} // namespace

// One reading of the compact list: icon, short label, state icons and the
// value; one tap target.
class CompactGaugeCell : public QWidget
{
public:
    explicit CompactGaugeCell(CompactGaugesPanel *panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setMinimumHeight(66);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    // Stores the instant beside the reading, so that painting and tooltips judge staleness at the
    // moment the panel was given, not at the time of the repaint. The spoken name uses the full
    // label, while paintEvent draws the short one.
    void setReading(const GaugeValue &value, HistoryInstant now)
    {
        m_value = value;
        m_now = now;
        setObjectName(u"compact-gauge-"_s + value.key);
        QStringList spoken {value.label + u", "_s
                                + gaugeValueWithUnit(gaugeDisplayValue(value), value),
                            value.recordTime ? u"Reading age "_s + gaugeAge(*value.recordTime, now)
                                             : u"Reading time unavailable"_s};
        spoken += gaugeReadingStates(value, now);
        spoken.append(u"Tap for details"_s);
        setAccessibleName(spoken.join(u". ") + u'.');
        update();
    }
    const GaugeValue &value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool warning = m_value.warning();
        // Stale counts as held here: both show the clock icon and the muted colour.
        const bool held = m_value.held || m_value.isStale(m_now);
        const bool muted = held || !m_value.hasReading();
        // A warning outranks the muted look, so a reading that is both stays in the warning colour
        // and still gets its clock.
        const QColor colour = warning ? QColor::fromRgb(kCompactWarning)
            : muted                   ? CV::muted(this)
                                      : CV::ink(this);
        const QRectF inner = QRectF(rect()).adjusted(12, 9, -12, -9);
        const qreal icons = (warning ? 16 : 0) + (held ? 16 : 0);
        paintGaugeIcon(painter, QRectF(inner.left(), inner.top(), 16, 16),
                       m_value.rules().materialIcon(), colour, 16);
        painter.setFont(gaugeFont(12, 400));
        painter.setPen(CV::muted(this));
        // The 21 px are the 16 px icon and a gap of 5; each state icon takes another 16 from the
        // right. In a cell 150 px wide the inner width is 126, so the label gets 105 px with no
        // state icon and 73 with both.
        const QRectF label(inner.left() + 21, inner.top(),
                           std::max<qreal>(0, inner.width() - 21 - icons), 30);
        // The label may wrap once, so it is elided to the length of two lines less 8 px that
        // wrapping at a word may waste: a 105 px label is cut at 202 px.
        painter.drawText(
            label, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
            QFontMetricsF(painter.font())
                .elidedText(compactGaugeLabel(m_value), Qt::ElideRight, label.width() * 2 - 8));
        qreal right = inner.right();
        // The clock takes the corner and moves `right` along, so a warning icon lands beside it,
        // or in the corner when there is no clock. The tooltip areas in event() follow the same
        // order.
        if (held) {
            paintGaugeIcon(painter, QRectF(right - 12, inner.top() + 2, 12, 12), u"schedule"_s,
                           CV::muted(this), 12);
            right -= 16;
        }
        if (warning)
            paintGaugeIcon(painter, QRectF(right - 12, inner.top() + 2, 12, 12), u"warning_amber"_s,
                           QColor::fromRgb(kCompactWarning), 12);
        const bool reading = m_value.hasReading();
        const QFont &big = gaugeFont(reading ? 19 : 15, 600);
        const QFont &small = gaugeFont(12, 400);
        const QString text = gaugeDisplayValue(m_value);
        const QString unit = reading ? m_value.unit : QString();
        const QFontMetricsF bigMetrics(big);
        const qreal width = bigMetrics.horizontalAdvance(text)
            + (unit.isEmpty() ? 0 : 4 + QFontMetricsF(small).horizontalAdvance(unit));
        // Value and unit shrink together and never grow: 168 px of text in 126 px of room gives
        // 0.75.
        const qreal fit = width > inner.width() && width > 0 ? inner.width() / width : 1.0;
        painter.save();
        // The descent is scaled too, so the bottom of the shrunk text still rests on the inner
        // edge. After this the text is drawn at the origin in its unscaled sizes.
        painter.translate(inner.left(), inner.bottom() - bigMetrics.descent() * fit);
        painter.scale(fit, fit);
        painter.setFont(big);
        painter.setPen(reading ? colour : CV::muted(this));
        painter.drawText(QPointF(0, 0), text);
        if (!unit.isEmpty()) {
            painter.setFont(small);
            painter.setPen(CV::muted(this));
            painter.drawText(QPointF(bigMetrics.horizontalAdvance(text) + 4, 0), unit);
        }
        painter.restore();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the rectangle check lets a user cancel a tap by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_panel->showDetails(m_value);
    }
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto *help = static_cast<QHelpEvent *>(event);
        const bool held = m_value.held || m_value.isStale(m_now);
        const qreal right = width() - 12;
        QString tip;
        // Matches the icons of paintEvent with some room around them. In a cell 150 px wide, x
        // above 122 is the corner icon; from there down to 107 is the warning icon, which sits
        // there just when a clock holds the corner.
        if (help->pos().y() < 30 && help->pos().x() > right - 16 && (held || m_value.warning()))
            tip = held ? clockMessage(m_value, m_now) : u"Warning reading. Tap for details."_s;
        else if (m_value.warning() && held && help->pos().y() < 30 && help->pos().x() > right - 32)
            tip = u"Warning reading. Tap for details."_s;
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }

private:
    CompactGaugesPanel *m_panel;
    GaugeValue m_value;
    HistoryInstant m_now;
};

// Walks the list once and never reorders it, so a small reading pairs with its direct successor or
// with nothing. Sizes small, small, large, small give the lines {0, 1}, {2} and {3}, the last at
// half width. Every index appears exactly once, in ascending order, which rebuild relies on to
// match cells to readings.
QList<CompactGaugeLine> compactGaugeLines(const QList<GaugeValue> &values,
                                          const GaugeLayout &layout, bool twoColumns)
{
    QList<CompactGaugeLine> lines;
    for (int at = 0; at < values.size(); ++at) {
        if (!twoColumns) {
            lines.append({{at}, false});
            continue;
        }
        const bool small = layout.sizeFor(values.at(at).key) == GaugeSize::small;
        if (!small) {
            lines.append({{at}, false});
            continue;
        }
        const bool partner
            = at + 1 < values.size() && layout.sizeFor(values.at(at + 1).key) == GaugeSize::small;
        if (partner) {
            lines.append({{at, at + 1}, false});
            // The partner is already placed, so the loop must step over it.
            ++at;
        } else {
            lines.append({{at}, true});
        }
    }
    return lines;
}

// The fixed names are looked up by key before the source is considered; other readings that aren't
// meters keep their label unchanged.
QString compactGaugeLabel(const GaugeValue &value)
{
    static const QHash<QString, QString> fixed {
        {u"__telematics__battery_voltage"_s, u"Battery"_s},
        {u"__telematics__external_voltage"_s, u"Voltage"_s},
        {u"__telematics__temperature"_s, u"Temp"_s},
        {u"__telematics__cellular_quality"_s, u"Signal"_s},
        {u"__telematics__altitude"_s, u"Altitude"_s},
    };
    if (const auto found = fixed.constFind(value.key); found != fixed.constEnd())
        return *found;
    if (value.source != GaugeSource::meter)
        return value.label;
    // The lookahead wants a space after the word: "Ignition hours" becomes "Ign. hours", but a
    // label that is just "Ignition" stays whole. The second pattern is case-sensitive and bound to
    // the end, so "Trip odometer" becomes "Trip odo".
    static const QRegularExpression ignition(u"^Ignition(?=\\s)"_s);
    static const QRegularExpression odometer(u"\\bodometer$"_s);
    QString label = value.label;
    label.replace(ignition, u"Ign."_s);
    label.replace(odometer, u"odo"_s);
    return label;
}

CompactGaugesPanel::CompactGaugesPanel(QWidget *parent)
    : QWidget(parent)
    , m_details(new GaugeDetailsFollower(this, GaugeDetailsStyle::compact))
{
    setObjectName(u"compact-gauges"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

// The threshold grows with the font but never falls below 296 px: a 12 px font needs 296, a 15 px
// font 370.
bool CompactGaugesPanel::twoColumns(int width) const
{
    const qreal scale = std::max<qreal>(1, QFontInfo(font()).pixelSize() / 12.0);
    return width >= 296 * scale;
}

// The members are set before setVisible, since showing the panel can deliver a resize that calls
// rebuild. `values` and `layout` are moved from, so the members must be read from then on.
void CompactGaugesPanel::setInputs(QList<GaugeValue> values, HistoryInstant now, GaugeLayout layout)
{
    m_values = std::move(values);
    m_now = now;
    m_layout = std::move(layout);
    setVisible(!m_values.isEmpty());
    rebuild();
    m_details->follow(m_values, now);
}

void CompactGaugesPanel::rebuild()
{
    m_twoColumns = twoColumns(width());
    const QList<CompactGaugeLine> lines = compactGaugeLines(m_values, m_layout, m_twoColumns);
    // Compares positions, not keys: other gauges in the same arrangement reuse the cells, which
    // setReading then renames.
    const bool sameShape = [&] {
        if (lines.size() != m_lines.size())
            return false;
        for (qsizetype at = 0; at < lines.size(); ++at) {
            if (lines[at].readings != m_lines[at].readings
                || lines[at].halfWidth != m_lines[at].halfWidth)
                return false;
        }
        return true;
    }();
    m_lines = lines;
    if (!sameShape) {
        // Deleting a line widget also deletes its row layout and cells, so the pointers in m_cells
        // dangle until the list is cleared below.
        while (QLayoutItem *item = m_column->takeAt(0)) {
            delete item->widget();
            delete item->layout();
            delete item;
        }
        m_cells.clear();
        for (qsizetype at = 0; at < m_lines.size(); ++at) {
            auto *line = new QWidget(this);
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(1);
            for (int index : m_lines[at].readings) {
                Q_UNUSED(index)
                auto *cell = new CompactGaugeCell(this);
                cell->setParent(line);
                m_cells.append(cell);
                row->addWidget(cell, 1);
            }
            if (m_lines[at].halfWidth)
                row->addStretch(1);
            m_column->addWidget(line);
        }
    }
    // The cells were appended line by line, so one running counter finds the cell of each reading.
    qsizetype cell = 0;
    for (const CompactGaugeLine &line : m_lines) {
        for (int index : line.readings)
            m_cells[cell++]->setReading(m_values.at(index), m_now);
    }
    update();
}

void CompactGaugesPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (twoColumns(width()) != m_twoColumns)
        rebuild();
}

void CompactGaugesPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(CV::border(this), 1));
    painter.setBrush(CV::cardColour(this));
    painter.drawRoundedRect(card, 14, 14);
    painter.setPen(QPen(CV::border(this), 1));
    // Starts at 1: a rule goes on top of each line but the first.
    for (int at = 1; at < m_column->count(); ++at) {
        const QRect line = m_column->itemAt(at)->geometry();
        painter.drawLine(QPointF(12, line.top() + 0.5), QPointF(width() - 12, line.top() + 0.5));
    }
    for (const CompactGaugeCell *cell : m_cells) {
        const QWidget *line = cell->parentWidget();
        // A cell's geometry is relative to its line widget, so the line's position is added to get
        // panel coordinates.
        const QRect geometry = cell->geometry().translated(line->pos());
        // A first cell starts at 0, so this picks the second of a pair. Its rule falls in the 1 px
        // gap: with the cell at 151 it is drawn at 150.5.
        if (geometry.left() > 1)
            painter.drawLine(QPointF(geometry.left() - 0.5, geometry.top() + 12),
                             QPointF(geometry.left() - 0.5, geometry.bottom() - 12));
    }
}

void CompactGaugesPanel::showDetails(const GaugeValue &value)
{
    m_details->show(value, m_now);
}
