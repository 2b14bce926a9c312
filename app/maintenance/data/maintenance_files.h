#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// How maintenance screens hand a file to the host's save panel.
class MaintenanceFiles
{
public:
    MaintenanceFiles() = delete;

    // True when the host wrote the file, false when the user cancelled.
    // 1 to 52,428,800 bytes and a plain file name (no "/", "\" or control
    // character, not "." or ".."), else MaintenanceFormatException "Invalid
    // maintenance file.". The channel's errors, and its absence, reach the
    // caller unchanged.
    static QCoro::Task<bool> save(QByteArray bytes, QString mimeType, QString fileName);
};
