/*
 * Finds the records that pass the active filters and lie in the chosen trip, and answers questions
 * about them. Two parallel lists hold the result, record indexes and their times, and refresh
 * rebuilds both when the filters, history or trip differ from the last call. The lookups refresh
 * first and then search the times by bisection, which needs the history's records in time order.
 * Position i in one list belongs to position i in the other, so a place found among the times
 * gives the record. Counting for a single filter goes past these lists.
 */
#include "app/history/controls/history_event_filter_state.h"

#include "app/history/replay/history_replay.h"

#include <algorithm>

namespace {

bool inTrip(const std::optional<std::pair<HistoryInstant, HistoryInstant>> &trip,
            HistoryInstant time)
{
    // Without a trip every time passes; with one, both of its ends belong to it, so a record
    // exactly at the trip's end counts.
    return !trip || (time >= trip->first && time <= trip->second);
}

} // namespace

int HistoryEventFilterState::_eventCount(HistoryEventFilter filter,
                                         const HistoryEventFilterInputs &inputs)
{
    if (!inputs.index)
        return 0;
    // The index already holds totals for the whole history; only a trip calls for a walk over the
    // records.
    if (!inputs.trip)
        return inputs.index->count(filter);
    if (!inputs.history)
        return 0;
    // A set of just this filter makes the count independent of which filters are active, so each
    // chip shows its own number.
    HistoryEventFilters only;
    only.insert(filter);
    int count = 0;
    for (const AssetHistoryRecord &record : inputs.history->records()) {
        if (inTrip(inputs.trip, record.time()) && inputs.index->matches(record, only))
            ++count;
    }
    return count;
}

void HistoryEventFilterState::refresh(const HistoryEventFilterInputs &inputs)
{
    const QString key = m_active.key();
    // Two absent histories count as the same, so repeated calls without a history do no work
    // either.
    const bool sameHistory
        = inputs.history ? m_history && m_history->sameAs(*inputs.history) : !m_history;
    // The stored key is empty before the first call, so that call cannot take this exit.
    if (m_key && *m_key == key && sameHistory && m_trip == inputs.trip)
        return;
    m_key = key;
    m_history.reset();
    if (inputs.history)
        m_history = *inputs.history;
    m_trip = inputs.trip;
    m_records.clear();
    m_times.clear();
    // Dropped with the lists it was counted from; withoutGpsFix counts again when next asked and
    // keeps the answer until the next rebuild.
    m_withoutFix.reset();
    if (!inputs.history)
        return;
    const auto &records = inputs.history->records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AssetHistoryRecord &record = records[i];
        if (!inTrip(inputs.trip, record.time()))
            continue;
        // Without an index the filters are not applied and every record in the trip is kept.
        if (inputs.index && !inputs.index->matches(record, m_active))
            continue;
        // Indexes refer to the history's full record list, not to the trip, and must be appended
        // together with the time to keep the lists parallel.
        m_records.append(int(i));
        m_times.append(record.time());
    }
}

const QList<int> &HistoryEventFilterState::_matchingRecords(const HistoryEventFilterInputs &inputs)
{
    // The reference is to the cached list itself, so its contents change when a later call with
    // other inputs rebuilds it.
    refresh(inputs);
    return m_records;
}

const QList<HistoryInstant> &
HistoryEventFilterState::matchingTimes(const HistoryEventFilterInputs &inputs)
{
    refresh(inputs);
    return m_times;
}

int HistoryEventFilterState::withoutGpsFix(const HistoryEventFilterInputs &inputs)
{
    refresh(inputs);
    if (!m_withoutFix) {
        const auto &records = inputs.history->records();
        m_withoutFix = int(std::count_if(m_records.cbegin(), m_records.cend(), [&](int i) {
            return !historyRecordHasGpsFix(records[std::size_t(i)]);
        }));
    }
    return *m_withoutFix;
}

std::optional<std::pair<HistoryInstant, HistoryInstant>>
HistoryEventFilterState::replayInterval(const HistoryReplayController *controller)
{
    if (!controller)
        return std::nullopt;
    // Each end falls back on its own: with only a range start set, the interval runs from there to
    // the end of the history.
    const auto start
        = controller->rangeStart() ? controller->rangeStart() : controller->historyStartTime();
    const auto end = controller->rangeEnd() ? controller->rangeEnd() : controller->historyEndTime();
    if (!start || !end)
        return std::nullopt;
    return std::pair {*start, *end};
}

QList<int>
HistoryEventFilterState::_boundedMatchingRecords(const HistoryEventFilterInputs &inputs,
                                                 const HistoryReplayController *controller)
{
    refresh(inputs);
    const auto interval = replayInterval(controller);
    if (!interval)
        return {};
    // Both ends are inclusive. For times 10, 20, 20, 30 and an interval from 20 to 30, first is at
    // 1 and last at 4, so three records from position 1 are returned.
    const auto first = std::lower_bound(m_times.cbegin(), m_times.cend(), interval->first);
    const auto last = std::upper_bound(m_times.cbegin(), m_times.cend(), interval->second);
    return m_records.mid(first - m_times.cbegin(), last - first);
}

std::optional<int> HistoryEventFilterState::_nextMatching(const HistoryEventFilterInputs &inputs,
                                                          const HistoryReplayController *controller)
{
    refresh(inputs);
    const auto interval = replayInterval(controller);
    // A null controller gives no interval, so this check must come before the controller is used.
    if (!interval || !controller->position())
        return std::nullopt;
    const HistoryInstant from = std::max(*controller->position(), interval->first);
    // The upper bound skips records at the position itself, so repeated steps move on; the lower
    // bound then lifts a position before the interval to its start. For times 10, 20, 30 and the
    // interval 15 to 25, position 5 leads to 20, and position 20 leads to 30, which lies outside,
    // so there is none.
    auto next = std::upper_bound(m_times.cbegin(), m_times.cend(), *controller->position());
    next = std::max(next, std::lower_bound(m_times.cbegin(), m_times.cend(), from));
    if (next == m_times.cend() || *next > interval->second)
        return std::nullopt;
    return m_records[next - m_times.cbegin()];
}

std::optional<int>
HistoryEventFilterState::_previousMatching(const HistoryEventFilterInputs &inputs,
                                           const HistoryReplayController *controller)
{
    refresh(inputs);
    const auto interval = replayInterval(controller);
    if (!interval || !controller->position())
        return std::nullopt;
    // The mirror of the forward step: before points just past the candidate, which is strictly
    // earlier than the position and no later than the interval's end. For times 10, 20, 30 and the
    // interval 15 to 25, position 40 is pulled back to give 20.
    auto before = std::lower_bound(m_times.cbegin(), m_times.cend(), *controller->position());
    before = std::min(before, std::upper_bound(m_times.cbegin(), m_times.cend(), interval->second));
    // The test for the beginning comes first, since there is no element before it to read.
    if (before == m_times.cbegin() || *(before - 1) < interval->first)
        return std::nullopt;
    return m_records[(before - 1) - m_times.cbegin()];
}
