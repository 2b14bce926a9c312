/*
 * Wraps the general maintenance handler for GET and POST and adds the behaviour of rules: asset
 * meters, timelines, schedules and refusals of rule writes. A request first meets the refusals a
 * test has set and the checks on a rule's bases, then goes to the general handler, whose
 * successful reply is enriched or replaced from the stored records. Schedules, early points and
 * timelines are derived from one set of made-up meter readings, so they agree with each other. The
 * records live in DemoMaintenance and the test switches in DemoMaintenanceRules, both held by
 * DemoState. Registration has to follow that of the general maintenance routes, because it takes
 * over their handler.
 */
#include "tools/demo_platform/routes/maintenance_rule_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/maintenance_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>

namespace {

// The kinds a basis may have: "hours" and "km" are measured on a meter, "time" by the calendar.
const QStringList kKinds {QStringLiteral("hours"), QStringLiteral("km"), QStringLiteral("time")};

DemoResponse refusal(int status, const QString &text)
{
    return DemoResponse::json(QJsonObject {{"error", text}}, status);
}

// A fleet asset's place (from 1) among its client's assets, which its meters
// follow, so that each client's list runs through every kind of meter; an
// id outside the fleet is its own key.
int meterKeyOf(const QString &assetId)
{
    // Three neighbouring fleet places share a key: indexes 0 to 2 give 1, indexes 3 to 5 give 2.
    // Keys start at 1, so the remainder by 3 taken in metersOf runs through its cases in turn.
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    return index >= 0 ? index / 3 + 1 : assetId.toInt();
}

// An asset's hour and distance readings: a fleet asset's own meters (hours
// by its place for a machine whose engine reports none), else by its key.
std::pair<double, double> readingsOf(const QString &assetId)
{
    const int id = meterKeyOf(assetId);
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    const DemoFleetMeters fleet = index >= 0 ? demoFleetMeters(index) : DemoFleetMeters {};
    // Made-up readings fill in for a meter the fleet lacks: key 7 gives 1070 hours and 43500 km.
    // They depend on the id alone, so repeated requests agree.
    return {fleet.engineHours.value_or(1000 + id % 100 * 10),
            fleet.odometerKm.value_or(40000 + id % 100 * 500)};
}

// The meters of an asset: none reported for every third, two for the next,
// one otherwise; both inputs read the asset's own meters.
QJsonObject metersOf(const QString &assetId)
{
    // The remainder of the key by 3 decides: 0 reports no meters and turns "meter_kinds" off, 1
    // reports input "1", and 2 reports inputs "1" and "5".
    const int id = meterKeyOf(assetId);
    const auto [hours, km] = readingsOf(assetId);
    QJsonArray meters;
    if (id % 3 != 0)
        meters.append(
            QJsonObject {{"id", "1"}, {"label", "Ignition/E-stop"}, {"hours", hours}, {"km", km}});
    // The second input has hours but no distance, so a km basis set to input "5" reads 0.
    if (id % 3 == 2)
        meters.append(QJsonObject {{"id", "5"}, {"label", "Engine"}, {"hours", hours}, {"km", 0}});
    return QJsonObject {{"meter_kinds", id % 3 != 0}, {"meters", meters}};
}

// Looks up the meter the basis names in "meter_input", taking input "1" if it names none, and
// reads its hours or km by the basis's kind. An asset without meters reads 0, so its schedules
// count as for a new machine.
double readingOf(const QString &assetId, const QJsonObject &basis)
{
    const QJsonArray meters = metersOf(assetId).value("meters").toArray();
    const QString input = basis.value("meter_input").toString(QStringLiteral("1"));
    for (const QJsonValue &meter : meters)
        if (meter.toObject().value("id").toString() == input)
            return meter.toObject()
                .value(basis.value("kind") == "hours" ? "hours" : "km")
                .toDouble();
    return meters.isEmpty() ? 0 : meters.first().toObject().value("hours").toDouble();
}

// Accepts a JSON number or a number written as text. What cannot be read becomes 0, which the
// interval code then treats as no interval.
double numberOf(const QJsonValue &value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

// The intervals of a basis, the legacy single form too.
QJsonArray intervalsOf(const QJsonObject &basis)
{
    // The result has at least one row, which lets callers take first() without a check. A legacy
    // basis with interval 250 becomes {"every": 250}, or {"after": 250} when its "repeat" is
    // false; a missing "repeat" counts as true.
    QJsonArray rows = basis.value("intervals").toArray();
    if (!rows.isEmpty())
        return rows;
    const bool repeat = basis.value("repeat").toBool(true);
    if (basis.value("kind") == "time")
        return {QJsonObject {{"time_quantity", basis.value("interval")},
                             {"time_unit", basis.value("time_unit")}}};
    return {QJsonObject {{repeat ? "every" : "after", basis.value("interval")}}};
}

// One interval's next service on a meter: the reading at which it falls due and the length of the
// interval, which is above 0 because comingOf drops the others. Progress is divided by that
// length.
struct Due
{
    double value = 0;
    double interval = 0;
    // The row's place in the basis's intervals, from 1; a "complete_early" write names the service
    // by it.
    QString id;
};

// The coming services of a meter basis from `reading`: the first due of
// each interval, soonest first.
QList<Due> comingOf(const QJsonObject &basis, const QJsonObject &last, double reading)
{
    QList<Due> coming;
    const QJsonArray rows = intervalsOf(basis);
    // Counting starts from the last service once it is cleared, else from the rule's baseline.
    // This is how an early completion moves the later services.
    const double from = last.value("cleared").toBool() ? numberOf(last.value("cleared_value"))
                                                       : numberOf(basis.value("baseline"));
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        const bool every = row.contains("every");
        const double step = numberOf(every ? row.value("every") : row.value("after"));
        // A missing or unreadable interval is passed over; it would otherwise divide by zero
        // below.
        if (step <= 0)
            continue;
        // A repeating interval gives the first point beyond the reading: from 1000, every 250, at
        // reading 1600, floor(600 / 250) + 1 = 3 steps, so 1750. A reading exactly on a point
        // moves on to the next one, and a reading below the start gives the first step. An "after"
        // interval is due at its own value whatever the start, so it can lie behind the reading
        // and show as overdue.
        double due
            = every ? from + step * (std::floor(std::max(0.0, reading - from) / step) + 1) : step;
        // The id is taken from the row's place before sorting and counts skipped rows too, so it
        // still points at the right interval once the list is in order of due value.
        coming.append({due, step, QString::number(i + 1)});
    }
    std::sort(coming.begin(), coming.end(),
              [](const Due &a, const Due &b) { return a.value < b.value; });
    return coming;
}

// Writes the rule's "schedule" and "early_points" from its bases; the
// fixture's own schedules stay when `schedule` is off.
void computeSchedule(QJsonObject &rule, bool schedule = true)
{
    // Works on a copy of the rule's data, which is put back at the end. The first basis that
    // yields a due service decides "next_due", urgency and progress; later meter bases still add
    // their early points.
    QJsonObject data = rule.value("data").toObject();
    const QString asset = rule.value("asset_id").toString();
    const QJsonObject lasts = data.value("last_service").toObject();
    QJsonArray early;
    QJsonObject next;
    double progress = 0;
    QString urgency = QStringLiteral("normal");
    for (const QJsonValue &value : data.value("bases").toArray()) {
        const QJsonObject basis = value.toObject();
        const QString kind = basis.value("kind").toString();
        if (kind == "time") {
            // A time basis uses its first interval only and adds no early points. Urgency and
            // progress keep their starting values, "normal" and 0.
            if (next.isEmpty()) {
                const QDate start
                    = QDateTime::fromString(basis.value("start_date").toString(), Qt::ISODateWithMs)
                          .date();
                const QJsonObject row = intervalsOf(basis).first().toObject();
                // Calendar units become fixed day counts, so 2 months are 60 days and a year is
                // 365; an unknown unit counts as days.
                const int days = int(numberOf(row.value("time_quantity")))
                    * (row.value("time_unit") == "months"      ? 30
                           : row.value("time_unit") == "weeks" ? 7
                           : row.value("time_unit") == "years" ? 365
                                                               : 1);
                // A missing or unreadable start date counts from today.
                const QDate due = (start.isValid() ? start : QDate::currentDate()).addDays(days);
                next = {{"next_due_date", due.toString(Qt::ISODate)},
                        {"text", "Due " + due.toString("d MMM")}};
            }
            continue;
        }
        const double reading = readingOf(asset, basis);
        const QList<Due> coming = comingOf(basis, lasts.value(kind).toObject(), reading);
        const QString unit = kind == "hours" ? QStringLiteral("h") : QStringLiteral("km");
        // Each point carries both outcomes of completing early. With 250 h due at 1750 and a
        // reading of 1600, the next service is at 1850 counted from the current reading or at 2000
        // counted from the scheduled one. comingOf reaches the same values after a
        // "complete_early" write.
        for (const Due &due : coming)
            early.append(QJsonObject {{"interval_id", due.id},
                                      {"kind", kind},
                                      {"interval", due.interval},
                                      {"due", due.value},
                                      {"current", reading},
                                      {"next_due_if_current", reading + due.interval},
                                      {"next_due_if_scheduled", due.value + due.interval}});
        // Stands after the early points are added, so that a second basis still offers its
        // services although it no longer affects "next_due".
        if (coming.isEmpty() || !next.isEmpty())
            continue;
        const Due &first = coming.first();
        const double left = first.value - reading;
        // The share of the interval used up: due at 1750, reading 1600 and interval 250 leave 150,
        // so 40 percent. An overdue service goes above 100, up to 130.
        progress = std::clamp(100 - left / first.interval * 100, 0.0, 130.0);
        // A service due exactly at the reading is not yet overdue, and one whose remainder equals
        // the tolerance is still "normal".
        urgency = left < 0                              ? QStringLiteral("overdue")
            : left < numberOf(basis.value("tolerance")) ? QStringLiteral("warning")
                                                        : QStringLiteral("normal");
        next = {{"next_due_value", first.value},
                {"current_reading", reading},
                {"unit", unit},
                {"text",
                 left < 0 ? QStringLiteral("Overdue")
                          : QStringLiteral("In %1 %2").arg(int(left)).arg(unit)}};
    }
    // A rule with nothing due loses its old schedule instead of showing a stale one.
    if (schedule && next.isEmpty())
        data.remove("schedule");
    else if (schedule)
        data.insert("schedule",
                    QJsonObject {{"urgency", urgency},
                                 {"next_due", next},
                                 {"progress_percent", int(progress)},
                                 {"service_state", lasts.isEmpty() ? "none" : "clear"}});
    // Written even when empty, and also when the schedule is left alone, so that points of earlier
    // bases do not linger.
    data.insert("early_points", early);
    rule.insert("data", data);
}

// The schedule's points on a meter, at most 50.
QJsonArray timelineOf(const QJsonObject &rule, const QString &kind)
{
    const QJsonObject data = rule.value("data").toObject();
    QJsonArray points;
    for (const QJsonValue &value : data.value("bases").toArray()) {
        const QJsonObject basis = value.toObject();
        if (basis.value("kind") != kind)
            continue;
        // The timeline follows the first interval of the basis only, in whole multiples of its
        // length.
        const double reading = readingOf(rule.value("asset_id").toString(), basis);
        const QJsonArray rows = intervalsOf(basis);
        const QJsonObject row = rows.first().toObject();
        const double step
            = numberOf(row.contains("every") ? row.value("every") : row.value("after"));
        // Without a usable interval the timeline ends here with the points gathered so far.
        if (step <= 0)
            break;
        // A kind never serviced reads 0 here. With a last service at 2000 and a step of 250 the
        // points begin at 1250, so that four completed ones show; never serviced at reading 1070,
        // they begin at 1250 as the next point ahead. Multiples start at 1, so no point falls on
        // reading 0.
        const double last = numberOf(
            data.value("last_service").toObject().value(kind).toObject().value("cleared_value"));
        // A few services back from the last one; a rule never serviced
        // counts from the next point ahead, as its schedule does.
        const int first = last > 0 ? std::max(1, int(last / step) - 3)
                                   : std::max(1, int(std::ceil(reading / step)));
        bool active = false;
        // The list stops at twelve points, a limit shared by the bases of this kind.
        for (int i = first; i < first + 50 && points.size() < 12; ++i) {
            const double at = step * i;
            // With the last service at 2000, a reading of 2300 and a step of 250, 2000 is
            // "completed", 2250 "overdue", 2500 "active" and 2750 "future". The first point not
            // behind the reading becomes the active one, once per basis.
            QString status = at <= last ? QStringLiteral("completed")
                : at < reading          ? QStringLiteral("overdue")
                                        : QStringLiteral("future");
            if (status == "future" && !active) {
                status = QStringLiteral("active");
                active = true;
            }
            points.append(QJsonObject {{"status", status},
                                       {"reading", at},
                                       {"interval", step},
                                       {"guides",
                                        QJsonArray {QStringLiteral("%1 %2 service")
                                                        .arg(int(step))
                                                        .arg(kind == "hours" ? "h" : "km")}}});
        }
    }
    return points;
}

// A write's bases checked as the editor checks them; the problem or none.
std::optional<QString> basesProblem(const QJsonObject &data, bool offersTypes)
{
    if (data.contains("type") && !offersTypes)
        return QStringLiteral("Rule types are not offered.");
    // The bases must be there as an array, so a save that leaves them out is refused; an empty
    // array passes.
    const QJsonValue bases = data.value("bases");
    if (!bases.isArray())
        return QStringLiteral("The rule's schedule is not valid.");
    // Takes JSON numbers only: "250" as text and 250.5 are both refused, though numberOf would
    // read them from a stored rule.
    const auto whole = [](const QJsonValue &value) {
        return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble()
            && value.toDouble() >= 1 && value.toDouble() <= 2'000'000;
    };
    for (const QJsonValue &value : bases.toArray()) {
        const QJsonObject basis = value.toObject();
        if (!kKinds.contains(basis.value("kind").toString()))
            return QStringLiteral("Unknown service type.");
        // The tolerance is required and must be a number; 0 is allowed and means no warning ahead
        // of the due reading.
        const double tolerance = basis.value("tolerance").toDouble(-1);
        if (!basis.value("tolerance").isDouble() || tolerance < 0 || tolerance > 2'000'000)
            return QStringLiteral("The warning tolerance is not valid.");
        // A meter basis must name its input as a single digit; a time basis has no meter to name.
        if (basis.value("kind") != "time") {
            const QString input = basis.value("meter_input").toString();
            if (input.size() != 1 || input < "0" || input > "9")
                return QStringLiteral("Choose a meter.");
        }
        // Writes need the list form: the legacy single interval that intervalsOf still reads from
        // stored rules is refused here.
        const QJsonArray rows = basis.value("intervals").toArray();
        if (rows.isEmpty())
            return QStringLiteral("Each service type needs an interval.");
        for (const QJsonValue &row : rows) {
            const QJsonObject interval = row.toObject();
            // The amount sits under a different name for each form; "every" is preferred over
            // "after", as in comingOf.
            const QJsonValue amount = basis.value("kind") == "time"
                ? interval.value("time_quantity")
                : interval.contains("every") ? interval.value("every")
                                             : interval.value("after");
            if (!whole(amount))
                return QStringLiteral("Intervals are whole numbers from 1 to 2,000,000.");
        }
    }
    return std::nullopt;
}

// The pointer leads into the stored list, so changes through it change the record itself. It holds
// only until rules are added or removed or the state is reset, so it must not be kept across a
// co_await. An unknown id gives nullptr.
QJsonObject *ruleIn(DemoMaintenance &knobs, const QString &client, const QString &id)
{
    for (QJsonObject &rule : knobs.records[client]["rules"])
        if (rule.value("id").toString() == id)
            return &rule;
    return nullptr;
}

// Gives the fixture's rules the interval form on some, recipients, and the
// early points of their schedules; once per client.
void prepare(DemoMaintenanceRules &rules, DemoMaintenance &knobs, const QString &client)
{
    // A client without records is not marked as prepared, so a later call does the work once they
    // exist. Callers therefore run the general handler first, which makes the records.
    if (rules.prepared.contains(client) || knobs.records.value(client).isEmpty())
        return;
    // A second run would put the fixture's intervals and recipients back over what a write has
    // changed since.
    rules.prepared.insert(client);
    QList<QJsonObject> &list = knobs.records[client]["rules"];
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject data = list[i].value("data").toObject();
        QJsonArray bases = data.value("bases").toArray();
        QJsonObject basis = bases.first().toObject();
        // Rules at odd places get the list form and the others keep the legacy one, so both are
        // served. A meter interval of 250 becomes two rows, every 250 and every 500; a time
        // interval becomes one row in months.
        if (i % 2 == 1) {
            const bool time = basis.value("kind") == "time";
            basis.insert(
                "intervals",
                time ? QJsonArray {QJsonObject {{"time_quantity", basis.value("interval")},
                                                {"time_unit", "months"},
                                                {"guide_ids", QJsonArray {}}}}
                     : QJsonArray {QJsonObject {{"every", basis.value("interval")},
                                                {"guide_ids", QJsonArray {}}},
                                   QJsonObject {{"every", basis.value("interval").toInt() * 2},
                                                {"guide_ids", QJsonArray {}}}});
        }
        // Relies on each rule having at least one basis.
        bases[0] = basis;
        data.insert("bases", bases);
        data.insert("notify_user_ids",
                    QJsonArray {QString::number(client.toInt() == 201 ? 501 : 5501)});
        data.insert("notify_email", true);
        list[i].insert("data", data);
        // The fixture's schedules are kept, since recomputing them would replace the states they
        // were given; only the early points are added.
        computeSchedule(list[i], false);
    }
}

// Removes "_filters", which serves the demo's own bookkeeping, from a copy; the stored rule keeps
// it.
QJsonObject publishedOf(const QJsonObject &rule)
{
    QJsonObject item = rule;
    QJsonObject data = item.value("data").toObject();
    data.remove("_filters");
    item.insert("data", data);
    return item;
}

// A list or detail reply with the rules as prepared.
QJsonObject withPrepared(DemoMaintenance &knobs, const QString &client, QJsonObject reply)
{
    // A detail reply has "item", a list reply "items". The general handler built them before
    // prepare may have changed the records, so each rule is replaced by its stored form, found by
    // id; an entry without a stored rule stays as it came.
    if (reply.contains("item")) {
        if (const QJsonObject *rule
            = ruleIn(knobs, client, reply.value("item").toObject().value("id").toString()))
            reply.insert("item", publishedOf(*rule));
        return reply;
    }
    QJsonArray items = reply.value("items").toArray();
    for (int i = 0; i < items.size(); ++i)
        if (const QJsonObject *rule
            = ruleIn(knobs, client, items[i].toObject().value("id").toString()))
            items[i] = publishedOf(*rule);
    reply.insert("items", items);
    return reply;
}

// What a request needs after registration, copied into each call's coroutine.
struct Context
{
    DemoState *state;
    // The handler that answered these paths before this one took them over; shared, so that it
    // lives as long as a request is still using it.
    std::shared_ptr<Router::AsyncHandler> general;
};

QString clientOf(const DemoRequest &request)
{
    return request.queryValue("client_id").value_or(QString());
}

// A body that is not a JSON object gives an empty object.
QJsonObject replyOf(const DemoResponse &response)
{
    return QJsonDocument::fromJson(response.body).object();
}

// Both parameters are taken by value because the coroutine goes on after its caller has returned;
// references could dangle after the first wait.
QCoro::Task<DemoResponse> answer(Context context, DemoRequest request)
{
    // Looked up after every wait: a test may reset the platform meanwhile.
    DemoState *state = context.state;
    const auto knobs = [state]() -> DemoMaintenance & { return state->feature<DemoMaintenance>(); };
    const auto rules
        = [state]() -> DemoMaintenanceRules & { return state->feature<DemoMaintenanceRules>(); };
    // "/native-maintenance/rules/12" gives "rules" and "12". Parts are read with value(), so a
    // missing one is an empty string and not an access out of range.
    const QStringList parts
        = request.path.mid(int(qstrlen(DemoMaintenance::kPrefix))).split(u'/', Qt::SkipEmptyParts);
    const QString head = parts.value(0);
    const QString client = clientOf(request);
    if (head == "rule-meters") {
        const QString asset = parts.value(1);
        const bool waited = co_await state->delays().wait(rules().stalledMeters.value(asset));
        if (!waited)
            co_return DemoResponse::error(503);
        // Checked after the stall, so a test can have a slow reply that then fails.
        if (rules().failingMeters.contains(asset))
            co_return refusal(503,
                              QStringLiteral("The asset's meters are not available right now."));
        // The general handler goes first, so that its checks apply here too; a reply other than
        // 200 is passed on as it is.
        DemoResponse general = co_await (*context.general)(request);
        if (general.status != 200)
            co_return general;
        QJsonObject reply = replyOf(general);
        const QJsonObject meters = metersOf(asset);
        reply.insert("meter_kinds", meters.value("meter_kinds"));
        reply.insert("meters", meters.value("meters"));
        co_return DemoResponse::json(reply);
    }
    if (head == "rule-timeline") {
        if (rules().failingTimeline)
            co_return refusal(503, QStringLiteral("The timeline is not available right now."));
        DemoResponse general = co_await (*context.general)(request);
        if (general.status != 200)
            co_return general;
        // Follows the general handler, which may have made the client's records just now. No wait
        // comes after this, so the rule pointer below stays valid.
        prepare(rules(), knobs(), client);
        QJsonObject reply = replyOf(general);
        QJsonObject timelines;
        // An unknown rule gives an empty "timelines" object, and a kind without points is left out
        // of it.
        if (const QJsonObject *rule = ruleIn(knobs(), client, parts.value(1)))
            for (const QString &kind : {QStringLiteral("hours"), QStringLiteral("km")})
                if (const QJsonArray points = timelineOf(*rule, kind); !points.isEmpty())
                    timelines.insert(kind, points);
        reply.insert("timelines", timelines);
        co_return DemoResponse::json(reply);
    }
    // A request without a JSON body gives an empty action, which matches none of the write cases
    // below.
    const std::optional<QJsonDocument> body = request.json();
    const QJsonObject write = body ? body->object() : QJsonObject();
    const QString action = write.value("action").toString();
    const bool ruleWrite = request.method == "POST" && head == "rules";
    const bool clone
        = request.method == "POST" && head == "resources" && parts.value(1) == "rule_tools";
    if ((ruleWrite && action == "set_active") || (clone && write.value("action") == "clone")) {
        // The rule's id follows "rules" in a record write, but "resources/rule_tools" in a clone,
        // one part further on.
        const QString id = ruleWrite ? parts.value(1) : parts.value(2);
        // Refused before the general handler sees the write, so the rule stays unchanged.
        if (rules().failingRules.contains(id))
            co_return refusal(422, QStringLiteral("This rule cannot be changed right now."));
    }
    if (ruleWrite && (action == "create" || action == "save")) {
        // Checked ahead of the general handler too: once it has run, the write would already be
        // stored.
        if (const std::optional<QString> problem
            = basesProblem(write.value("data").toObject(), true))
            co_return refusal(422, *problem);
    }
    DemoResponse general = co_await (*context.general)(request);
    if (request.method == "GET" && head == "rules" && general.status == 200) {
        prepare(rules(), knobs(), client);
        co_return DemoResponse::json(withPrepared(knobs(), client, replyOf(general)));
    }
    // Reads of other sections, clones and failed writes leave as the general handler answered
    // them; what follows is for applied rule writes.
    if (!ruleWrite || general.status != 200)
        co_return general;
    QJsonObject reply = replyOf(general);
    // The id comes from the reply and not from the path, since a new rule gets its id in the
    // general handler.
    const QString id = reply.value("item").toObject().value("id").toString();
    // Fetched after the last wait; a co_await added below this line could leave the pointer
    // dangling.
    QJsonObject *rule = ruleIn(knobs(), client, id);
    if (!rule)
        co_return general;
    QJsonObject data = rule->value("data").toObject();
    if (action == "create") {
        // A rule whose first basis is a time basis is not offered "complete_early", as time bases
        // produce no early points.
        QJsonArray actions {"save", "set_active"};
        if (data.value("bases").toArray().first().toObject().value("kind") != "time")
            actions.append("complete_early");
        rule->insert("actions", actions);
        // A draft stays "draft" even when it is marked active. The filter value below follows the
        // same order but says "inactive" where the status says "paused".
        rule->insert("status",
                     data.value("draft").toBool()        ? "draft"
                         : data.value("active").toBool() ? "active"
                                                         : "paused");
        QJsonArray filters {data.value("draft").toBool()        ? "draft"
                                : data.value("active").toBool() ? "active"
                                                                : "inactive"};
        data.insert("_filters", filters);
    }
    if (action == "create" || action == "save") {
        // New guides become guides of the client; the rows keep their ids.
        QJsonArray bases = data.value("bases").toArray();
        for (int b = 0; b < bases.size(); ++b) {
            QJsonObject basis = bases[b].toObject();
            QJsonArray rows = basis.value("intervals").toArray();
            for (int r = 0; r < rows.size(); ++r) {
                QJsonObject row = rows[r].toObject();
                QJsonArray ids = row.value("guide_ids").toArray();
                for (const QJsonValue &name : row.value("new_guides").toArray()) {
                    QList<QJsonObject> &guides = knobs().records[client]["guides"];
                    // The id follows from the number of guides: with 12 in the list the new one is
                    // 90012 and the next 90013. It is unique as long as no guide is removed.
                    const QString made = QString::number(90000 + int(guides.size()));
                    guides.append(QJsonObject {{"id", made},
                                               {"section", "guides"},
                                               {"title", name},
                                               {"subtitle", ""},
                                               {"status", "active"},
                                               {"revision", "r1"},
                                               {"can_edit", true},
                                               {"actions", QJsonArray {"save"}},
                                               {"data", QJsonObject {}}});
                    ids.append(made);
                }
                // The names are dropped once their guides exist, so passing over the same stored
                // rule again makes no second set.
                row.remove("new_guides");
                row.insert("guide_ids", ids);
                // Qt's JSON values are copies, so each level has to be written back: row, rows,
                // basis, bases and then the rule's data.
                rows[r] = row;
            }
            basis.insert("intervals", rows);
            bases[b] = basis;
        }
        data.insert("bases", bases);
    }
    if (action == "complete_early") {
        // The chosen interval is read from the rule's stored data and matched against the early
        // points of the last computation, so this has to come before computeSchedule rewrites
        // them.
        const QString interval = data.value("interval_id").toString();
        QJsonObject lasts = data.value("last_service").toObject();
        for (const QJsonValue &point : data.value("early_points").toArray())
            if (point.toObject().value("interval_id").toString() == interval) {
                const QJsonObject chosen = point.toObject();
                // Kept per kind, so a service by hours leaves the last one by km alone.
                // "cleared_value" is where comingOf starts counting: with 1750 due and a reading
                // of 1600, "scheduled" stores 1750 and any other choice 1600.
                lasts.insert(chosen.value("kind").toString(),
                             QJsonObject {{"value", chosen.value("due")},
                                          {"interval", chosen.value("interval")},
                                          {"cleared", true},
                                          {"cleared_value",
                                           data.value("next_service_from") == "scheduled"
                                               ? chosen.value("due")
                                               : chosen.value("current")}});
            }
        data.insert("last_service", lasts);
        // These two belong to the one write and not to the rule; left in place, they would
        // complete a service again at the next pass.
        data.remove("interval_id");
        data.remove("next_service_from");
    }
    rule->insert("data", data);
    // The data is stored first because computeSchedule reads it from the rule. A draft gets no new
    // schedule.
    if (!data.value("draft").toBool())
        computeSchedule(*rule);
    // The general handler's item predates the new schedule and guide ids, so the reply takes the
    // stored rule instead.
    reply.insert("item", publishedOf(*rule));
    co_return DemoResponse::json(reply);
}

} // namespace

// Gives the asset's reading whether or not metersOf lists a meter for it, so an asset shown
// without meters still has a value here. Any kind other than "km" gives hours.
double demoMaintenanceReading(const QString &assetId, const QString &kind)
{
    const auto [hours, km] = readingsOf(assetId);
    return kind == u"km" ? km : hours;
}

void registerMaintenanceRuleRoutes(Router &router, DemoState &state)
{
    const QString pattern = QString::fromLatin1(DemoMaintenance::kPrefix) + QStringLiteral("*");
    for (const char *method : {"GET", "POST"}) {
        // The present handler is fetched before the new one is added under the same pattern; the
        // other way round, the new handler could end up calling itself. The state is held by
        // pointer and must outlive the router's use of it.
        Context context {&state,
                         std::make_shared<Router::AsyncHandler>(router.handler(method, pattern))};
        router.addAsync(method, pattern, [context](DemoRequest request) {
            return answer(context, std::move(request));
        });
    }
}
