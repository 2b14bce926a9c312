#pragma once

#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_provider.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// A tile provider that keeps every tile it fetched in a private cache folder
// of the user's, serves copies up to a week old from disk without asking the
// network, serves an older copy when the network fails, and keeps the folder
// under 64 MiB. A copy that does not decode as an image counts as absent, so
// a tile cut short by a crash is fetched again rather than shown broken.
//
// Disk failures never fail a tile: the provider falls back to the network,
// or returns the network's tile uncached.
class DiskCachedTileProvider : public TileProvider
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxCacheBytes = 64LL * 1024 * 1024;
    // A prune cuts the folder to 80 % of the limit, so that it does not run
    // again after every write.
    static constexpr qint64 kPruneTargetBytes = 53687091;
    static constexpr std::chrono::seconds kMaxFreshAge = std::chrono::hours(24 * 7);
    static constexpr int kWritesPerPrune = 64;

    // Fetches through `client` when given, else through a client of its own
    // (closed by dispose()). The cache folder "corvessen_map_tiles" is made
    // in `cacheParent`, by default the user's cache location.
    DiskCachedTileProvider(QHash<QByteArray, QByteArray> headers,
                           std::shared_ptr<TileHttpClient> client = nullptr,
                           QString cacheParent = {}, QObject *parent = nullptr);
    // Disposes.
    ~DiskCachedTileProvider() override;

    QCoro::Task<QImage> tileImage(QUrl url) override;
    QHash<QByteArray, QByteArray> headers() const override { return m_headers; }

    // Closes the HTTP client when the provider made it; the files stay.
    void dispose();

    // The name of a tile's file without ".tile": the SHA-256 (64 lower-case
    // hexadecimal digits) of the URL without its fragment and without its
    // "access_token" query parameters, which change without changing the
    // tile. The rest of the query stays, since templates may put the tile's
    // coordinates or style there. A URL that does not parse is hashed as
    // it stands.
    static QString cacheKeyForUrl(const QString &url);

    // The cache folder, made (0700) at the first call; none when it cannot
    // be made, which is remembered: the provider then caches nothing.
    std::optional<QString> cacheFolder();

    // Cuts the folder's ".tile" files to kPruneTargetBytes, oldest first,
    // when together they exceed kMaxCacheBytes. Other files are left alone.
    void pruneCache();
    // Successful writes since the last prune began.
    int writesSinceLastPrune() const { return m_writesSinceLastPrune; }

private:
    void writeCacheFile(const QString &path, const QByteArray &bytes);

    QHash<QByteArray, QByteArray> m_headers;
    std::shared_ptr<TileHttpClient> m_client;
    bool m_ownsClient = false;
    QString m_cacheParent;
    std::optional<std::optional<QString>> m_cacheFolder;
    int m_writesSinceLastPrune = 0;
    bool m_pruning = false;
};
