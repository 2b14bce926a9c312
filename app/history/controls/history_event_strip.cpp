/*
 * Draws one tick for each record time inside a replay interval and turns a tap into the place of
 * the nearest record. setRecords() filters the given times into two parallel lists, places and
 * times, that share their indexes. Painting reads the times; a tap asks pick() for an index among
 * them and looks it up in the places, so the signal speaks of the caller's list.
 */
#include "app/history/controls/history_event_strip.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kTickColour = QColor::fromRgba(0xFFFFCF56);

} // namespace

HistoryEventStrip::HistoryEventStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("history-event-timeline"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("0 matching events on timeline"));
}

void HistoryEventStrip::setRecords(const QList<HistoryInstant> &times, HistoryInstant start,
                                   HistoryInstant end)
{
    // m_source shares the last list's buffer and so keeps it alive, and a caller that edits its
    // own copy detaches to a new one. The same address and size therefore mean the same times,
    // without comparing them.
    if (times.constData() == m_source.constData() && times.size() == m_source.size()
        && start == m_start && end == m_end) {
        return;
    }
    m_source = times;
    m_start = start;
    m_end = end;
    m_kept.clear();
    m_keptTimes.clear();
    for (qsizetype i = 0; i < times.size(); ++i) {
        if (times[i] >= start && times[i] <= end) {
            m_kept.append(int(i));
            m_keptTimes.append(times[i]);
        }
    }
    setAccessibleName(QString::number(m_kept.size())
                      + QStringLiteral(" matching events on timeline"));
    setCursor(m_kept.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

std::optional<int> HistoryEventStrip::pick(const QList<HistoryInstant> &kept, HistoryInstant start,
                                           HistoryInstant end, double fraction)
{
    if (kept.isEmpty())
        return std::nullopt;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const double span = double((end - start).count());
    const HistoryInstant target
        = start + std::chrono::microseconds(qint64(std::llround(span * clamped)));
    // Needs ascending times: only the neighbours on either side of the target can be nearest. With
    // times at 10 s and 20 s and a target of 15 s, the search stops at 20 s, both lie 5 s away and
    // the earlier wins.
    const auto after = std::lower_bound(kept.cbegin(), kept.cend(), target);
    int best = int(std::min<qsizetype>(after - kept.cbegin(), kept.size() - 1));
    if (after != kept.cbegin()) {
        const int before = int(after - kept.cbegin()) - 1;
        const auto distance = [&](int i) { return std::chrono::abs(kept[i] - target); };
        if (distance(before) <= distance(best))
            best = before;
    }
    // Equal times: the earliest of them.
    while (best > 0 && kept[best - 1] == kept[best])
        --best;
    return best;
}

void HistoryEventStrip::paintTicks(QPainter &painter, const QRectF &rect,
                                   const QList<HistoryInstant> &times, HistoryInstant start,
                                   HistoryInstant end)
{
    const double span = double((end - start).count());
    // Ends that coincide would divide by zero below.
    if (span < 1)
        return;
    painter.setPen(QPen(kTickColour, 2));
    for (const HistoryInstant time : times) {
        const double x = rect.left() + double((time - start).count()) / span * rect.width();
        painter.drawLine(QPointF(x, rect.top() + 4), QPointF(x, rect.bottom() - 4));
    }
}

void HistoryEventStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTicks(painter, QRectF(rect()), m_keptTimes, m_start, m_end);
}

void HistoryEventStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_kept.isEmpty() || width() <= 0)
        return;
    // Of times 5, 10 and 15 in an interval of 8 to 20, places 1 and 2 are kept; a tap nearest 15
    // gives index 1 and reports place 2.
    const auto chosen = pick(m_keptTimes, m_start, m_end, event->position().x() / width());
    if (chosen)
        Q_EMIT picked(m_kept[*chosen]);
}
