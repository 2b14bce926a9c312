/*
 * Serves a work order's quotes and invoices from memory and lets a client raise new drafts. A call
 * enters answerBilling, which finds the order's record and its billing state, then raises a
 * document or reads the whole item, a page of documents, or one document with a page of its lines.
 * Stored documents keep their lines under "all_lines", which is stripped before they are sent.
 * Each raise moves the billing revision on, and a raise that names an older revision is refused.
 * The switches read through std::exchange reset themselves, so they bend one reply.
 */
#include "tools/demo_platform/routes/maintenance_billing_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/maintenance_routes.h"

#include <QJsonArray>

namespace {

// Gives "b1" for an untouched order and "b2" after the first raise. A raise must send this text
// back unchanged.
QString revisionOf(const DemoBillingOrder &order)
{
    return QStringLiteral("b%1").arg(order.revision);
}

QJsonObject line(int id, const QString &description, double quantity, double price)
{
    return QJsonObject {{"id", QString::number(id)},
                        {"description", description},
                        {"quantity", quantity},
                        {"unit_price", price},
                        {"amount", quantity * price}};
}

// Builds a whole document whose line figures depend only on their position, so documents of one
// kind differ in ids, number and status. A kind other than "quote" is built as an invoice.
QJsonObject document(const QString &kind, int number, const QString &status)
{
    // Quote 2 gets the id "5002" and invoice 2 gets "7002". The two ranges stay apart while quote
    // numbers are below 2001.
    const QString id = QString::number((kind == "quote" ? 5000 : 7000) + number);
    QJsonArray lines;
    const QStringList work {"Brake pads (front)", "Labour – brake service", "Brake fluid DOT 4",
                            "Wheel bearing", "Workshop consumables"};
    double subtotal = 0;
    for (int i = 0; i < work.size(); ++i) {
        // Document 5001 gets the line ids 50010 to 50014. Quantities cycle 1, 2, 3, 1, 2 while the
        // price grows by 42.5, so the third line is 3 x 127.5 = 382.5.
        const QJsonObject each = line(id.toInt() * 10 + i, work.at(i), 1 + i % 3, 42.5 * (i + 1));
        subtotal += each.value("amount").toDouble();
        lines.append(each);
    }
    // The five amounts 42.5, 170, 382.5, 170 and 425 make a subtotal of 1190, so the tax is 119
    // and the total 1309.
    const double tax = subtotal / 10;
    QJsonObject made {
        {"id", id},
        {"kind", kind},
        {"number",
         (kind == "quote" ? "Q-" : "INV-") + QString::number(number).rightJustified(4, u'0')},
        {"status", status},
        {"total", subtotal + tax},
        {"subtotal", subtotal},
        {"tax_label", "GST 10%"},
        {"tax_amount", tax},
        {"created_at", "2026-03-02T09:30:00Z"},
        {"issued_date", "2026-03-02"},
        {"reference", "Fleet brake programme"},
        {"notes", "Prices include fitting."},
        {"terms", "Payment within 14 days."},
        {"line_count", lines.size()},
        {"revision", "d1"},
        {"all_lines", lines}};
    made.insert(kind == "quote" ? "valid_until" : "due_date", "2026-03-30");
    return made;
}

// The document as a list sends it: no lines yet.
QJsonObject listed(QJsonObject document)
{
    // The parameter is a copy, so the stored document keeps its lines. "lines_loaded" tells an
    // empty array that was not filled from a document without lines; "line_count" still gives the
    // real number.
    document.remove("all_lines");
    document.insert("lines", QJsonArray());
    document.insert("lines_loaded", false);
    return document;
}

// The reference points into the hash, so it must not be kept across an insertion of another order.
DemoBillingOrder &orderOf(DemoMaintenanceBilling &billing, const QString &id)
{
    auto found = billing.orders.find(id);
    if (found != billing.orders.end())
        return *found;
    DemoBillingOrder order;
    for (int i = 1; i <= 3; ++i)
        order.quotes.append(document("quote", i, i == 1 ? "accepted" : "draft"));
    for (int i = 1; i <= 3; ++i)
        order.invoices.append(document("invoice", i, i == 1 ? "paid" : "awaiting_payment"));
    // Both kinds share this counter, which starts after the three documents made above. A quote
    // raised first becomes Q-0004, and an invoice raised next becomes INV-0005.
    order.made = 3;
    return *billing.orders.insert(id, order);
}

// Offset of a cursor "kind:offset"; none for another kind or a bad one.
std::optional<int> offsetOf(const QString &cursor, const QString &kind)
{
    // "quote:2" gives 2 for the kind "quote". A cursor without a colon is refused too, because
    // value(1) then yields an empty text that does not convert.
    const QStringList parts = cursor.split(u':');
    bool ok = false;
    const int offset = parts.value(1).toInt(&ok);
    if (parts.size() != 2 || parts.first() != kind || !ok || offset < 0)
        return std::nullopt;
    return offset;
}

// The documents from `offset`, a page long, and the cursor after them.
QPair<QJsonArray, QJsonValue> pageOf(DemoMaintenanceBilling &billing,
                                     const QList<QJsonObject> &documents, const QString &kind,
                                     int offset)
{
    QJsonArray page;
    // With three documents and a page of two, offset 0 sends two and the cursor "quote:2", and
    // offset 2 sends the last one with a null cursor.
    for (int i = offset; i < documents.size() && i < offset + billing.documentsPage; ++i)
        page.append(listed(documents.at(i)));
    if (billing.duplicateDocument && offset > 0)
        page.prepend(listed(documents.at(offset - 1)));
    // Counted from the offset and not from the page's length, so a repeated document in the page
    // does not shift the pages after it.
    const int end = offset + billing.documentsPage;
    return {page,
            end < documents.size() ? QJsonValue(kind + ':' + QString::number(end)) : QJsonValue()};
}

QJsonObject billingItem(DemoMaintenanceBilling &billing, DemoBillingOrder &order,
                        const QJsonObject &record, const QString &id)
{
    QJsonObject data {{"customer", "Coastal Haulage Pty Ltd"},
                      {"total", 1873.4},
                      {"billable", true},
                      {"can_write", true},
                      {"quote_count", order.quotes.size()},
                      {"invoice_count", order.invoices.size()}};
    // The kind also forms the keys: "quotes" with "quote_next_cursor", and likewise for invoices.
    // The cursor key is left out when the first page holds everything.
    for (const QString &kind : {QStringLiteral("quote"), QStringLiteral("invoice")}) {
        const auto [page, next]
            = pageOf(billing, kind == "quote" ? order.quotes : order.invoices, kind, 0);
        data.insert(kind + 's', page);
        if (next.isString())
            data.insert(kind + "_next_cursor", next);
    }
    Q_UNUSED(record);
    return QJsonObject {{"id", id},
                        {"revision", revisionOf(order)},
                        {"actions", QJsonArray {"raise_quote", "raise_invoice"}},
                        {"data", data}};
}

DemoResponse refused(int status, const QString &text)
{
    return DemoResponse::json(QJsonObject {{"error", text}}, status);
}

DemoResponse answerBilling(DemoMaintenanceResourceCall &call, DemoMaintenanceBilling &billing)
{
    const QList<QJsonObject> &orders
        = demoMaintenanceRecords(call.knobs, call.clientId, QStringLiteral("orders"));
    const auto record = std::find_if(orders.cbegin(), orders.cend(), [&](const QJsonObject &each) {
        return each.value("id").toString() == call.id;
    });
    // Checked before orderOf(), which would otherwise make billing state for any id it is given.
    if (call.id.isEmpty() || record == orders.cend())
        return refused(404, "This work order is no longer available.");
    DemoBillingOrder &order = orderOf(billing, call.id);
    QJsonObject reply = call.reply;
    if (call.request.method == "POST") {
        const QJsonObject body = call.request.json()->object();
        const QString action = body.value("action").toString();
        // Answered before the body is judged, so even a valid raise gets this status. The exchange
        // clears it, and the following raise is decided normally.
        if (billing.raiseStatus)
            return refused(std::exchange(billing.raiseStatus, std::nullopt).value(),
                           "This billing changed elsewhere. Refresh and try again.");
        if (action != "raise_quote" && action != "raise_invoice")
            return refused(400, "Unknown billing action.");
        // A client still holding "b1" after another raise has made it "b2" stops here, before
        // anything changes.
        if (body.value("revision").toString() != revisionOf(order))
            return refused(409, "Billing documents changed elsewhere. Refresh and try again.");
        if (!body.value("data").toObject().value("confirm").toBool())
            return refused(400, "Confirm the draft first.");
        const QString kind = action == "raise_quote" ? "quote" : "invoice";
        // The newest document goes to the front, which moves the older ones one offset on. The
        // raised revision, sent with each page, lets a client notice that its cursors are out of
        // date.
        QJsonObject made = document(kind, ++order.made, "draft");
        (kind == "quote" ? order.quotes : order.invoices).prepend(made);
        ++order.revision;
        ++billing.raises;
        // Built after the counters have moved, so the item carries the new revision and already
        // lists the draft.
        reply.insert("item", billingItem(billing, order, *record, call.id));
        made.remove("all_lines");
        made.insert("lines", QJsonArray());
        made.insert("lines_loaded", false);
        reply.insert("created", made);
        return DemoResponse::json(reply);
    }
    const QString kind = call.request.queryValue("kind").value_or(QString());
    if (kind.isEmpty()) {
        reply.insert("item", billingItem(billing, order, *record, call.id));
        return DemoResponse::json(reply);
    }
    if (kind != "quote" && kind != "invoice")
        return refused(400, "Unknown document kind.");
    const QList<QJsonObject> &documents = kind == "quote" ? order.quotes : order.invoices;
    reply.insert("order_id", call.id);
    reply.insert("kind", kind);
    reply.insert("revision",
                 std::exchange(billing.otherRevision, false) ? QStringLiteral("b999")
                                                             : revisionOf(order));
    // Taken before the request splits into lines or documents, so either sort uses the switch up,
    // even when it ends in a refusal.
    const bool repeat = std::exchange(billing.repeatCursor, false);
    if (const std::optional<QString> documentId = call.request.queryValue("document_id")) {
        const auto found
            = std::find_if(documents.cbegin(), documents.cend(), [&](const QJsonObject &each) {
                  return each.value("id").toString() == *documentId;
              });
        if (found == documents.cend())
            return refused(404, "This document is no longer available.");
        const QString cursor = call.request.queryValue("lines_cursor").value_or("lines:0");
        const std::optional<int> offset = offsetOf(cursor, "lines");
        if (!offset)
            return refused(400, "Invalid cursor.");
        const QJsonArray all = found->value("all_lines").toArray();
        QJsonArray lines;
        // Five lines at three a page go out as three with the cursor "lines:3", then two without a
        // cursor.
        for (int i = *offset; i < all.size() && i < *offset + billing.linesPage; ++i)
            lines.append(all.at(i));
        QJsonObject shown = *found;
        shown.remove("all_lines");
        shown.insert("lines", lines);
        shown.insert("lines_loaded", true);
        // Replaces the document's own fixed revision with the one this reply carries, so the two
        // agree.
        shown.insert("revision", reply.value("revision"));
        const int end = *offset + billing.linesPage;
        if (repeat)
            shown.insert("next_cursor", cursor);
        else if (end < all.size())
            shown.insert("next_cursor", "lines:" + QString::number(end));
        reply.insert("document", shown);
        return DemoResponse::json(reply);
    }
    // A request for documents needs a cursor, since the first page comes with the billing item. An
    // absent cursor, or one of the other kind, is refused below.
    const QString cursor = call.request.queryValue("cursor").value_or(QString());
    const std::optional<int> offset = offsetOf(cursor, kind);
    if (!offset)
        return refused(400, "Invalid cursor.");
    const auto [page, next] = pageOf(billing, documents, kind, *offset);
    reply.insert("documents", page);
    if (repeat)
        reply.insert("next_cursor", cursor);
    else if (next.isString())
        reply.insert("next_cursor", next);
    return DemoResponse::json(reply);
}

} // namespace

void registerMaintenanceBillingRoutes(DemoState &state)
{
    // The handler keeps this pointer, so the state must outlive the registered route.
    DemoState *platform = &state;
    addDemoMaintenanceResource(
        state, QStringLiteral("billing"), [platform](DemoMaintenanceResourceCall &call) {
            return answerBilling(call, platform->feature<DemoMaintenanceBilling>());
        });
}
