#pragma once

#include "app/maintenance/data/maintenance_screens.h"

// Fills the record inspector entry of `screens` when it is still empty:
// work orders, guides and parts in the record inspector, which remembers
// each record's tab as long as this workspace lives, and rules in their
// details pane.
void addMaintenanceRecordInspectorScreens(MaintenanceScreens &screens);
