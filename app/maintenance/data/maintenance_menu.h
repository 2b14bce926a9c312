#pragma once

#include "app/maintenance/data/maintenance_menu_item.h"

#include <QList>
#include <QPoint>

class QWidget;

// Shows a maintenance pop-up menu at `at` (global) and returns at once; the
// entry the user picks runs from the event loop once the menu has closed,
// unless `parent` went meanwhile. A rounded outline, each entry an icon
// tile in the maintenance accent, its label and, when given, its detail,
// between 250 and 300 wide. The menu is a child of `parent` and goes with
// it.
void showMaintenanceMenu(QWidget *parent, const QList<MaintenanceMenuItem> &items, QPoint at,
                         const QString &objectName);
