/*
 * Checks how the service table chooses and sizes its columns, how headings step through sort
 * orders, and which texts its cells show. Column choice depends on the available width alone:
 * columns drop out at fixed widths and the reminder column takes up what is left. The cell tests
 * feed small records through the label and status functions to pin which member wins when several
 * are present. Widths, sort keys and texts are compared directly, without creating a widget.
 */
#include "app/maintenance/service/maintenance_service_cells.h"
#include "app/maintenance/service/maintenance_service_columns.h"
#include "tests/app/maintenance_service/service_fixtures.h"

#include <gtest/gtest.h>

namespace {

using C = ServiceColumn;

// Strips the widths so that the set and order of columns can be compared apart from the size of
// the reminder column.
QList<ServiceColumn> shown(const QList<ServiceColumnWidth> &columns)
{
    QList<ServiceColumn> out;
    for (const ServiceColumnWidth &c : columns)
        out.append(c.column);
    return out;
}

// Returns -1 when the column is missing. No case expects a negative width, so a dropped reminder
// column fails the comparison.
double reminderWidth(const QList<ServiceColumnWidth> &columns)
{
    for (const ServiceColumnWidth &c : columns)
        if (c.column == C::reminder)
            return c.width;
    return -1;
}

// The reminder column is at least 190 wide and gets the spare space: 1600 is 78 more than the 1522
// that the full set needs, so it grows to 190 + 78 = 268. Just below 1522 the notes column goes
// and frees 150, giving 339.9. The current column follows below 1372, and at the narrow end
// notifyAt, asset and id go in that order. At width 0 three columns remain and the reminder stays
// at 190, so the result may be wider than the space given.
TEST(ServiceColumns, DropInOrderAtTheBoundariesAndWidenReminder)
{
    struct Case
    {
        double available;
        QList<ServiceColumn> columns;
        double reminder;
    };
    const QList<ServiceColumn> all
        = {C::id,    C::created, C::reminder, C::type, C::asset, C::workOrder,
           C::notes, C::current, C::notifyAt, C::due,  C::status};
    const Case cases[] = {
        {1600, all, 268},
        {1522, all, 190},
        {1521.9,
         {C::id, C::created, C::reminder, C::type, C::asset, C::workOrder, C::current, C::notifyAt,
          C::due, C::status},
         339.9},
        {1372,
         {C::id, C::created, C::reminder, C::type, C::asset, C::workOrder, C::current, C::notifyAt,
          C::due, C::status},
         190},
        {1371.9,
         {C::id, C::created, C::reminder, C::type, C::asset, C::workOrder, C::notifyAt, C::due,
          C::status},
         299.9},
        {896, {C::id, C::reminder, C::asset, C::notifyAt, C::due, C::status}, 190},
        {895, {C::id, C::reminder, C::asset, C::due, C::status}, 309},
        {576, {C::id, C::reminder, C::due, C::status}, 190},
        {575, {C::reminder, C::due, C::status}, 265},
        {0, {C::reminder, C::due, C::status}, 190},
    };
    for (const Case &c : cases) {
        const QList<ServiceColumnWidth> columns = serviceColumnsFor(c.available);
        EXPECT_EQ(shown(columns), c.columns) << c.available;
        // Widths such as 1521.9 have no exact binary form, so the remainder is compared with a
        // small tolerance.
        EXPECT_NEAR(reminderWidth(columns), c.reminder, 1e-9) << c.available;
    }
}

// A sort is a key, the same key with a leading minus, or empty for newest first. Clicking the
// active heading moves work_order to -work_order and then to empty; clicking another heading
// starts at its plain key, whatever the old direction was.
TEST(ServiceColumns, HeadingsCycleThroughBothOrdersBackToNewestFirst)
{
    struct Case
    {
        QString current;
        QString key;
        QString next;
        QString tooltip;
    };
    const Case cases[] = {
        {{},
         QStringLiteral("work_order"),
         QStringLiteral("work_order"),
         QStringLiteral("Sort by work order")},
        {QStringLiteral("work_order"), QStringLiteral("work_order"), QStringLiteral("-work_order"),
         QStringLiteral("Sort the other way")},
        {QStringLiteral("-work_order"),
         QStringLiteral("work_order"),
         {},
         QStringLiteral("Back to newest first")},
        {QStringLiteral("-asset"), QStringLiteral("due"), QStringLiteral("due"),
         QStringLiteral("Sort by due, most overdue first")},
        {QStringLiteral("due"), QStringLiteral("due"), QStringLiteral("-due"),
         QStringLiteral("Sort furthest off first")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(serviceNextSort(c.current, c.key), c.next) << c.current.toStdString();
        // The tooltip describes what the next click will do, not the present order. Due has its
        // own wording because its order runs from overdue to far off.
        EXPECT_EQ(serviceSortTooltip(c.current, c.key,
                                     c.key == u"work_order" ? QStringLiteral("Work order")
                                                            : QStringLiteral("Due")),
                  c.tooltip);
    }
    // Due has a sort key only when the flag allows it, while current has none even with the flag
    // set.
    EXPECT_TRUE(serviceColumnSortKey(C::due, false).isEmpty());
    EXPECT_EQ(serviceColumnSortKey(C::due, true), u"due");
    EXPECT_TRUE(serviceColumnSortKey(C::current, true).isEmpty());
}

// The reference comes first and the asset's name second, both trimmed. With no name in the data,
// the name is looked up by asset id in the bootstrap. If the reference is missing too, that name
// moves up to the primary label and the detail stays empty; an unknown id leaves both empty.
TEST(ServiceCells, AssetLabelsFallBackToTheBootstrapChoice)
{
    MaintenanceBootstrap bootstrap;
    bootstrap.assets = {{QStringLiteral("a1"), QStringLiteral("Loader 7")}};
    struct Case
    {
        QString reference;
        QString assetId;
        MaintenanceValue data;
        QString primary;
        QString detail;
    };
    const Case cases[] = {
        {QStringLiteral(" TRK-01 "), QStringLiteral("a1"),
         serviceMap({{QStringLiteral("asset_name"), QStringLiteral(" Hauler ")},
                     {QStringLiteral("asset_serial"), QStringLiteral("SN9")}}),
         QStringLiteral("TRK-01"), QStringLiteral("Hauler (SN9)")},
        {{}, QStringLiteral("a1"), serviceMap({}), QStringLiteral("Loader 7"), {}},
        {QStringLiteral("TRK-02"), QStringLiteral("a1"), serviceMap({}), QStringLiteral("TRK-02"),
         QStringLiteral("Loader 7")},
        {{}, QStringLiteral("unknown"), serviceMap({}), {}, {}},
    };
    for (const Case &c : cases) {
        const ServiceAssetLabels labels
            = serviceAssetLabels(c.reference, MaintenanceValue(c.assetId), c.data, &bootstrap);
        EXPECT_EQ(labels.primary, c.primary);
        EXPECT_EQ(labels.detail, c.detail);
    }
}

// Completion is tested before assignment, and an assignee before the work order. With an order but
// no assignee, the right to edit decides between assign and notAssigned; with neither order nor
// assignee the state is outstanding. A completion reading of 0 counts as not recorded and gives no
// text.
TEST(ServiceCells, StatusAndMailMarkFollowTheNotification)
{
    struct Case
    {
        MaintenanceValue data;
        bool canEdit;
        ServiceState::Kind kind;
        QString text;
    };
    const Case cases[] = {
        {serviceMap({{QStringLiteral("cleared"), true},
                     {QStringLiteral("kind"), QStringLiteral("hours")},
                     {QStringLiteral("cleared_reading"), 1250},
                     {QStringLiteral("cleared_at"), QStringLiteral("2026-03-05")}}),
         true, ServiceState::completed, QStringLiteral("At 1,250 h \u00B7 5 Mar 2026")},
        {serviceMap({{QStringLiteral("cleared"), true},
                     {QStringLiteral("kind"), QStringLiteral("hours")},
                     {QStringLiteral("cleared_reading"), 0}}),
         true,
         ServiceState::completed,
         {}},
        {serviceMap({{QStringLiteral("assigned_to_name"), QStringLiteral("Ana Ruiz")},
                     {QStringLiteral("work_order_id"), 17}}),
         true, ServiceState::assigned, QStringLiteral("Ana Ruiz")},
        {serviceMap({}), true, ServiceState::outstanding, {}},
        {serviceMap({{QStringLiteral("work_order_id"), 17}}), false, ServiceState::notAssigned, {}},
        {serviceMap({{QStringLiteral("work_order_id"), 17}}), true, ServiceState::assign, {}},
    };
    for (const Case &c : cases) {
        MaintenanceRecord record = serviceRecord(QStringLiteral("1"), c.data);
        // The helper makes records editable, so the case's own value has to be set afterwards.
        record.canEdit = c.canEdit;
        const ServiceState state = serviceState(record);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.text, c.text);
    }

    // The same flag is passed to all the calls on purpose: the first sets it, and the second must
    // clear it again instead of leaving the old value.
    bool failed = false;
    EXPECT_EQ(serviceMailTooltip(serviceMap({{QStringLiteral("sent"), false},
                                             {QStringLiteral("delivery_error"),
                                              QStringLiteral(" mailbox full ")}}),
                                 &failed),
              u"Email not delivered: mailbox full");
    EXPECT_TRUE(failed);
    EXPECT_EQ(serviceMailTooltip(serviceMap({{QStringLiteral("sent"), true}}), &failed),
              u"Emailed");
    EXPECT_FALSE(failed);
    EXPECT_TRUE(serviceMailTooltip(serviceMap({}), &failed).isEmpty());
    // Initials come from the first two words, in capitals, and repeated spaces do not count as
    // words.
    EXPECT_EQ(serviceInitials(QStringLiteral("  ana  maria ruiz")), u"AM");
}

} // namespace
