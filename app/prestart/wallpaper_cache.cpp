/*
 * Looks up a wallpaper and a theme choice in one folder below the documents directory, reading
 * only. Both calls work out the folder anew through folder() and answer with an empty optional
 * when there is nothing to show.
 */
#include "app/prestart/wallpaper_cache.h"

#include "app/environment_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFolder = QStringLiteral("prestart_theme");
const QString kWallpaperFile = QStringLiteral("wallpaper.img");
const QString kThemeFile = QStringLiteral("theme.name");
// A theme name is one short word; anything longer is not ours.
constexpr qint64 kThemeFileLimit = 64;

QCoro::Task<QString> folder()
{
    co_return QDir(co_await environmentDocumentsDirectory()).filePath(kFolder);
}

} // namespace

QCoro::Task<std::optional<QString>> WallpaperCache::cached() const
{
    const QString path = QDir(co_await folder()).filePath(kWallpaperFile);
    // A directory of that name does not count. The image is not opened, so a damaged picture still
    // yields its path.
    if (!QFileInfo(path).isFile())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<CVTheme>> WallpaperCache::cachedTheme() const
{
    try {
        QFile file(QDir(co_await folder()).filePath(kThemeFile));
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        // Trimming lets "dark" with a trailing newline match. The comparison is case-sensitive, so
        // "Dark" ends as light, and so does an empty file.
        const QString name = QString::fromUtf8(file.read(kThemeFileLimit)).trimmed();
        if (name == u"dark")
            co_return CVTheme::dark;
        if (name == u"glass")
            co_return CVTheme::glass;
        co_return CVTheme::light;
    } catch (const std::exception &) {
        // A failure to find the documents directory also ends here as none, whereas cached()
        // passes it to the caller.
        co_return std::nullopt;
    }
}
