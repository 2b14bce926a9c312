#include "tools/demo_platform/routes/map_search_routes.h"

void registerMapSearchRoutes(Router &, DemoState &) {}
