/*
 * Paints the slider's track by filling a pill-shaped clip with the `unknown` colour and then
 * laying one rectangle for each visible band over it. Instants become fractions of the visible
 * span, and the fractions become horizontal positions, mirrored for right-to-left layouts. The
 * painter's state is saved and restored around the work.
 */
#include "app/history/replay/history_replay_track.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

HistoryReplayTrackShape::HistoryReplayTrackShape(HistoryReplayTimeline timeline,
                                                 std::optional<HistoryInstant> visibleStart,
                                                 std::optional<HistoryInstant> visibleEnd)
    : m_timeline(std::move(timeline))
    , m_visibleStart(visibleStart)
    , m_visibleEnd(visibleEnd)
{ }

void HistoryReplayTrackShape::paint(QPainter &painter, const QRectF &track,
                                    Qt::LayoutDirection direction) const
{
    // Written as negated comparisons so that a NaN size is turned away as well.
    if (!(track.width() > 0) || !(track.height() > 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const double radius = track.height() / 2;
    pill.addRoundedRect(track, radius, radius);
    // Intersecting keeps whatever clip the caller has already set, where replacing it could paint
    // outside that clip.
    painter.setClipPath(pill, Qt::IntersectClip);
    painter.fillRect(
        track, QColor::fromRgba(historyReplayActivityColour(HistoryReplayActivityType::unknown)));

    const std::optional<HistoryInstant> visibleStart
        = m_visibleStart ? m_visibleStart : m_timeline.start();
    const std::optional<HistoryInstant> visibleEnd = m_visibleEnd ? m_visibleEnd : m_timeline.end();
    // Also guards the division by the span below: a span of zero leaves the bare pill.
    if (visibleStart && visibleEnd && *visibleStart < *visibleEnd) {
        const double span = static_cast<double>((*visibleEnd - *visibleStart).count());
        const auto fraction = [&](HistoryInstant at) {
            // Clamping cuts a band that crosses a visible end and shrinks one wholly outside to
            // zero width, which the check in the loop then skips.
            return std::clamp(static_cast<double>((at - *visibleStart).count()) / span, 0.0, 1.0);
        };
        const bool rightToLeft = direction == Qt::RightToLeft;
        for (const HistoryReplayBand &band : m_timeline.bands()) {
            // Mirroring swaps the roles of start and end, so that `from` stays the left edge: a
            // band at 0.2 to 0.5 is painted at 0.5 to 0.8.
            const double from = rightToLeft ? 1 - fraction(band.end) : fraction(band.start);
            const double to = rightToLeft ? 1 - fraction(band.start) : fraction(band.end);
            if (!(to > from))
                continue;
            painter.fillRect(QRectF(track.left() + from * track.width(), track.top(),
                                    (to - from) * track.width(), track.height()),
                             QColor::fromRgba(historyReplayActivityColour(band.type)));
        }
    }
    painter.restore();
}
