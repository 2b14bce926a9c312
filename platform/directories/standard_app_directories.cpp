#include "platform/directories/standard_app_directories.h"

#include "toolkit/foundation/private_files.h"

#include <QDir>
#include <QStandardPaths>

QString StandardAppDirectories::applicationSupport() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    makePrivateFolder(path);
    return path;
}

QString StandardAppDirectories::documents() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardAppDirectories::temporary() const
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}
