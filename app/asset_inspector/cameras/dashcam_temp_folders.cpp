#include "app/asset_inspector/cameras/dashcam_temp_folders.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("corvessen-camera-");

bool isOwnCameraFolder(const QFileInfo &folder)
{
    return folder.fileName().startsWith(kPrefix) && !folder.isSymLink() && folder.isDir()
        && folder.ownerId() == ::geteuid();
}

} // namespace

void removeDashcamFolder(const QString &file)
{
    if (file.isEmpty())
        return;
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (isOwnCameraFolder(folder))
        QDir(folder.absoluteFilePath()).removeRecursively();
}

void sweepStaleDashcamFolders(const QString &parent)
{
    const QFileInfoList entries = QDir(parent).entryInfoList({kPrefix + QLatin1Char('*')},
                                                             QDir::Dirs | QDir::NoDotAndDotDot
                                                                 | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (isOwnCameraFolder(entry))
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}
