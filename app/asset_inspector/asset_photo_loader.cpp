/*
 * Downloads photos, decodes them on background workers and keeps the thumbnails in a cache bounded
 * by their pixel memory. A thumbnail request answers at once with a held image or nothing; in the
 * second case it may start a load, whose end is announced by a signal so that callers ask again.
 * The cache, the loads in progress and the recent failures share one key of size and address.
 * Images fitted for the full view use the same download and decode helpers but are returned to the
 * caller and not kept.
 */
#include "app/asset_inspector/asset_photo_loader.h"

#include "toolkit/foundation/background_task.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLargestPhoto = 20 * 1024 * 1024;
// Kept thumbnails, in KiB of their pixels.
constexpr int kThumbnailBudget = 48 * 1024;
constexpr qint64 kRetryAfterMs = 30'000;

// `bytes` decoded as `prepare` sets the reader up from the source's size;
// nothing when that size is unknown or `prepare` refuses.
template<typename Prepare> QImage decodeWith(const QByteArray &bytes, Prepare prepare)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Read from the image's header, so the scaling is chosen before any pixels are decoded.
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || !prepare(reader, source))
        return {};
    return reader.read();
}

} // namespace

AssetPhotoLoader::AssetPhotoLoader(QObject *parent)
    : QObject(parent)
    , m_client(std::make_unique<QNetworkAccessManager>())
    , m_thumbnails(kThumbnailBudget)
{
    m_clock.start();
}

AssetPhotoLoader &AssetPhotoLoader::shared()
{
    // The application object owns the loader and deletes it; the guarded pointer then turns null,
    // and a later call makes a new one instead of using a dangling pointer.
    static QPointer<AssetPhotoLoader> loader;
    if (!loader)
        loader = new AssetPhotoLoader(QCoreApplication::instance());
    return *loader;
}

QString AssetPhotoLoader::keyOf(const QUrl &uri, int pixels)
{
    // The size is part of the key: one photo at 72 and at 144 pixels is two entries, loaded
    // separately.
    return QString::number(pixels) + u'|' + uri.toString(QUrl::FullyEncoded);
}

std::optional<QImage> AssetPhotoLoader::thumbnail(const QUrl &uri, int pixels)
{
    const QString key = keyOf(uri, pixels);
    if (const QImage *kept = m_thumbnails.object(key))
        return *kept;
    // A failed key answers nothing until the retry delay has passed; then the failure is forgotten
    // and the request goes on to a new load.
    if (const auto failed = m_failedAt.constFind(key); failed != m_failedAt.constEnd()) {
        if (m_clock.elapsed() - *failed < kRetryAfterMs)
            return std::nullopt;
        m_failedAt.erase(failed);
    }
    if (!m_loading.contains(key)) {
        // Marked before the call, because the coroutine starts running at once. Further requests
        // for the key find the mark and start no second download.
        m_loading.insert(key, true);
        loadThumbnail(uri, pixels);
    }
    return std::nullopt;
}

QCoro::Task<> AssetPhotoLoader::loadThumbnail(QUrl uri, int pixels)
{
    QPointer<AssetPhotoLoader> self(this);
    const QString key = keyOf(uri, pixels);
    QImage image;
    try {
        QByteArray bytes = co_await fetchAssetPhotoBytes(*m_client, uri, kLargestPhoto);
        if (!bytes.isEmpty()) {
            // The worker holds the only copy: it is freed there too.
            QCoro::Task<QImage> decoding
                = runInBackground(backgroundWorkers(), [bytes = std::move(bytes), pixels] {
                      return decodeCover(bytes, pixels);
                  });
            image = co_await std::move(decoding);
        }
    } catch (const std::exception &) {
        // An exception ends as a null image, recorded below like any other failure.
        image = QImage();
    }
    // The loader may have been destroyed while the download or decode was awaited; its members
    // must not be touched then.
    if (!self)
        co_return;
    m_loading.remove(key);
    // The outcome is stored before the signal, so a receiver that asks again finds it. The cache
    // owns the copy and counts its cost in KiB, at least 1: 144 by 144 at four bytes a pixel costs
    // 81.
    if (image.isNull())
        m_failedAt.insert(key, m_clock.elapsed());
    else
        m_thumbnails.insert(key, new QImage(image),
                            std::max<int>(1, int(image.sizeInBytes() / 1024)));
    Q_EMIT thumbnailReady(uri, pixels);
}

QCoro::Task<QImage> AssetPhotoLoader::fitted(QUrl uri, QSize bounds)
{
    // A failed or refused download gives a null image, as a failed decode does.
    QByteArray bytes = co_await fetchAssetPhotoBytes(*m_client, uri, kLargestPhoto);
    if (bytes.isEmpty())
        co_return QImage();
    QCoro::Task<QImage> decoding
        = runInBackground(backgroundWorkers(), [bytes = std::move(bytes), bounds] {
              return decodeFitted(bytes, bounds);
          });
    QImage image = co_await std::move(decoding);
    co_return image;
}

QCoro::Task<QByteArray> fetchAssetPhotoBytes(QNetworkAccessManager &client, QUrl uri, qint64 cap)
{
    QNetworkRequest request(uri);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = client.get(request);
    // Taken a megabyte at a time: a reply left to fill holds megabytes that
    // one read would copy at once on this thread.
    reply->setReadBufferSize(1 << 20);
    auto tooLarge = std::make_shared<bool>(false);
    // Gathered as it arrives, into room made once for the length the
    // headers give, and refused as soon as it grows past the cap (progress
    // is reported too seldom to stop a fast download).
    auto body = std::make_shared<QByteArray>();
    const auto refuseAbove = [reply, tooLarge, cap](qint64 bytes) {
        if (bytes <= cap)
            return false;
        *tooLarge = true;
        reply->abort();
        return true;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, refuseAbove] {
        bool known = false;
        const qint64 length
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // The announced length is checked against the cap before room is reserved, so an excessive
        // claim allocates nothing.
        if (known && !refuseAbove(length) && length > body->capacity())
            body->reserve(length);
    });
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply,
        [refuseAbove](qint64 received, qint64 total) { refuseAbove(std::max(received, total)); });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, body, refuseAbove] {
        body->append(reply->readAll());
        refuseAbove(body->size());
    });
    co_await reply;
    reply->deleteLater();
    // An empty array stands for every failure, including a body over the cap.
    if (reply->error() != QNetworkReply::NoError || *tooLarge)
        co_return QByteArray();
    // Takes what was still buffered after the last read signal.
    body->append(reply->readAll());
    QByteArray bytes = std::move(*body);
    co_return bytes;
}

QImage AssetPhotoLoader::decodeCover(const QByteArray &bytes, int pixels)
{
    return decodeWith(bytes, [pixels](QImageReader &reader, QSize source) {
        if (pixels < 1)
            return false;
        // Decoded straight to the shown size: the shorter side fills the
        // square, then the middle is cut out.
        const double scale = double(pixels) / std::min(source.width(), source.height());
        // A 4000 by 3000 photo for 144 pixels scales by 0.048 to 192 by 144, and the cut starts at
        // x = 24. The lower limit keeps rounding from making a side shorter than the square.
        const QSize scaled(std::max(pixels, int(std::lround(source.width() * scale))),
                           std::max(pixels, int(std::lround(source.height() * scale))));
        reader.setScaledSize(scaled);
        reader.setScaledClipRect(
            QRect((scaled.width() - pixels) / 2, (scaled.height() - pixels) / 2, pixels, pixels));
        return true;
    });
}

QImage AssetPhotoLoader::decodeFitted(const QByteArray &bytes, QSize bounds)
{
    return decodeWith(bytes, [bounds](QImageReader &reader, QSize source) {
        if (bounds.isEmpty())
            return false;
        // Only shrinks: 8000 by 4000 within 4096 by 3200 becomes 4096 by 2048, while a smaller
        // photo keeps its own size.
        if (source.width() > bounds.width() || source.height() > bounds.height())
            reader.setScaledSize(source.scaled(bounds, Qt::KeepAspectRatio));
        return true;
    });
}
