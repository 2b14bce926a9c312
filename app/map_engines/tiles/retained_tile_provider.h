#pragma once

#include "toolkit/map/tile_provider.h"

#include <QPointer>

// Hands a tile layer a provider that the screen owns: the layer destroys
// this wrapper with itself, never the provider behind it, which stays usable
// by the next layer. Its owner disposes of it.
class RetainedTileProvider : public TileProvider
{
    Q_OBJECT
public:
    explicit RetainedTileProvider(TileProvider *provider, QObject *parent = nullptr);

    TileProvider *provider() const { return m_provider.data(); }

    // Fails with TileLoadException once the wrapped provider is gone.
    QCoro::Task<QImage> tileImage(QUrl url) override;
    QHash<QByteArray, QByteArray> headers() const override;

private:
    QPointer<TileProvider> m_provider;
};
