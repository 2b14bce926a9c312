#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The record inspector's choices of what to offer, by section and tab (work
// orders: Overview 0, Checklist 1, Costs 2, Activity 3; parts: Stock 0,
// Details 1, Purchasing 2; guides have one page, 0).

// The record's offered actions split into one filled button, a few outlined
// ones and the rest in a menu, each list in display order.
struct MaintenanceActionBar
{
    // Empty when no action of the tab is offered.
    QString primary;
    QStringList secondary;
    QStringList menu;
};
// Nothing when the record offers none of the actions the inspector knows.
std::optional<MaintenanceActionBar> maintenanceActionBar(const MaintenanceRecord &record, int tab);

// The screens the tab links to, as resource name and label: those the
// server offers for the client.
QList<QPair<QString, QString>> maintenanceResourceLinks(const MaintenanceRecord &record, int tab,
                                                        const MaintenanceBootstrap &bootstrap);

// A part or labour line's total: the line's own, nothing for a line whose
// cover is unknown, nothing to pay for a covered one, else quantity times
// price.
QString maintenanceLineTotal(const MaintenanceValue &line, QStringView quantityKey,
                             QStringView priceKey);
