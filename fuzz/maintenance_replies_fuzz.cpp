// The readers of the platform's maintenance replies: no input breaks them,
// and what they accept keeps their rules.

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_readers.h"
#include "fuzz/fuzz_input.h"

namespace {

// Shared by the page items and the mutation result, so a record has to meet the same rules
// whichever reader produced it.
void checkRecord(const MaintenanceRecord &record)
{
    FUZZ_CHECK(isMaintenanceId(record.id));
    FUZZ_CHECK(isMaintenanceToken(record.revision));
    FUZZ_CHECK(record.actions.size() <= 50);
    FUZZ_CHECK(record.data.isMap());
}

} // namespace

// The first byte modulo 6 picks the reader, so a byte of 8 reads a mutation result and a remainder
// of 5 falls to the default. The reply is built inside the try, so a format error from its
// construction counts as a refusal just like one from a reader. Other exceptions are not caught
// and end the run as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 reader = input.takeByte();
    try {
        const MaintenanceReply reply(input.rest());
        switch (reader % 6) {
        case 0: {
            const MaintenanceBootstrap bootstrap = readMaintenanceBootstrap(reply);
            FUZZ_CHECK(isMaintenanceId(bootstrap.selectedClientId));
            FUZZ_CHECK(bootstrap.clients.size() <= 20000);
            break;
        }
        case 1: {
            const MaintenancePage page = readMaintenancePage(reply);
            FUZZ_CHECK(page.items.size() <= 200 && page.counts.size() <= 100
                       && page.upcoming.size() <= 5000);
            for (const MaintenanceRecord &record : page.items)
                checkRecord(record);
            break;
        }
        case 2:
            checkRecord(readMaintenanceMutationResult(reply).item);
            break;
        case 3:
            FUZZ_CHECK(readMaintenanceRuleMeters(reply).meters.size() <= 10);
            break;
        case 4:
            // An empty set of timelines passes; each one present must be for hours or km and hold
            // at most 50 points.
            for (const auto &[kind, points] : readMaintenanceRuleTimelines(reply))
                FUZZ_CHECK((kind == u"hours" || kind == u"km") && points.size() <= 50);
            break;
        default:
            FUZZ_CHECK(readMaintenanceResource(reply).isMap());
        }
    } catch (const MaintenanceFormatException &) { }
    return 0;
}
