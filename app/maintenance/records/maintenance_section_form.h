#pragma once

class MaintenanceRecordForm;

// The fields of creating or editing a work order, guide, part or service
// notification (nothing for rules, which have their own editor).
void buildMaintenanceSectionForm(MaintenanceRecordForm &form);
