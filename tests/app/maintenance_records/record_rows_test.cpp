/*
 * Checks the functions that turn loosely typed rows of a record into choices for a form: which
 * purchase orders, stock rows and cost lines can be picked, how they are labelled, which one is
 * preselected, and how a stored value joins a dropdown. The data is built by hand and passed
 * straight in, with no widgets or server. It mixes text with numbers and includes missing fields,
 * repeated ids and entries that are no rows at all.
 */
#include "app/maintenance/records/maintenance_record_rows.h"

#include "tests/app/maintenance_records/records_fixtures.h"

#include <gtest/gtest.h>

namespace {

// A null outstanding is left out of the row, so a test can choose between a row that states the
// amount and one where it has to follow from quantity and received.
MaintenanceValue order(const QString &id, const QString &status, MaintenanceValue quantity,
                       MaintenanceValue received, MaintenanceValue outstanding = {})
{
    MaintenanceValue::Map row {{u"id"_qs, id},
                               {u"number"_qs, u"PO-"_qs + id},
                               {u"status"_qs, status},
                               {u"quantity"_qs, quantity},
                               {u"received"_qs, received}};
    if (!outstanding.isNull())
        row.emplace_back(u"outstanding"_qs, outstanding);
    return MaintenanceValue::map(std::move(row));
}

QStringList ids(const QList<MaintenanceChoice> &options)
{
    QStringList out;
    for (const MaintenanceChoice &option : options)
        out.append(option.id);
    return out;
}

// Receiving needs a fitting status and something left to receive. Order 2 has 10 - 4 = 6 left,
// order 3 has 10 - 10 = 0 and drops out, and order 4 stays because its stated 3 wins over that
// subtraction. Order 6 shows that a text quantity counts and that an unreadable received does not
// block it. Draft 1 is not receivable although 4 are left. cancel_po leaves out only the received
// order, and save takes all six rows.
TEST(MaintenancePurchaseOrders, EligibilityByAction)
{
    const MaintenanceValue data = recordMap({{u"purchase_orders"_qs,
                                              recordList({
                                                  order(u"1"_qs, u"draft"_qs, 4, 0),
                                                  order(u"2"_qs, u"ordered"_qs, 10, 4),
                                                  order(u"3"_qs, u"partial"_qs, 10, 10),
                                                  order(u"4"_qs, u"partial"_qs, 10, 10, 3),
                                                  order(u"5"_qs, u"received"_qs, 2, 2),
                                                  order(u"6"_qs, u"partial"_qs, u"8"_qs, u"x"_qs),
                                                  u"not a row"_qs,
                                              })}});
    const struct
    {
        QString action;
        QStringList ids;
    } cases[] = {
        {u"order_po"_qs, {u"1"_qs}},
        {u"receive_po"_qs, {u"2"_qs, u"4"_qs, u"6"_qs}},
        {u"cancel_po"_qs, {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"6"_qs}},
        {u"save"_qs, {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        EXPECT_EQ(ids(maintenancePurchaseOrderOptions(data, c.action)), c.ids);
    }
    EXPECT_EQ(maintenancePurchaseOrderOptions(data, u"order_po"_qs).first().label,
              u"PO-1 · draft"_qs);
}

// The third row's id is the number 1, which becomes the same text as the first row's id. The later
// row wins but keeps the first position, and as it has no number its label falls back to the id.
TEST(MaintenancePurchaseOrders, ALaterRowWithTheSameIdTakesThePlace)
{
    const MaintenanceValue data = recordMap(
        {{u"purchase_orders"_qs,
          recordList({order(u"1"_qs, u"draft"_qs, 1, 0), order(u"2"_qs, u"draft"_qs, 1, 0),
                      recordMap({{u"id"_qs, 1}, {u"status"_qs, u"draft"_qs}})})}});
    const QList<MaintenanceChoice> options = maintenancePurchaseOrderOptions(data, u"order_po"_qs);
    ASSERT_EQ(ids(options), (QStringList {u"1"_qs, u"2"_qs}));
    EXPECT_EQ(options.first().label, u"1 · draft"_qs);
}

TEST(MaintenancePurchaseOrders, ReceivingByLineAndItsPreselection)
{
    auto line = [](const QString &id, const QString &status, int outstanding) {
        return recordMap({{u"id"_qs, id},
                          {u"number"_qs, u"PO-"_qs + id},
                          {u"status"_qs, status},
                          {u"outstanding"_qs, outstanding},
                          {u"unit_cost"_qs, 12.5},
                          {u"line_id"_qs, 70 + id.toInt()}});
    };
    const MaintenanceValue one = recordMap(
        {{u"purchase_orders"_qs,
          recordList({line(u"1"_qs, u"ordered"_qs, 5), line(u"2"_qs, u"draft"_qs, 5)})}});
    EXPECT_TRUE(maintenanceReceiveByLine(one, u"receive_po"_qs));
    EXPECT_FALSE(maintenanceReceiveByLine(one, u"order_po"_qs));
    // Order 2 is a draft, which leaves one receivable line to preselect. With two receivable
    // lines, as below, nothing is preselected.
    EXPECT_EQ(maintenanceSingleReceiptLine(one), u"71"_qs);
    EXPECT_EQ(maintenancePurchaseOrderLineOptions(one).first().label,
              u"PO-1 · 5 outstanding · line 71"_qs);

    const MaintenanceValue two = recordMap(
        {{u"purchase_orders"_qs,
          recordList({line(u"1"_qs, u"ordered"_qs, 5), line(u"2"_qs, u"partial"_qs, 1)})}});
    EXPECT_EQ(maintenanceSingleReceiptLine(two), std::nullopt);

    // This row states an outstanding amount but has no line_id or unit_cost, so receiving goes by
    // order and not by line.
    const MaintenanceValue byOrder = recordMap(
        {{u"purchase_orders"_qs, recordList({order(u"1"_qs, u"ordered"_qs, 4, 0, 4)})}});
    EXPECT_FALSE(maintenanceReceiveByLine(byOrder, u"receive_po"_qs));
}

// A row without an id cannot be chosen and is not counted, which leaves row 9 as the single one.
TEST(MaintenanceStockRows, OptionsAndTheSingleRow)
{
    const MaintenanceValue stock = recordMap(
        {{u"stock"_qs,
          recordList(
              {recordMap({{u"id"_qs, 9}, {u"location"_qs, u"Depot"_qs}, {u"quantity"_qs, 12}}),
               recordMap({{u"location"_qs, u"No id"_qs}})})}});
    EXPECT_EQ(maintenanceStockOptions(stock),
              (QList<MaintenanceChoice> {{u"9"_qs, u"Depot · 12 on hand"_qs}}));
    EXPECT_EQ(maintenanceSingleStockItem(stock), u"9"_qs);

    const MaintenanceValue twoRows = recordMap(
        {{u"stock"_qs, recordList({recordMap({{u"id"_qs, 1}}), recordMap({{u"id"_qs, 2}})})}});
    EXPECT_EQ(maintenanceSingleStockItem(twoRows), std::nullopt);
    // Text in place of the list counts as having no rows.
    EXPECT_EQ(maintenanceSingleStockItem(recordMap({{u"stock"_qs, u"none"_qs}})), std::nullopt);
}

TEST(MaintenanceLineRows, RemovalOptionsFallBackToTheLineNumber)
{
    const MaintenanceValue data
        = recordMap({{u"labour"_qs,
                      recordList({recordMap({{u"id"_qs, 3}, {u"description"_qs, u"Fit pads"_qs}}),
                                  recordMap({{u"id"_qs, 4}}),
                                  recordMap({{u"description"_qs, u"No id"_qs}})})}});
    EXPECT_EQ(maintenanceLineOptions(data, u"labour"),
              (QList<MaintenanceChoice> {{u"3"_qs, u"Fit pads"_qs}, {u"4"_qs, u"Line 4"_qs}}));
}

} // namespace

namespace {

TEST(MaintenanceDropdown, EmptyEntryOptionsAndAnUnlistedStoredValue)
{
    const QList<MaintenanceChoice> priorities {
        {u"Critical"_qs, u"Critical"_qs}, {u"High"_qs, u"High"_qs}, {u"Low"_qs, u"Low"_qs}};
    // Urgent is not among the priorities. With false and true it is kept as an extra last entry
    // and stays selected; with true and false, further down, it is left out and the empty entry is
    // shown.
    const MaintenanceDropdown kept = maintenanceDropdown(priorities, u"Urgent"_qs, false, true);
    EXPECT_EQ(kept.entries.first(), (MaintenanceChoice {u""_qs, u"None"_qs}));
    EXPECT_EQ(kept.entries.last(),
              (MaintenanceChoice {u"Urgent"_qs, u"Current selection (Urgent)"_qs}));
    EXPECT_EQ(kept.shown, u"Urgent"_qs);

    const MaintenanceDropdown dropped = maintenanceDropdown(priorities, u"Urgent"_qs, true, false);
    // Three priorities and the empty entry in front make 4, so nothing was added for Urgent.
    EXPECT_EQ(dropped.entries.size(), 4);
    EXPECT_EQ(dropped.entries.first().label, u"Choose…"_qs);
    EXPECT_EQ(dropped.shown, u""_qs);
    EXPECT_EQ(maintenanceDropdown(priorities, u"High"_qs, true, false).shown, u"High"_qs);

    // Id 1 occurs twice: the later label New takes over the first one's position. No stored value
    // is given, so no extra entry follows.
    const MaintenanceDropdown relabelled = maintenanceDropdown(
        {{u"1"_qs, u"Old"_qs}, {u"2"_qs, u"Two"_qs}, {u"1"_qs, u"New"_qs}}, {}, false, true);
    EXPECT_EQ(relabelled.entries,
              (QList<MaintenanceChoice> {
                  {u""_qs, u"None"_qs}, {u"1"_qs, u"New"_qs}, {u"2"_qs, u"Two"_qs}}));
}

} // namespace
