// The history reply of one asset. Any bytes are either refused (as not JSON,
// or with a format error) or give records in time order whose positions keep
// their promise, and trips and stops made of them; the fuel levels read with
// a CAN record are those of its objects as Qt reads them.

#include "app/history/records/asset_history.h"
#include "fuzz/fuzz_input.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    try {
        const AssetHistory history = AssetHistory::fromJson(input.rest());
        const std::vector<AssetHistoryRecord> &records = history.records();
        for (std::size_t i = 1; i < records.size(); ++i)
            FUZZ_CHECK(records[i - 1].time() <= records[i].time());
        for (const AssetHistoryRecord &record : records) {
            if (record.hasPosition())
                FUZZ_CHECK(std::abs(*record.latitude()) <= 90
                           && std::abs(*record.longitude()) <= 180);
        }
        for (const AssetHistoryCanRecord &record : history.canRecords()) {
            const std::optional<AssetHistoryCanRecord> eager
                = AssetHistoryCanRecord::fromJson(record.raw(), record.id());
            FUZZ_CHECK(eager && eager->time() == record.time() && eager->id() == record.id()
                       && eager->fields() == record.fields());
            for (const QStringView name : AssetHistoryCanRecord::kFuelFields)
                FUZZ_CHECK(eager->fieldNumber(name) == record.fieldNumber(name));
        }
        for (const AssetHistoryStop &stop : history.stops())
            FUZZ_CHECK(stop.records().size() >= 2);
        for (const AssetHistoryTrip &trip : history.summaryTrips())
            FUZZ_CHECK(trip.metrics().distanceKm >= 0);
    } catch (const AssetHistoryFormatException &) {
    } catch (const AssetHistoryJsonException &) { }
    return 0;
}
