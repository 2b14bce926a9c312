/*
 * Forwards tile requests and headers to a provider held by a weak pointer, which reads null once
 * that provider is destroyed.
 */
#include "app/map_engines/tiles/retained_tile_provider.h"

RetainedTileProvider::RetainedTileProvider(TileProvider *provider, QObject *parent)
    : TileProvider(parent)
    , m_provider(provider)
{ }

QCoro::Task<QImage> RetainedTileProvider::tileImage(QUrl url)
{
    // Not a coroutine: this exception leaves the call itself, not the returned task.
    if (!m_provider)
        throw TileLoadException(QStringLiteral("The map's tile source has closed."));
    return m_provider->tileImage(std::move(url));
}

QHash<QByteArray, QByteArray> RetainedTileProvider::headers() const
{
    return m_provider ? m_provider->headers() : QHash<QByteArray, QByteArray>();
}
