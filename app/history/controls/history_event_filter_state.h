#pragma once

#include "app/history/records/asset_history.h"
#include "app/history/replay/history_events.h"

#include <QList>
#include <QString>

#include <optional>

class HistoryEventIndex;
class HistoryReplayController;

// The inputs the event filters read on every use: the loaded history (or
// none), its event index and the selected trip's span.
struct HistoryEventFilterInputs
{
    const AssetHistory *history = nullptr;
    const HistoryEventIndex *index = nullptr;
    // The selected trip's start and end, both included; none: no trip.
    std::optional<std::pair<HistoryInstant, HistoryInstant>> trip;
};

// The active event filters and what derives from them: the chip counts,
// the records that match inside the selected trip (computed once per
// history, trip and filter set), those inside the replay interval, and the
// next and previous of them from the replay position.
class HistoryEventFilterState
{
public:
    HistoryEventFilters active() const { return m_active; }
    void setActive(HistoryEventFilters filters) { m_active = filters; }

    // With a trip, the records inside it that the filter alone matches;
    // else the index's count; 0 without an index.
    static int _eventCount(HistoryEventFilter filter, const HistoryEventFilterInputs &inputs);

    // Places in the history's record list, in order; the same list object
    // until the history, the trip or the filters change.
    const QList<int> &_matchingRecords(const HistoryEventFilterInputs &inputs);
    // The times of _matchingRecords(), the same list object as long.
    const QList<HistoryInstant> &matchingTimes(const HistoryEventFilterInputs &inputs);
    // The matching records inside the replay interval (the range, else the
    // whole history); none without a controller.
    QList<int> _boundedMatchingRecords(const HistoryEventFilterInputs &inputs,
                                       const HistoryReplayController *controller);
    // The first bounded match strictly after the replay position, and the
    // last one strictly before it; none without a position.
    std::optional<int> _nextMatching(const HistoryEventFilterInputs &inputs,
                                     const HistoryReplayController *controller);
    std::optional<int> _previousMatching(const HistoryEventFilterInputs &inputs,
                                         const HistoryReplayController *controller);
    // How many of the matching records have no GPS fix.
    int withoutGpsFix(const HistoryEventFilterInputs &inputs);

    // The replay interval: the controller's range, else its whole history.
    static std::optional<std::pair<HistoryInstant, HistoryInstant>>
    replayInterval(const HistoryReplayController *controller);

private:
    void refresh(const HistoryEventFilterInputs &inputs);

    HistoryEventFilters m_active;
    std::optional<AssetHistory> m_history;
    std::optional<std::pair<HistoryInstant, HistoryInstant>> m_trip;
    std::optional<QString> m_key;
    QList<int> m_records;
    QList<HistoryInstant> m_times;
    std::optional<int> m_withoutFix;
};
