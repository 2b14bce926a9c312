#pragma once

#include "app/widgets/cv.h"

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

// The platform settings under which translucent map panels turn opaque.
struct MapGlassAccessibility
{
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool highContrast = false;
    bool accessibleNavigation = false;
    bool disableAnimations = false;

    bool opaque() const
    {
        return reduceTransparency || increaseContrast || highContrast || accessibleNavigation
            || disableAnimations;
    }
};

// How a panel floating over a map is drawn when the app draws the glass
// itself: a rounded box with a soft shadow, translucent over a blurred
// backdrop, or opaque with a stronger border where accessibility asks.
struct MapGlassStyle
{
    qreal radius = 0;
    QColor fill;
    // Painted over the fill, from the top left to the bottom right corner.
    std::optional<CVGradient> gradient;
    QColor border;
    qreal borderWidth = 0;
    // The Gaussian blur of what lies behind, both ways; 0 for none.
    qreal backdropBlurSigma = 0;
    CVBoxShadow shadow;

    // `capsule` is the pill-shaped bar's larger, softer shadow.
    static MapGlassStyle resolve(qreal radius, bool dark, bool capsule, bool opaque);

    // How far the shadow reaches beyond the panel on every side.
    int shadowExtent() const;

    // The fill, gradient and border in `rect`; the backdrop blur is the
    // surface's to apply.
    void paint(QPainter &painter, const QRectF &rect) const;
    // The shadow of a panel at `rect`, which falls mostly outside it: the
    // painter must have room beyond `rect` for it.
    void paintShadow(QPainter &painter, const QRectF &rect) const;
};
