#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QPointer>

class QWidget;

// Fills the record editor entry of `screens` when it is still empty: the
// editor shows as a page of the navigator above `host` (the tab), unless
// the workspace names another place.
void addMaintenanceRecordEditorScreens(MaintenanceScreens &screens, QPointer<QWidget> host);
