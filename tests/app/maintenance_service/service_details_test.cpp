/*
 * Builds the details pane for single notifications and reads back its labels and buttons. A record
 * supplies the texts, and a set of callbacks decides which buttons exist: one left empty means
 * that its button is not created. A separate enabled flag greys out the buttons that do exist. The
 * tests look widgets up by object name or by label text, so renaming either breaks them.
 */
#include "app/maintenance/service/maintenance_service_details.h"
#include "tests/app/maintenance_service/service_fixtures.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Collects the text of the labels at every depth. The pane need not be shown for this. Checks with
// contains compare whole entries, so "Service" is not satisfied by "Service due".
QStringList texts(const QWidget &widget)
{
    QStringList out;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        out.append(label->text());
    return out;
}

// Gives null when the pane did not create the button, which the tests use to prove that an action
// is absent.
QPushButton *buttonOf(const QWidget &widget, const QString &name)
{
    return widget.findChild<QPushButton *>(name);
}

// Sets each callback to one that does nothing, since the tests care whether a callback is present
// and not what it does. A test then empties the ones it wants gone.
MaintenanceDetailsActions everyAction(bool enabled)
{
    MaintenanceDetailsActions actions;
    actions.enabled = enabled;
    actions.openOrder = [](QString) {};
    actions.openRule = [](QString) {};
    actions.markComplete = [] {};
    actions.assign = [] {};
    actions.editNotes = [] {};
    actions.menu = {{QStringLiteral("Delete"), {}, {}, [] {}}};
    return actions;
}

// A completed notification has to swap its due heading for the recorded service and offer neither
// completion nor assignment.
TEST(ServiceDetails, CompletedNotificationShowsTheRecordedServiceAndNoCompletion)
{
    // The reading is text that is not a number and the rule name is just spaces, so both must be
    // handled without a usable value.
    const MaintenanceRecord record = serviceRecord(
        QStringLiteral("5"),
        serviceMap({{QStringLiteral("cleared"), true},
                    {QStringLiteral("kind"), QStringLiteral("km")},
                    {QStringLiteral("cleared_reading"), QStringLiteral("n/a")},
                    {QStringLiteral("cleared_at"), QStringLiteral("2026-02-01T10:00:00Z")},
                    {QStringLiteral("rule_name"), QStringLiteral("  ")}}));
    MaintenanceDetailsActions actions = everyAction(true);
    // Emptying the callbacks is how the caller withdraws an action, and the last two checks
    // confirm that the buttons are then missing.
    actions.markComplete = {};
    actions.assign = {};
    MaintenanceServiceDetails details(record, MaintenanceBootstrap(), actions);
    const QStringList shown = texts(details);
    EXPECT_TRUE(shown.contains(u"Service"));
    EXPECT_FALSE(shown.contains(u"Service due"));
    EXPECT_TRUE(shown.contains(u"Service recorded"));
    EXPECT_TRUE(shown.contains(u"Completed"));
    // An empty rule name falls back to the title.
    EXPECT_GE(shown.count(QStringLiteral("Service 5")), 2);
    EXPECT_EQ(shown.count(QStringLiteral("Reading")), 1);
    EXPECT_FALSE(buttonOf(details, QStringLiteral("maintenance-service-details-complete")));
    EXPECT_FALSE(buttonOf(details, QStringLiteral("maintenance-service-details-header-assign")));
}

// An overdue calendar notification without a work order, whose mail failed. It has no meter
// reading and no order to open, so the label and the button for those must be absent.
TEST(ServiceDetails, OutstandingOverdueNotificationWithADeliveryError)
{
    const MaintenanceRecord record = serviceRecord(
        QStringLiteral("6"),
        serviceMap({{QStringLiteral("rule_id"), QStringLiteral("9")},
                    {QStringLiteral("rule_name"), QStringLiteral("Annual inspection")},
                    {QStringLiteral("kind"), QStringLiteral("time")},
                    {QStringLiteral("due"), isoDay(-4)},
                    {QStringLiteral("sent"), false},
                    {QStringLiteral("delivery_error"), QStringLiteral("Mailbox full")},
                    {QStringLiteral("notes"), QStringLiteral("<b>not bold</b>")}}));
    MaintenanceDetailsActions actions = everyAction(true);
    actions.assign = {};
    MaintenanceServiceDetails details(record, MaintenanceBootstrap(), actions);
    details.resize(420, 1200);
    const QStringList shown = texts(details);
    EXPECT_TRUE(shown.contains(u"Outstanding \u00B7 no work order yet"));
    EXPECT_TRUE(shown.contains(u"Not delivered"));
    EXPECT_TRUE(shown.contains(u"Mailbox full"));
    EXPECT_FALSE(shown.contains(u"Sent"));
    EXPECT_FALSE(shown.contains(u"Current meter"));
    EXPECT_FALSE(buttonOf(details, QStringLiteral("maintenance-service-details-order")));
    // The due date is set four days before today, so the text stays "4 days overdue" on whatever
    // day the test runs.
    const auto *due
        = details.findChild<QLabel *>(QStringLiteral("maintenance-service-details-due"));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->text(), u"4 days overdue");
    for (const QLabel *label : details.findChildren<QLabel *>()) {
        if (label->text() == u"<b>not bold</b>") {
            // A QLabel guesses the format by default and would draw these notes in bold. Plain
            // text shows the tags as they were typed.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    // The pane must be shown and its pending events handled before the picture is taken, so that
    // the layout is in place.
    details.show();
    QApplication::processEvents();
    saveScreenshot(&details, QStringLiteral("service-details-overdue"));
}

// Opening the rule changes nothing in the record, so that button stays usable while the rest of
// the pane is disabled.
TEST(ServiceDetails, DisabledPaneDisablesEverythingButOpenRule)
{
    const MaintenanceRecord record = serviceRecord(
        QStringLiteral("7"),
        serviceMap({{QStringLiteral("rule_id"), QStringLiteral("9")},
                    {QStringLiteral("work_order_id"), 17},
                    {QStringLiteral("assigned_to_name"), QStringLiteral("Ana Ruiz")}}));
    MaintenanceServiceDetails details(record, MaintenanceBootstrap(), everyAction(false));
    const QList<QPushButton *> buttons = details.findChildren<QPushButton *>();
    // Makes sure there are buttons to look at, as the loop below would pass on an empty list.
    ASSERT_GE(buttons.size(), 6);
    for (const QPushButton *button : buttons)
        EXPECT_EQ(button->isEnabled(), button->objectName() == u"maintenance-service-details-rule")
            << button->objectName().toStdString();
    // The labels follow the data: an assignee is present, so the button offers a change, and notes
    // are absent, so it offers to add them.
    EXPECT_EQ(buttonOf(details, QStringLiteral("maintenance-service-details-assign"))->text(),
              u"Change");
    EXPECT_EQ(buttonOf(details, QStringLiteral("maintenance-service-details-notes"))->text(),
              u"Add notes");
}

} // namespace
