#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QPointer>

class QWidget;

// Fills the tool screens of a record that are still empty: "billing" of a
// work order, and "evidence", "documents", "comments" and "guide_tools" of
// a work order or guide. They show as pages of the navigator above `host`
// (the tab), unless the workspace names another place.
void addMaintenanceRecordToolScreens(MaintenanceScreens &screens, QPointer<QWidget> host);
