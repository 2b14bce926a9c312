/*
 * Keeps photo files in one temporary folder, made when the first photo arrives and removed with
 * the object. Bytes from memory and copies of existing files both go through createFile, which
 * makes sure of the folder and opens a fresh file. A write that fails partway removes its file
 * again, so a returned path names a fully written one.
 */
#include "host/photos/photo_scratch_directory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

namespace {

constexpr qint64 kCopyChunkBytes = 256 * 1024;

bool isAsciiLetterOrDigit(QChar c)
{
    // isLetterOrNumber alone also accepts letters and digits of other scripts.
    return c.unicode() < 128 && c.isLetterOrNumber();
}

} // namespace

PhotoScratchDirectory::PhotoScratchDirectory(QString parentDirectory)
    : m_parentDirectory(std::move(parentDirectory))
{ }

// Defined here because the header only declares QTemporaryDir, and unique_ptr needs the full type
// to delete it.
PhotoScratchDirectory::~PhotoScratchDirectory() = default;

QString PhotoScratchDirectory::safeExtension(const QString &suffix)
{
    // The case is kept, so "HEIC" stays "HEIC", while "tar.gz" becomes "jpg" because of its dot.
    if (suffix.isEmpty() || !std::all_of(suffix.cbegin(), suffix.cend(), isAsciiLetterOrDigit))
        return QStringLiteral("jpg");
    return suffix;
}

QString PhotoScratchDirectory::path() const
{
    return m_directory ? m_directory->path() : QString();
}

bool PhotoScratchDirectory::ensureDirectory()
{
    if (m_directory)
        return true;
    auto directory = std::make_unique<QTemporaryDir>(m_parentDirectory
                                                     + QStringLiteral("/corvessen-photos-XXXXXX"));
    // The folder is made by mkdtemp (0700) and must stay private even where
    // a umask or an ACL says otherwise.
    if (!directory->isValid()
        || !QFile::setPermissions(directory->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner))
        return false;
    // Kept only once the permissions are set; after a failure the local object removes its folder
    // and the next photo tries again.
    m_directory = std::move(directory);
    return true;
}

std::unique_ptr<QFile> PhotoScratchDirectory::createFile(const QString &extension)
{
    if (!ensureDirectory())
        return nullptr;
    const QString name = QStringLiteral("corvessen-continuity-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.'
        + safeExtension(extension);
    auto file = std::make_unique<QFile>(m_directory->filePath(name));
    // A new file only, created private: nothing can be waiting under its name.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return nullptr;
    return file;
}

std::optional<QString> PhotoScratchDirectory::write(QByteArrayView data, const QString &extension)
{
    const std::unique_ptr<QFile> file = createFile(extension);
    if (!file)
        return std::nullopt;
    // QFile buffers what it is given, so a full disk may show only at the flush.
    if (file->write(data.data(), data.size()) != data.size() || !file->flush()) {
        file->remove();
        return std::nullopt;
    }
    file->close();
    return file->fileName();
}

std::optional<QString> PhotoScratchDirectory::copy(const QString &source, const QString &extension,
                                                   qint64 maxBytes)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::unique_ptr<QFile> output = createFile(extension);
    if (!output)
        return std::nullopt;
    qint64 copied = 0;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(kCopyChunkBytes);
        if (chunk.isEmpty())
            break;
        // Counts the bytes really read, before they are written. The limit is inclusive: with
        // 52,428,800 bytes allowed, 200 full chunks pass and one more byte fails the copy.
        copied += chunk.size();
        if (copied > maxBytes || output->write(chunk) != chunk.size()) {
            output->remove();
            return std::nullopt;
        }
    }
    // The loop also ends on an empty read, so a read error is told apart from the end of the file
    // here.
    if (input.error() != QFileDevice::NoError || !output->flush()) {
        output->remove();
        return std::nullopt;
    }
    output->close();
    return output->fileName();
}
