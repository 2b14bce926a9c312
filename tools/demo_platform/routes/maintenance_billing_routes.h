#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class DemoState;

// The "billing" resource of a work order: the billing object with the first
// page of each kind of document, further pages of documents and of a
// document's lines by cursor, and "raise_quote" and "raise_invoice", which
// check the action and the billing revision (409) and make a draft from the
// order's chargeable work. Call from registerMaintenanceRoutes().
void registerMaintenanceBillingRoutes(DemoState &state);

// One work order's billing, made on first use.
struct DemoBillingOrder
{
    int revision = 1;
    QList<QJsonObject> quotes;
    QList<QJsonObject> invoices;
    int made = 0;
};

// Tests reach these through DemoState::feature<DemoMaintenanceBilling>().
struct DemoMaintenanceBilling
{
    QHash<QString, DemoBillingOrder> orders;
    // Documents and lines per page.
    int documentsPage = 2;
    int linesPage = 3;
    // The next page of documents or lines answers another revision.
    bool otherRevision = false;
    // The next page of documents or lines names the cursor it was sent.
    bool repeatCursor = false;
    // Every page of documents repeats the last document already listed.
    bool duplicateDocument = false;
    // The next raise answers this status with {"error": text}.
    std::optional<int> raiseStatus;
    // Raises decided.
    int raises = 0;
};
