/*
 * Checks the inventory forms from entry to request: how a field's text is judged and converted,
 * which purchase order lines can be received, and which supplier choices a saved order gets. It
 * also covers the export file names that may be saved and the summary shown after an import.
 * Records are built as plain values, so no screen or server takes part.
 */
#include "app/maintenance/records/maintenance_inventory_fields.h"
#include "tests/app/maintenance_records/records_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Builds a field with a fixed id and label, so that only the kind, the required flag and the
// maximum vary. The label is what turns up in "Quantity is required."
MaintenanceInventoryField fieldOf(const QString &kind, bool required = false,
                                  std::optional<double> maximum = std::nullopt)
{
    MaintenanceInventoryField field;
    field.id = u"value"_qs;
    field.label = u"Quantity"_qs;
    field.kind = kind;
    field.required = required;
    field.maximum = maximum;
    return field;
}

TEST(InventoryFields, EntriesAreCheckedByTheirKind)
{
    struct Case
    {
        QString kind;
        QString text;
        std::optional<QString> error;
        bool required = false;
        std::optional<double> maximum = std::nullopt;
    };
    const QString notNumber = u"Enter a valid number."_qs;
    const QString notPositive = u"Enter a valid positive number."_qs;
    const QString places = u"Use no more than two decimal places."_qs;
    const QString badDate = u"Use a valid date: YYYY-MM-DD."_qs;
    // The text is judged as typed, not only by its value: 1e3 fails the decimal rule and 2.0 is no
    // integer, though both are whole numbers. Integers stop at 36500, other numbers at 9999999999,
    // and a field's own maximum is named in the message without needless zeros. Dates need
    // two-digit months and days that exist, an email needs a dot after the @, and a phone entry is
    // not checked.
    const Case cases[] = {
        {u"text"_qs, u"  "_qs, u"Quantity is required."_qs, true},
        {u"number"_qs, u" "_qs, std::nullopt},
        {u"positive"_qs, u"0"_qs, notPositive},
        {u"positive"_qs, u"0.5"_qs, std::nullopt},
        {u"number"_qs, u"1.234"_qs, places},
        {u"number"_qs, u"1e3"_qs, places},
        {u"number"_qs, u"-1"_qs, notNumber},
        {u"number"_qs, u"10000000000"_qs, notNumber},
        {u"number"_qs, u"9999999999"_qs, std::nullopt},
        {u"number"_qs, u"inf"_qs, notNumber},
        {u"integer"_qs, u"2.5"_qs, notNumber},
        {u"integer"_qs, u"2.0"_qs, notNumber},
        {u"integer"_qs, u"-3"_qs, notNumber},
        {u"integer"_qs, u"36501"_qs, u"Maximum 36,500 days."_qs},
        {u"integer"_qs, u"36500"_qs, std::nullopt},
        {u"number"_qs, u"3"_qs, u"Maximum 2."_qs, false, 2},
        {u"number"_qs, u"2"_qs, std::nullopt, false, 2},
        {u"number"_qs, u"1.5"_qs, u"Maximum 1.25."_qs, false, 1.25},
        {u"email"_qs, u"ops@depot"_qs, u"Enter a valid email address."_qs},
        {u"email"_qs, u"ops @depot.test"_qs, u"Enter a valid email address."_qs},
        {u"email"_qs, u"ops@depot.test"_qs, std::nullopt},
        {u"date"_qs, u"2026-02-30"_qs, badDate},
        {u"date"_qs, u"2026-2-03"_qs, badDate},
        {u"date"_qs, u"2026-02-28"_qs, std::nullopt},
        {u"phone"_qs, u"anything"_qs, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto error
            = maintenanceInventoryFieldError(fieldOf(c.kind, c.required, c.maximum), c.text);
        EXPECT_EQ(error, c.error) << c.kind.toStdString() << " " << c.text.toStdString();
    }
}

TEST(InventoryFields, ValuesAreSentByKind)
{
    // A blank integer is sent as 0, while a blank date is sent as null.
    EXPECT_EQ(maintenanceInventoryFieldValue(fieldOf(u"integer"_qs), u" "_qs), qint64(0));
    EXPECT_EQ(maintenanceInventoryFieldValue(fieldOf(u"integer"_qs), u"14"_qs), qint64(14));
    EXPECT_TRUE(maintenanceInventoryFieldValue(fieldOf(u"date"_qs), u" "_qs).isNull());
    // Decimals stay text and are only trimmed, so no rounding can creep in on the way to the
    // server.
    EXPECT_EQ(maintenanceInventoryFieldValue(fieldOf(u"positive"_qs), u" 2.5 "_qs), u"2.5"_qs);
}

TEST(InventoryFields, ReceiptsOfferOutstandingLinesAndSendOnlyQuantitiesAbove0)
{
    const MaintenanceValue lines = recordList({
        recordMap({{u"id"_qs, 21},
                   {u"part"_qs, u"Oil filter"_qs},
                   {u"outstanding"_qs, 5},
                   {u"location"_qs, u"Main store"_qs}}),
        recordMap({{u"id"_qs, 22},
                   {u"part"_qs, u""_qs},
                   {u"description"_qs, u"Brake pads"_qs},
                   {u"outstanding"_qs, u"1.5"_qs},
                   {u"location"_qs, nullptr}}),
        recordMap({{u"id"_qs, 23}, {u"part"_qs, u"Received"_qs}, {u"outstanding"_qs, 0}}),
        recordMap({{u"id"_qs, 24}, {u"part"_qs, u"Odd"_qs}, {u"outstanding"_qs, u"n/a"_qs}}),
    });
    const QList<MaintenanceInventoryField> fields = maintenanceInventoryReceiveFields(lines);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields.at(0).id, u"21"_qs);
    // The outstanding amount becomes the field's maximum, so no more than that can be received.
    EXPECT_EQ(fields.at(0).maximum, 5.0);
    EXPECT_EQ(fields.at(0).helpText, u"5 outstanding \u00B7 Main store"_qs);
    // An empty part name falls back to the description.
    EXPECT_EQ(fields.at(1).label, u"Brake pads"_qs);
    EXPECT_EQ(fields.at(1).maximum, 1.5);
    // A null location leaves the text after the dot empty, but the separator stays.
    EXPECT_EQ(fields.at(1).helpText, u"1.5 outstanding \u00B7 "_qs);

    struct Case
    {
        MaintenanceValue first;
        MaintenanceValue second;
        QStringList sent;
    };
    const Case cases[] = {
        {u"0"_qs, u""_qs, {}},
        {u"abc"_qs, u"0.0"_qs, {}},
        {u"0"_qs, u"1.5"_qs, {u"22:1.5"_qs}},
        {u" 2 "_qs, u"1"_qs, {u"21:2"_qs, u"22:1"_qs}},
    };
    for (const Case &c : cases) {
        // The form's values are keyed by line id, the same id that each field was given above.
        const MaintenanceValue values = recordMap({{u"21"_qs, c.first}, {u"22"_qs, c.second}});
        QStringList sent;
        // Each entry is flattened to "line:quantity", so one comparison covers the ids, the
        // trimmed amounts and their order.
        for (const MaintenanceValue &entry : maintenanceInventoryReceiveEntries(fields, values))
            sent.append(entry[u"line_id"].toText() + u':' + entry[u"quantity"].toText());
        EXPECT_EQ(sent, c.sent) << c.first.toText().toStdString() << "/"
                                << c.second.toText().toStdString();
    }
}

TEST(InventoryFields, OnlyTheCatalogueFileNamesAreSaved)
{
    // Two names, each with two extensions, make up the whole list.
    for (const QString &name : {u"parts_export.csv"_qs, u"parts_export.xlsx"_qs,
                                u"parts_template.csv"_qs, u"parts_template.xlsx"_qs})
        EXPECT_TRUE(isMaintenanceInventoryExportName(name)) << name.toStdString();
    // The match must cover the full name and its case. The entry ending in a line break matters
    // because a pattern closed with $ can accept one there.
    for (const QString &name :
         {u"../parts_export.csv"_qs, u"parts_export.csv.exe"_qs, u"parts_export.CSV"_qs,
          u"parts_other.csv"_qs, u"parts_export.csv\n"_qs, u""_qs})
        EXPECT_FALSE(isMaintenanceInventoryExportName(name)) << name.toStdString();
}

TEST(InventoryFields, AnOrdersSupplierStaysChoosableWhenTheListNoLongerOffersIt)
{
    // One supplier is on offer; the second entry is no object and must not become a choice.
    const MaintenanceValue choices
        = recordMap({{u"suppliers"_qs,
                      recordList({recordMap({{u"id"_qs, u"851"_qs}, {u"label"_qs, u"Coastal"_qs}}),
                                  u"not an object"_qs})}});
    // Relies on the supplier being the first field and having choices; reordering the fields
    // breaks this helper.
    const auto supplierOf = [&](MaintenanceValue data) {
        const QList<MaintenanceInventoryField> fields
            = maintenanceInventoryDetailFields(u"purchase_orders"_qs, data, choices);
        return *fields.at(0).choices;
    };
    // The order's supplier is already on offer, so it is not added a second time.
    EXPECT_EQ(supplierOf(recordMap({{u"supplier_id"_qs, u"851"_qs}})).size(), 1);
    // Supplier 859 is not on offer, so it is added after the listed one under the name stored in
    // the order. Without it, the form could not show the order's present value.
    const QList<MaintenanceChoice> gone = supplierOf(
        recordMap({{u"supplier_id"_qs, u"859"_qs}, {u"supplier"_qs, u"Former Pty"_qs}}));
    ASSERT_EQ(gone.size(), 2);
    EXPECT_EQ(gone.at(1), (MaintenanceChoice {u"859"_qs, u"Former Pty"_qs}));
    // With no stored name, a general label stands in and the choice still keeps its id.
    EXPECT_EQ(supplierOf(recordMap({{u"supplier_id"_qs, u"859"_qs}})).at(1).label,
              u"Current selection"_qs);
}

TEST(InventoryFields, TheImportSummaryCountsAndListsRowErrors)
{
    // The updated count is left out on purpose and must read as 0. The error count is the length
    // of the list, and each error gets a line of its own after the totals.
    const MaintenanceValue summary
        = recordMap({{u"created"_qs, 2},
                     {u"errors"_qs,
                      recordList({recordMap({{u"row"_qs, 4}, {u"message"_qs, u"No SKU."_qs}})})}});
    EXPECT_EQ(
        maintenanceInventoryImportSummary(summary),
        (QStringList {u"2 created \u00B7 0 updated \u00B7 1 row errors"_qs, u"Row 4: No SKU."_qs}));
}

} // namespace
