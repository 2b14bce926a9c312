#include "app/maintenance/records/maintenance_record_tool_screens.h"

#include "app/maintenance/records/maintenance_billing_screen.h"

void addMaintenanceRecordToolScreens(MaintenanceScreens &screens, QPointer<QWidget> host)
{
    if (!screens.toolScreens.contains(QStringLiteral("billing")))
        screens.toolScreens.insert(QStringLiteral("billing"),
                                   [host](QWidget *context, MaintenanceScreenContext screen,
                                          MaintenanceToolRequest request) {
                                       return showMaintenanceBillingScreen(
                                           context ? context : host.data(), std::move(screen),
                                           std::move(request));
                                   });
}
