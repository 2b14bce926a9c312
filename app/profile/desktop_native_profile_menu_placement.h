#pragma once

#include <QRectF>
#include <QSizeF>

// Where the profile menu's card goes in a window, in logical pixels: under
// its button, its right edge in line with the button's, never outside the
// window.
struct DesktopNativeProfileMenuPlacement
{
    static constexpr qreal kMinWidth = 200;
    static constexpr qreal kMaxWidth = 320;
    static constexpr qreal kMinHeight = 120;

    qreal width = 0;
    qreal top = 0;
    // A longer card scrolls.
    qreal maxHeight = 0;
    // From the card's right edge to the window's.
    qreal rightMargin = 0;

    static DesktopNativeProfileMenuPlacement compute(const QSizeF &window, const QRectF &anchor);
    // The anchor of a button that is not laid out: the window's top right.
    static QRectF fallbackAnchor(qreal windowWidth);
    // The card's rectangle for a card of `height` (kept within maxHeight).
    QRectF cardRect(qreal windowWidth, qreal height) const;

    bool operator==(const DesktopNativeProfileMenuPlacement &) const = default;
};
