/*
 * Makes folders and files private to their owner and replaces a file's content in one step. A
 * write tightens the parent folder, fills a temporary file beside the target, syncs it, asks the
 * caller's check and renames it into place. The sweep deletes a folder only when the ownership
 * test accepts it.
 */
#include "toolkit/foundation/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr QFile::Permissions kPrivateFolder
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

bool makePrivateFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    // Gathered before mkpath(), after which nothing would be missing. With only /a present, /a/b/c
    // gives /a/b/c and /a/b.
    for (QString path = absolute; !QFileInfo::exists(path); path = QFileInfo(path).path())
        missing.append(path);
    if (!QDir().mkpath(absolute))
        return false;
    if (missing.isEmpty())
        missing.append(absolute);
    for (const QString &path : missing) {
        if (!QFile::setPermissions(path, kPrivateFolder))
            return false;
    }
    return true;
}

bool writePrivateFile(const QString &path, const QByteArray &bytes,
                      const std::function<bool()> &beforeReplace)
{
    const QFileInfo target(path);
    if (!makePrivateFolder(target.absolutePath()))
        return false;
    // QTemporaryFile creates its file 0600 itself, so the bytes are never
    // readable by others, not even for a moment.
    QTemporaryFile part(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    // Without the fsync, a crash soon after the rename could leave the new name on incomplete
    // data.
    if (!part.open() || !part.setPermissions(kPrivateFile) || part.write(bytes) != bytes.size()
        || !part.flush() || ::fsync(part.handle()) != 0)
        return false;
    if (beforeReplace && !beforeReplace())
        return false;
    // rename(2) replaces the old file in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(part.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0)
        return false;
    // Until here an early return lets the destructor delete the temporary file; after the rename
    // its name is gone.
    part.setAutoRemove(false);
    return true;
}

bool isOwnTemporaryFolder(const QFileInfo &folder, const QString &prefix)
{
    // isDir() follows links, so a link to a folder has to be refused separately.
    return folder.fileName().startsWith(prefix) && !folder.isSymLink() && folder.isDir()
        && folder.ownerId() == ::geteuid();
}

void sweepOwnTemporaryFolders(const QString &parent, const QString &prefix)
{
    const QFileInfoList entries = QDir(parent).entryInfoList({prefix + QLatin1Char('*')},
                                                             QDir::Dirs | QDir::NoDotAndDotDot
                                                                 | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (isOwnTemporaryFolder(entry, prefix))
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}
