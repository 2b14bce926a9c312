#pragma once

#include "app/maintenance/data/maintenance_menu_item.h"

#include <QList>
#include <QPoint>

class QWidget;

// Shows a maintenance pop-up menu at `at` (global) and runs the entry the
// user picks: a rounded outline, each entry an icon tile in the
// maintenance accent, its label and, when given, its detail, between 250
// and 300 wide.
void showMaintenanceMenu(QWidget *parent, const QList<MaintenanceMenuItem> &items, QPoint at,
                         const QString &objectName);
