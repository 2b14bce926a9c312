#include "app/map_engines/tiles/disk_cached_tile_provider.h"

#include "toolkit/foundation/background_task.h"
#include "toolkit/foundation/private_files.h"
#include "toolkit/map/network_tile_provider.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

#include <exception>

namespace {

const QString kFolderName = QStringLiteral("corvessen_map_tiles");
const QString kTileSuffix = QStringLiteral(".tile");

// The stat, read and decode of cached tiles, and the decode of fetched ones:
// a pan asks for dozens of tiles at once, each a millisecond or more of disk
// and decoding, which the UI thread must not wait for. Shared by every
// provider, so that a provider that goes away leaves no pool to wind down.
QThreadPool &tileReaders()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setObjectName(QStringLiteral("tile-cache-readers"));
        return made;
    }();
    return *pool;
}

// The file's bytes when it holds a tile that decodes; a null image otherwise
// (missing, empty, cut short, unreadable).
QImage readTileFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return TileProvider::decode(file.readAll());
}

bool isFresh(const QFileInfo &info)
{
    const qint64 ageMs = info.lastModified().msecsTo(QDateTime::currentDateTime());
    return info.size() > 0
        && ageMs <= std::chrono::milliseconds(DiskCachedTileProvider::kMaxFreshAge).count();
}

QCoro::Task<QImage> readFreshTile(QString path)
{
    return runInBackground(tileReaders(), [path = std::move(path)] {
        return isFresh(QFileInfo(path)) ? readTileFile(path) : QImage();
    });
}

QCoro::Task<QImage> readAnyTile(QString path)
{
    return runInBackground(tileReaders(), [path = std::move(path)] { return readTileFile(path); });
}

QCoro::Task<QImage> decodeTile(QByteArray bytes)
{
    return runInBackground(tileReaders(),
                           [bytes = std::move(bytes)] { return TileProvider::decode(bytes); });
}

} // namespace

DiskCachedTileProvider::DiskCachedTileProvider(QHash<QByteArray, QByteArray> headers,
                                               std::shared_ptr<TileHttpClient> client,
                                               QString cacheParent, QObject *parent)
    : TileProvider(parent)
    , m_headers(std::move(headers))
    , m_client(std::move(client))
    , m_cacheParent(std::move(cacheParent))
{
    if (!m_client) {
        m_client = std::make_shared<NetworkTileHttpClient>();
        m_ownsClient = true;
    }
}

DiskCachedTileProvider::~DiskCachedTileProvider()
{
    dispose();
}

void DiskCachedTileProvider::dispose()
{
    if (m_ownsClient)
        m_client->close();
}

QString DiskCachedTileProvider::cacheKeyForUrl(const QString &url)
{
    QString text = url;
    QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid()) {
        // Empty, not absent: the text keeps its "?#".
        parsed.setQuery(QStringLiteral(""));
        parsed.setFragment(QStringLiteral(""));
        text = parsed.toString(QUrl::FullyEncoded);
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> DiskCachedTileProvider::cacheFolder()
{
    if (!m_cacheFolder) {
        const QString parent = m_cacheParent.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
            : m_cacheParent;
        const QString folder = QDir(parent).filePath(kFolderName);
        m_cacheFolder = !parent.isEmpty() && makePrivateFolder(folder)
            ? std::optional<QString>(folder)
            : std::nullopt;
        if (*m_cacheFolder)
            m_writer = std::make_unique<TileCacheWriter>(folder);
    }
    return *m_cacheFolder;
}

QCoro::Task<QImage> DiskCachedTileProvider::tileImage(QUrl url)
{
    QPointer<DiskCachedTileProvider> self(this);
    QString tilePath;
    if (const std::optional<QString> folder = cacheFolder())
        tilePath = QDir(*folder).filePath(cacheKeyForUrl(url.toString(QUrl::FullyEncoded))
                                          + kTileSuffix);

    // Read before the await: the provider may be gone after it.
    const std::shared_ptr<TileHttpClient> client = m_client;
    const QNetworkRequest request = NetworkTileProvider::requestFor(url, m_headers);
    if (!tilePath.isEmpty()) {
        QImage fresh = co_await readFreshTile(tilePath);
        if (!fresh.isNull())
            co_return fresh;
    }

    std::exception_ptr failure;
    TileHttpResponse response;
    try {
        response = co_await client->send(request);
        if (response.status < 200 || response.status > 299)
            throw TileLoadException(QStringLiteral("Tile HTTP %1").arg(response.status));
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        // Whatever its age, a copy beats an empty square.
        QImage stale;
        if (!tilePath.isEmpty())
            stale = co_await readAnyTile(tilePath);
        if (!stale.isNull())
            co_return stale;
        std::rethrow_exception(failure);
    }

    if (self && !tilePath.isEmpty() && !response.body.isEmpty())
        self->m_writer->write(tilePath, response.body);
    QImage image = co_await decodeTile(response.body);
    co_return image;
}
