#pragma once

#include "toolkit/map/tile_grid.h"
#include "toolkit/map/tile_provider.h"
#include "toolkit/map/tile_url_template.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class TileHttpClient;

// The raster tiles of one source, loaded through a tile provider on demand
// and kept in a bounded memory cache. Its owner says which tiles it wants;
// the layer loads those it lacks, a few at a time, and tells when each
// arrives.
class TileLayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultMinZoom = 0;
    static constexpr int kDefaultMaxZoom = 19;

    // Loads through the network provider, over `network` when given (it
    // must outlive the layer), otherwise over a manager of its own.
    explicit TileLayer(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~TileLayer() override;

    TileProvider &provider() const { return *m_provider; }
    // Loads through `provider` from now on, which the layer owns and destroys
    // when it is replaced or the layer goes; null returns to the network
    // provider. Forgets the tiles of the old provider, like a new source.
    void setProvider(std::unique_ptr<TileProvider> provider);

    const TileUrlTemplate &urlTemplate() const { return m_template; }
    // A different source forgets every tile of the old one and stops loading
    // them; the same source again changes nothing.
    void setUrlTemplate(const TileUrlTemplate &urlTemplate);

    // The zoom levels the source serves.
    int minZoom() const { return m_minZoom; }
    int maxZoom() const { return m_maxZoom; }
    void setZoomRange(int minZoom, int maxZoom);

    // The tiles wanted now, most wanted first. Starts loading those that are
    // neither held nor on their way; wishes of an earlier call that have not
    // started yet are dropped. A tile that failed is asked again only after a
    // pause, so that an unreachable source is not hammered.
    void request(const QList<TileId> &tiles);
    // The tile's image, or a null image when it is not held.
    QImage image(const TileId &tile) const;
    // Whether any tile is on its way or waiting to start.
    bool isLoading() const { return !m_inFlight.isEmpty() || !m_queue.isEmpty(); }
    // Every held tile is loaded again at its next request, and failed ones
    // without the pause; held tiles show until their new copies arrive.
    void reload();

Q_SIGNALS:
    void tileReady(const TileId &tile);
    // When the last wanted tile has arrived or failed.
    void loadingFinished();

private:
    void startWaiting();
    QCoro::Task<void> load(TileId tile, quint64 generation);
    void finish(const TileId &tile, const QImage &image);
    void forgetTiles();
    bool recentlyFailed(const TileId &tile) const;
    std::unique_ptr<TileProvider> defaultProvider();
    void closeDefaultClient();

    QNetworkAccessManager *m_network = nullptr;
    // The client of the provider the layer made itself: closed when the
    // layer goes or takes another provider, so that no transfer outlives it.
    std::shared_ptr<TileHttpClient> m_defaultClient;
    std::unique_ptr<TileProvider> m_provider;
    TileUrlTemplate m_template;
    int m_minZoom = kDefaultMinZoom;
    int m_maxZoom = kDefaultMaxZoom;
    QList<TileId> m_queue;
    // Loads of an older source or provider still run, but their results are
    // dropped: the generation tells them apart.
    quint64 m_generation = 0;
    QSet<TileId> m_inFlight;
    QHash<TileId, std::chrono::steady_clock::time_point> m_failures;
    QCache<TileId, QImage> m_images;
    // Held tiles a reload asked for again.
    QSet<TileId> m_stale;
};
