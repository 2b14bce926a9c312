/*
 * Checks the rules table in two layers. The functions behind its columns, sorting, cells and ticks
 * are called directly, with records made from short JSON texts. The table itself is then laid on
 * the page of RuleDialogTest, where clicks go to the rectangles its canvas reports and the
 * callbacks write what they received into one list. The last test compares pictures of a table
 * that has been scrolled and changed with pictures of new tables holding the same content.
 */
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/rules/maintenance_rules_table.h"
#include "tests/app/maintenance_rules/maintenance_rule_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The defaults make a rule that can be edited, so that it can be ticked, and that offers early
// completion. Tests vary the rest through the JSON in data. With canEdit false the rule drops out
// of the check-all count.
MaintenanceRecord numberedRule(QString id, const char *data, bool canEdit = true)
{
    MaintenanceRecord made;
    made.id = std::move(id);
    made.section = MaintenanceSection::rules;
    made.title = QStringLiteral("Rule ") + made.id;
    made.canEdit = canEdit;
    made.actions = {QStringLiteral("set_active"), QStringLiteral("complete_early")};
    made.data = maintenanceValue(data);
    return made;
}

// Leaves out the widths that come paired with the columns, so a case can compare the set and its
// order alone.
QList<MaintenanceRuleColumn> columns(int width)
{
    QList<MaintenanceRuleColumn> out;
    for (const auto &[column, size] : maintenanceRuleColumnsFor(width))
        out.append(column);
    return out;
}

// Takes a point in the widget's own coordinates. Both events are sent directly and handled before
// the call returns, so a test can read the outcome without waiting. The press reports the left
// button as held and the release reports none, as Qt does for a real click.
void click(QWidget *widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST(RulesTableColumns, DropInOrderAndGiveTheRestToTheName)
{
    using C = MaintenanceRuleColumn;
    const QList<C> all {C::asset, C::name, C::interval, C::guide, C::active, C::nextDue, C::status};
    struct Case
    {
        int width;
        QList<C> shown;
    };
    // The widths come in pairs on either side of a limit, and the narrower one has already lost
    // the column. The guide goes at 1360, the interval at 1188, the status at 1006 and the asset
    // at 881. Below that the set stays the same, as the case at 300 shows.
    const QList<Case> cases {
        {1361, all},
        {1360, {C::asset, C::name, C::interval, C::active, C::nextDue, C::status}},
        {1189, {C::asset, C::name, C::interval, C::active, C::nextDue, C::status}},
        {1188, {C::asset, C::name, C::active, C::nextDue, C::status}},
        {1007, {C::asset, C::name, C::active, C::nextDue, C::status}},
        {1006, {C::asset, C::name, C::active, C::nextDue}},
        {882, {C::asset, C::name, C::active, C::nextDue}},
        {881, {C::name, C::active, C::nextDue}},
        {300, {C::name, C::active, C::nextDue}},
    };
    for (const Case &c : cases) {
        // Names the width in a failure, as the expectation below is the same line for all the
        // cases.
        SCOPED_TRACE(c.width);
        EXPECT_EQ(columns(c.width), c.shown);
    }
    // At 1361 the seven columns fit with the name at 190. The 139 left over at 1500 go to the
    // name, which makes it 329. It sits at index 1, after the asset.
    EXPECT_EQ(maintenanceRuleColumnsFor(1500).at(1).second, 190 + 1500 - 1361);
    // The asset is gone at this width, so the name moves to index 0. It keeps its 190 rather than
    // shrinking with the table.
    EXPECT_EQ(maintenanceRuleColumnsFor(300).at(0).second, 190);
}

TEST(RulesTableSort, CyclesAscendingDescendingDefault)
{
    const QString due = QStringLiteral("due");
    std::optional<QString> sort;
    QStringList tips;
    for (int click = 0; click < 3; ++click) {
        // The tip is read before the sort moves on, because it tells what the coming click will
        // do. With no sort it offers the most urgent first, with "due" the least urgent, and with
        // "-due" the way back to the default.
        tips.append(maintenanceRuleSortTip(sort, due, QStringLiteral("Next due")));
        sort = maintenanceRuleNextSort(sort, due);
        if (click == 0) {
            EXPECT_EQ(sort, due);
        }
        if (click == 1) {
            EXPECT_EQ(sort, QStringLiteral("-due"));
        }
    }
    // The third click clears the sort instead of starting again at "due", so the list returns to
    // its default order.
    EXPECT_EQ(sort, std::nullopt);
    EXPECT_EQ(tips,
              QStringList({"Sort by next due, most urgent first", "Sort least urgent first",
                           "Back to newest first"}));
    // The wording follows the column: a due date sorts by urgency, while an asset sorts by letter.
    EXPECT_EQ(maintenanceRuleSortTip({}, QStringLiteral("asset"), QStringLiteral("Asset")),
              u"Sort by asset, A to Z");
}

TEST(RulesTableCells, WarningsDueAndServiceState)
{
    // The tolerance may arrive as a number or as a string, and both read the same. One gives the
    // singular "month", two the plural "weeks".
    EXPECT_EQ(maintenanceRuleWarning(
                  maintenanceValue(R"({"kind":"time","tolerance":1,"tolerance_unit":"2"})")),
              u"1 month before");
    EXPECT_EQ(maintenanceRuleWarning(
                  maintenanceValue(R"({"kind":"time","tolerance":"2","tolerance_unit":"1"})")),
              u"2 weeks before");
    EXPECT_EQ(maintenanceRuleWarning(maintenanceValue(R"({"kind":"time","tolerance":0})")),
              u"When due");
    // A tolerance that is not a number falls back to the text for zero.
    EXPECT_EQ(maintenanceRuleWarning(maintenanceValue(R"({"kind":"hours","tolerance":"x"})")),
              u"When due");

    using Due = MaintenanceRuleDueView::Kind;
    using State = MaintenanceRuleServiceView::Kind;
    // Being a draft outranks the schedule: the service state says outstanding, yet both views must
    // report a draft.
    const MaintenanceRecord draft = numberedRule(
        QStringLiteral("1"),
        R"({"draft":true,"schedule":{"next_due":{},"service_state":"outstanding"}})");
    EXPECT_EQ(maintenanceRuleDueView(draft).kind, Due::draft);
    EXPECT_EQ(maintenanceRuleServiceView(draft).kind, State::draft);
    // Here the schedule is a string where an object is expected. The views must take that as no
    // schedule rather than fail on it.
    const MaintenanceRecord none = numberedRule(QStringLiteral("2"), R"({"schedule":"soon"})");
    EXPECT_EQ(maintenanceRuleDueView(none).kind, Due::none);
    EXPECT_EQ(maintenanceRuleServiceView(none).kind, State::none);

    // The reading is 1300.25 against a due value of 1250, and the missed cycles come as a string.
    // A date is given too, but the due line goes by the reading.
    const MaintenanceRuleDueView due = maintenanceRuleDueView(numberedRule(QStringLiteral("3"), R"({
        "schedule":{"urgency":"Overdue","progress_percent":130,"service_state":"clear",
          "next_due":{"next_due_value":1250,"next_due_date":"2026-01-05","unit":"h",
                      "current_reading":1300.25,"overdue_cycles":"1","text":""}}})"));
    EXPECT_EQ(due.colour, QColor(0xFF1E8449));
    EXPECT_EQ(due.badge, u"Due");
    EXPECT_EQ(due.missed, u"1 cycles missed");
    EXPECT_EQ(due.dueLine, u"Due at 1,250 h");
    // One decimal is kept, so 1300.25 becomes 1,300.3, while the whole number 1250 above is shown
    // without any.
    EXPECT_EQ(due.currentLine, u"Current 1,300.3 h");
    // The bar stops at full although 130 percent is used. The tip keeps the true figure.
    EXPECT_EQ(due.progress, 1.0);
    EXPECT_EQ(due.progressTip, u"130% of this service interval used");
    // A negative count of missed cycles gives no text at all, not "-2 cycles missed".
    EXPECT_TRUE(
        maintenanceRuleDueView(
            numberedRule(QStringLiteral("4"), R"({"schedule":{"next_due":{"overdue_cycles":-2}}})"))
            .missed.isEmpty());
}

TEST(RulesTableTicks, CheckAllCountsOnlyTickableRules)
{
    // This rule cannot be edited, so it must not count towards the total that check-all compares
    // with.
    MaintenanceRecord locked = numberedRule(QStringLiteral("3"), "{}", false);
    const QList<MaintenanceRecord> rules {numberedRule(QStringLiteral("1"), "{}"),
                                          numberedRule(QStringLiteral("2"), "{}"), locked};
    // Two of the three rules can be ticked. One tick is therefore "some", and two are "all" even
    // though the locked rule stays without one.
    EXPECT_EQ(maintenanceRuleCheckAll(rules, {}), MaintenanceCheckAll::none);
    EXPECT_EQ(maintenanceRuleCheckAll(rules, {"1"}), MaintenanceCheckAll::some);
    EXPECT_EQ(maintenanceRuleCheckAll(rules, {"1", "2"}), MaintenanceCheckAll::all);
    // With no rule to tick, the result has to be none. A plain comparison of zero ticked with zero
    // tickable would come out as all.
    EXPECT_EQ(maintenanceRuleCheckAll({locked}, {}), MaintenanceCheckAll::none);
}

TEST_F(RuleDialogTest, RulesTableSendsEachPartToItsAction)
{
    QStringList calls;
    MaintenanceRulesTableActions actions;
    // The callbacks append to one shared list, so a single comparison at the end checks the part,
    // the rule, the value and the order together.
    actions.open = [&](QString id) { calls.append(QStringLiteral("open ") + id); };
    actions.check = [&](QString id, bool on) {
        calls.append(QStringLiteral("check ") + id
                     + (on ? QStringLiteral(" on") : QStringLiteral(" off")));
    };
    actions.checkAll
        = [&](bool on) { calls.append(on ? QStringLiteral("all on") : QStringLiteral("all off")); };
    actions.toggleActive = [&](MaintenanceRecord r, bool on) {
        calls.append(QStringLiteral("active ") + r.id
                     + (on ? QStringLiteral(" on") : QStringLiteral(" off")));
    };
    actions.completeService
        = [&](MaintenanceRecord r) { calls.append(QStringLiteral("complete ") + r.id); };
    actions.openNotifications
        = [&](MaintenanceRecord r) { calls.append(QStringLiteral("notes ") + r.id); };
    actions.sort = [&](std::optional<QString> sort) {
        calls.append(QStringLiteral("sort ") + sort.value_or(QStringLiteral("none")));
    };
    // Rule 1 gets one menu item and rule 2 none, which is what leaves the menu rectangle of the
    // second row empty further down.
    actions.ruleMenu = [](const MaintenanceRecord &r) {
        return r.id == u"1" ? QList<MaintenanceMenuItem> {{QStringLiteral("Edit rule"), {}, {}, {}}}
                            : QList<MaintenanceMenuItem> {};
    };
    actions.showMenu = [&](QList<MaintenanceMenuItem> items, QPoint) {
        calls.append(QStringLiteral("menu ") + items.first().label);
    };
    auto *table = new MaintenanceRulesTable(actions, page);
    table->resize(1400, 700);
    table->show();
    MaintenanceRulesTableContent content;
    content.rules = {numberedRule(QStringLiteral("1"), R"({"active":true,"bases":[{"kind":"hours",
                         "intervals":[{"every":250}],"tolerance":10}],
                         "schedule":{"service_state":"outstanding","next_due":{"text":"In 40 h"}}})"),
                     numberedRule(QStringLiteral("2"), R"({"active":false})")};
    // The table starts out sorted by due, ascending, so a click on that heading has to ask for
    // "-due".
    content.sort = QStringLiteral("due");
    content.sortable = true;
    content.checkedIds = {QStringLiteral("2")};
    // Rule 2 is marked as having a change of its active state under way, so a click on its switch
    // must have no effect.
    content.activeBusyIds = {QStringLiteral("2")};
    table->setContent(content);
    // One ticked rule is enough to bring up the bulk bar.
    ASSERT_TRUE(table->bulkBar()->isVisible());
    MaintenanceRulesCanvas *canvas = table->canvas();
    QWidget *viewport = canvas->viewport();
    using Part = MaintenanceRulesCanvas::Part;
    // The rectangles are in the coordinates of the viewport, so the clicks are sent there and not
    // to the canvas. Rows count from 0, so row 0 is rule 1.
    click(viewport, canvas->partRect(0, Part::check).center());
    click(viewport, canvas->partRect(0, Part::active).center());
    // This is the busy switch. It must neither toggle nor fall through to the row, which would add
    // "open 2" too early.
    click(viewport, canvas->partRect(1, Part::active).center());
    click(viewport, canvas->partRect(0, Part::complete).center());
    click(viewport, canvas->partRect(0, Part::notifications).center());
    // The outstanding mark leads to the same action as the notifications part, hence "notes 1"
    // twice in the result.
    click(viewport, canvas->partRect(0, Part::outstanding).center());
    click(viewport, canvas->partRect(0, Part::menu).center());
    EXPECT_TRUE(canvas->partRect(1, Part::menu).isEmpty());
    // The middle of a row lies outside its other parts, so this click opens the rule.
    click(viewport, canvas->rowRect(1).center());
    // One rule of two is ticked, which counts as some. A click in that state ticks the rest rather
    // than clearing the tick.
    click(viewport, canvas->checkAllRect().center());
    click(viewport, canvas->headerRect(QStringLiteral("due")).center());
    // Ten clicks give nine entries, and the one without an entry is the busy switch.
    EXPECT_EQ(calls,
              QStringList({"check 1 on", "active 1 off", "complete 1", "notes 1", "notes 1",
                           "menu Edit rule", "open 2", "all on", "sort -due"}));
    saveScreenshot(table, QStringLiteral("maintenance-rules-table-1400-light"));

    // The sort is still set to due, but with sortable off the same click on the heading must call
    // nothing.
    calls.clear();
    content.sortable = false;
    table->setContent(content);
    click(viewport, canvas->headerRect(QStringLiteral("due")).center());
    EXPECT_TRUE(calls.isEmpty()) << "a heading sorted where the server does not sort rules";
}

// Rows drawn once are kept while they show: a frame after scrolling back
// or after a tick must look as a fresh table with the same content does.
TEST_F(RuleDialogTest, RulesTableFramesMatchAFreshTable)
{
    MaintenanceRulesTableContent content;
    // There must be more rows than the viewport holds. A scroll bar clamps its value to its range,
    // so with a few rows the scroll to 170 would stay at 0 and test nothing.
    for (int i = 0; i < 30; ++i)
        content.rules.append(
            numberedRule(QString::number(i + 1), R"({"active":true,"bases":[{"kind":
            "hours","intervals":[{"every":250}],"tolerance":10}],"schedule":{"urgency":"overdue",
            "service_state":"outstanding","next_due":{"text":"In 40 h"}}})"));
    // Gives the reference picture: a new table of the same size, content and scroll position,
    // which has no rows drawn from before. Events are processed ahead of the scroll so that a
    // range set on a later turn is in place. The result is an image, so a comparison covers the
    // pixels.
    const auto frame = [&](MaintenanceRulesTableContent shown, int scroll) {
        auto *table = new MaintenanceRulesTable({}, page);
        table->resize(1400, 600);
        table->show();
        table->setContent(std::move(shown));
        QApplication::processEvents();
        table->canvas()->verticalScrollBar()->setValue(scroll);
        return table->canvas()->viewport()->grab().toImage();
    };
    auto *table = new MaintenanceRulesTable({}, page);
    table->resize(1400, 600);
    table->show();
    table->setContent(content);
    QApplication::processEvents();
    QScrollBar *bar = table->canvas()->verticalScrollBar();
    QWidget *viewport = table->canvas()->viewport();
    // The picture itself is dropped. The grab makes the table draw its top rows now, so the later
    // frames have drawn rows to fall back on.
    viewport->grab();
    bar->setValue(170);
    EXPECT_EQ(viewport->grab().toImage(), frame(content, 170));
    // Back at the top, the rows seen in the first grab show again and must land where a new table
    // puts them.
    bar->setValue(0);
    EXPECT_EQ(viewport->grab().toImage(), frame(content, 0));
    // Both changes hit rows that have already been drawn, a tick on the second and the selection
    // on the third. A row kept without regard to them would show its old look.
    content.checkedIds = {QStringLiteral("2")};
    content.selectedId = QStringLiteral("3");
    table->setContent(content);
    QApplication::processEvents();
    const QImage ticked = viewport->grab().toImage();
    EXPECT_EQ(ticked, frame(content, 0));
    content.checkedIds.clear();
    content.selectedId.reset();
    // Proves that the comparison above can fail: without the tick and the selection a new table
    // must look different. If they left no mark in the picture, equal frames would say nothing
    // about them.
    EXPECT_NE(ticked, frame(content, 0));
}
