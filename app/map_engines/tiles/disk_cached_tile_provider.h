#pragma once

#include "app/map_engines/tiles/tile_cache_writer.h"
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
// The folder is in the user's cache location rather than the temporary one,
// so that the cache outlives a restart of the machine.
//
// What the network answers with 200 is the tile, decoded or not: the layer
// decides what it can draw. Bytes it sent are cached, on the writer's thread.
// Disk failures never fail a tile: the provider falls back to the network,
// or returns the network's tile uncached.
class DiskCachedTileProvider : public TileProvider
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kMaxFreshAge = std::chrono::hours(24 * 7);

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
    // hexadecimal digits) of the URL with an empty query and an empty
    // fragment (it ends in "?#"), so that URLs that differ only in their
    // query, an access token say, share one file. The map's tile templates
    // keep the tile and the style in the path. A URL that does not parse is
    // hashed as it stands.
    static QString cacheKeyForUrl(const QString &url);

    // The cache folder, made (0700) at the first call; none when it cannot
    // be made, which is remembered: the provider then caches nothing.
    std::optional<QString> cacheFolder();

    // Successful cache writes since the last prune began.
    int writesSinceLastPrune() const { return m_writer ? m_writer->writesSinceLastPrune() : 0; }

private:
    QHash<QByteArray, QByteArray> m_headers;
    std::shared_ptr<TileHttpClient> m_client;
    bool m_ownsClient = false;
    QString m_cacheParent;
    std::optional<std::optional<QString>> m_cacheFolder;
    std::unique_ptr<TileCacheWriter> m_writer;
};
