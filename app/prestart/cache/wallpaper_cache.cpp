/*
 * Keeps one wallpaper image, the address it came from and a theme name as three files in one
 * folder. ensure compares the recorded address with the wanted one, returns the stored image on a
 * match and otherwise downloads a replacement, falling back to the earlier image if that fails.
 * rememberTheme writes the name that cachedTheme later reads back. Apart from picking the network
 * manager at the start of ensure, the work depends on the files and not on the object.
 */
#include "app/prestart/cache/wallpaper_cache.h"
#include "app/prestart/cache/prestart_log.h"

#include "app/config/environment_storage.h"
#include "toolkit/foundation/private_files.h"
#include "toolkit/foundation/timed_wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <chrono>

namespace {

const QString kFolder = QStringLiteral("prestart_theme");
const QString kWallpaperFile = QStringLiteral("wallpaper.img");
const QString kThemeFile = QStringLiteral("theme.name");
// Where the cached wallpaper came from.
const QString kWallpaperUrlFile = QStringLiteral("wallpaper.url");
constexpr std::chrono::seconds kWallpaperTimeLimit(20);
// A full-screen photograph is a few megabytes; anything far larger is not a
// wallpaper and is not kept.
constexpr qint64 kWallpaperSizeLimit = 16 * 1024 * 1024;

// A theme name is one short word; anything longer is not ours.
constexpr qint64 kThemeFileLimit = 64;

QCoro::Task<QString> folder()
{
    co_return QDir(co_await environmentSupportDirectory()).filePath(kFolder);
}

bool isImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is judged from the bytes, not from the Content-Type. This is a quick test that
    // does not decode the whole picture, so a damaged image can still pass.
    return QImageReader(&buffer).canRead();
}

// The body of a 200 answer that is an image within the size limit; none for
// anything else (redirects are not followed).
QCoro::Task<std::optional<QByteArray>> downloadImage(std::shared_ptr<QNetworkAccessManager> network,
                                                     QUrl url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network->get(request), [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw](qint64 received, qint64 total) {
                         // `total` is -1 when the server gives no length, which never exceeds the
                         // limit, so `received` alone decides then. The abort ends the wait below
                         // with an error set on the reply, and the result is none.
                         if (received > kWallpaperSizeLimit || total > kWallpaperSizeLimit)
                             raw->abort();
                     });
    const bool finished = co_await waitForReply(raw, kWallpaperTimeLimit);
    if (!finished) {
        raw->abort();
        co_return std::nullopt;
    }
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    const QByteArray body = raw->readAll();
    // The size is measured once more on the body itself, whatever the progress signals reported.
    if (body.isEmpty() || body.size() > kWallpaperSizeLimit || !isImage(body))
        co_return std::nullopt;
    co_return body;
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    // An absent record reads as empty, so ensure sees no match and downloads.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

} // namespace

WallpaperCache::WallpaperCache(std::shared_ptr<QNetworkAccessManager> network)
    : m_network(std::move(network))
{ }

QCoro::Task<std::optional<QString>> WallpaperCache::cached() const
{
    const QString path = QDir(co_await folder()).filePath(kWallpaperFile);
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
        // Trimming lets a name stored with a line break, such as "dark" and a newline, still
        // match. An empty file gives light, whereas a missing one gives none.
        const QString name = QString::fromUtf8(file.read(kThemeFileLimit)).trimmed();
        if (name == u"dark")
            co_return CVTheme::dark;
        if (name == u"glass")
            co_return CVTheme::glass;
        co_return CVTheme::light;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> WallpaperCache::ensure(QUrl url) const
{
    // The member is read before the first suspension and the local pointer keeps the manager alive
    // for the whole download. With no manager given, each call makes its own.
    auto network = m_network ? m_network : std::make_shared<QNetworkAccessManager>();
    QString folder;
    try {
        // The local variable hides the function of the same name, hence the leading colons.
        folder = co_await ::folder();
    } catch (const std::exception &error) {
        qCInfo(lcPrestart) << "no wallpaper folder:" << error.what();
        co_return std::nullopt;
    }
    const QString image = QDir(folder).filePath(kWallpaperFile);
    const QString record = QDir(folder).filePath(kWallpaperUrlFile);
    const QByteArray address = url.toEncoded();
    std::optional<QString> existing;
    if (QFileInfo(image).isFile())
        existing = image;
    // Both are needed: a matching record without its image still leads to a download.
    if (existing && readSmallFile(record) == address)
        co_return existing;
    const std::optional<QByteArray> bytes = co_await downloadImage(network, url);
    // On failure the earlier wallpaper is returned even though it came from another address; with
    // none stored the result is empty.
    if (!bytes || !writePrivateFile(image, *bytes))
        co_return existing;
    // Written after the image, so a failed download or image write leaves the old address in
    // place. The result is not checked: the new image is usable either way, and a record that does
    // not match `url` makes the next call for it download again.
    writePrivateFile(record, address);
    const std::optional<QString> fresh = image;
    co_return fresh;
}

QCoro::Task<> WallpaperCache::rememberTheme(CVTheme theme) const
{
    try {
        const QString folder = co_await ::folder();
        // cachedTheme compares this text with "dark" and "glass", so a theme stored under any
        // other name comes back as light.
        writePrivateFile(QDir(folder).filePath(kThemeFile), cvThemeName(theme).toUtf8());
    } catch (const std::exception &error) {
        qCInfo(lcPrestart) << "theme not remembered:" << error.what();
    }
}
