#pragma once

#include <QString>

class Router;
class DemoState;

// Switches of the insights endpoint, reached as
// DemoState::feature<DemoAssetInsights>(). Its 404 and delays are the
// DemoMapEndpoints knobs of "/map-view/native-asset-insights/".
//
// The fixture: every asset has daily fuel summaries, with tank levels in
// percent for an even asset id and in litres for an odd one; every asset has
// utilisation, today's day reconstructed from telemetry; only the first
// asset of the manager's client has battery state of charge. A few days of
// every range have no summary, so gaps show.
struct DemoAssetInsights
{
    // The reply breaks one rule of its format (its fuel "state" is "pending").
    bool invalid = false;
    // The reply names another asset than the one asked for.
    bool foreignEcho = false;
};

// An asset's fuel, energy and utilisation insights, "/map-view/native-asset-insights/".
void registerAssetInsightsRoutes(Router &router, DemoState &state);
