/*
 * Works out the sidebar's geometry from the open flag and the window width alone, with no state
 * kept between calls.
 */
#include "app/navigation/workspace_native_sidebar_layout.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace {

// What a docked sidebar leaves at least for the content, and what an
// overlay leaves uncovered for a tap beside it.
constexpr qreal kDockedContentReserve = 360;
constexpr qreal kOverlayUncovered = 48;

} // namespace

// Covers the same four fields as the defaulted operator==, so equal geometries hash alike.
size_t qHash(const WorkspaceNativeSidebarGeometry &geometry, size_t seed) noexcept
{
    return qHashMulti(seed, geometry.visible, geometry.docked, geometry.width,
                      geometry.contentInset);
}

WorkspaceNativeSidebarGeometry WorkspaceNativeSidebarLayout::compute(bool visible,
                                                                     qreal availableWidth)
{
    const qreal width = std::isfinite(availableWidth) && availableWidth > 0 ? availableWidth : 0;
    if (!visible || width == 0)
        return {};
    const bool docked = width >= kDockedMinWindowWidth;
    // A 300 wide window gives 300 - 48 = 252; at 200 the cap is raised from 152 to 180; at 150 the
    // window's own width is the smallest and wins.
    const qreal cap
        = std::max(kMinWidth, width - (docked ? kDockedContentReserve : kOverlayUncovered));
    const qreal sidebarWidth = std::min({kWidth, width, cap});
    return {
        .visible = true,
        .docked = docked,
        .width = sidebarWidth,
        .contentInset = docked ? sidebarWidth : 0,
    };
}
