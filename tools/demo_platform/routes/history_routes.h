#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The history routes' own switches; reached as DemoState::feature<DemoHistory>().
// Failures, stalls (delays), bad replies (canned replies) and oversize bodies
// of these routes come from DemoMapEndpoints, keyed by route path.
struct DemoHistory
{
    // Regular reports a day of "/map-view/trips/", besides the day's events.
    int recordsPerDay = 1440;
    // While parked with the engine off, a report only this often, as a
    // parked tracker sends (the program's --history-parked-heartbeat); 0
    // reports as often as while driving.
    int parkedHeartbeatSeconds = 0;
    // The analysis "trips" section answers "pending" to this many requests
    // before it is "ready".
    int pendingTrips = 0;
    // The analysis "trips" section is "unsupported" (once no longer pending).
    bool unsupportedTrips = false;
    // The analysis "trips" section says it was cut short.
    bool truncatedTrips = false;
    // "/map-view/native-analysis/" is not there (404), as on older platforms.
    bool analysisMissing = false;
    // Views the context's "capabilities" deny ("speeding", "driver_behaviour").
    QSet<QString> deniedViews;
    // The context's "speeding" "default_limit_kmh"; none leaves it out.
    std::optional<int> defaultSpeedLimit = 80;

    // The "trips" section's "total_items" when ready, in place of its count
    // of items.
    std::optional<int> reportedTotalTrips;
    // Assets whose history and analysis answer 403, as for an asset the
    // account may no longer see.
    QSet<QString> deniedAssets;

    // Requests of the analysis that asked for "trips", so far.
    int tripsRequests = 0;
};
