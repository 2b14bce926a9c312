#include "toolkit/map/map_sprite.h"

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

struct MapSprite::Shared
{
    // What a frame's paint reads first: the ratio of the picture asked for
    // last (0 for none) and, inline, that picture, found without a lookup
    // or a load from elsewhere on the next call.
    mutable qreal lastRatio = 0;
    QPointF anchor;
    mutable Picture last;
    // The size of that picture's image, kept here: the image's own lies
    // in its data elsewhere in memory, a wait on every marker placed.
    mutable QSize lastSize;
    QSizeF size;
    Drawing drawing;
    Rendering rendering;
    // By device pixel ratio; few ratios ever show up.
    mutable QHash<qreal, Picture> pictures;
};

namespace {

// The pixels of `image` that are not fully transparent.
QRect drawnPixels(const QImage &image)
{
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && qAlpha(row[first]) == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        while (qAlpha(row[last]) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

MapSprite::MapSprite(QSizeF size, QPointF anchor, Drawing drawing)
    : m_shared(
        std::make_shared<Shared>(Shared {0, anchor, {}, {}, size, std::move(drawing), {}, {}}))
{ }

MapSprite::MapSprite(QSizeF size, QPointF anchor, Rendering rendering)
    : m_shared(
        std::make_shared<Shared>(Shared {0, anchor, {}, {}, size, {}, std::move(rendering), {}}))
{ }

MapSprite::Drawn MapSprite::drawn(qreal devicePixelRatio) const
{
    if (!m_shared)
        return {};
    return cachedPicture(devicePixelRatio);
}

QSizeF MapSprite::size() const
{
    return m_shared ? m_shared->size : QSizeF();
}

QPointF MapSprite::anchor() const
{
    return m_shared ? m_shared->anchor : QPointF();
}

QRectF MapSprite::rectAt(const QPointF &viewPoint) const
{
    return QRectF(viewPoint - anchor(), size());
}

QImage MapSprite::image(qreal devicePixelRatio) const
{
    if (!m_shared)
        return QImage();
    const Picture &picture = cachedPicture(devicePixelRatio);
    QImage whole(pixelSize(devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(devicePixelRatio);
    whole.fill(Qt::transparent);
    if (!picture.image.isNull()) {
        QPainter painter(&whole);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(picture.offset) / devicePixelRatio, picture.image);
    }
    return whole;
}

QSize MapSprite::pixelSize(qreal devicePixelRatio) const
{
    return QSize(static_cast<int>(std::ceil(m_shared->size.width() * devicePixelRatio)),
                 static_cast<int>(std::ceil(m_shared->size.height() * devicePixelRatio)));
}

const MapSprite::Picture &MapSprite::cachedPicture(qreal devicePixelRatio) const
{
    Shared &shared = *m_shared;
    if (shared.lastRatio == devicePixelRatio)
        return shared.last;
    auto cached = shared.pictures.find(devicePixelRatio);
    if (cached == shared.pictures.end() && shared.rendering) {
        Picture picture = shared.rendering(devicePixelRatio);
        picture.image.setDevicePixelRatio(devicePixelRatio);
        cached = shared.pictures.insert(devicePixelRatio, std::move(picture));
    }
    if (cached == shared.pictures.end()) {
        QImage image(pixelSize(devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(Qt::transparent);
        if (shared.drawing) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            shared.drawing(painter, shared.size);
        }
        // Kept cut to its drawn pixels: copying the transparent rest onto
        // the map on every frame would change nothing and cost as much.
        Picture picture;
        const QRect drawn = drawnPixels(image);
        if (!drawn.isEmpty()) {
            picture.image = drawn == image.rect() ? image : image.copy(drawn);
            picture.image.setDevicePixelRatio(devicePixelRatio);
            picture.offset = drawn.topLeft();
        }
        cached = shared.pictures.insert(devicePixelRatio, std::move(picture));
    }
    shared.lastRatio = devicePixelRatio;
    shared.last = *cached;
    shared.lastSize = shared.last.image.size();
    return shared.last;
}

qreal MapSprite::devicePixelRatioOf(const QPainter &painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1;
}

void MapSprite::paint(QPainter &painter, const QPointF &viewPoint) const
{
    paint(painter, viewPoint, devicePixelRatioOf(painter));
}

void MapSprite::paint(QPainter &painter, const QPointF &viewPoint, qreal devicePixelRatio) const
{
    if (!m_shared)
        return;
    const QPointF snapped = snappedCorner(viewPoint, devicePixelRatio);
    const Picture &picture = cachedPicture(devicePixelRatio);
    if (!picture.image.isNull())
        painter.drawImage(snapped + QPointF(picture.offset) / devicePixelRatio, picture.image);
}

QPointF MapSprite::snappedCorner(const QPointF &viewPoint, qreal devicePixelRatio) const
{
    const QPointF corner = viewPoint - m_shared->anchor;
    // Whole device pixels: a fractional position would make the painter
    // resample the picture.
    return {std::round(corner.x() * devicePixelRatio) / devicePixelRatio,
            std::round(corner.y() * devicePixelRatio) / devicePixelRatio};
}

MapSprite::Target MapSprite::targetOf(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto *image = static_cast<const QImage *>(device);
    const QTransform transform = painter.deviceTransform();
    if (image->depth() != 32 || transform.type() > QTransform::TxScale
        || transform.m11() != transform.m22())
        return {};
    return {image->constBits(), image->bytesPerLine(), image->size(), transform.m11(),
            QPointF(transform.dx(), transform.dy())};
}

void MapSprite::prefetch(const Target &target, const QPointF &viewPoint,
                         qreal devicePixelRatio) const
{
    constexpr qsizetype kCacheLine = 64;
    if (!m_shared || !target.bits)
        return;
    const Shared &shared = *m_shared;
    if (shared.lastRatio != devicePixelRatio || shared.lastSize.isEmpty())
        return;
    const Picture &picture = shared.last;
    const QPointF corner
        = snappedCorner(viewPoint, devicePixelRatio) + QPointF(picture.offset) / devicePixelRatio;
    const QRect under = QRectF(corner * target.scale + target.shift,
                               QSizeF(shared.lastSize) / devicePixelRatio * target.scale)
                            .toAlignedRect()
        & QRect(QPoint(), target.size);
    for (int y = under.top(); y <= under.bottom(); ++y) {
        const uchar *row = target.bits + qsizetype(y) * target.bytesPerLine;
        const uchar *last = row + qsizetype(under.right()) * 4;
        for (const uchar *at = row + qsizetype(under.left()) * 4; at < last; at += kCacheLine)
            __builtin_prefetch(at, 1);
        __builtin_prefetch(last, 1);
    }
}

void MapSprite::prefetchShared() const
{
    if (!m_shared)
        return;
    __builtin_prefetch(m_shared.get());
    __builtin_prefetch(reinterpret_cast<const char *>(&m_shared->lastSize) + sizeof(QSize) - 1);
}

MapSprite MapSprite::dot(const QColor &fill, const QColor &outline, double diameter,
                         double outlineWidth)
{
    const double side = diameter + outlineWidth;
    return MapSprite(
        QSizeF(side, side), QPointF(side / 2, side / 2),
        [fill, outline, diameter, outlineWidth](QPainter &painter, const QSizeF &size) {
            painter.setPen(outlineWidth > 0 ? QPen(outline, outlineWidth) : QPen(Qt::NoPen));
            painter.setBrush(fill);
            painter.drawEllipse(QRectF(QPointF(), size).center(), diameter / 2, diameter / 2);
        });
}

MapSprite MapSprite::badge(const QString &text, const QColor &fill, const QColor &textColor,
                           double diameter)
{
    return MapSprite(QSizeF(diameter, diameter), QPointF(diameter / 2, diameter / 2),
                     [text, fill, textColor](QPainter &painter, const QSizeF &size) {
                         const QRectF box(QPointF(), size);
                         painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
                         painter.setBrush(fill);
                         painter.drawEllipse(box.adjusted(1, 1, -1, -1));
                         QFont font = painter.font();
                         font.setPixelSize(
                             static_cast<int>(size.height() * (text.size() > 3 ? 0.3 : 0.38)));
                         font.setBold(true);
                         painter.setFont(font);
                         painter.setPen(textColor);
                         painter.drawText(box, Qt::AlignCenter, text);
                     });
}
