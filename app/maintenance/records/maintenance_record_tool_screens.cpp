/*
 * Registers the billing function under one screen name and the evidence function under four, all
 * with the same host.
 */
#include "app/maintenance/records/maintenance_record_tool_screens.h"

#include "app/maintenance/records/maintenance_billing_screen.h"
#include "app/maintenance/records/maintenance_evidence_screen.h"

// The host travels as a QPointer, which reads as null once the widget is destroyed instead of
// dangling.
void addMaintenanceRecordToolScreens(MaintenanceScreens &screens, QPointer<QWidget> host)
{
    addMaintenanceToolScreens(screens, {QStringLiteral("billing")}, host,
                              showMaintenanceBillingScreen);
    addMaintenanceToolScreens(screens,
                              {QStringLiteral("evidence"), QStringLiteral("documents"),
                               QStringLiteral("comments"), QStringLiteral("guide_tools")},
                              host, showMaintenanceEvidenceScreen);
}
