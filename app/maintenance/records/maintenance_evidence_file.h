#pragma once

#include "app/maintenance/data/maintenance_value.h"

#include <QByteArray>
#include <QString>

// One file the maintenance server sent for a record: a PNG or JPEG image or
// a PDF, with the name it is saved under.
struct MaintenanceEvidenceFile
{
    QString name;
    // "image/png", "image/jpeg" or "application/pdf".
    QString mime;
    QByteArray bytes;

    bool isPdf() const { return mime == u"application/pdf"; }

    // From {"name", "mime", "base64"}. The name must be a plain file name
    // (1 to 200 characters, not "." or "..", no "/", "\" or control
    // character), the type one of the three, the Base64 at most 16 MiB of
    // text; else MaintenanceFormatException "Invalid maintenance file.".
    // Text that is not standard Base64 fails with the decoder's format
    // error. The contents must not be empty and at most 12 MiB for a PDF,
    // which starts with "%PDF-", or 4 MiB for an image, else "Invalid
    // maintenance file contents.". Nothing is decoded before the checks.
    static MaintenanceEvidenceFile fromJson(const MaintenanceValue &json);
};
