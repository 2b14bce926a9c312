/*
 * Fetches asset photos over https and keeps them decoded as squares of the asked size. image()
 * answers at once from the cache or starts a download, whose finished handler passes the bytes to
 * decode() for a background worker; loaded() then tells callers to ask again. m_loading, m_failed
 * and m_cache share one key, and a key moves from the first to one of the others.
 */
#include "app/fleet_panel/map_thumbnail_loader.h"

#include "toolkit/foundation/background_task.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCachedPhotos = 256;
// Photos bigger than this are not photos of an asset.
constexpr qint64 kMaxPhotoBytes = 8 * 1024 * 1024;

// Remembers nothing and sends nothing.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

MapThumbnailLoader::MapThumbnailLoader(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_cache(kCachedPhotos)
{
    m_network->setCookieJar(new NoCookies(m_network));
}

// The size is part of the key, so one URL shown at 64 and at 128 px is loaded and cached twice.
QString MapThumbnailLoader::key(const QUrl &url, int pixelSide)
{
    return QString::number(pixelSide) + u'|' + url.toString();
}

std::optional<QImage> MapThumbnailLoader::image(const QUrl &url, int pixelSide)
{
    const QString cacheKey = key(url, pixelSide);
    // Returned as a copy, since the cache may evict and delete its own image on a later insert.
    if (const QImage *cached = m_cache.object(cacheKey))
        return *cached;
    if (m_loading.contains(cacheKey) || m_failed.contains(cacheKey) || url.scheme() != u"https"_s)
        return std::nullopt;
    m_loading.insert(cacheKey);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    reply->setParent(this);
    // abort() ends the reply with an error, so an oversized photo reaches the finished handler and
    // is marked as failed.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxPhotoBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, pixelSide, cacheKey] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            m_loading.remove(cacheKey);
            m_failed.insert(cacheKey);
            return;
        }
        decode(cacheKey, url, reply->readAll(), pixelSide);
    });
    return std::nullopt;
}

QCoro::Task<> MapThumbnailLoader::decode(QString cacheKey, QUrl url, QByteArray bytes,
                                         int pixelSide)
{
    QPointer<MapThumbnailLoader> self(this);
    QCoro::Task<QImage> decoding = runInBackground(
        backgroundWorkers(), [bytes, pixelSide] { return coverDecoded(bytes, pixelSide); });
    QImage decoded;
    try {
        decoded = co_await std::move(decoding);
    } catch (const std::runtime_error &) {
        // The workers went down with the app.
    }
    if (!self)
        co_return;
    // The key is kept until now so that no second download starts during decoding.
    m_loading.remove(cacheKey);
    if (decoded.isNull()) {
        m_failed.insert(cacheKey);
        co_return;
    }
    // The cache owns the image and counts each as cost 1, so kCachedPhotos limits their number. It
    // goes in before loaded(), so a slot that calls image() finds it.
    m_cache.insert(cacheKey, new QImage(std::move(decoded)));
    Q_EMIT loaded(url);
}

QImage MapThumbnailLoader::coverDecoded(const QByteArray &bytes, int pixelSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || pixelSide < 1)
        return {};
    // Decode straight to the shown size: scaled so the shorter side fills
    // the square, then the middle cut out.
    const double scale = double(pixelSide) / std::min(source.width(), source.height());
    // For a 400 by 300 photo and a side of 64 the scale is 0.2133, giving 85 by 64, and the clip
    // starts at x = 10, y = 0. The max() keeps rounding from leaving a side shorter than the
    // square.
    const QSize scaled(std::max(pixelSide, int(std::lround(source.width() * scale))),
                       std::max(pixelSide, int(std::lround(source.height() * scale))));
    reader.setScaledSize(scaled);
    reader.setScaledClipRect(QRect((scaled.width() - pixelSide) / 2,
                                   (scaled.height() - pixelSide) / 2, pixelSide, pixelSide));
    return reader.read();
}
