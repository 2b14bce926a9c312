/*
 * Checks the plain logic behind the planning screens by calling free functions and comparing their
 * answers with literal text. Small builders make the input: one turns key and value lists into
 * records, one makes an edit of a tool, action, record and optional service point, and one makes a
 * form that is valid until a test spoils a field. An edit and a form then go through the field
 * checks or through the step that builds the write. The tests share no state, and the clock is
 * passed in, so they can run in any order.
 */
#include "app/maintenance/service/maintenance_planning_rows.h"
#include "tests/app/maintenance_service/service_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Comparing the serialised text makes the order of keys count, and also whether a value is a
// number or a string: `30` and `"30"` are different results here.
QString json(const MaintenanceValue &value)
{
    return QString::fromUtf8(value.toJson());
}

TEST(PlanningRows, ToolsQueriesAndPages)
{
    EXPECT_EQ(maintenancePlanningStartTool(QStringLiteral("rule_tools")), u"rule_tools");
    // A tool name that planning does not know falls back to the schedule instead of giving an
    // empty name.
    EXPECT_EQ(maintenancePlanningStartTool(QStringLiteral("billing")), u"schedule");

    // The pairs are joined without any URL encoding, so a blank inside a search stays a blank in
    // the expected text. The status `error` is passed on every call, so its absence from a result
    // shows that the tool ignores it.
    const auto query = [](const char *tool, const char *search, std::optional<QString> cursor) {
        QStringList parts;
        for (const auto &[key, value] :
             maintenancePlanningQuery(QString::fromLatin1(tool), QString::fromLatin1(search),
                                      QStringLiteral("error"), cursor))
            parts.append(key + u'=' + value);
        return parts.join(u'&');
    };
    // A search of blanks counts as no search, and the schedule drops the status filter as well,
    // which leaves nothing to send.
    EXPECT_EQ(query("schedule", "   ", std::nullopt), u"");
    EXPECT_EQ(query("schedule", "  brake pads ", std::nullopt), u"q=brake pads");
    // Service history is the one tool of these three cases that sends the status. The last case
    // shows that the technicians list sends neither the search nor the status.
    EXPECT_EQ(query("service_history", "x", QStringLiteral("o10")), u"q=x&status=error&cursor=o10");
    EXPECT_EQ(query("service_technicians", "x", std::nullopt), u"");

    const auto row = [](const char *id) {
        return serviceMap({{QStringLiteral("id"), QString::fromLatin1(id)}});
    };
    QStringList ids;
    // Ids are compared with the rows already held and also within the new page: 1, 2 followed by
    // 2, 3, 3 gives 1, 2, 3, with the first occurrence keeping its place.
    for (const MaintenanceValue &kept :
         maintenancePlanningAppend({row("1"), row("2")}, {row("2"), row("3"), row("3")}))
        ids.append(kept[u"id"].toText());
    EXPECT_EQ(ids.join(u','), u"1,2,3");
}

TEST(PlanningRows, TargetsStatusesAndLines)
{
    EXPECT_EQ(
        maintenancePlanningTarget(serviceMap(
            {{QStringLiteral("kind"), QStringLiteral("hours")}, {QStringLiteral("due"), 1250}})),
        u"Due 1,250 h");
    // This row has no `due`, so the number comes from `next_due_value`. The grouping comma and the
    // unit are added the same way for both keys.
    EXPECT_EQ(maintenancePlanningTarget(serviceMap({{QStringLiteral("kind"), QStringLiteral("km")},
                                                    {QStringLiteral("next_due_value"), 15000}})),
              u"Due 15,000 km");
    EXPECT_EQ(maintenancePlanningTarget(
                  serviceMap({{QStringLiteral("kind"), QStringLiteral("time")},
                              {QStringLiteral("next_due_date"), QStringLiteral("2026-01-05")}})),
              u"Due 5 Jan 2026");
    // Without a `kind` there is no unit to show, so the bare number follows the word Due.
    EXPECT_EQ(maintenancePlanningTarget(serviceMap({{QStringLiteral("due"), 7}})), u"Due 7");

    // Wraps the fields in `data`, where the status function looks for a rule's flags. The rows of
    // service history further down carry theirs at the top level.
    const auto rule = [](MaintenanceValue data) {
        return serviceMap({{QStringLiteral("data"), data}});
    };
    // A missing `active` flag reads as enabled; a rule is paused when the flag is there and false.
    EXPECT_EQ(maintenancePlanningStatus(QStringLiteral("rule_tools"), rule(serviceMap({}))),
              u"Enabled");
    EXPECT_EQ(maintenancePlanningStatus(QStringLiteral("schedule"),
                                        rule(serviceMap({{QStringLiteral("active"), false}}))),
              u"Paused");
    // Draft is decided before paused: this rule is both, and the draft label wins.
    EXPECT_EQ(maintenancePlanningStatus(QStringLiteral("schedule"),
                                        rule(serviceMap({{QStringLiteral("active"), false},
                                                         {QStringLiteral("draft"), true}}))),
              u"Draft");
    EXPECT_EQ(maintenancePlanningRuleState(serviceMap({})), u"Enabled");
    EXPECT_EQ(maintenancePlanningStatus(QStringLiteral("service_history"),
                                        serviceMap({{QStringLiteral("cleared"), true}})),
              u"Serviced");

    // The server's reason, Mailbox full, is left out of the row lines on purpose of the expected
    // text below: the row shows a fixed sentence for any delivery error given here.
    const MaintenanceValue history
        = serviceMap({{QStringLiteral("asset_label"), QStringLiteral("TRK-001")},
                      {QStringLiteral("kind"), QStringLiteral("hours")},
                      {QStringLiteral("due"), 500},
                      {QStringLiteral("delivery_error"), QStringLiteral("Mailbox full")}});
    EXPECT_EQ(maintenancePlanningRowLines(QStringLiteral("service_history"), history).join(u'|'),
              u"TRK-001|Due 500 h|Email delivery failed");
    // The line counts the entries of the list without looking into them, so two empty maps still
    // make two service points.
    const MaintenanceValue scheduled = serviceMap(
        {{QStringLiteral("upcoming"), MaintenanceValue::list({serviceMap({}), serviceMap({})})}});
    EXPECT_EQ(maintenancePlanningRowLines(QStringLiteral("schedule"), scheduled).join(u'|'),
              u"2 upcoming service points");

    EXPECT_EQ(maintenancePlanningOrderToOpen(
                  serviceMap({{QStringLiteral("open"),
                               serviceMap({{QStringLiteral("section"), QStringLiteral("orders")},
                                           {QStringLiteral("id"), QStringLiteral("17")}})}})),
              QStringLiteral("17"));
    // The id has to be text. The same target with the number 17 gives no order to open, while the
    // text "17" above does.
    EXPECT_FALSE(maintenancePlanningOrderToOpen(
        serviceMap({{QStringLiteral("open"),
                     serviceMap({{QStringLiteral("section"), QStringLiteral("orders")},
                                 {QStringLiteral("id"), 17}})}})));
}

// Builds an edit in the member order tool, action, item, point. Leaving out the point means that
// no service point was chosen, which differs from passing an empty one.
MaintenancePlanningEdit edit(const char *tool, const char *action, MaintenanceValue item,
                             std::optional<MaintenanceValue> point = std::nullopt)
{
    return {QString::fromLatin1(tool), QString::fromLatin1(action), std::move(item),
            std::move(point)};
}

TEST(PlanningEditor, HeadingsButtonsAndHowAServiceIsRecorded)
{
    const MaintenanceValue plain = serviceMap({});
    // The heading of a deletion depends on the tool, since the same action removes a rule in one
    // and a notification in the other.
    EXPECT_EQ(edit("rule_tools", "delete", plain).heading(), u"Delete maintenance rule");
    EXPECT_EQ(edit("service_history", "delete", plain).heading(), u"Delete notification");
    EXPECT_EQ(edit("rule_tools", "clone", plain).primaryLabel(), u"Create rules");
    EXPECT_EQ(edit("service_history", "unclear", plain).primaryLabel(), u"Confirm");
    // An action without a heading of its own falls back to the wording for recording a service.
    EXPECT_EQ(edit("service_history", "other", plain).heading(), u"Record service");

    // Clearing a notification goes through a work order for either of two reasons: the row already
    // names an order, or it requires a checklist. A row with neither is recorded directly, as the
    // last of these cases shows.
    const MaintenanceValue ordered
        = serviceMap({{QStringLiteral("work_order_id"), QStringLiteral("17")}});
    EXPECT_TRUE(edit("service_history", "clear", ordered).createsOrder());
    EXPECT_EQ(edit("service_history", "clear", ordered).primaryLabel(), u"Open work order");
    EXPECT_TRUE(
        edit("service_history", "clear", serviceMap({{QStringLiteral("requires_checklist"), true}}))
            .createsOrder());
    EXPECT_FALSE(edit("service_history", "clear", plain).createsOrder());

    // Servicing early follows the point's own word before the rule's.
    const MaintenanceValue ruleMakesOrders = serviceMap(
        {{QStringLiteral("data"), serviceMap({{QStringLiteral("create_work_order"), true}})}});
    // The point says false and the rule says true, and the point wins. With an empty point the
    // next case falls back to the rule's own flag.
    EXPECT_FALSE(edit("schedule", "complete_early", ruleMakesOrders,
                      serviceMap({{QStringLiteral("requires_work_order"), false}}))
                     .createsOrder());
    EXPECT_TRUE(edit("schedule", "complete_early", ruleMakesOrders, serviceMap({})).createsOrder());
    // A guide on the point is enough to ask for a work order, even though neither the point nor
    // the rule says so with a flag.
    EXPECT_TRUE(edit("schedule", "complete_early", plain,
                     serviceMap({{QStringLiteral("guide_names"),
                                  MaintenanceValue::list({QStringLiteral("250 h")})}}))
                    .createsOrder());
    EXPECT_FALSE(edit("schedule", "complete_early", plain, serviceMap({})).createsOrder());

    // Notes that fill the room: no save unless the work order records it.
    const MaintenanceValue full = serviceMap({{QStringLiteral("notes"), QString(3998, u'n')}});
    // New notes are added to the ones the row has, within 4000 characters, and two more are set
    // aside when notes exist: 4000 - 3998 - 2 = 0.
    EXPECT_EQ(edit("service_history", "clear", full).noteRoom(), 0);
    EXPECT_FALSE(edit("service_history", "clear", full).canSave());
    EXPECT_TRUE(edit("service_history", "clear",
                     serviceMap({{QStringLiteral("notes"), QString(3998, u'n')},
                                 {QStringLiteral("requires_checklist"), true}}))
                    .canSave());
    // Servicing early does not add to the item's own notes, so the same long notes leave the full
    // 4000 characters free.
    EXPECT_EQ(edit("schedule", "complete_early", full, serviceMap({})).noteRoom(), 4000);
}

// One row of the table of field checks: the edit and form to check, which error field to look at,
// and the message expected there. An empty `expected` means that the field must pass.
struct CheckCase
{
    const char *name;
    MaintenancePlanningEdit edit;
    MaintenancePlanningForm form;
    // A pointer to member lets one loop read a different error field for each case. The other
    // fields of the result are not compared.
    std::optional<QString> MaintenancePlanningErrors::*field;
    std::optional<QString> expected;
};

// Fills in values that pass the checks first and then lets `fill` change them, so a case names
// just the field it is about. Because `fill` runs last, it can also blank a default.
MaintenancePlanningForm formWith(std::function<void(MaintenancePlanningForm &)> fill)
{
    MaintenancePlanningForm form;
    form.notes = QStringLiteral("Done.");
    form.ruleName = QStringLiteral("Hydraulics");
    form.interval = QStringLiteral("250");
    form.assets = {QStringLiteral("301")};
    fill(form);
    return form;
}

TEST(PlanningEditor, ChecksEachFieldInTheirOrder)
{
    using E = MaintenancePlanningErrors;
    const MaintenancePlanningEdit remove = edit(
        "rule_tools", "delete", serviceMap({{QStringLiteral("id"), QStringLiteral("4007")}}));
    const MaintenancePlanningEdit bulk = edit("rule_tools", "bulk_create", serviceMap({}));
    const MaintenancePlanningEdit clear = edit("service_history", "clear", serviceMap({}));
    // With 100 characters already there, the room left is 4000 - 100 - 2 = 3898. The two appended
    // cases in the table sit on either side of that limit.
    const MaintenancePlanningEdit appended = edit(
        "service_history", "clear", serviceMap({{QStringLiteral("notes"), QString(100, u'n')}}));
    const QString interval = QStringLiteral("Enter a whole interval from 1 to 2,000,000.");
    const QString reading = QStringLiteral("Enter a valid positive reading.");
    // Most entries come in pairs around a limit. The interval has two messages: 0, 1.5 and 2000001
    // get the one with the range, while -1 gets the one about a positive reading. Readings allow 0
    // and 999999999 but not 1000000000, and blanks around a typed value are ignored.
    const std::vector<CheckCase> cases {
        {"typed id with blanks", remove, formWith([](auto &f) { f.confirmation = " 4007 "; }),
         &E::confirmation, std::nullopt},
        {"blank id", remove, formWith([](auto &f) { f.confirmation = "  "; }), &E::confirmation,
         QStringLiteral("Confirmation ID is required.")},
        {"other id", remove, formWith([](auto &f) { f.confirmation = "4008"; }), &E::confirmation,
         QStringLiteral("Enter the ID shown above to confirm.")},
        {"no rule name", bulk, formWith([](auto &f) { f.ruleName = " "; }), &E::ruleName,
         QStringLiteral("Rule name is required.")},
        {"interval 1", bulk, formWith([](auto &f) { f.interval = "1"; }), &E::interval,
         std::nullopt},
        {"interval 2000000", bulk, formWith([](auto &f) { f.interval = " 2000000 "; }),
         &E::interval, std::nullopt},
        {"interval 0", bulk, formWith([](auto &f) { f.interval = "0"; }), &E::interval, interval},
        {"interval 2000001", bulk, formWith([](auto &f) { f.interval = "2000001"; }), &E::interval,
         interval},
        {"interval 1.5", bulk, formWith([](auto &f) { f.interval = "1.5"; }), &E::interval,
         interval},
        {"interval -1", bulk, formWith([](auto &f) { f.interval = "-1"; }), &E::interval, reading},
        {"interval blank", bulk, formWith([](auto &f) { f.interval = ""; }), &E::interval,
         QStringLiteral("Repeat every is required.")},
        {"no asset", bulk, formWith([](auto &f) { f.assets.clear(); }), &E::form,
         QStringLiteral("Select at least one asset.")},
        {"reading 999999999", clear, formWith([](auto &f) { f.engineHours = "999999999"; }),
         &E::engineHours, std::nullopt},
        {"reading 0", clear, formWith([](auto &f) { f.odometer = "0"; }), &E::odometer,
         std::nullopt},
        {"reading 1e9", clear, formWith([](auto &f) { f.engineHours = "1000000000"; }),
         &E::engineHours, reading},
        {"reading -1", clear, formWith([](auto &f) { f.odometer = "-1"; }), &E::odometer, reading},
        {"reading text", clear, formWith([](auto &f) { f.odometer = "lots"; }), &E::odometer,
         reading},
        {"no notes", clear, formWith([](auto &f) { f.notes = "  "; }), &E::notes,
         QStringLiteral("Service notes is required.")},
        {"notes too long", clear, formWith([](auto &f) { f.notes = QString(4001, u'x'); }),
         &E::notes, QStringLiteral("Use 4000 characters or fewer.")},
        {"appended at the limit", appended,
         formWith([](auto &f) { f.notes = QString(3898, u'x'); }), &E::notes, std::nullopt},
        {"appended too long", appended, formWith([](auto &f) { f.notes = QString(3899, u'x'); }),
         &E::notes, QStringLiteral("The notification’s notes leave room for 3898 characters.")},
        {"no notes through a work order",
         edit("service_history", "clear",
              serviceMap({{QStringLiteral("work_order_id"), QStringLiteral("17")}})),
         formWith([](auto &f) { f.notes = ""; }), &E::notes, std::nullopt},
    };
    // All cases fail on the same source line, so the name is added to tell which one it was. A
    // failed case does not stop the ones after it.
    for (const CheckCase &check : cases)
        EXPECT_EQ(maintenancePlanningChecks(check.edit, check.form).*check.field, check.expected)
            << check.name;
}

TEST(PlanningEditor, SendsTheDataOfEachAction)
{
    // A fixed time in UTC keeps the start date in the expected JSON the same on every machine and
    // in every time zone.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const MaintenanceValue rule = serviceMap({{QStringLiteral("id"), QStringLiteral("4007")},
                                              {QStringLiteral("revision"), QStringLiteral("r3")}});

    MaintenanceResourceCall call
        = maintenancePlanningWrite(edit("rule_tools", "delete", rule),
                                   formWith([](auto &f) { f.confirmation = " 4007 "; }), now);
    EXPECT_EQ(call.id, QStringLiteral("4007"));
    EXPECT_EQ(call.revision, QStringLiteral("r3"));
    EXPECT_EQ(json(call.data), uR"({"confirm":"4007"})");

    call = maintenancePlanningWrite(edit("rule_tools", "clone", rule), formWith([](auto &f) {
                                        f.assets = {"305", "301", "309"};
                                        f.active = false;
                                    }),
                                    now);
    // The asset ids go out in the order of the form, unsorted: 305 stays ahead of 301.
    EXPECT_EQ(json(call.data), uR"({"asset_ids":["305","301","309"],"active":false})");

    // Bulk creation names no item and sends no revision.
    call = maintenancePlanningWrite(edit("rule_tools", "bulk_create", rule), formWith([](auto &f) {
                                        f.ruleName = " Hoses ";
                                        f.notes = " Check ";
                                        f.interval = " 30 ";
                                        f.kind = "time";
                                        f.guide = "401";
                                    }),
                                    now);
    EXPECT_FALSE(call.id);
    EXPECT_FALSE(call.revision);
    // The form's notes become the rule's description, the one guide becomes a list, and the
    // interval is sent as the number 30 after trimming. A time basis also gets a unit and a start
    // date, which is the passed `now` with milliseconds.
    EXPECT_EQ(
        json(call.data),
        uR"({"asset_ids":["301"],"rule":{"title":"Hoses","description":"Check","active":true,)"
        uR"("draft":false,"create_work_order":true,"notify_email":true,"guide_ids":["401"],)"
        uR"("notify_user_ids":[],"overlap_mode":"merge","bases":[{"kind":"time","interval":30,)"
        uR"("repeat":true,"catch_up":false,"baseline":null,"tolerance":0,"meter_input":"1",)"
        uR"("time_unit":"days","start_date":"2026-03-04T05:06:07.000Z"}]}})");
    call = maintenancePlanningWrite(edit("rule_tools", "bulk_create", rule),
                                    formWith([](auto &) {}), now);
    // The default basis is not time, so no start date is sent. An unset guide must give an empty
    // list, not a list holding an empty id.
    EXPECT_FALSE(json(call.data).contains(u"start_date"));
    EXPECT_TRUE(json(call.data).contains(uR"("guide_ids":[])"));

    call = maintenancePlanningWrite(edit("service_history", "unclear", rule),
                                    formWith([](auto &) {}), now);
    // The form still holds its default notes here, but undoing a clear sends none of them.
    EXPECT_EQ(json(call.data), u"{}");

    call = maintenancePlanningWrite(edit("service_history", "clear", rule), formWith([](auto &f) {
                                        f.notes = " Filters ";
                                        f.engineHours = " 1250.5 ";
                                    }),
                                    now);
    // Readings are trimmed but stay text, so 1250.5 is sent as typed. The odometer was left blank
    // and its key is left out altogether.
    EXPECT_EQ(json(call.data), uR"({"notes":"Filters","engine_hours":"1250.5"})");

    call = maintenancePlanningWrite(
        edit("schedule", "complete_early", rule,
             serviceMap({{QStringLiteral("interval_id"), QStringLiteral("9001")}})),
        formWith([](auto &f) {
            f.notes = "";
            f.odometer = "48210";
        }),
        now);
    // Servicing early names the interval of the chosen point, and unlike a blank reading, blank
    // notes are still sent as an empty string.
    EXPECT_EQ(json(call.data), uR"({"interval_id":"9001","notes":"","odometer":"48210"})");
    EXPECT_EQ(call.action, QStringLiteral("complete_early"));
}

} // namespace
