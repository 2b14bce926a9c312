// Records of the demo's maintenance clients with full details, in the form
// the general fixture stores (the "_filters" the lists match are dropped
// before a record is sent).
#include "tools/demo_platform/routes/maintenance_record_fixture.h"

#include "tools/demo_platform/routes/maintenance_write_checks.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStringList>

namespace {

// Record ids, line ids and the ids that refer to other records go out as JSON text. question() is
// the exception and stores its id as a number.
QString idText(int number)
{
    return QString::number(number);
}

using Assets = QList<QPair<QString, QString>>;

// The id and the name of the client's asset at `place` (from 1) of its list.
QString assetId(const Assets &assets, int place)
{
    // `place` counts from 1, so place 3 reads index 2. QList::at() does no recoverable bounds
    // check, so the caller must supply a list at least as long as the place asked for; place 0
    // would read index -1.
    return assets.at(place - 1).first;
}

QString assetLabel(const Assets &assets, int place)
{
    return assets.at(place - 1).second;
}

// Both the date and the time are UTC, so the text does not depend on the machine's time zone. The
// minute is fixed at 30: run on 10 March, daysAgo(2, 7) gives 8 March at 07:30 UTC. `hour` must be
// 0 to 23. With `days` at 0 the result can lie in the future, which is why the calls here pass at
// least 1.
QString daysAgo(int days, int hour = 8)
{
    const QDateTime at(QDateTime::currentDateTimeUtc().date().addDays(-days), QTime(hour, 30),
                       Qt::UTC);
    return at.toString(Qt::ISODate);
}

// The part of a record that sits outside its "data" object. The records fill it with designated
// initialisers, which must follow the declaration order below, and a member they leave out keeps
// its default.
struct Header
{
    QString section;
    int id = 0;
    QString title;
    QString subtitle;
    // The raw key, such as "awaiting_parts"; stored() turns it into the text that goes into the
    // record.
    QString status;
    QString priority;
    // Empty for a record without an asset, as the parts and the guide are; stored() writes that as
    // null.
    QString assetId;
    bool canEdit = true;
    QStringList actions;
    // The raw status keys under which the lists find the record. They are given apart from
    // `status`, so a change of one has to be made in the other too.
    QStringList filters;
};

// Joins the header and the details into one record. `data` is taken by value, so adding "_filters"
// leaves the caller's object alone.
QJsonObject stored(const Header &header, QJsonObject data)
{
    data.insert("_filters", QJsonArray::fromStringList(header.filters));
    // An empty priority stays an empty string, while an empty asset id becomes null. Each record
    // starts at revision "r1", so a write test can count on that value before the first change.
    return QJsonObject {
        {"id", idText(header.id)},
        {"section", header.section},
        {"title", header.title},
        {"subtitle", header.subtitle},
        {"status", demoMaintenanceStatusLabel(header.status)},
        {"priority", header.priority},
        {"asset_id", header.assetId.isEmpty() ? QJsonValue() : QJsonValue(header.assetId)},
        {"revision", "r1"},
        {"can_edit", header.canEdit},
        {"actions", QJsonArray::fromStringList(header.actions)},
        {"data", data},
    };
}

// Builds one checklist question. The four arguments overwrite keys of the same name in `flags`;
// the remaining keys get a default only where the caller gave none, so each question has the same
// full set of keys. A null answer means not answered yet, as distinct from false for "no".
QJsonObject question(int id, const QString &title, const QString &context, const QJsonValue &answer,
                     QJsonObject flags = {})
{
    flags.insert("id", id);
    flags.insert("title", title);
    flags.insert("context", context);
    flags.insert("answer", answer);
    for (const char *key : {"required_yes", "photo_required_on_yes"}) {
        if (!flags.contains(key))
            flags.insert(key, false);
    }
    // Defaults to true, unlike the two flags above, so a question where "no" takes the machine out
    // of use has to say so, as the one on hoses does.
    if (!flags.contains("no_still_operates"))
        flags.insert("no_still_operates", true);
    if (!flags.contains("photo_count"))
        flags.insert("photo_count", 0);
    if (!flags.contains("notes"))
        flags.insert("notes", "");
    return flags;
}

// Open and urgent: the completion form's every rule, and cost lines of
// each kind.
QJsonObject pumpRebuild(int base, const Assets &assets)
{
    const int id = base + 1101;
    // Line ids derive from the order id, with an offset for each kind. With base 0, q is 11010:
    // questions are 11011 to 11014, parts 11061 to 11063 and labour 11071 and 11072. An order with
    // id 1106 would number its questions from 11061 as well, so ids are distinct across kinds only
    // while the order ids stay clear of that.
    const int q = id * 10;
    const Header header {
        .section = "orders",
        .id = id,
        .title = "Hydraulic pump rebuild – " + assetLabel(assets, 3),
        .subtitle = assetLabel(assets, 3),
        .status = "open",
        .priority = "Urgent",
        .assetId = assetId(assets, 3),
        .actions = {"save", "complete", "save_draft", "add_note", "add_part", "add_adhoc_part",
                    "add_labour", "apply_kit", "remove_part", "remove_labour"},
        .filters = {"open"},
    };
    // Two questions are unanswered, one is "yes" with the photo it demands already counted, and
    // one is "no" with a note. Completion therefore still has the first two to deal with, and the
    // first of them accepts only "yes".
    const QJsonArray questions {
        question(q + 1, "Hydraulic pressure within range",
                 "Read the gauge at full load; 180 to 210 bar.", QJsonValue(),
                 {{"required_yes", true}}),
        question(q + 2, "Hoses free of leaks and chafing", "Check every fitting on the boom.",
                 QJsonValue(), {{"no_still_operates", false}}),
        question(q + 3, "Pump mounting bolts torqued", "Photograph the torque marks.", true,
                 {{"photo_required_on_yes", true}, {"photo_count", 1}}),
        question(q + 4, "Reservoir level correct", "", false,
                 {{"notes", "Topped up 2 L before testing."}}),
    };
    // The three lines differ in shape on purpose of coverage: one refers to a stock part and is
    // issued only in part (4 of 6), one has no "part_id" but carries its own "line_total", and one
    // sends its counts as text. The first line's "part_id" is the id engineOil() gives its record,
    // and its 4 issued litres appear again in that record's ledger, so change them together.
    const QJsonArray parts {
        QJsonObject {{"id", idText(q + 51)},
                     {"part_id", idText(base + 2101)},
                     {"description", "Engine oil 15W-40"},
                     {"quantity", 6},
                     {"issued", 4},
                     {"unit_cost", 7.4},
                     {"unit_price", 11.9},
                     {"covered", false}},
        QJsonObject {{"id", idText(q + 52)},
                     {"description", "Pump seal kit"},
                     {"quantity", 1},
                     {"issued", 1},
                     {"unit_cost", 96},
                     {"unit_price", 142.5},
                     {"covered", false},
                     {"line_total", 142.5}},
        QJsonObject {{"id", idText(q + 53)},
                     {"description", "Hose clamp"},
                     {"quantity", "4"},
                     {"issued", "4"},
                     {"unit_cost", 1.2},
                     {"unit_price", 2.5},
                     {"covered", true}},
    };
    // "covered" is false on one line and null on the other, so a reader has to cope with a value
    // that is neither true nor false.
    const QJsonArray labour {
        QJsonObject {{"id", idText(q + 61)},
                     {"description", "Strip and rebuild pump"},
                     {"hours", 3.5},
                     {"rate", 128},
                     {"covered", false}},
        QJsonObject {{"id", idText(q + 62)},
                     {"description", "Road test"},
                     {"hours", 0.5},
                     {"rate", 128},
                     {"covered", QJsonValue()}},
    };
    const QJsonArray comments {
        QJsonObject {{"notes", "Pump whines under load; parked until the rebuild."},
                     {"created_at", daysAgo(2, 7)},
                     {"created_by_name", "Sam Ortega"},
                     {"cleared", false}},
        QJsonObject {{"notes", "Seal kit arrived from Coastal Parts Co."},
                     {"created_at", daysAgo(1, 14)},
                     {"created_by_name", "Priya Nair"},
                     {"cleared", true}},
    };
    // "total" is a literal and nothing here recomputes it, so a change to a line needs a new
    // figure. It is 6 × 11.9 + 142.5 + 3.5 × 128 = 661.9, using the quantity rather than the
    // issued count. The covered clamps (4 × 2.5 = 10) and the road test with its null "covered"
    // (0.5 × 128 = 64) are not in it.
    return stored(header,
                  {
                      {"details",
                       "Main hydraulic pump loses pressure after an hour of "
                       "work. Rebuild it and check the boom hoses."},
                      {"assigned_to", idText(base + 501)},
                      {"assigned_to_name", "Sam Ortega"},
                      {"guide_id", idText(base + 404)},
                      {"engine_hours", 1843.5},
                      {"odometer", QJsonValue()},
                      {"covered_by_contract", false},
                      {"created_at", daysAgo(3)},
                      {"completed_at", QJsonValue()},
                      {"signature_required", true},
                      {"allow_hours_update", false},
                      {"allow_kms_update", false},
                      {"questions", questions},
                      {"parts", parts},
                      {"labour", labour},
                      {"total", 661.9},
                      {"comments", comments},
                  });
}

// Completed under a service agreement: resumed with "reopen".
QJsonObject annualInspection(int base, const Assets &assets)
{
    const int id = base + 1102;
    const int q = id * 10;
    const Header header {
        .section = "orders",
        .id = id,
        .title = "Annual inspection – " + assetLabel(assets, 5),
        .subtitle = assetLabel(assets, 5),
        .status = "completed",
        .priority = "Medium",
        .assetId = assetId(assets, 5),
        .actions = {"reopen", "save", "add_note"},
        .filters = {"completed"},
    };
    // Both cost lines are covered, so the parts (2 × 14 = 28) and the labour (1.5 × 110 = 165) add
    // nothing and the total is 0. These lines have no ids, unlike those of the pump rebuild.
    return stored(
        header,
        {
            {"details", "Yearly safety inspection."},
            {"assigned_to", idText(base + 502)},
            {"assigned_to_name", "Priya Nair"},
            {"guide_id", idText(base + 406)},
            {"engine_hours", 920},
            {"odometer", 48210},
            {"covered_by_contract", true},
            {"created_at", daysAgo(12)},
            {"completed_at", daysAgo(10, 15)},
            {"signature_required", true},
            {"allow_hours_update", true},
            {"allow_kms_update", true},
            {"questions",
             QJsonArray {question(q + 1, "Lights and indicators", "", true),
                         question(q + 2, "Seat belts", "", true,
                                  {{"required_yes", true}, {"photo_count", 2}})}},
            {"parts",
             QJsonArray {QJsonObject {{"description", "Wiper blade"},
                                      {"quantity", 2},
                                      {"issued", 2},
                                      {"unit_cost", 9},
                                      {"unit_price", 14},
                                      {"covered", true}}}},
            {"labour",
             QJsonArray {QJsonObject {
                 {"description", "Inspection"}, {"hours", 1.5}, {"rate", 110}, {"covered", true}}}},
            {"total", 0},
            {"comments", QJsonArray()},
        });
}

// The account may read it but not change it.
QJsonObject viewOnlyOrder(int base, const Assets &assets)
{
    // The actions still name "save" and "complete" although `canEdit` is false. A reader that
    // looked at the actions alone would offer both, so this record shows whether "can_edit" is
    // respected.
    const Header header {
        .section = "orders",
        .id = base + 1103,
        .title = "Brake check – " + assetLabel(assets, 7),
        .subtitle = assetLabel(assets, 7),
        .status = "awaiting_parts",
        .priority = "High",
        .assetId = assetId(assets, 7),
        .canEdit = false,
        .actions = {"save", "complete"},
        .filters = {"awaiting_parts"},
    };
    // Keys such as "total", "comments" and "assigned_to" are absent here rather than null, so
    // readers must handle a missing key too.
    return stored(header,
                  {
                      {"details", "Pads below 3 mm on the front axle."},
                      {"created_at", daysAgo(5)},
                      {"questions", QJsonArray()},
                      {"parts", QJsonArray()},
                      {"labour", QJsonArray()},
                  });
}

// An empty number is stored as null, which is how the drafts show that no number has been given
// out yet.
QJsonObject purchaseOrder(int id, const QString &number, const QString &status, double quantity,
                          double received)
{
    return QJsonObject {{"id", idText(id)},
                        {"number", number.isEmpty() ? QJsonValue() : QJsonValue(number)},
                        {"status", status},
                        {"quantity", quantity},
                        {"received", received}};
}

// Stock in two places (one count sent as text), a ledger and purchase
// orders in three states.
QJsonObject engineOil(int base)
{
    // pumpRebuild() refers to this id as base + 2101. With base 0 the purchase orders below get
    // the ids 21011 to 21013, and those of the next part start at 21021, so up to nine fit per
    // part without a clash.
    const int id = base + 2101;
    const Header header {
        .section = "parts",
        .id = id,
        .title = "Engine oil 15W-40",
        .subtitle = "PN-7101",
        .status = "low_stock",
        .priority = "",
        .actions = {"save", "receive_stock", "adjust_stock", "transfer_stock", "write_off_stock",
                    "create_po", "order_po", "receive_po", "cancel_po"},
        .filters = {"low_stock"},
    };
    const QJsonArray stock {
        QJsonObject {{"location", "Main store"}, {"quantity", "2"}, {"unit_cost", 7.4}},
        QJsonObject {{"location", "Service van 2"}, {"quantity", 3.5}, {"unit_cost", 7.9}},
    };
    // Listed from oldest to newest, with stock going out as a negative quantity. The second entry
    // is the oil issued to the pump rebuild, and its reason is built from that order's id.
    const QJsonArray movements {
        QJsonObject {{"kind", "received"},
                     {"quantity", 20},
                     {"occurred_at", daysAgo(20, 9)},
                     {"reason", "PO-880"}},
        QJsonObject {{"kind", "issued_to_order"},
                     {"quantity", -4},
                     {"occurred_at", daysAgo(2, 11)},
                     {"reason", "WO-" + idText(base + 1101)}},
        QJsonObject {{"kind", "write_off"},
                     {"quantity", -0.5},
                     {"occurred_at", daysAgo(1, 16)},
                     {"reason", "Spilt while decanting"}},
    };
    // A draft without a number, an order with nothing received, and one with 25 of 40 received,
    // which leaves 15 to come.
    const QJsonArray orders {
        purchaseOrder(id * 10 + 1, "", "draft", 20, 0),
        purchaseOrder(id * 10 + 2, "PO-1042", "ordered", 40, 0),
        purchaseOrder(id * 10 + 3, "PO-1037", "partially_received", 40, 25),
    };
    // The two places hold 2 + 3.5 = 5.5 litres, below "reorder_min" of 10, which agrees with the
    // "low_stock" status. A reader that skipped the count sent as text would see only 3.5.
    return stored(
        header,
        {
            {"description", "Mineral diesel engine oil, sold by the litre."},
            {"sku", "OIL-15W40"},
            {"category", "Lubricants"},
            {"supplier_id", idText(base + 851)},
            {"unit_label", "L"},
            {"unit_price", 11.9},
            {"reorder_min", 10},
            {"reorder_max", 60},
            {"stock", stock},
            {"movements", movements},
            {"purchase_orders", orders},
            {"kits", QJsonArray {QJsonObject {{"label", "250 h service kit"}, {"quantity", 6}}}},
        });
}

// Nothing in stock yet and an unknown supplier.
QJsonObject sparkPlugs(int base)
{
    const int id = base + 2102;
    const Header header {
        .section = "parts",
        .id = id,
        .title = "Spark plug set",
        .subtitle = "PN-7102",
        .status = "in_stock",
        .priority = "",
        .actions = {"save", "receive_stock", "create_po"},
        .filters = {"in_stock"},
    };
    // The supplier name is a single blank, so it has to be trimmed before it counts as empty. The
    // supplier id is a fixed text and does not move with `base`, unlike the one of the engine oil.
    return stored(
        header,
        {
            {"sku", "SPK-4"},
            {"supplier", " "},
            {"supplier_id", "9999"},
            {"unit_price", 38},
            {"stock", QJsonArray()},
            {"movements", QJsonArray()},
            {"purchase_orders", QJsonArray {purchaseOrder(id * 10 + 1, "", "draft", 4, 0)}},
        });
}

// A checklist as a template: its questions have null answers and, by the defaults of question(),
// no photos counted. The pump rebuild has similar questions but names base + 404 as its guide, not
// this record.
QJsonObject hydraulicGuide(int base, const Assets &assets)
{
    const int id = base + 421;
    const int q = id * 10;
    const Header header {
        .section = "guides",
        .id = id,
        .title = "Hydraulic system inspection",
        .subtitle = "Checklist",
        .status = "active",
        .priority = "",
        .actions = {"save", "set_active", "copy", "archive", "assign_assets"},
        .filters = {"active"},
    };
    // One assigned asset gives its name under "label" and the other under "name", so a reader must
    // accept either key. Place 9 is the highest used in these records.
    return stored(
        header,
        {
            {"description", "Pressure, hoses and pump mounting of excavators."},
            {"signature_required", true},
            {"allow_hours_update", true},
            {"allow_kms_update", false},
            {"active", true},
            {"questions",
             QJsonArray {
                 question(q + 1, "Hydraulic pressure within range", "180 to 210 bar.", QJsonValue(),
                          {{"required_yes", true}}),
                 question(q + 2, "Hoses free of leaks", "", QJsonValue(),
                          {{"no_still_operates", false}}),
                 question(q + 3, "Pump mounting bolts torqued", "", QJsonValue(),
                          {{"photo_required_on_yes", true}}),
             }},
            {"assigned_assets",
             QJsonArray {
                 QJsonObject {{"id", assetId(assets, 3)}, {"label", assetLabel(assets, 3)}},
                 QJsonObject {{"id", assetId(assets, 9)}, {"name", assetLabel(assets, 9)}}}},
        });
}

} // namespace

// Appends six records after whatever the sections already hold; a section that is missing is
// created by the lookup. `assets` must have at least nine entries, because hydraulicGuide() reads
// place 9. Pass one `base` for all of them, since the order and the oil refer to each other
// through it. A second call with the same base would add the same ids again.
void addMaintenanceRecordFixture(QHash<QString, QList<QJsonObject>> &sections, int base,
                                 const QList<QPair<QString, QString>> &assets)
{
    sections["orders"].append(pumpRebuild(base, assets));
    sections["orders"].append(annualInspection(base, assets));
    sections["orders"].append(viewOnlyOrder(base, assets));
    sections["parts"].append(engineOil(base));
    sections["parts"].append(sparkPlugs(base));
    sections["guides"].append(hydraulicGuide(base, assets));
}
