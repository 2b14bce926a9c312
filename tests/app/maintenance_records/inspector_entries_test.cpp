/*
 * Checks how raw record values become the rows, titles and pills of the inspector. The builders
 * are given small maps in which numbers may come as numbers or as text, and in which keys may be
 * null or left out. Rows are compared by label and value, where the value is already the text to
 * show.
 */
#include "app/maintenance/records/maintenance_inspector_entries.h"

#include "tests/app/maintenance_records/records_fixtures.h"

#include <gtest/gtest.h>

namespace {

QStringList labels(const MaintenanceEntryFacts &facts)
{
    QStringList out;
    for (const auto &fact : facts)
        out.append(fact.first);
    return out;
}

// A label that is not there gives an empty value, so a missing row shows up as a failed
// comparison.
MaintenanceValue fact(const MaintenanceEntryFacts &facts, const QString &label)
{
    for (const auto &fact : facts) {
        if (fact.first == label)
            return fact.second;
    }
    return {};
}

TEST(MaintenanceInspectorEntries, PartLinesShowAwaitingStockOnlyWhenShort)
{
    // Required and issued are both 3, so nothing is awaited and that row is left out; it is not
    // shown as 0.
    const MaintenanceEntryFacts issued = maintenancePartLineFacts(
        recordMap({{u"quantity"_qs, 3}, {u"issued"_qs, 3}, {u"covered"_qs, false}}));
    EXPECT_EQ(labels(issued),
              (QStringList {u"Required"_qs, u"Issued"_qs, u"Unit cost"_qs, u"Unit price"_qs,
                            u"Covered by agreement"_qs, u"Line total"_qs}));
    // 5 required less 1.5 issued leaves 3.5 awaited. The total uses the required quantity, 5 x 4 =
    // 20, not the issued one, which would give 6.
    const MaintenanceEntryFacts short_
        = maintenancePartLineFacts(recordMap({{u"quantity"_qs, u"5"_qs},
                                              {u"issued"_qs, 1.5},
                                              {u"unit_price"_qs, 4},
                                              {u"covered"_qs, false}}));
    EXPECT_EQ(fact(short_, u"Awaiting stock"_qs), MaintenanceValue(u"3.5"_qs));
    EXPECT_EQ(fact(short_, u"Line total"_qs), MaintenanceValue(u"$20.00"_qs));
    // Hours without a price give a dash, so an unknown total can't be taken for $0.00.
    EXPECT_EQ(fact(maintenanceLabourLineFacts(recordMap({{u"hours"_qs, 2}})), u"Line total"_qs),
              MaintenanceValue(u"—"_qs));
}

TEST(MaintenanceInspectorEntries, PurchaseOrders)
{
    // More was received than ordered: 4 - 6 would be -2, but the outstanding amount stops at 0.
    // The null number makes the title fall back to the id.
    const MaintenanceValue over = recordMap({{u"id"_qs, 12},
                                             {u"number"_qs, nullptr},
                                             {u"status"_qs, u"partially_received"_qs},
                                             {u"quantity"_qs, 4},
                                             {u"received"_qs, 6}});
    EXPECT_EQ(maintenancePurchaseOrderTitle(over), u"PO-12"_qs);
    const MaintenanceEntryFacts facts = maintenancePurchaseOrderFacts(over);
    EXPECT_EQ(fact(facts, u"Status"_qs), MaintenanceValue(u"Partially received"_qs));
    EXPECT_EQ(fact(facts, u"Outstanding"_qs), MaintenanceValue(u"0"_qs));
    EXPECT_EQ(maintenancePurchaseOrderTitle(recordMap({{u"number"_qs, u"A-7"_qs}})), u"A-7"_qs);
}

TEST(MaintenanceInspectorEntries, OnHandSumsEveryLocation)
{
    // 2 + 3.5 = 5.5. The unreadable quantity and the entry that is no row add nothing and do not
    // spoil the sum.
    EXPECT_EQ(maintenanceOnHand(recordMap(
                  {{u"stock"_qs,
                    recordList({recordMap({{u"quantity"_qs, 2}}),
                                recordMap({{u"quantity"_qs, u"3.5"_qs}}),
                                recordMap({{u"quantity"_qs, u"?"_qs}}), u"not a row"_qs})}})),
              5.5);
}

TEST(MaintenanceInspectorEntries, QuestionPills)
{
    // An answer of null is unanswered, which is not the same as false. A photo count of 0 gives no
    // pill, and outside an order neither the answer nor the photos are shown, so the last case is
    // empty.
    const struct
    {
        MaintenanceValue question;
        bool isOrder;
        QStringList pills;
    } cases[] = {
        {recordMap({{u"answer"_qs, nullptr}, {u"photo_count"_qs, 1}}),
         true,
         {u"Unanswered"_qs, u"1 photos attached"_qs}},
        {recordMap({{u"answer"_qs, false},
                    {u"required_yes"_qs, true},
                    {u"no_still_operates"_qs, false},
                    {u"photo_required_on_yes"_qs, true},
                    {u"photo_count"_qs, 0}}),
         true,
         {u"No"_qs, u"Must pass"_qs, u"No makes asset unusable"_qs, u"Photo on yes"_qs}},
        {recordMap({{u"answer"_qs, true}, {u"photo_count"_qs, u"2"_qs}}), false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maintenanceQuestionPills(c.question, c.isOrder), c.pills);
}

} // namespace
