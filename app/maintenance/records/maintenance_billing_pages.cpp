/*
 * Turns raw billing replies into values the billing screen can use, refusing replies that do not
 * answer the request. Both page readers first run the same check of order, kind and revision, then
 * test their own part and its cursor. Nothing is kept between calls: the caller passes the
 * revision it holds and joins the pages itself with the append function, which takes one of the
 * key functions here.
 */
#include "app/maintenance/records/maintenance_billing_pages.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"

#include <QSet>

namespace {

[[noreturn]] void invalid(const char *message)
{
    throw MaintenanceFormatException(QString::fromLatin1(message));
}

void checkPage(const MaintenanceValue &reply, const MaintenanceBillingPageRequest &request)
{
    // A wrong order or kind, or a revision that is not text, makes the reply malformed. Only a
    // well-formed reply reaches the revision test below, so a conflict there means that the
    // billing moved on.
    if (reply[u"order_id"] != MaintenanceValue(request.orderId)
        || reply[u"kind"] != MaintenanceValue(request.kind) || !reply[u"revision"].isText())
        invalid("Invalid billing document response.");
    if (reply[u"revision"] != request.revision)
        throw MaintenanceException(
            QStringLiteral("Billing documents changed. Refresh before loading more."),
            MaintenanceExceptionFlags {.conflict = true, .statusCode = 409});
}

// The next cursor: absent, or a text other than the one sent.
std::optional<QString> nextCursor(const MaintenanceValue &next, const std::optional<QString> &sent,
                                  const char *message)
{
    if (next.isNull())
        return std::nullopt;
    // A repeated cursor is refused because following it would ask for the same page over and over.
    if (!next.isText() || (sent && next.toText() == *sent))
        invalid(message);
    return next.toText();
}

} // namespace

MaintenanceValue maintenanceBillingItem(const MaintenanceValue &reply, const QString &orderId)
{
    const MaintenanceValue &item = reply[u"item"];
    if (!item.isMap() || item[u"id"] != MaintenanceValue(orderId) || !item[u"revision"].isText())
        invalid("Invalid work order billing response.");
    return item;
}

MaintenanceBillingDocuments
maintenanceBillingDocuments(const MaintenanceValue &reply,
                            const MaintenanceBillingPageRequest &request)
{
    checkPage(reply, request);
    MaintenanceBillingDocuments page;
    for (const MaintenanceValue &document : reply[u"documents"].items()) {
        if (!document.isMap() || document[u"kind"] != MaintenanceValue(request.kind)
            || !document[u"id"].isText())
            invalid("Invalid billing document page.");
        page.documents.append(document);
    }
    page.nextCursor
        = nextCursor(reply[u"next_cursor"], request.cursor, "Invalid billing document cursor.");
    return page;
}

MaintenanceValue maintenanceBillingLines(const MaintenanceValue &reply,
                                         const MaintenanceBillingPageRequest &request,
                                         const QString &key)
{
    checkPage(reply, request);
    const MaintenanceValue &document = reply[u"document"];
    if (!document.isMap() || maintenanceBillingKey(document) != key
        || !document[u"lines_loaded"].isTrue() || document[u"revision"] != reply[u"revision"])
        invalid("Invalid billing document details.");
    // Called only for its checks; the cursor itself stays in the returned document, where the
    // reader finds it.
    nextCursor(document[u"next_cursor"], request.cursor, "Invalid billing line cursor.");
    return document;
}

QList<MaintenanceValue> maintenanceBillingAppend(QList<MaintenanceValue> listed,
                                                 const QList<MaintenanceValue> &page,
                                                 QString (*keyOf)(const MaintenanceValue &))
{
    QSet<QString> taken;
    for (const MaintenanceValue &entry : listed)
        taken.insert(keyOf(entry));
    // The order of `listed` is kept and the entry already held wins. With quote:1 held, a page of
    // quote:1, quote:2, quote:2 adds quote:2 once.
    for (const MaintenanceValue &entry : page) {
        const QString key = keyOf(entry);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        listed.append(entry);
    }
    return listed;
}

QString maintenanceBillingKey(const MaintenanceValue &document)
{
    // The kind is part of the key because a quote and an invoice may have the same id.
    return maintenanceText(document[u"kind"]) + u':' + maintenanceText(document[u"id"]);
}

QString maintenanceBillingLineKey(const MaintenanceValue &line)
{
    return maintenanceText(line[u"id"]);
}

QString maintenanceBillingLabel(const MaintenanceValue &value)
{
    QString text = maintenanceText(value).replace(u'_', u' ');
    // An empty text has no first letter to read, hence the guard. "part_paid" becomes "Part paid".
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QList<MaintenanceValue> maintenanceBillingObjects(const MaintenanceValue &value)
{
    QList<MaintenanceValue> objects;
    for (const MaintenanceValue &item : value.items()) {
        if (item.isMap())
            objects.append(item);
    }
    return objects;
}
