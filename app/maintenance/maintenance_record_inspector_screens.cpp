/*
 * Supplies the function that builds a record's details widget by section, keeping one already set.
 */
#include "app/maintenance/maintenance_record_inspector_screens.h"

#include "app/maintenance/records/maintenance_record_inspector.h"
#include "app/maintenance/rules/maintenance_rule_details.h"

#include <memory>

void addMaintenanceRecordInspectorScreens(MaintenanceScreens &screens)
{
    if (screens.recordInspector)
        return;
    // Captured by value in the function, so it outlives this call and is shared by the inspectors
    // built later, not made anew for each.
    auto memory = std::make_shared<MaintenanceInspectorMemory>();
    screens.recordInspector = [memory](QWidget *parent, const MaintenanceRecord &record,
                                       const MaintenanceBootstrap &bootstrap,
                                       MaintenanceDetailsActions actions) -> QWidget * {
        switch (record.section) {
        case MaintenanceSection::rules:
            return new MaintenanceRuleDetails(record, bootstrap, std::move(actions), parent);
        // Null means no widget from here; the details pane then builds its own block.
        case MaintenanceSection::service:
            return nullptr;
        default:
            return new MaintenanceRecordInspector(record, bootstrap, std::move(actions), memory,
                                                  parent);
        }
    };
}
