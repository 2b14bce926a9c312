#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QList>
#include <QString>

#include <optional>

// The inventory screen's words and forms, without widgets: the collections
// it browses, the fields of each form, how an entry is checked and sent,
// and the data of a receipt.

// The five collections, in the order of their chips.
const QStringList &maintenanceInventoryResources();
bool isMaintenanceInventoryResource(const QString &resource);
// "Purchase orders", "Service kits", ...
QString maintenanceInventoryLabel(const QString &resource);
// "New purchase order", "New kit", ...
QString maintenanceInventoryNewLabel(const QString &resource);
// "Select a supplier to review its details." and the catalogue's own text.
QString maintenanceInventoryEmptyDetails(const QString &resource);
// "Draft", "Part received", ...; other values as their text.
QString maintenanceInventoryStatusLabel(const MaintenanceValue &status);

// One field of an inventory form.
struct MaintenanceInventoryField
{
    QString id;
    QString label;
    // "text", "number", "positive", "integer", "email", "phone",
    // "multiline", "date" or "bool".
    QString kind = QStringLiteral("text");
    bool required = false;
    MaintenanceValue initial;
    // A drop-down over these when set.
    std::optional<QList<MaintenanceChoice>> choices;
    std::optional<double> maximum;
    QString helpText;
    int maxLength = 10000;
};

// Why the trimmed entry `text` is refused, or none.
std::optional<QString> maintenanceInventoryFieldError(const MaintenanceInventoryField &field,
                                                      const QString &text);
// What a text entry sends: trimmed text, a whole number for "integer" (0
// when empty), null for an empty "date".
MaintenanceValue maintenanceInventoryFieldValue(const MaintenanceInventoryField &field,
                                                const QString &text);
// `choices[key]` (entries that are not objects skipped), with the choice
// `include[idKey]` appended when it is text and missing, labelled with
// `include[labelKey]` or "Current selection".
QList<MaintenanceChoice> maintenanceInventoryChoiceList(const MaintenanceValue &choices,
                                                        const QString &key,
                                                        const MaintenanceValue &include = {},
                                                        const QString &idKey = {},
                                                        const QString &labelKey = {});

// The details form of an item of `resource`, over its `data`.
QList<MaintenanceInventoryField> maintenanceInventoryDetailFields(const QString &resource,
                                                                  const MaintenanceValue &data,
                                                                  const MaintenanceValue &choices);
// The line form of a purchase order or kit.
QList<MaintenanceInventoryField> maintenanceInventoryLineFields(const QString &resource,
                                                                const MaintenanceValue &choices);
// The shortfall plan's form.
QList<MaintenanceInventoryField> maintenanceInventoryPlanFields(const MaintenanceValue &choices,
                                                                const QString &kitCount);
// One optional field per line of `lines` with something outstanding.
QList<MaintenanceInventoryField> maintenanceInventoryReceiveFields(const MaintenanceValue &lines);
// The receipt's entries {"line_id", "quantity"} of the quantities above 0,
// in field order; empty when none is.
MaintenanceValue::List
maintenanceInventoryReceiveEntries(const QList<MaintenanceInventoryField> &fields,
                                   const MaintenanceValue &values);

// Whether an export's file name is one the screen saves:
// parts_export or parts_template, .csv or .xlsx.
bool isMaintenanceInventoryExportName(const QString &name);
// The line of the import summary: "2 created · 1 updated · 1 row errors",
// then "Row 4: …" per error.
QStringList maintenanceInventoryImportSummary(const MaintenanceValue &summary);

// A purchase-order or kit line's part, else its description.
QString maintenanceInventoryLineName(const MaintenanceValue &line);
// The number `value` reads as (a number, or text that parses as one).
std::optional<double> maintenanceInventoryNumber(const MaintenanceValue &value);
