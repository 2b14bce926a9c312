#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QPointer>
#include <QWidget>

// Fills the rule notifications entry and the tool screens of service
// planning ("schedule", "service_history", "rule_tools",
// "service_technicians") when they are still empty; they show over `host`
// when the workspace names no widget.
void addMaintenancePlanningScreens(MaintenanceScreens &screens, QPointer<QWidget> host);
