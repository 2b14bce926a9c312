/*
 * Serves a demo client's service schedule, notification history and rule tools from record lists
 * held in the call's knobs. Registration installs three handlers, which look up the addressed
 * record and answer with a row built from it by ruleOf or notificationOf. Those rows also carry
 * the actions on offer, and a write is checked against them and the current revision before the
 * stored record changes. Rules and notifications feed each other's view: a rule's row includes its
 * notification count, and target assets come from existing rules and work orders. Refusals leave
 * the records and the applied write count as they were.
 */
#include "tools/demo_platform/routes/maintenance_planning_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/maintenance_routes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace {

// A refusal carries just the error text and the status, without the fields that call.reply gives
// to successful answers.
DemoResponse refusal(int status, const QString &text)
{
    return DemoResponse::json(QJsonObject {{"error", text}}, status);
}

// Ids in the data may be JSON strings or numbers, so 41 and "41" both give "41". Other types, a
// missing value included, give an empty text.
QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString()
        : value.isDouble()  ? QString::number(value.toDouble())
                            : QString();
}

// Drops the leading letter and reads the rest, so "r7" gives 7. A missing or unreadable revision
// gives 0, and the next touch then makes it "r1".
int revisionNumber(const QJsonObject &record)
{
    return record.value("revision").toString().mid(1).toInt();
}

// Moving the revision on, for example from "r3" to "r4", is what makes a second write that still
// names "r3" fail with 409 in refused().
void touch(QJsonObject &record)
{
    record.insert("revision", QStringLiteral("r%1").arg(revisionNumber(record) + 1));
}

// An unset knob means that no client is read-only; a set one affects just the client it names.
bool readOnly(const DemoMaintenanceResourceCall &call)
{
    return call.knobs.readOnlyClient && *call.knobs.readOnlyClient == call.clientId;
}

// Returns a reference to the stored list, so changes made through it are seen by later requests.
// Copy the list before sorting or filtering it for a reply.
QList<QJsonObject> &recordsOf(DemoMaintenanceResourceCall &call, const QString &section)
{
    return demoMaintenanceRecords(call.knobs, call.clientId, section);
}

// The pointer leads into the list itself, so edits through it are kept, but adding to or removing
// from the list may invalidate it. Callers must handle null, which they answer with 404.
QJsonObject *find(QList<QJsonObject> &records, const QString &id)
{
    for (QJsonObject &record : records)
        if (record.value("id").toString() == id)
            return &record;
    return nullptr;
}

// Searches title and subtitle without regard to case. A missing or blank q matches all records,
// because it is trimmed before the test.
bool matches(const QJsonObject &record, const DemoRequest &request)
{
    const QString q = request.queryValue("q").value_or(QString()).trimmed();
    return q.isEmpty() || record.value("title").toString().contains(q, Qt::CaseInsensitive)
        || record.value("subtitle").toString().contains(q, Qt::CaseInsensitive);
}

// One page of `rows` at the request's cursor ("p<offset>").
QJsonObject paged(QJsonObject reply, const QList<QJsonObject> &rows, const DemoRequest &request,
                  int size)
{
    // A missing or unreadable cursor starts at 0. With 120 rows and a size of 50, "p50" gives rows
    // 50 to 99 and the next cursor "p100"; that page gives the last 20 rows.
    const int offset = request.queryValue("cursor").value_or("p0").mid(1).toInt();
    QJsonArray items;
    for (int i = offset; i < rows.size() && i < offset + size; ++i)
        items.append(rows.at(i));
    reply.insert("items", items);
    // The last page has no next_cursor, which is how the caller learns that the list has ended. A
    // cursor past the end gives an empty page, also without one.
    if (offset + size < rows.size())
        reply.insert("next_cursor", QStringLiteral("p%1").arg(offset + size));
    return reply;
}

// The assets rules may target: those of the client's rules and work orders.
QJsonArray targetAssets(DemoMaintenanceResourceCall &call)
{
    QList<QJsonObject> found;
    // Rules are read before work orders and the first record of an asset wins, so an asset found
    // in both takes its label from the rule's subtitle.
    QStringList seen;
    for (const char *section : {"rules", "orders"})
        for (const QJsonObject &record : recordsOf(call, QString::fromLatin1(section))) {
            const QString id = record.value("asset_id").toString();
            if (id.isEmpty() || seen.contains(id))
                continue;
            seen.append(id);
            found.append(QJsonObject {{"id", id}, {"label", record.value("subtitle")}});
        }
    // Sorting by label keeps the order of the choices independent of the order of the records.
    std::sort(found.begin(), found.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("label").toString() < b.value("label").toString();
    });
    QJsonArray assets;
    for (const QJsonObject &asset : found)
        assets.append(asset);
    return assets;
}

// UTC time of day is kept, so the fixture dates move along with the clock instead of ageing.
QString dayText(int daysAgo)
{
    return QDateTime::currentDateTimeUtc().addDays(-daysAgo).toString(Qt::ISODate);
}

// A service notification as planning and a rule's history read it.
QJsonObject notificationOf(const QJsonObject &record)
{
    const QJsonObject data = record.value("data").toObject();
    // The numeric id drives the made-up dates and delivery state, so a record looks the same on
    // each request. Id 43 has 43 % 40 = 3: raised 3 * 4 + 1 = 13 days ago and sent 12 days ago.
    // Its remainder by 11 is 10, so it has no delivery error. A non-numeric id counts as 0.
    const int id = record.value("id").toString().toInt();
    const QString kind = data.value("kind").toString();
    const bool cleared = data.value("cleared").toBool();
    QJsonObject row {{"id", record.value("id")},
                     {"title", record.value("title")},
                     {"asset_label", record.value("subtitle")},
                     {"revision", record.value("revision")},
                     {"kind", kind},
                     {"cleared", cleared},
                     {"created_at", data.value("created_at").toString(dayText(id % 40 * 4 + 1))},
                     {"due", data.value("due")},
                     {"current_reading", data.value("current_reading")},
                     {"unit", kind == "km" ? "km" : (kind == "hours" ? "h" : "")},
                     {"notes", data.value("notes")},
                     {"book_service", data.value("book_service")},
                     {"requires_checklist", data.value("requires_checklist").toBool()},
                     {"sent", id % 3 != 0},
                     {"sent_at", id % 3 != 0 ? QJsonValue(dayText(id % 40 * 4)) : QJsonValue()},
                     {"delivery_error", id % 11 == 0 ? "Mailbox unavailable" : ""}};
    // These keys are copied just when the data has them, so a reader can tell an unassigned or
    // never restored notification by the missing key.
    for (const char *key : {"assigned_to", "assigned_to_name", "work_order_id", "cleared_at",
                            "restore_completed_at", "restore_reading"})
        if (data.contains(key))
            row.insert(key, data.value(key));
    if (data.contains("work_order_id"))
        row.insert("work_order_label", "WO-" + textOf(data.value("work_order_id")));
    // A fixture notification serviced from the start was serviced the day
    // after it was raised.
    if (cleared && !data.contains("cleared_at"))
        row.insert("cleared_at", dayText(id % 40 * 4));
    // For a meter notification without a recorded reading, the service is taken to have happened
    // exactly at the due value.
    if (cleared)
        row.insert("cleared_reading",
                   data.value("cleared_reading")
                       .toDouble(kind == "time" ? 0 : data.value("due").toDouble()));
    if (kind == "time") {
        // Due yesterday gives -1 and reads "Overdue by 1 day(s)"; due today gives "Due in 0
        // day(s)". An unreadable date also counts as 0 days, since daysTo returns 0 for an invalid
        // date.
        const int days = int(QDate::currentDate().daysTo(
            QDate::fromString(data.value("due").toString(), Qt::ISODate)));
        row.insert("text",
                   days < 0 ? QStringLiteral("Overdue by %1 day(s)").arg(-days)
                            : QStringLiteral("Due in %1 day(s)").arg(days));
    } else {
        // The result is negative once the reading has passed the due value: due 250 at a reading
        // of 260 leaves -10.
        row.insert("remaining",
                   data.value("due").toDouble() - data.value("current_reading").toDouble());
    }
    // This list is also the permission check for historyWrite, through refused(). An action added
    // here must be handled there too, because its last branch treats any action other than delete,
    // clear and restore as "unclear".
    QJsonArray actions
        = cleared ? QJsonArray {"unclear", "delete"} : QJsonArray {"clear", "delete"};
    if (!cleared && data.contains("restore_completed_at"))
        actions.append("restore");
    row.insert("actions", actions);
    return row;
}

// The service points of a rule, one per basis.
QJsonArray upcomingOf(const QJsonObject &rule)
{
    const QJsonObject data = rule.value("data").toObject();
    const QJsonObject next = data.value("schedule").toObject().value("next_due").toObject();
    // Reads the stored rule's actions, not the "clone" and "delete" that ruleOf offers. The
    // schedule handler checks an early completion against the same stored list.
    const bool canEarly = rule.value("actions").toArray().contains("complete_early");
    const QJsonArray bases = data.value("bases").toArray();
    QJsonArray points;
    // Paused and draft rules have no service points. A rule that doesn't state "active" counts as
    // active.
    if (!data.value("active").toBool(true) || data.value("draft").toBool())
        return points;
    // The meter points the rule's own schedule counted, when it has them.
    const QJsonArray early = data.value("early_points").toArray();
    for (const QJsonValue &value : early) {
        const QJsonObject counted = value.toObject();
        const QString kind = counted.value("kind").toString();
        const QString unit = kind == "km" ? QStringLiteral("kms") : QStringLiteral("hrs");
        const double remaining
            = counted.value("due").toDouble() - counted.value("current").toDouble();
        points.append(QJsonObject {
            {"interval_id", counted.value("interval_id")},
            {"kind", kind},
            {"interval_label",
             QStringLiteral("Every %1 %2")
                 .arg(QString::number(counted.value("interval").toDouble(), 'f', 1), unit)},
            {"due", counted.value("due")},
            {"next_due_value", counted.value("due")},
            {"remaining", remaining},
            {"text",
             QStringLiteral("%1 %2 remaining").arg(QString::number(remaining, 'f', 1), unit)},
            {"requires_work_order", data.value("create_work_order").toBool()},
            {"guide_names", QJsonArray()},
            {"actions", canEarly ? QJsonArray {"complete_early"} : QJsonArray()}});
    }
    // Once the counted points above exist, they stand for the meter bases, so this loop adds just
    // the time bases to them. Without them it covers all bases, and skipping that test would list
    // meter points twice.
    for (int k = 0; k < bases.size(); ++k) {
        const QJsonObject basis = bases.at(k).toObject();
        const QString kind = basis.value("kind").toString();
        if (!early.isEmpty() && kind != "time")
            continue;
        const double interval = basis.value("interval").toDouble();
        // The id joins the rule's number and the position of the basis: rule 12 with its second
        // basis gives 12 * 10 + 1 = 121. It therefore depends on the order of the bases. Time
        // points can't be completed early, so they offer no action.
        QJsonObject point {
            {"interval_id", QString::number(rule.value("id").toString().toInt() * 10 + k)},
            {"kind", kind},
            {"requires_work_order", data.value("create_work_order").toBool()},
            {"guide_names",
             data.value("create_work_order").toBool() ? QJsonArray {"250 h service"}
                                                      : QJsonArray()},
            {"actions", canEarly && kind != "time" ? QJsonArray {"complete_early"} : QJsonArray()}};
        // A rule without a next date, such as one just created, is shown as due 30 days from
        // today, whatever its interval.
        if (kind == "time") {
            const QString due
                = next.value("next_due_date")
                      .toString(QDate::currentDate().addDays(30).toString(Qt::ISODate));
            const int days = int(QDate::currentDate().daysTo(QDate::fromString(due, Qt::ISODate)));
            point.insert("interval_label", QStringLiteral("Every %1 month(s)").arg(interval));
            point.insert("next_due_date", due);
            point.insert("text",
                         days < 0 ? QStringLiteral("Overdue by %1 day(s)").arg(-days)
                                  : QStringLiteral("Due in %1 day(s)").arg(days));
        } else {
            const QString unit = kind == "km" ? QStringLiteral("kms") : QStringLiteral("hrs");
            // Without a next due value the first service falls at one full interval. An interval
            // of 250 with no current reading gives due 250, remaining 250 and the text "250.0 hrs
            // remaining".
            const double due = next.value("next_due_value").toDouble(interval);
            const double remaining = due - next.value("current_reading").toDouble();
            point.insert(
                "interval_label",
                QStringLiteral("Every %1 %2").arg(QString::number(interval, 'f', 1), unit));
            point.insert("next_due_value", due);
            point.insert("due", due);
            point.insert("remaining", remaining);
            point.insert(
                "text",
                QStringLiteral("%1 %2 remaining").arg(QString::number(remaining, 'f', 1), unit));
        }
        points.append(point);
    }
    return points;
}

// The notifications the rule raised; one that names no rule counts for every
// rule of its asset.
QJsonArray historyOf(DemoMaintenanceResourceCall &call, const QJsonObject &rule)
{
    QJsonArray history;
    const QString asset = rule.value("asset_id").toString();
    for (const QJsonObject &record : recordsOf(call, "service")) {
        // Just a string rule_id ties a notification to one rule. Otherwise the asset decides, and
        // a rule without an asset must not match notifications that have none either, hence the
        // test for an empty asset.
        const QJsonValue raisedBy = record.value("data").toObject().value("rule_id");
        const bool ours = raisedBy.isString()
            ? raisedBy.toString() == rule.value("id").toString()
            : !asset.isEmpty() && record.value("asset_id").toString() == asset;
        if (ours)
            history.append(notificationOf(record));
    }
    return history;
}

// Builds a new object, so changing the result doesn't touch the stored rule. The history is
// gathered even without detail, because the count needs it. The "actions" here serve the rule
// tools; schedule() replaces them before it checks a write.
QJsonObject ruleOf(DemoMaintenanceResourceCall &call, const QJsonObject &rule, bool detail)
{
    const bool editable = rule.value("can_edit").toBool() && !readOnly(call);
    const QJsonArray history = historyOf(call, rule);
    QJsonObject row {{"id", rule.value("id")},
                     {"title", rule.value("title")},
                     {"asset_label", rule.value("subtitle")},
                     {"revision", rule.value("revision")},
                     {"data", rule.value("data")},
                     {"upcoming", upcomingOf(rule)},
                     {"notification_count", history.size()},
                     {"actions", editable ? QJsonArray {"clone", "delete"} : QJsonArray()}};
    if (detail)
        row.insert("history", history);
    return row;
}

DemoResponse itemReply(DemoMaintenanceResourceCall &call, const QJsonObject &item)
{
    QJsonObject reply = call.reply;
    reply.insert("item", item);
    return DemoResponse::json(reply);
}

// Works on a copy of the call's prepared reply. Keys in `extra` tell the client what to do besides
// showing the message, and replace a key of the same name.
DemoResponse messageReply(DemoMaintenanceResourceCall &call, const QString &message,
                          QJsonObject extra = {})
{
    QJsonObject reply = call.reply;
    reply.insert("message", message);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        reply.insert(it.key(), it.value());
    return DemoResponse::json(reply);
}

// The write's action is offered on `item` and names its current revision.
std::optional<DemoResponse> refused(const QJsonObject &body, const QJsonObject &item)
{
    // Permission is tested first, so a caller without the action gets 403 even when its revision
    // is stale. Both checks must come before any change to the record.
    if (!item.value("actions").toArray().contains(body.value("action")))
        return refusal(403, QStringLiteral("You cannot do this here."));
    if (body.value("revision") != item.value("revision"))
        return refusal(409,
                       QStringLiteral("This record changed elsewhere. Refresh and try again."));
    return std::nullopt;
}

// Guards deletion: the request must repeat the record's id as a string. A missing value or a JSON
// number reads as empty text and is refused.
std::optional<DemoResponse> unconfirmed(const QJsonObject &data, const QString &id)
{
    if (data.value("confirm").toString() != id)
        return refusal(400, QStringLiteral("Enter the ID to confirm."));
    return std::nullopt;
}

DemoResponse ruleList(DemoMaintenanceResourceCall &call, int pageSize)
{
    // Filtering comes before paging, so cursor offsets count matching rules and not stored ones.
    // The same q has to be sent with each page.
    QList<QJsonObject> rows;
    for (const QJsonObject &rule : recordsOf(call, "rules"))
        if (matches(rule, call.request))
            rows.append(ruleOf(call, rule, false));
    QJsonObject reply = paged(call.reply, rows, call.request, pageSize);
    reply.insert("can_create", !readOnly(call));
    reply.insert("target_assets", targetAssets(call));
    return DemoResponse::json(reply);
}

DemoResponse schedule(DemoMaintenanceResourceCall &call, int pageSize)
{
    if (call.id.isEmpty())
        return ruleList(call, pageSize);
    QJsonObject *rule = find(recordsOf(call, "rules"), call.id);
    if (!rule)
        return refusal(404, QStringLiteral("This rule is no longer available."));
    if (call.request.method != "POST")
        return itemReply(call, ruleOf(call, *rule, true));
    const QJsonObject body = call.request.json()->object();
    QJsonObject item = ruleOf(call, *rule, true);
    // ruleOf offers "clone" and "delete", which belong to the rule tools. Putting the rule's own
    // actions back is what lets "complete_early" pass the check below.
    item.insert("actions", rule->value("actions"));
    if (const auto refusedWrite = refused(body, item))
        return *refusedWrite;
    // A rule's stored actions may also hold "save" or "set_active". Those pass the check above but
    // aren't served here, so they end in 400.
    if (body.value("action") != "complete_early")
        return refusal(400, QStringLiteral("Unknown schedule action."));
    // The write shows up as a new revision; the due values in the rule's data stay as they are.
    touch(*rule);
    ++call.knobs.appliedWrites;
    return messageReply(call, QStringLiteral("Service recorded early."));
}

QList<QJsonObject> historyRows(DemoMaintenanceResourceCall &call)
{
    const QString status = call.request.queryValue("status").value_or("all");
    // This is a copy, so the sort below leaves the stored order alone. Records of equal revision
    // keep that order, which keeps pages steady between requests without writes.
    QList<QJsonObject> records = recordsOf(call, "service");
    // Most recently changed first: a write moves its row up the pages.
    std::stable_sort(records.begin(), records.end(),
                     [](const QJsonObject &a, const QJsonObject &b) {
                         return revisionNumber(a) > revisionNumber(b);
                     });
    QList<QJsonObject> rows;
    for (const QJsonObject &record : records) {
        const QJsonObject row = notificationOf(record);
        // Tested on the built row, since delivery_error is worked out there and isn't read from
        // the record. An unknown status matches nothing and gives an empty list.
        const bool keep = status == "all" || (status == "open" && !row.value("cleared").toBool())
            || (status == "cleared" && row.value("cleared").toBool())
            || (status == "error" && !row.value("delivery_error").toString().isEmpty());
        if (keep && matches(record, call.request))
            rows.append(row);
    }
    return rows;
}

DemoResponse historyWrite(DemoMaintenanceResourceCall &call, QJsonObject &record)
{
    const QJsonObject body = call.request.json()->object();
    // The row is built from the record as it stands now, so "restore" is accepted just while the
    // data still hold restore_completed_at.
    if (const auto refusedWrite = refused(body, notificationOf(record)))
        return *refusedWrite;
    const QString action = body.value("action").toString();
    const QJsonObject given = body.value("data").toObject();
    if (action == "delete") {
        if (const auto refusedDelete = unconfirmed(given, call.id))
            return *refusedDelete;
        // `record` refers into this list and must not be used after the removal. The comparison
        // therefore uses the id from the call.
        recordsOf(call, "service").removeIf([&](const QJsonObject &each) {
            return each.value("id").toString() == call.id;
        });
        ++call.knobs.appliedWrites;
        return messageReply(call, QStringLiteral("Service notification deleted."),
                            {{"deleted", true}});
    }
    // A copy of the data: the edits below take effect when it is put back into the record further
    // down.
    QJsonObject data = record.value("data").toObject();
    const bool withOrder = data.contains("work_order_id");
    // Both actions close the notification at the present time. Dropping the restore keys withdraws
    // the "restore" offer until the service is undone again.
    if (action == "clear" || action == "restore") {
        data.insert("cleared", true);
        data.insert("cleared_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        data.remove("restore_completed_at");
        data.remove("restore_reading");
    } else {
        // Reached for "unclear". With a work order, the service time and due value are set aside
        // before cleared_at is removed; the other order would lose the time. Their presence makes
        // notificationOf offer "restore".
        if (withOrder) {
            data.insert("restore_completed_at", data.value("cleared_at"));
            data.insert("restore_reading", data.value("due"));
        }
        data.insert("cleared", false);
        data.remove("cleared_at");
    }
    // Service notes follow the notification's own, two line breaks apart.
    const QString serviceNotes = given.value("notes").toString();
    if (action == "clear" && !serviceNotes.isEmpty()) {
        const QString before = data.value("notes").toString();
        data.insert("notes", before.isEmpty() ? serviceNotes : before + "\n\n" + serviceNotes);
    }
    record.insert("data", data);
    touch(record);
    ++call.knobs.appliedWrites;
    // Recording a service that has a work order also tells the client to open that order. A
    // restore doesn't, although it closes the notification in the same way.
    if (action == "clear" && withOrder)
        return messageReply(
            call, QStringLiteral("Service recorded."),
            {{"open", QJsonObject {{"section", "orders"}, {"id", data.value("work_order_id")}}}});
    return messageReply(call,
                        action == "clear" ? QStringLiteral("Service recorded.")
                                          : QStringLiteral("Service notification updated."));
}

DemoResponse serviceHistory(DemoMaintenanceResourceCall &call, int pageSize)
{
    if (call.id.isEmpty())
        return DemoResponse::json(paged(call.reply, historyRows(call), call.request, pageSize));
    QJsonObject *record = find(recordsOf(call, "service"), call.id);
    if (!record)
        return refusal(404, QStringLiteral("This notification is no longer available."));
    if (call.request.method == "POST")
        return historyWrite(call, *record);
    return itemReply(call, notificationOf(*record));
}

// An empty result means that the asset is unknown to the client or has no label; addRules refuses
// both.
QString assetLabel(DemoMaintenanceResourceCall &call, const QString &id)
{
    for (const QJsonValue &asset : targetAssets(call))
        if (asset.toObject().value("id").toString() == id)
            return asset.toObject().value("label").toString();
    return {};
}

// New rules from `source` on each asset; refuses assets it does not know.
std::optional<DemoResponse> addRules(DemoMaintenanceResourceCall &call, const QJsonObject &source,
                                     const QJsonArray &assets)
{
    if (assets.isEmpty())
        return refusal(400, QStringLiteral("Select at least one asset."));
    // All assets are checked before the first rule is added, so one unknown asset refuses the
    // whole request and leaves no partial set behind.
    for (const QJsonValue &asset : assets)
        if (assetLabel(call, asset.toString()).isEmpty())
            return refusal(400, QStringLiteral("Choose assets of this client."));
    QList<QJsonObject> &rules = recordsOf(call, "rules");
    // New ids continue from the highest number in use: with rules "4" and "9", two assets get "10"
    // and "11". Ids that aren't numbers count as 0.
    int next = 0;
    for (const QJsonObject &rule : rules)
        next = std::max(next, rule.value("id").toString().toInt());
    for (const QJsonValue &asset : assets) {
        // Each asset gets its own copy. Id, asset, subtitle and revision are replaced, so a clone
        // starts at "r1" whatever revision its source had. An asset named twice gets two rules.
        QJsonObject copy = source;
        copy.insert("id", QString::number(++next));
        copy.insert("asset_id", asset);
        copy.insert("subtitle", assetLabel(call, asset.toString()));
        copy.insert("revision", "r1");
        rules.append(copy);
    }
    // Counts one write per request, however many rules it added.
    ++call.knobs.appliedWrites;
    return std::nullopt;
}

DemoResponse bulkCreate(DemoMaintenanceResourceCall &call)
{
    if (readOnly(call))
        return refusal(403, QStringLiteral("You cannot create rules for this client."));
    const QJsonObject data = call.request.json()->object().value("data").toObject();
    QJsonObject rule = data.value("rule").toObject();
    const QString title = rule.value("title").toString().trimmed();
    if (title.isEmpty() || rule.value("bases").toArray().isEmpty())
        return refusal(400, QStringLiteral("Name the rule and its interval."));
    const QJsonArray assets = data.value("asset_ids").toArray();
    // Replaces any schedule sent with the rule. Having no next_due, the new rule gets its service
    // points from the fallbacks in upcomingOf.
    rule.insert("schedule", QJsonObject {{"urgency", "normal"}});
    // can_edit lets ruleOf offer "clone" and "delete" on the new rule, and "complete_early" is
    // needed for the schedule to offer that action. The fields that differ by asset are left to
    // addRules.
    const QJsonObject source {{"section", "rules"},
                              {"title", title},
                              {"status", rule.value("active").toBool() ? "active" : "paused"},
                              {"can_edit", true},
                              {"actions", QJsonArray {"save", "set_active", "complete_early"}},
                              {"data", rule}};
    if (const auto refusedAssets = addRules(call, source, assets))
        return *refusedAssets;
    return messageReply(call, QStringLiteral("Created %1 rules.").arg(assets.size()));
}

DemoResponse ruleTools(DemoMaintenanceResourceCall &call, int pageSize)
{
    // Without an id a POST creates rules and any other method lists them; with an id a POST
    // deletes or clones that rule.
    const bool write = call.request.method == "POST";
    if (call.id.isEmpty())
        return write ? bulkCreate(call) : ruleList(call, pageSize);
    QJsonObject *rule = find(recordsOf(call, "rules"), call.id);
    if (!rule)
        return refusal(404, QStringLiteral("This rule is no longer available."));
    if (!write) {
        QJsonObject reply = call.reply;
        reply.insert("item", ruleOf(call, *rule, false));
        reply.insert("target_assets", targetAssets(call));
        return DemoResponse::json(reply);
    }
    const QJsonObject body = call.request.json()->object();
    // For a read-only client ruleOf offers no actions, so this check answers 403 there too. What
    // passes is "delete" or "clone", which is why the code after the delete branch needs no
    // further test.
    if (const auto refusedWrite = refused(body, ruleOf(call, *rule, false)))
        return *refusedWrite;
    const QJsonObject data = body.value("data").toObject();
    if (body.value("action") == "delete") {
        if (const auto refusedDelete = unconfirmed(data, call.id))
            return *refusedDelete;
        recordsOf(call, "rules").removeIf([&](const QJsonObject &each) {
            return each.value("id").toString() == call.id;
        });
        ++call.knobs.appliedWrites;
        return messageReply(call, QStringLiteral("Rule deleted."), {{"deleted", true}});
    }
    // The copy is needed: addRules appends to the list that `rule` points into, which may move its
    // elements while they are being read.
    QJsonObject source = *rule;
    QJsonObject sourceData = source.value("data").toObject();
    // The request decides whether the copies are active, and they are if it says nothing, even
    // when the source rule is paused.
    sourceData.insert("active", data.value("active").toBool(true));
    source.insert("data", sourceData);
    const QJsonArray assets = data.value("asset_ids").toArray();
    if (const auto refusedAssets = addRules(call, source, assets))
        return *refusedAssets;
    return messageReply(call, QStringLiteral("Copied to %1 assets.").arg(assets.size()));
}

} // namespace

void registerMaintenancePlanningRoutes(DemoState &state)
{
    DemoState *platform = &state;
    // Reads the page size at each request, so a test can change it after registration. The
    // handlers keep a pointer to the state, which must outlive them.
    const auto size = [platform] { return platform->feature<DemoMaintenancePlanning>().pageSize; };
    addDemoMaintenanceResource(
        state, QStringLiteral("schedule"),
        [size](DemoMaintenanceResourceCall &call) { return schedule(call, size()); });
    addDemoMaintenanceResource(
        state, QStringLiteral("service_history"),
        [size](DemoMaintenanceResourceCall &call) { return serviceHistory(call, size()); });
    addDemoMaintenanceResource(
        state, QStringLiteral("rule_tools"),
        [size](DemoMaintenanceResourceCall &call) { return ruleTools(call, size()); });
}
