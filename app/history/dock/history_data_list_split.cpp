/*
 * Places a list and a map side by side and lets a divider change the list's share of the width.
 * Keys, drags and double clicks on the divider all end in resizeTo(), which clamps the value,
 * stores it, lays the panes out and then emits the signal. The limits are computed anew from the
 * current width each time, so a resize of the widget moves the panes without changing the stored
 * fraction. A fraction that is out of range in a narrow window thus takes effect again once there
 * is room.
 */
#include "app/history/dock/history_data_list_split.h"

#include "app/widgets/cv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kDivider = 14;
// Shared by the arrow keys and by the targets spoken in place(), so that the description matches
// what a key press does.
constexpr double kStep = 0.04;

} // namespace

// At width 1014 and factor 1, usable is 1000 and the map needs 280, so the list may take 0.36 to
// 0.72. At width 514, usable is 500, the map's least width drops to 200 and both limits become
// 0.6, which fixes the split.
HistoryDataListSplitLayout HistoryDataListSplitLayout::compute(double width, double fraction,
                                                               double textFactor)
{
    HistoryDataListSplitLayout layout;
    const double a = std::max(0.0, width - kDivider);
    const double t = std::clamp(textFactor, 1.0, 1.4);
    layout.usable = a;
    layout.leastMap = std::min(280 * t, 0.4 * a);
    // With no usable width the division is skipped and the limits keep their defaults of 0 and 1.
    if (a > 0) {
        layout.lo = std::min(360 * t, a - layout.leastMap) / a;
        // Keeps hi from falling below lo, which std::clamp requires.
        layout.hi = std::max(layout.lo, 1 - layout.leastMap / a);
    }
    layout.shown = std::clamp(fraction, layout.lo, layout.hi);
    return layout;
}

// Holds no fraction of its own. The split is its parent and so outlives it, which keeps the plain
// pointer valid.
class HistoryDataListSplitDivider : public QWidget
{
public:
    explicit HistoryDataListSplitDivider(HistoryDataListSplit *split)
        : QWidget(split)
        , m_split(split)
    {
        setObjectName(u"history-data-list-divider"_s);
        setAccessibleName(u"Data list width"_s);
        setToolTip(u"Resize data list · Arrow keys adjust · Home resets"_s);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (hasFocus()) {
            QColor fill = CV::materialTheme(CV::of(this)).primary;
            fill.setAlphaF(0.25f);
            painter.fillRect(rect(), fill);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath grip;
        grip.addRoundedRect(QRectF((width() - 3) / 2.0, (height() - 42) / 2.0, 3, 42), 2, 2);
        painter.fillPath(grip, CV::muted(this));
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Steps start from the fraction on screen, not the stored one, which may lie outside the
        // current limits.
        const double shown = m_split->currentLayout().shown;
        switch (event->key()) {
        case Qt::Key_Left:
            m_split->resizeTo(shown - kStep);
            return;
        case Qt::Key_Right:
            m_split->resizeTo(shown + kStep);
            return;
        case Qt::Key_Home:
            m_split->resizeTo(HistoryDataListSplit::kInitialFraction);
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        setFocus(Qt::MouseFocusReason);
        // Screen coordinates are used because the divider itself moves during the drag, which
        // would shift positions local to it.
        m_lastX = event->globalPosition().x();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double x = event->globalPosition().x();
        m_split->dragBy(x - m_lastX);
        m_lastX = x;
    }

    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        m_split->resizeTo(HistoryDataListSplit::kInitialFraction);
    }

private:
    HistoryDataListSplit *m_split;
    double m_lastX = 0;
};

HistoryDataListSplit::HistoryDataListSplit(QWidget *list, QWidget *map, double fraction,
                                           bool expanded, double textFactor, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_map(map)
    , m_fraction(fraction)
    , m_expanded(expanded)
    , m_textFactor(textFactor)
{
    setObjectName(u"history-data-list-split"_s);
    m_list->setParent(this);
    m_map->setParent(this);
    m_divider = new HistoryDataListSplitDivider(this);
    // Changing a widget's parent hides it, so the list has to be shown explicitly.
    m_list->show();
    m_divider->setVisible(!expanded);
    // Hidden, the map keeps its camera and tiles for the way back.
    m_map->setVisible(!expanded);
    place();
}

HistoryDataListSplitLayout HistoryDataListSplit::currentLayout() const
{
    return HistoryDataListSplitLayout::compute(width(), m_fraction, m_textFactor);
}

void HistoryDataListSplit::resizeTo(double value)
{
    const HistoryDataListSplitLayout layout = currentLayout();
    const double next = std::clamp(value, layout.lo, layout.hi);
    // Compares with the stored fraction, so clamping an out-of-range one counts as a change and is
    // reported even if nothing moves on screen.
    if (next == m_fraction)
        return;
    m_fraction = next;
    place();
    Q_EMIT fractionChanged(next);
}

void HistoryDataListSplit::dragBy(double dx)
{
    const HistoryDataListSplitLayout layout = currentLayout();
    if (layout.usable <= 0)
        return;
    // Converts pixels to a share of the usable width: 50 px of 1000 adds 0.05.
    resizeTo(layout.shown + dx / layout.usable);
}

void HistoryDataListSplit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void HistoryDataListSplit::place()
{
    // The owner may have taken its panes back already.
    if (!m_list || !m_map || m_list->parentWidget() != this || m_map->parentWidget() != this)
        return;
    // The divider and the map are hidden in this state, so their geometry is left alone.
    if (m_expanded) {
        m_list->setGeometry(rect());
        return;
    }
    const HistoryDataListSplitLayout layout = currentLayout();
    const int list = int(std::round(layout.listWidth()));
    m_list->setGeometry(0, 0, list, height());
    m_divider->setGeometry(list, 0, int(kDivider), height());
    m_map->setGeometry(list + int(kDivider), 0, int(std::round(layout.mapWidth())), height());
    // The spoken value, and what the arrows would make it.
    const auto percent
        = [](double fraction) { return QString::number(std::round(100 * fraction)) + u'%'; };
    QString value = percent(layout.shown);
    // A direction is left out once its limit is reached. With limits 0.36 and 0.72, a shown 0.70
    // reads "70%, right to 72%, left to 66%".
    if (layout.shown < layout.hi)
        value += u", right to "_s + percent(std::clamp(layout.shown + kStep, layout.lo, layout.hi));
    if (layout.shown > layout.lo)
        value += u", left to "_s + percent(std::clamp(layout.shown - kStep, layout.lo, layout.hi));
    m_divider->setAccessibleDescription(value);
}
