/*
 * Stacks a map over a graph and lets a divider change the graph's share of the height. The layout
 * struct does all the arithmetic: from a height, a fraction and two least heights it derives the
 * limits and the fraction shown. The dock keeps the wanted fraction and recomputes the layout
 * whenever it is needed, so a change of height moves the panes without altering that fraction.
 * Divider input goes through the dock's resizeTo(), which stores, lays out and then signals, while
 * setFraction() lays out without signalling.
 */
#include "app/history/dock/history_graph_dock.h"

#include "app/widgets/cv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Fractions closer than this count as equal, so rounding errors neither make a fixed split look
// resizable nor cause a change signal.
constexpr double kEpsilon = 0.000001;
constexpr double kDividerHeight = 16;
constexpr double kResizeStep = 0.05;

QString percent(double fraction)
{
    return QString::number(std::round(100 * fraction)) + u'%';
}

} // namespace

// Tested first because std::clamp would let a NaN through. Infinities also give 0.48 rather than a
// limit.
double HistoryGraphDockLayout::normalise(double value)
{
    if (!std::isfinite(value))
        return 0.48;
    return std::clamp(value, 0.0, 1.0);
}

double HistoryGraphDockLayout::clamp(double value) const
{
    return std::clamp(normalise(value), lo, hi);
}

// With least heights 150 and 300, a height of 616 leaves 600 for the panes and limits of 0.5 and
// 0.75; a fraction of 0.52 makes the graph 312 high and the map 288. A height of 241 leaves 225,
// half of the 450 needed, so both limits are 2/3 and the panes get 150 and 75.
HistoryGraphDockLayout HistoryGraphDockLayout::compute(std::optional<double> available,
                                                       double fraction, double minMapHeight,
                                                       double minGraphHeight)
{
    HistoryGraphDockLayout layout;
    layout.height = available.value_or(minMapHeight + minGraphHeight + kDividerHeight);
    // A dock shorter than the divider gives all its height to it, leaving zero for the panes.
    layout.divider = std::min(layout.height, kDividerHeight);
    const double panes = std::max(0.0, layout.height - layout.divider);
    layout.panes = panes;
    const double least = minMapHeight + minGraphHeight;
    const double shrink = least > 0 ? std::min(1.0, panes / least) : 1.0;
    layout.lo = panes > 0 ? minGraphHeight * shrink / panes : 0;
    layout.hi = panes > least ? 1 - minMapHeight / panes : layout.lo;
    // When the panes barely exceed their least heights, rounding could put hi just under lo, and
    // std::clamp needs them in order.
    layout.hi = std::max(layout.lo, layout.hi);
    layout.shown = std::clamp(fraction, layout.lo, layout.hi);
    layout.resizable = layout.hi - layout.lo > kEpsilon;
    layout.canGrow = layout.resizable && layout.shown < layout.hi - kEpsilon;
    layout.canShrink = layout.resizable && layout.shown > layout.lo + kEpsilon;
    return layout;
}

// The strip between the panes: the focus, keys and pointer of the split.
class HistoryGraphDockDivider : public QWidget
{
public:
    explicit HistoryGraphDockDivider(HistoryGraphDock *dock)
        : QWidget(dock)
        , m_dock(dock)
    {
        setObjectName(u"history-graph-dock-divider"_s);
        setAccessibleName(u"Graph panel height"_s);
        setToolTip(u"Drag to resize graph"_s);
    }

    // Runs at the end of each place(), so focus policy, cursor and spoken text match the geometry
    // just set. A fixed split takes no focus and announces its percentage alone.
    void follow(const HistoryGraphDockLayout &layout)
    {
        setFocusPolicy(layout.resizable ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(layout.resizable ? Qt::SizeVerCursor : Qt::ArrowCursor);
        // The spoken value, and what the arrows would make it.
        QString value = percent(layout.shown);
        if (layout.canGrow)
            value += u", up to "_s + percent(std::min(layout.hi, layout.shown + kResizeStep));
        if (layout.canShrink)
            value += u", down to "_s + percent(std::max(layout.lo, layout.shown - kResizeStep));
        setAccessibleDescription(layout.resizable ? value
                                         + u". Drag, or use the up and down arrow keys to resize"_s
                                                  : value);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CVMaterialTheme theme = CV::materialTheme(CV::of(this));
        QPainter painter(this);
        painter.fillRect(rect(), theme.surface);
        const QColor edge = hasFocus() ? theme.primary : theme.divider;
        painter.fillRect(QRectF(0, 0, width(), 1), edge);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), edge);
        // The grip thins along with the divider when the dock is too short for the full strip.
        const double gripHeight = std::min(4.0, double(height()));
        QColor grip = theme.onSurface;
        grip.setAlphaF(0.45f);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(
            QRectF((width() - 44) / 2.0, (height() - gripHeight) / 2, 44, gripHeight), 2, 2);
        painter.fillPath(path, grip);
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
        const HistoryGraphDockLayout layout = m_dock->currentLayout();
        // The layout is read afresh, since the dock may have become too short to resize after the
        // divider got the focus.
        if (!layout.resizable) {
            QWidget::keyPressEvent(event);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Up:
            // The fraction is the graph's share and the graph lies below, so moving the divider up
            // means a larger value.
            m_dock->resizeTo(layout.shown + kResizeStep);
            return;
        case Qt::Key_Down:
            m_dock->resizeTo(layout.shown - kResizeStep);
            return;
        case Qt::Key_Home:
            m_dock->resizeTo(layout.lo);
            return;
        case Qt::Key_End:
            m_dock->resizeTo(layout.hi);
            return;
        case Qt::Key_Escape:
            // Outside a drag there is no starting fraction to return to, and the key does nothing.
            m_dock->cancelDrag();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_dock->currentLayout().resizable)
            return;
        setFocus(Qt::MouseFocusReason);
        // Screen coordinates stay steady while the divider moves under the pointer; local ones
        // would shift with it.
        m_dock->startDrag(event->globalPosition().y());
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves also arrive while a button that started no drag is held; dragTo() ignores those.
        m_dock->dragTo(event->globalPosition().y());
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_dock->endDrag(); }

private:
    HistoryGraphDock *m_dock;
};

HistoryGraphDock::HistoryGraphDock(QWidget *map, QWidget *graph, Options options, QWidget *parent)
    : QWidget(parent)
    , m_map(map)
    , m_graph(graph)
    , m_options(options)
    , m_fraction(HistoryGraphDockLayout::normalise(options.fraction))
{
    setObjectName(u"history-graph-dock"_s);
    // Changing the parent hides a widget, hence the show() calls below.
    m_map->setParent(this);
    m_graph->setParent(this);
    m_divider = new HistoryGraphDockDivider(this);
    m_map->show();
    m_graph->show();
    place();
}

void HistoryGraphDock::setFraction(double fraction)
{
    // Compared with the last value set or reported, not the normalised one. When the owner hands
    // back a value it got from fractionChanged(), nothing happens.
    if (fraction == m_options.fraction)
        return;
    m_options.fraction = fraction;
    m_fraction = HistoryGraphDockLayout::normalise(fraction);
    place();
}

HistoryGraphDockLayout HistoryGraphDock::currentLayout() const
{
    return HistoryGraphDockLayout::compute(height(), m_fraction, m_options.minMapHeight,
                                           m_options.minGraphHeight);
}

QSize HistoryGraphDock::sizeHint() const
{
    // Without a given height the least heights and the divider add up to the hint, 466 with the
    // default options.
    const HistoryGraphDockLayout unbounded = HistoryGraphDockLayout::compute(
        std::nullopt, m_fraction, m_options.minMapHeight, m_options.minGraphHeight);
    return QSize(400, int(std::ceil(unbounded.height)));
}

QSize HistoryGraphDock::minimumSizeHint() const
{
    // Lets a surrounding layout squeeze the dock below its least heights; compute() then shrinks
    // the panes in proportion.
    return QSize(0, 0);
}

void HistoryGraphDock::resizeTo(double value)
{
    const double next = currentLayout().clamp(value);
    if (std::abs(next - m_fraction) < kEpsilon)
        return;
    m_fraction = next;
    m_options.fraction = next;
    // The panes are placed before the signal, so a handler already sees the new geometry and
    // fraction.
    place();
    Q_EMIT fractionChanged(next);
}

void HistoryGraphDock::startDrag(double y)
{
    const HistoryGraphDockLayout layout = currentLayout();
    if (!layout.resizable)
        return;
    // These three values are set together here and cleared together in endDrag(), so checking one
    // of them is enough to know that a drag is running.
    m_dragStartY = y;
    m_dragStartGraphHeight = layout.graphHeight();
    m_dragStartFraction = layout.shown;
}

void HistoryGraphDock::dragTo(double y)
{
    const HistoryGraphDockLayout layout = currentLayout();
    if (!layout.resizable || !m_dragStartY || layout.panes <= 0)
        return;
    // Works from the start of the drag rather than the previous move, so rounding does not add up
    // and a pointer that went past a limit must come back before the divider follows. A graph of
    // 312 grabbed at y 400 and dragged to 370 becomes 342, which is 0.57 of 600.
    resizeTo((*m_dragStartGraphHeight + *m_dragStartY - y) / layout.panes);
}

void HistoryGraphDock::endDrag()
{
    m_dragStartY.reset();
    m_dragStartGraphHeight.reset();
    m_dragStartFraction.reset();
}

void HistoryGraphDock::cancelDrag()
{
    // Copied before endDrag() clears it. Ending the drag first also means that further moves with
    // the button still held change nothing; going back is reported through fractionChanged() like
    // other changes.
    const std::optional<double> start = m_dragStartFraction;
    endDrag();
    if (start)
        resizeTo(*start);
}

void HistoryGraphDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void HistoryGraphDock::place()
{
    // The owner may have taken its panes back already.
    if (!m_map || !m_graph || m_map->parentWidget() != this || m_graph->parentWidget() != this)
        return;
    const HistoryGraphDockLayout layout = currentLayout();
    const int mapHeight = int(std::round(layout.mapHeight()));
    const int dividerHeight = int(std::round(layout.divider));
    m_map->setGeometry(0, 0, width(), mapHeight);
    m_divider->setGeometry(0, mapHeight, width(), dividerHeight);
    // The graph takes what the rounded map and divider leave, so no gap or overlap appears, and
    // the height is kept from going negative.
    m_graph->setGeometry(0, mapHeight + dividerHeight, width(),
                         std::max(0, height() - mapHeight - dividerHeight));
    m_divider->follow(layout);
}
