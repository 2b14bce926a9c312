#include "toolkit/map/map_sprite.h"

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

struct MapSprite::Shared
{
    QSizeF size;
    QPointF anchor;
    Drawing drawing;
    // By device pixel ratio; few ratios ever show up.
    mutable QHash<qreal, QImage> images;
    // The one asked for last, found without a lookup on the next call.
    mutable qreal lastRatio = 0;
    mutable const QImage *lastImage = nullptr;
};

MapSprite::MapSprite(QSizeF size, QPointF anchor, Drawing drawing)
    : m_shared(std::make_shared<Shared>(Shared {size, anchor, std::move(drawing), {}}))
{ }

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
    return m_shared ? cachedImage(devicePixelRatio) : QImage();
}

const QImage &MapSprite::cachedImage(qreal devicePixelRatio) const
{
    Shared &shared = *m_shared;
    if (shared.lastImage && shared.lastRatio == devicePixelRatio)
        return *shared.lastImage;
    auto cached = shared.images.find(devicePixelRatio);
    if (cached == shared.images.end()) {
        const QSize pixels(static_cast<int>(std::ceil(shared.size.width() * devicePixelRatio)),
                           static_cast<int>(std::ceil(shared.size.height() * devicePixelRatio)));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(Qt::transparent);
        if (shared.drawing) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            shared.drawing(painter, shared.size);
        }
        cached = shared.images.insert(devicePixelRatio, image);
    }
    shared.lastRatio = devicePixelRatio;
    shared.lastImage = &*cached;
    return *cached;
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
    const QPointF corner = viewPoint - m_shared->anchor;
    // Whole device pixels: a fractional position would make the painter
    // resample the picture.
    const QPointF snapped(std::round(corner.x() * devicePixelRatio) / devicePixelRatio,
                          std::round(corner.y() * devicePixelRatio) / devicePixelRatio);
    painter.drawImage(snapped, cachedImage(devicePixelRatio));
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
