#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

class DemoState;

// The record tools of "/native-maintenance/resources/": "evidence" (a work
// order's inspection photos, whose ids hold colons, and its signature; a
// guide's reference images, one no longer linked; each file a PNG or JPEG
// in Base64), "documents" (maintenance PDFs of a record, generated as
// small real PDFs, and the recipients they may be e-mailed to),
// "comments" (handover notes) and "guide_tools" (copying questions from
// another guide, and the guide's work-order history in pages). Every write
// checks the action and the record's tool revision (409). Call from
// registerMaintenanceRoutes().
void registerMaintenanceEvidenceRoutes(DemoState &state);

// Tests reach these through DemoState::feature<DemoMaintenanceEvidence>().
struct DemoMaintenanceEvidence
{
    // How the next file sent is broken.
    enum class BadFile { none, name, type, base64, oversize, notPdf };
    BadFile badFile = BadFile::none;
    // Each record's tool state, by section and id ("orders/1001"), made on
    // first use.
    QHash<QString, QJsonObject> records;
    // The history items of a guide per page.
    int historyPage = 3;
};
