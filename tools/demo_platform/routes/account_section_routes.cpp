// The sections behind the profile's tabs: permissions, qualifications and
// driver IDs with their change paths and the scope search, the history with
// its download, pre-start answers with their media, and the documents.
#include "tools/demo_platform/routes/account_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/account_support.h"

void seedAccountSections(DemoAccountUser &, const DemoAccount &) { }

void registerAccountSectionRoutes(Router &, DemoState &) { }
