#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// Fills the rule entries of `screens` still empty: the filters and their chips, bulk
// runs and copies, service completion, the rules table, rule details and
// the rule editor. Screens asked for without a context widget show above
// `host`; a bulk run reports an expired session to `onSessionExpired`.
void addMaintenanceRuleScreens(MaintenanceScreens &screens, QPointer<QWidget> host,
                               std::function<void()> onSessionExpired);
