#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The rows of a record's data that the editor's action forms choose from
// (stock rows, purchase orders, part and labour lines), as options of
// value and label.

// The maps in the list under `key` of `data`; other entries are skipped.
QList<MaintenanceValue> maintenanceRows(const MaintenanceValue &data, QStringView key);
// A number or a text that parses as one; 0 otherwise.
double maintenanceRowNumber(const MaintenanceValue &value);

// The purchase orders `action` may use: drafts to order, open orders with
// something outstanding to receive, open orders to cancel; every row for
// any other action.
QList<MaintenanceValue> maintenanceEligiblePurchaseOrders(const MaintenanceValue &data,
                                                          const QString &action);
// What is still to receive on an order row: "outstanding" when it is a
// number, else the quantity less what was received.
double maintenanceOutstanding(const MaintenanceValue &row);
// Whether receiving goes line by line: some order row carries both an
// outstanding quantity and a unit cost.
bool maintenanceReceiveByLine(const MaintenanceValue &data, const QString &action);

QList<MaintenanceChoice> maintenanceStockOptions(const MaintenanceValue &data);
// One option per order id; a later row with the same id takes the earlier
// one's place.
QList<MaintenanceChoice> maintenancePurchaseOrderOptions(const MaintenanceValue &data,
                                                         const QString &action);
// The order lines of a line-by-line receipt.
QList<MaintenanceChoice> maintenancePurchaseOrderLineOptions(const MaintenanceValue &data);
// The part or labour lines (`key` "parts" or "labour") a removal offers.
QList<MaintenanceChoice> maintenanceLineOptions(const MaintenanceValue &data, QStringView key);

// The only stock row's id, when exactly one row has an id.
std::optional<QString> maintenanceSingleStockItem(const MaintenanceValue &data);
// The only receivable line's id, when exactly one order row is eligible.
std::optional<QString> maintenanceSingleReceiptLine(const MaintenanceValue &data);
// The eligible order row of a line-by-line receipt whose line is `lineId`.
std::optional<MaintenanceValue> maintenanceReceiptLine(const MaintenanceValue &data,
                                                       const QString &lineId);

// A dropdown's entries: the empty entry ("Choose…" when required, else
// "None"), the options (a later duplicate id relabels the earlier one), and,
// where an unlisted stored value may stay, "Current selection (…)" for it.
struct MaintenanceDropdown
{
    QList<MaintenanceChoice> entries;
    // The entry shown: `current` when listed, else the empty entry.
    QString shown;
};
MaintenanceDropdown maintenanceDropdown(const QList<MaintenanceChoice> &options,
                                        const QString &current, bool required, bool allowUnknown);
