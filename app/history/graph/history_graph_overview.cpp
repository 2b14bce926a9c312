/*
 * Draws a strip with one reading's trace over the full window and turns mouse and keyboard input
 * into requests to the window controller. Pixels and instants are converted by thumbX and timeAt
 * over the same inset track. A mouse drag opens a gesture on press, previews on each move and
 * commits on release, whereas a key press sets a window at once. The controller's changed signal
 * brings each new window back as a repaint. The widget itself remembers just the focused part and
 * the drag in progress.
 */
#include "app/history/graph/history_graph_overview.h"

#include "app/widgets/cv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;
using std::chrono::microseconds;

namespace {

// The side inset leaves room for the focus ring of a thumb at either end of the track: radius 22
// plus half of its 2 pixel pen reaches 23. Caption and strip together make the fixed height of 82.
constexpr double kInset = 24;
constexpr double kCaption = 18;
constexpr double kStrip = 64;

qint64 windowSpan(const AssetHistoryWindow &window)
{
    return (window.end() - window.start()).count();
}

} // namespace

// A full window of one hour gives steps of 36 seconds; one of 30 seconds would give 0.3 and is
// raised to the minimum of one second.
qint64 historyOverviewKeyboardStep(const HistoryGraphWindowController &controller)
{
    return std::max(controller.minimumSpanMicroseconds(),
                    windowSpan(controller.fullWindow()) / 100);
}

// A step that would overrun is shortened by constrained(), not refused. With a full window of 0 to
// 100 s, a step of 1 s and 99.5 s as the visible end, the window stops with its end at 100 s. To
// the edge, a direction of zero or more means the end.
AssetHistoryWindow historyOverviewShifted(const HistoryGraphWindowController &controller,
                                          int direction, bool toEdge)
{
    const AssetHistoryWindow &visible = controller.visibleWindow();
    const AssetHistoryWindow &full = controller.fullWindow();
    const microseconds width(windowSpan(visible));
    HistoryInstant start
        = visible.start() + microseconds(direction * historyOverviewKeyboardStep(controller));
    if (toEdge)
        start = direction >= 0 ? full.end() - width : full.start();
    return controller.constrained(AssetHistoryWindow::range(start, start + width));
}

// Moves one edge between the far end of the full window and the point where the minimum span is
// left. With 10 to 12 s visible, a 5 s step and a 1 s minimum, moving the start right aims at 15 s
// and stops at 11 s. To the edge in the inward direction gives that shortest window at once.
AssetHistoryWindow historyOverviewAdjusted(const HistoryGraphWindowController &controller,
                                           bool startEdge, int direction, bool toEdge)
{
    const AssetHistoryWindow &visible = controller.visibleWindow();
    const AssetHistoryWindow &full = controller.fullWindow();
    const microseconds minimum(controller.minimumSpanMicroseconds());
    const microseconds step(direction * historyOverviewKeyboardStep(controller));
    if (startEdge) {
        const HistoryInstant limit = visible.end() - minimum;
        const HistoryInstant candidate
            = toEdge ? (direction < 0 ? full.start() : limit) : visible.start() + step;
        // std::clamp needs its lower bound not to exceed the upper one, which the inner std::min
        // ensures; std::max does the same for the end edge below.
        return AssetHistoryWindow::range(
            std::clamp(candidate, std::min(full.start(), limit), limit), visible.end());
    }
    const HistoryInstant limit = visible.start() + minimum;
    const HistoryInstant candidate
        = toEdge ? (direction < 0 ? limit : full.end()) : visible.end() + step;
    return AssetHistoryWindow::range(visible.start(),
                                     std::clamp(candidate, limit, std::max(full.end(), limit)));
}

// The samples must not be null, since painting dereferences them. The focus policy is chosen once,
// which suffices because the controller's full window is set at construction and stays the same.
HistoryGraphOverview::HistoryGraphOverview(
    HistoryGraphWindowController *controller,
    std::shared_ptr<const HistoryChartSeries::Points> samples, QString label, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_samples(std::move(samples))
    , m_label(std::move(label))
{
    setObjectName(u"history-chart-overview"_s);
    setFixedHeight(int(kCaption + kStrip));
    setFocusPolicy(interactive() ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(u"Move visible graph interval"_s);
    // update() is overloaded, so the version without arguments has to be picked explicitly.
    connect(controller, &HistoryGraphWindowController::changed, this,
            qOverload<>(&QWidget::update));
}

// False once the controller is destroyed, and also when the full window lasts a second or less:
// the minimum span then equals the full span and there is nothing to zoom or move.
bool HistoryGraphOverview::interactive() const
{
    return m_controller
        && m_controller->minimumSpanMicroseconds() < windowSpan(m_controller->fullWindow());
}

// At least one pixel, because timeAt and the band drag divide by it.
double HistoryGraphOverview::trackWidth() const
{
    return std::max(1.0, width() - 2 * kInset);
}

// An empty full window has no scale, so each instant maps to the left end of the track. The
// controller must still exist; callers check that first.
double HistoryGraphOverview::thumbX(HistoryInstant instant) const
{
    const qint64 full = windowSpan(m_controller->fullWindow());
    const double fraction = full == 0
        ? 0.0
        : std::clamp(double((instant - m_controller->fullWindow().start()).count()) / double(full),
                     0.0, 1.0);
    return kInset + fraction * trackWidth();
}

// The inverse of thumbX, rounded to a whole microsecond. On a 400 pixel track, x = 124 lies 100
// pixels past the inset and gives the instant a quarter of the way in; positions outside the track
// give its nearest end.
HistoryInstant HistoryGraphOverview::timeAt(double x) const
{
    const double fraction = std::clamp((x - kInset) / trackWidth(), 0.0, 1.0);
    return m_controller->fullWindow().start()
        + microseconds(std::llround(fraction * double(windowSpan(m_controller->fullWindow()))));
}

void HistoryGraphOverview::paintEvent(QPaintEvent *)
{
    if (!m_controller)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont caption = font();
    caption.setPointSizeF(11);
    painter.setFont(caption);
    painter.setPen(CV::muted(this));
    painter.drawText(QRectF(kInset, 0, width() - 2 * kInset, kCaption),
                     Qt::AlignLeft | Qt::AlignVCenter, u"Overview · "_s + m_label);
    const QRectF box(kInset, kCaption + 8, width() - 2 * kInset, kStrip - 16);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const AssetHistoryWindow &full = m_controller->fullWindow();
    const AssetHistoryWindow &visible = m_controller->visibleWindow();
    // At least one microsecond, so that an empty full window does not divide by zero.
    const double d = double(std::max<qint64>(1, windowSpan(full)));
    const auto x = [&](HistoryInstant t) {
        return box.left() + double((t - full.start()).count()) / d * box.width();
    };
    painter.save();
    painter.setClipRect(box);
    std::optional<double> lo;
    std::optional<double> hi;
    for (const HistoryChartPoint &sample : *m_samples) {
        if (!sample.value)
            continue;
        lo = lo ? std::min(*lo, *sample.value) : *sample.value;
        hi = hi ? std::max(*hi, *sample.value) : *sample.value;
    }
    if (lo) {
        // The scale spans at least one unit, so a flat trace runs along the bottom and a variation
        // of 0.2 takes a fifth of the height instead of being stretched to all of it.
        const double range = std::max(1.0, *hi - *lo);
        QPainterPath path;
        bool drawing = false;
        // A gap lifts the pen: the next valued sample starts a new stretch with moveTo instead of
        // being joined across the gap.
        for (const HistoryChartPoint &sample : *m_samples) {
            if (!sample.value) {
                drawing = false;
                continue;
            }
            const QPointF at(x(sample.time),
                             box.bottom() - 4 - (*sample.value - *lo) / range * (box.height() - 8));
            drawing ? path.lineTo(at) : path.moveTo(at);
            drawing = true;
        }
        QColor trace = CV::brandAccent();
        trace.setAlphaF(0.65f);
        painter.setPen(QPen(trace, 1.2));
        painter.drawPath(path);
    }
    // Shading goes over the trace on both sides of the visible window, which dims what the graph
    // does not show.
    QColor shade = CV::border(this);
    shade.setAlphaF(0.25f);
    painter.fillRect(QRectF(box.left(), box.top(), x(visible.start()) - box.left(), box.height()),
                     shade);
    painter.fillRect(
        QRectF(x(visible.end()), box.top(), box.right() - x(visible.end()), box.height()), shade);
    const QRectF range(x(visible.start()), box.top(), x(visible.end()) - x(visible.start()),
                       box.height());
    QColor fill = CV::brandAccent();
    fill.setAlphaF(0.1f);
    painter.fillRect(range, fill);
    painter.setPen(QPen(CV::brandAccent(), 1));
    painter.drawRect(range);
    // Lifts the clip before the thumbs are drawn, as a thumb or its ring at either end of the
    // track reaches outside the box.
    painter.restore();
    // The thumbs, the focused one ringed.
    const double mid = kCaption + kStrip / 2;
    // When the band has the focus, neither thumb is ringed.
    for (const Part part : {Part::start, Part::end}) {
        const double at = thumbX(part == Part::start ? visible.start() : visible.end());
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::brandAccent());
        painter.drawEllipse(QPointF(at, mid), 9, 9);
        if (hasFocus() && m_focus == part) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(CV::brandAccent(), 2));
            painter.drawEllipse(QPointF(at, mid), 22, 22);
        }
    }
}

void HistoryGraphOverview::mousePressEvent(QMouseEvent *event)
{
    if (!interactive() || event->button() != Qt::LeftButton)
        return;
    const double x = event->position().x();
    const AssetHistoryWindow &visible = m_controller->visibleWindow();
    const double start = thumbX(visible.start());
    const double end = thumbX(visible.end());
    // The band begins 24 pixels inside each thumb, leaving that margin to the thumbs. With thumbs
    // at 100 and 300 it runs from 124 to 276; with thumbs 48 pixels apart or less there is no band
    // and a press takes a thumb.
    const double bandLeft = start + std::min(24.0, (end - start) / 2);
    const double bandWidth = std::max(0.0, end - start - 48);
    if (bandWidth > 0 && x >= bandLeft && x <= bandLeft + bandWidth) {
        m_focus = Part::band;
        m_dragging = Part::band;
        // The window at the press is kept, since moves are measured from it.
        m_dragOrigin = visible;
        m_dragOriginX = x;
        m_controller->beginGesture();
        update();
        return;
    }
    const bool startNearer = std::abs(x - start) <= std::abs(x - end);
    // A press farther than 24 pixels from both thumbs still drags the nearer one, but leaves the
    // keyboard focus where it was.
    if (std::min(std::abs(x - start), std::abs(x - end)) <= 24)
        m_focus = startNearer ? Part::start : Part::end;
    m_dragging = startNearer ? Part::start : Part::end;
    // Must come before dragThumb: without an open gesture, previewWindow would commit the window
    // to the undo stack.
    m_controller->beginGesture();
    dragThumb(x);
}

void HistoryGraphOverview::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !m_controller)
        return;
    const double x = event->position().x();
    if (*m_dragging != Part::band) {
        dragThumb(x);
        return;
    }
    if (!m_dragOrigin)
        return;
    // The offset is taken from the press, not from the last move, so rounding does not add up and
    // the band meets the pointer again after being pushed beyond an end. On a 400 pixel track over
    // 4000 s, 20 pixels shift the window by 200 s.
    const auto offset = microseconds(std::llround(
        (x - m_dragOriginX) / trackWidth() * double(windowSpan(m_controller->fullWindow()))));
    m_controller->previewWindow(
        AssetHistoryWindow::range(m_dragOrigin->start() + offset, m_dragOrigin->end() + offset));
}

void HistoryGraphOverview::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging || !m_controller)
        return;
    // The drag is cleared first because committing can emit changed, and its receivers should find
    // the drag finished. The whole drag adds at most one undo entry.
    m_dragging.reset();
    m_dragOrigin.reset();
    m_controller->commitGesture();
}

// The thumb being dragged follows the pointer; the other stays, at least
// the minimum span away.
void HistoryGraphOverview::dragThumb(double x)
{
    const AssetHistoryWindow &visible = m_controller->visibleWindow();
    HistoryInstant start = visible.start();
    HistoryInstant end = visible.end();
    (*m_dragging == Part::start ? start : end) = timeAt(x);
    if (start > end)
        std::swap(start, end);
    const microseconds minimum(m_controller->minimumSpanMicroseconds());
    // An unmoved start means the end was dragged, so the end gives way; otherwise the start does.
    // With 10 to 20 s visible and a 1 s minimum, dragging the end to 10.5 s gives 10 to 11 s, and
    // dragging the start to 19.5 s gives 19 to 20 s.
    if (end - start < minimum) {
        if (start == visible.start())
            end = start + minimum;
        else
            start = end - minimum;
    }
    m_controller->previewWindow(AssetHistoryWindow::range(start, end));
}

void HistoryGraphOverview::keyPressEvent(QKeyEvent *event)
{
    if (!interactive()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // Escape drops a drag in progress and its preview.
    if (key == Qt::Key_Escape && m_dragging) {
        // With the drag cleared, the later button release finds nothing to commit.
        m_dragging.reset();
        m_dragOrigin.reset();
        m_controller->cancelGesture();
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool home = key == Qt::Key_Home;
    const bool end = key == Qt::Key_End;
    // Keys that are not handled also get 1 here, which has no effect because they leave through
    // the check below.
    const int direction = (key == Qt::Key_Left || key == Qt::Key_Down || home) ? -1 : 1;
    // Up and Down move a thumb only; with the band focused they go on to the base class.
    const bool known = home || end || key == Qt::Key_Left || key == Qt::Key_Right
        || (m_focus != Part::band && (key == Qt::Key_Up || key == Qt::Key_Down));
    if (!known) {
        // Space moves the keyboard's focus between the handles and the band.
        if (key == Qt::Key_Space) {
            m_focus = m_focus == Part::start ? Part::end
                                             : (m_focus == Part::end ? Part::band : Part::start);
            update();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Each press that changes the window becomes an undo entry of its own.
    if (m_focus == Part::band)
        m_controller->setWindow(historyOverviewShifted(*m_controller, direction, home || end));
    else
        m_controller->setWindow(
            historyOverviewAdjusted(*m_controller, m_focus == Part::start, direction, home || end));
}
