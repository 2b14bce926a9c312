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
#include "tools/demo_platform/routes/platform_clock.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QStringList kSections {QStringLiteral("orders"), QStringLiteral("guides"),
                             QStringLiteral("parts"), QStringLiteral("service"),
                             QStringLiteral("rules")};
const QStringList kTechnicians {QStringLiteral("Sam Ortega"), QStringLiteral("Priya Nair"),
                                QStringLiteral("Lee Walker"), QStringLiteral("Ana Costa")};

QString idText(int number)
{
    return QString::number(number);
}

QJsonArray choices(const QList<QPair<QString, QString>> &items)
{
    QJsonArray list;
    for (const auto &[id, label] : items)
        list.append(QJsonObject {{"id", id}, {"label", label}});
    return list;
}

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

QList<QPair<QString, QString>> techniciansOf(const DemoMaintenanceClient &client)
{
    QList<QPair<QString, QString>> people;
    for (int i = 0; i < kTechnicians.size(); ++i)
        people.append({idText(client.base + 500 + i + 1), kTechnicians.at(i)});
    return people;
}

QJsonObject record(const QString &section, int id, const QString &title, const QString &subtitle,
                   const QString &status, const QString &assetId, QJsonObject data,
                   const QStringList &filters, QStringList actions)
{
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

QString maintenanceTypeOf(int index)
{
    static const QStringList codes {"0", "1", "2", "3", "4", "5", "6", "20"};
    return codes.at(index % codes.size());
}

QString ruleKindOf(int rule)
{
    return rule % 3 == 0 ? "hours" : (rule % 3 == 1 ? "km" : "time");
}

bool ruleIsDraft(int rule)
{
    return rule % 9 == 8;
}

bool ruleIsActive(int rule)
{
    return !ruleIsDraft(rule) && rule % 5 != 4;
}

// How far a fleet asset's meters run in a day of the demo's history.
constexpr double kHoursADay = 3;
constexpr double kKilometresADay = 90;
constexpr int kTimeToleranceDays = 14;

// One rule's service, which its schedule, its timeline, its service
// notification and the asset's meter all tell alike: the last service on
// the interval's grid below the meter, the next one an interval on. A rule
// of an asset whose service the fleet reports overdue missed that one.
struct RulePlan
{
    QString kind;
    // Hours or kilometres; months for a time rule.
    double interval = 0;
    double tolerance = 0;
    double reading = 0;
    // None: never serviced.
    std::optional<double> lastValue;
    double dueValue = 0;
    QDate lastDate;
    QDate dueDate;
    QString urgency;
    int missedCycles = 0;
    double progressPercent = 0;
};

QString urgencyOf(double left, double tolerance)
{
    return left < 0         ? QStringLiteral("overdue")
        : left <= tolerance ? QStringLiteral("warning")
                            : QStringLiteral("normal");
}

RulePlan planOf(int rule, const QString &assetId, bool overdue)
{
    const QDate today = demoPlatformToday();
    RulePlan plan {.kind = ruleKindOf(rule)};
    if (plan.kind == u"time") {
        plan.interval = 6;
        plan.tolerance = 2;
        plan.dueDate = today.addDays(overdue ? -5 : (rule * 37) % 170 + 1);
        plan.lastDate = plan.dueDate.addDays(-6 * 30);
        const qint64 left = today.daysTo(plan.dueDate);
        plan.urgency = urgencyOf(double(left), kTimeToleranceDays);
        plan.missedCycles = left < 0 ? 1 : 0;
        plan.progressPercent = std::clamp(100.0 - double(left) / 180 * 100, 0.0, 130.0);
        return plan;
    }
    const bool km = plan.kind == u"km";
    plan.interval = (250 + 50 * (rule % 4)) * (km ? 20 : 1);
    plan.tolerance = km ? 500 : 20;
    plan.reading = demoMaintenanceReading(assetId, plan.kind);
    const double last
        = std::floor(plan.reading / plan.interval) * plan.interval - (overdue ? plan.interval : 0);
    if (last > 0)
        plan.lastValue = last;
    plan.dueValue = std::max(last, 0.0) + plan.interval;
    const double left = plan.dueValue - plan.reading;
    plan.urgency = urgencyOf(left, plan.tolerance);
    plan.missedCycles = int(std::floor((plan.reading - std::max(last, 0.0)) / plan.interval));
    plan.progressPercent = std::clamp(100 - left / plan.interval * 100, 0.0, 130.0);
    const double perDay = km ? kKilometresADay : kHoursADay;
    plan.lastDate
        = today.addDays(-std::max<qint64>(1, qint64(std::ceil((plan.reading - last) / perDay))));
    return plan;
}

// The plans of a client's rules: the first rule of each of its maintained
// assets runs overdue where the fleet says the asset's service is.
QList<RulePlan> plansOf(const DemoMaintenanceClient &client, int count)
{
    QList<RulePlan> plans;
    for (int i = 0; i < count; ++i) {
        const QString &assetId = client.assets.at(i % client.assets.size()).first;
        const bool overdue = i < client.assets.size() && ruleIsActive(i)
            && demoFleetServiceOverdue(assetId.toInt() - DemoFleet::kFirstAssetId);
        plans.append(planOf(i, assetId, overdue));
    }
    return plans;
}

QString urgencyText(const QString &urgency)
{
    return urgency == u"overdue" ? QStringLiteral("Overdue")
        : urgency == u"normal"   ? QStringLiteral("Upcoming")
                                 : QStringLiteral("Due soon");
}

// A service notification needs doing while its rule's service is due.
bool notificationOpen(const RulePlan &plan, int rule)
{
    return ruleIsActive(rule) && plan.urgency != u"normal";
}

QString dayTime(QDate day)
{
    return demoPlatformDayStart(day).addSecs(9 * 3600).toUTC().toString(Qt::ISODate);
}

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
    for (int i = 0; i < 30; ++i) {
        const QString state = orderStates.at(i % orderStates.size());
        const auto &asset = assets.at(i % assets.size());
        const auto &person = people.at(i % people.size());
        QJsonArray questions;
        for (int q = 0; q < 4; ++q)
            questions.append(QJsonObject {{"id", (client.base + 1000 + i) * 10 + q},
                                          {"title", checks.at(q)},
                                          {"answer", q < i % 5 ? QJsonValue(true) : QJsonValue()}});
        sections["orders"].append(record("orders", client.base + 1000 + i,
                                         repairs.at(i % repairs.size()) + " – " + asset.second,
                                         asset.second, state, asset.first,
                                         {{"assigned_to", person.first},
                                          {"assigned_to_name", person.second},
                                          {"guide_id", guides.at(i % guides.size()).first},
                                          {"questions", questions}},
                                         {state}, {"save", "complete", "add_note"}));
    }
    for (int i = 0; i < guides.size(); ++i) {
        QJsonArray questions;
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
    constexpr int kRules = 45;
    const QList<RulePlan> plans = plansOf(client, kRules);
    // The last notification of each of the first forty rules.
    for (int i = 0; i < 40; ++i) {
        const auto &asset = assets.at(i % assets.size());
        const RulePlan &plan = plans.at(i);
        const bool cleared = !notificationOpen(plan, i);
        const bool assigned = i % 3 == 0;
        const bool withOrder = i % 2 == 0;
        QJsonObject data {{"kind", plan.kind},
                          {"rule_id", idText(client.base + 4000 + i)},
                          {"rule_name", guides.at(i % guides.size()).second},
                          {"cleared", cleared},
                          {"notes", i % 7 == 0 ? "Check the left rear first." : ""},
                          {"book_service", i % 4 == 1},
                          {"type", QString::number(i % 7)}};
        const bool time = plan.kind == u"time";
        if (cleared) {
            // The service recorded last, when the rule's previous point came.
            data.insert("due",
                        time ? QJsonValue(plan.lastDate.toString(Qt::ISODate))
                             : QJsonValue(plan.lastValue.value_or(0)));
            data.insert("created_at", dayTime(plan.lastDate.addDays(-1)));
            data.insert("cleared_at", dayTime(plan.lastDate));
            if (!time)
                data.insert("cleared_reading", plan.lastValue.value_or(0));
        } else {
            data.insert("due",
                        time ? QJsonValue(plan.dueDate.toString(Qt::ISODate))
                             : QJsonValue(plan.dueValue));
            data.insert("created_at", dayTime(demoPlatformToday().addDays(-1)));
        }
        if (!time)
            data.insert("current_reading", plan.reading);
        if (withOrder)
            data.insert("work_order_id", idText(client.base + 1000 + i % 30));
        if (assigned) {
            const auto &person = people.at(i % people.size());
            data.insert("assigned_to", person.first);
            data.insert("assigned_to_name", person.second);
        }
        QStringList filters {cleared ? "completed" : "incomplete"};
        if (!cleared)
            filters.append(assigned ? "assigned" : "not_assigned");
        QJsonObject notification
            = record("service", client.base + 3000 + i, data.value("rule_name").toString(),
                     asset.second, cleared ? "cleared" : "open", asset.first, data, filters,
                     {"save", "record_service", "create_work_order"});
        sections["service"].append(notification);
    }
    for (int i = 0; i < kRules; ++i) {
        const auto &asset = assets.at(i % assets.size());
        const RulePlan &plan = plans.at(i);
        const bool draft = ruleIsDraft(i);
        const bool active = ruleIsActive(i);
        const bool time = plan.kind == u"time";
        QJsonObject basis {{"kind", plan.kind},
                           {"interval", plan.interval},
                           {"repeat", true},
                           {"tolerance", plan.tolerance},
                           {"tolerance_unit", "1"}};
        if (time) {
            basis.insert("time_unit", "months");
            basis.insert("start_date", plan.lastDate.toString(Qt::ISODate));
        } else {
            basis.insert("meter_input", "1");
        }
        QJsonObject nextDue {{"text", urgencyText(plan.urgency)},
                             {"unit", plan.kind == u"km" ? "km" : "h"}};
        if (time) {
            nextDue.insert("next_due_date", plan.dueDate.toString(Qt::ISODate));
        } else {
            nextDue.insert("next_due_value", plan.dueValue);
            nextDue.insert("current_reading", plan.reading);
        }
        if (plan.missedCycles > 0)
            nextDue.insert("overdue_cycles", plan.missedCycles);
        const QString serviceState = i >= 40 ? QStringLiteral("none")
            : notificationOpen(plan, i)      ? QStringLiteral("outstanding")
                                             : QStringLiteral("clear");
        QJsonObject data {{"active", active},
                          {"draft", draft},
                          {"type", maintenanceTypeOf(i)},
                          {"bases", QJsonArray {basis}},
                          {"create_work_order", i % 2 == 0},
                          {"schedule",
                           QJsonObject {{"urgency", plan.urgency},
                                        {"next_due", nextDue},
                                        {"progress_percent", int(plan.progressPercent)},
                                        {"service_state", serviceState}}}};
        if (plan.lastValue)
            data.insert("last_service",
                        QJsonObject {{plan.kind,
                                      QJsonObject {{"value", *plan.lastValue},
                                                   {"interval", plan.interval},
                                                   {"cleared", true},
                                                   {"cleared_value", *plan.lastValue}}}});
        QStringList filters;
        if (draft)
            filters.append("draft");
        else if (active)
            filters.append("active");
        else
            filters.append("inactive");
        if (active && plan.urgency == u"overdue")
            filters.append("overdue");
        if (active && plan.urgency == u"warning")
            filters.append("due_soon");
        if (i < 40 && !notificationOpen(plan, i) && plan.lastDate.daysTo(demoPlatformToday()) < 30)
            filters.append("completed_this_month");
        QStringList actions {"save", "set_active"};
        if (!time)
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
    reply.insert(bootstrap ? "selected_client_id" : "client_id", client);
    return reply;
}

DemoResponse failure(int status, const QString &text)
{
    return DemoResponse::json(QJsonObject {{"error", text}}, status);
}

// The record as the platform sends it: without the fixture's own keys.
QJsonObject published(QJsonObject record, bool readOnly)
{
    QJsonObject data = record.value("data").toObject();
    data.remove("_filters");
    record.insert("data", data);
    if (readOnly)
        record.insert("can_edit", false);
    return record;
}

QHash<QString, QList<QJsonObject>> &recordsOf(DemoMaintenance &knobs,
                                              const DemoMaintenanceClient &client)
{
    auto &records = knobs.records[client.id];
    if (records.isEmpty())
        records = fixtureOf(client);
    return records;
}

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
    for (qsizetype i = features.size() - 1; i >= 0; --i) {
        if (knobs.withheldFeatures.contains(features.at(i).toString()))
            features.removeAt(i);
    }
    reply.insert("features", features);
    QJsonObject questions;
    for (const auto &[id, label] : guidesOf(*client))
        questions.insert(id, 3 + id.toInt() % 4);
    for (const auto &[id, label] : guides) {
        if (!questions.contains(id))
            questions.insert(id, 0);
    }
    reply.insert("guide_questions", questions);
    QJsonObject canCreate;
    for (const QString &section : kSections)
        canCreate.insert(section, !readOnly);
    reply.insert("can_create", canCreate);
    reply.insert("csrf_token", session.csrfToken);
    return DemoResponse::json(reply);
}

bool matchesSearch(const QJsonObject &record, const QString &query)
{
    return query.isEmpty() || record.value("title").toString().contains(query, Qt::CaseInsensitive)
        || record.value("subtitle").toString().contains(query, Qt::CaseInsensitive);
}

bool matchesFilters(const QJsonObject &record, const DemoRequest &request)
{
    const QJsonObject data = record.value("data").toObject();
    if (const auto types = request.queryValue("types")) {
        if (!types->split(u',').contains(data.value("type").toString()))
            return false;
    }
    if (const auto kinds = request.queryValue("kinds")) {
        const QString kind
            = data.value("bases").toArray().first().toObject().value("kind").toString();
        if (!kinds->split(u',').contains(kind))
            return false;
    }
    if (const auto scope = request.queryValue("scope")) {
        if (scope->startsWith("asset-") && record.value("asset_id").toString() != scope->mid(6))
            return false;
    }
    return true;
}

QString sortText(const QJsonObject &record, const QString &key)
{
    if (key == "asset")
        return record.value("subtitle").toString();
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
        for (const QJsonValue &key : filters)
            counts[key.toString()] = counts.value(key.toString()).toInt() + 1;
        if (filter.isEmpty() || filters.contains(filter))
            matching.append(record);
    }
    if (!sort.isEmpty()) {
        const bool descending = sort.startsWith(u'-');
        const QString key = descending ? sort.mid(1) : sort;
        std::stable_sort(matching.begin(), matching.end(),
                         [&](const QJsonObject &a, const QJsonObject &b) {
                             return descending ? sortText(b, key) < sortText(a, key)
                                               : sortText(a, key) < sortText(b, key);
                         });
    }
    const bool readOnly = knobs.readOnlyClient && *knobs.readOnlyClient == client.id;
    const int offset = request.queryValue("cursor").value_or("o0").mid(1).toInt();
    const int size = std::clamp(knobs.pageSize, 1, 200);
    QJsonArray items;
    for (int i = offset; i < matching.size() && i < offset + size; ++i)
        items.append(published(matching.at(i), readOnly));
    const bool bad = knobs.badRoute == "list";
    if (bad && knobs.badReply == DemoMaintenance::BadReply::tooManyItems) {
        while (items.size() <= 200)
            items.append(published(all.first(), readOnly));
    }
    if (bad && knobs.badReply == DemoMaintenance::BadReply::duplicates && !items.isEmpty())
        items.append(items.first());
    QJsonObject reply = envelope(knobs, "list", account, client.id, false);
    reply.insert("items", items);
    reply.insert("next_cursor",
                 offset + size < matching.size()
                     ? QJsonValue(QStringLiteral("o%1").arg(offset + size))
                     : QJsonValue());
    reply.insert("counts", counts);
    if (section == "service") {
        const QJsonArray upcoming = upcomingOf(client, recordsOf(knobs, client)["rules"]);
        counts.insert("coming_up", upcoming.size());
        reply.insert("counts", counts);
        if (offset == 0 && (filter.isEmpty() || filter == "coming_up"))
            reply.insert("upcoming", upcoming);
    }
    return DemoResponse::json(reply);
}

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

QString nextRevision(const QString &revision)
{
    return QStringLiteral("r%1").arg(revision.mid(1).toInt() + 1);
}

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
    if (knobs.actionStatus.contains(action))
        return {knobs.actionStatus.value(action), {{"error", knobs.errorText}}};
    QJsonObject reply = envelope(knobs, "write", account, client.id, false);
    if (id.isEmpty()) {
        if (action != "create")
            return {403, {{"error", "You do not have permission for this maintenance action."}}};
        if (const QString refusal = demoMaintenanceWriteRefusal(section, action, {}, data);
            !refusal.isEmpty())
            return {400, {{"error", refusal}}};
        QList<QJsonObject> &records = recordsOf(knobs, client)[section];
        int next = 0;
        for (const QJsonObject &record : records)
            next = std::max(next, record.value("id").toString().toInt());
        QJsonObject created = record(
            section, next + 1, data.value("title").toString(QStringLiteral("New record")),
            data.value("details").toString(), "open", data.value("asset_id").toString(), data,
            {data.value("draft").toBool() ? "draft" : "active", "open"}, createdActions(section));
        records.append(created);
        ++knobs.appliedWrites;
        reply.insert("item", published(created, false));
        return {200, reply};
    }
    QJsonObject *found = findRecord(knobs, client, section, id);
    if (!found)
        return {404, {{"error", "This record is no longer available."}}};
    if (knobs.notesBehind && section == "service") {
        QJsonObject stored = found->value("data").toObject();
        stored.insert("notes", *knobs.notesBehind);
        found->insert("data", stored);
        found->insert("revision", nextRevision(found->value("revision").toString()));
        knobs.notesBehind.reset();
    }
    if (!found->value("actions").toArray().contains(action))
        return {403, {{"error", "You do not have permission for this maintenance action."}}};
    if (body.value("revision").toString() != found->value("revision").toString())
        return {409, {{"error", "This record changed elsewhere. Reload it and try again."}}};
    const QString refusal
        = demoMaintenanceWriteRefusal(section, action, found->value("data").toObject(), data);
    if (!refusal.isEmpty())
        return {400, {{"error", refusal}}};
    applyDemoMaintenanceData(*found, action, data);
    found->insert("revision", nextRevision(found->value("revision").toString()));
    ++knobs.appliedWrites;
    if (action == "create_work_order" && section == "service") {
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
        reply.insert("open", QJsonObject {{"section", "orders"}, {"id", orderId}});
    }
    reply.insert("item", published(*found, false));
    return {200, reply};
}

// The resources the maintenance tools' route files answer, by name.
struct OwnResources
{
    QHash<QString, DemoMaintenanceResource> byName;
};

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
            if (body.contains("revision")
                && body.value("revision").toString() != found->value("revision").toString())
                return failure(409, "This notification changed elsewhere.");
            if (action == "delete") {
                QList<QJsonObject> &records = recordsOf(knobs, client)["service"];
                records.removeIf(
                    [&](const QJsonObject &record) { return record.value("id").toString() == id; });
                ++knobs.appliedWrites;
                reply.insert("message", "Service notification deleted.");
                return DemoResponse::json(reply);
            }
            QJsonObject stored = data;
            stored.insert("cleared", action == "clear" || action == "restore");
            // Service notes follow the notification's own, two line breaks apart.
            const QString serviceNotes = body.value("data").toObject().value("notes").toString();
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
            if (action == "clear" && data.contains("work_order_id"))
                reply.insert(
                    "open",
                    QJsonObject {{"section", "orders"}, {"id", data.value("work_order_id")}});
            return DemoResponse::json(reply);
        }
        const bool cleared = data.value("cleared").toBool();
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
        int next = 0;
        for (const QJsonObject &record : rules)
            next = std::max(next, record.value("id").toString().toInt());
        const QJsonObject source = *rule;
        const QJsonArray assets = body.value("data").toObject().value("asset_ids").toArray();
        for (const QJsonValue &asset : assets) {
            QJsonObject copy = source;
            copy.insert("id", QString::number(++next));
            copy.insert("asset_id", asset);
            copy.insert("revision", "r1");
            rules.append(copy);
        }
        ++knobs.appliedWrites;
        reply.insert("message", QStringLiteral("Copied to %1 assets.").arg(assets.size()));
        return DemoResponse::json(reply);
    }
    if (name == "rule_tools") {
        QJsonArray targets;
        for (const auto &[assetId, label] : client.assets)
            targets.append(QJsonObject {{"id", assetId}, {"label", label}});
        reply.insert("target_assets", targets);
        if (!id.isEmpty())
            reply.insert("item", QJsonObject {{"id", id}, {"revision", "r1"}});
        return DemoResponse::json(reply);
    }
    reply.insert("items", QJsonArray());
    return DemoResponse::json(reply);
}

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

DemoResponse answer(DemoState &state, const DemoRequest &request, const QString &route,
                    const QStringList &parts)
{
    DemoMaintenance &knobs = state.feature<DemoMaintenance>();
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return failure(401, "Sign in again.");
    const std::optional<DemoState::Session> session
        = state.session(request.cookie("sessionid").value_or(QString()));
    if (route.isEmpty())
        return failure(404, "Not found.");
    if (knobs.status.contains(route))
        return failure(knobs.status.value(route), knobs.errorText);
    const bool allowed = account->isSuperuser || account->email == "demo@corvessen.test";
    if (!allowed)
        return failure(403, "Native maintenance is not available to this account.");
    if (route == "bootstrap")
        return bootstrapReply(knobs, *account, *session, request);
    const QString clientId = request.queryValue("client_id").value_or(QString());
    const DemoMaintenanceClient *client = demoMaintenanceClient(clientId);
    if (!client)
        return failure(403, "This client is not available.");
    const QString section = parts.first();
    const bool readOnly = knobs.readOnlyClient && *knobs.readOnlyClient == clientId;
    if (request.method == "POST") {
        if (!DemoState::csrfMatches(request) || request.cookie("csrftoken") != session->csrfToken)
            return failure(403, "CSRF check failed.");
        if (readOnly)
            return failure(403, "You do not have permission for this client.");
        const std::optional<QJsonDocument> body = request.json();
        if (!body || !body->isObject() || !body->object().value("request_id").isString())
            return failure(400, "Invalid write.");
        const QString requestId = body->object().value("request_id").toString();
        if (knobs.replies.contains(requestId)) {
            ++knobs.replayedWrites;
            const auto &[status, stored] = knobs.replies.value(requestId);
            return DemoResponse::json(stored, status);
        }
        QPair<int, QJsonObject> outcome;
        if (route == "resource") {
            const DemoResponse done
                = resourceReply(state, *account, *client, parts.value(1), parts.value(2), request);
            outcome = {done.status, QJsonDocument::fromJson(done.body).object()};
        } else {
            outcome = applyWrite(knobs, *account, *client, section, parts.value(1), body->object());
        }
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
    return metersReply(knobs, *account, *client, parts.value(1));
}

QCoro::Task<DemoResponse> answerLater(DemoState *state, DemoRequest request)
{
    QStringList parts;
    const QString route = routeOf(request, parts);
    DemoMaintenance &knobs = state->feature<DemoMaintenance>();
    knobs.requests.append({route, request});
    std::chrono::milliseconds stall = knobs.stall.value(route);
    if (request.method == "POST" && knobs.holdNextWrite.count() > 0) {
        stall = knobs.holdNextWrite;
        knobs.holdNextWrite = {};
    }
    if (!knobs.delays.isEmpty())
        stall += knobs.delays.takeFirst();
    const bool waited = co_await state->delays().wait(stall);
    if (!waited)
        co_return DemoResponse::error(503);
    // Looked up again: a test may have reset the platform during the wait.
    DemoMaintenance &now = state->feature<DemoMaintenance>();
    DemoResponse response = answer(*state, request, route, parts);
    const std::chrono::milliseconds hold = request.method == "POST"
        ? std::exchange(now.holdNextReply, {})
        : std::chrono::milliseconds(0);
    const bool held = co_await state->delays().wait(hold);
    if (!held)
        co_return DemoResponse::error(503);
    co_return response;
}

} // namespace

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

void addDemoMaintenanceResource(DemoState &state, const QString &name,
                                DemoMaintenanceResource resource)
{
    state.routeState<OwnResources>().byName.insert(name, std::move(resource));
}

QList<QJsonObject> &demoMaintenanceRecords(DemoMaintenance &knobs, const QString &clientId,
                                           const QString &section)
{
    const DemoMaintenanceClient *client = demoMaintenanceClient(clientId);
    Q_ASSERT(client);
    return recordsOf(knobs, *client)[section];
}

const QList<DemoMaintenanceClient> &demoMaintenanceClients()
{
    static const QList<DemoMaintenanceClient> clients = [] {
        QList<DemoMaintenanceClient> made;
        for (int place = 0; place < kDemoMaintainedClients; ++place) {
            const DemoFleetClient &fleetClient = demoFleetClients().at(place);
            DemoMaintenanceClient client {fleetClient.id, fleetClient.name, place * 5000, {}};
            // The client's first twelve fleet assets: the fleet deals its
            // assets to its clients in turn.
            for (int index = place; client.assets.size() < kDemoMaintainedAssets; index += 3)
                client.assets.append({demoFleetAssetId(index), demoFleetAssetName(index)});
            made.append(client);
        }
        return made;
    }();
    return clients;
}

const DemoMaintenanceClient *demoMaintenanceClient(const QString &id)
{
    for (const DemoMaintenanceClient &client : demoMaintenanceClients()) {
        if (client.id == id)
            return &client;
    }
    return nullptr;
}

QList<DemoRequest> DemoMaintenance::requestsOf(const QString &route) const
{
    QList<DemoRequest> matching;
    for (const auto &[name, request] : requests) {
        if (name == route)
            matching.append(request);
    }
    return matching;
}

void registerMaintenanceRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    const QString pattern = QString::fromLatin1(DemoMaintenance::kPrefix) + QStringLiteral("*");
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
