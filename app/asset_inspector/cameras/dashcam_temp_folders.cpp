/*
 * Removes camera folders, either the one around a given file or those left under a parent, and
 * identifies them in both cases by the same name prefix.
 */
#include "app/asset_inspector/cameras/dashcam_temp_folders.h"

#include "toolkit/foundation/private_files.h"

#include <QFileInfo>

namespace {

const QString kPrefix = QStringLiteral("corvessen-camera-");

} // namespace

void removeDashcamFolder(const QString &file)
{
    if (file.isEmpty())
        return;
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (isOwnTemporaryFolder(folder, kPrefix))
        QDir(folder.absoluteFilePath()).removeRecursively();
}

void sweepStaleDashcamFolders(const QString &parent)
{
    sweepOwnTemporaryFolders(parent, kPrefix);
}
