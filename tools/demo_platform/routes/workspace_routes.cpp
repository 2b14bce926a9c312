// Platform pages that exercise the web workspace: links taken over by native
// tabs, popups, the page bridge, a third-party frame, session endings and a
// slow page.
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

void registerWorkspaceRoutes(Router &, DemoState &) { }
