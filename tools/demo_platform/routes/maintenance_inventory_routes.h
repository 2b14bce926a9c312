#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class DemoState;

// The five inventory resources of "/native-maintenance/resources/":
// suppliers, stock locations, service kits (with the shortfall of a number
// of kits against the catalogue's stock), purchase orders (draft, ordered,
// part received) and the catalogue with its export and template files and
// its import (CSV rows with their errors). Every write checks that the
// record offers the action and that the revision is the current one (403,
// 409); "plan_po" creates a draft order and answers "open_resource".
// Installs them in the state's DemoMaintenance::resources; the state's
// reset() drops them, so tests call it again after one.
void registerMaintenanceInventoryRoutes(DemoState &state);

// Tests reach these through DemoState::feature<DemoInventory>().
struct DemoInventory
{
    // Records by client id and resource; made on first use.
    QHash<QString, QHash<QString, QList<QJsonObject>>> records;
    // Items per list page.
    int pageSize = 50;
    // The export file's name, instead of the one its mode and format give.
    std::optional<QString> exportName;
    // The data of every import received, in order.
    QList<QJsonObject> imports;
};

// The fixture records of one resource of a maintenance client.
QList<QJsonObject> &demoInventoryRecords(DemoState &state, const QString &clientId,
                                         const QString &resource);
