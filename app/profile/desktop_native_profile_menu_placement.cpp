/*
 * Pure arithmetic that fits the menu card into a window: compute() derives the limits from the
 * window and the anchor, and cardRect() applies them to the height of the content.
 */
#include "app/profile/desktop_native_profile_menu_placement.h"

#include <algorithm>

DesktopNativeProfileMenuPlacement DesktopNativeProfileMenuPlacement::compute(const QSizeF &window,
                                                                             const QRectF &anchor)
{
    const qreal w = window.width();
    const qreal h = window.height();
    DesktopNativeProfileMenuPlacement placement;
    placement.width = std::clamp(w - 24, kMinWidth, kMaxWidth);
    // An anchor ending at 44 in a window 700 high gives top 52 and maxHeight 632. In a low window
    // the top moves up, but not above 8.
    placement.top = std::min(std::max(anchor.bottom() + 8, qreal(8)), std::max(h - 136, qreal(8)));
    placement.maxHeight = std::max(h - placement.top - 16, kMinHeight);
    placement.rightMargin = std::min(std::max(w - anchor.right(), qreal(12)),
                                     std::max(w - placement.width - 12, qreal(12)));
    return placement;
}

QRectF DesktopNativeProfileMenuPlacement::fallbackAnchor(qreal windowWidth)
{
    // Left edge 132 from the right (at least 0), top 8, 120 wide, bottom 44.
    return QRectF(std::max(windowWidth - 132, qreal(0)), 8, 120, 36);
}

QRectF DesktopNativeProfileMenuPlacement::cardRect(qreal windowWidth, qreal height) const
{
    const qreal shown = std::min(height, maxHeight);
    return QRectF(windowWidth - rightMargin - width, top, width, shown);
}
