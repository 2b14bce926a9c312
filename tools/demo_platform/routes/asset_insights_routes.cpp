#include "tools/demo_platform/routes/asset_insights_routes.h"

void registerAssetInsightsRoutes(Router &, DemoState &) {}
