/*
 * Turns a panel's radius and three flags into a finished set of colours and sizes, and paints from
 * that set alone. resolve() makes every choice, so the painting methods never look at the dark,
 * capsule or opaque flags again. The shadow and the panel are painted by separate calls on the
 * caller's painter; to have the shadow lie beneath the panel, paintShadow() must come before
 * paint().
 */
#include "app/map_engines/map_glass_style.h"

#include "app/widgets/cv_backdrop_p.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The fill and border of one (opaque, dark) choice.
struct GlassColours
{
    // Written as 0xAARRGGBB: the opaque fills have alpha FF, the translucent ones B8 (dark) and D9
    // (light).
    QRgb fill;
    QRgb border;
    qreal borderWidth;
};

GlassColours glassColours(bool dark, bool opaque)
{
    if (opaque)
        return dark ? GlassColours {0xFF242930, 0x99FFFFFF, 1.5}
                    : GlassColours {0xFFF5F7FA, 0x470F172A, 1.5};
    return dark ? GlassColours {0xB81D2229, 0x40FFFFFF, 0.85}
                : GlassColours {0xD9FFFFFF, 0xB8FFFFFF, 0.85};
}

std::optional<CVGradient> glassGradient(bool dark, bool opaque)
{
    if (opaque)
        return std::nullopt;
    if (dark)
        return CVGradient {QColor::fromRgba(0xBD343C46), QColor::fromRgba(0xB51D232B)};
    return CVGradient {QColor::fromRgba(0xE0FFFFFF), QColor::fromRgba(0xC7EEF3F8)};
}

} // namespace

MapGlassStyle MapGlassStyle::resolve(qreal radius, bool dark, bool capsule, bool opaque)
{
    const GlassColours colours = glassColours(dark, opaque);
    MapGlassStyle style;
    style.radius = radius;
    style.fill = QColor::fromRgba(colours.fill);
    style.gradient = glassGradient(dark, opaque);
    style.border = QColor::fromRgba(colours.border);
    style.borderWidth = colours.borderWidth;
    // An opaque fill hides what lies behind, so blurring it would be wasted work.
    style.backdropBlurSigma = opaque ? 0 : 16;
    style.shadow.colour = QColor::fromRgba(dark ? 0x40000000 : 0x26000000);
    style.shadow.offset = QPointF(0, capsule ? 6 : 5);
    style.shadow.blurRadius = capsule ? 20 : 14;
    return style;
}

int MapGlassStyle::shadowExtent() const
{
    // A Gaussian has all but faded three sigmas out. The larger axis of the offset then counts for
    // every side, so an offset of (0, 6) adds 6 all round, and rounding up keeps a last partial
    // pixel.
    const qreal blur = 3 * detail::sigmaForBlurRadius(shadow.blurRadius);
    const qreal offset = std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y()));
    return int(std::ceil(blur + shadow.spreadRadius + offset));
}

void MapGlassStyle::paintShadow(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    detail::paintBoxShadow(painter, rect, radius, shadow);
    painter.restore();
}

void MapGlassStyle::paint(QPainter &painter, const QRectF &rect) const
{
    CVDecoration box;
    box.radius = radius;
    box.fill = fill;
    box.paint(painter, rect);
    // The gradient's colours are translucent, so the fill below still shows through them. Opaque
    // styles have no gradient and keep the flat fill.
    if (gradient) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect, radius, radius);
        QLinearGradient diagonal(rect.topLeft(), rect.bottomRight());
        diagonal.setColorAt(0, gradient->begin);
        diagonal.setColorAt(1, gradient->end);
        painter.fillPath(shape, diagonal);
        painter.restore();
    }
    // The border is painted last, from a box of its own, so that the gradient does not cover it.
    CVDecoration outline;
    outline.radius = radius;
    outline.border = border;
    outline.borderWidth = borderWidth;
    outline.paint(painter, rect);
}
