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
    if (!m_shared)
        return {};
    if (const auto cached = m_shared->images.constFind(devicePixelRatio);
        cached != m_shared->images.constEnd())
        return *cached;
    const QSize pixels(static_cast<int>(std::ceil(m_shared->size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(m_shared->size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    if (m_shared->drawing) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        m_shared->drawing(painter, m_shared->size);
    }
    m_shared->images.insert(devicePixelRatio, image);
    return image;
}

void MapSprite::paint(QPainter &painter, const QPointF &viewPoint) const
{
    if (!m_shared)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPointF corner = viewPoint - m_shared->anchor;
    // Whole device pixels: a fractional position would make the painter
    // resample the picture.
    const QPointF snapped(std::round(corner.x() * ratio) / ratio,
                          std::round(corner.y() * ratio) / ratio);
    painter.drawImage(snapped, image(ratio));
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
