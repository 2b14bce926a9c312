// The maintenance inventory resources over fixture records of each client.
#include "tools/demo_platform/routes/maintenance_inventory_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/maintenance_routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

// Each name is registered as a resource and is also the key of its list in Records. A name without
// a list in fixture() would start out empty, and subtitleOf() would treat it like the catalogue.
const QStringList kResources {QStringLiteral("purchase_orders"), QStringLiteral("kits"),
                              QStringLiteral("suppliers"), QStringLiteral("locations"),
                              QStringLiteral("catalogue")};

using Records = QHash<QString, QList<QJsonObject>>;

DemoResponse refusal(int status, const QString &text)
{
    return DemoResponse::json(QJsonObject {{"error", text}}, status);
}

// Gives all five resources one shape, starting at revision "r1". "actions" is more than a hint for
// the client: answer() refuses an action on a record that does not list it.
QJsonObject item(int id, const QString &title, const QString &subtitle, const QString &status,
                 const QStringList &actions, const QJsonObject &data)
{
    return QJsonObject {{"id", QString::number(id)},
                        {"title", title},
                        {"subtitle", subtitle},
                        {"status", status},
                        {"revision", "r1"},
                        {"actions", QJsonArray::fromStringList(actions)},
                        {"data", data}};
}

// The name is held twice, as the title and in the data, and so is the SKU, as the subtitle and in
// the data. Code that renames a part has to change both places.
QJsonObject part(int id, const QString &name, const QString &sku, const QString &category,
                 double onHand, const QString &unit, double price)
{
    return item(id, name, sku, "active", {"save"},
                {{"sku", sku},
                 {"name", name},
                 {"category", category},
                 {"on_hand", onHand},
                 {"unit_label", unit},
                 {"unit_price", price}});
}

// The line's own id is a number, while "part_id" is text so that it can be compared with a
// catalogue id.
QJsonObject kitLine(int id, int partId, const QString &name, double quantity)
{
    return {
        {"id", id}, {"part_id", QString::number(partId)}, {"part", name}, {"quantity", quantity}};
}

// "total" and "outstanding" are worked out here: 2 sets at 96 with 1 received give a total of 192
// and 1 outstanding. Whoever changes "received" later must adjust "outstanding" with it.
QJsonObject orderLine(int id, int partId, const QString &name, double quantity, double cost,
                      double received, const QJsonValue &location)
{
    return {{"id", id},
            {"part_id", QString::number(partId)},
            {"part", name},
            {"description", name},
            {"quantity", quantity},
            {"unit_cost", cost},
            {"total", quantity * cost},
            {"received", received},
            {"outstanding", quantity - received},
            {"location", location}};
}

// Ids are the client's base plus a fixed number, so references such as an order's "supplier_id" or
// a line's "part_id" meet the right record for any base.
Records fixture(int base)
{
    Records records;
    // The second supplier has no contact and a null lead time, which gives clients the sparse case
    // to show.
    records["suppliers"] = {
        item(base + 851, "Coastal Parts Co", "Jo Tan", "active", {"save"},
             {{"name", "Coastal Parts Co"},
              {"contact_name", "Jo Tan"},
              {"email", "orders@coastalparts.example"},
              {"phone", "+61 7 5555 0101"},
              {"lead_time_days", 5},
              {"notes", "Delivers Tuesdays and Fridays."},
              {"is_active", true}}),
        item(
            base + 852, "Ridge Hydraulics", "", "active", {"save"},
            {{"name", "Ridge Hydraulics"}, {"lead_time_days", QJsonValue()}, {"is_active", true}})};
    records["locations"]
        = {item(base + 801, "Main store", "North depot", "active", {"save"},
                {{"name", "Main store"},
                 {"site_id", QString::number(base + 701)},
                 {"site_name", "North depot"},
                 {"is_default", true}}),
           item(base + 802, "Service van 2", "", "active", {"save"},
                {{"name", "Service van 2"}, {"site_name", QJsonValue()}, {"is_default", false}})};
    records["catalogue"]
        = {part(base + 901, "Oil filter", "OF-100", "Filters", 3, "ea", 18.5),
           part(base + 902, "Engine oil 15W-40", "EO-1540", "Fluids", 40, "L", 9.2),
           part(base + 903, "Air filter", "AF-220", "Filters", 0, "ea", 42),
           part(base + 904, "Brake pads", "BP-310", "Brakes", 8, "set", 96)};
    // One 250 h kit needs 2 oil filters, 18 L of oil and 1 air filter. Against the stock above of
    // 3, 40 and 0, only the air filter is short.
    records["kits"] = {item(base + 951, "250 h service kit", "3 parts", "active",
                            {"save", "add_line", "remove_line", "plan_po"},
                            {{"name", "250 h service kit"},
                             {"description", "Filters and oil for the 250-hour engine service."},
                             {"is_active", true},
                             {"lines",
                              QJsonArray {kitLine(1, base + 901, "Oil filter", 2),
                                          kitLine(2, base + 902, "Engine oil 15W-40", 18),
                                          kitLine(3, base + 903, "Air filter", 1)}}}),
                       item(base + 952, "Brake kit", "1 part", "active",
                            {"save", "add_line", "remove_line", "plan_po"},
                            {{"name", "Brake kit"},
                             {"description", ""},
                             {"is_active", true},
                             {"lines", QJsonArray {kitLine(4, base + 904, "Brake pads", 2)}}})};
    // The totals are written out, since orderTotal() first runs when an order changes: 5 x 18.5 +
    // 2 x 96 = 284.5 for PO-1002. The supplier of PO-1003 is not in the supplier list, and that
    // draft does not offer "order".
    records["purchase_orders"]
        = {item(base + 1001, "PO-1001", "Coastal Parts Co", "draft",
                {"save", "add_line", "remove_line", "order", "cancel"},
                {{"supplier_id", QString::number(base + 851)},
                 {"supplier", "Coastal Parts Co"},
                 {"expected_date", QJsonValue()},
                 {"ordered_at", QJsonValue()},
                 {"notes", ""},
                 {"lines",
                  QJsonArray {orderLine(11, base + 901, "Oil filter", 4, 18.5, 0, QJsonValue())}},
                 {"total", 74.0}}),
           item(base + 1002, "PO-1002", "Ridge Hydraulics", "ordered", {"receive", "cancel"},
                {{"supplier_id", QString::number(base + 852)},
                 {"supplier", "Ridge Hydraulics"},
                 {"expected_date", "2026-12-22"},
                 {"ordered_at", "2026-12-15T09:30:00"},
                 {"notes", "Urgent for the excavator fleet."},
                 {"lines",
                  QJsonArray {orderLine(21, base + 901, "Oil filter", 5, 18.5, 0, "Main store"),
                              orderLine(22, base + 904, "Brake pads", 2, 96, 1, QJsonValue())}},
                 {"total", 284.5}}),
           item(base + 1003, "PO-1003", "Supplier no longer listed", "draft",
                {"save", "add_line", "remove_line", "cancel"},
                {{"supplier_id", QString::number(base + 859)},
                 {"supplier", "Former Supplier Pty"},
                 {"expected_date", QJsonValue()},
                 {"ordered_at", QJsonValue()},
                 {"notes", ""},
                 {"lines", QJsonArray()},
                 {"total", 0}})};
    return records;
}

// An unknown client gets base 0, so its ids are the bare fixture numbers.
int baseOf(const QString &clientId)
{
    const DemoMaintenanceClient *client = demoMaintenanceClient(clientId);
    return client ? client->base : 0;
}

// Fills a client's records on first use; an empty hash means they have not been made yet. The
// reference points into the inventory's hash, so do not hold it while another client's records may
// be added.
Records &recordsOf(DemoInventory &inventory, const QString &clientId)
{
    Records &records = inventory.records[clientId];
    if (records.isEmpty())
        records = fixture(baseOf(clientId));
    return records;
}

// Returns a pointer into the list, or null. Appending to or removing from that same list can leave
// the pointer dangling.
QJsonObject *find(QList<QJsonObject> &records, const QString &id)
{
    for (QJsonObject &record : records) {
        if (record.value("id").toString() == id)
            return &record;
    }
    return nullptr;
}

QJsonArray choicesOf(const QList<QJsonObject> &records)
{
    QJsonArray list;
    for (const QJsonObject &record : records)
        list.append(QJsonObject {{"id", record.value("id")}, {"label", record.value("title")}});
    return list;
}

// What a form needs to offer its choices. Suppliers, parts and locations follow the current
// records, so a supplier just made is included; the two sites are fixed.
QJsonObject choices(Records &records, const QString &clientId)
{
    const int base = baseOf(clientId);
    return {
        {"suppliers", choicesOf(records["suppliers"])},
        {"parts", choicesOf(records["catalogue"])},
        {"locations", choicesOf(records["locations"])},
        {"sites",
         QJsonArray {QJsonObject {{"id", QString::number(base + 701)}, {"label", "North depot"}},
                     QJsonObject {{"id", QString::number(base + 702)}, {"label", "South depot"}}}}};
}

// "r9" becomes "r10". The letter is cut off and the rest counted as a number, so the order of
// revisions is not that of their text.
QString nextRevision(const QString &revision)
{
    return QStringLiteral("r") + QString::number(revision.mid(1).toInt() + 1);
}

// Takes one more than the highest id in all the lists, so no two resources share a new id. The
// fixture ends at base + 1003, which makes base + 2001 the first one given out.
int nextId(const Records &records, int base)
{
    int next = base + 2000;
    for (const QList<QJsonObject> &list : records) {
        for (const QJsonObject &record : list)
            next = std::max(next, record.value("id").toString().toInt());
    }
    return next + 1;
}

// Accepts a quantity sent as a number or as text, so 2.5 and "2.5" are equal. Text that is not a
// number counts as 0, which the checks for quantities above 0 then refuse.
double number(const QJsonValue &value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

QJsonObject *partOf(Records &records, const QString &partId)
{
    return find(records["catalogue"], partId);
}

// Gives a row for each line of the kit, also where nothing is missing. Three 250 h kits need 6 oil
// filters with 3 in stock, a shortfall of 3, and 54 L of oil with 40 in stock, a shortfall of 14.
QJsonArray shortfallOf(Records &records, const QJsonObject &kit, double kits)
{
    QJsonArray rows;
    for (const QJsonValue &value : kit.value("data").toObject().value("lines").toArray()) {
        const QJsonObject line = value.toObject();
        const QJsonObject *stock = partOf(records, line.value("part_id").toString());
        const double needed = number(line.value("quantity")) * kits;
        // A part that has left the catalogue counts as having no stock, so its whole need is
        // missing.
        const double onHand = stock ? number(stock->value("data").toObject().value("on_hand")) : 0;
        rows.append(QJsonObject {{"part", line.value("part")},
                                 {"part_id", line.value("part_id")},
                                 {"needed", needed},
                                 {"on_hand", onHand},
                                 {"shortfall", std::max(0.0, needed - onHand)}});
    }
    return rows;
}

// Adds up the totals of the lines and overwrites whatever total the data held, including one sent
// by a client.
void orderTotal(QJsonObject &data)
{
    double total = 0;
    for (const QJsonValue &line : data.value("lines").toArray())
        total += number(line.toObject().value("total"));
    data.insert("total", total);
}

// Gives an empty text for an unknown id, which callers use as their test for a valid choice. The
// id must be JSON text; a number reads as empty and finds nothing.
QString labelOf(Records &records, const QString &resource, const QJsonValue &id)
{
    const QJsonObject *found = find(records[resource], id.toString());
    return found ? found->value("title").toString() : QString();
}

// Line ids are counted within one record, and the first line of an empty record gets 1.
int nextLineId(const QJsonArray &lines)
{
    int next = 0;
    for (const QJsonValue &line : lines)
        next = std::max(next, line.toObject().value("id").toInt());
    return next + 1;
}

// The subtitle is derived from the data, so it has to be worked out again after each change. A kit
// shows "1 part" or "3 parts"; the last return serves the catalogue.
QString subtitleOf(const QString &resource, const QJsonObject &data)
{
    if (resource == u"suppliers")
        return data.value("contact_name").toString();
    if (resource == u"locations")
        return data.value("site_name").toString();
    if (resource == u"kits") {
        const qsizetype parts = data.value("lines").toArray().size();
        return QString::number(parts) + (parts == 1 ? " part" : " parts");
    }
    if (resource == u"purchase_orders")
        return data.value("supplier").toString();
    return data.value("sku").toString();
}

// Applies `action` to `record`; the refusal's text, or empty.
QString apply(Records &records, const QString &resource, QJsonObject &record, const QString &action,
              const QJsonObject &given)
{
    // The action works on a copy of the data, which goes back into the record at the end. A return
    // with a refusal drops what was done to the copy.
    QJsonObject data = record.value("data").toObject();
    if (action == "save") {
        // Merges the sent keys over the stored ones, so a key that was not sent keeps its value.
        for (auto it = given.begin(); it != given.end(); ++it)
            data.insert(it.key(), it.value());
        if (resource == u"purchase_orders") {
            // The name follows from the id. If the id is not in the list, the supplier's text
            // stays as it is, which lets PO-1003 be saved without losing its former supplier.
            const QString supplier = labelOf(records, "suppliers", given.value("supplier_id"));
            if (!supplier.isEmpty())
                data.insert("supplier", supplier);
        } else if (resource == u"locations") {
            // The name comes from the end of the site's id: "701" is the north depot, another id
            // the south depot, and an empty one gives null.
            const QString site = given.value("site_id").toString();
            data.insert("site_name",
                        site.isEmpty()
                            ? QJsonValue()
                            : QJsonValue(site.endsWith("701") ? "North depot" : "South depot"));
        }
        // The title repeats the name, so a rename must reach both.
        if (given.contains("name"))
            record.insert("title", given.value("name"));
    } else if (action == "add_line") {
        const QString partId = given.value("part_id").toString();
        const QJsonObject *stock = partOf(records, partId);
        // A missing or unreadable quantity counts as 0 and is refused here, before the lines are
        // touched.
        if (!stock || number(given.value("quantity")) <= 0)
            return QStringLiteral("Choose a catalogue part and a quantity above 0.");
        QJsonArray lines = data.value("lines").toArray();
        const double quantity = number(given.value("quantity"));
        const QString name = stock->value("title").toString();
        // A kit has one line per part, so adding a part it already holds sets the quantity: 2 oil
        // filters and then 5 leave 5, not 7. An order gets a new line each time, as cost and
        // location may differ.
        if (resource == u"kits") {
            bool replaced = false;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QJsonObject line = lines.at(i).toObject();
                if (line.value("part_id").toString() == partId) {
                    line.insert("quantity", quantity);
                    lines.replace(i, line);
                    replaced = true;
                }
            }
            if (!replaced)
                lines.append(kitLine(nextLineId(lines), partId.toInt(), name, quantity));
        } else {
            const QString location = labelOf(records, "locations", given.value("location_id"));
            lines.append(orderLine(nextLineId(lines), partId.toInt(), name, quantity,
                                   number(given.value("unit_cost")), 0,
                                   location.isEmpty() ? QJsonValue() : QJsonValue(location)));
        }
        data.insert("lines", lines);
    } else if (action == "remove_line") {
        QJsonArray lines = data.value("lines").toArray();
        const qsizetype before = lines.size();
        // Runs backwards because removeAt() moves the later lines down; going forwards would skip
        // the line after a removed one.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines.at(i).toObject().value("id").toInt() == given.value("line_id").toInt())
                lines.removeAt(i);
        }
        // An unchanged size means that no line had this id.
        if (lines.size() == before)
            return QStringLiteral("This line is no longer on the record.");
        data.insert("lines", lines);
    } else if (action == "order") {
        if (data.value("lines").toArray().isEmpty())
            return QStringLiteral("Add catalogue parts before ordering.");
        // Ordering swaps the allowed actions, so from here on answer() refuses changes to the
        // lines or the supplier.
        record.insert("status", "ordered");
        record.insert("actions", QJsonArray {"receive", "cancel"});
        data.insert("ordered_at", QDateTime::currentDateTime().toString(Qt::ISODate));
    } else if (action == "receive") {
        QJsonArray lines = data.value("lines").toArray();
        const QJsonArray entries = given.value("lines").toArray();
        if (entries.isEmpty())
            return QStringLiteral("Enter at least one received quantity.");
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const double quantity = number(entry.value("quantity"));
            bool found = false;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QJsonObject line = lines.at(i).toObject();
                // Here "line_id" must be text, whereas remove_line reads it as a number.
                if (QString::number(line.value("id").toInt()) != entry.value("line_id").toString())
                    continue;
                found = true;
                const double outstanding = number(line.value("outstanding"));
                // The outstanding quantity already reflects earlier entries of the same request.
                // With 5 outstanding, entries of 3 and 2 for one line pass, while 3 and 3 do not.
                if (quantity <= 0 || quantity > outstanding)
                    return QStringLiteral("Receive no more than the outstanding quantity.");
                line.insert("received", number(line.value("received")) + quantity);
                line.insert("outstanding", outstanding - quantity);
                lines.replace(i, line);
                // Received goods go into the catalogue's stock, which the kits' shortfalls are
                // worked out from. A part no longer in the catalogue is received on the order
                // alone.
                if (QJsonObject *stock = partOf(records, line.value("part_id").toString())) {
                    QJsonObject stockData = stock->value("data").toObject();
                    stockData.insert("on_hand", number(stockData.value("on_hand")) + quantity);
                    stock->insert("data", stockData);
                }
            }
            if (!found)
                return QStringLiteral("This line is no longer on the order.");
        }
        data.insert("lines", lines);
        // Looks at all lines of the order, not just those in the request. Receiving all 5 oil
        // filters of PO-1002 still leaves 1 set of brake pads, so the order becomes "partial".
        const bool done = std::all_of(lines.begin(), lines.end(), [](const QJsonValue &line) {
            return number(line.toObject().value("outstanding")) <= 0;
        });
        record.insert("status", done ? "received" : "partial");
        // A fully received order keeps no actions, which makes answer() refuse any further write
        // to it.
        record.insert("actions", done ? QJsonArray() : QJsonArray {"receive", "cancel"});
    } else if (action == "cancel") {
        // Stock that was already received stays in the catalogue.
        record.insert("status", "cancelled");
        record.insert("actions", QJsonArray());
    } else {
        return QStringLiteral("Unknown inventory action.");
    }
    // Comes after the action, so the total fits the lines just changed and replaces one that a
    // save may have brought along.
    if (resource == u"purchase_orders")
        orderTotal(data);
    record.insert("data", data);
    record.insert("subtitle", subtitleOf(resource, data));
    // Reached on success only, so a refused action leaves the client's revision valid.
    record.insert("revision", nextRevision(record.value("revision").toString()));
    return {};
}

// Starts from everything the client sent and then sets what it may not choose. The result is not
// stored here; the caller appends it to the right list.
QJsonObject created(Records &records, const QString &resource, int id, const QJsonObject &given)
{
    QJsonObject data = given;
    QString title = given.value("name").toString();
    QStringList actions {"save"};
    QString status = "active";
    if (resource == u"purchase_orders") {
        title = QStringLiteral("PO-%1").arg(id);
        data.insert("supplier", labelOf(records, "suppliers", given.value("supplier_id")));
        data.insert("ordered_at", QJsonValue());
        // Turns missing lines into an empty array. Lines that are given are kept, which plan_po
        // uses to hand over the shortfall.
        data.insert("lines", data.value("lines").toArray());
        orderTotal(data);
        actions = {"save", "add_line", "remove_line", "order", "cancel"};
        status = "draft";
    } else if (resource == u"kits") {
        // A new kit starts empty whatever was sent; its parts come through add_line.
        data.insert("lines", QJsonArray());
        actions = {"save", "add_line", "remove_line", "plan_po"};
    }
    return item(id, title, subtitleOf(resource, data), status, actions, data);
}

// A small CSV of "sku,name[,on_hand]" rows: parts made or updated, and
// the rows refused.
QJsonObject importCsv(Records &records, int base, const QString &text)
{
    // Rows are cut at line feeds and trimmed, which also removes the carriage return of Windows
    // files. Cells are cut at every comma, so a quoted cell containing one is not understood.
    QStringList rows = text.split(u'\n');
    for (QString &row : rows)
        row = row.trimmed();
    QJsonObject summary {{"created", 0}, {"updated", 0}};
    QJsonArray errors;
    // Columns are found by name in any order and any case, and value(0) keeps an empty text from
    // failing.
    const QStringList header = rows.value(0).toLower().split(u',');
    const qsizetype sku = header.indexOf("sku");
    const qsizetype name = header.indexOf("name");
    const qsizetype stock = header.indexOf("on_hand");
    if (sku < 0 || name < 0) {
        errors.append(
            QJsonObject {{"row", 1}, {"message", "The sku and name columns are required."}});
        summary.insert("errors", errors);
        return summary;
    }
    int createdCount = 0;
    int updatedCount = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // Blank rows are passed over but still counted, so the row number in an error matches the
        // line of the file: index 1 is row 2, after the header.
        if (rows.at(i).isEmpty())
            continue;
        const QStringList cells = rows.at(i).split(u',');
        // value() gives an empty text when a row is too short, so a row with just an SKU is
        // reported and does not read past its end.
        const QString code = cells.value(sku).trimmed();
        const QString title = cells.value(name).trimmed();
        if (code.isEmpty() || title.isEmpty()) {
            errors.append(
                QJsonObject {{"row", int(i + 1)}, {"message", "SKU and name are required."}});
            continue;
        }
        QJsonObject *existing = nullptr;
        for (QJsonObject &each : records["catalogue"]) {
            // Compares the SKU exactly, case included. Parts added by earlier rows are searched as
            // well, so a new SKU that appears twice is created once and then updated.
            if (each.value("data").toObject().value("sku").toString() == code)
                existing = &each;
        }
        if (existing) {
            // An existing part gets the new name and a new revision; its stock, category and price
            // stay as they are.
            QJsonObject data = existing->value("data").toObject();
            data.insert("name", title);
            existing->insert("data", data);
            existing->insert("title", title);
            existing->insert("revision", nextRevision(existing->value("revision").toString()));
            ++updatedCount;
            continue;
        }
        // Without an "on_hand" column, or with a cell that is not a number, the new part starts
        // with no stock.
        const double onHand = stock >= 0 ? cells.value(stock).toDouble() : 0;
        records["catalogue"].append(
            part(nextId(records, base), title, code, "Imported", onHand, "ea", 0));
        ++createdCount;
    }
    summary.insert("created", createdCount);
    summary.insert("updated", updatedCount);
    summary.insert("errors", errors);
    return summary;
}

QJsonObject exportFile(const DemoInventory &inventory, Records &records, const QString &mode,
                       const QString &format)
{
    // A template is this header alone. The sku, name and on_hand columns carry the names that
    // importCsv() looks for.
    QByteArray content = "sku,name,category,on_hand,unit_price\n";
    if (mode == u"export") {
        for (const QJsonObject &each : records["catalogue"]) {
            const QJsonObject data = each.value("data").toObject();
            content += data.value("sku").toString().toUtf8() + ','
                + each.value("title").toString().toUtf8() + ','
                + data.value("category").toString().toUtf8() + ','
                + QByteArray::number(number(data.value("on_hand"))) + ','
                + QByteArray::number(number(data.value("unit_price"))) + '\n';
        }
    }
    const bool xlsx = format == u"xlsx";
    // A name set by a test replaces the whole file name, extension included; otherwise it is, for
    // example, "parts_export.csv".
    const QString name = inventory.exportName.value_or(
        QStringLiteral("parts_%1.%2")
            .arg(mode == u"export" ? "export" : "template", xlsx ? "xlsx" : "csv"));
    // The demo's XLSX is the CSV's bytes: the platform makes real workbooks.
    return {
        {"base64", QString::fromLatin1(content.toBase64())},
        {"name", name},
        {"mime_type",
         xlsx ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" : "text/csv"}};
}

// Filters by title first and cuts the page afterwards, so a cursor is an offset into the matches
// and holds for the same search only.
DemoResponse listOf(DemoInventory &inventory, Records &records, const QString &resource,
                    DemoMaintenanceResourceCall &call)
{
    const QString search = call.request.queryValue("q").value_or(QString()).toLower();
    QList<QJsonObject> matching;
    for (const QJsonObject &record : records[resource]) {
        if (search.isEmpty() || record.value("title").toString().toLower().contains(search))
            matching.append(record);
    }
    const int start = call.request.queryValue("cursor").value_or(QStringLiteral("0")).toInt();
    // A size of 0 would send the same cursor for ever, so at least one record goes out per page.
    const int size = std::clamp(inventory.pageSize, 1, 200);
    QJsonArray items;
    for (qsizetype i = start; i < std::min<qsizetype>(matching.size(), start + size); ++i) {
        QJsonObject row = matching.at(i);
        // List rows carry no revision. A client has to open the record to get the one that a write
        // needs.
        row.remove("revision");
        items.append(row);
    }
    call.reply.insert("items", items);
    // The key is always present, and null marks the last page. With five matches and a size of
    // two, the cursors are "2", "4" and then null.
    call.reply.insert("next_cursor",
                      start + size < matching.size() ? QJsonValue(QString::number(start + size))
                                                     : QJsonValue());
    call.reply.insert("choices", choices(records, call.clientId));
    // Catalogue parts come in through an import, and answer() refuses a save without an id there.
    call.reply.insert("can_create", resource != u"catalogue");
    call.reply.insert("actions",
                      resource == u"catalogue" ? QJsonArray {"import", "export"}
                                               : QJsonArray {"save"});
    return DemoResponse::json(call.reply);
}

// Readings come first: an export of the catalogue, a list when there is no id, or one record. A
// write without an id imports parts or makes a record; one with an id must be allowed by the
// record's actions and name its revision before it is applied.
DemoResponse answer(DemoState *state, const QString &resource, DemoMaintenanceResourceCall &call)
{
    DemoInventory &inventory = state->feature<DemoInventory>();
    Records &records = recordsOf(inventory, call.clientId);
    const int base = baseOf(call.clientId);
    if (call.request.method != "POST") {
        // "mode" means something only for the catalogue as a whole; with an id or another resource
        // it is ignored.
        if (resource == u"catalogue" && call.id.isEmpty() && call.request.queryValue("mode")) {
            const QString mode = *call.request.queryValue("mode");
            const QString format = call.request.queryValue("format").value_or(QString());
            if ((mode != u"export" && mode != u"template")
                || (format != u"csv" && format != u"xlsx"))
                return refusal(400, QStringLiteral("Choose an export or template as CSV or XLSX."));
            call.reply.insert("file", exportFile(inventory, records, mode, format));
            return DemoResponse::json(call.reply);
        }
        if (call.id.isEmpty())
            return listOf(inventory, records, resource, call);
        const QJsonObject *found = find(records[resource], call.id);
        if (!found)
            return refusal(404, QStringLiteral("This inventory record is no longer available."));
        call.reply.insert("item", *found);
        call.reply.insert("choices", choices(records, call.clientId));
        if (resource == u"kits") {
            bool ok = false;
            const double kits = call.request.queryValue("multiplier").value_or("1").toDouble(&ok);
            // The conversion also accepts "inf" and "nan". The latter passes the comparison with
            // 0, so the last test is what stops it.
            if (!ok || kits <= 0 || !std::isfinite(kits))
                return refusal(400, QStringLiteral("Enter a valid number of kits."));
            call.reply.insert("shortfall", shortfallOf(records, *found, kits));
        }
        return DemoResponse::json(call.reply);
    }
    const QJsonObject body = call.request.json()->object();
    const QString action = body.value("action").toString();
    const QJsonObject given = body.value("data").toObject();
    if (call.id.isEmpty()) {
        if (resource == u"catalogue") {
            if (action != u"import")
                return refusal(
                    403, QStringLiteral("You do not have permission for this inventory action."));
            // Noted before the content is read, so an import that is then refused is on the list
            // too.
            inventory.imports.append(given);
            QString text = given.value("content").toString();
            // Base64 content takes the place of plain "content". The abort option turns a stray
            // character into an error, where the default would skip it and import altered text.
            if (given.contains("base64")) {
                const auto bytes
                    = QByteArray::fromBase64Encoding(given.value("base64").toString().toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
                if (!bytes)
                    return refusal(400, QStringLiteral("The import file could not be read."));
                text = QString::fromUtf8(*bytes);
            }
            call.reply.insert("summary", importCsv(records, base, text));
            return DemoResponse::json(call.reply);
        }
        if (action != u"save")
            return refusal(403,
                           QStringLiteral("You do not have permission for this inventory action."));
        // A record that does not exist yet has no revision to match, so sending one is treated as
        // a conflict.
        if (body.contains("revision"))
            return refusal(409, QStringLiteral("A new record has no revision."));
        const QJsonObject made = created(records, resource, nextId(records, base), given);
        records[resource].append(made);
        call.reply.insert("item", made);
        return DemoResponse::json(call.reply);
    }
    QJsonObject *found = find(records[resource], call.id);
    if (!found)
        return refusal(404, QStringLiteral("This inventory record is no longer available."));
    // Uses the record's actions at this moment, so a cancelled order accepts nothing more. As this
    // comes before the revision check, a stale client gets 403 for an action that has since been
    // withdrawn.
    if (!found->value("actions").toArray().contains(action))
        return refusal(403,
                       QStringLiteral("You do not have permission for this inventory action."));
    if (body.value("revision").toString() != found->value("revision").toString())
        return refusal(409,
                       QStringLiteral("This record changed elsewhere. Refresh and try again."));
    // Handled apart from apply() because it makes a record in another list and leaves the kit and
    // its revision as they are.
    if (action == u"plan_po") {
        const QString supplier = labelOf(records, "suppliers", given.value("supplier_id"));
        if (supplier.isEmpty())
            return refusal(400, QStringLiteral("Choose a supplier."));
        const double kits = given.value("multiplier").toString().isEmpty()
            ? 1
            : number(given.value("multiplier"));
        QJsonArray lines;
        // Two 250 h kits need 4 oil filters, 36 L of oil and 2 air filters. With 3, 40 and 0 in
        // stock, the order gets 1 oil filter and 2 air filters, a total of 102.5.
        for (const QJsonValue &value : shortfallOf(records, *found, kits)) {
            const QJsonObject row = value.toObject();
            const double missing = number(row.value("shortfall"));
            if (missing <= 0)
                continue;
            const QJsonObject *stock = partOf(records, row.value("part_id").toString());
            // Numbered by the lines made so far, so skipped parts leave no gap in the ids. A part
            // missing from the catalogue is priced at 0.
            lines.append(
                orderLine(int(lines.size() + 1), row.value("part_id").toString().toInt(),
                          row.value("part").toString(), missing,
                          stock ? number(stock->value("data").toObject().value("unit_price")) : 0,
                          0, QJsonValue()));
        }
        if (lines.isEmpty())
            return refusal(400, QStringLiteral("Every part of this kit is in stock."));
        const QJsonObject order
            = created(records, "purchase_orders", nextId(records, base),
                      {{"supplier_id", given.value("supplier_id")},
                       {"expected_date", QJsonValue()},
                       {"notes", "Shortfall of " + found->value("title").toString()},
                       {"lines", lines}});
        // `found` points into the list of kits, so appending to the purchase orders does not
        // disturb it.
        records["purchase_orders"].append(order);
        call.reply.insert("item", order);
        // The call was made on a kit but the item is a purchase order, so the reply names the
        // resource it belongs to.
        call.reply.insert("open_resource", "purchase_orders");
        return DemoResponse::json(call.reply);
    }
    // Changes the stored record in place and returns an empty text on success, so the item sent
    // below already has its new data and revision.
    const QString refused = apply(records, resource, *found, action, given);
    if (!refused.isEmpty())
        return refusal(400, refused);
    call.reply.insert("item", *found);
    return DemoResponse::json(call.reply);
}

} // namespace

void registerMaintenanceInventoryRoutes(DemoState &state)
{
    DemoState *platform = &state;
    // Each handler takes its own copy of the resource name and the pointer to the state, which
    // must therefore outlive the routes.
    for (const QString &resource : kResources)
        addDemoMaintenanceResource(state, resource,
                                   [platform, resource](DemoMaintenanceResourceCall &call) {
                                       return answer(platform, resource, call);
                                   });
}

// Hands out the live list and not a copy, making the client's fixture if needed, so a change made
// through it shows in the next request. The reference is subject to the same limits as the one
// from recordsOf().
QList<QJsonObject> &demoInventoryRecords(DemoState &state, const QString &clientId,
                                         const QString &resource)
{
    return recordsOf(state.feature<DemoInventory>(), clientId)[resource];
}
