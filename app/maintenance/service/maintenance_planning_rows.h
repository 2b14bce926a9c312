#pragma once

#include "app/maintenance/data/native_maintenance_api.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the service planning screen and its editor read, check and send,
// without widgets.

struct MaintenancePlanningTool
{
    QString key;
    QString label;
    bool searches = true;
};
// "schedule", "service_history", "rule_tools", "service_technicians", in
// the order their chips show.
const QList<MaintenancePlanningTool> &maintenancePlanningTools();
const MaintenancePlanningTool &maintenancePlanningTool(const QString &key);
// The tool the screen starts on: one of the four, else "schedule".
QString maintenancePlanningStartTool(const QString &requested);

// The list query beyond the client id; the cursor only when loading more.
MaintenanceQuery maintenancePlanningQuery(const QString &tool, const QString &search,
                                          const QString &historyFilter,
                                          const std::optional<QString> &cursor);
// `rows` followed by the page's rows whose id is not listed yet.
QList<MaintenanceValue> maintenancePlanningAppend(QList<MaintenanceValue> rows,
                                                  const QList<MaintenanceValue> &page);
bool maintenancePlanningAllows(const MaintenanceValue &item, const QString &action);

// "Due 1,250 h", "Due 5 Jan 2026".
QString maintenancePlanningTarget(const MaintenanceValue &item);
// The list's pill: "Serviced" or the notification's status on service
// history; "Draft", "Paused" or "Enabled" for rules (an absent "active"
// is enabled).
QString maintenancePlanningStatus(const QString &tool, const MaintenanceValue &row);
// The rule's state in its detail, read as in the list.
QString maintenancePlanningRuleState(const MaintenanceValue &data);
// The secondary lines of a list row.
QStringList maintenancePlanningRowLines(const QString &tool, const MaintenanceValue &row);
// The work order an editor's reply asks to open: an "open" of the orders
// section whose id is a maintenance identifier.
std::optional<QString> maintenancePlanningOrderToOpen(const MaintenanceValue &reply);

// One planning write: the tool it goes to, the action, the item and, for
// servicing early, the service point.
struct MaintenancePlanningEdit
{
    QString tool;
    QString action;
    MaintenanceValue item = MaintenanceValue::map({});
    std::optional<MaintenanceValue> point;

    bool deleting() const;
    bool copying() const;
    // Recorded through a work order rather than directly.
    bool createsOrder() const;
    int noteRoom() const;
    // The service notes follow the notification's own.
    bool appended() const;
    QString heading() const;
    QString primaryLabel() const;
    // The primary button may be pressed (outside a write).
    bool canSave() const;
};

// What the editor's fields hold.
struct MaintenancePlanningForm
{
    QString notes;
    QString engineHours;
    QString odometer;
    QString confirmation;
    QString ruleName;
    QString interval;
    // In the order they were ticked.
    QStringList assets;
    bool active = true;
    std::optional<QString> guide;
    QString kind = QStringLiteral("hours");
};

// The message of each field whose check fails, by field.
struct MaintenancePlanningErrors
{
    std::optional<QString> notes;
    std::optional<QString> engineHours;
    std::optional<QString> odometer;
    std::optional<QString> confirmation;
    std::optional<QString> ruleName;
    std::optional<QString> interval;
    // Not a field's: no asset ticked.
    std::optional<QString> form;

    bool any() const;
};
MaintenancePlanningErrors maintenancePlanningChecks(const MaintenancePlanningEdit &edit,
                                                    const MaintenancePlanningForm &form);
// The write of a checked form; `now` dates a calendar rule.
MaintenanceResourceCall maintenancePlanningWrite(const MaintenancePlanningEdit &edit,
                                                 const MaintenancePlanningForm &form,
                                                 const QDateTime &now);
