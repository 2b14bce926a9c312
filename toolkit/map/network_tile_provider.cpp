/*
 * Fetches a tile through the shared client and decodes the body, so that a caller gets either a
 * non-null image or an exception.
 */
#include "toolkit/map/network_tile_provider.h"

// Empty or undecodable bytes give a null image, which the caller must check.
QImage TileProvider::decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

NetworkTileProvider::NetworkTileProvider(QHash<QByteArray, QByteArray> headers,
                                         std::shared_ptr<TileHttpClient> client, QObject *parent)
    : TileProvider(parent)
    , m_headers(std::move(headers))
    , m_client(std::move(client))
{ }

QNetworkRequest NetworkTileProvider::requestFor(const QUrl &url,
                                                const QHash<QByteArray, QByteArray> &headers)
{
    QNetworkRequest request(url);
    // A User-Agent among these headers wins: NetworkTileHttpClient adds its own only when there is
    // none.
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request.setRawHeader(header.key(), header.value());
    return request;
}

QCoro::Task<QImage> NetworkTileProvider::tileImage(QUrl url)
{
    // The local copy keeps the client alive during the wait, even if this provider is destroyed
    // meanwhile.
    const std::shared_ptr<TileHttpClient> client = m_client;
    const TileHttpResponse response = co_await client->send(requestFor(url, m_headers));
    // A 204 passes here, but its empty body then fails to decode.
    if (response.status < 200 || response.status > 299)
        throw TileLoadException(QStringLiteral("Tile HTTP %1").arg(response.status));
    QImage image = decode(response.body);
    if (image.isNull())
        throw TileLoadException(QStringLiteral("The tile is not an image."));
    co_return image;
}
