#pragma once

#include "app/history/records/asset_history.h"

#include <algorithm>
#include <iterator>

// Binary searches over a history's time-ordered record lists, which hold
// records or pointers to them.

inline const AssetHistoryRecord &historyRecordAt(const AssetHistoryRecord &record)
{
    return record;
}

inline const AssetHistoryRecord &historyRecordAt(const AssetHistoryRecord *record)
{
    return *record;
}

template<typename List>
const AssetHistoryRecord &historyRecordAt(const List &records, qsizetype index)
{
    return historyRecordAt(records[static_cast<std::size_t>(index)]);
}

// The index of the first record whose time is at or after `instant`; the
// list's size when there is none.
template<typename List>
qsizetype historyFirstRecordAtOrAfter(const List &records, HistoryInstant instant)
{
    const auto found = std::partition_point(records.begin(), records.end(), [&](const auto &item) {
        return historyRecordAt(item).time() < instant;
    });
    return std::distance(records.begin(), found);
}

// The index of the first record whose time is after `instant`; the list's
// size when there is none.
template<typename List>
qsizetype historyFirstRecordAfter(const List &records, HistoryInstant instant)
{
    const auto found = std::partition_point(records.begin(), records.end(), [&](const auto &item) {
        return !(instant < historyRecordAt(item).time());
    });
    return std::distance(records.begin(), found);
}

// The index of the last record whose time is at or before `instant`, the
// last of several with that time; -1 when there is none.
template<typename List>
qsizetype historyLastRecordAtOrBefore(const List &records, HistoryInstant instant)
{
    return historyFirstRecordAfter(records, instant) - 1;
}
