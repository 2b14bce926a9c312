/*
 * Paints what lies under and behind widgets: blurred box shadows, the wallpaper scaled to cover an
 * area, and frosted cut-outs of it. Frosted panels and wallpaper layers both take their image from
 * wallpaperCover, which on a cache miss scales the decoded file and, if asked, blurs it. Shadows
 * use the same blur but keep their result in QPixmapCache. The wallpaper caches are statics
 * without a lock, so calls belong on the GUI thread, where widgets paint.
 */
#include "app/widgets/cv_backdrop_p.h"

#include "app/widgets/cv_theme_host.h"

#include <QCache>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const qreal kFrostSigma = 20;
// Blurs of this size are computed on a smaller copy: the result is smooth
// anyway, and it keeps a full-window blur cheap.
const int kBlurDownscale = 4;

// Widths of three box blurs whose sequence approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(qreal sigma)
{
    // Three box blurs of width w have a summed variance of 3 * (w * w - 1) / 12; setting that to
    // sigma squared gives this width. For sigma 5 it is sqrt(101), about 10.05.
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd so that (width - 1) / 2 is an exact radius around a centre pixel. Here 10
    // becomes 9, and the wider choice is 11.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // How many passes take the narrower width to come close to the wanted variance. For sigma 5 it
    // is -60 / -40 = 1.5, rounded to 2, so the widths are 9, 9 and 11.
    const qreal m
        = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::array<int, 3> widths {};
    for (int i = 0; i < 3; ++i)
        widths[i] = i < m ? lower : upper;
    return widths;
}

// One box blur of `radius` along rows (or, with `vertical`, columns) of a
// premultiplied ARGB image, from `source` into `target` of the same size.
void boxBlurPass(const QImage &source, QImage &target, int radius, bool vertical)
{
    const qsizetype stride = source.bytesPerLine() / qsizetype(sizeof(QRgb));
    const int lines = vertical ? source.width() : source.height();
    const int length = vertical ? source.height() : source.width();
    const qsizetype step = vertical ? stride : 1;
    const qsizetype lineStep = vertical ? 1 : stride;
    const int window = 2 * radius + 1;
    const auto *in = reinterpret_cast<const QRgb *>(source.constBits());
    auto *out = reinterpret_cast<QRgb *>(target.bits());
    for (int line = 0; line < lines; ++line) {
        const QRgb *from = in + line * lineStep;
        QRgb *to = out + line * lineStep;
        // Indexes beyond either end read the edge pixel, so the window always holds `window`
        // samples and the divisor stays constant.
        const auto at = [&](int index) { return from[std::clamp(index, 0, length - 1) * step]; };
        std::array<int, 4> sum {};
        const auto add = [&sum](QRgb value, int sign) {
            sum[0] += sign * qAlpha(value);
            sum[1] += sign * qRed(value);
            sum[2] += sign * qGreen(value);
            sum[3] += sign * qBlue(value);
        };
        for (int offset = -radius; offset <= radius; ++offset)
            add(at(offset), 1);
        // The sum slides along, so the cost per pixel does not grow with the radius. With radius
        // 1, moving on from index 0 adds pixel 2 and drops pixel -1. Source and target must be
        // different images, because pixels already passed are read again as they leave the window.
        for (int index = 0; index < length; ++index) {
            // All channels share one divisor and are truncated alike, so no colour exceeds its
            // alpha and the pixel stays validly premultiplied.
            to[index * step]
                = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(at(index + radius + 1), 1);
            add(at(index - radius), -1);
        }
    }
}

// A wallpaper may be rewritten in place, so its time stamp is part of the key.
struct WallpaperKey
{
    QString file;
    QDateTime modified;
    QSize size;
    bool blurred;

    bool operator==(const WallpaperKey &) const = default;
};

size_t qHash(const WallpaperKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.file, key.modified.toMSecsSinceEpoch(), key.size.width(),
                      key.size.height(), key.blurred);
}

// Keeps only the latest decoded file, so another size or the blurred variant need not decode it
// again. A failed load is kept too: it stays null until the file name or time stamp changes.
QImage decodedWallpaper(const QString &file, const QDateTime &modified)
{
    static QString decodedFile;
    static QDateTime decodedModified;
    static QImage decoded;
    if (file != decodedFile || modified != decodedModified) {
        decoded = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        decodedFile = file;
        decodedModified = modified;
    }
    return decoded;
}

QImage scaledToCover(const QImage &image, QSize size)
{
    const QImage scaled
        = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Cuts the overhang equally from both sides: a 1000x500 image for a 400x400 area is scaled to
    // 800x400 and copied from x = 200.
    const QPoint offset((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    return scaled.copy(QRect(offset, size));
}

// The painting host whose area the widget sits in, or else its window.
const QWidget *wallpaperFrame(const QWidget *widget)
{
    for (const QWidget *ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        const auto *host = qobject_cast<const CVThemeHost *>(ancestor);
        if (host && host->paintingWallpaper())
            return host;
    }
    return widget->window();
}

} // namespace

QImage detail::gaussianBlurred(const QImage &image, qreal sigma)
{
    if (image.isNull() || sigma <= 0)
        return image;
    // This may share pixels with `image` if the format already matches; bits() in boxBlurPass
    // detaches before writing, so the caller's image keeps its content.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage scratch(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        boxBlurPass(source, scratch, radius, false);
        boxBlurPass(scratch, source, radius, true);
    }
    return source;
}

qreal detail::sigmaForBlurRadius(qreal blurRadius)
{
    // Zero makes gaussianBlurred return its input, which leaves the shadow sharp-edged. A radius
    // of 10 gives 6.2735.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

void detail::paintBoxShadow(QPainter &painter, const QRectF &rect, qreal radius,
                            const CVBoxShadow &shadow)
{
    const qreal sigma = sigmaForBlurRadius(shadow.blurRadius);
    // Room for the blur to fade out on every side: sigma 6.2735 gives ceil(18.82) = 19, so a
    // 100x40 box needs a 138x78 image.
    const int pad = int(std::ceil(3 * sigma));
    const QRectF box = rect.adjusted(-shadow.spreadRadius, -shadow.spreadRadius,
                                     shadow.spreadRadius, shadow.spreadRadius);
    const QSize imageSize = box.size().toSize() + QSize(2 * pad, 2 * pad);
    if (imageSize.isEmpty())
        return;
    // Spread enters the key through the image size; the offset is left out because it only moves
    // the finished pixmap.
    const QString key = QStringLiteral("cv-shadow:%1x%2:%3:%4:%5")
                            .arg(imageSize.width())
                            .arg(imageSize.height())
                            .arg(radius)
                            .arg(sigma)
                            .arg(shadow.colour.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter shape(&image);
            shape.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(pad, pad, box.width(), box.height()), radius, radius);
            shape.fillPath(path, shadow.colour);
        }
        pixmap = QPixmap::fromImage(gaussianBlurred(image, sigma));
        QPixmapCache::insert(key, pixmap);
    }
    painter.drawPixmap(box.topLeft() + shadow.offset - QPointF(pad, pad), pixmap);
}

QImage detail::wallpaperCover(const QString &file, QSize size, bool blurred)
{
    if (file.isEmpty() || size.isEmpty())
        return {};
    // Each entry has the default cost of 1, so the limit is six images, whatever their size in
    // memory.
    static QCache<WallpaperKey, QImage> cache(6);
    const QDateTime modified = QFileInfo(file).lastModified();
    const WallpaperKey key {file, modified, size, blurred};
    if (QImage *cached = cache.object(key))
        return *cached;
    const QImage source = decodedWallpaper(file, modified);
    if (source.isNull())
        return {};
    QImage image;
    if (blurred) {
        // A 1920x1080 area is blurred at 480x270, where sigma 5 equals 20 at full size. A width of
        // 1 would round to 0, hence the minimum.
        const QSize small = (size / kBlurDownscale).expandedTo(QSize(1, 1));
        const QImage reduced
            = gaussianBlurred(scaledToCover(source, small), kFrostSigma / kBlurDownscale);
        image = reduced.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        image = scaledToCover(source, size);
    }
    cache.insert(key, new QImage(image));
    return image;
}

void detail::paintFrostedBackdrop(QPainter &painter, const QWidget *widget,
                                  const QPainterPath &shape)
{
    const std::optional<QString> file = platformWallpaper().value();
    if (!file)
        return;
    const QWidget *frame = wallpaperFrame(widget);
    const QImage blurred = wallpaperCover(*file, frame->size(), true);
    if (blurred.isNull())
        return;
    // The image covers the whole frame, so it is shifted back by the widget's position: for a
    // widget at (40, 100) it starts at (-40, -100), and the veil at y = -100.
    const QPoint origin = widget->mapTo(frame, QPoint(0, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawImage(-origin, blurred);
    // The veil the host lays over its wallpaper, so the frost matches it.
    QLinearGradient veil(QPointF(0, -origin.y()), QPointF(0, frame->height() - origin.y()));
    // These stops must equal those in paintWallpaperLayer, or a panel would stand out from the
    // wallpaper around it.
    veil.setColorAt(0, QColor::fromRgba(0x33000000));
    veil.setColorAt(1, QColor::fromRgba(0x4D000000));
    painter.fillPath(shape, veil);
    painter.restore();
}

QPainterPath detail::roundedPath(const QRectF &rect, qreal topLeft, qreal topRight,
                                 qreal bottomRight, qreal bottomLeft)
{
    // Each corner is a quarter circle from the end of one edge to the start of
    // the next; a square corner is just its point (an arc of a null rectangle
    // would add nothing, not even the point).
    QPainterPath path;
    // arcTo first draws a line from the current point to the start of the arc, which yields the
    // straight edges. Qt counts angles counter-clockwise from three o'clock, so -90 turns
    // clockwise on the screen. Radii are used as given: two on one side must not add up to more
    // than its length.
    const auto corner = [&path](QPointF point, qreal radius, QRectF arc, qreal start) {
        if (radius > 0)
            path.arcTo(arc, start, -90);
        else
            path.lineTo(point);
    };
    path.moveTo(rect.left() + topLeft, rect.top());
    corner(rect.topRight(), topRight,
           QRectF(rect.right() - 2 * topRight, rect.top(), 2 * topRight, 2 * topRight), 90);
    corner(rect.bottomRight(), bottomRight,
           QRectF(rect.right() - 2 * bottomRight, rect.bottom() - 2 * bottomRight, 2 * bottomRight,
                  2 * bottomRight),
           0);
    corner(rect.bottomLeft(), bottomLeft,
           QRectF(rect.left(), rect.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft),
           270);
    corner(rect.topLeft(), topLeft, QRectF(rect.left(), rect.top(), 2 * topLeft, 2 * topLeft), 180);
    path.closeSubpath();
    return path;
}

void detail::paintWallpaperLayer(QPainter &painter, const QRect &rect, const QString &file)
{
    const QImage image = wallpaperCover(file, rect.size(), false);
    if (!image.isNull())
        painter.drawImage(rect.topLeft(), image);
    QLinearGradient veil(rect.topLeft(), rect.bottomLeft());
    veil.setColorAt(0, QColor::fromRgba(0x33000000));
    veil.setColorAt(1, QColor::fromRgba(0x4D000000));
    painter.fillRect(rect, veil);
}
