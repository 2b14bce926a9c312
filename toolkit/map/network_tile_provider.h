#pragma once

#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_provider.h"

#include <memory>

// The map's own provider: every tile straight from the network, through an
// HTTP client, with the given headers.
class NetworkTileProvider : public TileProvider
{
    Q_OBJECT
public:
    NetworkTileProvider(QHash<QByteArray, QByteArray> headers,
                        std::shared_ptr<TileHttpClient> client, QObject *parent = nullptr);

    QCoro::Task<QImage> tileImage(QUrl url) override;
    QHash<QByteArray, QByteArray> headers() const override { return m_headers; }

    // A GET of `url` with `headers`.
    static QNetworkRequest requestFor(const QUrl &url,
                                      const QHash<QByteArray, QByteArray> &headers);

private:
    QHash<QByteArray, QByteArray> m_headers;
    std::shared_ptr<TileHttpClient> m_client;
};
