#pragma once

#include "app/history/replay/history_replay_activity.h"

#include <QRectF>
#include <Qt>

#include <optional>

class QPainter;

// The replay slider's track: a pill in the empty track's colour with the
// timeline's bands laid over it, between a visible start and end (the
// replay range, else the whole timeline).
class HistoryReplayTrackShape
{
public:
    explicit HistoryReplayTrackShape(HistoryReplayTimeline timeline,
                                     std::optional<HistoryInstant> visibleStart = std::nullopt,
                                     std::optional<HistoryInstant> visibleEnd = std::nullopt);

    // Paints into `track`, the slider's track rectangle; nothing when it is
    // empty. Right to left, the earliest band lies at the right edge.
    // Costs one rectangle per band.
    void paint(QPainter &painter, const QRectF &track,
               Qt::LayoutDirection direction = Qt::LeftToRight) const;

private:
    HistoryReplayTimeline m_timeline;
    std::optional<HistoryInstant> m_visibleStart;
    std::optional<HistoryInstant> m_visibleEnd;
};
