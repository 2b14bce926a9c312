#include "platform/file_picker/save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kLastSaveFolder = QStringLiteral("FileDialogs/lastSaveFolder");

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString saveDialogFolder()
{
    const QString last = QSettings().value(kLastSaveFolder).toString();
    if (isFolder(last))
        return last;
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // The home folder stands in for a location the desktop has not set.
        if (isFolder(folder) && QDir(folder) != QDir::home())
            return folder;
    }
    return QDir::homePath();
}

void rememberSaveFolder(const QString &chosenPath)
{
    const QString folder = QFileInfo(chosenPath).absolutePath();
    if (isFolder(folder))
        QSettings().setValue(kLastSaveFolder, folder);
}
