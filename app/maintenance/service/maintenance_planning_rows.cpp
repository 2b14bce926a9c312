/*
 * Turns planning rows, the edit the user picked and the filled-in form into display text, form
 * errors and the call that writes the change, without any widgets or network access. An edit's
 * action and tool steer almost everything: its methods decide the wording, the room for notes and
 * whether saving leads to a work order. The checks and the write branch on the same actions, and
 * the write does not repeat the checks, so a form has to pass maintenancePlanningChecks before
 * maintenancePlanningWrite is called. Apart from one constant table of tools, nothing here keeps
 * state between calls.
 */
#include "app/maintenance/service/maintenance_planning_rows.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/service/maintenance_rule_notification_rows.h"

#include <QSet>

#include <cmath>

namespace {

bool hasItems(const MaintenanceValue &value)
{
    return !value.items().empty();
}

// Gives the error for an optional reading, or none when it is acceptable. Blank input passes, so a
// field that must be filled needs required() as well.
std::optional<QString> numberError(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0 || number > 999'999'999)
        return QStringLiteral("Enter a valid positive reading.");
    return std::nullopt;
}

std::optional<QString> required(const QString &value, const QString &label)
{
    if (value.trimmed().isEmpty())
        return label + QStringLiteral(" is required.");
    return std::nullopt;
}

// Parses a repeat interval as a whole number from 1 to 2,000,000, or gives none. " 250 " yields
// 250, while "12.5", "0" and "2000001" yield none.
std::optional<qint64> wholeInterval(const QString &value)
{
    bool ok = false;
    const qint64 interval = value.trimmed().toLongLong(&ok);
    if (!ok || interval < 1 || interval > 2'000'000)
        return std::nullopt;
    return interval;
}

MaintenanceValue idList(const QStringList &ids)
{
    MaintenanceValue::List list;
    for (const QString &id : ids)
        list.emplace_back(id);
    return MaintenanceValue::list(std::move(list));
}

// Builds the complete rule sent by a bulk create, with a single basis. The form supplies the kind,
// interval, name, description, active flag and guide; the remaining settings are fixed here.
MaintenanceValue newRule(const MaintenancePlanningForm &form, const QDateTime &now)
{
    MaintenanceValue::Map basis {
        {QStringLiteral("kind"), form.kind},
        {QStringLiteral("interval"), wholeInterval(form.interval).value_or(0)},
        {QStringLiteral("repeat"), true},
        {QStringLiteral("catch_up"), false},
        {QStringLiteral("baseline"), nullptr},
        {QStringLiteral("tolerance"), 0},
        {QStringLiteral("meter_input"), QStringLiteral("1")},
        {QStringLiteral("time_unit"), QStringLiteral("days")},
    };
    // Only a time rule gets a start date, taken from the caller's clock and written in UTC with
    // milliseconds. Other kinds are sent without the key.
    if (form.kind == u"time")
        basis.emplace_back(QStringLiteral("start_date"), now.toUTC().toString(Qt::ISODateWithMs));
    MaintenanceValue::List guides;
    if (form.guide)
        guides.emplace_back(*form.guide);
    return MaintenanceValue::map({
        {QStringLiteral("title"), form.ruleName.trimmed()},
        {QStringLiteral("description"), form.notes.trimmed()},
        {QStringLiteral("active"), form.active},
        {QStringLiteral("draft"), false},
        {QStringLiteral("create_work_order"), true},
        {QStringLiteral("notify_email"), true},
        {QStringLiteral("guide_ids"), MaintenanceValue::list(std::move(guides))},
        {QStringLiteral("notify_user_ids"), MaintenanceValue::list({})},
        {QStringLiteral("overlap_mode"), QStringLiteral("merge")},
        {QStringLiteral("bases"),
         MaintenanceValue::list({MaintenanceValue::map(std::move(basis))})},
    });
}

// Builds the data for recording a service. Notes are sent even when empty, but a blank reading is
// left out altogether. Readings travel as the trimmed text the user typed, not as numbers.
MaintenanceValue serviceData(const MaintenancePlanningEdit &edit,
                             const MaintenancePlanningForm &form)
{
    MaintenanceValue::Map data;
    // The interval is named only when the edit is about one particular service point.
    if (edit.point)
        data.emplace_back(QStringLiteral("interval_id"), (*edit.point)[u"interval_id"]);
    data.emplace_back(QStringLiteral("notes"), form.notes.trimmed());
    if (const QString hours = form.engineHours.trimmed(); !hours.isEmpty())
        data.emplace_back(QStringLiteral("engine_hours"), hours);
    if (const QString odometer = form.odometer.trimmed(); !odometer.isEmpty())
        data.emplace_back(QStringLiteral("odometer"), odometer);
    return MaintenanceValue::map(std::move(data));
}

} // namespace

// The order of the entries matters: the first one is the fallback for unknown keys in
// maintenancePlanningTool. The list is static, so references into it stay valid after the call.
const QList<MaintenancePlanningTool> &maintenancePlanningTools()
{
    static const QList<MaintenancePlanningTool> tools {
        {QStringLiteral("schedule"), QStringLiteral("Upcoming services")},
        {QStringLiteral("service_history"), QStringLiteral("Service history")},
        {QStringLiteral("rule_tools"), QStringLiteral("Rule tools")},
        {QStringLiteral("service_technicians"), QStringLiteral("Service contacts"), false},
    };
    return tools;
}

const MaintenancePlanningTool &maintenancePlanningTool(const QString &key)
{
    const QList<MaintenancePlanningTool> &tools = maintenancePlanningTools();
    for (const MaintenancePlanningTool &tool : tools)
        if (tool.key == key)
            return tool;
    return tools.first();
}

// Turns a requested key into one that exists: "rule_tools" stays as it is, while an unknown or
// empty key becomes "schedule".
QString maintenancePlanningStartTool(const QString &requested)
{
    return maintenancePlanningTool(requested).key;
}

// Builds the list request for one page. For "service_history" with the search " oil " and the
// filter "open" it gives q=oil and status=open, followed by the cursor if there is one. Search
// text is ignored for service contacts, and a blank search adds no parameter.
MaintenanceQuery maintenancePlanningQuery(const QString &tool, const QString &search,
                                          const QString &historyFilter,
                                          const std::optional<QString> &cursor)
{
    MaintenanceQuery query;
    const QString q = search.trimmed();
    if (tool != u"service_technicians" && !q.isEmpty())
        query.append({QStringLiteral("q"), q});
    if (tool == u"service_history")
        query.append({QStringLiteral("status"), historyFilter});
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    return query;
}

// Adds a page to the rows already listed, skipping ids that are present. The existing row wins
// over a later copy, and the order is kept.
QList<MaintenanceValue> maintenancePlanningAppend(QList<MaintenanceValue> rows,
                                                  const QList<MaintenanceValue> &page)
{
    QSet<QString> listed;
    for (const MaintenanceValue &row : rows)
        listed.insert(maintenanceText(row[u"id"]));
    for (const MaintenanceValue &row : page) {
        const QString id = maintenanceText(row[u"id"]);
        if (listed.contains(id))
            continue;
        // Recording the id here also catches a row that occurs twice within the same page.
        listed.insert(id);
        rows.append(row);
    }
    return rows;
}

bool maintenancePlanningAllows(const MaintenanceValue &item, const QString &action)
{
    for (const MaintenanceValue &allowed : item[u"actions"].items())
        if (allowed.isText() && allowed.toText() == action)
            return true;
    return false;
}

// Describes when an item falls due. A "due" value takes precedence; without one, the next due date
// or value is used, depending on the kind.
QString maintenancePlanningTarget(const MaintenanceValue &item)
{
    const QString kind = maintenanceText(item[u"kind"]);
    const bool hasDue = item.contains(u"due");
    if (kind == u"time")
        return QStringLiteral("Due ")
            + maintenanceDate(hasDue ? item[u"due"] : item[u"next_due_date"]);
    // A kind other than hours or km has no unit, and the final trim then removes the space left
    // after the number.
    const QString unit = kind == u"hours" ? QStringLiteral("h")
        : kind == u"km"                   ? QStringLiteral("km")
                                          : QString();
    return (QStringLiteral("Due ")
            + maintenanceNumber(hasDue ? item[u"due"] : item[u"next_due_value"])
            + QStringLiteral(" ") + unit)
        .trimmed();
}

QString maintenancePlanningRuleState(const MaintenanceValue &data)
{
    // Draft is tested first, so a draft reads "Draft" whatever its active flag says.
    if (data[u"draft"].isTrue())
        return QStringLiteral("Draft");
    const MaintenanceValue &active = data[u"active"];
    // Only an explicit false means paused; a rule whose flag is missing or not a boolean counts as
    // enabled.
    return active.isBool() && !active.isTrue() ? QStringLiteral("Paused")
                                               : QStringLiteral("Enabled");
}

QString maintenancePlanningStatus(const QString &tool, const MaintenanceValue &row)
{
    if (tool == u"service_history")
        return row[u"cleared"].isTrue() ? QStringLiteral("Serviced")
                                        : maintenanceServiceStatus(row);
    return maintenancePlanningRuleState(row[u"data"]);
}

// Collects the detail lines under a row, starting with the asset.
QStringList maintenancePlanningRowLines(const QString &tool, const MaintenanceValue &row)
{
    QStringList lines {maintenanceText(row[u"asset_label"])};
    if (const qsizetype points = row[u"upcoming"].items().size(); points > 0)
        lines.append(QString::number(points) + QStringLiteral(" upcoming service points"));
    if (tool == u"service_history")
        lines.append(maintenancePlanningTarget(row));
    if (!maintenanceText(row[u"delivery_error"]).isEmpty())
        lines.append(QStringLiteral("Email delivery failed"));
    // Drops empty lines, such as a blank asset label, so that the row shows no gaps.
    lines.removeAll(QString());
    return lines;
}

// Gives the work order to open after a write, or none. The reply must carry a text id under "open"
// before the shared helper is asked.
std::optional<QString> maintenancePlanningOrderToOpen(const MaintenanceValue &reply)
{
    if (!reply[u"open"][u"id"].isText())
        return std::nullopt;
    return maintenanceOrderToOpen(reply);
}

bool MaintenancePlanningEdit::deleting() const
{
    return action == u"delete";
}

bool MaintenancePlanningEdit::copying() const
{
    return action == u"clone" || action == u"bulk_create";
}

// Tells whether saving leads to a work order rather than a plain service record. Labels, required
// fields and canSave all depend on the answer.
bool MaintenancePlanningEdit::createsOrder() const
{
    // Outside the schedule the item itself decides: a required checklist or an already linked work
    // order is enough.
    if (tool != u"schedule")
        return item[u"requires_checklist"].isTrue() || !item[u"work_order_id"].isNull();
    const MaintenanceValue &point = this->point.value_or(MaintenanceValue());
    // An explicit true or false on the service point overrides the rule. Without one, the rule's
    // own setting or any guide on the rule or the point calls for a work order.
    if (point[u"requires_work_order"].isBool())
        return point[u"requires_work_order"].isTrue();
    const MaintenanceValue &data = item[u"data"];
    return data[u"create_work_order"].isTrue() || hasItems(data[u"guide_ids"])
        || hasItems(point[u"guide_names"]);
}

// The number of characters the user may still enter. Clearing a notification shares the space with
// the notes it already has; other actions get the full 4000.
int MaintenancePlanningEdit::noteRoom() const
{
    return action == u"clear" ? maintenanceServiceNoteRoom(item[u"notes"]) : 4000;
}

bool MaintenancePlanningEdit::appended() const
{
    return action == u"clear" && !maintenanceText(item[u"notes"]).isEmpty();
}

QString MaintenancePlanningEdit::heading() const
{
    if (action == u"delete")
        return tool == u"service_history" ? QStringLiteral("Delete notification")
                                          : QStringLiteral("Delete maintenance rule");
    if (action == u"clone")
        return QStringLiteral("Copy rule to assets");
    if (action == u"bulk_create")
        return QStringLiteral("Create rules for assets");
    if (action == u"unclear")
        return QStringLiteral("Reopen notification");
    if (action == u"restore")
        return QStringLiteral("Restore recorded service");
    if (action == u"complete_early")
        return QStringLiteral("Service early");
    return QStringLiteral("Record service");
}

// The order of the tests matters: deleting, copying, reopening and restoring are settled before
// createsOrder is asked, so restoring an item with a linked work order still reads "Confirm".
QString MaintenancePlanningEdit::primaryLabel() const
{
    if (deleting())
        return QStringLiteral("Delete");
    if (copying())
        return QStringLiteral("Create rules");
    if (action == u"unclear" || action == u"restore")
        return QStringLiteral("Confirm");
    return createsOrder() ? QStringLiteral("Open work order") : QStringLiteral("Confirm");
}

// Saving is ruled out only when no space for notes is left and no work order would be opened,
// since a plain service record needs notes.
bool MaintenancePlanningEdit::canSave() const
{
    return noteRoom() >= 1 || createsOrder();
}

bool MaintenancePlanningErrors::any() const
{
    return notes || engineHours || odometer || confirmation || ruleName || interval || form;
}

// Checks just the fields that matter for the edit's action and returns early for the others. An
// empty result means the form may be written.
MaintenancePlanningErrors maintenancePlanningChecks(const MaintenancePlanningEdit &edit,
                                                    const MaintenancePlanningForm &form)
{
    MaintenancePlanningErrors errors;
    if (edit.deleting()) {
        errors.confirmation = required(form.confirmation, QStringLiteral("Confirmation ID"));
        // The typed id must match exactly, including case, apart from surrounding spaces. The
        // comparison is skipped when the field is blank, so that the "required" message stays.
        if (!errors.confirmation
            && form.confirmation.trimmed() != maintenanceText(edit.item[u"id"]))
            errors.confirmation = QStringLiteral("Enter the ID shown above to confirm.");
        return errors;
    }
    if (edit.action == u"bulk_create") {
        errors.ruleName = required(form.ruleName, QStringLiteral("Rule name"));
        // The interval goes through three checks, and the first failure keeps its message. "abc"
        // fails as a number, while "12.5" passes that test and then fails as a whole interval.
        errors.interval = required(form.interval, QStringLiteral("Repeat every"));
        if (!errors.interval)
            errors.interval = numberError(form.interval);
        if (!errors.interval && !wholeInterval(form.interval))
            errors.interval = QStringLiteral("Enter a whole interval from 1 to 2,000,000.");
    }
    if (edit.copying()) {
        // The missing-asset message waits until the rule's own fields are in order. A clone has no
        // such fields, so it is tested straight away.
        if (!errors.any() && form.assets.isEmpty())
            errors.form = QStringLiteral("Select at least one asset.");
        return errors;
    }
    if (edit.action == u"unclear" || edit.action == u"restore")
        return errors;
    const int room = edit.noteRoom();
    const QString notes = form.notes.trimmed();
    if (room > 0) {
        // Notes may be empty when a work order will be opened. The length is measured after
        // trimming, in UTF-16 units, so an emoji can count as two.
        if (notes.isEmpty() && !edit.createsOrder())
            errors.notes = QStringLiteral("Service notes is required.");
        else if (notes.size() > room)
            errors.notes = edit.appended()
                ? QStringLiteral("The notification’s notes leave room for ") + QString::number(room)
                    + QStringLiteral(" characters.")
                : QStringLiteral("Use ") + QString::number(room)
                    + QStringLiteral(" characters or fewer.");
    }
    if (!edit.createsOrder()) {
        errors.engineHours = numberError(form.engineHours);
        errors.odometer = numberError(form.odometer);
    }
    return errors;
}

// Builds the call for a form that has passed the checks; the shape of its data depends on the
// action.
MaintenanceResourceCall maintenancePlanningWrite(const MaintenancePlanningEdit &edit,
                                                 const MaintenancePlanningForm &form,
                                                 const QDateTime &now)
{
    MaintenanceResourceCall call;
    call.action = edit.action;
    const bool bulk = edit.action == u"bulk_create";
    // A bulk create makes new rules, so it has no id or revision to refer to. Other actions name
    // their item, and include its revision when that is text.
    if (!bulk) {
        call.id = maintenanceText(edit.item[u"id"]);
        if (edit.item[u"revision"].isText())
            call.revision = edit.item[u"revision"].toText();
    }
    if (edit.deleting())
        call.data
            = MaintenanceValue::map({{QStringLiteral("confirm"), form.confirmation.trimmed()}});
    else if (edit.action == u"clone")
        call.data = MaintenanceValue::map({{QStringLiteral("asset_ids"), idList(form.assets)},
                                           {QStringLiteral("active"), form.active}});
    else if (bulk)
        call.data = MaintenanceValue::map({{QStringLiteral("asset_ids"), idList(form.assets)},
                                           {QStringLiteral("rule"), newRule(form, now)}});
    else if (edit.action == u"unclear" || edit.action == u"restore")
        call.data = MaintenanceValue::map({});
    else
        call.data = serviceData(edit, form);
    return call;
}
