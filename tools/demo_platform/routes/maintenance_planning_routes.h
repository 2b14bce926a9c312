#pragma once

class DemoState;

// The service planning resources of "/native-maintenance/", answered after
// the general checks: "schedule" (the rules with their coming service
// points and past notifications, "can_create", "target_assets", and
// "complete_early"), "service_history" (the notifications, searched with
// "q", filtered by "status" and paged by cursor, most recently changed
// first, so that a row written between two pages moves; "clear",
// "unclear", "restore", "delete") and "rule_tools" ("clone", "delete",
// "bulk_create"). Every write checks the action offered and the current
// revision (403, 409).
void registerMaintenancePlanningRoutes(DemoState &state);

// Tests reach these through DemoState::feature<DemoMaintenancePlanning>().
struct DemoMaintenancePlanning
{
    // Rows per page of the planning lists.
    int pageSize = 12;
};
