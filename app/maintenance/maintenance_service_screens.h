#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/maintenance_record_list.h"

class MaintenanceServiceTable;
class MaintenanceWorkspaceController;

// Fills the service notification entries of `screens` that are still empty.
void addMaintenanceServiceScreens(MaintenanceScreens &screens);

// The service section's table, its actions going to `controller`;
// `focus` runs before each, as a row of the plain list does.
MaintenanceServiceTable *makeMaintenanceServiceTable(MaintenanceWorkspaceController *controller,
                                                     std::function<void()> focus, QWidget *parent);

// Hands the table what the plain list shows; false (and nothing shown)
// outside the service section, below 560 wide or without the service
// screens, where the plain list stays.
bool showMaintenanceServiceTable(MaintenanceServiceTable &table,
                                 const MaintenanceWorkspaceController &controller,
                                 const MaintenanceRecordList &list, int width);
