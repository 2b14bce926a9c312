#pragma once

class Router;
class DemoState;

// An asset's fuel, energy and utilisation insights, "/map-view/native-asset-insights/".
void registerAssetInsightsRoutes(Router &router, DemoState &state);
