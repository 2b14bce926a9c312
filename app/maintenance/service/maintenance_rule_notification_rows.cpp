/*
 * Turns the values of raised notifications and upcoming services into the rows, texts, colours,
 * counts and menu entries that the dialog shows, and builds no widgets. A list comes in through
 * maintenanceNotificationRows, and the functions that count, filter and word the rows then read
 * named fields from each one. History rows and upcoming rows share one row type, whose upcoming
 * flag decides which fields are read. No results are kept between calls, and the moment that ages
 * are measured against is passed in by the caller.
 */
#include "app/maintenance/service/maintenance_rule_notification_rows.h"

#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/data/maintenance_rule_filters.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/service/maintenance_service_actions.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The counts, the history filter, the status line and the menu share this test, so a row counted
// as completed is also filtered and labelled as completed.
bool clearedNotification(const MaintenanceValue &row)
{
    return row[u"cleared"].isTrue();
}

QString assignee(const MaintenanceValue &row)
{
    return maintenanceText(row[u"assigned_to_name"]);
}

QStringList allowed(const MaintenanceValue &row)
{
    QStringList actions;
    for (const MaintenanceValue &action : row[u"actions"].items())
        actions.append(maintenanceText(action));
    return actions;
}

// Blank or unparsable text gives nothing, which lets maintenanceNotificationTime leave out the age
// instead of computing one from an invalid date.
std::optional<QDateTime> dateTimeOf(const MaintenanceValue &value)
{
    const QString raw = maintenanceText(value).trimmed();
    if (raw.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

} // namespace

QString maintenanceNotificationFilterName(MaintenanceNotificationFilter filter)
{
    // There is no default case, so a compiler with switch warnings on can point out a new
    // enumerator that has no name yet. A value outside the enum ends at the empty string below.
    switch (filter) {
    case MaintenanceNotificationFilter::all:
        return QStringLiteral("all");
    case MaintenanceNotificationFilter::completed:
        return QStringLiteral("completed");
    case MaintenanceNotificationFilter::incomplete:
        return QStringLiteral("incomplete");
    case MaintenanceNotificationFilter::upcoming:
        return QStringLiteral("upcoming");
    case MaintenanceNotificationFilter::unassigned:
        return QStringLiteral("unassigned");
    case MaintenanceNotificationFilter::assigned:
        return QStringLiteral("assigned");
    }
    return {};
}

QList<MaintenanceValue> maintenanceNotificationRows(const MaintenanceValue &value)
{
    QList<MaintenanceValue> rows;
    // Later code looks fields up by name, so entries that are not objects are dropped here: a list
    // of one object, a null and a number gives one row.
    for (const MaintenanceValue &item : value.items())
        if (item.isMap())
            rows.append(item);
    return rows;
}

QString MaintenanceNotificationRow::id() const
{
    // An upcoming service is known by the interval it belongs to, a raised notification by its own
    // id.
    return maintenanceText(value[upcoming ? u"interval_id" : u"id"]);
}

QString MaintenanceNotificationRow::key() const
{
    // The extra "upcoming-" keeps the two id ranges apart: interval 7 and notification 7 would
    // otherwise get the same key.
    return (upcoming ? QStringLiteral("maintenance-notification-upcoming-")
                     : QStringLiteral("maintenance-notification-"))
        + id();
}

QString MaintenanceNotificationRow::kind() const
{
    return maintenanceText(value[u"kind"]);
}

bool MaintenanceNotificationRow::cleared() const
{
    // An upcoming row never counts as cleared, even if its value has a "cleared" field that is
    // true.
    return !upcoming && clearedNotification(value);
}

QString MaintenanceNotificationRow::notifyText() const
{
    const bool time = kind() == u"time";
    // Upcoming rows hold the due point in one of two fields, chosen by the kind. History rows use
    // "due" for both, so there the kind only decides whether it is formatted as a date or as a
    // reading.
    if (upcoming)
        return time ? maintenanceDate(value[u"next_due_date"])
                    : maintenanceReading(value[u"next_due_value"], kind());
    return time ? maintenanceDate(value[u"due"]) : maintenanceReading(value[u"due"], kind());
}

QString MaintenanceNotificationRow::currentText() const
{
    // maintenanceNotificationDetail compares with this same constant to leave out the meter part,
    // so the two have to stay in step.
    if (kind() == u"time")
        return kMaintenanceNoValue;
    return maintenanceReading(value[u"current_reading"], kind());
}

MaintenanceTintedText maintenanceNotificationRemaining(const MaintenanceNotificationRow &row)
{
    const MaintenanceValue &remaining = row.value[u"remaining"];
    const QString kind = row.kind();
    // The sign of the number says which side of the due point the row is on, and only the
    // magnitude is formatted. For a time row, -3 becomes an amount of 3 days after "Overdue by",
    // while 1 takes the singular "day".
    if (remaining.isNumber()) {
        const double r = remaining.toReal();
        const double magnitude = std::abs(r);
        const QString amount = kind == u"time"
            ? maintenanceNumber(MaintenanceValue(magnitude))
                + (magnitude == 1 ? QStringLiteral(" day") : QStringLiteral(" days"))
            : maintenanceReading(MaintenanceValue(magnitude), kind);
        if (r < 0)
            return {QStringLiteral("Overdue by ") + amount, kNotificationRed};
        // The comparison is exact, so 0.4 left is not "Due now" but goes on to the wording for
        // time or distance remaining.
        if (r == 0)
            return {QStringLiteral("Due now"), kNotificationOrange};
        return {kind == u"time" ? QStringLiteral("Due in ") + amount
                                : amount + QStringLiteral(" remaining"),
                row.upcoming ? kNotificationIndigo : kNotificationGreen};
    }
    const QString shown = maintenanceNotificationTidy(maintenanceText(row.value[u"text"]));
    // Without a number the colour has to come from the wording, matched on a lower-case copy so
    // that the shown text keeps its capitals. "overdue" is tested first and wins if the text also
    // says "due now". Other texts, the empty one included, get indigo.
    const QString lower = shown.toLower();
    if (lower.contains(u"overdue"))
        return {shown, kNotificationRed};
    if (lower.contains(u"due now") || lower.contains(u"due today"))
        return {shown, kNotificationOrange};
    return {shown, kNotificationIndigo};
}

QString maintenanceNotificationTidy(QString text)
{
    // The digit before and the word boundary after limit this to whole numbers: "250.0" becomes
    // "250", while "250.05" stays as it is. Being static, the pattern is built once.
    static const QRegularExpression wholeReal(QStringLiteral("(\\d)\\.0\\b"));
    text.replace(wholeReal, QStringLiteral("\\1"));
    // The leading space is part of the match, so "250 hrs" becomes "250 h" but "250hrs" is left
    // alone.
    text.replace(QStringLiteral(" kms"), QStringLiteral(" km"));
    text.replace(QStringLiteral(" hrs"), QStringLiteral(" h"));
    text.replace(QStringLiteral("day(s)"), QStringLiteral("days"));
    return text;
}

QString maintenanceNotificationAgo(const QDateTime &at, const QDateTime &now)
{
    // The difference is negative when the given moment lies after now, for example when two clocks
    // disagree, and the first test then turns it into "just now".
    const qint64 seconds = at.toLocalTime().secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    // Each unit is the previous one divided as an integer, so ages round down: 5400 seconds are 90
    // minutes and read "1h ago".
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("h ago");
    const qint64 days = hours / 24;
    if (days < 30)
        return QString::number(days) + QStringLiteral("d ago");
    // Months count as 30 days and years as 365, so 45 days read "1mo ago", 364 days "12mo ago" and
    // 400 days "1y ago".
    if (days < 365)
        return QString::number(days / 30) + QStringLiteral("mo ago");
    return QString::number(days / 365) + QStringLiteral("y ago");
}

MaintenanceNotificationCounts maintenanceNotificationCounts(const QList<MaintenanceValue> &history,
                                                            const QList<MaintenanceValue> &upcoming)
{
    MaintenanceNotificationCounts counts;
    counts.total = history.size();
    counts.completed = std::count_if(history.cbegin(), history.cend(), clearedNotification);
    // Derived by subtraction, so completed and outstanding add up to the total: 5 history rows
    // with 2 cleared leave 3. Upcoming services are counted apart and are not in the total.
    counts.outstanding = counts.total - counts.completed;
    counts.upcoming = upcoming.size();
    return counts;
}

QList<MaintenanceValue> maintenanceShownHistory(const QList<MaintenanceValue> &history,
                                                MaintenanceNotificationFilter filter)
{
    using Filter = MaintenanceNotificationFilter;
    // Upcoming services come in a list of their own, so this filter leaves no history rows to
    // show.
    if (filter == Filter::upcoming)
        return {};
    QList<MaintenanceValue> shown;
    for (const MaintenanceValue &row : history) {
        const bool cleared = clearedNotification(row);
        const bool assigned = !assignee(row).isEmpty();
        // Unassigned also requires the row to be open, while assigned keeps completed rows too. A
        // completed row without a technician therefore shows only under all and completed.
        const bool keep = filter == Filter::all || (filter == Filter::completed && cleared)
            || (filter == Filter::incomplete && !cleared)
            || (filter == Filter::unassigned && !cleared && !assigned)
            || (filter == Filter::assigned && assigned);
        if (keep)
            shown.append(row);
    }
    return shown;
}

// The counterpart of maintenanceShownHistory for the upcoming list: "all" shows both lists,
// "upcoming" only this one, and the other filters only history.
bool maintenanceShowsComingUp(MaintenanceNotificationFilter filter)
{
    return filter == MaintenanceNotificationFilter::all
        || filter == MaintenanceNotificationFilter::upcoming;
}

// The tiles compare their own filter with this result, and none of them stands for assigned or
// unassigned. Returning those unchanged would leave no tile highlighted.
MaintenanceNotificationFilter maintenanceHighlightedTile(MaintenanceNotificationFilter filter)
{
    if (filter == MaintenanceNotificationFilter::assigned
        || filter == MaintenanceNotificationFilter::unassigned)
        return MaintenanceNotificationFilter::all;
    return filter;
}

MaintenanceTintedText maintenanceNotificationStatus(const MaintenanceNotificationRow &row)
{
    // Completion is tested before the technician, so a completed row that still has a name reads
    // "Completed" and not "Assigned to".
    if (row.cleared()) {
        const MaintenanceValue &reading = row.value[u"cleared_reading"];
        // A reading of zero or less, or a calendar service, gives the plain "Completed" below, so
        // no "Completed at" appears with a meter value of 0.
        if (reading.isNumber() && reading.toReal() > 0 && row.kind() != u"time")
            return {QStringLiteral("Completed at ") + maintenanceReading(reading, row.kind()),
                    kNotificationGreen};
        return {QStringLiteral("Completed"), kNotificationGreen};
    }
    if (const QString name = assignee(row.value); !name.isEmpty())
        return {QStringLiteral("Assigned to ") + name, kNotificationPurple};
    return {QStringLiteral("Outstanding"), kNotificationOrange};
}

QString maintenanceNotificationDetail(const MaintenanceNotificationRow &row)
{
    QStringList parts {QStringLiteral("Notified at ") + row.notifyText()};
    if (const QString current = row.currentText(); current != kMaintenanceNoValue)
        parts.append(QStringLiteral("Meter ") + current);
    return parts.join(QStringLiteral("  ·  "));
}

QString maintenanceNotificationTime(const MaintenanceNotificationRow &row, const QDateTime &now)
{
    const MaintenanceValue &clearedAt = row.value[u"cleared_at"];
    // A cleared row without a "cleared_at" falls back to the time it was raised, and its wording
    // changes with it.
    QString line = row.cleared() && !maintenanceText(clearedAt).isEmpty()
        ? QStringLiteral("Completed ") + maintenanceDateTime(clearedAt)
        : QStringLiteral("Raised ") + maintenanceDateTime(row.value[u"created_at"]);
    // A missing or unparsable creation time drops only the age; the rest of the line stays.
    if (const std::optional<QDateTime> created = dateTimeOf(row.value[u"created_at"]))
        line += QStringLiteral("  ·  ") + maintenanceNotificationAgo(*created, now);
    return line;
}

QString maintenanceRuleServiceType(const QString &code)
{
    return maintenanceTypeLabel(code).value_or(QStringLiteral("Service"));
}

QString maintenanceRuleCurrentReading(const MaintenanceRecord &rule)
{
    const MaintenanceValue &next = rule.data[u"schedule"][u"next_due"];
    const MaintenanceValue &reading = next[u"current_reading"];
    // Only a missing reading gives the empty text. A reading of 0 is not null and still produces
    // "Now".
    if (!next.isMap() || reading.isNull())
        return {};
    const QString unit = maintenanceText(next[u"unit"]);
    // The schedule's unit may be spelt in two ways, while maintenanceReading is called with a
    // kind: "hrs" and "h" both become "hours". With any other unit the bare number is shown.
    const QString kind = unit == u"kms" || unit == u"km" ? QStringLiteral("km")
        : unit == u"hrs" || unit == u"h"                 ? QStringLiteral("hours")
                                                         : QString();
    return QStringLiteral("Now ")
        + (kind.isEmpty() ? maintenanceNumber(reading) : maintenanceReading(reading, kind));
}

bool maintenanceNotificationCanAssign(const MaintenanceValue &row, bool hasTechnicians)
{
    // The assignment goes to a work order, so a row without one cannot be assigned. A row whose
    // action list is empty cannot either, even when it has an order and there are technicians.
    return !clearedNotification(row) && hasTechnicians
        && !maintenanceText(row[u"work_order_id"]).isEmpty() && !row[u"actions"].items().empty();
}

// Entries appear in the order they are appended here. The work order and booking entries do not
// look at the action list, so a row without actions can still have a menu, and the result may also
// be empty.
QList<MaintenanceNotificationEntry> maintenanceNotificationMenu(const MaintenanceValue &row,
                                                                bool hasTechnicians, bool canBook)
{
    const QStringList actions = allowed(row);
    QList<MaintenanceNotificationEntry> entries;
    if (!maintenanceText(row[u"work_order_id"]).isEmpty())
        entries.append({QStringLiteral("order"), QStringLiteral("View work order"), {}});
    // Both wordings carry the value "clear", so the value alone does not tell the two ways of
    // completing apart.
    if (actions.contains(u"clear"))
        entries.append(maintenanceServiceCompletesInOrder(row)
                           ? MaintenanceNotificationEntry {QStringLiteral("clear"),
                                                           QStringLiteral("Complete in work order"),
                                                           QStringLiteral("Record this service "
                                                                          "through its work order")}
                           : MaintenanceNotificationEntry {
                               QStringLiteral("clear"), QStringLiteral("Mark complete"),
                               QStringLiteral("Record this service as done")});
    if (actions.contains(u"restore"))
        entries.append({QStringLiteral("restore"), QStringLiteral("Restore recorded service"),
                        QStringLiteral("Use the signed-off work order’s reading")});
    if (actions.contains(u"unclear"))
        entries.append({QStringLiteral("unclear"), QStringLiteral("Mark incomplete"),
                        QStringLiteral("Reopen this notification")});
    if (maintenanceNotificationCanAssign(row, hasTechnicians))
        entries.append({QStringLiteral("assign"),
                        assignee(row).isEmpty() ? QStringLiteral("Assign technician")
                                                : QStringLiteral("Change technician"),
                        QStringLiteral("They’re emailed a link to the work order")});
    if (!clearedNotification(row) && row[u"book_service"].isTrue() && canBook)
        entries.append({QStringLiteral("book"), QStringLiteral("Book service"),
                        QStringLiteral("Call or email a service technician")});
    // No action of its own is checked for notes: one action of any name is enough to offer them.
    if (!actions.isEmpty())
        entries.append({QStringLiteral("notes"), QStringLiteral("Edit notes"), {}});
    if (actions.contains(u"delete"))
        entries.append({QStringLiteral("delete"), QStringLiteral("Delete"),
                        QStringLiteral("Work order history is kept")});
    return entries;
}

// Calendar services are left out because only "hours" and "km" qualify. The interval id is
// required since the card's button passes it on to name the service being completed.
bool maintenanceOffersCompleteEarly(const MaintenanceValue &point, const MaintenanceRecord &rule)
{
    const QString kind = maintenanceText(point[u"kind"]);
    return !maintenanceText(point[u"interval_id"]).isEmpty() && (kind == u"hours" || kind == u"km")
        && rule.canEdit && rule.hasAction(u"complete_early");
}

std::optional<QString> maintenanceOrderToOpen(const MaintenanceValue &reply)
{
    const MaintenanceValue &open = reply[u"open"];
    // A reply that points at another section, or has no "open" object, gives nothing to open, just
    // like an id that fails the check below.
    if (!open.isMap() || maintenanceText(open[u"section"]) != u"orders")
        return std::nullopt;
    const QString id = maintenanceText(open[u"id"]);
    if (!isMaintenanceId(id))
        return std::nullopt;
    return id;
}
