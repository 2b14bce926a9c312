#pragma once

#include "app/maintenance/data/maintenance_value.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the record inspector lists of a record's rows: each entry's title
// and its facts (label and value; the facts view shows booleans as "Yes"
// and "No" and leaves out empty values).

using MaintenanceEntryFacts = QList<QPair<QString, MaintenanceValue>>;

// "awaiting_parts" as "Awaiting parts".
QString maintenanceHumanised(const MaintenanceValue &value);

MaintenanceEntryFacts maintenancePartLineFacts(const MaintenanceValue &line);
MaintenanceEntryFacts maintenanceLabourLineFacts(const MaintenanceValue &line);

QString maintenancePurchaseOrderTitle(const MaintenanceValue &order);
MaintenanceEntryFacts maintenancePurchaseOrderFacts(const MaintenanceValue &order);

// The stock on hand over every location of a part.
double maintenanceOnHand(const MaintenanceValue &data);

// The status pills of a checklist question; a work order's begin with its
// answer.
QStringList maintenanceQuestionPills(const MaintenanceValue &question, bool isOrder);
