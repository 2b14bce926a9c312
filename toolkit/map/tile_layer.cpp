#include "toolkit/map/tile_layer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxInFlight = 6;
// About 190 decoded 256-pixel tiles: a few screens' worth.
constexpr int kCacheKiB = 48 * 1024;
constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;
constexpr auto kRetryPause = std::chrono::seconds(30);
constexpr int kTransferTimeoutMs = 30000;

QImage decode(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        return {};
    if (reply->bytesAvailable() > kMaxTileBytes)
        return {};
    QImage image = QImage::fromData(reply->readAll());
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TileLayer::TileLayer(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network ? network : new QNetworkAccessManager(this))
    , m_images(kCacheKiB)
{ }

TileLayer::~TileLayer()
{
    dropInFlight();
}

void TileLayer::setUrlTemplate(const TileUrlTemplate &urlTemplate)
{
    if (urlTemplate == m_template)
        return;
    m_template = urlTemplate;
    dropInFlight();
    m_queue.clear();
    m_failures.clear();
    m_images.clear();
}

void TileLayer::setZoomRange(int minZoom, int maxZoom)
{
    m_minZoom = std::max(0, minZoom);
    m_maxZoom = std::max(m_minZoom, maxZoom);
}

void TileLayer::request(const QList<TileId> &tiles)
{
    m_queue.clear();
    if (!m_template.isValid())
        return;
    for (const TileId &tile : tiles) {
        if (!m_images.contains(tile) && !m_inFlight.contains(tile) && !recentlyFailed(tile)
            && !m_queue.contains(tile))
            m_queue.append(tile);
    }
    startWaiting();
}

QImage TileLayer::image(const TileId &tile) const
{
    const QImage *image = m_images.object(tile);
    return image ? *image : QImage();
}

void TileLayer::startWaiting()
{
    while (m_inFlight.size() < kMaxInFlight && !m_queue.isEmpty())
        start(m_queue.takeFirst());
}

void TileLayer::start(const TileId &tile)
{
    if (!m_network)
        return;
    QNetworkRequest request(m_template.urlFor(tile));
    request.setTransferTimeout(kTransferTimeoutMs);
    const QString application = QCoreApplication::applicationName();
    if (!application.isEmpty()) {
        const QString version = QCoreApplication::applicationVersion();
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          version.isEmpty() ? application : application + u'/' + version);
    }
    QNetworkReply *reply = m_network->get(request);
    m_inFlight.insert(tile, reply);
    connect(reply, &QNetworkReply::finished, this, [this, tile, reply] { finish(tile, reply); });
}

void TileLayer::finish(const TileId &tile, QNetworkReply *reply)
{
    reply->deleteLater();
    if (m_inFlight.value(tile) != reply)
        return;
    m_inFlight.remove(tile);
    const QImage image = decode(reply);
    if (image.isNull()) {
        m_failures.insert(tile, Clock::now());
    } else {
        m_failures.remove(tile);
        const auto costKiB = static_cast<int>(std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        m_images.insert(tile, new QImage(image), costKiB);
        Q_EMIT tileReady(tile);
    }
    startWaiting();
    if (!isLoading())
        Q_EMIT loadingFinished();
}

void TileLayer::dropInFlight()
{
    const auto replies = m_inFlight.values();
    m_inFlight.clear();
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

bool TileLayer::recentlyFailed(const TileId &tile) const
{
    const auto failure = m_failures.constFind(tile);
    return failure != m_failures.constEnd() && Clock::now() - *failure < kRetryPause;
}
