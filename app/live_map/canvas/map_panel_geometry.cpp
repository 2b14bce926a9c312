/*
 * Works out which map panels show, how wide they may be, and how much of the map they leave clear
 * for the camera. The methods read one snapshot of inputs and store no results, so they can be
 * called in any order. Screen width picks between the sidebar layout and the narrow one with a
 * bottom sheet, and the visibility tests feed the widths, insets and camera padding. Distances are
 * in pixels, sheet extents in fractions of the screen height.
 */
#include "app/live_map/canvas/map_panel_geometry.h"

#include "app/live_map/unobscured_map_rect.h"

#include <algorithm>

namespace {

constexpr double kMinPanelWidth = 280;
constexpr double kMaxPanelWidth = 600;

} // namespace

MapPanelGeometry::MapPanelGeometry(MapPanelGeometryInputs inputs)
    : m_in(std::move(inputs))
{ }

QSizeF MapPanelGeometry::layoutSize() const
{
    // Until a layout has been measured the screen size stands in. Layout choices go by the screen,
    // panel rectangles by this size.
    return m_in.lastLayoutSize.value_or(m_in.screen);
}

bool MapPanelGeometry::usesSidebar() const
{
    return m_in.screen.width() >= kMapSidebarLayoutWidth;
}

bool MapPanelGeometry::sidebarVisible() const
{
    if (!usesSidebar() || m_in.sidebarCollapsed)
        return false;
    // Below the side-by-side width a selected asset and the fleet list don't both fit, so the
    // sidebar shows only while the list is open. inspectorInset makes the opposite choice.
    if (m_in.assetSelected && m_in.screen.width() < kMapSideBySideWidth)
        return m_in.fleetListOpen;
    return true;
}

bool MapPanelGeometry::fleetOverlays() const
{
    if (!m_in.fleetListOpen)
        return false;
    return !usesSidebar() || (m_in.assetSelected && m_in.screen.width() < kMapSideBySideWidth);
}

bool MapPanelGeometry::mapControlsOnLeft() const
{
    return !usesSidebar() && m_in.duoActive && m_in.duoCompact;
}

bool MapPanelGeometry::duoFloatingPanels() const
{
    return usesSidebar() && m_in.duoActive;
}

double MapPanelGeometry::floatingHeaderTopInset() const
{
    return m_in.duoActive ? 0 : m_in.safeArea.top();
}

double MapPanelGeometry::measuredHeaderBottom() const
{
    if (m_in.toolbarDocked)
        return 0;
    // The order of these tests matters: a docked toolbar covers nothing, an open fleet list in the
    // narrow layout leaves only the inset, and a measured height is preferred to headerBottom. A
    // header of 56 under an inset of 24 ends at 56 + 24 + 8 = 88.
    if (!usesSidebar() && m_in.fleetListOpen)
        return floatingHeaderTopInset();
    if (m_in.headerHeight)
        return *m_in.headerHeight + floatingHeaderTopInset() + 8;
    return m_in.headerBottom;
}

double MapPanelGeometry::maxPanelWidth() const
{
    const double width = m_in.screen.width();
    // Two panels share the width left after 328 px: a 1400 px screen gives (1400 - 328) / 2 = 536
    // each. The result is never below kMinPanelWidth, which the clamps in sidebarWidth and
    // detailsWidth rely on, as std::clamp needs its bounds in order.
    if (m_in.assetSelected && width >= kMapSideBySideWidth)
        return std::clamp((width - 328) / 2, kMinPanelWidth, kMaxPanelWidth);
    return std::clamp(width - 160, kMinPanelWidth, kMaxPanelWidth);
}

double MapPanelGeometry::sidebarWidth() const
{
    const double wanted
        = m_in.sidebarWidthSetting.value_or(std::clamp(m_in.screen.width() * 0.3, 320.0, 420.0));
    // A chosen width is limited too, so one set on a wide screen shrinks on a smaller one. Without
    // a setting, a 1200 px screen wants 360.
    return std::clamp(wanted, kMinPanelWidth, maxPanelWidth());
}

double MapPanelGeometry::sidebarInset() const
{
    if (m_in.mapFocused || !sidebarVisible())
        return 0;
    return sidebarWidth() + 24 + m_in.safeArea.left();
}

double MapPanelGeometry::detailsWidth() const
{
    return std::clamp(m_in.detailsWidthSetting.value_or(360), kMinPanelWidth, maxPanelWidth());
}

double MapPanelGeometry::inspectorInset() const
{
    if (m_in.mapFocused || !usesSidebar() || !m_in.assetSelected)
        return 0;
    // Below the side-by-side width at most one of this and sidebarInset is above zero.
    if (m_in.fleetListOpen && m_in.screen.width() < kMapSideBySideWidth)
        return 0;
    return detailsWidth() + 24 + m_in.safeArea.right();
}

QRectF MapPanelGeometry::panelDefaultBounds() const
{
    const QSizeF size = layoutSize();
    const QMarginsF &safe = m_in.safeArea;
    const double left = safe.left() + 12;
    // Keeps the top at least 60 px above the layout's lower edge under a tall header. With the
    // limits on right and bottom, the rectangle is at least 1 px each way however small the
    // layout.
    const double top = std::min(m_in.headerBottom + 8, size.height() - 60);
    const double right = std::max(safe.left() + 13, size.width() - 12 - safe.right());
    const double bottom
        = std::max(top + 1, size.height() - (duoFloatingPanels() ? 8 : 48) - safe.bottom());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF MapPanelGeometry::panelBounds() const
{
    QRectF bounds = panelDefaultBounds();
    if (duoFloatingPanels())
        bounds.setTop(8);
    return bounds;
}

QList<QRectF> MapPanelGeometry::visiblePanelRects(bool includeControls) const
{
    QList<QRectF> rects = m_in.fixedOverlayRects;
    const bool shown = !m_in.mapFocused;
    const auto add = [&](bool wanted, const std::optional<QRectF> &rect) {
        if (wanted && rect)
            rects.append(*rect);
    };
    // Focusing the map drops these panels, but not the fixed overlays or the controls. A panel
    // with no rectangle yet is skipped.
    add(shown && sidebarVisible(), m_in.panels.fleet);
    add(shown && m_in.assetSelected, m_in.panels.details);
    add(shown && m_in.layersPanelOpen, m_in.panels.layers);
    add(shown && m_in.measurementShown, m_in.panels.measurement);
    // The legend gives way to the layers panel and to the measurement.
    add(shown && m_in.legendOn && !m_in.layersPanelOpen && !m_in.measurementShown,
        m_in.panels.legend);
    add(includeControls && m_in.bootstrapLoaded, m_in.panels.controls);
    return rects;
}

QMarginsF MapPanelGeometry::cameraPadding() const
{
    const QMarginsF &safe = m_in.safeArea;
    if (usesSidebar()) {
        const QSizeF size = layoutSize();
        const double left = std::min(safe.left() + 16, std::max(0.0, size.width() - 2));
        const double top
            = std::min(m_in.headerBottom + (m_in.assetFollowed ? 88 : 12), size.height() * 0.4);
        const double right = std::max(left + 1, size.width() - 16 - safe.right());
        const double bottom = std::max(top + 1, size.height() - 48 - safe.bottom());
        // The padding is what lies outside the largest free rectangle, plus 12 px. In a layout
        // 1400 wide, a clear area ending at 1000 gives a right padding of 1400 - 1000 + 12 = 412.
        const QRectF clear = largestUnobscuredMapRect(
            QRectF(QPointF(left, top), QPointF(right, bottom)), visiblePanelRects(true));
        return QMarginsF(clear.left() + 12, clear.top() + 12, size.width() - clear.right() + 12,
                         size.height() - clear.bottom() + 12);
    }
    const double height = m_in.screen.height();
    const bool controlsLeft = mapControlsOnLeft();
    double extraTop = 24;
    if (m_in.assetFollowed)
        extraTop = 96;
    else if (controlsLeft && m_in.landscape)
        extraTop = 72;
    // Top is capped at 50% of the height and bottom at 45%, so at least 5% stays free for the
    // camera however tall the header and sheet are.
    const double top
        = std::min(measuredHeaderBottom() + extraTop, height * (m_in.assetFollowed ? 0.5 : 0.42));
    const double sheet = m_in.assetSelected ? height * m_in.sheetExtent : 148;
    const double bottom = std::min(sheet + 32 + safe.bottom(), height * 0.45);
    const double left = safe.left() + (controlsLeft ? 128 : 68);
    const double right = safe.right() + (controlsLeft ? 68 : 128);
    return QMarginsF(left, top, right, bottom);
}

double MapPanelGeometry::sheetMaxExtent() const
{
    // At least 1, so that a screen with no height yet doesn't divide by zero.
    const double height = std::max(1.0, m_in.screen.height());
    const double covered = measuredHeaderBottom() + (m_in.assetFollowed ? 80 : 0);
    // On a screen 800 high with the header ending at 88 and an asset followed, 168 is covered: 1 -
    // 0.21 - 0.02 = 0.77.
    return std::clamp(1 - covered / height - 0.02, 0.54, 0.92);
}

double MapPanelGeometry::sheetExtentFor(double wanted) const
{
    // kSheetMinExtent must not exceed 0.54, the lowest value sheetMaxExtent returns, or the
    // clamp's bounds would cross.
    return std::clamp(wanted, kSheetMinExtent, sheetMaxExtent());
}
