/*
 * Stores downloaded images under a hash of their address and version, and answers later requests
 * from disk. fetch joins a running fetch of the same key or starts fetchShared, which prepares the
 * folder, prunes it when due, looks for a usable file and otherwise downloads one. Callers wait on
 * a latch that fetchShared completes on success and on failure. The state lives in a shared block
 * held by the running coroutine, so the cache object may go first. resolve is separate: it turns
 * an address found in content into one that may be fetched.
 */
#include "app/prestart/cache/question_image_cache.h"

#include "app/config/environment_storage.h"
#include "app/prestart/cache/cache_download.h"
#include "app/prestart/cache/prestart_log.h"
#include "toolkit/foundation/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>

namespace {

const QString kImageFolder = QStringLiteral("prestart_question_images");
constexpr std::chrono::seconds kImageTime(20);
constexpr qint64 kPruneEvery = 24 * 3600;
// Left by a write that never finished.
constexpr qint64 kStalePart = 24 * 3600;
constexpr qint64 kUnusedImage = 60 * 24 * 3600;

QUrl normalised(QUrl url)
{
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    const int defaultPort = url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1;
    // An explicit default port is dropped so that both spellings share one file: https with port
    // 443 equals https with none, while http with port 443 keeps its port.
    if (url.port() == defaultPort)
        url.setPort(-1);
    return url;
}

QString keyOf(const QUrl &address, const std::optional<QString> &version)
{
    // The encoded address holds no raw line break, so the separator keeps address and version from
    // running together. No version and an empty version give the same key.
    const QByteArray text = normalised(address).toString(QUrl::FullyEncoded).toUtf8() + '\n'
        + version.value_or(QString()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

bool fetchable(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    return (scheme == u"https" || scheme == u"http") && !address.host().isEmpty()
        && address.userInfo().isEmpty();
}

bool imageType(const QByteArray &type)
{
    const QByteArray lower = type.toLower();
    return lower.isEmpty() || lower.startsWith("image/")
        || lower.startsWith("application/octet-stream");
}

// At most once a day for one cache: files of ours past their age go.
bool prune(const QString &folder, const QDateTime &now)
{
    // Matches the names fetchShared gives its images, optionally followed by a dot and six
    // characters, which marks a partial write. Other files in the folder are left alone.
    static const QRegularExpression ours(
        QStringLiteral("^[a-f0-9]{64}\\.img(\\.[A-Za-z0-9]{6})?$"));
    QDir dir(folder);
    if (!dir.exists())
        return false;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = ours.match(file.fileName());
        if (!match.hasMatch())
            continue;
        const qint64 age = file.lastModified().secsTo(now);
        const bool part = match.hasCaptured(1);
        // A three-day-old file is 259200 seconds old: a partial one is past its 86400 and goes, a
        // whole image is well within its 5184000 and stays.
        if (age > (part ? kStalePart : kUnusedImage))
            QFile::remove(file.absoluteFilePath());
    }
    return true;
}

void touch(const QString &path, const QDateTime &now)
{
    QFile file(path);
    // ReadWrite keeps the contents; WriteOnly alone would truncate the image.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(now, QFileDevice::FileModificationTime);
}

QCoro::Task<QString> supportFolder()
{
    co_return co_await environmentSupportDirectory();
}

} // namespace

QuestionImageCache::QuestionImageCache()
    : QuestionImageCache(Options())
{ }

QuestionImageCache::QuestionImageCache(Options options)
    : m_shared(std::make_shared<Shared>())
{
    // Filling the gaps here lets fetchShared and remove use each option without checking it.
    if (!options.network)
        options.network = std::make_shared<QNetworkAccessManager>();
    if (!options.directory)
        options.directory = supportFolder;
    if (!options.clock)
        options.clock = [] { return QDateTime::currentDateTime(); };
    m_shared->options = std::move(options);
}

std::optional<QUrl> QuestionImageCache::resolve(const QString &text, const QUrl &base)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl reference(trimmed, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    QUrl resolved = base.resolved(reference);
    if (resolved.host().isEmpty() || !resolved.userInfo().isEmpty())
        return std::nullopt;
    resolved.setFragment(QString());
    resolved = resolved.adjusted(QUrl::RemoveFragment);
    const QString scheme = resolved.scheme().toLower();
    if (scheme == u"https")
        return resolved;
    // A port left out counts as 80, so a base without a port matches an image on port 80 but not
    // one on 8080. Under an https base this is false, so plain http is refused.
    const bool sameOrigin = base.scheme().toLower() == u"http"
        && resolved.host().toLower() == base.host().toLower() && resolved.port(80) == base.port(80);
    if (scheme == u"http" && sameOrigin)
        return resolved;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> QuestionImageCache::fetch(QUrl address, bool refresh,
                                                              std::optional<QString> version)
{
    if (m_shared->closed || !fetchable(address))
        co_return std::nullopt;
    const QString key = keyOf(address, version);
    std::shared_ptr<Latch<std::optional<QString>>> done = m_shared->inFlight.value(key);
    if (!done) {
        done = Latch<std::optional<QString>>::create();
        // The latch must be in the map before fetchShared starts: that coroutine runs at once and
        // may finish before it returns, and an entry added afterwards would never be removed. A
        // caller that finds a latch shares its result, and its own `refresh` has no effect.
        m_shared->inFlight.insert(key, done);
        fetchShared(m_shared, address, key, refresh, done);
    }
    co_return co_await Latch<std::optional<QString>>::wait(done);
}

QCoro::Task<> QuestionImageCache::fetchShared(std::shared_ptr<Shared> shared, QUrl address,
                                              QString key, bool refresh,
                                              std::shared_ptr<Latch<std::optional<QString>>> done)
{
    std::optional<QString> result;
    try {
        const QString folder = QDir(co_await shared->options.directory()).filePath(kImageFolder);
        const QDateTime now = shared->options.clock();
        const bool pruneDue = !shared->lastPrune || shared->lastPrune->secsTo(now) >= kPruneEvery;
        bool usable = makePrivateFolder(folder);
        if (usable && pruneDue) {
            // Kept in memory only, so the first fetch of a new cache object prunes as well.
            shared->lastPrune = now;
            usable = prune(folder, now);
        }
        const QString target = QDir(folder).filePath(key + QStringLiteral(".img"));
        const qint64 limit = shared->options.sizeLimit;
        if (usable && refresh)
            QFile::remove(target);
        const QFileInfo cached(target);
        // An empty file or one over the limit counts as a miss and is replaced below.
        if (usable && cached.isFile() && cached.size() >= 1 && cached.size() <= limit) {
            // Pruning goes by this time, so renewing it on a hit makes the age run from the last
            // use.
            touch(target, now);
            result = target;
        } else if (usable) {
            QFile::remove(target);
            CacheDownload download;
            download.url = address;
            download.accept = "image/*";
            download.maxBytes = limit;
            download.limit = kImageTime;
            download.acceptsType = imageType;
            const std::optional<QByteArray> body
                = co_await downloadForCache(shared->options.network, download);
            // `closed` is read again because close() may have been called during the download.
            if (body && !shared->closed && writePrivateFile(target, *body)) {
                touch(target, shared->options.clock());
                result = target;
            }
        }
    } catch (const std::exception &error) {
        qCInfo(lcPrestart) << "question image not cached:" << error.what();
    }
    // The entry goes before the waiters wake, so one that fetches the same image again starts anew
    // instead of finding a finished latch.
    shared->inFlight.remove(key);
    done->complete(result);
}

QCoro::Task<> QuestionImageCache::remove(QUrl address, std::optional<QString> version)
{
    try {
        const QString folder = QDir(co_await m_shared->options.directory()).filePath(kImageFolder);
        QFile::remove(QDir(folder).filePath(keyOf(address, version) + QStringLiteral(".img")));
    } catch (const std::exception &) {
        // Nothing to remove where there is no folder.
    }
}

void QuestionImageCache::close()
{
    // A transfer under way is not aborted; it runs on and its body is dropped before the write.
    m_shared->closed = true;
}
