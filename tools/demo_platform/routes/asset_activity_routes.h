#pragma once

#include <QString>

#include <optional>

class Router;
class DemoState;

// The activity journal's own switches; its failures (404, 500), stalls and
// bad replies are DemoMapEndpoints knobs keyed by its path. Reached as
// DemoState::feature<DemoAssetActivity>().
struct DemoAssetActivity
{
    // The window's "timezone" in place of the "UTC" asked for.
    std::optional<QString> timezone;
    // The reply says it was cut short, whatever the count.
    bool truncated = false;
};

// An asset's activity journal, "/map-view/native-asset-activity/": each UTC
// day (as the history fixture's days) a passed pre-start at 06:58, a defect
// reported at 07:10 and fixed at 09:05 (with "time_basis"), a speeding
// alert at 07:31, a work order 10:00-11:00, a service at 10:30, a failed
// pre-start at 11:50 and a driver-id sign-in at 11:58. The latest "limit"
// (at most 200) of those in the window are sent.
void registerAssetActivityRoutes(Router &router, DemoState &state);
