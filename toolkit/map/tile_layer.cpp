/*
 * Turns the owner's list of wanted tiles into a few parallel loads and caches the results.
 * request() fills the queue, startWaiting() moves tiles from it into flight, and load() awaits the
 * provider and hands over to finish(), which stores the image or notes the failure and starts the
 * next. A generation number, raised whenever the tiles are forgotten, keeps late results of an
 * older source out of the cache.
 */
#include "toolkit/map/tile_layer.h"

#include "toolkit/map/network_tile_provider.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxInFlight = 6;
// About 190 decoded 256-pixel tiles: a few screens' worth.
constexpr int kCacheKiB = 48 * 1024;
// Counted from the failure: a tile that failed at 0 s is refused at 10 s and loaded again when
// requested at 30 s.
constexpr auto kRetryPause = std::chrono::seconds(30);

} // namespace

// defaultProvider() also sets m_defaultClient and reads m_network, so both must stay declared
// before m_provider.
TileLayer::TileLayer(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_provider(defaultProvider())
    , m_images(kCacheKiB)
{ }

TileLayer::~TileLayer()
{
    // Loads that resume while the client closes see another generation.
    forgetTiles();
    closeDefaultClient();
}

// Tiles are forgotten first, so that loads ended by closing the client are already outdated.
// Closing must come before defaultProvider(), which replaces m_defaultClient.
void TileLayer::setProvider(std::unique_ptr<TileProvider> provider)
{
    forgetTiles();
    closeDefaultClient();
    m_provider = provider ? std::move(provider) : defaultProvider();
}

std::unique_ptr<TileProvider> TileLayer::defaultProvider()
{
    m_defaultClient = std::make_shared<NetworkTileHttpClient>(m_network);
    return std::make_unique<NetworkTileProvider>(QHash<QByteArray, QByteArray>(), m_defaultClient);
}

void TileLayer::closeDefaultClient()
{
    // The member is emptied before close(), so a nested call finds nothing left to close.
    if (const std::shared_ptr<TileHttpClient> client = std::exchange(m_defaultClient, {}))
        client->close();
}

void TileLayer::setUrlTemplate(const TileUrlTemplate &urlTemplate)
{
    if (urlTemplate == m_template)
        return;
    m_template = urlTemplate;
    forgetTiles();
}

// Clearing m_inFlight frees all the slots at once, though older loads may still be running.
void TileLayer::forgetTiles()
{
    ++m_generation;
    m_inFlight.clear();
    m_queue.clear();
    m_failures.clear();
    m_images.clear();
    m_stale.clear();
}

// Only marks tiles; loading starts at the next request().
void TileLayer::reload()
{
    m_failures.clear();
    const QList<TileId> held = m_images.keys();
    m_stale = QSet<TileId>(held.cbegin(), held.cend());
}

// Out-of-order limits are raised, not swapped: 5 and 3 give 5..5.
void TileLayer::setZoomRange(int minZoom, int maxZoom)
{
    m_minZoom = std::max(0, minZoom);
    m_maxZoom = std::max(m_minZoom, maxZoom);
}

void TileLayer::request(const QList<TileId> &tiles)
{
    // Dropped even when the template is invalid, so older wishes cannot start later.
    m_queue.clear();
    if (!m_template.isValid())
        return;
    for (const TileId &tile : tiles) {
        const bool wanted = !m_images.contains(tile) || m_stale.contains(tile);
        if (wanted && !m_inFlight.contains(tile) && !recentlyFailed(tile)
            && !m_queue.contains(tile))
            m_queue.append(tile);
    }
    startWaiting();
}

QImage TileLayer::image(const TileId &tile) const
{
    // QCache counts this lookup as a use, so tiles being shown are evicted last.
    const QImage *image = m_images.object(tile);
    return image ? *image : QImage();
}

void TileLayer::startWaiting()
{
    while (m_inFlight.size() < kMaxInFlight && !m_queue.isEmpty()) {
        const TileId tile = m_queue.takeFirst();
        // Marked before load(), which may reach finish() without ever suspending.
        m_inFlight.insert(tile);
        load(tile, m_generation);
    }
}

QCoro::Task<void> TileLayer::load(TileId tile, quint64 generation)
{
    QPointer<TileLayer> self(this);
    QImage image;
    try {
        image = co_await m_provider->tileImage(m_template.urlFor(tile));
    } catch (const std::exception &) {
        // The provider tells the screen about failures; here the tile just
        // stays empty until asked again after the pause.
    }
    // An outdated result must not reach finish(): it could clear the in-flight mark of a newer
    // load of the same tile.
    if (!self || generation != self->m_generation)
        co_return;
    self->finish(tile, image);
}

void TileLayer::finish(const TileId &tile, const QImage &image)
{
    m_inFlight.remove(tile);
    // A failed reload keeps the copy held before it.
    m_stale.remove(tile);
    if (image.isNull()) {
        m_failures.insert(tile, Clock::now());
    } else {
        m_failures.remove(tile);
        // Decoded tiles come in many formats (palettes, 8-bit grey): kept in
        // the painter's own, they are copied without a conversion per frame.
        auto *kept = new QImage(image.convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32));
        // A 256-pixel tile of 4 bytes per pixel costs 256 KiB; the minimum of 1 keeps tiny images
        // from being free.
        const auto costKiB = static_cast<int>(std::max<qsizetype>(1, kept->sizeInBytes() / 1024));
        m_images.insert(tile, kept, costKiB);
        Q_EMIT tileReady(tile);
    }
    // Refills the free slot before the test below, so that waiting tiles still count as loading.
    startWaiting();
    if (!isLoading())
        Q_EMIT loadingFinished();
}

bool TileLayer::recentlyFailed(const TileId &tile) const
{
    const auto failure = m_failures.constFind(tile);
    // The steady clock keeps the pause right when the system time is changed.
    return failure != m_failures.constEnd() && Clock::now() - *failure < kRetryPause;
}
