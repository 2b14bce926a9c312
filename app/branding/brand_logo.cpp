#include "app/branding/brand_logo.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>
#include <future>
#include <memory>

namespace {

// What the build makes each logo at as well (":/small/…"): the splash's
// bounds on a 2x screen.
const QSize kSmallLogoBounds(600, 128);

// Read as the format its suffix names and nothing else: otherwise Qt loads
// every image format plug-in to ask it first, a cost the splash in the first
// frame would pay.
class LogoReader : public QImageReader
{
public:
    explicit LogoReader(const QString &path)
        : QImageReader(path, QFileInfo(path).suffix().toLatin1())
    {
        setAutoDetectImageFormat(false);
    }
};

QString fullPath(const QString &logoAsset)
{
    return QStringLiteral(":/") + logoAsset;
}

QString smallPath(const QString &logoAsset)
{
    return QStringLiteral(":/small/") + logoAsset;
}

QImage premultiplied(QImage image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage brandLogoImage(const QString &logoAsset)
{
    if (logoAsset.isEmpty())
        return {};
    return LogoReader(fullPath(logoAsset)).read();
}

namespace {

// A logo as a BrandLogo holds it: the image it paints from, which may be
// the small one, and the size of the logo itself, which its layout follows
// whichever it paints from.
struct LoadedLogo
{
    QImage image;
    QSize size;
    bool small = false;
};

// Does an image of `available` pixels paint a logo of `logoSize` fitted
// into `bounds` on a screen of `ratio` without scaling it up?
bool covers(QSize available, QSize logoSize, QSize bounds, qreal ratio)
{
    const QSize device = (QSizeF(logoSize.scaled(bounds, Qt::KeepAspectRatio)) * ratio).toSize();
    return device.width() <= available.width() + 1 && device.height() <= available.height() + 1;
}

qreal screenRatio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

// The small logo when it paints `bounds` on this screen sharp, else the
// logo itself.
LoadedLogo readLogo(const QString &logoAsset, QSize bounds, qreal ratio)
{
    if (logoAsset.isEmpty())
        return {};
    const QSize size = LogoReader(fullPath(logoAsset)).size();
    LogoReader small(smallPath(logoAsset));
    if (size.isValid() && covers(small.size(), size, bounds, ratio))
        return {premultiplied(small.read()), size, true};
    const QImage full = premultiplied(brandLogoImage(logoAsset));
    return {full, full.size()};
}

struct PreloadedLogo
{
    QString asset;
    std::future<LoadedLogo> logo;
};

PreloadedLogo &preloadedLogo()
{
    static PreloadedLogo preloaded;
    return preloaded;
}

// The preloaded logo when it is `logoAsset`'s, paints `bounds` sharp and
// nobody took it yet (it waits for the reading to end), else a fresh read.
LoadedLogo takeLogo(const QString &logoAsset, QSize bounds)
{
    PreloadedLogo &preloaded = preloadedLogo();
    const qreal ratio = screenRatio();
    if (!preloaded.logo.valid() || preloaded.asset != logoAsset)
        return readLogo(logoAsset, bounds, ratio);
    LoadedLogo logo = preloaded.logo.get();
    if (logo.small && !covers(logo.image.size(), logo.size, bounds, ratio))
        return readLogo(logoAsset, bounds, ratio);
    return logo;
}

} // namespace

void preloadBrandLogo(const QString &logoAsset, QSize maximumLogoSize)
{
    auto logo = std::make_shared<std::promise<LoadedLogo>>();
    preloadedLogo() = {logoAsset, logo->get_future()};
    // Read on the UI thread: the screen belongs to it.
    const qreal ratio = screenRatio();
    // The pool, not a thread of its own: the pool then belongs to this
    // thread, and the conversion runs on the pool thread alone.
    QThreadPool::globalInstance()->start([logo, logoAsset, maximumLogoSize, ratio] {
        logo->set_value(readLogo(logoAsset, maximumLogoSize, ratio));
    });
}

BrandLogo::BrandLogo(const QString &logoAsset, QSize maximumLogoSize, QWidget *parent)
    : QWidget(parent)
    , m_asset(logoAsset)
    , m_maximum(maximumLogoSize)
{
    LoadedLogo logo = takeLogo(logoAsset, maximumLogoSize);
    m_image = std::move(logo.image);
    m_logoSize = logo.size;
    m_small = logo.small;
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
    QRect target(QPoint(), m_logoSize.scaled(bounds, Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    return target;
}

QSize BrandLogo::sizeHint() const
{
    if (m_image.isNull())
        return {0, 0};
    return m_logoSize.scaled(m_maximum, Qt::KeepAspectRatio);
}

int BrandLogo::heightForWidth(int width) const
{
    if (m_image.isNull() || m_logoSize.width() == 0)
        return 0;
    // Layouts ask with widths up to QWIDGETSIZE_MAX.
    const qint64 height = qint64(width) * m_logoSize.height() / m_logoSize.width();
    return int(std::min<qint64>(m_maximum.height(), height));
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    const QRect target = logoRect();
    if (target.isEmpty())
        return;
    // Scaled once with a proper filter rather than sampled while drawing, so
    // a large logo stays crisp when small. The box has the logo's own
    // proportions, which the small copy's may miss by a rounding.
    const qreal ratio = devicePixelRatioF();
    // A screen sharper than the one the small logo was chosen for.
    if (m_small && !covers(m_image.size(), m_logoSize, m_maximum, ratio)) {
        m_image = premultiplied(brandLogoImage(m_asset));
        m_small = false;
    }
    QImage scaled
        = m_image.scaled(target.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    if (m_silhouette) {
        QPainter tint(&scaled);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(), QSizeF(scaled.size()) / ratio), *m_silhouette);
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), scaled);
}
