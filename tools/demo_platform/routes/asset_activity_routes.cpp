#include "tools/demo_platform/routes/asset_activity_routes.h"

void registerAssetActivityRoutes(Router &, DemoState &) {}
