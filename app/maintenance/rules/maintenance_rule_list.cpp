/*
 * Turns a maintenance rule record into what a list of rules shows: texts, colours, icons, sort
 * keys, column widths and the state of a check-all box. The functions keep no state between calls
 * and read the record's loosely typed data, testing for a map or a number before relying on one.
 * The due and service views look for a draft first, then for schedule data, and only then read the
 * fields inside it. Column fitting and sorting need no record.
 */
#include "app/maintenance/rules/maintenance_rule_list.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/rules/maintenance_rule_schedule.h"

#include <algorithm>
#include <array>

namespace {

// Accepts a number stored as text as well as a real one. Other types give none, so callers can
// tell a missing value from 0.
std::optional<double> numberOf(const MaintenanceValue &value)
{
    if (value.isNumber())
        return value.toReal();
    if (value.isText())
        return maintenanceRuleNumber(value.toText());
    return std::nullopt;
}

QString oneDecimal(double value)
{
    return maintenanceNumber(MaintenanceValue(value), kMaintenanceNoValue, 1);
}

constexpr std::array kColumns {
    MaintenanceRuleColumn::asset,  MaintenanceRuleColumn::name,   MaintenanceRuleColumn::interval,
    MaintenanceRuleColumn::guide,  MaintenanceRuleColumn::active, MaintenanceRuleColumn::nextDue,
    MaintenanceRuleColumn::status,
};

} // namespace

std::optional<MaintenanceValue> maintenanceRuleSchedule(const MaintenanceRecord &rule)
{
    const MaintenanceValue &schedule = rule.data[u"schedule"];
    return schedule.isMap() ? std::optional(schedule) : std::nullopt;
}

std::optional<MaintenanceValue> maintenanceRuleNextDue(const MaintenanceRecord &rule)
{
    const std::optional<MaintenanceValue> schedule = maintenanceRuleSchedule(rule);
    // A result from here implies that the schedule is a map too, which maintenanceRuleDueView()
    // relies on.
    if (!schedule || !(*schedule)[u"next_due"].isMap())
        return std::nullopt;
    return (*schedule)[u"next_due"];
}

QString maintenanceRuleUrgency(const MaintenanceRecord &rule)
{
    const std::optional<MaintenanceValue> schedule = maintenanceRuleSchedule(rule);
    const QString urgency = schedule ? (*schedule)[u"urgency"].toText() : QString();
    // The match is exact and case-sensitive, so "Overdue", an empty text and an unknown word all
    // count as normal.
    if (urgency == u"warning" || urgency == u"critical" || urgency == u"overdue")
        return urgency;
    return QStringLiteral("normal");
}

QColor maintenanceRuleUrgencyColour(const QString &urgency)
{
    if (urgency == u"overdue" || urgency == u"critical")
        return QColor(0xFFC0392B);
    if (urgency == u"warning")
        return QColor(0xFFB9770E);
    return QColor(0xFF1E8449);
}

QString maintenanceRuleUrgencyIcon(const QString &urgency)
{
    if (urgency == u"overdue")
        return QStringLiteral("error_outline");
    if (urgency == u"critical")
        return QStringLiteral("warning");
    if (urgency == u"warning")
        return QStringLiteral("schedule");
    return QStringLiteral("check_circle_outline");
}

QString maintenanceDueReading(const MaintenanceValue &value, const MaintenanceValue &unit)
{
    const QString number = maintenanceNumber(value, QString(), 1);
    // Without a number the unit is dropped as well, so callers can test for empty and skip their
    // line. With a number but no unit, the trim removes the joining space.
    if (number.isEmpty())
        return {};
    return (number + u' ' + maintenanceText(unit)).trimmed();
}

bool maintenanceRuleIsDraft(const MaintenanceRecord &rule)
{
    return rule.data[u"draft"].isTrue();
}

MaintenanceRuleDueView maintenanceRuleDueView(const MaintenanceRecord &rule)
{
    MaintenanceRuleDueView view;
    if (maintenanceRuleIsDraft(rule)) {
        view.kind = MaintenanceRuleDueView::Kind::draft;
        return view;
    }
    const std::optional<MaintenanceValue> next = maintenanceRuleNextDue(rule);
    if (!next)
        return view;
    view.kind = MaintenanceRuleDueView::Kind::due;
    const QString urgency = maintenanceRuleUrgency(rule);
    view.colour = maintenanceRuleUrgencyColour(urgency);
    view.icon = maintenanceRuleUrgencyIcon(urgency);
    view.badge = maintenanceText((*next)[u"text"]).trimmed();
    if (view.badge.isEmpty())
        view.badge = QStringLiteral("Due");
    if (const std::optional<double> missed = numberOf((*next)[u"overdue_cycles"]);
        missed && *missed > 0)
        view.missed = oneDecimal(*missed) + QStringLiteral(" cycles missed");
    const QString reading = maintenanceDueReading((*next)[u"next_due_value"], (*next)[u"unit"]);
    const QString date = maintenanceText((*next)[u"next_due_date"]).trimmed();
    if (!reading.isEmpty())
        view.dueLine = QStringLiteral("Due at ") + reading;
    else if (!date.isEmpty())
        view.dueLine = QStringLiteral("Due ") + maintenanceDate((*next)[u"next_due_date"], date);
    const QString current = maintenanceDueReading((*next)[u"current_reading"], (*next)[u"unit"]);
    if (!current.isEmpty())
        view.currentLine = QStringLiteral("Current ") + current;
    // The dereference holds because next was found above, and that requires a schedule map.
    if (const std::optional<double> percent
        = numberOf((*maintenanceRuleSchedule(rule))[u"progress_percent"])) {
        // Only progress is limited to 0 to 1: 130 percent gives 1.0 here, while the tip below
        // keeps 130.
        view.progress = std::clamp(*percent / 100, 0.0, 1.0);
        view.progressTip = oneDecimal(*percent) + QStringLiteral("% of this service interval used");
    }
    return view;
}

MaintenanceRuleServiceView maintenanceRuleServiceView(const MaintenanceRecord &rule)
{
    using Kind = MaintenanceRuleServiceView::Kind;
    if (maintenanceRuleIsDraft(rule))
        return {Kind::draft};
    const std::optional<MaintenanceValue> schedule = maintenanceRuleSchedule(rule);
    if (!schedule)
        return {Kind::none};
    const QString state = maintenanceText((*schedule)[u"service_state"]);
    if (state == u"outstanding")
        return {Kind::outstanding};
    // Any filled state other than "outstanding" and "none" counts as clear, unknown words
    // included; "none" and empty fall through to quiet. Kind::none above is different: it means
    // there is no schedule at all.
    if (state != u"none" && !state.isEmpty())
        return {Kind::clear};
    return {Kind::quiet};
}

QString maintenanceRuleColumnLabel(MaintenanceRuleColumn column)
{
    switch (column) {
    case MaintenanceRuleColumn::asset:
        return QStringLiteral("Asset");
    case MaintenanceRuleColumn::name:
        return QStringLiteral("Rule");
    case MaintenanceRuleColumn::interval:
        return QStringLiteral("Interval & notification");
    case MaintenanceRuleColumn::guide:
        return QStringLiteral("Work order guide");
    case MaintenanceRuleColumn::active:
        return QStringLiteral("Active");
    case MaintenanceRuleColumn::nextDue:
        return QStringLiteral("Next due");
    case MaintenanceRuleColumn::status:
        return QStringLiteral("Status");
    }
    return {};
}

// These are least widths: maintenanceRuleColumnsFor() may widen the name column. All seven add up
// to 1189.
int maintenanceRuleColumnWidth(MaintenanceRuleColumn column)
{
    switch (column) {
    case MaintenanceRuleColumn::asset:
        return 200;
    case MaintenanceRuleColumn::name:
        return 190;
    case MaintenanceRuleColumn::interval:
        return 182;
    case MaintenanceRuleColumn::guide:
        return 172;
    case MaintenanceRuleColumn::active:
        return 110;
    case MaintenanceRuleColumn::nextDue:
        return 210;
    case MaintenanceRuleColumn::status:
        return 125;
    }
    return 0;
}

// Drops columns in a set order until the rest fit, then gives the spare width to the name column.
// With available 1000 and fixed 40, all columns need 1229; without guide it is 1057, without
// interval 875, which fits, and name grows by 125 to 315. Name, active and next due are never
// dropped, so below fixed plus 510 the total is wider than available.
QList<QPair<MaintenanceRuleColumn, int>> maintenanceRuleColumnsFor(int available, int fixed)
{
    QList<MaintenanceRuleColumn> shown(kColumns.begin(), kColumns.end());
    const auto used = [&] {
        int total = fixed;
        for (MaintenanceRuleColumn column : shown)
            total += maintenanceRuleColumnWidth(column);
        return total;
    };
    for (MaintenanceRuleColumn drop :
         {MaintenanceRuleColumn::guide, MaintenanceRuleColumn::interval,
          MaintenanceRuleColumn::status, MaintenanceRuleColumn::asset}) {
        if (available >= used())
            break;
        shown.removeAll(drop);
    }
    const int extra = std::max(0, available - used());
    QList<QPair<MaintenanceRuleColumn, int>> widths;
    for (MaintenanceRuleColumn column : shown)
        widths.append({column,
                       maintenanceRuleColumnWidth(column)
                           + (column == MaintenanceRuleColumn::name ? extra : 0)});
    return widths;
}

std::optional<QString> maintenanceRuleSortKey(MaintenanceRuleColumn column)
{
    if (column == MaintenanceRuleColumn::asset)
        return QStringLiteral("asset");
    if (column == MaintenanceRuleColumn::name)
        return QStringLiteral("rule");
    if (column == MaintenanceRuleColumn::nextDue)
        return QStringLiteral("due");
    return std::nullopt;
}

std::optional<QString> maintenanceRuleNextSort(const std::optional<QString> &sort,
                                               const QString &key)
{
    // Repeated calls for one key cycle through "asset", "-asset" and none. If another column is
    // sorted, as with "-due", the key "asset" starts at "asset".
    if (sort == key)
        return u'-' + key;
    if (sort == u'-' + key)
        return std::nullopt;
    return key;
}

// Describes the sort that maintenanceRuleNextSort() would return next, not the current one, so the
// branches of the two must stay in step. For "due" the plain key means most urgent first.
QString maintenanceRuleSortTip(const std::optional<QString> &sort, const QString &key,
                               const QString &label)
{
    const bool due = key == u"due";
    if (sort == key)
        return QStringLiteral("Sort ")
            + (due ? QStringLiteral("least urgent first") : QStringLiteral("Z to A"));
    if (sort == u'-' + key)
        return QStringLiteral("Back to newest first");
    return QStringLiteral("Sort by ") + label.toLower() + QStringLiteral(", ")
        + (due ? QStringLiteral("most urgent first") : QStringLiteral("A to Z"));
}

bool maintenanceRuleCheckable(const MaintenanceRecord &rule)
{
    return rule.canEdit && rule.hasAction(u"set_active");
}

MaintenanceCheckAll maintenanceRuleCheckAll(const QList<MaintenanceRecord> &rules,
                                            const QSet<QString> &checked)
{
    qsizetype checkable = 0;
    qsizetype ticked = 0;
    for (const MaintenanceRecord &rule : rules) {
        // Rules that can't be ticked are left out of both counts: with three rules, one of them
        // not checkable, ticking the other two gives all.
        if (!maintenanceRuleCheckable(rule))
            continue;
        ++checkable;
        ticked += checked.contains(rule.id) ? 1 : 0;
    }
    // Tested first because a list with nothing checkable has 0 of 0 ticked, which the next line
    // would call all.
    if (ticked == 0)
        return MaintenanceCheckAll::none;
    return ticked == checkable ? MaintenanceCheckAll::all : MaintenanceCheckAll::some;
}

QPair<QString, QString> maintenanceRuleAssetLabels(const MaintenanceRecord &rule,
                                                   const MaintenanceBootstrap *bootstrap)
{
    QString choice;
    const QString assetId = rule.assetId.value_or(maintenanceText(rule.data[u"asset_id"]));
    if (bootstrap)
        for (const MaintenanceChoice &asset : bootstrap->assets)
            if (asset.id == assetId)
                choice = asset.label;
    const QString subtitle = rule.subtitle.trimmed();
    const QString primary = subtitle.isEmpty() ? choice : subtitle;
    // The subtitle leads when there is one, and the bootstrap label follows only if it differs, so
    // the same text isn't shown twice. Without a subtitle the label moves up and the second part
    // is empty.
    return {primary, choice != primary ? choice : QString()};
}

QString maintenanceRuleWarning(const MaintenanceValue &basis)
{
    const double tolerance
        = maintenanceRuleNumber(maintenanceText(basis[u"tolerance"])).value_or(0);
    if (tolerance <= 0)
        return QStringLiteral("When due");
    const QString kind = maintenanceServiceKind(basis);
    if (kind != u"time")
        return maintenanceReading(MaintenanceValue(tolerance), kind) + QStringLiteral(" before");
    const QString code = maintenanceText(basis[u"tolerance_unit"]);
    // Any code but "1" and "2", an empty one included, reads as days. A tolerance of 2 with code
    // "1" is worded in weeks, and only exactly 1 stays singular.
    const QString unit = code == u"1" ? QStringLiteral("week")
        : code == u"2"                ? QStringLiteral("month")
                                      : QStringLiteral("day");
    return maintenanceNumber(MaintenanceValue(tolerance)) + u' ' + unit
        + (tolerance == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" before");
}

QList<MaintenanceValue> maintenanceRuleBases(const MaintenanceRecord &rule)
{
    QList<MaintenanceValue> bases;
    // Entries that are not maps are skipped, so a position in the result may differ from the
    // position in the data.
    for (const MaintenanceValue &basis : rule.data[u"bases"].items())
        if (basis.isMap())
            bases.append(basis);
    return bases;
}

QStringList maintenanceRuleGuideLines(const MaintenanceRecord &rule,
                                      const MaintenanceBootstrap *bootstrap)
{
    // An empty result means only that no work order is created, since the line added at the end
    // covers rules without guides.
    if (!rule.data[u"create_work_order"].isTrue())
        return {};
    QStringList lines;
    for (const MaintenanceValue &id : rule.data[u"guide_ids"].items()) {
        const QString text = maintenanceText(id);
        // This text stays when the id is unknown or there is no bootstrap, so each id still gets
        // its own line.
        QString label = QStringLiteral("Unavailable guide");
        if (bootstrap)
            for (const MaintenanceChoice &guide : bootstrap->guides)
                if (guide.id == text)
                    label = guide.label;
        lines.append(label);
    }
    if (lines.isEmpty())
        lines.append(QStringLiteral("Creates work order"));
    return lines;
}
