/*
 * Checks the functions that turn a record, a tab and the bootstrap into what a maintenance page
 * offers: its action bar, its resource links and the total of a line. They are called directly on
 * values built by the record fixtures, with no server or widget involved. Most expectations sit in
 * tables, where a row's name appears in the failure through SCOPED_TRACE.
 */
#include "app/maintenance/records/maintenance_action_bar.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "tests/app/maintenance_records/records_fixtures.h"

#include <gtest/gtest.h>

namespace {

using S = MaintenanceSection;

// One record's offered actions and the split expected from them. An action the bar knows lands in
// just one of primary, secondary and menu, while an unknown one is dropped. An empty primary means
// that no offered action suits the tab.
struct BarCase
{
    const char *name;
    S section;
    int tab;
    QStringList actions;
    QString primary;
    QStringList secondary;
    QStringList menu;
};

// The tab decides which action leads. The same four order actions give complete as primary on tab
// 0, with save beside it, but add_note on tab 3, with the rest in the menu. If the first choice is
// not offered the next one moves up: on tab 2 add_labour leads when add_part is absent. Secondary
// actions keep the bar's own order, so apply_kit offered first still comes after add_labour.
TEST(MaintenanceActionBar, PartitionBySectionAndTab)
{
    const QStringList order {u"save"_qs, u"complete"_qs, u"add_note"_qs, u"copy"_qs};
    const BarCase cases[] = {
        {"order overview",
         S::orders,
         0,
         order,
         u"complete"_qs,
         {u"save"_qs},
         {u"add_note"_qs, u"copy"_qs}},
        {"order checklist, reopen first",
         S::orders,
         1,
         {u"save"_qs, u"reopen"_qs, u"unknown"_qs},
         u"reopen"_qs,
         {u"save"_qs},
         {}},
        {"order activity",
         S::orders,
         3,
         order,
         u"add_note"_qs,
         {},
         {u"save"_qs, u"complete"_qs, u"copy"_qs}},
        {"order costs without add_part",
         S::orders,
         2,
         {u"apply_kit"_qs, u"add_labour"_qs},
         u"add_labour"_qs,
         {u"apply_kit"_qs},
         {}},
        {"order costs, secondary in set order",
         S::orders,
         2,
         {u"apply_kit"_qs, u"add_part"_qs, u"add_labour"_qs, u"remove_part"_qs},
         u"add_part"_qs,
         {u"add_labour"_qs, u"apply_kit"_qs},
         {u"remove_part"_qs}},
        {"order overview with no candidate", S::orders, 0, {u"copy"_qs}, u""_qs, {}, {u"copy"_qs}},
        {"part stock",
         S::parts,
         0,
         {u"save"_qs, u"adjust_stock"_qs, u"receive_stock"_qs},
         u"receive_stock"_qs,
         {},
         {u"save"_qs, u"adjust_stock"_qs}},
        {"part details",
         S::parts,
         1,
         {u"receive_stock"_qs, u"save"_qs},
         u"save"_qs,
         {},
         {u"receive_stock"_qs}},
        {"part purchasing",
         S::parts,
         2,
         {u"save"_qs, u"receive_po"_qs, u"order_po"_qs, u"cancel_po"_qs},
         u"receive_po"_qs,
         {u"order_po"_qs},
         {u"save"_qs, u"cancel_po"_qs}},
        {"guide",
         S::guides,
         0,
         {u"archive"_qs, u"set_active"_qs, u"copy"_qs},
         u"set_active"_qs,
         {},
         {u"archive"_qs, u"copy"_qs}},
    };
    for (const BarCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto bar = maintenanceActionBar(record(c.section, recordMap({}), c.actions), c.tab);
        // The lines below dereference the bar, so an absent one has to end the test here.
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->primary, c.primary);
        EXPECT_EQ(bar->secondary, c.secondary);
        EXPECT_EQ(bar->menu, c.menu);
    }
}

TEST(MaintenanceActionBar, NoBarWithoutAKnownAction)
{
    // Unknown names count as no actions at all, so there is no bar. That differs from a record
    // offering only copy, which gets a bar with an empty primary and a menu.
    EXPECT_FALSE(
        maintenanceActionBar(record(S::orders, recordMap({}), {u"delete"_qs, u"export"_qs}), 0));
    EXPECT_FALSE(maintenanceActionBar(record(S::parts, recordMap({})), 0));
    // The older spelling of a write-off is still an action of the menu.
    EXPECT_EQ(
        maintenanceActionBar(record(S::parts, recordMap({}), {u"writeoff_stock"_qs}), 0)->menu,
        QStringList {u"writeoff_stock"_qs});
}

TEST(MaintenanceResourceLinks, OnlyThoseTheServerOffers)
{
    // Six resources are offered, and each call below must pick out only those that belong to its
    // section and tab.
    MaintenanceBootstrap bootstrap;
    bootstrap.resources = {u"purchase_orders"_qs, u"kits"_qs,    u"suppliers"_qs,
                           u"locations"_qs,       u"billing"_qs, u"evidence"_qs};
    QStringList names;
    for (const auto &link : maintenanceResourceLinks(record(S::parts, recordMap({})), 1, bootstrap))
        names.append(link.first);
    EXPECT_EQ(names,
              (QStringList {u"purchase_orders"_qs, u"kits"_qs, u"suppliers"_qs, u"locations"_qs}));

    // A link is a pair of resource key and label. Orders show billing on tab 2 and nothing on tab
    // 3, though the bootstrap is the same.
    const auto costs = maintenanceResourceLinks(record(S::orders, recordMap({})), 2, bootstrap);
    EXPECT_EQ(costs, (QList<QPair<QString, QString>> {{u"billing"_qs, u"Quotes & invoices"_qs}}));
    EXPECT_TRUE(maintenanceResourceLinks(record(S::orders, recordMap({})), 3, bootstrap).isEmpty());
    const auto guide = maintenanceResourceLinks(record(S::guides, recordMap({})), 0, bootstrap);
    EXPECT_EQ(guide, (QList<QPair<QString, QString>> {{u"evidence"_qs, u"Reference images"_qs}}));
}

// The rules apply in order. A total of the line's own wins, even over covered. A null total counts
// as missing, and then covered must be a real boolean, or the total is a dash. A covered line
// costs 0, and any other is quantity times price: "1.5" hours at 80 give 120.
TEST(MaintenanceLineTotal, OwnTotalUnknownCoverCoveredOrQuantityTimesPrice)
{
    const struct
    {
        const char *name;
        MaintenanceValue line;
        QString total;
    } cases[] = {
        {"own total", recordMap({{u"line_total"_qs, 12.5}, {u"covered"_qs, true}}),
         maintenanceCurrency(12.5)},
        {"null total, cover missing",
         recordMap({{u"line_total"_qs, nullptr}, {u"hours"_qs, 2}, {u"rate"_qs, 50}}), u"—"_qs},
        {"cover not a boolean", recordMap({{u"covered"_qs, u"yes"_qs}}), u"—"_qs},
        {"covered", recordMap({{u"covered"_qs, true}, {u"hours"_qs, 2}, {u"rate"_qs, 50}}),
         maintenanceCurrency(qint64(0))},
        {"hours times rate, texts read as numbers",
         recordMap({{u"covered"_qs, false}, {u"hours"_qs, u"1.5"_qs}, {u"rate"_qs, 80}}),
         maintenanceCurrency(120.0)},
        {"unreadable rate counts 0",
         recordMap({{u"covered"_qs, false}, {u"hours"_qs, 2}, {u"rate"_qs, u"n/a"_qs}}),
         maintenanceCurrency(0.0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The caller names the quantity and price keys.
        EXPECT_EQ(maintenanceLineTotal(c.line, u"hours", u"rate"), c.total);
    }
    // Pins the format itself, since the rows above build their expected text with the same
    // function and would follow a change in it.
    EXPECT_EQ(maintenanceCurrency(120.0), u"$120.00"_qs);
}

} // namespace
