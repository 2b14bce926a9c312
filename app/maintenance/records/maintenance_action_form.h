#pragma once

class MaintenanceRecordForm;

// The fields of a record action that neither creates, edits nor completes:
// notes, reopening, lines, kits, stock, purchase orders, a service, a work
// order for a notification, a rule's status, and a guide's assets, copy and
// archive.
void buildMaintenanceActionForm(MaintenanceRecordForm &form);
