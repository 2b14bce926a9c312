#pragma once

#include "app/history/records/asset_history.h"
#include "toolkit/map/lat_lng.h"

#include <QDateTime>
#include <QList>

#include <optional>
#include <vector>

// The linked clock of a comparison: one elapsed time, from 0 to the longer
// of the two windows, drives both panes; each pane's cursor is its own
// window's start plus the elapsed time, stopping at its end. Step targets
// are the record times of both panes as offsets from their window starts.
// Ticks come every 100 ms and count the periods since playing began,
// missed ones included, so a late tick catches up.
class HistoryComparisonClock
{
public:
    static constexpr qint64 kTickMicroseconds = 100'000;

    HistoryComparisonClock(AssetHistoryWindow left, AssetHistoryWindow right);

    // The sorted distinct offsets, in microseconds, of the left records from
    // the left window's start and of the right ones from the right window's.
    void setRecords(const std::vector<const AssetHistoryRecord *> &left,
                    const std::vector<const AssetHistoryRecord *> &right);
    const std::vector<qint64> &offsets() const { return m_offsets; }

    qint64 duration() const;
    qint64 elapsed() const;
    double progress() const { return m_progress; }
    HistoryInstant leftCursor() const { return cursor(m_left); }
    HistoryInstant rightCursor() const { return cursor(m_right); }
    bool playing() const { return m_playing; }
    double speed() const { return m_speed; }

    // From the start again at the end, and past an empty lead-in to the
    // first record; false when there is nothing to play.
    bool play();
    void pause() { m_playing = false; }
    // Whether it still plays afterwards: it stops at the end.
    bool tick(qint64 ticks);
    // When playing, one tick at the old speed first: the cursor does not jump.
    void setSpeed(double speed, qint64 ticks);
    void seek(double progress);
    // To the next or previous record time of either pane (pauses).
    void step(bool forward);
    bool canStepBack() const;
    bool canStepForward() const;

private:
    HistoryInstant cursor(const AssetHistoryWindow &window) const;
    void setElapsed(qint64 elapsed);

    AssetHistoryWindow m_left;
    AssetHistoryWindow m_right;
    std::vector<qint64> m_offsets;
    double m_progress = 0;
    bool m_playing = false;
    double m_speed = 1;
    qint64 m_playBase = 0;
    qint64 m_tickBase = 0;
};

// The records of `history` from the window's start to its end, both
// included, in the history's order.
std::vector<const AssetHistoryRecord *> historyComparisonWithin(const AssetHistory &history,
                                                                const AssetHistoryWindow &window);
// The last record not after `instant` (records in time order), or null.
const AssetHistoryRecord *
historyComparisonAtOrBefore(const std::vector<const AssetHistoryRecord *> &records,
                            HistoryInstant instant);
// The route's lines: a record without a usable position, or more than 300 s
// after the previous usable one, ends a line; lines of one point are dropped.
QList<QList<LatLng>>
historyComparisonSegments(const std::vector<const AssetHistoryRecord *> &records);
// "5/3/2024 07:04:09" in local time.
QString historyComparisonDateTime(HistoryInstant instant);
