#include "app/branding/brand_logo.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <future>
#include <memory>

QImage brandLogoImage(const QString &logoAsset)
{
    if (logoAsset.isEmpty())
        return {};
    // Read as the format its suffix names and nothing else: otherwise Qt
    // loads every image format plug-in to ask it first, a cost the splash
    // in the first frame would pay.
    const QString path = QStringLiteral(":/") + logoAsset;
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

namespace {

QImage premultipliedLogo(const QString &logoAsset)
{
    return brandLogoImage(logoAsset).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct PreloadedLogo
{
    QString asset;
    std::future<QImage> image;
};

PreloadedLogo &preloadedLogo()
{
    static PreloadedLogo preloaded;
    return preloaded;
}

// The preloaded logo when it is `logoAsset`'s and nobody took it yet (it
// waits for the reading to end), else a fresh read.
QImage takeLogo(const QString &logoAsset)
{
    PreloadedLogo &preloaded = preloadedLogo();
    if (!preloaded.image.valid() || preloaded.asset != logoAsset)
        return premultipliedLogo(logoAsset);
    return preloaded.image.get();
}

} // namespace

void preloadBrandLogo(const QString &logoAsset)
{
    auto image = std::make_shared<std::promise<QImage>>();
    preloadedLogo() = {logoAsset, image->get_future()};
    // The pool, not a thread of its own: the pool then belongs to this
    // thread, and the conversion runs on the pool thread alone.
    QThreadPool::globalInstance()->start(
        [image, logoAsset] { image->set_value(premultipliedLogo(logoAsset)); });
}

BrandLogo::BrandLogo(const QString &logoAsset, QSize maximumLogoSize, QWidget *parent)
    : QWidget(parent)
    , m_image(takeLogo(logoAsset))
    , m_maximum(maximumLogoSize)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BrandLogo::setSilhouette(std::optional<QColor> colour)
{
    m_silhouette = std::move(colour);
    update();
}

QRect BrandLogo::logoRect() const
{
    if (m_image.isNull())
        return {};
    const QSize bounds = size().boundedTo(m_maximum);
    QRect target(QPoint(), m_image.size().scaled(bounds, Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    return target;
}

QSize BrandLogo::sizeHint() const
{
    if (m_image.isNull())
        return {0, 0};
    return m_image.size().scaled(m_maximum, Qt::KeepAspectRatio);
}

int BrandLogo::heightForWidth(int width) const
{
    if (m_image.isNull() || m_image.width() == 0)
        return 0;
    // Layouts ask with widths up to QWIDGETSIZE_MAX.
    const qint64 height = qint64(width) * m_image.height() / m_image.width();
    return int(std::min<qint64>(m_maximum.height(), height));
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    const QRect target = logoRect();
    if (target.isEmpty())
        return;
    // Scaled once with a proper filter rather than sampled while drawing, so
    // a large logo stays crisp when small.
    const qreal ratio = devicePixelRatioF();
    QImage scaled
        = m_image.scaled(target.size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    if (m_silhouette) {
        QPainter tint(&scaled);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(), QSizeF(scaled.size()) / ratio), *m_silhouette);
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), scaled);
}
