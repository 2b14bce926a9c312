// The platform's native maintenance interface over fixture records of two
// clients, in the reply forms the maintenance client reads.
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/maintenance_billing_routes.h"
#include "tools/demo_platform/routes/maintenance_evidence_routes.h"
#include "tools/demo_platform/routes/maintenance_inventory_routes.h"
#include "tools/demo_platform/routes/maintenance_planning_routes.h"
#include "tools/demo_platform/routes/maintenance_record_fixture.h"
#include "tools/demo_platform/routes/maintenance_rule_routes.h"
#include "tools/demo_platform/routes/maintenance_write_checks.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>

namespace {

// The first path part has to be one of these names for routeOf() to read it as a record section,
// and bootstrapReply() writes one can_create entry for each, so a section added here also needs
// records in fixtureOf().
const QStringList kSections {QStringLiteral("orders"), QStringLiteral("guides"),
                             QStringLiteral("parts"), QStringLiteral("service"),
                             QStringLiteral("rules")};
// A name's place decides its id in techniciansOf(), so inserting a name anywhere but at the end
// gives the later people new ids and moves the assignments that are dealt out by index.
const QStringList kTechnicians {QStringLiteral("Sam Ortega"), QStringLiteral("Priya Nair"),
                                QStringLiteral("Lee Walker"), QStringLiteral("Ana Costa")};

// Ids are computed as numbers but kept and sent as text, so lookups compare strings; code that
// needs the next free id turns them back with toInt().
QString idText(int number)
{
    return QString::number(number);
}

// Keeps the order of the pairs it is given, so the order of a choice list in the bootstrap reply
// is the order in which its caller built it.
QJsonArray choices(const QList<QPair<QString, QString>> &items)
{
    QJsonArray list;
    for (const auto &[id, label] : items)
        list.append(QJsonObject {{"id", id}, {"label", label}});
    return list;
}

// Built from the base alone, so each call gives the same ids: 401 to 408 for base 0 and 5401 to
// 5408 for base 5000. The guide records, the orders' guide_id and the bootstrap choices agree
// because they all take their ids from here.
QList<QPair<QString, QString>> guidesOf(const DemoMaintenanceClient &client)
{
    const QStringList names {"250 h service",    "Brake inspection", "Pre-summer check",
                             "Hydraulic hoses",  "Tyre rotation",    "Annual registration",
                             "Electrical check", "Cabin and safety"};
    QList<QPair<QString, QString>> guides;
    for (int i = 0; i < names.size(); ++i)
        guides.append({idText(client.base + 400 + i + 1), names.at(i)});
    return guides;
}

// Ids are base + 501 to base + 504. Orders and service notifications store an id together with its
// name from this list, and the bootstrap reply offers the same ids as technicians and recipients.
QList<QPair<QString, QString>> techniciansOf(const DemoMaintenanceClient &client)
{
    QList<QPair<QString, QString>> people;
    for (int i = 0; i < kTechnicians.size(); ++i)
        people.append({idText(client.base + 500 + i + 1), kTechnicians.at(i)});
    return people;
}

// Gives fixture records and records created by a write the same shape. The priority follows the
// id, not the content: 1002 divides by 3 and is High, 1003 leaves 1 and is Medium, 1004 leaves 2
// and is Low. An empty asset id is sent as null. The revision starts at r1, which nextRevision()
// counts up from.
QJsonObject record(const QString &section, int id, const QString &title, const QString &subtitle,
                   const QString &status, const QString &assetId, QJsonObject data,
                   const QStringList &filters, QStringList actions)
{
    // The filter keys travel inside the record's data so that listReply() can count and match them
    // without knowing the section. They are for this platform alone, and published() takes them
    // out before a record is sent.
    data.insert("_filters", QJsonArray::fromStringList(filters));
    return QJsonObject {{"id", idText(id)},
                        {"section", section},
                        {"title", title},
                        {"subtitle", subtitle},
                        {"status", demoMaintenanceStatusLabel(status)},
                        {"priority",
                         id % 3 == 0       ? "High"
                             : id % 3 == 1 ? "Medium"
                                           : "Low"},
                        {"asset_id", assetId.isEmpty() ? QJsonValue() : QJsonValue(assetId)},
                        {"revision", "r1"},
                        {"can_edit", true},
                        {"actions", QJsonArray::fromStringList(actions)},
                        {"data", data}};
}

// Wraps round after eight codes: index 7 gives "20" and index 8 gives "0" again. The index must
// not be negative, as at() checks no lower bound in a release build.
QString maintenanceTypeOf(int index)
{
    static const QStringList codes {"0", "1", "2", "3", "4", "5", "6", "20"};
    return codes.at(index % codes.size());
}

// The order matters: ruleDueOf() uses a rule's place in this list to pick from its own two tables,
// so a new or moved urgency needs the same change there.
const QStringList kUrgencies {"normal", "warning", "critical", "overdue"};

// Goes by the rule's number: 0 is hours, 1 is km, 2 is time, then round again. The service
// notifications work out their kind by the same remainders, which keeps notification n in step
// with rule n; change both together.
QString ruleKindOf(int rule)
{
    return rule % 3 == 0 ? "hours" : (rule % 3 == 1 ? "km" : "time");
}

// When a rule's next service is due: a date, or a meter value against the
// asset's meter as it reads now, on the side its urgency says.
struct RuleDue
{
    // Set for time rules and empty for meter rules. Callers test it to decide whether to write a
    // date or the two numbers below.
    std::optional<QDate> date;
    // The meter value at which the service falls due, in the rule's own unit; it stays 0 when a
    // date is set.
    double value = 0;
    double reading = 0;
};

// Works out the due point from the rule number alone, plus today's date or the asset's meter. Rule
// 5 is a time rule with urgency "warning" and falls due ten days from today; rule 7 is a km rule
// with urgency "overdue" and falls due 400 km below the present reading. The notifications and the
// rules both call this, so their figures match for the same number and asset.
RuleDue ruleDueOf(int rule, const QString &assetId)
{
    // One entry for each urgency, in the order of kUrgencies; the last is negative in both tables,
    // which puts an overdue service in the past or below the meter.
    static const int daysAhead[] {40, 10, 3, -5};
    static const int unitsAhead[] {200, 60, 20, -40};
    const int urgency = rule % int(kUrgencies.size());
    const QString kind = ruleKindOf(rule);
    if (kind == u"time")
        return {QDate::currentDate().addDays(daysAhead[urgency]), 0, 0};
    const double reading = demoMaintenanceReading(assetId, kind);
    // Distances are ten times the hour figures, so the "warning" entry of 60 means 60 hours for an
    // hours rule and 600 for a km rule.
    return {std::nullopt, reading + unitsAhead[urgency] * (kind == u"km" ? 10 : 1), reading};
}

// Builds every section of one client in one go. Variety comes from remainders of the loop index,
// so a given number has the same state, asset and links each time; the due dates and meter values
// alone depend on when it runs. recordsOf() keeps the result, and later writes change that copy.
QHash<QString, QList<QJsonObject>> fixtureOf(const DemoMaintenanceClient &client)
{
    QHash<QString, QList<QJsonObject>> sections;
    const auto &assets = client.assets;
    const auto guides = guidesOf(client);
    const auto people = techniciansOf(client);
    const QStringList orderStates {"open", "completed", "draft", "awaiting_parts", "out_of_use"};
    const QStringList repairs {"Replace brake pads", "Hydraulic leak", "Windscreen chip",
                               "Engine light on",    "Service due",    "Tyre damage"};
    const QStringList checks {"Brakes within wear limits", "Fluid levels correct",
                              "Lights and indicators work", "Tyres free of damage"};
    // The count of 30 is tied to the notifications further down, which link to orders by i % 30;
    // with fewer orders some of those links would point at nothing.
    for (int i = 0; i < 30; ++i) {
        const QString state = orderStates.at(i % orderStates.size());
        const auto &asset = assets.at(i % assets.size());
        const auto &person = people.at(i % people.size());
        QJsonArray questions;
        // The number of answered questions follows the order's number: order 3 has its first three
        // answered and the fourth null, order 4 has all four answered, order 5 none. A question id
        // is the order id times ten plus its place, so question 2 of order 1003 is 10032, and ids
        // stay distinct while an order has at most ten questions.
        for (int q = 0; q < 4; ++q)
            questions.append(QJsonObject {{"id", (client.base + 1000 + i) * 10 + q},
                                          {"title", checks.at(q)},
                                          {"answer", q < i % 5 ? QJsonValue(true) : QJsonValue()}});
        // The state is used twice: as the status, which record() turns into a label, and as the
        // raw filter key by which the list counts and selects the order.
        sections["orders"].append(record("orders", client.base + 1000 + i,
                                         repairs.at(i % repairs.size()) + " – " + asset.second,
                                         asset.second, state, asset.first,
                                         {{"assigned_to", person.first},
                                          {"assigned_to_name", person.second},
                                          {"guide_id", guides.at(i % guides.size()).first},
                                          {"questions", questions}},
                                         {state}, {"save", "complete", "add_note"}));
    }
    // The last of the eight guides is archived in both status and filter key, so there is one
    // record to show under each. Signatures are required on every other guide, starting with the
    // first.
    for (int i = 0; i < guides.size(); ++i) {
        QJsonArray questions;
        // Gives guides of three to six questions, and the second question of each asks for a photo
        // on yes.
        for (int q = 0; q < 3 + i % 4; ++q)
            questions.append(QJsonObject {{"text", QStringLiteral("Check %1").arg(q + 1)},
                                          {"photo_required_on_yes", q == 1}});
        sections["guides"].append(
            record("guides", guides.at(i).first.toInt(), guides.at(i).second, "Checklist",
                   i == 7 ? "archived" : "active", {},
                   {{"questions", questions}, {"signature_required", i % 2 == 0}},
                   {i == 7 ? "archived" : "active"}, {"save", "copy", "archive"}));
    }
    const QStringList partNames {"Oil filter",  "Air filter",     "Brake pad set", "Hydraulic hose",
                                 "Fan belt",    "Wiper blade",    "Coolant 5 L",   "Battery 12 V",
                                 "Fuel filter", "Headlight globe"};
    // Twenty parts share ten names; the second round adds "(heavy duty)" so that no title appears
    // twice. Every fourth part is low on stock with a quantity of 1, while the others hold 12 plus
    // their number.
    for (int i = 0; i < 20; ++i) {
        const bool low = i % 4 == 0;
        sections["parts"].append(
            record("parts", client.base + 2000 + i,
                   partNames.at(i % partNames.size()) + (i >= 10 ? " (heavy duty)" : ""),
                   QStringLiteral("PN-%1").arg(7000 + i), low ? "low_stock" : "in_stock", {},
                   {{"stock", QJsonArray {QJsonObject {{"quantity", low ? 1 : 12 + i}}}},
                    {"unit_price", 18.5 + i * 3},
                    {"unit_label", "each"}},
                   {low ? "low_stock" : "in_stock"}, {"save", "adjust_stock"}));
    }
    // Kind, assignment, order link and cleared state run on different remainders (3, 3, 2 and 5),
    // so the forty notifications mix them. Number 4 is cleared and has an order but no technician;
    // number 3 is open and assigned but has no order.
    for (int i = 0; i < 40; ++i) {
        const auto &asset = assets.at(i % assets.size());
        const bool cleared = i % 5 == 4;
        const bool assigned = i % 3 == 0;
        const bool withOrder = i % 2 == 0;
        QJsonObject data {{"kind", i % 3 == 2 ? "time" : (i % 3 == 1 ? "km" : "hours")},
                          {"rule_name", guides.at(i % guides.size()).second},
                          {"cleared", cleared},
                          {"notes", i % 7 == 0 ? "Check the left rear first." : ""},
                          {"book_service", i % 4 == 1},
                          {"type", QString::number(i % 7)}};
        // The service its rule (the rule of the same number) has coming.
        const RuleDue due = ruleDueOf(i, asset.first);
        // The key "due" holds either ISO date text or a number, and a reader tells them apart by
        // type. The present reading goes along with a number only, since a date has no meter to
        // compare with.
        if (due.date)
            data.insert("due", due.date->toString(Qt::ISODate));
        else {
            data.insert("due", due.value);
            data.insert("current_reading", due.reading);
        }
        // Numbers 30 to 39 wrap round to the first orders, so notification 32 points at the same
        // order as notification 2.
        if (withOrder)
            data.insert("work_order_id", idText(client.base + 1000 + i % 30));
        if (assigned) {
            const auto &person = people.at(i % people.size());
            data.insert("assigned_to", person.first);
            data.insert("assigned_to_name", person.second);
        }
        // A cleared notification carries the key "completed" alone. An open one carries
        // "incomplete" and one of the two assignment keys, so among these records the assigned and
        // not assigned counts add up to the incomplete count.
        QStringList filters {cleared ? "completed" : "incomplete"};
        if (!cleared)
            filters.append(assigned ? "assigned" : "not_assigned");
        QJsonObject notification
            = record("service", client.base + 3000 + i, data.value("rule_name").toString(),
                     asset.second, cleared ? "cleared" : "open", asset.first, data, filters,
                     {"save", "record_service", "create_work_order"});
        sections["service"].append(notification);
    }
    // Draft is decided first and rules out active: rule 44 would be paused by its remainder of 5
    // but counts as a draft. Rule 4 is paused, rule 8 is a draft and rule 3 is active.
    for (int i = 0; i < 45; ++i) {
        const auto &asset = assets.at(i % assets.size());
        const bool draft = i % 9 == 8;
        const bool active = !draft && i % 5 != 4;
        const QString urgency = kUrgencies.at(i % kUrgencies.size());
        const QString kind = ruleKindOf(i);
        // A time basis repeats every 6 months. Meter bases step through 250, 300, 350 and 400, so
        // rule 3 has an interval of 400 hours.
        QJsonObject basis {{"kind", kind},
                           {"interval", kind == "time" ? 6 : 250 + 50 * (i % 4)},
                           {"repeat", true}};
        if (kind == "time")
            basis.insert("time_unit", "months");
        const RuleDue due = ruleDueOf(i, asset.first);
        QJsonObject nextDue {{"text",
                              urgency == "overdue"      ? "Overdue"
                                  : urgency == "normal" ? "Upcoming"
                                                        : "Due soon"},
                             {"unit", kind == "km" ? "km" : "h"}};
        // Rules use separate keys for a date and a meter value, where the notifications above put
        // both under "due".
        if (due.date) {
            nextDue.insert("next_due_date", due.date->toString(Qt::ISODate));
        } else {
            nextDue.insert("next_due_value", due.value);
            nextDue.insert("current_reading", due.reading);
        }
        if (urgency == "overdue")
            nextDue.insert("overdue_cycles", 1 + i % 2);
        // progress_percent runs from 0 to 129, so some rules are past 100: rule 7 stands at 119.
        // Sorting by due date goes by this number rather than by the due date itself.
        QJsonObject data {{"active", active},
                          {"draft", draft},
                          {"type", maintenanceTypeOf(i)},
                          {"bases", QJsonArray {basis}},
                          {"create_work_order", i % 2 == 0},
                          {"schedule",
                           QJsonObject {{"urgency", urgency},
                                        {"next_due", nextDue},
                                        {"progress_percent", (i * 17) % 130},
                                        {"service_state", i % 3 == 0 ? "outstanding" : "clear"}}}};
        // Each rule gets exactly one of draft, active and inactive; the keys added after that
        // overlap with it. Rule 7 is active, overdue and completed this month, so it is counted
        // under all three.
        QStringList filters;
        if (draft)
            filters.append("draft");
        else if (active)
            filters.append("active");
        else
            filters.append("inactive");
        // The due keys are held back from drafts and paused rules even when their schedule carries
        // the urgency, so those two counts cover rules that are running.
        if (active && urgency == "overdue")
            filters.append("overdue");
        if (active && (urgency == "warning" || urgency == "critical"))
            filters.append("due_soon");
        if (i % 6 == 1)
            filters.append("completed_this_month");
        // applyWrite() refuses an action that is not in this list with a 403, so leaving out
        // complete_early for time rules also blocks it on the server side.
        QStringList actions {"save", "set_active"};
        if (kind != "time")
            actions.append("complete_early");
        sections["rules"].append(record("rules", client.base + 4000 + i,
                                        guides.at(i % guides.size()).second + " · " + asset.second,
                                        asset.second,
                                        draft        ? "draft"
                                            : active ? "active"
                                                     : "paused",
                                        asset.first, data, filters, actions));
    }
    addMaintenanceRecordFixture(sections, client.base, client.assets);
    return sections;
}

// What every reply starts with; the bad-reply knob bends it.
QJsonObject envelope(DemoMaintenance &knobs, const QString &route, const DemoAccount &account,
                     const QString &clientId, bool bootstrap)
{
    // The bend applies when the configured route name equals this one, and it spoils a single
    // field: the version becomes 2, the user id turns into a number, or the client id becomes 999.
    // The rest of the reply stays in its proper form.
    const bool bad = knobs.badRoute == route;
    QJsonObject reply {
        {"version", bad && knobs.badReply == DemoMaintenance::BadReply::version2 ? 2 : 1}};
    if (bad && knobs.badReply == DemoMaintenance::BadReply::numericUserId)
        reply.insert("website_user_id", account.websiteUserId);
    else
        reply.insert("website_user_id", QString::number(account.websiteUserId));
    const QString client = bad && knobs.badReply == DemoMaintenance::BadReply::wrongClient
        ? QStringLiteral("999")
        : clientId;
    // The bootstrap reply names the client under a different key from the other routes, because
    // there the platform may have picked the client itself.
    reply.insert(bootstrap ? "selected_client_id" : "client_id", client);
    return reply;
}

// Refusals carry one "error" text. applyWrite() returns the same shape by hand, since its replies
// are pairs that can be stored for replay.
DemoResponse failure(int status, const QString &text)
{
    return DemoResponse::json(QJsonObject {{"error", text}}, status);
}

// The record as the platform sends it: without the fixture's own keys.
QJsonObject published(QJsonObject record, bool readOnly)
{
    // data is a copy of the nested object, so the shortened one has to be put back. The stored
    // record is untouched and keeps its filter keys for the next list. A read-only client can lose
    // can_edit here, but a record that already says false is not raised to true.
    QJsonObject data = record.value("data").toObject();
    data.remove("_filters");
    record.insert("data", data);
    if (readOnly)
        record.insert("can_edit", false);
    return record;
}

// Fills a client's sections on first use and hands out the stored ones after that, so writes last
// between requests. The test is on the hash of sections, not on the lists in it: deleting the last
// notification leaves an empty list and does not bring the fixture back. The reference points into
// a hash, so fetch it again after a call that may insert into it.
QHash<QString, QList<QJsonObject>> &recordsOf(DemoMaintenance &knobs,
                                              const DemoMaintenanceClient &client)
{
    auto &records = knobs.records[client.id];
    if (records.isEmpty())
        records = fixtureOf(client);
    return records;
}

// Needs no client_id, unlike the other routes: without one it picks the first client. An unknown
// client and one set as lost get the same 403. Apart from the records and knobs, the choices come
// from the client's base, so their ids agree with those the records name.
DemoResponse bootstrapReply(DemoMaintenance &knobs, const DemoAccount &account,
                            const DemoState::Session &session, const DemoRequest &request)
{
    const std::optional<QString> asked = request.queryValue("client_id");
    const QString clientId = asked.value_or(demoMaintenanceClients().first().id);
    const DemoMaintenanceClient *client = demoMaintenanceClient(clientId);
    if (!client || (knobs.lostClient && *knobs.lostClient == clientId))
        return failure(403, "This client is not available.");
    const bool readOnly = knobs.readOnlyClient && *knobs.readOnlyClient == clientId;
    QJsonObject reply = envelope(knobs, "bootstrap", account, clientId, true);
    QList<QPair<QString, QString>> clients;
    for (const DemoMaintenanceClient &each : demoMaintenanceClients())
        clients.append({each.id, each.name});
    reply.insert("clients", choices(clients));
    reply.insert("assets", choices(client->assets));
    reply.insert("customers",
                 choices({{idText(client->base + 601), client->name + " Contracts"},
                          {idText(client->base + 602), "Council works"}}));
    reply.insert("sites",
                 choices({{idText(client->base + 701), "North depot"},
                          {idText(client->base + 702), "South depot"},
                          {idText(client->base + 703), "Quarry yard"}}));
    reply.insert("technicians", choices(techniciansOf(*client)));
    reply.insert("recipients", choices(techniciansOf(*client)));
    // With the guides rules made since.
    QList<QPair<QString, QString>> guides = guidesOf(*client);
    // Adds guides that exist as records but are not among the fixed eight, such as one created by
    // a write. The fixed ones are guide records as well, hence the comparison by id. The lookup
    // asserts a known client, which the check at the top has settled.
    for (const QJsonObject &guide : demoMaintenanceRecords(knobs, clientId, "guides")) {
        const QString id = guide.value("id").toString();
        if (std::none_of(guides.cbegin(), guides.cend(),
                         [&id](const auto &known) { return known.first == id; }))
            guides.append({id, guide.value("title").toString()});
    }
    reply.insert("guides", choices(guides));
    reply.insert("locations", choices({{idText(client->base + 801), "Main store"}}));
    reply.insert("parts", QJsonArray());
    reply.insert("suppliers", choices({{idText(client->base + 851), "Coastal Parts Co"}}));
    reply.insert("kits", QJsonArray());
    reply.insert("rules", QJsonArray());
    reply.insert("resources",
                 QJsonArray {"schedule", "service_history", "rule_tools", "service_technicians",
                             "purchase_orders", "kits", "suppliers", "locations", "catalogue",
                             "billing", "evidence", "documents", "comments", "guide_tools"});
    QJsonArray features {"rule_filters",     "rule_meters",     "rule_sort",
                         "rule_status",      "rule_timeline",   "rule_types",
                         "service_due_sort", "service_filters", "service_status"};
    if (knobs.newGuides)
        features.append("rule_new_guides");
    // Goes from the end because removeAt() moves the later entries down; walking forwards would
    // skip the entry after each one removed.
    for (qsizetype i = features.size() - 1; i >= 0; --i) {
        if (knobs.withheldFeatures.contains(features.at(i).toString()))
            features.removeAt(i);
    }
    reply.insert("features", features);
    QJsonObject questions;
    for (const auto &[id, label] : guidesOf(*client))
        questions.insert(id, 3 + id.toInt() % 4);
    // Gives every guide offered in the guides list an entry, with 0 for those that the loop above
    // did not reach.
    for (const auto &[id, label] : guides) {
        if (!questions.contains(id))
            questions.insert(id, 0);
    }
    reply.insert("guide_questions", questions);
    QJsonObject canCreate;
    for (const QString &section : kSections)
        canCreate.insert(section, !readOnly);
    reply.insert("can_create", canCreate);
    // answer() compares this session token with the csrftoken cookie on each POST it handles.
    reply.insert("csrf_token", session.csrfToken);
    return DemoResponse::json(reply);
}

// An empty query matches every record. Otherwise the text may sit anywhere in the title or the
// subtitle, in upper or lower case; listReply() has trimmed it by then.
bool matchesSearch(const QJsonObject &record, const QString &query)
{
    return query.isEmpty() || record.value("title").toString().contains(query, Qt::CaseInsensitive)
        || record.value("subtitle").toString().contains(query, Qt::CaseInsensitive);
}

// A parameter that is absent sets no limit, and those present must all hold. types and kinds are
// comma lists in which one match is enough.
bool matchesFilters(const QJsonObject &record, const DemoRequest &request)
{
    const QJsonObject data = record.value("data").toObject();
    if (const auto types = request.queryValue("types")) {
        if (!types->split(u',').contains(data.value("type").toString()))
            return false;
    }
    // Looks at the first basis only. A record without bases yields an empty kind, so a list such
    // as "hours,km" leaves it out.
    if (const auto kinds = request.queryValue("kinds")) {
        const QString kind
            = data.value("bases").toArray().first().toObject().value("kind").toString();
        if (!kinds->split(u',').contains(kind))
            return false;
    }
    // "asset-17" keeps the records whose asset_id is "17"; the 6 is the length of the "asset-"
    // prefix. Other scope values pass without narrowing the list.
    if (const auto scope = request.queryValue("scope")) {
        if (scope->startsWith("asset-") && record.value("asset_id").toString() != scope->mid(6))
            return false;
    }
    return true;
}

// Turns every sort key into text so that one string comparison serves them all. An unknown key
// falls back to the title.
QString sortText(const QJsonObject &record, const QString &key)
{
    if (key == "asset")
        return record.value("subtitle").toString();
    // Zeros pad the percentage to four digits because text is compared from the left: 9 becomes
    // "0009" and sorts before "0119", whereas plain "119" would come before "9". A record without
    // a schedule counts as 0.
    if (key == "due")
        return QStringLiteral("%1").arg(record.value("data")
                                            .toObject()
                                            .value("schedule")
                                            .toObject()
                                            .value("progress_percent")
                                            .toInt(),
                                        4, 10, QLatin1Char('0'));
    return record.value("title").toString();
}

// Looks at the first six rules as they now stand and skips inactive ones without taking a seventh
// in their place, so the list may be shorter than six. The figures come from the rule's place:
// place 2 is due in 20 h, and place 3 is overdue with a remaining value of -20.
QJsonArray upcomingOf(const DemoMaintenanceClient &client, const QList<QJsonObject> &rules)
{
    QJsonArray upcoming;
    const auto guides = guidesOf(client);
    for (int i = 0; i < 6 && i < rules.size(); ++i) {
        const QJsonObject rule = rules.at(i);
        const QJsonObject data = rule.value("data").toObject();
        if (!data.value("active").toBool())
            continue;
        upcoming.append(QJsonObject {
            {"rule_id", rule.value("id")},
            {"interval_id", idText(9000 + i)},
            {"rule_name", rule.value("title")},
            {"interval_label", QStringLiteral("%1 h service").arg(250 * (i + 1))},
            {"asset_reference", rule.value("subtitle")},
            {"asset_id", rule.value("asset_id")},
            {"text", i % 3 == 0 ? "Overdue by 20 h" : QStringLiteral("Due in %1 h").arg(10 * i)},
            {"remaining", i % 3 == 0 ? -20 : 10 * i},
            {"can_edit", true},
            {"guides",
             QJsonArray {QJsonObject {{"id", guides.at(i % guides.size()).first},
                                      {"label", guides.at(i % guides.size()).second}}}},
        });
    }
    return upcoming;
}

// Narrows in two stages: search and parameter filters decide what is counted, then the chosen
// filter key decides what is listed. That way the counts of the other keys stay the same while the
// user switches between them. Sorting comes before paging, so that a page is a slice of the whole
// ordered result.
DemoResponse listReply(DemoMaintenance &knobs, const DemoAccount &account,
                       const DemoMaintenanceClient &client, const QString &section,
                       const DemoRequest &request)
{
    const QString sort = request.queryValue("sort").value_or(QString());
    if (knobs.refuseDueSort && (sort == "due" || sort == "-due"))
        return failure(400, "Too many records to sort by due date.");
    const QString filter = request.queryValue("filter").value_or(QString());
    const QString query = request.queryValue("q").value_or(QString()).trimmed();
    const QList<QJsonObject> &all = recordsOf(knobs, client)[section];
    QList<QJsonObject> matching;
    QJsonObject counts {{"all", 0}};
    for (const QJsonObject &record : all) {
        if (!matchesSearch(record, query) || !matchesFilters(record, request))
            continue;
        counts["all"] = counts.value("all").toInt() + 1;
        const QJsonArray filters = record.value("data").toObject().value("_filters").toArray();
        // A record raises the count of each of its keys, so the counts by key can add up to more
        // than "all".
        for (const QJsonValue &key : filters)
            counts[key.toString()] = counts.value(key.toString()).toInt() + 1;
        // "coming_up" is not among the keys that the notifications above are given, so choosing it
        // lists none of them and leaves the separate upcoming list to fill the reply.
        if (filter.isEmpty() || filters.contains(filter))
            matching.append(record);
    }
    if (!sort.isEmpty()) {
        const bool descending = sort.startsWith(u'-');
        const QString key = descending ? sort.mid(1) : sort;
        // The sort is stable and descending order swaps the two sides instead of reversing the
        // result, so records with equal keys keep their stored order both ways. Each page sorts
        // afresh, and a steady order keeps records from repeating or going missing between pages.
        std::stable_sort(matching.begin(), matching.end(),
                         [&](const QJsonObject &a, const QJsonObject &b) {
                             return descending ? sortText(b, key) < sortText(a, key)
                                               : sortText(a, key) < sortText(b, key);
                         });
    }
    const bool readOnly = knobs.readOnlyClient && *knobs.readOnlyClient == client.id;
    // A cursor is "o" and an offset into the filtered, sorted result: "o25" starts at the 26th
    // match. It means the same place only when the next request repeats the search, filter and
    // sort. No cursor counts as "o0".
    const int offset = request.queryValue("cursor").value_or("o0").mid(1).toInt();
    // The lower limit of 1 makes the cursor move on with every page; a size of 0 would hand back
    // the same offset for ever.
    const int size = std::clamp(knobs.pageSize, 1, 200);
    QJsonArray items;
    for (int i = offset; i < matching.size() && i < offset + size; ++i)
        items.append(published(matching.at(i), readOnly));
    const bool bad = knobs.badRoute == "list";
    // Fills the page up to 201 entries, one more than the largest page size allowed above, by
    // repeating the first record. It needs a section that holds at least one record.
    if (bad && knobs.badReply == DemoMaintenance::BadReply::tooManyItems) {
        while (items.size() <= 200)
            items.append(published(all.first(), readOnly));
    }
    if (bad && knobs.badReply == DemoMaintenance::BadReply::duplicates && !items.isEmpty())
        items.append(items.first());
    QJsonObject reply = envelope(knobs, "list", account, client.id, false);
    reply.insert("items", items);
    // null marks the last page. With 30 matches and a page size of 25 the first reply gives "o25";
    // the second finds 50 is not below 30 and gives null.
    reply.insert("next_cursor",
                 offset + size < matching.size()
                     ? QJsonValue(QStringLiteral("o%1").arg(offset + size))
                     : QJsonValue());
    reply.insert("counts", counts);
    // The reply holds its own copy of the counts, so they are inserted again once coming_up is
    // added. The upcoming list itself goes out with the first page alone, and only with no filter
    // or its own, while its count is in every service reply.
    if (section == "service") {
        const QJsonArray upcoming = upcomingOf(client, recordsOf(knobs, client)["rules"]);
        counts.insert("coming_up", upcoming.size());
        reply.insert("counts", counts);
        if (offset == 0 && (filter.isEmpty() || filter == "coming_up"))
            reply.insert("upcoming", upcoming);
    }
    return DemoResponse::json(reply);
}

// The pointer leads into the stored list, so changes through it are lasting. It holds until that
// list is appended to or has a record removed; look the record up again after either.
QJsonObject *findRecord(DemoMaintenance &knobs, const DemoMaintenanceClient &client,
                        const QString &section, const QString &id)
{
    QList<QJsonObject> &records = recordsOf(knobs, client)[section];
    for (QJsonObject &record : records) {
        if (record.value("id").toString() == id)
            return &record;
    }
    return nullptr;
}

// "r1" becomes "r2" and "r9" becomes "r10". Text without a number after its first letter starts
// again at "r1".
QString nextRevision(const QString &revision)
{
    return QStringLiteral("r%1").arg(revision.mid(1).toInt() + 1);
}

// These are the actions that applyWrite() will accept on the new record later, so a created guide
// or rule can be saved and nothing else through that path.
QStringList createdActions(const QString &section)
{
    if (section == "orders")
        return {"save", "complete", "save_draft", "add_note"};
    return {"save"};
}

// Applies one write, checked as the platform checks it: the action must be
// one the record offers (403), the revision its current one (409), and the
// data pass the checks the client makes before sending (400). The reply's
// status and body.
QPair<int, QJsonObject> applyWrite(DemoMaintenance &knobs, const DemoAccount &account,
                                   const DemoMaintenanceClient &client, const QString &section,
                                   const QString &id, const QJsonObject &body)
{
    const QString action = body.value("action").toString();
    const QJsonObject data = body.value("data").toObject();
    // A forced failure comes before any check or change, so no record is touched. answer() still
    // stores it under the request id, and repeating that request gives the same error even after
    // the knob is cleared.
    if (knobs.actionStatus.contains(action))
        return {knobs.actionStatus.value(action), {{"error", knobs.errorText}}};
    QJsonObject reply = envelope(knobs, "write", account, client.id, false);
    // A POST to the section itself, without an id in the path, is a create; any other action
    // without an id is refused.
    if (id.isEmpty()) {
        if (action != "create")
            return {403, {{"error", "You do not have permission for this maintenance action."}}};
        if (const QString refusal = demoMaintenanceWriteRefusal(section, action, {}, data);
            !refusal.isEmpty())
            return {400, {{"error", refusal}}};
        QList<QJsonObject> &records = recordsOf(knobs, client)[section];
        // The new id is one above the highest in the section, so it cannot clash with a record
        // still there. An empty section starts at 1.
        int next = 0;
        for (const QJsonObject &record : records)
            next = std::max(next, record.value("id").toString().toInt());
        // Keeps the sent data whole as the record's data and takes the title, subtitle and asset
        // from it. The new record goes under "open" plus either "draft" or "active", so it shows
        // up under those keys in lists.
        QJsonObject created = record(
            section, next + 1, data.value("title").toString(QStringLiteral("New record")),
            data.value("details").toString(), "open", data.value("asset_id").toString(), data,
            {data.value("draft").toBool() ? "draft" : "active", "open"}, createdActions(section));
        // Appending can move the list's storage, which ends the life of pointers from findRecord()
        // into this section.
        records.append(created);
        ++knobs.appliedWrites;
        // Read-only is passed as false because answer() turns away writes for a read-only client
        // before they get here.
        reply.insert("item", published(created, false));
        return {200, reply};
    }
    QJsonObject *found = findRecord(knobs, client, section, id);
    if (!found)
        return {404, {{"error", "This record is no longer available."}}};
    // Plays an edit made by someone else just before this write. It has to come before the
    // revision check: the stored record goes from r1 to r2, so a write that still carries r1 gets
    // the 409. The knob is cleared after one use, and a retry with the new revision can go
    // through.
    if (knobs.notesBehind && section == "service") {
        QJsonObject stored = found->value("data").toObject();
        stored.insert("notes", *knobs.notesBehind);
        found->insert("data", stored);
        found->insert("revision", nextRevision(found->value("revision").toString()));
        knobs.notesBehind.reset();
    }
    if (!found->value("actions").toArray().contains(action))
        return {403, {{"error", "You do not have permission for this maintenance action."}}};
    // The revision is required: a body without one compares as empty text and gets the 409.
    if (body.value("revision").toString() != found->value("revision").toString())
        return {409, {{"error", "This record changed elsewhere. Reload it and try again."}}};
    // The check sees both the stored data and the data sent, and it runs before anything changes,
    // so a refused write leaves the record and its revision as they were.
    const QString refusal
        = demoMaintenanceWriteRefusal(section, action, found->value("data").toObject(), data);
    if (!refusal.isEmpty())
        return {400, {{"error", refusal}}};
    applyDemoMaintenanceData(*found, action, data);
    found->insert("revision", nextRevision(found->value("revision").toString()));
    ++knobs.appliedWrites;
    // Makes the order through the same create path that a client would use, with an empty id. An
    // accepted order therefore gets its own id, revision and checks, and appliedWrites goes up
    // twice for the one request: for the notification and for the order.
    if (action == "create_work_order" && section == "service") {
        // A copy, since the nested write works on the stored records; for the same reason the
        // notification is looked up afresh below before the order id is written to it.
        const QJsonObject notification = *found;
        const auto [status, order] = applyWrite(
            knobs, account, client, "orders", {},
            QJsonObject {{"action", "create"},
                         {"data",
                          QJsonObject {{"title", notification.value("title")},
                                       {"details", notification.value("subtitle")},
                                       {"asset_id", notification.value("asset_id")}}}});
        Q_UNUSED(status);
        const QJsonValue orderId = order.value("item").toObject().value("id");
        if (QJsonObject *stored = findRecord(knobs, client, section, id)) {
            QJsonObject withOrder = stored->value("data").toObject();
            withOrder.insert("work_order_id", orderId);
            stored->insert("data", withOrder);
            found = stored;
        }
        // Names the record the client should show next, here the new order rather than the
        // notification that was written.
        reply.insert("open", QJsonObject {{"section", "orders"}, {"id", orderId}});
    }
    reply.insert("item", published(*found, false));
    return {200, reply};
}

// The resources the maintenance tools' route files answer, by name.
struct OwnResources
{
    // Filled through addDemoMaintenanceResource(). resourceReply() looks here first, so a name
    // registered here takes precedence over a branch of the same name below.
    QHash<QString, DemoMaintenanceResource> byName;
};

// Serves both reading and writing. The POST branches use request.json() without testing it, which
// rests on answer() having checked that the body is an object with a request_id. Each reply
// continues the envelope begun here.
DemoResponse resourceReply(DemoState &state, const DemoAccount &account,
                           const DemoMaintenanceClient &client, const QString &name,
                           const QString &id, const DemoRequest &request)
{
    DemoMaintenance &knobs = state.feature<DemoMaintenance>();
    QJsonObject reply = envelope(knobs, "resource", account, client.id, false);
    const QHash<QString, DemoMaintenanceResource> &own = state.routeState<OwnResources>().byName;
    if (const auto found = own.constFind(name); found != own.cend()) {
        DemoMaintenanceResourceCall call {knobs, account, client.id, id, request, reply};
        return (*found)(call);
    }
    if (name == "service_technicians") {
        QJsonArray items;
        // Phone and mail end in the last three digits of the id, so technician 501 of one client
        // and 5501 of the other get the same contact details.
        for (const auto &[personId, person] : techniciansOf(client))
            items.append(QJsonObject {{"id", personId},
                                      {"name", person},
                                      {"phone", "+61 400 000 " + personId.right(3)},
                                      {"email", "tech" + personId.right(3) + "@example.test"}});
        // A contact with a name alone, and one whose address would add
        // recipients to a mail link.
        items.append(QJsonObject {{"id", "contact-name-only"}, {"name", "Harbour Diesel"}});
        items.append(QJsonObject {{"id", "contact-unsafe"},
                                  {"name", "Mail Relay"},
                                  {"email", "relay@example.test?bcc=everyone@example.test"}});
        reply.insert("items", items);
        return DemoResponse::json(reply);
    }
    if (name == "service_history") {
        QJsonObject *found = findRecord(knobs, client, "service", id);
        if (!found)
            return failure(404, "This notification is no longer available.");
        const QJsonObject data = found->value("data").toObject();
        if (request.method == "POST") {
            const QJsonObject body = request.json()->object();
            const QString action = body.value("action").toString();
            // The revision is optional here, unlike in applyWrite(): a body without one goes
            // ahead, while a stale one gets the 409.
            if (body.contains("revision")
                && body.value("revision").toString() != found->value("revision").toString())
                return failure(409, "This notification changed elsewhere.");
            if (action == "delete") {
                QList<QJsonObject> &records = recordsOf(knobs, client)["service"];
                // Removing the record leaves `found` pointing at a place that may hold another
                // record or none, so the branch returns without using it again.
                records.removeIf(
                    [&](const QJsonObject &record) { return record.value("id").toString() == id; });
                ++knobs.appliedWrites;
                reply.insert("message", "Service notification deleted.");
                return DemoResponse::json(reply);
            }
            QJsonObject stored = data;
            // "clear" and "restore" both mark the notification as cleared; any other action that
            // gets this far, such as "unclear", marks it as open.
            stored.insert("cleared", action == "clear" || action == "restore");
            // Service notes follow the notification's own, two line breaks apart.
            const QString serviceNotes = body.value("data").toObject().value("notes").toString();
            // Notes are added on "clear" alone. "Check the left rear first." followed by "Greased"
            // becomes both texts with an empty line between them; without earlier notes the new
            // text stands by itself, with no leading breaks.
            if (action == "clear" && !serviceNotes.isEmpty()) {
                const QString before = stored.value("notes").toString();
                stored.insert("notes",
                              before.isEmpty() ? serviceNotes : before + "\n\n" + serviceNotes);
            }
            found->insert("data", stored);
            found->insert("revision", nextRevision(found->value("revision").toString()));
            ++knobs.appliedWrites;
            reply.insert("message",
                         action == "clear" ? "Service recorded." : "Service notification updated.");
            // Recording a service that has a work order sends the client on to that order; a
            // notification without one leaves "open" out.
            if (action == "clear" && data.contains("work_order_id"))
                reply.insert(
                    "open",
                    QJsonObject {{"section", "orders"}, {"id", data.value("work_order_id")}});
            return DemoResponse::json(reply);
        }
        const bool cleared = data.value("cleared").toBool();
        // Offers the opposite of the present state, so a cleared notification can be uncleared and
        // an open one cleared. Where the stored data has no work_order_id the key is missing from
        // the item, as QJsonObject drops undefined values.
        reply.insert(
            "item",
            QJsonObject {
                {"revision", found->value("revision")},
                {"actions",
                 cleared ? QJsonArray {"unclear", "delete"} : QJsonArray {"clear", "delete"}},
                {"notes", data.value("notes")},
                {"work_order_id", data.value("work_order_id")},
                {"requires_checklist", data.value("requires_checklist").toBool()}});
        return DemoResponse::json(reply);
    }
    if (name == "rule_tools" && request.method == "POST") {
        const QJsonObject body = request.json()->object();
        QJsonObject *rule = findRecord(knobs, client, "rules", id);
        if (!rule)
            return failure(404, "This rule is no longer available.");
        if (body.value("action").toString() != "clone")
            return failure(400, "Unknown rule tool.");
        QList<QJsonObject> &rules = recordsOf(knobs, client)["rules"];
        // Copies count up from the highest rule id: if that is 4044, copying to two assets makes
        // 4045 and 4046.
        int next = 0;
        for (const QJsonObject &record : rules)
            next = std::max(next, record.value("id").toString().toInt());
        // Taken by value because append() below can move the list that `rule` points into, which
        // would leave the pointer dangling after the first copy.
        const QJsonObject source = *rule;
        const QJsonArray assets = body.value("data").toObject().value("asset_ids").toArray();
        for (const QJsonValue &asset : assets) {
            QJsonObject copy = source;
            copy.insert("id", QString::number(++next));
            copy.insert("asset_id", asset);
            copy.insert("revision", "r1");
            rules.append(copy);
        }
        // Counts as one applied write however many copies were made, an empty asset list included.
        ++knobs.appliedWrites;
        reply.insert("message", QStringLiteral("Copied to %1 assets.").arg(assets.size()));
        return DemoResponse::json(reply);
    }
    // Reading offers all the client's assets as targets. Without a rule id in the path there is no
    // item, just the targets.
    if (name == "rule_tools") {
        QJsonArray targets;
        for (const auto &[assetId, label] : client.assets)
            targets.append(QJsonObject {{"id", assetId}, {"label", label}});
        reply.insert("target_assets", targets);
        if (!id.isEmpty())
            reply.insert("item", QJsonObject {{"id", id}, {"revision", "r1"}});
        return DemoResponse::json(reply);
    }
    // Other resource names get an empty list and not a 404, so a screen that asks for one shows no
    // entries instead of an error.
    reply.insert("items", QJsonArray());
    return DemoResponse::json(reply);
}

// The rule has to exist, but the points are the same for each one: 250 hours apart from 250 to
// 1500, with the two completed services first, the overdue one at 750 and the active one at 1000.
DemoResponse timelineReply(DemoMaintenance &knobs, const DemoAccount &account,
                           const DemoMaintenanceClient &client, const QString &ruleId)
{
    if (!findRecord(knobs, client, "rules", ruleId))
        return failure(404, "This rule is no longer available.");
    QJsonArray points;
    const QStringList states {"completed", "completed", "overdue", "active", "future", "future"};
    for (int i = 0; i < states.size(); ++i)
        points.append(QJsonObject {{"status", states.at(i)},
                                   {"reading", 250 * (i + 1)},
                                   {"interval", 250},
                                   {"guides", QJsonArray {"250 h service"}}});
    QJsonObject reply = envelope(knobs, "rule-timeline", account, client.id, false);
    reply.insert("rule_id", ruleId);
    reply.insert("timelines", QJsonObject {{"hours", points}});
    return DemoResponse::json(reply);
}

// Gives two fixed meters for whatever asset is named and echoes its id. These readings are
// separate from the ones that ruleDueOf() takes from demoMaintenanceReading().
DemoResponse metersReply(DemoMaintenance &knobs, const DemoAccount &account,
                         const DemoMaintenanceClient &client, const QString &assetId)
{
    QJsonObject reply = envelope(knobs, "rule-meters", account, client.id, false);
    reply.insert("asset_id", assetId);
    reply.insert("meter_kinds", true);
    reply.insert(
        "meters",
        QJsonArray {
            QJsonObject {{"id", "0"}, {"label", "Engine hours"}, {"hours", 1234.5}, {"km", 0}},
            QJsonObject {{"id", "1"}, {"label", "Odometer"}, {"hours", 0}, {"km", 48210}}});
    return DemoResponse::json(reply);
}

// The route's name, and the path's parts after the prefix.
QString routeOf(const DemoRequest &request, QStringList &parts)
{
    // "orders/1003" after the prefix gives the parts "orders" and "1003": a GET is then "detail"
    // and a POST "write". Empty parts are skipped, so a trailing slash changes nothing. The names
    // returned are also the keys of the stall, status and bad-reply knobs and of the request log.
    parts
        = request.path.mid(int(qstrlen(DemoMaintenance::kPrefix))).split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString head = parts.first();
    if (head == "bootstrap")
        return QStringLiteral("bootstrap");
    if (head == "resources")
        return QStringLiteral("resource");
    if (head == "rule-meters" || head == "rule-timeline")
        return head;
    if (!kSections.contains(head))
        return {};
    if (request.method == "POST")
        return QStringLiteral("write");
    return parts.size() == 1 ? QStringLiteral("list") : QStringLiteral("detail");
}

// The order of the checks decides which error wins: sign-in, unknown route, forced status,
// account, client, and for a POST then CSRF, read-only and body. A forced status therefore shows
// even for an account without access, but not to a visitor who is signed out.
DemoResponse answer(DemoState &state, const DemoRequest &request, const QString &route,
                    const QStringList &parts)
{
    DemoMaintenance &knobs = state.feature<DemoMaintenance>();
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return failure(401, "Sign in again.");
    // Comes after the account check because the session is dereferenced further down without a
    // test of its own; a request with an account is taken to have one.
    const std::optional<DemoState::Session> session
        = state.session(request.cookie("sessionid").value_or(QString()));
    if (route.isEmpty())
        return failure(404, "Not found.");
    if (knobs.status.contains(route))
        return failure(knobs.status.value(route), knobs.errorText);
    const bool allowed = account->isSuperuser || account->email == "demo@corvessen.test";
    if (!allowed)
        return failure(403, "Native maintenance is not available to this account.");
    // Handled before the client lookup because a bootstrap request may leave client_id out, which
    // the lookup below would refuse.
    if (route == "bootstrap")
        return bootstrapReply(knobs, *account, *session, request);
    const QString clientId = request.queryValue("client_id").value_or(QString());
    const DemoMaintenanceClient *client = demoMaintenanceClient(clientId);
    if (!client)
        return failure(403, "This client is not available.");
    // first() is allowed here: an empty path gives an empty route name, which has been answered
    // with a 404 above.
    const QString section = parts.first();
    const bool readOnly = knobs.readOnlyClient && *knobs.readOnlyClient == clientId;
    // The refusals up to the body check are not stored, so the same request_id is judged anew once
    // the token, permission or body is right.
    if (request.method == "POST") {
        if (!DemoState::csrfMatches(request) || request.cookie("csrftoken") != session->csrfToken)
            return failure(403, "CSRF check failed.");
        if (readOnly)
            return failure(403, "You do not have permission for this client.");
        const std::optional<QJsonDocument> body = request.json();
        if (!body || !body->isObject() || !body->object().value("request_id").isString())
            return failure(400, "Invalid write.");
        const QString requestId = body->object().value("request_id").toString();
        // A repeated request_id gets the stored status and body back and changes nothing, so a
        // client that lost the reply can send the write again without applying it twice. The id
        // alone is the key, whichever client or record the repeat names.
        if (knobs.replies.contains(requestId)) {
            ++knobs.replayedWrites;
            const auto &[status, stored] = knobs.replies.value(requestId);
            return DemoResponse::json(stored, status);
        }
        QPair<int, QJsonObject> outcome;
        if (route == "resource") {
            const DemoResponse done
                = resourceReply(state, *account, *client, parts.value(1), parts.value(2), request);
            // Resource handlers return a finished response, so its body is parsed back into an
            // object to be stored in the same form as the other writes.
            outcome = {done.status, QJsonDocument::fromJson(done.body).object()};
        } else {
            outcome = applyWrite(knobs, *account, *client, section, parts.value(1), body->object());
        }
        // Refusals are stored too: after a 409 the client needs a new request_id, or it gets the
        // old 409 again even with the right revision.
        knobs.replies.insert(requestId, outcome);
        return DemoResponse::json(outcome.second, outcome.first);
    }
    if (route == "list")
        return listReply(knobs, *account, *client, section, request);
    if (route == "detail") {
        const QJsonObject *found = findRecord(knobs, *client, section, parts.value(1));
        if (!found)
            return failure(404, "This record is no longer available.");
        QJsonObject reply = envelope(knobs, "detail", *account, clientId, false);
        reply.insert("item", published(*found, readOnly));
        return DemoResponse::json(reply);
    }
    if (route == "resource")
        return resourceReply(state, *account, *client, parts.value(1), parts.value(2), request);
    if (route == "rule-timeline")
        return timelineReply(knobs, *account, *client, parts.value(1));
    // With the other names handled above, the route left over is "rule-meters", whose second path
    // part is the asset id.
    return metersReply(knobs, *account, *client, parts.value(1));
}

// Takes the request by value because the coroutine runs on after its caller has returned. The
// write is applied between two waits: a delay before it postpones the change, and a hold after it
// keeps back just the reply.
QCoro::Task<DemoResponse> answerLater(DemoState *state, DemoRequest request)
{
    QStringList parts;
    const QString route = routeOf(request, parts);
    DemoMaintenance &knobs = state->feature<DemoMaintenance>();
    // Logged before any wait or check, so requestsOf() and writeBodies() also see requests that
    // are still waiting, were refused or had no known route.
    knobs.requests.append({route, request});
    std::chrono::milliseconds stall = knobs.stall.value(route);
    // Replaces the route's own stall instead of adding to it, and is cleared at once so that it
    // affects a single POST.
    if (request.method == "POST" && knobs.holdNextWrite.count() > 0) {
        stall = knobs.holdNextWrite;
        knobs.holdNextWrite = {};
    }
    // Each request uses up one entry in order of arrival, on top of the stall, which lets replies
    // arrive in a different order from their requests.
    if (!knobs.delays.isEmpty())
        stall += knobs.delays.takeFirst();
    const bool waited = co_await state->delays().wait(stall);
    // A wait that was broken off ends in a 503 before answer() has run, so the write has not been
    // applied.
    if (!waited)
        co_return DemoResponse::error(503);
    // Looked up again: a test may have reset the platform during the wait.
    DemoMaintenance &now = state->feature<DemoMaintenance>();
    DemoResponse response = answer(*state, request, route, parts);
    // The write has been applied and its reply stored by now, so a client that gives up during the
    // hold and repeats the request_id gets the replay. Taking the value also clears it, so the
    // next POST is not held.
    const std::chrono::milliseconds hold = request.method == "POST"
        ? std::exchange(now.holdNextReply, {})
        : std::chrono::milliseconds(0);
    const bool held = co_await state->delays().wait(hold);
    if (!held)
        co_return DemoResponse::error(503);
    co_return response;
}

} // namespace

// Goes through the log, so it includes writes that were refused or replayed, resource posts among
// them. An empty action returns the bodies of all JSON object posts, in order of arrival.
QList<QJsonObject> DemoMaintenance::writeBodies(const QString &action) const
{
    QList<QJsonObject> bodies;
    for (const auto &[name, request] : requests) {
        const std::optional<QJsonDocument> body
            = request.method == "POST" ? request.json() : std::nullopt;
        if (body && body->isObject()
            && (action.isEmpty() || body->object().value("action") == action))
            bodies.append(body->object());
    }
    return bodies;
}

// A second resource under the same name replaces the first.
void addDemoMaintenanceResource(DemoState &state, const QString &name,
                                DemoMaintenanceResource resource)
{
    state.routeState<OwnResources>().byName.insert(name, std::move(resource));
}

// The client id must be a known one: the assertion is gone in release builds, and an unknown id
// would then dereference null. Changes to the returned list are changes to the platform's records,
// and the first call for a client builds them.
QList<QJsonObject> &demoMaintenanceRecords(DemoMaintenance &knobs, const QString &clientId,
                                           const QString &section)
{
    const DemoMaintenanceClient *client = demoMaintenanceClient(clientId);
    Q_ASSERT(client);
    return recordsOf(knobs, *client)[section];
}

// Built once, on first use, and constant from then on, so pointers and references to a client stay
// good for the life of the program.
const QList<DemoMaintenanceClient> &demoMaintenanceClients()
{
    static const QList<DemoMaintenanceClient> clients = [] {
        QList<DemoMaintenanceClient> made;
        // The bases are 0 and 5000, which keeps the two clients' fixture ids apart: order 1003 of
        // the first is 6003 for the second. The assets step by three from the client's place, so
        // the first gets 0, 3, 6 up to 33 and the second 1, 4, 7 up to 34.
        for (int place = 0; place < 2; ++place) {
            const DemoFleetClient &fleetClient = demoFleetClients().at(place);
            DemoMaintenanceClient client {fleetClient.id, fleetClient.name, place * 5000, {}};
            // The client's first twelve fleet assets: the fleet deals its
            // assets to its clients in turn.
            for (int index = place; client.assets.size() < 12; index += 3)
                client.assets.append({demoFleetAssetId(index), demoFleetAssetName(index)});
            made.append(client);
        }
        return made;
    }();
    return clients;
}

// Returns null for an unknown or empty id, which the routes turn into a 403. The pointer leads
// into the constant list and needs no freeing.
const DemoMaintenanceClient *demoMaintenanceClient(const QString &id)
{
    for (const DemoMaintenanceClient &client : demoMaintenanceClients()) {
        if (client.id == id)
            return &client;
    }
    return nullptr;
}

// Takes the names that routeOf() gives, such as "list" or "write"; an empty name finds the
// requests whose path matched no route. The result holds copies and does not follow later
// requests.
QList<DemoRequest> DemoMaintenance::requestsOf(const QString &route) const
{
    QList<DemoRequest> matching;
    for (const auto &[name, request] : requests) {
        if (name == route)
            matching.append(request);
    }
    return matching;
}

// The handlers keep a plain pointer to the state, so the state has to outlive the router's use of
// them.
void registerMaintenanceRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    const QString pattern = QString::fromLatin1(DemoMaintenance::kPrefix) + QStringLiteral("*");
    // GET and POST share one handler for every path under the prefix; routeOf() then tells the
    // routes apart, so a new route of this kind is added there and in answer(), not here.
    for (const char *method : {"GET", "POST"})
        router.addAsync(method, pattern, [platform](DemoRequest request) {
            return answerLater(platform, std::move(request));
        });
    registerMaintenanceRuleRoutes(router, state);
    registerMaintenanceInventoryRoutes(state);
    registerMaintenancePlanningRoutes(state);
    registerMaintenanceBillingRoutes(state);
    registerMaintenanceEvidenceRoutes(state);
}
