/*
 * Drives the real service table with synthetic mouse clicks and checks its layout, its callbacks
 * and its row menu. The fixture wires the table's callbacks to recording members, and its show
 * method fills and lays out the table, which has to happen before a click can be aimed. Click
 * positions are derived from heading and row rectangles, so they follow the layout instead of
 * fixed coordinates. Pictures are compared where a state can be told only by what is painted. The
 * last test makes its own table, because it destroys that table while a menu is open.
 */
#include "app/maintenance/service/maintenance_service_table.h"
#include "tests/app/maintenance_service/service_fixtures.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include "tests/support/async.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

namespace {

// An interval that has not come due yet, with matching numbers: 1500 - 1420.25 leaves 79.75 h,
// which the text and the remaining member give as 80. The ids are parameters so that several
// entries can differ.
MaintenanceValue upcomingEntry(const QString &ruleId, const QString &intervalId)
{
    return serviceMap({{QStringLiteral("rule_id"), ruleId},
                       {QStringLiteral("interval_id"), intervalId},
                       {QStringLiteral("rule_name"), QStringLiteral("250 h service")},
                       {QStringLiteral("interval_label"), QStringLiteral("Every 250 h")},
                       {QStringLiteral("asset_reference"), QStringLiteral("TRK-09")},
                       {QStringLiteral("kind"), QStringLiteral("hours")},
                       {QStringLiteral("next_due_value"), 1500},
                       {QStringLiteral("current_reading"), 1420.25},
                       {QStringLiteral("text"), QStringLiteral("In 80 h")},
                       {QStringLiteral("remaining"), 80},
                       {QStringLiteral("guides"),
                        MaintenanceValue::list({serviceMap(
                            {{QStringLiteral("label"), QStringLiteral("Oil change")}})})}});
}

// Two notifications that lead to different cells. Number 41 has a rule to open, is overdue and
// carries a delivery error and a note. Number 42 has a work order but no assignee, which with the
// right to edit brings up the assign button.
QList<MaintenanceRecord> notifications()
{
    return {
        serviceRecord(
            QStringLiteral("41"),
            serviceMap({{QStringLiteral("rule_id"), QStringLiteral("7")},
                        {QStringLiteral("rule_name"), QStringLiteral("Annual inspection")},
                        {QStringLiteral("type_label"), QStringLiteral("Inspection")},
                        {QStringLiteral("kind"), QStringLiteral("time")},
                        {QStringLiteral("due"), isoDay(-3)},
                        {QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:30:00Z")},
                        {QStringLiteral("delivery_error"), QStringLiteral("Mailbox full")},
                        {QStringLiteral("notes"), QStringLiteral("Check the brakes too")}})),
        serviceRecord(QStringLiteral("42"),
                      serviceMap({{QStringLiteral("rule_name"), QStringLiteral("Oil")},
                                  {QStringLiteral("kind"), QStringLiteral("hours")},
                                  {QStringLiteral("due"), 1200},
                                  {QStringLiteral("current_reading"), 1100},
                                  {QStringLiteral("work_order_id"), 17},
                                  {QStringLiteral("sent"), true}})),
    };
}

// Each test gets a fresh table and empty records of what the callbacks reported.
class ServiceTableTest : public ::testing::Test
{
protected:
    MaintenanceServiceTable table;
    // The outer optional tells whether onSort ran at all; the inner one is the order it asked for,
    // empty for the default order. A single optional could not tell "not called" from "default
    // order".
    std::optional<std::optional<QString>> sorted;
    QStringList selected;
    QStringList openedRules;
    QStringList assigned;

    void SetUp() override
    {
        table.onSort = [this](std::optional<QString> sort) { sorted = sort; };
        table.onSelect = [this](const MaintenanceRecord &r) { selected.append(r.id); };
        table.onOpenRule = [this](const QString &id) { openedRules.append(id); };
        table.onAssign = [this](const MaintenanceRecord &r) { assigned.append(r.id); };
        table.notificationMenu = [](const MaintenanceRecord &) {
            return QList<MaintenanceMenuItem> {{QStringLiteral("Edit notes"), {}, {}, [] {}}};
        };
    }

    // Replaces the content, sets the width and lets Qt handle pending events, so that the
    // rectangles used for clicks match what is on screen. Both sort flags are on and number 41 is
    // selected.
    void show(QList<MaintenanceRecord> records, QList<MaintenanceValue> upcoming, int width,
              std::optional<QString> sort = std::nullopt)
    {
        MaintenanceServiceTable::Content content;
        content.notifications = std::move(records);
        content.upcoming = std::move(upcoming);
        content.sort = std::move(sort);
        content.sortable = true;
        content.dueSortable = true;
        content.selectedId = QStringLiteral("41");
        content.footer.loaded = QStringLiteral("2 records loaded");
        table.setContent(std::move(content), QStringLiteral("service"));
        table.resize(width, 600);
        table.show();
        QApplication::processEvents();
    }
};

// Each list on its own has the same height, two rows and a footer, and no heading. With both
// lists, the sum of the two heights counts the 64 px footer twice, so one is taken off, and the 52
// px heading is added.
TEST_F(ServiceTableTest, ComingUpHeadingStandsOnlyBetweenNotificationsAndUpcoming)
{
    const QList<MaintenanceValue> two = {upcomingEntry(QStringLiteral("7"), QStringLiteral("a")),
                                         upcomingEntry(QStringLiteral("8"), QStringLiteral("b"))};
    show({}, two, 1200);
    const int upcomingOnly = table.contentHeight();
    show(notifications(), {}, 1200);
    const int notificationsOnly = table.contentHeight();
    EXPECT_EQ(upcomingOnly, notificationsOnly) << "neither has a heading";
    const int footer = 64;
    show(notifications(), two, 1200);
    EXPECT_EQ(table.contentHeight(), upcomingOnly + notificationsOnly - footer + 52);
}

// At 400 px the three remaining columns need 310 + 190 = 500, and the 52 px menu strip makes 552,
// so the table must scroll sideways. At 1700 px the eleven columns with the strip need 1522 + 52 =
// 1574 and fit without scrolling.
TEST_F(ServiceTableTest, NarrowTableKeepsThreeColumnsAndScrollsSideways)
{
    show(notifications(), {upcomingEntry(QStringLiteral("7"), QStringLiteral("a"))}, 400);
    ASSERT_EQ(table.columns().size(), 3);
    // The scroll range plus the visible width is the full width of the content.
    EXPECT_GE(table.horizontalScrollBar()->maximum() + table.viewport()->width(), 552);
    saveScreenshot(&table, QStringLiteral("service-table-narrow"));
    show(notifications(), {upcomingEntry(QStringLiteral("7"), QStringLiteral("a"))}, 1700);
    EXPECT_EQ(table.columns().size(), 11);
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
    saveScreenshot(&table, QStringLiteral("service-table-wide"));
}

// Clicking the heading that is sorted descending ends its cycle, so the callback runs with an
// empty order.
TEST_F(ServiceTableTest, ActiveDescendingHeadingAsksForTheDefaultOrder)
{
    show(notifications(), {}, 1700, QStringLiteral("-due"));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.headingRect(ServiceColumn::due).center());
    ASSERT_TRUE(sorted.has_value());
    EXPECT_FALSE(sorted->has_value());

    show(notifications(), {}, 1700, QStringLiteral("-due"));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.headingRect(ServiceColumn::asset).center());
    // Another heading starts with its ascending key, although the active order was descending.
    EXPECT_EQ(*sorted, std::optional<QString>(QStringLiteral("asset")));

    // Clears the earlier result, so that a value found afterwards could only come from this click.
    // The current heading has no sort key and must not call back.
    sorted.reset();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.headingRect(ServiceColumn::current).center());
    EXPECT_FALSE(sorted.has_value());
}

// One row reacts differently depending on where it is clicked: a plain cell selects it, the rule
// name opens the rule, and the status cell of an unassigned order assigns.
TEST_F(ServiceTableTest, RowsSelectLinksOpenRulesAndTheAssignButtonAssigns)
{
    show(notifications(), {}, 1700);
    const QRect first = table.recordRect(QStringLiteral("41"));
    // Takes x from a heading and y from the row, which lands in a cell without a link or button of
    // its own.
    QTest::mouseClick(
        table.viewport(), Qt::LeftButton, {},
        QPoint(table.headingRect(ServiceColumn::due).center().x(), first.center().y()));
    EXPECT_EQ(selected, QStringList {QStringLiteral("41")});

    // The rule name is a link at the top left of its cell.
    const QRect reminder = table.headingRect(ServiceColumn::reminder);
    // An offset of 14 px passes the cell's padding and lands on the first letters of the rule
    // name.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      QPoint(reminder.left() + 14, first.center().y()));
    EXPECT_EQ(openedRules, QStringList {QStringLiteral("7")});

    const QRect second = table.recordRect(QStringLiteral("42"));
    const QRect status = table.headingRect(ServiceColumn::status);
    // Number 42 is used because it has an order without an assignee; 20 px into the status cell
    // lies on its assign button.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      QPoint(status.left() + 20, second.center().y()));
    EXPECT_EQ(assigned, QStringList {QStringLiteral("42")});
}

TEST_F(ServiceTableTest, BusyNotificationShowsARingInsteadOfItsMenu)
{
    show(notifications(), {}, 1700);
    const QRect row = table.recordRect(QStringLiteral("41"));
    const QRect status = table.headingRect(ServiceColumn::status);
    // The menu strip begins just after the last column. QRect::right() is the last pixel inside
    // the rectangle, hence the + 1.
    const QRect menu(status.right() + 1, row.top(), 52, row.height());
    const QImage idle = table.viewport()->grab(menu).toImage();
    MaintenanceServiceTable::Content content = table.content();
    content.busy = {QStringLiteral("41")};
    table.setContent(content, QStringLiteral("service"));
    const QImage busy = table.viewport()->grab(menu).toImage();
    EXPECT_NE(idle, busy);
    content.busy.clear();
    table.setContent(content, QStringLiteral("service"));
    // Once nothing is busy, the strip must look exactly as it did before, so no trace of the ring
    // may remain.
    EXPECT_EQ(table.viewport()->grab(menu).toImage(), idle);
}

// A row's menu does not hold up the event loop; its entry runs once it has
// closed, and a menu whose table goes while it is open (a sign-out, a
// closing tab) goes with it, once.
TEST_F(ServiceTableTest, ARowMenuRunsItsEntryOnceClosedAndGoesWithItsTable)
{
    // The host is created with new and has no owner, because the test deletes it itself further
    // down; the table goes with it as its child.
    auto *host = new QWidget;
    auto *owned = new MaintenanceServiceTable(host);
    int ran = 0;
    owned->notificationMenu = [&ran](const MaintenanceRecord &) {
        return QList<MaintenanceMenuItem> {
            {QStringLiteral("Edit notes"), {}, {}, [&ran] { ++ran; }}};
    };
    MaintenanceServiceTable::Content content;
    content.notifications = notifications();
    owned->setContent(content, QStringLiteral("service"));
    owned->resize(1700, 600);
    host->show();
    QApplication::processEvents();
    const QRect row = owned->recordRect(QStringLiteral("41"));
    // The strip is 52 px wide and starts 1 px after right(), so 27 px lands in its middle.
    const QPoint button(owned->headingRect(ServiceColumn::status).right() + 27, row.center().y());
    // The menu is found as a child of the host. A QPointer is returned because it turns null when
    // the menu is destroyed, which the waits below rely on.
    const auto openMenu = [&] {
        QTest::mouseClick(owned->viewport(), Qt::LeftButton, {}, button);
        return QPointer<QMenu>(
            host->findChild<QMenu *>(QStringLiteral("maintenance-service-menu")));
    };

    QPointer<QMenu> menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().first()->trigger();
    // Triggering the entry must return before its action has run; the action comes later from the
    // event loop, after the menu has closed.
    EXPECT_EQ(ran, 0) << "the entry ran inside the menu";
    // Waits for both halves: the entry has run once and the menu has been destroyed.
    EXPECT_TRUE(awaitCondition([&] { return ran == 1 && !menu; }));

    menu = openMenu();
    ASSERT_TRUE(menu);
    QPointer<QWidget> shown(host);
    // Deletes the host from the event loop while the second menu is open, as would happen when a
    // window is closed under it.
    QTimer::singleShot(0, [host] { delete host; });
    EXPECT_TRUE(awaitCondition([&] { return !shown && !menu; }));
    // The second menu went away without a choice, so its entry must not have run and the count
    // stays at 1.
    EXPECT_EQ(ran, 1);
}

} // namespace
