/*
 * Fetches one asset's picture through the shared image cache, decodes it near the size it is drawn
 * at, and paints it, or a machine icon until then. The constructor starts the fetch itself, and
 * changed() follows once the image is in place. With no address or no cache nothing is fetched and
 * the icon stays. The QPointer and the generation number let a fetch that outlives the photo end
 * without touching it.
 */
#include "app/prestart/home/prestart_asset_photo.h"

#include "app/prestart/cache/question_image_cache.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The decode size is in device pixels, rounded up: 42 at a ratio of 1.5 gives 63.
PrestartAssetPhoto::PrestartAssetPhoto(std::optional<QString> imageUrl, const QUrl &base,
                                       QString label, std::shared_ptr<QuestionImageCache> cache,
                                       qreal devicePixelRatio, QObject *parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_cache(std::move(cache))
    , m_pixels(std::clamp(int(std::ceil(kSize * devicePixelRatio)), 1, 2048))
{
    if (imageUrl && !imageUrl->isEmpty())
        m_address = QuestionImageCache::resolve(*imageUrl, base);
    if (m_address && m_cache)
        open(this, ++m_generation);
}

PrestartAssetPhoto::~PrestartAssetPhoto()
{
    // A fetch still running finds its generation gone.
    ++m_generation;
}

QCoro::Task<> PrestartAssetPhoto::open(QPointer<PrestartAssetPhoto> self, int generation)
{
    // Both are copied out of the photo because it may be deleted during the waits below.
    const std::shared_ptr<QuestionImageCache> cache = self->m_cache;
    const QUrl address = *self->m_address;
    const std::optional<QString> file = co_await cache->fetch(address);
    if (!self || self->m_generation != generation || !file)
        co_return;
    QImageReader reader(*file);
    const QSize size = reader.size();
    // Scaling while decoding keeps large photos out of memory: 4000 x 3000 at 63 pixels becomes 63
    // x 47. Without a known size the image is read whole.
    if (size.isValid())
        reader.setScaledSize(size.scaled(self->m_pixels, self->m_pixels, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        // A file that does not decode goes, so that the next showing of the
        // asset downloads it again; the icon stays meanwhile.
        co_await cache->remove(address);
        co_return;
    }
    self->m_image = image;
    Q_EMIT self->changed();
}

void PrestartAssetPhoto::paint(QPainter &painter, const QRectF &square, const QColor &accent) const
{
    const QRectF box(square.topLeft(), QSizeF(kSize, kSize));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, CV::withAlpha(accent, 0.12));
    if (m_image.isNull()) {
        paintCVIcon(painter, box, QStringLiteral("precision_manufacturing"), accent, 21.84);
    } else {
        // Covers the square: the shorter side fills it, the longer is cut.
        const QSizeF cover
            = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 63 x 47 image grows to about 56 x 42, and the clip cuts some 7 from either side.
        const QRectF target(box.center().x() - cover.width() / 2,
                            box.center().y() - cover.height() / 2, cover.width(), cover.height());
        painter.drawImage(target, m_image);
    }
    painter.restore();
}

QString PrestartAssetPhoto::accessibleText() const
{
    return (shown() ? QStringLiteral("Photo of ") : QStringLiteral("Asset ")) + m_label;
}
