#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/routes.h"

void registerTileRoutes(Router &, DemoState &) {}
