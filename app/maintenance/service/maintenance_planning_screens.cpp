/*
 * Registers two kinds of screen in the table it is given: a rule notifications callback that picks
 * the widget to show over, and showMaintenancePlanning under four tool names.
 */
#include "app/maintenance/service/maintenance_planning_screens.h"

#include "app/maintenance/service/maintenance_planning_screen.h"
#include "app/maintenance/service/maintenance_rule_notifications.h"

void addMaintenancePlanningScreens(MaintenanceScreens &screens, QPointer<QWidget> host)
{
    if (!screens.ruleNotifications)
        screens.ruleNotifications = [host](QWidget *context, MaintenanceScreenContext screen,
                                           MaintenanceRuleNotificationsRequest request) {
            // The host is captured as a QPointer, so if that widget has been deleted the fallback
            // is null and not a dangling pointer.
            return showMaintenanceRuleNotifications(context ? context : host.data(),
                                                    std::move(screen), std::move(request));
        };
    addMaintenanceToolScreens(screens,
                              {QStringLiteral("schedule"), QStringLiteral("service_history"),
                               QStringLiteral("rule_tools"), QStringLiteral("service_technicians")},
                              host, showMaintenancePlanning);
}
