#pragma once

#include "app/maintenance/data/maintenance_value.h"

#include <QList>
#include <QString>

#include <optional>

// The billing screen's own checks of the "billing" replies, beyond the
// client's: every one throws MaintenanceFormatException for a reply that
// breaks them, and MaintenanceException "Billing documents changed.
// Refresh before loading more." (conflict, 409) for a page of another
// billing revision.

// What a page was asked for.
struct MaintenanceBillingPageRequest
{
    QString orderId;
    QString kind;
    // The billing object's revision the page must carry.
    MaintenanceValue revision;
    std::optional<QString> cursor;
};

// The reply's "item": the work order's billing object with a text revision.
MaintenanceValue maintenanceBillingItem(const MaintenanceValue &reply, const QString &orderId);

struct MaintenanceBillingDocuments
{
    QList<MaintenanceValue> documents;
    std::optional<QString> nextCursor;
};
// A page of documents: each of the kind asked for with a text id, and a
// next cursor other than the one sent.
MaintenanceBillingDocuments
maintenanceBillingDocuments(const MaintenanceValue &reply,
                            const MaintenanceBillingPageRequest &request);

// A page of a document's lines: the document of `key` with its lines loaded
// and the page's revision, and a next cursor other than the one sent.
MaintenanceValue maintenanceBillingLines(const MaintenanceValue &reply,
                                         const MaintenanceBillingPageRequest &request,
                                         const QString &key);

// `listed` followed by the entries of `page` whose key `keyOf` gives is not
// taken yet (also earlier in the page).
QList<MaintenanceValue> maintenanceBillingAppend(QList<MaintenanceValue> listed,
                                                 const QList<MaintenanceValue> &page,
                                                 QString (*keyOf)(const MaintenanceValue &));

// "kind:id", the key of a billing document.
QString maintenanceBillingKey(const MaintenanceValue &document);
// A line's id as text.
QString maintenanceBillingLineKey(const MaintenanceValue &line);
// The value's text with "_" as spaces and the first letter upper case.
QString maintenanceBillingLabel(const MaintenanceValue &value);
// The maps of a list value; empty for anything else.
QList<MaintenanceValue> maintenanceBillingObjects(const MaintenanceValue &value);
