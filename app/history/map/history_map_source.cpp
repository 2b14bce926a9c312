/*
 * Turns a loaded history into flat lists addressed by record number, so that the map can work
 * without record pointers.
 */
#include "app/history/map/history_map_model.h"

#include "app/history/records/asset_history.h"

std::shared_ptr<const HistoryMapSource> HistoryMapSource::fromHistory(const AssetHistory &history)
{
    auto source = std::make_shared<HistoryMapSource>();
    const auto &records = history.records();
    const AssetHistoryRecord *first = records.data();
    source->times.reserve(qsizetype(records.size()));
    source->positions.reserve(qsizetype(records.size()));
    source->active.reserve(qsizetype(records.size()));
    // These lists stay parallel: a record without a position still takes a place, otherwise every
    // later number would shift.
    for (const AssetHistoryRecord &record : records) {
        source->times.append(record.time());
        source->positions.append({record.latitude(), record.longitude()});
        source->active.append(record.ignition() || record.movement());
    }
    source->positioned.reserve(qsizetype(history.positionedRecords().size()));
    // Pointer minus first record gives the number, so the fourth record yields 3. This needs
    // pointers into the same contiguous records.
    for (const AssetHistoryRecord *record : history.positionedRecords())
        source->positioned.append(int(record - first));
    for (const AssetHistoryTrip &trip : history.trips()) {
        HistoryRouteSegment segment;
        segment.reserve(qsizetype(trip.records().size()));
        for (const AssetHistoryRecord *record : trip.records())
            segment.append(int(record - first));
        source->trips.append(segment);
    }
    return source;
}
