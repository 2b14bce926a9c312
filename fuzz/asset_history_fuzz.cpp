// The history reply of one asset. Any bytes are either refused (as not JSON,
// or with a format error) or give records in time order whose positions keep
// their promise.

#include "app/platform_data/asset_history.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    try {
        const AssetHistory history = AssetHistory::fromJson(input.rest());
        const QList<AssetHistoryRecord> &records = history.records();
        for (qsizetype i = 1; i < records.size(); ++i)
            FUZZ_CHECK(records[i - 1].recordTime() <= records[i].recordTime());
        for (const AssetHistoryRecord &record : records) {
            if (record.hasPosition())
                FUZZ_CHECK(std::abs(*record.latitude()) <= 90
                           && std::abs(*record.longitude()) <= 180);
        }
    } catch (const LiveMapFormatException &) {
    } catch (const LiveMapException &error) {
        FUZZ_CHECK(error.message() == QStringLiteral("The platform returned unexpected map data."));
    }
    return 0;
}
