#pragma once

#include <QByteArrayView>
#include <QDir>
#include <QString>

#include <memory>
#include <optional>

class QFile;
class QTemporaryDir;

// The private folder (0700) where photos wait until the library has copied
// them. Each photo is a new 0600 file named "corvessen-continuity-" followed
// by a random upper-case UUID, a dot and an extension of letters and digits.
// The folder, and whatever is still in it, goes with this object.
class PhotoScratchDirectory
{
public:
    explicit PhotoScratchDirectory(QString parentDirectory = QDir::tempPath());
    ~PhotoScratchDirectory();
    PhotoScratchDirectory(const PhotoScratchDirectory &) = delete;
    PhotoScratchDirectory &operator=(const PhotoScratchDirectory &) = delete;

    // The extension a file is given: `suffix` when it is letters and digits
    // only, else "jpg".
    static QString safeExtension(const QString &suffix);

    // A new file holding `data`; its absolute path, or none when it could
    // not be written.
    std::optional<QString> write(QByteArrayView data, const QString &extension);
    // A new file holding an unchanged copy of `source`; none when the source
    // cannot be read, holds more than `maxBytes`, or the copy fails.
    std::optional<QString> copy(const QString &source, const QString &extension, qint64 maxBytes);

    // The folder, once a photo has been written; empty before.
    QString path() const;

private:
    std::unique_ptr<QFile> createFile(const QString &extension);
    bool ensureDirectory();

    QString m_parentDirectory;
    std::unique_ptr<QTemporaryDir> m_directory;
};
