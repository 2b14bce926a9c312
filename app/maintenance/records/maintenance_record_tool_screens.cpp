#include "app/maintenance/records/maintenance_record_tool_screens.h"

#include "app/maintenance/records/maintenance_billing_screen.h"
#include "app/maintenance/records/maintenance_evidence_screen.h"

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
    for (const QString &name : {QStringLiteral("evidence"), QStringLiteral("documents"),
                                QStringLiteral("comments"), QStringLiteral("guide_tools")}) {
        if (screens.toolScreens.contains(name))
            continue;
        screens.toolScreens.insert(name,
                                   [host](QWidget *context, MaintenanceScreenContext screen,
                                          MaintenanceToolRequest request) {
                                       return showMaintenanceEvidenceScreen(
                                           context ? context : host.data(), std::move(screen),
                                           std::move(request));
                                   });
    }
}
