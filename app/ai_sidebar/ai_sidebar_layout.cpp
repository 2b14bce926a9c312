#include "app/ai_sidebar/ai_sidebar_layout.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace {

qreal usable(qreal width)
{
    return std::isfinite(width) && width > 0 ? width : 0;
}

} // namespace

size_t qHash(const AiSidebarGeometry &geometry, size_t seed) noexcept
{
    return qHashMulti(seed, geometry.visible, geometry.fullScreen, geometry.push, geometry.canPush,
                      geometry.width, geometry.reservedWidth);
}

qreal AiSidebarLayout::maxDragWidth(bool pushing, bool reviewExpanded, qreal availableWidth)
{
    const qreal area = usable(availableWidth);
    const qreal minimum = AiSidebarPreferences::kMinWidth;
    if (pushing)
        return std::clamp(area - kPushContent, minimum, AiSidebarPreferences::kMaxWidth);
    const qreal maximum = reviewExpanded ? kReviewMaxWidth : AiSidebarPreferences::kMaxWidth;
    return std::clamp(area - kOverlayContent, minimum, maximum);
}

AiSidebarGeometry AiSidebarLayout::compute(bool mobile, AiSidebarMode mode, bool open,
                                           bool reviewExpanded, qreal preferredWidth,
                                           qreal availableWidth)
{
    const qreal area = usable(availableWidth);
    AiSidebarGeometry geometry;
    geometry.canPush = !mobile && area >= kPushMinArea;
    if (!open || area == 0) {
        geometry.fullScreen = mobile;
        return geometry;
    }
    geometry.visible = true;
    if (mobile) {
        geometry.fullScreen = true;
        geometry.canPush = false;
        geometry.width = area;
        return geometry;
    }
    geometry.push = mode == AiSidebarMode::push && geometry.canPush;
    const qreal minimum = AiSidebarPreferences::kMinWidth;
    const qreal desired = reviewExpanded
        ? std::clamp(area - kReviewMargin, minimum, kReviewMaxWidth)
        : AiSidebarPreferences::clampWidth(preferredWidth);
    const qreal upper = maxDragWidth(geometry.push, reviewExpanded, area);
    geometry.width = area <= minimum ? area : std::clamp(desired, minimum, upper);
    geometry.reservedWidth = geometry.push ? geometry.width : 0;
    return geometry;
}
