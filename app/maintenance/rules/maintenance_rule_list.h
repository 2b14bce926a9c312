#pragma once

#include "app/maintenance/data/maintenance_records.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What rule rows, details and menus show of a rule's server-computed
// schedule, and the rules table's rules for columns, sorting and ticks.
// No widgets.

// The data's "schedule" map, or none.
std::optional<MaintenanceValue> maintenanceRuleSchedule(const MaintenanceRecord &rule);
// The schedule's "next_due" map, or none.
std::optional<MaintenanceValue> maintenanceRuleNextDue(const MaintenanceRecord &rule);
// "warning", "critical", "overdue" or "normal".
QString maintenanceRuleUrgency(const MaintenanceRecord &rule);
QColor maintenanceRuleUrgencyColour(const QString &urgency);
QString maintenanceRuleUrgencyIcon(const QString &urgency);
// "1,250.5 h"; empty when the value is no number.
QString maintenanceDueReading(const MaintenanceValue &value, const MaintenanceValue &unit);
bool maintenanceRuleIsDraft(const MaintenanceRecord &rule);

// The lines of a rule's next-due cell.
struct MaintenanceRuleDueView
{
    enum class Kind { draft, none, due };
    Kind kind = Kind::none;
    QString badge;
    QColor colour;
    QString icon;
    // "2 cycles missed", empty for none.
    QString missed;
    // "Due at 1,250 h" or "Due 5 Jan 2026".
    QString dueLine;
    QString currentLine;
    // 0..1 with its tooltip, when the schedule says how much is used.
    std::optional<double> progress;
    QString progressTip;
};
MaintenanceRuleDueView maintenanceRuleDueView(const MaintenanceRecord &rule);

// The notification state of a rule.
struct MaintenanceRuleServiceView
{
    enum class Kind { draft, none, outstanding, clear, quiet };
    Kind kind = Kind::none;
};
MaintenanceRuleServiceView maintenanceRuleServiceView(const MaintenanceRecord &rule);

// The rules table's columns, in their order.
enum class MaintenanceRuleColumn { asset, name, interval, guide, active, nextDue, status };
QString maintenanceRuleColumnLabel(MaintenanceRuleColumn column);
int maintenanceRuleColumnWidth(MaintenanceRuleColumn column);
// The tick column of the header and the actions area.
inline constexpr int kMaintenanceRulesFixedWidth = 44 + 128;
// The columns that fit `available` and their widths; the rule name takes
// what is left. Columns leave as guide, interval, status, asset.
QList<QPair<MaintenanceRuleColumn, int>>
maintenanceRuleColumnsFor(int available, int fixed = kMaintenanceRulesFixedWidth);
// "asset", "rule", "due"; none for a column that does not sort.
std::optional<QString> maintenanceRuleSortKey(MaintenanceRuleColumn column);
// A click on a heading: ascending, descending, then the default order.
std::optional<QString> maintenanceRuleNextSort(const std::optional<QString> &sort,
                                               const QString &key);
QString maintenanceRuleSortTip(const std::optional<QString> &sort, const QString &key,
                               const QString &label);

// Whether the rule can be ticked for a bulk run.
bool maintenanceRuleCheckable(const MaintenanceRecord &rule);
enum class MaintenanceCheckAll { none, some, all };
MaintenanceCheckAll maintenanceRuleCheckAll(const QList<MaintenanceRecord> &rules,
                                            const QSet<QString> &checked);

// The asset a row names first, and the bootstrap's label when it differs.
QPair<QString, QString> maintenanceRuleAssetLabels(const MaintenanceRecord &rule,
                                                   const MaintenanceBootstrap *bootstrap);
// "50 h before", "2 weeks before", "When due".
QString maintenanceRuleWarning(const MaintenanceValue &basis);
// The bases that are maps.
QList<MaintenanceValue> maintenanceRuleBases(const MaintenanceRecord &rule);
// The labels of the rule's guides, "Unavailable guide" for one not known;
// empty when the rule makes no work order.
QStringList maintenanceRuleGuideLines(const MaintenanceRecord &rule,
                                      const MaintenanceBootstrap *bootstrap);
